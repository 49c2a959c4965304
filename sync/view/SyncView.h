#pragma once

#include <QString>
#include <QtGlobal>

// What the integrator's core needs from whoever shows it: the main window (calls queued to the UI thread),
// the headless runner (console) or a test (recording). The core never touches widgets. Every call comes
// from the engine thread; message boxes block that thread until they are dismissed (the headless runner
// answers them at once and logs them).
class SyncView {
public:
    virtual ~SyncView() = default;

    virtual void setInformacoes(const QString& text) = 0;     // the status line lblInformacoes
    virtual void setProgresso(int value, int maximum) = 0;    // ProgressBar1
    virtual void setIniDiaVisivel(bool visible) = 0;          // the red start-of-day label lblIniDia
    virtual void setOnlineSwitchEnabled(bool enabled) = 0;    // the online toggle can/can't be used
    virtual void processEvents() = 0;                         // let window messages run
    virtual void mensagemAlerta(const QString& text) = 0;     // box "Alerta"
    virtual void mensagemErro(const QString& text) = 0;       // error box
    virtual void mensagemInformacao(const QString& text) = 0; // box "Informação"
    virtual void debugLine(const QString& line) = 0;          // a line of the debug memo
    // An OK/Cancel question; true for OK. Nobody to ask (tools, the headless runner) counts as OK.
    virtual bool confirma(const QString& caption, const QString& text) {
        Q_UNUSED(caption);
        Q_UNUSED(text);
        return true;
    }
    // What the progress bar counts from now on, as a caption with %v (the value) and %m (the maximum):
    // "Cupom %v de %m" while the cycle posts the coupons, beside a status line that counts a coupon's items.
    virtual void setLegendaProgresso(const QString& legenda) { Q_UNUSED(legenda); }
    // An information box with a caption of its own (the operator pages name the product on it).
    virtual void mensagemTitulada(const QString& caption, const QString& text) {
        Q_UNUSED(caption);
        mensagemInformacao(text);
    }
};

// A view that shows nothing; for tools and for the parts of a test that do not look.
class NullSyncView : public SyncView {
public:
    void setInformacoes(const QString&) override {}
    void setProgresso(int, int) override {}
    void setIniDiaVisivel(bool) override {}
    void setOnlineSwitchEnabled(bool) override {}
    void processEvents() override {}
    void mensagemAlerta(const QString&) override {}
    void mensagemErro(const QString&) override {}
    void mensagemInformacao(const QString&) override {}
    void debugLine(const QString&) override {}
};
