/*
 * Lets the operator choose store, period and one of three exclusive types, then starts the
 * reprocessing on the engine. Ticking "Total por ECF's" or "Cupom" asks the engine for the PDVs,
 * and picking a PDV under "Cupom" asks for its coupons. The answers arrive later as signals, when
 * the operator may have changed the choices, so m_marcacao and m_pedidosCupons serve to tell stale
 * answers from current ones. btnExeProcClick checks the choices, disables the controls and queues
 * the run; onReprocessoTerminou enables them again.
 */
#include "shell/ReprocessingPage.h"

#include "engine/SyncEngine.h"
#include "shell/EngineCall.h"
#include "shell/ReprocCheckDelegate.h"
#include "shell/ReprocCuponsModel.h"
#include "shell/ShellControls.h"
#include "ui/TMensagemSistema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

using ShellControls::mensagemErro;

namespace {

const QString kNenhumaVenda = QStringLiteral("Nenhuma venda encontrada conforme os critérios informados!");
// The caption doubles as the button's state: spbtnMtEcfClick compares it with this text, so the
// caption set in the constructor has to stay identical.
const QString kMarcarTodos = QStringLiteral("Marcar Todos");
const QString kDesmarcarTodos = QStringLiteral("Desmarcar Todos");

// Undoes what RdbMapaClick does to the two options: both end unticked and enabled.
void opcoesLivres(QCheckBox* deletaMapa, QCheckBox* deletaFinanc) {
    for (QCheckBox* box : {deletaMapa, deletaFinanc}) {
        box->setChecked(false);
        box->setEnabled(true);
    }
}

} // namespace

ReprocessingPage::ReprocessingPage(QWidget* parent) : OperatorPage(parent) {
    setObjectName(QStringLiteral("tbsReprocesso"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* filtros = new QHBoxLayout;
    filtros->setSpacing(8);
    NEdtLoja = ShellControls::criaLookupLoja(this, QStringLiteral("NEdtLoja"));
    edtExeProc = ShellControls::criaData(this, QStringLiteral("edtExeProc"));
    edtExeProcAte = ShellControls::criaData(this, QStringLiteral("edtExeProcAte"));
    // Set by hand because dateChanged is not connected yet; later edtExeProcChange keeps this
    // limit.
    edtExeProcAte->setMinimumDate(edtExeProc->date());
    filtros->addWidget(new QLabel(QStringLiteral("Loja: "), this));
    filtros->addWidget(NEdtLoja);
    filtros->addSpacing(18);
    filtros->addWidget(new QLabel(QStringLiteral("Período:"), this));
    filtros->addWidget(edtExeProc);
    filtros->addWidget(new QLabel(QStringLiteral("Até"), this));
    filtros->addWidget(edtExeProcAte);
    filtros->addStretch(1);
    layout->addLayout(filtros);

    auto* corpo = new QHBoxLayout;
    corpo->setSpacing(12);

    auto* esquerda = new QVBoxLayout;
    esquerda->setSpacing(10);
    gbTipoReproc = new QGroupBox(QStringLiteral("Tipo Reprocesso"), this);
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

    GroupBox6 = new QGroupBox(QStringLiteral("Opcionais: "), this);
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
    btnExeProc = new QPushButton(QStringLiteral("Executar"), this);
    btnExeProc->setObjectName(QStringLiteral("btnExeProc"));
    btnCancProc = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancProc->setObjectName(QStringLiteral("btnCancProc"));
    botoes->addWidget(btnExeProc);
    botoes->addWidget(btnCancProc);
    esquerda->addLayout(botoes);
    auto* colunaEsquerda = new QWidget(this);
    colunaEsquerda->setLayout(esquerda);
    colunaEsquerda->setFixedWidth(230);
    esquerda->setContentsMargins(0, 0, 0, 0);
    corpo->addWidget(colunaEsquerda);

    // The PDVs of "Total por ECF's".
    auto* pdvs = new QVBoxLayout;
    pdvs->setSpacing(6);
    CbxListECF = new QListWidget(this);
    CbxListECF->setObjectName(QStringLiteral("CbxListECF"));
    CbxListECF->setFixedWidth(150);
    CbxListECF->setSpacing(2);
    CbxListECF->setVisible(false);
    spbtnMtEcf = new QPushButton(QStringLiteral("Marcar Todos"), this);
    spbtnMtEcf->setObjectName(QStringLiteral("spbtnMtEcf"));
    spbtnMtEcf->setFixedWidth(150);
    spbtnMtEcf->setVisible(false);
    pdvs->addWidget(CbxListECF, 1);
    pdvs->addWidget(spbtnMtEcf);
    corpo->addLayout(pdvs);

    // The log of the run and the coupon list take the same place; each type shows the one it uses.
    auto* direita = new QVBoxLayout;
    direita->setSpacing(0);
    pnlLogRep = new QFrame(this);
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
    memoLogRep = ShellControls::criaMemo(pnlLogRep);
    memoLogRep->setObjectName(QStringLiteral("memoLogRep"));
    logLayout->addLayout(logTitulo);
    logLayout->addWidget(memoLogRep, 1);
    pnlLogRep->setVisible(false);
    direita->addWidget(pnlLogRep, 1);

    pnlGridCupom = new QFrame(this);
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
    // At most 18 digits can be typed, which stays within a signed 64-bit number, whose largest
    // value has 19.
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
    // The view does not take ownership of a delegate, so the table is given as its parent to have
    // it deleted.
    dbgCuponsRep->setItemDelegateForColumn(ReprocCuponsModel::FlgReprocessa, new ReprocCheckDelegate(dbgCuponsRep));
    dbgCuponsRep->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgCuponsRep->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgCuponsRep->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgCuponsRep->setAlternatingRowColors(true);
    dbgCuponsRep->verticalHeader()->setVisible(false);
    dbgCuponsRep->verticalHeader()->setDefaultSectionSize(24);
    dbgCuponsRep->horizontalHeader()->setHighlightSections(false);
    dbgCuponsRep->horizontalHeader()->setStretchLastSection(true);
    // Widths in the order of ReprocCuponsModel::Column. A column added to the enum without a value
    // here would get width 0.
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

    // activated fires only when the operator picks an entry, not on setCurrentIndex. Clearing the
    // store from code therefore leaves the type boxes ticked, which onReprocessoTerminou relies
    // on.
    connect(NEdtLoja, &QComboBox::activated, this, &ReprocessingPage::NEdtLojaClick);
    connect(edtExeProc, &QDateEdit::dateChanged, this, &ReprocessingPage::edtExeProcChange);
    connect(edtExeProcAte, &QDateEdit::dateChanged, this, &ReprocessingPage::edtExeProcAteChange);
    // toggled fires for setChecked too. The three handlers need that: unticking another type from
    // code runs its handler and clears away what it had shown.
    connect(RdbMapa, &QCheckBox::toggled, this, &ReprocessingPage::RdbMapaClick);
    connect(RdbTotalECF, &QCheckBox::toggled, this, &ReprocessingPage::RdbTotalECFClick);
    connect(rdbRepCupom, &QCheckBox::toggled, this, &ReprocessingPage::rdbRepCupomClick);
    connect(spbtnMtEcf, &QPushButton::clicked, this, &ReprocessingPage::spbtnMtEcfClick);
    connect(btnLimparLogRep, &QPushButton::clicked, memoLogRep, &QPlainTextEdit::clear); // btnLimparLogRepClick
    connect(dblkcmbRepCupom, &QComboBox::activated, this, &ReprocessingPage::dblkcmbRepCupomClick);
    connect(edtFiltroRepCupom, &QLineEdit::textChanged, this, &ReprocessingPage::edtFiltroRepCupomChange);
    connect(dbgCuponsRep, &QTableView::clicked, this, &ReprocessingPage::dbgCuponsRepCellClick);
    // Clearing a filter that held text fires textChanged, which hands the empty text to setFiltro,
    // so edit and list agree again.
    connect(m_cuponsRep, &ReprocCuponsModel::estadoMudou, edtFiltroRepCupom, &QLineEdit::clear);
    connect(btnExeProc, &QPushButton::clicked, this, &ReprocessingPage::btnExeProcClick);
    // "Cancelar" has never had an action; it stays for the operators who look for it.
}

void ReprocessingPage::conectaMotor(SyncEngine* engine) {
    connect(engine, &SyncEngine::memoReproc, memoLogRep, &QPlainTextEdit::appendPlainText);
    connect(engine, &SyncEngine::pdvsReproc, this, &ReprocessingPage::onPdvsReproc);
    connect(engine, &SyncEngine::cuponsReproc, this, &ReprocessingPage::onCuponsReproc);
    connect(engine, &SyncEngine::reprocessoTerminou, this, &ReprocessingPage::onReprocessoTerminou);
}

// Each box that was ticked runs its handler with false, which hides its lists and panels. A box
// already unticked fires nothing.
void ReprocessingPage::desmarcaTipos() {
    for (QCheckBox* box : {RdbMapa, RdbTotalECF, rdbRepCupom})
        box->setChecked(false);
}

void ReprocessingPage::dataHoje() {
    // The end date follows through edtExeProcChange, which runs only if the date really changes.
    edtExeProc->setDate(QDate::currentDate());
}

void ReprocessingPage::escondeMarcarTodos() {
    spbtnMtEcf->setVisible(false);
}

// Writes only this page's fields, as the same structure also passes through the "Manutenção" page.
void ReprocessingPage::preencheTela(ReprocTela* t) const {
    t->de = edtExeProc->date();
    t->ate = edtExeProcAte->date();
    t->mapa = RdbMapa->isChecked();
    t->totalEcf = RdbTotalECF->isChecked();
    t->cupom = rdbRepCupom->isChecked();
    t->deletaMapa = CB_DeletaMapa->isChecked();
    t->deletaFinanc = Flg_DeletaFinanc->isChecked();
}

int ReprocessingPage::verificaQtdCuponsRep() const {
    return m_cuponsRep->verificaQtdCuponsRep();
}

bool ReprocessingPage::eventFilter(QObject* watched, QEvent* event) {
    // dbgCuponsRepKeyUp: the space bar ticks the current coupon; the grid takes no other typed input.
    if (watched == dbgCuponsRep && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // Auto-repeat is skipped so that holding the bar flips the tick once instead of back and
        // forth. The key is still swallowed, so the table's own handling of the space bar does not
        // run.
        const QModelIndex atual = dbgCuponsRep->currentIndex();
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat() && atual.isValid())
            m_cuponsRep->alterna(atual.row());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The PDVs and coupons on show belong to the previous store. ProcessesPage answers this signal by
// unticking the types, which discards the lists and, through m_marcacao, any PDV answer still on
// its way.
void ReprocessingPage::NEdtLojaClick() {
    emit tiposDesfeitos();
}

void ReprocessingPage::edtExeProcChange() {
    emit tiposDesfeitos();
    // An inverted period would post nothing and still end as a success: the last day never precedes the
    // first.
    edtExeProcAte->setMinimumDate(edtExeProc->date());
    // The period shrinks to a single day whenever its start moves: with 10 to 15 set, a new start
    // of 12 gives 12 to 12. Moving the end date may emit tiposDesfeitos again, which then finds
    // nothing left to untick.
    edtExeProcAte->setDate(edtExeProc->date());
}

void ReprocessingPage::edtExeProcAteChange() {
    emit tiposDesfeitos();
}

void ReprocessingPage::RdbMapaClick(bool ticked) {
    // Counts each tick and untick, so that a PDV request made before the change no longer matches
    // when its answer comes.
    ++m_marcacao;
    if (!ticked) {
        opcoesLivres(CB_DeletaMapa, Flg_DeletaFinanc);
        pnlLogRep->setVisible(false);
        return;
    }
    // These two come before the lines that lock and show things: a box that was ticked runs its
    // handler here, and that of "Total por ECF's" frees the options and hides the log panel.
    RdbTotalECF->setChecked(false);
    rdbRepCupom->setChecked(false);
    // The summaries are posted again from the point of sale; the financial postings are not touched.
    Flg_DeletaFinanc->setChecked(false);
    Flg_DeletaFinanc->setEnabled(false);
    CbxListECF->setVisible(false);
    pnlLogRep->setVisible(true);
    // Only a preset: unlike Flg_DeletaFinanc, this option stays enabled and can be unticked.
    CB_DeletaMapa->setChecked(true);
}

void ReprocessingPage::RdbTotalECFClick(bool ticked) {
    ++m_marcacao;
    if (!ticked) {
        CbxListECF->setVisible(false);
        // The PDVs belong to one store and period, so they are discarded and asked for again at
        // the next tick.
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
    // The new list arrives with every PDV unticked, so the caption goes back to its first state
    // too.
    spbtnMtEcf->setText(kMarcarTodos);
    spbtnMtEcf->setVisible(true);
    // On refusal exigeLojaEData has already unticked the box, and that ran this handler again with
    // false and hid everything, so nothing is left to undo.
    if (!exigeLojaEData(NEdtLoja, RdbTotalECF))
        return;
    // Asked last, because unticking the other types above can raise m_marcacao once more. A
    // request noted earlier would carry an old number and its answer would be dropped.
    pedePDVs(RdbTotalECF);
}

void ReprocessingPage::rdbRepCupomClick(bool ticked) {
    ++m_marcacao;
    if (!ticked) {
        // Leaving "Cupom" discards the PDVs and the ticked coupons, so neither can slip into a
        // later run.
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
    // The list stays closed until a PDV is picked and onCuponsReproc delivers its coupons.
    m_cuponsRep->fecha();
    if (!exigeLojaEData(NEdtLoja, rdbRepCupom))
        return;
    pedePDVs(rdbRepCupom);
}

// Returns true when a store is picked and the start date is valid. Otherwise it warns, moves the
// focus to the missing field and unticks `origem`, which re-enters the caller's handler before
// this returns. The caller then only has to leave.
bool ReprocessingPage::exigeLojaEData(QComboBox* loja, QCheckBox* origem) {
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

void ReprocessingPage::pedePDVs(QCheckBox* origem) {
    if (!m_engine)
        return;
    // Requests wait here in the order they were sent, each with its type box and the m_marcacao of
    // that moment. Nothing is noted without an engine, since an entry that gets no answer would
    // pair every later answer with the wrong request.
    m_pedidosPDVs << PedidoPDVs{origem, m_marcacao};
    // The choices are read here on the UI thread and copied into the call, so the engine's thread
    // does not touch the widgets.
    const int loja = lojaSelecionada();
    const QDate de = edtExeProc->date();
    const QDate ate = edtExeProcAte->date();
    queueOn(m_engine, [loja, de, ate](SyncEngine& e) { e.buscaPDVsReproc(loja, de, ate); });
}

// Relies on the engine giving one answer per request, in the order asked. Say "Total por ECF's"
// asked at m_marcacao 3. Ticking "Cupom" raises it to 4, unticking the other to 5, and the new
// request carries 5. The first answer takes the entry with 3 and is dropped; the second takes the
// one with 5 and fills the combo box.
void ReprocessingPage::onPdvsReproc(const QList<int>& pdvs, const QString& erro) {
    if (m_pedidosPDVs.isEmpty())
        return;
    // Taken off before any check, so that ignored answers and errors also use up their entry and
    // the queue stays in step.
    const PedidoPDVs pedido = m_pedidosPDVs.takeFirst();
    // The operator changed the type, the store or the period meanwhile: the list is of no use now.
    if (pedido.marcacao != m_marcacao || !pedido.origem->isChecked())
        return;
    if (!erro.isEmpty()) {
        mensagemErro(erro);
        // Unticking runs the type's handler, which closes the panels opened while waiting for this
        // answer.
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
            // btnExeProcClick reads the PDV back from this role instead of parsing the text.
            item->setData(Qt::UserRole, pdv);
            // Without ItemIsSelectable a row can be ticked but not highlighted.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        return;
    }
    const QSignalBlocker block(dblkcmbRepCupom);
    dblkcmbRepCupom->clear();
    for (int pdv : pdvs)
        dblkcmbRepCupom->addItem(QString::number(pdv), pdv);
    // Adding to an empty combo box makes the first entry current. Going back to -1 leaves no PDV
    // picked, a state that btnExeProcClick tests for.
    dblkcmbRepCupom->setCurrentIndex(-1);
}

void ReprocessingPage::dblkcmbRepCupomClick() {
    if (!m_engine || dblkcmbRepCupom->currentIndex() < 0)
        return;
    // Counts the coupon requests not yet answered; onCuponsReproc counts them down. It is not
    // reset when "Cupom" is unticked, because those answers still arrive.
    ++m_pedidosCupons;
    const int loja = lojaSelecionada();
    const int pdv = dblkcmbRepCupom->currentData().toInt();
    // The coupons are listed for the first day of the period only.
    const QDate data = edtExeProc->date();
    queueOn(m_engine, [loja, pdv, data](SyncEngine& e) { e.buscaCuponsReproc(loja, pdv, data); });
}

// After two quick picks the counter is 2. The first answer brings it to 1 and is ignored; the
// second brings it to 0 and is shown.
void ReprocessingPage::onCuponsReproc(const QList<CupomRep>& cupons, const QString& erro) {
    if (m_pedidosCupons > 0)
        --m_pedidosCupons;
    // Only the answer to the operator's last pick counts, and only while "Cupom" is still ticked.
    if (m_pedidosCupons > 0 || !rdbRepCupom->isChecked())
        return;
    if (!erro.isEmpty()) {
        // Closes the list so that coupons of the PDV picked before do not stay on screen, ticked,
        // under the new one.
        m_cuponsRep->fecha();
        mensagemErro(QStringLiteral("Erro ao buscar os cupons") + QLatin1Char('\n') + erro);
        return;
    }
    m_cuponsRep->setCupons(cupons);
}

void ReprocessingPage::dbgCuponsRepCellClick(const QModelIndex& index) {
    // Only the tick column reacts to a click; elsewhere it just selects the row. The row is the
    // one shown, which under a filter differs from the position in the full list.
    if (index.column() == ReprocCuponsModel::FlgReprocessa && dbgCuponsRep->isEnabled())
        m_cuponsRep->alterna(index.row());
}

void ReprocessingPage::edtFiltroRepCupomChange() {
    m_cuponsRep->setFiltro(edtFiltroRepCupom->text());
}

void ReprocessingPage::spbtnMtEcfClick() {
    spbtnMtEcf->setText(spbtnMtEcf->text() == kMarcarTodos ? kDesmarcarTodos : kMarcarTodos);
    for (int i = 0; i < CbxListECF->count(); ++i) {
        QListWidgetItem* item = CbxListECF->item(i);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

// Called with false when a run starts and true when it ends. Disabling the group box also disables
// the type boxes inside it and leaves their ticks as they are, so the screen can still be read
// afterwards.
void ReprocessingPage::controleChecksReprocesso(bool habilita) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{gbTipoReproc, CbxListECF, spbtnMtEcf, edtExeProc, NEdtLoja, btnExeProc,
                                         btnCancProc, dblkcmbRepCupom, edtFiltroRepCupom, dbgCuponsRep})
        w->setEnabled(habilita);
}

// The checks all come before the page is marked as running, so a refused click leaves the controls
// enabled. The log is emptied even when the click is then refused.
void ReprocessingPage::btnExeProcClick() {
    if (m_reprocEmExecucao)
        return;
    memoLogRep->clear();
    if (online()) {
        TMensagemSistema::MensagemAlerta(QStringLiteral("Aplicação é preciso estar OFF!"));
        return;
    }
    if (!ShellControls::verificaMarcacaoChecksGroupBox(gbTipoReproc)) {
        mensagemErro(QStringLiteral("Tipo reprocessamento deve ser informado"));
        return;
    }
    int pdvCupom = 0;
    QList<qint64> cupons;
    if (rdbRepCupom->isChecked()) {
        // Brings back the rows the filter was hiding, whose ticks count in verificaQtdCuponsRep as
        // well.
        edtFiltroRepCupom->clear();
        if (dblkcmbRepCupom->currentIndex() < 0) {
            TMensagemSistema::MensagemAlerta(QStringLiteral("Nenhum PDV Selecionado."));
            return;
        }
        if (verificaQtdCuponsRep() == 0) {
            TMensagemSistema::MensagemAlerta(QStringLiteral("Nenhum cupom selecionado."));
            return;
        }
        // For the other two types pdvCupom stays 0 and the coupon list stays empty.
        pdvCupom = dblkcmbRepCupom->currentData().toInt();
        cupons = m_cuponsRep->marcados();
    }
    // Filled only for "Total por ECF's", with the PDVs ticked in the list; otherwise it is passed
    // on empty.
    QList<int> pdvs;
    if (RdbTotalECF->isChecked())
        for (int i = 0; i < CbxListECF->count(); ++i)
            if (CbxListECF->item(i)->checkState() == Qt::Checked)
                pdvs << CbxListECF->item(i)->data(Qt::UserRole).toInt();
    // Has to come before the controls are disabled: without an engine no reprocessoTerminou would
    // arrive to enable them again.
    if (!m_engine)
        return;

    m_reprocEmExecucao = true;
    // Remembers the type for onReprocessoTerminou, which decides by how the run started and not by
    // the box's state at its end.
    m_execucaoCupom = rdbRepCupom->isChecked();
    controleChecksReprocesso(false);
    emit execucaoMudou(true);
    // A copy of both pages' state, taken on the UI thread; the run works from it and not from the
    // widgets.
    const ReprocTela tela = telaAtual();
    const int loja = lojaSelecionada();
    queueOn(m_engine,
            [tela, loja, pdvs, pdvCupom, cupons](SyncEngine& e) { e.reprocessar(tela, loja, pdvs, pdvCupom, cupons); });
}

void ReprocessingPage::onReprocessoTerminou(bool ok) {
    // An end signal that arrives while this page has no run open is ignored.
    if (!m_reprocEmExecucao)
        return;
    m_reprocEmExecucao = false;
    // Makes ProcessesPage enable its tab bar again, which the matching signal with true had
    // disabled.
    emit execucaoMudou(false);
    controleChecksReprocesso(true);
    emit informacoesMudaram(QString());
    // A run refused by the checks leaves the operator's choices in place to be corrected.
    if (!ok)
        return;
    // The store has to be picked again for the next run. After "Mapa-Resumo" or "Total por ECF's"
    // the type stays ticked, so the log panel, which unticking would hide, remains readable.
    NEdtLoja->setCurrentIndex(-1);
    if (m_execucaoCupom) {
        pnlLogRep->setVisible(false);
        // Unticks "Cupom" through ProcessesPage, which closes the coupon list; sending coupons
        // again takes a new tick, PDV and selection.
        emit tiposDesfeitos();
    }
}
