/*
 * Works out the column values of a payment line's receivables from the line's own data.
 * chequeDaLinha and numeroDoDocumento both ask chequeDigitado whether a cheque was typed or read,
 * so its bank and its document number follow the same choice. Nothing here keeps state, so the
 * functions may be called in any order.
 */
#include "rules/ReceivableRules.h"

#include "util/xProcs.h"

namespace ReceivableRules {

QString bancoDoCmc7(const QString& codBarra) {
    return xProcs::SoNumero(codBarra).mid(0, 3);
}

QString chequeDoCmc7(const QString& codBarra) {
    // Index 11 is the twelfth digit; mid() past the end gives an empty text, and a line cut short
    // gives fewer than six digits.
    return xProcs::SoNumero(codBarra).mid(11, 6);
}

std::optional<QDate> vencimentoDoCheque(const QDate& dia) {
    if (!dia.isValid() || dia <= QDate(1899, 12, 30))
        return std::nullopt;
    return dia;
}

Insercao insercaoDoTipo(int tipo) {
    if (tipo == TipoFin::Cartao)
        return Insercao::Cartao;
    if (tipo == TipoFin::Cheque)
        return Insercao::Cheque;
    if (TipoFin::ehConvenio(tipo))
        return Insercao::Convenio;
    return Insercao::Outros;
}

QString referenciaDoCliente(const QString& codCliente, const QString& cgcCnpj) {
    return codCliente == QLatin1String("0") ? cgcCnpj : codCliente;
}

QString documentoDoCliente(const QString& cgc) {
    // 12 characters already pad to 14, while a company number that arrives with 11 or fewer pads
    // to 11.
    return xProcs::strPadZeroL(cgc, cgc.size() > 11 ? 14 : 11);
}

namespace {
bool chequeDigitado(const QString& banco, const QString& cmc7) {
    return !banco.isEmpty() && (cmc7.isEmpty() || cmc7 == QLatin1String("0"));
}

QString parcela(bool numerada, int k) {
    return numerada ? QLatin1Char('/') + QString::number(k) : QString();
}
} // namespace

Cheque chequeDaLinha(const QString& banco, const QString& cmc7) {
    Cheque c;
    c.flgAceite = cmc7.isEmpty() ? QStringLiteral("N") : QStringLiteral("S");
    c.digitado = chequeDigitado(banco, cmc7);
    if (c.digitado)
        c.numeroDoBanco = xProcs::SoNumero(banco).left(3);
    else if (!cmc7.isEmpty())
        c.numeroDoBanco = bancoDoCmc7(cmc7);
    else
        return c;
    c.preenchido = true;
    c.codBarra = xProcs::SoNumero(cmc7);
    return c;
}

std::optional<QString> numeroDoDocumento(const Documento& l, int k) {
    // Coupon 1234 in 3 instalments gives "1234/2" for k = 2; in one instalment it stays "1234".
    if (l.tipo == TipoFin::Cartao || TipoFin::ehConvenio(l.tipo))
        return QString::number(l.cupom) + parcela(l.qtdParcela > 1, k);
    if (l.tipo != TipoFin::Cheque)
        return std::nullopt;
    if (chequeDigitado(l.banco, l.cmc7)) {
        const QString docto = l.numDocto.trimmed();
        const QString digitos = xProcs::SoNumero(docto);
        if (digitos != QLatin1String("0") && !docto.isEmpty())
            return digitos + parcela(l.qtdParcela > 1, k);
        return std::nullopt;
    }
    if (!l.cmc7.isEmpty())
        return chequeDoCmc7(l.cmc7) + parcela(l.numParcela > 1, k);
    return std::nullopt;
}

std::optional<int> parceiroSintetico(int codLojaErp, int tipoFin, int codCliAvista) {
    // Kinds 0 and 1 pass this test even with both codes 0 and then get partner 0, not an empty
    // result.
    if (codLojaErp == 0 && tipoFin >= 2 && codCliAvista == 0)
        return std::nullopt;
    return codLojaErp != 0 ? codLojaErp : codCliAvista;
}

} // namespace ReceivableRules
