/*
 * Asks whether the reader's coupon has a row in TAB_SEQ_CUPOM and writes that row. The check and
 * the insert use the same four values, store, day, PDV and coupon number, and must keep agreeing
 * on them, or a posted coupon would look new. The insert has two forms, chosen by whether a CF-e
 * access key was given; the longer one also needs a device serial and two amounts, which are
 * worked out before the statement is fetched. Each write commits on its own, and a duplicate row
 * counts as an answer and not as a failure.
 */
#include "posting/SequenceRegister.h"

#include "context/SyncContext.h"
#include "cycle/CouponReader.h"
#include "data/TDMTabGST.h"
#include "db/ErpRefusal.h"
#include "util/xProcs.h"

#include <QLocale>
#include <QSqlError>

#include <cmath>

// The two inserts are kept as separate reusable statements because their column lists differ. The
// serial lookup is an inner join, so a PDV without a device, or with one that tab_sat does not
// hold, gives no row.
SequenceRegister::SequenceRegister(SyncContext* ctx)
    : m_ctx(ctx), m_existeCupom(QryExisteCupom()), m_insSemChave(QryInsSeqCup_GST(false)),
      m_insComChave(QryInsSeqCup_GST(true)),
      m_numFabSat(QStringList{QStringLiteral("SELECT"), QStringLiteral("tab_sat.num_serie_sat"), QStringLiteral("FROM"),
                              QStringLiteral("TAB_PDV"),
                              QStringLiteral("inner join tab_sat on( tab_pdv.cod_sat = tab_sat.cod_sat)"),
                              QStringLiteral("WHERE"), QStringLiteral("tab_pdv.COD_LOJA   = :COD_LOJA"),
                              QStringLiteral("AND"), QStringLiteral("tab_pdv.COD_PDVINT = :NUM_CAIXA"),
                              QStringLiteral("AND"), QStringLiteral("tab_pdv.COD_SAT IS NOT NULL")},
                  ReusableQuery::Leitura::Cadastro) {}

// Any register row counts, cancelled ('S') or not: a cancellation's own row and a sale that a cancellation
// has flagged are posted too, and posting them again would apply the reversal twice or bring the cancelled
// sale back as live money. A re-post deletes the row before it resets the coupon.
QStringList SequenceRegister::QryExisteCupom() {
    // The register's NUM_SEQ holds the coupon number. The count is 0 or more and comes back as one
    // row, so "not registered" is a value and not an empty result.
    return {QStringLiteral("SELECT"), QStringLiteral("COUNT(*) AS REG"),
            QStringLiteral("FROM"),   QStringLiteral("TAB_SEQ_CUPOM"),
            QStringLiteral("WHERE"),  QStringLiteral("COD_LOJA = :COD_LOJA"),
            QStringLiteral("AND"),    QStringLiteral("DTA_SEQ = :DTA_SEQ"),
            QStringLiteral("AND"),    QStringLiteral("NUM_PDV = :NUM_PDV"),
            QStringLiteral("AND"),    QStringLiteral("NUM_SEQ = :NUM_SEQ")};
}

// SQL pairs columns and values by position, so both lists must be changed together and in the same
// order: 6 columns without a key, 11 with one. The names after the colons are the ones
// InsereTabSeqCupom binds.
QStringList SequenceRegister::QryInsSeqCup_GST(bool comChave) {
    QStringList sql{QStringLiteral("INSERT INTO TAB_SEQ_CUPOM"),
                    QStringLiteral("(COD_LOJA,"),
                    QStringLiteral("DTA_SEQ,"),
                    QStringLiteral("NUM_PDV,"),
                    QStringLiteral("NUM_SEQ,"),
                    QStringLiteral("FLG_CANCELADO,")};
    // The last column of each branch carries the closing bracket of the column list. A column
    // added at the end has to take it over.
    if (comChave)
        sql << QStringLiteral("NUM_VERSAO_ONLINE ,") << QStringLiteral("NUM_CFE ,") << QStringLiteral("NUM_SERIE_SAT ,")
            << QStringLiteral("NUM_CHAVE_CFE ,") << QStringLiteral("VAL_PIS_SAT ,")
            << QStringLiteral("VAL_COFINS_SAT )");
    else
        sql << QStringLiteral("NUM_VERSAO_ONLINE )");
    sql << QStringLiteral("VALUES") << QStringLiteral("(:COD_LOJA,") << QStringLiteral(":DTA_SEQ,")
        << QStringLiteral(":NUM_PDV,") << QStringLiteral(":NUM_SEQ,") << QStringLiteral(":FLG_CANCELADO,");
    if (comChave)
        sql << QStringLiteral(":NUM_VERSAO_ONLINE ,") << QStringLiteral(":NUM_CFE ,")
            << QStringLiteral(":NUM_SERIE_SAT ,") << QStringLiteral(":NUM_CHAVE_CFE ,")
            << QStringLiteral(":VAL_PIS_SAT ,") << QStringLiteral(":VAL_COFINS_SAT ");
    else
        sql << QStringLiteral(":NUM_VERSAO_ONLINE ");
    sql << QStringLiteral(")");
    return sql;
}

// "1,25" becomes "1.25" and gives 1.25. "1.234,56" becomes "1.234.56", which does not parse, and
// gives nullopt. A single comma is read as the decimal mark even before three digits: "1,234"
// gives 1.234.
std::optional<double> SequenceRegister::valorSat(const QString& texto) {
    QString t = texto.trimmed();
    if (t.isEmpty())
        return 0.0;
    // Either separator is taken for the decimal one; a text with both (a thousands mark) is no amount.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // The C locale keeps the result independent of the regional settings of the machine.
    const double valor = QLocale::c().toDouble(t, &ok);
    // The parser also accepts words such as "inf" and "nan", which are no amounts, so they are
    // refused here.
    if (!ok || !std::isfinite(valor))
        return std::nullopt;
    return valor;
}

// mid counts from 0, so position 22 is the 23rd character. A key of 22 characters or fewer gives
// an empty text, which makes the insert look for the serial elsewhere; one of 25 gives just 3
// characters.
QString SequenceRegister::serieDaChave(const QString& chave) {
    return chave.mid(22, 9);
}

std::optional<bool> SequenceRegister::existeTabSeqCupom() {
    const CouponReader& reader = m_ctx->reader;
    const int loja = reader.codLoja();
    const int pdv = reader.pdv();
    const qint64 cupom = reader.nroCupom();
    m_ctx->Processo = QStringLiteral("PESQUISANDO CUPONS JÁ PROCESSADOS!");
    m_ctx->trace.ModoDepuracao(QStringLiteral("1- PESQUISANDO CUPONS JÁ PROCESSADOS!"));

    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QString erro;
    m_ctx->trace.ModoDepuracao(QStringLiteral("2- PESQUISANDO CUPONS JÁ PROCESSADOS! LOJA ") + QString::number(loja) +
                               QStringLiteral("COO") + QString::number(cupom));
    // DTA_SEQ is compared with a plain day, the same form InsereTabSeqCupom writes.
    if (m_existeCupom.read(erp,
                           {{QStringLiteral(":COD_LOJA"), loja},
                            {QStringLiteral(":DTA_SEQ"), reader.dataProc().date()},
                            {QStringLiteral(":NUM_PDV"), pdv},
                            {QStringLiteral(":NUM_SEQ"), cupom}},
                           CliExisteCupom, &erro)) {
        // A count without a row is treated as a failed check. Answering false instead would let a
        // coupon that may be registered be posted again.
        if (!CliExisteCupom.eof())
            return CliExisteCupom.asInteger(QStringLiteral("REG")) > 0;
        erro = QStringLiteral("A contagem do registro de cupons não retornou linha.");
    }
    m_ctx->log.recordRoutineFailure(Routine::function(QStringLiteral("existeTabSeqCupom")), CouponKey::now(loja, pdv),
                                    QStringLiteral("Erro: ") + erro);
    return std::nullopt;
}

// The caller cannot tell "no device" from a failed lookup by the result: both are empty, and only
// the failure leaves a record.
QString SequenceRegister::RetornaNumFabSat(int pPdv, int pLoja) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QString erro;
    ClientDataset resultado;
    if (m_numFabSat.read(erp, {{QStringLiteral(":COD_LOJA"), pLoja}, {QStringLiteral(":NUM_CAIXA"), pPdv}}, resultado,
                         &erro))
        return resultado.asString(QStringLiteral("num_serie_sat"));
    m_ctx->log.recordRoutineFailure(Routine::function(QStringLiteral("RetornaNumFabSat")), CouponKey::now(pLoja, pPdv),
                                    QStringLiteral("Erro: ") + erro);
    return {};
}

StepOutcome SequenceRegister::InsereTabSeqCupom(int pCodLoja, int pPdv, qint64 pCupom, qint64 pNumCfe,
                                                const QDateTime& pDtaVenda, const QString& pFlgCancelado,
                                                const QString& pNumVersao, const QString& pNumSerieSat,
                                                const QString& pNumChaveCfe, const QString& pValPis,
                                                const QString& pValCofins) {
    DebugTrace& trace = m_ctx->trace;
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    trace.ModoDepuracao(QStringLiteral("1 - InsereTabSeqCupom"));
    // The key alone decides which insert is used and whether the serial and the amounts are worked
    // out at all.
    const bool comChave = !pNumChaveCfe.isEmpty();

    // The device serial is looked up before the insert is bound: the lookup may record a failure, and
    // a recorded failure reopens the connections.
    QString serie;
    QString pontoSerie;
    std::optional<double> pis;
    std::optional<double> cofins;
    if (comChave) {
        serie = serieDaChave(pNumChaveCfe);
        pontoSerie = QStringLiteral("6 - InsereTabSeqCupom");
        // The serial is taken from the key first, then from the value passed in, and only when
        // both are empty from the ERP's PDV table. pontoSerie remembers the source for the trace:
        // 6, 7 or 8 in that order.
        if (serie.isEmpty() && !pNumSerieSat.isEmpty()) {
            serie = pNumSerieSat;
            pontoSerie = QStringLiteral("7 - InsereTabSeqCupom");
        } else if (serie.isEmpty()) {
            serie = RetornaNumFabSat(pPdv, pCodLoja);
            pontoSerie = QStringLiteral("8 - InsereTabSeqCupom");
        }
        // An empty amount gives 0, so a coupon without PIS or COFINS is not reported as garbled.
        pis = valorSat(pValPis);
        cofins = valorSat(pValCofins);
        // A garbled amount must not cost the document its place in the register: the row goes in
        // without that amount and the point of sale's data is reported.
        if (!pis || !cofins) {
            m_ctx->log.record({pCodLoja, pDtaVenda, pPdv, pCupom}, OccurrenceKind::ErroFrente,
                              QStringLiteral("InsereTabSeqCupom"),
                              QStringLiteral("Valor de PIS/COFINS do CF-e inválido; o cupom foi registrado sem "
                                             "esse valor."),
                              QStringLiteral("PIS: \"%1\" COFINS: \"%2\"").arg(pValPis, pValCofins));
        }
    }

    QString erro;
    QSqlQuery* query = (comChave ? m_insComChave : m_insSemChave).get(erp, &erro);
    bool ok = query != nullptr;
    if (ok) {
        trace.ModoDepuracao(QStringLiteral("2 - InsereTabSeqCupom"));
        QString versao = pNumVersao;
        // The version is stored without its points: "2.10.3" is written as "2103".
        versao.remove(QLatin1Char('.'));
        query->bindValue(QStringLiteral(":COD_LOJA"), pCodLoja);
        query->bindValue(QStringLiteral(":DTA_SEQ"), pDtaVenda.date());
        query->bindValue(QStringLiteral(":NUM_PDV"), pPdv);
        query->bindValue(QStringLiteral(":NUM_SEQ"), pCupom);
        query->bindValue(QStringLiteral(":FLG_CANCELADO"), pFlgCancelado);
        query->bindValue(QStringLiteral(":NUM_VERSAO_ONLINE"), versao);
        if (comChave) {
            trace.ModoDepuracao(QStringLiteral("4 - InsereTabSeqCupom"));
            query->bindValue(QStringLiteral(":NUM_CFE"), pNumCfe);
            query->bindValue(QStringLiteral(":NUM_CHAVE_CFE"), xProcs::SoNumero(pNumChaveCfe));
            if (pis)
                query->bindValue(QStringLiteral(":VAL_PIS_SAT"), *pis);
            if (cofins)
                query->bindValue(QStringLiteral(":VAL_COFINS_SAT"), *cofins);
            trace.ModoDepuracao(QStringLiteral("5 - InsereTabSeqCupom"));
            trace.ModoDepuracao(pontoSerie);
            query->bindValue(QStringLiteral(":NUM_SERIE_SAT"), serie);
        }
        trace.ModoDepuracao(QStringLiteral("9 - InsereTabSeqCupom"));
        // A failed run leaves its text on the statement and a failed commit leaves it on the
        // connection, so each branch reads its own source.
        ok = erp.execWrite(*query);
        if (ok) {
            trace.ModoDepuracao(QStringLiteral("91 - InsereTabSeqCupom"));
            ok = erp.commitIfActive();
            if (!ok)
                erro = DbConnection::errorText(erp.database().lastError());
        } else {
            erro = DbConnection::errorText(query->lastError());
        }
    }
    if (ok)
        return StepOutcome::Done;
    // The failed transaction is ended before the cause is examined, so the duplicate case leaves
    // nothing open either. erro already holds the server's text, which the test below depends on.
    erp.rollbackIfActive();
    // The row is there already: the coupon was registered by an earlier pass or by another copy.
    if (ErpRefusal(erro).has(ErpRefusal::PkSeqCupom)) {
        // A duplicate is an expected answer when a coupon comes round again, so it returns without
        // a recorded failure.
        erp.acceptRefusal();
        return StepOutcome::AlreadyThere;
    }
    trace.ModoDepuracao(QStringLiteral("10 - InsereTabSeqCupom, :") + erro);
    m_ctx->log.recordRoutineFailure(Routine::execution(QStringLiteral("InsereTabSeqCupom")),
                                    {pCodLoja, pDtaVenda, pPdv, pCupom}, erro);
    return StepOutcome::Failed;
}
