/*
 * Serves the monitor's lines to a table view, one row per line, with texts, colours, tooltips and
 * sort values chosen by column and role. setLinhas() replaces the whole content and prepares the
 * texts once, and data() then reads the line and its texts by the same row number. The columns
 * from PrimeiraOcorrencia on have no names of their own: how many there are follows from the list
 * of titles.
 */
#include "screens/MonitorIntegracaoModel.h"

#include <QColor>

MonitorIntegracaoModel::MonitorIntegracaoModel(QObject* parent) : QAbstractTableModel(parent) {}

void MonitorIntegracaoModel::setLinhas(const QList<LinhaMonitor>& linhas) {
    beginResetModel();
    // Both lists are filled inside the reset and must keep the same length and order, since data()
    // uses one row number for both.
    m_linhas = linhas;
    m_textos.clear();
    for (const LinhaMonitor& l : linhas)
        m_textos << MonitorIntegracao::textos(l);
    endResetModel();
}

QColor MonitorIntegracaoModel::corEstado(EstadoIntegrador estado) {
    switch (estado) {
    case EstadoIntegrador::Ativo:
        return QColor(0x2e, 0x8b, 0x57);
    case EstadoIntegrador::Parado:
    case EstadoIntegrador::Invalido:
        return QColor(0xc9, 0x30, 0x2c);
    case EstadoIntegrador::SemInstancia:
        break;
    }
    return QColor(0x9a, 0xa4, 0xad);
}

int MonitorIntegracaoModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int MonitorIntegracaoModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(MonitorIntegracao::titulos().size());
}

QVariant MonitorIntegracaoModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_linhas.size())
        return {};
    const LinhaMonitor& l = m_linhas.at(index.row());
    const int c = index.column();
    const bool colunaEstado = c == INTEGRADOR || c == ULTIMA_VERIFICACAO || c == IDADE;
    switch (role) {
    case Qt::DisplayRole:
        // The grid has no room for the years; the whole time is in the tooltip.
        if (c == ULTIMA_VERIFICACAO && l.ultimaVerificacao.isValid())
            return l.ultimaVerificacao.toString(QStringLiteral("dd/MM HH:mm:ss"));
        if (c == MAIS_ANTIGO && l.maisAntigoPendente.isValid() && l.pendencias == EstadoPendencias::Lidas)
            return l.maisAntigoPendente.toString(QStringLiteral("dd/MM HH:mm:ss"));
        // Also reached by the two time columns when there is no time to format, so they then show
        // the prepared text.
        return m_textos.at(index.row()).value(c);
    case Qt::UserRole:
        // What the grid sorts by where the text would sort wrongly: times, ages and counts.
        switch (c) {
        case LOJA:
            return l.codLoja;
        case ULTIMA_VERIFICACAO:
            // The shown form has no year and starts with the day, so as text "01/05" would come
            // before "30/04". An invalid value here makes GridSortProxy fall back on the shown
            // text.
            return l.ultimaVerificacao.isValid() ? QVariant(l.ultimaVerificacao) : QVariant();
        case IDADE:
            // Zero is a real age and is sorted as one; a negative number gives no sort value.
            return l.idadeSegundos >= 0 ? QVariant(l.idadeSegundos) : QVariant();
        case PENDENTES:
            // A count is offered only when it was read, so an unread one is not sorted by whatever
            // number the line holds.
            return l.pendencias == EstadoPendencias::Lidas ? QVariant(l.qtdPendentes) : QVariant();
        case MAIS_ANTIGO:
            return l.pendencias == EstadoPendencias::Lidas && l.maisAntigoPendente.isValid()
                       ? QVariant(l.maisAntigoPendente)
                       : QVariant();
        default:
            return {};
        }
    case Qt::BackgroundRole:
        if (colunaEstado)
            return corEstado(l.estado);
        return {};
    case Qt::ForegroundRole:
        if (colunaEstado)
            return QColor(Qt::white);
        if (c == PENDENTES && l.pendencias == EstadoPendencias::Inacessivel)
            return QColor(0xc9, 0x30, 0x2c);
        return {};
    case Qt::ToolTipRole:
        // The error text comes first: it is shown whatever the state of the pending items.
        if (c == PENDENTES && !l.erroFrente.isEmpty())
            return l.erroFrente;
        if (c == PENDENTES && l.pendencias == EstadoPendencias::NaoDisponivel)
            return QStringLiteral("A frente de caixa desta loja não guarda as tabelas do integrador.");
        if (c == PASTA)
            return l.pasta;
        if (c == ULTIMA_VERIFICACAO || c == MAIS_ANTIGO)
            return m_textos.at(index.row()).value(c);
        return {};
    case Qt::TextAlignmentRole:
        if (c == LOJA || c == PENDENTES || c >= PrimeiraOcorrencia)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (colunaEstado)
            return int(Qt::AlignCenter);
        return {};
    default:
        return {};
    }
}

QVariant MonitorIntegracaoModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Two lines for the occurrence types, so that every column fits a 1366-pixel screen.
    QString titulo = MonitorIntegracao::titulos().value(section);
    // Each space becomes a line break, so a title of three words takes three lines.
    if (section >= PrimeiraOcorrencia)
        titulo.replace(QLatin1Char(' '), QLatin1Char('\n'));
    // The fixed titles replace the ones from the list, so they depend on the column's position and
    // not on its text.
    if (section == PrimeiraOcorrencia)
        titulo = QStringLiteral("Sem\nclassif.");
    if (section == ULTIMA_VERIFICACAO)
        titulo = QStringLiteral("Última\nverificação");
    if (section == MAIS_ANTIGO)
        titulo = QStringLiteral("Pendente\nmais antigo");
    return titulo;
}
