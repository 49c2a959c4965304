#include "db/ClientDataset.h"

#include "db/DbConnection.h"
#include "db/PlainDateTime.h"

#include <QSqlField>
#include <QSqlQuery>

bool ClientDataset::open(DbConnection& conn, QSqlQuery& query) {
    close();
    if (!conn.exec(query)) {
        m_error = DbConnection::errorText(query.lastError());
        return false;
    }
    DbConnection::appendRows(query, &m_rows);
    query.finish();
    m_open = true;
    m_pos = 0;
    return true;
}

bool ClientDataset::open(DbConnection& conn, const QStringList& sql, const QVariantMap& params) {
    return openRows(conn, sql, params, false);
}

bool ClientDataset::openForTransaction(DbConnection& conn, const QStringList& sql, const QVariantMap& params) {
    return openRows(conn, sql, params, true);
}

bool ClientDataset::openRows(DbConnection& conn, const QStringList& sql, const QVariantMap& params,
                             bool forTransaction) {
    close();
    QVariantMap valores;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        valores.insert(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(), it.value());
    QSqlError erro;
    const QString texto = sql.join(QLatin1Char('\n'));
    const bool lido = forTransaction ? conn.readForTransaction(texto, valores, &m_rows, &erro)
                                     : conn.read(texto, valores, &m_rows, &erro);
    if (!lido) {
        m_error = DbConnection::errorText(erro);
        m_rows.clear();
        return false;
    }
    m_open = true;
    m_pos = 0;
    return true;
}

void ClientDataset::openWith(QList<QSqlRecord> rows) {
    close();
    m_rows = std::move(rows);
    m_open = true;
}

void ClientDataset::close() {
    m_rows.clear();
    m_indices.clear();
    m_pos = 0;
    m_open = false;
    m_error.clear();
}

bool ClientDataset::first() {
    m_pos = 0;
    return !eof();
}

bool ClientDataset::next() {
    // The position stops one past the last row, so further calls keep returning false.
    if (m_pos < m_rows.size())
        ++m_pos;
    return !eof();
}

// Needs at least one row, which callers check first. An absent name is remembered too, as -1.
int ClientDataset::indexOf(const QString& name) const {
    const auto found = m_indices.constFind(name);
    if (found != m_indices.cend())
        return *found;
    const int i = m_rows.first().indexOf(name); // QSqlRecord matches field names without regard to case
    m_indices.insert(name, i);
    return i;
}

bool ClientDataset::hasField(const QString& name) const {
    if (m_rows.isEmpty())
        return false;
    return indexOf(name) >= 0;
}

QVariant ClientDataset::value(const QString& name) const {
    if (eof())
        return {};
    const QSqlRecord& rec = m_rows.at(m_pos);
    const int i = indexOf(name);
    if (i < 0 || rec.isNull(i))
        return {};
    return rec.value(i);
}

bool ClientDataset::isNull(const QString& name) const {
    return !value(name).isValid();
}

QString ClientDataset::asString(const QString& name) const {
    return value(name).toString();
}

// Text with decimals is cut, not rounded: "12.75" gives 12.
int ClientDataset::asInteger(const QString& name) const {
    const QVariant v = value(name);
    bool ok = false;
    const int i = v.toInt(&ok);
    if (ok)
        return i;
    // Exact decimal text ("12.00") of a numeric column.
    return int(v.toString().toDouble());
}

qint64 ClientDataset::asLargeInt(const QString& name) const {
    const QVariant v = value(name);
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    if (ok)
        return i;
    // Whole-number text has already returned above with all its digits; only text such as "12.00"
    // passes through a double.
    return qint64(v.toString().toDouble());
}

double ClientDataset::asFloat(const QString& name) const {
    const QVariant v = value(name);
    if (v.typeId() == QMetaType::QString)
        return v.toString().toDouble();
    return v.toDouble();
}

QDateTime ClientDataset::asDateTime(const QString& name) const {
    const QVariant v = value(name);
    if (v.typeId() == QMetaType::QDate)
        return PlainDateTime::at(v.toDate());
    return PlainDateTime::valid(v.toDateTime());
}

QDate ClientDataset::asDate(const QString& name) const {
    return asDateTime(name).date();
}
