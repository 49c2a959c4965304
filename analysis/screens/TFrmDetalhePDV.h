#pragma once

#include "compare/DetalhePdv.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>

class AnaliseSessao;
class CampoData;
class EmptyGridNotice;
class GridFindBar;
class GridSortProxy;
class LojasAnalise;
class QCheckBox;
class QLineEdit;
class QTableView;
class QToolButton;

// MTDados of the PDV detail: the coupons of the last search, their marks, the difference filter and the
// highlight.
class DetalhePdvModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna {
        CUPOM,
        ITENS_GESTAO,
        ITENS_FRENTE,
        FINANC_GESTAO,
        FINANC_FRENTE,
        DIFERENCA_VALOR, // ERP items minus point-of-sale items
        SITUACAO,        // an ERP-only coupon, a pending schedule
        REPROCESSA,
        DELETA_FINANCEIRO,
        NumColunas
    };

    explicit DetalhePdvModel(QObject* parent = nullptr);

    void setLinhas(const QList<LinhaDetalhe>& linhas);
    const QList<LinhaDetalhe>& todas() const { return m_linhas; }
    QList<LinhaDetalhe> visiveis() const; // the current view, the filter respected
    const LinhaDetalhe& linha(int row) const;
    LinhaDetalhe& linha(int row);
    void linhaMudou(int row);
    void todasMudaram();

    void setFiltroDiferenca(bool ligado);
    bool filtroDiferenca() const { return m_filtro; }
    void setDestaque(bool ligado);
    bool destaque() const { return m_destaque; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void refazVisiveis();
    QList<LinhaDetalhe> m_linhas;
    QList<int> m_visiveis;
    bool m_filtro = false;
    bool m_destaque = false;
};

// "Detalhe por PDV": one PDV of one store and day coupon by coupon, and the scheduling of re-posts.
// A window of its own, modal and destroyed when closed.
class TFrmDetalhePDV : public QDialog {
    Q_OBJECT
public:
    TFrmDetalhePDV(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent = nullptr);

    int buscaLojaTavarix(int lojaFrente) const;
    int buscaLojaFrente(int lojaGestao) const;
    bool existeAgendamentoCupom(const QDateTime& pData, int pLoja, int pPdv, int pCupom);
    void alteraQueryFinanceiro();

    // False when the search failed (the message has been shown).
    bool spbtnPesquisarClick();
    void spbtnReprocessarClick();
    void spbtnMtodosClick();
    void spbtnDeletaFinancClick();
    void ckbDiferencaClick();
    void dbDadosCellClick(const QModelIndex& index);
    void dbDadosKeyUp(int key);
    void dbDadosColEnter(int coluna);

    DetalhePdvModel* model() const { return m_model; }
    GridSortProxy* ordenacao() const { return m_ordenacao; }
    const DetalhePdv& detalhe() const { return m_detalhe; }

    QLineEdit* edtLoja = nullptr;
    QLineEdit* edtPDV = nullptr;
    CampoData* CPInicio = nullptr;
    QCheckBox* ckbDiferenca = nullptr;
    QWidget* pnMarcar = nullptr; // the strip above the grid that holds the two "Marcar Todos"
    QToolButton* spbtnMtodos = nullptr;
    QToolButton* spbtnDeletaFinanc = nullptr;
    QToolButton* spbtnPesquisar = nullptr;
    QToolButton* btnFechar = nullptr;
    QCheckBox* chkModoTotFinanceiro = nullptr;
    QTableView* dbDados = nullptr;
    QToolButton* spbtnReprocessar = nullptr;
    GridFindBar* barraLocalizar = nullptr;
    EmptyGridNotice* avisoVazio = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* event) override;

private:
    void mostraMarcacao(bool visivel);
    void posicionaBotoesMarcar();
    void atualizaDestaque();
    void primeiraLinha();

    AnaliseSessao& m_sessao;
    LojasAnalise& m_lojas;
    DetalhePdv m_detalhe;
    DetalhePdvModel* m_model = nullptr;
    GridSortProxy* m_ordenacao = nullptr;
    bool m_mostrada = false;
};
