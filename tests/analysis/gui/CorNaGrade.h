#pragma once
// What a grid cell looks like on the screen: the colour of its ground, read from the drawn grid.

#include <QAbstractItemView>
#include <QColor>
#include <QImage>
#include <QModelIndex>
#include <QPixmap>

// The grid's own cell at the row and column of `indice`, which may come from the model behind the grid's
// sorting proxy (the two agree while no column is sorted).
inline QModelIndex celulaDaGrade(QAbstractItemView* grade, const QModelIndex& indice) {
    return indice.model() == grade->model() ? indice : grade->model()->index(indice.row(), indice.column());
}

// The ground of the cell, sampled in the middle of its height on the side its text leaves empty (the left
// of a right-aligned value, else the right end). The view must be laid out (shown, or at least resized).
inline QColor corDoFundo(QAbstractItemView* grade, const QModelIndex& indice) {
    const QRect r = grade->visualRect(celulaDaGrade(grade, indice));
    const QImage imagem = grade->viewport()->grab().toImage();
    const bool aDireita = indice.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
    const QPoint ponto(aDireita ? r.left() + 5 : r.right() - 5, r.center().y());
    return imagem.pixelColor(ponto);
}

// The colour along the top edge of the cell, where a selected highlighted row draws its frame.
inline QColor corDaBorda(QAbstractItemView* grade, const QModelIndex& indice) {
    const QRect r = grade->visualRect(celulaDaGrade(grade, indice));
    return grade->viewport()->grab().toImage().pixelColor(r.center().x(), r.top());
}
