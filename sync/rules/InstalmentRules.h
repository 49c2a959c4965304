#pragma once

#include "rules/PaymentKind.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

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
// it keeps that adjusted value, zero or less included. All zero when valorDaParcela is (the line's value
// is then not split by NUM_PARCELA).
QList<qint64> valoresDoCartao(qint64 liquidoCentavos, qint64 recebidoCentavos, int numParcela, int qtdParcela);

// total in n parts, in cents: each total / n rounded half away from zero, the last one taking what the
// rounding left, so that they add up to total. None when n is not positive.
QList<qint64> partesIguais(qint64 totalCentavos, int n);

// VAL_PARCELA and VAL_TESOURARIA of one receivable, in cents.
struct Valores {
    std::optional<qint64> valParcela; // none: the column goes without value
    qint64 valTesouraria = 0;
};

// The values of every receivable of a line of kind tipo, first instalment first (quantidadeDeParcelas of
// them). A card line split by NUM_PARCELA posts its card values (valoresDoCartao), an instalment adjusted
// to zero as a row of 0.00; the treasury takes a positive card value, 0 for an instalment adjusted to
// zero, the line's VAL_LIQUIDO for a negative one. Every other line shares its VAL_RECEBIDO among its
// receivables (partesIguais; a cheque only when it carries a bank or a CMC-7 line, else VAL_PARCELA goes
// without value), and the treasury shares VAL_RECEBIDO for a cheque, VAL_LIQUIDO for the other kinds.
QList<Valores> valoresDasParcelas(int tipo, qint64 liquidoCentavos, qint64 recebidoCentavos, int numParcela,
                                  int qtdParcela, bool chequePreenchido);

// One payment line of a coupon as its NUM_SEQ_FIN goes: the point of sale's number, the line's
// QTD_PARCELA, the order in which the point of sale wrote the lines (PK_FINANCEIRO), and the line's
// columns but that key, as one text (equal for a line written twice).
struct SequenciaDaLinha {
    qint64 ordem = 0;
    int seqFin = 0;
    int qtdParcela = 0;
    QString conteudo;
};

// The numbers a coupon's lines are known by in the ERP, in the order the lines were given. recebivel:
// the NUM_SEQ_FIN of the line's first receivable (later instalments k take it + k + 1). marca: the
// number of the line's TAB_CUPOM_PDV row that guards its synthetic posting. A line keeps its own
// NUM_SEQ_FIN unless an earlier line of the coupon has the same one (the point of sale repeated it), and
// its mark too unless that number is also another line's instalment. A line that cannot keep its number
// takes one above every number the coupon's lines and instalments use, from a block of its own; a copy
// of an earlier line with the same number (a line written twice) takes that line's numbers, so that the
// ERP finds it there already.
struct SequenciasNoErp {
    QList<int> recebivel;
    QList<int> marca;
};
SequenciasNoErp sequenciasNoErp(const QList<SequenciaDaLinha>& linhas);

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
