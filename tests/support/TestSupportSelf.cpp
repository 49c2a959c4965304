// The fixtures themselves: the servers answer, survive a stop/start with the same port, password and
// data, and each test gets its own ERP database.
#include "TestSupport.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Exercises the shared servers and the ERP copies over real connections. The tests reuse one
// connection name, so a test lets its handles go out of scope before it removes the name, as Qt
// requires; a handle left at function scope is gone by the time cleanup() runs. Qt Test calls
// cleanup() after each test, which brings MariaDB back when a failed check ended a test between
// stop and start. The Firebird tests work on copies of their own, while the MariaDB tests act on
// the server that other tests share.
class TestSupportSelf : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void mariaDbSurvivesStopAndStart();
    void mariaDbScriptErrorsNameTheScript();
    void freshErpDatabasesAreSeparateCopies();
    void firebirdServerServesTheCopies();
};

namespace {

const QString kConnection = QStringLiteral("self");

// First column of the first row as a number. A failed query or an empty result gives -1, so a
// check against 0 cannot pass because the query itself broke.
int scalar(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        return -1;
    return query.value(0).toInt();
}

} // namespace

void TestSupportSelf::cleanup() {
    // A failed check may leave the server stopped; the other tests of the run need it back.
    if (QSqlDatabase::contains(kConnection))
        QSqlDatabase::removeDatabase(kConnection);
    QString error;
    const auto server = TestSupport::mariaDbServer();
    if (server) {
        // The probe names no database, so it tells whether the server answers and does not depend
        // on what a test created or dropped.
        QSqlDatabase probe = TestSupport::openMariaDb(QStringLiteral("probe"), QString(), &error);
        // Read before close(), after which isOpen() is false whatever the server's state.
        const bool up = probe.isOpen();
        probe.close();
        // Assigning an empty handle gives up the last reference; removeDatabase() would otherwise
        // warn that the connection is still in use.
        probe = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        if (!up)
            TestSupport::startMariaDb(&error);
    }
}

void TestSupportSelf::mariaDbSurvivesStopAndStart() {
    QString error;
    const auto before = TestSupport::mariaDbServer();
    QVERIFY2(before.has_value(), "mariadb.env missing: the mariadb fixture did not run");
    QCOMPARE(before->host, QStringLiteral("127.0.0.1"));
    QVERIFY(!before->password.isEmpty());
    {
        // This block ends the lives of db and query before the name is removed below and opened
        // again after the restart.
        QSqlDatabase db = TestSupport::openMariaDb(kConnection, QString(), &error);
        QVERIFY2(db.isOpen(), qPrintable(error));
        QSqlQuery query(db);
        QVERIFY2(query.exec("CREATE DATABASE IF NOT EXISTS varno_selftest"), qPrintable(query.lastError().text()));
        // OR REPLACE empties a table left by an interrupted run, so the 42 inserted next is the
        // single row read back after the restart.
        QVERIFY(query.exec("CREATE OR REPLACE TABLE varno_selftest.marca (valor INT)"));
        QVERIFY(query.exec("INSERT INTO varno_selftest.marca VALUES (42)"));
        // Anonymous accounts would shadow 'varno' for some client hosts.
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM mysql.user WHERE User = ''"), 0);

        QVERIFY2(TestSupport::stopMariaDb(&error), qPrintable(error));
        // The query uses the connection opened before the stop: it has to fail there, which shows
        // that the server really went down and that the later 42 comes from a restarted one.
        QVERIFY2(!query.exec("SELECT 1"), "the server still answers after stop");
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);

    QVERIFY2(TestSupport::startMariaDb(&error), qPrintable(error));
    const auto after = TestSupport::mariaDbServer();
    QVERIFY(after.has_value());
    QCOMPARE(after->port, before->port);
    QCOMPARE(after->password, before->password);

    QSqlDatabase db = TestSupport::openMariaDb(kConnection, QString(), &error);
    QVERIFY2(db.isOpen(), qPrintable(error));
    QCOMPARE(scalar(db, "SELECT valor FROM varno_selftest.marca"), 42);
    QSqlQuery(db).exec("DROP DATABASE varno_selftest");
}

void TestSupportSelf::mariaDbScriptErrorsNameTheScript() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString script = dir.filePath("quebrado.sql");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The first statement is valid and the second is not, so the error must come from inside the
    // script and not from the connection.
    file.write("SELECT 1;\nSELEC coluna_inexistente;\n");
    file.close();

    QString error;
    QVERIFY(!TestSupport::runMariaDbScript(QString(), script, &error));
    QVERIFY2(error.contains("ERROR 1064"), qPrintable(error));
    QVERIFY2(error.contains("SELEC coluna_inexistente"), qPrintable(error));
    QVERIFY2(!error.contains(TestSupport::mariaDbServer()->password), "the password leaked into the error text");

    // A script that does not exist is a failure too, and the error has to name it.
    QVERIFY(!TestSupport::runMariaDbScript(QString(), dir.filePath("nao_existe.sql"), &error));
    QVERIFY2(error.contains("nao_existe.sql"), qPrintable(error));
}

void TestSupportSelf::freshErpDatabasesAreSeparateCopies() {
    QString error;
    const QString first = TestSupport::freshErpDatabase(&error);
    QVERIFY2(!first.isEmpty(), qPrintable(error));
    const QString second = TestSupport::freshErpDatabase(&error);
    QVERIFY2(!second.isEmpty(), qPrintable(error));
    QVERIFY(first != second);
    QVERIFY(first.startsWith(TestSupport::testEnvDir() + "/erp/"));

    {
        QSqlDatabase db = TestSupport::openFirebird(kConnection, first, false, &error);
        QVERIFY2(db.isOpen(), qPrintable(error));
        QSqlQuery query(db);
        QVERIFY2(query.exec("CREATE TABLE TMP_SELFTEST (COD INTEGER)"), qPrintable(query.lastError().text()));
        // The file was opened embedded; it is released here because runFirebirdScript opens the
        // same file from another process.
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);

    QTemporaryDir dir;
    const QString script = dir.filePath("check.sql");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("SELECT COUNT(*) FROM TMP_SELFTEST;\n");
    file.close();
    // The script must succeed on the first copy, otherwise its failure on the second would prove
    // nothing about the missing table.
    QVERIFY2(TestSupport::runFirebirdScript(first, script, &error), qPrintable(error));
    // The table went into the first copy only.
    QVERIFY(!TestSupport::runFirebirdScript(second, script, &error));
    QVERIFY2(error.contains("TMP_SELFTEST"), qPrintable(error));
}

void TestSupportSelf::firebirdServerServesTheCopies() {
    QString error;
    const auto server = TestSupport::firebirdServer();
    QVERIFY2(server.has_value(), "firebird.env missing: the firebird_server fixture did not run");
    const QString file = TestSupport::freshErpDatabase(&error);
    QVERIFY2(!file.isEmpty(), qPrintable(error));
    {
        QSqlDatabase db = TestSupport::openFirebird(kConnection, file, true, &error);
        QVERIFY2(db.isOpen(), qPrintable(error));
        QSqlQuery query(db);
        QVERIFY(query.exec("SELECT CURRENT_USER FROM RDB$DATABASE"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString().trimmed(), QStringLiteral("SYSDBA"));
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);

    // A wrong password is refused: the private security database is the one in use.
    QSqlDatabase wrong = QSqlDatabase::addDatabase("QIBASE", "wrong");
    // Host, port, file and user are valid and the password alone is off by one character, so a
    // refusal has a single cause.
    wrong.setHostName(server->host);
    wrong.setPort(server->port);
    wrong.setDatabaseName(file);
    wrong.setUserName("SYSDBA");
    wrong.setPassword(server->password + "x");
    QVERIFY(!wrong.open());
    wrong = QSqlDatabase();
    QSqlDatabase::removeDatabase("wrong");
}

QTEST_GUILESS_MAIN(TestSupportSelf)
#include "TestSupportSelf.moc"
