// floor: the least work that posting a backlog of coupons can cost. It replays into a fresh ERP the very
// rows that a real run of the integrator left (read from that run's ERP), coupon by coupon in the order of
// the point of sale, one statement per row committed on its own as the integrator commits them, and sets
// each coupon's read flags on the point of sale. No lookups, no checks, no logging: what stays is the cost
// of the writes themselves, to hold the integrator's throughput against.
//
//   floor --korva KORVA.XML --source ERP_FILE_AFTER_RUN [--per-coupon]
//
// With --per-coupon the writes of each coupon go into one transaction, committed once (the integrator's
// unit of work), its statements prepared inside it; without it every statement commits on its own.
//
// KORVA.XML names the target ERP (a copy of the ERP before the run) and the point of sale, whose read
// flags must be pending. Prints one line: "cupons N instrucoes M segundos S".

#include "config/KorvaConfig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {

struct Row {
    int table;
    QVariantList values;
};

// The tables the integrator writes per coupon, with the columns that name the coupon. The order is the
// order of the integrator's steps.
struct CouponTable {
    const char* name;
    const char* store;
    const char* day;
    const char* pdv;
    const char* coupon;
};
const CouponTable kTables[] = {
    {"TAB_LOG_VENDA", "COD_LOJA", "DTA_VENDA", nullptr, nullptr},
    {"TAB_CAIXA_MOV_TEMP", "COD_LOJA", "DTA_MOV", "COD_CAIXA", "NUM_CUPOM_FISCAL"},
    {"TAB_PRODUTO_PDV", "COD_LOJA", "DTA_SAIDA", "NUM_PDV", "NUM_CUPOM_FISCAL"},
    {"TAB_CUPOM_FINALIZADORA", "COD_LOJA", "DTA_VENDA", "NUM_PDV", "NUM_CUPOM_FISCAL"},
    {"TAB_FLUXO", "COD_LOJA", "DTA_ENTRADA", "NUM_PDV", "NUM_CUPOM_FISCAL"},
    {"TAB_CUPOM_CANCELADO", "COD_LOJA", "DTA_SEQ", "NUM_PDV", "NUM_SEQ"},
    {"TAB_SEQ_CUPOM", "COD_LOJA", "DTA_SEQ", "NUM_PDV", "NUM_SEQ"},
    {"TAB_MR", "COD_LOJA", "DTA_LANCAMENTO", "NUM_PDV", nullptr},
};

QString key(const QVariant& store, const QVariant& day, const QVariant& pdv, const QVariant& coupon) {
    return QStringLiteral("%1|%2|%3|%4")
        .arg(store.toInt())
        .arg(day.toDate().toString(Qt::ISODate))
        .arg(pdv.toInt())
        .arg(coupon.toLongLong());
}

[[noreturn]] void fail(const QString& what, const QSqlError& error = {}) {
    QTextStream(stderr) << "floor: " << what << (error.isValid() ? QStringLiteral(": ") + error.text() : QString())
                        << '\n';
    std::exit(1);
}

QSqlDatabase firebird(const QString& name, const KorvaConfig& cfg, const QString& file) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    const QString server = cfg.decoded(1);
    db.setDatabaseName(server == QLatin1String("localhost") ? file : server + QLatin1Char(':') + file);
    db.setUserName(cfg.decoded(13));
    db.setPassword(cfg.decoded(14));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open())
        fail(QStringLiteral("ERP %1").arg(file), db.lastError());
    return db;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString korva, source;
    bool porCupomUnico = false;
    for (int i = 1; i < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--per-coupon")) {
            porCupomUnico = true;
            --i;
            continue;
        }
        if (i + 1 >= args.size())
            fail(QStringLiteral("valor ausente para %1").arg(args.at(i)));
        if (args.at(i) == QLatin1String("--korva"))
            korva = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--source"))
            source = args.at(i + 1);
        else
            fail(QStringLiteral("opção desconhecida %1").arg(args.at(i)));
    }
    if (korva.isEmpty() || source.isEmpty())
        fail(QStringLiteral("uso: floor --korva KORVA.XML --source ERP_APOS_A_EXECUCAO"));
    KorvaConfig cfg;
    QString detail;
    if (cfg.load(korva, &detail) != KorvaConfig::Status::Ok)
        fail(QStringLiteral("KORVA.XML ilegível: %1").arg(detail));

    // 1. The rows of the real run, grouped by coupon; rows of no coupon (day log, daily summary) go last.
    QHash<QString, QList<Row>> porCupom;
    QList<Row> semCupom;
    QStringList insertSql;
    QSqlDatabase dst = firebird(QStringLiteral("destino"), cfg, cfg.decoded(5));
    {
        QSqlDatabase src = firebird(QStringLiteral("origem"), cfg, source);
        for (int t = 0; t < int(std::size(kTables)); ++t) {
            const CouponTable& ct = kTables[t];
            QSqlQuery q(src);
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(ct.name))))
                fail(QLatin1String(ct.name), q.lastError());
            const QSqlRecord rec = q.record();
            QStringList cols, marks;
            for (int c = 0; c < rec.count(); ++c) {
                cols << rec.fieldName(c);
                marks << QStringLiteral("?");
            }
            insertSql << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(QLatin1String(ct.name), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
            while (q.next()) {
                Row r{t, {}};
                for (int c = 0; c < rec.count(); ++c)
                    r.values << q.value(c);
                if (ct.coupon) {
                    const QSqlRecord cur = q.record();
                    porCupom[key(cur.value(QLatin1String(ct.store)), cur.value(QLatin1String(ct.day)),
                                 cur.value(QLatin1String(ct.pdv)), cur.value(QLatin1String(ct.coupon)))]
                        << r;
                } else {
                    semCupom << r;
                }
            }
        }
    }

    // 2. The point of sale's records in the order the reader takes them, with their flag statements.
    QSqlDatabase pos = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("frente"));
    pos.setHostName(cfg.decoded(44));
    pos.setPort(KorvaConvert::StrToIntDef(cfg.decoded(77), 3306));
    pos.setDatabaseName(cfg.decoded(45));
    pos.setUserName(cfg.decoded(47));
    pos.setPassword(cfg.decoded(48));
    if (!pos.open())
        fail(QStringLiteral("frente de caixa"), pos.lastError());
    struct Registro {
        int kind; // 0 coupon, 1 cash opening or movement, 2 cash closing
        QVariantList keyValues;
        QVariant cfe;
    };
    QList<Registro> registros;
    {
        QSqlQuery q(pos);
        if (!q.exec(QStringLiteral(
                "SELECT 0, c.NUMERO_LOJA, DATE(c.DATA), c.PDV, c.CUPOM, f.PK_CFE, c.DATA FROM cupom c LEFT JOIN cfe f "
                "ON f.NUMERO_LOJA = c.NUMERO_LOJA AND f.PDV = c.PDV AND f.CUPOM = c.CUPOM AND DATE(f.DATA) = "
                "DATE(c.DATA) "
                "UNION ALL SELECT 1, NUMERO_LOJA, DATE(DATA), PDV, CUPOM, NULL, DATA FROM cupom_nao_fiscal "
                "UNION ALL SELECT 2, NUMERO_LOJA, DATE(DATA), PDV, CUPOM_FECHAMENTO, NULL, DATA_FECHAMENTO FROM "
                "cupom_nao_fiscal WHERE CUPOM_FECHAMENTO > 0 ORDER BY 7")))
            fail(QStringLiteral("leitura da frente de caixa"), q.lastError());
        while (q.next())
            registros << Registro{q.value(0).toInt(), {q.value(1), q.value(2), q.value(3), q.value(4)}, q.value(5)};
    }
    QSqlQuery flags[3] = {QSqlQuery(pos), QSqlQuery(pos), QSqlQuery(pos)};
    const char* flagSql[3] = {"UPDATE cupom SET LV = 1 WHERE NUMERO_LOJA = ? AND DATA >= ? AND DATA < ? + INTERVAL 1 "
                              "DAY AND PDV = ? AND CUPOM = ?",
                              "UPDATE cupom_nao_fiscal SET LV = 1 WHERE NUMERO_LOJA = ? AND DATA >= ? AND DATA < ? + "
                              "INTERVAL 1 DAY AND PDV = ? "
                              "AND CUPOM = ?",
                              "UPDATE cupom_nao_fiscal SET LV_FECHAMENTO = 1 WHERE NUMERO_LOJA = ? AND DATA >= ? AND "
                              "DATA < ? + INTERVAL 1 DAY "
                              "AND PDV = ? AND CUPOM_FECHAMENTO = ?"};
    for (int i = 0; i < 3; ++i)
        if (!flags[i].prepare(QLatin1String(flagSql[i])))
            fail(QStringLiteral("preparo na frente de caixa"), flags[i].lastError());
    QSqlQuery cfeFlag(pos);
    if (!cfeFlag.prepare(QStringLiteral("UPDATE cfe SET LV = 1 WHERE PK_CFE = ?")))
        fail(QStringLiteral("preparo na frente de caixa"), cfeFlag.lastError());

    // 3. The writes, timed.
    qint64 instrucoes = 0;
    int cupons = 0;
    // Prepared on first use, as the integrator keeps its writes: on Firebird a statement runs its first
    // execution in the transaction of its preparation, whose snapshot would miss the rows written since.
    QList<std::optional<QSqlQuery>> inserts(insertSql.size());
    // A coupon's transaction: statements prepared in it die with its commit.
    const auto inicia = [&] {
        if (!porCupomUnico)
            return;
        if (!dst.transaction())
            fail(QStringLiteral("início da transação"), dst.lastError());
    };
    const auto confirma = [&] {
        if (!porCupomUnico)
            return;
        for (std::optional<QSqlQuery>& slot : inserts)
            slot.reset();
        if (!dst.commit())
            fail(QStringLiteral("confirmação da transação"), dst.lastError());
    };
    auto grava = [&](const Row& r) {
        std::optional<QSqlQuery>& slot = inserts[r.table];
        if (!slot) {
            slot.emplace(dst);
            if (!slot->prepare(insertSql.at(r.table)))
                fail(QLatin1String(kTables[r.table].name), slot->lastError());
        }
        QSqlQuery& ins = *slot;
        for (int c = 0; c < r.values.size(); ++c)
            ins.bindValue(c, r.values.at(c));
        if (!ins.exec())
            fail(QLatin1String(kTables[r.table].name), ins.lastError());
        ++instrucoes;
    };
    QElapsedTimer relogio;
    relogio.start();
    for (const Registro& reg : std::as_const(registros)) {
        const QVariantList& k = reg.keyValues;
        const QString chave = key(k.at(0), k.at(1), k.at(2), k.at(3));
        const QList<Row> linhas = porCupom.take(chave);
        if (!linhas.isEmpty()) {
            inicia();
            for (const Row& r : linhas)
                grava(r);
            confirma();
        }
        QSqlQuery& f = flags[reg.kind];
        f.bindValue(0, k.at(0));
        f.bindValue(1, k.at(1));
        f.bindValue(2, k.at(1));
        f.bindValue(3, k.at(2));
        f.bindValue(4, k.at(3));
        if (!f.exec())
            fail(QStringLiteral("marca de lido"), f.lastError());
        ++instrucoes;
        if (!reg.cfe.isNull()) {
            cfeFlag.bindValue(0, reg.cfe);
            if (!cfeFlag.exec())
                fail(QStringLiteral("marca de lido do CF-e"), cfeFlag.lastError());
            ++instrucoes;
        }
        cupons += reg.kind == 0 ? 1 : 0;
    }
    for (auto it = porCupom.cbegin(); it != porCupom.cend(); ++it) {
        inicia();
        for (const Row& r : it.value())
            grava(r);
        confirma();
    }
    inicia();
    for (const Row& r : std::as_const(semCupom))
        grava(r);
    confirma();
    const double segundos = double(relogio.nsecsElapsed()) / 1e9;
    std::printf("cupons %d instrucoes %lld segundos %.3f\n", cupons, static_cast<long long>(instrucoes), segundos);
    return 0;
}
