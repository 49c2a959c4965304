#include "db/FirebirdReads.h"

#include "db/PlainDateTime.h"
#include "db/SqlPlaceholders.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QTime>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef VARNO_HAS_FBCLIENT
#include "db/FirebirdApi.h"

#include <ibase.h>
#endif

#ifndef VARNO_HAS_FBCLIENT

struct FirebirdReads::State {};
FirebirdReads::FirebirdReads() = default;
FirebirdReads::~FirebirdReads() = default;
bool FirebirdReads::available() {
    return false;
}
FirebirdReads::Outcome FirebirdReads::read(const QSqlDatabase&, quint64, const QString&, const QVariantMap&,
                                           QList<QSqlRecord>*, QVariantList*, QSqlError*) {
    return Outcome::NotHandled;
}
void FirebirdReads::release() {}

#else

namespace {

using namespace FirebirdApi;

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

// Character set 1 is OCTETS: QIBASE gives those columns as bytes, not text.
bool isOctets(const XSQLVAR& v) {
    const int type = baseType(v);
    return (type == SQL_TEXT || type == SQL_VARYING) && (v.sqlsubtype & 0xff) == 1;
}

QMetaType columnType(const XSQLVAR& v) {
    switch (baseType(v)) {
    case SQL_TEXT:
    case SQL_VARYING:
        return QMetaType::fromType<QString>();
    case SQL_SHORT:
    case SQL_LONG:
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

// A scaled integer as QIBASE gives it under QSql::HighPrecision: the double of the product, as text.
QVariant scaled(qint64 value, int scale) {
    if (scale >= 0)
        return value;
    const double d = double(value) * std::pow(10.0, scale);
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QVariant nullOf(const XSQLVAR& v) {
    const int type = baseType(v);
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
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

// A value of the row buffer, which the client library does not align.
template <typename T> T load(const char* p) {
    T value{};
    std::memcpy(&value, p, sizeof value);
    return value;
}

QVariant columnValue(const XSQLVAR& v) {
    if ((v.sqltype & 1) && *v.sqlind < 0)
        return nullOf(v);
    const char* data = v.sqldata;
    switch (baseType(v)) {
    case SQL_TEXT:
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

} // namespace

struct FirebirdReads::State {
    struct Statement {
        isc_stmt_handle handle = 0;
        Da in, out;
        QStringList names;
        std::vector<char> outData;
        std::vector<short> outNull;
        QSqlRecord shape;
    };

    isc_db_handle db = 0;
    quint64 serial = 0;
    isc_tr_handle tr = 0;
    QHash<QString, std::shared_ptr<Statement>> statements;
    QSet<QString> foraDoCanal; // statements QIBASE must run (not a select, blob columns, ...)
    ISC_STATUS_ARRAY status{};

    void dropStatements() {
        for (const auto& s : std::as_const(statements))
            if (s->handle)
                isc_dsql_free_statement(status, &s->handle, DSQL_drop);
        statements.clear();
    }

    void end() {
        dropStatements();
        if (tr) {
            isc_commit_transaction(status, &tr);
            if (tr) // the attachment is gone: nothing left to commit
                isc_rollback_transaction(status, &tr);
            tr = 0;
        }
        db = 0;
    }

    // The statement prepared for this attachment, nullptr with notHandled or error set.
    std::shared_ptr<Statement> statement(const QString& sql, bool* notHandled, QSqlError* error);
};

std::shared_ptr<FirebirdReads::State::Statement> FirebirdReads::State::statement(const QString& sql, bool* notHandled,
                                                                                 QSqlError* error) {
    *notHandled = false;
    if (const auto found = statements.constFind(sql); found != statements.cend())
        return *found;
    if (foraDoCanal.contains(sql)) {
        *notHandled = true;
        return nullptr;
    }
    auto s = std::make_shared<Statement>();
    const QByteArray text = SqlPlaceholders::toPositional(sql, &s->names).toUtf8();
    if (isc_dsql_allocate_statement(status, &db, &s->handle)) {
        *error = errorFrom(status, QStringLiteral("Não foi possível preparar a instrução"), QSqlError::StatementError);
        return nullptr;
    }
    s->out = newDa(16);
    if (isc_dsql_prepare(status, &tr, &s->handle, 0, text.constData(), SQL_DIALECT_V6, s->out.get())) {
        *error = errorFrom(status, QStringLiteral("Não foi possível preparar a instrução"), QSqlError::StatementError);
        isc_dsql_free_statement(status, &s->handle, DSQL_drop);
        return nullptr;
    }
    auto handOver = [&] {
        isc_dsql_free_statement(status, &s->handle, DSQL_drop);
        foraDoCanal.insert(sql);
        *notHandled = true;
        return nullptr;
    };
    // Only selects: anything else writes, or (a procedure) returns its row without a cursor.
    const char pedido[] = {isc_info_sql_stmt_type};
    char resposta[16] = {};
    if (isc_dsql_sql_info(status, &s->handle, sizeof pedido, pedido, sizeof resposta, resposta) ||
        resposta[0] != isc_info_sql_stmt_type)
        return handOver();
    const short tam = short(isc_vax_integer(resposta + 1, 2));
    if (isc_vax_integer(resposta + 3, tam) != isc_info_sql_stmt_select)
        return handOver();
    if (s->out->sqld > s->out->sqln) {
        s->out = newDa(s->out->sqld);
        if (isc_dsql_describe(status, &s->handle, SQL_DIALECT_V6, s->out.get()))
            return handOver();
    }
    s->in = newDa(8);
    if (isc_dsql_describe_bind(status, &s->handle, SQL_DIALECT_V6, s->in.get()))
        return handOver();
    if (s->in->sqld > s->in->sqln) {
        s->in = newDa(s->in->sqld);
        if (isc_dsql_describe_bind(status, &s->handle, SQL_DIALECT_V6, s->in.get()))
            return handOver();
    }
    if (s->in->sqld != s->names.size())
        return handOver();
    for (int i = 0; i < s->in->sqld; ++i)
        if (!supportedType(baseType(s->in->sqlvar[i])) || baseType(s->in->sqlvar[i]) == SQL_NULL ||
            isOctets(s->in->sqlvar[i]))
            return handOver();

    // Room for every column, each aligned for its largest member.
    const int cols = s->out->sqld;
    std::vector<size_t> offsets(size_t(cols), 0);
    size_t total = 0;
    for (int i = 0; i < cols; ++i) {
        const XSQLVAR& v = s->out->sqlvar[i];
        if (!supportedType(baseType(v)) || isOctets(v))
            return handOver();
        total = (total + 7) & ~size_t(7);
        offsets[size_t(i)] = total;
        total += size_t(v.sqllen) + (baseType(v) == SQL_VARYING ? sizeof(short) : 0) + 8;
    }
    s->outData.assign(total + 8, 0);
    s->outNull.assign(size_t(cols), 0);
    for (int i = 0; i < cols; ++i) {
        XSQLVAR& v = s->out->sqlvar[i];
        v.sqldata = s->outData.data() + offsets[size_t(i)];
        v.sqlind = &s->outNull[size_t(i)];
        QSqlField field(QString::fromUtf8(v.aliasname, v.aliasname_length), columnType(v));
        s->shape.append(field);
    }
    // The statements are the program's own texts, a few dozen; the cap only guards against a caller that
    // builds its text from values.
    if (statements.size() >= 256)
        dropStatements();
    statements.insert(sql, s);
    return s;
}

FirebirdReads::FirebirdReads() : d(std::make_unique<State>()) {}

FirebirdReads::~FirebirdReads() {
    release();
}

bool FirebirdReads::available() {
    return true;
}

void FirebirdReads::release() {
    d->end();
    d->foraDoCanal.clear();
}

FirebirdReads::Outcome FirebirdReads::read(const QSqlDatabase& db, quint64 openSerial, const QString& sql,
                                           const QVariantMap& values, QList<QSqlRecord>* rows, QVariantList* bound,
                                           QSqlError* error) {
    if (!db.isOpen() || db.driverName() != QLatin1String("QIBASE"))
        return Outcome::NotHandled;
    const QVariant handle = db.driver()->handle();
    if (handle.metaType() != QMetaType::fromType<uint>() || sizeof(isc_db_handle) != sizeof(uint))
        return Outcome::NotHandled;
    const isc_db_handle atual = isc_db_handle(handle.toUInt());
    if (atual == 0)
        return Outcome::NotHandled;
    if (d->db != atual || d->serial != openSerial) {
        // A new attachment: what was prepared belonged to the old one.
        d->end();
        d->db = atual;
        d->serial = openSerial;
    }
    if (!d->tr) {
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                   isc_tpb_nowait};
        if (isc_start_transaction(d->status, &d->tr, 1, &d->db, short(sizeof tpb), tpb)) {
            d->tr = 0;
            *error = errorFrom(d->status, QStringLiteral("Não foi possível iniciar a transação de leitura"),
                               QSqlError::TransactionError);
            return Outcome::Failed;
        }
    }
    bool notHandled = false;
    const std::shared_ptr<State::Statement> s = d->statement(sql, &notHandled, error);
    if (notHandled)
        return Outcome::NotHandled;
    if (!s) {
        d->end();
        return Outcome::Failed;
    }

    bound->clear();
    std::vector<Bound> valores(size_t(s->names.size()));
    for (int i = 0; i < s->names.size(); ++i) {
        const QVariant v = values.value(s->names.at(i));
        *bound << v;
        if (!bindParameter(s->in->sqlvar[i], v, valores[size_t(i)]))
            return Outcome::NotHandled;
    }
    if (isc_dsql_execute(d->status, &d->tr, &s->handle, SQL_DIALECT_V6, s->in->sqld ? s->in.get() : nullptr)) {
        *error =
            errorFrom(d->status, QStringLiteral("Não foi possível executar a instrução"), QSqlError::StatementError);
        // After a refusal everything starts afresh: a statement that no longer matches its tables (changed
        // by another program) is prepared again, and a transaction the server dropped is not used again.
        d->end();
        return Outcome::Failed;
    }
    rows->clear();
    ISC_STATUS fetch = 0;
    while ((fetch = isc_dsql_fetch(d->status, &s->handle, SQL_DIALECT_V6, s->out.get())) == 0) {
        QSqlRecord rec = s->shape;
        for (int i = 0; i < s->out->sqld; ++i)
            rec.setValue(i, columnValue(s->out->sqlvar[i]));
        rows->append(rec);
    }
    if (fetch != 100) {
        *error = errorFrom(d->status, QStringLiteral("Não foi possível ler o resultado"), QSqlError::StatementError);
        d->end();
        rows->clear();
        return Outcome::Failed;
    }
    isc_dsql_free_statement(d->status, &s->handle, DSQL_close);
    return Outcome::Done;
}

#endif
