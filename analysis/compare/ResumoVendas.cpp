/*
 * Compares, per day, store and PDV, three totals of the ERP (map, items, financial) with the same
 * three of the point of sale. pesquisa first reads the point of sale's list of sales, widens it to
 * every day of the period for stores with an ERP code, and then visits each store-day:
 * PassosGestao refreshes and reads the ERP side, totalPorPdv the other, and the two meet in one
 * LinhaResumo per PDV. The ERP steps run in a single transaction that is rolled back on failure
 * and committed at the end. The free functions judge, total and export finished rows without
 * touching a database.
 */
#include "compare/ResumoVendas.h"

#include "compare/AnaliseSessao.h"
#include "compare/LojasAnalise.h"
#include "db/ColumnPositions.h"
#include "db/SqlPlaceholders.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace {

// Amounts are compared and added as whole cents, because doubles are inexact: 0.29 * 100 comes out
// just under 29, which rounding turns into 29 and truncation would turn into 28. Halves round away
// from zero.
qint64 centavos(double valor) {
    return std::llround(valor * 100.0);
}

// A null or non-numeric value becomes 0, so a missing total counts as nothing sold.
double arredonda2(const QVariant& valor) {
    return double(centavos(valor.toDouble())) / 100.0;
}

// Binds a value to every placeholder of the statement whose name matches without regard to case.
void vincula(QSqlQuery& q, const QString& nome, const QVariant& valor) {
    // The statement's own spelling is needed for bindValue, so the name is compared without its
    // leading marker and the placeholder is then bound as found. A statement that lacks the name
    // is left as it is.
    for (const QString& encontrado : SqlPlaceholders::distinct(q.lastQuery()))
        if (encontrado.mid(1).compare(nome, Qt::CaseInsensitive) == 0)
            q.bindValue(encontrado, valor);
}

// A point-of-sale total, prepared once and run again for every store and day.
bool preparaTotal(QSqlQuery& q, const QString& texto, QString* erro) {
    q.setForwardOnly(true);
    // An empty text means the catalogue has no such query for this database, which gets a clearer
    // message than a failed prepare would.
    if (texto.isEmpty()) {
        *erro = QStringLiteral("Consulta da frente de caixa não definida para este banco de dados.");
        return false;
    }
    if (!q.prepare(texto)) {
        *erro = DbConnection::errorText(q.lastError());
        return false;
    }
    return true;
}

// Runs a prepared point-of-sale total and keeps its amount per PDV; colunas names the PDV and the amount.
bool totalPorPdv(QSqlQuery& q, ColumnPositions& colunas, const QDate& dia, int lojaFrente, QHash<int, QVariant>& saida,
                 QString* erro) {
    // The caller reuses the same map for each store-day; without this a PDV of the visit before
    // would lend its amount to this one.
    saida.clear();
    vincula(q, QStringLiteral("PDATA"), dia);
    vincula(q, QStringLiteral("PLOJA"), lojaFrente);
    if (!q.exec()) {
        *erro = DbConnection::errorText(q.lastError());
        return false;
    }
    while (q.next()) {
        // Located inside the loop, so an empty result needs no columns and is simply an empty map.
        if (!colunas.locate(q, erro)) {
            q.finish();
            return false;
        }
        const int pdv = colunas.value(q, 0).toInt();
        if (!saida.contains(pdv)) // the first row of a PDV counts, as a locate would find it
            saida.insert(pdv, colunas.value(q, 1));
    }
    // next() returns false at the end of the rows and on a read error alike; only lastError tells
    // them apart, and a result cut short must not pass as complete.
    const bool ok = !q.lastError().isValid();
    if (!ok)
        *erro = DbConnection::errorText(q.lastError());
    q.finish();
    return ok;
}

// One PDV's ERP totals as the query returned them; linhaBase rounds them to cents.
struct TotaisGestao {
    QVariant mapa, itens, financeiro;
};

// The three ERP steps of one store and day, prepared once inside the search's transaction (Firebird ties
// a prepared statement to the transaction it was prepared in).
class PassosGestao {
public:
    // The column order is the index refresca reads by: 0 is the PDV, 1 to 3 fill TotaisGestao in
    // its field order.
    explicit PassosGestao(QSqlDatabase gestao)
        : m_apaga(gestao), m_relTes(gestao), m_resumo(gestao),
          m_colunas({QStringLiteral("PDV"), QStringLiteral("OUT_TOTAL_MR"), QStringLiteral("OUT_TOTAL_ITENS"),
                     QStringLiteral("OUT_TOTAL_FINANCEIRO")}) {}

    // Call it once, after the transaction has started and before the first refresca. On failure
    // the caller still has to close and roll back.
    bool prepara(int engineErp, QString* erro) {
        m_resumo.setForwardOnly(true);
        if (!m_apaga.prepare(QStringLiteral("DELETE FROM TMP_STP_REL_CONF_CAIXA")))
            return falha(m_apaga, erro);
        if (!m_relTes.prepare(TDMGestao::chamadaStpRelTesVda(engineErp)))
            return falha(m_relTes, erro);
        if (!m_resumo.prepare(TDMGestao::resolveBlocos(TDMGestao::qrStpResumoVendaLinhas(), engineErp)))
            return falha(m_resumo, erro);
        return true;
    }

    // The ERP fills its work table for the store and day, then the summary reads it back per PDV.
    bool refresca(int lojaGestao, const QDate& dia, QHash<int, TotaisGestao>& totais, QString* erro) {
        // Cleared before anything can fail, so the totals of another store-day never survive into
        // this one.
        totais.clear();
        // Emptying the work table first keeps the rows of the previous visit, made in the same
        // transaction, out of this summary.
        if (!m_apaga.exec())
            return falha(m_apaga, erro);
        m_relTes.bindValue(QStringLiteral(":PAR_COD_LOJA"), lojaGestao);
        m_relTes.bindValue(QStringLiteral(":PAR_DTA_MOV"), dia);
        m_relTes.bindValue(QStringLiteral(":PAR_COD_CAIXA"), 0);
        if (!m_relTes.exec())
            return falha(m_relTes, erro);
        vincula(m_resumo, QStringLiteral("pLOJA"), lojaGestao);
        vincula(m_resumo, QStringLiteral("pDATA"), dia);
        if (!m_resumo.exec())
            return falha(m_resumo, erro);
        while (m_resumo.next()) {
            if (!m_colunas.locate(m_resumo, erro))
                return false;
            const int pdv = m_colunas.value(m_resumo, 0).toInt();
            // As in totalPorPdv, a repeated PDV keeps its first row and later ones are ignored,
            // not added.
            if (!totais.contains(pdv))
                totais.insert(
                    pdv, {m_colunas.value(m_resumo, 1), m_colunas.value(m_resumo, 2), m_colunas.value(m_resumo, 3)});
        }
        // Tells a failed read from the normal end of the rows before the totals are used.
        if (m_resumo.lastError().isValid())
            return falha(m_resumo, erro);
        m_resumo.finish();
        return true;
    }

    // Releases the three statements; pesquisa calls it before both rollback and commit, so that no
    // result is still open when the transaction ends.
    void fecha() {
        m_apaga.finish();
        m_relTes.finish();
        m_resumo.finish();
    }

private:
    // Returns false in every case, so that a failing step can report and leave in one statement.
    static bool falha(const QSqlQuery& q, QString* erro) {
        *erro = DbConnection::errorText(q.lastError());
        return false;
    }
    QSqlQuery m_apaga, m_relTes, m_resumo;
    ColumnPositions m_colunas;
};

// One row of qrPdvVendas.
struct DiaLojaPdv {
    QDate dia;
    int lojaFrente = 0;
    int pdv = 0;
};

// qrPdvVendas read to its end before anything else runs on the connection: ODBC (SQL Server through
// FreeTDS) refuses a second statement while a result is open on it.
bool lePdvVendas(QSqlDatabase frente, const QString& texto, const QDate& inicio, const QDate& fim,
                 QList<DiaLojaPdv>& saida, QString* erro) {
    QSqlQuery q(frente);
    q.setForwardOnly(true);
    if (!q.prepare(texto)) {
        *erro = DbConnection::errorText(q.lastError());
        return false;
    }
    vincula(q, QStringLiteral("PDATAINI"), inicio);
    vincula(q, QStringLiteral("PDATAFIM"), fim);
    if (!q.exec()) {
        *erro = DbConnection::errorText(q.lastError());
        return false;
    }
    // The names are in the order of DiaLojaPdv's fields, which the append below fills by position.
    ColumnPositions colunas({QStringLiteral("DATA"), QStringLiteral("LOJA"), QStringLiteral("PDV")});
    while (q.next()) {
        if (!colunas.locate(q, erro))
            return false;
        saida.append({colunas.value(q, 0).toDate(), colunas.value(q, 1).toInt(), colunas.value(q, 2).toInt()});
    }
    if (q.lastError().isValid()) {
        *erro = DbConnection::errorText(q.lastError());
        return false;
    }
    return true;
}

} // namespace

// True unless all six amounts are the same to the cent. Map and items at 100,00 on both sides with
// a financial total of 99,99 in the ERP and 100,00 at the point of sale is already a difference.
bool calculaDiferenca(const LinhaResumo& l) {
    const qint64 mapaG = centavos(l.MAPA_GESTAO), mapaF = centavos(l.MAPA_FRENTE), itensG = centavos(l.ITENS_GESTAO),
                 itensF = centavos(l.ITENS_FRENTE), finG = centavos(l.FINANC_GESTAO), finF = centavos(l.FINANC_FRENTE);
    const bool iguais = itensF == mapaF && itensF == finF && mapaG == mapaF && finG == finF && itensG == itensF &&
                        itensG == mapaG && itensG == finG;
    return !iguais;
}

// ERP items minus point-of-sale items: 10,00 against 12,50 gives -2,50. Only the items count, so a
// row marked as different can still show 0,00 here when map or financial total is what disagrees.
double differenceAmount(const LinhaResumo& l) {
    return double(centavos(l.ITENS_GESTAO) - centavos(l.ITENS_FRENTE)) / 100.0;
}

// Names the pairs to point at. Pairs whose two sides differ come first and alone; only when the
// sides agree everywhere are the pairs compared with the items. Map 100/100, items 90/90 and
// financial 90/90 give Itens and Mapa. For the three pairs of a row the result is empty exactly
// when calculaDiferenca is false.
QList<SummaryPair> differingPairs(const QList<TotalPair>& pares) {
    // Found in a pass of its own, so that the pairs may come in any order.
    qint64 itensGestao = 0;
    for (const TotalPair& p : pares)
        if (p.pair == SummaryPair::Itens)
            itensGestao = centavos(p.erp);
    QList<SummaryPair> entreLados, dentroDoLado;
    for (const TotalPair& p : pares) {
        if (centavos(p.erp) != centavos(p.pos))
            entreLados << p.pair;
        else if (p.pair != SummaryPair::Itens && centavos(p.erp) != itensGestao)
            dentroDoLado << p.pair;
    }
    // A disagreement between the sides hides those within a side, which are often just its
    // consequence: items 90/100 with map 100/100 reports Itens only.
    if (!entreLados.isEmpty())
        return entreLados;
    if (!dentroDoLado.isEmpty())
        dentroDoLado.prepend(SummaryPair::Itens); // what they disagree with
    return dentroDoLado;
}

QList<SummaryPair> differingPairs(const LinhaResumo& l) {
    return differingPairs({{SummaryPair::Mapa, l.MAPA_GESTAO, l.MAPA_FRENTE},
                           {SummaryPair::Itens, l.ITENS_GESTAO, l.ITENS_FRENTE},
                           {SummaryPair::Financeiro, l.FINANC_GESTAO, l.FINANC_FRENTE}});
}

QString situacaoResumo(const LinhaResumo& l) {
    return l.erpOnly ? QStringLiteral("Somente no Tavarix") : QString();
}

// Adds whole cents and converts back once at the end, so that long lists gather no rounding error.
// Date, store and PDV stay at their defaults.
LinhaResumo totaisResumo(const QList<LinhaResumo>& linhas) {
    qint64 soma[6] = {};
    for (const LinhaResumo& l : linhas) {
        soma[0] += centavos(l.MAPA_GESTAO);
        soma[1] += centavos(l.MAPA_FRENTE);
        soma[2] += centavos(l.ITENS_GESTAO);
        soma[3] += centavos(l.ITENS_FRENTE);
        soma[4] += centavos(l.FINANC_GESTAO);
        soma[5] += centavos(l.FINANC_FRENTE);
    }
    LinhaResumo total;
    total.MAPA_GESTAO = double(soma[0]) / 100.0;
    total.MAPA_FRENTE = double(soma[1]) / 100.0;
    total.ITENS_GESTAO = double(soma[2]) / 100.0;
    total.ITENS_FRENTE = double(soma[3]) / 100.0;
    total.FINANC_GESTAO = double(soma[4]) / 100.0;
    total.FINANC_FRENTE = double(soma[5]) / 100.0;
    // Judged on the sums: one row 5,00 over and another 5,00 under cancel out, so the total can
    // agree while rows differ.
    total.DIFERENCA = calculaDiferenca(total);
    return total;
}

// Keeps references only; session and store list must outlive this object.
ResumoVendas::ResumoVendas(AnaliseSessao& sessao, LojasAnalise& lojas) : m_sessao(sessao), m_lojas(lojas) {}

QString ResumoVendas::pesquisa(const QDate& inicio, const QDate& fim, const QList<int>& lojasFrente,
                               QList<LinhaResumo>& linhas) {
    // Result, run counter and timings start afresh, so one object can search repeatedly. After a
    // failure `linhas` may hold the store-days finished so far, so the returned text decides, not
    // the list.
    linhas.clear();
    m_execucoesErp = 0;
    m_tempos = {};
    QElapsedTimer relogio;
    relogio.start();
    const CatalogoFrente& catalogo = m_sessao.frente.catalogo;
    QSqlDatabase frente = m_sessao.frente.ConexaoFrente();
    QSqlDatabase gestao = m_sessao.gestao.ConexaoGestao();
    const int engineErp = m_sessao.gestao.engine;

    if (catalogo.qrPdvVendas.isEmpty())
        return QStringLiteral("Consulta da frente de caixa não definida para este banco de dados.");
    QString erro;
    QList<DiaLojaPdv> vendas;
    if (!lePdvVendas(frente, CatalogoFrente::aplicaMacroLoja(catalogo.qrPdvVendas, lojasFrente), inicio, fim, vendas,
                     &erro))
        return erro;
    m_tempos.listaMs = relogio.restart();

    // Prepared here and run for each store-day with sales. Each query has its own ColumnPositions,
    // because the amount column is named differently in each.
    QSqlQuery qItens(frente), qFinanceiro(frente), qMapa(frente);
    ColumnPositions colItens({QStringLiteral("PDV"), QStringLiteral("VAL_VENDA")}),
        colFinanceiro({QStringLiteral("PDV"), QStringLiteral("VAL_FINANC")}),
        colMapa({QStringLiteral("PDV"), QStringLiteral("VAL_MAPA")});
    if (!preparaTotal(qItens, catalogo.qrTotalItens, &erro) ||
        !preparaTotal(qFinanceiro, catalogo.qrTotalFinanceiro, &erro) ||
        !preparaTotal(qMapa, catalogo.qrTotalMapa, &erro))
        return erro;
    // The ERP steps of every store and day share one transaction: the procedure's rows are read back in the
    // transaction that wrote them, and the three statements are prepared once for the whole search.
    if (!gestao.transaction())
        return DbConnection::errorText(gestao.lastError());
    PassosGestao passos(gestao);
    // The exit for failures once the transaction is open: a plain return would leave it open on
    // the shared connection. The statements are closed before the rollback.
    auto desiste = [&](const QString& texto) {
        passos.fecha();
        gestao.rollback();
        return texto;
    };
    if (!passos.prepara(engineErp, &erro))
        return desiste(erro);
    m_tempos.preparoMs = relogio.restart();

    // The store-days to visit, by day and store: those the point of sale sold on, and every day of the period
    // for each store with an ERP code, so that what only the ERP has is seen too.
    QMap<std::pair<QDate, int>, QList<int>> pdvsFrente; // (day, point-of-sale store) -> PDVs, in query order
    for (const DiaLojaPdv& venda : std::as_const(vendas))
        pdvsFrente[{venda.dia, venda.lojaFrente}].append(venda.pdv);
    // Re-inserting the value already there keeps the PDVs of a day with sales and creates an empty
    // list for a day without. For two stores with ERP codes and three days this makes at least six
    // visits. An invalid start date ends the loop at once.
    for (QDate dia = inicio; dia.isValid() && dia <= fim; dia = dia.addDays(1))
        for (int lojaFrente : lojasFrente)
            if (m_lojas.buscaLojaTavarix(lojaFrente) != 0)
                pdvsFrente.insert({dia, lojaFrente}, pdvsFrente.value({dia, lojaFrente}));

    QHash<int, TotaisGestao> totaisGestao;
    QHash<int, QVariant> itens, financeiro, mapa;
    // The map is ordered by its key, so rows come out by day and then by point-of-sale store
    // number, whatever order the sales query used.
    for (auto visita = pdvsFrente.cbegin(); visita != pdvsFrente.cend(); ++visita) {
        const QDate dia = visita.key().first;
        const int lojaFrente = visita.key().second;
        // 0 stands for a store without an ERP code. It is visited only on days the point of sale
        // listed, since the loop above adds no days for it.
        const int lojaGestao = m_lojas.buscaLojaTavarix(lojaFrente);
        const QList<int>& pdvs = visita.value();
        // Drops the time spent building rows since the last measurement, so that gestaoMs covers
        // database work only.
        relogio.restart();
        if (!passos.refresca(lojaGestao, dia, totaisGestao, &erro))
            return desiste(erro);
        ++m_execucoesErp;
        m_tempos.gestaoMs += relogio.restart();
        // With no PDVs the point of sale is not asked, and the three maps keep the previous
        // visit's amounts. That does no harm only because they are read just in the loop over
        // `pdvs`.
        if (!pdvs.isEmpty()) {
            if (!totalPorPdv(qItens, colItens, dia, lojaFrente, itens, &erro) ||
                !totalPorPdv(qFinanceiro, colFinanceiro, dia, lojaFrente, financeiro, &erro) ||
                !totalPorPdv(qMapa, colMapa, dia, lojaFrente, mapa, &erro))
                return desiste(erro);
            m_tempos.frenteMs += relogio.restart();
        }

        QList<LinhaResumo> doDia;
        // Key and ERP side of a row, shared by both loops below. A PDV the ERP does not know keeps
        // the row's default amounts on that side.
        auto linhaBase = [&](int pdv) {
            LinhaResumo linha;
            linha.DATA = dia;
            linha.LOJA = lojaGestao;
            linha.PDV = pdv;
            if (const auto g = totaisGestao.constFind(pdv); g != totaisGestao.constEnd()) {
                linha.MAPA_GESTAO = arredonda2(g->mapa);
                linha.ITENS_GESTAO = arredonda2(g->itens);
                linha.FINANC_GESTAO = arredonda2(g->financeiro);
            }
            return linha;
        };
        for (int pdv : pdvs) {
            LinhaResumo linha = linhaBase(pdv);
            // A PDV missing from one of the totals counts as 0 there, so a sale without a map, for
            // instance, shows up as a difference.
            linha.ITENS_FRENTE = arredonda2(itens.value(pdv, 0));
            linha.FINANC_FRENTE = arredonda2(financeiro.value(pdv, 0));
            linha.MAPA_FRENTE = arredonda2(mapa.value(pdv, 0));
            linha.DIFERENCA = calculaDiferenca(linha);
            doDia.append(linha);
        }
        if (lojaGestao != 0) {
            // Hash keys come in no fixed order; sorting them makes the run repeatable.
            QList<int> soGestao = totaisGestao.keys();
            std::sort(soGestao.begin(), soGestao.end());
            for (int pdv : std::as_const(soGestao)) {
                // Already has its row from the loop above; a second one would count its ERP
                // amounts twice in the total.
                if (pdvs.contains(pdv))
                    continue;
                LinhaResumo linha = linhaBase(pdv);
                // A PDV the procedure lists with nothing sold is no sale of the ERP's.
                if (centavos(linha.MAPA_GESTAO) == 0 && centavos(linha.ITENS_GESTAO) == 0 &&
                    centavos(linha.FINANC_GESTAO) == 0)
                    continue;
                linha.erpOnly = true;
                linha.DIFERENCA = calculaDiferenca(linha);
                doDia.append(linha);
            }
            // Mixes the ERP-only rows in among the others by PDV. Being stable, it keeps rows of
            // the same PDV in query order.
            std::stable_sort(doDia.begin(), doDia.end(),
                             [](const LinhaResumo& a, const LinhaResumo& b) { return a.PDV < b.PDV; });
        }
        linhas.append(doDia);
    }
    passos.fecha();
    relogio.restart();
    // Success is reported only after the commit went through; a failed one returns its error
    // although the rows are complete.
    if (!gestao.commit())
        return DbConnection::errorText(gestao.lastError());
    m_tempos.gestaoMs += relogio.elapsed();
    return {};
}

// One heading line, then one line per row, each closed by a line feed, with no total row. The
// semicolon separates the fields because the amounts carry a decimal comma.
QString resumoCsv(const QList<LinhaResumo>& linhas) {
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    // The thousands separator is removed so that 1.234,50 is written as 1234,50.
    auto valor = [&](double v) {
        QString t = brasil.toString(v, 'f', 2);
        t.remove(brasil.groupSeparator());
        return t;
    };
    QStringList saida{QStringLiteral(
        "Data;Loja;PDV;Mapa Tavarix;Mapa Frente;Itens Tavarix;Itens Frente;Financeiro Tavarix;Financeiro Frente;"
        "Diferença;Situação")};
    for (const LinhaResumo& l : linhas)
        saida << QStringList{l.DATA.toString(QStringLiteral("dd/MM/yyyy")),
                             QString::number(l.LOJA),
                             QString::number(l.PDV),
                             valor(l.MAPA_GESTAO),
                             valor(l.MAPA_FRENTE),
                             valor(l.ITENS_GESTAO),
                             valor(l.ITENS_FRENTE),
                             valor(l.FINANC_GESTAO),
                             valor(l.FINANC_FRENTE),
                             valor(differenceAmount(l)),
                             situacaoResumo(l)}
                     .join(QLatin1Char(';'));
    return saida.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
