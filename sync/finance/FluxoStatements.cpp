/*
 * Builds SQL as lists of text lines: an insert into TAB_FLUXO made from the caller's column list,
 * and the lookup of a bank number in tab_banco.
 */
#include "finance/FluxoStatements.h"

namespace FluxoStatements {

QStringList insert(const QList<Coluna>& colunas) {
    QStringList sql{QStringLiteral("INSERT INTO TAB_FLUXO")};
    const int n = int(colunas.size());
    for (int i = 0; i < n; ++i)
        sql << (i == 0 ? QStringLiteral("(") : QString()) + QLatin1String(colunas[i].nome) +
                   (i + 1 < n ? QStringLiteral(",") : QStringLiteral(")"));
    sql << QStringLiteral("VALUES (");
    // Walks the columns in the same order as the loop above, because SQL pairs names with values
    // by position.
    for (int i = 0; i < n; ++i)
        sql << (colunas[i].literal ? QLatin1String(colunas[i].literal)
                                   : QLatin1Char(':') + QLatin1String(colunas[i].nome)) +
                   (i + 1 < n ? QStringLiteral(",") : QStringLiteral(")"));
    return sql;
}

QStringList QryBuscaBanco() {
    return {QStringLiteral("select"), QStringLiteral("  tab_banco.cod_banco"), QStringLiteral("from tab_banco"),
            QStringLiteral("where"), QStringLiteral("cod_banco = :Cod_Banco")};
}

} // namespace FluxoStatements
