/*
 * Paints a horizontal header itself, taking each title and its colour from the model, and measures
 * sections with the same bold font it draws with. The titles are display only: sections neither
 * react to clicks nor light up with the selection.
 */
#include "screens/CabecalhoColorido.h"

#include <QBrush>
#include <QPainter>

CabecalhoColorido::CabecalhoColorido(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(false);
    setHighlightSections(false);
}

void CabecalhoColorido::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid() || !model())
        return;
    painter->save();
    painter->fillRect(rect, QColor(0xee, 0xf1, 0xf4));
    painter->setPen(QColor(0xc4, 0xcc, 0xd3));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    // A model may return a QColor or a QBrush, since both convert to a brush. With no colour
    // given, the title is black.
    const QVariant cor = model()->headerData(logicalIndex, orientation(), Qt::ForegroundRole);
    painter->setPen(cor.canConvert<QBrush>() ? cor.value<QBrush>().color() : QColor(Qt::black));
    QFont fonte = font();
    fonte.setBold(true);
    painter->setFont(fonte);
    painter->drawText(rect.adjusted(4, 0, -4, 0), Qt::AlignCenter,
                      model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString());
    painter->restore();
}

// The 16 extra pixels cover the 4-pixel margin paintSection leaves on either side, plus 8 spare: a
// 50-pixel title asks for 66.
QSize CabecalhoColorido::sectionSizeFromContents(int logicalIndex) const {
    QFont fonte = font();
    fonte.setBold(true);
    const QFontMetrics metricas(fonte);
    const QString titulo =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    return {metricas.horizontalAdvance(titulo) + 16, metricas.height() + 10};
}
