#pragma once

#include "log/LogQuery.h"

#include <QAbstractTableModel>

// The rows of the "Log´s" grid (dbgLog): occurrences and program events of one day, newest first, as the
// engine's pesquisaLogOnline returns them. Read-only.
class LogTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        TipoLog,
        DataLog,
        Loja,
        DataCupom,
        Pdv,
        CupomFiscal,
        Titulo,
        Ocorrencia,
        Observacao,
        Sql,
        ColumnCount
    };

    explicit LogTableModel(QObject* parent = nullptr);

    void setRows(const QList<LogRow>& rows);
    const QList<LogRow>& rows() const { return m_rows; }

    // The column's title as the grid shows it and the field the text filter searches in.
    static QString title(int column);
    static QString fieldName(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<LogRow> m_rows;
};
