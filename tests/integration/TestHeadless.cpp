// The program itself, without a window: one cycle and exit, failures as exit codes, the single-instance
// guard, and the closing sequence on SIGTERM.

#include "TestSupport.h"

#include "app/SingleInstanceGuard.h"
#include "app/Version.h"
#include "config/KorvaConfig.h"
#include "config/Scrambling.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Each test starts the built executable as a child process and judges it by its exit code, its
// output and the rows it leaves in the ERP database. initTestCase creates both databases, the
// configuration folder and one store on each side, and the later tests all work on these. The
// ERP's log grows from test to test, so the resident runs compare counts taken before and after.
// Qt Test runs the slots in the order of their declaration, which some of the checks depend on.
class TestHeadless : public QObject {
    Q_OBJECT

private:
    // Holds the configuration folder and the settings file; QTemporaryDir deletes it with the test
    // object.
    QTemporaryDir m_dir;
    // The same path goes into the program's configuration and into count(), so the checks read the
    // database that the program writes.
    QString m_erpFile;
    QString m_folder;

    QString program() const { return TestSupport::binDir() + QStringLiteral("/TAV_VARNO_SYNC"); }

    // The extra options come last. A row that repeats --config, as "no configuration file" does,
    // counts on the later value replacing the one given here.
    QStringList args(const QStringList& extra) const {
        return QStringList{QStringLiteral("--headless"), QStringLiteral("--config"), m_folder,
                           QStringLiteral("--settings"), m_folder + QStringLiteral("/TAV_VARNO_SYNC.ini")} +
               extra;
    }

    // Starts the program online, a run every second, and waits until it says it is.
    bool startOnline(QProcess& p, QByteArray& saida) const {
        p.start(program(), args({QStringLiteral("--interval"), QStringLiteral("1")}));
        if (!p.waitForStarted())
            return false;
        QElapsedTimer t;
        t.start();
        // Output arrives in pieces, so the search covers everything read so far: a word split
        // between two reads is still found. The caller keeps the text in saida.
        while (!(saida += p.readAllStandardOutput()).contains("iniciado")) {
            // A program that ended early fails at once instead of using up the 30 s.
            if (t.elapsed() > 30000 || p.state() != QProcess::Running)
                return false;
            // No event loop runs here, so this wait is what lets QProcess take in new output and
            // notice that the program ended.
            p.waitForReadyRead(1000);
        }
        return true;
    }

    // The closings the ERP's event log holds.
    int fechamentos() {
        // The text must match to the letter: a new wording of the closing event in the program has
        // to be repeated here.
        return count(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE DES_LOG = 'Fechamento do VARNO.'"));
    }

    // Gives the first column of the first row, or -1 if the database does not open or the
    // statement fails, so a failure is not mistaken for a count of 0. Each call connects anew and
    // therefore sees what the program has committed by then.
    int count(const QString& sql) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("check"));
        db.setDatabaseName(m_erpFile);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        int n = -1;
        if (db.open()) {
            // The query lives only inside this block: it must be gone before the connection is
            // closed and removed.
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                n = q.value(0).toInt();
        }
        db.close();
        // removeDatabase() needs every handle to the connection released first; otherwise Qt warns
        // that it is still in use. Removing it frees the name for the next call.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return n;
    }

private slots:
    void initTestCase() {
        QString error;
        const QString pos = TestSupport::freshPosDatabase(&error);
        QVERIFY2(!pos.isEmpty(), qPrintable(error));
        m_erpFile = TestSupport::freshErpDatabase(&error);
        QVERIFY2(!m_erpFile.isEmpty(), qPrintable(error));
        const auto maria = TestSupport::mariaDbServer();
        m_folder = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(m_folder);
        // Entries 5 and 45 name the two databases just created. The folder is the one args()
        // passes as --config.
        QVERIFY(KorvaConfig::write(m_folder + QStringLiteral("/KORVA.XML"),
                                   {{1, QStringLiteral("localhost")},
                                    {5, m_erpFile},
                                    {13, QStringLiteral("SYSDBA")},
                                    {14, QStringLiteral("masterkey")},
                                    {44, maria->host},
                                    {45, pos},
                                    {47, maria->user},
                                    {48, maria->password},
                                    {77, QString::number(maria->port)}},
                                   &error));
        // The resident runs below are about the signals, not about the programmed closing time.
        QVERIFY2(TestSupport::writeSettingsWithoutClosingTime(m_folder + QStringLiteral("/TAV_VARNO_SYNC.ini"), &error),
                 qPrintable(error));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("setup"));
        db.setDatabaseName(m_erpFile);
        db.setUserName(QStringLiteral("SYSDBA"));
        QVERIFY(db.open());
        {
            // This block ends the query before the connection is closed and removed below.
            QSqlQuery q(db);
            QVERIFY2(q.exec(QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA, "
                                           "NUM_VER_BD_R) VALUES (1, 'LOJA', '11222333000181', 'N', '%1')")
                                .arg(FN_BuscaVersaoExe().section(QLatin1Char('.'), 0, 2))),
                     qPrintable(q.lastError().text()));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        QSqlDatabase m = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("pos"));
        m.setHostName(maria->host);
        m.setPort(maria->port);
        m.setUserName(maria->user);
        m.setPassword(maria->password);
        m.setDatabaseName(pos);
        QVERIFY(m.open());
        QSqlQuery q(m);
        // Store number and CNPJ are the same as in the ERP's TAB_LOJA row above; change them
        // together.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO integracao.lojas_ativas (NUMERO_LOJA, CNPJ, RAZAO_SOCIAL) "
                                      "VALUES (1, '11222333000181', 'LOJA')")));
    }

    void help() {
        QProcess p;
        // No configuration is given, so the help must be printed without needing one.
        p.start(program(), {QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        for (const char* option : {"--headless", "--once", "--config", "--settings", "--interval", "-d"})
            QVERIFY2(out.contains(QLatin1String(option)), option);
    }

    void onceRunsOneCycleAndCloses() {
        QProcess p;
        p.start(program(), args({QStringLiteral("--once")}));
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // Absolute counts: they hold because the database is new and no earlier slot runs a cycle.
        // A test that does so must be declared after this one, or must not leave events in the
        // log.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE DES_LOG = 'Abertura do VARNO.'")), 1);
        QCOMPARE(fechamentos(), 1);
        // A closed program leaves no instance row behind.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE")), 0);
    }

    // The window's own command line is checked the same way, before any window: without a display too.
    void failuresGiveAnExitCode_data() {
        // True starts the program with the row's options alone, without --headless and the folders
        // that args() adds.
        QTest::addColumn<bool>("janela");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("codigo");
        // Exit code 1 stands for a configuration that cannot be found; the rows with a wrong
        // command line expect 2.
        QTest::newRow("no configuration file") << false
                                               << QStringList{QStringLiteral("--once"), QStringLiteral("--config"),
                                                              QDir::tempPath() + QStringLiteral("/nao-existe")}
                                               << QStringLiteral("KORVA.XML não encontrado") << 1;
        QTest::newRow("unknown option") << false << QStringList{QStringLiteral("--turbo")}
                                        << QStringLiteral("Opção desconhecida: --turbo (veja --help).") << 2;
        QTest::newRow("unknown option, window") << true << QStringList{QStringLiteral("--bogus")}
                                                << QStringLiteral("Opção desconhecida: --bogus (veja --help).") << 2;
        // The option is the last argument, so nothing follows that could be taken as its value.
        QTest::newRow("option without its value, window")
            << true << QStringList{QStringLiteral("--config")}
            << QStringLiteral("A opção --config precisa de um valor.") << 2;
    }
    void failuresGiveAnExitCode() {
        QFETCH(bool, janela);
        QFETCH(QStringList, extra);
        QFETCH(QString, mensagem);
        QFETCH(int, codigo);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With these variables gone a window could not open. The window rows still expect code 2
        // and the message, which proves that the command line is checked before Qt looks for a
        // display.
        for (const char* nome : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(nome));
        p.setProcessEnvironment(env);
        p.start(program(), janela ? extra : args(extra));
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), codigo);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(mensagem));
    }

    // What a run did, in one line, with the numbers and dates as the users write them.
    void onceSaysWhatItsCycleDid() {
        QProcess p;
        p.start(program(), args({QStringLiteral("--once")}));
        QVERIFY(p.waitForFinished(60000));
        const QString saida = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitCode() == 0, qPrintable(saida));
        // The multiline option lets ^ and $ match at each line, so other output may surround the
        // summary. A matching line starts like "31/12/2026 08:05:09", then two spaces, and ends
        // like "em 0,482 s." with a decimal comma. The counts are all 0 because the setup inserts
        // stores but no sales.
        static const QRegularExpression resumo(
            QStringLiteral(
                "^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d  Ciclo concluído: 0 pendência\\(s\\) lida\\(s\\), 0 "
                "lançado\\(s\\), 0 em espera, 0 com falha, em \\d+,\\d{3} s\\.$"),
            QRegularExpression::MultilineOption);
        QVERIFY2(resumo.match(saida).hasMatch(), qPrintable(saida));
    }

    // The programmed closing in force from the start (here the default, without a settings file: 23:59,
    // switched on) is an event of the ERP's log, as the switch turned on in the window is.
    void closingProgrammedAtStartIsAnEvent() {
        const QString evento =
            QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 0 AND COD_LOJA = 0 "
                           "AND DES_USUARIO = 'Varno' AND DES_LOG = 'Programação de fechamento "
                           "automático ativada. Horario: 23:59.'");
        const int antes = count(evento);
        QProcess p;
        // args() is not used here: its settings file switches the programmed closing off, while
        // this one names a file the test does not create, so the defaults apply.
        p.start(program(), {QStringLiteral("--headless"), QStringLiteral("--config"), m_folder,
                            QStringLiteral("--settings"), m_dir.filePath(QStringLiteral("sem-parametros.ini")),
                            QStringLiteral("--interval"), QStringLiteral("1")});
        QVERIFY(p.waitForStarted());
        QByteArray saida;
        // The macro evaluates this expression repeatedly, and each pass appends only the new
        // output. The second condition stops the wait early if the program dies, which the signal
        // check below then reports.
        QTRY_VERIFY_WITH_TIMEOUT(
            (saida += p.readAllStandardOutput()).contains("Ciclo concluído") || p.state() != QProcess::Running, 30000);
        QVERIFY2(TestSupport::sendSignal(p.processId(), SIGTERM), "the program is no longer running");
        QVERIFY(p.waitForFinished(60000));
        saida += p.readAllStandardOutput() + p.readAllStandardError();
        QVERIFY2(p.exitCode() == 0, saida.constData());
        QCOMPARE(count(evento), antes + 1);
    }

    // A program that lives through midnight does the daily jobs on both days: the daily reprocessing's
    // marker (type 2) is written for the old day and for the new one. On a clock that the test sets.
    void dailyJobsOnEveryDayItLives() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the clock library cannot be preloaded before the sanitizer's runtime");
#endif
        QString error;
        QVERIFY2(TestSupport::startDayForGood(m_erpFile, &error), qPrintable(error));
        QProcess p;
        // The script takes the starting time and then the command to run. Ten seconds before
        // midnight, at one run per second, leave room for runs on the old day before the date
        // changes.
        p.start(TestSupport::sourceDir() + QStringLiteral("/tests/support/fixed-clock.sh"),
                QStringList{QStringLiteral("2026-12-31 23:59:50"), program()} +
                    args({QStringLiteral("--interval"), QStringLiteral("1")}));
        QVERIFY(p.waitForStarted());
        QByteArray saida;
        // Two runs of the new day: the first one of it has gone to its end.
        QTRY_VERIFY2_WITH_TIMEOUT((saida += p.readAllStandardOutput()).count("01/01/2027 00:00") >= 2 &&
                                      QString::fromUtf8(saida).count(QRegularExpression(
                                          QStringLiteral("01/01/2027 [0-9:]+  Ciclo concluído"))) >= 2,
                                  saida.constData(), 60000);
        // The clock's script runs the program as its child: the signal goes to the program.
        QFile filhos(QStringLiteral("/proc/%1/task/%1/children").arg(p.processId()));
        QVERIFY(filhos.open(QIODevice::ReadOnly));
        // The file lists the child process ids separated by spaces, so "4711 " gives 4711. An
        // empty list gives 0.
        const qint64 programa = QString::fromLatin1(filhos.readAll()).split(QLatin1Char(' ')).first().toLongLong();
        // Must come before the kill: process id 0 would send SIGTERM to the test's own process
        // group.
        QVERIFY(programa > 0);
        ::kill(pid_t(programa), SIGTERM);
        // p is the script, so the exit code checked below is the one the script returns.
        QVERIFY(p.waitForFinished(60000));
        saida += p.readAllStandardOutput();
        QVERIFY2(p.exitCode() == 0, saida.constData());
        // Exactly one marker for each date, although the program ran several times on the new day:
        // the daily job must not repeat with every run.
        for (const char* dia : {"2026-12-31", "2027-01-01"})
            QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 2 AND COD_LOJA = 1 "
                                          "AND DTA_MR = '%1'")
                               .arg(QLatin1String(dia))) == 1,
                     dia);
    }

    void secondCopyRefused() {
        // The test process itself holds the guard, under the name the program asks for. It is held
        // until the end of this function, and the later tests need it free again to start the
        // program.
        SingleInstanceGuard guard(QStringLiteral("TAV_VARNO_SYNC"));
        QVERIFY(guard.tryAcquire());
        QProcess p;
        p.start(program(), args({QStringLiteral("--once")}));
        QVERIFY(p.waitForFinished(30000));
        // A code of its own, apart from 1 for the configuration and 2 for the command line.
        QCOMPARE(p.exitCode(), 3);
        QVERIFY(QString::fromUtf8(p.readAllStandardError())
                    .contains(QStringLiteral("Varno já está em execução, Verifique no gerenciador de tarefas!")));
    }

    void sigtermRunsTheClosingSequence() {
        const int antes = fechamentos();
        QProcess p;
        QByteArray saida;
        QVERIFY(startOnline(p, saida));
        QTest::qWait(1500); // at least one run
        QVERIFY2(TestSupport::sendSignal(p.processId(), SIGTERM), "the program is no longer running");
        QVERIFY(p.waitForFinished(60000));
        // A process killed by the signal's default action would count as CrashExit, so this shows
        // that the program handled SIGTERM and ended by itself.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // Every queued call of the closing sequence reached its receiver: Qt had a type for each argument.
        const QString erros = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(!erros.contains(QStringLiteral("invalid type")), qPrintable(erros));
        QCOMPARE(fechamentos(), antes + 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE")), 0);
    }

    // SIGTERM while the point of sale is down and the program waits for it to come back: the wait ends,
    // the closing sequence runs on the ERP, and the program is gone within 10 s.
    void sigtermDuringAnOutageEndsTheWait() {
        const int antes = fechamentos();
        QProcess p;
        QByteArray saida;
        // The program must be online before the server stops; otherwise this would test a failed
        // start and not an outage.
        QVERIFY(startOnline(p, saida));
        QString error;
        QVERIFY2(TestSupport::stopMariaDb(&error), qPrintable(error));
        // Set up right after the stop, so that the server comes back however the function is left:
        // a failed check returns early, and the server must not stay down after that.
        const auto volta = qScopeGuard([] {
            QString e;
            if (!TestSupport::startMariaDb(&e))
                qWarning("MariaDB did not start again: %s", qPrintable(e));
        });
        QTRY_VERIFY_WITH_TIMEOUT((saida += p.readAllStandardOutput()).contains("Tentando reconectar-se"), 30000);
        QElapsedTimer t;
        // The 10 s count from the signal, not from the start of the outage.
        t.start();
        QVERIFY2(TestSupport::sendSignal(p.processId(), SIGTERM), "the program is no longer running");
        // The wait is longer than the 10 s allowed and its result is checked only after reading
        // the output, so a slow closing is reported with its time and what the program printed.
        const bool terminou = p.waitForFinished(60000);
        saida += p.readAllStandardOutput();
        QVERIFY2(terminou, saida.constData());
        QVERIFY2(t.elapsed() < 10000,
                 qPrintable(QStringLiteral("%1 ms\n").arg(t.elapsed()) + QString::fromUtf8(saida)));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, saida.constData());
        QVERIFY2(saida.contains("Varno Sync encerrado."), saida.constData());
        // The closing event goes to the ERP, which is still up while the point of sale is down.
        QCOMPARE(fechamentos(), antes + 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE")), 0);
    }
};

// The test runs on a QCoreApplication and needs no display itself.
QTEST_GUILESS_MAIN(TestHeadless)
#include "TestHeadless.moc"
