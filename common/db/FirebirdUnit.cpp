/*
 * Runs a read-write transaction through the Firebird client on QIBASE's attachment and offers it
 * to the program as an ordinary Qt connection. attach() takes over the handle, begin() opens the
 * transaction, and commit() or rollback() ends it. A query made on database() goes from UnitResult
 * to State::run(), which finds or prepares the statement by its text, binds, executes and collects
 * the rows. The unit owns State, while the driver and its results hold weak pointers to it.
 * Prepared statements last from one transaction to the next. Without VARNO_HAS_FBCLIENT only stubs
 * are built.
 */
#include "db/FirebirdUnit.h"

#include <QSqlQuery>

#ifndef VARNO_HAS_FBCLIENT

struct FirebirdUnit::State {};
FirebirdUnit::FirebirdUnit(const QString& connectionName) : m_name(connectionName) {}
FirebirdUnit::~FirebirdUnit() = default;
bool FirebirdUnit::available() {
    return false;
}
bool FirebirdUnit::attach(const QSqlDatabase&, quint64, QSqlError*) {
    return false;
}
// The one stub that fills error, so a caller that tries to open a transaction has a reason to
// show.
bool FirebirdUnit::begin(const QSqlDatabase&, quint64, QSqlError* error) {
    *error = QSqlError(QStringLiteral("API cliente do Firebird ausente desta compilação"), QString(),
                       QSqlError::TransactionError);
    return false;
}
bool FirebirdUnit::active() const {
    return false;
}
bool FirebirdUnit::commit(QSqlError*) {
    return false;
}
bool FirebirdUnit::rollback(QSqlError*) {
    return false;
}
void FirebirdUnit::release() {}
QSqlDatabase FirebirdUnit::database() {
    return {};
}
bool FirebirdUnit::owns(const QSqlQuery&) const {
    return false;
}
bool FirebirdUnit::cannotRun(const QSqlError&) {
    return false;
}
quint64 FirebirdUnit::prepares() const {
    return 0;
}

#else

#include "db/FirebirdApi.h"

#include <QHash>
#include <QList>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariantList>

#include <ibase.h>

#include <algorithm>
#include <vector>

using namespace FirebirdApi;

namespace {

// Names a type for the error messages. OCTETS is tested first because it is a character set, which
// the base type alone does not show.
QString typeName(const XSQLVAR& v) {
    if (isOctets(v))
        return QStringLiteral("OCTETS");
    switch (baseType(v)) {
    case SQL_BLOB:
        return QStringLiteral("BLOB");
    case SQL_ARRAY:
        return QStringLiteral("ARRAY");
    case SQL_QUAD:
        return QStringLiteral("QUAD");
    default:
        return QStringLiteral("tipo %1").arg(baseType(v));
    }
}

// Serves as a mark as well as a text: cannotRun() recognises the channel's own refusals by
// comparing the driver text with this string.
const QString& channelName() {
    static const QString name = QStringLiteral("Transação do cupom (API cliente do Firebird)");
    return name;
}

// For refusals decided here, without an error from the server. Errors of the client library go
// through errorFrom() instead.
QSqlError channelError(const QString& what) {
    return QSqlError(channelName(), what, QSqlError::StatementError);
}

} // namespace

// Held by a shared_ptr so that a query that outlives the unit finds its weak pointer empty and
// reports a closed connection instead of using freed memory.
struct FirebirdUnit::State {
    struct Statement {
        isc_stmt_handle handle = 0;
        Da in, out;
        int type = 0;
        std::vector<char> outData;
        std::vector<short> outNull;
        QSqlRecord shape;
        // True for statements that open a cursor. A procedure or a RETURNING is false here even
        // though it gives a row; out->sqld above zero tells that case.
        bool answers() const { return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd; }
    };
    // What one run hands to UnitResult. select is true whenever there are output columns, with or
    // without a cursor.
    struct Rows {
        bool select = false;
        QSqlRecord shape;
        QList<QSqlRecord> rows;
    };

    // Borrowed from the QIBASE driver and not detached here; zero until attach() and again after
    // release().
    isc_db_handle db = 0;
    quint64 serial = 0;
    // Nonzero exactly while a unit is open; active() answers from it.
    isc_tr_handle tr = 0;
    // The selects run outside a unit: read-only, read-committed, kept open while the attachment lasts (it
    // holds back neither garbage collection nor another transaction), as FirebirdReads keeps its own.
    isc_tr_handle readTr = 0;
    QHash<QString, std::shared_ptr<Statement>> statements;
    // Counts successful prepares, including statements then turned away for a column type.
    // release() does not reset it.
    quint64 prepares = 0;
    ISC_STATUS_ARRAY status{};

    // The handle is zeroed even if the call fails, so dropping twice does nothing and affected()
    // can see that the statement is gone.
    void drop(const std::shared_ptr<Statement>& s) {
        if (s->handle)
            isc_dsql_free_statement(status, &s->handle, DSQL_drop);
        s->handle = 0;
    }
    void dropAll() {
        for (const auto& s : std::as_const(statements))
            drop(s);
        statements.clear();
    }
    // The transaction a statement runs in: the unit's, or outside it the read transaction for a select;
    // nullptr (with the reason) for a write outside a unit.
    isc_tr_handle* transactionFor(const QString& sql, bool select, QSqlError* error);
    // Uses a status array of its own, so the error of the call that led here is not overwritten.
    // If the commit fails, the rollback gets rid of what is left of the transaction.
    void endReads() {
        ISC_STATUS_ARRAY ignored{};
        if (readTr && isc_commit_transaction(ignored, &readTr))
            isc_rollback_transaction(ignored, &readTr);
        readTr = 0;
    }
    std::shared_ptr<Statement> statement(const QString& sql, QSqlError* error);
    bool run(const QString& sql, const QVariantList& values, Rows* out, QSqlError* error);
    int affected(const QString& sql);
};

// Gives the cached statement for exactly this text, or prepares, describes and caches it; nullptr
// means error is set. It asks transactionFor() as if for a select, so a write can be prepared
// before a unit is open. run() asks again with the real kind before executing.
std::shared_ptr<FirebirdUnit::State::Statement> FirebirdUnit::State::statement(const QString& sql, QSqlError* error) {
    if (const auto found = statements.constFind(sql); found != statements.cend())
        return *found;
    // Any transaction of the attachment prepares it; it then runs in whichever its execution names.
    isc_tr_handle* t = transactionFor(sql, true, error);
    if (!t)
        return nullptr;
    const QString what = QStringLiteral("Não foi possível preparar a instrução");
    auto s = std::make_shared<Statement>();
    if (isc_dsql_allocate_statement(status, &db, &s->handle)) {
        *error = errorFrom(status, what, QSqlError::StatementError);
        return nullptr;
    }
    s->out = newDa(16);
    const QByteArray text = sql.toUtf8();
    if (isc_dsql_prepare(status, t, &s->handle, 0, text.constData(), SQL_DIALECT_V6, s->out.get())) {
        *error = errorFrom(status, what, QSqlError::StatementError);
        drop(s);
        return nullptr;
    }
    ++prepares;
    const char pedido[] = {isc_info_sql_stmt_type};
    char resposta[16] = {};
    // The reply is accepted only if it starts with the item asked for; otherwise the bytes after
    // it are not a statement type.
    bool ok = !isc_dsql_sql_info(status, &s->handle, sizeof pedido, pedido, sizeof resposta, resposta) &&
              resposta[0] == isc_info_sql_stmt_type;
    // After the item byte come a two-byte length, low byte first, and the value. For an insert the
    // bytes are 4 0 2 0 0 0, so four bytes are read from offset 3 and type becomes 2.
    if (ok)
        s->type = int(isc_vax_integer(resposta + 3, short(isc_vax_integer(resposta + 1, 2))));
    // sqln is the room given and sqld the columns found. With 20 columns the area of 16 is
    // replaced by one of 20 and filled by a second describe.
    if (ok && s->out->sqld > s->out->sqln) {
        s->out = newDa(s->out->sqld);
        ok = !isc_dsql_describe(status, &s->handle, SQL_DIALECT_V6, s->out.get());
    }
    s->in = newDa(16);
    // Once ok is false the remaining calls are skipped, so status still holds the call that failed
    // when the error is built below.
    ok = ok && !isc_dsql_describe_bind(status, &s->handle, SQL_DIALECT_V6, s->in.get());
    if (ok && s->in->sqld > s->in->sqln) {
        s->in = newDa(s->in->sqld);
        ok = !isc_dsql_describe_bind(status, &s->handle, SQL_DIALECT_V6, s->in.get());
    }
    if (!ok) {
        *error = errorFrom(status, what, QSqlError::StatementError);
        drop(s);
        return nullptr;
    }
    // Points the output variables at the statement's own buffers, once for all its runs. On
    // failure the loop looks for the first column the channel cannot read, to name its type in the
    // message.
    if (!layColumns(s->out.get(), s->outData, s->outNull, &s->shape)) {
        QString tipo;
        for (int i = 0; i < s->out->sqld && tipo.isEmpty(); ++i)
            if (!supportedType(baseType(s->out->sqlvar[i])) || isOctets(s->out->sqlvar[i]))
                tipo = typeName(s->out->sqlvar[i]);
        *error = channelError(QStringLiteral("coluna de %1, que a transação do cupom não lê: %2").arg(tipo, sql));
        drop(s);
        return nullptr;
    }
    // The program's own texts are a few dozen; the cap only guards against a caller that builds its text
    // from values.
    if (statements.size() >= 256)
        dropAll();
    // Only a statement that passed every check is cached, so a failed text is prepared again at
    // its next use.
    statements.insert(sql, s);
    return s;
}

isc_tr_handle* FirebirdUnit::State::transactionFor(const QString& sql, bool select, QSqlError* error) {
    // An open unit takes selects too, so they see the unit's own uncommitted writes.
    if (tr)
        return &tr;
    // db is zero before the first attach() and after release(), and then not even a select can
    // run.
    if (!select || !db) {
        *error = channelError(QStringLiteral("instrução fora da transação do cupom: %1").arg(sql));
        return nullptr;
    }
    // Started at the first need and then shared by the later selects outside a unit.
    if (!readTr) {
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                   isc_tpb_nowait};
        if (isc_start_transaction(status, &readTr, 1, &db, short(sizeof tpb), tpb)) {
            readTr = 0;
            *error = errorFrom(status, QStringLiteral("Não foi possível iniciar a transação de leitura"),
                               QSqlError::TransactionError);
            return nullptr;
        }
    }
    return &readTr;
}

// Finds the statement, picks its transaction, binds the values in order and executes, then copies
// all rows into out. On false, error holds the reason.
bool FirebirdUnit::State::run(const QString& sql, const QVariantList& values, Rows* out, QSqlError* error) {
    const std::shared_ptr<Statement> s = statement(sql, error);
    if (!s)
        return false;
    // A write prepared outside a unit is stopped here, before anything is sent for execution.
    isc_tr_handle* t = transactionFor(sql, s->answers(), error);
    if (!t)
        return false;
    // Checked before binding, because the loop below indexes values by the statement's own
    // parameter count.
    if (s->in->sqld != values.size()) {
        *error = channelError(
            QStringLiteral("%1 valores para %2 parâmetros em %3").arg(values.size()).arg(s->in->sqld).arg(sql));
        return false;
    }
    // Must live until the statement has been executed: the input variables point into these
    // elements. Sizing the vector once keeps them from moving.
    std::vector<Bound> bound(size_t(values.size()));
    for (int i = 0; i < s->in->sqld; ++i) {
        XSQLVAR& v = s->in->sqlvar[i];
        // Parameter types are judged at each run and not when preparing, so a statement with such
        // a parameter prepares but is refused here.
        if (!supportedType(baseType(v)) || isOctets(v)) {
            *error = channelError(QStringLiteral("parâmetro %1 de %2, que a transação do cupom não envia: %3")
                                      .arg(i + 1)
                                      .arg(typeName(v), sql));
            return false;
        }
        if (!bindParameter(v, values.at(i), bound[size_t(i)])) {
            *error = channelError(
                QStringLiteral("valor do parâmetro %1 sem conversão para o tipo da coluna: %2").arg(i + 1).arg(sql));
            return false;
        }
    }
    XSQLDA* in = s->in->sqld ? s->in.get() : nullptr;
    // An insert with RETURNING has no cursor but has columns, so it counts as a select and its row
    // can be read through the query.
    out->select = s->answers() || s->out->sqld > 0;
    out->shape = s->shape;
    out->rows.clear();
    // A procedure that answers (or a RETURNING) gives its row in the same call; a select opens a cursor.
    const ISC_STATUS rc = !s->answers() && s->out->sqld > 0
                              ? isc_dsql_execute2(status, t, &s->handle, SQL_DIALECT_V6, in, s->out.get())
                              : isc_dsql_execute(status, t, &s->handle, SQL_DIALECT_V6, in);
    if (rc) {
        *error = errorFrom(status, QStringLiteral("Não foi possível executar a instrução"), QSqlError::StatementError);
        // Prepared afresh next time: a statement that no longer matches its tables (changed by another
        // program) is not run again.
        drop(s);
        // The local pointer keeps the Statement alive until this function returns, after the cache
        // has let go of it.
        statements.remove(sql);
        if (t == &readTr) // one the server may have dropped is not used again
            endReads();
        return false;
    }
    // Without a cursor there is at most one row, and isc_dsql_execute2 has already put it in the
    // output buffer.
    if (!s->answers()) {
        if (s->out->sqld > 0)
            out->rows.append(rowOf(s->out.get(), s->shape));
        return true;
    }
    ISC_STATUS fetch = 0;
    // Each fetch reuses the same buffer, so the row is copied out first. Two rows give 0, 0 and
    // then 100, the end of the cursor.
    while ((fetch = isc_dsql_fetch(status, &s->handle, SQL_DIALECT_V6, s->out.get())) == 0)
        out->rows.append(rowOf(s->out.get(), s->shape));
    if (fetch != 100) {
        *error = errorFrom(status, QStringLiteral("Não foi possível ler o resultado"), QSqlError::StatementError);
        // A result cut short by an error is emptied, so the rows read so far do not pass for the
        // whole.
        out->rows.clear();
        drop(s);
        statements.remove(sql);
        return false;
    }
    // Closes the cursor only. The statement stays prepared, and could not be executed again with
    // its cursor open.
    isc_dsql_free_statement(status, &s->handle, DSQL_close);
    return true;
}

// The rows the statement's last run changed (or read), counted as QIBASE counts them.
int FirebirdUnit::State::affected(const QString& sql) {
    // Looked up by text, so two queries with the same SQL share one statement and both see the
    // count of its latest run. The answer is -1 if the text is not cached or its statement was
    // dropped.
    const auto found = statements.constFind(sql);
    if (found == statements.cend() || !(*found)->handle)
        return -1;
    const Statement& s = **found;
    char kind = 0;
    // Chooses which of the server's counters answers for this kind of statement. Kinds without a
    // case here have no count and give -1.
    switch (s.type) {
    case isc_info_sql_stmt_select:
        kind = isc_info_req_select_count;
        break;
    case isc_info_sql_stmt_update:
        kind = isc_info_req_update_count;
        break;
    case isc_info_sql_stmt_delete:
        kind = isc_info_req_delete_count;
        break;
    case isc_info_sql_stmt_insert:
        kind = isc_info_req_insert_count;
        break;
    case isc_info_sql_stmt_exec_procedure:
        break; // every change is summed
    default:
        return -1;
    }
    const char pedido[] = {isc_info_sql_records};
    char resposta[64] = {};
    // The call takes a pointer to a handle it may change, while s is const, so it works on a copy.
    isc_stmt_handle handle = s.handle;
    if (isc_dsql_sql_info(status, &handle, sizeof pedido, pedido, sizeof resposta, resposta) ||
        resposta[0] != isc_info_sql_records)
        return -1;
    int result = -1;
    // The first three bytes are the item and the total length. Groups of a tag, a two-byte length
    // and a value follow, up to isc_info_end. For an update of 3 rows, the update group holds the
    // length 4 and the value 3, and 3 is returned. The loop bound leaves room for a tag and its
    // length.
    for (const char* p = resposta + 3; p < resposta + sizeof resposta - 3 && *p != isc_info_end;) {
        const char type = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        const int value = int(isc_vax_integer(p, len));
        p += len;
        // A procedure that inserted 2 rows and updated 1 gives 3. max() turns the starting -1 into
        // 0 at the first counter found; select counters are left out of the sum.
        if (kind == 0) {
            if (type == isc_info_req_insert_count || type == isc_info_req_update_count ||
                type == isc_info_req_delete_count)
                result = std::max(result, 0) + value;
        } else if (type == kind) {
            return value;
        }
    }
    return result;
}

namespace {

// A query of the unit's connection: prepared by statement text in the channel, run in its transaction, its
// rows held in memory.
class UnitResult final : public QSqlResult {
public:
    UnitResult(const QSqlDriver* driver, std::weak_ptr<FirebirdUnit::State> state)
        : QSqlResult(driver), m_state(std::move(state)) {}

protected:
    // i is the column; the row is the current position. Off any row the answer is an empty value,
    // and isNull() says true.
    QVariant data(int i) override { return valid() ? m_rows.at(at()).value(i) : QVariant(); }
    bool isNull(int i) override { return !valid() || m_rows.at(at()).isNull(i); }
    // A query executed directly takes the same path as a prepared one, so its statement is cached
    // by text too.
    bool reset(const QString& sql) override { return prepare(sql) && exec(); }
    // Prepares at once, so a wrong statement fails here and not at the first exec(). The error is
    // kept in m_prepareError for exec() to report again.
    bool prepare(const QString& sql) override {
        m_sql = sql;
        m_rows.clear();
        m_prepareError = QSqlError();
        setActive(false);
        setAt(QSql::BeforeFirstRow);
        const std::shared_ptr<FirebirdUnit::State> state = m_state.lock();
        if (!state) {
            m_prepareError = channelError(QStringLiteral("conexão encerrada"));
        } else if (const auto s = state->statement(sql, &m_prepareError)) {
            setSelect(s->answers()); // a procedure's row shows once it has run
            return true;
        }
        setLastError(m_prepareError);
        return false;
    }
    // Reads the whole result into memory. The statement is found again by its text, so one dropped
    // since prepare() is simply prepared anew.
    bool exec() override {
        setActive(false);
        setAt(QSql::BeforeFirstRow);
        m_rows.clear();
        // Without this, exec() after a failed prepare() would send the same text to the server
        // again.
        if (m_prepareError.isValid()) {
            setLastError(m_prepareError);
            return false;
        }
        const std::shared_ptr<FirebirdUnit::State> state = m_state.lock();
        FirebirdUnit::State::Rows rows;
        QSqlError error;
        if (!state)
            error = channelError(QStringLiteral("conexão encerrada"));
        else if (state->run(m_sql, boundValues(), &rows, &error)) {
            m_shape = std::move(rows.shape);
            m_rows = std::move(rows.rows);
            // Corrects the value set in prepare(): a procedure or RETURNING with columns counts as
            // a select from here on.
            setSelect(rows.select);
            setActive(true);
            return true;
        }
        setLastError(error);
        return false;
    }
    // i is an absolute row number. Qt's default steps to the next and previous row also come
    // through here; outside the rows the position stays as it was.
    bool fetch(int i) override {
        if (i < 0 || i >= m_rows.size())
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    // With no rows this asks for row -1, which fetch() turns down.
    bool fetchLast() override { return fetch(int(m_rows.size()) - 1); }
    // Known as soon as exec() returns, because all rows are already held; this is what lets the
    // driver report QuerySize.
    int size() override { return isSelect() ? int(m_rows.size()) : -1; }
    int numRowsAffected() override {
        const std::shared_ptr<FirebirdUnit::State> state = m_state.lock();
        return state ? state->affected(m_sql) : -1;
    }
    QSqlRecord record() const override { return isActive() && isSelect() ? m_shape : QSqlRecord(); }

private:
    bool valid() const { return at() >= 0 && at() < m_rows.size(); }

    std::weak_ptr<FirebirdUnit::State> m_state;
    QString m_sql;
    QSqlError m_prepareError;
    QSqlRecord m_shape;
    QList<QSqlRecord> m_rows;
};

// Lets Qt's query classes work on State. It opens no attachment of its own and only creates
// results that share the unit's State.
class UnitDriver final : public QSqlDriver {
public:
    explicit UnitDriver(std::weak_ptr<FirebirdUnit::State> state) : m_state(std::move(state)) {}
    // Named placeholders are not claimed, so Qt rewrites them as positional ones before prepare().
    // Transactions are not claimed either, so QSqlDatabase::transaction() on this connection
    // returns false; begin() and commit() of the unit are the way.
    bool hasFeature(DriverFeature feature) const override {
        switch (feature) {
        case QuerySize:
        case PreparedQueries:
        case PositionalPlaceholders:
        case Unicode:
            return true;
        default:
            return false;
        }
    }
    // Only marks the driver open, which Qt requires before it runs queries; the arguments play no
    // part.
    bool open(const QString&, const QString&, const QString&, const QString&, int, const QString&) override {
        setOpen(true);
        setOpenError(false);
        return true;
    }
    void close() override { setOpen(false); }
    QSqlResult* createResult() const override { return new UnitResult(this, m_state); }

private:
    std::weak_ptr<FirebirdUnit::State> m_state;
};

} // namespace

// The suffix gives the channel a Qt connection name of its own beside the original: "main" becomes
// "main#cupom".
FirebirdUnit::FirebirdUnit(const QString& connectionName)
    : d(std::make_shared<State>()), m_name(connectionName + QStringLiteral("#cupom")) {}

FirebirdUnit::~FirebirdUnit() {
    release();
    if (m_db.isValid()) {
        // The member must let go of the connection before it is removed, or Qt warns that it is
        // still in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool FirebirdUnit::available() {
    return true;
}

// Registers the connection at the first call and returns the same one afterwards. addDatabase()
// takes ownership of the driver.
QSqlDatabase FirebirdUnit::database() {
    if (!m_db.isValid()) {
        m_db = QSqlDatabase::addDatabase(new UnitDriver(d), m_name);
        m_db.open();
    }
    return m_db;
}

// Tells a refusal by this channel from an error of the database, by the driver text that
// channelError() puts in.
bool FirebirdUnit::cannotRun(const QSqlError& error) {
    return error.driverText() == channelName();
}

// Compares driver pointers, so a query on the original QIBASE connection is not taken for one of
// the unit's.
bool FirebirdUnit::owns(const QSqlQuery& query) const {
    return m_db.isValid() && query.driver() == m_db.driver();
}

quint64 FirebirdUnit::prepares() const {
    return d->prepares;
}

bool FirebirdUnit::active() const {
    return d->tr != 0;
}

// Prepares the channel for selects without opening a unit. A closed connection or another driver
// yields an empty QVariant, which fails the type test below, so all these cases share one error.
bool FirebirdUnit::attach(const QSqlDatabase& db, quint64 openSerial, QSqlError* error) {
    const QVariant handle =
        db.isOpen() && db.driverName() == QLatin1String("QIBASE") ? db.driver()->handle() : QVariant();
    if (handle.metaType() != QMetaType::fromType<uint>() || sizeof(isc_db_handle) != sizeof(uint) ||
        handle.toUInt() == 0) {
        *error = QSqlError(QStringLiteral("Não foi possível iniciar a transação"),
                           QStringLiteral("a conexão não dá o identificador do Firebird"), QSqlError::TransactionError);
        return false;
    }
    const isc_db_handle atual = isc_db_handle(handle.toUInt());
    // Either difference means another attachment; the serial catches a reopened connection that
    // received the same handle number.
    if (d->db != atual || d->serial != openSerial) {
        release(); // what was prepared belonged to the old attachment
        d->db = atual;
        d->serial = openSerial;
    }
    database();
    return true;
}

bool FirebirdUnit::begin(const QSqlDatabase& db, quint64 openSerial, QSqlError* error) {
    if (!attach(db, openSerial, error))
        return false;
    // A unit still open is rolled back, not committed: its work is lost when begin() is called
    // again.
    if (d->tr) {
        QSqlError ignored;
        rollback(&ignored);
    }
    // What QIBASE asks for its own transactions: snapshot isolation, writes, and waiting for a locked row
    // (the wait is bounded by the connection's LockWaitGuard).
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait};
    if (isc_start_transaction(d->status, &d->tr, 1, &d->db, short(sizeof tpb), tpb)) {
        d->tr = 0;
        *error =
            errorFrom(d->status, QStringLiteral("Não foi possível iniciar a transação"), QSqlError::TransactionError);
        return false;
    }
    return true;
}

// With no unit open there is nothing to confirm and the answer is true. After a call active() is
// false, whether the commit succeeded or not.
bool FirebirdUnit::commit(QSqlError* error) {
    if (!d->tr)
        return true;
    if (!isc_commit_transaction(d->status, &d->tr)) {
        d->tr = 0;
        return true;
    }
    *error =
        errorFrom(d->status, QStringLiteral("Não foi possível confirmar a transação"), QSqlError::TransactionError);
    ISC_STATUS_ARRAY status{};
    // After a refused commit the transaction may still be open on the server and hold its locks,
    // so it is undone. The caller gets the commit's error, not that of the rollback.
    if (d->tr)
        isc_rollback_transaction(status, &d->tr);
    d->tr = 0;
    return false;
}

bool FirebirdUnit::rollback(QSqlError* error) {
    if (!d->tr)
        return true;
    const bool ok = !isc_rollback_transaction(d->status, &d->tr);
    if (!ok)
        *error =
            errorFrom(d->status, QStringLiteral("Não foi possível desfazer a transação"), QSqlError::TransactionError);
    d->tr = 0; // a transaction the server could not roll back died with its attachment
    return ok;
}

// Frees the statements, rolls back an open unit, ends the read transaction and only then forgets
// the handle, which the earlier steps still depend on. A later attach() starts over; the Qt
// connection stays registered.
void FirebirdUnit::release() {
    d->dropAll();
    if (d->tr) {
        QSqlError ignored;
        rollback(&ignored);
    }
    d->endReads();
    d->db = 0;
}

#endif
