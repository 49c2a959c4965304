/*
 * Builds the settings page and keeps the engine in step with the settings it acts on. Values come
 * in through aplicaIni and go back out through leControles. Edits to the shutdown fields and
 * switch, and to the e-mail box, are also queued to the engine as copies, because widgets may be
 * read only on the window's thread. The remaining boxes have no connection and are read on
 * request. Call setEngine before aplicaIni if loaded values are to reach the engine through the
 * change signals.
 */
#include "shell/SettingsPage.h"

#include "context/SettingsFile.h"
#include "engine/SyncEngine.h"
#include "mail/MailSettings.h"
#include "shell/EngineCall.h"
#include "shell/ToggleSwitch.h"
#include "ui/TMensagemSistema.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Hour and minute of the automatic shutdown: digits only, at most two. The shutdown compares the texts
// with the clock, so whatever else a settings file holds is dropped rather than shown.
QString apenasDoisDigitos(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^\\d{1,2}$"));
    // Surrounding blanks are tolerated: " 7 " gives "7", while "7h" and "123" give an empty text,
    // which ParametrizarFecharAutomatico then treats as not set.
    const QString t = text.trimmed();
    return digits.match(t).hasMatch() ? t : QString();
}

} // namespace

SettingsPage::SettingsPage(const QString& iniPath, QWidget* parent) : QWidget(parent), m_iniPath(iniPath) {
    setObjectName(QStringLiteral("tbsParametros"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* inicio = new QGroupBox(this);
    auto* inicioLayout = new QVBoxLayout(inicio);
    chkIniOnline = new QCheckBox(QStringLiteral("Iniciar Online?"), inicio);
    chkIniOnline->setObjectName(QStringLiteral("chkIniOnline"));
    chkIniMinimizado = new QCheckBox(QStringLiteral("Iniciar Minimizado ?"), inicio);
    chkIniMinimizado->setObjectName(QStringLiteral("chkIniMinimizado"));
    inicioLayout->addWidget(chkIniOnline);
    inicioLayout->addWidget(chkIniMinimizado);

    auto* outros = new QGroupBox(this);
    auto* outrosLayout = new QVBoxLayout(outros);
    auto* emailLinha = new QHBoxLayout;
    chkEnviaEmail = new QCheckBox(QStringLiteral("Encaminhar analise de críticas a Vestrimond?"), outros);
    chkEnviaEmail->setObjectName(QStringLiteral("chkEnviaEmail"));
    btnTesteEnvio = new QPushButton(QStringLiteral("Testar envio"), outros);
    btnTesteEnvio->setObjectName(QStringLiteral("btnTesteEnvio"));
    // Matches the box, which starts unticked; toggled fires only on a change, so nothing else
    // would disable the button at start.
    btnTesteEnvio->setEnabled(false);
    connect(chkEnviaEmail, &QCheckBox::toggled, this, &SettingsPage::chkEnviarEmailClick);
    connect(btnTesteEnvio, &QPushButton::clicked, this, &SettingsPage::btnTesteEnvioClick);
    emailLinha->addWidget(chkEnviaEmail);
    emailLinha->addWidget(btnTesteEnvio);
    emailLinha->addStretch(1);
    chkLeChequeCMC7 = new QCheckBox(QStringLiteral("Leitura de cheque por CMC7 ?"), outros);
    chkLeChequeCMC7->setObjectName(QStringLiteral("chkLeChequeCMC7"));
    outrosLayout->addLayout(emailLinha);
    outrosLayout->addWidget(chkLeChequeCMC7);

    auto* fechar = new QGroupBox(QStringLiteral("Fechar Aplicação"), this);
    auto* fecharLayout = new QHBoxLayout(fechar);
    fecharLayout->setSpacing(8);
    TsDesligar = new ToggleSwitch(fechar);
    TsDesligar->setObjectName(QStringLiteral("TsDesligar"));
    auto* desligarAs = new QLabel(QStringLiteral("Desligar as :"), fechar);
    // Zero digits are accepted so that a field can be cleared while typing. The validator
    // restrains typing only, not setText, hence the separate filter in aplicaIni.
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
        // textChanged also fires for setText, so times loaded from the settings are sent as well
        // as typed ones.
        connect(e, &QLineEdit::textChanged, this, &SettingsPage::enviaFechamentoAutomatico);
    }
    fecharLayout->addWidget(TsDesligar);
    fecharLayout->addSpacing(8);
    fecharLayout->addWidget(desligarAs);
    fecharLayout->addWidget(nbHora);
    fecharLayout->addWidget(new QLabel(QStringLiteral(":"), fechar));
    fecharLayout->addWidget(nbMin);
    fecharLayout->addStretch(1);
    connect(TsDesligar, &ToggleSwitch::toggled, this, &SettingsPage::TsDesligarClick);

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
}

// Only stores the pointer and listens for the end of a test; the current values are not sent from
// here. The QPointer turns null if the engine is destroyed first.
void SettingsPage::setEngine(SyncEngine* engine) {
    m_engine = engine;
    if (engine != nullptr)
        connect(engine, &SyncEngine::testeEnvioConcluido, this, &SettingsPage::onTesteEnvioConcluido);
}

// Copies the hour and minute as they stand, so either may be empty or a single digit. `p` must not
// be null.
void SettingsPage::leControles(ParametrosIni* p) const {
    p->hora = nbHora->text();
    p->minuto = nbMin->text();
    p->botao = TsDesligar->isChecked();
    p->iniAutomatico = chkIniOnline->isChecked();
    p->enviaEmail = chkEnviaEmail->isChecked();
    p->leChequeCMC7 = chkLeChequeCMC7->isChecked();
    p->iniMinimizado = chkIniMinimizado->isChecked();
}

// The times are set before the switch, because turning it on runs TsDesligarClick, which builds
// its log text from the two fields. Each change on the way sends an intermediate state, and the
// last one sent is complete.
void SettingsPage::aplicaIni(const ParametrosIni& p) {
    nbHora->setText(apenasDoisDigitos(p.hora));
    nbMin->setText(apenasDoisDigitos(p.minuto));
    if (p.botao) {
        // Set here directly, so the fields are right even when the switch already stood in this
        // position and reports no change.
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

void SettingsPage::ParametrizarFecharAutomatico() {
    // The default applies only when both fields are blank: hour "8" with no minute is kept as it
    // is, while two unusable values become 23:59 with the switch on, even if the settings had it
    // off.
    if (!nbHora->text().isEmpty() || !nbMin->text().isEmpty())
        return;
    nbHora->setText(QStringLiteral("23"));
    nbMin->setText(QStringLiteral("59"));
    TsDesligar->setChecked(true);
}

bool SettingsPage::iniciarOnline() const {
    return chkIniOnline->isChecked();
}

bool SettingsPage::iniciarMinimizado() const {
    return chkIniMinimizado->isChecked();
}

// ---------------------------------------------------------------------------------------------------------
// Automatic shutdown

void SettingsPage::TsDesligarClick(bool on) {
    // The time is locked while the shutdown is on; to change it, the operator turns the switch off
    // first.
    nbHora->setEnabled(!on);
    nbMin->setEnabled(!on);
    enviaFechamentoAutomatico();
    const QString texto =
        on ? SyncEngine::textoFechamentoAtivado(FechamentoAutomatico{true, nbHora->text(), nbMin->text()})
           : QStringLiteral("Programação de fechamento automático desativada");
    // The text and the date are fixed at the moment of the switch, so a call the engine runs after
    // midnight still carries the day of the action.
    queueOn(m_engine, [texto, hoje = QDate::currentDate()](SyncEngine& e) {
        e.registraLogOnline(0, 0, 0, 0, QStringLiteral("Varno"), texto, hoje);
    });
}

void SettingsPage::enviaFechamentoAutomatico() {
    // Runs on every keystroke. As the fields are locked while the switch is on, a half-typed "2"
    // on the way to "23" goes out with the shutdown off.
    const FechamentoAutomatico f{TsDesligar->isChecked(), nbHora->text(), nbMin->text()};
    queueOn(m_engine, [f](SyncEngine& e) { e.setFechamentoAutomatico(f); });
}

// ---------------------------------------------------------------------------------------------------------
// Critical-analysis e-mail

void SettingsPage::chkEnviarEmailClick(bool checked) {
    // Unticking and ticking the box again during a test must not re-enable the button, or a second
    // test could be requested.
    btnTesteEnvio->setEnabled(checked && !m_testeEnvioEmAndamento);
    enviaParametrosEmail();
}

void SettingsPage::enviaParametrosEmail() {
    queueOn(m_engine, [ativo = chkEnviaEmail->isChecked(), arquivo = MailSettings::caminhoAoLadoDe(m_iniPath)](
                          SyncEngine& e) { e.setEnvioEmail(ativo, arquivo); });
}

// The exchange with the mail server may take up to a minute: it runs on the engine thread, which owns the
// ERP connection the outcome is recorded on, and the window stays responsive until it reports back.
void SettingsPage::btnTesteEnvioClick() {
    if (!m_engine || m_testeEnvioEmAndamento)
        return;
    // Cleared only in onTesteEnvioConcluido, so the button stays disabled until the engine reports
    // the end of the test, whatever its result.
    m_testeEnvioEmAndamento = true;
    btnTesteEnvio->setEnabled(false);
    // Queued ahead of the test so that it runs with the box and file path as they are now.
    enviaParametrosEmail();
    queueOn(m_engine, [](SyncEngine& e) { e.testeEnvioEmail(); });
}

void SettingsPage::onTesteEnvioConcluido() {
    m_testeEnvioEmAndamento = false;
    // The box may have been unticked while the test ran, so the button follows its present state.
    btnTesteEnvio->setEnabled(chkEnviaEmail->isChecked());
    TMensagemSistema::Mensagem(QStringLiteral("Teste de envio"),
                               QStringLiteral("Teste concluído. Verifique o LOG para certificar o resultado."),
                               TMensagemSistema::Ok | TMensagemSistema::IconInformation);
}
