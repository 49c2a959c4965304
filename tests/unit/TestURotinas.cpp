#include "util/URotinasUtilitariasSistema.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <atomic>

class TestURotinas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void isDate_data();
    void isDate();
    void ipIsFourDottedNumbersOrEmpty();
    void ipTowardTheErpIsNotLoopback_data();
    void ipTowardTheErpIsNotLoopback();
    void machineAndUserNames();
    void limpaMemoriaRunsPendingEvents();
    void limpaMemoriaOffTheMainThreadLeavesTheQueue();
    void atribuiValorNil();
};

void TestURotinas::initTestCase() {
    // The integrator runs under the Brazilian locale; the short date is dd/MM/yyyy there.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

// clang-format off
void TestURotinas::isDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("full date") << "15/03/2024" << true;
    QTest::newRow("single-digit day and month") << "5/3/2024" << true;
    QTest::newRow("leap day") << "29/02/2024" << true;
    QTest::newRow("surrounding blanks") << " 15/03/2024 " << true;
    QTest::newRow("no leap day in 2023") << "29/02/2023" << false;
    QTest::newRow("31 april") << "31/04/2024" << false;
    QTest::newRow("month 13") << "15/13/2024" << false;
    QTest::newRow("half-typed, no year") << "15/03/" << false;
    QTest::newRow("half-typed in the mask") << "15/0_/____" << false;
    QTest::newRow("empty mask") << "  /  /    " << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("two-digit year") << "15/03/24" << false;
    QTest::newRow("iso order") << "2024-03-15" << false;
    // Read day first, this has month 15 and is refused; the parts are not swapped to make it fit.
    QTest::newRow("american order") << "03/15/2024" << false;
    QTest::newRow("words") << "ontem" << false;
}
// clang-format on

void TestURotinas::isDate() {
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(tbStrIsDate(text), expected);
}

void TestURotinas::ipIsFourDottedNumbersOrEmpty() {
    const QString ip = GetIP();
    // An empty address is a permitted result, so the test is skipped here and not failed.
    if (ip.isEmpty())
        QSKIP("this machine's name does not resolve to an IPv4 address");
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch match = dotted.match(ip);
    QVERIFY2(match.hasMatch(), qPrintable(ip));
    // The pattern alone would accept 999, so each number is also checked against 255. Capture 0 is
    // the whole match, hence the start at 1.
    for (int part = 1; part <= 4; ++part)
        QVERIFY2(match.captured(part).toInt() <= 255, qPrintable(ip));
}

// The address that tells this machine apart: never a loopback one while the machine has a network, wherever
// the ERP is (this machine, a host with a port, a name that does not resolve).
void TestURotinas::ipTowardTheErpIsNotLoopback_data() {
    QTest::addColumn<QString>("servidor");
    QTest::newRow("ERP on this machine") << QStringLiteral("127.0.0.1");
    QTest::newRow("localhost with a port") << QStringLiteral("localhost/3050");
    QTest::newRow("unknown name") << QStringLiteral("nao-existe.invalid");
}
void TestURotinas::ipTowardTheErpIsNotLoopback() {
    QFETCH(QString, servidor);
    QFile rotas(QStringLiteral("/proc/net/route"));
    if (!rotas.open(QIODevice::ReadOnly) || !rotas.readAll().contains("\t00000000\t"))
        QSKIP("this machine has no default route");
    const QString ip = GetIPRumoA(servidor);
    static const QRegularExpression dotted(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    QVERIFY2(dotted.match(ip).hasMatch(), qPrintable(ip));
    QVERIFY2(!ip.startsWith(QLatin1String("127.")), qPrintable(ip));
}

void TestURotinas::machineAndUserNames() {
    const QString computer = GetComputerNameFunc();
    QVERIFY(!computer.isEmpty());
    QVERIFY(computer.size() <= 255);

    const QString user = GetNetUserName();
    QVERIFY(!user.isEmpty());
    QVERIFY(user.size() <= 50);
    // A QString can hold a zero character and counts it in its size, so the length check above
    // would not notice one.
    QVERIFY2(!user.contains(QLatin1Char('\0')), "the terminator must not leak into the name");
}

void TestURotinas::limpaMemoriaRunsPendingEvents() {
    bool ran = false;
    // A queued call is posted even within the same thread, so it stays pending until events are
    // processed. That makes the flag false before ProcessoLimpaMemoria and true after it.
    QMetaObject::invokeMethod(
        qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    QVERIFY(!ran);
    ProcessoLimpaMemoria();
    QVERIFY(ran);
}

// The engine calls it in the middle of a run on its own thread, where a closing queued behind the run
// waits: that call must still be waiting when the housekeeping returns.
void TestURotinas::limpaMemoriaOffTheMainThreadLeavesTheQueue() {
    QThread worker;
    QObject engine;
    engine.moveToThread(&worker);
    worker.start();
    const auto stop = qScopeGuard([&worker] {
        worker.quit();
        worker.wait();
    });
    std::atomic<bool> queuedRan{false}, ranBeforeTheRunEnded{true};
    QMetaObject::invokeMethod(
        &engine,
        [&] {
            // The run in hand: a call queued behind it, then the housekeeping.
            QMetaObject::invokeMethod(
                &engine, [&] { queuedRan = true; }, Qt::QueuedConnection);
            ProcessoLimpaMemoria();
            ranBeforeTheRunEnded = queuedRan.load();
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(!ranBeforeTheRunEnded);
    QTRY_VERIFY(queuedRan.load()); // and it runs once the run has returned to the thread's loop
}

void TestURotinas::atribuiValorNil() {
    int value = 3;
    int* handle = &value;
    // The caller's own pointer becomes null, while the integer it pointed to keeps its value.
    AtribuiValorNil(handle);
    QCOMPARE(handle, nullptr);
    QCOMPARE(value, 3);
}

// The queued call above needs qApp, so a QCoreApplication is created, without any GUI.
QTEST_GUILESS_MAIN(TestURotinas)
#include "TestURotinas.moc"
