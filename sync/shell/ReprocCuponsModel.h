#pragma once

#include "reproc/Reprocessamento.h"

#include <QAbstractTableModel>
#include <QList>

// The coupons of one PDV and day for the "Cupom" reprocessing (CdsCuponsRep): the operator ticks the ones
// to post again in the first column. The filter shows only the coupon whose number was typed; the ticks
// stay on the hidden rows.
class ReprocCuponsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FlgReprocessa, NumCupom, NumPdv, DataProc, CodLoja, ColumnCount };

    explicit ReprocCuponsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Opening (a new list, every tick off) and closing the list.
    void setCupons(const QList<CupomRep>& cupons);
    void fecha();
    bool aberto() const { return m_aberto; }
    const QList<CupomRep>& cupons() const { return m_cupons; }

    // Only the coupon with this number (digits; leading zeros do not matter); empty shows every coupon.
    void setFiltro(const QString& numero);
    QString filtro() const { return m_filtro; }

    // Ticks or unticks the coupon shown on this row.
    void alterna(int row);
    // verificaQtdCuponsRep: how many coupons are ticked, filtered out or not.
    int verificaQtdCuponsRep() const;
    QList<qint64> marcados() const;

signals:
    // The list was opened, closed or a coupon was ticked: the filter edit starts over.
    void estadoMudou();

private:
    void aplicaFiltro();

    QList<CupomRep> m_cupons;
    QList<int> m_visiveis; // rows of m_cupons the filter lets through, in order
    QString m_filtro;
    bool m_aberto = false;
};
