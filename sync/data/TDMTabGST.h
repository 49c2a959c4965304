#pragma once

#include "data/StartupStop.h"
#include "db/ConnectionErrorText.h"
#include "db/DbConnection.h"

#include <QString>

// The ERP data module: owns the ERP connection SQLConnGST ("TAV_GST") for the life of the process.
class TDMTabGST {
public:
    TDMTabGST();

    DbConnection SQLConnGST{QStringLiteral("TAV_GST"), DbConnection::Role::Erp};

    // ERP engine code (0/1 Firebird/InterBase, 2 SQL Server, 3 Oracle), set by every ConectaBD.
    quint16 BD = 0;
    // Reason of the last failed connection attempt; never carries a password.
    QString vErro;
    // After a failed open: one line for the operator that names the database and the next step.
    QString vOrientacao;
    QString servidorErp; // the ERP server of KORVA.XML, as the last ConectaBD read it
    // Set when the configuration file or the driver library forbid going on: the program must end.
    StartupStop vParada;

    // Settings of the main window read from KORVA.XML by every ConectaBD.
    int StatusCli = 1;
    int CodStPdv = 1;
    double CrPadrao = 300;

    // Folder holding KORVA.XML; the executable's folder unless a caller (tests, tools) says otherwise.
    QString configFolder;

    // A transient query on the ERP connection (the caller owns it; it is freed when it goes out of scope,
    // which is all that LimpaSQLQry ever did).
    QSqlQuery CriaSQLQry() const { return SQLConnGST.newQuery(); }

    // Opens the ERP connection from KORVA.XML. Only kind 0 exists.
    bool ConectaBD(quint16 Tipo = 0);
    // Oracle: marks the session's user as the integrator for the ERP's triggers. False, with the reason in
    // vErro, when the statement failed; the connection stays open either way.
    bool marcaUsuarioOnline();

    // The Firebird database string of the connection: "server:database", or the database alone for the
    // server "localhost" (case-sensitive, as operators have always written it).
    static QString firebirdDatabaseString(const QString& server, const QString& database);
    // The ODBC connection string for SQL Server through FreeTDS (values brace-quoted).
    static QString sqlServerConnectString(const QString& server, const QString& database, const QString& user,
                                          const QString& password);
    static QString obsoleteDriverMessage();

private:
    ConnectionTarget m_alvo; // what configure() set up, for the texts of a failed open
    bool configure(const QString& server, const QString& database, const QString& user, const QString& password,
                   const QString& adminUser, const QString& adminPassword);
};
