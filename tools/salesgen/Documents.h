#pragma once

#include <QDate>
#include <QString>

// Brazilian document numbers and fiscal codes with their check digits, as the point of sale and the ERP
// validate them. Every function takes and returns digits only unless it says otherwise.
namespace Documents {

// Two check digits of a CNPJ over its first 12 digits; "12345678" + "0001" gives the 14-digit number.
QString cnpj(const QString& first12);
// "12.345.678/0001-95": how the point of sale types a CNPJ.
QString formatCnpj(const QString& digits14);

QString cpf(const QString& first9);
bool isValidCpf(const QString& digits);
bool isValidCnpj(const QString& digits);

// GTIN check digit (EAN-8 and EAN-13 share the rule) appended to the payload.
QString ean(const QString& payload);

// A cheque's CMC-7 line as 30 digits: bank (3), branch (4), check digit of the second group (1),
// clearing house (3), cheque number (6), kind (1), check digit of the first group (1), account (10),
// check digit of the account (1). The cheque number lands in positions 12 to 17.
QString cmc7(int bank, int branch, int clearingHouse, int chequeNumber, int kind, qint64 account);

// The 44-digit access key of a CF-e issued by a SAT device: state (2), year and month (4), issuer CNPJ
// (14), model 59 (2), device serial (9), document number (6), random code (6), check digit (1).
QString cfeKey(int stateCode, const QDate& day, const QString& cnpj14, const QString& satSerial9, int documentNumber,
               int randomCode);

} // namespace Documents
