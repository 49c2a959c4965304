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
QStringList QryCFE();                  // the coupon's electronic fiscal document, empty when none
QStringList ZQryMR();                  // pending daily summaries
// One of the detail statements above for `cupons` coupons at once: its conditions on the coupon's key (the
// lines that compare with :pCUPOM, :pLOJA, :pPDV and :pDATA) become one condition on the list of keys, the
// placeholders of the i-th coupon named ":pCUPOM_<i>" and so on (placeholderDoCupom). A statement without
// an order of its own can be given one (`ordem`).
QStringList paraVariosCupons(const QStringList& sql, int cupons, const QString& ordem = QString());
QString placeholderDoCupom(const QString& placeholder, int cupom);
// QryCFE for several coupons, each row with its coupon's key in four more columns (VARNO_CHAVE_CUPOM,
// VARNO_CHAVE_LOJA, VARNO_CHAVE_PDV, VARNO_CHAVE_DIA as dd/mm/yyyy), in the order of the documents' keys.
QStringList QryCFEDaPagina(int cupons);
// The sale that a cancellation cancels, on the cancellation's day or the day before (a sale cancelled after
// midnight): its time and read flag, no row when the point of sale does not have it
QStringList ZQryVendaCancelada();
} // namespace ReaderSql
