/*
 * Feeds the log grid from a list of rows that setRows replaces as a whole. The numbers of
 * LogTableModel::Column tie the code together: kColumns holds titles and field names in that
 * order, data() picks the row's value by the same number, and the window passes a clicked column
 * to title() and fieldName() to set up its text filter. Text, alignment and colour are worked out
 * from the stored row at each call.
 */
#include "shell/LogTableModel.h"

#include <QBrush>
#include <QColor>

namespace {

// The column number is the index into kColumns, so the entries must stay in the order of
// LogTableModel::Column: column 4 (Pdv) gives "PDV" and NUM_PDV.
struct ColumnInfo {
    const char* title;
    const char* field;
};

// Titles in UTF-8; they are the texts the operator clicks to choose the filter column.
constexpr ColumnInfo kColumns[LogTableModel::ColumnCount] = {
    {"Tipo Log", "DES_TIPO_OCORRENCIA"},
    {"Data Log", "DTA_OCORRENCIA"},
    {"Loja", "COD_LOJA"},
    {"Data Cupom", "DTA_CUPOM"},
    {"PDV", "NUM_PDV"},
    {"Cupom Fiscal", "NUM_CUPOM_FISCAL"},
    {"Título", "DES_TITULO"},
    {"Ocorrência", "DES_EXCECAO"},
    {"Observação", "DES_TEXTO"},
    {"SQL", "DES_SQL"},
};

// Types painted in red. The window's type buttons use the same two numbers for "Erro Varno" and
// "Erro Frente".
bool isError(int numTipo) {
    return numTipo == 2 || numTipo == 4;
}

} // namespace

LogTableModel::LogTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void LogTableModel::setRows(const QList<LogRow>& rows) {
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

QString LogTableModel::title(int column) {
    if (column < 0 || column >= ColumnCount)
        return {};
    // fromUtf8 because the titles hold accented letters; the field names are plain ASCII, so
    // Latin-1 is enough for them.
    return QString::fromUtf8(kColumns[column].title);
}

QString LogTableModel::fieldName(int column) {
    if (column < 0 || column >= ColumnCount)
        return {};
    return QString::fromLatin1(kColumns[column].field);
}

int LogTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: no row lies below a cell, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LogTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const LogRow& r = m_rows.at(index.row());

    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case TipoLog:
            return r.desTipoOcorrencia;
        case DataLog:
            // An invalid date and time formats to an empty text, which leaves the cell blank.
            return r.dtaOcorrencia.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        case Loja:
            return r.codLoja;
        case DataCupom:
            return r.dtaCupom.toString(QStringLiteral("dd/MM/yyyy"));
        case Pdv:
            return r.numPdv;
        case CupomFiscal:
            return r.numCupomFiscal;
        case Titulo:
            return r.desTitulo;
        case Ocorrencia:
            return r.desExcecao;
        case Observacao:
            return r.desTexto;
        case Sql:
            return r.desSql;
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case Loja:
        case Pdv:
        case CupomFiscal:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case DataLog:
        case DataCupom:
            return int(Qt::AlignCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    if (role == Qt::ForegroundRole && isError(r.numTipo))
        return QBrush(QColor(0xa9, 0x22, 0x1f));
    return {};
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return title(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
