#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

#include "db/ClientDataset.h"

class DbConnection;

// A statement that a posting step runs again for every coupon, prepared once and kept. Preparing is a
// good part of what a statement costs, so a write is prepared on first use and again only after its
// connection was reopened (a reopen kills every prepared statement) or after a run that failed.
//
// Two Firebird rules shape it. A statement prepared inside an explicit transaction dies with that
// transaction, so while one is in hand a copy is prepared for that transaction alone. And a kept select
// never ends the transaction its driver opened for it: every later run would read the snapshot of the
// first one (missing what was written since) and hold a transaction open for the life of the program,
// which stops the database's garbage collection. Reads on Firebird therefore go through
// DbConnection::read (a read-committed channel of its own, or a copy prepared for the call).
class ReusableQuery {
public:
    // Cadastro marks a lookup of master data: while a posting run is in progress (RunCache::Scope) its
    // rows are kept per set of values and the database is read once per run.
    // Transacao marks a read whose answer cannot change for the explicit transaction in hand (see
    // DbConnection::readForTransaction): every copy of the same text shares its rows until it ends.
    enum class Leitura { Atual, Cadastro, Transacao };

    explicit ReusableQuery(QStringList lines, Leitura leitura = Leitura::Atual);

    // The writing statement ready for a new set of values: every placeholder bound to null, so that no
    // value of the previous call survives. nullptr and the reason when it cannot be prepared.
    QSqlQuery* get(DbConnection& conn, QString* erro);

    // Runs the statement as a read with the given values (placeholder names with their colon) and loads
    // its rows into the dataset. False and the reason on failure.
    bool read(DbConnection& conn, const QVariantMap& valores, ClientDataset& destino, QString* erro);

    const QStringList& lines() const { return m_lines; }
    QString sql() const { return m_lines.join(QLatin1Char('\n')); }

private:
    bool prepara(DbConnection& conn, QSqlQuery& query, QString* erro) const;

    QStringList m_lines;
    QStringList m_placeholders;
    std::optional<QSqlQuery> m_kept;
    QString m_keptConnection;
    quint64 m_keptSerial = 0;
    std::optional<QSqlQuery> m_oneOff; // prepared inside the transaction m_oneOffTransaction
    quint64 m_oneOffTransaction = 0;
    quint64 m_oneOffSerial = 0;
    QString m_oneOffConnection;
    Leitura m_leitura;
    QHash<QString, ClientDataset> m_cadastro; // rows per connection and values, for run m_cadastroRun
    quint64 m_cadastroRun = 0;
};
