/*
 * Shows the coupons of one store, PDV and day with their ERP and point-of-sale amounts, and lets
 * the operator mark coupons and schedule them for re-posting. A search fills DetalhePdvModel,
 * which filters by position list, and the grid shows it through a sorting proxy, so a grid row
 * must be translated before it is used on the model. Marks are written straight into the model's
 * rows and then announced with linhaMudou or todasMudaram. The marking tools appear only while the
 * difference filter is on, and scheduling takes the marked rows that are visible.
 */
#include "screens/TFrmDetalhePDV.h"

#include "compare/LojasAnalise.h"
#include "screens/CabecalhoColorido.h"
#include "screens/CampoData.h"
#include "screens/GridTools.h"
#include "screens/HighlightDelegate.h"
#include "screens/ResumoVendasModel.h"
#include "screens/TelasComuns.h"
#include "ui/TMensagemSistema.h"

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <optional>

using namespace TelasComuns;

namespace {

const QString tituloTela = QStringLiteral("Detalhe por PDV");
// These captions also hold state: the two mark buttons compare their text with them to decide
// whether the next click marks or clears. They must stay different from each other, and code that
// sets or clears marks in bulk has to keep the captions in step.
const QString marcarTodos = QStringLiteral("Marcar Todos");
const QString desmarcarTodos = QStringLiteral("Desmarcar Todos");

// The two mark columns: the cell cleared and a check-box frame drawn in it, checked when the field is.
class CelulaMarca : public HighlightDelegate {
public:
    using HighlightDelegate::HighlightDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        desenhaCelula(painter, option, index, true); // the frame below is the only box
        const QWidget* widget = option.widget;
        // An option may come without a widget; the application's style is used then.
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect area = option.rect.adjusted(2, 2, -2, -2);
        const int lado = qMin(area.width(), area.height());
        QStyleOptionButton caixa;
        // A square as large as the shorter side allows, centred in the cell. A cell of 110 by 22
        // leaves 106 by 18 after the border, so the box is 18 by 18.
        caixa.rect = QRect(area.center().x() - lado / 2, area.top() + (area.height() - lado) / 2, lado, lado);
        caixa.state = QStyle::State_Enabled |
                      (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &caixa, painter, widget);
    }
};

// Grid updates stay off while the rows are walked, and come back on every path.
class SemPintura {
public:
    // The destructor switches updates on without looking at the earlier state, so two of these on
    // one widget must not be nested: the inner one would end the pause of the outer. Switching
    // them on again also repaints the widget.
    explicit SemPintura(QWidget* w) : m_w(w) { m_w->setUpdatesEnabled(false); }
    ~SemPintura() { m_w->setUpdatesEnabled(true); }
    SemPintura(const SemPintura&) = delete;
    SemPintura& operator=(const SemPintura&) = delete;

private:
    QWidget* m_w;
};

// A typed number, or the message a conversion failure gives.
int inteiro(const QString& texto) {
    // Spaces around the number are accepted. An empty field, letters, or a value too large for int
    // leave ok false and throw; the message quotes the text as typed. It is carried as UTF-8,
    // which spbtnPesquisarClick relies on when it converts it back.
    bool ok = false;
    const int valor = texto.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto).toStdString());
    return valor;
}

} // namespace

// ---------------------------------------------------------------------------------------------- model

DetalhePdvModel::DetalhePdvModel(QObject* parent) : QAbstractTableModel(parent) {}

// The marks are fields of the rows, so replacing the rows replaces the marks as well.
void DetalhePdvModel::setLinhas(const QList<LinhaDetalhe>& linhas) {
    beginResetModel();
    m_linhas = linhas;
    refazVisiveis();
    endResetModel();
}

// Returns copies in model order: changes made to them do not reach the grid.
QList<LinhaDetalhe> DetalhePdvModel::visiveis() const {
    QList<LinhaDetalhe> result;
    for (int i : m_visiveis)
        result.append(m_linhas.at(i));
    return result;
}

const LinhaDetalhe& DetalhePdvModel::linha(int row) const {
    return m_linhas.at(m_visiveis.at(row));
}

// Gives write access to the row itself, without telling the views. After a change the caller has
// to call linhaMudou or todasMudaram, or the grid goes on showing the old values. The reference
// must not be kept across setLinhas.
LinhaDetalhe& DetalhePdvModel::linha(int row) {
    return m_linhas[m_visiveis.at(row)];
}

// row is the model's row, not the row in the grid's sorted order.
void DetalhePdvModel::linhaMudou(int row) {
    emit dataChanged(index(row, 0), index(row, NumColunas - 1));
}

// One signal for the whole range, for callers that have changed many rows. An empty model sends
// none, as its range would end at row -1.
void DetalhePdvModel::todasMudaram() {
    if (!m_visiveis.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, NumColunas - 1));
}

// Only the position list is rebuilt. Rows that drop out of sight keep their marks, and the reset
// loses the grid's current cell, which is why the window calls primeiraLinha afterwards.
void DetalhePdvModel::setFiltroDiferenca(bool ligado) {
    beginResetModel();
    m_filtro = ligado;
    refazVisiveis();
    endResetModel();
}

void DetalhePdvModel::setDestaque(bool ligado) {
    if (m_destaque == ligado)
        return;
    m_destaque = ligado;
    todasMudaram();
}

void DetalhePdvModel::refazVisiveis() {
    m_visiveis.clear();
    for (int i = 0; i < m_linhas.size(); ++i)
        if (!m_filtro || m_linhas.at(i).DIFERENCA)
            m_visiveis.append(i);
}

int DetalhePdvModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_visiveis.size());
}

int DetalhePdvModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : NumColunas;
}

QVariant DetalhePdvModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const LinhaDetalhe& l = linha(index.row());
    if (role == Qt::ForegroundRole || role == Qt::FontRole || role == Qt::ToolTipRole ||
        role == ResumoVendasModel::CelulaDivergenteRole) {
        const int c = index.column();
        const std::optional<SummaryPair> par =
            c == ITENS_GESTAO || c == ITENS_FRENTE     ? std::optional(SummaryPair::Itens)
            : c == FINANC_GESTAO || c == FINANC_FRENTE ? std::optional(SummaryPair::Financeiro)
                                                       : std::nullopt;
        // Comes before the other cases, so a disagreeing amount keeps its red text and its own
        // tooltip even in a highlighted or ERP-only row.
        if (par && differingPairs(l).contains(*par))
            return ResumoVendasModel::marcaDivergente(role);
        // Tested before the difference column's own tooltip, so in an ERP-only row that column
        // explains the absent record and not the calculation.
        if (role == Qt::ToolTipRole && l.erpOnly)
            return QStringLiteral("Cupom que só o Tavarix tem: sem registro na frente de caixa, não há o que "
                                  "reprocessar");
        if (role == Qt::ToolTipRole && c == DIFERENCA_VALOR)
            return QStringLiteral("Itens Tavarix menos Itens Frente");
        if (role != Qt::ForegroundRole)
            return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case CUPOM:
            return l.CUPOM;
        case ITENS_GESTAO:
            return ResumoVendasModel::formataMoeda(l.ITENS_GESTAO);
        case ITENS_FRENTE:
            return ResumoVendasModel::formataMoeda(l.ITENS_FRENTE);
        case FINANC_GESTAO:
            return ResumoVendasModel::formataMoeda(l.FINANC_GESTAO);
        case FINANC_FRENTE:
            return ResumoVendasModel::formataMoeda(l.FINANC_FRENTE);
        case DIFERENCA_VALOR:
            return ResumoVendasModel::formataMoeda(differenceAmount(l));
        case SITUACAO:
            return situacaoDetalhe(l);
        default:
            return {}; // the mark columns show no text
        }
    // CelulaMarca reads this to draw its box; the fields behind it are changed by dbDadosCellClick
    // and the two mark buttons. Other columns return nothing and so get no check box.
    case Qt::CheckStateRole:
        if (index.column() == REPROCESSA)
            return l.REPROCESSA ? Qt::Checked : Qt::Unchecked;
        if (index.column() == DELETA_FINANCEIRO)
            return l.DELETA_FINANCEIRO ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == SITUACAO)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        // The mark columns fall under the right-aligned case as well, which has no effect because
        // they show no text.
        return index.column() == CUPOM ? int(Qt::AlignCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (m_destaque && l.DIFERENCA)
            return QBrush(QColor(Qt::yellow));
        return {};
    case Qt::ForegroundRole:
        if (m_destaque && l.DIFERENCA)
            return QBrush(QColor(Qt::black));
        return {};
    default:
        return {};
    }
}

QVariant DetalhePdvModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= NumColunas)
        return {};
    // Indexed by section, so the titles must stay in the order of the model's columns.
    static const char* const titulos[NumColunas] = {"Nº Cupom",           "Itens Tavarix",      "Itens Frente",
                                                    "Financeiro Tavarix", "Financeiro Frente",  "Diferença",
                                                    "Situação",           "Reprocessar Cupom?", "Deleta Financeiro?"};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(titulos[section]);
    if (role == Qt::ForegroundRole) {
        switch (section) {
        case ITENS_GESTAO:
        case ITENS_FRENTE:
            return QBrush(QColor(0, 0, 128)); // navy
        case FINANC_GESTAO:
        case FINANC_FRENTE:
            return QBrush(QColor(0, 128, 128)); // teal
        case DIFERENCA_VALOR:
        case REPROCESSA:
        case DELETA_FINANCEIRO:
            return QBrush(QColor(128, 0, 0)); // maroon
        default:
            return QBrush(QColor(Qt::black));
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------- window

TFrmDetalhePDV::TFrmDetalhePDV(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent)
    : QDialog(parent), m_sessao(sessao), m_lojas(lojas), m_detalhe(sessao, lojas) {
    setObjectName(QStringLiteral("TFrmDetalhePDV"));
    setWindowTitle(tituloTela);
    // Closing destroys the dialog, so it has to be created with new, and a pointer to it must not
    // be used after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    resize(1200, 560);

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);

    const PainelParametros painel = painelParametros(this);
    QFrame* pnParametros = painel.painel;
    btnFechar = painel.btnFechar;
    QVBoxLayout* parametros = painel.layout;

    auto* linha = new QWidget(pnParametros);
    auto* campos = new QHBoxLayout(linha);
    campos->setContentsMargins(6, 6, 6, 6);
    campos->setSpacing(6);
    campos->addWidget(rotulo(QStringLiteral(" Loja "), linha));
    edtLoja = new QLineEdit(QStringLiteral("1"), linha);
    edtLoja->setObjectName(QStringLiteral("edtLoja"));
    edtLoja->setFixedWidth(60);
    campos->addWidget(edtLoja);
    campos->addWidget(rotulo(QStringLiteral(" PDV "), linha));
    edtPDV = new QLineEdit(QStringLiteral("1"), linha);
    edtPDV->setObjectName(QStringLiteral("edtPDV"));
    edtPDV->setFixedWidth(60);
    campos->addWidget(edtPDV);
    campos->addWidget(rotulo(QStringLiteral(" Periodo "), linha));
    CPInicio = new CampoData(linha);
    CPInicio->setObjectName(QStringLiteral("CPInicio"));
    CPInicio->setToolTip(QStringLiteral("Data pesquisa"));
    campos->addWidget(CPInicio);
    ckbDiferenca = new QCheckBox(QStringLiteral("Somente valores com diferença?"), linha);
    ckbDiferenca->setObjectName(QStringLiteral("ckbDiferenca"));
    campos->addWidget(ckbDiferenca);
    campos->addStretch(1);
    spbtnPesquisar = botaoPlano(QStringLiteral("spbtnPesquisar"), QStringLiteral("Pesquisar"), linha);
    QFont negrito = spbtnPesquisar->font();
    negrito.setBold(true);
    spbtnPesquisar->setFont(negrito);
    campos->addWidget(spbtnPesquisar);
    parametros->addWidget(linha);
    principal->addWidget(pnParametros);

    QFrame* cupons = barraTitulo(QStringLiteral("pnCupons"), QStringLiteral("Cupons"), this);
    // Read at each search by alteraQueryFinanceiro; toggling it leaves the coupons already shown
    // as they are until the next one.
    chkModoTotFinanceiro =
        new QCheckBox(QStringLiteral("Total do financeiro com base na tabela de referência"), cupons);
    chkModoTotFinanceiro->setObjectName(QStringLiteral("chkModoTotFinanceiro"));
    chkModoTotFinanceiro->setChecked(true);
    cupons->setFixedHeight(26);
    cupons->layout()->addWidget(chkModoTotFinanceiro);
    principal->addWidget(cupons);

    // Both buttons are captioned "Marcar Todos": each sits right above the column it marks (placed by
    // posicionaBotoesMarcar), so the operator tells them apart at a glance.
    pnMarcar = new QWidget(this);
    pnMarcar->setObjectName(QStringLiteral("pnMarcar"));
    pnMarcar->setFixedHeight(26);
    spbtnMtodos = botaoPlano(QStringLiteral("spbtnMtodos"), marcarTodos, pnMarcar);
    spbtnMtodos->setToolTip(QStringLiteral("Reprocessar Cupom?"));
    spbtnDeletaFinanc = botaoPlano(QStringLiteral("spbtnDeletaFinanc"), marcarTodos, pnMarcar);
    spbtnDeletaFinanc->setToolTip(QStringLiteral("Deleta Financeiro?"));
    principal->addWidget(pnMarcar);

    m_model = new DetalhePdvModel(this);
    dbDados = new QTableView(this);
    dbDados->setObjectName(QStringLiteral("dbDados"));
    dbDados->setHorizontalHeader(new CabecalhoColorido(dbDados));
    m_ordenacao = GridSortProxy::install(dbDados, m_model);
    QFont fonteGrid(QStringLiteral("Calibri"));
    fonteGrid.setPixelSize(13);
    dbDados->setFont(fonteGrid);
    dbDados->horizontalHeader()->setFont(fonteGrid);
    dbDados->verticalHeader()->hide();
    dbDados->verticalHeader()->setDefaultSectionSize(22);
    dbDados->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbDados->setSelectionMode(QAbstractItemView::SingleSelection);
    dbDados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbDados->setItemDelegate(new HighlightDelegate(dbDados));
    // At least 120 pixels, and more when the heading needs it: a hint of 140 gives 140, a hint of
    // 90 gives 120.
    for (int c = DetalhePdvModel::CUPOM; c <= DetalhePdvModel::DIFERENCA_VALOR; ++c)
        dbDados->setColumnWidth(c, qMax(120, dbDados->horizontalHeader()->sectionSizeHint(c)));
    // As wide as its longest text.
    dbDados->setColumnWidth(
        DetalhePdvModel::SITUACAO,
        QFontMetrics(fonteGrid).horizontalAdvance(QStringLiteral("Agendado (deleta financeiro), pendente")) + 16);
    auto* marca = new CelulaMarca(dbDados);
    for (int c : {int(DetalhePdvModel::REPROCESSA), int(DetalhePdvModel::DELETA_FINANCEIRO)}) {
        // A column's delegate takes precedence over the grid's general one, so HighlightDelegate
        // stays in charge of the other columns. Both mark columns share this one object, which the
        // grid owns as its parent.
        dbDados->setItemDelegateForColumn(c, marca);
        dbDados->setColumnWidth(c, dbDados->horizontalHeader()->sectionSizeHint(c) + 8);
    }
    // Two filters are needed because the events reach different objects: key releases go to the
    // table, while changes in the size of the visible area go to its viewport.
    dbDados->installEventFilter(this);
    dbDados->viewport()->installEventFilter(this);
    principal->addWidget(dbDados, 1);
    barraLocalizar = new GridFindBar(dbDados, this);
    principal->addWidget(barraLocalizar);
    avisoVazio = new EmptyGridNotice(dbDados, QStringLiteral("Nenhum registro"));

    auto* pnButton = new QFrame(this);
    pnButton->setObjectName(QStringLiteral("pnButton"));
    auto* rodape = new QHBoxLayout(pnButton);
    rodape->setContentsMargins(6, 3, 6, 3);
    rodape->addStretch(1);
    spbtnReprocessar = botaoPlano(QStringLiteral("spbtnReprocessar"), QStringLiteral("Reprocessar"), pnButton);
    spbtnReprocessar->setFont(negrito);
    rodape->addWidget(spbtnReprocessar);
    pnButton->setMinimumHeight(34);
    principal->addWidget(pnButton);

    // Has to come after the grid, the strip, both mark buttons and the reprocess button exist,
    // since it touches all of them. The window starts with the filter off and so without marking
    // tools.
    mostraMarcacao(false);

    connect(btnFechar, &QToolButton::clicked, this, &QDialog::close);
    connect(spbtnPesquisar, &QToolButton::clicked, this, [this] { spbtnPesquisarClick(); });
    connect(spbtnReprocessar, &QToolButton::clicked, this, &TFrmDetalhePDV::spbtnReprocessarClick);
    connect(spbtnMtodos, &QToolButton::clicked, this, &TFrmDetalhePDV::spbtnMtodosClick);
    connect(spbtnDeletaFinanc, &QToolButton::clicked, this, &TFrmDetalhePDV::spbtnDeletaFinancClick);
    // Toggled, not clicked: the summary checks the box before the first search and the filter follows.
    connect(ckbDiferenca, &QCheckBox::toggled, this, &TFrmDetalhePDV::ckbDiferencaClick);
    connect(dbDados, &QTableView::clicked, this, &TFrmDetalhePDV::dbDadosCellClick);
    connect(dbDados->horizontalHeader(), &QHeaderView::sectionResized, this, &TFrmDetalhePDV::posicionaBotoesMarcar);
    connect(dbDados->horizontalHeader(), &QHeaderView::geometriesChanged, this, &TFrmDetalhePDV::posicionaBotoesMarcar);
    connect(dbDados->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TFrmDetalhePDV::posicionaBotoesMarcar);
    // A view gets a new selection model when its model is set, so this connection has to come
    // after the proxy is installed; made earlier, it would hang on the old object.
    connect(dbDados->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex& atual) { dbDadosColEnter(atual.column()); });

    installSearchKeys(this, pnParametros, [this] { spbtnPesquisarClick(); });

    // A failure here is shown but does not stop the window from opening.
    const QString erro = m_lojas.abre();
    if (!erro.isEmpty())
        mensagem(QStringLiteral("Erro Carregar Lojas : ") + erro);
}

int TFrmDetalhePDV::buscaLojaTavarix(int lojaFrente) const {
    return m_lojas.buscaLojaTavarix(lojaFrente);
}

int TFrmDetalhePDV::buscaLojaFrente(int lojaGestao) const {
    return m_lojas.buscaLojaFrente(lojaGestao);
}

bool TFrmDetalhePDV::existeAgendamentoCupom(const QDateTime& pData, int pLoja, int pPdv, int pCupom) {
    return m_detalhe.existeAgendamentoCupom(pData, pLoja, pPdv, pCupom);
}

// Takes effect for the searches that follow, so it has to run before pesquisa.
void TFrmDetalhePDV::alteraQueryFinanceiro() {
    m_detalhe.alteraQueryFinanceiro(chkModoTotFinanceiro->isChecked());
}

void TFrmDetalhePDV::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can be shown more than once, for instance when it is restored after being
    // minimised. Without this test it would jump back to the centre and search again, which would
    // throw away the marks.
    if (m_mostrada)
        return;
    m_mostrada = true;
    if (QScreen* tela = screen()) {
        QRect area = geometry();
        area.moveCenter(tela->availableGeometry().center());
        move(area.topLeft());
    }
    // Both fields start as "1", so the window searches by itself as it opens unless one of them
    // was emptied before. Values set by the opener before showing it are the ones searched.
    if (!edtLoja->text().isEmpty() && !edtPDV->text().isEmpty())
        spbtnPesquisarClick();
}

bool TFrmDetalhePDV::spbtnPesquisarClick() {
    QList<LinhaDetalhe> linhas;
    QString erro;
    alteraQueryFinanceiro();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The numbers are converted before the date is looked at, so a bad store or PDV is
        // reported first and pesquisa is not reached.
        const int loja = inteiro(edtLoja->text());
        const int pdv = inteiro(edtPDV->text());
        if (!CPInicio->temData())
            erro = QStringLiteral("Data não informada!");
        else
            erro = m_detalhe.pesquisa(loja, pdv, CPInicio->date(), linhas);
    } catch (const std::exception& e) {
        // Caught inside the wait-cursor section, so a failed conversion still passes
        // restoreOverrideCursor and is then reported like an error from pesquisa.
        erro = QString::fromUtf8(e.what());
    }
    QApplication::restoreOverrideCursor();

    // A search that fails leaves the previous coupons and their marks as they were.
    if (!erro.isEmpty()) {
        TMensagemSistema::Mensagem(tituloTela, QStringLiteral("Erro:") + erro, TMensagemSistema::IconError);
        return false;
    }
    // A new search discards the marks.
    m_model->setLinhas(linhas);
    // The fresh rows carry no marks from before, so both captions go back to the state in which
    // the next click marks.
    spbtnMtodos->setText(marcarTodos);
    spbtnDeletaFinanc->setText(marcarTodos);
    // The tools need both the filter and at least one difference row. With the filter off nothing
    // is done here, as ckbDiferencaClick has already hidden them.
    if (ckbDiferenca->isChecked())
        mostraMarcacao(m_model->rowCount() > 0);
    atualizaDestaque();
    primeiraLinha();
    avisoVazio->setActive(true);
    return true;
}

void TFrmDetalhePDV::ckbDiferencaClick() {
    // Rebuilt from the unfiltered state either way; the filter goes on again only when the box is
    // checked.
    m_model->setFiltroDiferenca(false);
    if (ckbDiferenca->isChecked()) {
        m_model->setFiltroDiferenca(true);
        // Without difference rows there is nothing to mark, and the tools stay hidden as they were
        // while the box was unchecked.
        if (m_model->rowCount() > 0) {
            mostraMarcacao(true);
            // The caption says the last bulk action marked the rows, so a click now takes the
            // clearing branch and puts both captions back. With the other caption the call would
            // mark everything instead.
            if (spbtnMtodos->text() == desmarcarTodos)
                spbtnMtodosClick(); // clears every mark
        }
    } else {
        mostraMarcacao(false);
    }
    atualizaDestaque();
    primeiraLinha();
}

// Strip, buttons, mark columns and the reprocess button appear and vanish together, so coupons can
// be scheduled only while their marks can be seen. Showing or hiding columns moves the others,
// hence the placing of the buttons at the end.
void TFrmDetalhePDV::mostraMarcacao(bool visivel) {
    spbtnDeletaFinanc->setVisible(visivel);
    spbtnMtodos->setVisible(visivel);
    pnMarcar->setVisible(visivel);
    dbDados->setColumnHidden(DetalhePdvModel::REPROCESSA, !visivel);
    dbDados->setColumnHidden(DetalhePdvModel::DELETA_FINANCEIRO, !visivel);
    spbtnReprocessar->setVisible(visivel);
    posicionaBotoesMarcar();
}

// The strip has no layout: each button is given the x and width of its column by hand. That is why
// this runs again when a section or the viewport is resized, the header's geometry changes or the
// grid is scrolled sideways.
void TFrmDetalhePDV::posicionaBotoesMarcar() {
    const QHeaderView* cabecalho = dbDados->horizontalHeader();
    for (const auto& [botao, coluna] : {std::pair{spbtnMtodos, int(DetalhePdvModel::REPROCESSA)},
                                        std::pair{spbtnDeletaFinanc, int(DetalhePdvModel::DELETA_FINANCEIRO)}}) {
        // The header's position is relative to the viewport and already allows for scrolling.
        // Viewport and strip lie in different branches of the window, so the point goes through
        // the dialog, their common ancestor: up with mapTo, down with mapFrom.
        const QPoint inicio = dbDados->viewport()->mapTo(this, QPoint(cabecalho->sectionViewportPosition(coluna), 0));
        const int x = pnMarcar->mapFrom(this, inicio).x();
        // A hidden column has size 0, which gives its button no width. In a strip 26 high the
        // button is 24 high, one pixel clear above and below.
        botao->setGeometry(x, 1, cabecalho->sectionSize(coluna), pnMarcar->height() - 2);
    }
}

// To be called after a search and after the filter box changes. isHidden asks whether the box
// itself was hidden, so the answer does not depend on the dialog being on screen yet.
void TFrmDetalhePDV::atualizaDestaque() {
    // With the filter on every row shown is a difference; the highlight would tell nothing.
    m_model->setDestaque(!ckbDiferenca->isHidden() && !ckbDiferenca->isChecked());
}

// Row 0 is taken from the proxy, so it is the first row in the order shown and not the model's
// first. The current column is kept for keyboard use; after a reset there may be none, and column
// 0 is used.
void TFrmDetalhePDV::primeiraLinha() {
    if (m_model->rowCount() > 0)
        dbDados->setCurrentIndex(
            m_ordenacao->index(0, dbDados->currentIndex().isValid() ? dbDados->currentIndex().column() : 0));
}

void TFrmDetalhePDV::dbDadosCellClick(const QModelIndex& index) {
    // The grid's row, in the order shown, stands for the model's row behind it.
    const int row = m_ordenacao->sourceRow(index);
    // Covers a click that stands for no row, such as the space key pressed while the grid has no
    // current cell.
    if (row < 0 || row >= m_model->rowCount())
        return;
    LinhaDetalhe& l = m_model->linha(row);
    const bool marca =
        index.column() == DetalhePdvModel::REPROCESSA || index.column() == DetalhePdvModel::DELETA_FINANCEIRO;
    // Refused only in the mark columns; a click elsewhere in such a row goes on and ends below
    // without a change or a message.
    if (marca && l.erpOnly) { // no point-of-sale record to post again
        TMensagemSistema::Mensagem(tituloTela, DetalhePdv::recusaSomenteGestao({l}), TMensagemSistema::IconWarning);
        return;
    }
    const SemPintura pausa(dbDados);
    if (index.column() == DetalhePdvModel::REPROCESSA) {
        l.REPROCESSA = !l.REPROCESSA;
    } else if (index.column() == DetalhePdvModel::DELETA_FINANCEIRO) {
        // Deleting the financial postings means re-posting the coupon.
        l.DELETA_FINANCEIRO = !l.DELETA_FINANCEIRO;
        // Set in both directions. From two empty boxes, the first click checks both; a second
        // click clears the deletion but leaves the coupon marked for re-posting.
        l.REPROCESSA = true;
    } else {
        return;
    }
    // Takes the translated model row: with a sorted grid the index that was clicked could name
    // another coupon.
    m_model->linhaMudou(row);
}

void TFrmDetalhePDV::dbDadosKeyUp(int key) {
    if (key == 32)
        dbDadosCellClick(dbDados->currentIndex());
}

void TFrmDetalhePDV::dbDadosColEnter(int coluna) {
    // The mark columns change by click or space only, never by typing into the cell.
    if (coluna == DetalhePdvModel::REPROCESSA || coluna == DetalhePdvModel::DELETA_FINANCEIRO)
        dbDados->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

bool TFrmDetalhePDV::eventFilter(QObject* objeto, QEvent* event) {
    if (objeto == dbDados->viewport() && event->type() == QEvent::Resize)
        posicionaBotoesMarcar();
    if (objeto == dbDados && event->type() == QEvent::KeyRelease) {
        auto* tecla = static_cast<QKeyEvent*>(event);
        // A key held down sends repeated releases, and each would flip the mark again, so only the
        // final one counts. Returning true keeps the table from handling the space as well.
        if (!tecla->isAutoRepeat() && tecla->key() == Qt::Key_Space) {
            dbDadosKeyUp(32);
            return true;
        }
    }
    return QDialog::eventFilter(objeto, event);
}

void TFrmDetalhePDV::spbtnMtodosClick() {
    {
        const SemPintura pausa(dbDados);
        // Read once before the loop, because the caption is changed further down.
        const bool marca = spbtnMtodos->text() == marcarTodos;
        // rowCount counts the visible rows only, so with the filter on, coupons without a
        // difference are neither marked nor cleared.
        for (int r = 0; r < m_model->rowCount(); ++r) {
            LinhaDetalhe& l = m_model->linha(r);
            l.REPROCESSA = marca && !l.erpOnly; // an ERP-only coupon cannot be re-posted
            if (!marca)
                l.DELETA_FINANCEIRO = false;
        }
        if (marca) {
            spbtnMtodos->setText(desmarcarTodos);
        } else {
            // Clearing takes away both kinds of mark, so both buttons return to marking. Marking
            // sets REPROCESSA alone and leaves the other button's caption as it was.
            spbtnMtodos->setText(marcarTodos);
            spbtnDeletaFinanc->setText(marcarTodos);
        }
        m_model->todasMudaram();
    }
    // Outside the block above, so updates are on again before the current cell moves.
    primeiraLinha();
}

void TFrmDetalhePDV::spbtnDeletaFinancClick() {
    {
        const SemPintura pausa(dbDados);
        const bool marca = spbtnDeletaFinanc->text() == marcarTodos;
        for (int r = 0; r < m_model->rowCount(); ++r) {
            LinhaDetalhe& l = m_model->linha(r);
            if (l.erpOnly)
                continue; // cannot be re-posted
            if (marca)
                l.REPROCESSA = true;
            // Marking sets both fields. Clearing removes only the deletion and leaves REPROCESSA,
            // so the coupons remain chosen for a plain re-posting.
            l.DELETA_FINANCEIRO = marca;
        }
        if (marca) {
            // Both captions change, since the rows now carry both marks; when clearing, only this
            // button's caption goes back, because the other marks are still there.
            spbtnMtodos->setText(desmarcarTodos);
            spbtnDeletaFinanc->setText(desmarcarTodos);
        } else {
            spbtnDeletaFinanc->setText(marcarTodos);
        }
        m_model->todasMudaram();
    }
    primeiraLinha();
}

void TFrmDetalhePDV::spbtnReprocessarClick() {
    // Collected from visiveis(), so a mark on a row hidden by the filter is not scheduled. These
    // are copies, and whatever scheduling does with them leaves the grid's rows as they are.
    QList<LinhaDetalhe> marcadas;
    for (const LinhaDetalhe& l : m_model->visiveis())
        if (l.REPROCESSA)
            marcadas.append(l);
    // The number in the message is written out and not taken from kLimiteReprocesso, so the two
    // have to be changed together. The marks stay, and the operator can clear some and try again.
    if (marcadas.size() > DetalhePdv::kLimiteReprocesso) {
        TMensagemSistema::Mensagem(tituloTela,
                                   QStringLiteral("Somente 10 registros podem sem reprocessados por vez.\rCaso "
                                                  "necessite, utilizar a opção total por ECF do VARNO."),
                                   TMensagemSistema::IconWarning);
        return;
    }
    // Clicks and both bulk buttons already pass over ERP-only coupons; this checks the collected
    // list once more before the operator is asked to confirm.
    if (const QString recusa = DetalhePdv::recusaSomenteGestao(marcadas); !recusa.isEmpty()) {
        TMensagemSistema::Mensagem(tituloTela, recusa, TMensagemSistema::IconWarning);
        return;
    }
    if (TMensagemSistema::Mensagem(tituloTela, QStringLiteral("Deseja mesmo reprocessar os cupons selecionados"),
                                   TMensagemSistema::YesNo | TMensagemSistema::IconQuestion) != TMensagemSistema::IdYes)
        return;
    QString erro;
    SchedulingOutcome resultado;
    {
        // Limited to the scheduling itself: the pause ends with the block, so the grid is painted
        // normally while a message is open.
        const SemPintura pausa(dbDados);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        erro = m_detalhe.agenda(marcadas, nullptr, &resultado);
        QApplication::restoreOverrideCursor();
    }
    // On failure the rows keep their marks and their former pending state, and the same selection
    // can be sent again.
    if (!erro.isEmpty()) {
        TMensagemSistema::Mensagem(
            QStringLiteral("Detalhe por PDV - Agendamento de Reprocesso"),
            QStringLiteral("Erro no processo de agendamento dos cupons para reprocesso. Erro: ") + erro,
            TMensagemSistema::IconError);
        return;
    }
    // Every marked coupon is pending now, with the kind asked for.
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (LinhaDetalhe& l = m_model->linha(r); l.REPROCESSA)
            l.pendingKind = l.DELETA_FINANCEIRO ? 1 : 0;
    // pendingKind was written straight into the rows, 1 for a coupon whose financial postings are
    // to be deleted and 0 for a plain re-posting, so the grid has to be told. The marks are left
    // set.
    m_model->todasMudaram();
    primeiraLinha();
    TMensagemSistema::Mensagem(
        tituloTela,
        textoAgendamento(resultado) +
            QStringLiteral(".\rCupons agendados para reprocessar, coloque o Varno On para processar os cupons."),
        TMensagemSistema::IconInformation);
}
