/*
 * Reads one day's totals per taxation for a PDV from the ERP and the point of sale, and lines the
 * two sides up for comparison. A search empties the result lists, then fills them through four
 * statements, each opened by the same helper and read to its end before the next. The alignment
 * works on such lists without touching a database: it reduces each description to a key, adds up
 * rows with equal keys on one line, and compares the sides in whole cents.
 */
#include "compare/TotalTrib.h"

#include "compare/AnaliseSessao.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace {

// Opens one statement with the three parameters of the screen. The point-of-sale texts name them in
// upper case on every engine; binding only the names the text holds keeps the drivers quiet.
bool abre(QSqlQuery& q, const QString& texto, const QDate& dia, int loja, int pdv, QString* erro) {
    // Forward-only has to be set before exec to count; it spares the driver from caching rows, so
    // callers may only walk the result with next().
    q.setForwardOnly(true);
    // An engine without a text for this statement ends here with a readable message, before the
    // driver sees an empty statement.
    if (texto.isEmpty()) {
        *erro = QStringLiteral("Consulta da frente de caixa não definida para este banco de dados.");
        return false;
    }
    if (!q.prepare(texto)) {
        *erro = DbConnection::errorText(q.lastError());
        return false;
    }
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

QString chaveTributacao(const QString& descricao) {
    const QString texto = descricao.trimmed();
    // A rate written with a percent sign, or the fiscal printers' legend of a taxed rate (T18, T1800, T07).
    static const QRegularExpression aliquota(QStringLiteral("^(\\d+(?:[.,]\\d+)?)\\s*%"));
    static const QRegularExpression legenda(QStringLiteral("^T(\\d{2}|\\d{4})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The pattern is anchored at the start only, so words after the percent sign are ignored:
    // "18,5% Tributado" captures "18,5", becomes 18.5 and gives "T1850".
    if (const QRegularExpressionMatch m = aliquota.match(texto); m.hasMatch()) {
        const double taxa = QString(m.captured(1)).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        return QStringLiteral("T%1").arg(std::llround(taxa * 100));
    }
    if (const QRegularExpressionMatch m = legenda.match(texto); m.hasMatch()) {
        const QString digitos = m.captured(1);
        // Two digits are whole percents, four are already hundredths: "T07" gives 7 * 100 and so
        // "T700", while "T1800" stays "T1800", the same keys as "7%" and "18%".
        return QStringLiteral("T%1").arg(digitos.size() == 2 ? digitos.toLongLong() * 100 : digitos.toLongLong());
    }
    // Decomposing splits an accented letter into its base letter and a combining mark, which the
    // next step can then drop: "Substituição" ends as "SUBSTITUICAO".
    QString simples = texto.normalized(QString::NormalizationForm_D).toUpper();
    simples.remove(QRegularExpression(QStringLiteral("[\\x{0300}-\\x{036f}]")));
    simples = simples.simplified();
    if (simples == QLatin1String("F") || simples == QLatin1String("SUBSTITUICAO"))
        return QStringLiteral("F");
    if (simples == QLatin1String("I") || simples == QLatin1String("ISENTO"))
        return QStringLiteral("I");
    if (simples == QLatin1String("N") || simples == QLatin1String("NAO TRIBUTADO"))
        return QStringLiteral("N");
    // The "=" keeps free text apart from the built keys: "T700", with three digits, misses the
    // legend and becomes "=T700", which cannot meet the key of 7%. An empty description gets the
    // key "=".
    return QStringLiteral("=") + simples;
}

namespace {

// Null becomes 0 here, so a caller that must tell null from zero has to test before calling.
qint64 centavos(const QVariant& valor) {
    return valor.isNull() ? 0 : std::llround(valor.toDouble() * 100.0);
}

// Adds a value to a sum that stays null while only nulls came.
void acumula(QVariant& soma, const QVariant& valor) {
    if (valor.isNull())
        return;
    // A sum that is still null reads as 0, so the first real value starts it. Adding in cents
    // avoids binary residue: 0.1 and 0.2 become 10 + 20 = 30, stored as 0.3.
    soma = double(centavos(soma) + centavos(valor)) / 100.0;
}

} // namespace

QList<TributacaoAlinhada> alinhaTributacoes(const QList<LinhaTributacao>& gestao,
                                            const QList<LinhaTributacao>& frente) {
    QList<TributacaoAlinhada> linhas;
    // Holds positions rather than references, because append may move the list's elements. For the
    // same reason a reference from linhaDa is good only until its next call.
    QHash<QString, qsizetype> porChave;
    auto linhaDa = [&](const QString& chave) -> TributacaoAlinhada& {
        auto it = porChave.constFind(chave);
        if (it == porChave.constEnd()) {
            it = porChave.insert(chave, linhas.size());
            linhas.append(TributacaoAlinhada{});
        }
        return linhas[*it];
    };
    // Several ERP rows can share a key: the statement also groups by VAL_ICMS, so substitution
    // items with two rates arrive as two "Substituição" rows and are added up here.
    for (const LinhaTributacao& g : gestao) {
        TributacaoAlinhada& l = linhaDa(chaveTributacao(g.descricao));
        if (l.descricaoGestao.isEmpty())
            l.descricaoGestao = g.descricao;
        acumula(l.valorGestao, g.valor);
    }
    for (const LinhaTributacao& f : frente) {
        TributacaoAlinhada& l = linhaDa(chaveTributacao(f.descricao));
        if (l.descricaoFrente.isEmpty())
            l.descricaoFrente = f.descricao;
        acumula(l.valorFrente, f.valor);
    }
    // Has to follow both loops, since only then are the sums of either side final.
    for (TributacaoAlinhada& l : linhas)
        l.diferente = centavos(l.valorGestao) != centavos(l.valorFrente);
    return linhas;
}

double somaTributacoes(const QList<LinhaTributacao>& linhas) {
    qint64 soma = 0;
    for (const LinhaTributacao& l : linhas)
        soma += centavos(l.valor);
    return double(soma) / 100.0;
}

TotalTrib::TotalTrib(AnaliseSessao& sessao) : m_sessao(sessao) {}

QStringList TotalTrib::qrTotTribLinhas() {
    // The result is read by position, so the description must stay first and the sum second. The
    // rate must open its text, as chaveTributacao looks for it there.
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

QString TotalTrib::pesquisa(const QDate& dia, int lojaGestao, int lojaFrente, int pdv) {
    // The loops below append, so without this a second search would add its rows to those of the
    // first.
    fecha();
    QString erro;
    {
        // Each query lives in its own block and is destroyed before the next one opens. This one
        // takes the ERP's store code; the three below take the point of sale's.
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
        // The value is kept as a QVariant, so a null total stays distinct from 0,00.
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

void TotalTrib::fecha() {
    gestao.clear();
    frente.clear();
    semTributacao.clear();
    negativos.clear();
}
