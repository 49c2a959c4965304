#pragma once

#include <QSqlError>
#include <QString>

// The texts of a failed connection for the operator: one line in Portuguese that says which database
// failed (the point of sale's or the ERP's, its server, database and user) and what to do about it, with
// the driver's own text below it. Both programs show them wherever a connection cannot be opened.

// Where a connection goes, as its settings say.
struct ConnectionTarget {
    enum class Side { PointOfSale, Erp };
    Side side = Side::PointOfSale;
    QString server; // host name or address; for a Firebird file opened without a server, empty
    int port = 0;   // 0: the driver's default
    QString database;
    QString user;
    QString korvaFile; // the KORVA.XML the settings came from; empty when unknown
};

// What kind of failure a connection error is.
enum class ConnectionFailure {
    AccessDenied,      // user or password refused
    ServerUnreachable, // nothing answered at the address and port
    DatabaseMissing,   // the server answered, the database or file is not there
    DatabaseLocked,    // the file is held by another program
    Other,
};

ConnectionFailure classifyConnectionFailure(const QSqlError& error);

// The line that explains the failure and names the next step.
QString connectionFailureAdvice(const ConnectionTarget& target, const QSqlError& error);

// The line, a line break and the driver's text (without secrets).
QString connectionFailureText(const ConnectionTarget& target, const QSqlError& error);

// A caption of the programs' own followed by the explaining line and, below it, the driver's text (the
// caption and the driver's text alone when there is no line).
QString withAdvice(const QString& caption, const QString& advice, const QString& driverText);

// A Firebird database name as the connection takes it ("host/port:path", "host:path" or the bare path of
// a file opened without a server), split into the target's server, port and database.
void splitFirebirdDatabase(const QString& name, ConnectionTarget* target);
