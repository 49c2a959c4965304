#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <memory>

class QSqlQuery;

// The transaction of a unit of work on a Firebird connection, run through the Firebird client API on the
// attachment that QIBASE opened (as FirebirdReads does for the reads outside transactions).
//
// QIBASE ties a statement prepared inside an explicit transaction to that transaction: after the commit the
// statement is dead, so every coupon would prepare its statements again. Here the transaction is started,
// committed and rolled back through the client API, and every statement is prepared once per statement text
// and kept for the life of the attachment: the next unit finds it prepared.
//
// The callers do not change: database() is a Qt connection of its own, whose queries are prepared, bound
// (bindValue) and executed as any other, and whose rows are read with next() and value(). Its writes run
// only inside the transaction begun here; with none open, a select runs in a read-only, read-committed
// transaction kept open for the attachment (which, unlike a transaction per statement, costs the server
// nothing per read), and a write fails. So does a statement this channel cannot run (a blob or array parameter or
// column): never does any of them reach QIBASE's own transaction. Rows come back as QIBASE gives them under
// QSql::HighPrecision; an EXECUTE PROCEDURE that answers (or a RETURNING) gives its one row as a select, as QIBASE
// does.
//
// Only for the thread that owns the connection. release() must run before the attachment is closed:
// Firebird refuses to detach while a transaction is open.
class FirebirdUnit {
public:
    explicit FirebirdUnit(const QString& connectionName);
    ~FirebirdUnit();
    FirebirdUnit(const FirebirdUnit&) = delete;
    FirebirdUnit& operator=(const FirebirdUnit&) = delete;

    // Whether this build has the client API at all.
    static bool available();

    // Takes db's attachment for the queries of database(); statements kept for another attachment (another
    // openSerial) are dropped first. False when db is not an open Firebird connection.
    bool attach(const QSqlDatabase& db, quint64 openSerial, QSqlError* error);
    // Starts the transaction on db's attachment with the parameters QIBASE gives its own (concurrency,
    // read-write, waiting for locks). Statements kept for another attachment (openSerial) are dropped first.
    bool begin(const QSqlDatabase& db, quint64 openSerial, QSqlError* error);
    bool active() const;
    bool commit(QSqlError* error);
    bool rollback(QSqlError* error);
    // Rolls back a transaction left open and drops every kept statement. Harmless when nothing is open or
    // the attachment is already gone.
    void release();

    // The connection whose queries run in the transaction.
    QSqlDatabase database();
    // Whether the query is one of that connection's.
    bool owns(const QSqlQuery& query) const;
    // Whether the error is this channel's own refusal of a statement it cannot run (not the server's).
    static bool cannotRun(const QSqlError& error);
    // Statements prepared on the server since the connection was made: what keeping them saves shows here.
    quint64 prepares() const;

    struct State;

private:
    std::shared_ptr<State> d;
    QString m_name;
    QSqlDatabase m_db;
};
