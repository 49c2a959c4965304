/*
 * Loads the two store lists, one from the ERP and one from the point of sale, and links the second
 * to ERP codes through the CNPJ. Each loader builds its list locally and hands it to the context
 * as its last step, so a statement that fails to prepare or run leaves the earlier list in place
 * and its error text in *erro. The loaders can run in either order, because the CNPJ lookup
 * queries the ERP table itself and not CliLoja.
 */
#include "context/Lojas.h"

#include "context/SyncContext.h"
#include "data/TDMTabFRENTE.h"
#include "data/TDMTabGST.h"
#include "util/xProcs.h"

#include <QSqlQuery>

// Padding never cuts: store 12345 keeps its five digits and only the alignment is lost.
QString LojaAtiva::descricao() const {
    return QString::number(codLojaFrente).rightJustified(4, QLatin1Char(' ')) + QStringLiteral(" - ") + desLoja;
}

QString LojaErp::descricao() const {
    return QString::number(codLoja).rightJustified(4, QLatin1Char(' ')) + QStringLiteral("  -  ") + desLoja;
}

namespace Lojas {

QStringList ZQryVerifCGC() {
    // The column order is a contract with abreCliVerifCGC, which reads by position: 0 the code, 1
    // the CNPJ, 2 the company name, 3 the trade name. The aliases play no part there.
    return {QStringLiteral("SELECT NUMERO_LOJA   as COD_LOJA"),
            QStringLiteral("     , CNPJ          as NUM_CGC"),
            QStringLiteral("     , RAZAO_SOCIAL  as DES_LOJA"),
            QStringLiteral("     , NOME_FANTASIA as DES_FANTASIA "),
            QStringLiteral("FROM   integracao.lojas_ativas"),
            QStringLiteral("ORDER "),
            QStringLiteral("    by PK_LOJA")};
}

bool abreCliLoja(SyncContext& ctx, QString* erro) {
    DbConnection& erp = ctx.gst->SQLConnGST;
    QSqlQuery QryLoja = erp.newQuery();
    // The LEFT JOIN keeps a store that has no TAB_PARAMETRO_LOJA row, and ordering by COD_LOJA
    // puts the lowest active code first in the list.
    const QStringList sql{QStringLiteral("SELECT "),
                          QStringLiteral("LOJA.COD_LOJA,"),
                          QStringLiteral("LOJA.DES_LOJA,"),
                          QStringLiteral("LOJA.NUM_CGC,"),
                          QStringLiteral("LOJA.COD_CIDADE,"),
                          QStringLiteral("LOJA.DES_SIGLA,"),
                          QStringLiteral("LOJA.MOD_ONLINE,"),
                          QStringLiteral("LOJA.NUM_PDV,"),
                          QStringLiteral("LOJA.TIPO_LOJA,"),
                          QStringLiteral("LOJA.NUM_VER_BD_R,"),
                          QStringLiteral("PARLOJA.NUM_DIA_VM,"),
                          QStringLiteral("PARLOJA.TIPO_REDE_ONLINE,"),
                          QStringLiteral("PARLOJA.TRUNCA_VAL_DEB_ICMS"),
                          QStringLiteral("FROM"),
                          QStringLiteral("TAB_LOJA LOJA LEFT JOIN TAB_PARAMETRO_LOJA PARLOJA"),
                          QStringLiteral("  ON (LOJA.COD_LOJA = PARLOJA.COD_LOJA)"),
                          QStringLiteral("WHERE"),
                          QStringLiteral(" LOJA.FLG_DESATIVADA = 'N'"),
                          QStringLiteral("ORDER"),
                          QStringLiteral("BY"),
                          QStringLiteral("LOJA.COD_LOJA")};
    if (!erp.prepare(QryLoja, sql) || !erp.exec(QryLoja)) {
        *erro = DbConnection::errorText(QryLoja.lastError());
        return false;
    }
    QList<LojaErp> lojas;
    while (QryLoja.next()) {
        LojaErp l;
        l.codLoja = QryLoja.value(0).toInt();
        l.desLoja = QryLoja.value(1).toString();
        l.numCgc = QryLoja.value(2).toString();
        l.codCidade = QryLoja.value(3).toInt();
        l.desSigla = QryLoja.value(4).toString();
        l.tipoLoja = QryLoja.value(8).toInt();
        l.truncaValDebIcms = QryLoja.value(12).toString();
        lojas << l;
    }
    ctx.CliLoja = lojas;
    return true;
}

bool abreCliVerifCGC(SyncContext& ctx, QString* erro) {
    DbConnection& frente = ctx.frente->ZConnectFrtRtg;
    QSqlQuery ZQryVerifCGC = frente.newQuery();
    // The Lojas:: prefix is needed: the local query has the same name and hides the function.
    if (!frente.prepare(ZQryVerifCGC, Lojas::ZQryVerifCGC()) || !frente.exec(ZQryVerifCGC)) {
        *erro = DbConnection::errorText(ZQryVerifCGC.lastError());
        return false;
    }
    QList<LojaAtiva> lojas;
    while (ZQryVerifCGC.next()) {
        LojaAtiva l;
        l.codLojaFrente = ZQryVerifCGC.value(0).toInt();
        l.numCgc = ZQryVerifCGC.value(1).toString();
        l.desLoja = ZQryVerifCGC.value(2).toString();
        l.desFantasia = ZQryVerifCGC.value(3).toString();
        lojas << l;
    }

    // CliVerifCGCTavarix: the ERP store with the same CNPJ; its first row's code, else 0. The point of sale's
    // CNPJ loses only its punctuation and blanks: the letters of an alphanumeric CNPJ are part of it, and its
    // digits alone would be another store's number or none.
    DbConnection& erp = ctx.gst->SQLConnGST;
    QSqlQuery QryVerifCGCTavarix = erp.newQuery();
    if (!erp.prepare(QryVerifCGCTavarix,
                     QStringList{QStringLiteral("SELECT"), QStringLiteral("TAB_LOJA.COD_LOJA,"),
                                 QStringLiteral("TAB_LOJA.NUM_CGC,"), QStringLiteral("TAB_LOJA.DES_LOJA,"),
                                 QStringLiteral("TAB_LOJA.DES_FANTASIA,"), QStringLiteral("TAB_LOJA.NUM_VER_BD_R"),
                                 QStringLiteral("FROM"), QStringLiteral("TAB_LOJA"), QStringLiteral("WHERE"),
                                 QStringLiteral("NUM_CGC = :NUM_CGC"), QStringLiteral("ORDER BY COD_LOJA")})) {
        *erro = DbConnection::errorText(QryVerifCGCTavarix.lastError());
        return false;
    }
    for (LojaAtiva& l : lojas) {
        // Only the bound value is normalised; NUM_CGC is compared as the ERP stores it. For
        // example, 12.345.678/0001-90 is looked up as 12345678000190.
        QryVerifCGCTavarix.bindValue(QStringLiteral(":NUM_CGC"), xProcs::cnpjForComparison(l.numCgc));
        // One failed lookup abandons the whole list, so no store is published with a 0 that only
        // means its lookup did not run.
        if (!erp.exec(QryVerifCGCTavarix)) {
            *erro = DbConnection::errorText(QryVerifCGCTavarix.lastError());
            return false;
        }
        // When several ERP stores share a CNPJ, the ORDER BY makes this the lowest code. The
        // lookup does not filter on FLG_DESATIVADA, so the code can belong to a store that CliLoja
        // leaves out.
        l.codLojaErp = QryVerifCGCTavarix.next() ? QryVerifCGCTavarix.value(0).toInt() : 0;
        // Ends the result set but keeps the statement prepared for the next store.
        QryVerifCGCTavarix.finish();
    }
    ctx.CliVerifCGC = lojas;
    return true;
}

} // namespace Lojas
