/*
 * Loads the cash customer into ctx.CliCliAvista. RetornaCliAVista reads the code from the company
 * parameters, and abreCliCliAvista uses it to fetch the code, name and document from TAB_CLIENTE.
 * Customers later falls back on that code when a sale line names no customer. Database errors here
 * are not thrown by this code.
 */
#include "finance/ClienteAVista.h"

#include "context/SyncContext.h"
#include "data/TDMTabGST.h"
#include "view/SyncView.h"

#include <QDateTime>
#include <QSqlQuery>

namespace ClienteAVista {

// The statement has no WHERE, so the first row returned decides. A null code becomes 0 through
// toInt, the same result as an empty table.
int RetornaCliAVista(SyncContext& ctx) {
    DbConnection& erp = ctx.gst->SQLConnGST;
    QSqlQuery q = ctx.gst->CriaSQLQry();
    if (!erp.prepare(q, QStringList{QStringLiteral("SELECT "), QStringLiteral(" COD_PARCEIRO "),
                                    QStringLiteral("FROM "), QStringLiteral(" TAB_PARAMETRO_EMPRESA ")}) ||
        !erp.exec(q)) {
        ctx.log.recordRoutineFailure(Routine::function(QStringLiteral("RetornaCliAVista")),
                                     DbConnection::errorText(q.lastError()));
        return 0;
    }
    return q.next() ? q.value(0).toInt() : 0;
}

void abreCliCliAvista(SyncContext& ctx) {
    const int codigo = RetornaCliAVista(ctx);
    DbConnection& erp = ctx.gst->SQLConnGST;
    QSqlQuery QryCliAvista = erp.newQuery();
    // Emptied before the query, so that a failure leaves no customer from an earlier call.
    ctx.CliCliAvista = {};
    const bool ok = erp.prepare(QryCliAvista, QStringList{QStringLiteral("SELECT"),
                                                          QStringLiteral("  TAB_CLIENTE.COD_CLIENTE AS COD_PARCEIRO,"),
                                                          QStringLiteral("  TAB_CLIENTE.DES_CLIENTE AS DES_PARCEIRO,"),
                                                          QStringLiteral("  TAB_CLIENTE.NUM_CGC AS NUM_CGC_CPF"),
                                                          QStringLiteral("FROM TAB_CLIENTE"), QStringLiteral("WHERE"),
                                                          QStringLiteral("  COD_CLIENTE = :COD_CLIENTE")});
    if (ok) {
        QryCliAvista.bindValue(QStringLiteral(":COD_CLIENTE"), codigo);
        if (erp.exec(QryCliAvista) && QryCliAvista.next()) {
            ctx.CliCliAvista.codParceiro = QryCliAvista.value(0).toInt();
            ctx.CliCliAvista.desParceiro = QryCliAvista.value(1).toString();
            ctx.CliCliAvista.numCgcCpf = QryCliAvista.value(2).toString();
            return;
        }
    }
    // Reached alike when the statement fails and when no row has the code.
    ctx.view->setInformacoes(QStringLiteral("Atenção: Cliente A Vista não cadastrado na regra de empresa!"));
}

} // namespace ClienteAVista
