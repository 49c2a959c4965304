#pragma once

#include <QStringList>

// Texts of the point-of-sale reader (SetSQL): each statement as its lines.
namespace ReaderSql {
QStringList ZQryCupom(); // pending coupons and non-fiscal movements, at most 100
// The same list from the row :pDeslocamento on (0 is the first), for reading past rows that wait.
QStringList ZQryCupomAPartirDe();
constexpr int kPaginaPendentes = 100;  // the LIMIT of ZQryCupom
QStringList ZQryItens();               // the coupon's items
QStringList QrySelFinc();              // the coupon's payment rows, empty values replaced
QStringList QryCupomFinalizadoras();   // the coupon's payment rows as stored
QStringList QrySelFinc2();             // the non-fiscal movement of the coupon
QStringList QryCupomFinalizadorasNF(); // the non-fiscal rows other than cash registers
QStringList ZQryMR();                  // pending daily summaries
// The sale that a cancellation cancels, on the cancellation's day or the day before (a sale cancelled after
// midnight): its time and read flag, no row when the point of sale does not have it
QStringList ZQryVendaCancelada();
} // namespace ReaderSql
