#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class DbConnection;
class QSqlQuery;

// An in-memory copy of a query's result: every row is fetched when it is opened and kept, with a current
// row, while the program goes on writing (closing or losing the connection does not lose them). Fields are
// found by name without regard to case, as the statements spell them in various ways.
class ClientDataset {
public:
    // Runs the prepared and bound query through the connection (counted, monitored) and fetches all rows.
    bool open(DbConnection& conn, QSqlQuery& query);
    // Prepares the lines, binds the parameters by name (":NAME" placeholders) and opens.
    bool open(DbConnection& conn, const QStringList& sql, const QVariantMap& params = {});
    // The same through DbConnection::readForTransaction: read once per explicit transaction and values.
    bool openForTransaction(DbConnection& conn, const QStringList& sql, const QVariantMap& params);
    // Opens on rows already read (a part of a larger read), as if a statement had returned them.
    void openWith(QList<QSqlRecord> rows);
    void close();

    bool isOpen() const { return m_open; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int recordCount() const { return int(m_rows.size()); }
    QString lastError() const { return m_error; }

    bool first();
    bool next();
    bool eof() const { return !m_open || m_pos >= m_rows.size(); }
    int recNo() const { return int(m_pos) + 1; } // 1-based, as the progress bar counts

    bool hasField(const QString& name) const;
    QVariant value(const QString& name) const; // null QVariant when the field is null or absent
    bool isNull(const QString& name) const;
    QString asString(const QString& name) const;
    int asInteger(const QString& name) const;
    qint64 asLargeInt(const QString& name) const;
    double asFloat(const QString& name) const;
    QDateTime asDateTime(const QString& name) const;
    QDate asDate(const QString& name) const;

    const QList<QSqlRecord>& rows() const { return m_rows; }

private:
    bool openRows(DbConnection& conn, const QStringList& sql, const QVariantMap& params, bool forTransaction);
    // The column of a field name as the callers spell it: every row has the fields of the one statement, and
    // a name looked up once is not matched again against each field (posting looks up a few dozen names
    // per coupon, many of them per item).
    int indexOf(const QString& name) const;

    QList<QSqlRecord> m_rows;
    mutable QHash<QString, int> m_indices;
    qsizetype m_pos = 0;
    bool m_open = false;
    QString m_error;
};
