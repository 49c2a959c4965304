/*
 * Translates between Qt values and the descriptors (XSQLDA) of the Firebird client API. Parameters
 * go out through bindParameter(), which points a descriptor at a buffer the caller keeps. For
 * rows, layColumns() first lays the described columns over one buffer and builds an empty record;
 * after each fetch, rowOf() copies the buffer into a record of that shape. Errors of the API
 * become QSqlError through errorFrom().
 */
#ifdef VARNO_HAS_FBCLIENT

#include "db/FirebirdApi.h"

#include "db/PlainDateTime.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlField>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace FirebirdApi {

void DaFree::operator()(XSQLDA* da) const {
    std::free(da);
}

// sqln tells the library how many column slots there is room for; at least one is allocated, even
// for a statement without columns or parameters. The zeroed memory comes from calloc, so DaFree
// releases it with free().
Da newDa(int n) {
    n = std::max(n, 1);
    auto* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    da->version = SQLDA_VERSION1;
    da->sqln = short(n);
    return Da(da);
}

// The lowest bit of sqltype marks a nullable column; the rest is the type.
int baseType(const XSQLVAR& v) {
    return v.sqltype & ~1;
}

ISC_DATE toIscDate(const QDate& date) {
    struct tm t {};
    // struct tm counts years from 1900 and months from 0: 2024-03-05 goes in as 124, 2, 5.
    t.tm_year = date.year() - 1900;
    t.tm_mon = date.month() - 1;
    t.tm_mday = date.day();
    ISC_DATE d = 0;
    isc_encode_sql_date(&t, &d);
    return d;
}

ISC_TIME toIscTime(const QTime& time) {
    // Firebird counts time in ten-thousandths of a second: 00:00:01.500 is 1500 ms, sent as 15000.
    return ISC_TIME(time.msecsSinceStartOfDay()) * 10;
}

// On success v points into b, so b must stay alive and unmoved until the statement has run. False
// means that the value cannot be sent as this type; v has then not been pointed at b.
bool bindParameter(XSQLVAR& v, const QVariant& value, Bound& b) {
    const int type = baseType(v);
    // A null keeps the described type with the nullable bit set. The buffer still covers the
    // declared length plus a VARCHAR's two-byte prefix: sqllen 20 gives 22 bytes, sqllen 4 gives
    // 10.
    if (value.isNull() || !value.isValid()) {
        b.ind = -1;
        b.data.assign(std::max<int>(v.sqllen, 8) + 2, 0);
        v.sqltype = short(type | 1);
        v.sqldata = b.data.data();
        v.sqlind = &b.ind;
        return true;
    }
    auto put = [&](const void* p, size_t n) {
        b.data.assign(static_cast<const char*>(p), static_cast<const char*>(p) + n);
    };
    // A NUMERIC travels as an integer: with sqlscale -2 the factor is 100 and 12.34 is sent as
    // 1234. Rounding matters, as 0.29 * 100 is slightly under 29 in binary and truncation would
    // send 28.
    const double fator = v.sqlscale < 0 ? std::pow(10.0, -v.sqlscale) : 1.0;
    switch (type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        // Sent as VARCHAR of its own length; the server converts it and refuses what does not fit.
        const QByteArray utf8 = value.toString().toUtf8();
        // The longest VARCHAR Firebird takes, in bytes rather than characters; it also keeps the
        // length within a short.
        if (utf8.size() > 32765)
            return false;
        const short len = short(utf8.size());
        b.data.resize(sizeof(short) + size_t(len));
        std::memcpy(b.data.data(), &len, sizeof len);
        std::memcpy(b.data.data() + sizeof len, utf8.constData(), size_t(len));
        v.sqltype = short(SQL_VARYING | 1);
        // sqllen counts the text alone, without the two-byte length before it.
        v.sqllen = len;
        break;
    }
    case SQL_SHORT: {
        const short s = v.sqlscale < 0 ? short(std::llround(value.toDouble() * fator)) : short(value.toInt());
        put(&s, sizeof s);
        break;
    }
    case SQL_LONG: {
        const ISC_LONG l =
            v.sqlscale < 0 ? ISC_LONG(std::llround(value.toDouble() * fator)) : ISC_LONG(value.toLongLong());
        put(&l, sizeof l);
        break;
    }
    case SQL_INT64: {
        const ISC_INT64 l =
            v.sqlscale < 0 ? ISC_INT64(std::llround(value.toDouble() * fator)) : ISC_INT64(value.toLongLong());
        put(&l, sizeof l);
        break;
    }
    case SQL_FLOAT: {
        const float f = value.toFloat();
        put(&f, sizeof f);
        break;
    }
    case SQL_DOUBLE: {
        const double f = value.toDouble();
        put(&f, sizeof f);
        break;
    }
    case SQL_TYPE_DATE: {
        const QDate date = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        if (!date.isValid())
            return false;
        const ISC_DATE d = toIscDate(date);
        put(&d, sizeof d);
        break;
    }
    case SQL_TYPE_TIME: {
        const QTime time = value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        // A value without a valid time goes as midnight, whereas an invalid date or timestamp
        // refuses the parameter.
        const ISC_TIME t = toIscTime(time.isValid() ? time : QTime(0, 0));
        put(&t, sizeof t);
        break;
    }
    case SQL_TIMESTAMP: {
        const QDateTime dt = value.typeId() == QMetaType::QDate ? PlainDateTime::at(value.toDate())
                                                                : PlainDateTime::valid(value.toDateTime());
        if (!dt.isValid())
            return false;
        ISC_TIMESTAMP ts{toIscDate(dt.date()), toIscTime(dt.time())};
        put(&ts, sizeof ts);
        break;
    }
    case SQL_BOOLEAN: {
        const unsigned char c = value.toBool() ? 1 : 0;
        put(&c, sizeof c);
        break;
    }
    default:
        return false;
    }
    b.ind = 0;
    // Taken after the buffer is filled, since filling it may reallocate it.
    v.sqldata = b.data.data();
    v.sqlind = &b.ind;
    return true;
}

// Column types outside this list, blobs among them, make layColumns() refuse the whole row.
bool supportedType(int type) {
    switch (type) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP:
    case SQL_BOOLEAN:
    case SQL_NULL:
        return true;
    default:
        return false;
    }
}

bool isOctets(const XSQLVAR& v) {
    const int type = baseType(v);
    // For text the low byte of sqlsubtype is the character set; the mask drops the collation above
    // it. Raw bytes are kept apart because columnValue() decodes text as UTF-8.
    return (type == SQL_TEXT || type == SQL_VARYING) && (v.sqlsubtype & 0xff) == 1;
}

QMetaType columnType(const XSQLVAR& v) {
    switch (baseType(v)) {
    case SQL_TEXT:
    case SQL_VARYING:
        return QMetaType::fromType<QString>();
    case SQL_SHORT:
    case SQL_LONG:
        // A scaled column is declared double in the record, although columnValue() delivers its
        // values as text.
        return v.sqlscale < 0 ? QMetaType::fromType<double>() : QMetaType::fromType<int>();
    case SQL_INT64:
        return v.sqlscale < 0 ? QMetaType::fromType<double>() : QMetaType::fromType<qlonglong>();
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return QMetaType::fromType<double>();
    case SQL_TYPE_DATE:
        return QMetaType::fromType<QDate>();
    case SQL_TYPE_TIME:
        return QMetaType::fromType<QTime>();
    case SQL_TIMESTAMP:
        return QMetaType::fromType<QDateTime>();
    case SQL_BOOLEAN:
        return QMetaType::fromType<bool>();
    default:
        return QMetaType::fromType<QString>();
    }
}

namespace {

// A scaled integer as QIBASE gives it under QSql::HighPrecision: the double of the product, as text.
QVariant scaled(qint64 value, int scale) {
    if (scale >= 0)
        return value;
    const double d = double(value) * std::pow(10.0, scale);
    // The shortest text that reads back as the same double: 1250 at scale -2 gives "12.5", without
    // the trailing zero.
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QVariant nullOf(const XSQLVAR& v) {
    const int type = baseType(v);
    // Typed as a string to match what scaled() gives for the same column when it has a value.
    if ((type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64) && v.sqlscale < 0)
        return QVariant(QMetaType::fromType<QString>());
    return QVariant(columnType(v));
}

QDate fromIscDate(ISC_DATE d) {
    struct tm t {};
    isc_decode_sql_date(&d, &t);
    return QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

QTime fromIscTime(ISC_TIME t) {
    // Drops the tenths of a millisecond, which QTime cannot hold: 15005 becomes 1500 ms.
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

// A value of the row buffer, which the client library does not align.
template <typename T> T load(const char* p) {
    T value{};
    std::memcpy(&value, p, sizeof value);
    return value;
}

} // namespace

QVariant columnValue(const XSQLVAR& v) {
    // The indicator is consulted only for a nullable column; a negative one means null.
    if ((v.sqltype & 1) && *v.sqlind < 0)
        return nullOf(v);
    const char* data = v.sqldata;
    switch (baseType(v)) {
    case SQL_TEXT:
        // CHAR has no length prefix: the full declared length is read, padding blanks included.
        return QString::fromUtf8(data, v.sqllen);
    case SQL_VARYING:
        return QString::fromUtf8(data + sizeof(short), load<short>(data));
    case SQL_SHORT:
        return v.sqlscale < 0 ? scaled(load<short>(data), v.sqlscale) : QVariant(int(load<short>(data)));
    case SQL_LONG:
        return v.sqlscale < 0 ? scaled(load<ISC_LONG>(data), v.sqlscale) : QVariant(int(load<ISC_LONG>(data)));
    case SQL_INT64:
        return v.sqlscale < 0 ? scaled(load<ISC_INT64>(data), v.sqlscale) : QVariant(qlonglong(load<ISC_INT64>(data)));
    case SQL_FLOAT:
        return double(load<float>(data));
    case SQL_DOUBLE:
        return load<double>(data);
    case SQL_TYPE_DATE:
        return fromIscDate(load<ISC_DATE>(data));
    case SQL_TYPE_TIME:
        return fromIscTime(load<ISC_TIME>(data));
    case SQL_TIMESTAMP: {
        const auto ts = load<ISC_TIMESTAMP>(data);
        return PlainDateTime::at(fromIscDate(ts.timestamp_date), fromIscTime(ts.timestamp_time));
    }
    case SQL_BOOLEAN:
        return load<unsigned char>(data) != 0;
    default:
        return nullOf(v);
    }
}

// Needs a described statement in out. Afterwards out points into data and nulls, so neither may be
// resized or released while rows are fetched. On false, data, nulls and shape are as they were.
bool layColumns(XSQLDA* out, std::vector<char>& data, std::vector<short>& nulls, QSqlRecord* shape) {
    // Room for every column, each aligned for its largest member.
    const int cols = out->sqld;
    std::vector<size_t> offsets(size_t(cols), 0);
    size_t total = 0;
    for (int i = 0; i < cols; ++i) {
        const XSQLVAR& v = out->sqlvar[i];
        if (!supportedType(baseType(v)) || isOctets(v))
            return false;
        // Rounds up to a multiple of 8. An INTEGER (4 bytes) followed by a VARCHAR of 10: the
        // first starts at 0 and brings total to 12, the second starts at 16 and brings it to 36.
        total = (total + 7) & ~size_t(7);
        offsets[size_t(i)] = total;
        total += size_t(v.sqllen) + (baseType(v) == SQL_VARYING ? sizeof(short) : 0) + 8;
    }
    // Sized once, before the loop below takes pointers into it.
    data.assign(total + 8, 0);
    nulls.assign(size_t(cols), 0);
    shape->clear();
    for (int i = 0; i < cols; ++i) {
        XSQLVAR& v = out->sqlvar[i];
        v.sqldata = data.data() + offsets[size_t(i)];
        v.sqlind = &nulls[size_t(i)];
        shape->append(QSqlField(QString::fromUtf8(v.aliasname, v.aliasname_length), columnType(v)));
    }
    return true;
}

QSqlRecord rowOf(const XSQLDA* out, const QSqlRecord& shape) {
    // Columns are matched by position, so shape must be the one layColumns() built for this out.
    // The values are copies, and the row outlives the next fetch into the same buffer.
    QSqlRecord row = shape;
    for (int i = 0; i < out->sqld; ++i)
        row.setValue(i, columnValue(out->sqlvar[i]));
    return row;
}

QSqlError errorFrom(const ISC_STATUS* status, const QString& what, QSqlError::ErrorType type) {
    QStringList partes;
    const ISC_STATUS* p = status;
    char buf[1024];
    // Each call yields one message and moves p along the status vector, until 0 ends it; status
    // itself stays at the start for isc_sqlcode().
    while (fb_interpret(buf, sizeof buf, &p) > 0)
        partes << QString::fromUtf8(buf);
    const ISC_LONG sqlcode = isc_sqlcode(status);
    return QSqlError(what, partes.join(QStringLiteral(" - ")), type, QString::number(sqlcode));
}

} // namespace FirebirdApi

#endif
