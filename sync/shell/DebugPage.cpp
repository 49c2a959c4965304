/*
 * Builds the debug page and passes its switches to the engine. The file and step boxes are usable
 * only in debug mode; a toggle by the user ends in enviaModoDepuracao, which sends the three
 * states together, so the engine gets the whole setting each time. The step button works the other
 * way round: the engine's trace reports that it waits, and the button is enabled for one release.
 * Until setEngine is given an engine, the controls change but nothing is sent.
 */
#include "shell/DebugPage.h"

#include "context/SyncContext.h"
#include "engine/SyncEngine.h"
#include "shell/EngineCall.h"
#include "shell/ShellControls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

DebugPage::DebugPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tbsDepuracao"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* linha = new QHBoxLayout;
    auto* opcoes = new QGroupBox(QStringLiteral("Opções de Depuração: "), this);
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

    auto* passo = new QGroupBox(this);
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

    // This box has a slot of its own because a change of it must reset the other two before the
    // state is sent.
    connect(CB_ModoDepuracao, &QCheckBox::toggled, this, &DebugPage::CB_ModoDepuracaoClick);
    connect(CB_depuraArquivo, &QCheckBox::toggled, this, &DebugPage::enviaModoDepuracao);
    connect(chkDepStep, &QCheckBox::toggled, this, &DebugPage::enviaModoDepuracao);
    connect(btnDepAvancar, &QPushButton::clicked, this, &DebugPage::btnDepAvancarClick);

    memoDepuracao = ShellControls::criaMemo(this);
    memoDepuracao->setObjectName(QStringLiteral("memoDepuracao"));
    // An unattended program left in debug mode for days must not fill the memory with old lines.
    memoDepuracao->setMaximumBlockCount(20000);
    layout->addWidget(memoDepuracao, 1);

    auto* rodape = new QHBoxLayout;
    auto* nota =
        new QLabel(QStringLiteral("*Atenção: Opção utilizada somente por desenvolvedores da vestrimond."), this);
    nota->setObjectName(QStringLiteral("lblNotaDepuracao"));
    rodape->addWidget(nota, 1);
    btnLimparMemoDep = new QPushButton(QStringLiteral("Limpar"), this);
    btnLimparMemoDep->setObjectName(QStringLiteral("btnLimparMemoDep"));
    btnLimparMemoDep->setToolTip(QStringLiteral("Limpar LOG"));
    connect(btnLimparMemoDep, &QPushButton::clicked, memoDepuracao, &QPlainTextEdit::clear);
    rodape->addWidget(btnLimparMemoDep);
    layout->addLayout(rodape);
}

void DebugPage::setEngine(SyncEngine* engine) {
    m_engine = engine;
    if (engine == nullptr)
        return;
    // Step-by-step: "Avançar" is usable exactly while a trace point waits for it. The hook runs on the
    // waiting engine thread.
    QPointer<DebugPage> self(this);
    // Widgets may only be touched on the GUI thread, so the hook hands the change to queueOn; it
    // holds a QPointer, which becomes null when the page is destroyed, instead of a bare this.
    engine->context().trace.aguardandoMudou = [self](bool aguardando) {
        queueOn(self, [aguardando](DebugPage& p) { p.btnDepAvancar->setEnabled(aguardando); });
    };
}

void DebugPage::ativaModoDepuracaoArquivo() {
    // The order matters: checking this box runs CB_ModoDepuracaoClick, which clears the file box,
    // so the reverse order would lose the file choice.
    CB_ModoDepuracao->setChecked(true);
    CB_depuraArquivo->setChecked(true);
}

void DebugPage::adicionaLinhaDepuracao(const QString& line) {
    memoDepuracao->appendPlainText(line);
}

void DebugPage::CB_ModoDepuracaoClick() {
    const bool ativo = CB_ModoDepuracao->isChecked();
    // Without the blockers, clearing a checked box would call enviaModoDepuracao with a half-reset
    // state; with them the single call at the end sends the final one.
    const QSignalBlocker b1(CB_depuraArquivo);
    const QSignalBlocker b2(chkDepStep);
    CB_depuraArquivo->setChecked(false);
    chkDepStep->setChecked(false);
    CB_depuraArquivo->setEnabled(ativo);
    chkDepStep->setEnabled(ativo);
    enviaModoDepuracao();
}

void DebugPage::enviaModoDepuracao() {
    // With stepping off there is nothing to advance; with it on the button is left as it is, since
    // enabling it belongs to the trace hook.
    if (!chkDepStep->isChecked())
        btnDepAvancar->setEnabled(false);
    if (m_engine)
        m_engine->setModoDepuracao(CB_ModoDepuracao->isChecked(), CB_depuraArquivo->isChecked(),
                                   chkDepStep->isChecked());
}

void DebugPage::btnDepAvancarClick() {
    // Disabled before the release, so that a double click sends one advance; the hook enables it
    // again at the next wait.
    btnDepAvancar->setEnabled(false);
    if (m_engine)
        m_engine->avancarDepuracao();
}
