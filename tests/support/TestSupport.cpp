/*
 * Provides integration tests with throwaway databases, connections, configuration values and small
 * query helpers. Server addresses are read from env files under the test environment folder on
 * every request, and the external clients and the server script are run through one process helper
 * that turns a bad start, a timeout or a failing exit into an error text. A test normally creates
 * its databases first, then passes their names or paths to the functions that open connections or
 * build KORVA.XML values. The point-of-sale database has one fixed name shared by its users, while
 * an ERP database is a new file per call. Loading this code also hooks the Firebird shutdown into
 * the application's end.
 */
#include "TestSupport.h"

#include "config/KorvaConfig.h"
#include "config/KorvaField.h"
#include "config/Scrambling.h"
#include "db/DbConnection.h"
#include "db/FirebirdShutdown.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QThread>
#include <QTime>

#include <atomic>
#include <csignal>

namespace TestSupport {

namespace {

// Three minutes for one external program; the timeout message divides this by 1000 and so reports
// 180 s.
constexpr int kProcessTimeoutMs = 180000;
const QString kPosDatabase = QStringLiteral("zanthus");

// Returns false so that a bool function can report and leave in one statement. A null error is
// accepted and the text is then dropped; functions that return a string or a connection call it
// and return their own empty or unopened value.
bool fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

// The variable's value as a clean path. The folder functions treat both an empty result and "." as
// not set, so a relative "." cannot be used to name the current folder.
QString envDir(const char* name) {
    return QDir::cleanPath(qEnvironmentVariable(name));
}

QString supportScript(const QString& name) {
    return sourceDir() + QStringLiteral("/tests/support/") + name;
}

// Reads KEY=VALUE lines. nullopt means the file could not be opened, which differs from an empty
// hash for a file without usable lines. If a key occurs twice, the later line wins.
std::optional<QHash<QString, QString>> readEnvFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QHash<QString, QString> values;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Splits at the first '=', so "PASSWORD=a=b" gives the key PASSWORD and the value "a=b".
        // Lines without '=' or starting with it are skipped. The key is trimmed but the value is
        // not, because blanks may belong to a password.
        if (eq > 0)
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return values;
}

std::optional<ServerInfo> serverFromEnvFile(const QString& fileName) {
    if (testEnvDir().isEmpty())
        return std::nullopt;
    const auto values = readEnvFile(testEnvDir() + QLatin1Char('/') + fileName);
    if (!values)
        return std::nullopt;
    ServerInfo info;
    info.host = values->value(QStringLiteral("HOST"));
    info.port = values->value(QStringLiteral("PORT")).toInt();
    info.user = values->value(QStringLiteral("USER"));
    info.password = values->value(QStringLiteral("PASSWORD"));
    info.socket = values->value(QStringLiteral("SOCKET"));
    // toInt gives 0 for a missing or non-numeric port, which this rejects along with a missing
    // host or user. Password and socket may be empty; callers see an incomplete file exactly as
    // they see an absent one.
    if (info.host.isEmpty() || info.port <= 0 || info.user.isEmpty())
        return std::nullopt;
    return info;
}

// Runs a program to its end. Its combined output ends up in the error text on failure, which is why no
// password may ever be passed on a command line here.
bool runProcess(const QString& program, const QStringList& arguments, QString* error,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                const QString& stdinFile = QString(), const QByteArray& stdinData = QByteArray(),
                QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    // The input has to be redirected before start(), since the setting takes effect when the
    // process is launched.
    if (!stdinFile.isEmpty())
        process.setStandardInputFile(stdinFile);
    process.start(program, arguments);
    // The arguments become part of each error text below, whether the program fails to start,
    // hangs or exits badly.
    const QString what = QFileInfo(program).fileName() + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    if (!process.waitForStarted())
        return fail(error, QStringLiteral("could not start %1: %2").arg(what, process.errorString()));
    // Without an input file the given bytes, possibly none, are sent and the channel is closed.
    // The close gives the program its end of input; a client reading its standard input would
    // otherwise wait until the timeout. With an input file, stdinData is ignored.
    if (stdinFile.isEmpty()) {
        process.write(stdinData);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(kProcessTimeoutMs)) {
        process.kill();
        // Waits again after the kill so that the process has really ended before the QProcess
        // object is destroyed.
        process.waitForFinished();
        return fail(error, QStringLiteral("%1 did not finish within %2 s").arg(what).arg(kProcessTimeoutMs / 1000));
    }
    const QString text = QString::fromUtf8(process.readAll()).trimmed();
    // Handed over before the exit code is judged, so a caller gets the output of a failed run too.
    // After a failed start or a timeout the caller's string is left untouched.
    if (output)
        *output = text;
    // A crash counts as failure even if the exit code reads 0, hence both tests.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fail(error, QStringLiteral("%1 failed (exit code %2): %3").arg(what).arg(process.exitCode()).arg(text));
    return true;
}

// The script receives two arguments, the action and the test environment folder, and runs to its
// end before this returns.
bool runMariaDbServerScript(const QString& action, QString* error) {
    if (testEnvDir().isEmpty())
        return fail(error, QStringLiteral("VARNO_TESTENV_DIR is not set"));
    return runProcess(QStringLiteral("bash"),
                      {supportScript(QStringLiteral("mariadb-server.sh")), action, testEnvDir()}, error);
}

// The password goes to the client through its environment, never through its arguments, so it can
// neither appear in a process list nor in an error text.
bool runMariaDb(const QString& database, const QString& stdinFile, const QByteArray& sql, QString* error) {
    const auto server = mariaDbServer();
    if (!server)
        return fail(error, QStringLiteral("the MariaDB fixture did not run (no %1/mariadb.env); "
                                          "the test needs FIXTURES mariadb")
                               .arg(testEnvDir()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MYSQL_PWD"), server->password);
    // --no-defaults must come first to be honoured; it keeps the option files of the machine from
    // changing the connection. --protocol=TCP makes the client use the port even when the host is
    // localhost, where it would otherwise choose the local socket.
    QStringList arguments{QStringLiteral("--no-defaults"),
                          QStringLiteral("--protocol=TCP"),
                          QStringLiteral("--host=") + server->host,
                          QStringLiteral("--port=") + QString::number(server->port),
                          QStringLiteral("--user=") + server->user,
                          QStringLiteral("--default-character-set=utf8mb4"),
                          QStringLiteral("--batch")};
    if (!database.isEmpty())
        arguments << database;
    return runProcess(QStringLiteral("mariadb"), arguments, error, environment, stdinFile, sql);
}

} // namespace

// CTest sets the three folders; the fallbacks let a test binary run by hand from <build>/tests once the
// servers were started with the scripts on <build>/testenv.
bool sendSignal(qint64 pid, int signal) {
    // The pid test comes first, so kill() is not reached for 0 or a negative number. True means
    // the signal was sent, not that the process has acted on it or ended; the caller has to wait
    // for that itself.
    return pid > 0 && ::kill(pid_t(pid), signal) == 0;
}

QString sourceDir() {
    const QString dir = envDir("VARNO_SOURCE_DIR");
#ifdef VARNO_SOURCE_DIR
    // The macro is a path fixed at build time and shares its name with the environment variable;
    // the quoted name passed to envDir is not affected by it. The environment wins when it is set.
    // In a build without the macro, whatever envDir returned is passed on, even if empty.
    if (dir.isEmpty() || dir == QLatin1String("."))
        return QStringLiteral(VARNO_SOURCE_DIR);
#endif
    return dir;
}

QString binDir() {
    const QString dir = envDir("VARNO_BIN_DIR");
    // A binary in <build>/tests resolves to <build>/tests/../bin, cleaned to <build>/bin.
    // applicationDirPath() needs an existing application object, so this fallback must not be used
    // from static initialisation.
    if (dir.isEmpty() || dir == QLatin1String("."))
        return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
    return dir;
}

QString testEnvDir() {
    const QString dir = envDir("VARNO_TESTENV_DIR");
    if (dir.isEmpty() || dir == QLatin1String("."))
        return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../testenv"));
    return dir;
}

// Reads the file again on each call and keeps nothing, so a test sees the current contents even if
// the file was rewritten while it ran.
std::optional<ServerInfo> mariaDbServer() {
    return serverFromEnvFile(QStringLiteral("mariadb.env"));
}

std::optional<ServerInfo> firebirdServer() {
    return serverFromEnvFile(QStringLiteral("firebird.env"));
}

bool stopMariaDb(QString* error) {
    return runMariaDbServerScript(QStringLiteral("stop"), error);
}

bool startMariaDb(QString* error) {
    return runMariaDbServerScript(QStringLiteral("start"), error);
}

QString posDatabaseName() {
    return kPosDatabase;
}

QString freshPosDatabase(QString* error) {
    const QString scriptDir = sourceDir() + QStringLiteral("/db/pos/mariadb");
    // Sorted by name because later scripts may build on earlier ones; a new script's file name
    // therefore decides when it is loaded. The list is checked before anything is dropped, so a
    // wrong source folder leaves the existing databases as they were.
    const QFileInfoList scripts = QDir(scriptDir).entryInfoList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (scripts.isEmpty()) {
        fail(error, QStringLiteral("no point-of-sale scripts in %1 (is VARNO_SOURCE_DIR set?)").arg(scriptDir));
        return {};
    }

    // Three databases are dropped but just the main one is created here, so `integracao` and
    // `controle` exist afterwards only if a script creates them. Both %1 are replaced by the one
    // arg() call.
    const QByteArray reset = QStringLiteral("DROP DATABASE IF EXISTS `%1`;\n"
                                            "DROP DATABASE IF EXISTS integracao;\n"
                                            "DROP DATABASE IF EXISTS controle;\n"
                                            "CREATE DATABASE `%1` CHARACTER SET utf8mb4;\n")
                                 .arg(kPosDatabase)
                                 .toUtf8();
    if (!runMariaDb(QString(), QString(), reset, error))
        return {};
    // Each script runs in a client process of its own, with the main database as default. Session
    // settings and a USE from one script therefore do not reach the next. The first failure ends
    // the loop and leaves the databases partly loaded, so an empty result means they must not be
    // used.
    for (const QFileInfo& script : scripts) {
        QString scriptError;
        if (!runMariaDbScript(kPosDatabase, script.absoluteFilePath(), &scriptError)) {
            fail(error, QStringLiteral("loading %1: %2").arg(script.fileName(), scriptError));
            return {};
        }
    }
    return kPosDatabase;
}

// Unlike the functions that go through fail(), this one needs a non-null error. No host is set,
// which makes the driver open the file directly instead of through a server.
bool openErpFile(DbConnection& conn, const QString& file, QString* error) {
    if (!conn.setDriver(QStringLiteral("QIBASE"))) {
        *error = QStringLiteral("QIBASE driver missing");
        return false;
    }
    // Copies of a QSqlDatabase refer to the same connection, so the settings made on db are the
    // ones conn.open() works with.
    QSqlDatabase db = conn.database();
    db.setDatabaseName(file);
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    return conn.open(error);
}

QString freshErpDatabase(QString* error) {
    // Separates two calls made within the same millisecond; the process id separates test programs
    // running in parallel.
    static std::atomic<int> counter{0};
    const QString templateFile = testEnvDir() + QStringLiteral("/erp_template.fdb");
    if (testEnvDir().isEmpty() || !QFileInfo::exists(templateFile)) {
        fail(error, QStringLiteral("%1 does not exist; the test needs FIXTURES erp_template").arg(templateFile));
        return {};
    }
    const QString folder = testEnvDir() + QStringLiteral("/erp");
    if (!QDir().mkpath(folder)) {
        fail(error, QStringLiteral("could not create %1").arg(folder));
        return {};
    }
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    // For example, the third call in a program "tst_sync" with process id 4711 gives
    // erp/tst_sync_4711_<milliseconds>_2.fdb.
    const QString target = QStringLiteral("%1/%2_%3_%4_%5.fdb")
                               .arg(folder, program.isEmpty() ? QStringLiteral("test") : program)
                               .arg(QCoreApplication::applicationPid())
                               .arg(QDateTime::currentMSecsSinceEpoch())
                               .arg(counter.fetch_add(1));
    // QFile::copy refuses to overwrite, so a file already bearing the name has to go first.
    QFile::remove(target);
    QFile source(templateFile);
    if (!source.copy(target)) {
        fail(error, QStringLiteral("could not copy %1 to %2: %3").arg(templateFile, target, source.errorString()));
        return {};
    }
    // The copy inherits the template's read-only bit if it had one; the engine needs to write.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    return QFileInfo(target).absoluteFilePath();
}

// The connection stays registered under connectionName even when opening fails. Before calling
// QSqlDatabase::removeDatabase with that name, the caller must let go of the returned object and
// every query on it. Reusing a name that is still registered replaces the earlier connection.
QSqlDatabase openMariaDb(const QString& connectionName, const QString& database, QString* error) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName);
    const auto server = mariaDbServer();
    if (!server) {
        fail(error, QStringLiteral("the MariaDB fixture did not run (no %1/mariadb.env)").arg(testEnvDir()));
        return db;
    }
    db.setHostName(server->host);
    db.setPort(server->port);
    db.setUserName(server->user);
    db.setPassword(server->password);
    db.setDatabaseName(database);
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10"));
    if (!db.open())
        fail(error, QStringLiteral("could not connect to MariaDB at %1:%2 (database '%3'): %4")
                        .arg(server->host)
                        .arg(server->port)
                        .arg(database, db.lastError().text()));
    return db;
}

QSqlDatabase openFirebird(const QString& connectionName, const QString& databaseFile, bool viaServer, QString* error) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
    db.setDatabaseName(databaseFile);
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    // Without a host the driver works on the file in this process. With the server, host, port and
    // login come from firebird.env and replace the user set above, while the file path stays the
    // same and must be one the server can reach.
    if (viaServer) {
        const auto server = firebirdServer();
        if (!server) {
            fail(error,
                 QStringLiteral("the Firebird server fixture did not run (no %1/firebird.env)").arg(testEnvDir()));
            return db;
        }
        db.setHostName(server->host);
        db.setPort(server->port);
        db.setUserName(server->user);
        db.setPassword(server->password);
    }
    if (!db.open())
        fail(error, QStringLiteral("could not open Firebird database %1%2: %3")
                        .arg(databaseFile, viaServer ? QStringLiteral(" through the server") : QString(),
                             db.lastError().text()));
    return db;
}

void waitPastDayEnd() {
    // Started at 23:59:40 it waits about 20 seconds; at 23:58:59 it returns at once. The loop ends
    // because the clock wraps to 00:00, which is less than 23:59. It blocks the calling thread and
    // processes no events meanwhile.
    while (QTime::currentTime() >= QTime(23, 59, 0))
        QThread::msleep(500);
}

QDate salesDay() {
    return QDate(2025, 3, 12);
}

QString salesDayText() {
    return salesDay().toString(QStringLiteral("dd/MM/yyyy"));
}

bool startDayForGood(const QString& erpFile, QString* error) {
    const QString nome = QStringLiteral("start_day_for_good");
    bool ok = false;
    {
        QSqlDatabase db = openFirebird(nome, erpFile, false, error);
        if (db.isOpen()) {
            QSqlQuery q(db);
            // There is no WHERE, so every store in the table gets the same start of day. The date
            // is stored in the scrambled form of Encrypt2, not as plain text.
            ok = q.prepare(QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = ?"));
            if (ok) {
                q.addBindValue(Scrambling::Encrypt2(QStringLiteral("31/12/2099 06:00:00")));
                ok = q.exec();
            }
            if (!ok)
                *error = q.lastError().text();
            // Closes the embedded file so that the program under test can open it afterwards.
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(nome);
    return ok;
}

bool runMariaDbScript(const QString& database, const QString& file, QString* error) {
    // Besides giving a clearer message, this rejects an empty path. An empty path passed on to
    // runMariaDb would mean "no input file", and the client would run no statements and report
    // success.
    if (!QFileInfo(file).isFile())
        return fail(error, QStringLiteral("script %1 does not exist").arg(file));
    return runMariaDb(database, file, QByteArray(), error);
}

bool runFirebirdScript(const QString& databaseFile, const QString& file, QString* error) {
    if (!QFileInfo(file).isFile())
        return fail(error, QStringLiteral("script %1 does not exist").arg(file));
    // Checked here so that a mistyped database path is named in the error instead of being left to
    // isql's own message.
    if (!QFileInfo(databaseFile).isFile())
        return fail(error, QStringLiteral("database %1 does not exist").arg(databaseFile));
    QString output;
    // -bail ends the script at its first error and -ch sets the character set for reading it. The
    // output is requested because the exit code alone does not settle success.
    if (!runProcess(QStringLiteral("isql-fb"),
                    {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-bail"),
                     QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-i"), file, databaseFile},
                    error, QProcessEnvironment::systemEnvironment(), QString(), QByteArray(), &output))
        return false;
    // isql can report a failed statement and still end with exit code 0.
    static const QRegularExpression failed(QStringLiteral("^(Statement failed|SQLSTATE =)"),
                                           QRegularExpression::MultilineOption);
    if (failed.match(output).hasMatch())
        return fail(error, QStringLiteral("isql-fb %1: %2").arg(QFileInfo(file).fileName(), output));
    return true;
}

} // namespace TestSupport

namespace {
// Tests open embedded Firebird databases; its engine threads are stopped before the process ends, as the
// programs do, so nothing of the engine is still running when the leak checker stops the process.
void registerFirebirdShutdown() {
    qAddPostRoutine(shutdownFirebirdClient);
}
} // namespace
// Runs the registration when the application object is constructed; the routine it adds is then
// called when that object is destroyed. A test's connections have to be finished with by then.
Q_COREAPP_STARTUP_FUNCTION(registerFirebirdShutdown)

namespace TestSupport {

QMap<int, QString> korvaValues(const QString& erpFile, const QString& posDb) {
    // Without the MariaDB fixture this is an empty ServerInfo, so the point-of-sale server and
    // user come out empty and the port as "0". No error is reported here, which lets a test that
    // needs just the ERP values go on.
    const ServerInfo maria = mariaDbServer().value_or(ServerInfo{});
    return {{KorvaField::ErpServer, QStringLiteral("localhost")},
            {KorvaField::ErpEngine, QStringLiteral("0")},
            {KorvaField::ErpDatabase, erpFile},
            {KorvaField::ErpDriverLib, QStringLiteral("dbxfb.dll")},
            {KorvaField::ErpUser, QStringLiteral("SYSDBA")},
            {KorvaField::ErpPassword, QStringLiteral("masterkey")},
            {KorvaField::PosServer, maria.host},
            {KorvaField::PosDatabase, posDb},
            {KorvaField::PosUser, maria.user},
            {KorvaField::PosPassword, maria.password},
            {KorvaField::PosPort, QString::number(maria.port)}};
}

QMap<int, QString> analysisKorvaValues(const QString& erpFile, const QString& posDb) {
    QMap<int, QString> values = korvaValues(erpFile, posDb);
    values.insert(KorvaField::ErpAdminUser, QStringLiteral("SYSDBA"));
    values.insert(KorvaField::ErpAdminPassword, QStringLiteral("masterkey"));
    values.insert(KorvaField::PosEngine, QStringLiteral("0"));
    // The second connection is copied from the values already in the map, so both point-of-sale
    // connections name the same server, login and database.
    values.insert(KorvaField::Pos2Server, values.value(KorvaField::PosServer));
    values.insert(KorvaField::Pos2Database, posDb);
    values.insert(KorvaField::Pos2User, values.value(KorvaField::PosUser));
    values.insert(KorvaField::Pos2Password, values.value(KorvaField::PosPassword));
    return values;
}

QMap<int, QString> analysisSotisKorvaValues(const QString& erpFile, const QString& sotisFile) {
    // sotisFile goes in as the point-of-sale database, which puts it into both PosDatabase and
    // Pos2Database. The lines below then replace the engine "0" and the MariaDB server and login
    // taken over with it.
    QMap<int, QString> values = analysisKorvaValues(erpFile, sotisFile);
    values.insert(KorvaField::PosEngine, QStringLiteral("1"));
    for (const int server : {KorvaField::PosServer, KorvaField::Pos2Server})
        values.insert(server, QStringLiteral("localhost"));
    for (const int user : {KorvaField::PosUser, KorvaField::Pos2User})
        values.insert(user, QStringLiteral("SYSDBA"));
    for (const int password : {KorvaField::PosPassword, KorvaField::Pos2Password})
        values.insert(password, QStringLiteral("masterkey"));
    return values;
}

bool writeSettingsWithoutClosingTime(const QString& iniPath, QString* error) {
    QFile f(iniPath);
    // The file is buffered, so a full disk may show only at flush(); that is why it belongs to the
    // condition. Truncate discards any settings the file held before.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write("[TAV_VARNO_SYNC]\nHora=23\nMinuto=59\nBotao=0\n") < 0 || !f.flush()) {
        if (error)
            *error = iniPath + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

bool writeKorva(const QString& folder, const QMap<int, QString>& values, QString* error) {
    return KorvaConfig::write(folder + QStringLiteral("/KORVA.XML"), values, error);
}

namespace {
// The statement prepared and run with its values; false when either failed.
bool executa(QSqlQuery& q, const QString& sql, const QVariantList& values) {
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}
} // namespace

bool run(DbConnection& conn, const QString& sql, const QVariantList& values) {
    QSqlQuery q = conn.newQuery();
    if (executa(q, sql, values))
        return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// An empty list can mean no rows or a failed statement; only the warning tells them apart. Each
// record is a copy and stays usable after the query is gone.
QList<QSqlRecord> rows(DbConnection& conn, const QString& sql, const QVariantList& values) {
    QList<QSqlRecord> list;
    QSqlQuery q = conn.newQuery();
    if (!executa(q, sql, values)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return list;
    }
    while (q.next())
        list << q.record();
    return list;
}

QStringList rowTexts(DbConnection& conn, const QString& sql, const QVariantList& values) {
    QStringList list;
    QSqlQuery q = conn.newQuery();
    // The error text takes the place of the rows, so a comparison with expected rows fails and
    // shows the reason at once.
    if (!executa(q, sql, values))
        return {q.lastError().text()};
    while (q.next()) {
        QStringList campos;
        // Null is tested before conversion because toString() would turn it into an empty text. A
        // row with 7, a null and an empty text becomes "7|null|".
        for (int i = 0; i < q.record().count(); ++i)
            campos << (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString());
        list << campos.join(QLatin1Char('|'));
    }
    return list;
}

} // namespace TestSupport
