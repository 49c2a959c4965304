/*
 * Stands in for the window when the core runs under a test: each report is appended to a public
 * list and the call returns at once, so no message box can hold up a run. Order holds within a
 * list, not between two lists.
 */
#pragma once

#include "view/SyncView.h"

#include <QStringList>

#include <functional>

// Records what the core reports, in order, so a test can assert on it.
class RecordingSyncView : public SyncView {
public:
    QStringList informacoes;
    QStringList alertas, erros, informacoesBox, debugLines;
    QList<bool> onlineSwitch, iniDia;
    QList<QPair<int, int>> progresso;
    std::function<void(const QString&)> onInformacoes;

    // The text is stored before the callback runs, so the callback finds it as the last entry.
    void setInformacoes(const QString& text) override {
        informacoes << text;
        if (onInformacoes)
            onInformacoes(text);
    }
    void setOnlineSwitchEnabled(bool enabled) override { onlineSwitch << enabled; }
    void setProgresso(int value, int maximum) override { progresso << qMakePair(value, maximum); }
    void setIniDiaVisivel(bool visible) override { iniDia << visible; }
    void processEvents() override {}
    void mensagemAlerta(const QString& text) override { alertas << text; }
    void mensagemErro(const QString& text) override { erros << text; }
    void mensagemInformacao(const QString& text) override { informacoesBox << text; }
    void debugLine(const QString& line) override { debugLines << line; }
};
