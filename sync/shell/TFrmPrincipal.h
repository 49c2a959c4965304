#pragma once

#include "log/LogQuery.h"
#include "reproc/Reprocessamento.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class LogTableModel;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTableView;
class QTableWidget;
class QTabWidget;
class QTimer;
class ReprocCuponsModel;
class SyncEngine;
class ToggleSwitch;
struct StartupStop;

// The integrator's main window: the online switch, the occurrence log, the debug, settings and monitor
// tabs, the tray icon and the closing sequence. It owns no business rule; everything that touches the
// databases is asked of the engine, which lives on its own thread.
//
// Controls keep the names the support staff know from the ERP's other tools (tsOnline, dbgLog, nbHora...)
// and are public so that tests can drive the window as an operator would.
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
    ReprocCuponsModel* cuponsRepModel() const { return m_cuponsRep; }
    // The point of sale's stores (CliVerifCGC) offered by both store lookups: (store number, DESCRICAO).
    void setLojas(const QList<QPair<int, QString>>& lojas);
    // What the pages show, as the engine gets it before a run.
    ReprocTela telaReproc() const;
    // True from "Executar" until the engine reports the end of the run.
    bool reprocessoEmExecucao() const { return m_reprocEmExecucao; }
    bool manutencaoEmExecucao() const { return m_manutencaoEmExecucao; }
    // True while a list asked of the engine (PDVs or coupons) has not arrived.
    bool aguardandoListaReproc() const { return !m_pedidosPDVs.isEmpty() || m_pedidosCupons > 0; }
    // An empty maintenance date (cleared after each run).
    static bool dataVazia(const QDateEdit* edit);
    void btnExeProcClick();
    void btnExeManClick();
    void desmarcaChecksReprocesso();
    bool verificaMarcacaoChecksGroupBox(const QGroupBox* grupo) const;
    int verificaQtdCuponsRep() const;

    // What the engine reports (through QueuedSyncView, always on the UI thread).
    void setInformacoes(const QString& text);
    void setProgresso(int value, int maximum);
    void setIniDiaVisivel(bool visible);
    void setOnlineSwitchEnabled(bool enabled);
    void adicionaLinhaDepuracao(const QString& line);

    // Top bar
    ToggleSwitch* tsOnline = nullptr;
    QLabel* lblInformacoes = nullptr;
    QLabel* lblIniDia = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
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
    // "Modo Depuração"
    QWidget* tbsDepuracao = nullptr;
    QCheckBox* CB_ModoDepuracao = nullptr;
    QCheckBox* CB_depuraArquivo = nullptr;
    QCheckBox* chkDepStep = nullptr;
    QPushButton* btnDepAvancar = nullptr;
    QPushButton* btnLimparMemoDep = nullptr;
    QPlainTextEdit* memoDepuracao = nullptr;
    // "Processos"
    QWidget* tbsProcessos = nullptr;
    QTabWidget* pcProcessos = nullptr;
    QCheckBox* chkIniOnline = nullptr;
    QCheckBox* chkIniMinimizado = nullptr;
    QCheckBox* chkEnviaEmail = nullptr;
    QPushButton* btnTesteEnvio = nullptr;
    QCheckBox* chkLeChequeCMC7 = nullptr;
    ToggleSwitch* TsDesligar = nullptr;
    QLineEdit* nbHora = nullptr;
    QLineEdit* nbMin = nullptr;
    // "Processos" / "Reprocessamento"
    QWidget* tbsReprocesso = nullptr;
    QComboBox* NEdtLoja = nullptr;
    QDateEdit* edtExeProc = nullptr;
    QDateEdit* edtExeProcAte = nullptr;
    QGroupBox* gbTipoReproc = nullptr;
    QCheckBox* RdbMapa = nullptr;
    QCheckBox* RdbTotalECF = nullptr;
    QCheckBox* rdbRepCupom = nullptr;
    QListWidget* CbxListECF = nullptr;
    QPushButton* spbtnMtEcf = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    QCheckBox* CB_DeletaMapa = nullptr;
    QCheckBox* Flg_DeletaFinanc = nullptr;
    QFrame* pnlLogRep = nullptr;
    QPlainTextEdit* memoLogRep = nullptr;
    QPushButton* btnLimparLogRep = nullptr;
    QFrame* pnlGridCupom = nullptr;
    QComboBox* dblkcmbRepCupom = nullptr;
    QLineEdit* edtFiltroRepCupom = nullptr;
    QTableView* dbgCuponsRep = nullptr;
    QPushButton* btnExeProc = nullptr;
    QPushButton* btnCancProc = nullptr;
    // "Processos" / "Manutenção"
    QWidget* tbsManutencao = nullptr;
    QComboBox* EdtLoja = nullptr;
    QDateEdit* edtManProc = nullptr;
    QGroupBox* GbTipoMan = nullptr;
    QCheckBox* RadioButton5 = nullptr;
    QCheckBox* RadioButton8 = nullptr;
    QPushButton* btnExeMan = nullptr;
    QPushButton* btnCancMan = nullptr;
    // "Monitoramento/SQL"
    QWidget* tbsMonitoramento = nullptr;
    QTabWidget* pcMonitoramento = nullptr;
    QCheckBox* chkMonitorBD = nullptr;
    QPlainTextEdit* memoMonitor = nullptr;
    QPushButton* btnLimparMonit = nullptr;
    QTableWidget* grdSQL = nullptr;
    QPlainTextEdit* memoSQL = nullptr;
    QPushButton* btnAtualizarSQL = nullptr;
    QPushButton* BtnCopiarSQL = nullptr;
    // Tray
    QSystemTrayIcon* TrayIcon1 = nullptr;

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
    // Queues work to the window's thread, from any thread; nothing runs when the window is gone by then.
    static void runOnWindow(const QPointer<TFrmPrincipal>& window, std::function<void(TFrmPrincipal&)> work);

    QWidget* criaBarraSuperior();
    QWidget* criaAbaPrincipal();
    QWidget* criaAbaDepuracao();
    QWidget* criaAbaProcessos();
    QWidget* criaAbaParametros();
    QWidget* criaAbaMonitoramento();
    QWidget* criaBarraInferior();
    void criaBandeja();

    void onStartupFinished(bool ok, const StartupStop& stop, const QString& errorTitle, const QString& errorDetail);
    void FormShow();
    void mostraParada(const StartupStop& stop, const QString& errorTitle);

    void tsOnlineClick(bool on);
    void verificaTerminoProcessos();
    void concluiDesligamento();
    void TsDesligarClick(bool on);
    void enviaFechamentoAutomatico();
    void habilitaControlesLog(bool enabled);

    void pesquisaLogOnline();
    void cpDataLogChange();
    void edtFiltroLogChange();
    void rgTipoLogClick();
    void dbgLogTitleClick(int column);
    void lblIniDiaDblClick();
    void onLogRows(const QList<LogRow>& rows);

    void CB_ModoDepuracaoClick();
    void enviaModoDepuracao();
    void btnDepAvancarClick();
    void chkMonitorBDClick(bool checked);
    void btnAtualizarSQLClick();
    void onSqlCatalogue(const QList<QPair<QString, QString>>& entries);
    void grdSQLCurrentChanged();
    void BtnCopiarSQLClick();

    QWidget* criaAbaReprocesso();
    QWidget* criaAbaManutencao();
    void carregaLojas();
    void pcAbasChange();
    void pcProcessosChange();
    void NEdtLojaClick();
    void edtExeProcChange();
    void edtExeProcAteChange();
    void RdbMapaClick(bool ticked);
    void RdbTotalECFClick(bool ticked);
    void rdbRepCupomClick(bool ticked);
    void pedePDVs(QCheckBox* origem);
    void onPdvsReproc(const QList<int>& pdvs, const QString& erro);
    void dblkcmbRepCupomClick();
    void onCuponsReproc(const QList<CupomRep>& cupons, const QString& erro);
    void dbgCuponsRepCellClick(const QModelIndex& index);
    void edtFiltroRepCupomChange();
    void spbtnMtEcfClick();
    void RadioButton5Click(QCheckBox* box, bool ticked);
    bool exigeLojaEData(QComboBox* loja, QCheckBox* origem);
    void controleChecksReprocesso(bool habilita);
    void onReprocessoTerminou(bool ok);
    void habilitaManutencao(bool habilita);
    void onManutencaoTerminou(bool ok);
    void bloqueiaJanelaDuranteExecucao(bool bloqueia);
    int lojaSelecionada(const QComboBox* combo) const;
    void chkEnviarEmailClick(bool checked);
    void enviaParametrosEmail();
    void btnTesteEnvioClick();
    void onTesteEnvioConcluido();

    void fechamentoVarno();
    void onClosingFinished(bool ok, const QString& error);

    QString m_iniPath;
    QPointer<SyncEngine> m_engine;
    LogTableModel* m_logModel = nullptr;
    QTimer* m_esperaTimer = nullptr;
    QString m_vColunaFiltroLog;
    QList<QPair<QString, QString>> m_catalogoSql;
    int m_suspendePesquisa = 0;
    bool m_online = false;
    bool m_aguardandoDesligamento = false;
    bool m_vExecFechamento = false;
    bool m_vFechamentoAutomatico = false;
    bool m_iniciado = false;
    bool m_inicioAbandonado = false;

    ReprocCuponsModel* m_cuponsRep = nullptr;
    // Lists asked of the engine, oldest first: which box asked, and the tick it was asked for. An answer
    // that arrives after its box was unticked (or ticked again) is dropped.
    struct PedidoPDVs {
        QCheckBox* origem;
        quint64 marcacao;
    };
    QList<PedidoPDVs> m_pedidosPDVs;
    quint64 m_marcacao = 0;
    int m_pedidosCupons = 0;
    bool m_reprocEmExecucao = false;
    bool m_manutencaoEmExecucao = false;
    bool m_execucaoCupom = false;
    bool m_testeEnvioEmAndamento = false;
};
