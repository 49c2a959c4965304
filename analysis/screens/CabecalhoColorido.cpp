/*
 * Paints a horizontal grid header entirely by hand, taking title and text colour from the model
 * and the sort state from the header itself. The size calculation mirrors the painting: both use
 * the bold font, and the width it asks for covers the margins and arrow space that painting takes
 * away.
 */
#include "screens/CabecalhoColorido.h"

#include <QBrush>
#include <QPainter>
#include <QPolygonF>

CabecalhoColorido::CabecalhoColorido(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // Clicks are off from the start, so a grid that sorts by its header has to enable them
    // afterwards.
    setSectionsClickable(false);
    setHighlightSections(false);
}

void CabecalhoColorido::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid() || !model())
        return;
    // The pen, font, brush and antialiasing set below must not leak into the next section, so each
    // path past this point has to reach restore().
    painter->save();
    painter->fillRect(rect, QColor(0xee, 0xf1, 0xf4));
    painter->setPen(QColor(0xc4, 0xcc, 0xd3));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    const QVariant cor = model()->headerData(logicalIndex, orientation(), Qt::ForegroundRole);
    // A model that gives no colour returns an invalid variant, which does not convert, and the
    // title is drawn in black.
    painter->setPen(cor.canConvert<QBrush>() ? cor.value<QBrush>().color() : QColor(Qt::black));
    QFont fonte = font();
    fonte.setBold(true);
    painter->setFont(fonte);
    const bool ordenada = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
    // The title keeps its centre; a sorted column gives up room at the right for its arrow.
    painter->drawText(rect.adjusted(4, 0, ordenada ? -14 : -4, 0), Qt::AlignCenter,
                      model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString());
    if (ordenada) {
        // A small triangle: pointing up for ascending order, down for descending.
        const QPointF centro(rect.right() - 9, rect.center().y() + 0.5);
        // The arrow spans 3.5 pixels either side of its centre, from right - 12.5 to right - 5.5,
        // inside the 14 pixels the title gave up. Since y grows downwards, subtracting m lifts the
        // tip.
        const qreal m = 3.5;
        const bool crescente = sortIndicatorOrder() == Qt::AscendingOrder;
        const QPolygonF seta = crescente ? QPolygonF{{centro.x() - m, centro.y() + m / 2},
                                                     {centro.x() + m, centro.y() + m / 2},
                                                     {centro.x(), centro.y() - m}}
                                         : QPolygonF{{centro.x() - m, centro.y() - m / 2},
                                                     {centro.x() + m, centro.y() - m / 2},
                                                     {centro.x(), centro.y() + m}};
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x56, 0x65, 0x7a));
        painter->drawPolygon(seta);
    }
    painter->restore();
}

QSize CabecalhoColorido::sectionSizeFromContents(int logicalIndex) const {
    QFont fonte = font();
    // Must match the bold font used in painting; measured in the regular weight, a title could
    // come out wider than its section.
    fonte.setBold(true);
    const QFontMetrics metricas(fonte);
    const QString titulo =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    // Room for the sort arrow as well, so that sorting never cuts a title.
    return {metricas.horizontalAdvance(titulo) + 16 + (isSortIndicatorShown() ? 12 : 0), metricas.height() + 10};
}
