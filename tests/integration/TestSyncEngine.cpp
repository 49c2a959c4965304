// The engine against real databases: start-up, the timer discipline of the online runs, the offline
// switch, the automatic shutdown and the closing sequence.

#include "SyncRig.h"

#include "app/Version.h"
#include "config/KorvaField.h"
#include "config/Scrambling.h"
#include "context/SyncContext.h"
#include "data/TDMTabGST.h"
#include "engine/SyncEngine.h"
#include "engine/SyncEngineHost.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Each test function except onItsOwnThread drives its engine on the test's own thread, so
// startup() and fechamentoVarno() have emitted their signals by the time they return and the spies
// are read without waiting. The point-of-sale store is written once in initTestCase, while korva()
// prepares the ERP and the settings again before an engine is built. Engines are locals, gone
// before the next korva() call.
class TestSyncEngine : public QObject {
    Q_OBJECT

private:
    // Holds the heartbeat folder of onlineRunsAndHeartbeat and is deleted with the test object.
    QTemporaryDir m_dir;
    SyncRig m_rig; // the databases and KORVA.XML; the engine opens its own connections

    static QString scriptDaVersao() { return FN_BuscaVersaoExe().section(QLatin1Char('.'), 0, 2); }

    // KORVA.XML for the databases of this test, with the extra values (KorvaField keys); returns its folder.
    QString korva(const QString& versaoBD = scriptDaVersao(), const QMap<int, QString>& extra = {}) {
        // The QVERIFY macros return without a value and cannot be used in a function that returns
        // a string, so a failed preparation ends the whole program through qFatal.
        QString error;
        if (!m_rig.preparaErp(&error, extra))
            qFatal("%s", qPrintable(error));
        // One ERP store whose day is open, matched by the CNPJ digits of the point of sale's store.
        QString abreDia = Scrambling::Encrypt2(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) +
                                               QStringLiteral(" 08:00:00"));
        // The digits 11222333000181 are those of 11.222.333/0001-81 in initTestCase, which is what
        // pairs ERP store 7 with point-of-sale store 3. TIPO_INTEGRA_FRENTE starts at 1 so that a
        // test can see start-up change it. Both values go into one arg() call, so a percent sign
        // in the encrypted date cannot be taken for a placeholder.
        erp({QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA, NUM_VER_BD_R, "
                            "DTA_ABRE_DIA) VALUES (7, 'LOJA CENTRO', '11222333000181', 'N', '%1', '%2')")
                 .arg(versaoBD, abreDia),
             QStringLiteral("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA, TIPO_INTEGRA_FRENTE) VALUES (7, 1)"),
             QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (900, 'CONSUMIDOR', "
                            "'00000000000')"),
             QStringLiteral("UPDATE TAB_PARAMETRO_EMPRESA SET COD_PARCEIRO = 900")});
        return m_rig.korvaFolder;
    }

    // What one start-up of a fresh engine on the folder's settings reported (empty unless exactly once).
    static QVariantList startupReport(const QString& folder) {
        // The view is declared before the engine that points to it, so it is destroyed after it.
        // In the list handed back, item 0 tells whether start-up succeeded, item 1 is the
        // StartupStop, item 2 a title and item 3 the detailed text.
        RecordingSyncView view;
        SyncEngine engine(&view, folder);
        QSignalSpy finished(&engine, &SyncEngine::startupFinished);
        engine.startup();
        return finished.count() == 1 ? finished.at(0) : QVariantList{};
    }

    // For rows that a test needs in the ERP before its engine starts; a statement that fails ends
    // the program rather than leaving a half-filled database.
    void erp(const QStringList& statements) {
        QString error;
        if (!m_rig.preencheErp(statements, &error))
            qFatal("%s", qPrintable(error));
    }

    // Reads the first column of the first row through the engine's own ERP connection, so it is
    // called after startup(). A failed query or an empty result gives an invalid QVariant, which
    // toInt() turns into 0 and toString() into an empty string.
    static QVariant one(SyncEngine& engine, const QString& sql) {
        QSqlQuery q = engine.context().gst->SQLConnGST.newQuery();
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }

private slots:
    // Runs once before the test functions. The store is inserted with a punctuated CNPJ while
    // korva() writes bare digits, so the tests also cover the comparison of the two forms.
    void initTestCase() {
        TestSupport::waitPastDayEnd(); // about today: the date must not change under the test
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        QVERIFY2(m_rig.novaFrente(&error), qPrintable(error));
        QSqlDatabase db = TestSupport::openMariaDb(QStringLiteral("pos"), m_rig.posDb, &error);
        QVERIFY2(db.isOpen(), qPrintable(error));
        QSqlQuery q(db);
        QVERIFY(
            q.exec(QStringLiteral("INSERT INTO integracao.lojas_ativas (NUMERO_LOJA, CNPJ, RAZAO_SOCIAL, "
                                  "NOME_FANTASIA) VALUES (3, '11.222.333/0001-81', 'LOJA CENTRO LTDA', 'CENTRO')")));
    }

    // Follows one good start-up from the pairing held in memory to the rows written in the ERP.
    void startupRegistersTheStores() {
        RecordingSyncView view;
        SyncEngine engine(&view, korva());
        QSignalSpy finished(&engine, &SyncEngine::startupFinished);
        engine.startup();
        QCOMPARE(finished.count(), 1);
        QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).value<StartupStop>().message));

        SyncContext& ctx = engine.context();
        QCOMPARE(ctx.CliVerifCGC.size(), 1);
        QCOMPARE(ctx.CliVerifCGC.first().codLojaFrente, 3);
        QCOMPARE(ctx.CliVerifCGC.first().codLojaErp, 7);
        QCOMPARE(ctx.CliLoja.first().codLoja, 7);
        QCOMPARE(ctx.CliCliAvista.codParceiro, 900);
        // korva() inserted 1 here, so a 2 can only come from start-up.
        QCOMPARE(one(engine, QStringLiteral("SELECT TIPO_INTEGRA_FRENTE FROM TAB_PARAMETRO_LOJA WHERE COD_LOJA = 7"))
                     .toInt(),
                 2);
        QCOMPARE(one(engine, QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE WHERE COD_LOJA = 7 AND "
                                            "NUM_TIPO_FRENTE = 6"))
                     .toInt(),
                 1);
        QCOMPARE(one(engine, QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE DES_LOG = 'Abertura do VARNO.'"))
                     .toInt(),
                 1);
        // The notice must stay away because korva() points COD_PARCEIRO at customer 900, which
        // exists.
        QVERIFY(
            !view.informacoes.contains(QStringLiteral("Atenção: Cliente A Vista não cadastrado na regra de empresa!")));
    }

    // Each row breaks one thing only: the first keeps the right version and loses the file, the
    // second keeps the file and carries a different script version.
    void startupStops_data() {
        QTest::addColumn<QString>("versaoBD");
        QTest::addColumn<bool>("semKorva");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("no configuration file")
            << scriptDaVersao() << true << QStringLiteral("KORVA.XML não encontrado");
        QTest::newRow("database at another script")
            << QStringLiteral("6.20.9") << false
            << QStringLiteral("Versão Antiga do Executável incompatível com Banco de Dados Atual!");
    }
    void startupStops() {
        QFETCH(QString, versaoBD);
        QFETCH(bool, semKorva);
        QFETCH(QString, mensagem);
        const QString folder = korva(versaoBD);
        // Removed after korva() has prepared the folder; the next row calls korva() again and
        // needs the file back.
        if (semKorva)
            QFile::remove(folder + QStringLiteral("/KORVA.XML"));
        const QVariantList report = startupReport(folder);
        // The emptiness check comes first, because at(0) on an empty list is not allowed.
        QVERIFY(!report.isEmpty() && !report.at(0).toBool());
        QVERIFY2(report.at(1).value<StartupStop>().message.endsWith(mensagem),
                 qPrintable(report.at(1).value<StartupStop>().message));
    }

    // The wrong password reaches KORVA.XML through the extra values, so the server is up but
    // refuses the login. The password itself must not show up in the detailed text.
    void pointOfSaleDownAtStartup() {
        const QString folder = korva(scriptDaVersao(), {{KorvaField::PosPassword, QStringLiteral("senha-errada-123")}});
        RecordingSyncView view;
        SyncEngine engine(&view, folder);
        QSignalSpy finished(&engine, &SyncEngine::startupFinished);
        engine.startup();
        QVERIFY(!finished.at(0).at(0).toBool());
        QCOMPARE(finished.at(0).at(1).value<StartupStop>().message,
                 QStringLiteral("Falha na conexão com o banco de dados do Sync"));
        QCOMPARE(finished.at(0).at(2).toString(), QStringLiteral("Erro de conexão"));
        QVERIFY(finished.at(0).at(3).toString().startsWith(QStringLiteral("Erro Frente :")));
        QVERIFY(!finished.at(0).at(3).toString().contains(QStringLiteral("senha-errada-123")));
    }

    // A connection that does not open says which database failed and what to do, above the driver's text.
    void connectionStopsExplained_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("advice");
        QTest::addColumn<QString>("driver");
        QTest::newRow("point of sale refuses the password")
            << int(KorvaField::PosPassword) << "senha-errada-123"
            << "Erro Frente :"
            << QStringList{"O banco de dados da frente de caixa (PDV)", "recusou o usuário", "KORVA.XML com o korva"}
            << "Access denied";
        QTest::newRow("ERP file missing") << int(KorvaField::ErpDatabase) << "/nao/existe/erp.fdb"
                                          << "Erro Tavarix :"
                                          << QStringList{"O banco de dados do ERP \"/nao/existe/erp.fdb\" não foi "
                                                         "encontrado",
                                                         "confira o nome ou o caminho"}
                                          << "/nao/existe/erp.fdb";
    }
    void connectionStopsExplained() {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, caption);
        QFETCH(QStringList, advice);
        QFETCH(QString, driver);
        // Replaces a single setting, so the other database stays reachable and the caption must
        // name the one that failed.
        const QString folder = korva(scriptDaVersao(), {{field, value}});
        const QVariantList report = startupReport(folder);
        QVERIFY(!report.isEmpty() && !report.at(0).toBool());
        // The first line carries the caption, the advice and the path of KORVA.XML; the driver's
        // text starts on the second. Checking them apart keeps the driver's words from satisfying
        // the advice checks.
        const QStringList lines = report.at(3).toString().split(QLatin1Char('\n'));
        QVERIFY2(lines.size() >= 2, qPrintable(lines.join('|')));
        QVERIFY2(lines.first().startsWith(caption), qPrintable(lines.first()));
        for (const QString& part : advice)
            QVERIFY2(lines.first().contains(part), qPrintable(lines.first()));
        QVERIFY2(lines.first().contains(folder + QStringLiteral("/KORVA.XML")), qPrintable(lines.first()));
        QVERIFY2(lines.mid(1).join('\n').contains(driver), qPrintable(lines.join('|')));
        QVERIFY(!lines.join('\n').contains(QStringLiteral("senha-errada-123")));
    }

    // Runs follow each other a full interval after the previous one ended, never overlapping; every
    // online run ends with the heartbeat of the stores and the heartbeat file.
    void onlineRunsAndHeartbeat() {
        RecordingSyncView view;
        SyncEngine engine(&view, korva());
        engine.intervaloCicloMs = 300;
        engine.pastaServico = m_dir.filePath(QStringLiteral("servico"));
        engine.startup();
        // The heartbeat is set back to 2020 after start-up has created the row, so finding today's
        // date at the end proves that a run wrote it.
        QSqlQuery old = engine.context().gst->SQLConnGST.newQuery();
        QVERIFY(
            old.exec(QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE SET HRA_ULT_VERIFICACAO = '2020-01-01 00:00:00'")));

        QList<qint64> inicios, fins;
        QElapsedTimer clock;
        clock.start();
        // Engine and test share a thread, so these handlers run inside the emit, and emExecucao()
        // is read while the run is in progress.
        connect(&engine, &SyncEngine::runStarted, this, [&] {
            QVERIFY(engine.emExecucao());
            inicios << clock.elapsed();
        });
        connect(&engine, &SyncEngine::runFinished, this, [&] { fins << clock.elapsed(); });
        QSignalSpy online(&engine, &SyncEngine::onlineChanged);
        engine.pedirOnline(true);
        QTRY_COMPARE_WITH_TIMEOUT(fins.size() >= 3, true, 10000);
        engine.pedirOnline(false);
        // One change for going online and one for going offline.
        QTRY_COMPARE(online.count(), 2);
        QCOMPARE(online.at(1).at(0).toBool(), false);
        const int runs = fins.size();
        // 800 ms is more than two intervals of 300 ms, enough for a run that was still scheduled
        // to show itself.
        QTest::qWait(800);
        QCOMPARE(fins.size(), runs); // offline: no more runs
        QVERIFY(!engine.emExecucao());
        // The first run also waits an interval after going online; 250 instead of 300 leaves 50 ms
        // for timer inaccuracy.
        QVERIFY(inicios.first() >= 250);
        // Compares a start with the end of the run before it. If run 0 ends at 420 ms and run 1
        // starts at 722, the gap is 302 and passes; overlapping runs would give a negative gap and
        // fail.
        for (int i = 1; i < inicios.size(); ++i)
            QVERIFY2(inicios.at(i) - fins.at(i - 1) >= 250,
                     qPrintable(QStringLiteral("run %1 began %2 ms after the previous ended")
                                    .arg(i)
                                    .arg(inicios.at(i) - fins.at(i - 1))));
        QVERIFY(
            one(engine, QStringLiteral("SELECT HRA_ULT_VERIFICACAO FROM TAB_INSTANCIA_ONLINE")).toDateTime().date() ==
            QDate::currentDate());
        QVERIFY(QDir(engine.pastaServico).entryList(QStringList{QStringLiteral("SERVICEVARNO_*.ini")}).size() == 1);
    }

    void automaticShutdownWhileOnline() {
        // The closing time below is the current minute, so a test beginning in its last seconds
        // first moves on: 10:14:57 plus 6 s is 10:15:03.
        if (QTime::currentTime().second() > 55)
            QTest::qWait(6000);
        RecordingSyncView view;
        SyncEngine engine(&view, korva());
        engine.intervaloCicloMs = 200;
        engine.startup();
        // Read after startup(), so the time start-up takes is not lost from the minute being
        // tested.
        const QTime agora = QTime::currentTime();
        engine.setFechamentoAutomatico(
            FechamentoAutomatico{true, agora.toString(QStringLiteral("HH")), agora.toString(QStringLiteral("mm"))});
        QSignalSpy fechar(&engine, &SyncEngine::fechamentoAutomaticoAtingido);
        QTest::qWait(500);
        // The programmed minute is already current, so only being offline holds the signal back.
        QCOMPARE(fechar.count(), 0); // offline: nothing happens
        engine.pedirOnline(true);
        QVERIFY(fechar.wait(5000));
    }

    // The two ways of closing differ in the logged text and in the user recorded with it.
    void closingSequence_data() {
        QTest::addColumn<bool>("automatico");
        QTest::addColumn<QString>("evento");
        QTest::addColumn<QString>("usuario");
        QTest::newRow("closed by the operator") << false << "Fechamento do VARNO."
                                                << "ONLINE";
        QTest::newRow("closed at the programmed time") << true << "Fechamento do VARNO por programação."
                                                       << "Fechamento Automatico";
    }
    void closingSequence() {
        QFETCH(bool, automatico);
        QFETCH(QString, evento);
        QFETCH(QString, usuario);
        RecordingSyncView view;
        SyncEngine engine(&view, korva());
        engine.startup();
        QSignalSpy closed(&engine, &SyncEngine::closingFinished);
        engine.fechamentoVarno(automatico);
        QCOMPARE(closed.count(), 1);
        QVERIFY(closed.at(0).at(0).toBool());
        // Start-up registered the instance row and the closing must delete it. The ERP connection
        // still answers after closingFinished, which the log queries below rely on.
        QCOMPARE(one(engine, QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE")).toInt(), 0);
        QCOMPARE(one(engine, QStringLiteral("SELECT DES_USUARIO FROM TAB_LOG_ONLINE WHERE DES_LOG = '%1'").arg(evento))
                     .toString(),
                 usuario);
        // The event was written before the row went away: it carries the instance's machine.
        QVERIFY(!one(engine, QStringLiteral("SELECT DES_MAQUINA FROM TAB_LOG_ONLINE WHERE DES_LOG = '%1'").arg(evento))
                     .toString()
                     .isEmpty());
    }

    // The engine on its own thread, as the programs run it: start-up, one run and the closing, all
    // through queued calls, and a clean teardown.
    void onItsOwnThread() {
        // Declared before the host so that it outlives the engine's thread, which reports to it.
        RecordingSyncView view;
        auto host = std::make_unique<SyncEngineHost>(&view, korva());
        SyncEngine* engine = host->engine();
        QVERIFY(engine->thread() != QThread::currentThread());
        QSignalSpy started(engine, &SyncEngine::startupFinished);
        QSignalSpy runs(engine, &SyncEngine::runFinished);
        QSignalSpy closed(engine, &SyncEngine::closingFinished);
        // Returns at once and runs startup() on the engine's thread, so from here on results are
        // awaited through the spies.
        QMetaObject::invokeMethod(engine, "startup", Qt::QueuedConnection);
        QVERIFY(started.wait(20000));
        QVERIFY(started.at(0).at(0).toBool());
        // pedirOnline() is called directly from this thread, unlike the other requests. The queued
        // executaCiclo then asks for a run without waiting for the interval.
        engine->pedirOnline(true);
        QMetaObject::invokeMethod(engine, "executaCiclo", Qt::QueuedConnection);
        QVERIFY(runs.wait(20000));
        engine->pedirOnline(false);
        QMetaObject::invokeMethod(engine, "fechamentoVarno", Qt::QueuedConnection, Q_ARG(bool, false));
        QVERIFY(closed.wait(20000));
        QVERIFY(closed.at(0).at(0).toBool());
        // Tears the host down while the view and the spies still exist, so that a problem in
        // stopping the thread shows up within this test.
        host.reset();
    }
};

// Runs on a QCoreApplication: the engine's timers and queued calls get an event loop, and no
// display is needed.
QTEST_GUILESS_MAIN(TestSyncEngine)
#include "TestSyncEngine.moc"
