/*
 * Works out how many receivables a payment line makes, what each is worth and which rule dates it,
 * with no stored state. The card values are computed first as a list, because the last one depends
 * on the sum of those before it; each then goes through valoresDaParcela for its posted and
 * treasury amounts.
 */
#include "finance/InstalmentRules.h"

#include "util/xProcs.h"

namespace InstalmentRules {

int quantidadeDeParcelas(int qtdParcela) {
    if (qtdParcela < 0)
        return 0;
    return qtdParcela <= 1 ? 1 : qtdParcela;
}

qint64 valorDaParcela(qint64 liquidoCentavos, int numParcela) {
    if (numParcela <= 0)
        return 0;
    // Worked in cents: a half cent is then an exact binary half and goes away from zero as it should.
    return qint64(xProcs::fltRound(static_cast<long double>(liquidoCentavos) / numParcela, 0));
}

QList<qint64> valoresDoCartao(qint64 liquidoCentavos, qint64 recebidoCentavos, int numParcela, int qtdParcela) {
    const int parcelas = quantidadeDeParcelas(qtdParcela);
    QList<qint64> valores;
    valores.reserve(parcelas);
    qint64 parcela = valorDaParcela(liquidoCentavos, numParcela);
    qint64 somadas = 0;
    // Net and received 10000 cents in 3 instalments give 3333, 3333 and 3334: the sum is 9999 at
    // the third, so it takes the missing cent.
    for (int k = 1; k <= parcelas; ++k) {
        somadas += parcela;
        // The first instalment is numbered 1 but counted as 0, so NUM_PARCELA 1 never meets it.
        if (k >= 2 && k == numParcela && parcela != 0)
            parcela += recebidoCentavos - somadas;
        valores << parcela;
    }
    return valores;
}

Valores valoresDaParcela(int tipo, qint64 valorDoCartao, qint64 liquidoCentavos, qint64 recebidoCentavos,
                         bool chequePreenchido) {
    Valores v;
    if (tipo == TipoFin::Cartao && valorDoCartao != 0) {
        v.valParcela = valorDoCartao;
        // A negative card value is still posted as the instalment, but the treasury then takes the
        // net amount.
        v.valTesouraria = valorDoCartao > 0 ? valorDoCartao : liquidoCentavos;
        return v;
    }
    if (tipo != TipoFin::Cheque || chequePreenchido)
        v.valParcela = recebidoCentavos;
    v.valTesouraria = tipo == TipoFin::Cheque ? recebidoCentavos : liquidoCentavos;
    return v;
}

RegraVencimento regraDeVencimento(int tipo, bool condicaoDoCliente, int codCond, bool temDataDoCheque,
                                  bool chequePreenchido) {
    // For cards and agreements the customer's condition wins over a cheque date. A cheque without
    // bank or CMC-7 falls through to the plain condition even when it has a date.
    if (tipo == TipoFin::Cartao || tipo == TipoFin::Convenio || tipo == TipoFin::Convenio2) {
        if (condicaoDoCliente)
            return codCond == 8 ? RegraVencimento::CondicaoDoClienteComCarencia : RegraVencimento::CondicaoDoCliente;
        return temDataDoCheque ? RegraVencimento::DataDoCheque : RegraVencimento::CondicaoComCarencia;
    }
    if (tipo == TipoFin::Cheque && chequePreenchido)
        return temDataDoCheque ? RegraVencimento::DataDoCheque : RegraVencimento::CondicaoDoCheque;
    return RegraVencimento::Condicao;
}

} // namespace InstalmentRules
