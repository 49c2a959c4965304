/*
 * Ends a database step in one of two ways: the writes are committed, or they are rolled back and
 * the failure is handed on. The write functions return false and put the error text in erro, which
 * they leave untouched on success; the rollBackAndRecord overloads undo the ERP transaction and
 * log the failure.
 */
#include "cycle/StepOutcome.h"

#include "context/SyncContext.h"
#include "data/TDMTabGST.h"

#include <QSqlError>
#include <QSqlQuery>

void rollBackAndRecord(SyncContext& ctx, const Routine& rotina, const QString& mensagem) {
    ctx.gst->SQLConnGST.rollbackIfActive();
    ctx.log.recordRoutineFailure(rotina, mensagem);
}

void rollBackAndRecord(SyncContext& ctx, const Routine& rotina, const CouponKey& chave, const QString& excecao) {
    ctx.gst->SQLConnGST.rollbackIfActive();
    ctx.log.recordRoutineFailure(rotina, chave, excecao);
}

bool writeAndCommit(DbConnection& erp, QSqlQuery& q, QString* erro) {
    if (!erp.execWrite(q)) {
        *erro = DbConnection::errorText(q.lastError());
        erp.rollbackIfActive();
        return false;
    }
    if (!erp.commitIfActive()) {
        *erro = DbConnection::errorText(erp.database().lastError());
        // Runs after the error text is taken, since a rollback can replace the connection's last
        // error.
        erp.rollbackIfActive();
        return false;
    }
    return true;
}

// All statements take effect or none does: the first failure stops the loop and leads to the
// rollback.
bool writeTogether(DbConnection& conn, const QList<QStringList>& statements, const QVariantMap& valores,
                   QString* erro) {
    bool ok = conn.startTransactionIfNone();
    if (!ok)
        *erro = DbConnection::errorText(conn.database().lastError());
    for (const QStringList& sql : statements) {
        if (!ok)
            break;
        QSqlQuery q = conn.newQuery();
        ok = conn.prepare(q, sql);
        if (ok) {
            // Every statement receives the whole map, so a placeholder name shared by several
            // statements carries the same value in each.
            for (auto it = valores.cbegin(); it != valores.cend(); ++it)
                q.bindValue(it.key(), it.value());
            ok = conn.execWrite(q);
        }
        if (!ok)
            *erro = DbConnection::errorText(q.lastError());
    }
    if (ok && !conn.commitIfActive()) {
        ok = false;
        *erro = DbConnection::errorText(conn.database().lastError());
    }
    if (!ok)
        conn.rollbackIfActive();
    return ok;
}
