#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

// Payment kinds of a finalizer, as RetornaTipoFin gives them (TipoFinCupom).
namespace TipoFin {
constexpr int Dinheiro = 0;
constexpr int Cartao = 1;
constexpr int Cheque = 2;
constexpr int Convenio = 3;
constexpr int Convenio2 = 4;
} // namespace TipoFin

// The arithmetic and the choices of a payment line's receivables that need no database, apart from the
// routine that writes them (FinancialPosting::ProcessaFinAnalitico).
namespace InstalmentRules {

// How many receivables a line gets: one for QTD_PARCELA 0 or 1, n for n, none for a negative count.
int quantidadeDeParcelas(int qtdParcela);

// VAL_LIQUIDO / NUM_PARCELA in cents, rounded half away from zero; 0 when NUM_PARCELA is not positive.
qint64 valorDaParcela(qint64 liquidoCentavos, int numParcela);

// The card value of each receivable of a line, in cents, first instalment first. Each is VAL_LIQUIDO /
// NUM_PARCELA (valorDaParcela); the instalment numbered NUM_PARCELA (from 2 up) takes what the
// rounding left over, so that the instalments up to it add up to VAL_RECEBIDO, and any instalment after
// it keeps that adjusted value. All zero when NUM_PARCELA is not positive (the line then posts
// VAL_RECEBIDO whole).
QList<qint64> valoresDoCartao(qint64 liquidoCentavos, qint64 recebidoCentavos, int numParcela, int qtdParcela);

// VAL_PARCELA and VAL_TESOURARIA of one receivable, in cents.
struct Valores {
    std::optional<qint64> valParcela; // none: the column goes without value
    qint64 valTesouraria = 0;
};

// The values of one receivable of a line of kind tipo, given that instalment's card value (from
// valoresDoCartao). A card instalment with a value posts it; otherwise the line's VAL_RECEBIDO is posted
// whole, by a cheque only when it carries a bank or a CMC-7 line. The treasury takes a positive card
// value, else VAL_RECEBIDO for a cheque and VAL_LIQUIDO for the other kinds.
Valores valoresDaParcela(int tipo, qint64 valorDoCartao, qint64 liquidoCentavos, qint64 recebidoCentavos,
                         bool chequePreenchido);

// Which rule gives a receivable's due date.
enum class RegraVencimento {
    CondicaoDoCliente,            // the customer's own condition, base day 0
    CondicaoDoClienteComCarencia, // the same, then the grace rule (the customer's condition of kind 8)
    DataDoCheque,                 // the line's DTA_VENCIMENTO_CHEQUE
    CondicaoComCarencia,          // the method's condition, then the grace rule
    CondicaoDoCheque,             // the method's condition for a cheque with bank or CMC-7, no grace rule
    Condicao,                     // what is left: the method's condition, no grace rule
};

// The due-date rule for a line of the payment kind tipo. condicaoDoCliente: the customer's condition
// applies (CondPgtoCli); codCond: the condition's kind; temDataDoCheque: the line carries a cheque due
// date; chequePreenchido: the line carries a bank or a CMC-7 line.
RegraVencimento regraDeVencimento(int tipo, bool condicaoDoCliente, int codCond, bool temDataDoCheque,
                                  bool chequePreenchido);

} // namespace InstalmentRules
