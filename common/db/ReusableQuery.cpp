/*
 * Serves one SQL text both as a prepared write and as a read. For writes, get() chooses between
 * two slots: the one-off copy while the connection is in a transaction, the kept statement
 * otherwise, each valid only for the connection name and open serial it was prepared under. read()
 * uses neither slot: it loads a dataset through the connection and, for Cadastro lookups within a
 * run, answers repeats from a hash. Failures come back with a non-empty reason in erro.
 */
#include "db/ReusableQuery.h"

#include "db/ClientDataset.h"
#include "db/DbConnection.h"
#include "db/RunCache.h"
#include "db/SqlPlaceholders.h"

#include <QSqlError>

// m_placeholders is built from sql(), which joins m_lines, so m_lines must stay declared first:
// members are initialised in declaration order.
ReusableQuery::ReusableQuery(QStringList lines, Leitura leitura)
    : m_lines(std::move(lines)), m_placeholders(SqlPlaceholders::distinct(sql(), Qt::CaseInsensitive)),
      m_leitura(leitura) {}

bool ReusableQuery::prepara(DbConnection& conn, QSqlQuery& query, QString* erro) const {
    if (conn.prepare(query, m_lines))
        return true;
    *erro = DbConnection::errorText(query.lastError());
    if (erro->isEmpty())
        *erro = QStringLiteral("Falha ao preparar a instrução SQL.");
    return false;
}

QSqlQuery* ReusableQuery::get(DbConnection& conn, QString* erro) {
    if (!conn.isOpen()) {
        *erro = QStringLiteral("A conexão %1 não está aberta.").arg(conn.connectionName());
        return nullptr;
    }
    QSqlQuery* query = nullptr;
    if (conn.inTransaction()) {
        // Kept while the transaction lives (a coupon's unit runs the same statement for several lines).
        const bool vivo = m_oneOff && !m_oneOff->lastError().isValid() &&
                          m_oneOffTransaction == conn.transactionSerial() && m_oneOffSerial == conn.openSerial() &&
                          m_oneOffConnection == conn.connectionName();
        if (!vivo) {
            m_oneOff.emplace(conn.newQuery());
            if (!prepara(conn, *m_oneOff, erro)) {
                m_oneOff.reset();
                return nullptr;
            }
            m_oneOffTransaction = conn.transactionSerial();
            m_oneOffSerial = conn.openSerial();
            m_oneOffConnection = conn.connectionName();
        }
        query = &*m_oneOff;
    } else {
        m_oneOff.reset();
        // A statement whose last run failed is prepared anew: on Firebird the failed run keeps its
        // transaction, and with it the snapshot that made it fail (an update conflict would repeat forever).
        const bool falhou = m_kept && m_kept->lastError().isValid();
        if (!m_kept || falhou || m_keptSerial != conn.openSerial() || m_keptConnection != conn.connectionName()) {
            m_kept.reset();
            QSqlQuery fresh = conn.newQuery();
            if (!prepara(conn, fresh, erro))
                return nullptr;
            // Stored only once prepared, so a failed prepare leaves m_kept empty and the next call
            // tries again.
            m_kept.emplace(std::move(fresh));
            m_keptSerial = conn.openSerial();
            m_keptConnection = conn.connectionName();
        }
        query = &*m_kept;
    }
    for (const QString& name : std::as_const(m_placeholders))
        query->bindValue(name, QVariant());
    // The pointer leads into m_kept or m_oneOff, and a later get() may destroy that query, so it
    // must not be held across calls.
    return query;
}

bool ReusableQuery::read(DbConnection& conn, const QVariantMap& valores, ClientDataset& destino, QString* erro) {
    destino.close();
    QString chave;
    // Zero stands for both "not a Cadastro lookup" and "no run in progress"; either way the hash
    // is neither searched nor filled.
    const quint64 run = m_leitura == Leitura::Cadastro ? RunCache::current() : 0;
    if (run != 0) {
        if (m_cadastroRun != run) {
            m_cadastro.clear();
            m_cadastroRun = run;
        }
        chave = conn.connectionName() + DbConnection::valuesKey(valores);
        const auto achado = m_cadastro.constFind(chave);
        if (achado != m_cadastro.cend()) {
            destino = *achado;
            destino.first();
            return true;
        }
    }
    // Tested after the hash, so rows already kept for the run are returned even when the
    // connection is closed.
    if (!conn.isOpen()) {
        *erro = QStringLiteral("A conexão %1 não está aberta.").arg(conn.connectionName());
        return false;
    }
    // The connection's read path keeps the statement prepared where that is safe; on Firebird never as a
    // kept QIBASE select (see the class comment).
    const bool lido = m_leitura == Leitura::Transacao ? destino.openForTransaction(conn, m_lines, valores)
                                                      : destino.open(conn, m_lines, valores);
    if (lido) {
        // Only a successful read is kept; after a failure the next call asks the database again.
        if (run != 0)
            m_cadastro.insert(chave, destino);
        return true;
    }
    *erro = destino.lastError();
    if (erro->isEmpty())
        *erro = QStringLiteral("Falha na leitura sem mensagem do banco de dados.");
    return false;
}
