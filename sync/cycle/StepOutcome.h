#pragma once

#include "log/OccurrenceLog.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

class DbConnection;
class QSqlQuery;
class SyncContext;

// What one posting step of a coupon did. The cycle acts on every outcome: a step never decides on its own
// that a coupon is read. Declared [[nodiscard]]: a caller that drops it does not build.
enum class [[nodiscard]] StepOutcome{
    Done,         // written
    AlreadyThere, // the movement was there already (a duplicate that costs nothing)
    Refused,      // refused by a rule that is final for this movement; its warning is recorded, the coupon goes on
    Failed,       // an error, a refusal that is not final, a lock conflict, a read that failed: the coupon
                  // is rolled back and stays pending
};

// The handler of a step that writes to the ERP and met a failure: what is open on the ERP is rolled back
// first (inside the coupon's unit this fails the coupon), then the routine's failure is recorded, for no
// coupon ("Erro: " and the message) or for the coupon given (the exception text as it stands).
void rollBackAndRecord(SyncContext& ctx, const Routine& rotina, const QString& mensagem);
void rollBackAndRecord(SyncContext& ctx, const Routine& rotina, const CouponKey& chave, const QString& excecao);

// Runs a prepared write in a transaction of its own (begun when none is active) and commits it. A failure,
// of the write or of the commit, is rolled back; false then, and *erro says why.
bool writeAndCommit(DbConnection& erp, QSqlQuery& q, QString* erro);
// Runs the writes given, each bound with the values given, in one transaction of conn (begun when none is
// active) and commits them together: all or none. They are prepared inside it (a statement of a Firebird
// transaction must be). A failure is rolled back; false then, and *erro says why.
bool writeTogether(DbConnection& conn, const QList<QStringList>& statements, const QVariantMap& valores, QString* erro);
