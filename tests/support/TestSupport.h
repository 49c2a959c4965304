#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class DbConnection;

// Shared fixtures of the integration tests: the private servers started by the CTest fixtures
// (mariadb, firebird_server, erp_template) and fresh databases for each test.
//
// Every function reports failure through its error text and never throws, so a test can do
//     QString error;
//     m_pos = TestSupport::freshPosDatabase(&error);
//     if (m_pos.isEmpty()) QFAIL(qPrintable(error));
// in initTestCase. Error texts never contain a password.
namespace TestSupport {

// Set by CTest; outside CTest they fall back to the configured source tree and to <build>/bin and
// <build>/testenv next to the test binary's folder.
QString sourceDir(); // VARNO_SOURCE_DIR: the project's source tree
// Sends a signal to one process. A pid of 0 or less (a QProcess that never started or has already ended)
// is refused: kill() would take it as the whole process group, the test runner's included.
bool sendSignal(qint64 pid, int signal);
QString binDir();     // VARNO_BIN_DIR: where the programs are built
QString testEnvDir(); // VARNO_TESTENV_DIR: servers, templates and per-test databases

// The sales day of every test that generates sales: a fixed, ordinary day in the past (a Wednesday, not a
// holiday of the stand-in's table), so that a seed gives the same coupons whatever the date the suite runs
// on, and no coupon of it is ever in the future. salesgen opens the day in the ERP; startDayForGood keeps
// the start of day current while the test runs. Only a case that is about "today" reads the clock.
QDate salesDay();
QString salesDayText(); // dd/MM/yyyy, as salesgen's --date and the programs' options take it

struct ServerInfo {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString socket; // MariaDB only
};

// Read from mariadb.env / firebird.env; nullopt when the fixture has not run.
std::optional<ServerInfo> mariaDbServer();
std::optional<ServerInfo> firebirdServer();

// Stop and start the shared MariaDB server (same port, password and data), for reconnection tests.
// Any test that calls them takes the RESOURCE_LOCK "pos", which every test using MariaDB also holds.
bool stopMariaDb(QString* error);
bool startMariaDb(QString* error);

// Name of the point-of-sale database the tests use; `integracao` and `controle` sit beside it.
QString posDatabaseName();

// Drops and recreates the point-of-sale databases (the main one, `integracao`, `controle`), loads every
// script of db/pos/mariadb in file-name order and returns the main database's name (empty on failure).
// Tests that use it take the CTest RESOURCE_LOCK "pos".
QString freshPosDatabase(QString* error);

// A new ERP database file, unique per call, under <testenv>/erp/, copied from erp_template.fdb.
// Returns its absolute path (empty on failure).
QString freshErpDatabase(QString* error);

// Opens a program's ERP connection (QIBASE, embedded) on the given file as SYSDBA.
bool openErpFile(DbConnection& conn, const QString& file, QString* error);

// Opens a QMYSQL connection to the shared server (TCP, user varno) on the given database. On failure the
// returned connection is not open and the error text says why.
QSqlDatabase openMariaDb(const QString& connectionName, const QString& database, QString* error);

// Opens a QIBASE connection to a Firebird database file: embedded when viaServer is false, otherwise
// through the private server of the firebird_server fixture (127.0.0.1, its port, SYSDBA).
QSqlDatabase openFirebird(const QString& connectionName, const QString& databaseFile, bool viaServer, QString* error);

// For a test about "today" (the day gates, the daily jobs, what is recorded for the current date): started in
// the last minute of a day, it waits until the next one, so that the date does not change under it. Call it
// first in initTestCase, before anything reads the date.
void waitPastDayEnd();

// Gives every store of an ERP database file a start of day that no test run outlives. The integrator
// posts nothing of a day whose start is older than the current date, so a test that generated "today's"
// sales would stop posting them if the clock passed midnight during its run. Call it after salesgen, with
// nothing else holding the (embedded) file open.
bool startDayForGood(const QString& erpFile, QString* error);

// Runs a SQL script file with the mariadb client against a database of the shared server.
bool runMariaDbScript(const QString& database, const QString& file, QString* error);

// Runs a SQL script file with isql-fb (embedded) against a Firebird database file; stops at the first error.
bool runFirebirdScript(const QString& databaseFile, const QString& file, QString* error);

// KORVA.XML values (KorvaField keys) for both connections on the private servers: the ERP file erpFile
// opened directly (engine 0, SYSDBA) and the point-of-sale database posDb on the shared MariaDB.
QMap<int, QString> korvaValues(const QString& erpFile, const QString& posDb);

// KORVA.XML values for both programs: korvaValues plus the analysis program's own (its ERP login, the
// point of sale's engine, MySQL, and its second point-of-sale connection, here on the same database).
QMap<int, QString> analysisKorvaValues(const QString& erpFile, const QString& posDb);
// The same with both point-of-sale connections on a Sotis (Firebird) database file, opened directly.
QMap<int, QString> analysisSotisKorvaValues(const QString& erpFile, const QString& sotisFile);

// Writes the integrator's TAV_VARNO_SYNC.ini at iniPath with the programmed closing switched off: a test of a
// resident program that is not about that closing must not see it close itself at 23:59, the default.
bool writeSettingsWithoutClosingTime(const QString& iniPath, QString* error);

// Writes folder/KORVA.XML with the values given.
bool writeKorva(const QString& folder, const QMap<int, QString>& values, QString* error);

// A fixture's statement with its positional values; false, with a warning naming it, when it fails.
bool run(DbConnection& conn, const QString& sql, const QVariantList& values = {});
// The rows of a select; none, with a warning naming it, when it fails.
QList<QSqlRecord> rows(DbConnection& conn, const QString& sql, const QVariantList& values = {});
// The rows of a select as text, the columns joined by "|" and a null column as "null"; the error text as the
// only row when it fails.
QStringList rowTexts(DbConnection& conn, const QString& sql, const QVariantList& values = {});

} // namespace TestSupport
