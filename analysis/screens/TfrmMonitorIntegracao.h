#pragma once

#include "compare/MonitorIntegracao.h"
#include "screens/TelaQuentara.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <functional>

class AnaliseSessao;
class LojasAnalise;
class EmptyGridNotice;
class GridFindBar;
class GridSortProxy;
class MonitorIntegracaoModel;
class QLabel;
class QTableView;
class QTimer;
class QToolButton;
class TfrmOcorrenciasLoja;

// "Monitor de Integração": one row per store with its integrator, the age of its heartbeat, what waits
// on its point of sale and the occurrences of the last 24 hours. Refreshed on "Atualizar" (F5) and every
// minute while its tab is shown; a double click lists the store's occurrences. The readings run on a worker
// thread with connections of their own, so that a store whose line is down never holds the window up.
class TfrmMonitorIntegracao : public TelaQuentara {
    Q_OBJECT
public:
    static constexpr int intervaloAtualizacaoMs = 60 * 1000;

    TfrmMonitorIntegracao(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent = nullptr);

    // Starts reading everything again on a worker thread; the grid and the labels follow when it ends.
    // False when a reading is already running (it is not started twice).
    bool btnAtualizarClick();
    // A reading is running: the button is greyed out and the labels say so.
    bool ocupado() const { return m_ocupado; }
    // The outcome of the last finished reading: empty, or what could not be read (also in lblMensagem).
    QString ultimoErro() const { return m_ultimoErro; }
    // The occurrences of the store in `row`, in their own window.
    void abreOcorrencias(int row);
    // Readings finished since the screen was opened.
    int atualizacoes() const { return m_atualizacoes; }
    MonitorIntegracaoModel* model() const { return m_model; }
    GridSortProxy* ordenacao() const { return m_ordenacao; }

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
    GridFindBar* barraLocalizar = nullptr;
    EmptyGridNotice* avisoVazio = nullptr;

protected:
    // The one-minute refresh runs only while the screen is shown (its tab is the current one).
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void aplicaLeitura(const QList<LinhaMonitor>& linhas, const QString& erro, const QDateTime& agora);
    void mostraOcupado(bool ocupado);

    MonitorIntegracao m_monitor;
    QString m_pastaTrabalho;
    MonitorIntegracaoModel* m_model = nullptr;
    GridSortProxy* m_ordenacao = nullptr;
    int m_atualizacoes = 0;
    bool m_ocupado = false;
    QString m_ultimoErro;
    QElapsedTimer m_desdeLeitura;
};
