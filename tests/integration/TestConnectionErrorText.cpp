// The texts of a failed connection: the kind of failure read from the driver's error, the line that says
// what failed and what to do, and the driver's text below it; the kinds checked against the errors real
// servers give.

#include "TestSupport.h"

#include "db/ConnectionErrorText.h"

#include <QSqlDatabase>
#include <QTest>

// Checks that a failed database connection is sorted into the right ConnectionFailure kind and
// turned into a text that gives advice first and the driver's message after it. texts() and
// firebirdNames() work on hand-made values and need no server, while realServers() provokes
// failures at the private MariaDB and Firebird servers and classifies what QSqlDatabase reports.
// Qt Test runs each of the three once per row of the matching _data slot, whose columns QFETCH
// reads by name. The metatype declaration lets ConnectionFailure travel in those columns as a
// QVariant.
Q_DECLARE_METATYPE(ConnectionFailure)

namespace {

// The advice expected in texts_data() repeats this target's server, port, database, user and file
// path, so a value changed here has to change in those literals too.
ConnectionTarget posTarget() {
    ConnectionTarget t;
    t.side = ConnectionTarget::Side::PointOfSale;
    t.server = QStringLiteral("10.0.0.5");
    t.port = 3306;
    t.database = QStringLiteral("zanthus");
    t.user = QStringLiteral("varno");
    t.korvaFile = QStringLiteral("/opt/varno/KORVA.XML");
    return t;
}

// Server and port stay unset, which the expected advice words as a file opened directly, without a
// server. korvaFile is unset as well, and the advice then says plain KORVA.XML instead of a path.
ConnectionTarget erpFileTarget() {
    ConnectionTarget t;
    t.side = ConnectionTarget::Side::Erp;
    t.database = QStringLiteral("/dados/erp.fdb");
    t.user = QStringLiteral("SYSDBA");
    return t;
}

} // namespace

class TestConnectionErrorText : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the server's message, the driver's generic message and the native code, then
    // the kind they must lead to. An empty advice means that the first line of the text is not
    // compared, as in the SQL Server and Oracle rows.
    void texts_data();
    // Builds a QSqlError from the row without opening a connection, then checks the kind and the
    // layout of the finished text.
    void texts();
    void firebirdNames_data();
    void firebirdNames();
    void realServers_data();
    void realServers();
};

// clang-format off
void TestConnectionErrorText::texts_data() {
    QTest::addColumn<ConnectionTarget>("target");
    QTest::addColumn<QString>("databaseText");
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("code");
    QTest::addColumn<ConnectionFailure>("kind");
    QTest::addColumn<QString>("advice");

    // The MySQL rows share the driver text "Unable to connect", so the kind has to come from the
    // server's message or the code.
    QTest::newRow("mysql access denied") << posTarget()
        << "Access denied for user 'varno'@'10.0.0.9' (using password: YES)" << "Unable to connect" << "1045"
        << ConnectionFailure::AccessDenied
        << "O banco de dados da frente de caixa (PDV) \"zanthus\" no servidor 10.0.0.5:3306 recusou o usuário "
           "\"varno\": confira o usuário e a senha em /opt/varno/KORVA.XML com o korva (korva show "
           "/opt/varno/KORVA.XML; korva write para corrigir).";
    QTest::newRow("mysql unreachable") << posTarget()
        << "Can't connect to server on '10.0.0.5' (111)" << "Unable to connect" << "2003"
        << ConnectionFailure::ServerUnreachable
        << "O servidor 10.0.0.5:3306 do banco de dados da frente de caixa (PDV) não respondeu: confira se o "
           "servidor de banco de dados está ligado e se o endereço e a porta em /opt/varno/KORVA.XML estão "
           "certos (korva show /opt/varno/KORVA.XML).";
    QTest::newRow("mysql unknown database") << posTarget()
        << "Unknown database 'zanthus'" << "Unable to connect" << "1049"
        << ConnectionFailure::DatabaseMissing
        << "O banco de dados da frente de caixa (PDV) \"zanthus\" não foi encontrado no servidor 10.0.0.5:3306: "
           "confira o nome ou o caminho do banco em /opt/varno/KORVA.XML com o korva (korva show "
           "/opt/varno/KORVA.XML).";
    // The three Firebird rows carry the same code, -902, and the same driver text, yet expect
    // three different kinds: the code cannot decide, the server's message must.
    QTest::newRow("firebird file missing") << erpFileTarget()
        << "I/O error during \"open\" operation for file \"/dados/erp.fdb\"\nError while trying to open file\n"
           "No such file or directory" << "Error opening database" << "-902"
        << ConnectionFailure::DatabaseMissing
        << "O banco de dados do ERP \"/dados/erp.fdb\" não foi encontrado (arquivo aberto direto, sem servidor): "
           "confira o nome ou o caminho do banco em KORVA.XML com o korva (korva show KORVA.XML).";
    QTest::newRow("firebird file held") << erpFileTarget()
        << "Database already opened with engine instance, incompatible with current" << "Error opening database"
        << "-902" << ConnectionFailure::DatabaseLocked
        << "O arquivo do banco de dados do ERP \"/dados/erp.fdb\" está aberto por outro programa: feche esse "
           "programa, ou faça todos os programas usarem o mesmo servidor Firebird (servidor em KORVA.XML, com o "
           "korva).";
    QTest::newRow("firebird login") << erpFileTarget()
        << "Your user name and password are not defined. Ask your database administrator to set up a Firebird "
           "login." << "Error opening database" << "-902"
        << ConnectionFailure::AccessDenied
        << "O banco de dados do ERP \"/dados/erp.fdb\" (arquivo aberto direto, sem servidor) recusou o usuário "
           "\"SYSDBA\": confira o usuário e a senha em KORVA.XML com o korva (korva show KORVA.XML; korva write "
           "para corrigir).";
    // The ODBC rows have an empty code. Two of them show a state such as 28000 inside the message,
    // the "Cannot open database" row shows none.
    QTest::newRow("sql server login") << erpFileTarget()
        << "[FreeTDS][SQL Server]Login failed for user 'sa'. 28000" << "QODBC: Unable to connect" << ""
        << ConnectionFailure::AccessDenied << QString();
    QTest::newRow("sql server unreachable") << erpFileTarget()
        << "[FreeTDS][SQL Server]Unable to connect to data source 08001" << "QODBC: Unable to connect" << ""
        << ConnectionFailure::ServerUnreachable << QString();
    QTest::newRow("sql server no database") << erpFileTarget()
        << "[FreeTDS][SQL Server]Cannot open database \"ERP\" requested by the login." << "QODBC: Unable to connect"
        << "" << ConnectionFailure::DatabaseMissing << QString();
    QTest::newRow("oracle login") << erpFileTarget()
        << "ORA-01017: invalid username/password; logon denied" << "Unable to logon" << "1017"
        << ConnectionFailure::AccessDenied << QString();
    QTest::newRow("oracle listener") << erpFileTarget()
        << "ORA-12541: TNS:no listener" << "Unable to logon" << "12541"
        << ConnectionFailure::ServerUnreachable << QString();
    // The fallback kind: with no particular cause recognised, the advice asks to check server,
    // database and user together.
    QTest::newRow("something else") << posTarget()
        << "Too many connections" << "Unable to connect" << "1040"
        << ConnectionFailure::Other
        << "Não foi possível conectar ao banco de dados da frente de caixa (PDV) \"zanthus\" no servidor "
           "10.0.0.5:3306 com o usuário \"varno\": confira se o servidor está ligado e o servidor, o banco e o "
           "usuário em /opt/varno/KORVA.XML com o korva (korva show /opt/varno/KORVA.XML).";
}
// clang-format on

void TestConnectionErrorText::texts() {
    QFETCH(ConnectionTarget, target);
    QFETCH(QString, databaseText);
    QFETCH(QString, driverText);
    QFETCH(QString, code);
    QFETCH(ConnectionFailure, kind);
    QFETCH(QString, advice);
    // QSqlError takes the driver text before the database text, the reverse of the column order in
    // texts_data().
    const QSqlError error(driverText, databaseText, QSqlError::ConnectionError, code);
    QCOMPARE(classifyConnectionFailure(error), kind);
    const QString text = connectionFailureText(target, error);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The explanation is one line; the driver's own text follows it whole.
    QVERIFY(lines.size() >= 2);
    // Skips the first line and its line break, so the driver's message must stand below the
    // advice. A message of several lines, as in the missing-file row, has to keep its own breaks.
    QCOMPARE(text.mid(lines.first().size() + 1).contains(databaseText.trimmed()), true);
    if (!advice.isEmpty())
        QCOMPARE(lines.first(), advice);
}

// Three forms are covered: host/port:path, host:path and a bare path. A part that is absent is
// expected as an empty server or port 0.
void TestConnectionErrorText::firebirdNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::newRow("host and port") << "127.0.0.1/23456:/srv/erp.fdb"
                                   << "127.0.0.1" << 23456 << "/srv/erp.fdb";
    // The first colon ends the host and the second belongs to the path:
    // "erp-server:C:\dados\ERP.FDB" gives the server "erp-server" and leaves "C:\dados\ERP.FDB"
    // whole.
    QTest::newRow("host") << "erp-server:C:\\dados\\ERP.FDB"
                          << "erp-server" << 0 << "C:\\dados\\ERP.FDB";
    QTest::newRow("file") << "/srv/erp.fdb"
                          << "" << 0 << "/srv/erp.fdb";
    // Here the first colon follows a drive letter, so "C" must not be taken for a host name.
    QTest::newRow("windows file") << "C:\\dados\\ERP.FDB"
                                  << "" << 0 << "C:\\dados\\ERP.FDB";
}

void TestConnectionErrorText::firebirdNames() {
    QFETCH(QString, name);
    QFETCH(QString, server);
    QFETCH(int, port);
    QFETCH(QString, database);
    ConnectionTarget t;
    splitFirebirdDatabase(name, &t);
    QCOMPARE(t.server, server);
    QCOMPARE(t.port, port);
    QCOMPARE(t.database, database);
}

// What the drivers answer on the private servers: a wrong password, an unknown database, a port where
// nothing listens, a missing file, a file the server holds.
void TestConnectionErrorText::realServers_data() {
    QTest::addColumn<QString>("driver");
    // Names the one thing spoiled in the row, while the other settings stay valid; the failure can
    // then be put down to it.
    QTest::addColumn<QString>("what");
    QTest::addColumn<ConnectionFailure>("kind");
    QTest::newRow("mariadb wrong password") << "QMYSQL"
                                            << "password" << ConnectionFailure::AccessDenied;
    QTest::newRow("mariadb unknown database") << "QMYSQL"
                                              << "database" << ConnectionFailure::DatabaseMissing;
    QTest::newRow("mariadb closed port") << "QMYSQL"
                                         << "port" << ConnectionFailure::ServerUnreachable;
    QTest::newRow("firebird wrong password") << "QIBASE"
                                             << "password" << ConnectionFailure::AccessDenied;
    QTest::newRow("firebird missing file") << "QIBASE"
                                           << "database" << ConnectionFailure::DatabaseMissing;
    QTest::newRow("firebird closed port") << "QIBASE"
                                          << "port" << ConnectionFailure::ServerUnreachable;
    QTest::newRow("firebird file held") << "QIBASE"
                                        << "held" << ConnectionFailure::DatabaseLocked;
}

// Chooses the server by driver, prepares a database, spoils the setting named by `what`, and
// expects open() to fail with the kind of the row.
void TestConnectionErrorText::realServers() {
    QFETCH(QString, driver);
    QFETCH(QString, what);
    QFETCH(ConnectionFailure, kind);
    const bool mysql = driver == QLatin1String("QMYSQL");
    // Tested for presence before the uses of -> below, so a run without the fixture ends with a
    // message.
    const auto server = mysql ? TestSupport::mariaDbServer() : TestSupport::firebirdServer();
    QVERIFY2(server, "the fixture of the private server did not run");
    QString error;
    QString database;
    if (mysql) {
        database = what == QLatin1String("database") ? QStringLiteral("nao_existe") : TestSupport::posDatabaseName();
    } else {
        database = TestSupport::freshErpDatabase(&error);
        QVERIFY2(!database.isEmpty(), qPrintable(error));
        // The suffix turns a path like /x/erp.fdb into /x/erp.fdb.nao_existe: the folder exists
        // and the file does not.
        if (what == QLatin1String("database"))
            database += QStringLiteral(".nao_existe");
    }
    // The server keeps the file open while this connection lives: a file opened directly must then fail.
    QSqlDatabase holder;
    if (what == QLatin1String("held")) {
        holder = TestSupport::openFirebird(QStringLiteral("holder"), database, true, &error);
        QVERIFY2(holder.isOpen(), qPrintable(error));
    }
    {
        // db lives in this inner block so that it is gone before removeDatabase("probe"); Qt warns
        // when a connection is removed while a QSqlDatabase still refers to it.
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, QStringLiteral("probe"));
        db.setUserName(server->user);
        db.setPassword(what == QLatin1String("password") ? QStringLiteral("senha-errada") : server->password);
        // Port 1 plays the closed port, where no database server is expected to listen.
        const int port = what == QLatin1String("port") ? 1 : server->port;
        if (mysql) {
            db.setHostName(server->host);
            db.setPort(port);
            db.setDatabaseName(database);
        } else if (what == QLatin1String("held")) {
            // A bare path, with no host in front, makes the client open the file itself instead of
            // asking the server that already holds it.
            db.setDatabaseName(database);
        } else {
            db.setDatabaseName(QStringLiteral("%1/%2:%3").arg(server->host).arg(port).arg(database));
        }
        QVERIFY(!db.open());
        const QSqlError e = db.lastError();
        // On a mismatch the driver's text is printed, which is what the classification has to be
        // adapted to.
        QVERIFY2(classifyConnectionFailure(e) == kind, qPrintable(e.text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    // The holder is valid in the "held" row alone. Assigning an empty QSqlDatabase drops this
    // reference before the named connection is removed.
    if (holder.isValid()) {
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }
}

// A core application without a GUI is enough for Qt to load the SQL driver plugins.
QTEST_GUILESS_MAIN(TestConnectionErrorText)
#include "TestConnectionErrorText.moc"
