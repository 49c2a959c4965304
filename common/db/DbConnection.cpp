#include "db/DbConnection.h"

DbConnection::DbConnection(const QString& connectionName) : m_name(connectionName) {}

DbConnection::~DbConnection()
{
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

QSqlDatabase DbConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool DbConnection::setDriver(const QString& qtDriver)
{
    if (QSqlDatabase::contains(m_name)) {
        if (database().driverName() == qtDriver) {
            close();
            return true;
        }
        close();
        QSqlDatabase::removeDatabase(m_name);
    }
    if (!QSqlDatabase::isDriverAvailable(qtDriver))
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(qtDriver, m_name);
    // Amounts are read as decimal text, never as binary floating point, so cents stay exact.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return db.isValid();
}

QString DbConnection::driverName() const
{
    return QSqlDatabase::contains(m_name) ? database().driverName() : QString();
}

bool DbConnection::open(QString* error)
{
    if (!QSqlDatabase::contains(m_name)) {
        if (error)
            *error = QStringLiteral("Conexão %1 sem driver configurado.").arg(m_name);
        return false;
    }
    QSqlDatabase db = database();
    m_inTransaction = false;
    if (db.open()) {
        ++m_openSerial;
        return true;
    }
    if (error)
        *error = errorText(db.lastError());
    return false;
}

bool DbConnection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

void DbConnection::close()
{
    m_inTransaction = false;
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = database();
        if (db.isOpen())
            db.close();
    }
}

QSqlQuery DbConnection::newQuery() const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return query;
}

bool DbConnection::prepare(QSqlQuery& query, const QStringList& lines) const
{
    return query.prepare(lines.join(QLatin1Char('\n')));
}

bool DbConnection::prepare(QSqlQuery& query, const QString& sql) const
{
    return query.prepare(sql);
}

bool DbConnection::exec(QSqlQuery& query)
{
    ++m_statements;
    const bool ok = query.exec();
    if (m_monitor) {
        StatementEvent ev;
        ev.connectionName = m_name;
        ev.sql = query.lastQuery();
        ev.boundValues = query.boundValues();
        ev.ok = ok;
        if (!ok)
            ev.error = errorText(query.lastError());
        m_monitor(ev);
    }
    return ok;
}

bool DbConnection::execWrite(QSqlQuery& query)
{
    const bool ok = exec(query);
    if (!ok && m_inTransaction)
        rollbackIfActive();
    return ok;
}

bool DbConnection::startTransactionIfNone()
{
    if (m_inTransaction)
        return true;
    QSqlDatabase db = database();
    if (!db.transaction())
        return false;
    m_inTransaction = true;
    return true;
}

bool DbConnection::commitIfActive()
{
    if (!m_inTransaction)
        return true;
    m_inTransaction = false;
    return database().commit();
}

bool DbConnection::rollbackIfActive()
{
    if (!m_inTransaction)
        return true;
    m_inTransaction = false;
    return database().rollback();
}

QString DbConnection::errorText(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty())
        text = driver;
    else if (!driver.isEmpty() && !text.contains(driver))
        text = driver + QStringLiteral(": ") + text;
    return text;
}
