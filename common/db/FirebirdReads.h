#pragma once

#include <QHash>
#include <QList>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class QSqlDatabase;

// Reads on a Firebird connection, outside QIBASE's per-statement transactions.
//
// Through QIBASE every read prepares its statement, starts a transaction, runs, fetches and commits; on a
// database with forced writes the transaction's start and commit each cost a synchronous page write, so a
// one-row lookup costs about as much as an insert. Reads sent here share one read-only, read-committed
// transaction of their own on the same attachment, kept open while the attachment lasts, and their
// statements stay prepared. Read-committed sees every write committed before the statement runs, as a
// read in a fresh transaction does; a read-only read-committed transaction does not hold back the
// engine's garbage collection, so keeping it open is harmless.
//
// Rows come back as QIBASE would give them to a query with QSql::HighPrecision (same field names, value
// types and null values), so a caller cannot tell the two apart. Statements whose columns or parameters
// need more than one round trip per value (blobs, arrays) or that are not selects are left to QIBASE.
//
// Only for the thread that owns the connection. release() must run before the attachment is closed:
// Firebird refuses to detach while a transaction is open.
class FirebirdReads {
public:
    enum class Outcome {
        Done,      // rows and bound values filled
        Failed,    // the database refused the statement; error filled
        NotHandled // not a read this channel runs (other driver, blob columns, ...): use QIBASE
    };

    FirebirdReads();
    ~FirebirdReads();
    FirebirdReads(const FirebirdReads&) = delete;
    FirebirdReads& operator=(const FirebirdReads&) = delete;

    // Whether this build can read natively at all.
    static bool available();

    // Runs a select with named placeholders (":NAME"); values are looked up by placeholder name with its
    // colon, an unbound placeholder is null. bound receives the values in placeholder order.
    Outcome read(const QSqlDatabase& db, quint64 openSerial, const QString& sql, const QVariantMap& values,
                 QList<QSqlRecord>* rows, QVariantList* bound, QSqlError* error);

    // Frees the kept statements and ends the transaction. Harmless when nothing is open or the attachment
    // is already gone.
    void release();

private:
    struct State;
    std::unique_ptr<State> d;
};
