/*
 * Paints the tick column of the coupon grid in two passes, first the item panel and then a centred
 * check box, and refuses edit events so that ticking stays with the window.
 */
#include "shell/ReprocCheckDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

void ReprocCheckDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    // Background and selection as in the other cells, then the box alone.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);

    QStyleOptionButton box;
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, opt.widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, opt.widget);
    // The box keeps the style's own size: with the cell's centre at x 50 and a 16-pixel indicator
    // it starts at 42.
    box.rect = QRect(option.rect.center().x() - w / 2, option.rect.center().y() - h / 2, w, h);
    box.state = option.state & QStyle::State_Enabled;
    box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
}

// The base class would toggle a checkable item here; false reports the event as not used.
bool ReprocCheckDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) {
    return false;
}
