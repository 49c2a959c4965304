#pragma once

#include <QString>
#include <QtGlobal>

// The values of an item row (TAB_PRODUTO_PDV) and its taxation, decided without a database: the item step
// (ItemPosting) reads the item and the ERP's taxation row, then binds and executes. Amounts and quantities
// are ten-thousandths.
namespace ItemRules {

constexpr int kCasas = 4;
constexpr qint64 kEscala = 10000;

constexpr double emReais(qint64 dezMilesimos) {
    return double(dezMilesimos) / double(kEscala);
}

// The item's net value: its total plus the surcharge less the discount.
constexpr qint64 liquido(qint64 total, qint64 acrescimo, qint64 desconto) {
    return total + acrescimo - desconto;
}

// VAL_PRECO_VENDA: one division of the two exact decimals, so the unit price keeps every place the column
// takes. The quantity must not be zero (the step refuses such an item first).
constexpr double precoDeVenda(qint64 liquido, qint64 quantidade) {
    return double(liquido) / double(quantidade);
}

// The situation letter, ICMS rate and ICMS base of an item.
struct Tributacao {
    QString situacao;
    double aliquota = 0;
    double base = 0;
};

// From the ERP taxation row's TIPO_TRIBUTACAO: 1 exempt ("I"), 3 tax substitution ("F"), 6 and 8 not taxed
// ("N"); any other kind is taxed ("T"), with the item's net value as the base and as the rate the item's
// own VAL_ICMS when positive, else, when the item has none but a sale rate (VAL_ICMS_VENDA), the taxation
// row's reduced rate (VAL_ICMS_CALC).
Tributacao tributacao(int tipoTributacao, qint64 liquido, double icmsItem, double icmsVenda, double icmsCalc);

// The point of sale's taxation code as the ERP's TAB_TRIBUTACAO knows it: a single digit takes a leading 0.
QString codigoDoPdv(const QString& codTributacao);

} // namespace ItemRules
