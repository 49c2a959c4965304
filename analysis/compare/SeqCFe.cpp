/*
 * Compares, for one store and one emitter over a period, the fiscal documents recorded at the
 * point of sale with those in the ERP, matching by document number and then comparing access keys.
 * alteraQueryCfeFrente must run first: it settles the store's key width in m_nfce and builds the
 * two point-of-sale texts that the searches execute. buscaEquipamentosSAT then lists emitters in
 * that width, and one of them goes to pesquisaRegistros, which builds the result rows. Rows chosen
 * from that result go to agenda, which turns them into coupons and leaves the scheduling to
 * DetalhePdv. Failures travel back as error texts, an empty one meaning success.
 */
#include "compare/SeqCFe.h"

#include "compare/AnaliseSessao.h"
#include "compare/DetalhePdv.h"
#include "compare/LojasAnalise.h"
#include "db/ColumnPositions.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// These values are compared directly with the engine code in AnaliseSessao::BDFrente, so they must
// keep their numbers. A code outside the three gets an empty list from the statement builders,
// which executa later reports as an undefined query.
enum Motor { MySql = 0, SqlServer = 2, Oracle = 3 };

// Each literal becomes one entry, and the callers join the entries with line feeds. Keeping one
// entry per line lets a later step drop a whole line. The literals are decoded as UTF-8 because
// some carry accents, such as 'Inutilização'.
QStringList linhas(std::initializer_list<const char*> texto) {
    QStringList saida;
    for (const char* l : texto)
        saida << QString::fromUtf8(l);
    return saida;
}

// The SQL Server texts are the model; Oracle only spells the substring function differently.
QStringList paraMotor(QStringList texto, int motor) {
    // The replacement is case-sensitive and includes the opening parenthesis, so new calls in the
    // shared texts must be written as uppercase SUBSTRING( to reach Oracle correctly. The list was
    // taken by value, so the caller's copy is untouched.
    if (motor == Oracle)
        for (QString& l : texto)
            l.replace(QStringLiteral("SUBSTRING("), QStringLiteral("SUBSTR("));
    return texto;
}

// The emitter's position inside the access key: 3 characters for an NFC-e store (its series), else 9.
QStringList comLargura(QStringList texto, bool nfce) {
    // For example, a key whose characters 23 to 31 are 001000012 gives 001 at width 3 and
    // 001000012 at width 9. Every occurrence changes together, in the select list, the joins and
    // the filter; one left at 3 would never equal a 9-character emitter. The pattern includes the
    // closing parenthesis, so the texts must keep the exact spelling "23,3)".
    if (!nfce)
        for (QString& l : texto)
            l.replace(QStringLiteral("23,3)"), QStringLiteral("23,9)"));
    return texto;
}

QString erroDe(const QSqlQuery& q) {
    return DbConnection::errorText(q.lastError());
}

// Common path for the statements of both databases: prepare, bind, execute. On false the reason is
// in *erro; on true *erro is left as it was, so callers start with an empty string. The pointer is
// written without a check and must not be null. The query is left before its first row, so the
// caller has to call next().
bool executa(QSqlQuery& q, const QString& texto, const QList<std::pair<QString, QVariant>>& parametros, QString* erro) {
    // Set before the statement runs, as Qt requires. The callers read each result once from start
    // to end, so the driver need not keep rows for moving backwards.
    q.setForwardOnly(true);
    // The text is empty when alteraQueryCfeFrente has not run yet, or when the configured engine
    // has no statements and none were built earlier. Stopping here gives the user a clear message
    // instead of a driver error.
    if (texto.isEmpty()) {
        *erro = QStringLiteral("Consulta da frente de caixa não definida para este banco de dados.");
        return false;
    }
    if (!q.prepare(texto)) {
        *erro = erroDe(q);
        return false;
    }
    // Names come without the colon, which is added here. Binding by name makes the order of the
    // list irrelevant and lets one value serve a placeholder that a text repeats, as the SQL
    // Server and Oracle text does with :COD_LOJA, :DTA_INI, :DTA_FIN and :NUM_SERIE_SAT.
    for (const auto& [nome, valor] : parametros)
        q.bindValue(QLatin1Char(':') + nome, valor);
    if (!q.exec()) {
        *erro = erroDe(q);
        return false;
    }
    return true;
}

// What pesquisaRegistros keeps of one ERP row: the number it is looked up by, and the key and
// record type copied into the matching result row.
struct RegistroGestao {
    int numCfe = 0;
    QString chave, tipo;
};

} // namespace

// Keeps references, not copies, so the session and the store table must outlive this object. Both
// point-of-sale texts start empty and the width starts as the 9-character one.
SeqCFe::SeqCFe(AnaliseSessao& sessao, LojasAnalise& lojas) : m_sessao(sessao), m_lojas(lojas) {}

// Returns both widths side by side, CHAVE_CFE_SAT with 9 characters and CHAVE_CFE_NFCE with 3, so
// the text does not depend on the store. buscaEquipamentosSAT picks the column. Both ends of the
// date range are included.
QStringList SeqCFe::qrNumSerieCFELinhas(int bdFrente) {
    if (bdFrente == MySql)
        return linhas({"select substring(chave_nfe,23,9) AS CHAVE_CFE_SAT,",
                       "substring(chave_nfe,23,3) AS CHAVE_CFE_NFCE", "from nfce", "where nroloja = :COD_LOJA and",
                       "DataProc between :DTA_INI and :DTA_FIN and",
                       "(substring(chave_nfe,23,9) <> '' or substring(chave_nfe,23,9) is not null)",
                       "group by substring(chave_nfe,23,9),", "substring(chave_nfe,23,3)",
                       "order by substring(chave_nfe,23,9) asc"});
    if (bdFrente != SqlServer && bdFrente != Oracle)
        return {};
    return paraMotor(linhas({"SELECT", "SUBSTRING(ZAN_M45.M45XB ,23,9) AS CHAVE_CFE_SAT,",
                             "SUBSTRING(ZAN_M45.M45XB ,23,3) AS CHAVE_CFE_NFCE", "FROM ZAN_M45",
                             "WHERE ZAN_M45.M00AF BETWEEN :DTA_INI AND :DTA_FIN AND", "ZAN_M45.M00ZA = :COD_LOJA AND",
                             "(SUBSTRING(ZAN_M45.M45XB ,23,9) <> '' OR SUBSTRING(ZAN_M45.M45XB ,23,9) IS NOT NULL)",
                             "GROUP BY", "SUBSTRING(ZAN_M45.M45XB ,23,9),", "SUBSTRING(ZAN_M45.M45XB ,23,3)",
                             "ORDER BY", "SUBSTRING(ZAN_M45.M45XB ,23,9) ASC"}),
                     bdFrente);
}

// Each engine's text must return the same column names, because pesquisaRegistros reads them by
// name. It is written at width 3 and widened by comLargura when the store is not NFC-e.
QStringList SeqCFe::qrRegSeqCFeLinhas(int bdFrente, bool nfce) {
    // The record type comes from nfce.status together with cupom.cupcancel: status 1 is a sale (0)
    // while cupcancel is 0 and a cancellation (1) otherwise, 4 and 5 give 2, and 3 gives 3.
    // Another status yields no type and so no description. The inner join leaves out documents
    // without a matching cupom row. Type 3 exists in this text alone.
    if (bdFrente == MySql)
        return comLargura(linhas({"select COD_LOJA,",
                                  "DTA_MOVIMENTO,",
                                  "NUM_PDV,",
                                  "NUM_CUPOM_FISCAL,",
                                  "NUM_SERIE_SAT,",
                                  "NUM_CFE,",
                                  "CHAVE_CFE,",
                                  "NUM_TIPO_REGISTRO,",
                                  "case when NUM_TIPO_REGISTRO = 0 then 'Venda'",
                                  "when NUM_TIPO_REGISTRO = 1 then 'Cancelamento'",
                                  "when NUM_TIPO_REGISTRO = 2 then 'Cancelamento'",
                                  "when NUM_TIPO_REGISTRO = 3 then 'Inutilização'",
                                  "end as DES_TIPO_REGISTRO,",
                                  "NUM_CUPOM_CANCELADO",
                                  "from (select distinct nfce.nroloja as COD_LOJA,",
                                  "nfce.dataproc as DTA_MOVIMENTO,",
                                  "nfce.pdv as NUM_PDV,",
                                  "nfce.nrocupom as NUM_CUPOM_FISCAL,",
                                  "substring(nfce.chave_nfe,23,3) as NUM_SERIE_SAT,",
                                  "cast(nfce.numero_nfe as char(20)) NUM_CFE,",
                                  "nfce.chave_nfe as CHAVE_CFE,",
                                  "case when nfce.status = 1 and cupom.cupcancel = 0 then 0",
                                  "when nfce.status = 1 and cupom.cupcancel <> 0 then 1",
                                  "when nfce.status in (4,5) then 2",
                                  "when nfce.status = 3 then 3",
                                  "end as NUM_TIPO_REGISTRO,",
                                  "case when cupom.tipooperacao = 12 then cupom.cupcancel",
                                  "else 0",
                                  "end as NUM_CUPOM_CANCELADO",
                                  "from nfce",
                                  "inner join cupom on (nfce.dataproc = cupom.dataproc and",
                                  "nfce.nroloja = cupom.nroloja and",
                                  "nfce.pdv = cupom.pdv and",
                                  "nfce.nrocupom = cupom.nrocupom)",
                                  "where nfce.nroloja = :COD_LOJA and",
                                  "nfce.dataproc between :DTA_INI and :DTA_FIN and",
                                  "substring(nfce.chave_nfe,23,3) = :NUM_SERIE_SAT",
                                  "order by NUM_CFE asc) REG"}),
                          nfce);
    if (bdFrente != SqlServer && bdFrente != Oracle)
        return {};
    // The first half of the UNION takes documents whose M00AE is not 147. One becomes type 1 when
    // a ZAN_M45 row with M45AE 147, at the same store, emitter and PDV, names its coupon in M45BO:
    // a row naming coupon 512 turns coupon 512 from 0 into 1. Without such a row the left join
    // gives null, the test fails and the type stays 0. The second half adds the 147 documents
    // themselves as type 2, taking number and key from M45XT and M45XR, or from TAB_EVENTOS_NFE
    // where those are null.
    QStringList t =
        linhas({"SELECT DISTINCT COD_LOJA,",
                "DTA_MOVIMENTO,",
                "NUM_PDV,",
                "NUM_CUPOM_FISCAL,",
                "SUBSTRING(CHAVE_CFE,23,3) AS NUM_SERIE_SAT,",
                "NUM_CFE,",
                "CHAVE_CFE,",
                "NUM_TIPO_REGISTRO,",
                "CASE WHEN NUM_TIPO_REGISTRO = 0 THEN 'Venda'",
                "WHEN NUM_TIPO_REGISTRO = 1 THEN 'Cancelamento'",
                "WHEN NUM_TIPO_REGISTRO = 2 THEN 'Cancelamento'",
                "END AS DES_TIPO_REGISTRO,",
                "NUM_CUPOM_CANCELADO",
                "FROM (SELECT ZAN_M00.M00AF           AS DTA_MOVIMENTO,",
                "TAB_NOTA_HEADER.CODLOJA AS COD_LOJA,",
                "TAB_NOTA_HEADER.NUMPDV  AS NUM_PDV,",
                "ZAN_M45.M00AD           AS NUM_CUPOM_FISCAL,",
                "TAB_NOTA_HEADER.NUMNOTA AS NUM_CFE,",
                "TAB_NOTA_HEADER.ID_NFE  AS CHAVE_CFE,",
                "CASE WHEN CUP_CANCELADO.NUM_CUP_CANCELADO > 0 THEN 1",
                "ELSE 0",
                "END AS NUM_TIPO_REGISTRO,",
                "0                       AS NUM_CUPOM_CANCELADO",
                "FROM TAB_NOTA_HEADER",
                "INNER JOIN ZAN_M45 ON (TAB_NOTA_HEADER.CODLOJA = ZAN_M45.M00ZA AND",
                "SUBSTRING(TAB_NOTA_HEADER.ID_NFE ,23,3) = SUBSTRING(ZAN_M45.M45XB ,23,3) AND",
                "TAB_NOTA_HEADER.NUMPDV  = ZAN_M45.M00AC AND",
                "TAB_NOTA_HEADER.NUMNOTA = ZAN_M45.M45XD)",
                "INNER JOIN ZAN_M00 ON (ZAN_M45.M00ZA = ZAN_M00.M00ZA AND",
                "ZAN_M45.M00AF = ZAN_M00.M00AF AND",
                "ZAN_M45.M00AC = ZAN_M00.M00AC AND",
                "ZAN_M45.M00AD = ZAN_M00.M00AD)",
                "LEFT JOIN (SELECT Zan_M45.M00ZA AS COD_LOJA,",
                "SUBSTRING(ZAN_M45.M45XB ,23,3) AS NUM_SERIE_SAT,",
                "Zan_M45.M00AC AS NUM_PDV,",
                "coalesce(Zan_M45.M45BO,0) AS NUM_CUP_CANCELADO",
                "FROM Zan_M45",
                "WHERE ZAN_M45.M00ZA                  = :COD_LOJA AND",
                "SUBSTRING(ZAN_M45.M45XB ,23,3) = :NUM_SERIE_SAT AND",
                "ZAN_M45.M00AF BETWEEN :DTA_INI AND :DTA_FIN AND",
                "Zan_M45.M45AE = 147) CUP_CANCELADO ON (TAB_NOTA_HEADER.CODLOJA = CUP_CANCELADO.COD_LOJA AND",
                "SUBSTRING(TAB_NOTA_HEADER.ID_NFE ,23,3) = CUP_CANCELADO.NUM_SERIE_SAT AND",
                "TAB_NOTA_HEADER.NUMPDV  = CUP_CANCELADO.NUM_PDV AND",
                "Zan_M45.M00AD = CUP_CANCELADO.NUM_CUP_CANCELADO)",
                "WHERE ZAN_M00.M00AE <> 147",
                "UNION",
                "SELECT ZAN_M45.M00AF AS DTA_MOVIMENTO,",
                "ZAN_M45.M00ZA AS COD_LOJA,",
                "ZAN_M45.M00AC AS NUM_PDV,",
                "ZAN_M45.M00AD AS NUM_CUPOM_FISCAL,",
                "CAST(",
                "(CASE",
                "WHEN (ZAN_M45.M45XT  IS NOT NULL) THEN",
                "ZAN_M45.M45XT",
                "WHEN (ZAN_M45.M45XT  IS  NULL) THEN",
                "( SELECT N.NUM_PROTOCOLO_EVTO",
                "FROM TAB_EVENTOS_NFE N INNER JOIN ZAN_M45 C ON N.ID_NFE=C.M45XB",
                "WHERE C.M00AD   = ZAN_M00.M00AD",
                "AND   C.M00AC   = ZAN_M00.M00AC",
                "AND   C.M00AF   = ZAN_M00.M00AF",
                "AND    C.M45AE   = 147)",
                "END",
                ")AS INTEGER) AS NUM_CFE ,",
                "(CASE",
                "WHEN (ZAN_M45.M45XR IS NOT NULL) THEN",
                "ZAN_M45.M45XR",
                "WHEN (ZAN_M45.M45XR IS NULL) THEN",
                "(  SELECT N.ID_EVENTO_NFE",
                "FROM TAB_EVENTOS_NFE N INNER JOIN ZAN_M45 C ON N.ID_NFE=C.M45XB",
                "WHERE C.M00AD   = ZAN_M00.M00AD",
                "AND     C.M00AC = ZAN_M00.M00AC",
                "AND     C.M00AF = ZAN_M00.M00AF",
                "AND    C.M45AE  = 147)",
                "END) AS CHAVE_CFE,",
                "2             AS NUM_TIPO_REGISTRO,",
                "COALESCE(ZAN_M45.M45BO,0) AS NUM_CUPOM_CANCELADO",
                "FROM ZAN_M45",
                "INNER JOIN ZAN_M00 ON (ZAN_M45.M00ZA = ZAN_M00.M00ZA AND",
                "ZAN_M45.M00AF = ZAN_M00.M00AF AND",
                "ZAN_M45.M00AC = ZAN_M00.M00AC AND",
                "ZAN_M45.M00AD = ZAN_M00.M00AD)",
                "WHERE ZAN_M00.M00AE = 147)",
                "AS REGISTROS",
                "WHERE COD_LOJA = :COD_LOJA AND",
                "DTA_MOVIMENTO BETWEEN :DTA_INI AND :DTA_FIN AND",
                "SUBSTRING(CHAVE_CFE,23,3) = :NUM_SERIE_SAT",
                "ORDER BY NUM_CFE ASC"});
    // Oracle takes no alias after a derived table here.
    if (bdFrente == Oracle)
        t.removeAll(QStringLiteral("AS REGISTROS"));
    // The alias removal above compares whole entries, so "AS REGISTROS" has to stay alone on its
    // line in the list. The two rewrites here touch different characters, so their order does not
    // matter.
    return comLargura(paraMotor(t, bdFrente), nfce);
}

// Three branches that do not overlap, decided by a match on date, store, PDV, number and key
// between TAB_SEQ_CUPOM and TAB_CUPOM_CANCELADO. With a match the document is type 1, whatever its
// FLG_CANCELADO. Without one, 'N' gives type 0 and 'S' gives type 2; the left join with the IS
// NULL test is what selects the unmatched. The type 1 branch joins back to TAB_SEQ_CUPOM because
// it takes the emitter from there.
QStringList SeqCFe::qrRegCFeRetLinhas() {
    return linhas({"SELECT DTA_MOVIMENTO,",
                   "COD_LOJA,",
                   "NUM_SERIE_SAT,",
                   "NUM_CFE,",
                   "CHAVE_CFE,",
                   "NUM_TIPO_REGISTRO,",
                   "CASE WHEN NUM_TIPO_REGISTRO = 0 THEN 'Venda'",
                   "WHEN NUM_TIPO_REGISTRO = 1 THEN 'Cancelamento'",
                   "WHEN NUM_TIPO_REGISTRO = 2 THEN 'Cancelamento'",
                   "END AS DES_TIPO_REGISTRO",
                   "FROM (SELECT DISTINCT TAB_SEQ_CUPOM.DTA_SEQ AS DTA_MOVIMENTO,",
                   "TAB_SEQ_CUPOM.COD_LOJA AS COD_LOJA,",
                   "TAB_SEQ_CUPOM.NUM_SERIE_SAT AS NUM_SERIE_SAT,",
                   "TAB_SEQ_CUPOM.NUM_CFE AS NUM_CFE,",
                   "TAB_SEQ_CUPOM.NUM_CHAVE_CFE AS CHAVE_CFE,",
                   "0 AS NUM_TIPO_REGISTRO",
                   "FROM TAB_SEQ_CUPOM",
                   "LEFT JOIN TAB_CUPOM_CANCELADO ON (TAB_SEQ_CUPOM.DTA_SEQ       = TAB_CUPOM_CANCELADO.DTA_SEQ  AND",
                   "TAB_SEQ_CUPOM.COD_LOJA      = TAB_CUPOM_CANCELADO.COD_LOJA AND",
                   "TAB_SEQ_CUPOM.NUM_PDV       = TAB_CUPOM_CANCELADO.NUM_PDV  AND",
                   "TAB_SEQ_CUPOM.NUM_CFE       = TAB_CUPOM_CANCELADO.NUM_CFE  AND",
                   "TAB_SEQ_CUPOM.NUM_CHAVE_CFE = TAB_CUPOM_CANCELADO.NUM_CHAVE_CFE)",
                   "WHERE TAB_SEQ_CUPOM.FLG_CANCELADO = 'N' AND",
                   "TAB_CUPOM_CANCELADO.NUM_CFE IS NULL",
                   "UNION",
                   "SELECT DISTINCT TAB_CUPOM_CANCELADO.DTA_SEQ AS DTA_MOVIMENTO,",
                   "TAB_CUPOM_CANCELADO.COD_LOJA AS COD_LOJA,",
                   "TAB_SEQ_CUPOM.NUM_SERIE_SAT AS NUM_SERIE_SAT,",
                   "TAB_CUPOM_CANCELADO.NUM_CFE AS NUM_CFE,",
                   "TAB_CUPOM_CANCELADO.NUM_CHAVE_CFE AS CHAVE_CFE,",
                   "1 AS NUM_TIPO_REGISTRO",
                   "FROM TAB_CUPOM_CANCELADO",
                   "INNER JOIN TAB_SEQ_CUPOM ON (TAB_CUPOM_CANCELADO.DTA_SEQ       = TAB_SEQ_CUPOM.DTA_SEQ  AND",
                   "TAB_CUPOM_CANCELADO.COD_LOJA      = TAB_SEQ_CUPOM.COD_LOJA AND",
                   "TAB_CUPOM_CANCELADO.NUM_PDV       = TAB_SEQ_CUPOM.NUM_PDV  AND",
                   "TAB_CUPOM_CANCELADO.NUM_CFE       = TAB_SEQ_CUPOM.NUM_CFE  AND",
                   "TAB_CUPOM_CANCELADO.NUM_CHAVE_CFE = TAB_SEQ_CUPOM.NUM_CHAVE_CFE)",
                   "UNION",
                   "SELECT DISTINCT TAB_SEQ_CUPOM.DTA_SEQ AS DTA_MOVIMENTO,",
                   "TAB_SEQ_CUPOM.COD_LOJA AS COD_LOJA,",
                   "TAB_SEQ_CUPOM.NUM_SERIE_SAT AS NUM_SERIE_SAT,",
                   "TAB_SEQ_CUPOM.NUM_CFE AS NUM_CFE,",
                   "TAB_SEQ_CUPOM.NUM_CHAVE_CFE AS CHAVE_CFE,",
                   "2 AS NUM_TIPO_REGISTRO",
                   "FROM TAB_SEQ_CUPOM",
                   "LEFT JOIN TAB_CUPOM_CANCELADO ON (TAB_SEQ_CUPOM.DTA_SEQ       = TAB_CUPOM_CANCELADO.DTA_SEQ  AND",
                   "TAB_SEQ_CUPOM.COD_LOJA      = TAB_CUPOM_CANCELADO.COD_LOJA AND",
                   "TAB_SEQ_CUPOM.NUM_PDV       = TAB_CUPOM_CANCELADO.NUM_PDV  AND",
                   "TAB_SEQ_CUPOM.NUM_CFE       = TAB_CUPOM_CANCELADO.NUM_CFE  AND",
                   "TAB_SEQ_CUPOM.NUM_CHAVE_CFE = TAB_CUPOM_CANCELADO.NUM_CHAVE_CFE)",
                   "WHERE TAB_SEQ_CUPOM.FLG_CANCELADO = 'S' AND",
                   "TAB_CUPOM_CANCELADO.NUM_CFE IS NULL) REGISTRO",
                   "WHERE DTA_MOVIMENTO BETWEEN :DTA_INI AND :DTA_FIN AND",
                   "COD_LOJA = :COD_LOJA AND",
                   "NUM_SERIE_SAT = :NUM_SERIE_SAT"});
}

QStringList SeqCFe::qrVerificaCadNFCELinhas() {
    return linhas({"SELECT COUNT(*) AS QTD_REG", "FROM TAB_PDV", "WHERE TAB_PDV.COD_LOJA = :COD_LOJA AND",
                   "TAB_PDV.FLG_NFCE = 'S'"});
}

// False means either that no PDV is flagged or that the query failed; only the error text tells
// them apart, so the caller must check it.
bool SeqCFe::verificaCadNFCE(int lojaGestao, QString* erro) {
    QSqlQuery q(m_sessao.gestao.ConexaoGestao());
    if (!executa(q, qrVerificaCadNFCELinhas().join(QLatin1Char('\n')), {{QStringLiteral("COD_LOJA"), lojaGestao}},
                 erro))
        return false;
    return q.next() && q.value(0).toInt() > 0;
}

// Call this again whenever the store or the engine changes, since the width and the texts stay in
// the object for the following searches. It takes the ERP store code, because the NFC-e flag is
// read from the ERP.
QString SeqCFe::alteraQueryCfeFrente(int lojaGestao) {
    QString erro;
    m_nfce = verificaCadNFCE(lojaGestao, &erro);
    if (!erro.isEmpty())
        return erro;
    const int motor = m_sessao.BDFrente;
    if (motor == MySql || motor == SqlServer || motor == Oracle) {
        // Only the second text depends on the store's width; the first already carries both.
        m_qrNumSerieCFE = qrNumSerieCFELinhas(motor).join(QLatin1Char('\n'));
        m_qrRegSeqCFe = qrRegSeqCFeLinhas(motor, m_nfce).join(QLatin1Char('\n'));
    }
    return {};
}

// Takes the point-of-sale store code, unlike alteraQueryCfeFrente. The list is emptied first, and
// emitters read before a failure stay in it.
QString SeqCFe::buscaEquipamentosSAT(const QDate& inicio, const QDate& fim, int lojaFrente, QStringList& emissores) {
    emissores.clear();
    QSqlQuery q(m_sessao.frente.ConexaoFrente());
    QString erro;
    if (!executa(q, m_qrNumSerieCFE,
                 {{QStringLiteral("DTA_INI"), inicio},
                  {QStringLiteral("DTA_FIN"), fim},
                  {QStringLiteral("COD_LOJA"), lojaFrente}},
                 &erro))
        return erro;
    // The column has to agree with the width used in the record text, because the emitter returned
    // here is later compared with that same substring of the key. An NFC-e store therefore yields
    // values like 001, another store 9 characters.
    ColumnPositions coluna({m_nfce ? QStringLiteral("CHAVE_CFE_NFCE") : QStringLiteral("CHAVE_CFE_SAT")});
    while (q.next()) {
        if (!coluna.locate(q, &erro))
            return erro;
        emissores << coluna.value(q, 0).toString().trimmed();
    }
    return {};
}

// The point of sale drives the result: each of its rows gives one output row, and a number found
// only in the ERP does not appear. The divergence flag compares the trimmed keys alone, so a
// different record type with equal keys does not set it.
QString SeqCFe::pesquisaRegistros(const QDate& inicio, const QDate& fim, const QString& lojaFrente,
                                  const QString& lojaGestao, const QString& emissor, QList<RegistroCFe>& saida) {
    saida.clear();
    QString erro;
    QSqlQuery frente(m_sessao.frente.ConexaoFrente());
    if (!executa(frente, m_qrRegSeqCFe,
                 {{QStringLiteral("COD_LOJA"), lojaFrente},
                  {QStringLiteral("DTA_INI"), inicio},
                  {QStringLiteral("DTA_FIN"), fim},
                  {QStringLiteral("NUM_SERIE_SAT"), emissor}},
                 &erro))
        return erro;
    // Both statements run before any row is built, so a failure in either leaves the result empty.
    // The ERP side is then read whole into memory, since each point-of-sale row searches it from
    // the start.
    QSqlQuery gestao(m_sessao.gestao.ConexaoGestao());
    if (!executa(gestao, qrRegCFeRetLinhas().join(QLatin1Char('\n')),
                 {{QStringLiteral("DTA_INI"), inicio},
                  {QStringLiteral("DTA_FIN"), fim},
                  {QStringLiteral("COD_LOJA"), lojaGestao},
                  {QStringLiteral("NUM_SERIE_SAT"), emissor}},
                 &erro))
        return erro;
    // The ERP's records are looked up by number, the first one found answering.
    QList<RegistroGestao> registrosGestao;
    ColumnPositions colunasGestao(
        {QStringLiteral("NUM_CFE"), QStringLiteral("CHAVE_CFE"), QStringLiteral("DES_TIPO_REGISTRO")});
    while (gestao.next()) {
        if (!colunasGestao.locate(gestao, &erro))
            return erro;
        registrosGestao.append({colunasGestao.value(gestao, 0).toInt(), colunasGestao.value(gestao, 1).toString(),
                                // Firebird pads the CASE texts to the longest of them.
                                colunasGestao.value(gestao, 2).toString().trimmed()});
    }
    // The enumerators are indexes into the name list that follows, so the two must keep the same
    // order. That order need not be the one in the SELECT, where NUM_CUPOM_FISCAL comes before
    // NUM_SERIE_SAT.
    enum { CodLoja, DtaMovimento, NumPdv, NumSerieSat, NumCupomFiscal, NumCfe, ChaveCfe, DesTipoRegistro, Cancelado };
    ColumnPositions colunasFrente(
        {QStringLiteral("COD_LOJA"), QStringLiteral("DTA_MOVIMENTO"), QStringLiteral("NUM_PDV"),
         QStringLiteral("NUM_SERIE_SAT"), QStringLiteral("NUM_CUPOM_FISCAL"), QStringLiteral("NUM_CFE"),
         QStringLiteral("CHAVE_CFE"), QStringLiteral("DES_TIPO_REGISTRO"), QStringLiteral("NUM_CUPOM_CANCELADO")});
    while (frente.next()) {
        if (!colunasFrente.locate(frente, &erro))
            return erro;
        const auto valor = [&](int coluna) { return colunasFrente.value(frente, coluna); };
        RegistroCFe r;
        // The row brings the point of sale's own store code; it is translated here because the
        // result, and later agenda, work with the ERP code.
        r.COD_LOJA = m_lojas.buscaLojaTavarix(valor(CodLoja).toInt());
        r.DTA_MOVIMENTO = valor(DtaMovimento).toDate();
        r.NUM_PDV = valor(NumPdv).toInt();
        r.NUM_SERIE_SAT = valor(NumSerieSat).toString();
        r.NUM_CUPOM_FISCAL = valor(NumCupomFiscal).toInt();
        // Going through trimmed text handles engines that return the number as characters, as the
        // MySQL text does with its cast to char(20). "000123 " becomes 123, which compares equal
        // to the ERP's integer and is shown as "123".
        const int numero = valor(NumCfe).toString().trimmed().toInt();
        r.NUM_CFE_FRENTE = QString::number(numero);
        r.CHAVE_FRENTE = valor(ChaveCfe).toString();
        r.TIPO_REGISTRO_FRENTE = valor(DesTipoRegistro).toString();
        r.NUM_CUPOM_CANCELADO = valor(Cancelado).toInt();
        // Number alone is enough to match, because both statements were already limited to one
        // store, emitter and period. With no match the ERP key and type stay empty.
        for (const RegistroGestao& g : registrosGestao)
            if (g.numCfe == numero) {
                r.CHAVE_TAVARIX = g.chave;
                r.TIPO_REGISTRO_TAVARIX = g.tipo;
                break;
            }
        // A number missing in the ERP has no key there, so it counts as a divergence too.
        r.FLG_DIVERGENTE = r.CHAVE_FRENTE.trimmed() != r.CHAVE_TAVARIX.trimmed();
        saida.append(r);
    }
    return {};
}

// Every row passed in is scheduled as far as this method is concerned: neither FLG_REPROCESSA nor
// FLG_DIVERGENTE is looked at, so the caller does the selecting. Date, store, PDV and coupon
// identify the sale, and the store must be the ERP code that pesquisaRegistros filled in.
QString SeqCFe::agenda(const QList<RegistroCFe>& marcadas, int* gravados) {
    QList<LinhaDetalhe> cupons;
    for (const RegistroCFe& r : marcadas) {
        LinhaDetalhe l;
        l.DATA = r.DTA_MOVIMENTO;
        l.LOJA = r.COD_LOJA;
        l.PDV = r.NUM_PDV;
        l.CUPOM = r.NUM_CUPOM_FISCAL;
        l.DELETA_FINANCEIRO = false; // a CF-e re-post never deletes the coupon's financial postings
        cupons.append(l);
    }
    // A temporary DetalhePdv on the same session does the writing, so its error text and its count
    // in gravados are passed on unchanged.
    DetalhePdv detalhe(m_sessao, m_lojas);
    return detalhe.agenda(cupons, gravados);
}
