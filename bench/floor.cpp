// floor: the least work that posting a backlog of coupons can cost. It replays the writes that a real run of
// the integrator committed (recorded with VARNO_RECORD_WRITES, see db/WriteRecording.h), into the ERP as it
// was before that run and into the point of sale with its read flags pending again: every write, in the order
// of the commits, with its values, and nothing else. No reads, no checks, no logging: what stays is the cost
// of the writes themselves, to hold the integrator's throughput against.
//
//   floor --korva KORVA.XML --writes RECORDING [--per-coupon]
//
// Without --per-coupon every statement commits on its own, as the integrator committed them before the
// coupon became its unit of work; its statements stay prepared from one to the next. With --per-coupon each
// transaction the integrator committed is one transaction here too, committed once (a coupon's writes
// together, the day log's or the instance's on their own), its statements prepared inside it, as QIBASE
// makes the integrator prepare them; a transaction of a single statement runs in the driver's own, with its
// statement kept.
//
// KORVA.XML names the target ERP and the point of sale. Prints one line:
// "gravadas_erp A repetidas_erp B gravadas_frente C repetidas_frente D transacoes T segundos S", the writes
// in the recording and those replayed, per side, the transactions committed and the time of the replay.

#include "config/KorvaConfig.h"
#include "db/WriteRecording.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>
#include <memory>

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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString korva, writes;
    bool perCoupon = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--per-coupon")) {
            perCoupon = true;
            continue;
        }
        if (i + 1 >= args.size())
            fail(QStringLiteral("valor ausente para %1").arg(arg));
        if (arg == QLatin1String("--korva"))
            korva = args.at(++i);
        else if (arg == QLatin1String("--writes"))
            writes = args.at(++i);
        else
            fail(QStringLiteral("opção desconhecida %1").arg(arg));
    }
    if (korva.isEmpty() || writes.isEmpty())
        fail(QStringLiteral("uso: floor --korva KORVA.XML --writes GRAVACAO [--per-coupon]"));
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
    long long committed = 0;
    QElapsedTimer clock;
    clock.start();
    for (const WriteRecording::Transaction& t : std::as_const(transactions)) {
        Side& side = sides[t.target == WriteRecording::Target::Erp ? 0 : 1];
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
