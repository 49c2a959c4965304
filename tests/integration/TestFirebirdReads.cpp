// Reads on Firebird outside QIBASE's transaction per statement: the rows must be exactly what QIBASE gives
// (names, value types, nulls), a read must see every write committed before it, and the connection must
// still close, reopen and run explicit transactions as before.

#include "db/ClientDataset.h"
#include "db/DbConnection.h"
#include "db/FirebirdReads.h"

#include "TestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>
#include <QSqlRecord>
#include <QTest>

namespace {

// Flattens a record to one line of text, so a single string compare covers name, value type, value
// and null flag for each column. An INTEGER 7 in column D gives "D=int:7:0", and a null there
// gives "D=int:null:1", so a null that lost its type still shows as a difference.
QString describe(const QSqlRecord& rec) {
    QStringList partes;
    for (int i = 0; i < rec.count(); ++i) {
        const QVariant v = rec.value(i);
        partes << QStringLiteral("%1=%2:%3:%4")
                      .arg(rec.fieldName(i), QString::fromLatin1(v.metaType().name()),
                           v.isNull() ? QStringLiteral("null") : v.toString())
                      .arg(rec.isNull(i));
    }
    return partes.join(QLatin1String(" | "));
}

} // namespace

class TestFirebirdReads : public QObject {
    Q_OBJECT

    QString m_file;
    // Held by pointer because it can only be set up once initTestCase has the database file;
    // cleanupTestCase destroys it.
    std::unique_ptr<DbConnection> m_conn;

    bool openConnection(DbConnection& conn, QString* error) { return TestSupport::openErpFile(conn, m_file, error); }

    // Rows of the statement as a plain QIBASE query gives them.
    QList<QSqlRecord> viaQibase(const QString& sql, const QVariantMap& values) {
        // This is the reference side of the comparisons. A failed prepare or exec gives an empty
        // list rather than an error, so callers must check the list before comparing, or two empty
        // results would pass as equal.
        QSqlQuery q = m_conn->newQuery();
        if (!q.prepare(sql))
            return {};
        // Keys carry the leading colon, as Qt's named placeholders expect; binding by name fills
        // each place where that name occurs.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            q.bindValue(it.key(), it.value());
        QList<QSqlRecord> rows;
        if (q.exec())
            while (q.next())
                rows << q.record();
        return rows;
    }

    // Firebird keeps one snapshot of the MON$ tables for the life of a transaction, so a probe
    // inside the long-lived read transaction would keep giving the same number. Each call
    // therefore opens and commits a transaction of its own. Two calls with nothing between them
    // differ by 1, and callers must allow for that.
    qint64 nextTransaction() {
        QList<QSqlRecord> rows;
        QSqlError error;
        m_conn->startTransactionIfNone(); // through QIBASE, not the channel
        m_conn->read(QStringLiteral("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE"), {}, &rows, &error);
        m_conn->commitIfActive();
        // No row, as after a failed read, gives -1, which is no valid transaction number.
        return rows.isEmpty() ? -1 : rows.first().value(0).toLongLong();
    }

private slots:
    // A QSKIP here skips all the test functions, so it comes before the database is created.
    void initTestCase() {
        if (!FirebirdReads::available())
            QSKIP("built without the Firebird client API");
        QString error;
        m_file = TestSupport::freshErpDatabase(&error);
        QVERIFY2(!m_file.isEmpty(), qPrintable(error));
        m_conn = std::make_unique<DbConnection>(QStringLiteral("leituras"));
        QVERIFY2(openConnection(*m_conn, &error), qPrintable(error));
        QSqlQuery ddl = m_conn->newQuery();
        // Run with no explicit transaction, so QIBASE commits the table at once and later
        // transactions can see it.
        QVERIFY(ddl.exec(QStringLiteral("CREATE TABLE T_LEITURA (ID INTEGER NOT NULL, TXT VARCHAR(20), "
                                        "VAL NUMERIC(15,2), DIA DATE, QUANDO TIMESTAMP, NOTA BLOB SUB_TYPE 1)")));
        // The first read starts the read transaction, which the transaction counts below must not see.
        QList<QSqlRecord> rows;
        QSqlError readError;
        QVERIFY(m_conn->read(QStringLiteral("SELECT 1 FROM RDB$DATABASE"), {}, &rows, &readError));
    }

    // This also runs after a skip in initTestCase, when m_conn is still null; reset() then does
    // nothing.
    void cleanupTestCase() { m_conn.reset(); }

    void sameRowsAsQibase_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<bool>("native"); // false: left to QIBASE
        const QString from = QStringLiteral(" FROM RDB$DATABASE");
        // NUMERIC is stored as a scaled integer whose width follows the precision: S (4,1) takes
        // 16 bits, R (9,2) 32 and A (15,2) 64, so each width is covered. B is stored as -500 at
        // scale 4: its whole part is zero, so a sign taken from that part alone would be lost. K
        // comes back padded with blanks to five characters.
        QTest::newRow("column types")
            << QStringLiteral(
                   "SELECT CAST(12.5 AS NUMERIC(15,2)) A, CAST(-0.05 AS NUMERIC(18,4)) B, CAST(3 AS SMALLINT) C, "
                   "CAST(7 AS INTEGER) D, CAST(8 AS BIGINT) E, CAST(1.5 AS DOUBLE PRECISION) F, CAST(2.25 AS FLOAT) G, "
                   "CAST('2026-12-14' AS DATE) H, CAST('13:14:15.123' AS TIME) I, "
                   "CAST('2026-01-02 03:04:05.678' AS TIMESTAMP) J, CAST('ab' AS CHAR(5)) K, "
                   "CAST('ção' AS VARCHAR(10)) L, TRUE M, COUNT(*) Q, CAST(12.5 AS NUMERIC(9,2)) R, "
                   "CAST(1.5 AS NUMERIC(4,1)) S") +
                   from
            << QVariantMap{} << true;
        // These test where the decimal point lands: 0.0001 is stored as 1 at scale 4, 100 as 10000
        // at scale 2, 1.005 as 1005 at scale 3. F is the largest 64-bit integer, which a double
        // cannot hold exactly.
        QTest::newRow("scaled values")
            << QStringLiteral(
                   "SELECT CAST(1234567.89 AS NUMERIC(15,2)) A, CAST(0.0001 AS NUMERIC(18,4)) B, "
                   "CAST(100 AS NUMERIC(15,2)) C, CAST(-3 AS NUMERIC(4,1)) D, CAST(1.005 AS NUMERIC(15,3)) E, "
                   "CAST(9223372036854775807 AS NUMERIC(18,0)) F") +
                   from
            << QVariantMap{} << true;
        // describe() includes the type name, so a null must still carry the type of its column and
        // not merely be null.
        QTest::newRow("nulls")
            << QStringLiteral(
                   "SELECT CAST(NULL AS INTEGER) A, CAST(NULL AS NUMERIC(15,2)) B, CAST(NULL AS VARCHAR(3)) C, "
                   "CAST(NULL AS DATE) D, CAST(NULL AS TIMESTAMP) E, CAST(NULL AS BIGINT) F") +
                   from
            << QVariantMap{} << true;
        QTest::newRow("parameters")
            << QStringLiteral(
                   "SELECT CAST(:I AS INTEGER) I, CAST(:L AS BIGINT) L, CAST(:D AS DATE) D, CAST(:T AS TIMESTAMP) T, "
                   "CAST(:S AS VARCHAR(20)) S, CAST(:N AS NUMERIC(15,2)) N, CAST(:Z AS INTEGER) Z, "
                   "CAST(:I AS INTEGER) + 1 I2, ':I' LITERAL") +
                   from
            << QVariantMap{{QStringLiteral(":I"), 41},
                           {QStringLiteral(":L"), qlonglong(1) << 40},
                           {QStringLiteral(":D"), QDate(2026, 2, 28)},
                           {QStringLiteral(":T"), QDateTime(QDate(2026, 3, 1), QTime(23, 59, 58))},
                           {QStringLiteral(":S"), QStringLiteral("O'Brien; ção")},
                           {QStringLiteral(":N"), 0.29},
                           {QStringLiteral(":Z"), QVariant()}}
            << true;
        // Here the type of each value differs from that of its parameter: text for an INTEGER, a
        // date with time for a DATE, a bare date for a TIMESTAMP, text for a NUMERIC. The expected
        // result is whatever QIBASE makes of the same values.
        QTest::newRow("values converted to the declared type")
            << QStringLiteral("SELECT CAST(:S AS INTEGER) S, CAST(:D AS DATE) D, CAST(:T AS TIMESTAMP) T, "
                              "CAST(:N AS NUMERIC(15,2)) N") +
                   from
            << QVariantMap{{QStringLiteral(":S"), QStringLiteral("12")},
                           {QStringLiteral(":D"), QDateTime(QDate(2026, 5, 6), QTime(7, 8))},
                           {QStringLiteral(":T"), QDate(2026, 5, 6)},
                           {QStringLiteral(":N"), QStringLiteral("19.99")}}
            << true;
        // The ORDER BY matters because the two results are compared row by row, by position.
        QTest::newRow("rows of a table")
            << QStringLiteral("SELECT RDB$RELATION_NAME, RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = :F "
                              "AND RDB$RELATION_ID < :ATE ORDER BY RDB$RELATION_ID")
            << QVariantMap{{QStringLiteral(":F"), 1}, {QStringLiteral(":ATE"), 12}} << true;
        // Left to QIBASE (a blob column, not a select): the result is the same all the same.
        QTest::newRow("blob column") << QStringLiteral("SELECT CAST('texto' AS BLOB SUB_TYPE 1) B") + from
                                     << QVariantMap{} << false;
        // The text does not begin with SELECT but still returns rows: SUSPEND sends out one row
        // with X = 5. It is expected to be read natively.
        QTest::newRow("selectable procedure-like statement")
            << QStringLiteral("EXECUTE BLOCK RETURNS (X INTEGER) AS BEGIN X = 5; SUSPEND; END") << QVariantMap{}
            << true;
    }
    void sameRowsAsQibase() {
        QFETCH(QString, sql);
        QFETCH(QVariantMap, values);
        QFETCH(bool, native);
        // Runs before the first probe, so that its own transaction stays out of the count below.
        const QList<QSqlRecord> esperado = viaQibase(sql, values);
        QVERIFY2(!esperado.isEmpty(), "QIBASE gave no row");
        QList<QSqlRecord> rows;
        QSqlError error;
        // If this probe gives 100, the next must give 101 after a native read, which starts no
        // transaction, and 102 when the read went through QIBASE.
        const qint64 antes = nextTransaction();
        QVERIFY2(m_conn->read(sql, values, &rows, &error), qPrintable(error.text()));
        // The probe itself takes one transaction; a read through QIBASE takes another.
        QCOMPARE(nextTransaction() - antes, native ? 1 : 2);
        // Checked before the loop, since at(r) on a shorter list would abort the program instead
        // of failing the test.
        QCOMPARE(rows.size(), esperado.size());
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(describe(rows.at(r)), describe(esperado.at(r)));
        // Again, with the statement kept from the first call.
        QVERIFY2(m_conn->read(sql, values, &rows, &error), qPrintable(error.text()));
        // value(0) gives an empty record when there are no rows, so a failure here is a normal
        // mismatch and not an abort.
        QCOMPARE(describe(rows.value(0)), describe(esperado.first()));
    }

    // Rows fetched from a query keep every row's own values and nulls under the first row's layout, and a
    // dataset's field names find the columns of the statement it holds now, not of the one before.
    void datasetRowsAndFieldNames() {
        // The nulls move between rows: none in the first, B in the second, A in the third. Null
        // flags or values carried over from the first row would therefore show.
        const QString sql =
            QStringLiteral("SELECT 1 AS A, CAST('um' AS VARCHAR(5)) AS B FROM RDB$DATABASE UNION ALL "
                           "SELECT 2, NULL FROM RDB$DATABASE UNION ALL SELECT NULL, 'três' FROM RDB$DATABASE");
        const QList<QSqlRecord> esperado = viaQibase(sql, {});
        QCOMPARE(esperado.size(), 3);
        QSqlQuery query = m_conn->newQuery();
        QVERIFY(m_conn->prepare(query, sql));
        // The query has only been prepared at this point; it is the dataset's open() that runs it.
        ClientDataset ds;
        QVERIFY2(ds.open(*m_conn, query), qPrintable(ds.lastError()));
        QCOMPARE(ds.recordCount(), 3);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(describe(ds.rows().at(r)), describe(esperado.at(r)));
        // Walks the cursor and looks fields up as "a" and "b" although the columns are A and B, so
        // names must match whatever their case. A null reads as an empty string, so the second row
        // gives "2//1" and the third "/três/0".
        QStringList vistos;
        for (ds.first(); !ds.eof(); ds.next())
            vistos << QStringLiteral("%1/%2/%3")
                          .arg(ds.asString(QStringLiteral("a")), ds.asString(QStringLiteral("B")))
                          .arg(ds.isNull(QStringLiteral("b")));
        QCOMPARE(vistos, (QStringList{QStringLiteral("1/um/0"), QStringLiteral("2//1"), QStringLiteral("/três/0")}));
        QVERIFY(!ds.hasField(QStringLiteral("C")));

        // The same names in another order, and a name that is gone.
        QVERIFY(ds.open(*m_conn, {QStringLiteral("SELECT CAST('x' AS VARCHAR(5)) AS B, 7 AS C FROM RDB$DATABASE")}));
        // B was the second column before and is the first now. A position kept from the previous
        // statement would find C and give 7.
        QCOMPARE(ds.asString(QStringLiteral("B")), QStringLiteral("x"));
        QCOMPARE(ds.asInteger(QStringLiteral("c")), 7);
        QVERIFY(ds.hasField(QStringLiteral("C")));
        QVERIFY(!ds.hasField(QStringLiteral("A")));
        // An unknown name gives an invalid QVariant, not an error and not a value from the earlier
        // statement.
        QVERIFY(!ds.value(QStringLiteral("A")).isValid());
    }

    // Each read sees the writes committed before it (they are the ones a re-post checks for), runs in no
    // transaction of its own, and the generator advances through it.
    void readCommittedWithoutTransactionPerRead() {
        // COUNT(*) returns a row even when nothing matches, so N can be read as 0 without checking
        // for an empty dataset.
        const QString conta = QStringLiteral("SELECT COUNT(*) AS N FROM T_LEITURA WHERE ID = :ID");
        ClientDataset ds;
        // The dataset takes the parameter name without a colon, whereas direct calls to read() in
        // these tests pass ":ID". Reading before the insert matters too: a read transaction with a
        // fixed snapshot would still answer 0 afterwards.
        QVERIFY(ds.open(*m_conn, {conta}, {{QStringLiteral("ID"), 7}}));
        QCOMPARE(ds.asInteger(QStringLiteral("N")), 0);
        QSqlQuery ins = m_conn->newQuery();
        QVERIFY(m_conn->prepare(ins, QStringLiteral("INSERT INTO T_LEITURA (ID, TXT) VALUES (:ID, 'x')")));
        ins.bindValue(QStringLiteral(":ID"), 7);
        QVERIFY(m_conn->execWrite(ins));
        QVERIFY(ds.open(*m_conn, {conta}, {{QStringLiteral("ID"), 7}}));
        QCOMPARE(ds.asInteger(QStringLiteral("N")), 1);

        // The two probes account for a difference of 1. If each of the 50 reads started a
        // transaction, it would be 51; the limit of 5 leaves a little room without hiding that.
        const qint64 antes = nextTransaction();
        for (int i = 0; i < 50; ++i)
            QVERIFY(ds.open(*m_conn, {conta}, {{QStringLiteral("ID"), i}}));
        QVERIFY2(nextTransaction() - antes < 5, "reads started transactions of their own");

        QSqlQuery gen = m_conn->newQuery();
        QVERIFY(gen.exec(QStringLiteral("CREATE SEQUENCE G_LEITURA")));
        // Lower case and the closing semicolon are part of the test: the statement must be
        // accepted in this form.
        const QString prox = QStringLiteral("select gen_id(G_LEITURA, 1) AS PROX_COD from rdb$database;");
        QVERIFY(ds.open(*m_conn, {prox}));
        const qint64 primeiro = ds.asLargeInt(QStringLiteral("PROX_COD"));
        QVERIFY(ds.open(*m_conn, {prox}));
        // A difference of exactly 1 also shows that each open runs the statement once; a second
        // hidden run would advance the generator by 2.
        QCOMPARE(ds.asLargeInt(QStringLiteral("PROX_COD")), primeiro + 1);

        // The read transaction stays open but does not hold back the engine's garbage collection: the
        // oldest active transaction has moved past it.
        QList<QSqlRecord> rows;
        QSqlError error;
        // A new transaction is needed for a fresh MON$ snapshot. It is not a read-only one, so the
        // MON$READ_ONLY = 1 filter leaves just the transaction kept for reads.
        QVERIFY(m_conn->startTransactionIfNone());
        QVERIFY2(m_conn->read(QStringLiteral("SELECT T.MON$TRANSACTION_ID, D.MON$OLDEST_ACTIVE FROM MON$TRANSACTIONS T "
                                             "CROSS JOIN MON$DATABASE D WHERE T.MON$ATTACHMENT_ID = CURRENT_CONNECTION "
                                             "AND T.MON$READ_ONLY = 1"),
                              {}, &rows, &error),
                 qPrintable(error.text()));
        QVERIFY(m_conn->commitIfActive());
        // One row means there is exactly one read-only transaction on this attachment after all
        // the reads above.
        QCOMPARE(rows.size(), 1);
        // Were the read transaction still counted as active, the oldest active number could not be
        // greater than its own.
        QVERIFY2(rows.first().value(1).toLongLong() > rows.first().value(0).toLongLong(),
                 qPrintable(describe(rows.first())));
    }

    // A select that a caller prepares and runs as a query of the connection (prepare, exec, next), outside
    // any transaction, starts no transaction per run either, and sees what was committed since its last run.
    void preparedSelectWithoutTransactionPerRun() {
        const auto conta = [&](int id) {
            QSqlQuery q = m_conn->newQuery();
            if (!m_conn->prepare(q, QStringLiteral("SELECT COUNT(*) AS N FROM T_LEITURA WHERE ID = :ID")))
                return -2;
            q.bindValue(QStringLiteral(":ID"), id);
            return m_conn->exec(q) && q.next() ? q.value(QStringLiteral("N")).toInt() : -1;
        };
        QCOMPARE(conta(920), 0);
        const qint64 antes = nextTransaction();
        for (int i = 0; i < 30; ++i)
            QCOMPARE(conta(921), 0);
        QVERIFY2(nextTransaction() - antes < 5, "selects started transactions of their own");
        QSqlQuery ins = m_conn->newQuery();
        QVERIFY(m_conn->prepare(ins, QStringLiteral("INSERT INTO T_LEITURA (ID) VALUES (920)")));
        QVERIFY(m_conn->execWrite(ins));
        QCOMPARE(conta(920), 1);
        QSqlQuery del = m_conn->newQuery();
        QVERIFY(m_conn->prepare(del, QStringLiteral("DELETE FROM T_LEITURA WHERE ID = 920")) && m_conn->execWrite(del));
    }

    // Inside an explicit transaction a read must see that transaction's own writes.
    void explicitTransactionSeesItsOwnWrites() {
        // The inserted row is uncommitted, so no other transaction can see it. The read gives 1
        // only if it runs inside this same transaction.
        QVERIFY(m_conn->startTransactionIfNone());
        QSqlQuery ins = m_conn->newQuery();
        QVERIFY(m_conn->prepare(ins, QStringLiteral("INSERT INTO T_LEITURA (ID) VALUES (900)")));
        QVERIFY(m_conn->execWrite(ins));
        ClientDataset ds;
        QVERIFY(ds.open(*m_conn, {QStringLiteral("SELECT COUNT(*) AS N FROM T_LEITURA WHERE ID = 900")}));
        QCOMPARE(ds.asInteger(QStringLiteral("N")), 1);
        // After the rollback the dataset is opened again, since it holds the rows of its last
        // open. The count of 0 shows both that the row is gone and that reads work once the
        // explicit transaction has ended.
        QVERIFY(m_conn->rollbackIfActive());
        QVERIFY(ds.open(*m_conn, {QStringLiteral("SELECT COUNT(*) AS N FROM T_LEITURA WHERE ID = 900")}));
        QCOMPARE(ds.asInteger(QStringLiteral("N")), 0);
    }

    // A read kept for the transaction: asked again with the same values it sends nothing; other values, or
    // the next transaction, read afresh and see what was committed meanwhile.
    void readKeptForTheTransaction() {
        const QString conta = QStringLiteral("SELECT COUNT(*) AS N FROM T_LEITURA WHERE ID = :ID");
        const auto le = [&](int id) {
            QList<QSqlRecord> rows;
            QSqlError error;
            if (!m_conn->readForTransaction(conta, {{QStringLiteral(":ID"), id}}, &rows, &error) || rows.isEmpty())
                return -1;
            return rows.first().value(0).toInt();
        };
        const auto insere = [&](int id) {
            QSqlQuery ins = m_conn->newQuery();
            return m_conn->prepare(ins, QStringLiteral("INSERT INTO T_LEITURA (ID) VALUES (%1)").arg(id)) &&
                   m_conn->execWrite(ins);
        };
        QVERIFY(m_conn->startTransactionIfNone());
        const quint64 antes = m_conn->statementCount();
        QCOMPARE(le(910), 0);
        QVERIFY(insere(910));
        QCOMPARE(le(910), 0); // kept: the same answer, nothing sent
        QCOMPARE(le(911), 0);
        QCOMPARE(m_conn->statementCount(), antes + 3);
        QVERIFY(m_conn->commitIfActive());
        QVERIFY(m_conn->startTransactionIfNone());
        QCOMPARE(le(910), 1);
        QVERIFY(m_conn->rollbackIfActive());
        QCOMPARE(le(910), 1); // outside a transaction: an ordinary read
        QCOMPARE(le(910), 1);
        QCOMPARE(m_conn->statementCount(), antes + 6);
        QSqlQuery del = m_conn->newQuery();
        QVERIFY(m_conn->prepare(del, QStringLiteral("DELETE FROM T_LEITURA WHERE ID = 910")) && m_conn->execWrite(del));
    }

    // A refused read reports the database's error, counts and is monitored; the connection then closes
    // (its read transaction ended first) and reopens with reads working again.
    void errorsCountingAndReopen() {
        QList<DbConnection::StatementEvent> eventos;
        m_conn->setMonitorHook([&](const DbConnection::StatementEvent& ev) { eventos << ev; });
        // The refused statement and the good one must each add one, hence the + 2 below.
        const quint64 antes = m_conn->statementCount();
        QList<QSqlRecord> rows;
        QSqlError error;
        QVERIFY(!m_conn->read(QStringLiteral("SELECT X FROM NAO_EXISTE WHERE ID = :ID"), {{QStringLiteral(":ID"), 1}},
                              &rows, &error));
        QVERIFY2(error.databaseText().contains(QLatin1String("NAO_EXISTE")), qPrintable(error.databaseText()));
        QCOMPARE(error.nativeErrorCode(), QStringLiteral("-204"));
        // A fault in the statement must not be taken for a lost connection.
        QVERIFY(!DbConnection::isConnectionLoss(error));
        QVERIFY(m_conn->read(
            QStringLiteral("SELECT CAST(:A AS VARCHAR(5)) AS A, CAST(:B AS INTEGER) AS B FROM RDB$DATABASE"),
            {{QStringLiteral(":B"), 2}, {QStringLiteral(":A"), QStringLiteral("um")}}, &rows, &error));
        QCOMPARE(m_conn->statementCount(), antes + 2);
        QCOMPARE(eventos.size(), 2);
        QVERIFY(!eventos.first().ok);
        QVERIFY(eventos.first().error.contains(QLatin1String("NAO_EXISTE")));
        QVERIFY(eventos.last().ok);
        // The values are reported as :A then :B, although the call lists :B first.
        QCOMPARE(eventos.last().boundValues, (QVariantList{QStringLiteral("um"), 2}));
        // The hook refers to eventos, a local, while m_conn lives on after this function, so it
        // must be removed before returning.
        m_conn->setMonitorHook({});

        // Closing must detach: a second connection then finds only itself attached.
        m_conn->close();
        DbConnection outra(QStringLiteral("leituras-outra"));
        QString erro;
        QVERIFY2(openConnection(outra, &erro), qPrintable(erro));
        ClientDataset ds;
        QVERIFY(ds.open(outra, {QStringLiteral("SELECT COUNT(*) AS N FROM MON$ATTACHMENTS WHERE "
                                               "MON$SYSTEM_FLAG = 0 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION")}));
        // The query leaves out its own attachment and the engine's system ones, so 0 means that
        // nothing of m_conn is still attached.
        QCOMPARE(ds.asInteger(QStringLiteral("N")), 0);
        outra.close();

        // The driver, file and options set by openConnection are not given again; the connection
        // must keep them across close().
        QVERIFY2(m_conn->open(&erro), qPrintable(erro));
        QVERIFY(ds.open(*m_conn, {QStringLiteral("SELECT COUNT(*) AS N FROM T_LEITURA")}));
        // The one row is ID 7, committed in readCommittedWithoutTransactionPerRead; ID 900 was
        // rolled back. A change to what the earlier functions commit changes this number.
        QCOMPARE(ds.asInteger(QStringLiteral("N")), 1);
    }
};

// Runs the tests under a QCoreApplication, with no GUI needed. The .moc file has to be included
// below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestFirebirdReads)
#include "TestFirebirdReads.moc"
