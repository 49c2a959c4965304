/*
 * Draws grid cells through the widget's style, but frames a selected cell that has its own
 * background instead of filling it. Each cell paints only its part of the frame: top and bottom
 * strips everywhere, and a side strip at either end of the row.
 */
#include "screens/HighlightDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

void HighlightDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    desenhaCelula(painter, option, index, false);
}

void HighlightDelegate::desenhaCelula(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                      bool semTexto) const {
    QStyleOptionViewItem celula(option);
    initStyleOption(&celula, index);
    if (semTexto) {
        celula.text.clear();
        celula.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }
    const bool selecionada = celula.state & QStyle::State_Selected;
    const bool destacada = index.data(Qt::BackgroundRole).canConvert<QBrush>();
    // Without the selected flag the style paints the model's background and text colours.
    if (selecionada && destacada)
        celula.state &= ~QStyle::State_Selected; // the model's colours, not the selection's
    celula.state &= ~QStyle::State_HasFocus;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &celula, painter, widget);
    if (!(selecionada && destacada))
        return;
    painter->save();
    // The active group is named explicitly, so the frame keeps its colour when the window loses
    // focus.
    const QColor cor = option.palette.color(QPalette::Active, QPalette::Highlight);
    const QRect r = option.rect;
    painter->fillRect(QRect(r.left(), r.top(), r.width(), kMoldura), cor);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: with top 10 and height
    // 20 it is 29, and the strip covers rows 28 and 29.
    painter->fillRect(QRect(r.left(), r.bottom() - kMoldura + 1, r.width(), kMoldura), cor);
    // The row's ends close the frame.
    if (index.column() == 0 || !index.siblingAtColumn(index.column() - 1).isValid())
        painter->fillRect(QRect(r.left(), r.top(), kMoldura, r.height()), cor);
    // A missing neighbour in the model marks the last column.
    if (!index.siblingAtColumn(index.column() + 1).isValid())
        painter->fillRect(QRect(r.right() - kMoldura + 1, r.top(), kMoldura, r.height()), cor);
    painter->restore();
}
