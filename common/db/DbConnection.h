#pragma once

#include "db/WriteRecording.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

class FirebirdReads;
class FirebirdUnit;
class LockWaitGuard;
class QSqlRecord;

// One database connection of a program, over a named QSqlDatabase. It is used only by the thread that
// opened it.
//
// Writes follow the house rule "begin a transaction when none is active, run the statement, commit; roll
// back on failure". A single write needs no explicit transaction for that: run through execWrite() outside
// a transaction it executes in the driver's own per-statement transaction, which commits on success and
// leaves nothing behind on failure. That matters on Firebird, where QIBASE ties a statement prepared
// inside an explicit transaction to that transaction's handle: after the commit the statement is dead.
// Statements that must share one transaction are run between startTransactionIfNone() and
// commitIfActive() and are prepared after the start.
//
// A unit of work (beginUnit() .. endUnit()) puts every statement of the connection into one transaction,
// committed once at its end: the posting of one coupon is whole or absent. On Firebird the unit's
// transaction runs through the client API (FirebirdUnit): while it is open, newQuery() and prepare() give
// queries of that transaction, whose statements stay prepared from one unit to the next, and a query
// prepared before the unit is refused rather than run in a transaction of QIBASE's that would commit apart. Inside a
// unit a step's own transaction (startTransactionIfNone() .. commitIfActive() or rollbackIfActive()) becomes a
// savepoint, so that a step that undoes its work undoes only its own writes. Every statement that fails and every
// rollback marks the unit failed, unless the step declares at once that the refusal is final for that
// movement and harmless to the rest (acceptRefusal()); a failed unit is rolled back whole.
//
// Every statement sent through exec()/execWrite()/read() is counted and reported to the monitor hook. With
// VARNO_RECORD_WRITES set, the writes of each committed transaction of the ERP and point-of-sale connections
// go to that file for the bench (WriteRecording).
class DbConnection {
public:
    // What the connection serves, for the fault points of the tests (see DbConnection.cpp).
    enum class Role { Other, Erp, PointOfSale };
    struct StatementEvent {
        QString connectionName;
        QString sql;
        QVariantList boundValues; // in placeholder order; secrets never pass through here
        bool ok = true;
        QString error;
    };
    using MonitorHook = std::function<void(const StatementEvent&)>;

    explicit DbConnection(const QString& connectionName, Role role = Role::Other);
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    QString connectionName() const { return m_name; }
    QSqlDatabase database() const;

    // Replaces the driver of the connection (closing it first). Returns false when Qt has no such driver.
    bool setDriver(const QString& qtDriver);
    QString driverName() const;

    bool open(QString* error);
    bool isOpen() const;
    void close();

    // A query bound to this connection, forward-only, with numeric columns read as text (see setDriver).
    QSqlQuery newQuery() const;
    // Prepares the lines of a statement, joined with line breaks as the statement's author wrote them.
    bool prepare(QSqlQuery& query, const QStringList& lines) const;
    bool prepare(QSqlQuery& query, const QString& sql) const;

    // Runs a prepared statement; counts it and tells the monitor.
    bool exec(QSqlQuery& query);
    // Runs a select with named placeholders (":NAME", looked up in values) and returns all its rows; counted
    // and monitored like exec(). On Firebird, outside an explicit transaction, it runs in the client API's
    // read transaction (FirebirdUnit; FirebirdReads when units run through QIBASE): no transaction and no
    // prepare of its own per read. Otherwise through a query of this connection.
    bool read(const QString& sql, const QVariantMap& values, QList<QSqlRecord>* rows, QSqlError* error);
    // A text that tells sets of placeholder values apart (names, types and values), for keeping rows per set.
    static QString valuesKey(const QVariantMap& values);
    // The same read, kept for the explicit transaction in hand: asked again with the same values before that
    // transaction ends, it answers with the rows of the first read and sends nothing. For what cannot change
    // for a coupon (a day's treasury status, which the ERP's triggers check again on every write anyway).
    // Outside an explicit transaction it is read().
    bool readForTransaction(const QString& sql, const QVariantMap& values, QList<QSqlRecord>* rows, QSqlError* error);
    // Appends the remaining rows of an executed query, as query.record() gives each of them.
    static void appendRows(QSqlQuery& query, QList<QSqlRecord>* rows);
    // Runs a writing statement in its own transaction, or inside the explicit one in hand.
    bool execWrite(QSqlQuery& query);

    // Whether statements run in an explicit transaction (a unit's, or a step's outside a unit): statements
    // prepared now die with it on Firebird.
    bool inTransaction() const { return m_inTransaction; }
    bool startTransactionIfNone();
    bool commitIfActive();
    bool rollbackIfActive();
    // Rises with every explicit transaction begun: a statement prepared inside one is alive while this
    // stays the same.
    quint64 transactionSerial() const { return m_transactionSerial; }

    // Longest wait of a statement inside a unit for a row another transaction holds (Firebird); 0, the
    // default, waits as long as the server does. A statement cut off fails the unit, naming the table.
    void setLockWaitLimit(int ms) { m_lockWaitMs = ms; }

    bool beginUnit(QString* error);
    bool inUnit() const { return m_inUnit; }
    bool unitFailed() const { return !m_unitFailures.isEmpty(); }
    // The first reason the unit failed (the driver's text of the statement, or what was undone).
    QString unitFailure() const { return m_unitFailures.isEmpty() ? QString() : m_unitFailures.first(); }
    // The failures since the last statement that succeeded are a refusal that the step treats as final.
    void acceptRefusal();
    // The same for the failures recorded after unitMark() was taken (other statements may have run since).
    qsizetype unitMark() const { return m_unitFailures.size(); }
    void acceptRefusalsSince(qsizetype mark);
    enum class UnitEnd { Committed, RolledBack, Failed };
    // Commits when asked to and nothing failed, else rolls back. Failed: the commit or the rollback itself
    // failed (the connection is gone, say); the reason goes to *error.
    [[nodiscard]] UnitEnd endUnit(bool commit, QString* error);

    // Rises every time the connection opens: statements prepared before a reopen are dead and must be
    // prepared again by whoever keeps them.
    quint64 openSerial() const { return m_openSerial; }

    quint64 statementCount() const { return m_statements; }
    // Statements prepared for this connection's queries: every prepare() on the driver, and what the client
    // API's channel (FirebirdUnit) prepares on the server, once per statement text while the attachment
    // lasts. FirebirdReads keeps its own.
    quint64 preparedStatements() const;
    // Statements, commits and rollbacks that failed because the connection itself was gone (server
    // stopped or restarted, network dropped). It only rises: whoever needs to know whether a stretch of
    // work met a lost connection compares two readings, even across a reopen.
    quint64 connectionFailures() const { return m_connectionFailures; }
    // Statements (and transaction commands) that failed, for whatever reason. It only rises.
    quint64 failedStatements() const { return m_failedStatements; }
    // Whether an error means the connection is lost rather than that the statement was refused.
    static bool isConnectionLoss(const QSqlError& error);
    void resetStatementCount() { m_statements = 0; }
    void setMonitorHook(MonitorHook hook) { m_monitor = std::move(hook); }

    // The error text of a failed query or of the connection, without connection secrets.
    static QString errorText(const QSqlError& error);

private:
    QString m_name;
    Role m_role = Role::Other;
    bool m_inTransaction = false;
    quint64 m_transactionSerial = 0;
    bool m_inUnit = false;
    bool m_stepOpen = false;   // a step's transaction begun inside the unit
    bool m_stepActive = false; // its savepoint set (by its first write)
    // A failure is noted wherever a statement fails, preparation (const) included.
    mutable QStringList m_unitFailures;
    mutable int m_failuresSinceSuccess = 0;
    void noteUnitFailure(const QString& reason) const;
    bool savepoint(bool rollback);
    bool injectFault(QSqlQuery& query);
    bool m_transactionWrote = false; // only kept while the write-fault point is on
    quint64 m_statements = 0;
    mutable quint64 m_prepares = 0;
    quint64 m_openSerial = 0;
    mutable quint64 m_connectionFailures = 0;
    mutable quint64 m_failedStatements = 0;
    void noteFailure(const QSqlError& error) const;
    bool refuseOutsideUnit(const QSqlQuery& query);
    // Whether units and selects outside transactions run through the client API (FirebirdUnit).
    bool nativeFirebird() const;
    QSqlQuery queryFor(bool native) const;
    // The query prepared again, with its values, on the driver's side.
    bool moveToDriver(QSqlQuery& query);
    // Commits or rolls back the explicit transaction, on whichever side runs it; the failure goes to
    // m_transactionError.
    bool endTransaction(bool commit);
    QSqlError m_transactionError;
    void monitor(const QString& sql, const QVariantList& values, bool ok, const QSqlError& error);
    // The bench's record: the writes of the explicit transaction in hand, and how many of them came before
    // the step's savepoint.
    void recordWrite(const QSqlQuery& query);
    WriteRecording::Target recordingTarget() const;
    QList<WriteRecording::Statement> m_recorded;
    qsizetype m_recordedAtSavepoint = 0;
    // Ends the read channel's transaction (Firebird will not detach an attachment that still has one) and
    // drops the kept selects.
    void releaseReads();
    MonitorHook m_monitor;
    std::unique_ptr<FirebirdReads> m_reads;
    std::unique_ptr<FirebirdUnit> m_unit;
    bool m_native = false; // the unit's transaction is open in m_unit
    int m_lockWaitMs = 0;
    std::unique_ptr<LockWaitGuard> m_lockGuard;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_keptReads; // by statement text, for the open in hand
    quint64 m_keptReadsTransaction = 0;                     // on Firebird: the unit's transaction they live in
    QHash<QString, QList<QSqlRecord>> m_transactionRows;    // readForTransaction's, by text and values
    quint64 m_transactionRowsSerial = 0;                    // the transaction they belong to
};
