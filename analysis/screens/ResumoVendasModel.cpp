/*
 * Serves the sales summary to a grid from two lists: the full rows of the last search and the
 * indexes of those now shown. The filter rebuilds the index list and leaves the rows alone, and
 * the row count, the cells and the copies handed out go through it. The highlight changes colours
 * only, so it is announced as a data change and not as a reset.
 */
#include "screens/ResumoVendasModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLocale>

ResumoVendasModel::ResumoVendasModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResumoVendasModel::setLinhas(const QList<LinhaResumo>& linhas) {
    // The rows and their indexes change together between begin and end. A view that read between
    // the two would follow old indexes into the new list.
    beginResetModel();
    m_linhas = linhas;
    refazVisiveis();
    endResetModel();
}

QList<LinhaResumo> ResumoVendasModel::visiveis() const {
    QList<LinhaResumo> result;
    result.reserve(m_visiveis.size());
    for (int i : m_visiveis)
        result.append(m_linhas.at(i));
    return result;
}

// The row is a position in the grid, from 0 to rowCount() - 1, not in todas(). The reference holds
// until the rows are replaced.
const LinhaResumo& ResumoVendasModel::linha(int row) const {
    return m_linhas.at(m_visiveis.at(row));
}

void ResumoVendasModel::setFiltroDiferenca(bool ligado) {
    // A filter change is a reset, so an attached view loses its current cell and selection.
    beginResetModel();
    m_filtro = ligado;
    refazVisiveis();
    endResetModel();
}

void ResumoVendasModel::setDestaque(bool ligado) {
    if (m_destaque == ligado)
        return;
    m_destaque = ligado;
    // Without rows the last index would be invalid, hence the test. Naming the two colour roles
    // tells the views that the texts are unchanged.
    if (!m_visiveis.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, NumColunas - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
}

void ResumoVendasModel::refazVisiveis() {
    m_visiveis.clear();
    // If only rows 1 and 3 of four differ, the list becomes {1, 3} and grid row 1 leads to
    // m_linhas[3].
    for (int i = 0; i < m_linhas.size(); ++i)
        if (!m_filtro || m_linhas.at(i).DIFERENCA)
            m_visiveis.append(i);
}

int ResumoVendasModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_visiveis.size());
}

int ResumoVendasModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : NumColunas;
}

QString ResumoVendasModel::formataMoeda(double valor) {
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    // The sign is taken off before formatting and put before the currency: -1234.5 gives "-R$
    // 1.234,50". The locale is fixed, so the machine's settings do not matter.
    const QString numero = brasil.toString(qAbs(valor), 'f', 2);
    return valor < 0 ? QStringLiteral("-R$ ") + numero : QStringLiteral("R$ ") + numero;
}

QVariant ResumoVendasModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const LinhaResumo& l = linha(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        switch (index.column()) {
        case DATA:
            return l.DATA.toString(QStringLiteral("dd/MM/yyyy"));
        case LOJA:
            return l.LOJA;
        case PDV:
            return l.PDV;
        case MAPA_GESTAO:
            return formataMoeda(l.MAPA_GESTAO);
        case MAPA_FRENTE:
            return formataMoeda(l.MAPA_FRENTE);
        case ITENS_GESTAO:
            return formataMoeda(l.ITENS_GESTAO);
        case ITENS_FRENTE:
            return formataMoeda(l.ITENS_FRENTE);
        case FINANC_GESTAO:
            return formataMoeda(l.FINANC_GESTAO);
        case FINANC_FRENTE:
            return formataMoeda(l.FINANC_FRENTE);
        default:
            return {};
        }
    }
    case Qt::TextAlignmentRole:
        // Relies on the order of Coluna: the money columns start at MAPA_GESTAO and go to the
        // right, those before it are centred.
        return index.column() >= MAPA_GESTAO ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        if (m_destaque && l.DIFERENCA)
            return QBrush(QColor(Qt::yellow));
        return {};
    case Qt::ForegroundRole:
        // The text turns black along with the yellow ground, whatever the palette's text colour.
        if (m_destaque && l.DIFERENCA)
            return QBrush(QColor(Qt::black));
        return {};
    default:
        return {};
    }
}

QVariant ResumoVendasModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    // The titles follow the order of Coluna, so a new column needs its title in the same place.
    static const char* const titulos[NumColunas] = {"Data",
                                                    "Loja",
                                                    "PDV",
                                                    "Mapa Tavarix",
                                                    "Mapa Frente",
                                                    "Itens Tavarix",
                                                    "Itens Frente",
                                                    "Financeiro Tavarix",
                                                    "Financeiro Frente"};
    // Must come before the lookup in titulos, which has NumColunas entries.
    if (section < 0 || section >= NumColunas)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(titulos[section]);
    if (role == Qt::ForegroundRole) {
        switch (section) {
        case MAPA_GESTAO:
        case MAPA_FRENTE:
            return QBrush(QColor(Qt::darkGreen));
        case ITENS_GESTAO:
        case ITENS_FRENTE:
            return QBrush(QColor(0, 0, 128)); // navy
        case FINANC_GESTAO:
        case FINANC_FRENTE:
            return QBrush(QColor(0, 128, 128)); // teal
        default:
            return QBrush(QColor(Qt::black));
        }
    }
    return {};
}
