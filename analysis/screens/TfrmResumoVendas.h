#pragma once

#include "compare/ResumoVendas.h"
#include "screens/TFrmModelo.h"

#include <QDate>
#include <QList>

#include <functional>

class QChart;
class QChartView;
class QCheckBox;
class QMenu;
class QAction;
class QStackedWidget;
class QTableView;
class QToolButton;
class ResumoVendasModel;
class EmptyGridNotice;
class GridFindBar;
class GridSortProxy;

// "Resumo de Vendas": per day, store and PDV the point of sale's three totals beside the ERP's, with the
// differences highlighted, a filter, a chart of the days and the export of the grid.
class TfrmResumoVendas : public TFrmModelo {
    Q_OBJECT
public:
    TfrmResumoVendas(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent = nullptr);

    bool spbtnPesquisarClick() override;
    void ckbDiferencaClick();
    void DetalhedoPDV1Click();
    // Saves the rows as shown (the filter respected) as semicolon-separated text. False when nothing was
    // written (cancelled or failed; a failure has been shown).
    bool exportaCsv();
    void mostraTabela();
    void mostraGrafico();

    ResumoVendasModel* model() const { return m_model; }
    // Between the model and the grid: the order the operator chose by clicking a title.
    GridSortProxy* ordenacao() const { return m_ordenacao; }
    int execucoesErp() const { return m_resumo.execucoesErp(); }

    // The point-of-sale item totals and the ERP's per day, over the rows shown.
    struct TotalDia {
        QDate data;
        double frente = 0;
        double tavarix = 0;
        bool diferenca = false;
    };
    static QList<TotalDia> totaisPorDia(const QList<LinhaResumo>& linhas);

    // Asks for the CSV file; a test answers with a path of its own. Empty means cancelled.
    std::function<QString(QWidget* parent)> escolheArquivoCsv;
    // Takes over the opening of the PDV detail when set; otherwise the detail window opens modally.
    static std::function<void(QWidget* dono, const LinhaResumo& linha)> abreDetalhePdv;

    QCheckBox* ckbDiferenca = nullptr;
    QStackedWidget* pilhaResultado = nullptr;
    QTableView* dbgDados = nullptr;
    QTableView* dbgTotais = nullptr; // one row under the grid: the totals of the rows shown
    QChartView* graficoVendas = nullptr;
    QMenu* popupGrid = nullptr;
    QAction* DetalhedoPDV1 = nullptr;
    QToolButton* btnTabela = nullptr;
    QToolButton* btnGrafico = nullptr;
    QToolButton* btnExportarCsv = nullptr;
    GridFindBar* barraLocalizar = nullptr;
    EmptyGridNotice* avisoVazio = nullptr;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void atualizaDestaque();
    void atualizaGrafico();
    void atualizaTotais();
    void abreMenuGrade(const QPoint& pos);
    ResumoVendasModel* m_model = nullptr;
    ResumoVendasModel* m_totais = nullptr;
    GridSortProxy* m_ordenacao = nullptr;
    ResumoVendas m_resumo;
};
