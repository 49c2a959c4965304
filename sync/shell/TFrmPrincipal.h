#pragma once

#include "log/LogQuery.h"
#include "shell/CycleFigures.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class DebugPage;
class LogTableModel;
class MonitorPage;
class ProcessesPage;
class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSystemTrayIcon;
class QTableView;
class QTabWidget;
class QTimer;
class ReprocCuponsModel;
class SyncEngine;
class ToggleSwitch;
struct StartupStop;

// The integrator's main window: the online switch, the occurrence log, the tabs of its pages (debug,
// "Processos", monitor), the tray icon and the closing sequence. It owns no business rule; everything that
// touches the databases is asked of the engine, which lives on its own thread.
//
// Controls keep the names the support staff know from the ERP's other tools (tsOnline, dbgLog, nbHora...)
// as their object names, by which tests find them.
class TFrmPrincipal : public QWidget {
    Q_OBJECT
public:
    // `iniPath` is TAV_VARNO_SYNC.ini (beside the executable in production).
    explicit TFrmPrincipal(const QString& iniPath, QWidget* parent = nullptr);
    ~TFrmPrincipal() override;

    // Connects the window to the engine. Call before the engine's thread gets any work.
    void setEngine(SyncEngine* engine);
    SyncEngine* engine() const;
    QString iniPath() const { return m_iniPath; }

    // Start-up: the window's part of FormCreate, then the engine's start-up against the databases. The
    // rest (LeIni, FormShow) follows when the engine reports that start-up ended.
    void FormCreate(const QStringList& args);
    void leParametroExecutavel(const QStringList& args);
    void LeIni();
    bool GravaIni(QString* error);
    void ParametrizarFecharAutomatico();
    void Pr_minimizar();
    void Abrir1Click();
    // The close button's work, also started by the shutdown time and by SIGTERM/SIGINT.
    void FormClose();
    // A closing signal after a failed start-up: the box in hand closes, no other follows, and the program
    // ends (encerrarPrograma) as the failed start-up does.
    void abandonaInicio();

    // True while the switch-off waits for the run in hand.
    bool aguardandoTerminoProcessos() const;
    bool iniciado() const { return m_iniciado; }
    bool fechamentoEmExecucao() const { return m_vExecFechamento; }
    bool fechamentoAutomatico() const { return m_vFechamentoAutomatico; }
    QString colunaFiltroLog() const { return m_vColunaFiltroLog; }
    // What the filter controls currently ask for.
    LogFilter filtroLog() const;
    LogTableModel* logModel() const { return m_logModel; }

    // The "Processos" pages.
    ReprocCuponsModel* cuponsRepModel() const;
    // True from "Executar" until the engine reports the end of the run.
    bool reprocessoEmExecucao() const;
    bool manutencaoEmExecucao() const;
    // True while a list asked of the engine (PDVs or coupons) has not arrived.
    bool aguardandoListaReproc() const;
    int verificaQtdCuponsRep() const;
    // An empty maintenance date (cleared after each run).
    static bool dataVazia(const QDateEdit* edit);

    // What the engine reports (through QueuedSyncView, always on the UI thread).
    void setInformacoes(const QString& text);
    void setProgresso(int value, int maximum);
    void setLegendaProgresso(const QString& legenda);
    void setIniDiaVisivel(bool visible);
    void setOnlineSwitchEnabled(bool enabled);
    void adicionaLinhaDepuracao(const QString& line);

signals:
    // The filter controls changed: the engine reloads the grid with this filter (pesquisaLogOnline).
    void pesquisaLogSolicitada(const LogFilter& filtro);
    // The switch-off steps are done (the run in hand, if any, has ended).
    void desligamentoConcluido();
    // The program must end with this exit code (closing sequence done, or start-up refused).
    void encerrarPrograma(int exitCode);
    // The start-up failed; its boxes follow. From now on a closing signal ends the program (abandonaInicio).
    void inicioFalhou();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Queues work to the engine's thread, which owns both connections. Nothing runs when there is no
    // engine, or when it is gone by the time the work comes up.
    void runOnEngine(std::function<void(SyncEngine&)> work);

    QWidget* criaBarraSuperior();
    QWidget* criaAbaPrincipal();
    QWidget* criaBarraInferior();
    void criaBandeja();

    void onStartupFinished(bool ok, const StartupStop& stop, const QString& errorTitle, const QString& errorDetail);
    void FormShow();
    void mostraParada(const StartupStop& stop, const QString& errorTitle);

    void tsOnlineClick(bool on);
    void verificaTerminoProcessos();
    void concluiDesligamento();
    void habilitaControlesLog(bool enabled);
    void onRunStarted();
    void onCicloConcluido(int pendentesLidos, const QStringList& esperando, const QStringList& falhados, int lancados);
    // Between two runs while online the status line and the bar show what the last run did.
    bool mostraUltimoCiclo() const;
    void mostraUltimoCicloNaBarra();
    void atualizaResumoCiclos();

    void pesquisaLogOnline();
    void cpDataLogChange();
    void edtFiltroLogChange();
    void rgTipoLogClick();
    void dbgLogTitleClick(int column);
    void lblIniDiaDblClick();
    void onLogRows(const QList<LogRow>& rows);

    void carregaLojas();
    void pcAbasChange();
    void bloqueiaJanelaDuranteExecucao(bool bloqueia);

    void fechamentoVarno();
    void onClosingFinished(bool ok, const QString& error);

    QString m_iniPath;
    QPointer<SyncEngine> m_engine;
    LogTableModel* m_logModel = nullptr;
    QTimer* m_esperaTimer = nullptr;
    QString m_vColunaFiltroLog;
    int m_suspendePesquisa = 0;
    bool m_online = false;
    bool m_aguardandoDesligamento = false;
    bool m_vExecFechamento = false;
    bool m_vFechamentoAutomatico = false;
    bool m_iniciado = false;
    bool m_inicioAbandonado = false;
    // From runStarted to cicloConcluido.
    bool m_cicloEmAndamento = false;
    QString m_legendaProgresso;
    CycleFigures m_figuras;

    // Top bar
    ToggleSwitch* tsOnline = nullptr;
    QLabel* lblInformacoes = nullptr;
    QLabel* lblIniDia = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    // The runs' figures: the last run's and those since the start, with the reasons in its tooltip.
    QLabel* lblResumoCiclos = nullptr;
    QLabel* lblVersao = nullptr;
    QTabWidget* pcAbas = nullptr;
    // "Principal" / "Log´s"
    QWidget* tbsPrincipal = nullptr;
    QDateEdit* cpDataLog = nullptr;
    QLabel* lblFiltroLogSelec = nullptr;
    QLineEdit* edtFiltroLog = nullptr;
    QGroupBox* rgTipoLog = nullptr;
    QButtonGroup* rgTipoLogButtons = nullptr;
    QTableView* dbgLog = nullptr;
    // The other tabs
    DebugPage* m_depuracao = nullptr;
    ProcessesPage* m_processos = nullptr;
    MonitorPage* m_monitor = nullptr;
    // Tray
    QSystemTrayIcon* TrayIcon1 = nullptr;
};
