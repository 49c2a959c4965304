#pragma once

// The pieces of the Firebird client API that the project's native statements share (db/FirebirdReads and the
// bench's floor): descriptor areas, parameters bound as QIBASE binds them, and error texts. Only in a build
// with the client API (VARNO_HAS_FBCLIENT), and for code that includes <ibase.h> itself.

#include <QDate>
#include <QSqlError>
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

// The client library's texts for a failed call, with its SQLCODE as the native code.
QSqlError errorFrom(const ISC_STATUS* status, const QString& what, QSqlError::ErrorType type);

} // namespace FirebirdApi
