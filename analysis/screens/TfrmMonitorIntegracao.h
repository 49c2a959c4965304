#pragma once

#include "compare/MonitorIntegracao.h"
#include "screens/TelaQuentara.h"

#include <QDateTime>

#include <functional>

class AnaliseSessao;
class LojasAnalise;
class MonitorIntegracaoModel;
class QLabel;
class QTableView;
class QTimer;
class QToolButton;
class TfrmOcorrenciasLoja;

// "Monitor de Integração": one row per store with its integrator, the age of its heartbeat, what waits
// on its point of sale and the occurrences of the last 24 hours. Refreshed on "Atualizar" and every
// minute while its tab is open; a double click lists the store's occurrences.
class TfrmMonitorIntegracao : public TelaQuentara {
    Q_OBJECT
public:
    static constexpr int intervaloAtualizacaoMs = 60 * 1000;

    TfrmMonitorIntegracao(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent = nullptr);

    // Reads everything again. False when part of it could not be read (the message is in lblMensagem).
    bool btnAtualizarClick();
    // The occurrences of the store in `row`, in their own window.
    void abreOcorrencias(int row);
    int atualizacoes() const { return m_atualizacoes; }
    MonitorIntegracaoModel* model() const { return m_model; }

    // The clock the ages are measured against; a test pins it.
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };
    // Takes over the showing of the occurrences window when set; otherwise it opens modally.
    static std::function<void(TfrmOcorrenciasLoja& janela)> exibeOcorrencias;

    QLabel* lblAtualizacao = nullptr;
    QToolButton* btnAtualizar = nullptr;
    QToolButton* btnFechar = nullptr;
    QTableView* dbgMonitor = nullptr;
    QLabel* lblMensagem = nullptr;
    QTimer* timerAtualizacao = nullptr;

private:
    MonitorIntegracao m_monitor;
    MonitorIntegracaoModel* m_model = nullptr;
    int m_atualizacoes = 0;
};
