#pragma once

#include "rules/PaymentKind.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <optional>

// What a payment line's receivables (TAB_FLUXO) carry, decided without a database: the steps that write
// them (FinancialPosting, Customers) look up, bind and execute. The instalment values and the due-date
// rule are in InstalmentRules.
namespace ReceivableRules {

// The ERP's bank code of a point-of-sale bank that the ERP does not know.
constexpr int kBancoDesconhecido = 999;

// The code a receivable carries for a bank: the ERP's own, found by number, else 999.
constexpr int codigoDoBanco(std::optional<int> codigoNoErp) {
    return codigoNoErp.value_or(kBancoDesconhecido);
}

// The CMC-7 line of a read cheque, its digits only: bank number (characters 1 to 3) and cheque number
// (characters 12 to 17).
QString bancoDoCmc7(const QString& codBarra);
QString chequeDoCmc7(const QString& codBarra);

// A cheque due date given at the till; a zero date (the point of sale's "0000-00-00", or 30/12/1899) is no
// date at all and the condition's due date is used instead.
std::optional<QDate> vencimentoDoCheque(const QDate& dia);

// The analytic insert a kind goes through: the card, cheque and agreement statements carry their own
// columns, every other kind only the common ones.
enum class Insercao { Cartao, Cheque, Convenio, Outros };
Insercao insercaoDoTipo(int tipo);

// NUM_SEQ_FIN of instalment k (from 1) of a line whose first receivable is numbered seqFin: the first
// keeps it, a later one takes seqFin + k + 1.
constexpr int numSeqFinDaParcela(int seqFin, int k) {
    return k == 1 ? seqFin : seqFin + k + 1;
}

// QTD_PARCELA as posted: 0 posts as 1.
constexpr int qtdParcelaPostada(int qtdParcela) {
    return qtdParcela == 0 ? 1 : qtdParcela;
}

// VAL_TOTAL_NF: what a card or a cheque received, the net value for the other kinds (in cents).
constexpr qint64 valorTotalNf(int tipo, qint64 liquido, qint64 recebido) {
    return tipo == TipoFin::Cartao || tipo == TipoFin::Cheque ? recebido : liquido;
}

// How the customer of a non-card line is looked up: its code, or its document when the code is "0".
QString referenciaDoCliente(const QString& codCliente, const QString& cgcCnpj);

// A customer's document padded with zeros: 14 digits for a company (more than 11), 11 for a person.
QString documentoDoCliente(const QString& cgc);

// The cheque columns of one instalment of a cheque line.
struct Cheque {
    bool preenchido = false; // a bank or a CMC-7 line: the cheque columns below are written
    bool digitado = false;   // typed at the till (its bank), not read (its CMC-7 line)
    QString codBarra;        // COD_BARRA: the CMC-7 line's digits
    QString numeroDoBanco;   // the bank number to find the ERP code of (codigoDoBanco)
    QString flgAceite;       // FLG_ACEITE: "S" for a read cheque, "N" otherwise; written for every cheque
};

// A cheque line's bank columns. A typed cheque (a bank and no CMC-7 line, or the line "0") gives the first
// three digits of its bank; a read one the bank of its CMC-7 line.
Cheque chequeDaLinha(const QString& banco, const QString& cmc7);

// NUM_DOCTO of instalment k (from 1) of a line; none means the column goes empty.
//  - card and agreement kinds: the coupon number, "/k" added when the line has more than one instalment;
//  - a typed cheque: the digits of the NUM_DOCTO typed at the till (none for "0" or nothing), "/k" added
//    when QTD_PARCELA is more than 1;
//  - a read cheque: the cheque number of its CMC-7 line, "/k" added when NUM_PARCELA is more than 1;
//  - anything else: none.
struct Documento {
    int tipo = 0;
    qint64 cupom = 0;
    QString banco;    // COD_BANCO, trimmed
    QString cmc7;     // COD_BARRA, trimmed
    QString numDocto; // NUM_DOCTO as typed
    int numParcela = 0;
    int qtdParcela = 0;
};
std::optional<QString> numeroDoDocumento(const Documento& linha, int k);

// The partner of a synthetic receivable: the store's ERP code, else the cash customer; none when the store
// has no ERP row, the kind is 2 or more and there is no cash customer either.
std::optional<int> parceiroSintetico(int codLojaErp, int tipoFin, int codCliAvista);

} // namespace ReceivableRules
