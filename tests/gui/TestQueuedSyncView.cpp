// The engine's view of the window: calls from the engine thread reach the window's controls on the UI
// thread without holding the engine up, and message boxes make the engine wait for the answer.

#include "FindControl.h"
#include "shell/QueuedSyncView.h"
#include "shell/TFrmPrincipal.h"
#include "ui/TMensagemSistema.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "shell/ToggleSwitch.h"

#include <atomic>

class TestQueuedSyncView : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    template <typename F> static void onWorker(F f) {
        QThread* t = QThread::create(f);
        t->start();
        while (!t->wait(10))
            QCoreApplication::processEvents();
        delete t;
    }

private slots:
    void cleanup() { TMensagemSistema::setHandler({}); }

    void statusFromEngineThreadIsQueued() {
        TFrmPrincipal w(m_dir.filePath(QStringLiteral("x.ini")));
        QueuedSyncView view(&w);
        std::atomic<bool> labelSetBeforeReturn{false};
        QThread* t = QThread::create([&] {
            view.setInformacoes(QStringLiteral("Lendo cupons"));
            view.setLegendaProgresso(QStringLiteral("Cupom %v de %m"));
            view.setProgresso(30, 60);
            view.setIniDiaVisivel(true);
            view.setOnlineSwitchEnabled(false);
            view.debugLine(QStringLiteral("linha 1"));
            view.processEvents(); // nothing to do off the UI thread, and it must not hang
            // The UI thread is parked in wait() below: had the calls blocked, we would not get here.
            labelSetBeforeReturn = !ctl<QLabel>(&w, "lblInformacoes")->text().isEmpty();
        });
        t->start();
        QVERIFY(t->wait(5000));
        delete t;
        QVERIFY(!labelSetBeforeReturn);
        QCOMPARE(ctl<QLabel>(&w, "lblInformacoes")->text(), QString()); // still queued
        QCoreApplication::processEvents();
        QCOMPARE(ctl<QLabel>(&w, "lblInformacoes")->text(), QStringLiteral("Lendo cupons"));
        QCOMPARE(ctl<QProgressBar>(&w, "ProgressBar1")->maximum(), 60);
        QCOMPARE(ctl<QProgressBar>(&w, "ProgressBar1")->value(), 30);
        QCOMPARE(ctl<QProgressBar>(&w, "ProgressBar1")->text(), QStringLiteral("Cupom 30 de 60"));
        QVERIFY(!ctl<QLabel>(&w, "lblIniDia")->isHidden());
        QVERIFY(!ctl<ToggleSwitch>(&w, "tsOnline")->isEnabled());
        QCOMPARE(ctl<QPlainTextEdit>(&w, "memoDepuracao")->toPlainText(), QStringLiteral("linha 1"));
    }

    void callsOnUiThreadActAtOnce() {
        TFrmPrincipal w(m_dir.filePath(QStringLiteral("x.ini")));
        QueuedSyncView view(&w);
        view.setInformacoes(QStringLiteral("agora"));
        QCOMPARE(ctl<QLabel>(&w, "lblInformacoes")->text(), QStringLiteral("agora"));
    }

    void boxes_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::newRow("alerta") << 0 << QStringLiteral("Alerta") << int(TMensagemSistema::IconWarning);
        QTest::newRow("erro") << 1 << QStringLiteral("Erro") << int(TMensagemSistema::IconError);
        QTest::newRow("informação") << 2 << QStringLiteral("Informação") << int(TMensagemSistema::IconInformation);
    }
    void boxes() {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(int, icon);
        TFrmPrincipal w(m_dir.filePath(QStringLiteral("x.ini")));
        QueuedSyncView view(&w);
        QThread* uiThread = QThread::currentThread();
        QString seenTitle, seenText;
        int seenFlags = -1;
        bool onUi = false;
        std::atomic<bool> answered{false};
        TMensagemSistema::setHandler([&](const QString& t, const QString& m, int f) {
            seenTitle = t;
            seenText = m;
            seenFlags = f;
            onUi = QThread::currentThread() == uiThread;
            answered = true;
            return int(TMensagemSistema::IdOk);
        });
        bool answeredWhenReturned = false;
        onWorker([&] {
            const QString text = QStringLiteral("Data de fechamento atingida");
            if (kind == 0)
                view.mensagemAlerta(text);
            else if (kind == 1)
                view.mensagemErro(text);
            else
                view.mensagemInformacao(text);
            answeredWhenReturned = answered;
        });
        QVERIFY(answeredWhenReturned); // the engine waited for the box
        QVERIFY(onUi);
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenText, QStringLiteral("Data de fechamento atingida"));
        QCOMPARE(seenFlags & TMensagemSistema::IconMask, icon);
    }

    // A status line still queued when the window goes away is dropped, not delivered to a dead window.
    void windowGoneDropsQueuedCalls() {
        auto* w = new TFrmPrincipal(m_dir.filePath(QStringLiteral("x.ini")));
        QueuedSyncView view(w);
        QThread* t = QThread::create([&] { view.setInformacoes(QStringLiteral("tarde demais")); });
        t->start();
        QVERIFY(t->wait(5000));
        delete t;
        delete w;
        QCoreApplication::processEvents();
        view.setInformacoes(QStringLiteral("sem janela")); // no window at all: ignored
    }

    // Closing the session while the engine waits for a question: the UI thread waits for the engine thread
    // without running events, so the question is abandoned with its default answer instead of hanging.
    void closingAbandonsPendingBox() {
        TFrmPrincipal w(m_dir.filePath(QStringLiteral("x.ini")));
        QueuedSyncView view(&w);
        int mostradas = 0;
        TMensagemSistema::setHandler([&](const QString&, const QString&, int) {
            ++mostradas;
            return int(TMensagemSistema::IdOk);
        });
        std::atomic<int> resposta{-1};
        QThread* t = QThread::create(
            [&] { resposta = view.confirma(QStringLiteral("Confirmação"), QStringLiteral("Continuar?")) ? 1 : 0; });
        t->start();
        QTest::qSleep(300); // the question is queued; this thread runs no events
        view.encerrar();
        QVERIFY(t->wait(5000));
        delete t;
        QCOMPARE(resposta.load(), 0);      // OK/Cancel defaults to Cancel
        QCoreApplication::processEvents(); // the queued question is dropped, not shown late
        QCOMPARE(mostradas, 0);
    }
};

QTEST_MAIN(TestQueuedSyncView)
#include "TestQueuedSyncView.moc"
