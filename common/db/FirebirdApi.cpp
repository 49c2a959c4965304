#ifdef VARNO_HAS_FBCLIENT

#include "db/FirebirdApi.h"

#include "db/PlainDateTime.h"

#include <QDateTime>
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

Da newDa(int n) {
    n = std::max(n, 1);
    auto* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    da->version = SQLDA_VERSION1;
    da->sqln = short(n);
    return Da(da);
}

int baseType(const XSQLVAR& v) {
    return v.sqltype & ~1;
}

ISC_DATE toIscDate(const QDate& date) {
    struct tm t {};
    t.tm_year = date.year() - 1900;
    t.tm_mon = date.month() - 1;
    t.tm_mday = date.day();
    ISC_DATE d = 0;
    isc_encode_sql_date(&t, &d);
    return d;
}

ISC_TIME toIscTime(const QTime& time) {
    return ISC_TIME(time.msecsSinceStartOfDay()) * 10;
}

bool bindParameter(XSQLVAR& v, const QVariant& value, Bound& b) {
    const int type = baseType(v);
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
    const double fator = v.sqlscale < 0 ? std::pow(10.0, -v.sqlscale) : 1.0;
    switch (type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        // Sent as VARCHAR of its own length; the server converts it and refuses what does not fit.
        const QByteArray utf8 = value.toString().toUtf8();
        if (utf8.size() > 32765)
            return false;
        const short len = short(utf8.size());
        b.data.resize(sizeof(short) + size_t(len));
        std::memcpy(b.data.data(), &len, sizeof len);
        std::memcpy(b.data.data() + sizeof len, utf8.constData(), size_t(len));
        v.sqltype = short(SQL_VARYING | 1);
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
    v.sqldata = b.data.data();
    v.sqlind = &b.ind;
    return true;
}

QSqlError errorFrom(const ISC_STATUS* status, const QString& what, QSqlError::ErrorType type) {
    QStringList partes;
    const ISC_STATUS* p = status;
    char buf[1024];
    while (fb_interpret(buf, sizeof buf, &p) > 0)
        partes << QString::fromUtf8(buf);
    const ISC_LONG sqlcode = isc_sqlcode(status);
    return QSqlError(what, partes.join(QStringLiteral(" - ")), type, QString::number(sqlcode));
}

} // namespace FirebirdApi

#endif
