/*
 * Keeps the ERP's daily summaries (TAB_MR) in step with sales: it copies them from the point of
 * sale's mapa_resumo, builds absent ones from ERP items, corrects their tax, deletes them and
 * tells whether one is conferred. The first group of methods only builds SQL text; the later ones
 * bind its placeholders by name, so a statement and its value map must change together. In the
 * copy, the ERP commit comes before the source row is marked with LV = 1. The delete and the tax
 * correction ask for FLG_CONFERIDO = 'N', which keeps conferred rows out of their reach.
 */
#include "summary/DailySummary.h"

#include "context/SyncContext.h"
#include "cycle/CouponReader.h"
#include "cycle/DayGates.h"
#include "cycle/ReaderSql.h"
#include "cycle/StepOutcome.h"
#include "data/TDMTabFRENTE.h"
#include "data/TDMTabGST.h"
#include "db/ClientDataset.h"
#include "db/DbFailure.h"
#include "db/Engine.h"
#include "db/ErpRefusal.h"
#include "db/PlainDateTime.h"
#include "view/SyncView.h"

#include <QLocale>
#include <QSqlError>
#include <QVariantMap>

#include <optional>

namespace {

// Number of ICMS base columns, with suffixes 0 to 9. MontaInsertMR, both value maps and the range
// check on COD_BC_MR depend on it, so TAB_MR and mapa_resumo must have a column for each suffix
// below it.
constexpr int kColunasBase = 10;

// Index 3 gives VAL_BC_ICMS_3. The same name serves as the TAB_MR column, as its placeholder after
// a colon, and as the field read from the point of sale's summary.
QString baseIcms(int i) {
    return QStringLiteral("VAL_BC_ICMS_%1").arg(i);
}

// Amounts travel as the decimal text the databases give; an empty amount counts as zero, as the fiscal
// columns have no "unknown".
QString valor(const ClientDataset& ds, const QString& campo) {
    // The text is passed on as it came, without a trip through a binary number, so "1234.56"
    // reaches the insert unchanged. Sums over no rows are NULL in SQL, and this is also where they
    // become "0".
    const QString texto = ds.asString(campo).trimmed();
    return texto.isEmpty() ? QStringLiteral("0") : texto;
}

// A fixed day/month/year form for the memo line of ExcluirMapa; it does not follow the machine's
// regional settings, unlike the status text of MarcaProcessadoMR.
QString textoData(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// The context gives access to both connections, the log, the trace and the view. It is used by
// later calls and so must stay alive as long as this object is in use.
DailySummary::DailySummary(SyncContext* ctx) : m_ctx(ctx) {}

// ------------------------------------------------------------------ statements

QStringList DailySummary::MontaInsertMR() {
    // Sixteen fixed columns come first, then the ten bases and VAL_IMPOSTO, 27 in all. Each column
    // has a placeholder of the same name, so a column added here needs a value in the maps of both
    // ExecutaFrtRtgMR and CriaMapaInfTavarix. FLG_CONFERIDO is not listed; its value on a new row
    // is left to the database.
    QStringList colunas{
        QStringLiteral("NUM_CRO"),         QStringLiteral("COD_LOJA"),         QStringLiteral("DTA_LANCAMENTO"),
        QStringLiteral("NUM_PDV"),         QStringLiteral("NUM_REDUCAO_Z"),    QStringLiteral("COD_MR"),
        QStringLiteral("NUM_CUP_INICIAL"), QStringLiteral("NUM_CUP_FINAL"),    QStringLiteral("VAL_GT_INICIAL"),
        QStringLiteral("VAL_GT_FINAL"),    QStringLiteral("VAL_VENDA_BRUTA"),  QStringLiteral("VAL_DESCONTOS"),
        QStringLiteral("VAL_CANCELAMTO"),  QStringLiteral("VAL_SUBSTITUICAO"), QStringLiteral("VAL_ISENTO"),
        QStringLiteral("VAL_NAO_TRIBUT")};
    // The bases are generated from the same helper that the callers use for their keys, so that
    // the column and its bound value cannot drift apart.
    for (int i = 0; i < kColunasBase; ++i)
        colunas << baseIcms(i);
    colunas << QStringLiteral("VAL_IMPOSTO");

    QStringList sql{QStringLiteral("INSERT INTO TAB_MR")};
    // The first item carries the opening bracket and the last one the closing bracket: "(NUM_CRO,"
    // up to "VAL_IMPOSTO)". The text stays valid wherever a column is added to the list.
    for (int i = 0; i < colunas.size(); ++i) {
        const bool ultima = i == colunas.size() - 1;
        sql << (i == 0 ? QStringLiteral("(") : QString()) + colunas[i] +
                   (ultima ? QStringLiteral(")") : QStringLiteral(","));
    }
    sql << QStringLiteral("VALUES");
    // Walks the same list in the same order, as SQL pairs columns with values by position:
    // "(:NUM_CRO," up to ":VAL_IMPOSTO)".
    for (int i = 0; i < colunas.size(); ++i) {
        const bool ultima = i == colunas.size() - 1;
        sql << (i == 0 ? QStringLiteral("(:") : QStringLiteral(":")) + colunas[i] +
                   (ultima ? QStringLiteral(")") : QStringLiteral(","));
    }
    return sql;
}

// Marks one PDV's day as read. Both sides are formatted as day text, so a time of day in
// DTA_LANCAMENTO does not matter. Such text is good for equality only: in day/month/year order it
// does not sort by date, which is why ZQryProcMR compares real dates.
QStringList DailySummary::ZQryUpdFrtRtgMR() {
    return {QStringLiteral("UPDATE mapa_resumo"),
            QStringLiteral("SET"),
            QStringLiteral("LV = 1"),
            QStringLiteral("WHERE"),
            QStringLiteral("Date_Format(DTA_LANCAMENTO,'%d/%m/%Y')  =  Date_Format(:pDATA,'%d/%m/%Y')"),
            QStringLiteral("AND"),
            QStringLiteral("NUMERO_LOJA    =:CodLoja"),
            QStringLiteral("AND"),
            QStringLiteral("NUM_PDV    =:NUM_PDV")};
}

// Calendar days: a summary belongs to the chosen day up to its last second, and a day of an earlier
// month or year always counts as earlier.
QStringList DailySummary::ZQryProcMR() {
    return {QStringLiteral("UPDATE mapa_resumo"),
            QStringLiteral("SET"),
            QStringLiteral("LV = 1"),
            QStringLiteral("WHERE"),
            QStringLiteral("DTA_LANCAMENTO < DATE_ADD(:DataProc, INTERVAL 1 DAY)"),
            QStringLiteral("AND"),
            QStringLiteral("NUMERO_LOJA        = :CodLoja")};
}

// The sum is cast to an exact decimal: a float would lose cents of a large day.
QStringList DailySummary::QryImpostoItens() {
    return {QStringLiteral("SELECT"),
            QStringLiteral("CAST(sum (round (val_deb_icms_fisc,2))  as DECIMAL(18,2)) as VAL_IMPOSTO"),
            QStringLiteral("FROM tab_produto_pdv"),
            QStringLiteral("WHERE"),
            QStringLiteral("DTA_SAIDA = :PDATA"),
            QStringLiteral("and"),
            QStringLiteral("num_pdv = :PPDV"),
            QStringLiteral("and"),
            QStringLiteral("COD_LOJA =:PLOJA"),
            QStringLiteral("and"),
            QStringLiteral("tipo_ind_3_11 = 0")};
}

// Runs on the point of sale's database; QryImpostoItens, which differs from it in the case of one
// letter, runs on the ERP. The condition CUPOM_CANCELADO > 0 also drops NULLs from the subquery,
// and that matters: a single NULL in a NOT IN list makes the test true for no row, and the day's
// tax would come out as 0.
QStringList DailySummary::qrImpostoItens() {
    return {QStringLiteral("SELECT Coalesce(sum(val_icms),0) as VAL_IMPOSTO"),
            QStringLiteral("FROM venda"),
            QStringLiteral(" where Date_Format(DATA,'%d/%m/%Y')  = Date_Format(:pData,'%d/%m/%Y')"),
            QStringLiteral("and   PDV                       =:pPDV"),
            QStringLiteral("and   NUMERO_LOJA                   =:pLOJA"),
            QStringLiteral("and    CUPOM NOT IN( SELECT CUPOM_CANCELADO"),
            QStringLiteral("from  cupom"),
            QStringLiteral("where  Date_Format(DATA,'%d/%m/%Y')  = Date_Format(:pData,'%d/%m/%Y')"),
            QStringLiteral("and   PDV                       =:pPDV"),
            QStringLiteral("and   NUMERO_LOJA                   =:PLOJA"),
            QStringLiteral("and   CUPOM_CANCELADO > 0)")};
}

// Removes the summary of one store, day and PDV while it is unconferred. A conferred row does not
// match and stays, and the statement still succeeds with zero rows deleted, so success does not
// prove that the summary is gone.
QStringList DailySummary::QryDeletaMapa() {
    return {QStringLiteral("delete"),
            QStringLiteral("from  tab_mr"),
            QStringLiteral("where cod_loja           = :pLOJA"),
            QStringLiteral("and   dta_lancamento = :pDATA"),
            QStringLiteral("and   num_pdv            = :pPDV"),
            QStringLiteral("and  flg_conferido       = 'N'")};
}

// Wraps a column so that it can be compared with a plain day. In Oracle a DATE also holds a time
// of day and CAST AS DATE would keep it, so a row stamped in the afternoon would not equal the
// bound day.
QString DailySummary::diaDaColuna(quint16 bd, const QString& coluna) {
    // Oracle truncates with trunc; Firebird and SQL Server have no such function for dates.
    if (bd == Engine::Oracle)
        return QStringLiteral("trunc(%1)").arg(coluna);
    return QStringLiteral("CAST(%1 AS DATE)").arg(coluna);
}

// Lists, over all stores, the PDVs that have coupons with num_chave_cfe on the day and ordinary
// items, but no TAB_MR row. The inner select counts both per store, day and PDV, and the outer one
// keeps QTD_MR = 0 with QTD_PDV > 0. A PDV with 40 items and no summary is listed; once its
// summary exists, QTD_MR is 1 and it drops out, so a repeated run does not create it twice.
QStringList DailySummary::qryPdvSemMapa(quint16 bd) {
    return {QStringLiteral("SELECT COD_LOJA"),
            QStringLiteral("     , DTA_SEQ"),
            QStringLiteral("     , NUM_PDV"),
            QStringLiteral("     , QTD_MR"),
            QStringLiteral("     , QTD_PDV"),
            QStringLiteral("FROM (select tab_seq_cupom.cod_loja"),
            QStringLiteral("           , tab_seq_cupom.dta_seq"),
            QStringLiteral("           , tab_seq_cupom.num_pdv"),
            QStringLiteral("           , (select coalesce(COUNT(*),0)"),
            QStringLiteral("              from   tab_mr"),
            QStringLiteral("              where  tab_mr.cod_loja        = tab_seq_cupom.cod_loja"),
            QStringLiteral("              and    tab_mr.dta_lancamento  = tab_seq_cupom.dta_seq"),
            QStringLiteral("              and    tab_mr.num_pdv         = tab_seq_cupom.num_pdv) AS QTD_MR"),
            QStringLiteral("           , (select COUNT(*)"),
            QStringLiteral("              from   tab_produto_pdv"),
            QStringLiteral("              where  tab_produto_pdv.cod_loja         = tab_seq_cupom.cod_loja"),
            QStringLiteral("              and    tab_produto_pdv.dta_saida        = tab_seq_cupom.dta_seq"),
            QStringLiteral("              and    tab_produto_pdv.num_pdv          = tab_seq_cupom.num_pdv"),
            QStringLiteral("              and    tab_produto_pdv.num_cupom_fiscal > 0"),
            QStringLiteral("              and    tab_produto_pdv.tipo_ind_3_11    = 0) as QTD_PDV"),
            QStringLiteral("      from    tab_seq_cupom"),
            QStringLiteral("      where   ") + diaDaColuna(bd, QStringLiteral("tab_seq_cupom.dta_seq")) +
                QStringLiteral(" =:pDATA"),
            QStringLiteral("      and     tab_seq_cupom.num_chave_cfe IS NOT NULL"),
            QStringLiteral("      group"),
            QStringLiteral("         by tab_seq_cupom.cod_loja"),
            QStringLiteral("          , tab_seq_cupom.dta_seq"),
            QStringLiteral("          , tab_seq_cupom.num_pdv"),
            QStringLiteral("      order"),
            QStringLiteral("         by tab_seq_cupom.cod_loja"),
            QStringLiteral("          , tab_seq_cupom.dta_seq"),
            QStringLiteral("          , tab_seq_cupom.num_pdv"),
            QStringLiteral("     )"),
            QStringLiteral("WHERE QTD_MR  <= 0"),
            QStringLiteral("and   QTD_PDV >  0")};
}

namespace {
// The item conditions every ERP-made total shares: coupons not cancelled, ordinary items, real sales.
QStringList condicoesItens() {
    // Each condition brings its own leading AND, so the list must follow a WHERE that already
    // holds at least one condition. qrInfMapa and qrInfMapaTrib both use it; if their conditions
    // differed, the bases would no longer describe the same items as the gross total.
    return {QStringLiteral("AND"), QStringLiteral(" TAB_PRODUTO_PDV.FLG_CUPOM_CANCELADO = 'N' "),
            QStringLiteral("AND"), QStringLiteral(" TAB_PRODUTO_PDV.TIPO_IND_3_11  = 0"),
            QStringLiteral("AND"), QStringLiteral(" TAB_PRODUTO_PDV.QTD_TOTAL_PRODUTO > 0"),
            QStringLiteral("AND"), QStringLiteral(" TAB_PRODUTO_PDV.VAL_TOTAL_PRODUTO > 0")};
}
} // namespace

// Totals of one PDV's day. As there is no GROUP BY, it returns one row even when no item matches,
// with NULL sums that valor() turns into "0". Coupon numbers of zero or less are left out, or they
// would become MIN_CUPOM.
QStringList DailySummary::qrInfMapa() {
    return QStringList{QStringLiteral("select sum(val_desconto)      as VAL_DESCONTO"),
                       QStringLiteral("     , sum(val_TOTAL_PRODUTO_FISC)         as VAL_VENDA"),
                       QStringLiteral("     , sum(val_deb_icms_fisc) as VAL_IMPOSTO"),
                       QStringLiteral("     , min(num_cupom_fiscal) as MIN_CUPOM"),
                       QStringLiteral("     , max(num_cupom_fiscal) as MAX_CUPOM"),
                       QStringLiteral("from   tab_produto_pdv"),
                       QStringLiteral("where  tab_produto_pdv.cod_loja         =:pLOJA"),
                       QStringLiteral("and    tab_produto_pdv.dta_saida        =:pDATA"),
                       QStringLiteral("and    tab_produto_pdv.num_pdv          =:pPDV"),
                       QStringLiteral("and    tab_produto_pdv.num_cupom_fiscal > 0")} +
           condicoesItens();
}

// Splits the same sales into one row per rate and tax situation. COD_BC_MR is the number of the
// base column that a taxed group goes to. It is neither grouped nor summed, so MAX is what lets it
// appear in the select and yields one value per group.
QStringList DailySummary::qrInfMapaTrib() {
    return QStringList{QStringLiteral("SELECT"),
                       QStringLiteral("TAB_PRODUTO_PDV.VAL_ICMS,"),
                       QStringLiteral("TAB_PRODUTO_PDV.DES_SITUACAO_TRIB,"),
                       QStringLiteral("SUM(TAB_PRODUTO_PDV.VAL_TOTAL_PRODUTO_FISC) AS VAL_TOTAL_PRODUTO_FISC,"),
                       QStringLiteral("MAX(TAB_TRIBUTACAO.Cod_Bc_Mr) as COD_BC_MR"),
                       QStringLiteral("FROM"),
                       QStringLiteral(" TAB_PRODUTO_PDV INNER JOIN TAB_TRIBUTACAO"),
                       QStringLiteral(" ON TAB_PRODUTO_PDV.COD_TRIBUTACAO = TAB_TRIBUTACAO.COD_TRIBUTACAO"),
                       QStringLiteral("WHERE"),
                       QStringLiteral(" TAB_PRODUTO_PDV.COD_LOJA =:pLOJA"),
                       QStringLiteral("AND"),
                       QStringLiteral(" TAB_PRODUTO_PDV.NUM_PDV =:pPDV"),
                       QStringLiteral("AND"),
                       QStringLiteral(" TAB_PRODUTO_PDV.DTA_SAIDA =:pDATA"),
                       QStringLiteral("AND"),
                       QStringLiteral(" TAB_PRODUTO_PDV.NUM_CUPOM_FISCAL > 0")} +
           condicoesItens() +
           QStringList{QStringLiteral("GROUP BY"), QStringLiteral(" TAB_PRODUTO_PDV.VAL_ICMS,"),
                       QStringLiteral(" TAB_PRODUTO_PDV.DES_SITUACAO_TRIB")};
}

// Sets VAL_IMPOSTO to the tax of the ERP items on unconferred rows where the two differ, for PDVs
// that have cod_sat or flg_nfce = 'S'. For a PDV without items the sum is NULL, and a comparison
// with NULL is not true, so its row keeps the value it has instead of being emptied.
QStringList DailySummary::qrAjustaImpostoDebitado() {
    // The tail of both subqueries, in SET and in the final comparison; its last line closes the
    // bracket opened by "(SELECT". Sharing it ensures that the value tested is the value written.
    // It sums first and rounds afterwards, whereas QryImpostoItens rounds each item: three items
    // of 0.334 give 1.00 here and 0.99 there.
    const QStringList debitoDosItens{QStringLiteral("CAST(round (sum (val_deb_icms_fisc),2)  as DECIMAL(10,2))"),
                                     QStringLiteral("FROM tab_produto_pdv"),
                                     QStringLiteral("WHERE"),
                                     QStringLiteral("DTA_SAIDA =:PDTA"),
                                     QStringLiteral("and"),
                                     QStringLiteral("num_pdv   = MR.NUM_PDV"),
                                     QStringLiteral("and"),
                                     QStringLiteral("COD_LOJA  =:PLOJA"),
                                     QStringLiteral("and"),
                                     QStringLiteral("tipo_ind_3_11 = 0)")};
    return QStringList{QStringLiteral("UPDATE TAB_MR MR"), QStringLiteral("set    VAL_IMPOSTO = (SELECT")} +
           debitoDosItens +
           QStringList{
               QStringLiteral("where  mr.cod_loja       =:PLOJA"),
               QStringLiteral("and    mr.dta_lancamento =:PDTA"),
               QStringLiteral("and    mr.flg_conferido  = 'N'"),
               QStringLiteral("and    mr.num_pdv in (select cod_pdvint"),
               QStringLiteral("                      from   tab_pdv pdv"),
               QStringLiteral("                      where  pdv.cod_pdvint = mr.num_pdv"),
               QStringLiteral("                      and    pdv.cod_loja   =:PLOJA"),
               QStringLiteral("                      and    ((pdv.cod_sat    is not null) or (pdv.flg_nfce = 'S')))"),
               QStringLiteral("and    mr.val_imposto <> (SELECT")} +
           debitoDosItens;
}

// Finds the PDVs for ExcluirMapa when it is asked for the whole store. Conferred summaries are
// listed too; it is QryDeletaMapa that spares them.
QStringList DailySummary::QryPdvMapa() {
    return {QStringLiteral("select num_pdv"), QStringLiteral("from  tab_mr"),
            QStringLiteral("where cod_loja       = :pLOJA"), QStringLiteral("and   dta_lancamento = :pDATA")};
}

// Read before a summary is deleted. A PDV may have no row here, and ExcluirMapa then goes on as
// for a day that is not closed.
QStringList DailySummary::QryStatusTesoraria() {
    return {QStringLiteral("select TIPO_STATUS"), QStringLiteral("from   tab_tesouraria_status"),
            QStringLiteral("WHERE  dta_mov   = :pDATA"), QStringLiteral("AND    COD_LOJA  = :pLOJA"),
            QStringLiteral("AND    num_pdv   = :pPDV")};
}

// Shares its three placeholders with QryStatusTesoraria and QryDeletaMapa, so that ExcluirMapa can
// bind one key map to all three statements.
QStringList DailySummary::QryUpdateStatusTesoraria() {
    return {QStringLiteral("update tab_tesouraria_status"), QStringLiteral("set    tipo_status = 0"),
            QStringLiteral("WHERE  dta_mov     = :pDATA"), QStringLiteral("AND    COD_LOJA    = :pLOJA"),
            QStringLiteral("AND    num_pdv     = :pPDV")};
}

// A count without GROUP BY returns exactly one row, 0 when nothing matches. verificaMapaConferido
// relies on this: it takes a missing row as a failed reading, not as "not conferred".
QStringList DailySummary::QryMRConferido() {
    return {QStringLiteral("SELECT"), QStringLiteral("COUNT(*) AS TOTAL_REG"),
            QStringLiteral("FROM"),   QStringLiteral("TAB_MR"),
            QStringLiteral("WHERE"),  QStringLiteral("COD_LOJA = :COD_LOJA"),
            QStringLiteral("AND"),    QStringLiteral("DTA_LANCAMENTO = :DTA_MOV"),
            QStringLiteral("AND"),    QStringLiteral("NUM_PDV = :NUM_PDV"),
            QStringLiteral("AND"),    QStringLiteral("FLG_CONFERIDO = 'S'")};
}

// ------------------------------------------------------------------ helpers

namespace {

// Prepares, binds and runs one writing statement on a connection; throws the failure.
template <typename F> void executa(DbConnection& conn, const QStringList& sql, const QVariantMap& valores, F&& falha) {
    // The handler decides what a failure does: some callers pass one that throws, others one that
    // stores the failure and lets the caller go on to its own check. Control returns normally in
    // the second case, so such callers must test the stored failure before the next step.
    // Starting, committing and rolling back the transaction are also left to the caller.
    QSqlQuery q = conn.newQuery();
    bool ok = conn.prepare(q, sql);
    if (ok) {
        // Values are bound by name, so the alphabetical order of the map has no effect on which
        // column receives what.
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            q.bindValue(it.key(), it.value());
        // Runs only after a successful prepare. The error text is then read from the same query
        // object, whichever of the two steps failed.
        ok = conn.execWrite(q);
    }
    if (!ok)
        falha(DbConnection::errorText(q.lastError()), sql.join(QLatin1Char('\n')));
}

} // namespace

// Touches just the point of sale's database, apart from the ERP transaction. On failure it returns
// false with the reason in `erro`; it logs nothing itself, so the caller chooses how to report it.
bool DailySummary::marcaLido(const QDate& dia, int loja, int pdv, QString* erro) {
    return writeTogether(
        m_ctx->frente->ZConnectFrtRtg, {ZQryUpdFrtRtgMR()},
        {{QStringLiteral(":pDATA"), dia}, {QStringLiteral(":CodLoja"), loja}, {QStringLiteral(":NUM_PDV"), pdv}}, erro);
}

// The ICMS debited for the PDV's day: the ERP items' total, or, when the items carry none, the point of
// sale's ICMS of the day's sales without the cancelled coupons. Throws on failure.
QString DailySummary::impostoDebitado(const QDate& dia, int loja, int pdv) {
    // The total is read from the ERP first because the items there are what the summary has to
    // agree with; PR_VerificaImpostoDebitadoMapa later compares against the same column.
    ClientDataset erp;
    if (!erp.open(m_ctx->gst->SQLConnGST, QryImpostoItens(),
                  {{QStringLiteral(":PDATA"), dia}, {QStringLiteral(":PPDV"), pdv}, {QStringLiteral(":PLOJA"), loja}}))
        throw DbFailure(erp.lastError(), QryImpostoItens().join(QLatin1Char('\n')));
    erp.first();
    const QString doErp = erp.asString(QStringLiteral("VAL_IMPOSTO")).trimmed();
    // The conversion to a number serves the test alone; the original text is returned, so no cents
    // are lost. "152.30" is returned as it is, while an empty text (no items) or "0.00" leads to
    // the point of sale's figure.
    if (!doErp.isEmpty() && doErp.toDouble() > 0)
        return doErp;

    ClientDataset frente;
    // The statement spells the store's placeholder in two cases; both get the store.
    if (!frente.open(m_ctx->frente->ZConnectFrtRtg, qrImpostoItens(),
                     {{QStringLiteral(":pData"), dia},
                      {QStringLiteral(":pPDV"), pdv},
                      {QStringLiteral(":pLOJA"), loja},
                      {QStringLiteral(":PLOJA"), loja}}))
        throw DbFailure(frente.lastError(), qrImpostoItens().join(QLatin1Char('\n')));
    frente.first();
    // The statement already coalesces the sum to 0, so a day without sales yields a zero tax
    // rather than an error.
    return valor(frente, QStringLiteral("VAL_IMPOSTO"));
}

// ------------------------------------------------------------------ copy from the point of sale

void DailySummary::ExecutaFrtRtgMR() {
    // Copies the summaries one by one, each in its own ERP transaction, so those already posted
    // stay when a later one fails. For each: check the PDV, collect the values, work out the tax,
    // replace the row, commit, mark the source. A source row that is not marked can be offered
    // again.
    DebugTrace& trace = m_ctx->trace;
    SyncView* view = m_ctx->view;
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    DbConnection& frente = m_ctx->frente->ZConnectFrtRtg;
    ClientDataset& CliMR = m_ctx->reader.CliMR;
    DayGates gates(m_ctx);

    trace.ModoDepuracao(QStringLiteral("3 - Mapa TipoProc "));
    const QStringList insert = MontaInsertMR();
    const QStringList selecao = ReaderSql::ZQryMR();
    trace.ModoDepuracao(QStringLiteral("5 - Mapa TipoProc SQL") + selecao.join(QLatin1Char('\n')));

    // The dataset belongs to the shared reader and may still hold an earlier result, so it is
    // closed before being opened again, and once more at the end of the pass.
    CliMR.close();
    trace.ModoDepuracao(QStringLiteral("10 - Mapa TipoProc "));
    if (!CliMR.open(frente, selecao)) {
        const QString msg = CliMR.lastError();
        CliMR.close();
        trace.ModoDepuracao(QStringLiteral("12 - Mapa TipoProc erro") + msg);
        m_ctx->log.record(CouponKey::now(), OccurrenceKind::Erro, QStringLiteral("ExecutaFrtRtgMR"),
                          QStringLiteral("Erro na abertura do dataset CliMR"), QStringLiteral("Erro: ") + msg,
                          selecao.join(QLatin1Char('\n')));
    } else {
        trace.ModoDepuracao(QStringLiteral("11 - Mapa TipoProc "));
        const int total = CliMR.recordCount();
        view->setLegendaProgresso(QStringLiteral("Mapa resumo %v de %m"));
        view->setProgresso(0, total);
        CliMR.first();
        trace.ModoDepuracao(QStringLiteral("13 - Mapa TipoProc recordcount ") + QString::number(total));

        while (!CliMR.eof()) {
            // Asked before each summary, at a point where no ERP transaction of this loop is open,
            // so an automatic closing stops the copy between two summaries and never halfway
            // through one. The callback is optional.
            if (executaFechamentoAutomatico && executaFechamentoAutomatico())
                break;
            const int loja = CliMR.asInteger(QStringLiteral("NUMERO_LOJA"));
            const int pdv = CliMR.asInteger(QStringLiteral("NUM_PDV"));
            const QDate dia = CliMR.asDate(QStringLiteral("DTA_LANCAMENTO"));
            const QDateTime diaHora = PlainDateTime::at(dia);
            QString erro;
            // A summary whose checks or writes met a lost connection is left pending, whatever they said.
            const quint64 falhasDeConexao = m_ctx->falhasDeConexao();
            // Compares the running count of connection failures with the value taken at the start
            // of this summary. If it was 4 and is now 5, the connection was lost in between, and a
            // "no" from a check or a refusal of a write says nothing about the summary itself.
            const auto conexaoIntacta = [&] { return m_ctx->falhasDeConexao() == falhasDeConexao; };

            // A false answer can mean that the PDV is not registered or that the check could not
            // be made. Only with the connection intact is the row marked as read; otherwise it is
            // passed over and stays pending.
            if (!gates.validaCadastroPDV(diaHora, loja, pdv)) {
                // Nothing of an unknown PDV is posted; its summary would stay pending for ever.
                if (conexaoIntacta())
                    marcaLido(dia, loja, pdv, &erro);
                CliMR.next();
                continue;
            }

            trace.ModoDepuracao(QStringLiteral("15 - Mapa TipoProc "));
            view->setInformacoes(QStringLiteral("%1/%2. Incluindo Mapa Resumo. ECF: %3...")
                                     .arg(CliMR.recNo(), 3, 10, QLatin1Char('0'))
                                     .arg(total, 3, 10, QLatin1Char('0'))
                                     .arg(pdv));
            view->processEvents();
            trace.ModoDepuracao(QStringLiteral("16 - Mapa TipoProc "));
            // recNo of total moves the bar: record 3 of 20 shows as "Mapa resumo 3 de 20" through
            // the %v and %m of the caption set above.
            view->setProgresso(CliMR.recNo(), total);

            // One entry for each placeholder of MontaInsertMR except the bases and the tax, which
            // are added below. Source and target names are not always equal: VAL_DESCONTO feeds
            // VAL_DESCONTOS, VAL_CANCELAMENTO feeds VAL_CANCELAMTO, and NUM_CUPOM_INICIAL feeds
            // NUM_CUP_INICIAL.
            QVariantMap valores{
                {QStringLiteral(":NUM_CRO"), 0},
                {QStringLiteral(":COD_LOJA"), loja},
                {QStringLiteral(":DTA_LANCAMENTO"), dia},
                {QStringLiteral(":NUM_PDV"), pdv},
                {QStringLiteral(":NUM_REDUCAO_Z"), 0},
                {QStringLiteral(":COD_MR"), 0},
                {QStringLiteral(":NUM_CUP_INICIAL"), CliMR.asLargeInt(QStringLiteral("NUM_CUPOM_INICIAL"))},
                {QStringLiteral(":NUM_CUP_FINAL"), CliMR.asLargeInt(QStringLiteral("NUM_CUPOM_FINAL"))},
                {QStringLiteral(":VAL_GT_INICIAL"), valor(CliMR, QStringLiteral("VAL_GT_INICIAL"))},
                {QStringLiteral(":VAL_GT_FINAL"), valor(CliMR, QStringLiteral("VAL_GT_FINAL"))},
                {QStringLiteral(":VAL_VENDA_BRUTA"), valor(CliMR, QStringLiteral("VAL_VENDA_BRUTA"))},
                {QStringLiteral(":VAL_DESCONTOS"), valor(CliMR, QStringLiteral("VAL_DESCONTO"))},
                {QStringLiteral(":VAL_CANCELAMTO"), valor(CliMR, QStringLiteral("VAL_CANCELAMENTO"))},
                {QStringLiteral(":VAL_SUBSTITUICAO"), valor(CliMR, QStringLiteral("VAL_SUBSTITUICAO"))},
                {QStringLiteral(":VAL_ISENTO"), valor(CliMR, QStringLiteral("VAL_ISENTO"))},
                {QStringLiteral(":VAL_NAO_TRIBUT"), valor(CliMR, QStringLiteral("VAL_NAO_TRIBUTADO"))}};
            for (int i = 0; i < kColunasBase; ++i)
                valores.insert(QLatin1Char(':') + baseIcms(i), valor(CliMR, baseIcms(i)));

            try {
                // Done before the ERP transaction starts, so a failure here has nothing to undo.
                // The row stays unmarked and the pass ends, since posting it without its tax would
                // leave a wrong summary that counts as done.
                valores.insert(QStringLiteral(":VAL_IMPOSTO"), impostoDebitado(dia, loja, pdv));
            } catch (const DbFailure& f) {
                m_ctx->log.recordRoutineFailure(Routine::procedure(QStringLiteral("ExecutaFrtRtgMR")),
                                                CouponKey::now(loja, pdv), QStringLiteral("Erro: ") + f.mensagem,
                                                f.sql);
                break;
            }

            // Delete and insert share one transaction: an unconferred summary is replaced as a whole,
            // and a conferred one makes the insert fail and stays as it was.
            std::optional<DbFailure> falha;
            if (!erp.startTransactionIfNone())
                falha = DbFailure(DbConnection::errorText(erp.database().lastError()));
            // Stores the failure instead of throwing it. Each following step tests `falha` first,
            // so after a failed delete neither the insert nor the commit is tried, and the first
            // failure is the one reported.
            const auto registra = [&falha](const QString& msg, const QString& sql) { falha = DbFailure(msg, sql); };
            if (!falha)
                executa(
                    erp, QryDeletaMapa(),
                    {{QStringLiteral(":pLOJA"), loja}, {QStringLiteral(":pDATA"), dia}, {QStringLiteral(":pPDV"), pdv}},
                    registra);
            if (!falha)
                executa(erp, insert, valores, registra);
            // A failed commit counts like a failed statement: the source row must not be marked
            // for a summary that the ERP did not keep.
            if (!falha && !erp.commitIfActive())
                falha = DbFailure(DbConnection::errorText(erp.database().lastError()));

            if (falha) {
                // Brings back the unconferred summary that the delete had removed, so a refused
                // replacement leaves the ERP as it was.
                erp.rollbackIfActive();
                trace.ModoDepuracao(QStringLiteral("26 - Mapa TipoProc ") + falha->mensagem);
                // The kind of refusal is recognised from the text of the database's message, and
                // that decides whether the summary is final or stays pending.
                const ErpRefusal recusa(falha->mensagem);
                const bool semControleFiscal = recusa.has(ErpRefusal::SemControleFiscal);
                const bool falhaFinal = semControleFiscal || recusa.has(ErpRefusal::PkMapaResumo);
                // A summary that stays pending and is refused again on every pass is reported once a day.
                const bool relata =
                    falhaFinal ||
                    m_avisados.firstToday(QStringLiteral("%1|%2|%3").arg(loja).arg(pdv).arg(dia.toString(Qt::ISODate)));
                if (relata && semControleFiscal)
                    m_ctx->log.record(
                        {loja, diaHora, pdv, 0}, OccurrenceKind::Aviso, QStringLiteral("CONTROLE FISCAL NÃO EXISTE..."),
                        QStringLiteral("INCLUINDO MAPA RESUMO..."),
                        QStringLiteral("Não existe controle Fiscal para a loja ") + QString::number(loja), falha->sql);
                else if (relata)
                    m_ctx->log.record({loja, diaHora, pdv, 0}, OccurrenceKind::Erro,
                                      QStringLiteral("ERRO MAPA RESUMO..."), QStringLiteral("INCLUINDO MAPA RESUMO..."),
                                      falha->classe + QStringLiteral(" Mensagem: ") + falha->mensagem, falha->sql);
                // A refusal that is final for the summary (a store without fiscal books, a conferred summary that
                // stays as it was) is not offered again: the next pass would only be refused again. Any other
                // refusal leaves the summary pending, posted once the cause is gone, and the summaries after it
                // go on; marked read, it would be lost for good. A lost connection ends the pass.
                if (!conexaoIntacta())
                    break;
                // The row is not marked on this path. For example, a refusal for a cause that can
                // be put right leaves LV untouched, and the loop goes on with the next PDV.
                if (!falhaFinal) {
                    CliMR.next();
                    continue;
                }
                // Reached only for a final refusal with the connection intact. The ERP transaction
                // is already rolled back, so this writes nothing but the mark on the point of
                // sale.
                if (!marcaLido(dia, loja, pdv, &erro))
                    m_ctx->log.record({loja, diaHora, pdv, 0}, OccurrenceKind::Erro, QStringLiteral("ERRO MAPA RESUMO"),
                                      QStringLiteral("1 - ATUALIZANDO TABELA NO SYNC..."),
                                      DbFailure::sqlClass() + QStringLiteral(" Mensagem: ") + erro,
                                      ZQryUpdFrtRtgMR().join(QLatin1Char('\n')));
                break;
            }

            // Comes after the ERP commit on purpose. If the mark fails, the summary may be offered
            // again, and the delete and insert then replace the unconferred row with the same
            // figures; marking first could lose a summary whose commit failed.
            if (!marcaLido(dia, loja, pdv, &erro))
                m_ctx->log.record({loja, diaHora, pdv, 0}, OccurrenceKind::Erro, QStringLiteral("ExecutaFrtRtgMR"),
                                  QStringLiteral("Erro ao marcar MR como processado no banco do frente"), erro,
                                  ZQryUpdFrtRtgMR().join(QLatin1Char('\n')));
            trace.ModoDepuracao(QStringLiteral("27 - Mapa TipoProc "));
            CliMR.next();
        }
    }

    // Reached from every way out of the loop and after a failed opening. It frees the shared
    // dataset, clears the status line and the bar, and ends any transaction still open on either
    // connection so that the next step starts without one.
    CliMR.close();
    view->setInformacoes(QString());
    view->setProgresso(0, 0);
    erp.rollbackIfActive();
    frente.rollbackIfActive();
}

// Marks all summaries of the store up to and including the given day, for every PDV, without
// posting anything to the ERP. It differs from marcaLido, which marks one PDV's single day after
// its row was dealt with.
bool DailySummary::MarcaProcessadoMR(const QDate& pData, int pCodLoja) {
    m_ctx->view->setInformacoes(QStringLiteral("Marcando MR como Processado no BD Frente, movimentos anterior a: ") +
                                QLocale().toString(pData, QLocale::ShortFormat));
    m_ctx->view->processEvents();

    QString erro;
    if (writeTogether(m_ctx->frente->ZConnectFrtRtg, {ZQryProcMR()},
                      {{QStringLiteral(":DataProc"), pData}, {QStringLiteral(":CodLoja"), pCodLoja}}, &erro))
        return true;
    // Unlike marcaLido, this logs its own failure; the caller receives just the result.
    m_ctx->log.recordRoutineFailure(Routine::execution(QStringLiteral("MarcaProcessadoMR")), CouponKey::now(pCodLoja),
                                    erro);
    return false;
}

// ------------------------------------------------------------------ summaries from ERP data

bool DailySummary::CriaMapaInfTavarix(const QDate& pData) {
    // Builds the absent summaries of a day for all stores from the items already in the ERP. Each
    // PDV is committed on its own; the first failure ends the run with false, and the summaries
    // created before it remain. A new call resumes with the rest, as the listing leaves out PDVs
    // that have a summary.
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    const QStringList insert = MontaInsertMR();
    // Declared outside the try so that the failure record can name the PDV in hand. They are still
    // 0 if the listing itself fails.
    int loja = 0;
    int pdv = 0;
    try {
        const QStringList listagem = qryPdvSemMapa(m_ctx->gst->BD);
        ClientDataset pdvs;
        if (!pdvs.open(erp, listagem, {{QStringLiteral(":pDATA"), pData}}))
            throw DbFailure(pdvs.lastError(), listagem.join(QLatin1Char('\n')));
        for (pdvs.first(); !pdvs.eof(); pdvs.next()) {
            loja = pdvs.asInteger(QStringLiteral("COD_LOJA"));
            pdv = pdvs.asInteger(QStringLiteral("NUM_PDV"));
            const QDate dia = pdvs.asDate(QStringLiteral("DTA_SEQ"));
            // qrInfMapa and qrInfMapaTrib use the same three placeholder names, so one key serves
            // both and they describe the same store, day and PDV.
            const QVariantMap chave{
                {QStringLiteral(":pLOJA"), loja}, {QStringLiteral(":pDATA"), dia}, {QStringLiteral(":pPDV"), pdv}};

            ClientDataset totais;
            if (!totais.open(erp, qrInfMapa(), chave))
                throw DbFailure(totais.lastError(), qrInfMapa().join(QLatin1Char('\n')));
            totais.first();
            // Figures that these queries do not supply, such as the grand totals and the
            // cancellations, are written as "0". The exempt, substitution and non-taxed amounts
            // also start at "0" and are replaced below if the day has such a group.
            QVariantMap valores{{QStringLiteral(":NUM_CRO"), 0},
                                {QStringLiteral(":COD_LOJA"), loja},
                                {QStringLiteral(":DTA_LANCAMENTO"), dia},
                                {QStringLiteral(":NUM_PDV"), pdv},
                                {QStringLiteral(":NUM_REDUCAO_Z"), 0},
                                {QStringLiteral(":COD_MR"), 0},
                                {QStringLiteral(":NUM_CUP_INICIAL"), totais.asLargeInt(QStringLiteral("MIN_CUPOM"))},
                                {QStringLiteral(":NUM_CUP_FINAL"), totais.asLargeInt(QStringLiteral("MAX_CUPOM"))},
                                {QStringLiteral(":VAL_GT_INICIAL"), QStringLiteral("0")},
                                {QStringLiteral(":VAL_GT_FINAL"), QStringLiteral("0")},
                                {QStringLiteral(":VAL_VENDA_BRUTA"), valor(totais, QStringLiteral("VAL_VENDA"))},
                                {QStringLiteral(":VAL_DESCONTOS"), valor(totais, QStringLiteral("VAL_DESCONTO"))},
                                {QStringLiteral(":VAL_CANCELAMTO"), QStringLiteral("0")},
                                {QStringLiteral(":VAL_IMPOSTO"), valor(totais, QStringLiteral("VAL_IMPOSTO"))},
                                {QStringLiteral(":VAL_SUBSTITUICAO"), QStringLiteral("0")},
                                {QStringLiteral(":VAL_ISENTO"), QStringLiteral("0")},
                                {QStringLiteral(":VAL_NAO_TRIBUT"), QStringLiteral("0")}};
            // Every base needs a value because the insert names all ten columns, while a day
            // usually has groups for just a few of them.
            for (int i = 0; i < kColunasBase; ++i)
                valores.insert(QLatin1Char(':') + baseIcms(i), QStringLiteral("0"));

            ClientDataset situacoes;
            if (!situacoes.open(erp, qrInfMapaTrib(), chave))
                throw DbFailure(situacoes.lastError(), qrInfMapaTrib().join(QLatin1Char('\n')));
            for (situacoes.first(); !situacoes.eof(); situacoes.next()) {
                const QString situacao = situacoes.asString(QStringLiteral("DES_SITUACAO_TRIB")).trimmed();
                const QString total = valor(situacoes, QStringLiteral("VAL_TOTAL_PRODUTO_FISC"));
                if (situacao == QLatin1String("T")) {
                    // For a taxed group, COD_BC_MR picks the column: "3" with a total of 150.00
                    // sets VAL_BC_ICMS_3 to 150.00. An empty code means column 0. A text such as
                    // "12" or "A" has no column and stops the creation before anything of this PDV
                    // is written.
                    const QString texto = situacoes.asString(QStringLiteral("COD_BC_MR")).trimmed();
                    // Starts as true because an empty text skips the conversion, and only toInt
                    // can set it to false.
                    bool numero = true;
                    const int coluna = texto.isEmpty() ? 0 : texto.toInt(&numero);
                    if (!numero || coluna < 0 || coluna >= kColunasBase)
                        throw DbFailure::ofClass(
                            QStringLiteral("EDatabaseError"),
                            QStringLiteral("Parâmetro 'VAL_BC_ICMS_%1' não encontrado: a tributação de "
                                           "alíquota %2 aponta uma coluna de base do Mapa Resumo que não existe.")
                                .arg(texto, situacoes.asString(QStringLiteral("VAL_ICMS"))),
                            qrInfMapaTrib().join(QLatin1Char('\n')));
                    // Replaces the "0" put in beforehand; the key exists already, since the column
                    // was checked to lie between 0 and 9.
                    valores.insert(QLatin1Char(':') + baseIcms(coluna), total);
                } else if (situacao == QLatin1String("I")) {
                    valores.insert(QStringLiteral(":VAL_ISENTO"), total);
                } else if (situacao == QLatin1String("F")) {
                    valores.insert(QStringLiteral(":VAL_SUBSTITUICAO"), total);
                } else if (situacao == QLatin1String("N")) {
                    // A situation other than T, I, F or N fills no column here, though its items
                    // still count in VAL_VENDA_BRUTA, which comes from qrInfMapa.
                    valores.insert(QStringLiteral(":VAL_NAO_TRIBUT"), total);
                }
            }

            // Opened after all the reading, so it covers the insert alone. No delete is needed as
            // in ExecutaFrtRtgMR, because the listing contains only PDVs without a summary.
            if (!erp.startTransactionIfNone())
                throw DbFailure(DbConnection::errorText(erp.database().lastError()));
            // This handler throws, so a refused insert skips the commit and the notice and goes
            // straight to the rollback below.
            executa(erp, insert, valores, [](const QString& msg, const QString& sql) { throw DbFailure(msg, sql); });
            if (!erp.commitIfActive())
                throw DbFailure(DbConnection::errorText(erp.database().lastError()));

            const QString aviso = QStringLiteral("Mapa Resumo Criado com informações do Tavarix.");
            m_ctx->log.record({loja, PlainDateTime::at(dia), pdv, 0}, OccurrenceKind::Aviso,
                              QStringLiteral("Criação de Mapa com Informações do Tavarix"), aviso, aviso);
        }
        return true;
    } catch (const DbFailure& f) {
        // Has something to undo only if the failure came after the transaction was started; a
        // failed reading arrives here as well.
        erp.rollbackIfActive();
        m_ctx->log.record(CouponKey::now(loja, pdv), OccurrenceKind::ErroSemVerificacao,
                          QStringLiteral("Criação de Mapa com Informações do Tavarix"),
                          QStringLiteral("Erro Criação de Mapa com Informações do Tavarix"),
                          QStringLiteral("Erro: ") + f.mensagem, f.sql);
        return false;
    }
}

// Brings the tax of the unconferred summaries of one store and day into line with the items, in a
// single UPDATE. True means that the statement ran and was committed, even if no row needed
// changing.
bool DailySummary::PR_VerificaImpostoDebitadoMapa(int pLoja, const QDate& pData) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    std::optional<DbFailure> falha;
    if (!erp.startTransactionIfNone())
        falha = DbFailure(DbConnection::errorText(erp.database().lastError()));
    // The failure is stored rather than thrown, so the commit is skipped and the rollback and the
    // log record are reached by the same path for all three steps.
    if (!falha)
        executa(erp, qrAjustaImpostoDebitado(), {{QStringLiteral(":PDTA"), pData}, {QStringLiteral(":PLOJA"), pLoja}},
                [&falha](const QString& msg, const QString& sql) { falha = DbFailure(msg, sql); });
    if (!falha && !erp.commitIfActive())
        falha = DbFailure(DbConnection::errorText(erp.database().lastError()));
    if (!falha)
        return true;
    erp.rollbackIfActive();
    m_ctx->log.record(CouponKey::now(pLoja), OccurrenceKind::Erro,
                      QStringLiteral("Erro na Rotina de Verificar Imposto Debitado") + falha->classe,
                      QStringLiteral("Erro na Rotina de Verificar Imposto Debitado"), falha->mensagem, falha->sql);
    return false;
}

// Deletes the summaries of a store's day, for one PDV or, with pPDV = 0, for all that have one.
// Everything is in one transaction: if the third PDV fails, the first two get their summaries
// back. True does not mean that all were deleted, since closed treasury days and conferred
// summaries are passed over without an error.
bool DailySummary::ExcluirMapa(int pLOJA, int pPDV, const QDateTime& pDATA) {
    // The deletion is an option of the screen; with it off there is nothing to do, and that counts
    // as success so that the caller can carry on.
    if (!tela.deletaMapa)
        return true;
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    const QDate dia = pDATA.date();
    try {
        if (!erp.startTransactionIfNone())
            throw DbFailure(DbConnection::errorText(erp.database().lastError()));
        QList<int> pdvs;
        if (pPDV != 0) {
            pdvs << pPDV;
        } else {
            // The PDV numbers are collected first and the deletions follow, so the list is
            // complete before rows of the same table start to disappear.
            ClientDataset comMapa;
            if (!comMapa.open(erp, QryPdvMapa(), {{QStringLiteral(":pLOJA"), pLOJA}, {QStringLiteral(":pDATA"), dia}}))
                throw DbFailure(comMapa.lastError());
            for (comMapa.first(); !comMapa.eof(); comMapa.next())
                pdvs << comMapa.asInteger(QStringLiteral("num_pdv"));
        }
        const auto lanca = [](const QString& msg, const QString& sql) { throw DbFailure(msg, sql); };
        for (int pdv : std::as_const(pdvs)) {
            const QVariantMap chave{
                {QStringLiteral(":pLOJA"), pLOJA}, {QStringLiteral(":pDATA"), dia}, {QStringLiteral(":pPDV"), pdv}};
            // Read afresh for each PDV, as the treasury closes them one by one: a closed PDV is
            // skipped and the others of the store are still handled. A PDV without a status row is
            // treated as open.
            ClientDataset status;
            if (!status.open(erp, QryStatusTesoraria(), chave))
                throw DbFailure(status.lastError());
            // A closed treasury day keeps its summary: deleting it would reopen a closed day.
            if (status.first() && status.asInteger(QStringLiteral("TIPO_STATUS")) == 5)
                continue;
            // The status is reset together with the deletion, in the same transaction, so that
            // neither change can stay without the other.
            if (tela.totalPorEcf)
                executa(erp, QryUpdateStatusTesoraria(), chave, lanca);
            executa(erp, QryDeletaMapa(), chave, lanca);
        }
        if (!erp.commitIfActive())
            throw DbFailure(DbConnection::errorText(erp.database().lastError()));
        return true;
    } catch (const DbFailure& f) {
        // The failure goes to the screen's memo, if there is one, and not to the occurrence log;
        // without a memo the false result is the caller's only sign.
        erp.rollbackIfActive();
        if (tela.memo)
            tela.memo(QStringLiteral("Data: ") + textoData(dia) + QStringLiteral(" Erro na exclusão do mapa resumo: ") +
                      f.mensagem);
        return false;
    }
}

// Answers whether the PDV's day has a conferred summary. The result is also true when the reading
// fails, so a caller that needs to tell the two apart must pass `falha`: it is empty after a
// proper answer and never empty after a failure, as a fixed text stands in when the database gives
// none.
bool DailySummary::verificaMapaConferido(const QDate& pData, int pLoja, int pPDV, QString* falha) {
    // Cleared at the start so that a text left from an earlier call is not taken for a failure of
    // this one.
    if (falha)
        falha->clear();
    ClientDataset conferido;
    if (conferido.open(m_ctx->gst->SQLConnGST, QryMRConferido(),
                       {{QStringLiteral(":COD_LOJA"), pLoja},
                        {QStringLiteral(":DTA_MOV"), pData},
                        {QStringLiteral(":NUM_PDV"), pPDV}}) &&
        conferido.first())
        return conferido.asInteger(QStringLiteral("TOTAL_REG")) > 0;
    // Reached when the query could not be opened or gave no row. The record carries today's date,
    // while the day that was asked about is in pData.
    m_ctx->log.recordRoutineFailure(Routine::function(QStringLiteral("verificaMapaConferido")),
                                    {pLoja, PlainDateTime::at(QDate::currentDate()), pPDV, 0},
                                    QStringLiteral("Erro : ") + conferido.lastError(),
                                    QryMRConferido().join(QLatin1Char('\n')));
    // A day whose summary could not be looked at may be a conferred one: nothing is re-posted on it.
    if (falha)
        *falha = conferido.lastError().isEmpty() ? QStringLiteral("Mapa Resumo não lido.") : conferido.lastError();
    return true;
}
