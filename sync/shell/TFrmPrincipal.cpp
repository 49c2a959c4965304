#include "shell/TFrmPrincipal.h"

#include "app/Version.h"
#include "context/SettingsFile.h"
#include "context/SyncContext.h"
#include "data/StartupStop.h"
#include "data/TDMTabGST.h"
#include "engine/SyncEngine.h"
#include "mail/MailSettings.h"
#include "shell/LogTableModel.h"
#include "shell/ReprocCheckDelegate.h"
#include "shell/ReprocCuponsModel.h"
#include "shell/ToggleSwitch.h"
#include "ui/TMensagemSistema.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcJanela, "varno.janela")

const QString kTituloJanela = QStringLiteral("Varno Sync");
const QString kAguardando = QStringLiteral("Aguardando término de processos");
const QString kMascaraData = QStringLiteral("99/99/9999;_");
constexpr int kEsperaMs = 100;
// What a date picker that can be left empty holds while it is empty.
const QDate kDataVazia(1900, 1, 1);

// The filter edit takes upper case only: the grid's search compares with the upper-cased column.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

// Hour and minute of the automatic shutdown: digits only, at most two. The shutdown compares the texts
// with the clock, so whatever else a settings file holds is dropped rather than shown.
QString apenasDoisDigitos(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^\\d{1,2}$"));
    const QString t = text.trimmed();
    return digits.match(t).hasMatch() ? t : QString();
}

QPlainTextEdit* criaMemo(QWidget* parent) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return memo;
}

// The store lookups of the "Processos" pages: the point of sale's stores, none picked at first.
QComboBox* criaLookupLoja(QWidget* parent, const QString& nome) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(nome);
    combo->setMinimumWidth(320);
    combo->setPlaceholderText(QStringLiteral(" "));
    return combo;
}

QDateEdit* criaData(QWidget* parent, const QString& nome) {
    auto* edit = new QDateEdit(QDate::currentDate(), parent);
    edit->setObjectName(nome);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setMinimumWidth(120);
    return edit;
}

} // namespace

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
    layout->addWidget(criaBarraSuperior());

    pcAbas = new QTabWidget(this);
    pcAbas->setObjectName(QStringLiteral("pcAbas"));
    pcAbas->setDocumentMode(false);
    pcAbas->addTab(criaAbaPrincipal(), QStringLiteral("Principal"));
    pcAbas->addTab(criaAbaDepuracao(), QStringLiteral("Modo Depuração"));
    pcAbas->addTab(criaAbaProcessos(), QStringLiteral("Processos"));
    pcAbas->addTab(criaAbaMonitoramento(), QStringLiteral("Monitoramento/SQL"));
    connect(pcAbas, &QTabWidget::currentChanged, this, &TFrmPrincipal::pcAbasChange);
    auto* centro = new QWidget(this);
    centro->setObjectName(QStringLiteral("areaCentral"));
    auto* centroLayout = new QVBoxLayout(centro);
    centroLayout->setContentsMargins(10, 8, 10, 6);
    centroLayout->addWidget(pcAbas);
    layout->addWidget(centro, 1);
    layout->addWidget(criaBarraInferior());

    criaBandeja();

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
    barra->setFixedHeight(64);
    auto* layout = new QHBoxLayout(barra);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(14);

    tsOnline = new ToggleSwitch(barra);
    tsOnline->setObjectName(QStringLiteral("tsOnline"));
    tsOnline->setStateCaptions(QStringLiteral("Online"), QStringLiteral("Offline"));
    connect(tsOnline, &ToggleSwitch::toggled, this, &TFrmPrincipal::tsOnlineClick);
    layout->addWidget(tsOnline, 0, Qt::AlignVCenter);

    auto* centro = new QWidget(barra);
    auto* centroLayout = new QVBoxLayout(centro);
    centroLayout->setContentsMargins(0, 0, 0, 0);
    centroLayout->setSpacing(3);
    lblInformacoes = new QLabel(centro);
    lblInformacoes->setObjectName(QStringLiteral("lblInformacoes"));
    lblInformacoes->setAlignment(Qt::AlignCenter);
    lblInformacoes->setTextFormat(Qt::PlainText);
    // One line: a long status text is cut, it never grows the bar.
    lblInformacoes->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lblIniDia = new QLabel(QStringLiteral("Início de dia não realizado. "), centro);
    lblIniDia->setObjectName(QStringLiteral("lblIniDia"));
    lblIniDia->setAlignment(Qt::AlignCenter);
    lblIniDia->setToolTip(QStringLiteral("Clique duplo para mais informações"));
    lblIniDia->setVisible(false);
    lblIniDia->installEventFilter(this);
    ProgressBar1 = new QProgressBar(centro);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedHeight(8);
    centroLayout->addWidget(lblInformacoes);
    centroLayout->addWidget(lblIniDia, 0, Qt::AlignHCenter);
    centroLayout->addWidget(ProgressBar1);
    layout->addWidget(centro, 1);

    lblVersao = new QLabel(QStringLiteral("Versão "), barra);
    lblVersao->setObjectName(QStringLiteral("lblVersao"));
    lblVersao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(lblVersao, 0, Qt::AlignVCenter);
    return barra;
}

QWidget* TFrmPrincipal::criaAbaPrincipal() {
    tbsPrincipal = new QWidget(this);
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
    connect(edtFiltroLog, &QLineEdit::textChanged, this, &TFrmPrincipal::edtFiltroLogChange);
    filtroLayout->addWidget(lblFiltroLogSelec);
    filtroLayout->addWidget(edtFiltroLog, 1);
    filtros->addWidget(filtroBox, 1);

    rgTipoLog = new QGroupBox(QStringLiteral("Tipo de Log:"), logs);
    rgTipoLog->setObjectName(QStringLiteral("rgTipoLog"));
    auto* tipoLayout = new QHBoxLayout(rgTipoLog);
    tipoLayout->setSpacing(12);
    rgTipoLogButtons = new QButtonGroup(rgTipoLog);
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
    const int larguras[LogTableModel::ColumnCount] = {150, 140, 52, 108, 52, 118, 180, 320, 320, 320};
    for (int c = 0; c < LogTableModel::ColumnCount; ++c)
        dbgLog->setColumnWidth(c, larguras[c]);
    connect(dbgLog->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFrmPrincipal::dbgLogTitleClick);
    layout->addWidget(dbgLog, 1);

    interno->addTab(logs, QStringLiteral("Log´s"));
    return tbsPrincipal;
}

QWidget* TFrmPrincipal::criaAbaDepuracao() {
    tbsDepuracao = new QWidget(this);
    auto* layout = new QVBoxLayout(tbsDepuracao);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* linha = new QHBoxLayout;
    auto* opcoes = new QGroupBox(QStringLiteral("Opções de Depuração: "), tbsDepuracao);
    auto* opcoesLayout = new QHBoxLayout(opcoes);
    opcoesLayout->setSpacing(18);
    CB_ModoDepuracao = new QCheckBox(QStringLiteral("Ativar modo depuração?"), opcoes);
    CB_ModoDepuracao->setObjectName(QStringLiteral("CB_ModoDepuracao"));
    CB_depuraArquivo = new QCheckBox(QStringLiteral("Depurar por arquivo?"), opcoes);
    CB_depuraArquivo->setObjectName(QStringLiteral("CB_depuraArquivo"));
    CB_depuraArquivo->setEnabled(false);
    opcoesLayout->addWidget(CB_ModoDepuracao);
    opcoesLayout->addWidget(CB_depuraArquivo);
    opcoesLayout->addStretch(1);
    linha->addWidget(opcoes, 1);

    auto* passo = new QGroupBox(tbsDepuracao);
    auto* passoLayout = new QHBoxLayout(passo);
    chkDepStep = new QCheckBox(QStringLiteral("Step-By-Step"), passo);
    chkDepStep->setObjectName(QStringLiteral("chkDepStep"));
    chkDepStep->setEnabled(false);
    btnDepAvancar = new QPushButton(QStringLiteral("Avançar"), passo);
    btnDepAvancar->setObjectName(QStringLiteral("btnDepAvancar"));
    btnDepAvancar->setEnabled(false);
    passoLayout->addWidget(chkDepStep);
    passoLayout->addWidget(btnDepAvancar);
    linha->addWidget(passo);
    layout->addLayout(linha);

    connect(CB_ModoDepuracao, &QCheckBox::toggled, this, &TFrmPrincipal::CB_ModoDepuracaoClick);
    connect(CB_depuraArquivo, &QCheckBox::toggled, this, &TFrmPrincipal::enviaModoDepuracao);
    connect(chkDepStep, &QCheckBox::toggled, this, &TFrmPrincipal::enviaModoDepuracao);
    connect(btnDepAvancar, &QPushButton::clicked, this, &TFrmPrincipal::btnDepAvancarClick);

    memoDepuracao = criaMemo(tbsDepuracao);
    memoDepuracao->setObjectName(QStringLiteral("memoDepuracao"));
    // An unattended program left in debug mode for days must not fill the memory with old lines.
    memoDepuracao->setMaximumBlockCount(20000);
    layout->addWidget(memoDepuracao, 1);

    auto* rodape = new QHBoxLayout;
    auto* nota = new QLabel(QStringLiteral("*Atenção: Opção utilizada somente por desenvolvedores da vestrimond."),
                            tbsDepuracao);
    nota->setObjectName(QStringLiteral("lblNotaDepuracao"));
    rodape->addWidget(nota, 1);
    btnLimparMemoDep = new QPushButton(QStringLiteral("Limpar"), tbsDepuracao);
    btnLimparMemoDep->setObjectName(QStringLiteral("btnLimparMemoDep"));
    btnLimparMemoDep->setToolTip(QStringLiteral("Limpar LOG"));
    connect(btnLimparMemoDep, &QPushButton::clicked, memoDepuracao, &QPlainTextEdit::clear);
    rodape->addWidget(btnLimparMemoDep);
    layout->addLayout(rodape);
    return tbsDepuracao;
}

QWidget* TFrmPrincipal::criaAbaProcessos() {
    tbsProcessos = new QWidget(this);
    auto* outer = new QVBoxLayout(tbsProcessos);
    outer->setContentsMargins(6, 6, 6, 6);
    pcProcessos = new QTabWidget(tbsProcessos);
    pcProcessos->setObjectName(QStringLiteral("pcProcessos"));
    pcProcessos->addTab(criaAbaReprocesso(), QStringLiteral("Reprocessamento"));
    pcProcessos->addTab(criaAbaManutencao(), QStringLiteral("Manutenção"));
    pcProcessos->addTab(criaAbaParametros(), QStringLiteral("Parâmetros"));
    outer->addWidget(pcProcessos);
    connect(pcProcessos, &QTabWidget::currentChanged, this, &TFrmPrincipal::pcProcessosChange);
    return tbsProcessos;
}

QWidget* TFrmPrincipal::criaAbaReprocesso() {
    tbsReprocesso = new QWidget(this);
    tbsReprocesso->setObjectName(QStringLiteral("tbsReprocesso"));
    auto* layout = new QVBoxLayout(tbsReprocesso);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* filtros = new QHBoxLayout;
    filtros->setSpacing(8);
    NEdtLoja = criaLookupLoja(tbsReprocesso, QStringLiteral("NEdtLoja"));
    edtExeProc = criaData(tbsReprocesso, QStringLiteral("edtExeProc"));
    edtExeProcAte = criaData(tbsReprocesso, QStringLiteral("edtExeProcAte"));
    edtExeProcAte->setMinimumDate(edtExeProc->date());
    filtros->addWidget(new QLabel(QStringLiteral("Loja: "), tbsReprocesso));
    filtros->addWidget(NEdtLoja);
    filtros->addSpacing(18);
    filtros->addWidget(new QLabel(QStringLiteral("Período:"), tbsReprocesso));
    filtros->addWidget(edtExeProc);
    filtros->addWidget(new QLabel(QStringLiteral("Até"), tbsReprocesso));
    filtros->addWidget(edtExeProcAte);
    filtros->addStretch(1);
    layout->addLayout(filtros);

    auto* corpo = new QHBoxLayout;
    corpo->setSpacing(12);

    auto* esquerda = new QVBoxLayout;
    esquerda->setSpacing(10);
    gbTipoReproc = new QGroupBox(QStringLiteral("Tipo Reprocesso"), tbsReprocesso);
    gbTipoReproc->setObjectName(QStringLiteral("gbTipoReproc"));
    auto* tipoLayout = new QVBoxLayout(gbTipoReproc);
    RdbMapa = new QCheckBox(QStringLiteral("Mapa-Resumo"), gbTipoReproc);
    RdbMapa->setObjectName(QStringLiteral("RdbMapa"));
    RdbTotalECF = new QCheckBox(QStringLiteral("Total por ECF's"), gbTipoReproc);
    RdbTotalECF->setObjectName(QStringLiteral("RdbTotalECF"));
    rdbRepCupom = new QCheckBox(QStringLiteral("Cupom"), gbTipoReproc);
    rdbRepCupom->setObjectName(QStringLiteral("rdbRepCupom"));
    tipoLayout->addWidget(RdbMapa);
    tipoLayout->addWidget(RdbTotalECF);
    tipoLayout->addWidget(rdbRepCupom);
    esquerda->addWidget(gbTipoReproc);

    GroupBox6 = new QGroupBox(QStringLiteral("Opcionais: "), tbsReprocesso);
    GroupBox6->setObjectName(QStringLiteral("GroupBox6"));
    auto* opcoesLayout = new QVBoxLayout(GroupBox6);
    CB_DeletaMapa = new QCheckBox(QStringLiteral("Deleta Mapa Resumo?"), GroupBox6);
    CB_DeletaMapa->setObjectName(QStringLiteral("CB_DeletaMapa"));
    Flg_DeletaFinanc = new QCheckBox(QStringLiteral("Deleta Financeiro?"), GroupBox6);
    Flg_DeletaFinanc->setObjectName(QStringLiteral("Flg_DeletaFinanc"));
    opcoesLayout->addWidget(CB_DeletaMapa);
    opcoesLayout->addWidget(Flg_DeletaFinanc);
    esquerda->addWidget(GroupBox6);
    esquerda->addStretch(1);

    auto* botoes = new QHBoxLayout;
    btnExeProc = new QPushButton(QStringLiteral("Executar"), tbsReprocesso);
    btnExeProc->setObjectName(QStringLiteral("btnExeProc"));
    btnCancProc = new QPushButton(QStringLiteral("Cancelar"), tbsReprocesso);
    btnCancProc->setObjectName(QStringLiteral("btnCancProc"));
    botoes->addWidget(btnExeProc);
    botoes->addWidget(btnCancProc);
    esquerda->addLayout(botoes);
    auto* colunaEsquerda = new QWidget(tbsReprocesso);
    colunaEsquerda->setLayout(esquerda);
    colunaEsquerda->setFixedWidth(230);
    esquerda->setContentsMargins(0, 0, 0, 0);
    corpo->addWidget(colunaEsquerda);

    // The PDVs of "Total por ECF's".
    auto* pdvs = new QVBoxLayout;
    pdvs->setSpacing(6);
    CbxListECF = new QListWidget(tbsReprocesso);
    CbxListECF->setObjectName(QStringLiteral("CbxListECF"));
    CbxListECF->setFixedWidth(150);
    CbxListECF->setSpacing(2);
    CbxListECF->setVisible(false);
    spbtnMtEcf = new QPushButton(QStringLiteral("Marcar Todos"), tbsReprocesso);
    spbtnMtEcf->setObjectName(QStringLiteral("spbtnMtEcf"));
    spbtnMtEcf->setFixedWidth(150);
    spbtnMtEcf->setVisible(false);
    pdvs->addWidget(CbxListECF, 1);
    pdvs->addWidget(spbtnMtEcf);
    corpo->addLayout(pdvs);

    // The log of the run and the coupon list take the same place; each type shows the one it uses.
    auto* direita = new QVBoxLayout;
    direita->setSpacing(0);
    pnlLogRep = new QFrame(tbsReprocesso);
    pnlLogRep->setObjectName(QStringLiteral("pnlLogRep"));
    pnlLogRep->setFrameShape(QFrame::StyledPanel);
    auto* logLayout = new QVBoxLayout(pnlLogRep);
    logLayout->setContentsMargins(6, 6, 6, 6);
    logLayout->setSpacing(6);
    auto* logTitulo = new QHBoxLayout;
    auto* lblLog = new QLabel(QStringLiteral("LOG de reprocessamento"), pnlLogRep);
    lblLog->setObjectName(QStringLiteral("lblLogRep"));
    btnLimparLogRep = new QPushButton(QStringLiteral("Limpar"), pnlLogRep);
    btnLimparLogRep->setObjectName(QStringLiteral("btnLimparLogRep"));
    btnLimparLogRep->setToolTip(QStringLiteral("Limpar LOG"));
    logTitulo->addWidget(lblLog, 1);
    logTitulo->addWidget(btnLimparLogRep);
    memoLogRep = criaMemo(pnlLogRep);
    memoLogRep->setObjectName(QStringLiteral("memoLogRep"));
    logLayout->addLayout(logTitulo);
    logLayout->addWidget(memoLogRep, 1);
    pnlLogRep->setVisible(false);
    direita->addWidget(pnlLogRep, 1);

    pnlGridCupom = new QFrame(tbsReprocesso);
    pnlGridCupom->setObjectName(QStringLiteral("pnlGridCupom"));
    pnlGridCupom->setFrameShape(QFrame::StyledPanel);
    auto* cupomLayout = new QVBoxLayout(pnlGridCupom);
    cupomLayout->setContentsMargins(6, 6, 6, 6);
    cupomLayout->setSpacing(6);
    auto* cupomFiltros = new QHBoxLayout;
    cupomFiltros->setSpacing(8);
    dblkcmbRepCupom = new QComboBox(pnlGridCupom);
    dblkcmbRepCupom->setObjectName(QStringLiteral("dblkcmbRepCupom"));
    dblkcmbRepCupom->setMinimumWidth(90);
    edtFiltroRepCupom = new QLineEdit(pnlGridCupom);
    edtFiltroRepCupom->setObjectName(QStringLiteral("edtFiltroRepCupom"));
    edtFiltroRepCupom->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,18}")), edtFiltroRepCupom));
    edtFiltroRepCupom->setClearButtonEnabled(true);
    edtFiltroRepCupom->setFixedWidth(140);
    cupomFiltros->addWidget(new QLabel(QStringLiteral("PDV:"), pnlGridCupom));
    cupomFiltros->addWidget(dblkcmbRepCupom);
    cupomFiltros->addSpacing(14);
    cupomFiltros->addWidget(new QLabel(QStringLiteral("Filtro Cupom:"), pnlGridCupom));
    cupomFiltros->addWidget(edtFiltroRepCupom);
    cupomFiltros->addStretch(1);
    m_cuponsRep = new ReprocCuponsModel(this);
    dbgCuponsRep = new QTableView(pnlGridCupom);
    dbgCuponsRep->setObjectName(QStringLiteral("dbgCuponsRep"));
    dbgCuponsRep->setModel(m_cuponsRep);
    dbgCuponsRep->setItemDelegateForColumn(ReprocCuponsModel::FlgReprocessa, new ReprocCheckDelegate(dbgCuponsRep));
    dbgCuponsRep->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgCuponsRep->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgCuponsRep->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgCuponsRep->setAlternatingRowColors(true);
    dbgCuponsRep->verticalHeader()->setVisible(false);
    dbgCuponsRep->verticalHeader()->setDefaultSectionSize(24);
    dbgCuponsRep->horizontalHeader()->setHighlightSections(false);
    dbgCuponsRep->horizontalHeader()->setStretchLastSection(true);
    const int larguras[ReprocCuponsModel::ColumnCount] = {100, 110, 60, 160, 60};
    for (int c = 0; c < ReprocCuponsModel::ColumnCount; ++c)
        dbgCuponsRep->setColumnWidth(c, larguras[c]);
    dbgCuponsRep->installEventFilter(this);
    cupomLayout->addLayout(cupomFiltros);
    cupomLayout->addWidget(dbgCuponsRep, 1);
    pnlGridCupom->setVisible(false);
    direita->addWidget(pnlGridCupom, 1);
    corpo->addLayout(direita, 1);
    layout->addLayout(corpo, 1);

    connect(NEdtLoja, &QComboBox::activated, this, &TFrmPrincipal::NEdtLojaClick);
    connect(edtExeProc, &QDateEdit::dateChanged, this, &TFrmPrincipal::edtExeProcChange);
    connect(edtExeProcAte, &QDateEdit::dateChanged, this, &TFrmPrincipal::edtExeProcAteChange);
    connect(RdbMapa, &QCheckBox::toggled, this, &TFrmPrincipal::RdbMapaClick);
    connect(RdbTotalECF, &QCheckBox::toggled, this, &TFrmPrincipal::RdbTotalECFClick);
    connect(rdbRepCupom, &QCheckBox::toggled, this, &TFrmPrincipal::rdbRepCupomClick);
    connect(spbtnMtEcf, &QPushButton::clicked, this, &TFrmPrincipal::spbtnMtEcfClick);
    connect(btnLimparLogRep, &QPushButton::clicked, memoLogRep, &QPlainTextEdit::clear); // btnLimparLogRepClick
    connect(dblkcmbRepCupom, &QComboBox::activated, this, &TFrmPrincipal::dblkcmbRepCupomClick);
    connect(edtFiltroRepCupom, &QLineEdit::textChanged, this, &TFrmPrincipal::edtFiltroRepCupomChange);
    connect(dbgCuponsRep, &QTableView::clicked, this, &TFrmPrincipal::dbgCuponsRepCellClick);
    connect(m_cuponsRep, &ReprocCuponsModel::estadoMudou, edtFiltroRepCupom, &QLineEdit::clear);
    connect(btnExeProc, &QPushButton::clicked, this, &TFrmPrincipal::btnExeProcClick);
    // "Cancelar" has never had an action; it stays for the operators who look for it.
    return tbsReprocesso;
}

QWidget* TFrmPrincipal::criaAbaManutencao() {
    tbsManutencao = new QWidget(this);
    tbsManutencao->setObjectName(QStringLiteral("tbsManutencao"));
    auto* layout = new QVBoxLayout(tbsManutencao);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* filtros = new QHBoxLayout;
    filtros->setSpacing(8);
    EdtLoja = criaLookupLoja(tbsManutencao, QStringLiteral("EdtLoja"));
    edtManProc = criaData(tbsManutencao, QStringLiteral("edtManProc"));
    // After each run the date is cleared: the operator must pick it again for the next one.
    edtManProc->setMinimumDate(kDataVazia);
    edtManProc->setSpecialValueText(QStringLiteral(" "));
    filtros->addWidget(new QLabel(QStringLiteral("Loja : "), tbsManutencao));
    filtros->addWidget(EdtLoja);
    filtros->addSpacing(18);
    filtros->addWidget(new QLabel(QStringLiteral("Data:"), tbsManutencao));
    filtros->addWidget(edtManProc);
    filtros->addStretch(1);
    layout->addLayout(filtros);

    auto* linha = new QHBoxLayout;
    GbTipoMan = new QGroupBox(QStringLiteral("Tipo Manutenção"), tbsManutencao);
    GbTipoMan->setObjectName(QStringLiteral("GbTipoMan"));
    GbTipoMan->setFixedWidth(230);
    auto* tipoLayout = new QVBoxLayout(GbTipoMan);
    RadioButton5 = new QCheckBox(QStringLiteral("Mapa-Resumo"), GbTipoMan);
    RadioButton5->setObjectName(QStringLiteral("RadioButton5"));
    RadioButton8 = new QCheckBox(QStringLiteral("Total"), GbTipoMan);
    RadioButton8->setObjectName(QStringLiteral("RadioButton8"));
    tipoLayout->addWidget(RadioButton5);
    tipoLayout->addWidget(RadioButton8);
    linha->addWidget(GbTipoMan);
    linha->addStretch(1);
    layout->addLayout(linha);

    auto* botoes = new QHBoxLayout;
    btnExeMan = new QPushButton(QStringLiteral("Executar"), tbsManutencao);
    btnExeMan->setObjectName(QStringLiteral("btnExeMan"));
    btnCancMan = new QPushButton(QStringLiteral("Cancelar"), tbsManutencao);
    btnCancMan->setObjectName(QStringLiteral("btnCancMan"));
    btnCancMan->setEnabled(false);
    botoes->addWidget(btnExeMan);
    botoes->addWidget(btnCancMan);
    botoes->addStretch(1);
    layout->addLayout(botoes);
    layout->addStretch(1);

    connect(RadioButton5, &QCheckBox::toggled, this, [this](bool on) { RadioButton5Click(RadioButton5, on); });
    connect(RadioButton8, &QCheckBox::toggled, this, [this](bool on) { RadioButton5Click(RadioButton8, on); });
    connect(btnExeMan, &QPushButton::clicked, this, &TFrmPrincipal::btnExeManClick);
    return tbsManutencao;
}

QWidget* TFrmPrincipal::criaAbaParametros() {
    auto* pagina = new QWidget(this);
    auto* layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* inicio = new QGroupBox(pagina);
    auto* inicioLayout = new QVBoxLayout(inicio);
    chkIniOnline = new QCheckBox(QStringLiteral("Iniciar Online?"), inicio);
    chkIniOnline->setObjectName(QStringLiteral("chkIniOnline"));
    chkIniMinimizado = new QCheckBox(QStringLiteral("Iniciar Minimizado ?"), inicio);
    chkIniMinimizado->setObjectName(QStringLiteral("chkIniMinimizado"));
    inicioLayout->addWidget(chkIniOnline);
    inicioLayout->addWidget(chkIniMinimizado);

    auto* outros = new QGroupBox(pagina);
    auto* outrosLayout = new QVBoxLayout(outros);
    auto* emailLinha = new QHBoxLayout;
    chkEnviaEmail = new QCheckBox(QStringLiteral("Encaminhar analise de críticas a Vestrimond?"), outros);
    chkEnviaEmail->setObjectName(QStringLiteral("chkEnviaEmail"));
    btnTesteEnvio = new QPushButton(QStringLiteral("Testar envio"), outros);
    btnTesteEnvio->setObjectName(QStringLiteral("btnTesteEnvio"));
    btnTesteEnvio->setEnabled(false);
    connect(chkEnviaEmail, &QCheckBox::toggled, this, &TFrmPrincipal::chkEnviarEmailClick);
    connect(btnTesteEnvio, &QPushButton::clicked, this, &TFrmPrincipal::btnTesteEnvioClick);
    emailLinha->addWidget(chkEnviaEmail);
    emailLinha->addWidget(btnTesteEnvio);
    emailLinha->addStretch(1);
    chkLeChequeCMC7 = new QCheckBox(QStringLiteral("Leitura de cheque por CMC7 ?"), outros);
    chkLeChequeCMC7->setObjectName(QStringLiteral("chkLeChequeCMC7"));
    outrosLayout->addLayout(emailLinha);
    outrosLayout->addWidget(chkLeChequeCMC7);

    auto* fechar = new QGroupBox(QStringLiteral("Fechar Aplicação"), pagina);
    auto* fecharLayout = new QHBoxLayout(fechar);
    fecharLayout->setSpacing(8);
    TsDesligar = new ToggleSwitch(fechar);
    TsDesligar->setObjectName(QStringLiteral("TsDesligar"));
    auto* desligarAs = new QLabel(QStringLiteral("Desligar as :"), fechar);
    auto* horaValidator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), fechar);
    nbHora = new QLineEdit(fechar);
    nbHora->setObjectName(QStringLiteral("nbHora"));
    nbMin = new QLineEdit(fechar);
    nbMin->setObjectName(QStringLiteral("nbMin"));
    for (QLineEdit* e : {nbHora, nbMin}) {
        e->setMaxLength(2);
        e->setValidator(horaValidator);
        e->setAlignment(Qt::AlignCenter);
        e->setFixedWidth(44);
        connect(e, &QLineEdit::textChanged, this, &TFrmPrincipal::enviaFechamentoAutomatico);
    }
    fecharLayout->addWidget(TsDesligar);
    fecharLayout->addSpacing(8);
    fecharLayout->addWidget(desligarAs);
    fecharLayout->addWidget(nbHora);
    fecharLayout->addWidget(new QLabel(QStringLiteral(":"), fechar));
    fecharLayout->addWidget(nbMin);
    fecharLayout->addStretch(1);
    connect(TsDesligar, &ToggleSwitch::toggled, this, &TFrmPrincipal::TsDesligarClick);

    auto* colunas = new QHBoxLayout;
    colunas->setSpacing(12);
    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(inicio);
    esquerda->addWidget(fechar);
    esquerda->addStretch(1);
    auto* direita = new QVBoxLayout;
    direita->addWidget(outros);
    direita->addStretch(1);
    colunas->addLayout(esquerda, 1);
    colunas->addLayout(direita, 1);
    layout->addLayout(colunas);
    layout->addStretch(1);
    return pagina;
}

QWidget* TFrmPrincipal::criaAbaMonitoramento() {
    tbsMonitoramento = new QWidget(this);
    auto* outer = new QVBoxLayout(tbsMonitoramento);
    outer->setContentsMargins(6, 6, 6, 6);
    pcMonitoramento = new QTabWidget(tbsMonitoramento);
    pcMonitoramento->setObjectName(QStringLiteral("pcMonitoramento"));
    outer->addWidget(pcMonitoramento);

    auto* monitor = new QWidget(pcMonitoramento);
    auto* monitorLayout = new QVBoxLayout(monitor);
    monitorLayout->setContentsMargins(8, 8, 8, 8);
    chkMonitorBD = new QCheckBox(QStringLiteral("Monitorar Atividade do Banco de Dados"), monitor);
    chkMonitorBD->setObjectName(QStringLiteral("chkMonitorBD"));
    connect(chkMonitorBD, &QCheckBox::toggled, this, &TFrmPrincipal::chkMonitorBDClick);
    memoMonitor = criaMemo(monitor);
    memoMonitor->setObjectName(QStringLiteral("memoMonitor"));
    memoMonitor->setMaximumBlockCount(20000);
    btnLimparMonit = new QPushButton(QStringLiteral("Limpar Logs"), monitor);
    btnLimparMonit->setObjectName(QStringLiteral("btnLimparMonit"));
    connect(btnLimparMonit, &QPushButton::clicked, memoMonitor, &QPlainTextEdit::clear);
    monitorLayout->addWidget(chkMonitorBD);
    monitorLayout->addWidget(memoMonitor, 1);
    auto* monitorBotoes = new QHBoxLayout;
    monitorBotoes->addStretch(1);
    monitorBotoes->addWidget(btnLimparMonit);
    monitorLayout->addLayout(monitorBotoes);
    pcMonitoramento->addTab(monitor, QStringLiteral("Monitoramento"));

    auto* sql = new QWidget(pcMonitoramento);
    auto* sqlLayout = new QVBoxLayout(sql);
    sqlLayout->setContentsMargins(8, 8, 8, 8);
    auto* grupos = new QHBoxLayout;
    auto* referencia = new QGroupBox(QStringLiteral("Referência"), sql);
    auto* referenciaLayout = new QVBoxLayout(referencia);
    grdSQL = new QTableWidget(0, 1, referencia);
    grdSQL->setObjectName(QStringLiteral("grdSQL"));
    grdSQL->setHorizontalHeaderLabels({QStringLiteral("Descrição")});
    grdSQL->setColumnWidth(0, 230);
    grdSQL->horizontalHeader()->setStretchLastSection(true);
    grdSQL->verticalHeader()->setVisible(false);
    grdSQL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSQL->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSQL->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSQL->setFixedWidth(290);
    connect(grdSQL, &QTableWidget::currentCellChanged, this, &TFrmPrincipal::grdSQLCurrentChanged);
    referenciaLayout->addWidget(grdSQL);
    auto* valor = new QGroupBox(QStringLiteral("Valor"), sql);
    auto* valorLayout = new QVBoxLayout(valor);
    memoSQL = criaMemo(valor);
    memoSQL->setObjectName(QStringLiteral("memoSQL"));
    valorLayout->addWidget(memoSQL);
    grupos->addWidget(referencia);
    grupos->addWidget(valor, 1);
    sqlLayout->addLayout(grupos, 1);
    auto* sqlBotoes = new QHBoxLayout;
    sqlBotoes->addStretch(1);
    btnAtualizarSQL = new QPushButton(QStringLiteral("Atualizar"), sql);
    btnAtualizarSQL->setObjectName(QStringLiteral("btnAtualizarSQL"));
    BtnCopiarSQL = new QPushButton(QStringLiteral("Copiar SQL"), sql);
    BtnCopiarSQL->setObjectName(QStringLiteral("BtnCopiarSQL"));
    connect(btnAtualizarSQL, &QPushButton::clicked, this, &TFrmPrincipal::btnAtualizarSQLClick);
    connect(BtnCopiarSQL, &QPushButton::clicked, this, &TFrmPrincipal::BtnCopiarSQLClick);
    sqlBotoes->addWidget(btnAtualizarSQL);
    sqlBotoes->addWidget(BtnCopiarSQL);
    sqlLayout->addLayout(sqlBotoes);
    pcMonitoramento->addTab(sql, QStringLiteral("SQL"));
    return tbsMonitoramento;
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
    TrayIcon1 = new QSystemTrayIcon(windowIcon(), this);
    TrayIcon1->setToolTip(QStringLiteral("Varno Zanthus"));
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
    m_engine = engine;
    if (engine == nullptr)
        return;
    connect(engine, &SyncEngine::startupFinished, this, &TFrmPrincipal::onStartupFinished);
    connect(engine, &SyncEngine::logRows, this, &TFrmPrincipal::onLogRows);
    connect(engine, &SyncEngine::runFinished, this, &TFrmPrincipal::verificaTerminoProcessos);
    connect(engine, &SyncEngine::fechamentoAutomaticoAtingido, this, [this] {
        m_vFechamentoAutomatico = true;
        FormClose(); // also while the window sits in the tray
    });
    connect(engine, &SyncEngine::closingFinished, this, &TFrmPrincipal::onClosingFinished);
    connect(engine, &SyncEngine::encerrar, this, [this](const StartupStop& stop) {
        mostraParada(stop, QString());
        emit encerrarPrograma(1);
    });
    connect(engine, &SyncEngine::monitorLine, this, [this](const QString& line) {
        memoMonitor->appendPlainText(line);
        memoMonitor->verticalScrollBar()->setValue(memoMonitor->verticalScrollBar()->maximum());
    });
    connect(engine, &SyncEngine::sqlCatalogue, this, &TFrmPrincipal::onSqlCatalogue);
    connect(engine, &SyncEngine::memoReproc, memoLogRep, &QPlainTextEdit::appendPlainText);
    connect(engine, &SyncEngine::pdvsReproc, this, &TFrmPrincipal::onPdvsReproc);
    connect(engine, &SyncEngine::cuponsReproc, this, &TFrmPrincipal::onCuponsReproc);
    connect(engine, &SyncEngine::reprocessoTerminou, this, &TFrmPrincipal::onReprocessoTerminou);
    connect(engine, &SyncEngine::manutencaoTerminou, this, &TFrmPrincipal::onManutencaoTerminou);
    connect(engine, &SyncEngine::testeEnvioConcluido, this, &TFrmPrincipal::onTesteEnvioConcluido);
    connect(this, &TFrmPrincipal::pesquisaLogSolicitada, engine, &SyncEngine::setFiltroLog, Qt::QueuedConnection);

    // Step-by-step: "Avançar" is usable exactly while a trace point waits for it. The hook runs on the
    // waiting engine thread.
    QPointer<TFrmPrincipal> self(this);
    engine->context().trace.aguardandoMudou = [self](bool aguardando) {
        runOnWindow(self, [aguardando](TFrmPrincipal& w) { w.btnDepAvancar->setEnabled(aguardando); });
    };
}

void TFrmPrincipal::runOnEngine(std::function<void(SyncEngine&)> work) {
    if (!m_engine)
        return;
    QPointer<SyncEngine> engine = m_engine;
    QMetaObject::invokeMethod(
        engine.data(),
        [engine, work = std::move(work)] {
            if (engine)
                work(*engine);
        },
        Qt::QueuedConnection);
}

void TFrmPrincipal::runOnWindow(const QPointer<TFrmPrincipal>& window, std::function<void(TFrmPrincipal&)> work) {
    if (!window)
        return;
    QMetaObject::invokeMethod(
        window.data(),
        [window, work = std::move(work)] {
            if (window)
                work(*window);
        },
        Qt::QueuedConnection);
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
    btnAtualizarSQL->setEnabled(true);
    BtnCopiarSQL->setEnabled(true);
    {
        const QSignalBlocker block(cpDataLog);
        cpDataLog->setDate(QDate::currentDate());
    }
    spbtnMtEcf->setVisible(false);
    edtExeProc->setDate(QDate::currentDate());
    edtManProc->setDate(QDate::currentDate());

    runOnEngine([](SyncEngine& e) { e.startup(); });
}

void TFrmPrincipal::leParametroExecutavel(const QStringList& args) {
    for (const QString& a : args) {
        if (a == QLatin1String("-d")) {
            CB_ModoDepuracao->setChecked(true);
            CB_depuraArquivo->setChecked(true);
        }
    }
}

void TFrmPrincipal::onStartupFinished(bool ok, const StartupStop& stop, const QString& errorTitle,
                                      const QString& errorDetail) {
    if (!ok) {
        emit inicioFalhou();
        if (!m_inicioAbandonado)
            mostraParada(stop, errorTitle);
        if (!errorDetail.isEmpty() && !m_inicioAbandonado)
            TMensagemSistema::Mensagem(kTituloJanela, errorDetail, TMensagemSistema::Ok);
        emit encerrarPrograma(1);
        return;
    }
    setWindowTitle(kTituloJanela);
    carregaLojas();
    LeIni();
    m_iniciado = true;
    if (const QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
    if (chkIniMinimizado->isChecked())
        Pr_minimizar();
    else
        show();
    FormShow();
    pesquisaLogOnline();
    // For a supervisor or a session log, as the headless run says it on its console.
    qCInfo(lcJanela) << "Varno Sync iniciado.";
}

void TFrmPrincipal::abandonaInicio() {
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
        TMensagemSistema::Mensagem(errorTitle.isEmpty() ? QStringLiteral("Erro") : errorTitle, stop.message,
                                   TMensagemSistema::IconError);
        break;
    case StartupStop::Box::None:
        break;
    }
}

void TFrmPrincipal::FormShow() {
    setWindowTitle(kTituloJanela);
    if (chkIniOnline->isChecked())
        tsOnline->setChecked(true);
    else if (m_engine)
        m_engine->pedirOnline(false); // offline: the instance heartbeat every 3 minutes
}

// ---------------------------------------------------------------------------------------------------------
// Settings file

void TFrmPrincipal::LeIni() {
    ParametrosIni p;
    p.hora = nbHora->text();
    p.minuto = nbMin->text();
    p.botao = TsDesligar->isChecked();
    p.iniAutomatico = chkIniOnline->isChecked();
    p.enviaEmail = chkEnviaEmail->isChecked();
    p.leChequeCMC7 = chkLeChequeCMC7->isChecked();
    p.iniMinimizado = chkIniMinimizado->isChecked();
    const bool lido = SettingsFile::LeIni(m_iniPath, &p);
    // Without a file the engine still gets the defaults (the lock wait of 30 s).
    runOnEngine([pasta = p.pastaServico, espera = p.esperaBloqueio](SyncEngine& e) {
        e.pastaServico = pasta;
        e.context().gst->SQLConnGST.setLockWaitLimit(espera * 1000);
    });
    if (!lido) {
        ParametrizarFecharAutomatico();
        return;
    }

    nbHora->setText(apenasDoisDigitos(p.hora));
    nbMin->setText(apenasDoisDigitos(p.minuto));
    if (p.botao) {
        nbHora->setEnabled(false);
        nbMin->setEnabled(false);
        TsDesligar->setChecked(true);
    } else {
        nbHora->setEnabled(true);
        nbMin->setEnabled(true);
        TsDesligar->setChecked(false);
    }
    ParametrizarFecharAutomatico();

    chkIniOnline->setChecked(p.iniAutomatico);
    chkEnviaEmail->setChecked(p.enviaEmail);
    chkLeChequeCMC7->setChecked(p.leChequeCMC7);
    chkIniMinimizado->setChecked(p.iniMinimizado);
}

void TFrmPrincipal::ParametrizarFecharAutomatico() {
    if (!nbHora->text().isEmpty() || !nbMin->text().isEmpty())
        return;
    nbHora->setText(QStringLiteral("23"));
    nbMin->setText(QStringLiteral("59"));
    TsDesligar->setChecked(true);
}

bool TFrmPrincipal::GravaIni(QString* error) {
    ParametrosIni p;
    // LeIni keeps what the file holds beyond the tab's settings (the heartbeat folder).
    SettingsFile::LeIni(m_iniPath, &p);
    p.hora = nbHora->text();
    p.minuto = nbMin->text();
    p.botao = TsDesligar->isChecked();
    p.iniAutomatico = chkIniOnline->isChecked();
    p.enviaEmail = chkEnviaEmail->isChecked();
    p.leChequeCMC7 = chkLeChequeCMC7->isChecked();
    p.iniMinimizado = chkIniMinimizado->isChecked();
    return SettingsFile::GravaIni(m_iniPath, p, error);
}

// ---------------------------------------------------------------------------------------------------------
// Critical-analysis e-mail

void TFrmPrincipal::chkEnviarEmailClick(bool checked) {
    btnTesteEnvio->setEnabled(checked && !m_testeEnvioEmAndamento);
    enviaParametrosEmail();
}

void TFrmPrincipal::enviaParametrosEmail() {
    runOnEngine([ativo = chkEnviaEmail->isChecked(), arquivo = MailSettings::caminhoAoLadoDe(m_iniPath)](
                    SyncEngine& e) { e.setEnvioEmail(ativo, arquivo); });
}

// The exchange with the mail server may take up to a minute: it runs on the engine thread, which owns the
// ERP connection the outcome is recorded on, and the window stays responsive until it reports back.
void TFrmPrincipal::btnTesteEnvioClick() {
    if (!m_engine || m_testeEnvioEmAndamento)
        return;
    m_testeEnvioEmAndamento = true;
    btnTesteEnvio->setEnabled(false);
    enviaParametrosEmail();
    runOnEngine([](SyncEngine& e) { e.testeEnvioEmail(); });
}

void TFrmPrincipal::onTesteEnvioConcluido() {
    m_testeEnvioEmAndamento = false;
    btnTesteEnvio->setEnabled(chkEnviaEmail->isChecked());
    TMensagemSistema::Mensagem(QStringLiteral("Teste de envio"),
                               QStringLiteral("Teste concluído. Verifique o LOG para certificar o resultado."),
                               TMensagemSistema::Ok | TMensagemSistema::IconInformation);
}

// ---------------------------------------------------------------------------------------------------------
// Online switch

void TFrmPrincipal::tsOnlineClick(bool on) {
    m_online = on;
    if (on) {
        if (m_engine)
            m_engine->pedirOnline(true); // the engine runs the start-of-day check and starts TimerMain
        pcAbas->setCurrentIndex(0);
        pcAbas->setTabVisible(pcAbas->indexOf(tbsProcessos), false);

        ++m_suspendePesquisa;
        edtFiltroLog->clear();
        rgTipoLogButtons->button(0)->setChecked(true);
        cpDataLog->setDate(QDate::currentDate());
        --m_suspendePesquisa;
        habilitaControlesLog(false);
        btnAtualizarSQL->setEnabled(false);
        BtnCopiarSQL->setEnabled(false);
        pcAbas->setCurrentWidget(tbsPrincipal);
        pesquisaLogOnline();
        return;
    }

    // The running cycle stops at its next look at the switch; the window waits for it without blocking.
    if (m_engine)
        m_engine->pedirOnline(false);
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
        tsOnline->setEnabled(false);
        if (!m_esperaTimer->isActive())
            m_esperaTimer->start();
        return;
    }
    m_esperaTimer->stop();
    concluiDesligamento();
}

void TFrmPrincipal::concluiDesligamento() {
    m_aguardandoDesligamento = false;
    tsOnline->setEnabled(true);
    habilitaControlesLog(true);
    lblInformacoes->clear();
    btnAtualizarSQL->setEnabled(true);
    BtnCopiarSQL->setEnabled(true);
    pcAbas->setTabVisible(pcAbas->indexOf(tbsProcessos), true);
    ProgressBar1->setValue(0);
    emit desligamentoConcluido();
}

void TFrmPrincipal::habilitaControlesLog(bool enabled) {
    edtFiltroLog->setEnabled(enabled);
    cpDataLog->setEnabled(enabled);
    rgTipoLog->setEnabled(enabled);
    dbgLog->setEnabled(enabled);
    dbgLog->horizontalHeader()->setSectionsClickable(enabled);
}

void TFrmPrincipal::setOnlineSwitchEnabled(bool enabled) {
    tsOnline->setEnabled(enabled);
}

// ---------------------------------------------------------------------------------------------------------
// Automatic shutdown

void TFrmPrincipal::TsDesligarClick(bool on) {
    nbHora->setEnabled(!on);
    nbMin->setEnabled(!on);
    enviaFechamentoAutomatico();
    const QString texto =
        on ? SyncEngine::textoFechamentoAtivado(FechamentoAutomatico{true, nbHora->text(), nbMin->text()})
           : QStringLiteral("Programação de fechamento automático desativada");
    runOnEngine([texto, hoje = QDate::currentDate()](SyncEngine& e) {
        e.registraLogOnline(0, 0, 0, 0, QStringLiteral("Varno"), texto, hoje);
    });
}

void TFrmPrincipal::enviaFechamentoAutomatico() {
    const FechamentoAutomatico f{TsDesligar->isChecked(), nbHora->text(), nbMin->text()};
    runOnEngine([f](SyncEngine& e) { e.setFechamentoAutomatico(f); });
}

// ---------------------------------------------------------------------------------------------------------
// Status reported by the engine

void TFrmPrincipal::setInformacoes(const QString& text) {
    // While the switch-off waits, the operator is told why the switch is grey.
    lblInformacoes->setText(m_aguardandoDesligamento && m_engine && m_engine->emExecucao() ? kAguardando : text);
}

void TFrmPrincipal::setProgresso(int value, int maximum) {
    ProgressBar1->setMaximum(qMax(1, maximum));
    ProgressBar1->setValue(qBound(0, value, ProgressBar1->maximum()));
}

void TFrmPrincipal::setIniDiaVisivel(bool visible) {
    lblIniDia->setVisible(visible);
}

void TFrmPrincipal::adicionaLinhaDepuracao(const QString& line) {
    memoDepuracao->appendPlainText(line);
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
    if (column != LogTableModel::DataLog && column != LogTableModel::TipoLog) {
        edtFiltroLog->clear();
        lblFiltroLogSelec->setText(titulo + QLatin1Char(':'));
        m_vColunaFiltroLog = LogTableModel::fieldName(column);
    }
    edtFiltroLog->setInputMask(column == LogTableModel::DataCupom ? kMascaraData : QString());
    --m_suspendePesquisa;
    pesquisaLogOnline();
}

void TFrmPrincipal::onLogRows(const QList<LogRow>& rows) {
    m_logModel->setRows(rows);
    if (m_online && !rows.isEmpty())
        dbgLog->selectRow(0);
}

void TFrmPrincipal::lblIniDiaDblClick() {
    runOnEngine([](SyncEngine& e) { e.textoIniDia(); });
}

bool TFrmPrincipal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblIniDia && event->type() == QEvent::MouseButtonDblClick) {
        lblIniDiaDblClick();
        return true;
    }
    // dbgCuponsRepKeyUp: the space bar ticks the current coupon; the grid takes no other typed input.
    if (watched == dbgCuponsRep && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        const QModelIndex atual = dbgCuponsRep->currentIndex();
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat() && atual.isValid())
            m_cuponsRep->alterna(atual.row());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------
// Debug, monitor and SQL catalogue

void TFrmPrincipal::CB_ModoDepuracaoClick() {
    const bool ativo = CB_ModoDepuracao->isChecked();
    const QSignalBlocker b1(CB_depuraArquivo);
    const QSignalBlocker b2(chkDepStep);
    CB_depuraArquivo->setChecked(false);
    chkDepStep->setChecked(false);
    CB_depuraArquivo->setEnabled(ativo);
    chkDepStep->setEnabled(ativo);
    enviaModoDepuracao();
}

void TFrmPrincipal::enviaModoDepuracao() {
    if (!chkDepStep->isChecked())
        btnDepAvancar->setEnabled(false);
    if (m_engine)
        m_engine->setModoDepuracao(CB_ModoDepuracao->isChecked(), CB_depuraArquivo->isChecked(),
                                   chkDepStep->isChecked());
}

void TFrmPrincipal::btnDepAvancarClick() {
    btnDepAvancar->setEnabled(false);
    if (m_engine)
        m_engine->avancarDepuracao();
}

void TFrmPrincipal::chkMonitorBDClick(bool checked) {
    runOnEngine([checked](SyncEngine& e) { e.setMonitor(checked); });
}

void TFrmPrincipal::btnAtualizarSQLClick() {
    if (m_online || !m_engine)
        return;
    runOnEngine([](SyncEngine& e) { e.atualizaCatalogoSql(); });
}

void TFrmPrincipal::onSqlCatalogue(const QList<QPair<QString, QString>>& entries) {
    m_catalogoSql = entries;
    const QSignalBlocker block(grdSQL);
    grdSQL->setRowCount(0);
    memoSQL->clear();
    grdSQL->setRowCount(int(entries.size()));
    for (int i = 0; i < entries.size(); ++i)
        grdSQL->setItem(i, 0, new QTableWidgetItem(entries.at(i).first));
    if (!entries.isEmpty()) {
        grdSQL->setCurrentCell(0, 0);
        grdSQLCurrentChanged();
    }
}

void TFrmPrincipal::grdSQLCurrentChanged() {
    const int row = grdSQL->currentRow();
    memoSQL->setPlainText(row >= 0 && row < m_catalogoSql.size() ? m_catalogoSql.at(row).second : QString());
}

void TFrmPrincipal::BtnCopiarSQLClick() {
    const int row = grdSQL->currentRow();
    if (row < 0 || row >= m_catalogoSql.size() || m_catalogoSql.at(row).second.isEmpty())
        return;
    memoSQL->selectAll();
    memoSQL->copy();
}

// ---------------------------------------------------------------------------------------------------------
// "Reprocessamento" and "Manutenção"

void TFrmPrincipal::setLojas(const QList<QPair<int, QString>>& lojas) {
    for (QComboBox* combo : {NEdtLoja, EdtLoja}) {
        const QSignalBlocker block(combo);
        combo->clear();
        for (const auto& [codigo, descricao] : lojas)
            combo->addItem(descricao, codigo);
        combo->setCurrentIndex(-1);
    }
}

void TFrmPrincipal::carregaLojas() {
    // The store list belongs to the engine's thread: it is copied there and handed back.
    if (!m_engine)
        return;
    runOnEngine([self = QPointer<TFrmPrincipal>(this)](SyncEngine& e) {
        if (!self)
            return;
        QList<QPair<int, QString>> lojas;
        for (const LojaAtiva& l : e.context().CliVerifCGC)
            lojas << qMakePair(l.codLojaFrente, l.descricao());
        runOnWindow(self, [lojas](TFrmPrincipal& w) { w.setLojas(lojas); });
    });
}

int TFrmPrincipal::lojaSelecionada(const QComboBox* combo) const {
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt();
}

bool TFrmPrincipal::dataVazia(const QDateEdit* edit) {
    return !edit->date().isValid() || (!edit->specialValueText().isEmpty() && edit->date() == edit->minimumDate());
}

ReprocTela TFrmPrincipal::telaReproc() const {
    ReprocTela t;
    const QWidget* pagina = pcProcessos->currentWidget();
    t.pagina = pagina == tbsReprocesso   ? ReprocTela::Pagina::Reprocessamento
               : pagina == tbsManutencao ? ReprocTela::Pagina::Manutencao
                                         : ReprocTela::Pagina::Outra;
    t.de = edtExeProc->date();
    t.ate = edtExeProcAte->date();
    t.mapa = RdbMapa->isChecked();
    t.totalEcf = RdbTotalECF->isChecked();
    t.cupom = rdbRepCupom->isChecked();
    t.deletaMapa = CB_DeletaMapa->isChecked();
    t.deletaFinanc = Flg_DeletaFinanc->isChecked();
    t.dataManutencao = dataVazia(edtManProc) ? QDate() : edtManProc->date();
    if (RadioButton5->isChecked())
        t.tipoManutencao = RadioButton5->text();
    else if (RadioButton8->isChecked())
        t.tipoManutencao = RadioButton8->text();
    return t;
}

void TFrmPrincipal::pcAbasChange() {
    desmarcaChecksReprocesso();
    edtExeProc->setDate(QDate::currentDate());
    edtManProc->setDate(QDate::currentDate());
}

void TFrmPrincipal::pcProcessosChange() {
    NEdtLoja->setCurrentIndex(-1);
    EdtLoja->setCurrentIndex(-1);
}

void TFrmPrincipal::NEdtLojaClick() {
    desmarcaChecksReprocesso();
}

void TFrmPrincipal::edtExeProcChange() {
    desmarcaChecksReprocesso();
    // An inverted period would post nothing and still end as a success: the last day never precedes the
    // first.
    edtExeProcAte->setMinimumDate(edtExeProc->date());
    edtExeProcAte->setDate(edtExeProc->date());
}

void TFrmPrincipal::edtExeProcAteChange() {
    desmarcaChecksReprocesso();
}

void TFrmPrincipal::desmarcaChecksReprocesso() {
    for (QCheckBox* box : {RdbMapa, RdbTotalECF, rdbRepCupom, RadioButton5, RadioButton8})
        box->setChecked(false);
}

bool TFrmPrincipal::verificaMarcacaoChecksGroupBox(const QGroupBox* grupo) const {
    const QList<QCheckBox*> boxes = grupo->findChildren<QCheckBox*>();
    return std::any_of(boxes.cbegin(), boxes.cend(), [](const QCheckBox* b) { return b->isChecked(); });
}

int TFrmPrincipal::verificaQtdCuponsRep() const {
    return m_cuponsRep->verificaQtdCuponsRep();
}

namespace {

void opcoesLivres(QCheckBox* deletaMapa, QCheckBox* deletaFinanc) {
    for (QCheckBox* box : {deletaMapa, deletaFinanc}) {
        box->setChecked(false);
        box->setEnabled(true);
    }
}

void mensagemErro(const QString& texto) {
    TMensagemSistema::Mensagem(QStringLiteral("Erro"), texto, TMensagemSistema::IconError);
}

const QString kNenhumaVenda = QStringLiteral("Nenhuma venda encontrada conforme os critérios informados!");
const QString kMarcarTodos = QStringLiteral("Marcar Todos");
const QString kDesmarcarTodos = QStringLiteral("Desmarcar Todos");

} // namespace

void TFrmPrincipal::RdbMapaClick(bool ticked) {
    ++m_marcacao;
    if (!ticked) {
        opcoesLivres(CB_DeletaMapa, Flg_DeletaFinanc);
        pnlLogRep->setVisible(false);
        return;
    }
    RdbTotalECF->setChecked(false);
    rdbRepCupom->setChecked(false);
    // The summaries are posted again from the point of sale; the financial postings are not touched.
    Flg_DeletaFinanc->setChecked(false);
    Flg_DeletaFinanc->setEnabled(false);
    CbxListECF->setVisible(false);
    pnlLogRep->setVisible(true);
    CB_DeletaMapa->setChecked(true);
}

void TFrmPrincipal::RdbTotalECFClick(bool ticked) {
    ++m_marcacao;
    if (!ticked) {
        CbxListECF->setVisible(false);
        CbxListECF->clear();
        spbtnMtEcf->setVisible(false);
        pnlLogRep->setVisible(false);
        opcoesLivres(CB_DeletaMapa, Flg_DeletaFinanc);
        return;
    }
    RdbMapa->setChecked(false);
    rdbRepCupom->setChecked(false);
    opcoesLivres(CB_DeletaMapa, Flg_DeletaFinanc);
    CbxListECF->clear();
    CbxListECF->setVisible(true);
    pnlLogRep->setVisible(true);
    spbtnMtEcf->setText(kMarcarTodos);
    spbtnMtEcf->setVisible(true);
    if (!exigeLojaEData(NEdtLoja, RdbTotalECF))
        return;
    pedePDVs(RdbTotalECF);
}

void TFrmPrincipal::rdbRepCupomClick(bool ticked) {
    ++m_marcacao;
    if (!ticked) {
        dblkcmbRepCupom->clear();
        m_cuponsRep->fecha();
        pnlGridCupom->setVisible(false);
        return;
    }
    RdbMapa->setChecked(false);
    RdbTotalECF->setChecked(false);
    opcoesLivres(CB_DeletaMapa, Flg_DeletaFinanc);
    edtExeProcAte->setEnabled(true);
    pnlLogRep->setVisible(false);
    pnlGridCupom->setVisible(true);
    edtFiltroRepCupom->clear();
    dblkcmbRepCupom->clear();
    m_cuponsRep->fecha();
    if (!exigeLojaEData(NEdtLoja, rdbRepCupom))
        return;
    pedePDVs(rdbRepCupom);
}

bool TFrmPrincipal::exigeLojaEData(QComboBox* loja, QCheckBox* origem) {
    if (loja->currentIndex() < 0) {
        TMensagemSistema::MensagemAlerta(QStringLiteral("Loja deve ser selecionada!"));
        loja->setFocus();
        origem->setChecked(false);
        return false;
    }
    if (!edtExeProc->date().isValid()) {
        TMensagemSistema::MensagemAlerta(QStringLiteral("Data deve ser informada!"));
        edtExeProc->setFocus();
        origem->setChecked(false);
        return false;
    }
    return true;
}

void TFrmPrincipal::pedePDVs(QCheckBox* origem) {
    if (!m_engine)
        return;
    m_pedidosPDVs << PedidoPDVs{origem, m_marcacao};
    const int loja = lojaSelecionada(NEdtLoja);
    const QDate de = edtExeProc->date();
    const QDate ate = edtExeProcAte->date();
    runOnEngine([loja, de, ate](SyncEngine& e) { e.buscaPDVsReproc(loja, de, ate); });
}

void TFrmPrincipal::onPdvsReproc(const QList<int>& pdvs, const QString& erro) {
    if (m_pedidosPDVs.isEmpty())
        return;
    const PedidoPDVs pedido = m_pedidosPDVs.takeFirst();
    // The operator changed the type, the store or the period meanwhile: the list is of no use now.
    if (pedido.marcacao != m_marcacao || !pedido.origem->isChecked())
        return;
    if (!erro.isEmpty()) {
        mensagemErro(erro);
        pedido.origem->setChecked(false);
        return;
    }
    if (pdvs.isEmpty()) {
        TMensagemSistema::MensagemAlerta(kNenhumaVenda);
        pedido.origem->setChecked(false);
        spbtnMtEcf->setVisible(false);
        return;
    }
    if (pedido.origem == RdbTotalECF) {
        CbxListECF->clear();
        for (int pdv : pdvs) {
            auto* item = new QListWidgetItem(QString::number(pdv), CbxListECF);
            item->setData(Qt::UserRole, pdv);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        return;
    }
    const QSignalBlocker block(dblkcmbRepCupom);
    dblkcmbRepCupom->clear();
    for (int pdv : pdvs)
        dblkcmbRepCupom->addItem(QString::number(pdv), pdv);
    dblkcmbRepCupom->setCurrentIndex(-1);
}

void TFrmPrincipal::dblkcmbRepCupomClick() {
    if (!m_engine || dblkcmbRepCupom->currentIndex() < 0)
        return;
    ++m_pedidosCupons;
    const int loja = lojaSelecionada(NEdtLoja);
    const int pdv = dblkcmbRepCupom->currentData().toInt();
    const QDate data = edtExeProc->date();
    runOnEngine([loja, pdv, data](SyncEngine& e) { e.buscaCuponsReproc(loja, pdv, data); });
}

void TFrmPrincipal::onCuponsReproc(const QList<CupomRep>& cupons, const QString& erro) {
    if (m_pedidosCupons > 0)
        --m_pedidosCupons;
    // Only the answer to the operator's last pick counts, and only while "Cupom" is still ticked.
    if (m_pedidosCupons > 0 || !rdbRepCupom->isChecked())
        return;
    if (!erro.isEmpty()) {
        m_cuponsRep->fecha();
        mensagemErro(QStringLiteral("Erro ao buscar os cupons") + QLatin1Char('\n') + erro);
        return;
    }
    m_cuponsRep->setCupons(cupons);
}

void TFrmPrincipal::dbgCuponsRepCellClick(const QModelIndex& index) {
    if (index.column() == ReprocCuponsModel::FlgReprocessa && dbgCuponsRep->isEnabled())
        m_cuponsRep->alterna(index.row());
}

void TFrmPrincipal::edtFiltroRepCupomChange() {
    m_cuponsRep->setFiltro(edtFiltroRepCupom->text());
}

void TFrmPrincipal::spbtnMtEcfClick() {
    spbtnMtEcf->setText(spbtnMtEcf->text() == kMarcarTodos ? kDesmarcarTodos : kMarcarTodos);
    for (int i = 0; i < CbxListECF->count(); ++i) {
        QListWidgetItem* item = CbxListECF->item(i);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void TFrmPrincipal::RadioButton5Click(QCheckBox* box, bool ticked) {
    if (ticked)
        (box == RadioButton5 ? RadioButton8 : RadioButton5)->setChecked(false);
}

void TFrmPrincipal::controleChecksReprocesso(bool habilita) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{gbTipoReproc, CbxListECF, spbtnMtEcf, edtExeProc, NEdtLoja, btnExeProc,
                                         btnCancProc, dblkcmbRepCupom, edtFiltroRepCupom, dbgCuponsRep})
        w->setEnabled(habilita);
}

void TFrmPrincipal::bloqueiaJanelaDuranteExecucao(bool bloqueia) {
    // The run works on the engine's thread and the window stays responsive: what would change the pages'
    // state under the run (the online switch, the tabs) waits for its end.
    tsOnline->setEnabled(!bloqueia);
    pcAbas->tabBar()->setEnabled(!bloqueia);
    pcProcessos->tabBar()->setEnabled(!bloqueia);
    if (bloqueia)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TFrmPrincipal::btnExeProcClick() {
    if (m_reprocEmExecucao)
        return;
    memoLogRep->clear();
    if (tsOnline->isChecked()) {
        TMensagemSistema::MensagemAlerta(QStringLiteral("Aplicação é preciso estar OFF!"));
        return;
    }
    if (!verificaMarcacaoChecksGroupBox(gbTipoReproc)) {
        mensagemErro(QStringLiteral("Tipo reprocessamento deve ser informado"));
        return;
    }
    int pdvCupom = 0;
    QList<qint64> cupons;
    if (rdbRepCupom->isChecked()) {
        edtFiltroRepCupom->clear();
        if (dblkcmbRepCupom->currentIndex() < 0) {
            TMensagemSistema::MensagemAlerta(QStringLiteral("Nenhum PDV Selecionado."));
            return;
        }
        if (verificaQtdCuponsRep() == 0) {
            TMensagemSistema::MensagemAlerta(QStringLiteral("Nenhum cupom selecionado."));
            return;
        }
        pdvCupom = dblkcmbRepCupom->currentData().toInt();
        cupons = m_cuponsRep->marcados();
    }
    QList<int> pdvs;
    if (RdbTotalECF->isChecked())
        for (int i = 0; i < CbxListECF->count(); ++i)
            if (CbxListECF->item(i)->checkState() == Qt::Checked)
                pdvs << CbxListECF->item(i)->data(Qt::UserRole).toInt();
    if (!m_engine)
        return;

    m_reprocEmExecucao = true;
    m_execucaoCupom = rdbRepCupom->isChecked();
    controleChecksReprocesso(false);
    bloqueiaJanelaDuranteExecucao(true);
    const ReprocTela tela = telaReproc();
    const int loja = lojaSelecionada(NEdtLoja);
    runOnEngine(
        [tela, loja, pdvs, pdvCupom, cupons](SyncEngine& e) { e.reprocessar(tela, loja, pdvs, pdvCupom, cupons); });
}

void TFrmPrincipal::onReprocessoTerminou(bool ok) {
    if (!m_reprocEmExecucao)
        return;
    m_reprocEmExecucao = false;
    bloqueiaJanelaDuranteExecucao(false);
    controleChecksReprocesso(true);
    lblInformacoes->clear();
    // A run refused by the checks leaves the operator's choices in place to be corrected.
    if (!ok)
        return;
    NEdtLoja->setCurrentIndex(-1);
    if (m_execucaoCupom) {
        pnlLogRep->setVisible(false);
        desmarcaChecksReprocesso();
    }
}

void TFrmPrincipal::btnExeManClick() {
    if (m_manutencaoEmExecucao)
        return;
    const int resposta = TMensagemSistema::Mensagem(
        QStringLiteral("Varno sync - ATENÇÃO"),
        QStringLiteral("Ao continuar a operação todos os cupons anterior e referente a data informada serão marcados "
                       "como Processados!") +
            QLatin1Char('\n') + QStringLiteral("Deseja realmente continuar essa operação?") + QStringLiteral("\n\n") +
            QStringLiteral("Caso tenha alguma duvida sobre esse processo solicite informações junto ao responsável ou "
                           "a Vestrimond."),
        TMensagemSistema::OkCancel | TMensagemSistema::IconWarning);
    if (resposta != TMensagemSistema::IdOk)
        return;
    if (tsOnline->isChecked()) {
        mensagemErro(QStringLiteral("Botão Movimento deve estar OFF"));
        return;
    }
    if (!verificaMarcacaoChecksGroupBox(GbTipoMan)) {
        mensagemErro(QStringLiteral("Tipo reprocessamento deve ser informado"));
        return;
    }
    if (dataVazia(edtManProc)) {
        mensagemErro(QStringLiteral("Data deve ser informada"));
        return;
    }
    if (EdtLoja->currentIndex() < 0) {
        mensagemErro(QStringLiteral("Loja deve ser informada"));
        return;
    }
    if (!m_engine)
        return;

    m_manutencaoEmExecucao = true;
    lblInformacoes->setText(QStringLiteral("Executando Manutenção"));
    habilitaManutencao(false);
    bloqueiaJanelaDuranteExecucao(true);
    const ReprocTela tela = telaReproc();
    const int loja = lojaSelecionada(EdtLoja);
    runOnEngine([tela, loja](SyncEngine& e) { e.manutencao(tela, loja); });
}

void TFrmPrincipal::habilitaManutencao(bool habilita) {
    for (QWidget* w : std::initializer_list<QWidget*>{EdtLoja, edtManProc, GbTipoMan, btnExeMan})
        w->setEnabled(habilita);
    btnCancMan->setEnabled(!habilita);
}

void TFrmPrincipal::onManutencaoTerminou(bool ok) {
    Q_UNUSED(ok);
    if (!m_manutencaoEmExecucao)
        return;
    m_manutencaoEmExecucao = false;
    bloqueiaJanelaDuranteExecucao(false);
    habilitaManutencao(true);
    edtManProc->setDate(edtManProc->minimumDate());
    lblInformacoes->clear();
}

// ---------------------------------------------------------------------------------------------------------
// Tray

void TFrmPrincipal::Pr_minimizar() {
    // Without a notification area the window would be lost once hidden: it is only minimised then.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    hide();
    setWindowState(windowState() | Qt::WindowMinimized);
    TrayIcon1->setToolTip(kTituloJanela);
    TrayIcon1->show();
    TrayIcon1->showMessage(kTituloJanela, kTituloJanela, QSystemTrayIcon::Information);
}

void TFrmPrincipal::Abrir1Click() {
    TrayIcon1->hide();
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
    connect(this, &TFrmPrincipal::desligamentoConcluido, this, &TFrmPrincipal::fechamentoVarno,
            Qt::SingleShotConnection);
    if (tsOnline->isChecked())
        tsOnline->setChecked(false); // the switch-off waits for the run in hand
    else if (!m_aguardandoDesligamento) {
        m_aguardandoDesligamento = true;
        verificaTerminoProcessos();
    }
}

void TFrmPrincipal::fechamentoVarno() {
    QString erro;
    if (!GravaIni(&erro)) {
        qCWarning(lcJanela).noquote() << "Configurações não gravadas:" << erro;
        TMensagemSistema::MensagemAlerta(QStringLiteral("Não foi possível gravar as configurações em ") + m_iniPath +
                                         QStringLiteral(": ") + erro);
    }
    if (!m_engine) {
        onClosingFinished(true, QString());
        return;
    }
    runOnEngine([automatico = m_vFechamentoAutomatico](SyncEngine& e) { e.fechamentoVarno(automatico); });
}

void TFrmPrincipal::onClosingFinished(bool ok, const QString& error) {
    TrayIcon1->hide();
    hide();
    if (!ok) {
        qCWarning(lcJanela).noquote() << "Erro no fechamento:" << error;
        emit encerrarPrograma(1);
        return;
    }
    emit encerrarPrograma(0);
}
