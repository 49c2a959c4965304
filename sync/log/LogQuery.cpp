/*
 * Searches one day of the on-line log, reading TAB_OCORRENCIA_ONLINE and TAB_LOG_ONLINE as a
 * single list with the newest entries first. montaSql builds the statement for the database in use
 * and collects the values to bind; pesquisaLogOnline prepares it, binds those values by position
 * and copies the result into LogRow entries. Two orders must therefore stay in step: the values
 * with their placeholders, and the columns of linhasSelect with the indexes read in
 * pesquisaLogOnline.
 */
#include "log/LogQuery.h"

#include "db/DbConnection.h"
#include "db/Engine.h"
#include "util/URotinasUtilitariasSistema.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The grid's fields and what the contains-search compares for each. UPPER of a number or a timestamp
// needs it as text first on Firebird; the text columns are compared as they are.
struct ColunaFiltro {
    const char* campo;
    // Goes into the WHERE clause as it stands, so it must be valid SQL over the column names of
    // the outer SELECT's derived table.
    const char* expressao;
};
// Also the list of accepted filter columns: the name in the filter is only looked up here, and the
// SQL receives the expression of the matching entry. A new searchable column needs an entry.
constexpr ColunaFiltro kColunas[] = {
    {"DES_TIPO_OCORRENCIA", "DES_TIPO_OCORRENCIA"},
    {"DTA_OCORRENCIA", "CAST(DTA_OCORRENCIA AS VARCHAR(30))"},
    {"COD_LOJA", "CAST(COD_LOJA AS VARCHAR(20))"},
    {"DTA_CUPOM", "DTA_CUPOM"}, // compared as a date, never as text
    {"NUM_PDV", "CAST(NUM_PDV AS VARCHAR(20))"},
    {"NUM_CUPOM_FISCAL", "CAST(NUM_CUPOM_FISCAL AS VARCHAR(20))"},
    {"DES_TITULO", "DES_TITULO"},
    {"DES_EXCECAO", "DES_EXCECAO"},
    {"DES_TEXTO", "DES_TEXTO"},
    {"DES_SQL", "DES_SQL"},
};

// The match is exact, including letter case. The result points into the constant table, so it
// stays valid and is not to be freed; nullptr means the column is unknown.
const ColunaFiltro* colunaFiltro(const QString& campo) {
    for (const ColunaFiltro& c : kColunas)
        if (campo == QLatin1String(c.campo))
            return &c;
    return nullptr;
}

// The date the operator typed, read the way tbStrIsDate accepts it (one-digit day and month allowed).
QDate dataDigitada(const QString& texto) {
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // The lookarounds match a run of exactly two letters, so day and month names (ddd, MMMM) keep
    // their format. With dd/MM/yyyy the format becomes d/M/yyyy, and 5/3/2024 can be read.
    static const QRegularExpression twoDigitDay(QStringLiteral("(?<!d)dd(?!d)"));
    static const QRegularExpression twoDigitMonth(QStringLiteral("(?<!M)MM(?!M)"));
    format.replace(twoDigitDay, QStringLiteral("d"));
    format.replace(twoDigitMonth, QStringLiteral("M"));
    QString t = texto;
    while (t.startsWith(QLatin1Char(' ')))
        t.remove(0, 1);
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return locale.toDate(t, format);
}

// Returns the statement up to the closed derived table, ready for a WHERE. Because the union is
// wrapped, one condition on DTA_OCORRENCIA or NUM_TIPO covers both tables. Both branches must list
// the same columns in the same order. Rows from TAB_LOG_ONLINE carry coupon number 0 and type 1,
// so a search for type 1 includes them and one for type 2 leaves them out.
QStringList linhasSelect(int BD) {
    // SQL Server has no "||" and wants a name for the derived table.
    const QString concat = BD == Engine::SqlServer ? QStringLiteral(" + ") : QStringLiteral(" || ");
    const QString fimDerivada = BD == Engine::SqlServer ? QStringLiteral("FROM TAB_LOG_ONLINE) LOG_ONLINE")
                                                        : QStringLiteral("FROM TAB_LOG_ONLINE)");
    return {
        QStringLiteral("SELECT CAST(COD_LOJA AS INTEGER) AS COD_LOJA,"),
        QStringLiteral("       DTA_OCORRENCIA,"),
        QStringLiteral("       DTA_CUPOM,"),
        QStringLiteral("       CAST(NUM_PDV AS INTEGER) AS NUM_PDV,"),
        QStringLiteral("       CAST(NUM_CUPOM_FISCAL AS INTEGER) AS NUM_CUPOM_FISCAL,"),
        QStringLiteral("       CAST(DES_TITULO AS VARCHAR(4000)) AS DES_TITULO,"),
        QStringLiteral("       CAST(DES_EXCECAO AS VARCHAR(4000)) AS DES_EXCECAO,"),
        QStringLiteral("       CAST(DES_TEXTO AS VARCHAR(4000)) AS DES_TEXTO,"),
        QStringLiteral("       CAST(DES_SQL AS VARCHAR(4000)) AS DES_SQL,"),
        QStringLiteral("       CAST(NUM_TIPO AS INTEGER) AS NUM_TIPO,"),
        QStringLiteral("       CAST(DES_TIPO_OCORRENCIA AS VARCHAR(4000)) AS DES_TIPO_OCORRENCIA"),
        QStringLiteral("FROM"),
        QStringLiteral("(SELECT TAB_OCORRENCIA_ONLINE.COD_LOJA AS COD_LOJA,"),
        QStringLiteral("        TAB_OCORRENCIA_ONLINE.DTA_OCORRENCIA AS DTA_OCORRENCIA,"),
        QStringLiteral("        TAB_OCORRENCIA_ONLINE.DTA_CUPOM AS DTA_CUPOM,"),
        QStringLiteral("        TAB_OCORRENCIA_ONLINE.NUM_PDV AS NUM_PDV,"),
        QStringLiteral("        TAB_OCORRENCIA_ONLINE.NUM_CUPOM_FISCAL AS NUM_CUPOM_FISCAL,"),
        QStringLiteral("        TAB_OCORRENCIA_ONLINE.DES_TITULO AS DES_TITULO,"),
        QStringLiteral("        TAB_OCORRENCIA_ONLINE.DES_EXCECAO AS DES_EXCECAO,"),
        QStringLiteral("        TAB_OCORRENCIA_ONLINE.DES_TEXTO AS DES_TEXTO,"),
        QStringLiteral("        TAB_OCORRENCIA_ONLINE.DES_SQL AS DES_SQL,"),
        QStringLiteral("        TAB_OCORRENCIA_ONLINE.NUM_TIPO AS NUM_TIPO,"),
        QStringLiteral("        CASE TAB_OCORRENCIA_ONLINE.NUM_TIPO"),
        QStringLiteral("          WHEN 0 THEN 'Sem classificação'"),
        QStringLiteral("          WHEN 1 THEN 'Aviso - Varno'"),
        QStringLiteral("          WHEN 2 THEN 'Erro - Varno'"),
        QStringLiteral("          WHEN 3 THEN 'Aviso - Frente de caixa'"),
        QStringLiteral("          WHEN 4 THEN 'Erro - Frente de caixa'"),
        QStringLiteral("        END AS DES_TIPO_OCORRENCIA"),
        QStringLiteral("FROM TAB_OCORRENCIA_ONLINE"),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT TAB_LOG_ONLINE.COD_LOJA AS COD_LOJA,"),
        QStringLiteral("       TAB_LOG_ONLINE.DTA_LOG AS DTA_OCORRENCIA,"),
        QStringLiteral("       TAB_LOG_ONLINE.DTA_MR AS DTA_CUPOM,"),
        QStringLiteral("       TAB_LOG_ONLINE.NUM_PDV AS NUM_PDV,"),
        QStringLiteral("       0 AS NUM_CUPOM_FISCAL,"),
        QStringLiteral("       CASE TAB_LOG_ONLINE.NUM_TIPO_LOG"),
        QStringLiteral("         WHEN 4 THEN 'Reprocessamento'"),
        QStringLiteral("         WHEN 5 THEN 'Manutenção'"),
        QStringLiteral("         ELSE 'Validações e Controle'"),
        QStringLiteral("       END AS DES_TITULO,"),
        QStringLiteral("       TAB_LOG_ONLINE.DES_LOG AS DES_EXCECAO,"),
        QStringLiteral("       'Usuário: '") + concat + QStringLiteral("TAB_LOG_ONLINE.DES_USUARIO") + concat +
            QStringLiteral("' | Maquina: '") + concat + QStringLiteral("TAB_LOG_ONLINE.DES_MAQUINA") + concat +
            QStringLiteral("' | Path Aplicação: '") + concat + QStringLiteral("TAB_LOG_ONLINE.DES_PATH_APLICACAO") +
            concat + QStringLiteral("' | IP:'") + concat + QStringLiteral("TAB_LOG_ONLINE.NUM_IP AS DES_TEXTO,"),
        QStringLiteral("       '' AS DES_SQL,"),
        QStringLiteral("       1 AS NUM_TIPO,"),
        QStringLiteral("       'Aviso - Varno' AS DES_TIPO_OCORRENCIA"),
        fimDerivada,
    };
}

// The union gives the type label the fixed width of its longest literal: the events' label comes back
// padded with blanks.
QString semBrancosFinais(QString text) {
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

namespace LogQuery {

// Fills valores in the order the placeholders appear. For type 2 and the text 12 on NUM_PDV it
// holds the day, 2 and %12%, which finds PDVs 12, 112 and 120. An empty result means the filter
// column is unknown; the column is checked only when there is a text to search for.
QString montaSql(int BD, const LogFilter& filtro, QVariantList* valores) {
    valores->clear();
    const ColunaFiltro* coluna = nullptr;
    if (!filtro.texto.isEmpty()) {
        coluna = colunaFiltro(filtro.coluna);
        if (!coluna)
            return QString();
    }

    QStringList linhas = linhasSelect(BD);
    if (BD == Engine::Oracle)
        linhas << QStringLiteral("WHERE TRUNC(DTA_OCORRENCIA) = :DTA_OCORRENCIA");
    else
        linhas << QStringLiteral("WHERE CAST(DTA_OCORRENCIA AS DATE) = :DTA_OCORRENCIA");
    *valores << filtro.data;

    // Zero or less means no type filter, so unclassified occurrences (type 0) appear only in a
    // search over all types.
    if (filtro.tipo > 0) {
        linhas << QStringLiteral("AND NUM_TIPO = :NUM_TIPO");
        *valores << filtro.tipo;
    }

    if (coluna) {
        if (filtro.coluna != QLatin1String("DTA_CUPOM")) {
            // The parameter would take the width of the column: a text longer than a coupon number would be
            // refused instead of finding nothing.
            linhas << QStringLiteral("AND UPPER(%1) LIKE CAST(:FILTRO AS VARCHAR(4000))")
                          .arg(QLatin1String(coluna->expressao));
            *valores << QString(QLatin1Char('%') + filtro.texto + QLatin1Char('%'));
        } else if (tbStrIsDate(filtro.texto)) {
            // Compared for equality with the parsed date, not by parts of the text. When the text
            // is not a date, no condition is added and the text does not narrow the result.
            linhas << QStringLiteral("AND DTA_CUPOM = :DTA_CUPOM");
            *valores << dataDigitada(filtro.texto);
        }
    }

    // Entries with the same timestamp have no defined order among themselves.
    linhas << QStringLiteral("ORDER BY DTA_OCORRENCIA DESC");
    return linhas.join(QLatin1Char('\n'));
}

// On failure it returns false with the reason in erro and linhas empty. True with an empty list
// means that nothing matched; erro is then left as the caller passed it.
bool pesquisaLogOnline(DbConnection& erp, int BD, const LogFilter& filtro, QList<LogRow>* linhas, QString* erro) {
    linhas->clear();
    QVariantList valores;
    const QString sql = montaSql(BD, filtro, &valores);
    if (sql.isEmpty()) {
        *erro = QStringLiteral("Coluna de filtro desconhecida: %1").arg(filtro.coluna);
        return false;
    }
    QSqlQuery QryOcorrenciaOnline = erp.newQuery();
    if (!erp.prepare(QryOcorrenciaOnline, sql)) {
        *erro = DbConnection::errorText(QryOcorrenciaOnline.lastError());
        return false;
    }
    // Bound by index because the set of placeholders varies: the search text is value 2 when a
    // type is also given, but value 1 without it. This works as long as each placeholder occurs
    // once in the statement.
    for (int i = 0; i < valores.size(); ++i)
        QryOcorrenciaOnline.bindValue(i, valores.at(i));
    if (!erp.exec(QryOcorrenciaOnline)) {
        *erro = DbConnection::errorText(QryOcorrenciaOnline.lastError());
        return false;
    }
    while (QryOcorrenciaOnline.next()) {
        LogRow row;
        // The indexes follow the outer SELECT of linhasSelect, so a column inserted there shifts
        // the ones after it. A NULL number reads as 0, and a NULL date as an invalid QDate.
        row.codLoja = QryOcorrenciaOnline.value(0).toInt();
        row.dtaOcorrencia = QryOcorrenciaOnline.value(1).toDateTime();
        row.dtaCupom = QryOcorrenciaOnline.value(2).toDate();
        row.numPdv = QryOcorrenciaOnline.value(3).toInt();
        row.numCupomFiscal = QryOcorrenciaOnline.value(4).toLongLong();
        row.desTitulo = QryOcorrenciaOnline.value(5).toString();
        row.desExcecao = QryOcorrenciaOnline.value(6).toString();
        row.desTexto = QryOcorrenciaOnline.value(7).toString();
        row.desSql = QryOcorrenciaOnline.value(8).toString();
        row.numTipo = QryOcorrenciaOnline.value(9).toInt();
        row.desTipoOcorrencia = semBrancosFinais(QryOcorrenciaOnline.value(10).toString());
        linhas->append(row);
    }
    // next() returns false at the end of the rows and also when a fetch fails; only the error
    // tells them apart. The rows already read are dropped, so a partial list is not taken for the
    // whole day.
    if (QryOcorrenciaOnline.lastError().isValid()) {
        *erro = DbConnection::errorText(QryOcorrenciaOnline.lastError());
        linhas->clear();
        return false;
    }
    return true;
}

} // namespace LogQuery
