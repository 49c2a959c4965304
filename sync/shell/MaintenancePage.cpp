/*
 * Builds the maintenance tab and runs one maintenance job at a time on the engine. A click on
 * "Executar" asks for confirmation, checks the inputs, locks the controls and queues the job with
 * a copy of the screen's values. The engine's manutencaoTerminou signal then unlocks the page.
 * m_manutencaoEmExecucao links the two halves: it blocks a second start and marks which end signal
 * belongs to this page.
 */
#include "shell/MaintenancePage.h"

#include "engine/SyncEngine.h"
#include "shell/EngineCall.h"
#include "shell/ShellControls.h"
#include "ui/TMensagemSistema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using ShellControls::mensagemErro;

MaintenancePage::MaintenancePage(QWidget* parent) : OperatorPage(parent) {
    setObjectName(QStringLiteral("tbsManutencao"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* filtros = new QHBoxLayout;
    filtros->setSpacing(8);
    EdtLoja = ShellControls::criaLookupLoja(this, QStringLiteral("EdtLoja"));
    edtManProc = ShellControls::criaData(this, QStringLiteral("edtManProc"));
    // After each run the date is cleared: the operator must pick it again for the next one.
    edtManProc->setMinimumDate(ShellControls::kDataVazia);
    // Qt shows this text in place of the minimum date. It is a space because an empty text would
    // switch the feature off, and dataVazia relies on it being set.
    edtManProc->setSpecialValueText(QStringLiteral(" "));
    filtros->addWidget(new QLabel(QStringLiteral("Loja : "), this));
    filtros->addWidget(EdtLoja);
    filtros->addSpacing(18);
    filtros->addWidget(new QLabel(QStringLiteral("Data:"), this));
    filtros->addWidget(edtManProc);
    filtros->addStretch(1);
    layout->addLayout(filtros);

    auto* linha = new QHBoxLayout;
    GbTipoMan = new QGroupBox(QStringLiteral("Tipo Manutenção"), this);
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
    btnExeMan = new QPushButton(QStringLiteral("Executar"), this);
    btnExeMan->setObjectName(QStringLiteral("btnExeMan"));
    btnCancMan = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancMan->setObjectName(QStringLiteral("btnCancMan"));
    btnCancMan->setEnabled(false);
    botoes->addWidget(btnExeMan);
    botoes->addWidget(btnCancMan);
    botoes->addStretch(1);
    layout->addLayout(botoes);
    layout->addStretch(1);

    // toggled also fires when code changes a box, so the two types stay exclusive however a tick
    // is set.
    connect(RadioButton5, &QCheckBox::toggled, this, [this](bool on) { RadioButton5Click(RadioButton5, on); });
    connect(RadioButton8, &QCheckBox::toggled, this, [this](bool on) { RadioButton5Click(RadioButton8, on); });
    connect(btnExeMan, &QPushButton::clicked, this, &MaintenancePage::btnExeManClick);
}

// The engine emits from its own thread, so the default connection type queues the slot to the
// page's thread, where widgets may be touched.
void MaintenancePage::conectaMotor(SyncEngine* engine) {
    connect(engine, &SyncEngine::manutencaoTerminou, this, &MaintenancePage::onManutencaoTerminou);
}

void MaintenancePage::desmarcaTipos() {
    for (QCheckBox* box : {RadioButton5, RadioButton8})
        box->setChecked(false);
}

void MaintenancePage::dataHoje() {
    edtManProc->setDate(QDate::currentDate());
}

// The minimum date counts as empty only where a special text is set; in an edit without one, the
// same date is a real choice.
bool MaintenancePage::dataVazia(const QDateEdit* edit) {
    return !edit->date().isValid() || (!edit->specialValueText().isEmpty() && edit->date() == edit->minimumDate());
}

// An empty date goes out as a null QDate. The type is the ticked box's caption, so rewording a
// caption changes the value handed on; with no tick the field keeps what it had.
void MaintenancePage::preencheTela(ReprocTela* t) const {
    t->dataManutencao = dataVazia(edtManProc) ? QDate() : edtManProc->date();
    if (RadioButton5->isChecked())
        t->tipoManutencao = RadioButton5->text();
    else if (RadioButton8->isChecked())
        t->tipoManutencao = RadioButton8->text();
}

// Ticking "Total" while "Mapa-Resumo" is on unticks the latter, which calls this again with false
// and stops there. Both boxes can be off, hence the check before a run.
void MaintenancePage::RadioButton5Click(QCheckBox* box, bool ticked) {
    if (ticked)
        (box == RadioButton5 ? RadioButton8 : RadioButton5)->setChecked(false);
}

void MaintenancePage::btnExeManClick() {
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
    // The confirmation comes before the checks, so an accepted run can still be stopped by one of
    // them, with nothing changed on the page.
    if (resposta != TMensagemSistema::IdOk)
        return;
    if (online()) {
        mensagemErro(QStringLiteral("Botão Movimento deve estar OFF"));
        return;
    }
    if (!ShellControls::verificaMarcacaoChecksGroupBox(GbTipoMan)) {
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
    // Tested before the page is locked: queueOn drops work without a target, and no end signal
    // would come to unlock it.
    if (!m_engine)
        return;

    m_manutencaoEmExecucao = true;
    emit informacoesMudaram(QStringLiteral("Executando Manutenção"));
    habilitaManutencao(false);
    emit execucaoMudou(true);
    // Read here on the window's thread and captured by value, so the engine's thread never reaches
    // into the widgets.
    const ReprocTela tela = telaAtual();
    const int loja = lojaSelecionada();
    queueOn(m_engine, [tela, loja](SyncEngine& e) { e.manutencao(tela, loja); });
}

void MaintenancePage::habilitaManutencao(bool habilita) {
    for (QWidget* w : std::initializer_list<QWidget*>{EdtLoja, edtManProc, GbTipoMan, btnExeMan})
        w->setEnabled(habilita);
    btnCancMan->setEnabled(!habilita);
}

// A failed run resets the page just as a successful one does. An end signal with no run started
// here is ignored, which keeps the chosen date.
void MaintenancePage::onManutencaoTerminou(bool ok) {
    Q_UNUSED(ok);
    if (!m_manutencaoEmExecucao)
        return;
    m_manutencaoEmExecucao = false;
    emit execucaoMudou(false);
    habilitaManutencao(true);
    edtManProc->setDate(edtManProc->minimumDate());
    emit informacoesMudaram(QString());
}
