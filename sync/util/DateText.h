#pragma once

#include <QDateTime>
#include <QString>

// Dates as the users' locale writes them: day/month/year with a four-digit year, time optional.
namespace DateText {
// "dd/MM/yyyy", "dd/MM/yyyy HH:mm" or "dd/MM/yyyy HH:mm:ss" (one-digit day, month or hour allowed).
QDateTime StrToDateTime(const QString& text, bool* ok);
// "dd/MM/yyyy HH:mm:ss", or the date alone at midnight, as the ERP's programs write it.
QString DateTimeToStr(const QDateTime& value);
QString DateToStr(const QDate& value); // "dd/MM/yyyy"
} // namespace DateText
