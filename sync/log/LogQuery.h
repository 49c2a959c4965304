#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>

class DbConnection;

// What the operator picked above the "Log´s" grid.
struct LogFilter {
    QDate data;                                          // cpDataLog
    int tipo = 0;                                        // rgTipoLog: 0 "Todos", n > 0 occurrence type n
    QString coluna = QStringLiteral("NUM_CUPOM_FISCAL"); // vColunaFiltroLog: field of the filter column
    QString texto;                                       // edtFiltroLog (upper case)
};

// One line of the grid: an occurrence, or a program event shown as type 1.
struct LogRow {
    int codLoja = 0;
    QDateTime dtaOcorrencia;
    QDate dtaCupom;
    int numPdv = 0;
    qint64 numCupomFiscal = 0;
    QString desTitulo;
    QString desExcecao;
    QString desTexto;
    QString desSql;
    int numTipo = 0;
    QString desTipoOcorrencia;
};

// pesquisaLogOnline: occurrences and events of one day, newest first, filtered by type and by a
// contains-search on one column. The operator's text never becomes SQL: every filter value is bound.
namespace LogQuery {
// The statement for the ERP engine BD, with its values in placeholder order.
QString montaSql(int BD, const LogFilter& filtro, QVariantList* valores);
bool pesquisaLogOnline(DbConnection& erp, int BD, const LogFilter& filtro, QList<LogRow>* linhas, QString* erro);
} // namespace LogQuery

Q_DECLARE_METATYPE(LogFilter)
Q_DECLARE_METATYPE(QList<LogRow>)
