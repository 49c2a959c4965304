#pragma once

#include <QHeaderView>

// A grid header that draws each title in the colour its model gives (ForegroundRole), bold on a light bar.
// The program's style sheet paints every header alike, which would hide the colours that tell the
// ERP's columns from the point of sale's.
class CabecalhoColorido : public QHeaderView {
    Q_OBJECT
public:
    explicit CabecalhoColorido(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
};
