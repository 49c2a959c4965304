#pragma once
// Re-posting what the integrator posted: the operator's runs of the "Processos" tab (Reprocessamento and
// Manutenção pages), the reprocessing users schedule in TAB_FRENTE_REPROC and the once-a-day checks of
// the daily summary. Everything here runs on the engine thread: the operator's runs only while offline,
// the scheduled and daily ones inside the cycle, so none of them overlaps the posting of coupons.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

struct SyncContext;
class Cancellations;
class CouponFlags;
class DailySummary;

// What the "Processos" pages show; the window hands a copy to the engine before each run, and the
// control-log entries (PR_InsereLogReproc) are written from it.
struct ReprocTela {
    enum class Pagina { Outra, Reprocessamento, Manutencao };
    Pagina pagina = Pagina::Outra;
    QDate de, ate;                                 // edtExeProc, edtExeProcAte
    bool mapa = false, totalEcf = false, cupom = false; // RdbMapa, RdbTotalECF, rdbRepCupom
    bool deletaMapa = false, deletaFinanc = false; // CB_DeletaMapa, Flg_DeletaFinanc
    QDate dataManutencao;                          // edtManProc
    QString tipoManutencao;                        // caption of RadioButton5/RadioButton8; empty: none
};

// One coupon of the "Cupom" grid (QryCuponsRep plus the in-memory FLG_REPROCESSA).
struct CupomRep {
    int COD_LOJA = 0;
    qint64 NUM_CUPOM = 0;
    int NUM_PDV = 0;
    QDateTime DATAPROC;
    bool FLG_REPROCESSA = false;
};

class Reprocessamento {
public:
    Reprocessamento(SyncContext* ctx, Cancellations* cancelamentos, CouponFlags* flags, DailySummary* mapa);

    ReprocTela tela;
    std::atomic<bool> vbReprocAutomat{false};
    bool vbExecVendaNSubiu = false;
    // A line for memoLogRep (appended by the window; the window clears the memo itself).
    std::function<void(const QString&)> memo;
    // An OK/Cancel question on the window (blocks the engine thread until answered); true for OK.
    std::function<bool(const QString& caption, const QString& text)> confirma;

    void PR_InsereLogReproc(const QString& pDescricao, int pPDV, int pLoja);

    // Scheduled and daily reprocessing (called by the cycle).
    void executaReprocessoCupomAgendado();
    void atualizaFlagReprocCupomAgendado(int pCodReproc, const QString& pMotivo);
    void executaReprocessosDiarios();

    // The operator's page. Lists for the controls: PDVs with coupons in the period (QryBuscaPDVs) and the
    // coupons of one PDV and day (QryCuponsRep). `erro` gets the failure text; the failure is recorded.
    QList<int> buscaPDVs(int pLoja, const QDate& de, const QDate& ate, QString* erro = nullptr);
    QList<CupomRep> buscaCupons(int pLoja, int pPDV, const QDate& data, QString* erro = nullptr);
    // btnExeProcClick after the window's own checks (switch off, a type ticked): the validations that
    // need the databases, then the ticked types, with their memo lines, boxes and confirmations. `tela`
    // must be set. Returns true when a run was carried out to its end.
    bool executaReprocesso(int pLoja, const QList<int>& pdvsMarcados, int pdvCupom, const QList<qint64>& cuponsMarcados);
    // btnExeManClick after the warning was accepted and the window's checks passed.
    bool executaManutencao(int pLoja);

private:
    SyncContext* m_ctx;
    Cancellations* m_cancelamentos;
    CouponFlags* m_flags;
    DailySummary* m_mapa;
};
