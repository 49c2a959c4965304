/*
 * Keeps the coupons in m_cupons, ticks included, and in m_visiveis the positions that pass the
 * number filter. A row of the view is a position in m_visiveis, so data() and alterna() go through
 * it to reach the coupon, while counting and collecting the ticks read m_cupons directly.
 * setCupons, fecha and setFiltro change the lists inside a model reset.
 */
#include "shell/ReprocCuponsModel.h"

#include <algorithm>

ReprocCuponsModel::ReprocCuponsModel(QObject* parent) : QAbstractTableModel(parent) {}

int ReprocCuponsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_visiveis.size());
}

int ReprocCuponsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReprocCuponsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_visiveis.size())
        return {};
    const CupomRep& c = m_cupons.at(m_visiveis.at(index.row()));
    if (index.column() == FlgReprocessa) {
        // No display text: the delegate draws the box from the check state.
        if (role == Qt::CheckStateRole)
            return c.FLG_REPROCESSA ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == DataProc ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NumCupom:
        return QString::number(c.NUM_CUPOM);
    case NumPdv:
        return QString::number(c.NUM_PDV);
    case DataProc:
        return c.DATAPROC.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case CodLoja:
        return QString::number(c.COD_LOJA);
    default:
        return {};
    }
}

QVariant ReprocCuponsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case FlgReprocessa:
        return QStringLiteral("Reprocessa");
    case NumCupom:
        return QStringLiteral("Cupom");
    case NumPdv:
        return QStringLiteral("PDV");
    case DataProc:
        return QStringLiteral("Data");
    case CodLoja:
        return QStringLiteral("Loja");
    default:
        return {};
    }
}

void ReprocCuponsModel::setCupons(const QList<CupomRep>& cupons) {
    beginResetModel();
    m_cupons = cupons;
    // Ticks that arrive with the list are dropped: a new list starts with none.
    for (CupomRep& c : m_cupons)
        c.FLG_REPROCESSA = false;
    m_aberto = true;
    aplicaFiltro();
    endResetModel();
    // Emitted after the reset has ended, because the window answers by clearing its filter edit,
    // which comes back into setFiltro and may start a reset of its own.
    emit estadoMudou();
}

void ReprocCuponsModel::fecha() {
    beginResetModel();
    m_cupons.clear();
    m_visiveis.clear();
    m_aberto = false;
    endResetModel();
    emit estadoMudou();
}

void ReprocCuponsModel::setFiltro(const QString& numero) {
    const QString filtro = numero.trimmed();
    // The same text again resets nothing, so the view keeps its selection.
    if (filtro == m_filtro)
        return;
    beginResetModel();
    m_filtro = filtro;
    aplicaFiltro();
    endResetModel();
}

// Rebuilds m_visiveis; the callers wrap it in the model reset. Numbers are compared, not texts:
// "0042" shows coupon 42 but not 420. A text that is no number shows nothing, unless it is empty.
void ReprocCuponsModel::aplicaFiltro() {
    m_visiveis.clear();
    bool ok = false;
    const qint64 numero = m_filtro.toLongLong(&ok);
    for (int i = 0; i < m_cupons.size(); ++i)
        if (m_filtro.isEmpty() || (ok && m_cupons.at(i).NUM_CUPOM == numero))
            m_visiveis << i;
}

void ReprocCuponsModel::alterna(int row) {
    if (row < 0 || row >= m_visiveis.size())
        return;
    CupomRep& c = m_cupons[m_visiveis.at(row)];
    c.FLG_REPROCESSA = !c.FLG_REPROCESSA;
    const QModelIndex i = index(row, FlgReprocessa);
    emit dataChanged(i, i, {Qt::CheckStateRole});
    // The window clears its filter on this signal, so a tick made in a filtered list brings the
    // other coupons back.
    emit estadoMudou();
}

int ReprocCuponsModel::verificaQtdCuponsRep() const {
    return int(std::count_if(m_cupons.cbegin(), m_cupons.cend(), [](const CupomRep& c) { return c.FLG_REPROCESSA; }));
}

// In list order and with the hidden rows: a filter does not narrow what is posted.
QList<qint64> ReprocCuponsModel::marcados() const {
    QList<qint64> numeros;
    for (const CupomRep& c : m_cupons)
        if (c.FLG_REPROCESSA)
            numeros << c.NUM_CUPOM;
    return numeros;
}
