#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The values a cancellation writes, decided without a database: the cancellation step (Cancellations)
// reads, deletes and enters both coupons in TAB_CUPOM_CANCELADO with what this gives.
namespace CancellationRules {

// NUM_CHAVE_CFE: the digits of a CF-e key; an empty key is stored as an empty text, not as null.
QString digitosDaChave(const QString& chave);

// NUM_CFE of the cancellation coupon from the point of sale's text: 0 when there is none, no value for a
// text that is no whole number (the cancellation then fails and stays pending).
std::optional<qint64> numeroDoCfe(const QString& numero);

// The PDV of a day's cancellation as the operator typed it; no value for a text that is no number.
std::optional<int> pdvDigitado(const QString& pdv);

} // namespace CancellationRules
