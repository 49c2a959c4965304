/*
 * Writes the LV mark that records, in the front database, whether a coupon, a non-fiscal movement
 * or a CF-e has been processed. The single-row updates take their key from the coupon the shared
 * reader stands on, or from parameters, and go through executa, which binds, runs and commits on
 * one connection. The reader must therefore still be on that coupon when its flag is written.
 * Marking a whole store up to a day goes through writeTogether instead. A failed write is logged
 * under a routine name and returned as false.
 */
#include "posting/CouponFlags.h"

#include "context/SyncContext.h"
#include "cycle/CouponReader.h"
#include "cycle/StepOutcome.h"
#include "data/TDMTabFRENTE.h"
#include "db/PlainDateTime.h"
#include "view/SyncView.h"

#include <QSqlError>

namespace {

// Values of the reader's numFuncao that decide which table and column AtualizaFlagCupom writes; a
// code not listed here has no row to flag.
constexpr int kFuncaoCupom = 3;
constexpr int kFuncaoSangria = 16;
constexpr int kFuncaoReforco = 21;
constexpr int kFuncaoAbertura = 23;
constexpr int kFuncaoFechamento = 24;

} // namespace

// The statement texts are fixed here and only bound values change later, so the same four objects
// serve coupon after coupon.
CouponFlags::CouponFlags(SyncContext* ctx)
    : m_ctx(ctx), m_updFrtRtg(ZQryUpdFrtRtg()), m_updNaoFiscal(ZQryUpdFrtRtgNaoFiscal(false)),
      m_updNaoFiscalFechamento(ZQryUpdFrtRtgNaoFiscal(true)), m_updCfe(ZqryUpdCfe()) {}

// Formatting both sides to day, month and year drops the time of day: a coupon stored at 23:50 on
// 05/03/2020 matches a :DataProc of any hour of that day, or a plain date.
QStringList CouponFlags::ZQryUpdFrtRtg() {
    return {QStringLiteral("UPDATE CUPOM"),
            QStringLiteral("SET"),
            QStringLiteral("LV = :LV"),
            QStringLiteral("WHERE"),
            QStringLiteral("CUPOM =:NroCupom"),
            QStringLiteral("AND"),
            QStringLiteral("PDV      =:Pdv"),
            QStringLiteral("AND"),
            QStringLiteral(" Date_Format(DATA,'%d/%m/%Y')   =Date_Format(:DataProc,'%d/%m/%Y') "),
            QStringLiteral("AND"),
            QStringLiteral("NUMERO_LOJA =:CodLoja")};
}

// A cash closing is its own pending row, keyed by the closing coupon and flagged in LV_FECHAMENTO.
QStringList CouponFlags::ZQryUpdFrtRtgNaoFiscal(bool fechamento) {
    QStringList sql{QStringLiteral("UPDATE CUPOM_NAO_FISCAL"), QStringLiteral("SET")};
    // Flag column and key column change together, while the placeholder names stay the same, so
    // AtualizaFlagCupom can bind one set of values to either form.
    if (fechamento)
        sql << QStringLiteral("LV_FECHAMENTO = :LV") << QStringLiteral("WHERE  CUPOM_FECHAMENTO =:NroCupom");
    else
        sql << QStringLiteral("LV = :LV") << QStringLiteral("WHERE  CUPOM =:NroCupom");
    sql << QStringLiteral("AND") << QStringLiteral("PDV      =:Pdv") << QStringLiteral("AND")
        << QStringLiteral(" Date_Format(DATA,'%d/%m/%Y') = Date_Format(:DataProc,'%d/%m/%Y')") << QStringLiteral("AND")
        << QStringLiteral(" NUMERO_LOJA =:CodLoja");
    return sql;
}

QStringList CouponFlags::ZqryUpdCfe() {
    return {QStringLiteral("UPDATE CFE"), QStringLiteral("SET"), QStringLiteral("LV = :LV"), QStringLiteral("WHERE"),
            QStringLiteral("PK_CFE =:pPK_CFE")};
}

// The day condition compares real dates: a row belongs to the chosen day up to its last second, and a
// day of an earlier month or year always counts as earlier.
QStringList CouponFlags::ZQryProcCPNaoFiscal() {
    // :DataProc must carry no time part, as the limit is exactly one day after it: 10/03/2020
    // takes rows up to 23:59:59 that day and leaves 11/03 00:00:00 out. Both flags are set because
    // a row can be pending as a movement and as a closing.
    return {QStringLiteral("UPDATE cupom_nao_fiscal"),
            QStringLiteral("SET"),
            QStringLiteral("LV = 1"),
            QStringLiteral(", LV_FECHAMENTO = 1"),
            QStringLiteral("WHERE"),
            QStringLiteral("DATA < DATE_ADD(:DataProc, INTERVAL 1 DAY)"),
            QStringLiteral("AND"),
            QStringLiteral("NUMERO_LOJA = :CodLoja")};
}

// Keep the day limit and placeholders equal to those of ZQryProcCPNaoFiscal, since
// MarcaProcessadoCP runs both with the same values.
QStringList CouponFlags::ZQryProcCP() {
    return {QStringLiteral("UPDATE cupom"),
            QStringLiteral("SET"),
            QStringLiteral("LV = 1"),
            QStringLiteral("WHERE"),
            QStringLiteral("DATA < DATE_ADD(:DataProc, INTERVAL 1 DAY)"),
            QStringLiteral("AND"),
            QStringLiteral("NUMERO_LOJA = :CodLoja")};
}

// Returns true only once the commit went through, and fills erro otherwise, so erro may not be
// null. It does not look at how many rows matched.
bool CouponFlags::executa(ReusableQuery& statement, const QVariantMap& valores, QString* erro) {
    DbConnection& frente = m_ctx->frente->ZConnectFrtRtg;
    QSqlQuery* query = statement.get(frente, erro);
    if (!query) {
        // Even with no statement to run, a transaction may already be open on this shared
        // connection, so it is closed here.
        frente.rollbackIfActive();
        return false;
    }
    // The keys must be the placeholder names with their colon, and callers pass every one the
    // statement has, because the query is reused between coupons.
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        query->bindValue(it.key(), it.value());
    if (!frente.execWrite(*query)) {
        *erro = DbConnection::errorText(query->lastError());
        frente.rollbackIfActive();
        return false;
    }
    // The statement itself succeeded by now, so the error text comes from the connection, not from
    // the query.
    if (!frente.commitIfActive()) {
        *erro = DbConnection::errorText(frente.database().lastError());
        return false;
    }
    return true;
}

bool CouponFlags::AtualizaFlagCupom(int pLV) {
    // Checked before anything is written, and only when marking with 1; other values skip it.
    if (pLV == 1)
        m_ctx->exigeConexaoIntactaNoCupom();
    const CouponReader& reader = m_ctx->reader;
    const QVariantMap valores{{QStringLiteral(":LV"), pLV},
                              {QStringLiteral(":NroCupom"), reader.nroCupom()},
                              {QStringLiteral(":Pdv"), reader.pdv()},
                              {QStringLiteral(":DataProc"), reader.dataProc()},
                              {QStringLiteral(":CodLoja"), reader.codLoja()}};
    ReusableQuery* statement = nullptr;
    switch (reader.numFuncao()) {
    case kFuncaoCupom:
        statement = &m_updFrtRtg;
        break;
    case kFuncaoSangria:
    case kFuncaoReforco:
    case kFuncaoAbertura:
        statement = &m_updNaoFiscal;
        break;
    case kFuncaoFechamento:
        statement = &m_updNaoFiscalFechamento;
        break;
    default:
        break;
    }
    QString erro;
    // With no row to flag, the open transaction is still committed, so true means the same for
    // every function code: nothing is left uncommitted.
    if (!statement) {
        if (m_ctx->frente->ZConnectFrtRtg.commitIfActive())
            return true;
        erro = DbConnection::errorText(m_ctx->frente->ZConnectFrtRtg.database().lastError());
    } else if (executa(*statement, valores, &erro)) {
        return true;
    }
    m_ctx->log.recordRoutineFailure(Routine::execution(QStringLiteral("AtualizaFlagCupom")),
                                    {reader.codLoja(), reader.dataProc(), reader.pdv(), reader.nroCupom()}, erro);
    return false;
}

bool CouponFlags::AtualizaFlagCfe(int pLV) {
    const CouponReader& reader = m_ctx->reader;
    QString erro;
    if (executa(
            m_updCfe,
            {{QStringLiteral(":LV"), pLV}, {QStringLiteral(":pPK_CFE"), reader.CliCFE.value(QStringLiteral("PK_CFE"))}},
            &erro))
        return true;
    m_ctx->log.recordRoutineFailure(Routine::execution(QStringLiteral("AtualizaFlagCfe")),
                                    {reader.codLoja(), reader.dataProc(), reader.pdv(), reader.nroCupom()}, erro);
    return false;
}

// Flags a coupon named by the caller, whatever the reader stands on. It shares the statement of
// AtualizaFlagCupom for table CUPOM, so non-fiscal rows are out of its reach.
bool CouponFlags::atualizaFlagCupomParam(const QDate& pData, int pLoja, int pPdv, qint64 pCupom, int pLV) {
    QString erro;
    if (executa(m_updFrtRtg,
                {{QStringLiteral(":LV"), pLV},
                 {QStringLiteral(":NroCupom"), pCupom},
                 {QStringLiteral(":Pdv"), pPdv},
                 {QStringLiteral(":DataProc"), pData},
                 {QStringLiteral(":CodLoja"), pLoja}},
                &erro))
        return true;
    m_ctx->log.recordRoutineFailure(Routine::execution(QStringLiteral("AtualizaFlagCupomParam")),
                                    {pLoja, PlainDateTime::at(pData), pPdv, pCupom}, erro);
    return false;
}

bool CouponFlags::MarcaProcessadoCP(const QDate& pData, int pCodLoja) {
    m_ctx->view->setInformacoes(
        QStringLiteral("Marcando Cupons como Processado no BD Frente, movimentos anterior a: ") +
        QLocale().toString(pData, QLocale::ShortFormat));
    // Gives the message a chance to appear before the update holds up this thread.
    m_ctx->view->processEvents();

    // Both tables in one transaction: a store is marked as a whole or not at all.
    QString erro;
    if (writeTogether(m_ctx->frente->ZConnectFrtRtg, {ZQryProcCPNaoFiscal(), ZQryProcCP()},
                      {{QStringLiteral(":DataProc"), pData}, {QStringLiteral(":CodLoja"), pCodLoja}}, &erro))
        return true;
    // No single coupon is involved, so the failure is logged under a key made from the current
    // moment.
    m_ctx->log.recordRoutineFailure(Routine::execution(QStringLiteral("MarcaProcessadoCP")), CouponKey::now(), erro);
    return false;
}
