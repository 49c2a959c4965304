/*
 * Builds the sales summary: one line per day, store and PDV, with three totals from the ERP beside
 * the same three from the point of sale. The point-of-sale list of PDVs drives the loop in
 * pesquisa. Whenever its day or store changes, refrescaGestao and totalPorPdv reload totals keyed
 * by PDV, and the following rows are served from those tables. Amounts are rounded to cents before
 * calculaDiferenca compares them, and resumoCsv writes the finished lines as text.
 */
#include "ResumoVendas.h"

#include "AnaliseSessao.h"
#include "LojasAnalise.h"
#include "db/SqlPlaceholders.h"

#include <QHash>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace {

// Rounds to the nearest cent, halves away from zero: 0.125 gives 13 and -0.125 gives -13. Whole
// cents can be compared exactly, where 0.1 + 0.2 and 0.3 differ as doubles but both give 30.
qint64 centavos(double valor) {
    return std::llround(valor * 100.0);
}

// A null total converts to 0, so from here on it counts as zero.
double arredonda2(const QVariant& valor) {
    return double(centavos(valor.toDouble())) / 100.0;
}

// Binds a value to every placeholder of the statement whose name matches without regard to case.
void vincula(QSqlQuery& q, const QString& nome, const QVariant& valor) {
    // Reads the placeholders back from the query, so prepare must have run. The leading colon is
    // dropped for the comparison, but the value is bound under the spelling the text uses. A name
    // the text lacks binds nothing and raises no error.
    for (const QString& encontrado : SqlPlaceholders::distinct(q.lastQuery()))
        if (encontrado.mid(1).compare(nome, Qt::CaseInsensitive) == 0)
            q.bindValue(encontrado, valor);
}

// Runs a point-of-sale total and keeps its amount per PDV.
bool totalPorPdv(QSqlDatabase db, const QString& texto, const QString& coluna, const QDate& dia, int lojaFrente,
                 QHash<int, QVariant>& saida, QString* erro) {
    // Emptied even when the statement then fails, so totals of the previous store or day cannot
    // pass for this one's.
    saida.clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (texto.isEmpty()) {
        *erro = QStringLiteral("Consulta da frente de caixa não definida para este banco de dados.");
        return false;
    }
    if (!q.prepare(texto)) {
        *erro = DbConnection::errorText(q.lastError());
        return false;
    }
    vincula(q, QStringLiteral("PDATA"), dia);
    vincula(q, QStringLiteral("PLOJA"), lojaFrente);
    if (!q.exec()) {
        *erro = DbConnection::errorText(q.lastError());
        return false;
    }
    while (q.next()) {
        const int pdv = q.value(QStringLiteral("PDV")).toInt();
        if (!saida.contains(pdv)) // the first row of a PDV counts, as a locate would find it
            saida.insert(pdv, q.value(coluna));
    }
    return true;
}

// The ERP's totals for one PDV as the database returned them; nulls turn into zero only when a
// summary line is filled.
struct TotaisGestao {
    QVariant mapa, itens, financeiro;
};

// The three ERP steps of one store and day; the summary's rows are kept per PDV.
bool refrescaGestao(QSqlDatabase gestao, int engineErp, int lojaGestao, const QDate& dia,
                    QHash<int, TotaisGestao>& totais, QString* erro) {
    totais.clear();
    // The work table is emptied completely, not just for this store, so rows left by an earlier
    // run cannot enter the summary. The procedure then refills it and the last statement reads the
    // result, which fixes the order of the three steps.
    QSqlQuery apaga(gestao);
    if (!apaga.exec(QStringLiteral("DELETE FROM TMP_STP_REL_CONF_CAIXA"))) {
        *erro = DbConnection::errorText(apaga.lastError());
        return false;
    }
    QSqlQuery relTes(gestao);
    if (!relTes.prepare(TDMGestao::chamadaStpRelTesVda(engineErp))) {
        *erro = DbConnection::errorText(relTes.lastError());
        return false;
    }
    relTes.bindValue(QStringLiteral(":PAR_COD_LOJA"), lojaGestao);
    relTes.bindValue(QStringLiteral(":PAR_DTA_MOV"), dia);
    relTes.bindValue(QStringLiteral(":PAR_COD_CAIXA"), 0);
    if (!relTes.exec()) {
        *erro = DbConnection::errorText(relTes.lastError());
        return false;
    }
    QSqlQuery resumo(gestao);
    resumo.setForwardOnly(true);
    if (!resumo.prepare(TDMGestao::resolveBlocos(TDMGestao::qrStpResumoVendaLinhas(), engineErp))) {
        *erro = DbConnection::errorText(resumo.lastError());
        return false;
    }
    vincula(resumo, QStringLiteral("pLOJA"), lojaGestao);
    vincula(resumo, QStringLiteral("pDATA"), dia);
    if (!resumo.exec()) {
        *erro = DbConnection::errorText(resumo.lastError());
        return false;
    }
    while (resumo.next()) {
        const int pdv = resumo.value(QStringLiteral("PDV")).toInt();
        // As in totalPorPdv, the first row of a PDV wins.
        if (!totais.contains(pdv))
            totais.insert(pdv, {resumo.value(QStringLiteral("OUT_TOTAL_MR")),
                                resumo.value(QStringLiteral("OUT_TOTAL_ITENS")),
                                resumo.value(QStringLiteral("OUT_TOTAL_FINANCEIRO"))});
    }
    return true;
}

} // namespace

// True unless all six amounts agree to the cent. Six amounts of 100.00 give false; change one to
// 100.01 and it becomes 10001 against 10000, giving true. A line with zeros throughout has no
// difference.
bool calculaDiferenca(const LinhaResumo& l) {
    const qint64 mapaG = centavos(l.MAPA_GESTAO), mapaF = centavos(l.MAPA_FRENTE), itensG = centavos(l.ITENS_GESTAO),
                 itensF = centavos(l.ITENS_FRENTE), finG = centavos(l.FINANC_GESTAO), finF = centavos(l.FINANC_FRENTE);
    const bool iguais = itensF == mapaF && itensF == finF && mapaG == mapaF && finG == finF && itensG == itensF &&
                        itensG == mapaG && itensG == finG;
    return !iguais;
}

ResumoVendas::ResumoVendas(AnaliseSessao& sessao, LojasAnalise& lojas) : m_sessao(sessao), m_lojas(lojas) {}

// Returns an empty text on success, else the error. After a failure the list still holds the lines
// finished before it, so callers must check the text before using them.
QString ResumoVendas::pesquisa(const QDate& inicio, const QDate& fim, const QList<int>& lojasFrente,
                               QList<LinhaResumo>& linhas) {
    linhas.clear();
    m_execucoesErp = 0;
    const CatalogoFrente& catalogo = m_sessao.frente.catalogo;
    QSqlDatabase frente = m_sessao.frente.ConexaoFrente();
    QSqlDatabase gestao = m_sessao.gestao.ConexaoGestao();
    const int engineErp = m_sessao.gestao.engine;

    if (catalogo.qrPdvVendas.isEmpty())
        return QStringLiteral("Consulta da frente de caixa não definida para este banco de dados.");
    QSqlQuery pdvVendas(frente);
    pdvVendas.setForwardOnly(true);
    if (!pdvVendas.prepare(CatalogoFrente::aplicaMacroLoja(catalogo.qrPdvVendas, lojasFrente)))
        return DbConnection::errorText(pdvVendas.lastError());
    vincula(pdvVendas, QStringLiteral("PDATAINI"), inicio);
    vincula(pdvVendas, QStringLiteral("PDATAFIM"), fim);
    if (!pdvVendas.exec())
        return DbConnection::errorText(pdvVendas.lastError());

    // These tables outlive a loop pass: they hold the totals of the last day and store loaded.
    QString ultimaChave, erro;
    QHash<int, TotaisGestao> totaisGestao;
    QHash<int, QVariant> itens, financeiro, mapa;
    while (pdvVendas.next()) {
        LinhaResumo linha;
        linha.DATA = pdvVendas.value(QStringLiteral("DATA")).toDate();
        const int lojaFrente = pdvVendas.value(QStringLiteral("LOJA")).toInt();
        linha.LOJA = m_lojas.buscaLojaTavarix(lojaFrente);
        linha.PDV = pdvVendas.value(QStringLiteral("PDV")).toInt();

        const QString chave = linha.DATA.toString(Qt::ISODate) + QLatin1Char('|') + QString::number(lojaFrente);
        // Only a change from the previous row triggers a reload. For one day with store 1 PDV 1,
        // store 1 PDV 2 and store 2 PDV 1, the ERP steps run twice, at the first and third rows.
        // Rows of one day and store must come together, or the same totals are loaded again.
        if (ultimaChave.isEmpty() || ultimaChave != chave) {
            ultimaChave = chave;
            // The ERP fills its work table for the store and day, then the summary reads it back. The three
            // steps share one transaction: run apart, the procedure's rows were not there for the reading.
            if (!gestao.transaction())
                return DbConnection::errorText(gestao.lastError());
            QString erroErp;
            if (!refrescaGestao(gestao, engineErp, linha.LOJA, linha.DATA, totaisGestao, &erroErp)) {
                // Also brings back the work table rows removed by the DELETE.
                gestao.rollback();
                return erroErp;
            }
            ++m_execucoesErp;
            // The ERP queries were local to refrescaGestao and are closed by now; some drivers
            // refuse to commit while a query is active. The totals are already in memory, so later
            // reads do not need the transaction.
            if (!gestao.commit())
                return DbConnection::errorText(gestao.lastError());
            if (!totalPorPdv(frente, catalogo.qrTotalItens, QStringLiteral("VAL_VENDA"), linha.DATA, lojaFrente, itens,
                             &erro) ||
                !totalPorPdv(frente, catalogo.qrTotalFinanceiro, QStringLiteral("VAL_FINANC"), linha.DATA, lojaFrente,
                             financeiro, &erro) ||
                !totalPorPdv(frente, catalogo.qrTotalMapa, QStringLiteral("VAL_MAPA"), linha.DATA, lojaFrente, mapa,
                             &erro))
                return erro;
        }

        // A PDV unknown to the ERP keeps the values LinhaResumo starts with.
        if (const auto g = totaisGestao.constFind(linha.PDV); g != totaisGestao.constEnd()) {
            linha.MAPA_GESTAO = arredonda2(g->mapa);
            linha.ITENS_GESTAO = arredonda2(g->itens);
            linha.FINANC_GESTAO = arredonda2(g->financeiro);
        }
        // A PDV without a row in one of these totals counts as 0 there, so a sale missing on one
        // side shows up as a difference.
        linha.ITENS_FRENTE = arredonda2(itens.value(linha.PDV, 0));
        linha.FINANC_FRENTE = arredonda2(financeiro.value(linha.PDV, 0));
        linha.MAPA_FRENTE = arredonda2(mapa.value(linha.PDV, 0));
        linha.DIFERENCA = calculaDiferenca(linha);
        linhas.append(linha);
    }
    // next() returns false both at the end of the rows and on a read error; only this check keeps
    // a cut-off list from passing as complete.
    if (pdvVendas.lastError().isValid())
        return DbConnection::errorText(pdvVendas.lastError());
    return {};
}

// An empty list still gives the title row, and the text ends with a newline. The difference flag
// is not exported.
QString resumoCsv(const QList<LinhaResumo>& linhas) {
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    auto valor = [&](double v) {
        // Brazilian format without thousands points: 1234.5 becomes 1.234,50 and then 1234,50. The
        // decimal comma is why fields are separated by semicolons.
        QString t = brasil.toString(v, 'f', 2);
        t.remove(brasil.groupSeparator());
        return t;
    };
    QStringList saida{QStringLiteral(
        "Data;Loja;PDV;Mapa Tavarix;Mapa Frente;Itens Tavarix;Itens Frente;Financeiro Tavarix;Financeiro Frente")};
    for (const LinhaResumo& l : linhas)
        saida << QStringList{l.DATA.toString(QStringLiteral("dd/MM/yyyy")),
                             QString::number(l.LOJA),
                             QString::number(l.PDV),
                             valor(l.MAPA_GESTAO),
                             valor(l.MAPA_FRENTE),
                             valor(l.ITENS_GESTAO),
                             valor(l.ITENS_FRENTE),
                             valor(l.FINANC_GESTAO),
                             valor(l.FINANC_FRENTE)}
                     .join(QLatin1Char(';'));
    return saida.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
