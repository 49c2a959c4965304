// SIGTERM and SIGINT end every long-running copy of the programs the way closing their window does: the
// integrator's window and its headless run go through the closing sequence (closing event per store,
// instance rows removed, the window's settings written) and exit 0; Quentara's window closes and exits 0.
// A signal during start-up waits for the start-up to end and then closes the same way; during the error box
// of a failed start-up it ends the program.

#include "TestSupport.h"

#include "app/Version.h"
#include "config/KorvaField.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

enum class Programa { Headless, JanelaIntegrador, JanelaQuentara };

// True once the process catches both signals (its handler, or a library's, is in place): a signal sent
// before that would end it with the default action instead.
bool capturaSinais(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& linha : status.readAll().split('\n')) {
        if (!linha.startsWith("SigCgt:"))
            continue;
        bool ok = false;
        const quint64 mascara = linha.mid(7).trimmed().toULongLong(&ok, 16);
        const quint64 ambos = (quint64(1) << (SIGTERM - 1)) | (quint64(1) << (SIGINT - 1));
        return ok && (mascara & ambos) == ambos;
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Programa)

class TestClosingSignals : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_erpFile;
    QString m_folder;
    std::unique_ptr<QProcess> m_processo;

    QString iniPath() const { return m_folder + QStringLiteral("/TAV_VARNO_SYNC.ini"); }

    int count(const QString& sql) {
        QString error;
        int n = -1;
        {
            QSqlDatabase db = TestSupport::openFirebird(QStringLiteral("check"), m_erpFile, false, &error);
            QSqlQuery q(db);
            if (db.isOpen() && q.exec(sql) && q.next())
                n = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return n;
    }
    int fechamentos() {
        return count(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE DES_LOG = 'Fechamento do VARNO.'"));
    }

private slots:
    void initTestCase() {
        QString error;
        const QString pos = TestSupport::freshPosDatabase(&error);
        QVERIFY2(!pos.isEmpty(), qPrintable(error));
        m_erpFile = TestSupport::freshErpDatabase(&error);
        QVERIFY2(!m_erpFile.isEmpty(), qPrintable(error));
        m_folder = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(m_folder));
        // The integrator's fields, and the ones Quentara reads besides: its ERP user, the point of sale's
        // engine and the second point-of-sale connection.
        QMap<int, QString> korva = TestSupport::korvaValues(m_erpFile, pos);
        korva.insert(KorvaField::ErpAdminUser, korva.value(KorvaField::ErpUser));
        korva.insert(KorvaField::ErpAdminPassword, korva.value(KorvaField::ErpPassword));
        korva.insert(KorvaField::PosEngine, QStringLiteral("0"));
        korva.insert(KorvaField::Pos2Server, korva.value(KorvaField::PosServer));
        korva.insert(KorvaField::Pos2Database, pos);
        korva.insert(KorvaField::Pos2User, korva.value(KorvaField::PosUser));
        korva.insert(KorvaField::Pos2Password, korva.value(KorvaField::PosPassword));
        QVERIFY2(TestSupport::writeKorva(m_folder, korva, &error), qPrintable(error));
        {
            QSqlDatabase db = TestSupport::openFirebird(QStringLiteral("setup"), m_erpFile, false, &error);
            QVERIFY2(db.isOpen(), qPrintable(error));
            QSqlQuery q(db);
            QVERIFY2(q.exec(QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA, "
                                           "NUM_VER_BD_R) VALUES (1, 'LOJA', '11222333000181', 'N', '%1')")
                                .arg(FN_BuscaVersaoExe().section(QLatin1Char('.'), 0, 2))),
                     qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        {
            QSqlDatabase m = TestSupport::openMariaDb(QStringLiteral("pos"), pos, &error);
            QVERIFY2(m.isOpen(), qPrintable(error));
            QSqlQuery q(m);
            QVERIFY2(q.exec(QStringLiteral("INSERT INTO integracao.lojas_ativas (NUMERO_LOJA, CNPJ, RAZAO_SOCIAL) "
                                           "VALUES (1, '11222333000181', 'LOJA')")),
                     qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pos"));
    }

    void cleanup() {
        // A copy left running by a failed row would refuse the next one (single-instance guard).
        if (m_processo && m_processo->state() != QProcess::NotRunning) {
            m_processo->kill();
            m_processo->waitForFinished(10000);
        }
        m_processo.reset();
    }

    void signalClosesLikeTheWindow_data() {
        QTest::addColumn<Programa>("programa");
        QTest::addColumn<int>("sinal");
        QTest::addColumn<bool>("duranteInicio");
        const struct {
            const char* nome;
            Programa programa;
        } programas[] = {{"headless", Programa::Headless},
                         {"integrator window", Programa::JanelaIntegrador},
                         {"Quentara window", Programa::JanelaQuentara}};
        for (const auto& p : programas)
            for (const int sinal : {SIGTERM, SIGINT})
                for (const bool inicio : {false, true})
                    QTest::addRow("%s, %s, %s", p.nome, sinal == SIGTERM ? "SIGTERM" : "SIGINT",
                                  inicio ? "during start-up" : "running")
                        << p.programa << sinal << inicio;
    }
    void signalClosesLikeTheWindow() {
        QFETCH(Programa, programa);
        QFETCH(int, sinal);
        QFETCH(bool, duranteInicio);
        const bool integrador = programa != Programa::JanelaQuentara;
        const int fechamentosAntes = fechamentos();
        QString erro;
        QVERIFY2(TestSupport::writeSettingsWithoutClosingTime(iniPath(), &erro), qPrintable(erro));

        m_processo = std::make_unique<QProcess>();
        QProcess& p = *m_processo;
        p.setWorkingDirectory(m_folder); // Quentara reads KORVA.XML from its working folder
        const QStringList argsIntegrador{QStringLiteral("--config"), m_folder, QStringLiteral("--settings"), iniPath()};
        switch (programa) {
        case Programa::Headless:
            p.start(TestSupport::binDir() + QStringLiteral("/TAV_VARNO_SYNC"),
                    QStringList{QStringLiteral("--headless"), QStringLiteral("--interval"), QStringLiteral("1")} +
                        argsIntegrador);
            break;
        case Programa::JanelaIntegrador:
            p.start(TestSupport::binDir() + QStringLiteral("/TAV_VARNO_SYNC"), argsIntegrador);
            break;
        case Programa::JanelaQuentara:
            p.start(TestSupport::binDir() + QStringLiteral("/Quentara"), QStringList{});
            break;
        }
        QVERIFY(p.waitForStarted());
        QByteArray console; // standard output and error together
        const auto leConsole = [&] {
            console += p.readAllStandardOutput();
            console += p.readAllStandardError();
            return console;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(capturaSinais(p.processId()), leConsole().constData(), 30000);

        // Each program says on its console when it is up: the headless run on standard output, the windows
        // on standard error.
        const QByteArray iniciado = programa == Programa::JanelaQuentara ? QByteArrayLiteral("Quentara iniciado.")
                                                                         : QByteArrayLiteral("Varno Sync iniciado");
        if (duranteInicio) {
            // The start-up (connections, checks, instance rows) takes far longer than installing the handlers.
            QVERIFY2(!leConsole().contains(iniciado), console.constData());
        } else {
            QTRY_VERIFY2_WITH_TIMEOUT(leConsole().contains(iniciado), console.constData(), 30000);
            QTest::qWait(1500); // the integrator has gone through a run
        }
        QVERIFY(p.state() == QProcess::Running);

        QElapsedTimer tempo;
        tempo.start();
        QVERIFY2(TestSupport::sendSignal(p.processId(), sinal), "the program is no longer running");
        QVERIFY2(p.waitForFinished(20000), "still running 20 s after the signal");
        const QString saida = QString::fromUtf8(leConsole());
        qInfo("ended %lld ms after the signal", tempo.elapsed());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, qPrintable(QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(saida)));
        // QIBASE reading records of a connection that the Firebird client shut down under it.
        QVERIFY2(!saida.contains(QStringLiteral("invalid type")), qPrintable(saida));
        if (!integrador)
            return;
        QCOMPARE(fechamentos(), fechamentosAntes + 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE")), 0);
        if (programa == Programa::JanelaIntegrador) {
            QFile ini(iniPath());
            QVERIFY(ini.open(QIODevice::ReadOnly));
            QVERIFY2(ini.readAll().contains("IniAutomatico"), "the window's settings were not written");
        }
    }

    // A start-up that fails shows its error box and waits for a click; a signal meanwhile ends the window
    // without one (nothing was registered that a closing sequence would remove), as a service manager
    // stopping it expects.
    void signalDuringTheStartupErrorBox() {
        QTemporaryDir semConfiguracao; // no KORVA.XML: the start-up stops with an error box
        m_processo = std::make_unique<QProcess>();
        QProcess& p = *m_processo;
        p.start(TestSupport::binDir() + QStringLiteral("/TAV_VARNO_SYNC"),
                {QStringLiteral("--config"), semConfiguracao.path(), QStringLiteral("--settings"), iniPath()});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(capturaSinais(p.processId()), 30000);
        QTest::qWait(2000); // the box is up (a signal before it must end the program all the same)
        QVERIFY(p.state() == QProcess::Running);
        QVERIFY2(TestSupport::sendSignal(p.processId(), SIGTERM), "the program is no longer running");
        QVERIFY2(p.waitForFinished(20000), "still running 20 s after the signal");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
    }
};

QTEST_GUILESS_MAIN(TestClosingSignals)
#include "TestClosingSignals.moc"
