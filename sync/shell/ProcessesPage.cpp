/*
 * Hosts the inner pages and passes the engine, the stores and the online query on to them. Signals
 * travel the other way: a page reports a run or a status text, and this class locks the tab bar or
 * forwards the text to its own listeners. Before a run, an operator page calls back into
 * telaReproc to collect the state of both pages.
 */
#include "shell/ProcessesPage.h"

#include "shell/MaintenancePage.h"
#include "shell/ReprocessingPage.h"
#include "shell/SettingsPage.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

ProcessesPage::ProcessesPage(const QString& iniPath, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tbsProcessos"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    pcProcessos = new QTabWidget(this);
    pcProcessos->setObjectName(QStringLiteral("pcProcessos"));
    m_reprocessamento = new ReprocessingPage(pcProcessos);
    m_manutencao = new MaintenancePage(pcProcessos);
    m_parametros = new SettingsPage(iniPath, pcProcessos);
    pcProcessos->addTab(m_reprocessamento, QStringLiteral("Reprocessamento"));
    pcProcessos->addTab(m_manutencao, QStringLiteral("Manutenção"));
    pcProcessos->addTab(m_parametros, QStringLiteral("Parâmetros"));
    outer->addWidget(pcProcessos);
    // Connected after the tabs are added, because the first tab added becomes current and would
    // already fire this signal.
    connect(pcProcessos, &QTabWidget::currentChanged, this, &ProcessesPage::pcProcessosChange);

    // While a run works on the engine's thread, the inner tabs stay where they are.
    for (OperatorPage* pagina : operatorPages()) {
        // The page keeps this callback and calls it when a run starts, so the screen is read at
        // that moment and not now.
        pagina->setTelaQuery([this] { return telaReproc(); });
        connect(pagina, &OperatorPage::execucaoMudou, this, [this](bool emExecucao) {
            pcProcessos->tabBar()->setEnabled(!emExecucao);
            emit execucaoMudou(emExecucao);
        });
        connect(pagina, &OperatorPage::informacoesMudaram, this, &ProcessesPage::informacoesMudaram);
    }
    // A changed store or period on "Reprocessamento" unticks the type boxes of "Manutenção" too.
    connect(m_reprocessamento, &ReprocessingPage::tiposDesfeitos, this, &ProcessesPage::desmarcaChecksReprocesso);
}

QList<OperatorPage*> ProcessesPage::operatorPages() const {
    return {m_reprocessamento, m_manutencao};
}

void ProcessesPage::setEngine(SyncEngine* engine) {
    for (OperatorPage* pagina : operatorPages())
        pagina->setEngine(engine);
    m_parametros->setEngine(engine);
}

void ProcessesPage::setOnlineQuery(const std::function<bool()>& online) {
    for (OperatorPage* pagina : operatorPages())
        pagina->setOnlineQuery(online);
}

void ProcessesPage::setLojas(const QList<QPair<int, QString>>& lojas) {
    for (OperatorPage* pagina : operatorPages())
        pagina->setLojas(lojas);
}

ReprocTela ProcessesPage::telaReproc() const {
    ReprocTela t;
    const QWidget* pagina = pcProcessos->currentWidget();
    // Both pages fill their part whichever one is shown, so this field tells the engine which part
    // applies. With "Parâmetros" in front it is Outra.
    t.pagina = pagina == m_reprocessamento ? ReprocTela::Pagina::Reprocessamento
               : pagina == m_manutencao    ? ReprocTela::Pagina::Manutencao
                                           : ReprocTela::Pagina::Outra;
    for (OperatorPage* pagina : operatorPages())
        pagina->preencheTela(&t);
    return t;
}

void ProcessesPage::desmarcaChecksReprocesso() {
    for (OperatorPage* pagina : operatorPages())
        pagina->desmarcaTipos();
}

void ProcessesPage::inicia() {
    m_reprocessamento->escondeMarcarTodos();
    for (OperatorPage* pagina : operatorPages())
        pagina->dataHoje();
}

void ProcessesPage::pcAbasChange() {
    desmarcaChecksReprocesso();
    for (OperatorPage* pagina : operatorPages())
        pagina->dataHoje();
}

// Changing the inner tab drops the store picked on both pages, so it has to be picked again.
void ProcessesPage::pcProcessosChange() {
    for (OperatorPage* pagina : operatorPages())
        pagina->limpaLoja();
}
