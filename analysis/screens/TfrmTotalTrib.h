#pragma once

#include "compare/TotalTrib.h"
#include "screens/TfrmModeloPdv.h"

#include <QList>

class EmptyGridNotice;
class GridFindBar;
class QGroupBox;
class QLabel;
class QStandardItemModel;
class QTableView;

// "Total por Tributações": for one store, PDV and day, the ERP's item totals per taxation on the left and the
// point of sale's on the right, with the items the till recorded without taxation and the negative item
// lines. The two per-taxation grids are lined up by taxation ("18.00% Tributado" beside "18% Tributado"
// or the till's "T18"), the disagreeing values marked, and each ends with its total.
class TfrmTotalTrib : public TfrmModeloPdv {
    Q_OBJECT
public:
    TfrmTotalTrib(AnaliseSessao& sessao, LojasAnalise& lojas, QWidget* parent = nullptr);
    ~TfrmTotalTrib() override;
    bool spbtnPesquisarClick() override;

    QGroupBox* gbGestao = nullptr;
    QGroupBox* gbFrente = nullptr;
    QTableView* dbgTribGes = nullptr;
    QTableView* DBGrid1 = nullptr;
    QTableView* dbgTribFrent = nullptr;
    QTableView* DBGrid2 = nullptr;
    QLabel* lblSemTributacao = nullptr;
    QLabel* lblItensNegativos = nullptr;
    GridFindBar* barraLocalizar = nullptr;
    // One per grid, in the order dbgTribGes, DBGrid1, dbgTribFrent, DBGrid2.
    QList<EmptyGridNotice*> avisosVazios;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Follows the focus for Ctrl+F; cut when the screen goes, before its grids do (closing the window moves
    // the focus while the screen is being destroyed).
    QMetaObject::Connection m_segueFoco;
    // Shows what the statements returned so far (also after a failure, as open queries keep their rows).
    void mostraResultados();
    void ajustaLarguraGestao();
    TotalTrib m_totalTrib;
    QStandardItemModel* m_gestao = nullptr;
    QStandardItemModel* m_frente = nullptr;
    QStandardItemModel* m_semTrib = nullptr;
    QStandardItemModel* m_negativos = nullptr;
};
