/*
 * Builds the SQL texts that read coupons, non-fiscal movements, items, payments, fiscal documents
 * and daily summaries from the point-of-sale database, as lists of lines with named placeholders;
 * nothing is run or bound here. The pending list gives the store, PDV, number and date that the
 * detail statements take as :pLOJA, :pPDV, :pCUPOM and :pDATA. A detail statement serves one
 * coupon as it stands, or goes through paraVariosCupons to serve several at once. That rewriting
 * works on lines, not on parsed SQL, so a condition on the key must keep a line of its own with
 * its placeholder and equals sign.
 */
#include "cycle/ReaderSql.h"

#include <algorithm>
#include <iterator>

// The statements that read the point of sale, line by line. Empty lines separate the parts of a union.
namespace ReaderSql {

// Joins four sources under one set of columns: fiscal coupons (NUM_FUNCAO 3), register openings
// (23), register closings (24) and the other non-fiscal rows (21 for REFORCO, 16 for SANGRIA, null
// for another type, as the CASE has no ELSE). UNION ALL matches columns by position, so a column
// added to one part must be added to the other three at the same place. Only the cupom part leaves
// out days after the server's current date.
QStringList ZQryCupom() {
    // One CAIXA row can appear twice: as an opening while LV is 0, and as a closing while
    // LV_FECHAMENTO is 0 and CUPOM_FECHAMENTO is above 0. With CUPOM 10, CUPOM_FECHAMENTO 55 and
    // both flags 0 it yields ABERTURA number 10 and FECHAMENTO number 55. A null LV counts as
    // pending in cupom, through Coalesce, but not in cupom_nao_fiscal, where a null compared with
    // 0 is not true. The closing ORDER BY and LIMIT apply to the whole union, not to its last
    // part.
    return {QStringLiteral("SELECT cupom.DATA        as DataProc"),
            QStringLiteral(" , cupom.CUPOM       as NroCupom"),
            QStringLiteral(" , cupom.NUMERO_LOJA as CodLoja"),
            QStringLiteral(" , cupom.PDV         as  Pdv"),
            QStringLiteral(" , Coalesce(cupom.CUPOM_CANCELADO,0) as CUPOM_CANCELADO"),
            QStringLiteral(" , cupom.TIPO_OPERACAO"),
            QStringLiteral(" , 3 NUM_FUNCAO"),
            QStringLiteral(" , Coalesce(cupom.NUM_CPF_NFX,'0') as NUM_CPF_NFX"),
            QStringLiteral(" , cupom.LV"),
            QStringLiteral("FROM   cupom"),
            QStringLiteral("WHERE  Coalesce(cupom.LV,0) = 0"),
            QStringLiteral("and    Date_Format(Cupom.DATA,'%Y/%m/%d') <= Date_Format(CURRENT_DATE,'%Y/%m/%d')"),
            QStringLiteral(""),
            QStringLiteral("UNION ALL"),
            QStringLiteral(""),
            QStringLiteral("SELECT DATA                          as DataProc"),
            QStringLiteral("   , CUPOM                         as NroCupom"),
            QStringLiteral("   , NUMERO_LOJA                   as CodLoja"),
            QStringLiteral(" , PDV                           as PDV"),
            QStringLiteral(" , 0                             as CUPOM_CANCELADO"),
            QStringLiteral("   , 'ABERTURA'                    as TIPO_OPERACAO"),
            QStringLiteral("   , 23                            as NUM_FUNCAO"),
            QStringLiteral("   , 0                             as NUM_CPF_NFX"),
            QStringLiteral(" , LV"),
            QStringLiteral("FROM   cupom_nao_fiscal"),
            QStringLiteral("WHERE  LV = 0"),
            QStringLiteral("AND    TIPO_OPERACAO = 'CAIXA'"),
            QStringLiteral(""),
            QStringLiteral("UNION ALL"),
            QStringLiteral(""),
            QStringLiteral("SELECT DATA                          as DataProc"),
            QStringLiteral("   , CUPOM_FECHAMENTO              as NroCupom"),
            QStringLiteral("   , NUMERO_LOJA                   as CodLoja"),
            QStringLiteral(" , PDV                           as PDV"),
            QStringLiteral(" , 0                             as CUPOM_CANCELADO"),
            QStringLiteral("   , 'FECHAMENTO'                  as TIPO_OPERACAO"),
            QStringLiteral("   , 24                            as NUM_FUNCAO"),
            QStringLiteral("   , 0                             as NUM_CPF_NFX"),
            QStringLiteral(" , LV_FECHAMENTO                 as LV"),
            QStringLiteral("FROM   cupom_nao_fiscal"),
            QStringLiteral("WHERE  LV_FECHAMENTO = 0"),
            QStringLiteral("AND    TIPO_OPERACAO = 'CAIXA'"),
            QStringLiteral("and    Coalesce(CUPOM_FECHAMENTO,0)  > 0"),
            QStringLiteral(""),
            QStringLiteral("UNION ALL"),
            QStringLiteral(""),
            QStringLiteral("SELECT DATA                          as DataProc"),
            QStringLiteral("   , CUPOM                         as NroCupom"),
            QStringLiteral("   , NUMERO_LOJA                   as CodLoja"),
            QStringLiteral(" , PDV                           as PDV"),
            QStringLiteral(" , 0                             as CUPOM_CANCELADO"),
            QStringLiteral("   , TIPO_OPERACAO"),
            QStringLiteral("   , (CASE"),
            QStringLiteral("    when TIPO_OPERACAO = 'REFORCO' then"),
            QStringLiteral("          21"),
            QStringLiteral("        when TIPO_OPERACAO = 'SANGRIA' then"),
            QStringLiteral("          16"),
            QStringLiteral("       end)                        as NUM_FUNCAO"),
            QStringLiteral("   , 0                             as NUM_CPF_NFX"),
            QStringLiteral(", LV"),
            QStringLiteral("FROM   cupom_nao_fiscal"),
            QStringLiteral("WHERE  LV = 0"),
            QStringLiteral("AND    TIPO_OPERACAO <> 'CAIXA'"),
            QStringLiteral("order"),
            QStringLiteral("  by Date_Format(DataProc,'%d/%m/%Y')"),
            QStringLiteral("   , CodLoja"),
            QStringLiteral("   , Pdv"),
            QStringLiteral("   , Nrocupom  LIMIT 100")};
}

// An offset of 200 skips the first 200 pending rows and reads at most the next 100. The offset
// counts the rows pending when the statement runs, so rows flagged as read since the previous page
// leave the list and move the later ones towards its start.
QStringList ZQryCupomAPartirDe() {
    QStringList sql = ZQryCupom();
    // Relies on LIMIT 100 ending the last line, which becomes "LIMIT 100 OFFSET :pDeslocamento". A
    // line added after the LIMIT in ZQryCupom would receive the OFFSET instead.
    sql.last() += QStringLiteral(" OFFSET :pDeslocamento");
    return sql;
}

// The inner SELECT formats the dates and looks up TRIBUTACAO; the outer one groups by all the
// columns it returns, which folds rows that are equal in every one of them into a single row. Two
// rows that differ only in NUM_SEQ_ITEM stay two. A new column therefore has to go into the inner
// list, the outer list and the GROUP BY.
QStringList ZQryItens() {
    // VAL_ICMS_VENDA is the value stored in the sale row. VAL_ICMS comes from the TRIBUTACAO row
    // that COD_TRIBUTACAO points to, and only when the stored value is above 0; otherwise, or when
    // no such row exists, it is 0. A sale at 14:05:09 gives TIM_HORA 14:05:09 and DES_HORA 1405.
    // Both sides of the date condition are cut to dd/mm/yyyy, so the time of day in :pDATA has no
    // effect.
    return {QStringLiteral(" SELECT  DataProc"),
            QStringLiteral("   , CodLoja"),
            QStringLiteral("   , NroCupom"),
            QStringLiteral("   , Pdv"),
            QStringLiteral("   , COD_EAN"),
            QStringLiteral("   , COD_VENDEDOR"),
            QStringLiteral("   , NUM_PEDIDO"),
            QStringLiteral("   , NUM_SEQ_ITEM"),
            QStringLiteral("   , QTD_TOTAL_PRODUTO"),
            QStringLiteral("   , VAL_BC_ICMS"),
            QStringLiteral("   , VAL_ICMS_VENDA"),
            QStringLiteral("   , VAL_ICMS"),
            QStringLiteral("   , VAL_TOTAL_PRODUTO"),
            QStringLiteral("   , VAL_VENDA_PDV"),
            QStringLiteral("   , VAL_ACRESCIMO"),
            QStringLiteral("   , VAL_DESCONTO"),
            QStringLiteral("   , TIM_HORA"),
            QStringLiteral("   , DES_HORA"),
            QStringLiteral("   , COD_TRIBUTACAO"),
            QStringLiteral(" FROM("),
            QStringLiteral(" SELECT Date_Format(DATA,'%d/%m/%Y')  as DataProc"),
            QStringLiteral("      , NUMERO_LOJA         as CodLoja"),
            QStringLiteral("      , CUPOM               as NroCupom"),
            QStringLiteral("      , PDV                 as Pdv"),
            QStringLiteral("      , COD_EAN"),
            QStringLiteral("      , COD_VENDEDOR"),
            QStringLiteral("      , NUM_PEDIDO"),
            QStringLiteral("      , NUM_SEQ_ITEM"),
            QStringLiteral("      , QTD_TOTAL_PRODUTO"),
            QStringLiteral("      , VAL_BC_ICMS"),
            QStringLiteral(", VAL_ICMS as VAL_ICMS_VENDA"),
            QStringLiteral("  , Coalesce((case"),
            QStringLiteral("        when VAL_ICMS > 0.00 then"),
            QStringLiteral("\t("),
            QStringLiteral("        SELECT VAL_ICMS"),
            QStringLiteral("     FROM   TRIBUTACAO"),
            QStringLiteral("     WHERE   PK_TRIBUTACAO = VENDA.COD_TRIBUTACAO"),
            QStringLiteral("     )"),
            QStringLiteral("     else"),
            QStringLiteral("       0.00"),
            QStringLiteral("    end"),
            QStringLiteral("),0) as VAL_ICMS"),
            QStringLiteral("      , VAL_TOTAL_PRODUTO"),
            QStringLiteral("      , VAL_VENDA_PDV"),
            QStringLiteral("      , VAL_ACRESCIMO"),
            QStringLiteral("      , VAL_DESCONTO"),
            QStringLiteral("      , Date_Format(DATA,'%T') as TIM_HORA"),
            QStringLiteral("      , Date_Format(DATA,'%H%i') as DES_HORA"),
            QStringLiteral("      , COD_TRIBUTACAO"),
            QStringLiteral(" FROM   venda"),
            QStringLiteral(" WHERE    Date_Format(DATA,'%d/%m/%Y')  =  Date_Format(:pDATA,'%d/%m/%Y')"),
            QStringLiteral(" AND    NUMERO_LOJA =:pLOJA"),
            QStringLiteral(" and    CUPOM       =:pCUPOM"),
            QStringLiteral(" and    PDV         =:pPDV"),
            QStringLiteral(" ) AS TB"),
            QStringLiteral("   GROUP BY      DataProc"),
            QStringLiteral("  , CodLoja"),
            QStringLiteral("  , NroCupom"),
            QStringLiteral("  , Pdv"),
            QStringLiteral("  , COD_EAN"),
            QStringLiteral("  , COD_VENDEDOR"),
            QStringLiteral("  , NUM_PEDIDO"),
            QStringLiteral("  , NUM_SEQ_ITEM"),
            QStringLiteral("  , QTD_TOTAL_PRODUTO"),
            QStringLiteral("  , VAL_BC_ICMS"),
            QStringLiteral("  , VAL_ICMS_VENDA"),
            QStringLiteral("  , VAL_ICMS"),
            QStringLiteral("  , VAL_TOTAL_PRODUTO"),
            QStringLiteral("  , VAL_VENDA_PDV"),
            QStringLiteral("  , VAL_ACRESCIMO"),
            QStringLiteral("  , VAL_DESCONTO"),
            QStringLiteral("  , TIM_HORA"),
            QStringLiteral("  , DES_HORA"),
            QStringLiteral("  , COD_TRIBUTACAO"),
            QStringLiteral("  ORDER BY NUM_SEQ_ITEM")};
}

// Columns without a Coalesce, such as COD_BANCO and DTA_VENCIMENTO_CHEQUE, can still come back
// null. The table's own spelling COD_INSTITUOICAO_TEF must stay inside the expression, while its
// alias gives the result the name COD_INSTITUICAO_TEF; VALOR_LIQUIDO likewise comes out as
// VAL_LIQUIDO. There is no ORDER BY, so the order of the payments is undefined unless
// paraVariosCupons is given one.
QStringList QrySelFinc() {
    return {QStringLiteral("SELECT  PK_FINANCEIRO,"),
            QStringLiteral("    COD_BANCO,"),
            QStringLiteral("    coalesce(COD_BANDEIRA_TEF,0) as COD_BANDEIRA_TEF,"),
            QStringLiteral("    COD_BARRA,"),
            QStringLiteral("    coalesce(COD_CLIENTE,0)  as COD_CLIENTE ,"),
            QStringLiteral("    Coalesce(COD_ESTABELECIMENTO_TEF,'') as COD_ESTABELECIMENTO_TEF,"),
            QStringLiteral("    COD_FINALIZADORA,"),
            QStringLiteral("    Coalesce(COD_INSTITUOICAO_TEF,'')  as COD_INSTITUICAO_TEF,"),
            QStringLiteral("    COD_OPERADOR,"),
            QStringLiteral("    COD_SUPERVISOR,"),
            QStringLiteral("    COD_TIPO,"),
            QStringLiteral("    coalesce(COD_VENDEDOR,0) as COD_VENDEDOR ,"),
            QStringLiteral("    Date_Format(DATA,'%d/%m/%Y') as DataProc,"),
            QStringLiteral("    DTA_VENCIMENTO_CHEQUE,"),
            QStringLiteral("    coalesce(NUM_BIN_TEF,0)  as NUM_BIN_TEF,"),
            QStringLiteral("    coalesce(NUM_CGC_CNPJ,0) as NUM_CGC_CNPJ,"),
            QStringLiteral("    NUM_DOCTO,"),
            QStringLiteral("    Coalesce(NUM_NSU_HOST_TEF,'') as NUM_NSU_HOST_TEF,"),
            QStringLiteral("    Coalesce(NUM_NSU_SITEF,'') as NUM_NSU_SITEF ,"),
            QStringLiteral("    NUM_PARCELA,"),
            QStringLiteral("    NUM_SEQ_FIN,"),
            QStringLiteral("    CUPOM,"),
            QStringLiteral("    NUMERO_LOJA,"),
            QStringLiteral("    PDV,"),
            QStringLiteral("    QTD_PARCELA,"),
            QStringLiteral("    TIPO_TROCO,"),
            QStringLiteral("    VALOR_LIQUIDO as VAL_LIQUIDO,"),
            QStringLiteral("    VAL_RECEBIDO,"),
            QStringLiteral("    VAL_TROCO ,"),
            QStringLiteral("    Date_Format(DATA,'%T') as DES_HORA"),
            QStringLiteral(" FROM financeiro"),
            QStringLiteral(" where CUPOM       =:pCUPOM"),
            QStringLiteral(" and    Date_Format(DATA,'%d/%m/%Y')  =  Date_Format(:pDATA,'%d/%m/%Y')"),
            QStringLiteral(" and   PDV         =:pPDV"),
            QStringLiteral(" and   NUMERO_LOJA =:pLOJA")};
}

// Returns the same column names for the same key as QrySelFinc, so the two results differ only in
// their treatment of null. Here COD_BANCO becomes 0, as do COD_VENDEDOR, NUM_BIN_TEF and
// NUM_CGC_CNPJ, while COD_CLIENTE, COD_BANDEIRA_TEF and the NSU columns can be null and the code
// that reads them has to expect it.
QStringList QryCupomFinalizadoras() {
    return {QStringLiteral("SELECT  PK_FINANCEIRO,"),
            QStringLiteral("        coalesce(COD_BANCO,0) as COD_BANCO ,"),
            QStringLiteral("        COD_BANDEIRA_TEF,"),
            QStringLiteral("        COD_BARRA,"),
            QStringLiteral("        COD_CLIENTE,"),
            QStringLiteral("        COD_ESTABELECIMENTO_TEF,"),
            QStringLiteral("        COD_FINALIZADORA,"),
            QStringLiteral("        COD_INSTITUOICAO_TEF  as COD_INSTITUICAO_TEF,"),
            QStringLiteral("        COD_OPERADOR,"),
            QStringLiteral("        COD_SUPERVISOR,"),
            QStringLiteral("        COD_TIPO,"),
            QStringLiteral("        coalesce(COD_VENDEDOR,0) as COD_VENDEDOR ,"),
            QStringLiteral("        Date_Format(DATA,'%d/%m/%Y') as DataProc,"),
            QStringLiteral("        DTA_VENCIMENTO_CHEQUE,"),
            QStringLiteral("        coalesce(NUM_BIN_TEF,0)  as NUM_BIN_TEF,"),
            QStringLiteral("        coalesce(NUM_CGC_CNPJ,0) as NUM_CGC_CNPJ,"),
            QStringLiteral("        NUM_DOCTO,"),
            QStringLiteral("        NUM_NSU_HOST_TEF,"),
            QStringLiteral("        NUM_NSU_SITEF,"),
            QStringLiteral("        NUM_PARCELA,"),
            QStringLiteral("        NUM_SEQ_FIN,"),
            QStringLiteral("        CUPOM,"),
            QStringLiteral("        NUMERO_LOJA,"),
            QStringLiteral("        PDV,"),
            QStringLiteral("        QTD_PARCELA,"),
            QStringLiteral("        TIPO_TROCO,"),
            QStringLiteral("        VALOR_LIQUIDO as VAL_LIQUIDO,"),
            QStringLiteral("        VAL_RECEBIDO,"),
            QStringLiteral("        VAL_TROCO ,"),
            QStringLiteral("        Date_Format(DATA,'%T') as DES_HORA"),
            QStringLiteral(" FROM financeiro"),
            QStringLiteral(" where CUPOM       =:pCUPOM"),
            QStringLiteral(" and   Date_Format(DATA,'%d/%m/%Y')  =  Date_Format(:pDATA,'%d/%m/%Y')"),
            QStringLiteral(" and   PDV         =:pPDV"),
            QStringLiteral(" and   NUMERO_LOJA =:pLOJA")};
}

// The key is compared outside the union because the column behind CUPOM differs by part: an
// opening exposes CUPOM, a closing exposes CUPOM_FECHAMENTO. For a register row with the numbers
// 10 and 55, asking for 10 finds the ABERTURA and asking for 55 finds the FECHAMENTO, whose
// VALOR_MOV is fixed at 0. LV is returned but not filtered on, so movements already read are found
// too.
QStringList QrySelFinc2() {
    // The closing part takes its day and hour from DATA_FECHAMENTO, the other two parts from DATA.
    // DataProc is already dd/mm/yyyy text when it leaves the union, which is why the outer
    // condition formats only :pDATA. The three inner lists must keep the same column order.
    return {QStringLiteral("SELECT PK_CUPOM_NAO_FISCAL"),
            QStringLiteral("     , COD_OPERADOR"),
            QStringLiteral("     , DATAPROC"),
            QStringLiteral("     , COD_FINALIZADORA"),
            QStringLiteral("     , LV"),
            QStringLiteral("     , CUPOM"),
            QStringLiteral("     , NUMERO_LOJA"),
            QStringLiteral("     , PDV"),
            QStringLiteral("     , TIPO_OPERACAO"),
            QStringLiteral("     , VALOR_MOV"),
            QStringLiteral("     , DES_HORA"),
            QStringLiteral("     , TIPO_OPERACAO"),
            QStringLiteral("     , NUM_FUNCAO"),
            QStringLiteral("  from   ("),
            QStringLiteral("  SELECT PK_CUPOM_NAO_FISCAL"),
            QStringLiteral("  , COD_OPERADOR"),
            QStringLiteral("  , Date_Format(DATA,'%d/%m/%Y')  as DataProc"),
            QStringLiteral("  , ENTIDADE as COD_FINALIZADORA"),
            QStringLiteral("  , LV"),
            QStringLiteral("  , CUPOM"),
            QStringLiteral("  , NUMERO_LOJA"),
            QStringLiteral("  , PDV"),
            QStringLiteral("  , VALOR_MOV"),
            QStringLiteral("  , Date_Format(DATA,'%T') as DES_HORA"),
            QStringLiteral("     , 'ABERTURA'                    as TIPO_OPERACAO"),
            QStringLiteral("     , 23                            as NUM_FUNCAO"),
            QStringLiteral("  FROM   cupom_nao_fiscal"),
            QStringLiteral("  WHERE  TIPO_OPERACAO = 'CAIXA'"),
            QStringLiteral("  UNION ALL"),
            QStringLiteral("  SELECT PK_CUPOM_NAO_FISCAL"),
            QStringLiteral("  , COD_OPERADOR"),
            QStringLiteral("  , Date_Format(DATA_FECHAMENTO,'%d/%m/%Y')  as DataProc"),
            QStringLiteral("  , ENTIDADE as COD_FINALIZADORA"),
            QStringLiteral("  , LV_FECHAMENTO as LV"),
            QStringLiteral(" , CUPOM_FECHAMENTO as CUPOM"),
            QStringLiteral("  , NUMERO_LOJA"),
            QStringLiteral("  , PDV"),
            QStringLiteral("  , 0 as VALOR_MOV"),
            QStringLiteral("  , Date_Format(DATA_FECHAMENTO,'%T') as DES_HORA"),
            QStringLiteral("     , 'FECHAMENTO'                    as TIPO_OPERACAO"),
            QStringLiteral("     , 24                            as NUM_FUNCAO"),
            QStringLiteral("  FROM   cupom_nao_fiscal"),
            QStringLiteral("  WHERE  TIPO_OPERACAO = 'CAIXA'"),
            QStringLiteral("  and    Coalesce(CUPOM_FECHAMENTO,0)  > 0"),
            QStringLiteral("  UNION ALL"),
            QStringLiteral("  SELECT PK_CUPOM_NAO_FISCAL"),
            QStringLiteral("  , COD_OPERADOR"),
            QStringLiteral("  , Date_Format(DATA,'%d/%m/%Y')  as DataProc"),
            QStringLiteral("  , ENTIDADE as COD_FINALIZADORA"),
            QStringLiteral("  , LV"),
            QStringLiteral("  , CUPOM"),
            QStringLiteral("  , NUMERO_LOJA"),
            QStringLiteral("  , PDV"),
            QStringLiteral("  , VALOR_MOV"),
            QStringLiteral("  , Date_Format(DATA,'%T') as DES_HORA"),
            QStringLiteral("     , TIPO_OPERACAO"),
            QStringLiteral("     , (CASE"),
            QStringLiteral("      when TIPO_OPERACAO = 'REFORCO' then"),
            QStringLiteral("            21"),
            QStringLiteral("          when TIPO_OPERACAO = 'SANGRIA' then"),
            QStringLiteral("            16"),
            QStringLiteral("         end)                        as NUM_FUNCAO"),
            QStringLiteral("  FROM   cupom_nao_fiscal"),
            QStringLiteral("  WHERE    TIPO_OPERACAO <> 'CAIXA'"),
            QStringLiteral("  )as tb"),
            QStringLiteral("  WHERE   CUPOM       =:pCUPOM"),
            QStringLiteral("  and   DATAPROC =  Date_Format(:pDATA,'%d/%m/%Y')"),
            QStringLiteral("  and   PDV         =:pPDV"),
            QStringLiteral("  and   NUMERO_LOJA =:pLOJA")};
}

// Rows with a null TIPO_OPERACAO are left out as well, since a null compared with <> is not true.
// ENTIDADE keeps its own name here, whereas QrySelFinc2 returns it as COD_FINALIZADORA. The
// statement ends with its own ORDER BY, so it must go to paraVariosCupons without an extra order.
QStringList QryCupomFinalizadorasNF() {
    return {QStringLiteral("SELECT PK_CUPOM_NAO_FISCAL"),
            QStringLiteral(" , COD_OPERADOR"),
            QStringLiteral(" , Date_Format(DATA,'%d/%m/%Y')  as DataProc"),
            QStringLiteral(" , DATA_FECHAMENTO"),
            QStringLiteral(" , ENTIDADE"),
            QStringLiteral(" , LV"),
            QStringLiteral(" , CUPOM"),
            QStringLiteral(" , CUPOM_FECHAMENTO"),
            QStringLiteral(" , NUMERO_LOJA"),
            QStringLiteral(" , PDV"),
            QStringLiteral(" , TIPO_OPERACAO"),
            QStringLiteral(" , VALOR_MOV"),
            QStringLiteral(" , Date_Format(DATA,'%T') as DES_HORA"),
            QStringLiteral("FROM   cupom_nao_fiscal"),
            QStringLiteral("WHERE    TIPO_OPERACAO <> 'CAIXA'"),
            QStringLiteral(" AND   CUPOM       =:pCUPOM"),
            QStringLiteral(" and   Date_Format(DATA,'%d/%m/%Y')  =  Date_Format(:pDATA,'%d/%m/%Y')"),
            QStringLiteral(" and   PDV         =:pPDV"),
            QStringLiteral(" and   NUMERO_LOJA =:pLOJA"),
            QStringLiteral("ORDER"),
            QStringLiteral("    by PK_CUPOM_NAO_FISCAL")};
}

namespace {

// The select list shared by QryCFE and QryCFEDaPagina, kept apart from the FROM so that more
// columns can be appended between the two. Its last line has no trailing comma, and an appended
// column brings a leading one. Coalesce turns a null column into empty text, but it does not
// create a row for a coupon that has no document.
QStringList colunasCfe() {
    return {QStringLiteral("    SELECT "),
            QStringLiteral("     Coalesce(cfe.PK_CFE,'') as PK_CFE"),
            QStringLiteral("    , Coalesce(Cfe.CFE,'') as CFE"),
            QStringLiteral("    , coalesce(Cfe.Chave_acesso,'') as Chave_acesso"),
            QStringLiteral("    , coalesce(Cfe.cofins,'') as COFINS"),
            QStringLiteral("    , coalesce(cfe.PIS,'') as PIS"),
            QStringLiteral("    , coalesce(Cfe.numero_SERIE_SAT,'') as numero_SERIE_SAT"),
            QStringLiteral("    , coalesce(Cfe.Status,'') as Status")};
}

// The FROM and the key conditions, one per line as paraVariosCupons needs them. Two conditions on
// one line would be split at the first equals sign and give broken SQL.
QStringList origemCfe() {
    return {QStringLiteral("    from cfe "), QStringLiteral("    WHERE cfe.cupom                        =:pCUPOM"),
            QStringLiteral("    AND   cfe.numero_loja                  =:pLOJA"),
            QStringLiteral("    AND   cfe.PDV                          =:pPDV"),
            QStringLiteral("    AND   Date_Format(Cfe.DATA,'%d/%m/%Y') = Date_Format(:pDATA,'%d/%m/%Y')")};
}

// The placeholders of one coupon's key in the detail statements.
const QString kChaves[] = {QStringLiteral(":pCUPOM"), QStringLiteral(":pLOJA"), QStringLiteral(":pPDV"),
                           QStringLiteral(":pDATA")};

} // namespace

QStringList QryCFE() {
    return colunasCfe() + origemCfe();
}

// One result holds the documents of several coupons, so the four key columns are what ties a row
// back to its coupon. A coupon without a document contributes no row; the result can therefore be
// shorter than the page and must be matched by key, not by position.
QStringList QryCFEDaPagina(int cupons) {
    QStringList sql = colunasCfe();
    // These lines contain neither a placeholder nor an equals sign, so paraVariosCupons copies
    // them unchanged. The day is formatted exactly as in the condition of origemCfe.
    sql << QStringLiteral("    , cfe.cupom as VARNO_CHAVE_CUPOM")
        << QStringLiteral("    , cfe.numero_loja as VARNO_CHAVE_LOJA")
        << QStringLiteral("    , cfe.PDV as VARNO_CHAVE_PDV")
        << QStringLiteral("    , Date_Format(Cfe.DATA,'%d/%m/%Y') as VARNO_CHAVE_DIA");
    // The order names the table's column, cfe.PK_CFE. A bare PK_CFE would mean the alias in the
    // select list, whose Coalesce with an empty text can make keys sort as text, 10 before 9.
    return paraVariosCupons(sql + origemCfe(), cupons, QStringLiteral("cfe.PK_CFE"));
}

// The second argument is the coupon's position in the list, counted from 0, not its number:
// ":pCUPOM" with 3 gives ":pCUPOM_3". Binding code should build its names here too, so that they
// agree with those paraVariosCupons writes.
QString placeholderDoCupom(const QString& placeholder, int cupom) {
    return placeholder + QLatin1Char('_') + QString::number(cupom);
}

// For two coupons the conditions of QrySelFinc become "where (CUPOM, Date_Format(DATA,'%d/%m/%Y'),
// PDV, NUMERO_LOJA) IN ((:pCUPOM_0, Date_Format(:pDATA_0,'%d/%m/%Y'), :pPDV_0, :pLOJA_0),
// (:pCUPOM_1, ...))". A row matches only when all its values equal those of one coupon, so the
// original conditions must be joined by AND. At least one coupon is required: with 0 the text
// would end in an empty IN (), which MySQL rejects.
QStringList paraVariosCupons(const QStringList& sql, int cupons, const QString& ordem) {
    QStringList resultado;
    QStringList colunas; // the compared expressions, in the order of their lines
    QStringList valores; // what each is compared with, its placeholder still one coupon's
    // Index in resultado of the line that will carry the combined condition; -1 until a key
    // condition is found.
    qsizetype primeira = -1;
    for (const QString& linha : sql) {
        const auto chave = std::find_if(std::begin(kChaves), std::end(kChaves),
                                        [&](const QString& c) { return linha.contains(c, Qt::CaseInsensitive); });
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        // A line needs both a key placeholder and an equals sign to be taken as a condition. The
        // rest is copied as it stands, so filters such as TIPO_OPERACAO <> 'CAIXA' and a closing
        // ORDER BY survive in their places.
        if (chave == std::end(kChaves) || igual < 0) {
            resultado << linha;
            continue;
        }
        // "<indent><WHERE|AND> <column> = <value>": the first such line keeps its word and its place.
        const QString antes = linha.left(igual);
        // Skips the indent and then the first word, so inicio ends just behind WHERE or AND. For "
        // AND   CUPOM       =:pCUPOM" the kept part is " AND", the column is "CUPOM" and the value
        // is ":pCUPOM".
        qsizetype inicio = 0;
        while (inicio < antes.size() && antes.at(inicio).isSpace())
            ++inicio;
        while (inicio < antes.size() && !antes.at(inicio).isSpace())
            ++inicio;
        // Only the first condition leaves its word behind; the later ones vanish from the text,
        // since their columns move into the same row comparison. In QryCupomFinalizadorasNF that
        // word is AND, because the WHERE belongs to the TIPO_OPERACAO filter above it.
        if (primeira < 0) {
            primeira = resultado.size();
            resultado << antes.left(inicio);
        }
        // colunas and valores grow together: position n of one is compared with position n of the
        // other, and the IN list depends on that pairing.
        colunas << antes.mid(inicio).trimmed();
        valores << linha.mid(igual + 1).trimmed();
    }
    // Without any key condition there is nothing to combine. The statement goes back as it came,
    // and ordem is not added either.
    if (primeira < 0)
        return sql;
    QStringList linhas;
    for (int i = 0; i < cupons; ++i) {
        QStringList desteCupom;
        // Each value is copied, because valores must keep the plain placeholders for the next
        // coupon. Replacing inside the text keeps what surrounds the placeholder:
        // Date_Format(:pDATA,'%d/%m/%Y') becomes Date_Format(:pDATA_0,'%d/%m/%Y') for the first
        // coupon. None of the four names is the beginning of another, so one replacement cannot
        // damage the next.
        for (QString v : valores) {
            for (const QString& c : kChaves)
                v.replace(c, placeholderDoCupom(c, i), Qt::CaseInsensitive);
            desteCupom << v;
        }
        linhas << QStringLiteral("(") + desteCupom.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // Written only now, after the loops, because the line needs the complete list of columns and
    // the keys of every coupon.
    resultado[primeira] += QStringLiteral(" (") + colunas.join(QStringLiteral(", ")) + QStringLiteral(") IN (") +
                           linhas.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Goes at the very end of the text, so a statement that already has an ORDER BY must be passed
    // with an empty ordem, or it would carry two.
    if (!ordem.isEmpty())
        resultado << QStringLiteral("ORDER BY ") + ordem;
    return resultado;
}

// A null LV counts as pending, as in the cupom part of ZQryCupom. There is neither a LIMIT nor a
// date condition, so one call returns the whole backlog, oldest DTA_LANCAMENTO first, then by
// store and PDV.
QStringList ZQryMR() {
    return {QStringLiteral("SELECT DTA_LANCAMENTO"),
            QStringLiteral("     , NUM_CUPOM_FINAL"),
            QStringLiteral("     , NUM_CUPOM_INICIAL"),
            QStringLiteral("     , NUM_PDV"),
            QStringLiteral("     , NUMERO_LOJA"),
            QStringLiteral("     , VAL_ALIQUOTA_0"),
            QStringLiteral("     , VAL_ALIQUOTA_1"),
            QStringLiteral("     , VAL_ALIQUOTA_2"),
            QStringLiteral("     , VAL_ALIQUOTA_3"),
            QStringLiteral("     , VAL_ALIQUOTA_4"),
            QStringLiteral("     , VAL_ALIQUOTA_5"),
            QStringLiteral("     , VAL_ALIQUOTA_6"),
            QStringLiteral("     , VAL_ALIQUOTA_7"),
            QStringLiteral("     , VAL_ALIQUOTA_8"),
            QStringLiteral("     , VAL_ALIQUOTA_9"),
            QStringLiteral("     , VAL_BC_ICMS_0"),
            QStringLiteral("     , VAL_BC_ICMS_1"),
            QStringLiteral("     , VAL_BC_ICMS_2"),
            QStringLiteral("     , VAL_BC_ICMS_3"),
            QStringLiteral("     , VAL_BC_ICMS_4"),
            QStringLiteral("     , VAL_BC_ICMS_5"),
            QStringLiteral("     , VAL_BC_ICMS_6"),
            QStringLiteral("     , VAL_BC_ICMS_7"),
            QStringLiteral("     , VAL_BC_ICMS_8"),
            QStringLiteral("     , VAL_BC_ICMS_9"),
            QStringLiteral("     , VAL_CANCELAMENTO"),
            QStringLiteral("     , VAl_DESCONTO"),
            QStringLiteral("     , VAL_GT_FINAl"),
            QStringLiteral("     , VAL_GT_INICIAL"),
            QStringLiteral("     , VAL_ISENTO"),
            QStringLiteral("     , VAL_NAO_TRIBUTADO"),
            QStringLiteral("     , VAL_SUBSTITUICAO"),
            QStringLiteral("     , VAL_VENDA_BRUTA"),
            QStringLiteral("     , LV"),
            QStringLiteral("FROM   mapa_resumo"),
            QStringLiteral("WHERE  Coalesce(LV,0) = 0"),
            QStringLiteral("ORDER"),
            QStringLiteral("    by DTA_LANCAMENTO"),
            QStringLiteral("     , NUMERO_LOJA"),
            QStringLiteral("     , NUM_PDV")};
}

// The range includes :pDE and excludes :pATE. With :pDE at 01/03 00:00 and :pATE at 03/03 00:00, a
// sale at 23:58 on 01/03 is found for a cancellation at 00:10 on 02/03. When several rows match,
// the descending order and LIMIT 1 keep the latest. The two bounds are not among the keys that
// paraVariosCupons rewrites, and the LIMIT would span all coupons, so this statement is for one
// coupon at a time.
QStringList ZQryVendaCancelada() {
    // DIA carries the day without the time, and a null LV reads as 0. Coalesce on TIPO_OPERACAO
    // keeps rows whose type is null, which a plain <> would drop.
    return {QStringLiteral("SELECT DATE(DATA) AS DIA, Coalesce(LV,0) AS LV"),
            QStringLiteral("FROM   cupom"),
            QStringLiteral("WHERE  CUPOM       = :pCUPOM"),
            QStringLiteral("AND    NUMERO_LOJA = :pLOJA"),
            QStringLiteral("AND    PDV         = :pPDV"),
            QStringLiteral("AND    DATA       >= :pDE"),
            QStringLiteral("AND    DATA        < :pATE"),
            QStringLiteral("AND    Coalesce(TIPO_OPERACAO,'') <> 'CANCELAMENTO'"),
            QStringLiteral("ORDER  BY DATA DESC"),
            QStringLiteral("LIMIT  1")};
}

} // namespace ReaderSql
