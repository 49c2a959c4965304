/*
 * Shows the integration state of the stores as a board that reloads itself. The button, the timer
 * and one deferred first call all lead to btnAtualizarClick, which reads the rows through
 * m_monitor, hands them to the table model and rewrites the two status labels. A double click
 * takes the other path: the row is looked up in the model, its occurrences are read afresh and a
 * separate window shows them. Clock and window display are replaceable functions, so both paths
 * can run without real time or a modal dialog.
 */
#include "screens/TfrmMonitorIntegracao.h"

#include "screens/MonitorIntegracaoModel.h"
#include "screens/TelasComuns.h"
#include "screens/TfrmOcorrenciasLoja.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace TelasComuns;

namespace {

// A small coloured square and its meaning, for the legend of the bottom bar.
QLabel* legenda(const QColor& cor, const QString& texto, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The square gets its colour from a span, which needs rich text. For that reason the meaning
    // is escaped: a "<" in it would otherwise be read as the start of a tag.
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<span style=\"color:%1\">■</span> %2").arg(cor.name(), texto.toHtmlEscaped()));
    return label;
}

} // namespace

// Static, so one hook serves all instances of the screen. It starts empty, which makes
// abreOcorrencias open the window modally.
std::function<void(TfrmOcorrenciasLoja&)> TfrmMonitorIntegracao::exibeOcorrencias;

// The working directory is read once, here; a later change of it does not alter the path given to
// m_monitor.
TfrmMonitorIntegracao::TfrmMonitorIntegracao(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent)
    : TelaQuentara(parent), m_monitor(sessao, lojas, QDir::currentPath()) {
    setObjectName(QStringLiteral("TfrmMonitorIntegracao"));
    setWindowTitle(QStringLiteral("Monitor de Integração"));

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
    // The model has to be set before the resize modes below, since a mode can be given to a single
    // column only once the header has that column.
    dbgMonitor->setModel(m_model);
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
    // Must follow the general call above, which sets the mode of all columns and would undo this
    // exception. The PASTA column then takes the width the others leave.
    dbgMonitor->horizontalHeader()->setSectionResizeMode(MonitorIntegracaoModel::PASTA, QHeaderView::Stretch);
    area.layoutCentro->addWidget(dbgMonitor);

    area.pnButton->setMinimumHeight(28);
    area.layoutRodape->setContentsMargins(8, 3, 8, 3);
    area.layoutRodape->setSpacing(14);
    // The colours come from the model and the minutes from minutosVida, so the legend follows a
    // change to either.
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
    timerAtualizacao->setInterval(intervaloAtualizacaoMs);

    connect(btnFechar, &QToolButton::clicked, this, &QWidget::close);
    connect(btnAtualizar, &QToolButton::clicked, this, [this] { btnAtualizarClick(); });
    connect(timerAtualizacao, &QTimer::timeout, this, [this] { btnAtualizarClick(); });
    connect(dbgMonitor, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { abreOcorrencias(index.row()); });

    // The first reading happens once the screen has been built and placed in its tab.
    QTimer::singleShot(0, this, [this] {
        // If btnAtualizarClick has already been called by the time the event loop gets here, the
        // counter is above 0 and a second reading is spared.
        if (m_atualizacoes == 0)
            btnAtualizarClick();
    });
    // The first tick comes a full interval later, after 60 * 1000 = 60000 ms, so the deferred call
    // above is what fills the board at the start.
    timerAtualizacao->start();
}

// Counts the attempt before reading, so a failed refresh counts too. Whatever rows the search
// delivered are shown even when it also returns an error, and the result is false in that case.
bool TfrmMonitorIntegracao::btnAtualizarClick() {
    ++m_atualizacoes;
    // The clock is read once, so the ages and the time printed in the label refer to the same
    // instant.
    const QDateTime agora = relogio();
    QList<LinhaMonitor> linhas;
    const QString erro = m_monitor.pesquisa(agora, linhas);
    m_model->setLinhas(linhas);
    int ativos = 0;
    for (const LinhaMonitor& l : std::as_const(linhas))
        ativos += l.integradorAtivo() ? 1 : 0;
    // With five rows of which two are active, the middle part reads "2 de 5 integrador(es)
    // ativo(s)".
    lblAtualizacao->setText(QStringLiteral("Atualizado em %1 · %2 de %3 integrador(es) ativo(s) · atualização "
                                           "automática a cada minuto")
                                .arg(agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))
                                .arg(ativos)
                                .arg(linhas.size()));
    // Set on success as well: the empty text clears the message of an earlier failed reading. The
    // tooltip repeats it for when the bar is too narrow.
    lblMensagem->setText(erro);
    lblMensagem->setToolTip(erro);
    return erro.isEmpty();
}

void TfrmMonitorIntegracao::abreOcorrencias(int row) {
    // An invalid model index reports row -1, and callers in code may pass a row that a refresh has
    // since removed.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const LinhaMonitor& l = m_model->linha(row);
    QList<OcorrenciaMonitor> ocorrencias;
    if (const QString erro = m_monitor.ocorrenciasDaLoja(l.codLoja, ocorrencias); !erro.isEmpty()) {
        mensagemErro(QStringLiteral("Erro ao ler as ocorrências da loja %1: %2").arg(l.codLoja).arg(erro));
        return;
    }
    // exec() runs its own event loop, so the timer can replace the model's rows while the window
    // is open. The window therefore works on its own copy of the list, and l is not read after
    // this line. The window lives on the stack, so a hook must not keep the reference once it
    // returns.
    TfrmOcorrenciasLoja janela(l.codLoja, l.desLoja, ocorrencias, this);
    if (exibeOcorrencias)
        exibeOcorrencias(janela);
    else
        janela.exec();
}
