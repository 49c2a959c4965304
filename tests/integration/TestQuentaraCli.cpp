// Quentara's command line where no display is needed: --help, a wrong option, and error lines that are
// lines (no carriage return, a newline at the end). The built program itself.

#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Starts the built Quentara executable as a child process and judges it by its exit code and by
// what it writes to standard output and standard error. One data-driven test takes the display
// variables out of the environment and checks the help text and the answer to an unknown argument.
// The other runs a summary command in a fresh temporary folder and checks how trouble with
// KORVA.XML is reported. Each row starts its own process, so rows share no state, but the
// executable must already be in the folder TestSupport::binDir() returns.
class TestQuentaraCli : public QObject {
    Q_OBJECT

private:
    static QString programa(const QString& nome) { return TestSupport::binDir() + QLatin1Char('/') + nome; }

private slots:
    // Help and wrong options need no display: they are answered before any window exists.
    void quentaraSemDisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("saida");
        QTest::addColumn<QString>("erros");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--resumo")
                                << QString();
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0 << QStringLiteral("--help") << QString();
        // The expected text spans a line break, so this row also fixes that the usage text starts
        // on the line right after the error.
        QTest::newRow("--bogus") << QStringList{QStringLiteral("--bogus")} << 2 << QString()
                                 << QStringLiteral("Opção desconhecida: --bogus\nUso: Quentara");
        QTest::newRow("texto solto") << QStringList{QStringLiteral("resumo")} << 2 << QString()
                                     << QStringLiteral("Opção desconhecida: resumo\n");
    }
    void quentaraSemDisplay() {
        QFETCH(QStringList, args);
        QFETCH(int, codigo);
        QFETCH(QString, saida);
        QFETCH(QString, erros);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too: a value such as offscreen would let a windowed start succeed
        // without a display and hide a late answer.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(programa(QStringLiteral("Quentara")), args);
        // Also false when the process could not start, so a missing executable fails here.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() == codigo, qPrintable(err));
        // Every text contains the empty string, so a row with an empty expectation puts no
        // condition on that stream.
        QVERIFY2(out.contains(saida), qPrintable(out));
        QVERIFY2(err.contains(erros), qPrintable(err));
        if (codigo == 2)
            QVERIFY2(err.contains(QStringLiteral("Quentara --resumo --lojas")), qPrintable(err));
    }

    // The command line's errors are lines: no carriage return, a newline at the end.
    void quentaraLinhasDeErro_data() {
        QTest::addColumn<QByteArray>("korva");
        QTest::addColumn<QString>("inicio");
        // An empty array means that no file is written and the folder stays empty.
        QTest::newRow("sem KORVA.XML") << QByteArray() << QStringLiteral("KORVA.XML não encontrado");
        QTest::newRow("KORVA.XML ilegível")
            << QByteArray("isto não é XML") << QStringLiteral("Não foi possível abrir arquivo KORVA.XML.\nFavor");
    }
    void quentaraLinhasDeErro() {
        QFETCH(QByteArray, korva);
        QFETCH(QString, inicio);
        QTemporaryDir pasta;
        if (!korva.isEmpty()) {
            QFile f(pasta.filePath(QStringLiteral("KORVA.XML")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file closes at the end of this block, so its bytes are on disk before the
            // process starts.
            f.write(korva);
        }
        QProcess p;
        p.setWorkingDirectory(pasta.path());
        p.start(programa(QStringLiteral("Quentara")),
                {QStringLiteral("--resumo"), QStringLiteral("--lojas"), QStringLiteral("1"), QStringLiteral("--de"),
                 QStringLiteral("01/03/2026"), QStringLiteral("--ate"), QStringLiteral("01/03/2026")});
        QVERIFY(p.waitForFinished(30000));
        // Both rows end with 3, apart from the 2 of a wrong option.
        QCOMPARE(p.exitCode(), 3);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.startsWith(inicio), qPrintable(err));
        QVERIFY2(!err.contains(QLatin1Char('\r')), qPrintable(err));
        QVERIFY2(err.endsWith(QLatin1Char('\n')), qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(TestQuentaraCli)
#include "TestQuentaraCli.moc"
