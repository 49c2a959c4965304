#pragma once

#include "compare/SeqCFe.h"
#include "screens/TFrmModelo.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QMap>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableView;
class QToolButton;
class RelatorioCFe;

// MTDados of the CF-e sequence check: the documents of one emitter, with the divergence and text filters,
// the per-column sort the titles toggle, and the re-post marks.
class SeqCFeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna {
        FLG_REPROCESSA,
        COD_LOJA,
        DTA_MOVIMENTO,
        NUM_PDV,
        NUM_CUPOM_FISCAL,
        NUM_SERIE_SAT,
        NUM_CFE_FRENTE,
        CHAVE_FRENTE,
        CHAVE_TAVARIX,
        TIPO_REGISTRO_FRENTE,
        TIPO_REGISTRO_TAVARIX,
        NUM_CUPOM_CANCELADO,
        NumColunas
    };

    explicit SeqCFeModel(QObject* parent = nullptr);

    void abre(const QList<RegistroCFe>& linhas);
    void fecha();
    bool aberto() const { return m_aberto; }

    // The text a column shows and filters on.
    static QString texto(const RegistroCFe& r, int coluna);
    static QString titulo(int coluna);
    static QString campo(int coluna);
    // The access keys' font: monospace and small, so that both keys fit beside the other columns.
    static QFont fonteChave();

    // The filter: only divergences, and/or the upper-cased field containing the text (as "like '%x%'",
    // where "_" stands for any one character).
    void setFiltro(bool somenteDivergentes, int coluna, const QString& textoFiltro);
    bool filtrado() const { return m_divergentes || !m_texto.isEmpty(); }
    // Divergences drawn yellow; the screen turns it off while the divergence filter is on.
    void setDestaque(bool ligado);

    // Title click: the first click on a column sorts it descending, each further click reverses it.
    void ordenaPor(int coluna);
    int colunaOrdem() const { return m_colunaOrdem; }
    bool ordemDescendente(int coluna) const { return m_descendente.value(coluna, false); }

    const RegistroCFe& linha(int row) const { return m_linhas.at(m_visiveis.at(row)); }
    void setMarca(int row, bool marcada);
    QList<RegistroCFe> visiveis() const;
    QList<RegistroCFe> todas() const { return m_linhas; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void refaz();
    bool aceita(const RegistroCFe& r) const;
    bool m_aberto = false;
    QList<RegistroCFe> m_linhas;
    QList<int> m_visiveis;
    bool m_divergentes = false;
    int m_colunaTexto = -1;
    QString m_texto;
    bool m_destaque = true;
    int m_colunaOrdem = -1;
    QMap<int, bool> m_descendente;
};

// "Sequencial CF-e": the SAT devices or NFC-e series one store used in a period and, for the one chosen,
// every document number of the point of sale beside the ERP's key and record type. Rows whose keys differ
// are divergences; the operator filters, sorts, prints and schedules coupons for re-posting.
class TfrmSeqCFE : public TFrmModelo {
    Q_OBJECT
public:
    TfrmSeqCFE(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent = nullptr);

    bool spbtnPesquisarClick() override;
    void buscaEquipamentosSAT();
    void lklstboxEquipSATDblClick();
    void efetuaPesquisaRegistros();
    void aplicaFiltroPesquisa();
    void carregaComboFiltros();
    void cmbFiltroPesqClick();
    void contaRegistrosDataset();
    void limpaFiltrosDataset(bool desmarca);
    void dsDadosStateChange();
    void dbgDadosCellClick(const QModelIndex& index);
    void dbgDadosTitleClick(int coluna);
    void spbtnMtodosClick();
    void spbtnReprocessarClick();
    void btnImprimirResultadosClick();
    // The columns' widths for the rows shown and the grid's width: every column but the keys as wide as
    // its values and title words, the keys sharing the rest.
    void ajustaColunas();

    SeqCFeModel* model() const { return m_model; }
    const SeqCFe& consultas() const { return m_seq; }

    // Shows the report; a test looks at it instead of opening the preview.
    std::function<void(const RelatorioCFe& relatorio, QWidget* dono)> mostraRelatorio;

    QGroupBox* pnFiltros = nullptr;
    QComboBox* cmbFiltroPesq = nullptr;
    QLineEdit* edtFiltroPesq = nullptr;
    QCheckBox* ckbDiferenca = nullptr;
    QLabel* lblQtdEncontrado = nullptr;
    QGroupBox* pnEquipSAT = nullptr;
    QListWidget* lklstboxEquipSAT = nullptr;
    QTableView* dbgDados = nullptr;
    QToolButton* spbtnMtodos = nullptr;
    QToolButton* spbtnReprocessar = nullptr;
    QToolButton* btnImprimirResultados = nullptr;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void alternaMarca(int row);
    void vaiPara(int row);
    SeqCFeModel* m_model = nullptr;
    SeqCFe m_seq;
};
