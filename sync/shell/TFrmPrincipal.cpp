/*
 * Builds the main window and connects it to a SyncEngine that works on another thread. The window
 * is made first, then setEngine wires the signals, and FormCreate queues the start-up; the window
 * appears once onStartupFinished reports success. Requests go to the engine through runOnEngine or
 * its pedir calls, and results come back as signals that update the status label, progress bar and
 * log grid. Going offline and closing share one wait: m_aguardandoDesligamento stays set until the
 * engine is idle, then desligamentoConcluido is emitted. Closing continues from that signal, saves
 * the settings, lets the engine finish and ends with encerrarPrograma carrying the exit code.
 */
#include "shell/TFrmPrincipal.h"

#include "app/Version.h"
#include "context/SettingsFile.h"
#include "context/SyncContext.h"
#include "data/StartupStop.h"
#include "data/TDMTabGST.h"
#include "engine/SyncEngine.h"
#include "shell/DebugPage.h"
#include "shell/EngineCall.h"
#include "shell/LogTableModel.h"
#include "shell/MaintenancePage.h"
#include "shell/MonitorPage.h"
#include "shell/ProcessesPage.h"
#include "shell/ReprocessingPage.h"
#include "shell/SettingsPage.h"
#include "shell/ToggleSwitch.h"
#include "ui/TMensagemSistema.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Messages logged under this category can be switched on or off by Qt's logging rules apart from
// the rest of the program.
Q_LOGGING_CATEGORY(lcJanela, "varno.janela")

const QString kTituloJanela = QStringLiteral("Varno Sync");
// Shared by verificaTerminoProcessos and setInformacoes, so a status arriving from the engine
// during the wait does not replace the reason for it.
const QString kAguardando = QStringLiteral("Aguardando término de processos");
// In a Qt input mask 9 is an optional digit and the part after the semicolon is the blank
// character. An edit with no digits therefore returns "//" rather than an empty text, which
// filtroLog has to allow for.
const QString kMascaraData = QStringLiteral("99/99/9999;_");
// Interval at which the wait for a running cycle looks again. The engine's runFinished signal
// triggers the same check, so the wait often ends before the next tick.
constexpr int kEsperaMs = 100;
// The filter edit takes upper case only: the grid's search compares with the upper-cased column.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // QLineEdit takes over the text as changed here, so typing "ab12" leaves "AB12" in the edit.
    // The answer is always Acceptable: the validator converts and refuses nothing.
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

// The starting filter column has to agree with the "Cupom Fiscal:" caption set in
// criaAbaPrincipal; cpDataLogChange later restores the same pair.
TFrmPrincipal::TFrmPrincipal(const QString& iniPath, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_iniPath(iniPath), m_vColunaFiltroLog(QStringLiteral("NUM_CUPOM_FISCAL")) {
    setObjectName(QStringLiteral("TFrmPrincipal"));
    setWindowTitle(kTituloJanela);
    setWindowIcon(QIcon(QStringLiteral(":/varno/icons/varno-sync-256.png")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The top bar comes before the pages because the connections below use lblInformacoes, which
    // criaBarraSuperior creates.
    layout->addWidget(criaBarraSuperior());

    pcAbas = new QTabWidget(this);
    pcAbas->setObjectName(QStringLiteral("pcAbas"));
    pcAbas->setDocumentMode(false);
    // This page must stay at index 0: FormCreate and tsOnlineClick go to it by number.
    pcAbas->addTab(criaAbaPrincipal(), QStringLiteral("Principal"));
    m_depuracao = new DebugPage(this);
    m_processos = new ProcessesPage(iniPath, this);
    m_monitor = new MonitorPage(this);
    pcAbas->addTab(m_depuracao, QStringLiteral("Modo Depuração"));
    pcAbas->addTab(m_processos, QStringLiteral("Processos"));
    pcAbas->addTab(m_monitor, QStringLiteral("Monitoramento/SQL"));
    // The page receives a function instead of a value, so it reads the state at the moment it asks
    // and needs no notice when the switch changes.
    const auto online = [this] { return m_online; };
    m_monitor->setOnlineQuery(online);
    // "Executar" looks at the switch itself, as the operator sees it.
    m_processos->setOnlineQuery([this] { return tsOnline->isChecked(); });
    connect(m_processos, &ProcessesPage::execucaoMudou, this, &TFrmPrincipal::bloqueiaJanelaDuranteExecucao);
    connect(m_processos, &ProcessesPage::informacoesMudaram, lblInformacoes, &QLabel::setText);
    // Connected after the tabs are added: the first addTab already changes the current index, and
    // pcAbasChange would then reach for m_processos before that page exists.
    connect(pcAbas, &QTabWidget::currentChanged, this, &TFrmPrincipal::pcAbasChange);
    auto* centro = new QWidget(this);
    centro->setObjectName(QStringLiteral("areaCentral"));
    auto* centroLayout = new QVBoxLayout(centro);
    centroLayout->setContentsMargins(10, 8, 10, 6);
    centroLayout->addWidget(pcAbas);
    layout->addWidget(centro, 1);
    layout->addWidget(criaBarraInferior());

    criaBandeja();

    // A repeating timer, idle until verificaTerminoProcessos starts it and stopped by the same
    // method once the engine is free.
    m_esperaTimer = new QTimer(this);
    m_esperaTimer->setInterval(kEsperaMs);
    connect(m_esperaTimer, &QTimer::timeout, this, &TFrmPrincipal::verificaTerminoProcessos);

    setFixedSize(1080, 680);
}

TFrmPrincipal::~TFrmPrincipal() = default;

// ---------------------------------------------------------------------------------------------------------
// Building the window

QWidget* TFrmPrincipal::criaBarraSuperior() {
    auto* barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("barraSuperior"));
    // Room for the start-of-day label, so the tabs do not move when it appears.
    barra->setFixedHeight(84);
    auto* layout = new QHBoxLayout(barra);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(14);

    tsOnline = new ToggleSwitch(barra);
    tsOnline->setObjectName(QStringLiteral("tsOnline"));
    tsOnline->setStateCaptions(QStringLiteral("Online"), QStringLiteral("Offline"));
    // FormShow and FormClose rely on this connection too: they move the switch with setChecked and
    // expect tsOnlineClick to do the work, just as after a click by the operator.
    connect(tsOnline, &ToggleSwitch::toggled, this, &TFrmPrincipal::tsOnlineClick);
    layout->addWidget(tsOnline, 0, Qt::AlignVCenter);

    auto* centro = new QWidget(barra);
    auto* centroLayout = new QVBoxLayout(centro);
    centroLayout->setContentsMargins(0, 0, 0, 0);
    centroLayout->setSpacing(3);
    lblInformacoes = new QLabel(centro);
    lblInformacoes->setObjectName(QStringLiteral("lblInformacoes"));
    lblInformacoes->setAlignment(Qt::AlignCenter);
    // Plain text keeps Qt from reading a status that contains something like a tag as rich text.
    lblInformacoes->setTextFormat(Qt::PlainText);
    // One line: a long status text is cut, it never grows the bar.
    lblInformacoes->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lblIniDia = new QLabel(QStringLiteral("Início de dia não realizado. "), centro);
    lblIniDia->setObjectName(QStringLiteral("lblIniDia"));
    lblIniDia->setAlignment(Qt::AlignCenter);
    lblIniDia->setToolTip(QStringLiteral("Clique duplo para mais informações"));
    lblIniDia->setVisible(false);
    // QLabel has no double-click signal, so the window watches the label's events in eventFilter.
    lblIniDia->installEventFilter(this);
    ProgressBar1 = new QProgressBar(centro);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    // The bar says what it counts ("Cupom 3 de 29"); with nothing to count it shows no text.
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAlignment(Qt::AlignCenter);
    ProgressBar1->setFixedHeight(16);
    lblResumoCiclos = new QLabel(m_figuras.linhaDesdeInicio(), centro);
    lblResumoCiclos->setObjectName(QStringLiteral("lblResumoCiclos"));
    lblResumoCiclos->setAlignment(Qt::AlignCenter);
    lblResumoCiclos->setTextFormat(Qt::PlainText);
    lblResumoCiclos->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    centroLayout->addWidget(lblInformacoes);
    centroLayout->addWidget(lblIniDia, 0, Qt::AlignHCenter);
    centroLayout->addWidget(ProgressBar1);
    centroLayout->addWidget(lblResumoCiclos);
    layout->addWidget(centro, 1);

    lblVersao = new QLabel(QStringLiteral("Versão "), barra);
    lblVersao->setObjectName(QStringLiteral("lblVersao"));
    lblVersao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(lblVersao, 0, Qt::AlignVCenter);
    return barra;
}

QWidget* TFrmPrincipal::criaAbaPrincipal() {
    tbsPrincipal = new QWidget(this);
    tbsPrincipal->setObjectName(QStringLiteral("tbsPrincipal"));
    auto* outer = new QVBoxLayout(tbsPrincipal);
    outer->setContentsMargins(6, 6, 6, 6);
    auto* interno = new QTabWidget(tbsPrincipal);
    outer->addWidget(interno);

    auto* logs = new QWidget(interno);
    auto* layout = new QVBoxLayout(logs);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    auto* filtros = new QHBoxLayout;
    filtros->setSpacing(10);

    auto* dataBox = new QGroupBox(QStringLiteral("Data:"), logs);
    auto* dataLayout = new QHBoxLayout(dataBox);
    cpDataLog = new QDateEdit(QDate::currentDate(), dataBox);
    cpDataLog->setObjectName(QStringLiteral("cpDataLog"));
    cpDataLog->setCalendarPopup(true);
    cpDataLog->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cpDataLog->setMinimumWidth(120);
    connect(cpDataLog, &QDateEdit::dateChanged, this, &TFrmPrincipal::cpDataLogChange);
    dataLayout->addWidget(cpDataLog);
    filtros->addWidget(dataBox);

    auto* filtroBox = new QGroupBox(QStringLiteral("Filtro:"), logs);
    auto* filtroLayout = new QHBoxLayout(filtroBox);
    lblFiltroLogSelec = new QLabel(QStringLiteral("Cupom Fiscal:"), filtroBox);
    lblFiltroLogSelec->setObjectName(QStringLiteral("lblFiltroLogSelec"));
    lblFiltroLogSelec->setToolTip(QStringLiteral("Clique na coluna a qual deseja filtrar."));
    lblFiltroLogSelec->setMinimumWidth(96);
    edtFiltroLog = new QLineEdit(filtroBox);
    edtFiltroLog->setObjectName(QStringLiteral("edtFiltroLog"));
    edtFiltroLog->setValidator(new UpperCaseValidator(edtFiltroLog));
    edtFiltroLog->setClearButtonEnabled(true);
    edtFiltroLog->setMinimumWidth(180);
    // textChanged also fires when the code clears the edit or changes its mask. The places that do
    // so raise m_suspendePesquisa first to hold the search back.
    connect(edtFiltroLog, &QLineEdit::textChanged, this, &TFrmPrincipal::edtFiltroLogChange);
    filtroLayout->addWidget(lblFiltroLogSelec);
    filtroLayout->addWidget(edtFiltroLog, 1);
    filtros->addWidget(filtroBox, 1);

    rgTipoLog = new QGroupBox(QStringLiteral("Tipo de Log:"), logs);
    rgTipoLog->setObjectName(QStringLiteral("rgTipoLog"));
    auto* tipoLayout = new QHBoxLayout(rgTipoLog);
    tipoLayout->setSpacing(12);
    rgTipoLogButtons = new QButtonGroup(rgTipoLog);
    rgTipoLogButtons->setObjectName(QStringLiteral("rgTipoLogButtons"));
    const QStringList tipos = {QStringLiteral("Todos"), QStringLiteral("Aviso Varno"), QStringLiteral("Erro Varno"),
                               QStringLiteral("Aviso Frente"), QStringLiteral("Erro Frente")};
    for (int i = 0; i < tipos.size(); ++i) {
        auto* radio = new QRadioButton(tipos.at(i), rgTipoLog);
        rgTipoLogButtons->addButton(radio, i);
        tipoLayout->addWidget(radio);
    }
    rgTipoLogButtons->button(0)->setChecked(true);
    connect(rgTipoLogButtons, &QButtonGroup::idClicked, this, &TFrmPrincipal::rgTipoLogClick);
    filtros->addWidget(rgTipoLog);
    layout->addLayout(filtros);

    m_logModel = new LogTableModel(this);
    dbgLog = new QTableView(logs);
    dbgLog->setObjectName(QStringLiteral("dbgLog"));
    dbgLog->setModel(m_logModel);
    dbgLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgLog->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgLog->setAlternatingRowColors(true);
    dbgLog->setWordWrap(false);
    dbgLog->verticalHeader()->setVisible(false);
    dbgLog->verticalHeader()->setDefaultSectionSize(24);
    dbgLog->horizontalHeader()->setSectionsClickable(true);
    dbgLog->horizontalHeader()->setHighlightSections(false);
    dbgLog->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    dbgLog->horizontalHeader()->setToolTip(QStringLiteral("Clique na coluna a qual deseja filtrar."));
    // Widths follow the column order of LogTableModel. If a column is added there without a width
    // here, the missing entry is zero and the column starts with no width.
    const int larguras[LogTableModel::ColumnCount] = {150, 140, 52, 108, 52, 118, 180, 320, 320, 320};
    for (int c = 0; c < LogTableModel::ColumnCount; ++c)
        dbgLog->setColumnWidth(c, larguras[c]);
    // A click on a title picks the column to filter by; it does not sort the grid.
    connect(dbgLog->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFrmPrincipal::dbgLogTitleClick);
    layout->addWidget(dbgLog, 1);

    interno->addTab(logs, QStringLiteral("Log´s"));
    return tbsPrincipal;
}

QWidget* TFrmPrincipal::criaBarraInferior() {
    auto* barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("barraInferior"));
    auto* layout = new QVBoxLayout(barra);
    layout->setContentsMargins(8, 4, 8, 6);
    layout->setSpacing(0);
    auto* sistema = new QLabel(QStringLiteral("Integração Sync - iTavarix ERP"), barra);
    sistema->setObjectName(QStringLiteral("lblSistema"));
    sistema->setAlignment(Qt::AlignCenter);
    auto* site = new QLabel(QStringLiteral("www.vestrimond.com.br"), barra);
    site->setObjectName(QStringLiteral("lblSite"));
    site->setAlignment(Qt::AlignCenter);
    layout->addWidget(sistema);
    layout->addWidget(site);
    return barra;
}

void TFrmPrincipal::criaBandeja() {
    // The icon is created here but stays hidden until Pr_minimizar shows it. It copies the window
    // icon, so the constructor must have set that already.
    TrayIcon1 = new QSystemTrayIcon(windowIcon(), this);
    TrayIcon1->setToolTip(QStringLiteral("Varno Zanthus"));
    // setContextMenu does not take ownership of the menu; the window as parent is what deletes it.
    auto* menu = new QMenu(this);
    QAction* abrir = menu->addAction(QStringLiteral("Abrir"));
    connect(abrir, &QAction::triggered, this, &TFrmPrincipal::Abrir1Click);
    TrayIcon1->setContextMenu(menu);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) // TrayIcon1DblClick
            Abrir1Click();
    });
}

// ---------------------------------------------------------------------------------------------------------
// Engine

void TFrmPrincipal::setEngine(SyncEngine* engine) {
    // Must run before FormCreate, which queues the start-up on this engine. With null, the signals
    // stay unconnected and the pages are not given an engine.
    m_engine = engine;
    if (engine == nullptr)
        return;
    connect(engine, &SyncEngine::startupFinished, this, &TFrmPrincipal::onStartupFinished);
    connect(engine, &SyncEngine::logRows, this, &TFrmPrincipal::onLogRows);
    connect(engine, &SyncEngine::runStarted, this, &TFrmPrincipal::onRunStarted);
    connect(engine, &SyncEngine::cicloConcluido, this,
            [this](int pendentesLidos, int, const QStringList& esperando, const QStringList& falhados, int lancados,
                   int, qint64) { onCicloConcluido(pendentesLidos, esperando, falhados, lancados); });
    // A run's end is checked at once; when no switch-off is waiting, verificaTerminoProcessos
    // returns without doing anything.
    connect(engine, &SyncEngine::runFinished, this, &TFrmPrincipal::verificaTerminoProcessos);
    connect(engine, &SyncEngine::fechamentoAutomaticoAtingido, this, [this] {
        // Set before FormClose because fechamentoVarno hands this flag to the engine later,
        // possibly after a wait for the current run.
        m_vFechamentoAutomatico = true;
        FormClose(); // also while the window sits in the tray
    });
    connect(engine, &SyncEngine::closingFinished, this, &TFrmPrincipal::onClosingFinished);
    connect(engine, &SyncEngine::encerrar, this, [this](const StartupStop& stop) {
        mostraParada(stop, QString());
        emit encerrarPrograma(1);
    });
    // Queued, so the filter is handled in the engine's own event loop and typing in the edit does
    // not wait for it.
    connect(this, &TFrmPrincipal::pesquisaLogSolicitada, engine, &SyncEngine::setFiltroLog, Qt::QueuedConnection);
    m_depuracao->setEngine(engine);
    m_processos->setEngine(engine);
    m_monitor->setEngine(engine);
}

void TFrmPrincipal::runOnEngine(std::function<void(SyncEngine&)> work) {
    // The work runs later and on the engine's thread. Callers therefore capture copies of the
    // values they need and leave the widgets alone inside it.
    queueOn(m_engine, std::move(work));
}

SyncEngine* TFrmPrincipal::engine() const {
    return m_engine.data();
}

void TFrmPrincipal::FormCreate(const QStringList& args) {
    leParametroExecutavel(args);

    const QString versao = FN_BuscaVersaoExe();
    lblVersao->setText(QStringLiteral("Versão ") + versao);

    pcAbas->setCurrentIndex(0);
    lblInformacoes->clear();
    m_vFechamentoAutomatico = false;
    m_vExecFechamento = false;
    m_monitor->habilitaSql(true);
    {
        // Without the blocker a changed date would run cpDataLogChange and ask for a log search
        // before the engine has started.
        const QSignalBlocker block(cpDataLog);
        cpDataLog->setDate(QDate::currentDate());
    }
    m_processos->inicia();

    // Queued last, when the arguments are read and the pages are in their starting state. The
    // window is still hidden; onStartupFinished decides how it appears.
    runOnEngine([](SyncEngine& e) { e.startup(); });
}

void TFrmPrincipal::leParametroExecutavel(const QStringList& args) {
    for (const QString& a : args) {
        if (a == QLatin1String("-d"))
            m_depuracao->ativaModoDepuracaoArquivo();
    }
}

void TFrmPrincipal::onStartupFinished(bool ok, const StartupStop& stop, const QString& errorTitle,
                                      const QString& errorDetail) {
    if (!ok) {
        // Announced before the boxes open, since each of them holds this method until it is
        // closed.
        emit inicioFalhou();
        if (!m_inicioAbandonado)
            mostraParada(stop, errorTitle);
        // The flag is tested again because abandonaInicio may have set it while the first box was
        // open; the second box must then not appear.
        if (!errorDetail.isEmpty() && !m_inicioAbandonado)
            TMensagemSistema::Mensagem(kTituloJanela, errorDetail, TMensagemSistema::Ok);
        emit encerrarPrograma(1);
        return;
    }
    setWindowTitle(kTituloJanela);
    carregaLojas();
    // Fills the settings tab from the file, so it has to come before iniciarMinimizado here and
    // iniciarOnline in FormShow are read from that tab.
    LeIni();
    // From here on FormClose goes through the whole closing sequence; before this point it ends
    // the program directly with code 0.
    m_iniciado = true;
    // Centres the window in the area the taskbar leaves free. On an area of 1920 by 1040 starting
    // at 0,0 the centres are (959, 519) and (539, 339), so the window moves to (420, 180).
    if (const QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
    if (m_processos->parametros()->iniciarMinimizado())
        Pr_minimizar();
    else
        show();
    // Called directly and not from a show event, so a window started in the tray also goes online
    // when the settings ask for it.
    FormShow();
    pesquisaLogOnline();
    // For a supervisor or a session log, as the headless run says it on its console.
    qCInfo(lcJanela) << "Varno Sync iniciado.";
}

void TFrmPrincipal::abandonaInicio() {
    // Set before the box is hidden, because the start-up handling resumes when the box's loop ends
    // and looks at this flag.
    m_inicioAbandonado = true;
    // Hiding a box that runs its own event loop ends that loop: the start-up's handling goes on from there.
    if (QWidget* caixa = QApplication::activeModalWidget())
        caixa->hide();
}

void TFrmPrincipal::mostraParada(const StartupStop& stop, const QString& errorTitle) {
    switch (stop.box) {
    case StartupStop::Box::Alerta:
        TMensagemSistema::MensagemAlerta(stop.message);
        break;
    case StartupStop::Box::Erro:
        // The title matters for this kind of box only. A stop that arrives through the encerrar
        // signal brings none and is shown as "Erro".
        TMensagemSistema::Mensagem(errorTitle.isEmpty() ? QStringLiteral("Erro") : errorTitle, stop.message,
                                   TMensagemSistema::IconError);
        break;
    case StartupStop::Box::None:
        break;
    }
}

void TFrmPrincipal::FormShow() {
    setWindowTitle(kTituloJanela);
    // Checking the switch runs tsOnlineClick, which tells the engine. Offline the switch is
    // already off and would emit nothing, hence the direct request below.
    if (m_processos->parametros()->iniciarOnline())
        tsOnline->setChecked(true);
    else if (m_engine)
        m_engine->pedirOnline(false); // offline: the instance heartbeat every 3 minutes
}

// ---------------------------------------------------------------------------------------------------------
// Settings file

void TFrmPrincipal::LeIni() {
    SettingsPage* parametros = m_processos->parametros();
    ParametrosIni p;
    // The controls are read first and the file second, so values in the file win and p has usable
    // values when there is no file.
    parametros->leControles(&p);
    const bool lido = SettingsFile::LeIni(m_iniPath, &p);
    // Without a file the engine still gets the defaults (the lock wait of 30 s).
    runOnEngine([pasta = p.pastaServico, espera = p.esperaBloqueio](SyncEngine& e) {
        e.pastaServico = pasta;
        // The setting is in seconds and the limit in milliseconds: 30 becomes 30000.
        e.context().gst->SQLConnGST.setLockWaitLimit(espera * 1000);
    });
    if (!lido) {
        ParametrizarFecharAutomatico();
        return;
    }
    parametros->aplicaIni(p);
}

void TFrmPrincipal::ParametrizarFecharAutomatico() {
    m_processos->parametros()->ParametrizarFecharAutomatico();
}

bool TFrmPrincipal::GravaIni(QString* error) {
    ParametrosIni p;
    // LeIni keeps what the file holds beyond the tab's settings (the heartbeat folder).
    SettingsFile::LeIni(m_iniPath, &p);
    // The reverse order of LeIni: here the file is read first and the controls are laid over it,
    // so what the operator sees is what gets saved.
    m_processos->parametros()->leControles(&p);
    return SettingsFile::GravaIni(m_iniPath, p, error);
}

// ---------------------------------------------------------------------------------------------------------
// Online switch

void TFrmPrincipal::tsOnlineClick(bool on) {
    // Set first, because the monitor page and mostraUltimoCiclo read it while the rest of the
    // change is made.
    m_online = on;
    if (on) {
        if (m_engine)
            m_engine->pedirOnline(true); // the engine runs the start-of-day check and starts TimerMain
        // Moves away from "Processos" before that tab is hidden; otherwise QTabWidget would have
        // to pick another current tab by itself.
        pcAbas->setCurrentIndex(0);
        pcAbas->setTabVisible(pcAbas->indexOf(m_processos), false);

        // The resets below would each start a search. A counter is used because they nest: a
        // changed date runs cpDataLogChange, which takes it from 1 to 2 and back to 1, so its own
        // search is still held and just the one at the end goes out.
        ++m_suspendePesquisa;
        edtFiltroLog->clear();
        rgTipoLogButtons->button(0)->setChecked(true);
        cpDataLog->setDate(QDate::currentDate());
        --m_suspendePesquisa;
        habilitaControlesLog(false);
        m_monitor->habilitaSql(false);
        pcAbas->setCurrentWidget(tbsPrincipal);
        pesquisaLogOnline();
        return;
    }

    // The running cycle stops at its next look at the switch; the window waits for it without blocking.
    if (m_engine)
        m_engine->pedirOnline(false);
    // verificaTerminoProcessos does nothing unless this is set. With an idle engine the whole
    // switch-off completes inside the next call.
    m_aguardandoDesligamento = true;
    verificaTerminoProcessos();
}

bool TFrmPrincipal::aguardandoTerminoProcessos() const {
    return m_aguardandoDesligamento;
}

void TFrmPrincipal::verificaTerminoProcessos() {
    if (!m_aguardandoDesligamento)
        return;
    if (m_engine && m_engine->emExecucao()) {
        lblInformacoes->setText(kAguardando);
        // Greyed so the operator cannot go online again while the old run is still ending;
        // concluiDesligamento enables it again.
        tsOnline->setEnabled(false);
        if (!m_esperaTimer->isActive())
            m_esperaTimer->start();
        return;
    }
    m_esperaTimer->stop();
    concluiDesligamento();
}

void TFrmPrincipal::concluiDesligamento() {
    // Cleared first, so that a late timer tick or runFinished signal cannot conclude the same
    // switch-off twice.
    m_aguardandoDesligamento = false;
    tsOnline->setEnabled(true);
    habilitaControlesLog(true);
    lblInformacoes->clear();
    m_monitor->habilitaSql(true);
    pcAbas->setTabVisible(pcAbas->indexOf(m_processos), true);
    m_legendaProgresso.clear();
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    lblInformacoes->setToolTip(QString());
    // Emitted last: during a closing, fechamentoVarno runs from this signal and should find the
    // controls already restored.
    emit desligamentoConcluido();
}

void TFrmPrincipal::habilitaControlesLog(bool enabled) {
    edtFiltroLog->setEnabled(enabled);
    cpDataLog->setEnabled(enabled);
    rgTipoLog->setEnabled(enabled);
    // While online the grid follows the run and its filter cannot be changed, but it stays readable: it
    // scrolls, selects and shows the long texts in tooltips.
    dbgLog->horizontalHeader()->setSectionsClickable(enabled);
}

void TFrmPrincipal::setOnlineSwitchEnabled(bool enabled) {
    tsOnline->setEnabled(enabled);
}

// ---------------------------------------------------------------------------------------------------------
// Status reported by the engine

void TFrmPrincipal::setInformacoes(const QString& text) {
    // While the switch-off waits, the operator is told why the switch is grey.
    if (m_aguardandoDesligamento && m_engine && m_engine->emExecucao()) {
        lblInformacoes->setText(kAguardando);
        return;
    }
    // An empty text means there is nothing to report. Online and between cycles the label then
    // shows the figures of the last cycle; otherwise it falls through and is cleared.
    if (text.isEmpty() && mostraUltimoCiclo()) {
        lblInformacoes->setText(m_figuras.linhaUltimoCiclo());
        lblInformacoes->setToolTip(m_figuras.detalhes());
        return;
    }
    lblInformacoes->setText(text);
    lblInformacoes->setToolTip(QString());
}

void TFrmPrincipal::setProgresso(int value, int maximum) {
    // A bar emptied ends what it counted: the next count says what it counts.
    if (maximum <= 0)
        m_legendaProgresso.clear();
    if (maximum <= 0 && mostraUltimoCiclo()) {
        mostraUltimoCicloNaBarra();
        return;
    }
    // The maximum is kept at 1 or more, since a QProgressBar with the range 0 to 0 shows a busy
    // animation. It is set before the value, which is bounded by it: 35 of 29 shows as 29, and 0
    // of 0 gives an empty bar without text.
    ProgressBar1->setMaximum(qMax(1, maximum));
    ProgressBar1->setValue(qBound(0, value, ProgressBar1->maximum()));
    ProgressBar1->setFormat(m_legendaProgresso);
    ProgressBar1->setTextVisible(maximum > 0 && !m_legendaProgresso.isEmpty());
}

void TFrmPrincipal::setLegendaProgresso(const QString& legenda) {
    // The caption is stored as well as set, because setProgresso applies it again and shows it
    // once there is something to count.
    m_legendaProgresso = legenda;
    ProgressBar1->setFormat(legenda);
}

void TFrmPrincipal::onRunStarted() {
    // Until onCicloConcluido clears this, the figures of the previous cycle stay off the label and
    // the bar.
    m_cicloEmAndamento = true;
}

void TFrmPrincipal::onCicloConcluido(int pendentesLidos, const QStringList& esperando, const QStringList& falhados,
                                     int lancados) {
    // Cleared, and the new figures stored, before mostraUltimoCiclo is asked: it answers no while
    // a cycle is marked as running.
    m_cicloEmAndamento = false;
    m_legendaProgresso.clear();
    m_figuras.cicloConcluido(pendentesLidos, esperando, falhados, lancados, QTime::currentTime());
    atualizaResumoCiclos();
    if (!mostraUltimoCiclo())
        return;
    mostraUltimoCicloNaBarra();
    // The empty text is deliberate: it takes the branch of setInformacoes that writes the last
    // cycle's line and tooltip.
    setInformacoes(QString());
}

bool TFrmPrincipal::mostraUltimoCiclo() const {
    // The figures give way to a running cycle and to the switch-off message, and are not shown
    // offline or before a first cycle has ended.
    return m_online && !m_cicloEmAndamento && !m_aguardandoDesligamento && m_figuras.houveCiclo();
}

void TFrmPrincipal::mostraUltimoCicloNaBarra() {
    const int lidos = m_figuras.pendentesLidos();
    // QProgressBar puts the value in place of %v and the maximum in place of %m: 29 read and 27
    // posted gives "Último ciclo: 27 de 29 lançado(s)". With none read the maximum becomes 1, so
    // that text is replaced by one without numbers.
    ProgressBar1->setMaximum(qMax(1, lidos));
    ProgressBar1->setValue(qBound(0, m_figuras.lancados(), ProgressBar1->maximum()));
    ProgressBar1->setFormat(lidos > 0 ? QStringLiteral("Último ciclo: %v de %m lançado(s)")
                                      : QStringLiteral("Último ciclo: nenhuma pendência"));
    ProgressBar1->setTextVisible(true);
}

void TFrmPrincipal::atualizaResumoCiclos() {
    lblResumoCiclos->setText(m_figuras.linhaDesdeInicio());
    lblResumoCiclos->setToolTip(m_figuras.detalhes());
}

void TFrmPrincipal::setIniDiaVisivel(bool visible) {
    lblIniDia->setVisible(visible);
}

void TFrmPrincipal::adicionaLinhaDepuracao(const QString& line) {
    m_depuracao->adicionaLinhaDepuracao(line);
}

// ---------------------------------------------------------------------------------------------------------
// Occurrence log view

LogFilter TFrmPrincipal::filtroLog() const {
    LogFilter f;
    f.data = cpDataLog->date();
    f.tipo = qMax(0, rgTipoLogButtons->checkedId());
    f.coluna = m_vColunaFiltroLog;
    QString texto = edtFiltroLog->text();
    // With the date mask an empty edit still holds the separators.
    if (!edtFiltroLog->inputMask().isEmpty() && !texto.contains(QRegularExpression(QStringLiteral("\\d"))))
        texto.clear();
    f.texto = texto.toUpper();
    return f;
}

void TFrmPrincipal::pesquisaLogOnline() {
    if (m_suspendePesquisa > 0)
        return;
    emit pesquisaLogSolicitada(filtroLog());
}

void TFrmPrincipal::cpDataLogChange() {
    // A new day goes back to the default filter. The clearing and the mask change would each
    // search through textChanged, so they are held and one search follows with the final state.
    ++m_suspendePesquisa;
    m_vColunaFiltroLog = QStringLiteral("NUM_CUPOM_FISCAL");
    lblFiltroLogSelec->setText(QStringLiteral("Cupom Fiscal:"));
    edtFiltroLog->setInputMask(QString());
    edtFiltroLog->clear();
    rgTipoLogButtons->button(0)->setChecked(true);
    --m_suspendePesquisa;
    pesquisaLogOnline();
}

void TFrmPrincipal::edtFiltroLogChange() {
    pesquisaLogOnline();
}

void TFrmPrincipal::rgTipoLogClick() {
    pesquisaLogOnline();
}

void TFrmPrincipal::dbgLogTitleClick(int column) {
    if (m_online)
        return;
    const QString titulo = LogTableModel::title(column);
    ++m_suspendePesquisa;
    // The log date and log type have their own controls above the grid, so clicking those titles
    // leaves the filter column as it was.
    if (column != LogTableModel::DataLog && column != LogTableModel::TipoLog) {
        edtFiltroLog->clear();
        lblFiltroLogSelec->setText(titulo + QLatin1Char(':'));
        m_vColunaFiltroLog = LogTableModel::fieldName(column);
    }
    // Changing the mask can alter the edit's text and fire textChanged, which is why it happens
    // before the counter goes down.
    edtFiltroLog->setInputMask(column == LogTableModel::DataCupom ? kMascaraData : QString());
    --m_suspendePesquisa;
    pesquisaLogOnline();
}

void TFrmPrincipal::onLogRows(const QList<LogRow>& rows) {
    // Online the grid reloads after every occurrence: an operator reading further down keeps the place, and
    // at the top the newest row is selected.
    QScrollBar* rolagem = dbgLog->verticalScrollBar();
    // Read before the rows are replaced, because the new rows can move the grid. The scroll bar
    // limits the restored value if the new list is shorter.
    const int posicao = rolagem->value();
    m_logModel->setRows(rows);
    if (m_online && posicao > 0)
        rolagem->setValue(posicao);
    else if (m_online && !rows.isEmpty())
        dbgLog->selectRow(0);
}

void TFrmPrincipal::lblIniDiaDblClick() {
    runOnEngine([](SyncEngine& e) { e.textoIniDia(); });
}

bool TFrmPrincipal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblIniDia && event->type() == QEvent::MouseButtonDblClick) {
        lblIniDiaDblClick();
        // True ends the handling of the double click here; other events go on to the base class.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------
// "Processos"

void TFrmPrincipal::carregaLojas() {
    // The store list belongs to the engine's thread: it is copied there and handed back.
    if (!m_engine)
        return;
    runOnEngine([pagina = QPointer<ProcessesPage>(m_processos)](SyncEngine& e) {
        if (!pagina)
            return;
        QList<QPair<int, QString>> lojas;
        // The pairs hold the point-of-sale store number first and the description second, the form
        // ShellControls::preencheLojas takes.
        for (const LojaAtiva& l : e.context().CliVerifCGC)
            lojas << qMakePair(l.codLojaFrente, l.descricao());
        // Queued back to the page, because widgets may be touched from the window's thread only.
        // The lambda carries its own copy of the list.
        queueOn(pagina, [lojas](ProcessesPage& p) { p.setLojas(lojas); });
    });
}

void TFrmPrincipal::pcAbasChange() {
    m_processos->pcAbasChange();
}

void TFrmPrincipal::bloqueiaJanelaDuranteExecucao(bool bloqueia) {
    // The run works on the engine's thread and the window stays responsive: what would change the pages'
    // state under the run (the online switch, the tabs) waits for its end.
    tsOnline->setEnabled(!bloqueia);
    // The tab bar alone is disabled, so the page in front can still be used while changing to
    // another one is not possible.
    pcAbas->tabBar()->setEnabled(!bloqueia);
    if (bloqueia)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

ReprocCuponsModel* TFrmPrincipal::cuponsRepModel() const {
    // This and the queries below ask the pages each time; the window keeps no copy that could fall
    // behind.
    return m_processos->reprocessamento()->cuponsRepModel();
}

bool TFrmPrincipal::reprocessoEmExecucao() const {
    return m_processos->reprocessamento()->reprocessoEmExecucao();
}

bool TFrmPrincipal::manutencaoEmExecucao() const {
    return m_processos->manutencao()->manutencaoEmExecucao();
}

bool TFrmPrincipal::aguardandoListaReproc() const {
    return m_processos->reprocessamento()->aguardandoLista();
}

int TFrmPrincipal::verificaQtdCuponsRep() const {
    return m_processos->reprocessamento()->verificaQtdCuponsRep();
}

bool TFrmPrincipal::dataVazia(const QDateEdit* edit) {
    return MaintenancePage::dataVazia(edit);
}

// ---------------------------------------------------------------------------------------------------------
// Tray

void TFrmPrincipal::Pr_minimizar() {
    // Without a notification area the window would be lost once hidden: it is only minimised then.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    // Hidden before the state changes: changeEvent ignores a window that is not visible, so this
    // does not schedule Pr_minimizar again.
    hide();
    setWindowState(windowState() | Qt::WindowMinimized);
    TrayIcon1->setToolTip(kTituloJanela);
    // The icon has to be visible before showMessage, which shows nothing for a hidden one.
    TrayIcon1->show();
    TrayIcon1->showMessage(kTituloJanela, kTituloJanela, QSystemTrayIcon::Information);
}

void TFrmPrincipal::Abrir1Click() {
    TrayIcon1->hide();
    // Takes away the minimised bit that Pr_minimizar set and leaves the other state bits alone.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    showNormal();
    raise();
    activateWindow();
}

void TFrmPrincipal::changeEvent(QEvent* event) {
    // ApplicationEvents1Minimize: minimising hides the program to the tray.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible() &&
        QSystemTrayIcon::isSystemTrayAvailable())
        QTimer::singleShot(0, this, &TFrmPrincipal::Pr_minimizar);
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// Closing sequence

void TFrmPrincipal::closeEvent(QCloseEvent* event) {
    // The window goes away only when the closing work has been done (encerrarPrograma).
    event->ignore();
    FormClose();
}

// The closing runs in steps: the switch-off waits for the engine, desligamentoConcluido starts
// fechamentoVarno, the engine does its closing work, and onClosingFinished emits encerrarPrograma.
// The window keeps responding between the steps.
void TFrmPrincipal::FormClose() {
    if (m_vExecFechamento) // FormCloseQuery refuses a second close
        return;
    if (!m_iniciado) {
        emit encerrarPrograma(0);
        return;
    }
    m_vExecFechamento = true;
    if (m_engine)
        m_engine->pedirEncerramento(); // a wait for a database that went away does not hold the closing up
    // Connected before the switch-off begins, because with an idle engine desligamentoConcluido is
    // emitted inside the calls below. Single shot, so the closing work is started once.
    connect(this, &TFrmPrincipal::desligamentoConcluido, this, &TFrmPrincipal::fechamentoVarno,
            Qt::SingleShotConnection);
    if (tsOnline->isChecked())
        tsOnline->setChecked(false); // the switch-off waits for the run in hand
    else if (!m_aguardandoDesligamento) {
        // Already offline, the switch would emit nothing, so the wait is started by hand; a run
        // started from a page while offline is waited for as well. If a switch-off is already
        // waiting, its own end continues the closing.
        m_aguardandoDesligamento = true;
        verificaTerminoProcessos();
    }
}

void TFrmPrincipal::fechamentoVarno() {
    QString erro;
    // A failed save is logged and shown but does not stop the closing.
    if (!GravaIni(&erro)) {
        qCWarning(lcJanela).noquote() << "Configurações não gravadas:" << erro;
        TMensagemSistema::MensagemAlerta(QStringLiteral("Não foi possível gravar as configurações em ") + m_iniPath +
                                         QStringLiteral(": ") + erro);
    }
    if (!m_engine) {
        // Without an engine there is no closing work to wait for, so its successful answer is
        // given here.
        onClosingFinished(true, QString());
        return;
    }
    // The flag is copied into the work, which runs later on the engine's thread.
    runOnEngine([automatico = m_vFechamentoAutomatico](SyncEngine& e) { e.fechamentoVarno(automatico); });
}

void TFrmPrincipal::onClosingFinished(bool ok, const QString& error) {
    TrayIcon1->hide();
    hide();
    if (!ok) {
        qCWarning(lcJanela).noquote() << "Erro no fechamento:" << error;
        // Code 1 tells whoever started the program that the closing work failed; a normal end
        // gives 0.
        emit encerrarPrograma(1);
        return;
    }
    emit encerrarPrograma(0);
}
