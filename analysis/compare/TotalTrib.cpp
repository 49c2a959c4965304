/*
 * Fills four result lists for one point of sale, store and day: one from the ERP connection, then
 * three from the point-of-sale connection. pesquisa empties the lists, then passes each statement
 * through abre, which prepares, binds and executes it, and copies the rows into the matching list.
 * The ERP text is built here, while the other three come from the session's catalogue. The
 * connections belong to the session, so it must outlive this object and be connected before a
 * search.
 */
#include "compare/TotalTrib.h"

#include "compare/AnaliseSessao.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Opens one statement with the three parameters of the screen. The point-of-sale texts name them in
// upper case on every engine; binding only the names the text holds keeps the drivers quiet.
bool abre(QSqlQuery& q, const QString& texto, const QDate& dia, int loja, int pdv, QString* erro) {
    q.setForwardOnly(true);
    // An empty catalogue text is reported as such, before the driver can answer with a less
    // helpful error of its own.
    if (texto.isEmpty()) {
        *erro = QStringLiteral("Consulta da frente de caixa não definida para este banco de dados.");
        return false;
    }
    if (!q.prepare(texto)) {
        *erro = DbConnection::errorText(q.lastError());
        return false;
    }
    // Binding has to follow prepare, which discards earlier values. The ERP text and the catalogue
    // texts must therefore keep these exact names.
    q.bindValue(QStringLiteral(":PDATA"), dia);
    q.bindValue(QStringLiteral(":PLOJA"), loja);
    q.bindValue(QStringLiteral(":PPDV"), pdv);
    if (!q.exec()) {
        *erro = DbConnection::errorText(q.lastError());
        return false;
    }
    return true;
}

} // namespace

TotalTrib::TotalTrib(AnaliseSessao& sessao) : m_sessao(sessao) {}

// Rows are grouped by rate as well as by situation, so exempt items stored with two rates give two
// 'Isento' rows. The inner join leaves out items whose taxation code has no row in TAB_TRIBUTACAO,
// and cancelled coupons and lines without a positive quantity and value are filtered out.
QStringList TotalTrib::qrTotTribLinhas() {
    return {
        QStringLiteral("SELECT CASE WHEN TAB_PRODUTO_PDV.DES_SITUACAO_TRIB = 'F' THEN 'Substituição'"),
        QStringLiteral("WHEN TAB_PRODUTO_PDV.DES_SITUACAO_TRIB = 'I' THEN 'Isento'"),
        QStringLiteral("WHEN TAB_PRODUTO_PDV.DES_SITUACAO_TRIB = 'N' THEN 'Não Tributado'"),
        QStringLiteral("WHEN TAB_PRODUTO_PDV.DES_SITUACAO_TRIB = 'T' THEN ROUND(CAST(TAB_PRODUTO_PDV.VAL_ICMS AS "
                       "FLOAT),2) || '% Tributado'"),
        QStringLiteral("ELSE 'Tributação Desconhecida' END AS DES_TRIBUTACAO,"),
        QStringLiteral("SUM(TAB_PRODUTO_PDV.VAL_TOTAL_PRODUTO_FISC) AS VAL_TOTAL_PRODUTO_FISC"),
        QStringLiteral("FROM TAB_PRODUTO_PDV"),
        QStringLiteral("INNER JOIN TAB_TRIBUTACAO ON (TAB_PRODUTO_PDV.COD_TRIBUTACAO = TAB_TRIBUTACAO.COD_TRIBUTACAO)"),
        QStringLiteral("WHERE TAB_PRODUTO_PDV.COD_LOJA            =:PLOJA AND"),
        QStringLiteral("TAB_PRODUTO_PDV.NUM_PDV             =:PPDV AND"),
        QStringLiteral("TAB_PRODUTO_PDV.DTA_SAIDA           =:PDATA AND"),
        QStringLiteral("TAB_PRODUTO_PDV.FLG_CUPOM_CANCELADO = 'N' AND"),
        QStringLiteral("TAB_PRODUTO_PDV.TIPO_IND_3_11       = 0 AND"),
        QStringLiteral("TAB_PRODUTO_PDV.QTD_TOTAL_PRODUTO   > 0 AND"),
        QStringLiteral("TAB_PRODUTO_PDV.VAL_TOTAL_PRODUTO   > 0"),
        QStringLiteral("GROUP BY TAB_PRODUTO_PDV.VAL_ICMS,"),
        QStringLiteral("TAB_PRODUTO_PDV.DES_SITUACAO_TRIB"),
        QStringLiteral("ORDER BY VAL_TOTAL_PRODUTO_FISC DESC"),
    };
}

// The two systems number stores separately: lojaGestao goes to the ERP statement only, lojaFrente
// to the other three.
QString TotalTrib::pesquisa(const QDate& dia, int lojaGestao, int lojaFrente, int pdv) {
    fecha();
    QString erro;
    {
        // Each block destroys its query before the next opens, releasing the result set on the
        // connection.
        QSqlQuery q(m_sessao.gestao.ConexaoGestao());
        if (!abre(q, qrTotTribLinhas().join(QLatin1Char('\n')), dia, lojaGestao, pdv, &erro))
            return erro;
        while (q.next())
            gestao.append({q.value(0).toString(), q.value(1)});
    }
    const CatalogoFrente& catalogo = m_sessao.frente.catalogo;
    const QSqlDatabase frenteDb = m_sessao.frente.ConexaoFrente();
    {
        QSqlQuery q(frenteDb);
        if (!abre(q, catalogo.qrTotTribFrente, dia, lojaFrente, pdv, &erro))
            return erro;
        while (q.next())
            frente.append({q.value(0).toString(), q.value(1)});
    }
    {
        QSqlQuery q(frenteDb);
        if (!abre(q, catalogo.qrTotSemTrib, dia, lojaFrente, pdv, &erro))
            return erro;
        // The raw variant is kept, so a null total can still be told from a zero.
        while (q.next())
            semTributacao.append(q.value(0));
    }
    {
        QSqlQuery q(frenteDb);
        if (!abre(q, catalogo.qrCupomItemNegativo, dia, lojaFrente, pdv, &erro))
            return erro;
        while (q.next())
            negativos.append({q.value(0), q.value(1), q.value(2)});
    }
    return {};
}

// pesquisa calls this first, so a search that fails halfway cannot show rows of the previous one.
void TotalTrib::fecha() {
    gestao.clear();
    frente.clear();
    semTributacao.clear();
    negativos.clear();
}
