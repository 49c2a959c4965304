#include "rules/InstalmentRules.h"

#include "util/xProcs.h"

#include <algorithm>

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
    for (int k = 1; k <= parcelas; ++k) {
        somadas += parcela;
        // The first instalment is numbered 1 but counted as 0, so NUM_PARCELA 1 never meets it.
        if (k >= 2 && k == numParcela && parcela != 0)
            parcela += recebidoCentavos - somadas;
        valores << parcela;
    }
    return valores;
}

QList<qint64> partesIguais(qint64 totalCentavos, int n) {
    QList<qint64> partes;
    if (n <= 0)
        return partes;
    const qint64 parte = valorDaParcela(totalCentavos, n);
    for (int k = 1; k < n; ++k)
        partes << parte;
    partes << totalCentavos - parte * (n - 1);
    return partes;
}

QList<Valores> valoresDasParcelas(int tipo, qint64 liquidoCentavos, qint64 recebidoCentavos, int numParcela,
                                  int qtdParcela, bool chequePreenchido) {
    QList<Valores> valores;
    if (tipo == TipoFin::Cartao && valorDaParcela(liquidoCentavos, numParcela) != 0) {
        // The test for a card value comes before the adjustment: an instalment adjusted to zero is still
        // a card instalment, not a line that posts what it received whole.
        for (qint64 cartao : valoresDoCartao(liquidoCentavos, recebidoCentavos, numParcela, qtdParcela)) {
            Valores v;
            v.valParcela = cartao;
            v.valTesouraria = cartao >= 0 ? cartao : liquidoCentavos;
            valores << v;
        }
        return valores;
    }
    const int n = quantidadeDeParcelas(qtdParcela);
    const QList<qint64> parcelas = partesIguais(recebidoCentavos, n);
    const QList<qint64> tesouraria = partesIguais(tipo == TipoFin::Cheque ? recebidoCentavos : liquidoCentavos, n);
    for (int i = 0; i < n; ++i) {
        Valores v;
        if (tipo != TipoFin::Cheque || chequePreenchido)
            v.valParcela = parcelas.at(i);
        v.valTesouraria = tesouraria.at(i);
        valores << v;
    }
    return valores;
}

SequenciasNoErp sequenciasNoErp(const QList<SequenciaDaLinha>& linhas) {
    const int n = int(linhas.size());
    // The numbers a line's receivables take: its own, then + k + 1 for instalment k from 2 up.
    const auto ultimaDe = [](int seq, int qtd) { return qtd >= 2 ? seq + qtd + 1 : seq; };
    const auto ehParcelaDe = [](int seq, const SequenciaDaLinha& outra) {
        return outra.qtdParcela >= 2 && seq >= outra.seqFin + 3 && seq <= outra.seqFin + outra.qtdParcela + 1;
    };
    QList<int> porOrdem(n);
    for (int i = 0; i < n; ++i)
        porOrdem[i] = i;
    std::stable_sort(porOrdem.begin(), porOrdem.end(),
                     [&](int a, int b) { return linhas.at(a).ordem < linhas.at(b).ordem; });
    int livre = 0;
    for (const SequenciaDaLinha& l : linhas)
        livre = std::max(livre, ultimaDe(l.seqFin, l.qtdParcela));

    SequenciasNoErp r;
    r.recebivel = QList<int>(n);
    r.marca = QList<int>(n);
    for (int p = 0; p < n; ++p) {
        const int i = porOrdem.at(p);
        const SequenciaDaLinha& l = linhas.at(i);
        // Every line has its block above the coupon's numbers, used or not, so that which lines need one
        // never moves another's.
        const int bloco = livre + 1;
        livre = ultimaDe(bloco, l.qtdParcela);
        int copiaDe = -1;
        bool repetida = false;
        for (int q = 0; q < p && copiaDe < 0; ++q) {
            const SequenciaDaLinha& anterior = linhas.at(porOrdem.at(q));
            if (anterior.seqFin != l.seqFin)
                continue;
            repetida = true;
            if (anterior.conteudo == l.conteudo)
                copiaDe = porOrdem.at(q);
        }
        if (copiaDe >= 0) {
            r.recebivel[i] = r.recebivel.at(copiaDe);
            r.marca[i] = r.marca.at(copiaDe);
            continue;
        }
        bool parcelaDeOutra = false;
        for (int j = 0; j < n && !parcelaDeOutra; ++j)
            parcelaDeOutra = j != i && ehParcelaDe(l.seqFin, linhas.at(j));
        r.recebivel[i] = repetida ? bloco : l.seqFin;
        r.marca[i] = repetida || parcelaDeOutra ? bloco : l.seqFin;
    }
    return r;
}

RegraVencimento regraDeVencimento(int tipo, bool condicaoDoCliente, int codCond, bool temDataDoCheque,
                                  bool chequePreenchido) {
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
