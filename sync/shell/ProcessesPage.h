#pragma once

#include "reproc/Reprocessamento.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>

class MaintenancePage;
class OperatorPage;
class QTabWidget;
class ReprocessingPage;
class SettingsPage;
class SyncEngine;

// The "Processos" tab: its inner pages "Reprocessamento", "Manutenção" and "Parâmetros", and what the first
// two share (the store lookups, the type boxes, and the screen the engine gets before a run).
class ProcessesPage : public QWidget {
    Q_OBJECT
public:
    explicit ProcessesPage(const QString& iniPath, QWidget* parent = nullptr);

    void setEngine(SyncEngine* engine);
    void setOnlineQuery(const std::function<bool()>& online);

    ReprocessingPage* reprocessamento() const { return m_reprocessamento; }
    MaintenancePage* manutencao() const { return m_manutencao; }
    SettingsPage* parametros() const { return m_parametros; }

    // The point of sale's stores (CliVerifCGC) offered by both store lookups: (store number, DESCRICAO).
    void setLojas(const QList<QPair<int, QString>>& lojas);
    // What the pages show, as the engine gets it before a run.
    ReprocTela telaReproc() const;
    void desmarcaChecksReprocesso();
    // At start-up: "Marcar Todos" hidden, both dates today.
    void inicia();
    // pcAbasChange's part: every type box unticked, both dates today.
    void pcAbasChange();

signals:
    // An operator's run started (true) or ended (false).
    void execucaoMudou(bool emExecucao);
    void informacoesMudaram(const QString& text);

private:
    // "Reprocessamento" and "Manutenção".
    QList<OperatorPage*> operatorPages() const;
    void pcProcessosChange();

    QTabWidget* pcProcessos = nullptr;
    ReprocessingPage* m_reprocessamento = nullptr;
    MaintenancePage* m_manutencao = nullptr;
    SettingsPage* m_parametros = nullptr;
};
