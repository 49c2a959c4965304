/*
 * Answers a message described by a flag word. Mensagem() turns first to the installed handler,
 * then, without a QApplication, to the log, and otherwise to execBox() on the GUI thread. Both
 * execBox() and defaultButton() take their choice from buttonsOf() and defaultIndex(), so the
 * default returned without a box is the one the real box would preselect.
 */
#include "ui/TMensagemSistema.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcMensagem, "varno.mensagem")

QMutex handlerMutex;
// Shared by all threads; read and replaced only under handlerMutex.
TMensagemSistema::Handler currentHandler;

struct ButtonMapping {
    QMessageBox::StandardButton standard;
    int id;
};

std::vector<ButtonMapping> buttonsOf(int flags) {
    using B = QMessageBox;
    using T = TMensagemSistema;
    // The low four bits hold one number, not separate switches, so they are compared whole: YesNo
    // with IconQuestion is 0x24 and masks to 0x04. Ok and unknown values such as 0x06 get the
    // single OK button, so the list is never empty.
    switch (flags & T::ButtonsMask) {
    case T::OkCancel:
        return {{B::Ok, T::IdOk}, {B::Cancel, T::IdCancel}};
    case T::AbortRetryIgnore:
        return {{B::Abort, T::IdAbort}, {B::Retry, T::IdRetry}, {B::Ignore, T::IdIgnore}};
    case T::YesNoCancel:
        return {{B::Yes, T::IdYes}, {B::No, T::IdNo}, {B::Cancel, T::IdCancel}};
    case T::YesNo:
        return {{B::Yes, T::IdYes}, {B::No, T::IdNo}};
    case T::RetryCancel:
        return {{B::Retry, T::IdRetry}, {B::Cancel, T::IdCancel}};
    default:
        return {{B::Ok, T::IdOk}};
    }
}

size_t defaultIndex(int flags, size_t buttonCount) {
    size_t index = 0;
    if ((flags & TMensagemSistema::DefaultButtonMask) == TMensagemSistema::DefaultButton2)
        index = 1;
    else if ((flags & TMensagemSistema::DefaultButtonMask) == TMensagemSistema::DefaultButton3)
        index = 2;
    // A default beyond the set falls back to the first button: YesNo with DefaultButton3 gives
    // index 2 of 2 buttons, hence 0, which is Yes.
    return index < buttonCount ? index : 0;
}

QMessageBox::Icon iconOf(int flags) {
    switch (flags & TMensagemSistema::IconMask) {
    case TMensagemSistema::IconError:
        return QMessageBox::Critical;
    case TMensagemSistema::IconQuestion:
        return QMessageBox::Question;
    case TMensagemSistema::IconWarning:
        return QMessageBox::Warning;
    case TMensagemSistema::IconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int execBox(const QString& title, const QString& text, int flags) {
    const std::vector<ButtonMapping> buttons = buttonsOf(flags);
    QMessageBox::StandardButtons standardButtons;
    for (const ButtonMapping& b : buttons)
        standardButtons |= b.standard;

    QMessageBox box(iconOf(flags), title, text, standardButtons, QApplication::activeWindow());
    box.setDefaultButton(buttons.at(defaultIndex(flags, buttons.size())).standard);
    box.exec();

    // NoButton when nothing was clicked; it matches no entry, and the answer after the loop
    // applies.
    const auto clicked = box.standardButton(box.clickedButton());
    for (const ButtonMapping& b : buttons) {
        if (b.standard == clicked)
            return b.id;
    }
    // Closed without a button (Escape on a box that has no Cancel): the answer Windows gives.
    return buttons.size() == 1 ? buttons.front().id : TMensagemSistema::IdCancel;
}

} // namespace

TMensagemSistema::Handler TMensagemSistema::setHandler(Handler handler) {
    QMutexLocker lock(&handlerMutex);
    Handler previous = std::move(currentHandler);
    currentHandler = std::move(handler);
    return previous;
}

int TMensagemSistema::defaultButton(int aFlags) {
    const std::vector<ButtonMapping> buttons = buttonsOf(aFlags);
    return buttons.at(defaultIndex(aFlags, buttons.size())).id;
}

int TMensagemSistema::Mensagem(const QString& aTitulo, const QString& aMensagem, int aFlags) {
    Handler handler;
    {
        QMutexLocker lock(&handlerMutex);
        // The copy lets the handler run without the lock. It may then call setHandler() or
        // Mensagem() itself, which would deadlock on this non-recursive mutex.
        handler = currentHandler;
    }
    if (handler)
        return handler(aTitulo, aMensagem, aFlags);

    // The cast also gives null for a plain QCoreApplication, which cannot show widgets.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        qCWarning(lcMensagem).noquote() << aTitulo << ":" << aMensagem;
        return defaultButton(aFlags);
    }
    if (QThread::currentThread() != app->thread()) {
        // Keeps this default unless execBox() runs and overwrites it.
        int answer = defaultButton(aFlags);
        // Capturing by reference works because the blocking call holds this thread until the
        // lambda has finished. The same call made on the GUI thread would deadlock, hence the
        // thread check.
        QMetaObject::invokeMethod(
            app, [&] { return execBox(aTitulo, aMensagem, aFlags); }, Qt::BlockingQueuedConnection, &answer);
        return answer;
    }
    return execBox(aTitulo, aMensagem, aFlags);
}

int TMensagemSistema::MensagemAlerta(const QString& aMensagem) {
    return Mensagem(QStringLiteral("Alerta"), aMensagem, IconWarning);
}

int TMensagemSistema::MensagemInformacao(const QString& aMensagem) {
    return Mensagem(QStringLiteral("Informação"), aMensagem, IconInformation);
}
