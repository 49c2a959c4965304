#pragma once
// Totals by taxation of one PDV of one store and day: the ERP's item totals per taxation beside the point
// of sale's, the point-of-sale items without taxation and the point-of-sale item lines with a negative value.
// Nothing is compared here: the operator compares by eye.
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
