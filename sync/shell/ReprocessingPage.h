#pragma once

#include "shell/OperatorPage.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class ReprocCuponsModel;

// The "Reprocessamento" page of "Processos": the operator sets a store's summaries, PDVs or coupons of a
// period back to pending, and the engine posts them again. The lists the page offers (PDVs with sales,
// coupons of a PDV) are asked of the engine, whose thread owns the connections, and arrive later.
class ReprocessingPage : public OperatorPage {
    Q_OBJECT
public:
    explicit ReprocessingPage(QWidget* parent = nullptr);

    void desmarcaTipos() override;
    void dataHoje() override;
    void preencheTela(ReprocTela* t) const override;
    void escondeMarcarTodos();

    ReprocCuponsModel* cuponsRepModel() const { return m_cuponsRep; }
    bool reprocessoEmExecucao() const { return m_reprocEmExecucao; }
    // True while a list asked of the engine (PDVs or coupons) has not arrived.
    bool aguardandoLista() const { return !m_pedidosPDVs.isEmpty() || m_pedidosCupons > 0; }
    int verificaQtdCuponsRep() const;
    void btnExeProcClick();

signals:
    // The store or the period changed, or a coupon run ended: the types of both pages are chosen again.
    void tiposDesfeitos();

protected:
    void conectaMotor(SyncEngine* engine) override;
    QComboBox* lookupLoja() const override { return NEdtLoja; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NEdtLojaClick();
    void edtExeProcChange();
    void edtExeProcAteChange();
    void RdbMapaClick(bool ticked);
    void RdbTotalECFClick(bool ticked);
    void rdbRepCupomClick(bool ticked);
    bool exigeLojaEData(QComboBox* loja, QCheckBox* origem);
    void pedePDVs(QCheckBox* origem);
    void onPdvsReproc(const QList<int>& pdvs, const QString& erro);
    void dblkcmbRepCupomClick();
    void onCuponsReproc(const QList<CupomRep>& cupons, const QString& erro);
    void dbgCuponsRepCellClick(const QModelIndex& index);
    void edtFiltroRepCupomChange();
    void spbtnMtEcfClick();
    void controleChecksReprocesso(bool habilita);
    void onReprocessoTerminou(bool ok);

    ReprocCuponsModel* m_cuponsRep = nullptr;
    // Lists asked of the engine, oldest first: which box asked, and the tick it was asked for. An answer
    // that arrives after its box was unticked (or ticked again) is dropped.
    struct PedidoPDVs {
        QCheckBox* origem;
        quint64 marcacao;
    };
    QList<PedidoPDVs> m_pedidosPDVs;
    quint64 m_marcacao = 0;
    int m_pedidosCupons = 0;
    bool m_reprocEmExecucao = false;
    bool m_execucaoCupom = false;

    QComboBox* NEdtLoja = nullptr;
    QDateEdit* edtExeProc = nullptr;
    QDateEdit* edtExeProcAte = nullptr;
    QGroupBox* gbTipoReproc = nullptr;
    QCheckBox* RdbMapa = nullptr;
    QCheckBox* RdbTotalECF = nullptr;
    QCheckBox* rdbRepCupom = nullptr;
    QListWidget* CbxListECF = nullptr;
    QPushButton* spbtnMtEcf = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    QCheckBox* CB_DeletaMapa = nullptr;
    QCheckBox* Flg_DeletaFinanc = nullptr;
    QFrame* pnlLogRep = nullptr;
    QPlainTextEdit* memoLogRep = nullptr;
    QPushButton* btnLimparLogRep = nullptr;
    QFrame* pnlGridCupom = nullptr;
    QComboBox* dblkcmbRepCupom = nullptr;
    QLineEdit* edtFiltroRepCupom = nullptr;
    QTableView* dbgCuponsRep = nullptr;
    QPushButton* btnExeProc = nullptr;
    QPushButton* btnCancProc = nullptr;
};
