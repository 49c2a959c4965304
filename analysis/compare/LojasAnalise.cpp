/*
 * Loads the point-of-sale and ERP store lists from their two databases and translates store codes
 * between them by comparing CNPJ text. The lookups search only the lists in memory, so abre has to
 * succeed first; on empty lists they find nothing. The comparison is exact, which is why both CNPJ
 * columns are trimmed while loading.
 */
#include "compare/LojasAnalise.h"

#include "compare/AnaliseSessao.h"

#include <QSqlError>
#include <QSqlQuery>

LojasAnalise::LojasAnalise(AnaliseSessao& sessao) : m_sessao(sessao) {}

// A list that already holds rows is not read again, so a call after a failed ERP query goes
// straight back to that query. A list that came back empty is queried anew on each call.
QString LojasAnalise::abre() {
    if (m_frente.isEmpty()) {
        const CatalogoFrente& catalogo = m_sessao.frente.catalogo;
        QSqlQuery q(catalogo.lojasPelaConexao2 ? m_sessao.frente.ConexaoFrente2() : m_sessao.frente.ConexaoFrente());
        q.setForwardOnly(true);
        if (catalogo.qrLojas.isEmpty() || !q.exec(catalogo.qrLojas))
            return catalogo.qrLojas.isEmpty()
                       ? QStringLiteral("Consulta de lojas da frente de caixa não definida para o banco %1.")
                             .arg(catalogo.engine)
                       : DbConnection::errorText(q.lastError());
        while (q.next()) {
            LojaFrente loja;
            loja.codLoja = q.value(QStringLiteral("COD_LOJA")).toInt();
            loja.numCgc = q.value(QStringLiteral("NUM_CGC")).toString().trimmed();
            loja.desLoja = q.value(QStringLiteral("DES_LOJA")).toString();
            loja.desFantasia = q.value(QStringLiteral("DES_FANTASIA")).toString();
            m_frente.append(loja);
        }
    }
    if (m_gestao.isEmpty()) {
        QSqlQuery q(m_sessao.gestao.ConexaoGestao());
        q.setForwardOnly(true);
        if (!q.exec(TDMGestao::qrLojaTavarixLinhas().join(QLatin1Char('\n'))))
            return DbConnection::errorText(q.lastError());
        while (q.next())
            m_gestao.append({q.value(0).toInt(), q.value(1).toString().trimmed()});
    }
    return {};
}

QList<int> LojasAnalise::lojasOferecidas() const {
    QList<int> lojas;
    for (const LojaFrente& f : m_frente)
        for (const LojaGestao& g : m_gestao)
            if (g.numCgc == f.numCgc) {
                lojas.append(g.codLoja);
                // One entry per point-of-sale store, even when several ERP stores share its CNPJ;
                // the first of them is taken.
                break;
            }
    return lojas;
}

int LojasAnalise::buscaLojaTavarix(int lojaFrente) const {
    for (const LojaFrente& f : m_frente)
        if (f.codLoja == lojaFrente) {
            for (const LojaGestao& g : m_gestao)
                if (g.numCgc == f.numCgc)
                    return g.codLoja;
            // The store exists but has no ERP counterpart; the caller gets the same 0 as for an
            // unknown code.
            return 0;
        }
    return 0;
}

int LojasAnalise::buscaLojaFrente(int lojaGestao) const {
    for (const LojaGestao& g : m_gestao)
        if (g.codLoja == lojaGestao) {
            for (const LojaFrente& f : m_frente)
                if (f.numCgc == g.numCgc)
                    return f.codLoja;
            return 0;
        }
    return 0;
}

void LojasAnalise::carregaVariaveisLoja(const QList<int>& marcadas, QString& vLojas, QString& vLojasFrente,
                                        QList<int>& lojasFrente) const {
    vLojas.clear();
    vLojasFrente.clear();
    lojasFrente.clear();
    const QString separador = QStringLiteral(" , ");
    // Example: of the checked stores 5 and 8 only 8 has a counterpart, 3. The results are vLojas
    // "5 , 8", vLojasFrente "1 , 3" and lojasFrente {1, 3}.
    for (int codigo : marcadas) {
        const int numeroFrente = buscaLojaFrente(codigo);
        if (numeroFrente != 0) {
            if (!vLojasFrente.isEmpty())
                vLojasFrente += separador;
            vLojasFrente += QString::number(numeroFrente);
            lojasFrente.append(numeroFrente);
        }
        if (!vLojas.isEmpty())
            vLojas += separador;
        vLojas += QString::number(codigo);
        // A first checked store without a point-of-sale counterpart is searched there as store 1; a later one
        // without counterpart adds nothing to the point-of-sale list.
        if (vLojasFrente.isEmpty()) {
            vLojasFrente = QStringLiteral("1");
            lojasFrente = {1};
        }
    }
}
