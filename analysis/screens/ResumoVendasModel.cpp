/*
 * Feeds a grid with sales totals by day, store and PDV, ERP amounts beside point-of-sale amounts,
 * and can also act as a one-row model of their sums. The rows are kept whole in m_linhas, while
 * m_visiveis lists the positions that pass the difference filter, and grid rows are looked up
 * through it. A change of rows or filter rebuilds that list inside a model reset; the highlight
 * only asks for a repaint. differingPairs decides which amounts disagree, and data turns the
 * answer into colour, font and tooltip.
 */
#include "screens/ResumoVendasModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLocale>

#include <optional>

ResumoVendasModel::ResumoVendasModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResumoVendasModel::setTotais(const QList<LinhaResumo>& linhas) {
    // Set before the reset, so a view that reads the row afterwards already finds "Total". Nothing
    // here sets it back: a model used once for totals stays one. The difference filter has to be
    // off, or a total without DIFERENCA would be filtered out.
    m_totais = true;
    setLinhas({totaisResumo(linhas)});
}

void ResumoVendasModel::setLinhas(const QList<LinhaResumo>& linhas) {
    beginResetModel();
    m_linhas = linhas;
    // Must happen before the reset ends, because views then ask for rows again and old positions
    // could point past the new list.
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

// row is a grid row and must be below rowCount(). The reference points into m_linhas and holds
// only until the next setLinhas.
const LinhaResumo& ResumoVendasModel::linha(int row) const {
    return m_linhas.at(m_visiveis.at(row));
}

void ResumoVendasModel::setFiltroDiferenca(bool ligado) {
    beginResetModel();
    m_filtro = ligado;
    refazVisiveis();
    endResetModel();
}

void ResumoVendasModel::setDestaque(bool ligado) {
    if (m_destaque == ligado)
        return;
    m_destaque = ligado;
    // Without rows the range would end at row -1, so no signal is sent. Only the colours depend on
    // the highlight, so views need not fetch the text again.
    if (!m_visiveis.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, NumColunas - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
}

// Rows keep their order. With DIFERENCA false, true, true and the filter on, the list is 1, 2, so
// grid row 0 stands for m_linhas[1].
void ResumoVendasModel::refazVisiveis() {
    m_visiveis.clear();
    for (int i = 0; i < m_linhas.size(); ++i)
        if (!m_filtro || m_linhas.at(i).DIFERENCA)
            m_visiveis.append(i);
}

int ResumoVendasModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_visiveis.size());
}

int ResumoVendasModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : NumColunas;
}

QString ResumoVendasModel::formataMoeda(double valor) {
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    // The sign is taken off here and put before the currency symbol, so -1234.5 gives "-R$
    // 1.234,50". The locale is fixed, and the machine's own settings do not change the result.
    const QString numero = brasil.toString(qAbs(valor), 'f', 2);
    return valor < 0 ? QStringLiteral("-R$ ") + numero : QStringLiteral("R$ ") + numero;
}

// The coupon grid's model calls this too, so both grids mark a disagreement alike.
QVariant ResumoVendasModel::marcaDivergente(int role) {
    switch (role) {
    case Qt::ForegroundRole:
        return QBrush(QColor(176, 0, 0));
    case Qt::FontRole: {
        QFont negrito;
        negrito.setBold(true);
        return negrito;
    }
    case Qt::ToolTipRole:
        return QStringLiteral("Tavarix e frente de caixa diferem neste total");
    case CelulaDivergenteRole:
        return true;
    default:
        return {};
    }
}

namespace {

// The pair of totals an amount column belongs to.
std::optional<SummaryPair> parDaColuna(int coluna) {
    // The difference and situation columns belong to no pair, so they are not marked even when the
    // row's amounts disagree.
    switch (coluna) {
    case ResumoVendasModel::MAPA_GESTAO:
    case ResumoVendasModel::MAPA_FRENTE:
        return SummaryPair::Mapa;
    case ResumoVendasModel::ITENS_GESTAO:
    case ResumoVendasModel::ITENS_FRENTE:
        return SummaryPair::Itens;
    case ResumoVendasModel::FINANC_GESTAO:
    case ResumoVendasModel::FINANC_FRENTE:
        return SummaryPair::Financeiro;
    default:
        return std::nullopt;
    }
}

} // namespace

QVariant ResumoVendasModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const LinhaResumo& l = linha(index.row());
    // The mark of a disagreeing amount is tried first: its red text wins over the highlight's
    // black, and its tooltip over the ones below.
    if (role == Qt::ForegroundRole || role == Qt::FontRole || role == Qt::ToolTipRole || role == CelulaDivergenteRole) {
        const std::optional<SummaryPair> par = parDaColuna(index.column());
        if (par && differingPairs(l).contains(*par))
            return marcaDivergente(role);
        if (role == Qt::FontRole && m_totais) {
            QFont negrito;
            negrito.setBold(true);
            return negrito;
        }
        if (role == Qt::ToolTipRole && index.column() == DIFERENCA_VALOR)
            return QStringLiteral("Itens Tavarix menos Itens Frente");
        if (role == Qt::ToolTipRole && l.erpOnly)
            return QStringLiteral("Vendas que só o Tavarix tem para esta loja, dia e PDV: a frente de caixa não "
                                  "tem registro delas");
        // Of these four roles only the text colour has a further case in the switch below; the
        // others end here.
        if (role != Qt::ForegroundRole)
            return {};
    }
    switch (role) {
    case Qt::DisplayRole: {
        switch (index.column()) {
        case DATA:
            return m_totais ? QStringLiteral("Total") : l.DATA.toString(QStringLiteral("dd/MM/yyyy"));
        case LOJA:
            // Both branches have to be QVariant. The empty one leaves the cell blank, where the
            // number of the summed row would mean nothing.
            return m_totais ? QVariant() : QVariant(l.LOJA);
        case PDV:
            return m_totais ? QVariant() : QVariant(l.PDV);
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
        case DIFERENCA_VALOR:
            return formataMoeda(differenceAmount(l));
        case SITUACAO:
            return situacaoResumo(l);
        default:
            return {};
        }
    }
    case Qt::TextAlignmentRole:
        if (index.column() == SITUACAO)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        // Relies on the order of Coluna: from MAPA_GESTAO on the columns hold amounts, except
        // SITUACAO, which is handled above.
        return index.column() >= MAPA_GESTAO ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        if (m_destaque && l.DIFERENCA)
            return QBrush(QColor(Qt::yellow));
        return {};
    case Qt::ForegroundRole:
        // Text on yellow is forced to black, so it stays readable under a theme with light text.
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
    // Indexed by section, so the titles must follow the order of Coluna. The accents are UTF-8
    // bytes, hence fromUtf8 below.
    static const char* const titulos[NumColunas] = {"Data",
                                                    "Loja",
                                                    "PDV",
                                                    "Mapa Tavarix",
                                                    "Mapa Frente",
                                                    "Itens Tavarix",
                                                    "Itens Frente",
                                                    "Financeiro Tavarix",
                                                    "Financeiro Frente",
                                                    "Diferença",
                                                    "Situação"};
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
        case DIFERENCA_VALOR:
            return QBrush(QColor(128, 0, 0)); // maroon
        default:
            return QBrush(QColor(Qt::black));
        }
    }
    if (role == Qt::ToolTipRole && section == DIFERENCA_VALOR)
        return QStringLiteral("Itens Tavarix menos Itens Frente");
    return {};
}
