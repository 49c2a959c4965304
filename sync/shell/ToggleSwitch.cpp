/*
 * Draws a two-state button as a rounded track with a thumb, at the right when checked and at the
 * left otherwise, and the caption in the free space beside it. Check state, focus and pressing
 * come from QAbstractButton; painting only reads them. thumbColor gives the colour for both the
 * thumb and, darkened, the enabled track's border.
 */
#include "shell/ToggleSwitch.h"

#include <QPainter>
#include <QPainterPath>

const QColor ToggleSwitch::onColor(0x2e, 0x9d, 0x4f);
const QColor ToggleSwitch::offColor(0xc9, 0x30, 0x2c);
const QColor ToggleSwitch::disabledColor(0xa7, 0xae, 0xb5);

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::setStateCaptions(const QString& on, const QString& off) {
    m_captionOn = on;
    m_captionOff = off;
    // The size policy is Fixed, so the layout has to ask sizeHint again when the captions change;
    // update alone would repaint at the old width.
    updateGeometry();
    update();
}

QColor ToggleSwitch::thumbColor() const {
    if (!isEnabled())
        return disabledColor;
    return isChecked() ? onColor : offColor;
}

QSize ToggleSwitch::sizeHint() const {
    const QFontMetrics fm(font());
    const int captionWidth = qMax(fm.horizontalAdvance(m_captionOn), fm.horizontalAdvance(m_captionOff));
    // With a font 15 high and captions at most 20 wide, the height is 24 and the width 24 + 20 +
    // 16 = 60; without captions 24 + 12 = 36 is raised to 48.
    const int height = qMax(24, fm.height() + 8);
    // Room for the thumb plus the caption beside it.
    return {qMax(48, height + captionWidth + (captionWidth > 0 ? 16 : 12)), height};
}

bool ToggleSwitch::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    const QColor thumb = thumbColor();

    QColor trackFill = isEnabled() ? QColor(0xf4, 0xf6, 0xf8) : QColor(0xe6, 0xe8, 0xea);
    QColor trackBorder = isEnabled() ? thumb.darker(115) : disabledColor;
    p.setPen(QPen(trackBorder, hasFocus() ? 2.0 : 1.2));
    p.setBrush(trackFill);
    p.drawRoundedRect(track, radius, radius);

    const qreal margin = 3;
    // A widget 24 high has a track of 22 and a thumb of 22 - 6 = 16.
    const qreal diameter = track.height() - 2 * margin;
    const qreal x = isChecked() ? track.right() - margin - diameter : track.left() + margin;
    const QRectF thumbRect(x, track.top() + margin, diameter, diameter);
    p.setPen(Qt::NoPen);
    p.setBrush(thumb);
    p.drawEllipse(thumbRect);
    if (isDown()) {
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawEllipse(thumbRect);
    }

    const QString caption = stateCaption();
    if (!caption.isEmpty()) {
        QRectF textRect = track.adjusted(margin + 4, 0, -(margin + 4), 0);
        if (isChecked())
            textRect.setRight(thumbRect.left() - 4);
        else
            textRect.setLeft(thumbRect.right() + 4);
        p.setPen(isEnabled() ? QColor(0x2f, 0x3b, 0x46) : disabledColor.darker(130));
        p.drawText(textRect, Qt::AlignCenter, caption);
    }
}
