#pragma once

#include <QStyledItemDelegate>

// The cells of the comparison grids. A cell whose model gives it a background (the yellow of a difference)
// keeps it when its row is selected: the selection is drawn as a frame around the row instead of a fill,
// so a difference in the selected row (the first one after every search) is seen at once.
class HighlightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The frame's width, in pixels, along the top and bottom of a selected highlighted cell.
    static constexpr int kMoldura = 2;

protected:
    // The cell as drawn before its own contents: the model's background kept under a selection. With
    // `semTexto` the text and the check indicator are left out (a derived delegate draws its own).
    void desenhaCelula(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                       bool semTexto) const;
};
