/*
 * Shows what the engine sends to the databases and lets the operator browse its catalogue of SQL
 * texts, each on an inner tab. Requests go out through queueOn, and the answers come back later as
 * the signals monitorLine and sqlCatalogue, which setEngine connects. The catalogue is kept in
 * m_catalogoSql, and a grid row number is the index into that list, so grid and list have to be
 * filled together.
 */
#include "shell/MonitorPage.h"

#include "engine/SyncEngine.h"
#include "shell/EngineCall.h"
#include "shell/ShellControls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

MonitorPage::MonitorPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tbsMonitoramento"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    pcMonitoramento = new QTabWidget(this);
    pcMonitoramento->setObjectName(QStringLiteral("pcMonitoramento"));
    outer->addWidget(pcMonitoramento);

    auto* monitor = new QWidget(pcMonitoramento);
    auto* monitorLayout = new QVBoxLayout(monitor);
    monitorLayout->setContentsMargins(8, 8, 8, 8);
    chkMonitorBD = new QCheckBox(QStringLiteral("Monitorar Atividade do Banco de Dados"), monitor);
    chkMonitorBD->setObjectName(QStringLiteral("chkMonitorBD"));
    connect(chkMonitorBD, &QCheckBox::toggled, this, &MonitorPage::chkMonitorBDClick);
    memoMonitor = ShellControls::criaMemo(monitor);
    memoMonitor->setObjectName(QStringLiteral("memoMonitor"));
    // Once the memo holds 20000 blocks, each further line drops the oldest one, so a monitor left
    // running does not grow without end.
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
    // The signal carries four row and column numbers, which the slot does not take; it reads the
    // current row from the grid itself.
    connect(grdSQL, &QTableWidget::currentCellChanged, this, &MonitorPage::grdSQLCurrentChanged);
    referenciaLayout->addWidget(grdSQL);
    auto* valor = new QGroupBox(QStringLiteral("Valor"), sql);
    auto* valorLayout = new QVBoxLayout(valor);
    memoSQL = ShellControls::criaMemo(valor);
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
    connect(btnAtualizarSQL, &QPushButton::clicked, this, &MonitorPage::btnAtualizarSQLClick);
    connect(BtnCopiarSQL, &QPushButton::clicked, this, &MonitorPage::BtnCopiarSQLClick);
    sqlBotoes->addWidget(btnAtualizarSQL);
    sqlBotoes->addWidget(BtnCopiarSQL);
    sqlLayout->addLayout(sqlBotoes);
    pcMonitoramento->addTab(sql, QStringLiteral("SQL"));
}

// Call once for each engine: the connections are not unique, so a second call with the same one
// would append each monitor line twice. With null the page stays usable, but its requests lead
// nowhere.
void MonitorPage::setEngine(SyncEngine* engine) {
    m_engine = engine;
    if (engine == nullptr)
        return;
    connect(engine, &SyncEngine::monitorLine, this, &MonitorPage::onMonitorLine);
    connect(engine, &SyncEngine::sqlCatalogue, this, &MonitorPage::onSqlCatalogue);
}

void MonitorPage::habilitaSql(bool enabled) {
    btnAtualizarSQL->setEnabled(enabled);
    BtnCopiarSQL->setEnabled(enabled);
}

void MonitorPage::chkMonitorBDClick(bool checked) {
    // The tick is captured by value because the call may run after this handler has returned.
    queueOn(m_engine, [checked](SyncEngine& e) { e.setMonitor(checked); });
}

void MonitorPage::onMonitorLine(const QString& line) {
    memoMonitor->appendPlainText(line);
    // The view is moved to the end after each line, also when the operator had scrolled up.
    memoMonitor->verticalScrollBar()->setValue(memoMonitor->verticalScrollBar()->maximum());
}

// Without an online query the program counts as offline, so only a query that answers true holds
// the request back. The grid changes later, in onSqlCatalogue.
void MonitorPage::btnAtualizarSQLClick() {
    if ((m_online && m_online()) || !m_engine)
        return;
    queueOn(m_engine, [](SyncEngine& e) { e.atualizaCatalogoSql(); });
}

void MonitorPage::onSqlCatalogue(const QList<QPair<QString, QString>>& entries) {
    // Stored before the grid is touched, since grdSQLCurrentChanged looks the text up here.
    m_catalogoSql = entries;
    // Emptying and refilling the grid would otherwise fire currentCellChanged halfway. As the
    // block also silences setCurrentCell, the first text is shown by the direct call below.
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

void MonitorPage::grdSQLCurrentChanged() {
    const int row = grdSQL->currentRow();
    // The row is -1 when nothing is current. With 3 entries, rows 0 to 2 show their text and any
    // other value empties the memo.
    memoSQL->setPlainText(row >= 0 && row < m_catalogoSql.size() ? m_catalogoSql.at(row).second : QString());
}

void MonitorPage::BtnCopiarSQLClick() {
    const int row = grdSQL->currentRow();
    if (row < 0 || row >= m_catalogoSql.size() || m_catalogoSql.at(row).second.isEmpty())
        return;
    // copy() takes only the selected text, so everything is selected first. An entry with empty
    // text returns earlier and leaves the clipboard as it was.
    memoSQL->selectAll();
    memoSQL->copy();
}
