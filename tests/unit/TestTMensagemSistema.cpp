/*
 * Checks the message box functions in two ways: through a replaceable handler that captures the
 * call without showing anything, and through real QMessageBox windows answered by a timer. The
 * handler is state shared by all callers, so cleanup() removes it after each run and the real-box
 * cases start without one. Those cases must arm answerNextBox before asking for the box, because
 * the call returns only once a button has been pressed. The answer then comes back as one of the
 * Id values, and the recorded SeenBox shows what was on screen.
 */
#include "ui/TMensagemSistema.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// Holds copies taken while the box is open, because the test compares them after the call has
// returned and the box is no longer there to ask.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Waits for the modal box, records what it shows and presses the given button.
void answerNextBox(QMessageBox::StandardButton press, SeenBox* seen) {
    // A zero timer fires as soon as an event loop runs, including the nested one of a modal box.
    // That lets this code act while the caller is still blocked. The pointer is kept until then,
    // so the SeenBox must outlive the answer.
    QTimer::singleShot(0, [press, seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The cast gives null both when no modal window is open and when the open one is not a
        // message box; either way the timer is armed again.
        if (box == nullptr) {
            answerNextBox(press, seen); // not shown yet
            return;
        }
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        seen->defaultButton = box->standardButton(box->defaultButton());
        // The click must come last: it ends the dialog and lets the waiting call return.
        box->button(press)->click();
    });
}

} // namespace

class TestTMensagemSistema : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void handlerReceivesBox_data();
    void handlerReceivesBox();
    void setHandlerReturnsPrevious();
    void realBoxShowsAndReturnsPressedButton_data();
    void realBoxShowsAndReturnsPressedButton();
    void boxFromWorkerThreadShowsOnGuiThread();
    void defaultButton_data();
    void defaultButton();
};

void TestTMensagemSistema::cleanup() {
    // The handlers set below capture local variables by reference. One left installed would refer
    // to variables that are gone, and would also keep later real boxes from appearing.
    TMensagemSistema::setHandler({});
}

// clang-format off
void TestTMensagemSistema::handlerReceivesBox_data() {
    QTest::addColumn<int>("kind"); // 0 Alerta, 1 Informação, 2 Mensagem
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<int>("expectedFlags");

    QTest::newRow("alerta") << 0 << "Alerta" << int(TMensagemSistema::IconWarning);
    QTest::newRow("informacao") << 1 << QString::fromUtf8("Informação") << int(TMensagemSistema::IconInformation);
    QTest::newRow("question") << 2 << "Reprocessamento"
                              << int(TMensagemSistema::YesNo | TMensagemSistema::IconQuestion);
}
// clang-format on

void TestTMensagemSistema::handlerReceivesBox() {
    QFETCH(int, kind);
    QFETCH(QString, expectedTitle);
    QFETCH(int, expectedFlags);

    QString title;
    QString text;
    // Starting at -1 means that a handler that was never called cannot pass the flags comparison.
    int flags = -1;
    TMensagemSistema::setHandler([&](const QString& t, const QString& m, int f) {
        title = t;
        text = m;
        flags = f;
        // An alert offers just OK, so IdNo could not come from its buttons. Getting it back proves
        // that the handler's return value is passed through untouched.
        return int(TMensagemSistema::IdNo);
    });

    const QString message = QString::fromUtf8("Data de fechamento já passou.");
    int answer = 0;
    switch (kind) {
    case 0:
        answer = TMensagemSistema::MensagemAlerta(message);
        break;
    case 1:
        answer = TMensagemSistema::MensagemInformacao(message);
        break;
    default:
        answer = TMensagemSistema::Mensagem(expectedTitle, message, expectedFlags);
        break;
    }

    QCOMPARE(title, expectedTitle);
    QCOMPARE(text, message);
    QCOMPARE(flags, expectedFlags);
    QCOMPARE(answer, int(TMensagemSistema::IdNo));
    // With a handler installed no window may open; one would block an unattended run.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestTMensagemSistema::setHandlerReturnsPrevious() {
    int calls = 0;
    TMensagemSistema::setHandler([&](const QString&, const QString&, int) {
        ++calls;
        return int(TMensagemSistema::IdOk);
    });
    // The counting handler comes back from this call. It must stay silent while its replacement is
    // active, hence zero calls below, and work again once it is put back, hence one.
    TMensagemSistema::Handler previous = TMensagemSistema::setHandler(
        [](const QString&, const QString&, int) { return int(TMensagemSistema::IdCancel); });
    QCOMPARE(TMensagemSistema::MensagemAlerta(QStringLiteral("x")), int(TMensagemSistema::IdCancel));
    QCOMPARE(calls, 0);

    TMensagemSistema::setHandler(previous);
    QCOMPARE(TMensagemSistema::MensagemAlerta(QStringLiteral("x")), int(TMensagemSistema::IdOk));
    QCOMPARE(calls, 1);
}

// clang-format off
void TestTMensagemSistema::realBoxShowsAndReturnsPressedButton_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("expectedIcon");
    QTest::addColumn<int>("expectedButtons");
    QTest::addColumn<int>("expectedDefault");
    QTest::addColumn<int>("expectedAnswer");

    using M = TMensagemSistema;
    using B = QMessageBox;
    // The columns are declared as int and Qt Test insists on the exact type, so enum values are
    // cast. The flags name no button set here, and the box then offers OK alone.
    QTest::newRow("warning ok") << int(M::IconWarning) << int(B::Ok) << int(B::Warning) << int(B::Ok) << int(B::Ok)
                                << int(M::IdOk);
    QTest::newRow("question no") << int(M::YesNo | M::IconQuestion) << int(B::No) << int(B::Question)
                                 << int(B::Yes | B::No) << int(B::Yes) << int(M::IdNo);
    // The second of Yes, No and Cancel is No, yet Cancel is pressed. As the two differ, the answer
    // is shown to follow the click and not the default.
    QTest::newRow("default second, cancel") << int(M::YesNoCancel | M::IconError | M::DefaultButton2)
                                            << int(B::Cancel) << int(B::Critical) << int(B::Yes | B::No | B::Cancel)
                                            << int(B::No) << int(M::IdCancel);
    QTest::newRow("retry") << int(M::RetryCancel | M::IconInformation) << int(B::Retry) << int(B::Information)
                           << int(B::Retry | B::Cancel) << int(B::Retry) << int(M::IdRetry);
}
// clang-format on

void TestTMensagemSistema::realBoxShowsAndReturnsPressedButton() {
    QFETCH(int, flags);
    QFETCH(int, press);
    QFETCH(int, expectedIcon);
    QFETCH(int, expectedButtons);
    QFETCH(int, expectedDefault);
    QFETCH(int, expectedAnswer);

    SeenBox seen;
    answerNextBox(QMessageBox::StandardButton(press), &seen);
    const int answer = TMensagemSistema::Mensagem(QStringLiteral("Varno Sync"), QStringLiteral("Continuar?"), flags);

    QCOMPARE(answer, expectedAnswer);
    QCOMPARE(seen.title, QStringLiteral("Varno Sync"));
    QCOMPARE(seen.text, QStringLiteral("Continuar?"));
    QCOMPARE(int(seen.icon), expectedIcon);
    QCOMPARE(int(seen.buttons), expectedButtons);
    QCOMPARE(int(seen.defaultButton), expectedDefault);
}

void TestTMensagemSistema::boxFromWorkerThreadShowsOnGuiThread() {
    SeenBox seen;
    // Armed on the GUI thread, since that is where the box asked for by the worker has to appear.
    answerNextBox(QMessageBox::Ok, &seen);

    // Written by the worker and read by the test thread, hence atomic.
    std::atomic<int> answer{0};
    QThread* worker =
        QThread::create([&answer] { answer = TMensagemSistema::MensagemAlerta(QStringLiteral("do worker")); });
    worker->start();
    // The macro keeps processing events while it polls. A plain wait() on the worker would block
    // the GUI thread, so the box could neither show nor be answered, and the worker would never
    // finish.
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 10000);
    // Deleting a QThread that is still running aborts the program, so this comes after the check
    // that it has finished.
    delete worker;

    QCOMPARE(answer.load(), int(TMensagemSistema::IdOk));
    QCOMPARE(seen.title, QStringLiteral("Alerta"));
    QCOMPARE(seen.text, QStringLiteral("do worker"));
}

// clang-format off
void TestTMensagemSistema::defaultButton_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("expected");
    using M = TMensagemSistema;
    QTest::newRow("ok") << int(M::Ok) << int(M::IdOk);
    QTest::newRow("yes/no") << int(M::YesNo | M::IconQuestion) << int(M::IdYes);
    QTest::newRow("yes/no second") << int(M::YesNo | M::DefaultButton2) << int(M::IdNo);
    QTest::newRow("abort/retry/ignore third") << int(M::AbortRetryIgnore | M::DefaultButton3) << int(M::IdIgnore);
    // OK and Cancel are two buttons, so a third does not exist and the first, OK, is taken.
    QTest::newRow("third of two falls back to first") << int(M::OkCancel | M::DefaultButton3) << int(M::IdOk);
}
// clang-format on

void TestTMensagemSistema::defaultButton() {
    QFETCH(int, flags);
    QFETCH(int, expected);
    QCOMPARE(TMensagemSistema::defaultButton(flags), expected);
}

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestTMensagemSistema)
#include "TestTMensagemSistema.moc"
