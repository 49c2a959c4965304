// The sales generator against real databases: the rows it writes must let the integrator post every coupon
// and let the analysis program see the same totals.

#include "TestSupport.h"

#include "app/Version.h"
#include "config/KorvaConfig.h"
#include "config/Scrambling.h"

#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The day kBase also names, written in the order the generator accepts. With --days 2 it is the
// last day generated, so the rows of kBase fall on 14 and 15 March 2024.
const QString kDate = QStringLiteral("15/03/2024");
// The run most slots share: 2 stores with 2 PDVs each, 2 days and 60 coupons per PDV and day.
// Slots append options to it, and one of them repeats --stores, counting on the later value to
// win. The seed is the one element that is exactly "7"; the slots that change it search for that
// text, so a second "7" here would be replaced as well.
const QStringList kBase = {"--seed", "7", "--stores",  "2",  "--pdvs", "2",
                           "--days", "2", "--coupons", "60", "--date", "15/03/2024"};
// Stores times PDVs times days times coupons of kBase, 480 in all. It has to change together with
// kBase.
constexpr int kExpectedCoupons = 2 * 2 * 2 * 60;

// The order matters: sameSeedGivesTheSameRows picks tables out of checksums() by their index in
// this list. The names are also used as they stand in the SQL that checksum() builds.
const QStringList kMovementTables = {
    "cupom", "venda", "financeiro", "cupom_nao_fiscal", "cfe", "mapa_resumo", "itens", "fpagtoCupom", "ecf", "nfce"};

// An independent check of the document numbers, written from the public rule rather than shared with the
// generator.
bool checkDigitsOk(const QString& digits) {
    // Works out one check digit: each character times the weight at its place, summed, modulo 11.
    // The weight list must be at least as long as base, as it is indexed without a test. For nine
    // ones and the weights 10 down to 2 the sum is 54, the remainder 10 and the digit 11 - 10 = 1.
    auto digit = [&](const QString& base, const QList<int>& weights) {
        int sum = 0;
        for (int i = 0; i < base.size(); ++i)
            sum += (base.at(i).unicode() - '0') * weights.at(i);
        // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so both become
        // 0.
        const int r = sum % 11;
        return r < 2 ? 0 : 11 - r;
    };
    // A company number (CNPJ). The second digit is worked out over 13 characters, the first check
    // digit included, so both lists end in the same weights and the second has one more in front.
    if (digits.size() == 14) {
        const QList<int> w1 = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        const QList<int> w2 = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        return digit(digits.left(12), w1) == digits.at(12).unicode() - '0' &&
               digit(digits.left(13), w2) == digits.at(13).unicode() - '0';
    }
    // A person's number (CPF), on the same scheme with 9 and then 10 characters. Eleven ones pass:
    // 54 % 11 = 10 gives 1, and 65 % 11 = 10 gives 1 again.
    if (digits.size() == 11) {
        const QList<int> w1 = {10, 9, 8, 7, 6, 5, 4, 3, 2};
        const QList<int> w2 = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
        return digit(digits.left(9), w1) == digits.at(9).unicode() - '0' &&
               digit(digits.left(10), w2) == digits.at(10).unicode() - '0';
    }
    // A document of another length fails, an empty one or one that still has its punctuation
    // included. Callers therefore strip the separators or put back lost leading zeros first.
    return false;
}

} // namespace

// Runs the salesgen program as a separate process and looks at what it left in the two databases.
// Qt Test calls the slots in the order they are declared, and they share one point-of-sale
// database and one ERP file, so many of them read rows that an earlier slot generated. The
// refusals come first, while the tables are still empty, then the checks on the rows of kBase,
// then the slots that change the shape of the data. Moving a slot, or ending one on other options,
// can break those after it.
class TestSalesGen : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Name of the point-of-sale database, filled by initTestCase and written into the
    // configuration file.
    QString m_pos;
    // Path of the ERP's Firebird file. withErp opens it for a moment at a time, never while the
    // generator is running.
    QString m_erpFile;
    // Path of the configuration that run() hands to the generator unless the caller gives another
    // one.
    QString m_korva;
    // Stays open from initTestCase to cleanupTestCase, also while the generator runs: the point of
    // sale is on a server, which takes several connections, unlike the ERP file.
    QSqlDatabase m_db;

    // What one run of the generator left behind. The slots expect the exit codes 0 for success, 1
    // for a database that cannot be reached and 2 for refused options.
    struct Result {
        // Stands for a run that did not start, did not end in time or crashed. No slot expects -1,
        // so such a run cannot pass for a refusal.
        int exitCode = -1;
        QString out;
        QString err;
    };

    // Starts the generator with --korva first and the caller's arguments after it, and waits for
    // its end. It blocks on purpose: once it returns after a normal end, the process has let go of
    // the ERP file and withErp can open it.
    Result run(const QStringList& args, const QString& korva = QString()) {
        QProcess p;
        p.start(TestSupport::binDir() + QStringLiteral("/salesgen"),
                QStringList{QStringLiteral("--korva"), korva.isEmpty() ? m_korva : korva} + args);
        Result r;
        // Two minutes at most. On a timeout the result keeps its defaults and empty texts, and the
        // QProcess destructor kills what is still running.
        if (!p.waitForFinished(120000))
            return r;
        // After a crash Qt's exit code means nothing, so it is replaced by -1.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // The output is read as UTF-8 because the slots look for accented Portuguese messages in
        // it.
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // A KORVA.XML file named `name` for the test's ERP and the point-of-sale database given.
    QString writeKorva(const QString& name, const QString& posDatabase) {
        const QString path = m_dir.filePath(name);
        QString error;
        // A failed write leaves a warning in the test log and the path is returned all the same,
        // so the failure comes to light in the run that reads the file.
        if (!KorvaConfig::write(path, TestSupport::korvaValues(m_erpFile, posDatabase), &error))
            qWarning() << error;
        return path;
    }

    // Gives the first column of the first row. A statement that returns no row counts as a failure
    // too, so this suits counts and other aggregates, which give a row even for an empty table.
    QVariant pos(const QString& sql) {
        QSqlQuery q(m_db);
        if (!q.exec(sql) || !q.next()) {
            // qFail marks the running test as failed but does not leave the calling slot. The
            // caller goes on with an invalid QVariant, which reads as 0, and the test stays failed
            // even if 0 was the value it expected.
            QTest::qFail(qPrintable(sql + QStringLiteral(": ") + q.lastError().text()), __FILE__, __LINE__);
            return {};
        }
        return q.value(0);
    }

    // Gives all the rows, with the columns in the order of the SELECT, which callers then read by
    // number. After a failed statement the test is marked as failed and the list is empty.
    QList<QVariantList> posRows(const QString& sql) {
        QList<QVariantList> rows;
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            QTest::qFail(qPrintable(sql + QStringLiteral(": ") + q.lastError().text()), __FILE__, __LINE__);
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row.append(q.value(i));
            rows.append(row);
        }
        return rows;
    }

    // The embedded Firebird engine locks the file: the ERP is opened only between runs of the generator.
    template <typename F> void withErp(F body) {
        // Opens the ERP file for the time of body and closes it again. A failed QVERIFY or
        // QCOMPARE inside body returns from body alone: the connection is still closed and
        // removed, and the slot goes on after the call. The queries body creates must end with it.
        QString error;
        {
            QSqlDatabase erp = TestSupport::openFirebird(QStringLiteral("erp"), m_erpFile, false, &error);
            QVERIFY2(erp.isOpen(), qPrintable(error));
            body(erp);
            erp.close();
        }
        // Outside the inner block because Qt wants no QSqlDatabase object of a connection left
        // when it is removed; otherwise it warns that the connection is still in use, and the next
        // call needs the same name again.
        QSqlDatabase::removeDatabase(QStringLiteral("erp"));
    }

    // Reads the first column of the first row as a number, with the values bound to the question
    // marks in order. It is mostly given a COUNT(*), but it also reads plain columns, and then a
    // missing row is a failure.
    static int erpCount(QSqlDatabase& erp, const QString& sql, const QVariantList& binds = {}) {
        QSqlQuery q(erp);
        q.prepare(sql);
        for (const QVariant& v : binds)
            q.addBindValue(v);
        if (!q.exec() || !q.next()) {
            QTest::qFail(qPrintable(sql + QStringLiteral(": ") + q.lastError().text()), __FILE__, __LINE__);
            // No expected count is negative, so a failed statement cannot match one by chance.
            return -1;
        }
        return q.value(0).toInt();
    }

    // Multiset checksum of a table without its surrogate key, which depends on what the table held before.
    // rows: the table itself or a derived table of its rows; columns come from the table.
    QString checksum(const QString& rows, const QString& table) {
        const QString columns =
            pos(QStringLiteral(
                    "SELECT GROUP_CONCAT(CONCAT('IFNULL(`', COLUMN_NAME, '`, ''~'')') ORDER BY ORDINAL_POSITION) "
                    "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%1' "
                    "AND COLUMN_NAME NOT LIKE 'PK\\_%'")
                    .arg(table))
                .toString();
        // One CRC per row, summed, so the order in which the server returns the rows does not
        // matter. The row count goes in front. An empty table gives "0/0": without COALESCE its
        // sum would be NULL and so would the whole text.
        return pos(QStringLiteral("SELECT CONCAT(COUNT(*), '/', COALESCE(SUM(CRC32(CONCAT_WS('|', %1))), 0)) FROM %2")
                       .arg(columns, rows))
            .toString();
    }
    QString checksum(const QString& table) { return checksum(table, table); }

    // One "table=count/sum" text per movement table, in the order of kMovementTables. The table's
    // name is in the text so that a failed comparison shows where the rows differ.
    QStringList checksums() {
        QStringList list;
        for (const QString& t : kMovementTables)
            list.append(t + QLatin1Char('=') + checksum(t));
        return list;
    }

    // Row counts of the master data on both sides, by name, so that two moments can be compared as
    // whole maps. It notices rows added or lost, not a change inside a row.
    QMap<QString, int> masterCounts() {
        QMap<QString, int> counts;
        withErp([&](QSqlDatabase& erp) {
            for (const char* t :
                 {"TAB_LOJA", "TAB_PARAMETRO_LOJA", "TAB_PDV", "TAB_SAT", "TAB_TRIBUTACAO", "TAB_PRODUTO",
                  "TAB_ENTIDADE", "TAB_ENTIDADE_LOJA", "TAB_CONDICAO", "TAB_BANCO", "TAB_TIPO_MOV", "TAB_FERIADO",
                  "TAB_OPERADOR", "TAB_CLIENTE", "TAB_LOJA_CLIENTE", "TAB_PARAMETRO_EMPRESA", "TAB_PROXIMO_CODIGO"})
                counts.insert(QLatin1String(t),
                              erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))));
        });
        // These two tables are in schemas of their own beside the test's database, hence the
        // qualified names; tributacao is in the test's database itself.
        counts.insert(QStringLiteral("lojas_ativas"),
                      pos(QStringLiteral("SELECT COUNT(*) FROM integracao.lojas_ativas")).toInt());
        counts.insert(QStringLiteral("pf_loja"), pos(QStringLiteral("SELECT COUNT(*) FROM controle.pf_loja")).toInt());
        counts.insert(QStringLiteral("tributacao"), pos(QStringLiteral("SELECT COUNT(*) FROM tributacao")).toInt());
        return counts;
    }

private slots:
    // Creates both databases before the configuration file, as writeKorva puts the name of the one
    // and the path of the other into it. The lasting connection to the point of sale is opened
    // last.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QString error;
        m_pos = TestSupport::freshPosDatabase(&error);
        QVERIFY2(!m_pos.isEmpty(), qPrintable(error));
        m_erpFile = TestSupport::freshErpDatabase(&error);
        QVERIFY2(!m_erpFile.isEmpty(), qPrintable(error));
        m_korva = writeKorva(QStringLiteral("KORVA.XML"), m_pos);
        m_db = TestSupport::openMariaDb(QStringLiteral("pos"), m_pos, &error);
        QVERIFY2(m_db.isOpen(), qPrintable(error));
    }

    // Each row pairs arguments with a part of the message they must bring. The ranges are tried
    // just outside their ends: 0 and 100 stores, 0 items, 5 payment lines.
    void badOptionsAreRefusedWithoutWriting_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option") << QStringList{"--lojas", "2"} << "Opção desconhecida: --lojas";
        QTest::newRow("no stores") << QStringList{"--stores", "0"} << "Valor inválido para --stores";
        QTest::newRow("store 100 is the office") << QStringList{"--stores", "100"} << "de 1 a 99";
        QTest::newRow("pdvs not a number") << QStringList{"--pdvs", "três"} << "Valor inválido para --pdvs";
        // Well formed, but February has no 31st. The next row is the reverse case: a real day
        // written in an order the option does not take.
        QTest::newRow("impossible date") << QStringList{"--date", "31/02/2024"} << "Data inválida";
        QTest::newRow("date in the wrong order") << QStringList{"--date", "2024-03-15"} << "Data inválida";
        QTest::newRow("negative seed") << QStringList{"--seed", "-1"} << "Semente inválida";
        QTest::newRow("missing value") << QStringList{"--coupons"} << "Falta o valor da opção --coupons";
        QTest::newRow("no items") << QStringList{"--items", "0"} << "Valor inválido para --items";
        QTest::newRow("five payment lines") << QStringList{"--payments", "5"} << "de 1 a 4";
        QTest::newRow("no first store") << QStringList{"--first-store", "0"} << "Valor inválido para --first-store";
        // Each value is in range by itself; together they ask for the stores 98, 99 and 100, and
        // 98 + 3 - 1 = 100 is the number kept for the office.
        QTest::newRow("stores past 99") << QStringList{"--first-store", "98", "--stores", "3"}
                                        << "As lojas geradas vão até a 100";
        QTest::newRow("both halves excluded")
            << QStringList{"--only-pos", "--only-erp"} << "não podem ser usadas juntas";
    }

    // Has to run before the first successful generation: "without writing" is proved by tables
    // that are still empty, not by comparing them before and after.
    void badOptionsAreRefusedWithoutWriting() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Result r = run(args);
        QCOMPARE(r.exitCode, 2);
        // Looks for a part of the message, so other text around it does not matter, and prints the
        // whole error output when the part is absent.
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM integracao.lojas_ativas")).toInt(), 0);
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom")).toInt(), 0);
    }

    void missingConfigurationIsABadOption() {
        // The directory does not exist either. The expected text is taken from KorvaConfig itself,
        // so the test does not have to follow a change in its wording.
        const Result r = run({}, m_dir.filePath(QStringLiteral("nao-existe/KORVA.XML")));
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(KorvaConfig::msgNaoEncontrado()), qPrintable(r.err));
    }

    void unreachableDatabaseExitsWithOne() {
        // A valid configuration file that names a database the server does not have. This is the
        // case that separates exit code 1, a failed connection, from 2, a bad option. --only-pos
        // keeps the ERP out of the run.
        const QString korva = writeKorva(QStringLiteral("KORVA-ruim.XML"), QStringLiteral("banco_que_nao_existe"));
        const Result r = run({QStringLiteral("--only-pos"), QStringLiteral("--date"), kDate}, korva);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Erro ao conectar ao banco de dados da frente de caixa")),
                 qPrintable(r.err));
        QVERIFY2(!r.err.contains(TestSupport::mariaDbServer()->password), "the password must not be shown");
    }

    // The first run that writes. The rows it leaves are the reference for
    // sameSeedGivesTheSameRows, which comes next.
    void generatesWhatTheOptionsAsk() {
        const Result r = run(kBase + QStringList{"--reset"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The space after the number belongs to the searched text: without it "Cupons: 480" would
        // also match a count of 4800.
        QVERIFY2(r.out.contains(QStringLiteral("Cupons: %1 ").arg(kExpectedCoupons)), qPrintable(r.out));
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom")).toInt(), kExpectedCoupons);
        // 2 stores x 2 PDVs x 2 days = 8. The three checks that follow use the same 8: one daily
        // summary, one ecf row and one CAIXA movement for each PDV and day.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(DISTINCT NUMERO_LOJA, PDV, DATE(DATA)) FROM cupom")).toInt(), 8);
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM mapa_resumo")).toInt(), 8);
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM ecf")).toInt(), 8);
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom_nao_fiscal WHERE TIPO_OPERACAO = 'CAIXA'")).toInt(), 8);
        // --date is the last day, not the first: with two days the movement begins on the 14th.
        QCOMPARE(pos(QStringLiteral("SELECT MIN(DATE(DATA)) FROM cupom")).toDate(), QDate(2024, 3, 14));
        QCOMPARE(pos(QStringLiteral("SELECT MAX(DATE(DATA)) FROM cupom")).toDate(), QDate(2024, 3, 15));
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM integracao.lojas_ativas")).toInt(), 2);
        // Every coupon and movement is pending for the integrator.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE LV <> 0")).toInt(), 0);
        // From here on the checks ask whether a kind of row occurs at all, not how often, as the
        // frequencies come out of the seed. They cover coupons with a customer's document,
        // discounts, fractional quantities, at least five payment methods and payments in
        // instalments.
        QVERIFY(pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE NUM_CPF_NFX IS NOT NULL")).toInt() > 0);
        QVERIFY(pos(QStringLiteral("SELECT COUNT(*) FROM venda WHERE VAL_DESCONTO > 0")).toInt() > 0);
        QVERIFY(pos(QStringLiteral("SELECT COUNT(*) FROM venda WHERE QTD_TOTAL_PRODUTO <> ROUND(QTD_TOTAL_PRODUTO)"))
                    .toInt() > 0);
        QVERIFY(pos(QStringLiteral("SELECT COUNT(DISTINCT COD_FINALIZADORA) FROM financeiro")).toInt() >= 5);
        QVERIFY(pos(QStringLiteral("SELECT COUNT(*) FROM financeiro WHERE QTD_PARCELA > 1")).toInt() > 0);
    }

    void sameSeedGivesTheSameRows() {
        const QStringList first = checksums();
        // Without --reset, on top of the rows already there. Equal checksums therefore show two
        // things: the seed decides the rows, and generating the same stores and days again
        // replaces them instead of adding to them.
        const Result again = run(kBase);
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QCOMPARE(checksums(), first);

        // The copy is needed because replaceInStrings changes the list it is called on. The
        // anchors limit the match to an element that is "7" as a whole, which is the seed.
        const Result other = run(QStringList(kBase).replaceInStrings(QRegularExpression("^7$"), "8"));
        QVERIFY2(other.exitCode == 0, qPrintable(other.err));
        const QStringList changed = checksums();
        // Indexes into kMovementTables: cupom, venda, financeiro, cfe and mapa_resumo. Another
        // seed must change these five; the other tables are not required to differ.
        for (int i : {0, 1, 2, 4, 5})
            QVERIFY2(changed.at(i) != first.at(i), qPrintable(changed.at(i)));
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom")).toInt(), kExpectedCoupons);

        // Puts the rows of seed 7 back. The slots from here to erpLookupsFindTheMasterData read
        // them without generating anything.
        QVERIFY(run(kBase).exitCode == 0);
        QCOMPARE(checksums(), first);
    }

    void paymentsPayForTheItems() {
        // One line per sale with two sums: the items with surcharge and less discount, and the
        // payments less change. The subqueries match on the day as well as on store, PDV and
        // number. COALESCE turns a sale without rows into 0 instead of NULL.
        const QString perCoupon =
            QStringLiteral("SELECT c.NUMERO_LOJA, c.PDV, c.CUPOM, "
                           " (SELECT COALESCE(SUM(VAL_TOTAL_PRODUTO + VAL_ACRESCIMO - VAL_DESCONTO), 0) FROM venda v "
                           "  WHERE v.NUMERO_LOJA = c.NUMERO_LOJA AND v.PDV = c.PDV AND v.CUPOM = c.CUPOM AND "
                           "DATE(v.DATA) = DATE(c.DATA)) AS itens, "
                           " (SELECT COALESCE(SUM(VAL_RECEBIDO - VAL_TROCO), 0) FROM financeiro f "
                           "  WHERE f.NUMERO_LOJA = c.NUMERO_LOJA AND f.PDV = c.PDV AND f.CUPOM = c.CUPOM AND "
                           "DATE(f.DATA) = DATE(c.DATA)) AS pago "
                           "FROM cupom c WHERE c.TIPO_OPERACAO = 'VENDA'");
        const auto rows = posRows(perCoupon);
        QCOMPARE(rows.size(), pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE TIPO_OPERACAO = 'VENDA'")).toInt());
        for (const QVariantList& r : rows) {
            // Compared as the text the database gives, so a difference of one cent fails and no
            // tolerance for floating-point numbers comes into it.
            QVERIFY2(r.at(3).toString() == r.at(4).toString(),
                     qPrintable(QStringLiteral("cupom %1/%2/%3: itens %4, pago %5")
                                    .arg(r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString(),
                                         r.at(4).toString())));
            // A sale with neither items nor payments would pass the comparison above as 0 = 0;
            // this refuses it.
            QVERIFY(r.at(3).toDouble() > 0);
        }
        // Change is given in money, only by the line that received more than what was left to pay.
        QVERIFY(pos(QStringLiteral("SELECT COUNT(*) FROM financeiro WHERE VAL_TROCO > 0")).toInt() > 0);
        // Counts the lines that break the rule: change from a method other than 1, change as large
        // as the amount received, or change not given as DINHEIRO. This holds for the default
        // profile; the complete one also gives change on methods 2 and 6.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM financeiro WHERE VAL_TROCO > 0 AND "
                                    "(COD_FINALIZADORA <> 1 OR VAL_TROCO >= VAL_RECEBIDO OR TIPO_TROCO <> 'DINHEIRO')"))
                     .toInt(),
                 0);
        // Holds for each line of the default profile. The complete profile breaks it on purpose,
        // in exactly four lines, as completeProfileHasEveryPath checks.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM financeiro WHERE VALOR_LIQUIDO <> VAL_RECEBIDO - VAL_TROCO"))
                     .toInt(),
                 0);
        // Sequence numbers of payment lines are unique within a coupon.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM financeiro GROUP BY NUMERO_LOJA, PDV, CUPOM, "
                                    "DATE(DATA), NUM_SEQ_FIN HAVING COUNT(*) > 1) d"))
                     .toInt(),
                 0);
    }

    void chequesCarryTheirCmc7() {
        // COD_BARRA is filled for cheques that were read and NULL for those that were typed in;
        // the check at the end of the slot makes sure that the second kind occurs too.
        const auto read = posRows(QStringLiteral("SELECT COD_BARRA, COD_BANCO, NUM_DOCTO FROM financeiro "
                                                 "WHERE COD_FINALIZADORA = 2 AND COD_BARRA IS NOT NULL"));
        QVERIFY(!read.isEmpty());
        for (const QVariantList& r : read) {
            const QString cmc7 = r.at(0).toString();
            QCOMPARE(cmc7.size(), 30);
            QVERIFY(QRegularExpression(QStringLiteral("^\\d{30}$")).match(cmc7).hasMatch());
            // The first three digits of the code are the bank and the six from position 11 are the
            // cheque number. Both are compared as numbers, so leading zeros do not count: "001" is
            // bank 1 and "000123" is cheque 123.
            QCOMPARE(cmc7.left(3).toInt(), r.at(1).toInt());
            QCOMPARE(cmc7.mid(11, 6).toInt(), r.at(2).toInt());
        }
        QVERIFY(pos(QStringLiteral("SELECT COUNT(*) FROM financeiro WHERE COD_FINALIZADORA = 2 AND COD_BARRA IS NULL "
                                   "AND COD_BANCO IS NOT NULL AND NUM_DOCTO > 0"))
                    .toInt() > 0);
    }

    void cancellationsPointAtEarlierSales() {
        // Columns: 0 the cancelling coupon, 1 the coupon it cancels, 2 the sales that match it, 3
        // and 4 its own items and payments. A sale matches only on the same store, PDV and day and
        // no later than its cancellation. That suits the default rows; the complete profile also
        // cancels a sale after midnight.
        const auto rows = posRows(
            QStringLiteral("SELECT c.CUPOM, c.CUPOM_CANCELADO, "
                           " (SELECT COUNT(*) FROM cupom s WHERE s.NUMERO_LOJA = c.NUMERO_LOJA AND s.PDV = c.PDV AND "
                           "s.CUPOM = c.CUPOM_CANCELADO "
                           "  AND DATE(s.DATA) = DATE(c.DATA) AND s.TIPO_OPERACAO = 'VENDA' AND s.DATA <= c.DATA), "
                           " (SELECT COUNT(*) FROM venda v WHERE v.NUMERO_LOJA = c.NUMERO_LOJA AND v.PDV = c.PDV AND "
                           "v.CUPOM = c.CUPOM), "
                           " (SELECT COUNT(*) FROM financeiro f WHERE f.NUMERO_LOJA = c.NUMERO_LOJA AND f.PDV = c.PDV "
                           "AND f.CUPOM = c.CUPOM) "
                           "FROM cupom c WHERE c.TIPO_OPERACAO = 'CANCELAMENTO'"));
        QVERIFY(!rows.isEmpty());
        for (const QVariantList& r : rows) {
            QVERIFY(r.at(1).toInt() < r.at(0).toInt());
            // Exactly one: 0 would be a cancellation without a sale, 2 a coupon number used twice
            // on the day.
            QCOMPARE(r.at(2).toInt(), 1);
            // A cancellation brings no items or payments of its own, it just points at the sale
            // that has them.
            QCOMPARE(r.at(3).toInt(), 0);
            QCOMPARE(r.at(4).toInt(), 0);
        }
        // No sale is cancelled twice, and coupon numbers are unique per PDV and day across all documents.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM cupom WHERE CUPOM_CANCELADO > 0 "
                                    "GROUP BY NUMERO_LOJA, PDV, DATE(DATA), CUPOM_CANCELADO HAVING COUNT(*) > 1) d"))
                     .toInt(),
                 0);
        // Pools three sources of numbers: the coupons, the non-fiscal movements and the closing
        // coupon of each CAIXA movement. A CAIXA row uses up two numbers, CUPOM and
        // CUPOM_FECHAMENTO, and the second is counted on the day of the closing.
        QCOMPARE(pos(QStringLiteral(
                         "SELECT COUNT(*) FROM (SELECT 1 FROM (SELECT NUMERO_LOJA, PDV, DATE(DATA) d, CUPOM FROM cupom "
                         "UNION ALL SELECT NUMERO_LOJA, PDV, DATE(DATA), CUPOM FROM cupom_nao_fiscal "
                         "UNION ALL SELECT NUMERO_LOJA, PDV, DATE(DATA_FECHAMENTO), CUPOM_FECHAMENTO "
                         "FROM cupom_nao_fiscal WHERE TIPO_OPERACAO = 'CAIXA') u "
                         "GROUP BY NUMERO_LOJA, PDV, d, CUPOM HAVING COUNT(*) > 1) x"))
                     .toInt(),
                 0);
    }

    void itemsCarryTheIcmsOfTheirRate() {
        // Counts the items that break one of three rules: the tax is the base times the rate,
        // rounded to cents (10.00 at 18 gives 1.80); a rate of 0 has neither base nor tax; any
        // other rate has the item's net value as its base.
        QCOMPARE(
            pos(QStringLiteral(
                    "SELECT COUNT(*) FROM venda v JOIN tributacao t ON t.PK_TRIBUTACAO = v.COD_TRIBUTACAO "
                    "WHERE v.VAL_ICMS <> ROUND(v.VAL_BC_ICMS * t.VAL_ICMS / 100, 2) "
                    "OR (t.VAL_ICMS = 0 AND (v.VAL_ICMS <> 0 OR v.VAL_BC_ICMS <> 0)) "
                    "OR (t.VAL_ICMS > 0 AND v.VAL_BC_ICMS <> v.VAL_TOTAL_PRODUTO + v.VAL_ACRESCIMO - v.VAL_DESCONTO)"))
                .toInt(),
            0);
        // The inner join above drops items whose tax code does not exist, so they would go
        // unnoticed there. They are counted here.
        QCOMPARE(
            pos(QStringLiteral(
                    "SELECT COUNT(*) FROM venda WHERE COD_TRIBUTACAO NOT IN (SELECT PK_TRIBUTACAO FROM tributacao)"))
                .toInt(),
            0);
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(DISTINCT COD_TRIBUTACAO) FROM venda")).toInt(), 6);
    }

    void dailySummaryMatchesTheItems() {
        // Columns 3 to 5 are the summary's bases added up, its net sales, and the growth of the
        // grand total less gross sales. Column 6 is the net of the items and 7 their base at 18%,
        // both without cancelled sales, for comparison with the summary. "CUPOM_CANCELADO > 0"
        // inside the NOT IN lists is needed: a single NULL in such a list would make the test
        // unknown for each coupon not found in it, and those items would drop out of the sum.
        const auto rows = posRows(QStringLiteral(
            "SELECT m.NUMERO_LOJA, m.NUM_PDV, m.DTA_LANCAMENTO, "
            " m.VAL_BC_ICMS_0 + m.VAL_BC_ICMS_1 + m.VAL_BC_ICMS_2 + m.VAL_BC_ICMS_3 + m.VAL_BC_ICMS_4 + "
            "m.VAL_BC_ICMS_5 "
            "  + m.VAL_BC_ICMS_6 + m.VAL_BC_ICMS_7 + m.VAL_BC_ICMS_8 + m.VAL_BC_ICMS_9 + m.VAL_ISENTO + "
            "m.VAL_SUBSTITUICAO "
            "  + m.VAL_NAO_TRIBUTADO, "
            " m.VAL_VENDA_BRUTA - m.VAL_DESCONTO - m.VAL_CANCELAMENTO, m.VAL_GT_FINAL - m.VAL_GT_INICIAL - "
            "m.VAL_VENDA_BRUTA, "
            " (SELECT SUM(v.VAL_TOTAL_PRODUTO + v.VAL_ACRESCIMO - v.VAL_DESCONTO) FROM venda v JOIN cupom c "
            "   ON c.NUMERO_LOJA = v.NUMERO_LOJA AND c.PDV = v.PDV AND c.CUPOM = v.CUPOM AND DATE(c.DATA) = "
            "DATE(v.DATA) "
            "  WHERE v.NUMERO_LOJA = m.NUMERO_LOJA AND v.PDV = m.NUM_PDV AND DATE(v.DATA) = m.DTA_LANCAMENTO "
            "  AND c.CUPOM NOT IN (SELECT CUPOM_CANCELADO FROM cupom k WHERE k.NUMERO_LOJA = c.NUMERO_LOJA AND k.PDV = "
            "c.PDV "
            "                      AND DATE(k.DATA) = DATE(c.DATA) AND k.CUPOM_CANCELADO > 0)), "
            " (SELECT SUM(v.VAL_BC_ICMS) FROM venda v JOIN tributacao t ON t.PK_TRIBUTACAO = v.COD_TRIBUTACAO "
            "  WHERE v.NUMERO_LOJA = m.NUMERO_LOJA AND v.PDV = m.NUM_PDV AND DATE(v.DATA) = m.DTA_LANCAMENTO AND "
            "t.VAL_ICMS = 18 "
            "  AND v.CUPOM NOT IN (SELECT CUPOM_CANCELADO FROM cupom k WHERE k.NUMERO_LOJA = v.NUMERO_LOJA AND k.PDV = "
            "v.PDV "
            "                      AND DATE(k.DATA) = DATE(v.DATA) AND k.CUPOM_CANCELADO > 0)), "
            " m.VAL_BC_ICMS_0, m.VAL_ALIQUOTA_0, "
            " m.NUM_CUPOM_INICIAL - (SELECT MIN(CUPOM) FROM cupom c WHERE c.NUMERO_LOJA = m.NUMERO_LOJA AND c.PDV = "
            "m.NUM_PDV "
            "  AND DATE(c.DATA) = m.DTA_LANCAMENTO), "
            " m.NUM_CUPOM_FINAL - (SELECT MAX(CUPOM) FROM cupom c WHERE c.NUMERO_LOJA = m.NUMERO_LOJA AND c.PDV = "
            "m.NUM_PDV "
            "  AND DATE(c.DATA) = m.DTA_LANCAMENTO), "
            " m.VAL_CANCELAMENTO "
            "FROM mapa_resumo m"));
        QCOMPARE(rows.size(), 8);
        // Remembers whether a PDV had any cancellation at all. Without one the summary's cancelled
        // amount would be 0 throughout and its subtraction would not be tested.
        bool anyCancelled = false;
        for (const QVariantList& r : rows) {
            const QString where =
                r.at(0).toString() + QLatin1Char('/') + r.at(1).toString() + QLatin1Char('/') + r.at(2).toString();
            // The same item total is checked against two independent parts of the summary: the
            // bases by rate and exemption here, and gross sales less discounts and cancellations
            // on the next line.
            QVERIFY2(r.at(3).toString() == r.at(6).toString(), qPrintable(where + " bases x itens"));
            QVERIFY2(r.at(4).toString() == r.at(6).toString(), qPrintable(where + " liquido x itens"));
            QVERIFY2(r.at(5).toDouble() == 0.0, qPrintable(where + " GT"));
            // The first of the numbered bases belongs to the 18% rate, which the line below
            // confirms, so it must equal the base of the items at that rate.
            QVERIFY2(r.at(7).toString() == r.at(8).toString(), qPrintable(where + " base 18%"));
            QCOMPARE(r.at(9).toDouble(), 18.0);
            // Both columns are differences from the lowest and the highest coupon number of the
            // day, so 0 means the summary names exactly those. The range is taken from all the
            // rows of cupom, cancellations included, but not from the non-fiscal movements.
            QCOMPARE(r.at(10).toInt(), 0);
            QCOMPARE(r.at(11).toInt(), 0);
            anyCancelled = anyCancelled || r.at(12).toDouble() > 0;
        }
        QVERIFY(anyCancelled);
        // The grand total goes on from one day to the next.
        QCOMPARE(
            pos(QStringLiteral("SELECT COUNT(*) FROM mapa_resumo a JOIN mapa_resumo b ON b.NUMERO_LOJA = a.NUMERO_LOJA "
                               "AND b.NUM_PDV = a.NUM_PDV AND b.DTA_LANCAMENTO = a.DTA_LANCAMENTO + INTERVAL 1 DAY "
                               "WHERE b.VAL_GT_INICIAL <> a.VAL_GT_FINAL"))
                .toInt(),
            0);
    }

    void analysisTablesShowTheSameTotals() {
        // The analysis program's own statements, per store, day and PDV, against the integration tables.
        const auto rows = posRows(QStringLiteral(
            "SELECT m.NUMERO_LOJA, m.DTA_LANCAMENTO, m.NUM_PDV, "
            " (SELECT sum(coalesce(itens.valor,0) + coalesce(itens.JuroCartao,0) + coalesce(itens.JuroCheque,0)) FROM "
            "itens "
            "  inner join cupom on (itens.DataProc = cupom.DataProc and itens.nroloja = cupom.nroloja and itens.Pdv = "
            "cupom.pdv "
            "  and itens.NroCupom = cupom.NroCupom) where itens.Estornado = 0 and itens.nroloja = m.NUMERO_LOJA and "
            "  itens.dataproc = m.DTA_LANCAMENTO and itens.Pdv = m.NUM_PDV and cupom.FlagFimCupom = 1 and "
            "  cupom.nroloja <> 100 and cupom.tipooperacao = 1), "
            " (SELECT sum(coalesce(fpagtoCupom.Valor,0) - (coalesce(fpagtoCupom.troco,0))/100) FROM fpagtoCupom "
            "  INNER JOIN cupom ON (fpagtoCupom.dataproc = cupom.dataproc and fpagtoCupom.nroloja = cupom.nroloja and "
            "  fpagtoCupom.pdv = cupom.pdv and fpagtoCupom.nrocupom = cupom.nrocupom) WHERE fpagtoCupom.dataproc = "
            "m.DTA_LANCAMENTO "
            "  and fpagtoCupom.nroloja = m.NUMERO_LOJA and fpagtoCupom.pdv = m.NUM_PDV and cupom.FlagFimCupom = 1 and "
            "  cupom.nroloja <> 100 and cupom.tipooperacao = 1), "
            " (SELECT round(((coalesce(ecf.GtFinal,0) - coalesce(ecf.GtInicial,0))/100) - "
            "  ((coalesce(ecf.CancelFinal,0) + coalesce(ecf.DescFinal,0))/100),2) FROM ecf WHERE ecf.DataProc = "
            "m.DTA_LANCAMENTO "
            "  and ecf.nroloja = m.NUMERO_LOJA and ecf.Pdv = m.NUM_PDV), "
            " m.VAL_VENDA_BRUTA - m.VAL_DESCONTO - m.VAL_CANCELAMENTO, "
            " (SELECT SUM(f.VAL_RECEBIDO - f.VAL_TROCO) FROM financeiro f JOIN cupom c ON c.NUMERO_LOJA = "
            "f.NUMERO_LOJA "
            "  AND c.PDV = f.PDV AND c.CUPOM = f.CUPOM AND DATE(c.DATA) = DATE(f.DATA) WHERE f.NUMERO_LOJA = "
            "m.NUMERO_LOJA "
            "  AND f.PDV = m.NUM_PDV AND DATE(f.DATA) = m.DTA_LANCAMENTO AND c.CUPOM NOT IN (SELECT CUPOM_CANCELADO "
            "FROM cupom k "
            "  WHERE k.NUMERO_LOJA = c.NUMERO_LOJA AND k.PDV = c.PDV AND DATE(k.DATA) = DATE(c.DATA) AND "
            "k.CUPOM_CANCELADO > 0)) "
            "FROM mapa_resumo m"));
        QCOMPARE(rows.size(), 8);
        for (const QVariantList& r : rows) {
            // Column 6 is the yardstick for the other four. It must be above 0, or empty tables
            // would agree with each other. QCOMPARE takes doubles with a small relative tolerance,
            // which absorbs the rounding of the divisions.
            const double integration = r.at(6).toDouble();
            QVERIFY(integration > 0);
            QCOMPARE(r.at(3).toDouble(), integration);
            QCOMPARE(r.at(4).toDouble(), integration);
            QCOMPARE(r.at(5).toDouble(), integration);
            QCOMPARE(r.at(7).toDouble(), integration);
        }
        // One analysis row for each payment and, below, one for each item. This is true of the
        // default rows; the complete profile adds a PDV whose rows stay out of the analysis
        // tables.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM fpagtoCupom")).toInt(),
                 pos(QStringLiteral("SELECT COUNT(*) FROM financeiro")).toInt());
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM itens")).toInt(),
                 pos(QStringLiteral("SELECT COUNT(*) FROM venda")).toInt());
        // The CF-e of the integrator and the documents of the analysis program are the same documents.
        QCOMPARE(
            pos(QStringLiteral("SELECT COUNT(*) FROM cfe c JOIN nfce n ON n.nroloja = c.NUMERO_LOJA AND n.pdv = c.PDV "
                               "AND n.nrocupom = c.CUPOM AND n.chave_nfe = c.Chave_acesso AND n.numero_nfe = c.CFE"))
                .toInt(),
            pos(QStringLiteral("SELECT COUNT(*) FROM cfe")).toInt());
        // More than 240 of the 480 coupons. The comparison above would also hold with no CF-e at
        // all, so a fair share of them is required.
        QVERIFY(pos(QStringLiteral("SELECT COUNT(*) FROM cfe")).toInt() > kExpectedCoupons / 2);
        // SUBSTRING counts from 1: in the 44 characters of the access key, 21 and 22 hold the
        // model 59 and 23 to 31 the nine digits of the SAT's serial number.
        QCOMPARE(
            pos(QStringLiteral(
                    "SELECT COUNT(*) FROM cfe WHERE LENGTH(Chave_acesso) <> 44 "
                    "OR SUBSTRING(Chave_acesso, 23, 9) <> numero_SERIE_SAT OR SUBSTRING(Chave_acesso, 21, 2) <> '59'"))
                .toInt(),
            0);
        // A cancellation that has a CF-e of its own shows up in nfce as status 4, and the two
        // counts must be equal. Cancellations without a CF-e do not enter into it.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM nfce WHERE status = 4")).toInt(),
                 pos(QStringLiteral(
                         "SELECT COUNT(*) FROM cupom c JOIN cfe f ON f.NUMERO_LOJA = c.NUMERO_LOJA AND f.PDV = c.PDV "
                         "AND f.CUPOM = c.CUPOM WHERE c.TIPO_OPERACAO = 'CANCELAMENTO'"))
                     .toInt());
    }

    void erpLookupsFindTheMasterData() {
        // The keys are gathered from the point of sale first and looked up afterwards in a single
        // opening of the ERP. The codes are padded to two digits, as 1 on the point of sale is the
        // key "01" in DES_TECLA; the item codes below are padded to 13 in the same way.
        const auto keys =
            posRows(QStringLiteral("SELECT DISTINCT NUMERO_LOJA, LPAD(COD_FINALIZADORA, 2, '0') FROM financeiro "
                                   "UNION SELECT DISTINCT NUMERO_LOJA, LPAD(ENTIDADE, 2, '0') FROM cupom_nao_fiscal"));
        const auto eans = posRows(QStringLiteral("SELECT DISTINCT LPAD(TRIM(COD_EAN), 13, '0') FROM venda"));
        const auto pdvs = posRows(QStringLiteral("SELECT DISTINCT NUMERO_LOJA, PDV FROM cupom"));
        const auto stores = posRows(QStringLiteral("SELECT NUMERO_LOJA, CNPJ FROM integracao.lojas_ativas"));
        // This table holds the number with its punctuation, so the separators are removed. Store
        // 100 is the central office, which has no counterpart among the active stores.
        const auto pfStores =
            posRows(QStringLiteral("SELECT nroloja, replace(replace(replace(cgc,'.',''),'/',''),'-','') "
                                   "FROM controle.pf_loja WHERE nroloja <> 100"));
        const auto operators = posRows(QStringLiteral("SELECT DISTINCT COD_OPERADOR FROM financeiro UNION "
                                                      "SELECT DISTINCT COD_OPERADOR FROM cupom_nao_fiscal"));
        const auto agreement =
            posRows(QStringLiteral("SELECT DISTINCT COD_CLIENTE FROM financeiro WHERE COD_FINALIZADORA = 5"));
        const auto chequeDocs =
            posRows(QStringLiteral("SELECT DISTINCT NUM_CGC_CNPJ FROM financeiro WHERE COD_FINALIZADORA = 2"));
        const auto banks =
            posRows(QStringLiteral("SELECT DISTINCT COD_BANCO FROM financeiro WHERE COD_BANCO IS NOT NULL"));
        // Six keys in each of the two stores at least. This check and the next matter because the
        // loops below would pass on empty lists without testing anything.
        QVERIFY(keys.size() >= 2 * 6);
        QVERIFY(!agreement.isEmpty() && !chequeDocs.isEmpty());

        withErp([&](QSqlDatabase& erp) {
            for (const QVariantList& k : keys)
                QVERIFY2(erpCount(erp,
                                  QStringLiteral(
                                      "SELECT COUNT(*) FROM TAB_ENTIDADE E JOIN TAB_ENTIDADE_LOJA L "
                                      "ON L.COD_ENTIDADE = E.COD_ENTIDADE WHERE L.DES_TECLA = ? AND L.COD_LOJA = ?"),
                                  {k.at(1), k.at(0)}) == 1,
                         qPrintable(QStringLiteral("tecla %1 loja %2").arg(k.at(1).toString(), k.at(0).toString())));
            for (const QVariantList& e : eans)
                QVERIFY2(
                    erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO WHERE COD_EAN = ?"), {e.at(0)}) == 1,
                    qPrintable(e.at(0).toString()));
            // The inner join asks for more than the PDV itself: one without a SAT counts as 0 and
            // fails.
            for (const QVariantList& p : pdvs)
                QCOMPARE(
                    erpCount(erp,
                             QStringLiteral("SELECT COUNT(*) FROM TAB_PDV P JOIN TAB_SAT S ON S.COD_SAT = P.COD_SAT "
                                            "WHERE P.COD_LOJA = ? AND P.COD_PDVINT = ? AND P.TIPO_PDV = 0"),
                             {p.at(0), p.at(1)}),
                    1);
            // The integrator's and the analysis program's store lists must both agree with the ERP
            // on number and document. Removing the non-digits serves both, whatever punctuation
            // they carry.
            for (const auto& list : {stores, pfStores}) {
                QCOMPARE(list.size(), 2);
                for (const QVariantList& s : list) {
                    const QString digits = s.at(1).toString().remove(QRegularExpression(QStringLiteral("\\D")));
                    QVERIFY2(checkDigitsOk(digits), qPrintable(digits));
                    QCOMPARE(erpCount(erp,
                                      QStringLiteral("SELECT COUNT(*) FROM TAB_LOJA WHERE COD_LOJA = ? AND NUM_CGC = ? "
                                                     "AND FLG_DESATIVADA = 'N'"),
                                      {s.at(0), digits}),
                             1);
                }
            }
            for (const QVariantList& o : operators)
                QCOMPARE(erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM TAB_OPERADOR WHERE COD_OPERADOR = ?"),
                                  {o.at(0)}),
                         1);
            for (const QVariantList& c : agreement)
                QCOMPARE(erpCount(erp,
                                  QStringLiteral(
                                      "SELECT COUNT(*) FROM TAB_CLIENTE WHERE COD_CLIENTE = ? AND COD_CONVENIO > 0"),
                                  {c.at(0)}),
                         1);
            for (const QVariantList& d : chequeDocs) {
                const QString doc = d.at(0).toString();
                // The point of sale may hold the document without its leading zeros. Up to 11
                // digits it is taken for a CPF and filled to 11, above that for a CNPJ and filled
                // to 14: a value of 10 digits gets one zero, one of 13 digits likewise.
                const QString padded = doc.rightJustified(doc.size() > 11 ? 14 : 11, QLatin1Char('0'));
                QVERIFY2(checkDigitsOk(padded), qPrintable(padded));
                QCOMPARE(erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM TAB_CLIENTE WHERE NUM_CGC = ?"), {padded}),
                         1);
            }
            for (const QVariantList& b : banks)
                QCOMPARE(erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM TAB_BANCO WHERE COD_BANCO = ?"), {b.at(0)}),
                         1);

            // Every customer's document is valid; the company rule names the cash customer.
            QSqlQuery q(erp);
            // Covers all registered customers, not just those who paid, and without padding: the
            // ERP must hold the full 11 or 14 digits.
            QVERIFY(q.exec(QStringLiteral("SELECT NUM_CGC FROM TAB_CLIENTE")));
            while (q.next())
                QVERIFY2(checkDigitsOk(q.value(0).toString()), qPrintable(q.value(0).toString()));
            QCOMPARE(erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM TAB_PARAMETRO_EMPRESA E JOIN TAB_CLIENTE C "
                                                  "ON C.COD_CLIENTE = E.COD_PARCEIRO")),
                     1);
            QVERIFY(erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM VW_CONDICAO_CLIENTE WHERE COD_ENTIDADE = 5")) >
                    0);
            QVERIFY(erpCount(erp, QStringLiteral(
                                      "SELECT COUNT(*) FROM TAB_FERIADO WHERE NUM_DIA = 25 AND NUM_MES = 12")) == 1);
            QCOMPARE(
                erpCount(
                    erp,
                    QStringLiteral(
                        "SELECT COUNT(*) FROM TAB_TRIBUTACAO WHERE TIPO_TRIBUTACAO = 0 AND COD_BC_MR IS NOT NULL")),
                3);

            // The integrator's gates: start of day on the last generated day at six, no closings, the
            // executable's script level, integration kind 2.
            QVERIFY(
                q.exec(QStringLiteral("SELECT DTA_ABRE_DIA, DTA_INI_OPER, NUM_VER_BD_R, DTA_FECH_EST, DTA_FECH_FIS, "
                                      "DTA_FECH_FIN FROM TAB_LOJA ORDER BY COD_LOJA")));
            // The loop would pass without testing anything if the query gave no rows, so the
            // stores are counted and compared with 2 afterwards.
            int seen = 0;
            while (q.next()) {
                ++seen;
                // The column is stored scrambled and compared after decoding. The value is 06:00
                // of the last generated day; laterStartOfDayIsKept moves it to the 20th, so this
                // slot has to run before that one.
                QCOMPARE(Scrambling::Decrypt2(q.value(0).toString()), QStringLiteral("15/03/2024 06:00:00"));
                QString began;
                QVERIFY(Scrambling::DecryptDate(q.value(1).toString(), &began));
                // Operation must have begun before the 14th, the first day with movement, and not
                // merely before the last one.
                QVERIFY(QDate::fromString(began, QStringLiteral("dd/MM/yyyy")) < QDate(2024, 3, 14));
                QCOMPARE(q.value(2).toString(), FN_BuscaVersaoExe().section(QLatin1Char('.'), 0, 2));
                for (int c = 3; c <= 5; ++c)
                    QVERIFY(q.value(c).isNull());
            }
            QCOMPARE(seen, 2);
            QCOMPARE(
                erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM TAB_PARAMETRO_LOJA WHERE TIPO_INTEGRA_FRENTE = 2 "
                                             "AND FLG_CONTROLE_FISCAL = 'S'")),
                2);
        });
    }

    // Generating an older day must not turn the ERP's start of day back: the 20th is set first,
    // then the 15th is asked for, and the 20th has to remain. --only-erp leaves the movement of
    // the point of sale as it is.
    void laterStartOfDayIsKept() {
        QVERIFY(run(QStringList{"--only-erp", "--stores", "2", "--pdvs", "2", "--date", "20/03/2024"}).exitCode == 0);
        QVERIFY(run(QStringList{"--only-erp", "--stores", "2", "--pdvs", "2", "--date", kDate}).exitCode == 0);
        withErp([&](QSqlDatabase& erp) {
            QSqlQuery q(erp);
            QVERIFY(q.exec(QStringLiteral("SELECT DTA_ABRE_DIA FROM TAB_LOJA WHERE COD_LOJA = 1")) && q.next());
            QCOMPARE(Scrambling::Decrypt2(q.value(0).toString()), QStringLiteral("20/03/2024 06:00:00"));
        });
    }

    // The counts must stay the same for the same seed and for another one, so the master data may
    // not depend on the seed. The figures checked first show that the starting point is right: 2
    // stores x 6 methods = 12 and 2 x 2 = 4 PDVs.
    void runningAgainAddsNoMasterData() {
        const QMap<QString, int> before = masterCounts();
        QCOMPARE(before.value(QStringLiteral("TAB_LOJA")), 2);
        QCOMPARE(before.value(QStringLiteral("TAB_ENTIDADE_LOJA")), 2 * 6);
        QCOMPARE(before.value(QStringLiteral("TAB_PDV")), 2 * 2);
        QCOMPARE(before.value(QStringLiteral("pf_loja")), 3); // the two stores and the central office
        QVERIFY(run(kBase).exitCode == 0);
        // Leaves the movement of seed 99 behind. Later slots that need known rows therefore begin
        // with --reset.
        QVERIFY(run(QStringList(kBase).replaceInStrings(QRegularExpression("^7$"), "99")).exitCode == 0);
        QCOMPARE(masterCounts(), before);
    }

    void onlyPosLeavesTheErpAlone() {
        // Asks for three stores where the ERP has two: the third must turn up on the point of sale
        // while TAB_LOJA still counts 2. No --days is given, and the 5 coupons expected for store
        // 3 rest on a default of one day.
        const Result r =
            run(QStringList{"--only-pos", "--stores", "3", "--pdvs", "1", "--coupons", "5", "--date", kDate});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM integracao.lojas_ativas")).toInt(), 3);
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE NUMERO_LOJA = 3")).toInt(), 5);
        withErp(
            [&](QSqlDatabase& erp) { QCOMPARE(erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM TAB_LOJA")), 2); });
    }

    // Runs for different stores of one chain, each into its own point of sale, write for a store exactly what a
    // run of all the stores writes for it: load runs compare each store's ERP rows with a run of it alone.
    void laterStoreAloneGivesTheSameRows() {
        // --reset clears the rows of the slots before, which include a third store and other
        // seeds, so that store 2 is measured in a clean movement of kBase.
        QVERIFY(run(kBase + QStringList{"--reset"}).exitCode == 0);
        QStringList store2;
        // The six tables that carry NUMERO_LOJA. The filtered rows go in as a derived table, which
        // MariaDB accepts only with an alias, while the list of columns is still read from the
        // real table.
        for (const char* t : {"cupom", "venda", "financeiro", "cupom_nao_fiscal", "cfe", "mapa_resumo"})
            store2 << checksum(QStringLiteral("(SELECT * FROM %1 WHERE NUMERO_LOJA = 2) AS t").arg(QLatin1String(t)),
                               QLatin1String(t));
        // The second --stores overrides the one in kBase, so this run writes store 2 and no other.
        const Result r = run(kBase + QStringList{"--reset", "--first-store", "2", "--stores", "1"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QStringList alone;
        // Takes the whole tables this time, without a filter: a row of any other store would
        // change the count and the sum and show up as a difference.
        for (const char* t : {"cupom", "venda", "financeiro", "cupom_nao_fiscal", "cfe", "mapa_resumo"})
            alone << checksum(QLatin1String(t));
        QCOMPARE(alone, store2);
        // Two empty results would be equal as well; this and the next line prove that there are
        // rows and that they belong to store 2.
        QVERIFY(pos(QStringLiteral("SELECT COUNT(*) FROM cupom")).toInt() > 0);
        QCOMPARE(pos(QStringLiteral("SELECT MIN(NUMERO_LOJA) FROM cupom")).toInt(), 2);
    }

    // Last, as it leaves other rows than the default ones. Load runs ask for one shape of sale: every sale then has
    // exactly that many items and payment lines, and the lines still pay for the items.
    void fixedShapeOfSale_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("payments");
        // The three shapes are an ordinary one, the smallest one, and one with 4 payment lines,
        // the most the option takes.
        QTest::newRow("standard coupon") << 8 << 2;
        QTest::newRow("one item, cash") << 1 << 1;
        QTest::newRow("every method") << 3 << 4;
    }

    // Each row generates from scratch with --reset, since the counts below run over the whole
    // tables and rows of another shape would spoil them.
    void fixedShapeOfSale() {
        QFETCH(int, items);
        QFETCH(int, payments);
        const Result r = run(
            kBase + QStringList{"--reset", "--items", QString::number(items), "--payments", QString::number(payments)});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // A template: %1 is the table whose rows are counted per sale and %2 the condition on that
        // count. With "<> 8" it counts the sales that do not have 8 rows, so 0 means that all of
        // them have the shape asked for.
        const QString porVenda = QStringLiteral(
            "SELECT COUNT(*) FROM cupom c WHERE c.TIPO_OPERACAO = 'VENDA' AND (SELECT COUNT(*) FROM %1 x WHERE "
            "x.NUMERO_LOJA = c.NUMERO_LOJA AND x.PDV = c.PDV AND x.CUPOM = c.CUPOM AND DATE(x.DATA) = DATE(c.DATA)) "
            "%2");
        // Zero deviations mean little without sales, so more than 50 must exist.
        QVERIFY(pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE TIPO_OPERACAO = 'VENDA'")).toInt() > 50);
        QCOMPARE(pos(porVenda.arg(QStringLiteral("venda"), QStringLiteral("<> %1").arg(items))).toInt(), 0);
        QCOMPARE(pos(porVenda.arg(QStringLiteral("financeiro"), QStringLiteral("<> %1").arg(payments))).toInt(), 0);
        // Counted over the whole movement: with 2 lines per sale there are 2 methods in all, so
        // the sales share the same set of methods instead of each drawing its own.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(DISTINCT COD_FINALIZADORA) FROM financeiro")).toInt(), payments);
    }

    // After the fixed shapes, as it adds master data. The complete profile puts every posting path in the
    // movement, the same rows again for the same seed.
    void completeProfileHasEveryPath() {
        const QStringList complete = kBase + QStringList{"--reset", "--profile", "complete"};
        const Result r = run(complete);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The six that wait are checked one kind at a time further down: one coupon without a date
        // in each of the 2 stores, and 4 coupons of PDV 3.
        QVERIFY2(r.out.contains(QStringLiteral("Perfil completo: 6 cupom(ns) que aguardam")), qPrintable(r.out));
        const QStringList first = checksums();
        // Both runs have --reset, so this compares two generations from scratch. The checks that
        // follow read the rows of the second one.
        QVERIFY(run(complete).exitCode == 0);
        QCOMPARE(checksums(), first);

        auto count = [&](const QString& where) {
            return pos(QStringLiteral("SELECT COUNT(*) FROM financeiro WHERE %1").arg(where)).toInt();
        };
        // Every method, the synthetic ones and the agreements of every condition kind among them.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(DISTINCT COD_FINALIZADORA) FROM financeiro WHERE COD_FINALIZADORA "
                                    "IN (1, 2, 3, 4, 5, 6, 7, 8)"))
                     .toInt(),
                 8);
        // At least 12 of the 14 codes from 10 to 23 must occur; which of them are left out is up
        // to the seed.
        QVERIFY(pos(QStringLiteral("SELECT COUNT(DISTINCT COD_FINALIZADORA) FROM financeiro WHERE COD_FINALIZADORA "
                                   "BETWEEN 10 AND 23"))
                    .toInt() >= 12);
        QVERIFY(count(QStringLiteral("COD_FINALIZADORA = 4 AND QTD_PARCELA > 1")) > 0);
        for (const char* kind : {"DINHEIRO", "CONTRAVALE"})
            QVERIFY2(count(QStringLiteral("COD_FINALIZADORA = 6 AND VAL_TROCO > 0 AND TIPO_TROCO = '%1'")
                               .arg(QLatin1String(kind))) > 0,
                     kind);
        QVERIFY(count(QStringLiteral("COD_FINALIZADORA = 2 AND VAL_TROCO > 0")) > 0);
        // Instalments that adjust to zero, on PDV 1 of each store on the last day: a credit line in 2 that
        // received half of its net amount and one in 3 that received two thirds; no other line has a net
        // amount other than received less change.
        QCOMPARE(count(QStringLiteral("VALOR_LIQUIDO <> VAL_RECEBIDO - VAL_TROCO")), 2 * 2);
        const QString adjusted = QStringLiteral("COD_FINALIZADORA = 4 AND PDV = 1 AND DATE(DATA) = '2024-03-15' AND "
                                                "VAL_TROCO = 0 AND NUM_PARCELA = QTD_PARCELA AND ");
        QCOMPARE(count(adjusted + QStringLiteral("QTD_PARCELA = 2 AND VALOR_LIQUIDO = 2 * VAL_RECEBIDO")), 2);
        // Written as a product so that nothing is divided: with 60 received and a net amount of
        // 90, 2 x 90 = 3 x 60 = 180.
        QCOMPARE(count(adjusted + QStringLiteral("QTD_PARCELA = 3 AND 2 * VALOR_LIQUIDO = 3 * VAL_RECEBIDO")), 2);
        // A cash sale of an operator the ERP does not register, once per store.
        QCOMPARE(count(QStringLiteral("COD_OPERADOR = NUMERO_LOJA * 100 + 77 AND COD_FINALIZADORA = 1 AND PDV = 1 AND "
                                      "DATE(DATA) = '2024-03-15'")),
                 2);
        // The operators are 177 in store 1 and 277 in store 2. Counting all the codes that end in
        // 77 gives 2 again, so no other payment line uses them; further down the ERP is shown not
        // to have them.
        QCOMPARE(count(QStringLiteral("COD_OPERADOR MOD 100 = 77")), 2);
        // A sale at 23:50 cancelled, with its CF-e, at 00:05 of the next day.
        const QString late = QStringLiteral(
            "SELECT COUNT(*) FROM cupom k JOIN cupom s ON s.NUMERO_LOJA = k.NUMERO_LOJA AND s.PDV = k.PDV AND "
            "s.CUPOM = k.CUPOM_CANCELADO AND s.TIPO_OPERACAO = 'VENDA' AND s.DATA = '2024-03-15 23:50:00' "
            "JOIN cfe f ON f.NUMERO_LOJA = k.NUMERO_LOJA AND f.PDV = k.PDV AND f.CUPOM = k.CUPOM AND "
            "f.Status = 'CANCELADO' WHERE k.TIPO_OPERACAO = 'CANCELAMENTO' AND k.PDV = 1 AND "
            "k.DATA = '2024-03-16 00:05:00'");
        QCOMPARE(pos(late).toInt(), 2);
        // Finds the same two cancellations again: apart from them no coupon may be dated after the
        // last day.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE DATA >= '2024-03-16'")).toInt(), 2);
        // Cheques, typed and read, of issuers the ERP knows and of some it does not.
        QStringList known;
        withErp([&](QSqlDatabase& erp) {
            QSqlQuery q(erp);
            QVERIFY(q.exec(QStringLiteral("SELECT NUM_CGC FROM TAB_CLIENTE")));
            while (q.next())
                known.append(q.value(0).toString().trimmed());
        });
        int knownCheques = 0, unknownCheques = 0;
        QSet<QString> unknownIssuers;
        for (const QVariantList& c : posRows(QStringLiteral("SELECT NUM_CGC_CNPJ FROM financeiro WHERE "
                                                            "COD_FINALIZADORA = 2"))) {
            QString doc = c.at(0).toString();
            // The same rule as in erpLookupsFindTheMasterData: up to 11 digits filled to 11,
            // longer ones to 14. Without it a document that lost its leading zeros would count as
            // an unknown issuer.
            doc = doc.rightJustified(doc.size() > 11 ? 14 : 11, QLatin1Char('0'));
            QVERIFY2(checkDigitsOk(doc), qPrintable(doc));
            if (known.contains(doc)) {
                ++knownCheques;
            } else {
                ++unknownCheques;
                unknownIssuers.insert(doc);
            }
        }
        QVERIFY(knownCheques > 0);
        // More cheques than different issuers means that at least one issuer occurs twice: 5
        // cheques of 3 issuers, for instance. That allows a check that a customer missing from the
        // ERP turns up more than once.
        QVERIFY2(unknownCheques > unknownIssuers.size(), "an unknown issuer pays more than once");
        QVERIFY(count(QStringLiteral("COD_FINALIZADORA = 2 AND COD_BARRA IS NULL")) > 0);
        QVERIFY(count(QStringLiteral("COD_FINALIZADORA = 2 AND COD_BARRA IS NOT NULL")) > 0);
        // Every non-fiscal movement, with withdrawals of cheques and of key 0.
        QCOMPARE(
            pos(QStringLiteral("SELECT COUNT(DISTINCT TIPO_OPERACAO, ENTIDADE) FROM cupom_nao_fiscal WHERE PDV <= 2"))
                .toInt(),
            5);
        // 16 + 4 = 20. This count takes in all the PDVs, unlike the queries before and after it,
        // which leave out those above 2.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom_nao_fiscal WHERE TIPO_OPERACAO = 'SANGRIA' AND "
                                    "ENTIDADE IN (0, 2)"))
                     .toInt(),
                 2 * 2 * 2 * 2 + 2 * 2);
        // A cancelled sale with CF-e on every PDV and day.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(DISTINCT c.NUMERO_LOJA, c.PDV, DATE(c.DATA)) FROM cupom c "
                                    "JOIN cfe f ON f.NUMERO_LOJA = c.NUMERO_LOJA AND f.PDV = c.PDV AND "
                                    "f.CUPOM = c.CUPOM_CANCELADO AND DATE(f.DATA) = DATE(c.DATA) "
                                    "WHERE c.TIPO_OPERACAO = 'CANCELAMENTO' AND c.PDV <= 2"))
                     .toInt(),
                 8);
        // The rows that must wait: a coupon without a date per store, and a day of a PDV the ERP does not have,
        // both outside the analysis tables.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE DATA < '1000-01-01' AND CUPOM = 999999 AND "
                                    "dataproc IS NULL"))
                     .toInt(),
                 2);
        // Together with the 2 undated coupons above, these 4 make up the 6 that the program's
        // message announced.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE PDV = 3 AND dataproc IS NULL")).toInt(), 4);
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM mapa_resumo WHERE NUM_PDV = 3")).toInt(), 2);
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM itens WHERE Pdv = 3")).toInt(), 0);

        withErp([&](QSqlDatabase& erp) {
            QCOMPARE(erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM TAB_ENTIDADE_LOJA WHERE FLG_SINTETICO = 'S'")),
                     2 * 2);
            QCOMPARE(erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM TAB_PDV WHERE COD_PDVINT = 3")), 0);
            // Eleven codes are listed and eleven rows expected, so each condition has to be there.
            QCOMPARE(erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM TAB_CONDICAO WHERE COD_CONDICAO IN "
                                                  "(1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 14)")),
                     11);
            QCOMPARE(erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM TAB_ENTIDADE WHERE QTD_DIAS_CARENCIA > 0 AND "
                                                  "COD_ENTIDADE BETWEEN 10 AND 23")),
                     2);
            // 15/03/2024 + 3 and the 2nd of April.
            QCOMPARE(
                erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM TAB_FERIADO WHERE (NUM_DIA = 18 AND NUM_MES = 3) "
                                             "OR (NUM_DIA = 2 AND NUM_MES = 4)")),
                2);
            // Here erpCount reads the status itself, not a count: 1 for PDV 2 and, in the next
            // check, 0 for PDV 1 of the same store and day. A row that does not exist fails in
            // both cases instead of passing for 0.
            QCOMPARE(erpCount(erp, QStringLiteral("SELECT TIPO_STATUS FROM TAB_TESOURARIA_STATUS WHERE COD_LOJA = 1 "
                                                  "AND NUM_PDV = 2 AND DTA_MOV = '2024-03-14'")),
                     1);
            QCOMPARE(erpCount(erp, QStringLiteral("SELECT TIPO_STATUS FROM TAB_TESOURARIA_STATUS WHERE COD_LOJA = 1 "
                                                  "AND NUM_PDV = 1 AND DTA_MOV = '2024-03-14'")),
                     0);
            QCOMPARE(
                erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM TAB_OPERADOR WHERE MOD(COD_OPERADOR, 100) = 77")),
                0);
            // Per store a scheduled re-post of a sale cancelled on the day (TIPO_REPROC 1) and one of the sale
            // cancelled after midnight (0), open; generating again replaced them.
            QSqlQuery q(erp);
            QVERIFY(
                q.exec(QStringLiteral("SELECT COD_LOJA, NUM_PDV, DTA_CUPOM, NUM_CUPOM, TIPO_REPROC FROM "
                                      "TAB_FRENTE_REPROC WHERE FLG_CONCLUIDO = 'N' ORDER BY COD_LOJA, TIPO_REPROC")));
            // Each entry becomes a text "store/PDV/date/coupon/kind". The date is in ISO form with
            // dashes, so the slash can part the fields again below.
            QStringList reposts;
            while (q.next())
                reposts.append(QStringLiteral("%1/%2/%3/%4/%5")
                                   .arg(q.value(0).toInt())
                                   .arg(q.value(1).toInt())
                                   .arg(q.value(2).toDate().toString(Qt::ISODate))
                                   .arg(q.value(3).toInt())
                                   .arg(q.value(4).toInt()));
            // 2 stores x 2 kinds. The next line counts the table without the FLG_CONCLUIDO filter
            // and must find the same 4, so the second generation left neither closed nor surplus
            // entries.
            QCOMPARE(reposts.size(), 4);
            QCOMPARE(erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM TAB_FRENTE_REPROC")), 4);
            for (const QString& r : std::as_const(reposts)) {
                const QStringList f = r.split(QLatin1Char('/'));
                QCOMPARE(f.at(1), QStringLiteral("1"));
                QCOMPARE(f.at(2), QStringLiteral("2024-03-15"));
                // The sale exists on the point of sale, and its cancellation is on the day or, for kind 0,
                // after midnight.
                QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom s JOIN cupom k ON k.NUMERO_LOJA = "
                                            "s.NUMERO_LOJA AND k.PDV = s.PDV AND k.CUPOM_CANCELADO = s.CUPOM AND "
                                            "k.TIPO_OPERACAO = 'CANCELAMENTO' WHERE s.TIPO_OPERACAO = 'VENDA' AND "
                                            "s.NUMERO_LOJA = %1 AND s.PDV = 1 AND DATE(s.DATA) = '2024-03-15' AND "
                                            "s.CUPOM = %2 AND DATE(k.DATA) = %3")
                                 .arg(f.at(0), f.at(3),
                                      f.at(4) == QLatin1String("0") ? QStringLiteral("'2024-03-16'")
                                                                    : QStringLiteral("'2024-03-15'")))
                             .toInt(),
                         1);
            }
        });
    }

    void confersATreasuryAlone_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("exitCode");
        // The value is store, PDV and day. The one accepted case comes first, because the refused
        // ones after it expect to find its row.
        QTest::newRow("store 2, PDV 1") << "2,1,15/03/2024" << 0;
        QTest::newRow("no day") << "2,1" << 2;
        QTest::newRow("impossible day") << "2,1,30/02/2024" << 2;
        QTest::newRow("store 100") << "100,1,15/03/2024" << 2;
    }

    void confersATreasuryAlone() {
        QFETCH(QString, value);
        QFETCH(int, exitCode);
        // The option must not generate any movement, whether it is accepted or refused, so the
        // checksums of the point of sale have to be the same afterwards.
        const QString before = checksums().join(QLatin1Char(','));
        const Result r = run({QStringLiteral("--confer-treasury"), value});
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.out + r.err));
        QCOMPARE(checksums().join(QLatin1Char(',')), before);
        withErp([&](QSqlDatabase& erp) {
            // Checked after the refused cases too: a refused value may neither remove the row nor
            // add a second one.
            QCOMPARE(erpCount(erp, QStringLiteral("SELECT COUNT(*) FROM TAB_TESOURARIA_STATUS WHERE COD_LOJA = 2 AND "
                                                  "NUM_PDV = 1 AND DTA_MOV = '2024-03-15' AND TIPO_STATUS = 1")),
                     1);
        });
    }

    void cleanupTestCase() {
        m_db.close();
        // The member would still refer to the connection; an empty object in its place releases
        // it, so that removeDatabase finds it unused.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("pos"));
    }
};

// A main function with a QCoreApplication and no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(TestSalesGen)
#include "TestSalesGen.moc"
