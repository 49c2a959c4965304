#pragma once

#include "db/ReusableQuery.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class SyncContext;

// The read flags of the point of sale: LV of the fiscal coupons, LV and LV_FECHAMENTO of the cash
// records, LV of the CF-e records. The reader takes only rows whose flag is 0; these operations set it
// once a row was taken and set it back when a coupon is to be taken again.
//
// Every operation records its own failure (type 2, connection check) and leaves the row pending; the
// result only says whether the flag was written.
class CouponFlags {
public:
    explicit CouponFlags(SyncContext* ctx);

    // The flag of the reader's current pending row, chosen by its NUM_FUNCAO: 3 the coupon, 16/21/23 the
    // cash record's LV, 24 its LV_FECHAMENTO; any other function writes nothing.
    bool AtualizaFlagCupom(int pLV);
    // LV of the current coupon's CF-e row.
    bool AtualizaFlagCfe(int pLV);
    // LV of one named coupon, for reprocessing (pLV 0 brings the coupon back into the pending list).
    bool atualizaFlagCupomParam(const QDate& pData, int pLoja, int pPdv, qint64 pCupom, int pLV);
    // Marks every coupon and cash record of the store dated on or before pData as read.
    bool MarcaProcessadoCP(const QDate& pData, int pCodLoja);

    static QStringList ZQryUpdFrtRtg();
    static QStringList ZQryUpdFrtRtgNaoFiscal(bool fechamento);
    static QStringList ZqryUpdCfe();
    static QStringList ZQryProcCPNaoFiscal();
    static QStringList ZQryProcCP();

private:
    bool executa(ReusableQuery& statement, const QVariantMap& valores, QString* erro);

    SyncContext* m_ctx;
    ReusableQuery m_updFrtRtg;
    ReusableQuery m_updNaoFiscal;
    ReusableQuery m_updNaoFiscalFechamento;
    ReusableQuery m_updCfe;
};
