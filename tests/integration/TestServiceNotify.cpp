// The headless integrator under a service manager: the test plays the manager's side of the notify
// protocol (a datagram socket named by NOTIFY_SOCKET) and watches what a real run sends: READY once the
// program serves, a STATUS line after every run with what was posted, WATCHDOG pings that never leave the
// manager's timeout uncovered, and that stop while a run hangs. A socket that cannot be reached costs one
// line in the log and nothing else.

#include "SyncRig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct Message {
    qint64 ms; // since the listener was opened
    QByteArray text;
};

// The manager's end: a bound datagram socket whose messages are collected with their arrival time. A path
// that does not fit sockaddr_un or a failed bind leaves it closed, with the reason in error().
class NotifyListener {
public:
    explicit NotifyListener(const QString& path) : m_path(path) {
        const QByteArray p = QFile::encodeName(path);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (size_t(p.size()) >= sizeof(addr.sun_path)) {
            m_error = QStringLiteral("socket path of %1 bytes, more than the %2 that sockaddr_un holds: %3")
                          .arg(p.size())
                          .arg(sizeof(addr.sun_path) - 1)
                          .arg(path);
            return;
        }
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            m_error = QStringLiteral("socket: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        QFile::remove(path);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            m_error = QStringLiteral("bind %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_clock.start();
    }
    ~NotifyListener() {
        if (m_fd >= 0) {
            ::close(m_fd);
            QFile::remove(m_path);
        }
    }
    bool ok() const { return m_fd >= 0; }
    QString error() const { return m_error; }

    // Collects what arrives within `ms`.
    void collect(int ms) {
        QElapsedTimer t;
        t.start();
        for (qint64 left = ms; left > 0; left = ms - t.elapsed()) {
            pollfd pfd{m_fd, POLLIN, 0};
            if (::poll(&pfd, 1, int(qMin<qint64>(left, 100))) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::recv(m_fd, buf, sizeof(buf), MSG_DONTWAIT);
            if (n > 0)
                messages << Message{m_clock.elapsed(), QByteArray(buf, int(n))};
        }
    }
    // Collects until a message holding `text` has arrived or `ms` have passed.
    bool waitFor(const QByteArray& text, int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            collect(100);
            for (const Message& m : std::as_const(messages))
                if (m.text.contains(text))
                    return true;
        }
        return false;
    }
    QList<qint64> times(const QByteArray& line) const {
        QList<qint64> out;
        for (const Message& m : messages)
            if (m.text.split('\n').contains(line))
                out << m.ms;
        return out;
    }
    QStringList statusLines() const {
        QStringList out;
        for (const Message& m : messages)
            for (const QByteArray& l : m.text.split('\n'))
                if (l.startsWith("STATUS="))
                    out << QString::fromUtf8(l.mid(7));
        return out;
    }

    QList<Message> messages;

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
    QElapsedTimer m_clock;
};

// Longest pause between two pings after the first, and from READY to the first.
qint64 longestGap(qint64 ready, const QList<qint64>& pings) {
    qint64 gap = 0, before = ready;
    for (qint64 t : pings) {
        gap = qMax(gap, t - before);
        before = t;
    }
    return gap;
}

} // namespace

class TestServiceNotify : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SyncRig m_rig; // the databases and KORVA.XML; the program opens its own connections
    QString& m_erpFile = m_rig.erpFile;
    QString& m_folder = m_rig.korvaFolder;
    qint64 m_lancados = 0; // the last count of posted coupons of readyStatusAndWatchdog

    // The socket lives in a short folder of its own under /tmp: a socket's path holds at most 107 bytes, and
    // the test's temporary folder is inside the checkout, whose path can be of any length.
    QTemporaryDir m_sockets{QStringLiteral("/tmp/varno-notify-XXXXXX")};
    QString socketPath() const { return m_sockets.filePath(QStringLiteral("notify")); }

    QStringList args(const QStringList& extra) const {
        return QStringList{QStringLiteral("--headless"), QStringLiteral("--config"), m_folder,
                           QStringLiteral("--settings"), m_folder + QStringLiteral("/TAV_VARNO_SYNC.ini")} +
               extra;
    }

    void start(QProcess& p, const QStringList& extra, const QString& notifySocket, qint64 watchdogUsec,
               int holdRunMs = 0) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NOTIFY_SOCKET"), notifySocket);
        if (watchdogUsec > 0)
            env.insert(QStringLiteral("WATCHDOG_USEC"), QString::number(watchdogUsec));
        if (holdRunMs > 0)
            env.insert(QStringLiteral("VARNO_FAULT_HOLD_RUN_MS"), QString::number(holdRunMs));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(TestSupport::binDir() + QStringLiteral("/TAV_VARNO_SYNC"), args(extra));
    }

    static bool stop(QProcess& p) {
        if (!TestSupport::sendSignal(p.processId(), SIGTERM))
            return false; // no longer running
        return p.waitForFinished(120000);
    }

    // The integrator holds the embedded ERP file while it runs: counted after it ended.
    qint64 erpCount(const QString& sql) {
        qint64 n = -1;
        {
            QString error;
            QSqlDatabase db = TestSupport::openFirebird(QStringLiteral("notify_erp"), m_erpFile, false, &error);
            if (db.isOpen()) {
                QSqlQuery q(db);
                if (q.exec(sql) && q.next())
                    n = q.value(0).toLongLong();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("notify_erp"));
        return n;
    }

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        QVERIFY2(m_rig.novaFrente(&error), qPrintable(error));
        QVERIFY2(m_rig.preparaErp(&error), qPrintable(error));
        QVERIFY2(m_sockets.isValid(), qPrintable(m_sockets.errorString()));
        const QStringList dia{"--seed", "3",         "--stores", "1",      "--pdvs",
                              "1",      "--coupons", "12",       "--date", TestSupport::salesDayText()};
        QVERIFY2(m_rig.geraVendas(dia, &error), qPrintable(error));
        QVERIFY2(TestSupport::startDayForGood(m_erpFile, &error), qPrintable(error));
        // The resident runs are about the notify protocol, not about the programmed closing time.
        QVERIFY2(TestSupport::writeSettingsWithoutClosingTime(m_folder + QStringLiteral("/TAV_VARNO_SYNC.ini"), &error),
                 qPrintable(error));
    }

    // A whole service life: READY, a STATUS after every run until the day is posted, pings that never leave
    // a whole watchdog timeout uncovered, STOPPING at SIGTERM.
    void readyStatusAndWatchdog() {
        NotifyListener manager(socketPath());
        QVERIFY2(manager.ok(), qPrintable(manager.error()));
        const qint64 watchdogUsec = 8000000; // pings every 4 s while waiting, and after every run
        QProcess p;
        start(p, {QStringLiteral("--interval"), QStringLiteral("1")}, socketPath(), watchdogUsec);
        QVERIFY(p.waitForStarted());
        QVERIFY2(manager.waitFor("READY=1", 120000), p.readAll().constData());
        // Runs until one finds nothing left, then three ping intervals of waiting.
        QRegularExpression drained(QStringLiteral("^STATUS=\\d+ cupons lançados, 0 pendentes, último ciclo "));
        QElapsedTimer t;
        t.start();
        auto drainedSeen = [&] {
            for (const Message& m : std::as_const(manager.messages))
                if (drained.match(QString::fromUtf8(m.text)).hasMatch())
                    return true;
            return false;
        };
        while (!drainedSeen() && t.elapsed() < 180000)
            manager.collect(500);
        QVERIFY2(drainedSeen(), p.readAll().constData());
        manager.collect(6500);
        QVERIFY(stop(p));
        manager.collect(500);
        const QByteArray output = p.readAll();
        QCOMPARE(p.exitCode(), 0);

        const QList<qint64> ready = manager.times("READY=1");
        QCOMPARE(ready.size(), 1);
        QVERIFY2(manager.messages.first().text.contains("READY=1"), manager.messages.first().text.constData());
        const QList<qint64> pings = manager.times("WATCHDOG=1");
        QVERIFY2(pings.size() >= 4, QByteArray::number(pings.size()).constData());
        QVERIFY2(longestGap(ready.first(), pings) < watchdogUsec / 1000,
                 QByteArray::number(longestGap(ready.first(), pings)).constData());
        QCOMPARE(manager.times("STOPPING=1").size(), 1);

        // Every STATUS after the first run has the line's form; the counts only grow and end at what the ERP
        // registered.
        const QRegularExpression form(
            QStringLiteral("^(\\d+) cupons lançados, (\\d+)\\+? pendentes, último ciclo \\d\\d:\\d\\d:\\d\\d$"));
        const QStringList status = manager.statusLines().mid(1);
        QVERIFY(status.size() >= 2);
        qint64 lancados = 0;
        for (const QString& s : status) {
            const QRegularExpressionMatch m = form.match(s);
            QVERIFY2(m.hasMatch(), qPrintable(s));
            QVERIFY(m.captured(1).toLongLong() >= lancados);
            lancados = m.captured(1).toLongLong();
        }
        QVERIFY(lancados > 0);
        m_lancados = lancados;
        QVERIFY2(!output.contains("NOTIFY_SOCKET"), output.constData());
    }

    // A run that hangs (the fault point holds every run 10 s) stops the pings for longer than the watchdog
    // timeout; they resume when it ends.
    void heldRunStopsThePings() {
        NotifyListener manager(socketPath());
        QVERIFY2(manager.ok(), qPrintable(manager.error()));
        const qint64 watchdogUsec = 3000000;
        QProcess p;
        start(p, {QStringLiteral("--interval"), QStringLiteral("1")}, socketPath(), watchdogUsec, 10000);
        QVERIFY(p.waitForStarted());
        QVERIFY2(manager.waitFor("READY=1", 120000), p.readAll().constData());
        manager.collect(14000);
        QVERIFY(stop(p));
        manager.collect(500);
        const QList<qint64> ready = manager.times("READY=1");
        QCOMPARE(ready.size(), 1);
        const QList<qint64> pings = manager.times("WATCHDOG=1");
        QVERIFY2(!pings.isEmpty(), "no ping after the held run");
        QVERIFY2(longestGap(ready.first(), pings) >= 9000,
                 QByteArray::number(longestGap(ready.first(), pings)).constData());
        QVERIFY(longestGap(ready.first(), pings) > watchdogUsec / 1000);
    }

    // The start-up fails before the program serves: no READY.
    void noReadyWithoutConnections() {
        NotifyListener manager(socketPath());
        QVERIFY2(manager.ok(), qPrintable(manager.error()));
        QProcess p;
        start(p, {QStringLiteral("--once"), QStringLiteral("--config"), m_dir.filePath(QStringLiteral("vazia"))},
              socketPath(), 4000000);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        manager.collect(200);
        QCOMPARE(manager.times("READY=1").size(), 0);
    }

    // A socket that is missing or refuses: the run goes on and ends normally, with one line about it.
    void unreachableSocketIsOneLine_data() {
        QTest::addColumn<QString>("socket");
        QTest::newRow("missing path") << m_sockets.filePath(QStringLiteral("nao-existe/notify"));
        QTest::newRow("not a socket") << m_folder + QStringLiteral("/KORVA.XML");
        QTest::newRow("relative path") << QStringLiteral("notify-relativo");
    }
    void unreachableSocketIsOneLine() {
        QFETCH(QString, socket);
        QProcess p;
        start(p, {QStringLiteral("--once")}, socket, 2000000);
        QVERIFY(p.waitForFinished(120000));
        const QString output = QString::fromUtf8(p.readAll());
        QVERIFY2(p.exitCode() == 0, qPrintable(output));
        QCOMPARE(output.count(QStringLiteral("NOTIFY_SOCKET=")), 1);
        QVERIFY2(output.contains(QStringLiteral("Varno Sync encerrado.")), qPrintable(output));
    }

    // The coupons the status line counted as posted are the ones the ERP registered. Last: the test's own
    // look at the embedded ERP file keeps it from the program for a while.
    void statusCountsWhatTheErpRegistered() {
        QVERIFY(m_lancados > 0);
        QCOMPARE(m_lancados, erpCount(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM")));
    }
};

QTEST_GUILESS_MAIN(TestServiceNotify)
#include "TestServiceNotify.moc"
