// A closing signal during the start-up waits for its end and then closes once; after the start-up every
// signal closes at once. Real signals, raised in this process and delivered through its event loop.

#include "process/ClosingAfterStartup.h"
#include "process/ClosingSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

class TestClosingAfterStartup : public QObject {
    Q_OBJECT

    ClosingSignals* m_sinais = nullptr;

    // Raises the signal and waits until the event loop has reported it.
    void entrega(int sinal) {
        QSignalSpy recebido(m_sinais, &ClosingSignals::closingRequested);
        QVERIFY(::raise(sinal) == 0);
        QVERIFY(recebido.wait(5000));
    }

private slots:
    void initTestCase() {
        m_sinais = new ClosingSignals(this);
        QVERIFY(ClosingSignals::active());
    }

    void heldUntilTheStartupSucceeds_data() {
        QTest::addColumn<int>("duranteInicio");
        QTest::addColumn<int>("depois");
        QTest::addColumn<int>("fechamentos"); // closing starts, in the end

        QTest::newRow("none") << 0 << 0 << 0;
        QTest::newRow("one during start-up") << 1 << 0 << 1;
        QTest::newRow("three during start-up close once") << 3 << 0 << 1;
        QTest::newRow("only after start-up") << 0 << 2 << 2;
        QTest::newRow("during and after") << 2 << 1 << 2;
    }

    void heldUntilTheStartupSucceeds() {
        QFETCH(int, duranteInicio);
        QFETCH(int, depois);
        QFETCH(int, fechamentos);

        int fechou = 0, avisou = 0;
        ClosingAfterStartup fechamento(
            *m_sinais, [&] { ++fechou; }, [&] { ++avisou; });
        for (int i = 0; i < duranteInicio; ++i)
            entrega(i % 2 ? SIGINT : SIGTERM);
        QCOMPARE(fechou, 0);
        QCOMPARE(avisou, duranteInicio > 0 ? 1 : 0);

        QCOMPARE(fechamento.startupSucceeded(), duranteInicio > 0);
        for (int i = 0; i < depois; ++i)
            entrega(SIGTERM);
        QCOMPARE(fechou, fechamentos);
        QCOMPARE(avisou, duranteInicio > 0 ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestClosingAfterStartup)
#include "TestClosingAfterStartup.moc"
