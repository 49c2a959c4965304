#pragma once

#include "reproc/Reprocessamento.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class SyncEngine;

// A page of "Processos" whose "Executar" starts an operator's run on the engine's thread: "Reprocessamento"
// and "Manutenção". Each has a store lookup and type boxes, and fills its part of the screen the engine gets.
class OperatorPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    void setEngine(SyncEngine* engine);
    // Whether the online switch is on, looked at when "Executar" is clicked.
    void setOnlineQuery(std::function<bool()> online) { m_online = std::move(online); }
    // The whole screen as the engine gets it before a run (both pages and which one is shown).
    void setTelaQuery(std::function<ReprocTela()> tela) { m_tela = std::move(tela); }

    // The point of sale's stores offered by the lookup, none picked: (store number, DESCRICAO).
    void setLojas(const QList<QPair<int, QString>>& lojas);
    void limpaLoja();
    // Unticks the page's type boxes (and with them what each showed).
    virtual void desmarcaTipos() = 0;
    // The page's date picker at today.
    virtual void dataHoje() = 0;
    // This page's part of what the engine gets.
    virtual void preencheTela(ReprocTela* t) const = 0;

signals:
    // A run started (true) or ended (false): the window keeps its switch and tabs still meanwhile.
    void execucaoMudou(bool emExecucao);
    void informacoesMudaram(const QString& text);

protected:
    // The engine's answers this page listens to.
    virtual void conectaMotor(SyncEngine* engine) = 0;
    bool online() const { return m_online && m_online(); }
    ReprocTela telaAtual() const { return m_tela ? m_tela() : ReprocTela(); }
    // The store picked in the lookup; 0 when none is.
    int lojaSelecionada() const;

    // The page's store lookup.
    virtual QComboBox* lookupLoja() const = 0;

    QPointer<SyncEngine> m_engine;

private:
    std::function<bool()> m_online;
    std::function<ReprocTela()> m_tela;
};
