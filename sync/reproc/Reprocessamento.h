#pragma once
// Re-posting what the integrator posted: the operator's runs of the "Processos" tab (Reprocessamento and
// Manutenção pages), the reprocessing users schedule in TAB_FRENTE_REPROC and the once-a-day checks of
// the daily summary. Everything here runs on the engine thread: the operator's runs only while offline,
// the scheduled and daily ones inside the cycle, so none of them overlaps the posting of coupons.
#include "util/DailyNotice.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>

class SyncContext;
class Cancellations;
class CouponFlags;
class DailySummary;
class DayGates;
class Treasury;

// What the "Processos" pages show; the window hands a copy to the engine before each run, and the
// control-log entries (PR_InsereLogReproc) are written from it.
struct ReprocTela {
    enum class Pagina { Outra, Reprocessamento, Manutencao };
    Pagina pagina = Pagina::Outra;
    QDate de, ate;                                      // edtExeProc, edtExeProcAte
    bool mapa = false, totalEcf = false, cupom = false; // RdbMapa, RdbTotalECF, rdbRepCupom
    bool deletaMapa = false, deletaFinanc = false;      // CB_DeletaMapa, Flg_DeletaFinanc
    QDate dataManutencao;                               // edtManProc
    QString tipoManutencao;                             // caption of RadioButton5/RadioButton8; empty: none
};
Q_DECLARE_METATYPE(ReprocTela)

// One coupon of the "Cupom" grid (QryCuponsRep plus the in-memory FLG_REPROCESSA).
struct CupomRep {
    int COD_LOJA = 0;
    qint64 NUM_CUPOM = 0;
    int NUM_PDV = 0;
    QDateTime DATAPROC;
    bool FLG_REPROCESSA = false;
};
Q_DECLARE_METATYPE(CupomRep)

class Reprocessamento {
public:
    Reprocessamento(SyncContext* ctx, Cancellations* cancelamentos, CouponFlags* flags, DailySummary* mapa);
    ~Reprocessamento();

    ReprocTela tela;
    std::atomic<bool> vbReprocAutomat{false};
    // The day's summaries were built: nothing more of the daily work until the next day.
    bool vbExecVendaNSubiu = false;
    // Coupons that the scheduled reprocessing set pending again (counted until the caller resets it).
    int reabertosNoCiclo = 0;
    QDate diaExecVendaNSubiu; // the day vbExecVendaNSubiu was set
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
    // The store `pLoja` of the operator's runs and lists is the point of sale's number (key of its store
    // list); the ERP side is worked on under the ERP code that list found for it.
    // btnExeProcClick after the window's own checks (switch off, a type ticked): the validations that
    // need the databases, then the ticked types, with their memo lines, boxes and confirmations. `tela`
    // must be set. Returns true when a run was carried out to its end.
    bool executaReprocesso(int pLoja, const QList<int>& pdvsMarcados, int pdvCupom,
                           const QList<qint64>& cuponsMarcados);
    // btnExeManClick after the warning was accepted and the window's checks passed.
    bool executaManutencao(int pLoja);

    // The point-of-sale statements of the operator's runs, line by line (the store, PDV and day bound as
    // :CodLoja, :NUM_PDV and :DataProc, the flag as :LV).
    static QStringList ZQryCancMR(bool porPdv);
    static QStringList ZQryCancVda();
    static QStringList ZQryCancNaoFiscal();
    static QStringList QryBuscaPDVs();
    static QStringList QryCuponsRep();
    static QStringList QryReprocCupAgendado();
    static QStringList QryUpdReprocCupAgendado();
    static QStringList QryVerificaRepAutomatico();

private:
    bool conectaFrente();
    void linhaMemo(const QString& texto);
    QString tipoReprocesso() const;
    // The ERP code of a store of the point of sale's list; the number itself when the list has none.
    int lojaErp(int pLojaFrente) const;
    bool validaReprocesso(int pLoja);
    bool reprocessaMapa(int pLoja);
    bool reprocessaTotalEcf(int pLoja, const QList<int>& pdvs);
    bool reprocessaCupons(int pLoja, int pPdv, const QList<qint64>& cupons);
    // Undoes one coupon in the ERP and sets it pending on the point of sale, as one: the ERP's undoing is
    // committed only after the point of sale took the flag, so a coupon is never left undone in the ERP
    // while it is read on the point of sale (a failure after the flag leaves it whole and pending, and the
    // next run marks it read again). A cancelled sale goes with its cancellation, which then cancels it
    // again: posted again alone it would come back as live money. false and the reason when nothing was
    // done.
    [[nodiscard]] bool reprocessaUmCupom(const QDate& dia, int lojaErp, int lojaFrente, int pdv, qint64 cupom,
                                         bool deletaFinanceiro, QString* motivo);
    void executaFrente(const QStringList& sql, const QVariantMap& valores);

    SyncContext* m_ctx;
    Cancellations* m_cancelamentos;
    DailyNotice m_avisos; // scheduled entries that could not be done, reported once a day
    CouponFlags* m_flags;
    DailySummary* m_mapa;
    std::unique_ptr<DayGates> m_gates;
    std::unique_ptr<Treasury> m_tesouraria;
};
