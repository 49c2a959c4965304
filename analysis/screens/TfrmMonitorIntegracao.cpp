/*
 * Shows a board of stores and the state of their integrators, refreshed by a timer while the tab
 * is visible, by the button or by the search key. A reading starts in btnAtualizarClick on the GUI
 * thread, runs in leMonitor on a pool thread with a session of its own, and comes back through a
 * queued call to aplicaLeitura, which fills the model and the labels. m_ocupado, set and cleared
 * on the GUI thread, keeps one screen from having two readings under way. A double click takes
 * another path: abreOcorrencias queries the screen's own session directly and opens a window with
 * that store's occurrences.
 */
#include "screens/TfrmMonitorIntegracao.h"

#include "compare/AnaliseSessao.h"
#include "compare/ConsoleAnalise.h"
#include "compare/LojasAnalise.h"
#include "screens/GridTools.h"
#include "screens/MonitorIntegracaoModel.h"
#include "screens/TelasComuns.h"
#include "screens/TfrmOcorrenciasLoja.h"

#include <QApplication>
#include <QAtomicInteger>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace TelasComuns;

namespace {

// A small coloured square and its meaning, for the legend of the bottom bar.
QLabel* legenda(const QColor& cor, const QString& texto, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    // The label is rich text, so the caption is escaped; a "<" in it would otherwise be read as a
    // tag. Both values go in through one arg call, which leaves a "%1" inside the caption alone.
    label->setText(QStringLiteral("<span style=\"color:%1\">■</span> %2").arg(cor.name(), texto.toHtmlEscaped()));
    return label;
}

// What the worker hands to the GUI thread, as plain values. An empty erro means the reading
// succeeded.
struct LeituraMonitor {
    QList<LinhaMonitor> linhas;
    QString erro;
};

// One reading on the calling (worker) thread, on connections opened here for it and closed before it
// returns: a connection is only ever used by the thread that opened it.
LeituraMonitor leMonitor(const QString& pastaTrabalho, const QDateTime& agora) {
    // Shared by the whole process, because m_ocupado only holds back one screen: a reading left
    // behind by a closed screen may still run when a new screen starts its own. The numbers keep
    // the session names apart, the first ending in 0 and the next in 1.
    static QAtomicInteger<int> sequencia;
    LeituraMonitor leitura;
    // Declared before lojas and monitor, which are built on it, so it is destroyed after them.
    AnaliseSessao sessao(QStringLiteral("quentara_monitor_leitura_%1").arg(sequencia.fetchAndAddRelaxed(1)));
    LojasAnalise lojas(sessao);
    if (const QString erro = conectaAnaliseCli(pastaTrabalho, sessao, lojas); !erro.isEmpty()) {
        leitura.erro = erro;
        return leitura;
    }
    MonitorIntegracao monitor(sessao, lojas, pastaTrabalho);
    // Rows and error travel together; aplicaLeitura shows whatever rows were filled in beside the
    // message.
    leitura.erro = monitor.pesquisa(agora, leitura.linhas);
    return leitura;
}

} // namespace

// Replaces the modal exec in abreOcorrencias when set; while empty, the window is run normally.
std::function<void(TfrmOcorrenciasLoja&)> TfrmMonitorIntegracao::exibeOcorrencias;

// m_monitor works on the caller's session and serves only the double click; periodic readings
// build their own. The working folder is taken once here, so a later change of the current
// directory does not affect the readings.
TfrmMonitorIntegracao::TfrmMonitorIntegracao(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent)
    : TelaQuentara(parent), m_monitor(sessao, lojas, QDir::currentPath()), m_pastaTrabalho(QDir::currentPath()) {
    setObjectName(QStringLiteral("TfrmMonitorIntegracao"));
    setWindowTitle(QStringLiteral("Monitor de Integração"));
    // The grid takes no focus; a click anywhere on the screen gives it to the screen, so that F5 and Ctrl+F
    // are heard.
    setFocusPolicy(Qt::StrongFocus);

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);

    const PainelParametros painel = painelParametros(this);
    btnFechar = painel.btnFechar;
    auto* linha = new QWidget(painel.painel);
    auto* parametros = new QHBoxLayout(linha);
    parametros->setContentsMargins(6, 6, 6, 6);
    parametros->setSpacing(6);
    lblAtualizacao = rotulo(QString(), linha);
    lblAtualizacao->setObjectName(QStringLiteral("lblAtualizacao"));
    parametros->addWidget(lblAtualizacao);
    parametros->addStretch(1);
    btnAtualizar = botaoPlano(QStringLiteral("btnAtualizar"), QStringLiteral("Atualizar"), linha);
    btnAtualizar->setToolTip(QStringLiteral("Lê de novo as instâncias, as pendências e as ocorrências"));
    parametros->addWidget(btnAtualizar);
    painel.layout->addWidget(linha);
    principal->addWidget(painel.painel);

    const AreaResultados area = areaResultados(this, principal);
    m_model = new MonitorIntegracaoModel(this);
    dbgMonitor = new QTableView(area.pnCentro);
    dbgMonitor->setObjectName(QStringLiteral("dbgMonitor"));
    // The view shows the sorted order, so its row numbers are not those of m_model and have to be
    // translated before they reach the model.
    m_ordenacao = GridSortProxy::install(dbgMonitor, m_model);
    QFont fonteGrid(QStringLiteral("Calibri"));
    fonteGrid.setPixelSize(13);
    dbgMonitor->setFont(fonteGrid);
    dbgMonitor->verticalHeader()->hide();
    dbgMonitor->verticalHeader()->setDefaultSectionSize(24);
    // A board, not a list to pick from: no selection colour may hide the liveness colours.
    dbgMonitor->setSelectionMode(QAbstractItemView::NoSelection);
    dbgMonitor->setFocusPolicy(Qt::NoFocus);
    dbgMonitor->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgMonitor->setToolTip(QStringLiteral("Clique duas vezes em uma loja para ver as suas ocorrências"));
    dbgMonitor->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the line above, which sets the mode of all columns and would undo this
    // exception.
    dbgMonitor->horizontalHeader()->setSectionResizeMode(MonitorIntegracaoModel::PASTA, QHeaderView::Stretch);
    area.layoutCentro->addWidget(dbgMonitor);
    barraLocalizar = new GridFindBar(dbgMonitor, this);
    area.layoutCentro->addWidget(barraLocalizar);
    avisoVazio = new EmptyGridNotice(dbgMonitor, QStringLiteral("Nenhum registro"));

    area.pnButton->setMinimumHeight(28);
    area.layoutRodape->setContentsMargins(8, 3, 8, 3);
    area.layoutRodape->setSpacing(14);
    area.layoutRodape->addWidget(legenda(
        MonitorIntegracaoModel::corEstado(EstadoIntegrador::Ativo),
        QStringLiteral("ativo (verificação há menos de %1 min)").arg(MonitorIntegracao::minutosVida), area.pnButton));
    area.layoutRodape->addWidget(legenda(MonitorIntegracaoModel::corEstado(EstadoIntegrador::Parado),
                                         QStringLiteral("parado ou verificação inválida"), area.pnButton));
    area.layoutRodape->addWidget(legenda(MonitorIntegracaoModel::corEstado(EstadoIntegrador::SemInstancia),
                                         QStringLiteral("sem integrador registrado"), area.pnButton));
    area.layoutRodape->addStretch(1);
    lblMensagem = rotulo(QString(), area.pnButton);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setStyleSheet(QStringLiteral("color: #c9302c; font-weight: bold;"));
    area.layoutRodape->addWidget(lblMensagem);

    timerAtualizacao = new QTimer(this);
    timerAtualizacao->setObjectName(QStringLiteral("timerAtualizacao"));
    // Only configured here; showEvent starts it. aplicaLeitura announces "a cada minuto" in fixed
    // words, so a different interval needs that text changed as well.
    timerAtualizacao->setInterval(intervaloAtualizacaoMs);

    connect(btnFechar, &QToolButton::clicked, this, &QWidget::close);
    connect(btnAtualizar, &QToolButton::clicked, this, [this] { btnAtualizarClick(); });
    connect(timerAtualizacao, &QTimer::timeout, this, [this] { btnAtualizarClick(); });
    connect(dbgMonitor, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { abreOcorrencias(m_ordenacao->sourceRow(index)); });
    installSearchKeys(this, nullptr, [this] { btnAtualizarClick(); });

    // The first reading happens once the screen has been built and placed in its tab.
    QTimer::singleShot(0, this, [this] {
        // Skipped when a reading has already finished or is still running, for instance one
        // requested before the event loop got here.
        if (m_atualizacoes == 0 && !m_ocupado)
            btnAtualizarClick();
    });
}

void TfrmMonitorIntegracao::showEvent(QShowEvent* event) {
    TelaQuentara::showEvent(event);
    // Starting again restarts the full interval. With one minute, coming back 40 s after the last
    // reading keeps the rows shown, and the next reading comes at 100 s. On the first show
    // m_atualizacoes is still 0, and the reading is left to the constructor's single shot.
    timerAtualizacao->start();
    // Back on a tab that was away for longer than the interval: what it shows is old, read it now.
    if (m_atualizacoes > 0 && !m_ocupado && m_desdeLeitura.isValid() &&
        m_desdeLeitura.elapsed() >= timerAtualizacao->interval())
        btnAtualizarClick();
}

void TfrmMonitorIntegracao::hideEvent(QHideEvent* event) {
    // Stops new ticks only; a reading already under way still lands and updates the hidden screen.
    timerAtualizacao->stop();
    TelaQuentara::hideEvent(event);
}

// Returns true when a reading was started, not when it is finished. A request made during a
// reading is dropped, not queued, and returns false.
bool TfrmMonitorIntegracao::btnAtualizarClick() {
    if (m_ocupado)
        return false;
    mostraOcupado(true);
    // Read once, so that the state of the integrators and the time in the status label refer to
    // the same instant.
    const QDateTime agora = relogio();
    const QString pasta = m_pastaTrabalho;
    // The worker holds nothing of the screen: a screen closed meanwhile just never hears the answer.
    const QPointer<TfrmMonitorIntegracao> tela(this);
    QThreadPool::globalInstance()->start([tela, pasta, agora] {
        const LeituraMonitor leitura = leMonitor(pasta, agora);
        // Posted to qApp because the screen may no longer exist when the worker finishes. The
        // pointer is tested inside the queued call, on the GUI thread where the screen is also
        // destroyed, so it cannot vanish between the test and the use.
        QMetaObject::invokeMethod(
            qApp,
            [tela, leitura, agora] {
                if (tela)
                    tela->aplicaLeitura(leitura.linhas, leitura.erro, agora);
            },
            Qt::QueuedConnection);
    });
    return true;
}

// Keeps the flag, the button and the cursor in step. The busy text is not taken back here;
// aplicaLeitura overwrites it right after.
void TfrmMonitorIntegracao::mostraOcupado(bool ocupado) {
    m_ocupado = ocupado;
    btnAtualizar->setEnabled(!ocupado);
    btnAtualizar->setText(ocupado ? QStringLiteral("Atualizando…") : QStringLiteral("Atualizar"));
    if (ocupado) {
        dbgMonitor->viewport()->setCursor(Qt::BusyCursor);
        lblAtualizacao->setText(QStringLiteral("Atualizando: lendo as instâncias, as pendências e as ocorrências…"));
    } else {
        dbgMonitor->viewport()->unsetCursor();
    }
}

// Failed readings end here too, which is what frees the screen for the next one. When the
// connection fails the list is empty, so the grid is cleared and the label says 0 of 0 beside the
// error.
void TfrmMonitorIntegracao::aplicaLeitura(const QList<LinhaMonitor>& linhas, const QString& erro,
                                          const QDateTime& agora) {
    ++m_atualizacoes;
    // Counted from the arrival of the answer, even a failed one, so showEvent does not retry at
    // once after an error.
    m_desdeLeitura.start();
    mostraOcupado(false);
    m_model->setLinhas(linhas);
    // Switched on once a reading has landed; before that an empty grid says nothing about the
    // data.
    avisoVazio->setActive(true);
    int ativos = 0;
    // The total is the number of rows, whatever their state: three rows with two active
    // integrators give "2 de 3".
    for (const LinhaMonitor& l : std::as_const(linhas))
        ativos += l.integradorAtivo() ? 1 : 0;
    lblAtualizacao->setText(QStringLiteral("Atualizado em %1 · %2 de %3 integrador(es) ativo(s) · atualização "
                                           "automática a cada minuto")
                                .arg(agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))
                                .arg(ativos)
                                .arg(linhas.size()));
    // An empty erro wipes the message of an earlier failure.
    lblMensagem->setText(erro);
    lblMensagem->setToolTip(erro);
    m_ultimoErro = erro;
}

void TfrmMonitorIntegracao::abreOcorrencias(int row) {
    // Expects a row of m_model, not of the sorted view. A double click that maps to no row ends
    // here.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const LinhaMonitor& l = m_model->linha(row);
    QList<OcorrenciaMonitor> ocorrencias;
    if (const QString erro = m_monitor.ocorrenciasDaLoja(l.codLoja, ocorrencias); !erro.isEmpty()) {
        // erro goes in last, so a "%1" inside the message text is not taken for a placeholder.
        mensagemErro(QStringLiteral("Erro ao ler as ocorrências da loja %1: %2").arg(l.codLoja).arg(erro));
        return;
    }
    // l is not used after this: exec keeps the event loop running, and a reading that lands
    // meanwhile replaces the model's rows. The window works on the list fetched above.
    TfrmOcorrenciasLoja janela(l.codLoja, l.desLoja, ocorrencias, this);
    if (exibeOcorrencias)
        exibeOcorrencias(janela);
    else
        janela.exec();
}
