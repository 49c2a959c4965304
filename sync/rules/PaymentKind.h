#pragma once

// The payment kind of a method (TAB_ENTIDADE.NUM_TIPO), as RetornaTipoFin gives it (TipoFinCupom). Kinds the
// posting does not tell apart (6, 8 and up) keep their number and are handled as "any other".
namespace TipoFin {
enum Tipo : int {
    Dinheiro = 0,
    Cartao = 1,
    Cheque = 2,
    Convenio = 3,
    Convenio2 = 4,
    Cinco = 5,
    Vale = 7,
};

// Money that makes no receivable: cash and kinds 5 and 7 go to the treasury only.
constexpr bool geraRecebivel(int tipo) {
    return tipo != Dinheiro && tipo != Cinco && tipo != Vale;
}

constexpr bool ehConvenio(int tipo) {
    return tipo == Convenio || tipo == Convenio2;
}
} // namespace TipoFin
