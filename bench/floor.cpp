// floor: the least work that posting a backlog of coupons can cost. It replays the writes that a real run of
// the integrator committed (recorded with VARNO_RECORD_WRITES, see db/WriteRecording.h), into the ERP as it
// was before that run and into the point of sale with its read flags pending again: every write, in the order
// of the commits, with its values, and nothing else. No reads, no checks, no logging: what stays is the cost
// of the writes themselves, to hold the integrator's throughput against.
//
//   floor --korva KORVA.XML --writes RECORDING [--per-coupon | --kept]
//   floor --summary RECORDING
//
// Without --per-coupon every statement commits on its own, as the integrator committed them before the
// coupon became its unit of work; its statements stay prepared from one to the next. With --per-coupon each
// transaction the integrator committed is one transaction here too, committed once (a coupon's writes
// together, the day log's or the instance's on their own), its statements prepared inside it, as QIBASE
// makes the integrator prepare them; a transaction of a single statement runs in the driver's own, with its
// statement kept. With --kept the ERP's transactions are the integrator's too, but run through the Firebird
// client API on the same attachment, each statement prepared once and kept across the transactions: what
// keeping statements across commits would bring the integrator, which QIBASE does not allow.
//
// KORVA.XML names the target ERP and the point of sale. Prints one line:
// "gravadas_erp A repetidas_erp B gravadas_frente C repetidas_frente D transacoes T segundos S", the writes
// in the recording and those replayed, per side, the transactions committed and the time of the replay.
// --summary lists what a recording holds instead: per side, its transactions by number of writes and its
// writes by kind and table.

#include "config/KorvaConfig.h"
#include "db/SqlPlaceholders.h"
#include "db/WriteRecording.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#ifdef VARNO_HAS_FBCLIENT
#include "db/FirebirdApi.h"

#include <ibase.h>
#endif

namespace {

[[noreturn]] void fail(const QString& what, const QSqlError& error = {}) {
    QTextStream(stderr) << "floor: " << what << (error.isValid() ? QStringLiteral(": ") + error.text() : QString())
                        << '\n';
    std::exit(1);
}

QSqlDatabase firebird(const KorvaConfig& cfg) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("erp"));
    const QString server = cfg.decoded(1);
    const QString file = cfg.decoded(5);
    db.setDatabaseName(server == QLatin1String("localhost") ? file : server + QLatin1Char(':') + file);
    db.setUserName(cfg.decoded(13));
    db.setPassword(cfg.decoded(14));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open())
        fail(QStringLiteral("ERP %1").arg(file), db.lastError());
    return db;
}

QSqlDatabase pointOfSale(const KorvaConfig& cfg) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("frente"));
    db.setHostName(cfg.decoded(44));
    db.setPort(KorvaConvert::StrToIntDef(cfg.decoded(77), 3306));
    db.setDatabaseName(cfg.decoded(45));
    db.setUserName(cfg.decoded(47));
    db.setPassword(cfg.decoded(48));
    if (!db.open())
        fail(QStringLiteral("frente de caixa"), db.lastError());
    return db;
}

// One side's connection and the statements kept on it outside a transaction, by text.
struct Side {
    QSqlDatabase db;
    QHash<QString, std::shared_ptr<QSqlQuery>> kept;
    long long replayed = 0;

    void run(const WriteRecording::Statement& s, QHash<QString, std::shared_ptr<QSqlQuery>>& statements) {
        std::shared_ptr<QSqlQuery>& q = statements[s.sql];
        if (!q) {
            q = std::make_shared<QSqlQuery>(db);
            if (!q->prepare(s.sql))
                fail(QStringLiteral("preparo de %1").arg(s.sql), q->lastError());
        }
        for (int i = 0; i < s.values.size(); ++i)
            q->bindValue(i, s.values.at(i));
        if (!q->exec())
            fail(QStringLiteral("execução de %1").arg(s.sql), q->lastError());
        ++replayed;
        // A statement that answers with a row (a procedure) holds QIBASE's own transaction, uncommitted, for as
        // long as the query lives: let it go, which commits.
        if (q->isSelect() && &statements == &kept)
            statements.remove(s.sql);
    }
};

#ifdef VARNO_HAS_FBCLIENT
// The ERP's writes through the client API on QIBASE's attachment (by its handle): transactions started and
// committed here, statements prepared once in the first and kept for the life of the attachment.
class KeptStatements {
public:
    explicit KeptStatements(const QSqlDatabase& db) {
        const QVariant handle = db.driver()->handle();
        if (handle.metaType() != QMetaType::fromType<uint>() || sizeof(isc_db_handle) != sizeof(uint))
            fail(QStringLiteral("o driver do ERP não dá o identificador da conexão"));
        m_db = isc_db_handle(handle.toUInt());
    }
    ~KeptStatements() {
        for (const auto& [sql, s] : m_statements)
            isc_dsql_free_statement(m_status, &s->handle, DSQL_drop);
    }
    KeptStatements(const KeptStatements&) = delete;
    KeptStatements& operator=(const KeptStatements&) = delete;

    void begin() {
        if (isc_start_transaction(m_status, &m_tr, 1, &m_db, 0, nullptr))
            failed(QStringLiteral("início da transação"));
    }
    void commit() {
        if (isc_commit_transaction(m_status, &m_tr))
            failed(QStringLiteral("confirmação da transação"));
    }
    void run(const WriteRecording::Statement& s) {
        std::unique_ptr<Statement>& st = m_statements[s.sql];
        if (!st)
            st = prepare(s.sql);
        if (st->in->sqld != s.values.size())
            fail(QStringLiteral("%1 valores gravados para %2 parâmetros em %3")
                     .arg(s.values.size())
                     .arg(st->in->sqld)
                     .arg(s.sql));
        std::vector<FirebirdApi::Bound> bound(size_t(s.values.size()));
        for (int i = 0; i < st->in->sqld; ++i)
            if (!FirebirdApi::bindParameter(st->in->sqlvar[i], s.values.at(i), bound[size_t(i)]))
                fail(QStringLiteral("valor %1 sem conversão em %2").arg(i + 1).arg(s.sql));
        XSQLDA* in = st->in->sqld ? st->in.get() : nullptr;
        // A statement that answers with a row (a procedure, a RETURNING) gives it back in the same call.
        const ISC_STATUS rc = st->out->sqld
                                  ? isc_dsql_execute2(m_status, &m_tr, &st->handle, SQL_DIALECT_V6, in, st->out.get())
                                  : isc_dsql_execute(m_status, &m_tr, &st->handle, SQL_DIALECT_V6, in);
        if (rc)
            failed(QStringLiteral("execução de %1").arg(s.sql));
    }

private:
    struct Statement {
        isc_stmt_handle handle = 0;
        FirebirdApi::Da in, out;
        std::vector<char> outData;
        std::vector<short> outNull;
    };

    [[noreturn]] void failed(const QString& what) {
        fail(what, FirebirdApi::errorFrom(m_status, what, QSqlError::StatementError));
    }

    std::unique_ptr<Statement> prepare(const QString& sql) {
        auto st = std::make_unique<Statement>();
        QStringList names;
        const QByteArray text = SqlPlaceholders::toPositional(sql, &names).toUtf8();
        if (isc_dsql_allocate_statement(m_status, &m_db, &st->handle))
            failed(QStringLiteral("preparo de %1").arg(sql));
        st->out = FirebirdApi::newDa(8);
        if (isc_dsql_prepare(m_status, &m_tr, &st->handle, 0, text.constData(), SQL_DIALECT_V6, st->out.get()))
            failed(QStringLiteral("preparo de %1").arg(sql));
        const auto describe = [&](FirebirdApi::Da& da, bool input) {
            if (input && isc_dsql_describe_bind(m_status, &st->handle, SQL_DIALECT_V6, da.get()))
                failed(QStringLiteral("parâmetros de %1").arg(sql));
            if (da->sqld > da->sqln) {
                da = FirebirdApi::newDa(da->sqld);
                if (input ? isc_dsql_describe_bind(m_status, &st->handle, SQL_DIALECT_V6, da.get())
                          : isc_dsql_describe(m_status, &st->handle, SQL_DIALECT_V6, da.get()))
                    failed(QStringLiteral("descrição de %1").arg(sql));
            }
        };
        describe(st->out, false);
        st->in = FirebirdApi::newDa(16);
        describe(st->in, true);
        // Room for each answered column, aligned; the values themselves are not looked at.
        size_t total = 0;
        std::vector<size_t> offsets;
        for (int i = 0; i < st->out->sqld; ++i) {
            total = (total + 7) & ~size_t(7);
            offsets.push_back(total);
            total += size_t(st->out->sqlvar[i].sqllen) + sizeof(short) + 8;
        }
        st->outData.assign(total + 8, 0);
        st->outNull.assign(size_t(st->out->sqld), 0);
        for (int i = 0; i < st->out->sqld; ++i) {
            st->out->sqlvar[i].sqldata = st->outData.data() + offsets[size_t(i)];
            st->out->sqlvar[i].sqlind = &st->outNull[size_t(i)];
        }
        return st;
    }

    isc_db_handle m_db = 0;
    isc_tr_handle m_tr = 0;
    std::unordered_map<QString, std::unique_ptr<Statement>> m_statements;
    ISC_STATUS_ARRAY m_status{};
};
#endif

// Per side: how many transactions of each size, and how many writes of each kind and table.
void summarize(const QList<WriteRecording::Transaction>& transactions) {
    static const QRegularExpression head(
        QStringLiteral("^\\s*(INSERT\\s+INTO|UPDATE\\s+OR\\s+INSERT\\s+INTO|UPDATE|DELETE\\s+FROM|EXECUTE\\s+PROCEDURE|"
                       "MERGE\\s+INTO|\\w+)\\s*([A-Za-z_$][A-Za-z0-9_$]*)?"),
        QRegularExpression::CaseInsensitiveOption);
    QMap<QString, long long> counts;
    for (const WriteRecording::Transaction& t : transactions) {
        const QString side = t.target == WriteRecording::Target::Erp ? QStringLiteral("erp") : QStringLiteral("frente");
        ++counts[QStringLiteral("%1 transacoes de %2 gravacoes").arg(side).arg(t.statements.size(), 3)];
        for (const WriteRecording::Statement& s : t.statements) {
            const QRegularExpressionMatch m = head.match(s.sql);
            const QString kind = m.captured(1).simplified().toUpper() + QLatin1Char(' ') + m.captured(2).toUpper();
            ++counts[QStringLiteral("%1 %2").arg(side, kind)];
        }
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        std::printf("%8lld %s\n", it.value(), qPrintable(it.key()));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString korva, writes;
    bool perCoupon = false, kept = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--per-coupon") || arg == QLatin1String("--kept")) {
            perCoupon = true;
            kept = kept || arg == QLatin1String("--kept");
            continue;
        }
        if (i + 1 >= args.size())
            fail(QStringLiteral("valor ausente para %1").arg(arg));
        if (arg == QLatin1String("--summary")) {
            QList<WriteRecording::Transaction> transactions;
            QString detail;
            if (!WriteRecording::load(args.at(i + 1), &transactions, &detail))
                fail(QStringLiteral("gravação ilegível: %1").arg(detail));
            summarize(transactions);
            return 0;
        }
        if (arg == QLatin1String("--korva"))
            korva = args.at(++i);
        else if (arg == QLatin1String("--writes"))
            writes = args.at(++i);
        else
            fail(QStringLiteral("opção desconhecida %1").arg(arg));
    }
    if (korva.isEmpty() || writes.isEmpty())
        fail(QStringLiteral(
            "uso: floor --korva KORVA.XML --writes GRAVACAO [--per-coupon | --kept] | --summary GRAVACAO"));
    KorvaConfig cfg;
    QString detail;
    if (cfg.load(korva, &detail) != KorvaConfig::Status::Ok)
        fail(QStringLiteral("KORVA.XML ilegível: %1").arg(detail));
    QList<WriteRecording::Transaction> transactions;
    if (!WriteRecording::load(writes, &transactions, &detail))
        fail(QStringLiteral("gravação ilegível: %1").arg(detail));
    long long recorded[2] = {0, 0};
    for (const WriteRecording::Transaction& t : std::as_const(transactions))
        recorded[t.target == WriteRecording::Target::Erp ? 0 : 1] += t.statements.size();

    Side sides[2] = {{firebird(cfg), {}, 0}, {pointOfSale(cfg), {}, 0}};
#ifdef VARNO_HAS_FBCLIENT
    std::unique_ptr<KeptStatements> native;
    if (kept)
        native = std::make_unique<KeptStatements>(sides[0].db);
#else
    if (kept)
        fail(QStringLiteral("--kept pede a API cliente do Firebird, ausente desta compilação"));
#endif
    long long committed = 0;
    QElapsedTimer clock;
    clock.start();
    for (const WriteRecording::Transaction& t : std::as_const(transactions)) {
        Side& side = sides[t.target == WriteRecording::Target::Erp ? 0 : 1];
#ifdef VARNO_HAS_FBCLIENT
        if (native && t.target == WriteRecording::Target::Erp) {
            native->begin();
            for (const WriteRecording::Statement& s : t.statements)
                native->run(s);
            native->commit();
            side.replayed += t.statements.size();
            ++committed;
            continue;
        }
#endif
        if (!perCoupon || t.statements.size() == 1) {
            for (const WriteRecording::Statement& s : t.statements)
                side.run(s, side.kept);
            committed += t.statements.size();
            continue;
        }
        if (!side.db.transaction())
            fail(QStringLiteral("início da transação"), side.db.lastError());
        {
            // On Firebird a statement prepared in a transaction dies with its commit.
            QHash<QString, std::shared_ptr<QSqlQuery>> inTransaction;
            for (const WriteRecording::Statement& s : t.statements)
                side.run(s, inTransaction);
        }
        if (!side.db.commit())
            fail(QStringLiteral("confirmação da transação"), side.db.lastError());
        ++committed;
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("gravadas_erp %lld repetidas_erp %lld gravadas_frente %lld repetidas_frente %lld transacoes %lld "
                "segundos %.3f\n",
                recorded[0], sides[0].replayed, recorded[1], sides[1].replayed, committed, seconds);
    return 0;
}
