/*
 * Takes cancelled sales back out of the ERP: one coupon together with its cancellation record, a
 * whole day of one PDV, or one coupon with its financial rows on request. Static methods supply
 * the statement texts, AcertProc adapts the procedure calls to the engine, and executa binds and
 * runs one statement on the ERP connection shared through m_ctx. Database errors travel as
 * DbFailure up to the cancelling method, which rolls back and reports them. tiraDoSintetico has to
 * run while the coupon's lines in TAB_CUPOM_PDV still exist, because it takes the amounts from
 * them.
 */
#include "posting/Cancellations.h"

#include "context/SyncContext.h"
#include "cycle/StepOutcome.h"
#include "data/TDMTabGST.h"
#include "db/ClientDataset.h"
#include "db/DbFailure.h"
#include "db/Engine.h"
#include "db/ErpRefusal.h"
#include "db/SqlPlaceholders.h"
#include "rules/CancellationRules.h"
#include "util/xProcs.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kQuebra = QStringLiteral("\r\n");

// A failed statement on the way; its class name goes into the occurrence title.
[[noreturn]] void falhaBanco(const QString& mensagem) {
    throw DbFailure(mensagem);
}

// One round replaces the first remaining occurrence; at most `rodadas` rounds.
void substituiRodadas(QString& texto, const QString& de, const QString& para, int rodadas) {
    // Each round searches from the start again, so a replacement that contained `de` would be
    // replaced once more until the rounds ran out. None of the pairs used in AcertProc does: "FROM
    // TABLE(STP", for instance, no longer contains "FROM STP".
    for (int i = 0; i < rodadas; ++i) {
        const qsizetype pos = texto.indexOf(de, 0, Qt::CaseInsensitive);
        if (pos < 0)
            return;
        texto.replace(pos, de.size(), para);
    }
}

// The first occurrence of `chave` when the character before it is not ")"; -1 otherwise.
qsizetype semParentesAntes(const QString& texto, const QString& chave) {
    // Only the first occurrence is examined. A ")" directly before it is taken as the closing
    // parenthesis already being in place, and a key at position 0 has no character before it to
    // test.
    const qsizetype pos = texto.indexOf(chave, 0, Qt::CaseInsensitive);
    if (pos < 0 || (pos > 0 && texto.at(pos - 1) == QLatin1Char(')')))
        return -1;
    return pos;
}

// Each line gets a break, the last one included, so a text built from at least one line ends in
// CRLF. AcertProc has to trim before it can look at the last real character.
QString juntaLinhas(const QStringList& linhas) {
    QString texto;
    for (const QString& linha : linhas)
        texto += linha + kQuebra;
    return texto;
}

} // namespace

Cancellations::Cancellations(SyncContext* ctx) : m_ctx(ctx), m_gates(ctx), m_tesouraria(ctx) {}

// ------------------------------------------------------------------ AcertProc

QString Cancellations::AcertProc(const QStringList& linhas, int BD) {
    QString texto = juntaLinhas(linhas);
    // Upper limit for the replacement rounds: a text of this length cannot hold more matches of
    // the longer keys. An empty list gives -1, and then no round runs at all.
    const int n = int(texto.size()) - 1;

    if (BD == Engine::SqlServer) {
        if (texto.left(5).compare(QStringLiteral("SELEC"), Qt::CaseInsensitive) == 0)
            return texto;
        // Each round changes one call, one "(" and one ")", and the first round that changes
        // nothing ends the loop. "EXECUTE PROCEDURE STP_X(:A, :B)" becomes "EXEC  STP_X :A, :B" in
        // the first round; the second finds nothing left.
        for (int i = 0; i < n; ++i) {
            const QString antes = texto;
            substituiRodadas(texto, QStringLiteral("EXECUTE PROCEDURE"), QStringLiteral("EXEC "), 1);
            substituiRodadas(texto, QStringLiteral("("), QStringLiteral(" "), 1);
            substituiRodadas(texto, QStringLiteral(")"), QString(), 1);
            if (texto == antes)
                break;
        }
        return texto;
    }

    if (BD == Engine::Oracle) {
        // Oracle runs a procedure call from an anonymous block. "EXECUTE PROCEDURE STP_X(:A)"
        // becomes "BEGIN  STP_X(:A)", a line break, then "; END;". The semicolon follows the break
        // because the joined text ends in CRLF.
        if (texto.contains(QStringLiteral("EXECU"), Qt::CaseInsensitive)) {
            substituiRodadas(texto, QStringLiteral("EXECUTE PROCEDURE"), QStringLiteral("BEGIN "), n);
            if (!texto.endsWith(QLatin1Char(';')))
                texto += QLatin1Char(';');
            texto += QStringLiteral(" END;");
        }
        // A procedure read like a table needs TABLE( ) around it in Oracle. This step opens the
        // parenthesis and the code below has to close it, before GROUP BY, before ORDER BY or at
        // the end of the text.
        substituiRodadas(texto, QStringLiteral("FROM STP"), QStringLiteral("FROM TABLE(STP"), n);
        if (texto.contains(QStringLiteral("FROM TABLE(STP"), Qt::CaseInsensitive)) {
            const bool temGroup = texto.contains(QStringLiteral("GROUP BY"), Qt::CaseInsensitive);
            const bool temOrder = texto.contains(QStringLiteral("ORDER BY"), Qt::CaseInsensitive);
            const qsizetype group = semParentesAntes(texto, QStringLiteral("GROUP BY"));
            const qsizetype order = semParentesAntes(texto, QStringLiteral("ORDER BY"));
            // GROUP BY is tried first because it stands ahead of ORDER BY in a statement; closing
            // at ORDER BY would leave the grouping inside TABLE( ). When the clause found already
            // has a ")" directly before it, no branch adds another one.
            if (group >= 0) {
                texto.insert(group, QLatin1Char(')'));
            } else if (order >= 0 && !temGroup) {
                texto.insert(order, QLatin1Char(')'));
            } else if (!temGroup && !temOrder) {
                // Without the trim the CRLF at the end would hide the last parenthesis. "SELECT A
                // FROM TABLE(STP_X(:P)" ends in a single ")" and gets a second one; a text that
                // already ends in "))" is left alone.
                texto = texto.trimmed();
                if (!texto.endsWith(QStringLiteral("))")))
                    texto += QLatin1Char(')');
            }
        }
        return texto;
    }

    // The breaks go away without a space in their place, so a statement sent through here must
    // split its lines where two tokens may touch. "STP_X( ", ":COD_LOJA" and "," join well,
    // whereas "WHERE" and "NUM_PDV" on separate lines would run together.
    substituiRodadas(texto, kQuebra, QString(), n);
    return texto;
}

// ------------------------------------------------------------------ statements

QString Cancellations::literalData(const QString& procedure, int BD, const QDate& data) {
    QString formato = QStringLiteral("M-d-yyyy");
    if (BD == Engine::Oracle) {
        if (procedure == QLatin1String("STP_LEITURA_VDA_CANC_TOTAL"))
            formato = QStringLiteral("d/MM/yyyy");
        else if (procedure == QLatin1String("STP_LEITURA_VDA_CANCELA"))
            formato = QStringLiteral("d-M-yyyy");
        else if (procedure == QLatin1String("STP_LEITURA_VDA_CANC_TOTAL_COO"))
            formato = QStringLiteral("dd/MM/yyyy");
        else
            formato = QStringLiteral("d/M/yyyy");
    }
    return QLatin1Char('\'') + data.toString(formato) + QLatin1Char('\'');
}

// Month and year without a separator, with the month always in two digits: 5 March 2024 gives
// '032024'.
QString Cancellations::literalMesAno(const QDate& data) {
    return QLatin1Char('\'') + data.toString(QStringLiteral("MMyyyy")) + QLatin1Char('\'');
}

// Store and PDV stay placeholders for executa to bind, while the two date arguments are already
// literals. The text therefore has to be rebuilt for each day.
QStringList Cancellations::sqlCancTotal(int BD, const QDate& data) {
    return {QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL( "), QStringLiteral(":COD_LOJA"),
            QStringLiteral(","), literalData(QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL"), BD, data) + QLatin1Char(','),
            literalMesAno(data) + QStringLiteral(",:NUM_PDV)")};
}

QStringList Cancellations::sqlCancTemp(int BD, const QDate& data) {
    return {QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TEMP( "), QStringLiteral(":COD_LOJA"),
            QStringLiteral(","), literalData(QStringLiteral("STP_LEITURA_VDA_CANC_TEMP"), BD, data) + QLatin1Char(','),
            QStringLiteral(":NUM_PDV)")};
}

// The SQL Server text is already an EXEC without parentheses, so AcertProc finds nothing to
// replace in it and returns it with only the line breaks added.
QStringList Cancellations::sqlCancela(int BD, const QDate& data) {
    const QString dia = literalData(QStringLiteral("STP_LEITURA_VDA_CANCELA"), BD, data) + QLatin1Char(',');
    if (BD == Engine::SqlServer)
        return {QStringLiteral("EXEC STP_LEITURA_VDA_CANCELA "), QStringLiteral(":COD_LOJA"), QStringLiteral(","), dia,
                QStringLiteral(":NUM_PDV")};
    return {QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANCELA( "), QStringLiteral(":COD_LOJA"),
            QStringLiteral(","), dia, QStringLiteral(":NUM_PDV)")};
}

// The Oracle text is already a complete BEGIN ... END; block. CancelamentoVenda therefore only
// joins its lines and keeps AcertProc for the other engines.
QStringList Cancellations::sqlDeletaFinanceiro(int BD, const QDate& data) {
    const QString dia = literalData(QStringLiteral("STP_DELETA_FINANCEIRO"), BD, data);
    if (BD == Engine::Oracle)
        return {QStringLiteral("BEGIN"), QStringLiteral("STP_DELETA_FINANCEIRO( "), QStringLiteral(":COD_LOJA"),
                QStringLiteral(","),     dia + QStringLiteral(",:NUM_PDV);"),       QStringLiteral("END;")};
    return {QStringLiteral("EXECUTE PROCEDURE STP_DELETA_FINANCEIRO( "), QStringLiteral(":COD_LOJA"),
            QStringLiteral(","), dia + QLatin1Char(','), QStringLiteral(":NUM_PDV)")};
}

QStringList Cancellations::sqlCancTotalCoo(int BD, const QDate& data) {
    QStringList sql;
    // The literal has the month first on SQL Server, as in '3-5-2024' for 5 March. This setting
    // makes the server read it that way whatever the date order of the login's language.
    if (BD == Engine::SqlServer)
        sql << QStringLiteral("SET DATEFORMAT mdy");
    sql << QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO( ") << QStringLiteral(":COD_LOJA,")
        << literalData(QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL_COO"), BD, data) + QLatin1Char(',')
        << literalMesAno(data) + QStringLiteral(",:NUM_PDV,:NUM_CUPOM)");
    return sql;
}

// The last condition spares rows with TIPO_PARCEIRO 3 and no NUM_SEQ_FIN. Those are the daily
// synthetic receivables, which gather several coupons; tiraDoSintetico lowers them by this
// coupon's share instead of deleting them.
QStringList Cancellations::sqlDeletaFluxo() {
    return {QStringLiteral("DELETE FROM TAB_FLUXO"),
            QStringLiteral("WHERE"),
            QStringLiteral("NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL"),
            QStringLiteral("AND"),
            QStringLiteral("NUM_PDV = :NUM_PDV"),
            QStringLiteral("AND"),
            QStringLiteral("DTA_EMISSAO = :DTA_EMISSAO"),
            QStringLiteral("AND"),
            QStringLiteral("FLG_LEITURA_VDA = 'S'"),
            QStringLiteral("AND"),
            QStringLiteral("COD_LOJA = :COD_LOJA"),
            QStringLiteral("AND"),
            QStringLiteral("(TIPO_PARCEIRO <> 3 OR NUM_SEQ_FIN IS NOT NULL)")};
}

// The register is called COD_CAIXA in this table and the day DTA_MOV, but the placeholders keep
// the names of the other deletes so that one value map serves them all.
QStringList Cancellations::sqlDeletaCaixaMovTemp() {
    return {QStringLiteral("DELETE FROM TAB_CAIXA_MOV_TEMP"),
            QStringLiteral("WHERE"),
            QStringLiteral("NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL"),
            QStringLiteral("AND"),
            QStringLiteral("COD_CAIXA = :NUM_PDV"),
            QStringLiteral("AND"),
            QStringLiteral("DTA_MOV = :DTA_EMISSAO"),
            QStringLiteral("AND"),
            QStringLiteral("COD_LOJA = :COD_LOJA")};
}

QStringList Cancellations::sqlDeletaCupomFinalizadora() {
    return {QStringLiteral("DELETE FROM TAB_CUPOM_FINALIZADORA"),
            QStringLiteral("WHERE"),
            QStringLiteral("NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL"),
            QStringLiteral("AND"),
            QStringLiteral("NUM_PDV = :NUM_PDV"),
            QStringLiteral("AND"),
            QStringLiteral("DTA_VENDA = :DTA_EMISSAO"),
            QStringLiteral("AND"),
            QStringLiteral("COD_LOJA = :COD_LOJA")};
}

QStringList Cancellations::sqlCancelaCupom() {
    return {QStringLiteral("EXECUTE PROCEDURE STP_CANCELA_CUPOM(:COD_LOJA, :DTA_SAIDA, :NUM_CUPOM_FISCAL, :NUM_PDV) ")};
}

QStringList Cancellations::sqlDeletaProdutoPdv() {
    return {QStringLiteral("delete from tab_produto_pdv"),
            QStringLiteral("where"),
            QStringLiteral("num_cupom_fiscal = :num_cupom_fiscal"),
            QStringLiteral("and"),
            QStringLiteral("num_pdv = :num_pdv"),
            QStringLiteral("and"),
            QStringLiteral("dta_saida = :dta_saida"),
            QStringLiteral("and"),
            QStringLiteral("cod_loja = :cod_loja")};
}

// Used only to learn whether the coupon has a sequence row; the selected value itself is not read.
QStringList Cancellations::QryVerificaSEQ_CUPOM() {
    return {QStringLiteral("select num_seq"),
            QStringLiteral("from   tab_seq_cupom"),
            QStringLiteral("where  cod_loja =:pCod_Loja"),
            QStringLiteral("and    dta_Seq  =:pDta_Seq"),
            QStringLiteral("and    num_pdv  =:pNum_pdv"),
            QStringLiteral("and    num_seq  =:pNum_seq")};
}

QStringList Cancellations::qr_update_seq_cupom_canc() {
    return {QStringLiteral("update tab_seq_cupom"),        QStringLiteral("set    FLG_CANCELADO = 'S'"),
            QStringLiteral("where  cod_loja =:pCod_Loja"), QStringLiteral("and    dta_Seq  =:pDta_Seq"),
            QStringLiteral("and    num_pdv  =:pNum_pdv"),  QStringLiteral("and    num_seq  =:pNum_seq")};
}

QStringList Cancellations::qrDadosCfeCanc() {
    return {QStringLiteral("select  num_cfe"),        QStringLiteral(",   num_chave_cfe"),
            QStringLiteral("from   tab_seq_cupom a"), QStringLiteral("where  dta_seq  =:pData"),
            QStringLiteral("and    num_pdv  =:pPDV"), QStringLiteral("and    cod_loja =:pLoja"),
            QStringLiteral("and    num_seq =:COO")};
}

// PR_MontaUpdInsertCancelado looks only at whether a row comes back, and chooses between the next
// two statements accordingly.
QStringList Cancellations::qryVerificaTabCupomCanc() {
    return {QStringLiteral("select NUM_SEQ"),
            QStringLiteral(",NUM_CFE"),
            QStringLiteral(", coalesce(num_chave_cfe,'0') as NUM_CHAVE_CFE"),
            QStringLiteral("from  tab_cupom_cancelado"),
            QStringLiteral("where  cod_loja = :pCod_Loja"),
            QStringLiteral("and    dta_Seq  = :pDta_Seq"),
            QStringLiteral("and    num_pdv  = :pNum_pdv"),
            QStringLiteral("and    num_seq  = :pNum_seq")};
}

// Has the same six placeholders as sqlInsertCancelado, so the caller can bind one map without
// knowing which of the two was chosen. A placeholder added to one needs a value in every map that
// ProcessaCancelamentoAnt builds. FLG_ESTORNO and TIPO_CUPOM are written by the insert alone; an
// update leaves them as they are.
QStringList Cancellations::sqlUpdateCancelado() {
    return {QStringLiteral("UPDATE TAB_CUPOM_CANCELADO"),    QStringLiteral("SET"),
            QStringLiteral("NUM_CHAVE_CFE =:NUM_CHAVE_CFE"), QStringLiteral(",NUM_CFE       =:NUM_CFE"),
            QStringLiteral("where  cod_loja = :COD_LOJA"),   QStringLiteral("and    dta_Seq  = :DTA_SEQ"),
            QStringLiteral("and    num_pdv  = :NUM_PDV"),    QStringLiteral("and    num_seq  = :NUM_SEQ")};
}

QStringList Cancellations::sqlInsertCancelado() {
    return {QStringLiteral("INSERT INTO TAB_CUPOM_CANCELADO ("),
            QStringLiteral("COD_LOJA,"),
            QStringLiteral("DTA_SEQ,"),
            QStringLiteral("NUM_PDV,"),
            QStringLiteral("NUM_SEQ,"),
            QStringLiteral("FLG_ESTORNO,"),
            QStringLiteral("NUM_CHAVE_CFE,"),
            QStringLiteral("NUM_CFE,"),
            QStringLiteral("TIPO_CUPOM)"),
            QStringLiteral("VALUES ("),
            QStringLiteral(":COD_LOJA,"),
            QStringLiteral(":DTA_SEQ,"),
            QStringLiteral(":NUM_PDV,"),
            QStringLiteral(":NUM_SEQ,"),
            QStringLiteral("'S' ,"),
            QStringLiteral(":NUM_CHAVE_CFE,"),
            QStringLiteral(":NUM_CFE,"),
            QStringLiteral("0)")};
}

// Shares its four placeholder names with QryDeletaTabCupomCancelado, which lets
// cancelamentoVendaCOO run both with the same key.
QStringList Cancellations::QryDeletaTabSeqCUpom() {
    return {QStringLiteral("delete"),
            QStringLiteral("from    tab_seq_cupom"),
            QStringLiteral("where  num_seq   =:PNumCupom"),
            QStringLiteral("and      num_pdv   =:pPDv"),
            QStringLiteral("and      cod_loja    =:PCod_loja"),
            QStringLiteral("and      dta_seq    =:pData")};
}

QStringList Cancellations::QryDeletaTabCupomCancelado() {
    return {QStringLiteral("delete"),
            QStringLiteral("from tab_cupom_cancelado"),
            QStringLiteral("where num_seq = :PNumCupom and"),
            QStringLiteral("num_pdv = :pPDv and"),
            QStringLiteral("cod_loja = :PCod_loja and"),
            QStringLiteral("dta_seq = :pData")};
}

QStringList Cancellations::sqlFinanceiroCupomPdv() {
    return {QStringLiteral("DELETE"),
            QStringLiteral("FROM TAB_CUPOM_PDV"),
            QStringLiteral("WHERE TAB_CUPOM_PDV.COD_LOJA = :COD_LOJA AND"),
            QStringLiteral("TAB_CUPOM_PDV.DTA_VENDA = :DTA_VENDA AND"),
            QStringLiteral("TAB_CUPOM_PDV.NUM_PDV = :NUM_PDV AND"),
            QStringLiteral("TAB_CUPOM_PDV.NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL")};
}

// Removes only receivables that nothing has touched yet: unpaid, in no bordero, not checked, with
// no NF and no motive. The first NOT EXISTS protects the whole coupon once a part of it is paid: a
// row with QTD_PARCELA 3 and FLG_QUITADO 'S' also keeps the two unpaid rows of that coupon. The
// second does the same when the coupon has a row in TAB_FLUXO_REFERENCIA. Rows with TIPO_PARCEIRO
// 3 need a NUM_SEQ_FIN, which leaves out the daily synthetic receivable.
QStringList Cancellations::sqlFinanceiroFluxo() {
    return {QStringLiteral("DELETE FROM TAB_FLUXO"),
            QStringLiteral("WHERE NUM_CUPOM_FISCAL  = :NUM_CUPOM_FISCAL AND"),
            QStringLiteral("NUM_PDV           = :NUM_PDV AND"),
            QStringLiteral("DTA_ENTRADA       = :DTA_SAIDA AND"),
            QStringLiteral("COD_LOJA          = :COD_LOJA AND"),
            QStringLiteral("FLG_LEITURA_VDA   = 'S' AND"),
            QStringLiteral("FLG_QUITADO       = 'N' AND"),
            QStringLiteral("TIPO_PARCEIRO     IN (0,3) AND"),
            QStringLiteral("(TIPO_PARCEIRO = 0 OR NUM_SEQ_FIN IS NOT NULL) AND"),
            QStringLiteral("TIPO_CONTA        = 1 AND"),
            QStringLiteral("NUM_BORDERO       = 0 AND"),
            QStringLiteral("FLG_CONFERIDO_TES = 'N' AND"),
            QStringLiteral("NUM_NF            = 0 AND"),
            QStringLiteral("FLG_ELETRONICO    = 'N' AND"),
            QStringLiteral("COD_MOTIVO        IS NULL AND"),
            QStringLiteral("NOT EXISTS(SELECT *"),
            QStringLiteral("FROM TAB_FLUXO FLX_PARC_QUITADA"),
            QStringLiteral("WHERE FLX_PARC_QUITADA.DTA_ENTRADA      = :DTA_SAIDA AND"),
            QStringLiteral("FLX_PARC_QUITADA.COD_LOJA         = :COD_LOJA AND"),
            QStringLiteral("FLX_PARC_QUITADA.NUM_PDV          = :NUM_PDV AND"),
            QStringLiteral("FLX_PARC_QUITADA.NUM_CUPOM_FISCAL = TAB_FLUXO.NUM_CUPOM_FISCAL AND"),
            QStringLiteral("FLX_PARC_QUITADA.QTD_PARCELA      > 1 AND"),
            QStringLiteral("FLX_PARC_QUITADA.FLG_QUITADO      = 'S') AND"),
            QStringLiteral("NOT EXISTS(SELECT *"),
            QStringLiteral("FROM TAB_FLUXO_REFERENCIA FLX_PARC_QUITADA_REF"),
            QStringLiteral("WHERE FLX_PARC_QUITADA_REF.DTA_ENTRADA      = :DTA_SAIDA AND"),
            QStringLiteral("FLX_PARC_QUITADA_REF.COD_LOJA         = :COD_LOJA AND"),
            QStringLiteral("FLX_PARC_QUITADA_REF.NUM_PDV          = :NUM_PDV AND"),
            QStringLiteral("FLX_PARC_QUITADA_REF.NUM_CUPOM_FISCAL = TAB_FLUXO.NUM_CUPOM_FISCAL)")};
}

// The lower-case placeholders here and in the next statement work because executa converts each
// name to upper case before it looks up the value.
QStringList Cancellations::sqlFinanceiroCaixaMovTemp() {
    return {QStringLiteral("delete from tab_caixa_mov_temp"),
            QStringLiteral("where"),
            QStringLiteral("num_cupom_fiscal = :num_cupom_fiscal"),
            QStringLiteral("and"),
            QStringLiteral("cod_caixa = :num_pdv"),
            QStringLiteral("and"),
            QStringLiteral("dta_mov = :dta_saida"),
            QStringLiteral("and"),
            QStringLiteral("cod_loja = :cod_loja")};
}

QStringList Cancellations::sqlFinanceiroCupomFinalizadora() {
    return {QStringLiteral("delete from tab_cupom_finalizadora"),
            QStringLiteral("where"),
            QStringLiteral("num_cupom_fiscal = :num_cupom_fiscal"),
            QStringLiteral("and"),
            QStringLiteral("num_pdv = :num_pdv"),
            QStringLiteral("and"),
            QStringLiteral("dta_venda = :dta_saida"),
            QStringLiteral("and"),
            QStringLiteral("cod_loja = :cod_loja")};
}

// One row for each payment line of the coupon that went to the financial side and names a method.
// tiraDoSintetico subtracts VAL_LIQUIDO of each, so two lines of the same method are taken off one
// after the other.
QStringList Cancellations::sqlLinhasSinteticas() {
    return {QStringLiteral("SELECT NUM_SEQ_FIN, COD_FINALIZADORA, VAL_LIQUIDO FROM TAB_CUPOM_PDV"),
            QStringLiteral("WHERE COD_LOJA = :COD_LOJA AND DTA_VENDA = :DTA_VENDA AND"),
            QStringLiteral("      NUM_PDV = :NUM_PDV AND NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND"),
            QStringLiteral("      FLG_FINANCEIRO = 'S' AND COD_FINALIZADORA IS NOT NULL")};
}

// No row means that the store does not post this method synthetically; tiraDoSintetico then skips
// the payment line.
QStringList Cancellations::sqlMetodoSintetico() {
    return {QStringLiteral("SELECT COD_ENTIDADE FROM TAB_ENTIDADE_LOJA"),
            QStringLiteral("WHERE COD_LOJA = :COD_LOJA AND DES_TECLA = :DES_TECLA AND FLG_SINTETICO = 'S'")};
}

namespace {
// The day's synthetic receivable of a store and method, as the synthetic posting addresses it.
QStringList chavesDoSintetico() {
    return {QStringLiteral("WHERE"),
            QStringLiteral("COD_LOJA = :CODLOJA"),
            QStringLiteral("AND TIPO_CONTA = 1"),
            QStringLiteral("AND TIPO_PARCEIRO = 3"),
            QStringLiteral("AND DTA_EMISSAO = :DTAEMISS"),
            QStringLiteral("AND COD_ENTIDADE = :CodEntidade"),
            QStringLiteral("AND FLG_LEITURA_VDA = 'S'")};
}
} // namespace

// Both totals fall by the same net amount. A receivable of 150.00 goes to 120.00 when a payment
// line of 30.00 is cancelled. The subtraction is done in the database, so no earlier reading of
// the balance is needed.
QStringList Cancellations::sqlTiraDoSintetico() {
    return QStringList{QStringLiteral("UPDATE TAB_FLUXO"), QStringLiteral("SET"),
                       QStringLiteral("VAL_PARCELA = VAL_PARCELA - :VALPAR,"),
                       QStringLiteral("VAL_TOTAL_NF = VAL_TOTAL_NF - :VALTOTAL")} +
           chavesDoSintetico();
}

// Deletes the receivable only when its value is exactly 0, meaning the cancelled line was the last
// amount in it. NUM_SEQ_FIN IS NULL keeps the delete away from rows that belong to a single
// financial sequence.
QStringList Cancellations::sqlApagaSinteticoVazio() {
    return QStringList{QStringLiteral("DELETE FROM TAB_FLUXO")} + chavesDoSintetico() +
           QStringList{QStringLiteral("AND NUM_SEQ_FIN IS NULL"), QStringLiteral("AND VAL_PARCELA = 0")};
}

// ------------------------------------------------------------------ running

void Cancellations::executa(const QString& sql, const QVariantMap& valores) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QSqlQuery query = erp.newQuery();
    if (!erp.prepare(query, sql))
        falhaBanco(DbConnection::errorText(query.lastError()));
    // The statements spell their placeholders in either case; the values are keyed in upper case.
    for (const QString& nome : SqlPlaceholders::distinct(sql)) {
        // A key missing from the map stops the statement before it runs; otherwise a misspelt name
        // in a DELETE or UPDATE would go to the server without its value. The lookup uses the
        // converted name, but the bind below needs the name exactly as the statement spells it.
        const auto it = valores.constFind(nome.mid(1).toUpper());
        if (it == valores.cend())
            falhaBanco(QStringLiteral("Parâmetro sem valor: ") + nome);
        query.bindValue(nome, it.value());
    }
    if (!erp.execWrite(query))
        falhaBanco(DbConnection::errorText(query.lastError()));
}

// Takes one coupon's payments out of the day's synthetic receivables, line by line. It opens no
// transaction itself: the caller must hold one, so that the subtraction and the deletes of the
// coupon's own rows stand or fall together. A coupon without payment lines changes nothing.
void Cancellations::tiraDoSintetico(int loja, const QDate& dia, int pdv, qint64 cupom) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    ClientDataset linhas;
    if (!linhas.open(erp, sqlLinhasSinteticas(),
                     {{QStringLiteral(":COD_LOJA"), loja},
                      {QStringLiteral(":DTA_VENDA"), dia},
                      {QStringLiteral(":NUM_PDV"), pdv},
                      {QStringLiteral(":NUM_CUPOM_FISCAL"), cupom}}))
        falhaBanco(linhas.lastError());
    for (linhas.first(); !linhas.eof(); linhas.next()) {
        // The method's key as the financial posting looks it up among the store's methods.
        const QString tecla = xProcs::strPadZeroL(linhas.asString(QStringLiteral("COD_FINALIZADORA")).trimmed(), 2);
        ClientDataset metodo;
        if (!metodo.open(erp, sqlMetodoSintetico(),
                         {{QStringLiteral(":COD_LOJA"), loja}, {QStringLiteral(":DES_TECLA"), tecla}}))
            falhaBanco(metodo.lastError());
        if (metodo.isEmpty())
            continue; // posted analytically: its receivables go with the coupon's
        // The key of the receivable, shared by the update and the delete. The entity comes from
        // the method's row, because TAB_FLUXO is addressed by COD_ENTIDADE and not by the key of
        // the payment method.
        const QVariantMap chave{{QStringLiteral("CODLOJA"), loja},
                                {QStringLiteral("DTAEMISS"), dia},
                                {QStringLiteral("CODENTIDADE"), metodo.value(QStringLiteral("COD_ENTIDADE"))}};
        QVariantMap valores = chave;
        valores.insert(QStringLiteral("VALPAR"), linhas.value(QStringLiteral("VAL_LIQUIDO")));
        valores.insert(QStringLiteral("VALTOTAL"), linhas.value(QStringLiteral("VAL_LIQUIDO")));
        // Subtract first, then delete what has come down to zero. In the reverse order the delete
        // would still see the old amount, and a receivable with value 0 would stay behind.
        executa(sqlTiraDoSintetico().join(QLatin1Char('\n')), valores);
        executa(sqlApagaSinteticoVazio().join(QLatin1Char('\n')), chave);
    }
}

void Cancellations::linhaMemo(const QString& texto) {
    // The callback is optional; without it the line is dropped.
    if (memoLogRep)
        memoLogRep(texto);
}

// Returns only the text and writes nothing; the caller executes it. Only the date of pData counts,
// so the noon that the callers pass has no effect on the search. The choice holds for the moment
// of the query, so the text should be executed soon after, in the same transaction.
QStringList Cancellations::PR_MontaUpdInsertCancelado(int pLoja, int pNumPdv, qint64 Pcoo, const QDateTime& pData) {
    ClientDataset existe;
    if (!existe.open(m_ctx->gst->SQLConnGST, qryVerificaTabCupomCanc(),
                     {{QStringLiteral(":pCod_Loja"), pLoja},
                      {QStringLiteral(":pDta_Seq"), pData.date()},
                      {QStringLiteral(":pNum_pdv"), pNumPdv},
                      {QStringLiteral(":pNum_seq"), Pcoo}}))
        falhaBanco(existe.lastError());
    return existe.isEmpty() ? sqlInsertCancelado() : sqlUpdateCancelado();
}

// Works in two transactions. The first removes the sold coupon pNumCupom and registers it as
// cancelled; the second registers the cancelling coupon and is skipped when pNumCupomCancelamento
// is 0. A failure in the second part returns false, but the first part is already committed and is
// not undone.
bool Cancellations::ProcessaCancelamentoAnt(qint64 pNumCupomCancelamento, qint64 pNumCupom, int pNumPdv, int pLoja,
                                            const QDateTime& pData, const QString& pChaveNFE, const QString& pNumeroNFE,
                                            std::optional<QDate> pDiaVenda) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    const int BD = m_ctx->gst->BD;
    const QDate diaCancelamento = pData.date();
    // A sale of 10 March cancelled on 11 March has its rows under the 10th and the cancelling
    // coupon under the 11th. Without pDiaVenda both use the date of pData.
    const QDate dia = pDiaVenda.value_or(diaCancelamento); // the sale's rows
    try {
        if (!erp.startTransactionIfNone())
            falhaBanco(DbConnection::errorText(erp.database().lastError()));
        m_ctx->trace.ModoDepuracao(QStringLiteral("4 - CANCELAMENTO COO ") + QString::number(pNumCupom));

        // The same day is entered under two names because some statements ask for DTA_EMISSAO and
        // others for DTA_SAIDA. A statement with a new placeholder needs its value here, or
        // executa throws.
        const QVariantMap cupom{{QStringLiteral("NUM_CUPOM_FISCAL"), pNumCupom},
                                {QStringLiteral("NUM_PDV"), pNumPdv},
                                {QStringLiteral("DTA_EMISSAO"), dia},
                                {QStringLiteral("DTA_SAIDA"), dia},
                                {QStringLiteral("COD_LOJA"), pLoja}};
        tiraDoSintetico(pLoja, dia, pNumPdv, pNumCupom);
        executa(sqlDeletaFluxo().join(QLatin1Char('\n')), cupom);
        executa(sqlDeletaCaixaMovTemp().join(QLatin1Char('\n')), cupom);
        executa(sqlDeletaCupomFinalizadora().join(QLatin1Char('\n')), cupom);
        // Only the procedure call goes through AcertProc. The deletes are joined with a newline
        // instead, because AcertProc could run their lines together or, on SQL Server, strip the
        // parentheses that hold the OR in sqlDeletaFluxo.
        executa(AcertProc(sqlCancelaCupom(), BD), cupom);
        executa(sqlDeletaProdutoPdv().join(QLatin1Char('\n')), cupom);

        // Two ways of naming the values meet here: executa wants upper-case keys without a colon,
        // while ClientDataset::open is given the placeholders with the colon and in the spelling
        // of the statement.
        const QVariantMap seq{{QStringLiteral("PCOD_LOJA"), pLoja},
                              {QStringLiteral("PDTA_SEQ"), dia},
                              {QStringLiteral("PNUM_PDV"), pNumPdv},
                              {QStringLiteral("PNUM_SEQ"), pNumCupom}};
        ClientDataset seqCupom;
        if (!seqCupom.open(erp, QryVerificaSEQ_CUPOM(),
                           {{QStringLiteral(":pCod_Loja"), pLoja},
                            {QStringLiteral(":pDta_Seq"), dia},
                            {QStringLiteral(":pNum_pdv"), pNumPdv},
                            {QStringLiteral(":pNum_seq"), pNumCupom}}))
            falhaBanco(seqCupom.lastError());
        if (!seqCupom.isEmpty()) {
            m_ctx->trace.ModoDepuracao(QStringLiteral("5 - CANCELAMENTO COO ") + QString::number(pNumCupom));
            executa(qr_update_seq_cupom_canc().join(QLatin1Char('\n')), seq);
        }

        // The cancelled coupon keeps the CF-e data of its own sequence row.
        const QStringList QryCancelaCupomAnt =
            PR_MontaUpdInsertCancelado(pLoja, pNumPdv, pNumCupom, QDateTime(dia, QTime(12, 0)));
        ClientDataset dadosCfe;
        if (!dadosCfe.open(erp, qrDadosCfeCanc(),
                           {{QStringLiteral(":pData"), dia},
                            {QStringLiteral(":pPDV"), pNumPdv},
                            {QStringLiteral(":pLoja"), pLoja},
                            {QStringLiteral(":COO"), pNumCupom}}))
            falhaBanco(dadosCfe.lastError());
        // These values stay when the coupon has no sequence row, so the cancellation is registered
        // even without CF-e data. All six placeholders of the insert and of the update have to be
        // present, since either text may have been chosen above.
        QVariantMap cancelado{{QStringLiteral("NUM_SEQ"), pNumCupom},
                              {QStringLiteral("NUM_PDV"), pNumPdv},
                              {QStringLiteral("DTA_SEQ"), dia},
                              {QStringLiteral("COD_LOJA"), pLoja},
                              {QStringLiteral("NUM_CHAVE_CFE"), QStringLiteral("")},
                              {QStringLiteral("NUM_CFE"), 0}};
        if (!dadosCfe.isEmpty()) {
            cancelado[QStringLiteral("NUM_CHAVE_CFE")] =
                CancellationRules::digitosDaChave(dadosCfe.asString(QStringLiteral("num_chave_cfe")));
            cancelado[QStringLiteral("NUM_CFE")] = dadosCfe.asLargeInt(QStringLiteral("num_cfe"));
        }
        executa(QryCancelaCupomAnt.join(QLatin1Char('\n')), cancelado);
        // From here on the cancelled sale is permanent; the rollback in the catch below can undo
        // only the second part.
        if (!erp.commitIfActive())
            falhaBanco(DbConnection::errorText(erp.database().lastError()));

        m_ctx->trace.ModoDepuracao(QStringLiteral("9 -  pNumCupomCancelamento ") +
                                   QString::number(pNumCupomCancelamento));
        if (pNumCupomCancelamento != 0) {
            if (!erp.startTransactionIfNone())
                falhaBanco(DbConnection::errorText(erp.database().lastError()));
            m_ctx->trace.ModoDepuracao(QStringLiteral("11 -  pNumCupomCancelamento ") +
                                       QString::number(pNumCupomCancelamento));
            const QStringList sql = PR_MontaUpdInsertCancelado(pLoja, pNumPdv, pNumCupomCancelamento,
                                                               QDateTime(diaCancelamento, QTime(12, 0)));
            // Checked before the value is used, because an empty optional must not be dereferenced
            // in the map below. The exception takes the same way as a database error: the open
            // transaction is rolled back, and its class name ends up in the title of the log
            // entry.
            const std::optional<qint64> numCfe = CancellationRules::numeroDoCfe(pNumeroNFE);
            if (!numCfe)
                throw DbFailure::ofClass(QStringLiteral("EConvertError"),
                                         QStringLiteral("'%1' não é um número de CF-e válido").arg(pNumeroNFE));
            m_ctx->trace.ModoDepuracao(QStringLiteral("12 -  pNumCupomCancelamento ") +
                                       QString::number(pNumCupomCancelamento));
            executa(sql.join(QLatin1Char('\n')),
                    QVariantMap{{QStringLiteral("NUM_SEQ"), pNumCupomCancelamento},
                                {QStringLiteral("NUM_PDV"), pNumPdv},
                                {QStringLiteral("DTA_SEQ"), diaCancelamento},
                                {QStringLiteral("COD_LOJA"), pLoja},
                                {QStringLiteral("NUM_CHAVE_CFE"), CancellationRules::digitosDaChave(pChaveNFE)},
                                {QStringLiteral("NUM_CFE"), *numCfe}});
            if (!erp.commitIfActive())
                falhaBanco(DbConnection::errorText(erp.database().lastError()));
            m_ctx->trace.ModoDepuracao(QStringLiteral("13 -  pNumCupomCancelamento ") +
                                       QString::number(pNumCupomCancelamento));
        }
    } catch (const DbFailure& f) {
        // The rollback comes before the error is examined, so both ways out of this block leave no
        // open work of this method on the shared connection.
        erp.rollbackIfActive();
        m_ctx->trace.ModoDepuracao(QStringLiteral("7 - CANCELAMENTO COO ") + QString::number(pNumCupom) +
                                   QStringLiteral(" erro ") + f.mensagem);
        // The coupon is already in the register of cancelled coupons: nothing is lost.
        if (ErpRefusal(f.mensagem).has(ErpRefusal::PkCupomCancelado)) {
            erp.acceptRefusal();
            return true;
        }
        m_ctx->log.record(CouponKey::now(0, 0), OccurrenceKind::Erro, QStringLiteral("ERRO Cancela Cupom") + f.classe,
                          QStringLiteral("ProcessaCancelamentoAnt "), f.mensagem);
        return false;
    }
    return true;
}

// Cancels the sales of a whole day on one PDV. pError comes back true when the work was done and
// false when it failed, so read it as a success flag. The explanation goes only to the memo
// through linhaMemo; this method writes nothing to the occurrence log.
void Cancellations::CancelamentoVenda(const QString& PDV, bool& pError, const QDateTime& pData, int pCodLoja) {
    pError = true;
    const QDate dia = pData.date();
    const QString cabecalho = QStringLiteral("Data: ") + QLocale().toString(dia, QStringLiteral("dd/MM/yyyy")) +
                              QStringLiteral(" PDV: ") + PDV;

    // The PDV arrives as typed text. When it cannot be read as a number, the method leaves before
    // any statement runs, so there is nothing to roll back.
    const std::optional<int> pdvDigitado = CancellationRules::pdvDigitado(PDV);
    if (!pdvDigitado) {
        pError = false;
        linhaMemo(QStringLiteral("Data: ") + QLocale().toString(dia, QStringLiteral("dd/MM/yyyy")) +
                  QStringLiteral("PDV: ") + PDV +
                  QStringLiteral(", Erro no cancelamento de venda no retaguarda: PDV inválido"));
        return;
    }

    // Only a warning: the cancellation goes on. With the last inventory on 10 March, a
    // cancellation for 9 March adds this line and one for 10 March does not.
    if (dia < m_gates.DataUltimaInventario(pCodLoja).date())
        linhaMemo(cabecalho + QStringLiteral(", Existem itens que foram inventariados depois desta data. A Exclusão "
                                             "da Venda irá ESTORNAR o estoque desses itens!"));

    DbConnection& erp = m_ctx->gst->SQLConnGST;
    const int BD = m_ctx->gst->BD;
    // Store and PDV are enough for all four calls, because the day is already written into their
    // texts as a literal.
    const QVariantMap valores{{QStringLiteral("COD_LOJA"), pCodLoja}, {QStringLiteral("NUM_PDV"), *pdvDigitado}};
    try {
        if (!erp.startTransactionIfNone())
            falhaBanco(DbConnection::errorText(erp.database().lastError()));
        executa(AcertProc(sqlCancTotal(BD, dia), BD), valores);
        executa(AcertProc(sqlCancTemp(BD, dia), BD), valores);
        executa(AcertProc(sqlCancela(BD, dia), BD), valores);
        // The financial call runs inside the same transaction as the three before it, so its
        // failure also rolls those back.
        if (Flg_DeletaFinanc) {
            const QStringList sql = sqlDeletaFinanceiro(BD, dia);
            // On Oracle the text is already a finished block, so joining its lines is enough. For
            // 5 March 2024 it reads BEGIN, STP_DELETA_FINANCEIRO( :COD_LOJA ,
            // '5/3/2024',:NUM_PDV); and END; spread over several lines.
            executa(BD == Engine::Oracle ? juntaLinhas(sql) : AcertProc(sql, BD), valores);
        }
        if (!erp.commitIfActive())
            falhaBanco(DbConnection::errorText(erp.database().lastError()));
    } catch (const DbFailure& f) {
        erp.rollbackIfActive();
        pError = false;
        linhaMemo(QStringLiteral("Data: ") + QLocale().toString(dia, QStringLiteral("dd/MM/yyyy")) +
                  QStringLiteral("PDV: ") + PDV + QStringLiteral(", Erro no cancelamento de venda no retaguarda: ") +
                  f.mensagem);
    }
}

// Removes a single coupon: the procedure call first, then the product, sequence and cancellation
// rows. It returns nothing, and a failure is visible only in the trace and in what
// rollBackAndRecord records for this store, day, PDV and coupon.
void Cancellations::cancelamentoVendaCOO(const QDateTime& pData, int pLoja, int pPDV, qint64 pCupom,
                                         bool pDeletaFinanceiro) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    const int BD = m_ctx->gst->BD;
    const QDate dia = pData.date();
    try {
        m_ctx->trace.ModoDepuracao(QStringLiteral("cancelamentoVendaCOO - Estorna o Estoque"));
        executa(AcertProc(sqlCancTotalCoo(BD, dia), BD), {{QStringLiteral("COD_LOJA"), pLoja},
                                                          {QStringLiteral("NUM_PDV"), pPDV},
                                                          {QStringLiteral("NUM_CUPOM"), pCupom}});

        if (!erp.startTransactionIfNone())
            falhaBanco(DbConnection::errorText(erp.database().lastError()));
        m_ctx->trace.ModoDepuracao(QStringLiteral("cancelamentoVendaCOO - Deleta o Cupom Fiscal da TAB_PRODUTO_PDV"));
        executa(sqlDeletaProdutoPdv().join(QLatin1Char('\n')), {{QStringLiteral("NUM_CUPOM_FISCAL"), pCupom},
                                                                {QStringLiteral("NUM_PDV"), pPDV},
                                                                {QStringLiteral("DTA_SAIDA"), dia},
                                                                {QStringLiteral("COD_LOJA"), pLoja}});
        m_ctx->trace.ModoDepuracao(QStringLiteral("cancelamentoVendaCOO - Deleta o Cupom Fiscal da TAB_SEQ_CUPOM"));
        // The keys are the placeholder names of the two deletes in upper case and without the
        // colon: ":PNumCupom" becomes PNUMCUPOM and ":pPDv" becomes PPDV.
        const QVariantMap chave{{QStringLiteral("PNUMCUPOM"), pCupom},
                                {QStringLiteral("PPDV"), pPDV},
                                {QStringLiteral("PCOD_LOJA"), pLoja},
                                {QStringLiteral("PDATA"), dia}};
        executa(QryDeletaTabSeqCUpom().join(QLatin1Char('\n')), chave);
        executa(QryDeletaTabCupomCancelado().join(QLatin1Char('\n')), chave);
        if (!erp.commitIfActive())
            falhaBanco(DbConnection::errorText(erp.database().lastError()));
    } catch (const DbFailure& f) {
        m_ctx->trace.ModoDepuracao(QStringLiteral("cancelamentoVendaCOO - Erro: ") + f.mensagem);
        // The return after this matters: without it the financial rows would be deleted although
        // the sale itself is still in place.
        rollBackAndRecord(*m_ctx, Routine::procedure(QStringLiteral("cancelamentoVendaCOO")),
                          {pLoja, pData, pPDV, pCupom}, f.mensagem);
        return;
    }
    m_ctx->trace.ModoDepuracao(QStringLiteral("cancelamentoVendaCOO - Deleta financeiro"));
    // The financial part runs after the commit above and handles its own errors. If it fails, the
    // sale stays removed and only the financial rows remain.
    if (pDeletaFinanceiro)
        cancelamentoFinanceiroCOO(pData, pLoja, pPDV, pCupom);
}

// Removes the financial rows of one coupon in a transaction of its own. When the treasury of that
// store, PDV and day is already checked, it returns without changing or recording anything beyond
// the trace line.
void Cancellations::cancelamentoFinanceiroCOO(const QDateTime& pData, int pLoja, int pPDV, qint64 pCupom) {
    m_ctx->trace.ModoDepuracao(QStringLiteral(
        "cancelamentoFinanceiroCOO - Deleta o financeiro somente se a tesouraria não estiver conferida."));
    if (m_tesouraria.verificaTesourariaConferida(pLoja, pPDV, pData))
        return;

    DbConnection& erp = m_ctx->gst->SQLConnGST;
    const QDate dia = pData.date();
    // The sale's day appears as DTA_VENDA for TAB_CUPOM_PDV and as DTA_SAIDA for the other three
    // deletes; one map covers all four because executa ignores the names a statement does not use.
    const QVariantMap valores{{QStringLiteral("NUM_CUPOM_FISCAL"), pCupom},
                              {QStringLiteral("NUM_PDV"), pPDV},
                              {QStringLiteral("COD_LOJA"), pLoja},
                              {QStringLiteral("DTA_VENDA"), dia},
                              {QStringLiteral("DTA_SAIDA"), dia}};
    try {
        if (!erp.startTransactionIfNone())
            falhaBanco(DbConnection::errorText(erp.database().lastError()));
        // Has to come before the delete of TAB_CUPOM_PDV. With those lines gone it would find no
        // payments, and the day's synthetic receivable would keep the amount of a coupon that no
        // longer exists.
        tiraDoSintetico(pLoja, dia, pPDV, pCupom);
        m_ctx->trace.ModoDepuracao(QStringLiteral("cancelamentoFinanceiroCOO - Delete TAB_CUPOM_PDV"));
        executa(sqlFinanceiroCupomPdv().join(QLatin1Char('\n')), valores);
        m_ctx->trace.ModoDepuracao(QStringLiteral("cancelamentoFinanceiroCOO - Deleta TAB_FLUXO"));
        executa(sqlFinanceiroFluxo().join(QLatin1Char('\n')), valores);
        m_ctx->trace.ModoDepuracao(QStringLiteral("cancelamentoFinanceiroCOO - Deleta TAB_CAIXA_MOV_TEMP"));
        executa(sqlFinanceiroCaixaMovTemp().join(QLatin1Char('\n')), valores);
        m_ctx->trace.ModoDepuracao(QStringLiteral("cancelamentoFinanceiroCOO - Deleta TAB_CUPOM_FINALIZADORA"));
        executa(sqlFinanceiroCupomFinalizadora().join(QLatin1Char('\n')), valores);
        if (!erp.commitIfActive())
            falhaBanco(DbConnection::errorText(erp.database().lastError()));
    } catch (const DbFailure& f) {
        m_ctx->trace.ModoDepuracao(QStringLiteral("cancelamentoFinanceiroCOO - Erro ") + f.mensagem);
        // The rollback also restores the amounts taken from the synthetic receivable, so a failed
        // attempt leaves the coupon's payment lines and that total in agreement.
        rollBackAndRecord(*m_ctx, Routine::procedure(QStringLiteral("cancelamentoFinanceiroCOO")),
                          {pLoja, pData, pPDV, pCupom}, f.mensagem);
    }
}
