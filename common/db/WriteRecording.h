#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

// A record of the writes a program commits, for the bench's floors to replay (bench/floor).
//
// With VARNO_RECORD_WRITES naming a file, every connection of the ERP and of the point of sale appends to it
// each transaction it commits: the statements that changed data, in the order they ran, with their text and
// bound values. A statement run outside an explicit transaction is a transaction of its own. What a rollback
// undoes (a transaction, or a step's savepoint inside a unit of work) never reaches the file, nor does a
// statement that failed. Transactions are appended in the order of their commits, across connections, and
// each is flushed as it commits, so a run that is cut short leaves whole transactions only.
//
// Without the variable nothing is recorded and a connection pays one compare per statement.
class WriteRecording {
public:
    enum class Target : quint8 { Erp = 1, PointOfSale = 2 };
    struct Statement {
        QString sql;
        QVariantList values; // in placeholder order
    };
    struct Transaction {
        Target target = Target::Erp;
        QList<Statement> statements;
    };

    // Whether the variable named a file when the program started.
    static bool active();
    // Appends one committed transaction; nothing when inactive or empty. A file that cannot be written is
    // reported once on stderr and recording stops.
    static void append(Target target, const QList<Statement>& statements);

    // Reads a recording back. False, with the reason in *error, when the file cannot be read or is not a
    // whole recording; a transaction cut in the middle (the writer killed while writing it) is an error too.
    static bool load(const QString& path, QList<Transaction>* transactions, QString* error);
};
