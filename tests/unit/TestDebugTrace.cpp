// The debug trace: where its lines go in each mode, the trace file, the step-by-step hold released from
// another thread, and the statement monitor's lines.

#include "log/DebugTrace.h"
#include "view/SyncView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Collects the memo lines; the trace may report from a thread other than the test's.
class MemoView : public NullSyncView {
public:
    // Called from whichever thread reports the point. The step-by-step tests report from an engine
    // thread while the test thread may read, so the append takes the same lock as lines().
    void debugLine(const QString& line) override {
        QMutexLocker lock(&m_mutex);
        m_lines << line;
    }
    // The copy is made before the lock is released, so the caller keeps a fixed snapshot while
    // later points go on being added.
    QStringList lines() const {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    // Mutable because lines() is const and still has to lock it.
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// A file that cannot be opened gives an empty list, the same result as an empty file. A test that
// must tell the two apart has to ask QFile::exists as well.
QStringList fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // Every written line ends in a line feed, so "a\nb\n" splits into "a", "b" and an empty piece;
    // that piece is dropped to make size() the number of lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Everything after the date and time, which the clock decides.
QString afterClock(const QString& line) {
    // Anchored at the start and ending with the minutes, so "05/03/2026 07:08 Mensagem: x" leaves
    // " Mensagem: x", with its leading blank.
    static const QRegularExpression clock(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d"));
    const QRegularExpressionMatch m = clock.match(line);
    // A line without the clock comes back marked instead of unchanged, so a comparison with the
    // expected remainder fails and shows the line.
    return m.hasMatch() ? line.mid(m.capturedLength()) : QStringLiteral("<sem data: %1>").arg(line);
}

// Polls every 5 ms and gives up once more than ms milliseconds have passed. The condition is
// tested before the clock, so one that already holds succeeds without sleeping. It runs on the
// calling thread while others change what it reads, so it may only use atomics or calls that can
// be made across threads.
bool waitUntil(const std::function<bool()>& condition, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace

// The tests share the process's current folder and default locale, set once before them, and one
// relative file name, cleared before every row. Each builds its own trace, so switches and the
// last point do not carry over from one test to the next.
class TestDebugTrace : public QObject {
    Q_OBJECT

private:
    // Removed with its contents when the test object is destroyed, which comes after
    // cleanupTestCase has moved the process out of it.
    QTemporaryDir m_dir;
    QString m_oldCwd;

private slots:
    void initTestCase() {
        // Fixes the default locale, so that text formatted through it does not vary with the
        // machine that runs the tests.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QVERIFY(m_dir.isValid());
        m_oldCwd = QDir::currentPath();
        // The tests read logDepuracao.txt by its bare name, and all but one leave the trace's own
        // file path as it is; both resolve against this folder, which keeps the file out of the
        // folder the test was started from.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    void cleanupTestCase() { QDir::setCurrent(m_oldCwd); }
    // Qt Test calls this before every data row, not just once per method. The trace appends, so
    // without the removal the line counts of one row would include those of the rows before it.
    void init() { QFile::remove(QStringLiteral("logDepuracao.txt")); }

    // The coupon text brings its own leading blank and bars and goes between the clock and "
    // Mensagem: ". When it is empty nothing stands in its place, so no double blank appears.
    void lineFormat_data() {
        QTest::addColumn<QString>("cupom");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short form, no coupon in hand")
            << QString() << QStringLiteral("05/03/2026 07:08 Mensagem: 2-VALIDAÇÂO INSTANCIA 12");
        QTest::newRow("with the coupon in hand")
            << QStringLiteral(" || Data: 04/03/2026 PDV: 3 Cupom: 1234")
            << QStringLiteral("05/03/2026 07:08 || Data: 04/03/2026 PDV: 3 Cupom: 1234 "
                              "Mensagem: 2-VALIDAÇÂO INSTANCIA 12");
    }
    void lineFormat() {
        QFETCH(QString, cupom);
        QFETCH(QString, expected);
        // One-digit day, month, hour and minute show the zero padding, and the 9 seconds show that
        // the line stops at the minutes: 07:08:09 becomes 07:08.
        const QDateTime when(QDate(2026, 3, 5), QTime(7, 8, 9));
        QCOMPARE(DebugTrace::linhaDepuracao(when, cupom, QStringLiteral("2-VALIDAÇÂO INSTANCIA 12")), expected);
    }

    // Which switches send a trace point where; the last point is kept in every mode.
    void destinations_data() {
        QTest::addColumn<bool>("ativo");
        QTest::addColumn<bool>("arquivo");
        QTest::addColumn<int>("memoLines");
        QTest::addColumn<int>("fileLines");
        QTest::newRow("debug mode off") << false << false << 0 << 0;
        QTest::newRow("file asked without debug mode") << false << true << 0 << 0;
        QTest::newRow("memo only") << true << false << 2 << 0;
        QTest::newRow("memo and file") << true << true << 2 << 2;
    }
    void destinations() {
        QFETCH(bool, ativo);
        QFETCH(bool, arquivo);
        QFETCH(int, memoLines);
        QFETCH(int, fileLines);
        MemoView view;
        DebugTrace trace(&view);
        // The third switch is the step-by-step mode. It stays off here, otherwise the first point
        // would hold the test's only thread with nobody to release it.
        trace.setModoDepuracao(ativo, arquivo, false);
        QVERIFY(trace.ModoDepuracao(QStringLiteral("3 - verificaInstanciaAberta")));
        QCOMPARE(trace.ultModoDepuracao(), QStringLiteral("3 - verificaInstanciaAberta"));
        QVERIFY(trace.ModoDepuracao(QStringLiteral("7 - ProcessaItens")));
        QCOMPARE(trace.ultModoDepuracao(), QStringLiteral("7 - ProcessaItens"));

        QCOMPARE(view.lines().size(), memoLines);
        // The global qualifier is needed: the fetched column fileLines hides the helper function
        // of the same name.
        const QStringList inFile = ::fileLines(QStringLiteral("logDepuracao.txt"));
        QCOMPARE(inFile.size(), fileLines);
        // Checked apart from the line count, because the helper also returns no lines for a file
        // that was created and left empty.
        QCOMPARE(QFile::exists(QStringLiteral("logDepuracao.txt")), fileLines > 0);
        if (memoLines > 0)
            QCOMPARE(afterClock(view.lines().at(1)), QStringLiteral(" Mensagem: 7 - ProcessaItens"));
        // The clock is part of this comparison, so memo and file must carry the same stamp; two
        // separate readings of the time could differ when the minute turns between them.
        if (fileLines > 0)
            QCOMPARE(inFile, view.lines());
    }

    // A point whose detail is handed over as a function: with the trace on, memo and file get the very
    // line of the whole text; with it off the detail is not built, yet the last point (which occurrences
    // record) still reads whole until the next point replaces it.
    void detailBuiltOnlyWhenNeeded_data() {
        // With the trace on, the expected count is one build although there are two destinations:
        // memo and file share the text.
        QTest::addColumn<bool>("ativo");
        QTest::addColumn<int>("buildsWhenReported");
        QTest::newRow("debug mode off") << false << 0;
        QTest::newRow("memo and file") << true << 1;
    }
    void detailBuiltOnlyWhenNeeded() {
        QFETCH(bool, ativo);
        QFETCH(int, buildsWhenReported);
        const QString whole = QStringLiteral("41 - ProcessaFinAnalitico vMSG:\r\n Param : COD_LOJA - Valor : 7");
        QFile::remove(QStringLiteral("logDepuracao.txt"));
        MemoView view;
        DebugTrace trace(&view);
        trace.setModoDepuracao(ativo, true, false);
        int builds = 0;
        // With the trace off this function runs only later, when ultModoDepuracao() asks for the
        // text, so whatever it captures must still be alive at that moment.
        QVERIFY(trace.ModoDepuracao(QStringLiteral("41 - ProcessaFinAnalitico vMSG:"), [&builds] {
            ++builds;
            return QStringLiteral("\r\n Param : COD_LOJA - Valor : 7");
        }));
        // Must come before the first ultModoDepuracao(), which builds the detail itself when the
        // trace is off and would spoil the count.
        QCOMPARE(builds, buildsWhenReported);
        QCOMPARE(trace.ultModoDepuracao(), whole);
        QVERIFY(trace.ModoDepuracao(whole));
        QCOMPARE(trace.ultModoDepuracao(), whole);
        QVERIFY(trace.ModoDepuracao(QStringLiteral("42")));
        // Once point 42 has replaced the earlier one, reading the last point must not run the old
        // detail again. The count is compared with itself because the builds so far depend on the
        // mode.
        const int builtBefore = builds;
        QCOMPARE(trace.ultModoDepuracao(), QStringLiteral("42"));
        QCOMPARE(builds, builtBefore);

        const QStringList memo = view.lines();
        // Three points were reported: one with a function, one with the whole text, and "42". The
        // detail's line breaks do not split a memo entry.
        QCOMPARE(memo.size(), ativo ? 3 : 0);
        QFile file(QStringLiteral("logDepuracao.txt"));
        // With the trace off there is no file, so opening fails and the read below yields an empty
        // text, equal to the empty expectation. Text mode is left out on purpose: it would turn
        // the detail's "\r\n" into "\n".
        QCOMPARE(file.open(QIODevice::ReadOnly), ativo);
        // The detail has line breaks of its own: the file is compared whole.
        const QString expected = ativo ? memo.join(QLatin1Char('\n')) + QLatin1Char('\n') : QString();
        QCOMPARE(QString::fromUtf8(file.readAll()), expected);
        if (ativo) // the same text, whether handed over whole or in two parts
            QCOMPARE(afterClock(memo.at(0)), afterClock(memo.at(1)));
    }

    // The file is appended to across trace objects (it is closed after every line) and carries the
    // coupon in hand.
    void fileIsAppendedWithCoupon() {
        {
            // The inner block closes the file, and so flushes the old line, before the trace opens
            // it.
            QFile f(QStringLiteral("logDepuracao.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
            f.write("linha anterior\n");
        }
        MemoView view;
        DebugTrace trace(&view);
        trace.setModoDepuracao(true, true, false);
        QString cupom;
        // Asked again at each point, not once: the variable is empty for the first point and
        // filled before the second, and only the second line shows the coupon.
        trace.cupomAtual = [&] { return cupom; };
        trace.ModoDepuracao(QStringLiteral("1 - ExecutaFrenteRetaguarda"));
        cupom = QStringLiteral(" || Data: 04/03/2026 PDV: 3 Cupom: 1234");
        trace.ModoDepuracao(QStringLiteral("7 - ProcessaItens"));
        const QStringList lines = ::fileLines(QStringLiteral("logDepuracao.txt"));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), QStringLiteral("linha anterior"));
        QCOMPARE(afterClock(lines.at(1)), QStringLiteral(" Mensagem: 1 - ExecutaFrenteRetaguarda"));
        QCOMPARE(afterClock(lines.at(2)),
                 QStringLiteral(" || Data: 04/03/2026 PDV: 3 Cupom: 1234 Mensagem: 7 - ProcessaItens"));
    }

    // A trace file that cannot be written ends the point with an error for the caller, never a throw;
    // the memo still shows the point and says what went wrong.
    void fileErrorGoesToTheCaller() {
        MemoView view;
        DebugTrace trace(&view);
        // The folder sem-pasta does not exist, and opening a file for writing does not create
        // folders, so the write fails on every platform.
        trace.arquivo = m_dir.filePath(QStringLiteral("sem-pasta/logDepuracao.txt"));
        // Step-by-step is switched on as well, to show that a point whose file failed returns at
        // once instead of waiting for a release.
        trace.setModoDepuracao(true, true, true);
        std::atomic<bool> released{false};
        std::thread guard([&] {
            // Should the point wait despite the error, release it so the test fails instead of hanging.
            if (!waitUntil([&] { return trace.aguardandoAvanco(); }, 2000))
                return;
            released = true;
            trace.avancar();
        });
        // Kept in a variable until the guard is joined. A failing QVERIFY leaves the method at
        // once, and destroying a thread that is still joinable ends the whole process.
        const bool ok = trace.ModoDepuracao(QStringLiteral("5 - PR_InsereLogReproc"));
        // When all goes well the guard never sees a waiting point and runs to its limit, so this
        // test takes about two seconds.
        guard.join();
        QVERIFY(!ok);
        QVERIFY(!released);
        QCOMPARE(trace.ultModoDepuracao(), QStringLiteral("5 - PR_InsereLogReproc"));
        QVERIFY(trace.ultimoErroArquivo().contains(QStringLiteral("sem-pasta/logDepuracao.txt")));
        QCOMPARE(view.lines().size(), 2);
        QCOMPARE(view.lines().at(1), trace.ultimoErroArquivo());
    }

    // Step-by-step holds the reporting thread at each point until "Avançar", or until step mode or debug
    // mode is switched off; then the run goes on without stopping again.
    void stepByStepRelease_data() {
        QTest::addColumn<QString>("release");
        QTest::newRow("Avançar pressed") << QStringLiteral("avancar");
        QTest::newRow("step mode unchecked") << QStringLiteral("passo");
        QTest::newRow("debug mode unchecked") << QStringLiteral("modo");
    }
    void stepByStepRelease() {
        QFETCH(QString, release);
        MemoView view;
        DebugTrace trace(&view);
        // Filled by a callback that can run on the engine thread, hence the mutex both there and
        // at the final comparison.
        QList<bool> buttonStates;
        QMutex buttonMutex;
        trace.aguardandoMudou = [&](bool waiting) {
            QMutexLocker lock(&buttonMutex);
            buttonStates << waiting;
        };
        trace.setModoDepuracao(true, false, true);
        // Counts the points the engine has got past: 0 while held at the first, 1 while held at
        // the second, 2 when the run is over.
        std::atomic<int> reached{0};
        std::thread engine([&] {
            trace.ModoDepuracao(QStringLiteral("1 - ExecutaFrenteRetaguarda"));
            reached = 1;
            trace.ModoDepuracao(QStringLiteral("2 - ProcessaCupom"));
            reached = 2;
        });
        QVERIFY(waitUntil([&] { return trace.aguardandoAvanco(); }));
        // Gives an engine that was wrongly let through time to move on; without the pause the
        // check below could pass merely by being early.
        QThread::msleep(100);
        QCOMPARE(reached.load(), 0); // still held at the first point

        if (release == QLatin1String("avancar")) {
            trace.avancar();
            // Both conditions are needed. Just after the release the trace may still report the
            // first wait, and only reached == 1 shows that the wait seen is the second one.
            QVERIFY(waitUntil([&] { return reached.load() == 1 && trace.aguardandoAvanco(); }));
            QThread::msleep(100);
            QCOMPARE(reached.load(), 1); // held again at the second point
            trace.avancar();
        } else if (release == QLatin1String("passo")) {
            // Only the step switch goes off; the trace stays active, and the second point passes
            // without holding.
            trace.setModoDepuracao(true, false, false);
        } else {
            trace.setModoDepuracao(false, false, false);
        }
        QVERIFY(waitUntil([&] { return reached.load() == 2; }));
        engine.join();
        QVERIFY(!trace.aguardandoAvanco());
        // Holds for the third release too: the last point is kept even when debug mode was
        // switched off before it was reported.
        QCOMPARE(trace.ultModoDepuracao(), QStringLiteral("2 - ProcessaCupom"));
        QMutexLocker lock(&buttonMutex);
        // Each wait reports true when it begins and false when it ends. Pressing the button goes
        // through two waits, so two pairs; the other releases end stepping at the first wait, and
        // the second point reports nothing.
        if (release == QLatin1String("avancar"))
            QCOMPARE(buttonStates, QList<bool>({true, false, true, false}));
        else
            QCOMPARE(buttonStates, QList<bool>({true, false}));
    }

    // "Avançar" pressed while nothing waits does not let the next point through: each point starts by
    // forgetting earlier presses.
    void earlyAvancarIsForgotten() {
        // Without a view there is no memo to write to, yet the point must still hold the thread.
        DebugTrace trace(nullptr);
        trace.setModoDepuracao(true, false, true);
        // Pressed before the engine thread exists, so it is certain to come ahead of the point.
        trace.avancar();
        std::atomic<bool> done{false};
        std::thread engine([&] {
            trace.ModoDepuracao(QStringLiteral("9 - AtualizaFlagCupom"));
            done = true;
        });
        QVERIFY(waitUntil([&] { return trace.aguardandoAvanco(); }));
        QThread::msleep(100);
        QVERIFY(!done);
        trace.avancar();
        QVERIFY(waitUntil([&] { return done.load(); }));
        engine.join();
    }

    // A line is the time with milliseconds, the connection in brackets and the statement with its
    // own line breaks. A "Parâmetros:" line follows only when values are bound, and an "Erro:"
    // line only when the statement failed.
    void monitorLines_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no parameters") << QStringLiteral("SELECT 1 FROM RDB$DATABASE") << QVariantList() << true
                                       << QStringLiteral("14:05:09.042 [TAV_GST] SELECT 1 FROM RDB$DATABASE");
        // Values are matched to the placeholders in order of appearance. Text is quoted, dates are
        // written year first, and the invalid QVariant stands for NULL.
        QTest::newRow("named parameters of every kind")
            << QStringLiteral("INSERT INTO T (A, B, C, D, E)\nVALUES (:COD_LOJA, :DES_LOG, :DTA_MR, :DTA_LOG, :X)")
            << QVariantList{5, QStringLiteral("Abertura do VARNO."), QDate(2026, 3, 5),
                            QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9, 10)), QVariant()}
            << true
            << QStringLiteral("14:05:09.042 [TAV_GST] INSERT INTO T (A, B, C, D, E)\nVALUES (:COD_LOJA, :DES_LOG, "
                              ":DTA_MR, :DTA_LOG, :X)\nParâmetros: COD_LOJA=5, DES_LOG='Abertura do VARNO.', "
                              "DTA_MR=2026-03-05, DTA_LOG=2026-03-05 07:08:09.010, X=NULL");
        // Masking goes by the placeholder's name: DES_SENHA and Password_Hash are hidden, while
        // COD beside them still shows 7.
        QTest::newRow("password placeholders masked")
            << QStringLiteral("UPDATE TAB_USUARIO SET DES_SENHA = :DES_SENHA, PWD = :Password_Hash WHERE COD = :COD")
            << QVariantList{QStringLiteral("segredo1"), QStringLiteral("segredo2"), 7} << true
            << QStringLiteral("14:05:09.042 [TAV_GST] UPDATE TAB_USUARIO SET DES_SENHA = :DES_SENHA, PWD = "
                              ":Password_Hash WHERE COD = :COD\nParâmetros: DES_SENHA=****, Password_Hash=****, COD=7");
        // Were ":30" taken for a placeholder, it would use up the only value and A would be left
        // without one.
        QTest::newRow("a colon inside a quoted text is no placeholder")
            << QStringLiteral("SELECT 'Hora: 10:30' FROM T WHERE A = :A") << QVariantList{1} << true
            << QStringLiteral("14:05:09.042 [TAV_GST] SELECT 'Hora: 10:30' FROM T WHERE A = :A\nParâmetros: A=1");
        // Question marks give no name to judge by, so one password column in the statement hides
        // every value, the harmless 7 included.
        QTest::newRow("positional values of a password statement masked")
            << QStringLiteral("UPDATE TAB_USUARIO SET DES_SENHA = ? WHERE COD = ?")
            << QVariantList{QStringLiteral("segredo"), 7} << true
            << QStringLiteral("14:05:09.042 [TAV_GST] UPDATE TAB_USUARIO SET DES_SENHA = ? WHERE COD = ?\n"
                              "Parâmetros: 1=****, 2=****");
        QTest::newRow("positional values shown otherwise")
            << QStringLiteral("SELECT * FROM TAB_LOJA WHERE COD_LOJA = ?") << QVariantList{3} << true
            << QStringLiteral("14:05:09.042 [TAV_GST] SELECT * FROM TAB_LOJA WHERE COD_LOJA = ?\nParâmetros: 1=3");
        QTest::newRow("failed statement")
            << QStringLiteral("SELECT NADA FROM X") << QVariantList() << false
            << QStringLiteral("14:05:09.042 [TAV_GST] SELECT NADA FROM X\nErro: Table unknown X");
    }
    void monitorLines() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        DbConnection::StatementEvent ev;
        ev.connectionName = QStringLiteral("TAV_GST");
        ev.sql = sql;
        ev.boundValues = values;
        ev.ok = ok;
        if (!ok)
            ev.error = QStringLiteral("Table unknown X");
        // The time is passed in, not read from the clock, so the whole line can be compared; 42 ms
        // must come out padded, as .042.
        const QString line = DebugTrace::linhaMonitor(ev, QDateTime(QDate(2026, 3, 5), QTime(14, 5, 9, 42)));
        QCOMPARE(line, expected);
        // Every password value in the table contains this word, so a row whose expected text was
        // itself written with a password in it would still fail.
        QVERIFY(!line.contains(QStringLiteral("segredo")));
    }
};

QTEST_GUILESS_MAIN(TestDebugTrace)
#include "TestDebugTrace.moc"
