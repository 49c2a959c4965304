/*
 * Builds a four-grid comparison screen and refills it after each search. The constructor lays out
 * the grids, gives each one its own item model, and ties the find bar to keyboard focus. A search
 * reads the day, store and PDV, hands them to m_totalTrib, and mostraResultados then rebuilds all
 * the models from the lists that object holds. Closing the window takes the same redraw path after
 * m_totalTrib.fecha(). The anonymous-namespace helpers create the views, the cells and the parsed
 * numbers.
 */
#include "screens/TfrmTotalTrib.h"

#include "compare/LojasAnalise.h"
#include "screens/CampoData.h"
#include "screens/GridTools.h"
#include "screens/QuentaraApplication.h"
#include "screens/ResumoVendasModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace {

// The parent owns the returned view. It has no model yet, so anything that depends on columns has
// to wait until one is installed.
QTableView* grade(const QString& nome, QWidget* parent) {
    auto* g = new QTableView(parent);
    g->setObjectName(nome);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(22);
    g->horizontalHeader()->setStretchLastSection(true);
    QFont titulo(QStringLiteral("Tahoma"));
    titulo.setBold(true);
    g->horizontalHeader()->setFont(titulo);
    return g;
}

QStandardItemModel* modelo(const QStringList& titulos, QObject* parent) {
    auto* m = new QStandardItemModel(0, int(titulos.size()), parent);
    m->setHorizontalHeaderLabels(titulos);
    return m;
}

// Shows the value as text and keeps the original QVariant under Qt::UserRole, so its type and
// nullness survive beside the displayed string.
QStandardItem* texto(const QVariant& valor) {
    auto* item = new QStandardItem(valor.isNull() ? QString() : valor.toString());
    item->setData(valor, Qt::UserRole);
    return item;
}

// Amounts as currency; a null total (no row to sum) stays empty.
QStandardItem* moeda(const QVariant& valor) {
    auto* item = new QStandardItem(valor.isNull() ? QString() : ResumoVendasModel::formataMoeda(valor.toDouble()));
    // The cell displays formatted currency while Qt::UserRole keeps the unformatted value, null
    // included.
    item->setData(valor, Qt::UserRole);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The conversion an edit's text goes through before it reaches a statement.
int inteiro(const QLineEdit* edit) {
    bool ok = false;
    // Surrounding blanks are accepted, so " 12 " gives 12. Empty text, "12a" or a number beyond
    // int's range clears ok and throws, with the message quoting the text as typed.
    const int valor = edit->text().trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(
            QStringLiteral("'%1' não é um valor inteiro válido").arg(edit->text()).toStdString());
    return valor;
}

} // namespace

TfrmTotalTrib::TfrmTotalTrib(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent)
    : TfrmModeloPdv(sessao, lojas, parent), m_totalTrib(sessao) {
    setObjectName(QStringLiteral("TfrmTotalTrib"));
    setWindowTitle(QStringLiteral("Total por Tributações"));
    ckbDiferenca->hide();

    auto* divisao = new QHBoxLayout();
    divisao->setContentsMargins(4, 4, 4, 4);
    divisao->setSpacing(4);
    layoutCentro()->addLayout(divisao);

    gbGestao = new QGroupBox(QStringLiteral("Gestão"), pnCentro);
    gbGestao->setObjectName(QStringLiteral("gbGestao"));
    auto* colunaGestao = new QVBoxLayout(gbGestao);
    dbgTribGes = grade(QStringLiteral("dbgTribGes"), gbGestao);
    colunaGestao->addWidget(dbgTribGes);
    divisao->addWidget(gbGestao);

    gbFrente = new QGroupBox(QStringLiteral("Frente"), pnCentro);
    gbFrente->setObjectName(QStringLiteral("gbFrente"));
    auto* colunaFrente = new QVBoxLayout(gbFrente);
    DBGrid1 = grade(QStringLiteral("DBGrid1"), gbFrente);
    // Stretch 3 here against 2 for DBGrid2 shares the spare height between the two, while
    // dbgTribFrent between them is capped at 52 pixels.
    colunaFrente->addWidget(DBGrid1, 3);
    QFont negrito = font();
    negrito.setBold(true);
    lblSemTributacao = new QLabel(QStringLiteral("Produtos sem tributação vinculada "), gbFrente);
    lblSemTributacao->setAlignment(Qt::AlignCenter);
    lblSemTributacao->setFont(negrito);
    colunaFrente->addWidget(lblSemTributacao);
    dbgTribFrent = grade(QStringLiteral("dbgTribFrent"), gbFrente);
    dbgTribFrent->setMaximumHeight(52);
    colunaFrente->addWidget(dbgTribFrent);
    lblItensNegativos = new QLabel(QStringLiteral("Cupons com itens negativos"), gbFrente);
    lblItensNegativos->setFont(negrito);
    colunaFrente->addWidget(lblItensNegativos);
    DBGrid2 = grade(QStringLiteral("DBGrid2"), gbFrente);
    colunaFrente->addWidget(DBGrid2, 2);
    // Only this box stretches: gbGestao's width is fixed by ajustaLarguraGestao, so the rest of
    // the row goes to gbFrente.
    divisao->addWidget(gbFrente, 1);

    m_gestao = modelo({QStringLiteral("Descrição"), QStringLiteral("Valor")}, this);
    m_frente = modelo({QStringLiteral("Descrição"), QStringLiteral("Valor")}, this);
    m_semTrib = modelo({QStringLiteral("Valor")}, this);
    m_negativos = modelo({QStringLiteral("Cupom"), QStringLiteral("EAN"), QStringLiteral("Valor")}, this);
    // The order of these pairs is also the order of avisosVazios, so moving one changes which
    // notice belongs to which index.
    const QList<std::pair<QTableView*, QStandardItemModel*>> grades{
        {dbgTribGes, m_gestao}, {DBGrid1, m_frente}, {dbgTribFrent, m_semTrib}, {DBGrid2, m_negativos}};
    for (const auto& [g, m] : grades) {
        GridSortProxy::install(g, m);
        avisosVazios.append(new EmptyGridNotice(g, QStringLiteral("Nenhum registro")));
    }
    // Column widths are set after the models are installed, because a view without a model has no
    // column 0 to resize.
    for (QTableView* g : {dbgTribGes, DBGrid1})
        g->setColumnWidth(0, 220);
    GridSortProxy::linkAligned(dbgTribGes, DBGrid1);

    // Ctrl+F looks in the grid the operator was last in, the ERP's at first.
    barraLocalizar = new GridFindBar(dbgTribGes, this);
    layoutCentro()->addWidget(barraLocalizar);
    // Focus moving to anything but the four grids, the find bar included, changes nothing, so the
    // search stays on the last grid used.
    m_segueFoco = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* agora) {
        for (QTableView* g : {dbgTribGes, DBGrid1, dbgTribFrent, DBGrid2})
            if (agora == g)
                barraLocalizar->setGrid(g);
    });
    installSearchKeys(this, pnParametros, [this] { spbtnPesquisarClick(); });

    pnCentro->installEventFilter(this);
    ajustaLarguraGestao();
}

// Returns true only when the base class accepts the search, both numbers parse and pesquisa
// reports no error.
bool TfrmTotalTrib::spbtnPesquisarClick() {
    if (!TfrmModeloPdv::spbtnPesquisarClick())
        return false;
    // No handling of its own: a store or PDV that is not a number, or a refusing database, goes to the
    // program-wide handler as an escaping exception would, and the grids keep what was read before.
    try {
        const QDate dia = CPInicio->date();
        // Both edits are parsed before pesquisa runs, so a bad number throws while m_totalTrib and
        // the grids are still untouched.
        const int lojaGestao = inteiro(edtLoja);
        const int pdv = inteiro(edtPDV);
        const QString erro = m_totalTrib.pesquisa(dia, lojaGestao, m_lojas.buscaLojaFrente(lojaGestao), pdv);
        // Drawn before erro is examined, so rows obtained ahead of a reported failure are still
        // shown. The notices are switched on only from here, not when the screen opens.
        mostraResultados();
        for (EmptyGridNotice* aviso : std::as_const(avisosVazios))
            aviso->setActive(true);
        if (!erro.isEmpty()) {
            QuentaraApplication::ApplicationEvents1Exception(erro);
            return false;
        }
    } catch (const std::exception& e) {
        // inteiro encodes its message with toStdString, which yields UTF-8, so fromUtf8 restores
        // the accents.
        QuentaraApplication::ApplicationEvents1Exception(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TfrmTotalTrib::mostraResultados() {
    // Both grids line by line by taxation, each side's missing ones empty; the values that disagree
    // marked; the totals last.
    m_gestao->setRowCount(0);
    m_frente->setRowCount(0);
    // Changes the item in place and returns the same pointer, so it can wrap a cell inside
    // appendRow. Without a difference the item is left as it was.
    auto marcado = [](QStandardItem* item, bool diferente) {
        for (int papel : {int(Qt::ForegroundRole), int(Qt::FontRole), int(Qt::ToolTipRole),
                          ResumoVendasModel::CelulaDivergenteRole})
            if (diferente)
                item->setData(ResumoVendasModel::marcaDivergente(papel), papel);
        return item;
    };
    // Each aligned entry appends one row to both models, which keeps equal row numbers on the same
    // taxation.
    const QList<TributacaoAlinhada> alinhadas = alinhaTributacoes(m_totalTrib.gestao, m_totalTrib.frente);
    for (const TributacaoAlinhada& l : alinhadas) {
        m_gestao->appendRow({texto(l.descricaoGestao), marcado(moeda(l.valorGestao), l.diferente)});
        m_frente->appendRow({texto(l.descricaoFrente), marcado(moeda(l.valorFrente), l.diferente)});
    }
    // With no aligned rows the totals are skipped too, leaving both grids truly empty instead of
    // holding a lone total.
    if (!alinhadas.isEmpty()) {
        const double totalGestao = somaTributacoes(m_totalTrib.gestao);
        const double totalFrente = somaTributacoes(m_totalTrib.frente);
        // Compared in whole cents so that floating-point residue is no difference: 10.004 and
        // 10.00 both round to 1000, while 10.006 gives 1001 and is marked.
        const bool diferente = std::llround(totalGestao * 100) != std::llround(totalFrente * 100);
        QFont negrito = font();
        negrito.setBold(true);
        for (auto [modelo, total] : {std::pair{m_gestao, totalGestao}, std::pair{m_frente, totalFrente}}) {
            auto* titulo = texto(QStringLiteral("Total"));
            titulo->setFont(negrito);
            titulo->setData(true, GridSortProxy::PinnedLastRole);
            auto* valor = moeda(total);
            // Set before marcado, which writes Qt::FontRole as well, so on differing totals the
            // divergence font replaces this bold one.
            valor->setFont(negrito);
            modelo->appendRow({titulo, marcado(valor, diferente)});
        }
    }
    m_semTrib->setRowCount(0);
    for (const QVariant& v : m_totalTrib.semTributacao)
        m_semTrib->appendRow(moeda(v));
    m_negativos->setRowCount(0);
    for (const ItemNegativo& n : m_totalTrib.negativos)
        m_negativos->appendRow({texto(n.cupom), texto(n.ean), moeda(n.valor)});
}

// Only observes the resize; the event still goes on to the base class.
bool TfrmTotalTrib::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == pnCentro && evento->type() == QEvent::Resize)
        ajustaLarguraGestao();
    return TfrmModeloPdv::eventFilter(objeto, evento);
}

void TfrmTotalTrib::ajustaLarguraGestao() {
    // Always half of the client area, whatever the window's width.
    gbGestao->setFixedWidth(qMax(0, pnCentro->width() / 2));
}

TfrmTotalTrib::~TfrmTotalTrib() {
    // Having this as context would end the connection only in ~QObject, after ~QWidget has already
    // deleted the child grids that the lambda uses.
    disconnect(m_segueFoco);
}

void TfrmTotalTrib::closeEvent(QCloseEvent* event) {
    m_totalTrib.fecha();
    mostraResultados();
    TfrmModeloPdv::closeEvent(event);
}
