#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

#include "util/DailyNotice.h"

class SyncContext;

// The fiscal daily summary (Mapa-Resumo) of every store, PDV and day in the ERP table TAB_MR: copied from
// the point of sale's mapa_resumo rows, or built from the ERP's own items for the PDVs that issue
// electronic documents and have no summary of their own. A summary the fiscal department has conferred
// (FLG_CONFERIDO 'S') is never deleted or replaced.
//
// Every operation records its own failures in the occurrence log (or, for ExcluirMapa, the reprocessing
// memo); the results only tell the caller whether the work was done.
class DailySummary {
public:
    explicit DailySummary(SyncContext* ctx);

    // The automatic shutdown check of the engine: true when the program is closing (the pass stops).
    std::function<bool()> executaFechamentoAutomatico;

    // The state of the reprocessing screen that ExcluirMapa obeys: "Deleta Mapa Resumo?" (enabled and
    // ticked), the kind "Total por ECF's", and the memo that receives its failure.
    struct TelaReprocesso {
        bool deletaMapa = false;
        bool totalPorEcf = false;
        std::function<void(const QString&)> memo;
    } tela;

    // One pass over the pending point-of-sale summaries: each goes to TAB_MR and is marked read.
    void ExecutaFrtRtgMR();
    // Marks every point-of-sale summary of the store dated on or before pData as read.
    bool MarcaProcessadoMR(const QDate& pData, int pCodLoja);

    // Creates the missing summaries of the day from the ERP's items for the PDVs with CF-e keys.
    bool CriaMapaInfTavarix(const QDate& pData);
    // Sets the debited ICMS of the day's unconferred SAT and NFC-e summaries to the items' total.
    bool PR_VerificaImpostoDebitadoMapa(int pLoja, const QDate& pData);
    // Deletes the day's unconferred summaries of one PDV (pPDV 0: of every PDV with a summary) unless its
    // treasury day is closed (status 5).
    bool ExcluirMapa(int pLOJA, int pPDV, const QDateTime& pDATA);
    // true when the summary of the store, PDV and day is conferred, and also when the check failed (recorded;
    // `falha` then gets the failure, and is cleared otherwise): a day that could not be checked is not
    // re-posted.
    bool verificaMapaConferido(const QDate& pData, int pLoja, int pPDV, QString* falha = nullptr);

    // Statement texts, line by line.
    static QStringList MontaInsertMR();
    static QStringList ZQryUpdFrtRtgMR();
    static QStringList ZQryProcMR();
    static QStringList QryImpostoItens();
    static QStringList qrImpostoItens();
    static QStringList QryDeletaMapa();
    static QStringList qryPdvSemMapa(quint16 bd);
    static QStringList qrInfMapa();
    static QStringList qrInfMapaTrib();
    static QStringList qrAjustaImpostoDebitado();
    static QStringList QryPdvMapa();
    static QStringList QryStatusTesoraria();
    static QStringList QryUpdateStatusTesoraria();
    static QStringList QryMRConferido();

    // The day of a date-time column in the ERP engine's dialect (bd as TDMTabGST::BD).
    static QString diaDaColuna(quint16 bd, const QString& coluna);

private:
    bool marcaLido(const QDate& dia, int loja, int pdv, QString* erro);
    QString impostoDebitado(const QDate& dia, int loja, int pdv);
    void gravaMapa(const QStringList& insert, const QDate& dia, int loja, int pdv);

    SyncContext* m_ctx;
    // Summaries whose refusal was reported today.
    DailyNotice m_avisados;
};
