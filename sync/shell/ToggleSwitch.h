#pragma once

#include <QAbstractButton>

// A two-state switch drawn as a track with a round thumb: green thumb when on, red when off, grey when
// the switch cannot be used. It is a checkable button, so `toggled` fires for clicks and for setChecked
// alike, which is what the window's switch handlers expect.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    // Texts drawn inside the track, e.g. "On"/"Off"; empty texts draw a plain track.
    void setStateCaptions(const QString& on, const QString& off);
    QString stateCaption() const { return isChecked() ? m_captionOn : m_captionOff; }

    // The thumb colour for the current state, as painted; tests and screenshots read it.
    QColor thumbColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static const QColor onColor;
    static const QColor offColor;
    static const QColor disabledColor;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_captionOn;
    QString m_captionOff;
};
