#pragma once

// The pieces of the Firebird client API that the project's native statements share (db/FirebirdReads and the
// bench's floor): descriptor areas, parameters bound as QIBASE binds them, and error texts. Only in a build
// with the client API (VARNO_HAS_FBCLIENT), and for code that includes <ibase.h> itself.

#include <QDate>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QTime>
#include <QVariant>

#include <ibase.h>

#include <memory>
#include <vector>

namespace FirebirdApi {

struct DaFree {
    void operator()(XSQLDA* da) const;
};
using Da = std::unique_ptr<XSQLDA, DaFree>;

// A descriptor area for n variables (at least one).
Da newDa(int n);

// The variable's type without its null flag.
int baseType(const XSQLVAR& v);

ISC_DATE toIscDate(const QDate& date);
ISC_TIME toIscTime(const QTime& time);

// One parameter's value in the type the statement declares, converted as QIBASE converts it.
struct Bound {
    std::vector<char> data;
    short ind = 0;
};

// Points v at value's data, kept in b (which must outlive the execution). False for a value the type cannot
// take (an invalid date, a text too long, a type this channel does not send).
bool bindParameter(XSQLVAR& v, const QVariant& value, Bound& b);

// Whether this channel reads or sends values of the type (no blobs, arrays or other multi-call types).
bool supportedType(int type);
// Character set 1 is OCTETS: QIBASE gives those columns as bytes, not text.
bool isOctets(const XSQLVAR& v);
// The type QIBASE gives a column under QSql::HighPrecision.
QMetaType columnType(const XSQLVAR& v);
// The column's value in the row buffer, as QIBASE gives it under QSql::HighPrecision.
QVariant columnValue(const XSQLVAR& v);

// Points every column of out at room of its own in data and nulls, and gives the row's fields (names and
// types) in shape. False when a column is of a type this channel does not read (blob, array, octets).
bool layColumns(XSQLDA* out, std::vector<char>& data, std::vector<short>& nulls, QSqlRecord* shape);
// The fetched row of out, in the fields of shape.
QSqlRecord rowOf(const XSQLDA* out, const QSqlRecord& shape);

// The client library's texts for a failed call, with its SQLCODE as the native code.
QSqlError errorFrom(const ISC_STATUS* status, const QString& what, QSqlError::ErrorType type);

} // namespace FirebirdApi
