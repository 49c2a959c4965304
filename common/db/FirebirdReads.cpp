/*
 * Runs selects through the Firebird client on the attachment QIBASE opened, and answers NotHandled
 * for what it leaves to QIBASE. read() checks the connection, follows a change of attachment,
 * starts the shared transaction if there is none, takes the statement from the cache or prepares
 * it, then binds, executes and fetches all rows into memory. State keeps the attachment handle,
 * the transaction, the prepared statements by text and the texts turned away earlier. When the
 * server refuses a call that read() reports as Failed, the next read() starts a new transaction.
 * Without VARNO_HAS_FBCLIENT only stubs are built.
 */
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

// Defined even when empty: the unique_ptr in the class needs a complete type where the destructor
// is compiled.
struct FirebirdReads::State {};
FirebirdReads::FirebirdReads() = default;
FirebirdReads::~FirebirdReads() = default;
bool FirebirdReads::available() {
    return false;
}
// Leaves its output arguments untouched, so the caller can go to QIBASE with them as they were.
FirebirdReads::Outcome FirebirdReads::read(const QSqlDatabase&, quint64, const QString&, const QVariantMap&,
                                           QList<QSqlRecord>*, QVariantList*, QSqlError*) {
    return Outcome::NotHandled;
}
void FirebirdReads::release() {}

#else

using namespace FirebirdApi;

struct FirebirdReads::State {
    // The variables of out point into outData and outNull, so these must not be resized while the
    // statement is in use.
    struct Statement {
        isc_stmt_handle handle = 0;
        Da in, out;
        QStringList names;
        std::vector<char> outData;
        std::vector<short> outNull;
        QSqlRecord shape;
    };

    // Borrowed from the QIBASE driver: this class forgets the handle but does not detach it.
    isc_db_handle db = 0;
    quint64 serial = 0;
    isc_tr_handle tr = 0;
    QHash<QString, std::shared_ptr<Statement>> statements;
    QSet<QString> foraDoCanal; // statements QIBASE must run (not a select, blob columns, ...)
    ISC_STATUS_ARRAY status{};

    // Overwrites status, so an error text has to be taken from status before this or end() is
    // called.
    void dropStatements() {
        for (const auto& s : std::as_const(statements))
            if (s->handle)
                isc_dsql_free_statement(status, &s->handle, DSQL_drop);
        statements.clear();
    }

    // Statements go first, then the transaction. Setting db to zero makes the next read() see a
    // new attachment, since it has already turned away a zero handle. foraDoCanal is kept; only
    // release() clears it.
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
    // A text turned away once is not prepared again just to be turned away again.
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
    // Sixteen columns is a first guess; sqln is the room given and sqld the number the statement
    // really has.
    s->out = newDa(16);
    if (isc_dsql_prepare(status, &tr, &s->handle, 0, text.constData(), SQL_DIALECT_V6, s->out.get())) {
        *error = errorFrom(status, QStringLiteral("Não foi possível preparar a instrução"), QSqlError::StatementError);
        isc_dsql_free_statement(status, &s->handle, DSQL_drop);
        return nullptr;
    }
    // Drops the half-prepared statement and remembers its text. error stays unset, which is how
    // read() tells this case from a refusal by the server.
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
    // The reply is the item byte, a two-byte length with the low byte first, then the value. For a
    // select the bytes after the item are 4 0 1 0 0 0: tam is 4 and the value 1.
    const short tam = short(isc_vax_integer(resposta + 1, 2));
    if (isc_vax_integer(resposta + 3, tam) != isc_info_sql_stmt_select)
        return handOver();
    // With 20 columns, sqld is 20 and sqln 16: the area is made anew for 20 and described again,
    // because the first one holds no entries past its room.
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
    // read() walks names and sqlvar with the same index, so there must be one name for each
    // parameter the server counted.
    if (s->in->sqld != s->names.size())
        return handOver();
    // Checked once here, so a statement in the cache has only parameter types this channel can
    // send.
    for (int i = 0; i < s->in->sqld; ++i)
        if (!supportedType(baseType(s->in->sqlvar[i])) || baseType(s->in->sqlvar[i]) == SQL_NULL ||
            isOctets(s->in->sqlvar[i]))
            return handOver();

    if (!layColumns(s->out.get(), s->outData, s->outNull, &s->shape))
        return handOver();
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
    // The handle is carried as an unsigned integer. Where the client's handle type has another
    // size, the conversion below would not give a usable handle.
    if (handle.metaType() != QMetaType::fromType<uint>() || sizeof(isc_db_handle) != sizeof(uint))
        return Outcome::NotHandled;
    const isc_db_handle atual = isc_db_handle(handle.toUInt());
    if (atual == 0)
        return Outcome::NotHandled;
    // The serial is compared too, because a reopened connection may receive the same handle number
    // as the one before.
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
    // error was filled by statement(); end() also gives up the transaction, so the next read()
    // begins with a new one.
    if (!s) {
        d->end();
        return Outcome::Failed;
    }

    bound->clear();
    // Sized once and kept until after the execution: the input variables point into these
    // elements.
    std::vector<Bound> valores(size_t(s->names.size()));
    for (int i = 0; i < s->names.size(); ++i) {
        const QVariant v = values.value(s->names.at(i));
        *bound << v;
        // Only this call goes to QIBASE. The statement stays prepared, since another value may
        // well fit.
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
    // Each fetch writes over the same row buffer, so the row is copied out before the next one.
    // Three rows give 0, 0, 0 and then 100, the code for the end of the cursor.
    while ((fetch = isc_dsql_fetch(d->status, &s->handle, SQL_DIALECT_V6, s->out.get())) == 0) {
        rows->append(rowOf(s->out.get(), s->shape));
    }
    if (fetch != 100) {
        *error = errorFrom(d->status, QStringLiteral("Não foi possível ler o resultado"), QSqlError::StatementError);
        // Rows already read are thrown away as well, so a failed read does not pass for a short
        // result.
        d->end();
        rows->clear();
        return Outcome::Failed;
    }
    // Closes the cursor but keeps the statement prepared; with the cursor left open, the next
    // execution of this text would be refused.
    isc_dsql_free_statement(d->status, &s->handle, DSQL_close);
    return Outcome::Done;
}

#endif
