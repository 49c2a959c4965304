#pragma once

#include <QStyledItemDelegate>

// Draws a cell's check state as a check box in the middle of the cell. It never changes the state itself:
// the window decides when a click or a key ticks a coupon.
class ReprocCheckDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};
