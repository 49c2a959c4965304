// The integrator's two connections against real servers: configuration from KORVA.XML, the engine rules,
// the refusals, the version check, the occurrence insert, the reconnection loop and the wrapper's
// transaction and statement-count rules.

#include "SyncRig.h"

#include "config/KorvaConfig.h"
#include "config/KorvaField.h"
#include "context/SyncContext.h"
#include "context/VerificaVersao.h"
#include "data/TDMTabFRENTE.h"
#include "data/TDMTabGST.h"

#include <QLocale>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Exercises the two connection classes on their own: TDMTabGST for the ERP and TDMTabFRENTE for
// the point of sale. initTestCase creates both databases once and keeps where they are in members;
// a test then writes a configuration with writeKorva, hands the folder over through configFolder
// and calls ConectaBD. A refusal is read back from vErro or vErroFrente, or from vParada when a
// stop message was set. The databases are shared by all tests and Qt Test runs the slots in the
// order they are declared, so rows left by one test are there for the next.
class TestConnections : public QObject {
    Q_OBJECT

private:
    // The folder and everything below it is deleted when the test object goes away, so the
    // configurations written by the tests last for the whole run and no longer.
    QTemporaryDir m_dir;
    QString m_erpFile;
    // Copied out of the optional in initTestCase, so the tests that go through the server can
    // build its address and login from here.
    TestSupport::ServerInfo m_firebird;
    QString m_posDb;

    // The settings of a working installation, with the customer settings the main window keeps; a test
    // overrides what it is about.
    QString writeKorva(const QMap<int, QString>& overrides, const QString& sub = QStringLiteral("cfg")) {
        // QMap::insert replaces the value of a key that is already there, so the order is
        // defaults, customer settings, overrides. Overriding ErpEngine with 7 keeps all other
        // settings. An override of QString() leaves the key in place with an empty text, which
        // pointOfSaleDefaultPortAndErrors uses for the port.
        QMap<int, QString> values = TestSupport::korvaValues(m_erpFile, m_posDb);
        values.insert(KorvaField::StatusCli, QStringLiteral("0"));
        // Written with a decimal comma on purpose: erpEmbeddedFile expects it to arrive as the
        // number 2500.5.
        values.insert(KorvaField::CrPadrao, QStringLiteral("2500,50"));
        values.insert(KorvaField::CodStPdv, QStringLiteral("7"));
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
            values.insert(it.key(), it.value());
        // Calls that leave out the second argument share the folder cfg, so a later call in the
        // same test replaces the earlier configuration. A test that goes on to damage the file
        // passes a folder name of its own.
        const QString folder = m_dir.filePath(sub);
        // mkpath also succeeds when the folder exists already, which is the normal case for cfg
        // after the first test.
        QDir().mkpath(folder);
        QString error;
        // QVERIFY cannot be used here, because it leaves the function with a plain return and this
        // one has to return a QString. qFatal ends the whole run instead, so no test continues on
        // a missing or stale configuration.
        if (!TestSupport::writeKorva(folder, values, &error))
            qFatal("%s", qPrintable(error));
        return folder;
    }

    // Reads the first column of the first row, so it serves a query such as SELECT 1 as well as a
    // COUNT. A failed statement or an empty result gives -1, which no count can equal, so an error
    // is not mistaken for zero rows.
    static int countRows(DbConnection& conn, const QString& sql) {
        QSqlQuery q = conn.newQuery();
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

private slots:
    // Qt Test calls this once before the first test. If a check fails here, the test functions are
    // not run.
    void initTestCase() {
        // Default-constructed QLocale objects follow this setting, so number and date texts are
        // handled with Brazilian conventions whatever the machine is set to.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        m_erpFile = TestSupport::freshErpDatabase(&error);
        QVERIFY2(!m_erpFile.isEmpty(), qPrintable(error));
        m_posDb = TestSupport::freshPosDatabase(&error);
        QVERIFY2(!m_posDb.isEmpty(), qPrintable(error));
        const auto maria = TestSupport::mariaDbServer();
        const auto firebird = TestSupport::firebirdServer();
        // Has to come before the dereference below, since both servers are returned as something
        // that may be empty.
        QVERIFY(maria && firebird);
        m_firebird = *firebird;
    }

    void erpEmbeddedFile() {
        TDMTabGST gst;
        gst.configFolder = writeKorva({});
        QVERIFY2(gst.ConectaBD(0), qPrintable(gst.vErro));
        QCOMPARE(gst.BD, quint16(0));
        QCOMPARE(gst.SQLConnGST.driverName(), QStringLiteral("QIBASE"));
        // The name is the bare file path without a server in front of it, in contrast with
        // erpThroughServerWhenHostNamed.
        QCOMPARE(gst.SQLConnGST.database().databaseName(), m_erpFile);
        // The settings the main window keeps come along with every connection.
        QCOMPARE(gst.StatusCli, 0);
        QCOMPARE(gst.CodStPdv, 7);
        QCOMPARE(gst.CrPadrao, 2500.5);
        // RDB$DATABASE is a Firebird system table with exactly one row, so the result 1 proves
        // that statements run without depending on ERP data.
        QCOMPARE(countRows(gst.SQLConnGST, QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE")), 1);
    }

    void erpThroughServerWhenHostNamed() {
        TDMTabGST gst;
        const QString server = QStringLiteral("%1/%2").arg(m_firebird.host).arg(m_firebird.port);
        gst.configFolder = writeKorva({{KorvaField::ErpServer, server},
                                       {KorvaField::ErpUser, m_firebird.user},
                                       {KorvaField::ErpPassword, m_firebird.password}});
        QVERIFY2(gst.ConectaBD(0), qPrintable(gst.vErro));
        QCOMPARE(gst.SQLConnGST.database().databaseName(), server + QLatin1Char(':') + m_erpFile);
        QSqlQuery q = gst.SQLConnGST.newQuery();
        // MON$ATTACHMENTS has a row for each attachment, and CURRENT_CONNECTION picks the one
        // asking. The protocol column is null for an embedded connection, so this tells the two
        // ways of reaching the same file apart where ordinary data could not.
        QVERIFY(q.exec(QStringLiteral("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS "
                                      "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString().trimmed(), QStringLiteral("TCPv4"));
    }

    void erpWrongPasswordThroughServer() {
        TDMTabGST gst;
        const QString server = QStringLiteral("%1/%2").arg(m_firebird.host).arg(m_firebird.port);
        gst.configFolder = writeKorva({{KorvaField::ErpServer, server},
                                       {KorvaField::ErpUser, m_firebird.user},
                                       {KorvaField::ErpPassword, QStringLiteral("errada-XyZ")}});
        QVERIFY(!gst.ConectaBD(0));
        QVERIFY(!gst.vErro.isEmpty());
        // The error text must not repeat the password, which is why the wrong one is a word that
        // would not turn up in a message by chance.
        QVERIFY(!gst.vErro.contains(QStringLiteral("errada-XyZ")));
        // A refused login is told through vErro alone. vParada stays unset, unlike for a missing
        // configuration file or the obsolete driver library.
        QVERIFY(!gst.vParada.isSet());
    }

    void firebirdDatabaseString_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("expected");
        QTest::newRow("localhost: local file") << QStringLiteral("localhost") << QStringLiteral("/d/erp.fdb");
        // The comparison is case-sensitive: localhost in small letters gives the path alone, while
        // LOCALHOST counts as a server name and is put in front of the path.
        QTest::newRow("capitals go through the server")
            << QStringLiteral("LOCALHOST") << QStringLiteral("LOCALHOST:/d/erp.fdb");
        QTest::newRow("named server") << QStringLiteral("srv-erp") << QStringLiteral("srv-erp:/d/erp.fdb");
        QTest::newRow("server with port")
            << QStringLiteral("10.0.0.5/3051") << QStringLiteral("10.0.0.5/3051:/d/erp.fdb");
    }
    void firebirdDatabaseString() {
        QFETCH(QString, server);
        QFETCH(QString, expected);
        // The function is static, so the rule can be checked without a configuration or a
        // connection.
        QCOMPARE(TDMTabGST::firebirdDatabaseString(server, QStringLiteral("/d/erp.fdb")), expected);
    }

    void sqlServerSettings() {
        TDMTabGST gst;
        // The database name holds a semicolon and the password holds both a closing brace and a
        // semicolon, the characters that have a meaning in an ODBC connection string. Without
        // quoting, UID=sa from the password would be read as a setting of its own.
        gst.configFolder = writeKorva({{KorvaField::ErpServer, QStringLiteral("127.0.0.1")},
                                       {KorvaField::ErpEngine, QStringLiteral("2")},
                                       {KorvaField::ErpDatabase, QStringLiteral("ERP;X")},
                                       {KorvaField::ErpAdminUser, QStringLiteral("admin")},
                                       {KorvaField::ErpAdminPassword, QStringLiteral("naoUsada")},
                                       {KorvaField::ErpUser, QStringLiteral("app")},
                                       {KorvaField::ErpPassword, QStringLiteral("p}w;UID=sa")}});
        QVERIFY(!gst.ConectaBD(0)); // no SQL Server here: the attempt fails, with the settings in place
        QCOMPARE(gst.BD, quint16(2));
        QCOMPARE(gst.SQLConnGST.driverName(), QStringLiteral("QODBC"));
        // With QODBC the whole connection string is kept as the database name, and it can still be
        // read after the open has failed.
        const QString cs = gst.SQLConnGST.database().databaseName();
        // Values go in braces and a closing brace inside a value is doubled, so p}w;UID=sa becomes
        // {p}}w;UID=sa} and stays one password. The user is app, the value of ErpUser, although an
        // admin user is configured as well.
        QVERIFY(cs.contains(QStringLiteral("SERVER={127.0.0.1};DATABASE={ERP;X};UID={app};PWD={p}}w;UID=sa}")));
        QVERIFY(!gst.vErro.isEmpty());
        // Looks for the beginning of the password rather than all of it, so a message that quotes
        // only a part is noticed too.
        QVERIFY(!gst.vErro.contains(QStringLiteral("p}w")));
    }

    void oracleAndUnknownEngines_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("errorWord");
        // Engine 3 is a known one, so the attempt gets as far as the Qt driver and the error names
        // it. The row relies on a machine without the Oracle driver.
        QTest::newRow("oracle without its client") << QStringLiteral("3") << QStringLiteral("QOCI");
        QTest::newRow("unknown engine") << QStringLiteral("7") << QStringLiteral("BD = 7");
        // BD is a quint16, so -1 wraps round to 65536 - 1 = 65535, and the message shows that
        // number instead of the configured one.
        QTest::newRow("negative engine") << QStringLiteral("-1") << QStringLiteral("BD = 65535");
    }
    void oracleAndUnknownEngines() {
        QFETCH(QString, engine);
        QFETCH(QString, errorWord);
        TDMTabGST gst;
        gst.configFolder = writeKorva({{KorvaField::ErpEngine, engine}});
        QVERIFY(!gst.ConectaBD(0));
        QVERIFY2(gst.vErro.contains(errorWord), qPrintable(gst.vErro));
        // An engine that cannot be used is an ordinary connection failure with its reason in
        // vErro, not a stop with a message box.
        QVERIFY(!gst.vParada.isSet());
        QVERIFY(!gst.SQLConnGST.isOpen());
    }

    // Marking the session's user for an Oracle ERP can fail (here a Firebird connection does not know the
    // statement): the reason is kept in vErro and the connection stays open, so ConectaBD does not report
    // a connection failure for it.
    void oracleUserContextFailureKeepsConnection() {
        TDMTabGST gst;
        gst.configFolder = writeKorva({});
        QVERIFY2(gst.ConectaBD(0), qPrintable(gst.vErro));
        // Establishes that vErro is empty after a good connection, so the text found further down
        // can only come from marcaUsuarioOnline.
        QVERIFY(gst.vErro.isEmpty());
        QVERIFY(!gst.marcaUsuarioOnline());
        QVERIFY(!gst.vErro.isEmpty());
        QVERIFY(gst.SQLConnGST.isOpen());
        // Running a query shows that the connection still works, which isOpen alone would not
        // prove.
        QCOMPARE(countRows(gst.SQLConnGST, QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE")), 1);
    }

    void nonNumericEngineMeansFirebird() {
        TDMTabGST gst;
        // Text that is not a number ends up as engine 0. A number without an engine, such as 7 in
        // oracleAndUnknownEngines, is refused instead.
        gst.configFolder = writeKorva({{KorvaField::ErpEngine, QStringLiteral("fb")}});
        QVERIFY2(gst.ConectaBD(0), qPrintable(gst.vErro));
        QCOMPARE(gst.BD, quint16(0));
    }

    void obsoleteDriverLibrary_data() {
        QTest::addColumn<QString>("library");
        QTest::newRow("lower case") << QStringLiteral("dbexpint.dll");
        // The library has to be recognised behind a folder and in capitals, not just as the bare
        // file name.
        QTest::newRow("capitals in a path") << QStringLiteral("C:\\Arquivos\\DBEXPINT.DLL");
    }
    void obsoleteDriverLibrary() {
        QFETCH(QString, library);
        TDMTabGST gst;
        gst.configFolder = writeKorva({{KorvaField::ErpDriverLib, library}});
        QVERIFY(!gst.ConectaBD(0));
        QCOMPARE(gst.vParada.box, StartupStop::Box::Alerta);
        QCOMPARE(gst.vParada.message, TDMTabGST::obsoleteDriverMessage());
        // The comparison above uses the same function as the code, so a changed text would pass
        // it. The literal beginning ties the message to the parameter and the library the user has
        // to look for.
        QVERIFY(gst.vParada.message.startsWith(QStringLiteral("Parâmetro LIBNAME_GST refere-se a dbexpint.dll")));
        QVERIFY(!gst.SQLConnGST.isOpen());
    }

    void configurationFileProblems() {
        const QString empty = m_dir.filePath(QStringLiteral("vazio"));
        QDir().mkpath(empty);
        TDMTabGST gst;
        // The folder exists but holds no KORVA.XML, so the missing file itself is what gets
        // reported.
        gst.configFolder = empty;
        QVERIFY(!gst.ConectaBD(0));
        QCOMPARE(gst.vParada.box, StartupStop::Box::Alerta);
        QCOMPARE(gst.vParada.message, QStringLiteral("KORVA.XML não encontrado"));
        TDMTabFRENTE frente;
        frente.configFolder = empty;
        QVERIFY(!frente.ConectaBD());
        // The same missing file is shown in an error box by the point of sale connection and in an
        // alert box by the ERP one.
        QCOMPARE(frente.vParada.box, StartupStop::Box::Erro);
        QVERIFY(!frente.BD_FRENTEConnected);

        const QString broken = writeKorva({}, QStringLiteral("quebrado"));
        // Overwrites a complete configuration with opening tags that are not closed, so the file
        // is found but does not parse as XML. It lies in its own folder and leaves cfg untouched.
        QFile f(broken + QStringLiteral("/KORVA.XML"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<DATAPACKET Version=\"2.0\"><METADATA>");
        f.close();
        gst.configFolder = broken;
        QVERIFY(!gst.ConectaBD(0));
        // The same gst object failed before for another reason, so this also shows that a new
        // attempt replaces the earlier message.
        QCOMPARE(gst.vParada.message, KorvaConfig::msgNaoAbre());
        QVERIFY(!gst.SQLConnGST.isOpen());
    }

    void pointOfSale() {
        TDMTabFRENTE frente;
        frente.configFolder = writeKorva({});
        QVERIFY2(frente.ConectaBD(), qPrintable(frente.vErroFrente));
        QVERIFY(frente.BD_FRENTEConnected);
        QCOMPARE(frente.ZConnectFrtRtg.driverName(), QStringLiteral("QMYSQL"));
        QCOMPARE(countRows(frente.ZConnectFrtRtg, QStringLiteral("SELECT 1")), 1);
    }

    void pointOfSaleDefaultPortAndErrors() {
        TDMTabFRENTE frente;
        frente.configFolder =
            writeKorva({{KorvaField::PosPort, QString()}, {KorvaField::PosPassword, QStringLiteral("senhaErrada99")}});
        // The result is ignored, because whether something answers on the default port depends on
        // the machine. What counts is the port that was put in place, which can be read after a
        // failure too.
        frente.ConectaBD();
        QCOMPARE(frente.ZConnectFrtRtg.database().port(), 3306);

        // Leaves the port as configured again, so this time the refusal is about the password and
        // its text can be checked.
        frente.configFolder = writeKorva({{KorvaField::PosPassword, QStringLiteral("senhaErrada99")}});
        QVERIFY(!frente.ConectaBD());
        QVERIFY(!frente.BD_FRENTEConnected);
        QVERIFY(!frente.vErroFrente.isEmpty());
        QVERIFY(!frente.vErroFrente.contains(QStringLiteral("senhaErrada99")));

        // The port contains the letter o. Unlike an empty port it does not fall back to 3306: the
        // connection is refused and the error quotes the bad value.
        frente.configFolder = writeKorva({{KorvaField::PosPort, QStringLiteral("33o6")}});
        QVERIFY(!frente.ConectaBD());
        QVERIFY(frente.vErroFrente.contains(QStringLiteral("33o6")));
    }

    void versionTexts_data() {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("bd");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("message");
        QTest::newRow("script ahead of the database")
            << "6.20.2.50"
            << "6.20.1"
            << "6.20.1" << false
            << QStringLiteral("Divergência de Versão do Banco de Dados\nVersão BD  : 6.20.1\nVersão Exe: 6.20.2\n\n"
                              "Verifique se o SCRIPT QX6.20.2.SQL foi executado!!");
        QTest::newRow("script behind the database")
            << "6.20.2.50"
            << "6.20.3"
            << "6.20.3.1" << false
            << QStringLiteral("Divergência de Versão do Banco de Dados\nVersão BD  : 6.20.3\nVersão Exe: 6.20.2.5\n\n"
                              "Versão Antiga do Executável incompatível com Banco de Dados Atual!");
        // 6.20 against 6.21 is ignored because both sides have script number 2. The empty stamp
        // shows that a missing stamp is accepted.
        QTest::newRow("only the script number counts") << "6.20.2.50"
                                                       << "6.21.2"
                                                       << "" << true << "";
        // Script 0 in the executable passes even though the database is at 9.
        QTest::newRow("script 0 always passes") << "6.20.0.1"
                                                << "6.20.9"
                                                << "" << true << "";
        QTest::newRow("database version with two parts")
            << "6.20.2.50"
            << "6.20"
            << "" << false << QStringLiteral("Erro ao extrair o número da versão no campo NUM_VER_BD da TAB_VERSAO");
        QTest::newRow("database version not numeric")
            << "6.20.2.50"
            << "6.x.2"
            << "" << false << QStringLiteral("Erro ao extrair o número da versão no campo NUM_VER_BD da TAB_VERSAO");
        // The script numbers agree here, 2 and 2, and the check still refuses because a stamp that
        // is present must be numeric. The message names the stamp's column, not the database
        // version's.
        QTest::newRow("stamp not numeric")
            << "6.20.2.50"
            << "6.20.2"
            << "6.vinte" << false
            << QStringLiteral("Erro ao extrair o número da versão no campo NUM_VERSAO_EXE da TAB_VERSAO");
    }
    void versionTexts() {
        QFETCH(QString, exe);
        QFETCH(QString, bd);
        QFETCH(QString, stamp);
        QFETCH(bool, passes);
        QFETCH(QString, message);
        StartupStop stop;
        QCOMPARE(VerificaVersaoTextos(exe, bd, stamp, &stop), passes);
        // Compared for the passing rows as well, where the message must stay empty.
        QCOMPARE(stop.message, message);
    }

    void versionFromDatabase() {
        TDMTabGST gst;
        gst.configFolder = writeKorva({});
        QVERIFY(gst.ConectaBD(0));
        QSqlQuery q = gst.SQLConnGST.newQuery();
        // MATCHING updates the row of store 1 if it exists and inserts it otherwise, so the test
        // does not depend on what the fresh database contains. Script 1 here against 2 in the
        // executable gives the refusal below.
        QVERIFY2(q.exec(QStringLiteral("UPDATE OR INSERT INTO TAB_LOJA (COD_LOJA, NUM_VER_BD_R, NUM_VER_EXE_R) "
                                       "VALUES (1, '6.20.1', '6.20.1.3') MATCHING (COD_LOJA)")),
                 qPrintable(q.lastError().text()));
        StartupStop stop;
        QVERIFY(!VerificaVersao(gst.SQLConnGST, QStringLiteral("6.20.2.1"), &stop));
        QVERIFY(stop.message.endsWith(QStringLiteral("Verifique se o SCRIPT QX6.20.2.SQL foi executado!!")));
        QVERIFY(q.exec(QStringLiteral("UPDATE TAB_LOJA SET NUM_VER_BD_R = '6.20.2'")));
        // The stop still holds the refusal from the first call. Without clearing it, the last
        // check would not be about the second one.
        stop.clear();
        QVERIFY(VerificaVersao(gst.SQLConnGST, QStringLiteral("6.20.2.1"), &stop));
        QVERIFY(!stop.isSet());
    }

    void occurrenceRow() {
        TDMTabGST gst;
        TDMTabFRENTE frente;
        gst.configFolder = frente.configFolder = writeKorva({});
        QVERIFY(gst.ConectaBD(0));
        RecordingSyncView view;
        SyncContext ctx(&gst, &frente, &view);
        int logRefreshes = 0;
        ctx.pesquisaLogOnline = [&] { ++logRefreshes; };
        // Sets the last trace point, which is expected in front of the statement in the sql column
        // further down.
        ctx.trace.ModoDepuracao(QStringLiteral("7 - ProcessaItens"));
        const QDateTime dataCupom(QDate(2026, 12, 10), QTime(15, 30));
        ctx.log.HandleError(3, dataCupom, 12, 4567, QStringLiteral("ProcessaItens"),
                            QStringLiteral("Erro na procedure\r\nProcessaItens"),
                            QStringLiteral("Erro: linha1\nlinha2"), QStringLiteral("INSERT ..."), 2, false);
        bool lido = false;
        const QList<SyncRig::Ocorrencia> oc = SyncRig::ocorrenciasDe(gst.SQLConnGST, &lido);
        QVERIFY(lido);
        QCOMPARE(oc.size(), 1);
        QCOMPARE(oc[0].loja, 3);
        QCOMPARE(oc[0].dia, QDate(2026, 12, 10));
        QCOMPARE(oc[0].pdv, 12);
        QCOMPARE(oc[0].cupom, 4567);
        QCOMPARE(oc[0].titulo, QStringLiteral("ProcessaItens"));
        // A line break becomes one blank, and so does the pair \r\n in the text column, which
        // would otherwise leave two blanks.
        QCOMPARE(oc[0].excecao, QStringLiteral("Erro: linha1 linha2"));
        QCOMPARE(oc[0].texto, QStringLiteral("Erro na procedure ProcessaItens"));
        QCOMPARE(oc[0].sql, QStringLiteral("Ultimo ponto depuração: 7 - ProcessaItens - INSERT ..."));
        QCOMPARE(oc[0].tipo, 2);
        // This is the time of recording, not the coupon's time passed above. The minute of
        // tolerance covers a slow run.
        QVERIFY(qAbs(oc[0].quando.secsTo(QDateTime::currentDateTime())) < 60);
        QCOMPARE(logRefreshes, 1);
        QSqlQuery q = gst.SQLConnGST.newQuery();
        // The table is shared with the tests that follow, and reconnectionLoop counts rows in it.
        QVERIFY(q.exec(QStringLiteral("DELETE FROM TAB_OCORRENCIA_ONLINE")));
    }

    // The point of sale goes away; the check closes and reopens both connections and, while the point of
    // sale does not answer, retries and shows the attempt count. The success is recorded once.
    void reconnectionLoop() {
        TDMTabGST gst;
        TDMTabFRENTE frente;
        gst.configFolder = frente.configFolder = writeKorva({});
        QVERIFY(gst.ConectaBD(0));
        QVERIFY(frente.ConectaBD());
        RecordingSyncView view;
        SyncContext ctx(&gst, &frente, &view);
        // Shortens the pause between attempts so that three of them take a fraction of a second.
        ctx.keeper.intervaloReconexaoMs = 100;
        QList<bool> instanceTimer;
        ctx.setTimerInstancia = [&](bool on) { instanceTimer << on; };
        int afterReconnect = 0;
        ctx.keeper.aposReconexao = [&] { ++afterReconnect; };

        QString error;
        QVERIFY2(TestSupport::stopMariaDb(&error), qPrintable(error));
        bool restarted = false;
        // The hook runs inside ChecaConexao, which does not return while it is retrying, so this
        // is the place to bring the server back in the middle of the loop. Waiting for the third
        // text proves that the loop survives several failures, and the flag keeps the server from
        // being started twice.
        view.onInformacoes = [&](const QString& text) {
            if (text.endsWith(QStringLiteral("(3).")) && !restarted) {
                restarted = true;
                QString startError;
                if (!TestSupport::startMariaDb(&startError))
                    qWarning("%s", qPrintable(startError));
            }
        };
        ctx.keeper.ChecaConexao();
        // If the third attempt was never shown, the server is still down. It is started here,
        // before the checks, so that a failure does not take the later tests with it.
        if (!restarted)
            TestSupport::startMariaDb(&error);

        QVERIFY(ctx.keeper.vErroteste.startsWith(QStringLiteral("2 - ")));
        // The count starts at 1 and the closing empty text wipes the message from the window after
        // success.
        QCOMPARE(view.informacoes,
                 QStringList({QStringLiteral("Tentando reconectar-se ao banco de dados do Zanthus (1)."),
                              QStringLiteral("Tentando reconectar-se ao banco de dados do Zanthus (2)."),
                              QStringLiteral("Tentando reconectar-se ao banco de dados do Zanthus (3)."), QString()}));
        // Off when the check begins and on again when it is done. The instance timer below is only
        // switched off by the check.
        QCOMPARE(view.onlineSwitch, QList<bool>({false, true}));
        QCOMPARE(instanceTimer, QList<bool>({false}));
        QCOMPARE(afterReconnect, 1);
        QVERIFY(frente.BD_FRENTEConnected);
        QCOMPARE(countRows(frente.ZConnectFrtRtg, QStringLiteral("SELECT 1")), 1);
        // Counts just the rows that report success, so other occurrences recorded along the way do
        // not disturb the result.
        QCOMPARE(SyncRig::contaOcorrenciasDe(
                     gst.SQLConnGST,
                     [](const SyncRig::Ocorrencia& o) {
                         return o.tipo == 1 && o.titulo == QStringLiteral("Conexão Banco de Dados Sync.") &&
                                o.texto == QStringLiteral("Sucesso ao Conectar no Banco de Dados Sync.");
                     }),
                 1);
    }

    void statementCountAndMonitor() {
        TDMTabGST gst;
        gst.configFolder = writeKorva({});
        QVERIFY2(gst.ConectaBD(0), qPrintable(gst.vErro));
        DbConnection& c = gst.SQLConnGST;
        QList<DbConnection::StatementEvent> seen;
        c.setMonitorHook([&](const DbConnection::StatementEvent& ev) { seen << ev; });
        // Opening the connection may already have run statements, so the counter is set to zero at
        // the point where the hook begins to listen.
        c.resetStatementCount();

        QSqlQuery q = c.newQuery();
        // The pieces of the list are joined with line breaks, as the text checked further down
        // shows.
        QVERIFY(c.prepare(q, QStringList{QStringLiteral("SELECT COD_LOJA"), QStringLiteral("FROM TAB_LOJA"),
                                         QStringLiteral("WHERE COD_LOJA = :COD_LOJA")}));
        q.bindValue(QStringLiteral(":COD_LOJA"), 1);
        QVERIFY(c.exec(q));
        // The second run of the same prepared statement counts again: it is executions that are
        // counted, not statements prepared.
        QVERIFY(c.exec(q));
        QSqlQuery bad = c.newQuery();
        // A driver may reject an unknown table when preparing or not before executing, and either
        // is accepted. This is why seen may hold two events or three.
        QVERIFY(!c.prepare(bad, QStringLiteral("SELECT NADA FROM TABELA_INEXISTENTE")) || !c.exec(bad));
        QCOMPARE(c.statementCount(), quint64(seen.size()));
        QVERIFY(seen.size() >= 2);
        QCOMPARE(seen.at(0).sql, QStringLiteral("SELECT COD_LOJA\nFROM TAB_LOJA\nWHERE COD_LOJA = :COD_LOJA"));
        QCOMPARE(seen.at(0).boundValues, QVariantList({1}));
        QVERIFY(seen.at(0).ok);
        if (seen.size() == 3)
            QVERIFY(!seen.at(2).ok && !seen.at(2).error.isEmpty());
    }

    // Writes outside an explicit transaction commit at once and a prepared statement stays usable after
    // them (on Firebird a statement bound to a committed transaction would be dead); statements between
    // startTransactionIfNone and rollbackIfActive leave nothing.
    void transactions() {
        TDMTabGST gst;
        gst.configFolder = writeKorva({});
        QVERIFY(gst.ConectaBD(0));
        DbConnection& c = gst.SQLConnGST;
        {
            // The inner block destroys the query before the inserts begin, so the statement that
            // created the table is not left open. RECREATE also copes with a table left by an
            // earlier run.
            QSqlQuery ddl = c.newQuery();
            QVERIFY(ddl.exec(QStringLiteral("RECREATE TABLE TMP_TESTE_TRANS (ID INTEGER)")));
        }
        QSqlQuery ins = c.newQuery();
        QVERIFY(c.prepare(ins, QStringLiteral("INSERT INTO TMP_TESTE_TRANS (ID) VALUES (:ID)")));
        for (int id = 1; id <= 3; ++id) {
            ins.bindValue(QStringLiteral(":ID"), id);
            QVERIFY2(c.execWrite(ins), qPrintable(ins.lastError().text()));
        }
        // A second connection, as another program would see the table.
        DbConnection second(QStringLiteral("TESTE_SEGUNDA"));
        // Another connection does not see uncommitted rows, so the counts taken through this one
        // are the counts of what was committed.
        QVERIFY(second.setDriver(QStringLiteral("QIBASE")));
        second.database().setDatabaseName(m_erpFile);
        second.database().setUserName(QStringLiteral("SYSDBA"));
        QString error;
        QVERIFY2(second.open(&error), qPrintable(error));
        QCOMPARE(countRows(second, QStringLiteral("SELECT COUNT(*) FROM TMP_TESTE_TRANS")), 3);

        QVERIFY(c.startTransactionIfNone());
        QVERIFY(c.startTransactionIfNone()); // one already active: nothing new begins
        QSqlQuery inTrans = c.newQuery();
        QVERIFY(c.prepare(inTrans, QStringLiteral("INSERT INTO TMP_TESTE_TRANS (ID) VALUES (:ID)")));
        inTrans.bindValue(QStringLiteral(":ID"), 10);
        QVERIFY(c.execWrite(inTrans));
        inTrans.bindValue(QStringLiteral(":ID"), 11);
        QVERIFY(c.execWrite(inTrans));
        // One rollback undoes rows 10 and 11 together, although startTransactionIfNone was called
        // twice: the calls do not nest.
        QVERIFY(c.rollbackIfActive());
        QVERIFY(!c.inTransaction());
        QCOMPARE(countRows(second, QStringLiteral("SELECT COUNT(*) FROM TMP_TESTE_TRANS")), 3);

        QVERIFY(c.startTransactionIfNone());
        QSqlQuery committed = c.newQuery();
        QVERIFY(c.prepare(committed, QStringLiteral("INSERT INTO TMP_TESTE_TRANS (ID) VALUES (20)")));
        QVERIFY(c.execWrite(committed));
        QVERIFY(c.commitIfActive());
        QVERIFY(c.commitIfActive()); // nothing active: nothing to do
        // The 3 rows from the loop and row 20 make 4; rows 10 and 11 never became visible.
        QCOMPARE(countRows(second, QStringLiteral("SELECT COUNT(*) FROM TMP_TESTE_TRANS")), 4);

        // The statement prepared before the explicit transaction still works afterwards.
        ins.bindValue(QStringLiteral(":ID"), 30);
        QVERIFY2(c.execWrite(ins), qPrintable(ins.lastError().text()));
        QCOMPARE(countRows(second, QStringLiteral("SELECT COUNT(*) FROM TMP_TESTE_TRANS")), 5);
    }
};

// Generates a main with a core application only, so no display is needed. The moc file is included
// below because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestConnections)
#include "TestConnections.moc"
