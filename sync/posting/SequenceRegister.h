#pragma once

#include "cycle/StepOutcome.h"
#include "db/ClientDataset.h"
#include "db/ReusableQuery.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class SyncContext;

// The ERP's coupon sequence register TAB_SEQ_CUPOM: one row per posted coupon, which tells the cycle a
// coupon is already posted and is the ERP's register of CF-e numbers, keys and device serials.
class SequenceRegister {
public:
    explicit SequenceRegister(SyncContext* ctx);

    // Whether the ERP holds a sequence row, cancelled or not, for the reader's current coupon. nullopt when
    // the check itself failed (recorded): the caller must leave the coupon pending, since marking it read
    // on a guess would lose it.
    std::optional<bool> existeTabSeqCupom();

    // Writes the coupon's sequence row. The CF-e columns are written only with an access key. A row that
    // exists already is left as it is: AlreadyThere. Failed (recorded) when the row could not be written.
    StepOutcome InsereTabSeqCupom(int pCodLoja, int pPdv, qint64 pCupom, qint64 pNumCfe, const QDateTime& pDtaVenda,
                                  const QString& pFlgCancelado, const QString& pNumVersao, const QString& pNumSerieSat,
                                  const QString& pNumChaveCfe, const QString& pValPis, const QString& pValCofins);

    // Serial number of the SAT device registered for the PDV; empty when none (or on a recorded failure).
    QString RetornaNumFabSat(int pPdv, int pLoja);

    // A PIS/COFINS amount as the point of sale writes it, with a decimal point or comma ("1.25", "1,25");
    // empty counts as zero. nullopt when the text is no amount.
    static std::optional<double> valorSat(const QString& texto);
    // The device serial inside a CF-e access key: its characters 23 to 31.
    static QString serieDaChave(const QString& chave);

    static QStringList QryExisteCupom();
    static QStringList QryInsSeqCup_GST(bool comChave);

    // The last answer of existeTabSeqCupom's lookup.
    ClientDataset CliExisteCupom;

private:
    SyncContext* m_ctx;
    ReusableQuery m_existeCupom;
    ReusableQuery m_insSemChave;
    ReusableQuery m_insComChave;
    ReusableQuery m_numFabSat;
};
