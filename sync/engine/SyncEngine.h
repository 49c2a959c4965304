#pragma once

#include "context/Lojas.h"
#include "data/StartupStop.h"
#include "log/LogQuery.h"
#include "reproc/Reprocessamento.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QTimer;
class SyncContext;
class SyncView;
class TDMTabFRENTE;
class TDMTabGST;
class InstanceRegistry;
class DayGates;
class CycleDriver;
class CouponFlags;
class SequenceRegister;
class SalesLog;
class PaymentMethods;
class ItemPosting;
class FinancialPosting;
class Treasury;
class Customers;
class Cancellations;
class DailySummary;
class Reprocessamento;
class CriticalAnalysis;

// The shutdown settings of the "Parâmetros" tab, as far as the engine needs them.
struct FechamentoAutomatico {
    bool ativo = false; // TsDesligar
    QString hora;       // nbHora
    QString minuto;     // nbMin
};
Q_DECLARE_METATYPE(FechamentoAutomatico)

// The integrator's engine. It lives on its own thread (a QThread with an event loop) and owns both
// connections: everything that touches them runs here, one thing at a time. The window or the headless
// runner talk to it only through queued calls of the slots below and through its signals.
//
// Timers: TimerMain (10 s) starts one cycle run while online; it is stopped for the length of the run,
// so the next run begins 10 s after the previous one ended. timerInstancia (3 min) renews the instance
// heartbeat while offline.
class SyncEngine : public QObject {
    Q_OBJECT
public:
    // `view` receives progress and boxes (from this engine's thread); `configFolder` holds KORVA.XML.
    SyncEngine(SyncView* view, const QString& configFolder, QObject* parent = nullptr);
    ~SyncEngine() override;

    // Callable from any thread.
    bool emExecucao() const { return vThreadExec.load(); } // vThreadExec: a run is in progress
    bool online() const;
    // The online switch: the flag changes at once (a running cycle stops at its next look), the rest of
    // the switch work is queued to the engine thread (setOnline).
    void pedirOnline(bool on);
    // The closing has been asked for: the online switch goes off and a reconnection wait in hand ends; the
    // closing sequence itself is still queued behind the run (fechamentoVarno).
    void pedirEncerramento();
    // Debug mode switches of the "Modo Depuração" tab and the step-by-step release. They act at once,
    // also while the engine thread waits at a trace point.
    void setModoDepuracao(bool ativo, bool arquivo, bool passoAPasso);
    void avancarDepuracao();

    // For tests and the headless runner, on the engine thread only.
    SyncContext& context();
    InstanceRegistry& instancias();
    DayGates& gates();
    CycleDriver& ciclo();
    Reprocessamento& reprocessamento();
    CriticalAnalysis& analise();
    // Folder of the heartbeat file outside Windows (the setting PastaServico); empty for the default.
    QString pastaServico;
    int intervaloCicloMs = 10000;      // TimerMain
    int intervaloInstanciaMs = 180000; // timerInstancia

    // What the runs did, for the service manager's status line; on the engine thread only (a slot
    // connected directly to runFinished). Coupons posted since the start, and the coupons the last run
    // read and left pending; `listaCheia` when that run read a whole batch, so more may be waiting.
    qint64 cuponsLancados() const { return m_cuponsLancados; }
    int pendentesAposCiclo() const { return m_pendentesAposCiclo; }
    bool listaCheia() const { return m_listaCheia; }

    // Textual comparison of "HH:MM" with the configured hour and minute texts: the edits must hold two
    // digits each to ever match.
    static bool horaDeFechar(const FechamentoAutomatico& f, const QTime& agora);
    // The event of the shutdown switch turned on: "Programação de fechamento automático ativada. Horario: HH:MM."
    static QString textoFechamentoAtivado(const FechamentoAutomatico& f);

public slots:
    // Start-up against the databases: both connections, cash customer, version check, store lists,
    // integration kind and instance registration per store. Emits startupFinished.
    void startup();
    // The online switch. Turning it on runs the start-of-day check and starts TimerMain; turning it off
    // lets the run in hand finish (the window waits on runFinished) and starts timerInstancia.
    void setOnline(bool on);
    void setFechamentoAutomatico(const FechamentoAutomatico& f);
    // One run of the cycle now (also what TimerMain does); ignored while one is running.
    void executaCiclo();
    // atualizaVerificacao: heartbeat of every store, then the heartbeat file.
    void atualizaVerificacao();
    // Closing work per store (event, removal of the instance row). Emits closingFinished.
    void fechamentoVarno(bool fechamentoAutomatico);
    // The operator changed a filter of the log grid; runs pesquisaLogOnline and emits logRows.
    void setFiltroLog(const LogFilter& filtro);
    // registraLogOnline for the window's own events (the shutdown switch).
    void registraLogOnline(int pLoja, int pIndice, int pTipoLog, int pPDV, const QString& pUsuario,
                           const QString& pMensagem, const QDate& pDataMR);
    // Attach/detach the statement monitor of the ERP connection.
    void setMonitor(bool ativo);
    // Rebuilds the SQL catalogue (only while offline); emits sqlCatalogue.
    void atualizaCatalogoSql();
    // Double click on the start-of-day label: the dates read, in an information box.
    void textoIniDia();
    // "Encaminhar analise de críticas a Vestrimond?" and the mail file beside the settings file.
    void setEnvioEmail(bool ativo, const QString& arquivoEmail);
    // "Testar envio": one fixed message through the daily analysis' mailer; emits testeEnvioConcluido.
    void testeEnvioEmail();
    // The service manager's watchdog: vigia is emitted every `intervaloMs` while the engine waits between
    // runs (0: never), besides the end of every run and every reconnection attempt. A run that hangs keeps
    // the engine thread and so stops it.
    void ligaVigia(int intervaloMs);

    // The "Processos" pages (only while offline; a call made while online or during a run is refused
    // with its message). Memo lines arrive through memoReproc, questions through the view's confirma.
    // "Executar" of "Reprocessamento", after the window's own checks; emits reprocessoTerminou.
    void reprocessar(const ReprocTela& tela, int loja, const QList<int>& pdvs, int pdvCupom,
                     const QList<qint64>& cupons);
    // "Executar" of "Manutenção", after the warning was accepted; emits manutencaoTerminou.
    void manutencao(const ReprocTela& tela, int loja);
    // PDVs with coupons in the period (for CbxListECF and dblkcmbRepCupom); emits pdvsReproc.
    void buscaPDVsReproc(int loja, const QDate& de, const QDate& ate);
    // Coupons of one PDV and day (dbgCuponsRep); emits cuponsReproc.
    void buscaCuponsReproc(int loja, int pdv, const QDate& data);

signals:
    void startupFinished(bool ok, const StartupStop& stop, const QString& errorTitle, const QString& errorDetail);
    void onlineChanged(bool online);
    void runStarted();
    void runFinished();
    // After each run: how many rows of the pending list it read (0 when there was nothing to post).
    // pendentesLidos: rows the run read; tentados: of those, the rows taken up for posting; esperando: the
    // rows that wait, each with its reason; falhados: the coupons that failed; lancados: the coupons the run
    // posted (marked read); reabertos: the posted coupons that its scheduled reprocessing set pending again;
    // ms: the run's length.
    void cicloConcluido(int pendentesLidos, int tentados, const QStringList& esperando, const QStringList& falhados,
                        int lancados, int reabertos, qint64 ms);
    // The configured shutdown time was reached while online: the shell closes the window.
    void fechamentoAutomaticoAtingido();
    void closingFinished(bool ok, const QString& error);
    // The program must end now (another machine took a store over after an outage).
    void encerrar(const StartupStop& stop);
    void logRows(const QList<LogRow>& rows);
    // The run moved the log view to today's date (the log follows the calendar).
    void dataLogAlterada(const QDate& data);
    void monitorLine(const QString& line);
    void sqlCatalogue(const QList<QPair<QString, QString>>& entries); // (DESCRICAO, SQL)
    // The operator's runs: the outcome (true when the run went to its end), the lists asked for (`erro`
    // is empty on success) and each line of memoLogRep.
    void reprocessoTerminou(bool ok);
    void manutencaoTerminou(bool ok);
    void pdvsReproc(const QList<int>& pdvs, const QString& erro);
    void cuponsReproc(const QList<CupomRep>& cupons, const QString& erro);
    void memoReproc(const QString& linha);
    // The test message was handed to the mailer; its outcome is in the occurrence log.
    void testeEnvioConcluido();
    // Emitted on the engine thread while it is alive and not inside a run (see ligaVigia).
    void vigia();

private:
    void onTimerMain();
    void runCycleBody();
    QList<int> lojasErp() const; // the ERP codes of the stores served
    bool executaFechamentoAutomatico();
    void pesquisaLogOnlineNow();

    std::unique_ptr<TDMTabGST> m_gst;
    std::unique_ptr<TDMTabFRENTE> m_frente;
    std::unique_ptr<SyncContext> m_ctx;
    std::unique_ptr<InstanceRegistry> m_instancias;
    std::unique_ptr<DayGates> m_gates;
    std::unique_ptr<CycleDriver> m_ciclo;
    std::unique_ptr<CouponFlags> m_flags;
    std::unique_ptr<SequenceRegister> m_sequencia;
    std::unique_ptr<SalesLog> m_logVenda;
    std::unique_ptr<PaymentMethods> m_finalizadoras;
    std::unique_ptr<ItemPosting> m_itens;
    std::unique_ptr<FinancialPosting> m_financeiro;
    std::unique_ptr<Treasury> m_tesouraria;
    std::unique_ptr<Customers> m_clientes;
    std::unique_ptr<Cancellations> m_cancelamentos;
    std::unique_ptr<DailySummary> m_mapa;
    std::unique_ptr<Reprocessamento> m_reproc;
    bool operadorPodeExecutar();
    std::unique_ptr<CriticalAnalysis> m_analise;
    void ligaPassosDoCupom();
    QTimer* m_timerMain = nullptr;
    QTimer* m_timerInstancia = nullptr;
    QTimer* m_timerVigia = nullptr;
    qint64 m_cuponsLancados = 0;
    int m_retiradosNoCiclo = 0; // coupons of the run whose read flag was set
    int m_pendentesAposCiclo = 0;
    bool m_listaCheia = false;
    QString m_cupomRegistrado; // the coupon whose register row the run wrote last (store/PDV/number/date)
    QString chaveCupomAtual() const;
    FechamentoAutomatico m_fechamento;
    LogFilter m_filtroLog;
    bool m_vFechamentoAutomatico = false;
    bool m_pesquisando = false;
    std::atomic<quint64> m_pedidosOnline{0}; // switch requests so far; only the latest is applied

public:
    std::atomic<bool> EmProcFrtRtg{false}; // a run is inside the cycle entry
    std::atomic<bool> vThreadExec{false};  // a run is in progress, from its start to its end
};
