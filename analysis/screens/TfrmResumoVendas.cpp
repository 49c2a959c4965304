/*
 * Runs the sales search for the chosen dates and stores, and presents its rows as a grid with a
 * line of totals, as a bar chart per day or as a CSV file. A successful search puts the rows into
 * m_model, which the grid reads through a sort proxy; totals, chart and CSV are computed from
 * m_model->visiveis() instead, so they follow the difference filter. Nothing here connects them to
 * the model: whoever changes the rows or the filter must then refresh highlight, chart and totals.
 * A row of the grid leads to the PDV detail, through the static hook when one is set.
 */
#include "screens/TfrmResumoVendas.h"

#include "screens/CabecalhoColorido.h"
#include "screens/CampoData.h"
#include "screens/GridTools.h"
#include "screens/HighlightDelegate.h"
#include "screens/RegistroTelas.h"
#include "screens/ResumoVendasModel.h"
#include "screens/TFrmDetalhePDV.h"
#include "ui/TMensagemSistema.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLegend>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QSaveFile>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>
#include <exception>

namespace {

// Serves as the window's title and as the title of the messages this screen shows.
const QString tituloTela = QStringLiteral("Resumo de Vendas");

// The parent owns the button; placing it in a layout is left to the caller.
QToolButton* botaoRodape(const QString& nome, const QString& texto, QWidget* parent) {
    auto* botao = new QToolButton(parent);
    botao->setObjectName(nome);
    botao->setText(texto);
    botao->setCursor(Qt::PointingHandCursor);
    return botao;
}

} // namespace

// Empty until someone sets it, and shared by all instances of the screen: once set, it stays in
// force until it is cleared.
std::function<void(QWidget*, const LinhaResumo&)> TfrmResumoVendas::abreDetalhePdv;

// Builds every widget before the first search, since the other methods use them without null
// checks. The grid comes before the totals line, which copies its column widths and follows its
// header and scroll bar.
TfrmResumoVendas::TfrmResumoVendas(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent)
    : TFrmModelo(sessao, lojas, parent), m_resumo(sessao, lojas) {
    setObjectName(QStringLiteral("TfrmResumoVendas"));
    setWindowTitle(tituloTela);

    ckbDiferenca = new QCheckBox(QStringLiteral("Somente valores com diferença?"), pnParametros);
    ckbDiferenca->setObjectName(QStringLiteral("ckbDiferenca"));
    ckbDiferenca->hide();
    // Before the stretch and the search button.
    layoutParametros()->insertWidget(layoutParametros()->count() - 2, ckbDiferenca);

    m_model = new ResumoVendasModel(this);
    pilhaResultado = new QStackedWidget(pnCentro);
    dbgDados = new QTableView(pilhaResultado);
    dbgDados->setObjectName(QStringLiteral("dbgDados"));
    // Replaces the view's header, so it must precede the header's font, widths and connections;
    // settings made on the old one would be lost.
    dbgDados->setHorizontalHeader(new CabecalhoColorido(dbgDados));
    // From here on the row numbers of dbgDados are those of the sorted view. Go through
    // m_ordenacao->sourceRow() before indexing m_model with them.
    m_ordenacao = GridSortProxy::install(dbgDados, m_model);
    QFont fonteGrid(QStringLiteral("Calibri"));
    fonteGrid.setPixelSize(13);
    dbgDados->setFont(fonteGrid);
    dbgDados->horizontalHeader()->setFont(fonteGrid);
    dbgDados->verticalHeader()->hide();
    dbgDados->verticalHeader()->setDefaultSectionSize(22);
    dbgDados->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgDados->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgDados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgDados->setItemDelegate(new HighlightDelegate(dbgDados));
    // Widths can only be set on columns that exist, so this follows the installation of the model.
    dbgDados->setColumnWidth(ResumoVendasModel::DATA, 90);
    dbgDados->setColumnWidth(ResumoVendasModel::LOJA, 60);
    dbgDados->setColumnWidth(ResumoVendasModel::PDV, 60);
    // 120 px fits the bold titles in Calibri; where another font stands in, the title decides.
    for (int c = ResumoVendasModel::MAPA_GESTAO; c <= ResumoVendasModel::DIFERENCA_VALOR; ++c)
        dbgDados->setColumnWidth(c, qMax(120, dbgDados->horizontalHeader()->sectionSizeHint(c)));
    dbgDados->setColumnWidth(ResumoVendasModel::SITUACAO, 150);
    dbgDados->horizontalHeader()->setStretchLastSection(false);
    // The first page added becomes the current one, which agrees with btnTabela starting out
    // checked.
    pilhaResultado->addWidget(dbgDados);

    // The totals under the grid, column by column: the same widths and the same horizontal scroll.
    m_totais = new ResumoVendasModel(this);
    m_totais->setTotais({});
    dbgTotais = new QTableView(pnCentro);
    dbgTotais->setObjectName(QStringLiteral("dbgTotais"));
    dbgTotais->setModel(m_totais);
    dbgTotais->setFont(fonteGrid);
    dbgTotais->horizontalHeader()->hide();
    dbgTotais->verticalHeader()->hide();
    dbgTotais->verticalHeader()->setDefaultSectionSize(22);
    // The hidden bar still keeps a value, and it is what the grid's own bar drives through the
    // connection below.
    dbgTotais->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dbgTotais->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dbgTotais->setSelectionMode(QAbstractItemView::NoSelection);
    dbgTotais->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgTotais->setFocusPolicy(Qt::NoFocus);
    dbgTotais->setFixedHeight(24);
    // The signal connected below reports later resizes only, so the widths set so far are copied
    // once by hand.
    for (int c = 0; c < ResumoVendasModel::NumColunas; ++c)
        dbgTotais->setColumnWidth(c, dbgDados->columnWidth(c));
    connect(dbgDados->horizontalHeader(), &QHeaderView::sectionResized, dbgTotais,
            [this](int coluna, int, int largura) { dbgTotais->setColumnWidth(coluna, largura); });
    connect(dbgDados->horizontalScrollBar(), &QScrollBar::valueChanged, dbgTotais->horizontalScrollBar(),
            &QScrollBar::setValue);

    graficoVendas = new QChartView(pilhaResultado);
    graficoVendas->setObjectName(QStringLiteral("graficoVendas"));
    graficoVendas->setRenderHint(QPainter::Antialiasing);
    graficoVendas->setChart(new QChart());
    pilhaResultado->addWidget(graficoVendas);
    layoutCentro()->addWidget(pilhaResultado);
    layoutCentro()->addWidget(dbgTotais);
    barraLocalizar = new GridFindBar(dbgDados, this);
    layoutCentro()->addWidget(barraLocalizar);
    avisoVazio = new EmptyGridNotice(dbgDados, QStringLiteral("Nenhuma diferença encontrada"));

    popupGrid = new QMenu(dbgDados);
    DetalhedoPDV1 = popupGrid->addAction(QStringLiteral("Detalhe por PDV"));
    DetalhedoPDV1->setObjectName(QStringLiteral("DetalhedoPDV1"));
    dbgDados->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgDados, &QWidget::customContextMenuRequested, this, &TfrmResumoVendas::abreMenuGrade);
    connect(DetalhedoPDV1, &QAction::triggered, this, &TfrmResumoVendas::DetalhedoPDV1Click);
    // A double click or Enter on a row opens its detail, as the popup does; the menu key and Shift+F10 open
    // the popup itself at the current row.
    connect(dbgDados, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            DetalhedoPDV1Click();
    });
    // Lets eventFilter see the grid's keys before the table view handles them itself.
    dbgDados->installEventFilter(this);
    installSearchKeys(this, pnParametros, [this] { spbtnPesquisarClick(); });

    pnButton->setMinimumHeight(34);
    btnTabela = botaoRodape(QStringLiteral("btnTabela"), QStringLiteral("Tabela"), pnButton);
    btnGrafico = botaoRodape(QStringLiteral("btnGrafico"), QStringLiteral("Gráfico"), pnButton);
    btnTabela->setCheckable(true);
    btnGrafico->setCheckable(true);
    btnTabela->setChecked(true);
    auto* grupo = new QButtonGroup(this);
    // Checking one button unchecks the other, so mostraTabela and mostraGrafico only have to check
    // their own.
    grupo->setExclusive(true);
    grupo->addButton(btnTabela);
    grupo->addButton(btnGrafico);
    btnExportarCsv = botaoRodape(QStringLiteral("btnExportarCsv"), QStringLiteral("Exportar CSV"), pnButton);
    btnExportarCsv->setToolTip(QStringLiteral("Grava as linhas mostradas em um arquivo CSV"));
    layoutRodape()->setContentsMargins(6, 3, 6, 3);
    layoutRodape()->addWidget(btnTabela);
    layoutRodape()->addWidget(btnGrafico);
    layoutRodape()->addStretch(1);
    layoutRodape()->addWidget(btnExportarCsv);

    connect(btnTabela, &QToolButton::clicked, this, &TfrmResumoVendas::mostraTabela);
    connect(btnGrafico, &QToolButton::clicked, this, &TfrmResumoVendas::mostraGrafico);
    connect(btnExportarCsv, &QToolButton::clicked, this, [this] { exportaCsv(); });
    // clicked does not fire on setChecked(): code that sets the box itself must call
    // ckbDiferencaClick afterwards.
    connect(ckbDiferenca, &QCheckBox::clicked, this, &TfrmResumoVendas::ckbDiferencaClick);

    // A default that can be replaced once the screen is built. A cancelled dialog returns an empty
    // string, which exportaCsv takes as a cancellation.
    escolheArquivoCsv = [](QWidget* dono) {
        return QFileDialog::getSaveFileName(dono, QStringLiteral("Exportar CSV"), QStringLiteral("resumo-vendas.csv"),
                                            QStringLiteral("Arquivos CSV (*.csv)"));
    };
    atualizaGrafico();
}

// The base class's step comes first, and its false ends the search with the screen untouched. The
// new rows go into a local list and reach the model only when the search reported no error.
bool TfrmResumoVendas::spbtnPesquisarClick() {
    if (!TFrmModelo::spbtnPesquisarClick())
        return false;

    QList<LinhaResumo> linhas;
    QString erro;
    // Override cursors stack up, so each set needs its restore. The catch turns a std::exception
    // into error text, so the restore is still reached and the message appears under the normal
    // cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        erro = m_resumo.pesquisa(CPInicio->date(), CPFim->date(), lojasFrente, linhas);
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    QApplication::restoreOverrideCursor();

    // A search that fails (a lost connection halfway, a refused statement) leaves the previous results on
    // the screen as they were: half a month beside the error would read as a month without sales.
    if (!erro.isEmpty()) {
        TMensagemSistema::Mensagem(tituloTela, QStringLiteral("Erro na pesquisa dos registros. Erro: ") + erro,
                                   TMensagemSistema::IconError);
        return false;
    }
    m_model->setLinhas(linhas);
    // Gives Enter and the menu key a current row to act on straight away.
    if (m_model->rowCount() > 0)
        dbgDados->selectRow(0);
    // Activated only after a completed search, so that a grid never searched does not claim that
    // no difference was found.
    avisoVazio->setActive(true);
    // Must come before atualizaDestaque, which leaves the highlight off while the box is hidden.
    ckbDiferenca->show();
    atualizaDestaque();
    atualizaGrafico();
    atualizaTotais();
    return true;
}

// Makes the filter match the box. The refreshes come last because chart and totals read the rows
// that the filter lets through.
void TfrmResumoVendas::ckbDiferencaClick() {
    m_model->setFiltroDiferenca(false);
    if (ckbDiferenca->isChecked())
        m_model->setFiltroDiferenca(true);
    atualizaDestaque();
    atualizaGrafico();
    atualizaTotais();
}

void TfrmResumoVendas::atualizaTotais() {
    m_totais->setTotais(m_model->visiveis());
}

// Off before the first successful search (box hidden), on with the box unchecked, off with it
// checked. isHidden() is used because isVisible() would also be false while a parent, such as a
// tab in the background, is not shown.
void TfrmResumoVendas::atualizaDestaque() {
    // With the filter on every row shown is a difference; the highlight would tell nothing.
    m_model->setDestaque(!ckbDiferenca->isHidden() && !ckbDiferenca->isChecked());
}

// Expects pos in viewport coordinates, as indexAt and the mapping to the screen do. Off the rows
// the selection stays as it was and the popup still opens, acting on the current row.
void TfrmResumoVendas::abreMenuGrade(const QPoint& pos) {
    const QModelIndex index = dbgDados->indexAt(pos);
    if (index.isValid())
        dbgDados->selectRow(index.row());
    popupGrid->popup(dbgDados->viewport()->mapToGlobal(pos));
}

// Returning true consumes the key, so the table does not handle it a second time; everything else
// goes on to the base class.
bool TfrmResumoVendas::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == dbgDados && evento->type() == QEvent::KeyPress) {
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
        const bool menu =
            tecla->key() == Qt::Key_Menu || (tecla->key() == Qt::Key_F10 && tecla->modifiers() == Qt::ShiftModifier);
        if (enter && tecla->modifiers() == Qt::NoModifier && dbgDados->currentIndex().isValid()) {
            DetalhedoPDV1Click();
            return true;
        }
        if (menu) {
            const QModelIndex atual = dbgDados->currentIndex();
            // With no current row the popup opens at the top left corner, where abreMenuGrade
            // selects the row found there, if there is one.
            abreMenuGrade(atual.isValid() ? dbgDados->visualRect(atual).center() : QPoint(0, 0));
            return true;
        }
    }
    return TFrmModelo::eventFilter(objeto, evento);
}

void TfrmResumoVendas::DetalhedoPDV1Click() {
    // Translates the sorted row into the model's row; anything outside the model ends here without
    // a message.
    const int atual = m_ordenacao->sourceRow(dbgDados->currentIndex());
    if (atual < 0 || atual >= m_model->rowCount())
        return;
    // A copy, so the row stays valid for the hook even if the model is refilled meanwhile.
    const LinhaResumo linha = m_model->linha(atual);
    if (abreDetalhePdv) {
        abreDetalhePdv(this, linha);
        return;
    }
    QString erro;
    // The cast gives null both when nothing was created and when the object is of another class;
    // either way the message is shown.
    auto* detalhe = qobject_cast<TFrmDetalhePDV*>(
        RegistroTelas::cria(QStringLiteral("TFrmDetalhePDV"), m_sessao, m_lojas, this, &erro));
    if (!detalhe) {
        TMensagemSistema::Mensagem(tituloTela, QStringLiteral("ERRO : Problemas ao abrir form. ") + erro,
                                   TMensagemSistema::IconError);
        return;
    }
    // The fields are filled in before exec() because the window searches with them as soon as it
    // is shown.
    detalhe->edtLoja->setText(QString::number(linha.LOJA));
    detalhe->edtPDV->setText(QString::number(linha.PDV));
    detalhe->CPInicio->setData(linha.DATA);
    detalhe->ckbDiferenca->setChecked(true);
    detalhe->exec(); // searches by itself when shown; destroyed when closed
}

// An unset escolheArquivoCsv counts as a cancellation. The rows come from the model and not from
// the sort proxy.
bool TfrmResumoVendas::exportaCsv() {
    const QString arquivo = escolheArquivoCsv ? escolheArquivoCsv(this) : QString();
    if (arquivo.isEmpty())
        return false;
    // Writes to a temporary file that replaces the chosen one only on commit(), so a failed export
    // leaves an existing file as it was.
    QSaveFile saida(arquivo);
    // Spreadsheets on the operators' machines take the byte-order mark as the sign of UTF-8.
    const QByteArray conteudo = QByteArrayLiteral("\xEF\xBB\xBF") + resumoCsv(m_model->visiveis()).toUtf8();
    // The steps stop at the first failure. Comparing with the full size catches a short write as
    // well as the -1 of an error.
    if (!saida.open(QIODevice::WriteOnly) || saida.write(conteudo) != conteudo.size() || !saida.commit()) {
        TMensagemSistema::Mensagem(tituloTela,
                                   QStringLiteral("Não foi possível gravar o arquivo %1. Erro: %2")
                                       .arg(QDir::toNativeSeparators(arquivo), saida.errorString()),
                                   TMensagemSistema::IconError);
        return false;
    }
    tellSavedFile(tituloTela, arquivo);
    return true;
}

// Checks the button itself, so that a call from code leaves the footer in step with the page
// shown.
void TfrmResumoVendas::mostraTabela() {
    btnTabela->setChecked(true);
    pilhaResultado->setCurrentWidget(dbgDados);
    dbgTotais->show();
}

// The totals line is aligned with the grid's columns, so it is hidden along with the grid.
void TfrmResumoVendas::mostraGrafico() {
    btnGrafico->setChecked(true);
    pilhaResultado->setCurrentWidget(graficoVendas);
    dbgTotais->hide();
}

// The map sorts by date, so the days come out in order however the rows arrive, and a day without
// rows is absent. Two rows of one day with ITENS_FRENTE 10.10 and 20.20, one of them marked
// DIFERENCA, give one entry with frente 30.30 and diferenca true.
QList<TfrmResumoVendas::TotalDia> TfrmResumoVendas::totaisPorDia(const QList<LinhaResumo>& linhas) {
    QMap<QDate, TotalDia> dias;
    for (const LinhaResumo& l : linhas) {
        TotalDia& dia = dias[l.DATA];
        dia.data = l.DATA;
        dia.frente += l.ITENS_FRENTE;
        dia.tavarix += l.ITENS_GESTAO;
        dia.diferenca = dia.diferenca || l.DIFERENCA;
    }
    QList<TotalDia> result = dias.values();
    // Sums of rounded amounts: keep them at cents so that the bars show what the grid shows.
    for (TotalDia& dia : result) {
        // For example 0.1 + 0.2 gives 0.30000000000000004; times 100 and rounded it is 30, and
        // divided again 0.3.
        dia.frente = std::round(dia.frente * 100.0) / 100.0;
        dia.tavarix = std::round(dia.tavarix * 100.0) / 100.0;
    }
    return result;
}

// Builds a whole new chart on each call and swaps it in at the end, so no series or axes of the
// previous one need clearing.
void TfrmResumoVendas::atualizaGrafico() {
    auto* grafico = new QChart();
    grafico->setTitle(QStringLiteral("Itens vendidos por dia: Frente x Tavarix (dias com diferença em vermelho)"));
    grafico->setAnimationOptions(QChart::NoAnimation);
    grafico->legend()->setAlignment(Qt::AlignBottom);

    const QList<TotalDia> dias = totaisPorDia(m_model->visiveis());
    auto* frente = new QBarSet(QStringLiteral("Itens Frente"));
    auto* tavarix = new QBarSet(QStringLiteral("Itens Tavarix"));
    frente->setColor(QColor(0x56, 0x65, 0x7a));
    tavarix->setColor(QColor(0x9a, 0xb4, 0xcc));
    // A bar set has one colour for all its bars; the selected colour is what lets single days
    // stand out in red.
    frente->setSelectedColor(QColor(0xc9, 0x30, 0x2c));
    tavarix->setSelectedColor(QColor(0xee, 0x8a, 0x86));
    QStringList categorias;
    double maximo = 0;
    for (const TotalDia& dia : dias) {
        frente->append(dia.frente);
        tavarix->append(dia.tavarix);
        maximo = qMax(maximo, qMax(dia.frente, dia.tavarix));
        // A day with a difference reads like "05/03 (!)", so the mark does not depend on colour
        // alone.
        categorias.append(dia.data.toString(QStringLiteral("dd/MM")) +
                          (dia.diferenca ? QStringLiteral(" (!)") : QString()));
    }
    // Each day added one value to both sets, so index i is the same day in either.
    for (int i = 0; i < dias.size(); ++i) {
        if (dias.at(i).diferenca) {
            frente->selectBar(i);
            tavarix->selectBar(i);
        }
    }
    auto* serie = new QBarSeries();
    serie->append(frente);
    serie->append(tavarix);
    grafico->addSeries(serie);

    auto* eixoX = new QBarCategoryAxis();
    eixoX->append(categorias);
    // The series and the axis must both belong to the chart before attachAxis can join them.
    grafico->addAxis(eixoX, Qt::AlignBottom);
    serie->attachAxis(eixoX);
    auto* eixoY = new QValueAxis();
    // Leaves a tenth of headroom: a highest bar of 2000 gives an axis up to 2200. Without rows, or
    // with no total above zero, the axis runs from 0 to 1 instead of having no height.
    eixoY->setRange(0, maximo > 0 ? maximo * 1.1 : 1);
    eixoY->setLabelFormat(QStringLiteral("R$ %.0f"));
    grafico->addAxis(eixoY, Qt::AlignLeft);
    serie->attachAxis(eixoY);

    // setChart hands the previous chart back to the caller, who has to delete it, and only after
    // the swap, while the view no longer uses it.
    QChart* anterior = graficoVendas->chart();
    graficoVendas->setChart(grafico);
    delete anterior;
}
