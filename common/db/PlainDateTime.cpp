#include "db/PlainDateTime.h"

namespace PlainDateTime {

QDateTime at(const QDate& date, const QTime& time) {
    if (!date.isValid() || !time.isValid())
        return {};
    const QDateTime local(date, time);
    if (local.isValid())
        return local;
    // A gap is shorter than a day, and a day apart from any other: the day before has the clock's reading.
    const QDateTime dayBefore(date.addDays(-1), time);
    return QDateTime(date, time, Qt::OffsetFromUTC, dayBefore.isValid() ? dayBefore.offsetFromUtc() : 0);
}

QDateTime valid(const QDateTime& value) {
    if (value.isValid() || value.timeSpec() != Qt::LocalTime)
        return value;
    return at(value.date(), value.time());
}

} // namespace PlainDateTime
