/*
 * Turns a payment line into the ledger rows it causes. The first block decides the drawer rows: a
 * voucher with change gets two, any other line that enters the drawer gets one main row or none.
 * The last test stands apart from it, so a cheque in a withdrawal can get a change row besides its
 * main row.
 */
#include "rules/TreasuryRules.h"

#include <cstdlib>

namespace TreasuryRules {

Movimentos movimentos(const Linha& l) {
    Movimentos m;
    if (entraNoCaixa(l.tipo, l.funcao)) {
        if (l.tipo == TipoFin::Vale && l.troco > 0) {
            m.entrada = Entrada::ValeComTroco;
            m.recebidoVale = Movimento{kMovRecebido, l.status, l.recebido, l.numSeq, 0};
            // Any other tipoTroco leaves both QVariants invalid: the change row is still made, but
            // those two columns go without value.
            Movimento troco{QVariant(), l.status, l.troco, l.numSeq, QVariant()};
            if (l.tipoTroco == kTrocoContraVale) {
                troco.codTipo = kMovContraVale;
                troco.numTipoTroco = 0;
            } else if (l.tipoTroco == kTrocoDinheiro) {
                troco.codTipo = kMovTroco;
                troco.numTipoTroco = 2;
            }
            m.trocoCV = troco;
        } else {
            m.entrada = Entrada::Simples;
            if (l.recebido >= 0 || l.tipo == TipoFin::Vale) {
                Movimento mov;
                if (l.tipo == TipoFin::Vale && l.recebido < 0) {
                    m.valorPrincipal = ValorPrincipal::ValeDevolvido;
                    mov.codTipo = kMovContraVale;
                    mov.valor = -l.recebido;
                } else {
                    mov.codTipo = l.codTMov;
                    // 500000 received with 120000 of change, that is 50.00 and 12.00, posts
                    // 380000; other movement types post the full amount.
                    if (l.codTMov == kMovRecebido && l.troco > 0 && l.recebido > 0) {
                        m.valorPrincipal = ValorPrincipal::RecebidoMenosTroco;
                        mov.valor = std::abs(l.recebido) - std::abs(l.troco);
                    } else {
                        mov.valor = l.recebido;
                    }
                }
                mov.numSeq = l.numSeq;
                mov.status = l.status;
                mov.numTipoTroco = 0;
                m.principal = mov;
            }
        }
    }
    if ((l.tipo == TipoFin::Cheque || l.tipo == TipoFin::Cartao) && l.troco > 0) {
        const bool trocoTipado = l.codTMov == 60 || l.codTMov == 80 || l.codTMov == 500;
        m.trocoCartao = Movimento{kMovTroco, QStringLiteral("N"), l.troco, 1, trocoTipado ? 1 : 0};
    }
    return m;
}

} // namespace TreasuryRules
