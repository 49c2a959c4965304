#pragma once

#include "db/RunCache.h"

#include "db/ClientDataset.h"
#include "db/ReusableQuery.h"
#include "finance/PaymentMethods.h"

#include <QString>
#include <QStringList>

#include <functional>

class SyncContext;

// Two steps run for every coupon before its items: the ERP's sales log (one TAB_LOG_VENDA row per store
// and day, telling the ERP that the day was read online) and the cash movements of a non-fiscal coupon,
// each handed to the treasury posting with its ERP payment entity.
class SalesLog {
public:
    explicit SalesLog(SyncContext* ctx);

    // Writes the sales-log row of the current coupon's store and day unless it exists.
    void VerificaTabLogVenda();
    // Every movement line of the current coupon (CliSelFinc2) whose till key has an entity in the store
    // goes to ProcessaTesouraria; a line without one is skipped.
    void ProcessaCuponsNaoFiscais();

    // The treasury posting of one movement line, the current line of CliSelFinc2, with the values below.
    // Empty until the treasury posting is plugged in.
    std::function<void()> ProcessaTesouraria;

    // Values of the line in hand for the treasury posting: the two-digit till key, the payment kind, the
    // ERP entity (0 when none) and the counters it starts from.
    QString ZFinaliz;
    int TipoFinCupom = 0;
    int CodEntTavarix = 0;
    int Num_Seq = 0;
    int X = 0;
    // The ERP payment entity of the line in hand.
    ClientDataset CliEntidade;

    static QStringList QryExisteLogVda();
    static QStringList SQLIBInsLogVda();

private:
    SyncContext* m_ctx;
    PaymentMethods m_formas;
    ReusableQuery m_existeLogVda;
    // Store and day pairs whose sales log is known to exist, for the posting run in progress.
    RunCache::Memo<QString, bool> m_logsExistentes;
    ReusableQuery m_insLogVda;
    ReusableQuery m_entidade;
};
