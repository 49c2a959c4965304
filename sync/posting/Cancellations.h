#pragma once

#include "cycle/DayGates.h"
#include "finance/Treasury.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class SyncContext;

// Undoing what the integrator posted: a cancellation coupon reverses the sale it cancels, and the
// reprocessing clears a PDV's day or a single coupon before posting it again. Each operation records its
// own failure and never raises to its caller.
//
// The operations share the ERP connection and its "begin when none, commit when active" transaction, so
// they are not reentrant.
class Cancellations {
public:
    explicit Cancellations(SyncContext* ctx);

    // The cancellation coupon pNumCupomCancelamento (0 when the point of sale gave none) cancels
    // pNumCupom: the cancelled coupon's receivables, cash movements, payment lines and items leave the
    // ERP, its sequence row is flagged cancelled and both coupons are entered in TAB_CUPOM_CANCELADO
    // with their CF-e data (pChaveNFE and pNumeroNFE belong to the cancellation coupon). false when a part
    // of it failed (recorded, and that part rolled back): the cancellation coupon is not done and must stay
    // pending, or the sale it cancels would stay live for good. Repeating it is safe. pData is the
    // cancellation's day; the sale is looked for on pDiaVenda (its own day, the one before for a sale
    // cancelled after midnight), pData's when not given.
    [[nodiscard]] bool ProcessaCancelamentoAnt(qint64 pNumCupomCancelamento, qint64 pNumCupom, int pNumPdv, int pLoja,
                                               const QDateTime& pData, const QString& pChaveNFE,
                                               const QString& pNumeroNFE,
                                               std::optional<QDate> pDiaVenda = std::nullopt);

    // The statement of QryCancelaCupomAnt that enters one coupon in TAB_CUPOM_CANCELADO: an update when
    // its row is there, an insert otherwise. The caller binds COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ,
    // NUM_CHAVE_CFE and NUM_CFE. Runs on the caller's transaction; a failed lookup throws.
    QStringList PR_MontaUpdInsertCancelado(int pLoja, int pNumPdv, qint64 Pcoo, const QDateTime& pData);

    // Cancels the sales reading of one PDV's day. pError comes back true when the cancellation was
    // committed: only then may the caller set that PDV's coupons pending again. Bad input (a PDV that is
    // no number) and failures go to the reprocessing log as a line and leave it false.
    void CancelamentoVenda(const QString& PDV, bool& pError, const QDateTime& pData, int pCodLoja);

    // Undoes one coupon before it is posted again: its stock, items, sequence and cancelled-coupon rows
    // and, with pDeletaFinanceiro, its financial postings.
    void cancelamentoVendaCOO(const QDateTime& pData, int pLoja, int pPDV, qint64 pCupom, bool pDeletaFinanceiro);
    // Deletes one coupon's financial postings unless the PDV's treasury of the day is conferred.
    void cancelamentoFinanceiroCOO(const QDateTime& pData, int pLoja, int pPDV, qint64 pCupom);

    // The statement of a procedure call (or of a select from a procedure) in the form the ERP engine
    // accepts: 0/1 Firebird/InterBase, 2 SQL Server, 3 Oracle. The lines are taken as one text, each
    // followed by CR LF.
    static QString AcertProc(const QStringList& linhas, int BD);

    // The day as the procedure named expects it on that engine, quoted.
    static QString literalData(const QString& procedure, int BD, const QDate& data);
    // Month padded to two digits and the four-digit year, quoted ('032020').
    static QString literalMesAno(const QDate& data);

    // The calls of CancelamentoVenda and cancelamentoVendaCOO as lines, before AcertProc. The store, PDV
    // and coupon are placeholders (:COD_LOJA, :NUM_PDV, :NUM_CUPOM); the days are literals.
    static QStringList sqlCancTotal(int BD, const QDate& data);
    static QStringList sqlCancTemp(int BD, const QDate& data);
    static QStringList sqlCancela(int BD, const QDate& data);
    static QStringList sqlDeletaFinanceiro(int BD, const QDate& data);
    static QStringList sqlCancTotalCoo(int BD, const QDate& data);

    static QStringList sqlDeletaFluxo();
    static QStringList sqlDeletaCaixaMovTemp();
    static QStringList sqlDeletaCupomFinalizadora();
    static QStringList sqlCancelaCupom();
    static QStringList sqlDeletaProdutoPdv();
    static QStringList QryVerificaSEQ_CUPOM();
    static QStringList qr_update_seq_cupom_canc();
    static QStringList qrDadosCfeCanc();
    static QStringList qryVerificaTabCupomCanc();
    static QStringList sqlUpdateCancelado();
    static QStringList sqlInsertCancelado();
    static QStringList QryDeletaTabSeqCUpom();
    static QStringList QryDeletaTabCupomCancelado();
    static QStringList sqlFinanceiroCupomPdv();
    static QStringList sqlFinanceiroFluxo();
    static QStringList sqlFinanceiroCaixaMovTemp();
    static QStringList sqlFinanceiroCupomFinalizadora();
    // The coupon's lines that went into a day's synthetic receivable, the amount coming off it, and the
    // receivable deleted once nothing is left of it.
    static QStringList sqlLinhasSinteticas();
    static QStringList sqlMetodoSintetico();
    static QStringList sqlTiraDoSintetico();
    static QStringList sqlApagaSinteticoVazio();

    // The "Deleta Financeiro?" box of the reprocessing screen: CancelamentoVenda also removes the day's
    // financial postings when it is ticked.
    bool Flg_DeletaFinanc = false;
    // A line for the reprocessing log (memoLogRep).
    std::function<void(const QString&)> memoLogRep;

private:
    // Runs one statement with the values its placeholders name (matched without regard to case);
    // throws on failure.
    void executa(const QString& sql, const QVariantMap& valores);
    void linhaMemo(const QString& texto);
    // Takes the coupon's synthetic lines off their days' receivables (before the lines' marks go). The
    // receivable keeps the coupon and PDV of the day's first line, so deleting the coupon's receivables by
    // its number would take every other sale of the day with it, or leave the cancelled amount in it.
    void tiraDoSintetico(int loja, const QDate& dia, int pdv, qint64 cupom);

    SyncContext* m_ctx;
    DayGates m_gates;
    Treasury m_tesouraria;
};
