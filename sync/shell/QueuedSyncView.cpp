#include "shell/QueuedSyncView.h"

#include "shell/TFrmPrincipal.h"
#include "ui/TMensagemSistema.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

QueuedSyncView::QueuedSyncView(TFrmPrincipal* window) : m_window(window) {}

bool QueuedSyncView::onUiThread() const {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

template <typename F> void QueuedSyncView::post(F&& f) {
    TFrmPrincipal* window = m_window.data();
    if (window == nullptr)
        return;
    if (onUiThread()) {
        f(window);
        return;
    }
    // The window is the call's context: a call still queued when the window goes away is dropped.
    QMetaObject::invokeMethod(
        window, [window, f = std::forward<F>(f)] { f(window); }, Qt::QueuedConnection);
}

void QueuedSyncView::setInformacoes(const QString& text) {
    post([text](TFrmPrincipal* w) { w->setInformacoes(text); });
}

void QueuedSyncView::setProgresso(int value, int maximum) {
    post([value, maximum](TFrmPrincipal* w) { w->setProgresso(value, maximum); });
}

void QueuedSyncView::setLegendaProgresso(const QString& legenda) {
    post([legenda](TFrmPrincipal* w) { w->setLegendaProgresso(legenda); });
}

void QueuedSyncView::setIniDiaVisivel(bool visible) {
    post([visible](TFrmPrincipal* w) { w->setIniDiaVisivel(visible); });
}

void QueuedSyncView::setOnlineSwitchEnabled(bool enabled) {
    post([enabled](TFrmPrincipal* w) { w->setOnlineSwitchEnabled(enabled); });
}

void QueuedSyncView::processEvents() {
    // From the engine thread there is nothing to do: the window's messages run on their own thread, and
    // running the engine's queue here would start queued engine work in the middle of a run.
    if (onUiThread())
        QCoreApplication::processEvents();
}

void QueuedSyncView::debugLine(const QString& line) {
    post([line](TFrmPrincipal* w) { w->adicionaLinhaDepuracao(line); });
}

// The box belongs to the UI thread; from the engine thread the call waits there for the answer. The wait
// is not a blocking queued call: the UI thread may itself be waiting for the engine thread to stop (the
// session closing), and then the box is abandoned with the answer `abandonada`.
int QueuedSyncView::showBox(const QString& title, const QString& text, int flags, int abandonada) {
    if (onUiThread())
        return TMensagemSistema::Mensagem(title, text, flags);
    if (m_encerrando->load())
        return abandonada;
    struct Resposta {
        QSemaphore pronta;
        std::atomic<int> botao;
    };
    auto resposta = std::make_shared<Resposta>();
    resposta->botao = abandonada;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [resposta, encerrando = m_encerrando, title, text, flags] {
            if (!encerrando->load())
                resposta->botao = TMensagemSistema::Mensagem(title, text, flags);
            resposta->pronta.release();
        },
        Qt::QueuedConnection);
    while (!resposta->pronta.tryAcquire(1, 100)) {
        if (m_encerrando->load())
            return abandonada;
    }
    return resposta->botao.load();
}

void QueuedSyncView::encerrar() {
    m_encerrando->store(true);
}

void QueuedSyncView::mensagemAlerta(const QString& text) {
    showBox(QStringLiteral("Alerta"), text, TMensagemSistema::IconWarning, TMensagemSistema::IdOk);
}

void QueuedSyncView::mensagemErro(const QString& text) {
    showBox(QStringLiteral("Erro"), text, TMensagemSistema::IconError, TMensagemSistema::IdOk);
}

void QueuedSyncView::mensagemInformacao(const QString& text) {
    showBox(QStringLiteral("Informação"), text, TMensagemSistema::IconInformation, TMensagemSistema::IdOk);
}

bool QueuedSyncView::confirma(const QString& caption, const QString& text) {
    return showBox(caption, text, TMensagemSistema::OkCancel | TMensagemSistema::IconQuestion,
                   TMensagemSistema::IdCancel) == TMensagemSistema::IdOk;
}

void QueuedSyncView::mensagemTitulada(const QString& caption, const QString& text) {
    showBox(caption, text, TMensagemSistema::IconInformation, TMensagemSistema::IdOk);
}
