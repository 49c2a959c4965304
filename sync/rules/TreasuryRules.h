#pragma once

#include "rules/PaymentKind.h"

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <optional>

// The cash-desk ledger rows (TAB_CAIXA_MOV_TEMP) of one payment line, decided without a database: the
// treasury step (Treasury) reads the line and the movement type, then binds and executes what this gives.
// Amounts are ten-thousandths of a real, as the ledger's VALOR_MOV holds them.
namespace TreasuryRules {

// Till functions and movement codes the rules tell apart.
constexpr int kFuncaoSangria = 16;
constexpr int kMovRecebido = 3;
constexpr int kMovContraVale = 95;
constexpr int kMovTroco = 99;

// The change kinds of a line (TIPO_TROCO) the rules tell apart: change given as a voucher, or in money.
inline constexpr QLatin1StringView kTrocoContraVale("CONTRAVALE");
inline constexpr QLatin1StringView kTrocoDinheiro("DINHEIRO");

// The line as the ledger sees it.
struct Linha {
    int tipo = 0;        // the method's NUM_TIPO (TipoFin)
    int funcao = 0;      // the coupon's point-of-sale function
    int codTMov = 0;     // the function's ERP movement type
    QString status;      // STATUS_MOV of that type
    int numSeq = 1;      // the line's NUM_SEQ_FIN (1 for a movement line)
    QString tipoTroco;   // "CONTRAVALE", "DINHEIRO" or anything else
    qint64 recebido = 0; // VAL_RECEBIDO (VALOR_MOV for a movement line)
    qint64 troco = 0;    // VAL_TROCO
};

// One ledger row. A column left invalid goes without value.
struct Movimento {
    QVariant codTipo;
    QString status;
    qint64 valor = 0;
    int numSeq = 1;
    QVariant numTipoTroco;
};

// How the money of a line enters the drawer.
enum class Entrada {
    Nenhuma,      // the kind brings nothing into the drawer (a card, a cheque outside a withdrawal, ...)
    ValeComTroco, // a voucher paid above the bill: the whole voucher in, the change out on its own row
    Simples,      // one row, or none when a negative amount is no voucher
};

// What the main row's value is.
enum class ValorPrincipal {
    Recebido,           // the amount received
    RecebidoMenosTroco, // received movement with change: what stays in the drawer
    ValeDevolvido,      // a voucher given back: it leaves the drawer as a voucher movement
};

struct Movimentos {
    Entrada entrada = Entrada::Nenhuma;
    std::optional<Movimento> recebidoVale; // ValeComTroco: the voucher's row, written at once
    std::optional<Movimento> principal;    // Simples: the main row
    ValorPrincipal valorPrincipal = ValorPrincipal::Recebido;
    std::optional<Movimento> trocoCV;     // ValeComTroco: the change row (its own statement)
    std::optional<Movimento> trocoCartao; // change in money for a card or a cheque paid above the bill
};

// Money enters the drawer for cash-like kinds (0, 5, 7) and for a cheque taken out in a withdrawal.
constexpr bool entraNoCaixa(int tipo, int funcao) {
    return tipo == TipoFin::Dinheiro || tipo == TipoFin::Cinco || tipo == TipoFin::Vale ||
           (tipo == TipoFin::Cheque && funcao == kFuncaoSangria);
}

// The rows of a line, in the order they are written: recebidoVale, principal, trocoCV, trocoCartao.
Movimentos movimentos(const Linha& linha);

} // namespace TreasuryRules
