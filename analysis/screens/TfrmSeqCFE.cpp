/*
 * Shows the fiscal documents of one emitter in a grid where they can be filtered, sorted, marked
 * and scheduled for reprocessing. A search fills the emitter list, a double click on an emitter
 * loads its rows into the model, and the marks made there decide what is scheduled. The model
 * keeps the loaded rows in one list and the shown ones as positions into it, so a row number holds
 * only until the next filter, sort or load. Those changes reach the screen as a model reset, which
 * makes it enable or disable its controls and refit the column widths.
 */
#include "screens/TfrmSeqCFE.h"

#include "compare/AnaliseSessao.h"
#include "screens/CampoData.h"
#include "screens/GridTools.h"
#include "screens/HighlightDelegate.h"
#include "screens/RelatorioCFe.h"
#include "screens/TelasComuns.h"
#include "ui/TMensagemSistema.h"

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kTela = QStringLiteral("Sequencial CF-e");
const QString kTelaSemHifen = QStringLiteral("Sequencial CFe");
const QString kMarcarTodos = QStringLiteral("Marcar Todos");
const QString kDesmarcarTodos = QStringLiteral("Desmarcar Todos");
// The message in spbtnReprocessarClick spells this number out as text, so the two have to change
// together.
constexpr int kLimiteReprocesso = 10;

// "like '%TEXT%'" over an upper-cased field: "%" any run of characters, "_" any one character.
QRegularExpression padraoLike(const QString& padrao) {
    QString expressao;
    for (const QChar c : padrao) {
        if (c == QLatin1Char('%'))
            expressao += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            expressao += QLatin1Char('.');
        else
            expressao += QRegularExpression::escape(QString(c));
    }
    // Anchoring makes the pattern cover the whole value, so "contains" comes only from the "%" the
    // caller puts at both ends. "%12_4%" becomes ".*12.4.*" and matches "001234", while a typed
    // "." or "(" is escaped and matches only itself.
    return QRegularExpression(QRegularExpression::anchoredPattern(expressao),
                              QRegularExpression::DotMatchesEverythingOption);
}

// The parent given here owns the button and deletes it.
QToolButton* botaoRodape(const QString& nome, const QString& texto, QWidget* parent) {
    auto* botao = new QToolButton(parent);
    botao->setObjectName(nome);
    botao->setText(texto);
    botao->setCursor(Qt::PointingHandCursor);
    return botao;
}

} // namespace

// ---------------------------------------------------------------------------------------------- model

SeqCFeModel::SeqCFeModel(QObject* parent) : QAbstractTableModel(parent) {}

// Resets the model twice: first to an empty view, then in refaz with the rows that pass the
// filter. A filter set earlier still applies to the new rows, so a caller that wants them all
// clears it first, as efetuaPesquisaRegistros does.
void SeqCFeModel::abre(const QList<RegistroCFe>& linhas) {
    beginResetModel();
    m_aberto = true;
    m_linhas = linhas;
    // The positions of the previous rows mean nothing in the new ones: whoever hears of the reset (the
    // column widths) must not reach past a shorter list.
    m_visiveis.clear();
    endResetModel();
    refaz();
}

// Closed is a state apart from open with no visible rows: the screen disables the filters when
// closed, but keeps them usable when a filter has hidden every row. The filter, the highlight and
// the remembered sort directions survive closing.
void SeqCFeModel::fecha() {
    beginResetModel();
    m_aberto = false;
    m_linhas.clear();
    m_visiveis.clear();
    endResetModel();
}

// Besides the display, this text feeds the filter, the key tooltips, the width measurements and
// the sort of the text columns. A change of format here therefore changes what the filter matches;
// the date format has to agree with the input mask set in cmbFiltroPesqClick.
QString SeqCFeModel::texto(const RegistroCFe& r, int coluna) {
    switch (coluna) {
    case FLG_REPROCESSA:
        return r.FLG_REPROCESSA ? QStringLiteral("True") : QStringLiteral("False");
    case COD_LOJA:
        return QString::number(r.COD_LOJA);
    case DTA_MOVIMENTO:
        return r.DTA_MOVIMENTO.toString(QStringLiteral("dd/MM/yyyy"));
    case NUM_PDV:
        return QString::number(r.NUM_PDV);
    case NUM_CUPOM_FISCAL:
        return QString::number(r.NUM_CUPOM_FISCAL);
    case NUM_SERIE_SAT:
        return r.NUM_SERIE_SAT;
    case NUM_CFE_FRENTE:
        return r.NUM_CFE_FRENTE;
    case CHAVE_FRENTE:
        return r.CHAVE_FRENTE;
    case CHAVE_TAVARIX:
        return r.CHAVE_TAVARIX;
    case TIPO_REGISTRO_FRENTE:
        return r.TIPO_REGISTRO_FRENTE;
    case TIPO_REGISTRO_TAVARIX:
        return r.TIPO_REGISTRO_TAVARIX;
    case NUM_CUPOM_CANCELADO:
        return QString::number(r.NUM_CUPOM_CANCELADO);
    default:
        return {};
    }
}

QString SeqCFeModel::titulo(int coluna) {
    // Indexed by Coluna, so the entries follow the order of the enum; a new column needs an entry
    // here, one in campo and a case in texto. The mark column's title is a single blank.
    static const char* const titulos[] = {" ",
                                          "Loja",
                                          "Data",
                                          "PDV",
                                          "Cupom Fiscal",
                                          "Num. Série SAT",
                                          "CF-e",
                                          "Chave CF-e Frente",
                                          "Chave CF-e Tavarix",
                                          "Tipo Registro Frente",
                                          "Tipo Registro Tavarix",
                                          "Cupom Cancelado"};
    // The titles hold accented letters, hence UTF-8.
    return coluna >= 0 && coluna < NumColunas ? QString::fromUtf8(titulos[coluna]) : QString();
}

QString SeqCFeModel::campo(int coluna) {
    static const char* const campos[] = {
        "FLG_REPROCESSA",        "COD_LOJA",           "DTA_MOVIMENTO", "NUM_PDV",       "NUM_CUPOM_FISCAL",
        "NUM_SERIE_SAT",         "NUM_CFE_FRENTE",     "CHAVE_FRENTE",  "CHAVE_TAVARIX", "TIPO_REGISTRO_FRENTE",
        "TIPO_REGISTRO_TAVARIX", "NUM_CUPOM_CANCELADO"};
    return coluna >= 0 && coluna < NumColunas ? QString::fromLatin1(campos[coluna]) : QString();
}

void SeqCFeModel::setFiltro(bool somenteDivergentes, int coluna, const QString& textoFiltro) {
    m_divergentes = somenteDivergentes;
    // An empty text switches the text filter off through column -1, so that filtrado() and aceita
    // agree on whether one is active.
    m_colunaTexto = textoFiltro.isEmpty() ? -1 : coluna;
    m_texto = m_colunaTexto < 0 ? QString() : textoFiltro;
    refaz();
}

void SeqCFeModel::setDestaque(bool ligado) {
    // An unchanged setting returns early and spares the view a repaint.
    if (m_destaque == ligado)
        return;
    m_destaque = ligado;
    // With no rows there is no valid bottom-right index to report, so nothing is emitted.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, NumColunas - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
}

// Both filters have to pass when both are on. The text and the value are upper-cased before the
// match, so "canc" finds "Cancelamento".
bool SeqCFeModel::aceita(const RegistroCFe& r) const {
    if (m_divergentes && !r.FLG_DIVERGENTE)
        return false;
    if (m_colunaTexto >= 0) {
        const QRegularExpression like = padraoLike(QLatin1Char('%') + m_texto.toUpper() + QLatin1Char('%'));
        if (!like.match(texto(r, m_colunaTexto).toUpper()).hasMatch())
            return false;
    }
    return true;
}

void SeqCFeModel::ordenaPor(int coluna) {
    if (coluna < 0 || coluna >= NumColunas)
        return;
    // A column's own order is remembered: clicking it again reverses what it had.
    const auto it = m_descendente.find(coluna);
    // A column not clicked before starts descending. The directions are kept per column and across
    // loads: sort by PDV, then by date, then by PDV again, and PDV comes out ascending the second
    // time.
    m_descendente[coluna] = it == m_descendente.end() ? true : !it.value();
    m_colunaOrdem = coluna;
    const bool desc = m_descendente.value(coluna);
    beginResetModel();
    // The sort is stable, so rows with equal keys keep the order they had: sorting by PDV and then
    // by date leaves each date's rows in PDV order.
    std::stable_sort(m_linhas.begin(), m_linhas.end(), [coluna, desc](const RegistroCFe& a, const RegistroCFe& b) {
        // Numbers and dates get typed keys because their text would sort wrongly: "10" comes
        // before "9" as text, and "01/02/2024" before "02/01/2024" although 2 January is the
        // earlier day. The other columns compare as text, NUM_CFE_FRENTE included.
        auto chave = [coluna](const RegistroCFe& r) -> QVariant {
            switch (coluna) {
            case FLG_REPROCESSA:
                return int(r.FLG_REPROCESSA);
            case COD_LOJA:
                return r.COD_LOJA;
            case DTA_MOVIMENTO:
                return r.DTA_MOVIMENTO.toJulianDay();
            case NUM_PDV:
                return r.NUM_PDV;
            case NUM_CUPOM_FISCAL:
                return r.NUM_CUPOM_FISCAL;
            case NUM_CUPOM_CANCELADO:
                return r.NUM_CUPOM_CANCELADO;
            default:
                return texto(r, coluna);
            }
        };
        const QVariant ka = chave(a), kb = chave(b);
        const auto ordem = QVariant::compare(ka, kb);
        // The comparison is strict in both directions, as std::stable_sort requires: equal keys
        // give false. Negating the ascending test to get the descending one would give true for
        // equal keys and break that rule.
        return desc ? ordem == QPartialOrdering::Greater : ordem == QPartialOrdering::Less;
    });
    endResetModel();
    // The sort moved the records inside m_linhas, so the positions in m_visiveis now point at
    // other records and have to be rebuilt.
    refaz();
}

// Rebuilds the visible rows in one pass, keeping the order of m_linhas. If only positions 1 and 3
// of five rows pass the filter, m_visiveis is {1, 3} and view row 1 is m_linhas[3]. The reset
// makes the view drop its current cell, which is why callers on the screen go back to row 0
// afterwards.
void SeqCFeModel::refaz() {
    beginResetModel();
    m_visiveis.clear();
    for (int i = 0; i < m_linhas.size(); ++i)
        if (aceita(m_linhas.at(i)))
            m_visiveis.append(i);
    endResetModel();
}

void SeqCFeModel::setMarca(int row, bool marcada) {
    if (row < 0 || row >= m_visiveis.size())
        return;
    // The row is a position in the view, but the mark is written to the record itself, so it
    // survives filtering and sorting and is lost only when the rows are replaced or closed.
    m_linhas[m_visiveis.at(row)].FLG_REPROCESSA = marcada;
    emit dataChanged(index(row, FLG_REPROCESSA), index(row, FLG_REPROCESSA), {Qt::CheckStateRole});
}

// Copies the shown records in view order; the report and the reprocessing both work from this
// list, so a row hidden by a filter takes part in neither.
QList<RegistroCFe> SeqCFeModel::visiveis() const {
    QList<RegistroCFe> saida;
    for (int i : m_visiveis)
        saida.append(m_linhas.at(i));
    return saida;
}

int SeqCFeModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : int(m_visiveis.size());
}

int SeqCFeModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : NumColunas;
}

QVariant SeqCFeModel::data(const QModelIndex& index, int role) const {
    // linha() does no range check of its own, so a row past the end has to be stopped here.
    if (!index.isValid() || index.row() >= m_visiveis.size())
        return {};
    const RegistroCFe& r = linha(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // The mark column shows only its check box, without the "True" or "False" that texto would
        // give.
        return index.column() == FLG_REPROCESSA ? QVariant() : QVariant(texto(r, index.column()));
    // The model adds neither the user-checkable flag nor setData, so the view draws the box but
    // does not toggle it. Clicks and the space bar change it through alternaMarca on the screen.
    case Qt::CheckStateRole:
        if (index.column() == FLG_REPROCESSA)
            return r.FLG_REPROCESSA ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        if (m_destaque && r.FLG_DIVERGENTE)
            return QBrush(Qt::yellow);
        return {};
    case Qt::ForegroundRole:
        // Yellow needs dark text to stay readable whatever palette is in use.
        if (m_destaque && r.FLG_DIVERGENTE)
            return QBrush(Qt::black);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == FLG_REPROCESSA)
            return int(Qt::AlignCenter);
        return {};
    case Qt::FontRole:
        if (index.column() == CHAVE_FRENTE || index.column() == CHAVE_TAVARIX)
            return fonteChave();
        return {};
    case Qt::ToolTipRole:
        if (index.column() == CHAVE_FRENTE || index.column() == CHAVE_TAVARIX)
            return texto(r, index.column());
        return {};
    default:
        return {};
    }
}

QFont SeqCFeModel::fonteChave() {
    // Digits of one width, so that two keys read against each other line up.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // ajustaColunas measures the key columns with this same font, so their widths follow a change
    // of size.
    f.setPixelSize(11);
    return f;
}

QVariant SeqCFeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return titulo(section);
    if (role == Qt::FontRole) {
        QFont f;
        // ajustaColunas measures the titles in bold to match this.
        f.setBold(true);
        return f;
    }
    return {};
}

// --------------------------------------------------------------------------------------------- screen

TfrmSeqCFE::TfrmSeqCFE(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent)
    : TFrmModelo(sessao, lojas, parent), m_seq(sessao, lojas) {
    setObjectName(QStringLiteral("TfrmSeqCFE"));
    setWindowTitle(QStringLiteral("Validação de Sequencial CFE"));
    // The sequence is checked one store at a time.
    connect(ClbLojas, &QListWidget::itemChanged, this, [this] { limitadorCheckListBox(ClbLojas, 1); });

    pnFiltros = new QGroupBox(QStringLiteral("Filtros"), pnCentro);
    pnFiltros->setObjectName(QStringLiteral("pnFiltros"));
    auto* filtros = new QHBoxLayout(pnFiltros);
    filtros->setContentsMargins(6, 2, 6, 4);
    cmbFiltroPesq = new QComboBox(pnFiltros);
    cmbFiltroPesq->setObjectName(QStringLiteral("cmbFiltroPesq"));
    cmbFiltroPesq->setMinimumWidth(170);
    edtFiltroPesq = new QLineEdit(pnFiltros);
    edtFiltroPesq->setObjectName(QStringLiteral("edtFiltroPesq"));
    edtFiltroPesq->setMinimumWidth(220);
    ckbDiferenca = new QCheckBox(QStringLiteral("Somente registros com divergência"), pnFiltros);
    ckbDiferenca->setObjectName(QStringLiteral("ckbDiferenca"));
    lblQtdEncontrado = new QLabel(QStringLiteral("Registros encontrados: 0"), pnFiltros);
    lblQtdEncontrado->setObjectName(QStringLiteral("lblQtdEncontrado"));
    filtros->addWidget(cmbFiltroPesq);
    filtros->addWidget(edtFiltroPesq);
    filtros->addWidget(ckbDiferenca);
    filtros->addStretch(1);
    filtros->addWidget(lblQtdEncontrado);
    layoutCentro()->addWidget(pnFiltros);

    auto* corpo = new QHBoxLayout();
    corpo->setContentsMargins(0, 0, 0, 0);
    corpo->setSpacing(4);
    pnEquipSAT = new QGroupBox(QStringLiteral("Equipamento SAT/NFCe"), pnCentro);
    pnEquipSAT->setObjectName(QStringLiteral("pnEquipSAT"));
    pnEquipSAT->setFixedWidth(170);
    auto* equip = new QVBoxLayout(pnEquipSAT);
    equip->setContentsMargins(4, 2, 4, 4);
    lklstboxEquipSAT = new QListWidget(pnEquipSAT);
    lklstboxEquipSAT->setObjectName(QStringLiteral("lklstboxEquipSAT"));
    lklstboxEquipSAT->setToolTip(QStringLiteral("Duplo clique lista os documentos do equipamento"));
    equip->addWidget(lklstboxEquipSAT);
    corpo->addWidget(pnEquipSAT);

    // A view does not take ownership of its model, so the screen is made its parent.
    m_model = new SeqCFeModel(this);
    dbgDados = new QTableView(pnCentro);
    dbgDados->setObjectName(QStringLiteral("dbgDados"));
    dbgDados->setModel(m_model);
    dbgDados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgDados->setItemDelegate(new HighlightDelegate(dbgDados));
    dbgDados->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgDados->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgDados->verticalHeader()->hide();
    dbgDados->verticalHeader()->setDefaultSectionSize(22);
    dbgDados->horizontalHeader()->setSectionsClickable(true);
    // At 1366x768 every column must show without scrolling sideways: the long titles take two lines and
    // the access keys share what the other columns leave (see ajustaColunas).
    dbgDados->setTextElideMode(Qt::ElideMiddle);
    dbgDados->setWordWrap(false);
    dbgDados->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    dbgDados->horizontalHeader()->setMinimumHeight(2 * dbgDados->horizontalHeader()->fontMetrics().height() + 8);
    dbgDados->horizontalHeader()->setStretchLastSection(false);
    // Two filters are needed because the events go to different objects: the resize that refits
    // the columns reaches the viewport, the key events reach the grid itself.
    dbgDados->viewport()->installEventFilter(this);
    dbgDados->installEventFilter(this);
    corpo->addWidget(dbgDados, 1);
    layoutCentro()->addLayout(corpo, 1);

    pnButton->setMinimumHeight(34);
    layoutRodape()->setContentsMargins(6, 3, 6, 3);
    spbtnMtodos = botaoRodape(QStringLiteral("spbtnMtodos"), kMarcarTodos, pnButton);
    spbtnReprocessar = botaoRodape(QStringLiteral("spbtnReprocessar"), QStringLiteral("Reprocessar"), pnButton);
    btnImprimirResultados =
        botaoRodape(QStringLiteral("btnImprimirResultados"), QStringLiteral("Imprimir Resultados"), pnButton);
    layoutRodape()->addWidget(spbtnMtodos);
    layoutRodape()->addWidget(spbtnReprocessar);
    layoutRodape()->addStretch(1);
    layoutRodape()->addWidget(btnImprimirResultados);

    connect(lklstboxEquipSAT, &QListWidget::itemDoubleClicked, this, [this] { lklstboxEquipSATDblClick(); });
    // clicked and activated fire only on the user's action, whereas textChanged also fires when
    // code changes the text. So code that unchecks the box has to call aplicaFiltroPesquisa
    // itself, and code that clears the edit must block its signals if the filter should not run.
    connect(ckbDiferenca, &QCheckBox::clicked, this, &TfrmSeqCFE::aplicaFiltroPesquisa);
    connect(edtFiltroPesq, &QLineEdit::textChanged, this, &TfrmSeqCFE::aplicaFiltroPesquisa);
    connect(cmbFiltroPesq, &QComboBox::activated, this, &TfrmSeqCFE::cmbFiltroPesqClick);
    connect(dbgDados, &QTableView::clicked, this, &TfrmSeqCFE::dbgDadosCellClick);
    connect(dbgDados->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmSeqCFE::dbgDadosTitleClick);
    connect(spbtnMtodos, &QToolButton::clicked, this, &TfrmSeqCFE::spbtnMtodosClick);
    installSearchKeys(this, pnParametros, [this] { spbtnPesquisarClick(); });
    connect(spbtnReprocessar, &QToolButton::clicked, this, &TfrmSeqCFE::spbtnReprocessarClick);
    connect(btnImprimirResultados, &QToolButton::clicked, this, &TfrmSeqCFE::btnImprimirResultadosClick);
    // Each reset first updates the controls and then the widths, so the model's callers need not
    // ask for either.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmSeqCFE::dsDadosStateChange);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmSeqCFE::ajustaColunas);

    // A default that callers may replace; btnImprimirResultadosClick does nothing if it is
    // emptied.
    mostraRelatorio = [](const RelatorioCFe& relatorio, QWidget* dono) { relatorio.mostraPreview(dono); };
    carregaComboFiltros();
    // The model has not been reset since these connections were made, so the closed state is
    // applied by hand.
    dsDadosStateChange();
}

// The base class's search runs first and can stop this one. A true result means that the emitter
// search was run; its own failure is reported in a message, not in the return value.
bool TfrmSeqCFE::spbtnPesquisarClick() {
    if (!TFrmModelo::spbtnPesquisarClick())
        return false;
    if (m_sessao.BDFrente == 1) {
        TMensagemSistema::Mensagem(kTela, QStringLiteral("Relatório não disponível para o frente de caixa Sotis"),
                                   TMensagemSistema::IconWarning);
        return false;
    }
    // fecha keeps the model's filter, so the filters are cleared while the rows are still open;
    // otherwise the next rows would meet a filter left from the previous search.
    if (m_model->aberto())
        limpaFiltrosDataset(true);
    m_model->fecha();
    buscaEquipamentosSAT();
    return true;
}

void TfrmSeqCFE::buscaEquipamentosSAT() {
    // Store 1 stands in when no store is listed in lojasFrente.
    const int lojaFrente = lojasFrente.isEmpty() ? 1 : lojasFrente.first();
    // Both calls report failure as a non-empty text, and the second runs only if the first
    // succeeded. toInt gives 0 for a list such as "1,2", so this relies on the one-store limit set
    // in the constructor.
    QString erro = m_seq.alteraQueryCfeFrente(vLojas.toInt());
    QStringList emissores;
    if (erro.isEmpty())
        erro = m_seq.buscaEquipamentosSAT(CPInicio->date(), CPFim->date(), lojaFrente, emissores);
    // A failed search leaves the emitters listed before.
    if (erro.isEmpty()) {
        lklstboxEquipSAT->clear();
        lklstboxEquipSAT->addItems(emissores);
    }
    if (!erro.isEmpty())
        TMensagemSistema::Mensagem(QStringLiteral("Sequencial CFE"),
                                   QStringLiteral("Erro na busca dos equipamentos SAT na loja selecionada. Erro: ") +
                                       erro,
                                   TMensagemSistema::IconError);
}

void TfrmSeqCFE::lklstboxEquipSATDblClick() {
    efetuaPesquisaRegistros();
}

// Clears the filters and then loads the documents of the selected emitter. With no selection or on
// an error the rows already loaded stay, now unfiltered; an empty result closes the model.
void TfrmSeqCFE::efetuaPesquisaRegistros() {
    dbgDados->setUpdatesEnabled(false);
    {
        // Without the blockers, clearing the edit would run aplicaFiltroPesquisa in the middle of
        // this reset; the filter is cleared once, directly on the model, just below.
        const QSignalBlocker b1(ckbDiferenca), b2(edtFiltroPesq);
        ckbDiferenca->setChecked(false);
        edtFiltroPesq->clear();
    }
    m_model->setFiltro(false, -1, {});
    // The box is unchecked again, so the divergences are yellow again.
    m_model->setDestaque(true);
    carregaComboFiltros();
    QListWidgetItem* escolhido = lklstboxEquipSAT->currentItem();
    // The current item can remain current without being selected, so both are checked.
    if (!escolhido || !escolhido->isSelected()) {
        TMensagemSistema::Mensagem(kTelaSemHifen, QStringLiteral("Nenhum numéro de série selecionado"),
                                   TMensagemSistema::IconInformation);
    } else {
        QList<RegistroCFe> linhas;
        const QString erro = m_seq.pesquisaRegistros(CPInicio->date(), CPFim->date(), vLojasFrente, vLojas,
                                                     escolhido->text().trimmed(), linhas);
        if (!erro.isEmpty()) {
            TMensagemSistema::Mensagem(kTelaSemHifen, QStringLiteral("Erro ao pesquisar os regsitros. Erro: ") + erro,
                                       TMensagemSistema::IconInformation);
        } else if (linhas.isEmpty()) {
            TMensagemSistema::Mensagem(kTelaSemHifen, QStringLiteral("Nenhum registro encontrado"),
                                       TMensagemSistema::IconInformation);
            m_model->fecha();
        } else {
            m_model->abre(linhas);
            vaiPara(0);
        }
        // The rows of another emitter come unmarked: the button offers to mark them.
        spbtnMtodos->setText(kMarcarTodos);
    }
    // Reached on every path above, the failed ones included; a return added before it would leave
    // the grid frozen.
    dbgDados->setUpdatesEnabled(true);
    if (m_model->aberto())
        contaRegistrosDataset();
}

void TfrmSeqCFE::aplicaFiltroPesquisa() {
    // The combo carries the model's column number as item data, because its positions start at
    // COD_LOJA and so are one less than the enum's.
    const int coluna = cmbFiltroPesq->currentData().toInt();
    // With the date's mask the edit holds separators and blanks until something is typed.
    QString textoFiltro = edtFiltroPesq->inputMask().isEmpty() ? edtFiltroPesq->text() : edtFiltroPesq->displayText();
    if (!edtFiltroPesq->inputMask().isEmpty() && edtFiltroPesq->text().remove(QLatin1Char('/')).trimmed().isEmpty())
        textoFiltro.clear();
    // With the date mask, displayText keeps "_" for digits not typed, and the filter reads "_" as
    // any one character. Typing 15 gives "15/__/____", which finds every document of a 15th, such
    // as "15/03/2024".
    m_model->setFiltro(ckbDiferenca->isChecked(), coluna, textoFiltro);
    // With only divergences shown every row would be yellow, so the highlight says nothing and is
    // turned off.
    m_model->setDestaque(!ckbDiferenca->isChecked());
    contaRegistrosDataset();
}

// Puts the text search back to its first column with no mask and no text. The signals are blocked,
// so the model's filter does not change here; the caller sets it.
void TfrmSeqCFE::carregaComboFiltros() {
    const QSignalBlocker b1(edtFiltroPesq), b2(cmbFiltroPesq);
    edtFiltroPesq->clear();
    edtFiltroPesq->setInputMask(QString());
    cmbFiltroPesq->clear();
    for (int c = SeqCFeModel::COD_LOJA; c < SeqCFeModel::NumColunas; ++c)
        cmbFiltroPesq->addItem(SeqCFeModel::titulo(c), c);
    cmbFiltroPesq->setCurrentIndex(0);
}

void TfrmSeqCFE::cmbFiltroPesqClick() {
    {
        // Changing the mask can change the text and would filter by the new column with the old
        // text half converted.
        const QSignalBlocker bloqueio(edtFiltroPesq);
        edtFiltroPesq->setInputMask(
            cmbFiltroPesq->currentText() == QLatin1String("Data") ? QStringLiteral("99/99/9999;_") : QString());
    }
    edtFiltroPesq->clear();
    // clear() sends no textChanged if the edit was already empty, so the filter for the new column
    // is applied explicitly.
    aplicaFiltroPesquisa();
}

// Counts the rows that pass the filter, not all those loaded. With none, vaiPara does nothing and
// dsDadosStateChange hides the label.
void TfrmSeqCFE::contaRegistrosDataset() {
    lblQtdEncontrado->setText(QStringLiteral("Registros encontrados: ") + QString::number(m_model->rowCount()));
    lblQtdEncontrado->repaint();
    vaiPara(0);
    dsDadosStateChange();
}

// Always drops the text filter, and the divergence filter only if desmarca is true. Visible rows
// may be renumbered, so row numbers taken before the call must not be used after it.
void TfrmSeqCFE::limpaFiltrosDataset(bool desmarca) {
    if (desmarca && ckbDiferenca->isChecked()) {
        // setChecked does not emit clicked, so the filter is applied by hand; clearing the edit
        // below reapplies it through textChanged.
        ckbDiferenca->setChecked(false);
        aplicaFiltroPesquisa();
    }
    if (!edtFiltroPesq->text().isEmpty() || !edtFiltroPesq->inputMask().isEmpty())
        edtFiltroPesq->clear();
}

void TfrmSeqCFE::dsDadosStateChange() {
    const bool aberto = m_model->aberto();
    const bool comLinhas = aberto && m_model->rowCount() > 0;
    // While open, the controls follow whether the view has rows; the filters stay usable so that a filter
    // that hides every row can be undone.
    const bool filtrosLigados = aberto && (comLinhas || m_model->filtrado());
    // The casts give the list a single element type, which the compiler cannot deduce from three
    // different widget classes.
    for (QWidget* w : {static_cast<QWidget*>(ckbDiferenca), static_cast<QWidget*>(cmbFiltroPesq),
                       static_cast<QWidget*>(edtFiltroPesq)})
        w->setEnabled(filtrosLigados);
    for (QWidget* w : {static_cast<QWidget*>(btnImprimirResultados), static_cast<QWidget*>(spbtnMtodos),
                       static_cast<QWidget*>(spbtnReprocessar)})
        w->setEnabled(comLinhas);
    lblQtdEncontrado->setVisible(comLinhas);
    if (!aberto)
        lblQtdEncontrado->setText(QStringLiteral("Registros encontrados: 0"));
}

void TfrmSeqCFE::vaiPara(int row) {
    // The range check lets callers ask for row 0 without knowing whether any row is visible.
    if (row >= 0 && row < m_model->rowCount())
        dbgDados->setCurrentIndex(m_model->index(row, SeqCFeModel::COD_LOJA));
}

void TfrmSeqCFE::dbgDadosCellClick(const QModelIndex& index) {
    if (index.isValid() && index.column() == SeqCFeModel::FLG_REPROCESSA)
        alternaMarca(index.row());
}

void TfrmSeqCFE::ajustaColunas() {
    const QFontMetrics texto(dbgDados->font());
    const QFontMetrics negrito([this] {
        QFont f = dbgDados->horizontalHeader()->font();
        f.setBold(true);
        return f;
    }());
    // Wide enough for the longest value of each column and for its title on at most two lines.
    auto largura = [&](int coluna, const QString& amostra) {
        const QStringList palavras = SeqCFeModel::titulo(coluna).split(QLatin1Char(' '));
        // Starts with the title on one line, then tries each break between words and keeps the one
        // whose longer line is shortest. Counted in letters, "Tipo Registro Frente" needs 20
        // whole, 15 broken after "Tipo" and 13 broken after "Registro", so 13 wins.
        int titulo = negrito.horizontalAdvance(palavras.join(QLatin1Char(' ')));
        for (int i = 1; i < palavras.size(); ++i)
            titulo = qMin(titulo, qMax(negrito.horizontalAdvance(palavras.mid(0, i).join(QLatin1Char(' '))),
                                       negrito.horizontalAdvance(palavras.mid(i).join(QLatin1Char(' ')))));
        return qMax(titulo + 8, texto.horizontalAdvance(amostra)) + 14;
    };
    const QList<QPair<int, QString>> fixas{{SeqCFeModel::COD_LOJA, QStringLiteral("0000")},
                                           {SeqCFeModel::DTA_MOVIMENTO, QStringLiteral("00/00/0000")},
                                           {SeqCFeModel::NUM_PDV, QStringLiteral("000")},
                                           {SeqCFeModel::NUM_CUPOM_FISCAL, QStringLiteral("000000")},
                                           {SeqCFeModel::NUM_SERIE_SAT, QStringLiteral("000000000")},
                                           {SeqCFeModel::NUM_CFE_FRENTE, QStringLiteral("000000")},
                                           {SeqCFeModel::TIPO_REGISTRO_FRENTE, QStringLiteral("Cancelamento")},
                                           {SeqCFeModel::TIPO_REGISTRO_TAVARIX, QStringLiteral("Cancelamento")},
                                           {SeqCFeModel::NUM_CUPOM_CANCELADO, QStringLiteral("000000")}};
    int usada = 26;
    dbgDados->setColumnWidth(SeqCFeModel::FLG_REPROCESSA, 26);
    for (const auto& [coluna, amostra] : fixas) {
        // What a value of the model needs, if longer than the sample.
        int w = largura(coluna, amostra);
        // Only the first 200 visible rows are measured, since this runs on each reset and resize.
        for (int r = 0; r < qMin(m_model->rowCount(), 200); ++r)
            w = qMax(w, texto.horizontalAdvance(SeqCFeModel::texto(m_model->linha(r), coluna)) + 14);
        dbgDados->setColumnWidth(coluna, w);
        usada += w;
    }
    // The keys: whole when there is room, else shortened in the middle (the tooltip and a copy give them whole).
    const QFontMetrics chave(SeqCFeModel::fonteChave());
    const int inteira = chave.horizontalAdvance(QString(44, QLatin1Char('0'))) + 14;
    // The two key columns split what is left, between room for 14 digits and room for all 44 of a
    // key. With digits 7 pixels wide the limits are 112 and 322: a viewport of 1150 with 700 used
    // gives 225 each, one of 1500 gives 322, and one of 800 gives 112, where the grid has to
    // scroll.
    const int resto = (dbgDados->viewport()->width() - usada) / 2;
    const int w = qBound(chave.horizontalAdvance(QString(14, QLatin1Char('0'))) + 14, resto, inteira);
    dbgDados->setColumnWidth(SeqCFeModel::CHAVE_FRENTE, w);
    dbgDados->setColumnWidth(SeqCFeModel::CHAVE_TAVARIX, w);
}

bool TfrmSeqCFE::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == dbgDados->viewport() && evento->type() == QEvent::Resize)
        ajustaColunas();
    // A copy of a key cell gives the whole key, whatever the cell shows.
    if (objeto == dbgDados && evento->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evento)->matches(QKeySequence::Copy)) {
        const QModelIndex atual = dbgDados->currentIndex();
        if (atual.isValid()) {
            QGuiApplication::clipboard()->setText(atual.data(Qt::DisplayRole).toString());
            // Consumes the key, so the grid's own copy handling does not run after this one.
            return true;
        }
    }
    // The space bar in the mark column marks the current row, as a click on it does.
    if (objeto == dbgDados && evento->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Space) {
        const QModelIndex atual = dbgDados->currentIndex();
        if (atual.isValid() && atual.column() == SeqCFeModel::FLG_REPROCESSA) {
            alternaMarca(atual.row());
            return true;
        }
    }
    return TFrmModelo::eventFilter(objeto, evento);
}

// Flips the mark of one visible row and, for a cancelled sale, gives its cancellation document the
// same mark, whether set or cleared.
void TfrmSeqCFE::alternaMarca(int row) {
    if (!m_model->aberto() || row < 0 || row >= m_model->rowCount())
        return;
    // A copy, because the filters may be cleared below: from then on the row number can name
    // another record, and the row is found again by its coupon number.
    const RegistroCFe atual = m_model->linha(row);
    const bool marca = !atual.FLG_REPROCESSA;
    m_model->setMarca(row, marca);
    // A cancelled sale goes back to the ERP with its cancellation document, or the ERP would keep half of it.
    if (atual.TIPO_REGISTRO_FRENTE.trimmed().toUpper() == QLatin1String("CANCELAMENTO") &&
        atual.NUM_CUPOM_CANCELADO == 0) {
        // The cancellation document may be hidden by a filter, and only visible rows can be
        // searched and marked. For example, coupon 120 is a cancellation with NUM_CUPOM_CANCELADO
        // 0 and coupon 121 carries 120 there: marking 120 marks 121 too, while marking 121 leaves
        // 120 alone.
        limpaFiltrosDataset(true);
        for (int i = 0; i < m_model->rowCount(); ++i)
            if (m_model->linha(i).NUM_CUPOM_CANCELADO == atual.NUM_CUPOM_FISCAL) {
                m_model->setMarca(i, marca);
                break;
            }
        for (int i = 0; i < m_model->rowCount(); ++i)
            if (m_model->linha(i).NUM_CUPOM_FISCAL == atual.NUM_CUPOM_FISCAL) {
                dbgDados->setCurrentIndex(m_model->index(i, SeqCFeModel::FLG_REPROCESSA));
                break;
            }
    }
}

void TfrmSeqCFE::dbgDadosTitleClick(int coluna) {
    m_model->ordenaPor(coluna);
    // Sorting resets the model and with it the current cell, so the first row is selected again.
    vaiPara(0);
}

void TfrmSeqCFE::spbtnMtodosClick() {
    if (ckbDiferenca->isChecked()) {
        const int resposta =
            TMensagemSistema::Mensagem(kTela, QStringLiteral("Deseja marcar somente os cupons com diferença ?"),
                                       TMensagemSistema::YesNo | TMensagemSistema::IconQuestion);
        // Yes keeps the divergence filter, so only divergent rows are marked below; any other
        // answer removes it and the marks go to all rows. The text filter is dropped either way.
        limpaFiltrosDataset(resposta != TMensagemSistema::IdYes);
    } else {
        limpaFiltrosDataset(true);
    }
    // The button's text is the only record of whether the next click marks or unmarks;
    // efetuaPesquisaRegistros sets it back when another emitter is chosen.
    const bool marcar = spbtnMtodos->text() == kMarcarTodos;
    for (int i = 0; i < m_model->rowCount(); ++i)
        m_model->setMarca(i, marcar);
    spbtnMtodos->setText(marcar ? kDesmarcarTodos : kMarcarTodos);
    vaiPara(0);
}

void TfrmSeqCFE::spbtnReprocessarClick() {
    dbgDados->setUpdatesEnabled(false);
    QList<RegistroCFe> marcadas;
    // Only visible rows are collected, so a marked row hidden by a filter is neither counted nor
    // scheduled.
    for (const RegistroCFe& r : m_model->visiveis())
        if (r.FLG_REPROCESSA)
            marcadas.append(r);
    // Ten marked rows pass and eleven are refused as a whole; the list is not cut down to the
    // limit.
    if (marcadas.size() > kLimiteReprocesso) {
        TelasComuns::mensagem(QStringLiteral("Somente 10 registros podem sem reprocessados por vez.\rCaso necessite, "
                                             "utilizar a opção total por ECF do VARNO."));
    } else if (TMensagemSistema::Mensagem(kTela, QStringLiteral("Deseja mesmo reprocessar os cupons selecionados?"),
                                          TMensagemSistema::YesNo | TMensagemSistema::IconQuestion) ==
               TMensagemSistema::IdYes) {
        const QString erro = m_seq.agenda(marcadas);
        vaiPara(0);
        if (erro.isEmpty())
            TMensagemSistema::Mensagem(kTela,
                                       QStringLiteral("Cupons agendados para reprocessar. Ative o para processá-los."),
                                       TMensagemSistema::IconInformation);
        else
            TMensagemSistema::Mensagem(
                kTela, QStringLiteral("Erro no processo de agendamento dos cupons para reprocesso. Erro: ") + erro,
                TMensagemSistema::IconError);
    }
    dbgDados->setUpdatesEnabled(true);
}

void TfrmSeqCFE::btnImprimirResultadosClick() {
    // The report takes the rows as filtered and sorted on screen. It lives only until this method
    // returns, so a replacement for mostraRelatorio must not keep the reference.
    const RelatorioCFe relatorio(m_model->visiveis());
    if (mostraRelatorio)
        mostraRelatorio(relatorio, this);
}
