/*
 * Compares, coupon by coupon, what one PDV sold on one day according to the point of sale and
 * according to the ERP, and schedules chosen coupons for reprocessing. DetalhePdv::pesquisa
 * collects item totals, payment totals and pending schedules from both sides, merges them by
 * coupon number into LinhaDetalhe rows and marks those that differ. The marked rows go back to
 * agenda, which inserts or updates entries in TAB_FRENTE_REPROC. The connections and the statement
 * catalogue come from the session, so both must be ready before a search. Amounts are compared as
 * whole cents.
 */
#include "compare/DetalhePdv.h"

#include "compare/AnaliseSessao.h"
#include "compare/LojasAnalise.h"
#include "db/ColumnPositions.h"
#include "db/SqlPlaceholders.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace {

// Rounds to whole cents, so that equality tests are exact. 19.99 * 100 falls slightly below 1999
// in binary, and truncating would give 1998; llround gives 1999.
qint64 centavos(double valor) {
    return std::llround(valor * 100.0);
}

// Two decimals by way of whole cents: 10.567 becomes 1057 and then 10.57. A null value counts as
// 0.
double arredonda2(const QVariant& valor) {
    return double(centavos(valor.toDouble())) / 100.0;
}

// Each placeholder name of the text once, without its colon.
QStringList placeholders(const QString& texto) {
    QStringList nomes = SqlPlaceholders::distinct(texto);
    for (QString& nome : nomes)
        nome.remove(0, 1);
    return nomes;
}

// Binds a value to every placeholder whose name matches without regard to case: the catalogues spell
// the same parameter differently per engine (":pDATA", ":PDATA").
void vincula(QSqlQuery& q, const QString& nome, const QVariant& valor) {
    // The names are taken from the prepared text, so prepare must come before this call. A name
    // that the text does not contain binds nothing, which lets callers offer a parameter without
    // checking for it.
    for (const QString& encontrado : placeholders(q.lastQuery()))
        if (encontrado.compare(nome, Qt::CaseInsensitive) == 0)
            q.bindValue(QLatin1Char(':') + encontrado, valor);
}

bool temParametro(const QString& texto, const QString& nome) {
    for (const QString& p : placeholders(texto))
        if (p.compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString erroDe(const QSqlQuery& q) {
    return DbConnection::errorText(q.lastError());
}

// One coupon as the point of sale lists it; the amount stays as the driver delivered it until the
// row is built.
struct ItemFrente {
    int cupom = 0;
    QVariant valor;
};

} // namespace

// True unless all four totals agree to the cent. Items of 10.00 on both sides with payments of
// 10.00 and 9.99 differ; a coupon with zero everywhere does not.
bool calculaDiferencaCupom(const LinhaDetalhe& l) {
    const qint64 itensG = centavos(l.ITENS_GESTAO), itensF = centavos(l.ITENS_FRENTE), finG = centavos(l.FINANC_GESTAO),
                 finF = centavos(l.FINANC_FRENTE);
    return !(finF == itensF && itensF == itensG && finF == finG && finG == itensG);
}

// ERP items minus point-of-sale items, so a positive amount means the ERP has more: 50.00 against
// 47.50 gives 2.50. Payments are not part of it, so a row marked as different can still show 0
// here.
double differenceAmount(const LinhaDetalhe& l) {
    return double(centavos(l.ITENS_GESTAO) - centavos(l.ITENS_FRENTE)) / 100.0;
}

// Pairs items with items and payments with payments, the ERP amount first. This is narrower than
// calculaDiferencaCupom: items of 10.00 and payments of 9.00 on both sides set DIFERENCA, yet each
// pair holds equal amounts.
QList<SummaryPair> differingPairs(const LinhaDetalhe& l) {
    return differingPairs(QList<TotalPair>{{SummaryPair::Itens, l.ITENS_GESTAO, l.ITENS_FRENTE},
                                           {SummaryPair::Financeiro, l.FINANC_GESTAO, l.FINANC_FRENTE}});
}

// The order of the tests matters: a coupon found only in the ERP says so even if it has a pending
// schedule, and kind 1 must be tested before the general case. A pendingKind of -1 means nothing
// is pending and gives an empty text.
QString situacaoDetalhe(const LinhaDetalhe& l) {
    if (l.erpOnly)
        return QStringLiteral("Somente no Tavarix (não reprocessável)");
    if (l.pendingKind == 1)
        return QStringLiteral("Agendado (deleta financeiro), pendente");
    if (l.pendingKind >= 0)
        return QStringLiteral("Agendado, pendente");
    return {};
}

QString textoAgendamento(const SchedulingOutcome& r) {
    return QStringLiteral("%1 cupom(ns) agendado(s), %2 atualizado(s), %3 já agendado(s)")
        .arg(r.inserted)
        .arg(r.updated)
        .arg(r.kept);
}

// Sets a payment statement at once, so pesquisa has one to prepare even if nobody calls
// alteraQueryFinanceiro.
DetalhePdv::DetalhePdv(AnaliseSessao& sessao, LojasAnalise& lojas) : m_sessao(sessao), m_lojas(lojas) {
    alteraQueryFinanceiro(true);
}

// Gives one row per coupon, summing item lines that are not cancelled and have a positive amount.
// A coupon without such lines gives no row, and novaLinha then shows 0 for it.
QStringList DetalhePdv::qrTotItensCooGestao() {
    return {QStringLiteral("SELECT COALESCE(SUM(COALESCE(TAB_PRODUTO_PDV.VAL_TOTAL_PRODUTO_FISC,0)),0) as VAL_ITENS"),
            QStringLiteral(", NUM_CUPOM_FISCAL"),
            QStringLiteral("FROM TAB_PRODUTO_PDV"),
            QStringLiteral("WHERE TAB_PRODUTO_PDV.DTA_SAIDA = :PDATA"),
            QStringLiteral("AND TAB_PRODUTO_PDV.COD_LOJA = :PLOJA"),
            QStringLiteral("AND TAB_PRODUTO_PDV.NUM_PDV = :PPDV"),
            QStringLiteral("AND TAB_PRODUTO_PDV.TIPO_IND_3_11 = 0"),
            QStringLiteral("AND TAB_PRODUTO_PDV.FLG_CUPOM_CANCELADO = 'N'"),
            QStringLiteral("AND TAB_PRODUTO_PDV.VAL_TOTAL_PRODUTO_FISC > 0"),
            QStringLiteral("GROUP BY NUM_CUPOM_FISCAL")};
}

// Two ways to total the ERP payments of one coupon. Both use the same parameter names and the
// result column VAL_FINANCEIRO, so leFinancGestao can run either; keep those names equal when
// changing one of them.
QStringList DetalhePdv::qrTotFinancCooGestao(bool comBaseNaReferencia) {
    // Sums received minus change and takes off the movements of type 95. With 100 received, 10
    // change and 5 of type 95, the inner rows are (90, 0) and (0, 5), and the result is 85. A half
    // that finds nothing still yields a row with a null sum, which the outer SUM skips.
    if (comBaseNaReferencia)
        return {QStringLiteral("SELECT SUM(VAL_RECEBIDO_FIN - VAL_CONTRAVALE_EMISSAO) AS VAL_FINANCEIRO"),
                QStringLiteral("FROM (SELECT SUM(COALESCE(TAB_CUPOM_FINALIZADORA.VAL_RECEBIDO,0) - "
                               "COALESCE(TAB_CUPOM_FINALIZADORA.VAL_TROCO,0)) AS VAL_RECEBIDO_FIN,"),
                QStringLiteral("0 AS VAL_CONTRAVALE_EMISSAO"),
                QStringLiteral("FROM TAB_CUPOM_FINALIZADORA"),
                QStringLiteral("WHERE TAB_CUPOM_FINALIZADORA.COD_LOJA         = :COD_LOJA AND"),
                QStringLiteral("TAB_CUPOM_FINALIZADORA.DTA_VENDA        = :DTA_ENTRADA AND"),
                QStringLiteral("TAB_CUPOM_FINALIZADORA.NUM_PDV          = :NUM_PDV AND"),
                QStringLiteral("TAB_CUPOM_FINALIZADORA.NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL"),
                QString(),
                QStringLiteral("UNION ALL"),
                QString(),
                QStringLiteral("SELECT 0 AS VAL_RECEBIDO_FIN,"),
                QStringLiteral("SUM(COALESCE(VALOR_MOV,0)) AS VAL_CONTRAVALE_EMISSAO"),
                QStringLiteral("FROM TAB_CAIXA_MOV_TEMP"),
                QStringLiteral("WHERE TAB_CAIXA_MOV_TEMP.COD_LOJA         = :COD_LOJA AND"),
                QStringLiteral("TAB_CAIXA_MOV_TEMP.DTA_MOV          = :DTA_ENTRADA AND"),
                QStringLiteral("TAB_CAIXA_MOV_TEMP.COD_CAIXA        = :NUM_PDV AND"),
                QStringLiteral("TAB_CAIXA_MOV_TEMP.NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND"),
                QStringLiteral("TAB_CAIXA_MOV_TEMP.COD_TIPO         = 95)")};
    // Adds the instalments of both flow tables and the cash movements, except types 99 and 95,
    // which are subtracted. UNION ALL is needed because two payments of the same amount are equal
    // rows, and UNION would merge them into one. The CASE expressions without ELSE give null,
    // which the outer COALESCE turns into 0.
    return {QStringLiteral("SELECT SUM((COALESCE(VAL_MOV,0)-COALESCE(VAL_TROCO,0))) AS VAL_FINANCEIRO"),
            QStringLiteral("FROM (SELECT COALESCE(TAB_FLUXO.val_parcela,0) AS VAL_MOV,"),
            QStringLiteral("0 AS VAL_TROCO"),
            QStringLiteral("FROM TAB_FLUXO"),
            QStringLiteral("WHERE TAB_FLUXO.cod_loja         = :COD_LOJA AND"),
            QStringLiteral("TAB_FLUXO.dta_entrada      = :DTA_ENTRADA AND"),
            QStringLiteral("TAB_FLUXO.num_pdv          = :NUM_PDV AND"),
            QStringLiteral("TAB_FLUXO.num_cupom_fiscal = :NUM_CUPOM_FISCAL"),
            QString(),
            QStringLiteral("UNION ALL"),
            QString(),
            QStringLiteral("SELECT COALESCE(TAB_FLUXO_REFERENCIA.val_parcela,0) AS VAL_MOV,"),
            QStringLiteral("0 AS VAL_TROCO"),
            QStringLiteral("FROM TAB_FLUXO_REFERENCIA"),
            QStringLiteral("WHERE TAB_FLUXO_REFERENCIA.cod_loja         = :COD_LOJA AND"),
            QStringLiteral("TAB_FLUXO_REFERENCIA.dta_entrada      = :DTA_ENTRADA AND"),
            QStringLiteral("TAB_FLUXO_REFERENCIA.num_pdv          = :NUM_PDV AND"),
            QStringLiteral("TAB_FLUXO_REFERENCIA.num_cupom_fiscal = :NUM_CUPOM_FISCAL"),
            QString(),
            QStringLiteral("UNION ALL"),
            QString(),
            QStringLiteral("SELECT CASE WHEN TAB_CAIXA_MOV_TEMP.cod_tipo NOT IN (99,95) THEN "
                           "COALESCE(TAB_CAIXA_MOV_TEMP.valor_mov,0) END AS VAL_MOV,"),
            QStringLiteral("CASE WHEN TAB_CAIXA_MOV_TEMP.cod_tipo IN (99,95) THEN "
                           "COALESCE(TAB_CAIXA_MOV_TEMP.valor_mov,0) END AS VAL_TROCO"),
            QStringLiteral("FROM TAB_CAIXA_MOV_TEMP"),
            QStringLiteral("WHERE TAB_CAIXA_MOV_TEMP.dta_mov          = :DTA_ENTRADA AND"),
            QStringLiteral("TAB_CAIXA_MOV_TEMP.cod_loja         = :COD_LOJA AND"),
            QStringLiteral("TAB_CAIXA_MOV_TEMP.cod_caixa        = :NUM_PDV AND"),
            QStringLiteral("TAB_CAIXA_MOV_TEMP.num_cupom_fiscal = :NUM_CUPOM_FISCAL)")};
}

// Counts the entries not yet concluded, so a coupon whose earlier schedules are all concluded
// counts as free.
QStringList DetalhePdv::qrExisteAgendCupom() {
    return {QStringLiteral("SELECT COUNT(*) AS QTD_REG"),
            QStringLiteral("FROM TAB_FRENTE_REPROC"),
            QStringLiteral("WHERE TAB_FRENTE_REPROC.DTA_CUPOM     = :DTA_CUPOM AND"),
            QStringLiteral("TAB_FRENTE_REPROC.COD_LOJA      = :COD_LOJA AND"),
            QStringLiteral("TAB_FRENTE_REPROC.NUM_PDV       = :NUM_PDV AND"),
            QStringLiteral("TAB_FRENTE_REPROC.NUM_CUPOM     = :NUM_CUPOM AND"),
            QStringLiteral("TAB_FRENTE_REPROC.FLG_CONCLUIDO = 'N'")};
}

// A new entry starts with FLG_CONCLUIDO 'N', the value by which the other statements recognise a
// pending one.
QStringList DetalhePdv::qrInsereReproc() {
    return {QStringLiteral("INSERT INTO TAB_FRENTE_REPROC"),
            QStringLiteral("(NUM_CUPOM"),
            QStringLiteral(",DTA_CUPOM"),
            QStringLiteral(",NUM_PDV"),
            QStringLiteral(",COD_LOJA"),
            QStringLiteral(",TIPO_REPROC"),
            QStringLiteral(",DTA_INCLUSAO"),
            QStringLiteral(",FLG_CONCLUIDO)"),
            QStringLiteral("VALUES"),
            QStringLiteral("(:NUM_CUPOM"),
            QStringLiteral(",:DTA_CUPOM"),
            QStringLiteral(",:NUM_PDV"),
            QStringLiteral(",:COD_LOJA"),
            QStringLiteral(",:TIPO_REPROC"),
            QStringLiteral(",:DTA_INCLUSAO"),
            QStringLiteral(",'N')")};
}

// The order by COD_REPROC matters: pesquisa takes the last kind of each coupon as the current one.
QStringList DetalhePdv::qrAgendamentosPendentes() {
    return {QStringLiteral("SELECT NUM_CUPOM, TIPO_REPROC"),
            QStringLiteral("FROM TAB_FRENTE_REPROC"),
            QStringLiteral("WHERE TAB_FRENTE_REPROC.DTA_CUPOM     = :DTA_CUPOM AND"),
            QStringLiteral("TAB_FRENTE_REPROC.COD_LOJA      = :COD_LOJA AND"),
            QStringLiteral("TAB_FRENTE_REPROC.NUM_PDV       = :NUM_PDV AND"),
            QStringLiteral("TAB_FRENTE_REPROC.FLG_CONCLUIDO = 'N'"),
            QStringLiteral("ORDER BY TAB_FRENTE_REPROC.COD_REPROC")};
}

// Changes each pending entry of the coupon, not just the latest. Concluded ones stay as they are,
// so zero affected rows tells agenda that nothing was pending any more.
QStringList DetalhePdv::qrAtualizaTipoReproc() {
    return {QStringLiteral("UPDATE TAB_FRENTE_REPROC"),
            QStringLiteral("SET TIPO_REPROC = :TIPO_REPROC"),
            QStringLiteral("WHERE TAB_FRENTE_REPROC.DTA_CUPOM     = :DTA_CUPOM AND"),
            QStringLiteral("TAB_FRENTE_REPROC.COD_LOJA      = :COD_LOJA AND"),
            QStringLiteral("TAB_FRENTE_REPROC.NUM_PDV       = :NUM_PDV AND"),
            QStringLiteral("TAB_FRENTE_REPROC.NUM_CUPOM     = :NUM_CUPOM AND"),
            QStringLiteral("TAB_FRENTE_REPROC.FLG_CONCLUIDO = 'N'")};
}

// The kinds of the pending schedules of one store, PDV and day, by coupon (the latest entry last).
QString DetalhePdv::leAgendamentosPendentes(const QDate& dia, int loja, int pdv, QHash<int, QList<int>>& pendentes) {
    pendentes.clear();
    QSqlQuery q(m_sessao.gestao.ConexaoGestao());
    q.setForwardOnly(true);
    if (!q.prepare(qrAgendamentosPendentes().join(QLatin1Char('\n'))))
        return erroDe(q);
    q.bindValue(QStringLiteral(":DTA_CUPOM"), dia);
    q.bindValue(QStringLiteral(":COD_LOJA"), loja);
    q.bindValue(QStringLiteral(":NUM_PDV"), pdv);
    if (!q.exec())
        return erroDe(q);
    while (q.next())
        pendentes[q.value(0).toInt()].append(q.value(1).toInt());
    // next() returns false both at the end and on a failure, so the error has to be checked after
    // the loop; otherwise a broken read would look like a short list.
    return q.lastError().isValid() ? erroDe(q) : QString();
}

// Takes effect at the next pesquisa, which prepares the stored text anew each time.
void DetalhePdv::alteraQueryFinanceiro(bool comBaseNaReferencia) {
    m_financeiroGestao = qrTotFinancCooGestao(comBaseNaReferencia).join(QLatin1Char('\n'));
}

// Reads the point-of-sale items, its payments, the ERP items and the pending schedules, and then
// builds the rows, running the ERP payment statement for each coupon. Point-of-sale coupons come
// first in the order of their query, followed by those known to the ERP alone. After an error the
// list may hold the rows built so far, so callers should use it only when the returned text is
// empty.
QString DetalhePdv::pesquisa(int lojaGestao, int pdv, const QDate& dia, QList<LinhaDetalhe>& linhas) {
    linhas.clear();
    const CatalogoFrente& catalogo = m_sessao.frente.catalogo;
    // The texts are empty until the catalogue has been built, and stay so for an unknown engine.
    if (catalogo.qrTotItensCoo.isEmpty() || catalogo.qrTotFinancCoo.isEmpty())
        return QStringLiteral("Consulta da frente de caixa não definida para este banco de dados.");
    QSqlDatabase frente = m_sessao.frente.ConexaoFrente();
    QSqlDatabase gestao = m_sessao.gestao.ConexaoGestao();
    // The two sides may number the same store differently: point-of-sale statements are bound with
    // this number, ERP statements with lojaGestao.
    const int lojaFrente = m_lojas.buscaLojaFrente(lojaGestao);

    auto parametrosFrente = [&](QSqlQuery& q) {
        vincula(q, QStringLiteral("PPDV"), pdv);
        vincula(q, QStringLiteral("PLOJA"), lojaFrente);
        vincula(q, QStringLiteral("PDATA"), dia);
    };

    // The coupons of the point of sale drive the list; they are read whole before the other statements
    // run on the same connection.
    QList<ItemFrente> itensFrente;
    {
        QSqlQuery q(frente);
        q.setForwardOnly(true);
        if (!q.prepare(catalogo.qrTotItensCoo))
            return erroDe(q);
        parametrosFrente(q);
        if (!q.exec())
            return erroDe(q);
        // The columns are found by name, and value(q, n) then follows the order of this list: 0 is
        // the coupon, 1 the amount.
        ColumnPositions colunas({QStringLiteral("NROCUPOM"), QStringLiteral("VAL_VENDA")});
        QString erro;
        while (q.next()) {
            if (!colunas.locate(q, &erro))
                return erro;
            itensFrente.append({colunas.value(q, 0).toInt(), colunas.value(q, 1)});
        }
        if (q.lastError().isValid())
            return erroDe(q);
    }

    // The Sotis payment statement takes a correction per coupon whose parameters are the coupon's own: it
    // is run once per coupon with them bound. The other engines answer for the whole PDV at once.
    const bool financPorCupom = temParametro(catalogo.qrTotFinancCoo, QStringLiteral("NUM_CUPOM_FISCAL"));
    QHash<int, QVariant> financFrente;
    ColumnPositions colunasFinancFrente({QStringLiteral("COO"), QStringLiteral("VAL_FINANC")});
    // Runs the point-of-sale payment statement and adds its rows to financFrente. In per-coupon
    // mode the coupon's own parameters are bound too, and rows of other coupons are skipped, since
    // the statement may return more than the coupon asked for.
    auto leFinancFrente = [&](int cupom) -> QString {
        QSqlQuery q(frente);
        q.setForwardOnly(true);
        if (!q.prepare(catalogo.qrTotFinancCoo))
            return erroDe(q);
        parametrosFrente(q);
        if (financPorCupom) {
            vincula(q, QStringLiteral("DTA_VENDA"), dia);
            vincula(q, QStringLiteral("NUM_PDV"), pdv);
            vincula(q, QStringLiteral("COD_LOJA"), lojaFrente);
            vincula(q, QStringLiteral("NUM_CUPOM_FISCAL"), cupom);
        }
        if (!q.exec())
            return erroDe(q);
        while (q.next()) {
            QString erro;
            if (!colunasFinancFrente.locate(q, &erro))
                return erro;
            const int coo = colunasFinancFrente.value(q, 0).toInt();
            if (financPorCupom && coo != cupom)
                continue;
            if (!financFrente.contains(coo)) // the first row of a coupon counts, as a locate finds it
                financFrente.insert(coo, colunasFinancFrente.value(q, 1));
        }
        return q.lastError().isValid() ? erroDe(q) : QString();
    };
    // When the statement has no coupon parameter, one run fills the map for the whole PDV; the 0
    // passed here is then not used.
    if (!financPorCupom)
        if (const QString erro = leFinancFrente(0); !erro.isEmpty())
            return erro;

    QHash<int, QVariant> itensGestao;
    {
        QSqlQuery q(gestao);
        q.setForwardOnly(true);
        if (!q.prepare(qrTotItensCooGestao().join(QLatin1Char('\n'))))
            return erroDe(q);
        vincula(q, QStringLiteral("PPDV"), pdv);
        vincula(q, QStringLiteral("PLOJA"), lojaGestao);
        vincula(q, QStringLiteral("PDATA"), dia);
        if (!q.exec())
            return erroDe(q);
        ColumnPositions colunas({QStringLiteral("NUM_CUPOM_FISCAL"), QStringLiteral("VAL_ITENS")});
        QString erro;
        while (q.next()) {
            if (!colunas.locate(q, &erro))
                return erro;
            const int cupom = colunas.value(q, 0).toInt();
            if (!itensGestao.contains(cupom))
                itensGestao.insert(cupom, colunas.value(q, 1));
        }
        // A walk broken off half way would show part of the ERP's items as the whole.
        if (q.lastError().isValid())
            return erroDe(q);
    }

    // Read once for the whole PDV, so the rows need no further query to learn their schedule
    // state.
    QHash<int, QList<int>> pendentes;
    if (const QString erro = leAgendamentosPendentes(dia, lojaGestao, pdv, pendentes); !erro.isEmpty())
        return erro;

    // Prepared once and executed again for each coupon with new values, which saves preparing it
    // for every row.
    QSqlQuery financGestao(gestao);
    financGestao.setForwardOnly(true);
    if (!financGestao.prepare(m_financeiroGestao))
        return erroDe(financGestao);
    ColumnPositions colunasFinancGestao({QStringLiteral("VAL_FINANCEIRO")});
    auto leFinancGestao = [&](LinhaDetalhe& linha) -> QString {
        vincula(financGestao, QStringLiteral("NUM_CUPOM_FISCAL"), linha.CUPOM);
        vincula(financGestao, QStringLiteral("COD_LOJA"), lojaGestao);
        vincula(financGestao, QStringLiteral("NUM_PDV"), pdv);
        vincula(financGestao, QStringLiteral("DTA_ENTRADA"), dia);
        if (!financGestao.exec())
            return erroDe(financGestao);
        // A coupon without payments gives one row with a null sum; none or less than nothing shows 0.
        if (financGestao.next()) {
            if (QString erro; !colunasFinancGestao.locate(financGestao, &erro))
                return erro;
            // A total of -5.00, possible when the subtracted movements exceed the payments, is
            // shown as 0.
            const double valor = colunasFinancGestao.value(financGestao, 0).toDouble();
            linha.FINANC_GESTAO = valor > 0 ? arredonda2(valor) : 0.0;
        }
        // Releases the result set so that the statement can be bound and executed again for the
        // next coupon.
        financGestao.finish();
        return {};
    };
    // Builds the part of a row that both kinds of coupon share; the payment totals, the
    // point-of-sale items and DIFERENCA are filled in by the loops below.
    auto novaLinha = [&](int cupom) {
        LinhaDetalhe linha;
        linha.DATA = dia;
        linha.LOJA = lojaGestao;
        linha.PDV = pdv;
        linha.CUPOM = cupom;
        linha.ITENS_GESTAO = arredonda2(itensGestao.value(cupom, 0));
        // Takes the last kind, so pending entries 0 and then 1 give 1. For a coupon without
        // entries the index is -1, which value() treats as out of range and answers with the
        // default -1.
        linha.pendingKind = pendentes.value(cupom).value(pendentes.value(cupom).size() - 1, -1);
        return linha;
    };

    QSet<int> cuponsFrente;
    for (const ItemFrente& item : itensFrente) {
        cuponsFrente.insert(item.cupom);
        LinhaDetalhe linha = novaLinha(item.cupom);
        linha.ITENS_FRENTE = arredonda2(item.valor);
        // Must run before financFrente is read below, because in per-coupon mode the map has no
        // entry for this coupon until then.
        if (financPorCupom)
            if (const QString erro = leFinancFrente(item.cupom); !erro.isEmpty())
                return erro;
        linha.FINANC_FRENTE = arredonda2(financFrente.value(item.cupom, 0));
        if (const QString erro = leFinancGestao(linha); !erro.isEmpty())
            return erro;
        // Computed last, as it needs all four totals of the row.
        linha.DIFERENCA = calculaDiferencaCupom(linha);
        linhas.append(linha);
    }

    // What only the ERP has: posted items of a coupon the point of sale does not know.
    QList<int> soGestao;
    // Candidates come from the ERP item totals, so a coupon with ERP payments but no counted items
    // is not listed here.
    for (auto it = itensGestao.cbegin(); it != itensGestao.cend(); ++it)
        if (!cuponsFrente.contains(it.key()))
            soGestao << it.key();
    // QHash has no defined order; sorting by coupon number makes the list the same on every
    // search.
    std::sort(soGestao.begin(), soGestao.end());
    for (int cupom : std::as_const(soGestao)) {
        LinhaDetalhe linha = novaLinha(cupom);
        // This mark makes recusaSomenteGestao turn the coupon down when somebody tries to schedule
        // it.
        linha.erpOnly = true;
        if (const QString erro = leFinancGestao(linha); !erro.isEmpty())
            return erro;
        linha.DIFERENCA = calculaDiferencaCupom(linha);
        linhas.append(linha);
    }
    return {};
}

// Unlike the other methods, this one throws ErroAgendamento on a database failure, since its
// return value has no room for a message. The time part of pData is ignored; the day alone is
// compared.
bool DetalhePdv::existeAgendamentoCupom(const QDateTime& pData, int pLoja, int pPdv, int pCupom) {
    QSqlQuery q(m_sessao.gestao.ConexaoGestao());
    q.setForwardOnly(true);
    if (!q.prepare(qrExisteAgendCupom().join(QLatin1Char('\n'))))
        throw ErroAgendamento(erroDe(q));
    q.bindValue(QStringLiteral(":DTA_CUPOM"), pData.date());
    q.bindValue(QStringLiteral(":COD_LOJA"), pLoja);
    q.bindValue(QStringLiteral(":NUM_PDV"), pPdv);
    q.bindValue(QStringLiteral(":NUM_CUPOM"), pCupom);
    if (!q.exec() || !q.next())
        throw ErroAgendamento(erroDe(q));
    return q.value(QStringLiteral("QTD_REG")).toInt() > 0;
}

// Names every coupon that the point of sale lacks, for example "12, 15", so the operator can
// unmark them all in one go. An empty text means the batch may proceed.
QString DetalhePdv::recusaSomenteGestao(const QList<LinhaDetalhe>& marcadas) {
    QStringList soGestao;
    for (const LinhaDetalhe& l : marcadas)
        if (l.erpOnly)
            soGestao << QString::number(l.CUPOM);
    if (soGestao.isEmpty())
        return {};
    return QStringLiteral("Cupom(ns) %1 existe(m) somente no Tavarix, sem registro na frente de caixa: não pode(m) "
                          "ser reprocessado(s). Desmarque-o(s) para agendar os demais.")
        .arg(soGestao.join(QStringLiteral(", ")));
}

// For each marked coupon, keeps, updates or inserts a schedule according to what is already
// pending, and stops at the first error. Since each statement is committed on its own, the coupons
// handled before the error remain scheduled, and the counters tell how many. Calling it again with
// the same rows is harmless to those: they are then found pending with the same kind and counted
// as kept.
QString DetalhePdv::agenda(const QList<LinhaDetalhe>& marcadas, int* gravados, SchedulingOutcome* resultado) {
    SchedulingOutcome contagem;
    // Every exit goes through here, so the counters are delivered on failure as well. Both output
    // pointers may be null.
    auto devolve = [&](const QString& erro) {
        if (gravados)
            *gravados = contagem.inserted;
        if (resultado)
            *resultado = contagem;
        return erro;
    };
    // Nothing of the point of sale to post again: refused before anything is written.
    if (const QString recusa = recusaSomenteGestao(marcadas); !recusa.isEmpty())
        return devolve(recusa);

    QSqlDatabase gestao = m_sessao.gestao.ConexaoGestao();
    // One statement in a transaction of its own: what was written before a failure stays written.
    auto executa = [&](const QStringList& texto, const LinhaDetalhe& l, bool inclusao, int* afetadas) -> QString {
        // False when no transaction could be started, for instance because one is already running
        // on this connection. In that case neither commit nor rollback is called here, and the
        // outcome is left to whoever owns the outer transaction.
        const bool propria = gestao.transaction();
        QSqlQuery q(gestao);
        auto falha = [&](const QString& erro) {
            if (propria)
                gestao.rollback();
            return erro;
        };
        if (!q.prepare(texto.join(QLatin1Char('\n'))))
            return falha(erroDe(q));
        q.bindValue(QStringLiteral(":NUM_CUPOM"), l.CUPOM);
        q.bindValue(QStringLiteral(":DTA_CUPOM"), inclusao ? QVariant(l.DATA.startOfDay()) : QVariant(l.DATA));
        q.bindValue(QStringLiteral(":NUM_PDV"), l.PDV);
        q.bindValue(QStringLiteral(":COD_LOJA"), l.LOJA);
        q.bindValue(QStringLiteral(":TIPO_REPROC"), l.DELETA_FINANCEIRO ? 1 : 0);
        // Bound for the insert alone, because the update text has no such parameter.
        if (inclusao)
            q.bindValue(QStringLiteral(":DTA_INCLUSAO"), QDateTime::currentDateTime());
        if (!q.exec())
            return falha(erroDe(q));
        *afetadas = q.numRowsAffected();
        if (propria && !gestao.commit())
            return DbConnection::errorText(gestao.lastError());
        return {};
    };

    // The pending schedules are read once per store, PDV and day of the batch: what this batch writes
    // concerns only its own coupons, each of them once.
    QHash<QString, QHash<int, QList<int>>> pendentesPorDia;
    for (const LinhaDetalhe& l : marcadas) {
        // The key joins day, store and PDV. The separators are needed: without them store 1 with
        // PDV 12 and store 11 with PDV 2 would give the same key.
        const QString dia = QStringLiteral("%1|%2|%3").arg(l.DATA.toString(Qt::ISODate)).arg(l.LOJA).arg(l.PDV);
        auto achado = pendentesPorDia.find(dia);
        if (achado == pendentesPorDia.end()) {
            QHash<int, QList<int>> pendentes;
            // A failed read ends the batch before anything is written for this coupon; going on
            // with an empty list could add a second pending entry.
            if (const QString erro = leAgendamentosPendentes(l.DATA, l.LOJA, l.PDV, pendentes); !erro.isEmpty())
                return devolve(erro);
            achado = pendentesPorDia.insert(dia, pendentes);
        }
        const QList<int> tipos = achado->value(l.CUPOM);
        const int tipo = l.DELETA_FINANCEIRO ? 1 : 0;
        int afetadas = 0;
        if (!tipos.isEmpty()) {
            // With pending kinds 0 and 1 and a request for 1, not all match, so the update runs
            // and brings both entries to 1. With 1 alone, nothing is written.
            if (std::all_of(tipos.cbegin(), tipos.cend(), [tipo](int t) { return t == tipo; })) {
                ++contagem.kept; // one pending entry of that kind is enough
                continue;
            }
            // The operator's latest request decides what the integrator does with the coupon.
            if (const QString erro = executa(qrAtualizaTipoReproc(), l, false, &afetadas); !erro.isEmpty())
                return devolve(erro);
            if (afetadas > 0) {
                ++contagem.updated;
                continue;
            }
            // Concluded meanwhile by the integrator: the request is a new schedule.
        }
        // Reached when the coupon had nothing pending, or when the update found no pending row
        // left.
        if (const QString erro = executa(qrInsereReproc(), l, true, &afetadas); !erro.isEmpty())
            return devolve(erro);
        ++contagem.inserted;
    }
    return devolve({});
}
