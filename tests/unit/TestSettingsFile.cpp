/*
 * Runs the settings reader and writer, the heartbeat writer and the shutdown-time rule against
 * real INI files in a temporary folder. A test either puts raw bytes on disk with write() or lets
 * GravaIni produce the file, then reads it back through LeIni into a ParametrosIni. Where the
 * stored text itself matters, IniFile opens the same path and looks at single keys. The tests
 * share the folder but use different file names, so they do not depend on the order they run in.
 */
#include "context/HeartbeatFile.h"
#include "context/IniFile.h"
#include "context/SettingsFile.h"
#include "engine/SyncEngine.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsFile : public QObject {
    Q_OBJECT

private:
    // Removed with its contents when the test object is destroyed. A new test needs a file name of
    // its own unless it rewrites the file first, as lockWait does with espera.ini for each row.
    QTemporaryDir m_dir;

    // Returns the full path of the new file. The QFile closes as it goes out of scope, so the
    // bytes are on disk before the caller opens the path. Failure ends in qFatal because QVERIFY
    // contains a bare return, which a function returning QString cannot have.
    QString write(const QString& name, const QByteArray& content) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write");
        f.write(content);
        return path;
    }

private slots:
    void shutdownTimeRule_data() {
        QTest::addColumn<bool>("ativo");
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QString>("minuto");
        QTest::addColumn<QTime>("agora");
        QTest::addColumn<bool>("fecha");
        // Seconds do not count: 23:59:30 still matches 23 and 59, while 23:58:59, one second
        // before the minute, does not.
        QTest::newRow("same minute") << true << "23"
                                     << "59" << QTime(23, 59, 30) << true;
        QTest::newRow("a minute early") << true << "23"
                                        << "59" << QTime(23, 58, 59) << false;
        QTest::newRow("switch off") << false << "23"
                                    << "59" << QTime(23, 59) << false;
        // The edits are compared as two-digit text, not as numbers: at 07:05 the pair "7" and "5"
        // fails and "07" and "05" matches.
        QTest::newRow("one digit never matches") << true << "7"
                                                 << "5" << QTime(7, 5) << false;
        QTest::newRow("two digits with zeros") << true << "07"
                                               << "05" << QTime(7, 5) << true;
        // Tried at midnight on purpose: if empty text were read as 0, this row would close the
        // program at 00:00.
        QTest::newRow("empty edits") << true << ""
                                     << "" << QTime(0, 0) << false;
        QTest::newRow("garbage") << true << "xx"
                                 << "yy" << QTime(12, 0) << false;
    }
    void shutdownTimeRule() {
        QFETCH(bool, ativo);
        QFETCH(QString, hora);
        QFETCH(QString, minuto);
        QFETCH(QTime, agora);
        QFETCH(bool, fecha);
        // The time of day is passed in, so the rows give the same result whenever the test runs.
        QCOMPARE(SyncEngine::horaDeFechar(FechamentoAutomatico{ativo, hora, minuto}, agora), fecha);
    }

    void roundTrip() {
        const QString path = m_dir.filePath(QStringLiteral("rt.ini"));
        ParametrosIni p;
        p.hora = QStringLiteral("22");
        p.minuto = QStringLiteral("30");
        // Three switches go out as true and enviaEmail and iniMinimizado stay false, so a key
        // written or read under another switch's name shows up in the comparisons below.
        p.botao = true;
        p.iniAutomatico = true;
        p.leChequeCMC7 = true;
        QString error;
        QVERIFY2(SettingsFile::GravaIni(path, p, &error), qPrintable(error));
        ParametrosIni lido;
        QVERIFY(SettingsFile::LeIni(path, &lido));
        QCOMPARE(lido.hora, p.hora);
        QCOMPARE(lido.minuto, p.minuto);
        QCOMPARE(lido.botao, true);
        QCOMPARE(lido.iniAutomatico, true);
        QCOMPARE(lido.enviaEmail, false);
        QCOMPARE(lido.leChequeCMC7, true);
        QCOMPARE(lido.iniMinimizado, false);
    }

    void keysWithoutRegardToCaseAndOtherContentKept() {
        // Section and keys are spelled in other cases than the program's own, next to a foreign
        // section and a comment line.
        const QString path = write(QStringLiteral("case.ini"),
                                   "; comentário\n[outra]\nx=1\n[tav_varno_sync]\nHORA=08\nminuto=15\nbotao=1\n"
                                   "INIAUTOMATICO=0\nPastaServico=/srv/hb\n");
        ParametrosIni p;
        QVERIFY(SettingsFile::LeIni(path, &p));
        QCOMPARE(p.hora, QStringLiteral("08"));
        QCOMPARE(p.minuto, QStringLiteral("15"));
        QVERIFY(p.botao);
        QCOMPARE(p.pastaServico, QStringLiteral("/srv/hb"));
        // Just the minute changes. Saving has to replace the existing "minuto" line whatever its
        // case; a second key added beside it could leave the old 15 to be found first.
        p.minuto = QStringLiteral("45");
        QString error;
        QVERIFY(SettingsFile::GravaIni(path, p, &error));
        IniFile ini;
        QVERIFY(ini.load(path));
        QCOMPARE(ini.readString(QStringLiteral("outra"), QStringLiteral("x"), QString()), QStringLiteral("1"));
        QCOMPARE(ini.readString(QStringLiteral("TAV_VARNO_SYNC"), QStringLiteral("Minuto"), QString()),
                 QStringLiteral("45"));
        QCOMPARE(ini.readString(QStringLiteral("TAV_VARNO_SYNC"), QStringLiteral("PastaServico"), QString()),
                 QStringLiteral("/srv/hb"));
    }

    void garbageValuesGiveDefaults() {
        // The nameless key and the unclosed section header must not make the load fail or disturb
        // the values above them.
        const QString path = write(QStringLiteral("lixo.ini"),
                                   "[TAV_VARNO_SYNC]\nBotao=talvez\nIniAutomatico=sim\nenviaEmail=\n\x01\x02=\xff\n"
                                   "IniMinimizado=2\n=sem chave\n[sem fim\n");
        ParametrosIni p;
        p.iniAutomatico = true; // the box's current state is the default
        QVERIFY(SettingsFile::LeIni(path, &p));
        QCOMPARE(p.botao, false);
        // "sim" is not a number, so the value already in the struct survives; a reader that reset
        // the field first would give false here.
        QCOMPARE(p.iniAutomatico, true);
        QCOMPARE(p.enviaEmail, false);
        QCOMPARE(p.iniMinimizado, true); // any non-zero integer
        QCOMPARE(p.hora, QString());
    }

    // The lock wait: seconds, 0 for no limit; anything else keeps the default of 30 s.
    void lockWait_data() {
        QTest::addColumn<QByteArray>("valor");
        QTest::addColumn<int>("segundos");
        QTest::newRow("missing") << QByteArray() << 30;
        QTest::newRow("five") << QByteArray("EsperaBloqueio=5\n") << 5;
        QTest::newRow("no limit") << QByteArray("EsperaBloqueio=0\n") << 0;
        QTest::newRow("negative") << QByteArray("EsperaBloqueio=-3\n") << 30;
        QTest::newRow("text") << QByteArray("EsperaBloqueio=muito\n") << 30;
    }
    void lockWait() {
        QFETCH(QByteArray, valor);
        QFETCH(int, segundos);
        // Hora keeps the section filled even in the "missing" row, where valor adds nothing, so
        // that row tests an absent key and not an absent section.
        const QString path = write(QStringLiteral("espera.ini"), QByteArray("[TAV_VARNO_SYNC]\nHora=10\n") + valor);
        ParametrosIni p;
        QVERIFY(SettingsFile::LeIni(path, &p));
        QCOMPARE(p.esperaBloqueio, segundos);
    }

    void missingFileAndTheDefaultShutdown() {
        ParametrosIni p;
        QVERIFY(!SettingsFile::LeIni(m_dir.filePath(QStringLiteral("nao-existe.ini")), &p));
        // With hour and minute both empty, the call fills in 23:59, turns the switch on and
        // returns true.
        QVERIFY(SettingsFile::ParametrizarFecharAutomatico(&p));
        QCOMPARE(p.hora, QStringLiteral("23"));
        QCOMPARE(p.minuto, QStringLiteral("59"));
        QVERIFY(p.botao);
        ParametrosIni q;
        // A minute already filled in is enough to stop the default: the call returns false and
        // leaves the hour and the switch as they were.
        q.minuto = QStringLiteral("5");
        QVERIFY(!SettingsFile::ParametrizarFecharAutomatico(&q));
        QCOMPARE(q.hora, QString());
        QVERIFY(!q.botao);
    }

    void heartbeatFile() {
        // None of these nested folders exists yet, so the writer has to create the whole path.
        const QString pasta = m_dir.filePath(QStringLiteral("a/b/ServicoVarno"));
        QString error;
        QVERIFY2(HeartbeatFile::GravaINIServico(pasta, &error), qPrintable(error));
        const QString path = HeartbeatFile::caminho(pasta);
        QVERIFY(path.contains(QStringLiteral("SERVICEVARNO_TestSettingsFile.ini")));
        IniFile ini;
        QVERIFY(ini.load(path));
        QCOMPARE(ini.readString(QStringLiteral("VARNO"), QStringLiteral("NOME"), QString()),
                 QStringLiteral("TestSettingsFile"));
        // CAMINHO and DATA are checked loosely, for a closing slash and for not being empty, so
        // the test does not depend on where or when it runs.
        QVERIFY(
            ini.readString(QStringLiteral("VARNO"), QStringLiteral("CAMINHO"), QString()).endsWith(QLatin1Char('/')));
        QVERIFY(!ini.readString(QStringLiteral("VARNO"), QStringLiteral("DATA"), QString()).isEmpty());
    }

    void heartbeatFolderNotWritable() {
        // A plain file where the folder should be: the write fails with a message, nothing crashes.
        const QString blocker = write(QStringLiteral("bloqueio"), "x");
        QString error;
        // A folder below a plain file cannot be created even by root, whereas a read-only folder
        // would not stop root from writing.
        QVERIFY(!HeartbeatFile::GravaINIServico(blocker + QStringLiteral("/ServicoVarno"), &error));
        QVERIFY(!error.isEmpty());
    }
};

// Starts a QCoreApplication without a GUI, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "TestSettingsFile.moc"
