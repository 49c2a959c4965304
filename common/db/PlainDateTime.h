#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// The databases hold dates and times as plain clock readings, without a zone. Held as local time, a reading
// that the local clock skipped (the hour daylight saving jumps over: 00:00 to 00:59 where it starts at
// midnight) is an invalid QDateTime, which prints as nothing, binds as nothing and fails every check. Such a
// reading is held at the UTC offset the clock had before the jump, as a till whose clock did not jump read
// it: its date() and time() stay the ones written, and it still compares rightly with local times.
namespace PlainDateTime {
// The reading at date and time: local time when the local clock has it, else as above. Null for an invalid
// date or time.
QDateTime at(const QDate& date, const QTime& time = QTime(0, 0));
// The same reading as a valid QDateTime (a local one in a gap held as above); other values as they are.
QDateTime valid(const QDateTime& value);
} // namespace PlainDateTime
