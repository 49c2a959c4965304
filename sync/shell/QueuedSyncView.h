#pragma once

#include "view/SyncView.h"

#include <QPointer>

#include <atomic>
#include <memory>

class TFrmPrincipal;

// The main window as the engine sees it. The engine calls from its own thread; every call is handed to
// the UI thread. Status, progress and debug lines are queued and the engine goes on at once; a message box
// waits for the operator's answer (the engine thread blocks, the window stays alive). Calls made on the
// UI thread itself act directly.
class QueuedSyncView : public SyncView {
public:
    explicit QueuedSyncView(TFrmPrincipal* window);

    void setInformacoes(const QString& text) override;
    void setProgresso(int value, int maximum) override;
    void setLegendaProgresso(const QString& legenda) override;
    void setIniDiaVisivel(bool visible) override;
    void setOnlineSwitchEnabled(bool enabled) override;
    void processEvents() override;
    void mensagemAlerta(const QString& text) override;
    void mensagemErro(const QString& text) override;
    void mensagemInformacao(const QString& text) override;
    void debugLine(const QString& line) override;
    bool confirma(const QString& caption, const QString& text) override;
    void mensagemTitulada(const QString& caption, const QString& text) override;

    // The session is closing: a box the engine is waiting for (or has queued) is abandoned (a question
    // as cancelled), so that the engine's run can end and its thread can stop while the UI thread waits
    // for it.
    void encerrar();

private:
    int showBox(const QString& title, const QString& text, int flags, int abandonada);
    template <typename F> void post(F&& f);
    bool onUiThread() const;

    QPointer<TFrmPrincipal> m_window;
    std::shared_ptr<std::atomic<bool>> m_encerrando = std::make_shared<std::atomic<bool>>(false);
};
