// salesgen: deterministic demonstration sales for the point of sale, with the ERP master data that lets the
// integrator post them and the analysis tables that let Quentara compare them.

#include "Catalogue.h"
#include "ErpMasterWriter.h"
#include "MovementGenerator.h"
#include "PosWriter.h"
#include "SalesGenOptions.h"

#include "config/KorvaConfig.h"
#include "config/KorvaField.h"
#include "db/DbConnection.h"
#include "db/Engine.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// BadOptions also covers a configuration file that is absent or cannot be read. DatabaseError
// covers either database: a missing driver, bad connection settings, a failed connection or a
// failed write.
enum ExitCode { Ok = 0, DatabaseError = 1, BadOptions = 2 };

// The static is built on first use and flushed when it is destroyed at exit, so text written
// without Qt::endl, such as the help, still reaches the console.
QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// Formats cents as Brazilian currency: 123456789 gives "R$ 1.234.567,89". Expects an amount of
// zero or more, since division and remainder would each carry a minus sign.
QString reais(qint64 cents) {
    QString whole = QString::number(cents / 100);
    // Working from the right keeps the positions still to come valid: "1234567" gets a dot at 4,
    // then at 1. Three digits or fewer get none.
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char('.'));
    return QStringLiteral("R$ %1,%2").arg(whole).arg(cents % 100, 2, 10, QChar('0'));
}

// Refuses another engine before any connection is tried. An engine field that is not a number
// counts as 0, one of the two codes the message accepts. On failure the reason is left in *error
// for the caller to print.
bool openErp(const KorvaConfig& cfg, DbConnection& conn, QString* error) {
    if (!Engine::isFirebird(KorvaConvert::StrToIntDef(cfg.decoded(KorvaField::ErpEngine), 0))) {
        *error = QStringLiteral("O gerador grava apenas em ERP Firebird (BD 0 ou 1 no KORVA.XML).");
        return false;
    }
    if (!conn.setDriver(QStringLiteral("QIBASE"))) {
        *error = QStringLiteral("O driver de banco de dados QIBASE não está instalado neste computador.");
        return false;
    }
    const QString server = cfg.decoded(KorvaField::ErpServer);
    const QString file = cfg.decoded(KorvaField::ErpDatabase);
    // QSqlDatabase copies share one connection, so what is set on db applies to the connection
    // that conn.open() opens. The settings must therefore all be in place before that call.
    QSqlDatabase db = conn.database();
    // "localhost" names a database file of this machine; any other server is reached as server:path.
    db.setDatabaseName(server == QLatin1String("localhost") ? file : server + QLatin1Char(':') + file);
    db.setUserName(cfg.decoded(KorvaField::ErpUser));
    db.setPassword(cfg.decoded(KorvaField::ErpPassword));
    // Makes the client exchange text with Firebird as UTF-8, so accented names survive the trip.
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    return conn.open(error);
}

bool openPos(const KorvaConfig& cfg, DbConnection& conn, QString* error) {
    if (!conn.setDriver(QStringLiteral("QMYSQL"))) {
        *error = QStringLiteral("O driver de banco de dados QMYSQL não está instalado neste computador.");
        return false;
    }
    // MySQL's standard port, kept when the configured field is empty or holds only spaces.
    int port = 3306;
    const QString portText = cfg.decoded(KorvaField::PosPort).trimmed();
    if (!portText.isEmpty()) {
        bool ok = false;
        port = portText.toInt(&ok);
        // toInt() clears ok for text that is not a whole number. The range test then catches
        // numbers that parse but are no TCP port, such as 0 or 70000.
        if (!ok || port <= 0 || port > 65535) {
            *error = QStringLiteral("Porta do banco de dados da frente de caixa inválida: \"%1\".").arg(portText);
            return false;
        }
    }
    QSqlDatabase db = conn.database();
    db.setHostName(cfg.decoded(KorvaField::PosServer));
    db.setPort(port);
    db.setDatabaseName(cfg.decoded(KorvaField::PosDatabase));
    db.setUserName(cfg.decoded(KorvaField::PosUser));
    db.setPassword(cfg.decoded(KorvaField::PosPassword));
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=30"));
    return conn.open(error);
}

// Figures for the closing summary, counted from the generated days rather than read back from the
// database.
struct Totals {
    int coupons = 0;
    int cancellations = 0;
    int items = 0;
    int payments = 0;
    int cashMovements = 0;
    int cfe = 0;
    int waiting = 0; // coupons of the complete profile that the integrator cannot post
    // In cents, without cancelled sales and without the coupons that cancel them.
    qint64 sold = 0;
};

// The sales generator of the options (the ERP side builds the days again to find the coupons it needs).
MovementGenerator generatorFor(const Catalogue& catalogue, const SalesGenOptions& opt) {
    // Seed, shape and profile are set in this one place because both sides must draw the same
    // coupons. A setting applied to one side alone would make the ERP's reposts point at coupons
    // the point of sale does not hold.
    MovementGenerator generator(catalogue, opt.seed);
    generator.setShape(opt.items, opt.payments);
    generator.setCompleteProfile(opt.complete, opt.date);
    return generator;
}

// The complete profile's scheduled re-posts: cancelled sales of each store's PDV 1 on the last day, found by
// building that PDV's days as the point-of-sale side does (the same options give the same coupons).
QList<MovementGenerator::ScheduledRepost> scheduledReposts(const Catalogue& catalogue, const SalesGenOptions& opt) {
    MovementGenerator generator = generatorFor(catalogue, opt);
    QList<MovementGenerator::ScheduledRepost> reposts;
    for (const Catalogue::Store& store : catalogue.stores()) {
        PdvDay last;
        // The earlier days are generated and dropped so that PDV 1 sees the same sequence of days
        // as in run(). The other PDVs are skipped, which holds only while a PDV's coupons do not
        // depend on what was generated for another.
        for (QDate day = opt.firstDay(); day <= opt.date; day = day.addDays(1))
            last = generator.generate(store.code, 1, day, opt.coupons);
        reposts.append(MovementGenerator::scheduledReposts(last));
    }
    return reposts;
}

// The ERP side is finished before the point of sale is opened, so a failure in the second leaves
// the first as already written. The summary is printed after both have succeeded.
int run(const SalesGenOptions& opt) {
    KorvaConfig cfg;
    QString detail;
    switch (cfg.load(opt.korvaPath, &detail)) {
    case KorvaConfig::Status::Ok:
        break;
    case KorvaConfig::Status::NotFound:
        err() << KorvaConfig::msgNaoEncontrado() << ": " << opt.korvaPath << Qt::endl;
        return BadOptions;
    case KorvaConfig::Status::Unreadable:
        err() << KorvaConfig::msgNaoAbre() << Qt::endl << detail << Qt::endl;
        return BadOptions;
    }

    // Must outlive the writers below: PosWriter keeps a reference to it, not a copy.
    const Catalogue catalogue(opt.stores, opt.complete, opt.firstStore);
    QString error;

    // Conferring a treasury is a run of its own: it returns here, with no master data or movement
    // written.
    if (opt.confersOnly()) {
        DbConnection erp(QStringLiteral("salesgen_erp"));
        if (!openErp(cfg, erp, &error) || !ErpMasterWriter(erp.database(), catalogue)
                                               .conferTreasury(opt.conferStore, opt.conferPdv, opt.conferDay, &error)) {
            err() << "Erro no banco de dados do ERP: " << error << Qt::endl;
            return DatabaseError;
        }
        out() << "Tesouraria conferida: loja " << opt.conferStore << ", PDV " << opt.conferPdv << ", "
              << opt.conferDay.toString(QStringLiteral("dd/MM/yyyy")) << Qt::endl;
        return Ok;
    }

    // Declared outside the ERP block because the summary lists the reposts after that connection
    // is closed.
    QList<MovementGenerator::ScheduledRepost> reposts;
    if (!opt.onlyPos) {
        DbConnection erp(QStringLiteral("salesgen_erp"));
        if (!openErp(cfg, erp, &error)) {
            err() << "Erro ao conectar ao banco de dados do ERP: " << error << Qt::endl;
            return DatabaseError;
        }
        ErpMasterWriter writer(erp.database(), catalogue);
        writer.setCompleteProfile(opt.complete);
        if (opt.complete) {
            // The reposts are worked out in memory, before any movement is written, and handed
            // over ahead of write().
            reposts = scheduledReposts(catalogue, opt);
            writer.scheduleReposts(reposts);
        }
        // The reset runs only when asked for and comes before the write; if it fails, the write is
        // skipped and error keeps the reset's reason.
        if ((opt.reset && !writer.resetPostings(&error)) || !writer.write(opt.pdvs, opt.firstDay(), opt.date, &error)) {
            err() << "Erro no banco de dados do ERP: " << error << Qt::endl;
            return DatabaseError;
        }
        erp.close();
    }

    Totals totals;
    if (!opt.onlyErp) {
        DbConnection pos(QStringLiteral("salesgen_pos"));
        if (!openPos(cfg, pos, &error)) {
            err() << "Erro ao conectar ao banco de dados da frente de caixa: " << error << Qt::endl;
            return DatabaseError;
        }
        PosWriter writer(pos.database(), catalogue);
        // Each step runs only if the one before succeeded, so error holds the first failure. Once
        // ok is false, the loops below generate nothing more.
        bool ok = (!opt.reset || writer.reset(&error)) && writer.writeMasterData(&error) &&
                  writer.begin(opt.firstDay(), opt.date, &error, opt.complete);
        // A fresh generator, so the days start from the same state as in scheduledReposts().
        MovementGenerator generator = generatorFor(catalogue, opt);
        for (const Catalogue::Store& store : catalogue.stores()) {
            for (int pdv = 1; ok && pdv <= opt.pdvs; ++pdv) {
                for (QDate day = opt.firstDay(); ok && day <= opt.date; day = day.addDays(1)) {
                    const PdvDay d = generator.generate(store.code, pdv, day, opt.coupons);
                    ok = writer.add(d, &error);
                    // Counts one more than the day's list for each PDV and day: three movements
                    // add four.
                    totals.cashMovements += int(d.movements.size()) + 1;
                    for (const PdvDay::Coupon& c : d.coupons) {
                        ++totals.coupons;
                        totals.cancellations += c.cancellation ? 1 : 0;
                        totals.items += int(c.items.size());
                        totals.payments += int(c.payments.size());
                        totals.cfe += c.cfe ? 1 : 0;
                        // Skips both halves of a cancellation. With sales of 1000 and 2000 cents,
                        // the second cancelled by a third coupon, coupons is 3, cancellations 1
                        // and sold 1000.
                        if (!c.cancellation && c.cancelledBy == 0)
                            totals.sold += c.total();
                    }
                }
            }
        }
        // Rows that must wait: a day of two sales on a PDV the ERP does not know, and a coupon without a date.
        for (const Catalogue::Store& store : catalogue.stores()) {
            if (!ok || !opt.complete)
                break;
            // The first number past the PDVs given to the ERP writer: with --pdvs 3 this is PDV 4.
            const PdvDay unknown = generator.generate(store.code, opt.pdvs + 1, opt.date, 2);
            ok = writer.add(unknown, &error, false) && writer.addUndated(store.code, 1, 999999, &error);
            // Kept apart from totals.coupons. Two coupons plus the undated one make 3 per store,
            // so 6 for two stores.
            totals.waiting += int(unknown.coupons.size()) + 1;
        }
        if (ok)
            ok = writer.commit(&error);
        if (!ok) {
            err() << "Erro no banco de dados da frente de caixa: " << error << Qt::endl;
            return DatabaseError;
        }
        pos.close();
    }

    const QString period = opt.days == 1
                               ? opt.date.toString(QStringLiteral("dd/MM/yyyy"))
                               : QStringLiteral("%1 a %2").arg(opt.firstDay().toString(QStringLiteral("dd/MM/yyyy")),
                                                               opt.date.toString(QStringLiteral("dd/MM/yyyy")));
    out() << "Movimento de " << period << " (semente " << opt.seed << ")" << Qt::endl;
    // Counts the regular PDVs only; the extra one of the complete profile is left out.
    out() << "Lojas: " << opt.stores << "  PDVs: " << opt.stores * opt.pdvs << "  Dias: " << opt.days << Qt::endl;
    if (opt.complete && !opt.onlyPos) {
        QStringList entries;
        for (const MovementGenerator::ScheduledRepost& r : std::as_const(reposts))
            entries.append(
                QStringLiteral("loja %1 PDV %2 cupom %3 tipo %4").arg(r.store).arg(r.pdv).arg(r.coupon).arg(r.kind));
        out() << "Reprocessos agendados no ERP: " << reposts.size() << " (" << entries.join(QStringLiteral(", ")) << ")"
              << Qt::endl;
    }
    if (opt.onlyErp) {
        out() << "Cadastro do ERP gravado; nenhum movimento gerado (--only-erp)." << Qt::endl;
        return Ok;
    }
    out() << "Cupons: " << totals.coupons << " (vendas " << totals.coupons - totals.cancellations << ", cancelamentos "
          << totals.cancellations << ", com CF-e " << totals.cfe << ")" << Qt::endl;
    out() << "Itens: " << totals.items << "  Linhas de pagamento: " << totals.payments
          << "  Movimentos de caixa: " << totals.cashMovements << Qt::endl;
    out() << "Total vendido: " << reais(totals.sold) << Qt::endl;
    // Apart from the numbers, this is fixed wording and is not derived from the generated rows, so
    // a change to the special cases must be repeated here.
    if (opt.complete)
        out() << "Perfil completo: " << totals.waiting << " cupom(ns) que aguardam (do PDV " << opt.pdvs + 1
              << " sem cadastro, com o seu caixa e mapa resumo, e sem data); tesouraria conferida: loja "
              << catalogue.stores().first().code << ", PDV " << opt.pdvs << ", "
              << opt.firstDay().toString(QStringLiteral("dd/MM/yyyy")) << Qt::endl
              << "Casos no PDV 1 de cada loja em " << opt.date.toString(QStringLiteral("dd/MM/yyyy"))
              << ": cartão em 2 e 3 parcelas com a última ajustada a zero, uma venda de operador sem cadastro no "
                 "ERP (fica pendente), uma venda das 23:50 cancelada às 00:05 do dia seguinte"
              << Qt::endl;
    if (opt.onlyPos)
        out() << "Cadastro do ERP não alterado (--only-pos)." << Qt::endl;
    return Ok;
}

} // namespace

int main(int argc, char* argv[]) {
    // Must exist before the options are parsed, which reads app.arguments(), and before Qt loads
    // the SQL driver plugins.
    QCoreApplication app(argc, argv);
    SalesGenOptions options;
    QString error;
    // The clock is read only here; with an explicit date and the same options, a later run
    // generates the same days.
    if (!options.parse(app.arguments(), QDate::currentDate(), &error)) {
        err() << error << Qt::endl << "Use --help para ver as opções." << Qt::endl;
        return BadOptions;
    }
    // Checked after parsing, so a command line that parse() rejects reports its error even when
    // help was requested.
    if (options.help) {
        out() << SalesGenOptions::usage();
        return Ok;
    }
    return run(options);
}
