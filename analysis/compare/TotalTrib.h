#pragma once
// Totals by taxation of one PDV of one store and day: the ERP's item totals per taxation beside the point
// of sale's, the point-of-sale items without taxation and the point-of-sale item lines with a negative value.
// The two sides' taxations are lined up by rate, so that the operator compares line by line.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class AnaliseSessao;

struct LinhaTributacao {
    QString descricao;
    QVariant valor; // as the database returned it; null stays null
};

struct ItemNegativo {
    QVariant cupom, ean, valor;
};

// One taxation of both sides on one line: the descriptions as each side writes them, the sums of each
// side's rows of that taxation (null where the side has none).
struct TributacaoAlinhada {
    QString descricaoGestao, descricaoFrente;
    QVariant valorGestao, valorFrente;
    bool diferente = false; // the two sums, in cents, disagree (a missing side counts as 0,00)
};

// What makes two descriptions one taxation: a rate ("18.00% Tributado", "18% Tributado", "18,5%" and the
// fiscal printers' legend "T18" are the same taxed rate, whatever the zeros), the situation words or
// legends (Substituição/F, Isento/I, Não Tributado/N), else the text itself without regard to case or
// accents.
QString chaveTributacao(const QString& descricao);
// The ERP's taxations in their order, each with the point of sale's of the same key beside it, then the
// point of sale's without ERP counterpart in theirs.
QList<TributacaoAlinhada> alinhaTributacoes(const QList<LinhaTributacao>& gestao, const QList<LinhaTributacao>& frente);
// The sum of the values at cents; null values count nothing.
double somaTributacoes(const QList<LinhaTributacao>& linhas);

class TotalTrib {
public:
    explicit TotalTrib(AnaliseSessao& sessao);

    // The ERP statement (qrTotTrib), line by line.
    static QStringList qrTotTribLinhas();

    // Runs the four statements in the screen's order: ERP, then per taxation, without taxation and negative
    // lines on the point of sale. Stops at the first failure; what the earlier statements returned stays.
    // Empty on success, else the error text.
    QString pesquisa(const QDate& dia, int lojaGestao, int lojaFrente, int pdv);
    // Forgets every result, as closing the screen's queries does.
    void fecha();

    QList<LinhaTributacao> gestao; // DES_TRIBUTACAO, VAL_TOTAL_PRODUTO_FISC
    QList<LinhaTributacao> frente; // DESCRICAO, VAL_TRIB
    QList<QVariant> semTributacao; // VAL_TRIB (one row; null when every item has a taxation)
    QList<ItemNegativo> negativos; // CUPOM, EAN, VAL_VENDA

private:
    AnaliseSessao& m_sessao;
};
