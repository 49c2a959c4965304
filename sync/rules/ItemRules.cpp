/*
 * Picks an item's situation letter, ICMS rate and base from the ERP's taxation kind, and brings a
 * one-character taxation code to two characters; both functions depend on their arguments alone.
 */
#include "rules/ItemRules.h"

namespace ItemRules {

Tributacao tributacao(int tipoTributacao, qint64 liquido, double icmsItem, double icmsVenda, double icmsCalc) {
    Tributacao t;
    switch (tipoTributacao) {
    case 1:
        t.situacao = QStringLiteral("I");
        break;
    case 3:
        t.situacao = QStringLiteral("F");
        break;
    case 6:
    case 8:
        t.situacao = QStringLiteral("N");
        break;
    default:
        t.situacao = QStringLiteral("T");
        t.base = emReais(liquido);
        // A negative icmsItem matches neither branch, so aliquota stays 0 while base is still
        // filled.
        if (icmsItem > 0)
            t.aliquota = icmsItem;
        else if (icmsItem == 0 && icmsVenda > 0)
            t.aliquota = icmsCalc;
        break;
    }
    return t;
}

QString codigoDoPdv(const QString& codTributacao) {
    return codTributacao.size() == 1 ? QLatin1Char('0') + codTributacao : codTributacao;
}

} // namespace ItemRules
