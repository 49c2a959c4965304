// The point-of-sale stand-in (db/pos/mariadb) against the statements the integrator and the analysis
// program send to it, written here line by line as those programs build them.
#include "TestSupport.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// Runs SQL statements held as line lists against a freshly created MariaDB database and checks the
// rows they return or change. initTestCase opens the one connection that the tests share and seeds
// the coupons and register movements that pendingList reads. The other tests insert the rows they
// need themselves, with coupon numbers or tables that the pending list expectations do not use. Qt
// Test calls the private slots in the order they are declared, and data left by one test stays for
// the next, because nothing is rolled back.
class TestPosContract : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void storeList();
    void pendingList_data();
    void pendingList();
    void flagUpdateMatchesTheDayNotTheTime();
    void itemReaderMergesDuplicatesAndReadsTheRate();
    void analysisStoreList();

private:
    bool exec(const QString& sql);
    // What the pending list returned for one key. The defaults matter: a key that is absent reads
    // as count 0, which is what the tests expect of a row that must not be listed.
    struct Pending {
        int numFuncao = 0;
        int count = 0;
    };
    QHash<QString, Pending> readPendingList();

    // Shared by the queries of all tests. It has to be released before the named connection is
    // removed in cleanupTestCase.
    QSqlDatabase m_db;
};

namespace {

// The same name must be used to open and to remove the connection, since Qt looks connections up
// by name.
const QString kConnection = QStringLiteral("pos");

// The newline is also the separator between tokens: several lists have lines such as "SET" and "LV
// = :LV" with no space at the ends, and joining them with nothing would give "SETLV = :LV".
QString joined(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

// Sorted by PK_LOJA, which is not among the selected columns, so the order of the result need not
// follow COD_LOJA. The CNPJ is passed on with its punctuation.
const QStringList kStoreList = {"SELECT NUMERO_LOJA   as COD_LOJA",
                                "     , CNPJ          as NUM_CGC",
                                "     , RAZAO_SOCIAL  as DES_LOJA",
                                "     , NOME_FANTASIA as DES_FANTASIA ",
                                "FROM   integracao.lojas_ativas",
                                "ORDER ",
                                "    by PK_LOJA"};

// Four selects joined by UNION ALL, which keeps duplicates, with the final ORDER BY and LIMIT
// applying to the whole union. A CAIXA row can yield two results: an opening, governed by LV and
// CUPOM, and a closing, governed by LV_FECHAMENTO and a CUPOM_FECHAMENTO above 0. Only the cupom
// branch filters on the date and accepts a NULL flag; its year-first format makes the text
// comparison chronological. In the last branch the CASE has no ELSE, so a type other than REFORCO
// or SANGRIA gets a NULL NUM_FUNCAO.
const QStringList kPendingList = {"SELECT cupom.DATA        as DataProc",
                                  " , cupom.CUPOM       as NroCupom",
                                  " , cupom.NUMERO_LOJA as CodLoja",
                                  " , cupom.PDV         as  Pdv",
                                  " , Coalesce(cupom.CUPOM_CANCELADO,0) as CUPOM_CANCELADO",
                                  " , cupom.TIPO_OPERACAO",
                                  " , 3 NUM_FUNCAO",
                                  " , Coalesce(cupom.NUM_CPF_NFX,'0') as NUM_CPF_NFX",
                                  " , cupom.LV",
                                  "FROM   cupom",
                                  "WHERE  Coalesce(cupom.LV,0) = 0",
                                  "and    Date_Format(Cupom.DATA,'%Y/%m/%d') <= Date_Format(CURRENT_DATE,'%Y/%m/%d')",
                                  "",
                                  "UNION ALL",
                                  "",
                                  "SELECT DATA                          as DataProc",
                                  "   , CUPOM                         as NroCupom",
                                  "   , NUMERO_LOJA                   as CodLoja",
                                  " , PDV                           as PDV",
                                  " , 0                             as CUPOM_CANCELADO",
                                  "   , 'ABERTURA'                    as TIPO_OPERACAO",
                                  "   , 23                            as NUM_FUNCAO",
                                  "   , 0                             as NUM_CPF_NFX",
                                  " , LV",
                                  "FROM   cupom_nao_fiscal",
                                  "WHERE  LV = 0",
                                  "AND    TIPO_OPERACAO = 'CAIXA'",
                                  "",
                                  "UNION ALL",
                                  "",
                                  "SELECT DATA                          as DataProc",
                                  "   , CUPOM_FECHAMENTO              as NroCupom",
                                  "   , NUMERO_LOJA                   as CodLoja",
                                  " , PDV                           as PDV",
                                  " , 0                             as CUPOM_CANCELADO",
                                  "   , 'FECHAMENTO'                  as TIPO_OPERACAO",
                                  "   , 24                            as NUM_FUNCAO",
                                  "   , 0                             as NUM_CPF_NFX",
                                  " , LV_FECHAMENTO                 as LV",
                                  "FROM   cupom_nao_fiscal",
                                  "WHERE  LV_FECHAMENTO = 0",
                                  "AND    TIPO_OPERACAO = 'CAIXA'",
                                  "and    Coalesce(CUPOM_FECHAMENTO,0)  > 0",
                                  "",
                                  "UNION ALL",
                                  "",
                                  "SELECT DATA                          as DataProc",
                                  "   , CUPOM                         as NroCupom",
                                  "   , NUMERO_LOJA                   as CodLoja",
                                  " , PDV                           as PDV",
                                  " , 0                             as CUPOM_CANCELADO",
                                  "   , TIPO_OPERACAO",
                                  "   , (CASE",
                                  "    when TIPO_OPERACAO = 'REFORCO' then",
                                  "          21",
                                  "        when TIPO_OPERACAO = 'SANGRIA' then",
                                  "          16",
                                  "       end)                        as NUM_FUNCAO",
                                  "   , 0                             as NUM_CPF_NFX",
                                  ", LV",
                                  "FROM   cupom_nao_fiscal",
                                  "WHERE  LV = 0",
                                  "AND    TIPO_OPERACAO <> 'CAIXA'",
                                  "order",
                                  "  by Date_Format(DataProc,'%d/%m/%Y')",
                                  "   , CodLoja",
                                  "   , Pdv",
                                  "   , Nrocupom  LIMIT 100"};

// Both sides of the date condition are reduced to day/month/year text, so the time in :DataProc
// has no effect. The coupon number alone does not identify a row; register, day and store are
// needed too. The table is written CUPOM here and cupom in the inserts, so the server has to
// resolve both spellings to the same table.
const QStringList kFlagUpdate = {"UPDATE CUPOM",
                                 "SET",
                                 "LV = :LV",
                                 "WHERE",
                                 "CUPOM =:NroCupom",
                                 "AND",
                                 "PDV      =:Pdv",
                                 "AND",
                                 " Date_Format(DATA,'%d/%m/%Y')   =Date_Format(:DataProc,'%d/%m/%Y') ",
                                 "AND",
                                 "NUMERO_LOJA =:CodLoja"};

// The inner select shapes the sale lines of one coupon; the outer one groups by all its columns
// without any aggregate, which works like DISTINCT. Lines that differ in one column, even by a
// second in TIM_HORA, stay apart. The sale's own VAL_ICMS leaves as VAL_ICMS_VENDA, while the name
// VAL_ICMS is given to the value looked up in TRIBUTACAO. That lookup runs only when the sale's
// value is above 0; otherwise, or when no taxation row matches, the result is 0.
const QStringList kItems = {" SELECT  DataProc",
                            "   , CodLoja",
                            "   , NroCupom",
                            "   , Pdv",
                            "   , COD_EAN",
                            "   , COD_VENDEDOR",
                            "   , NUM_PEDIDO",
                            "   , NUM_SEQ_ITEM",
                            "   , QTD_TOTAL_PRODUTO",
                            "   , VAL_BC_ICMS",
                            "   , VAL_ICMS_VENDA",
                            "   , VAL_ICMS",
                            "   , VAL_TOTAL_PRODUTO",
                            "   , VAL_VENDA_PDV",
                            "   , VAL_ACRESCIMO",
                            "   , VAL_DESCONTO",
                            "   , TIM_HORA",
                            "   , DES_HORA",
                            "   , COD_TRIBUTACAO",
                            " FROM(",
                            " SELECT Date_Format(DATA,'%d/%m/%Y')  as DataProc",
                            "      , NUMERO_LOJA         as CodLoja",
                            "      , CUPOM               as NroCupom",
                            "      , PDV                 as Pdv",
                            "      , COD_EAN",
                            "      , COD_VENDEDOR",
                            "      , NUM_PEDIDO",
                            "      , NUM_SEQ_ITEM",
                            "      , QTD_TOTAL_PRODUTO",
                            "      , VAL_BC_ICMS",
                            ", VAL_ICMS as VAL_ICMS_VENDA",
                            "  , Coalesce((case",
                            "        when VAL_ICMS > 0.00 then",
                            "\t(",
                            "        SELECT VAL_ICMS",
                            "     FROM   TRIBUTACAO",
                            "     WHERE   PK_TRIBUTACAO = VENDA.COD_TRIBUTACAO",
                            "     )",
                            "     else",
                            "       0.00",
                            "    end",
                            "),0) as VAL_ICMS",
                            "      , VAL_TOTAL_PRODUTO",
                            "      , VAL_VENDA_PDV",
                            "      , VAL_ACRESCIMO",
                            "      , VAL_DESCONTO",
                            "      , Date_Format(DATA,'%T') as TIM_HORA",
                            "      , Date_Format(DATA,'%H%i') as DES_HORA",
                            "      , COD_TRIBUTACAO",
                            " FROM   venda",
                            " WHERE    Date_Format(DATA,'%d/%m/%Y')  =  Date_Format(:pDATA,'%d/%m/%Y')",
                            " AND    NUMERO_LOJA =:pLOJA",
                            " and    CUPOM       =:pCUPOM",
                            " and    PDV         =:pPDV",
                            " ) AS TB",
                            "   GROUP BY      DataProc",
                            "  , CodLoja",
                            "  , NroCupom",
                            "  , Pdv",
                            "  , COD_EAN",
                            "  , COD_VENDEDOR",
                            "  , NUM_PEDIDO",
                            "  , NUM_SEQ_ITEM",
                            "  , QTD_TOTAL_PRODUTO",
                            "  , VAL_BC_ICMS",
                            "  , VAL_ICMS_VENDA",
                            "  , VAL_ICMS",
                            "  , VAL_TOTAL_PRODUTO",
                            "  , VAL_VENDA_PDV",
                            "  , VAL_ACRESCIMO",
                            "  , VAL_DESCONTO",
                            "  , TIM_HORA",
                            "  , DES_HORA",
                            "  , COD_TRIBUTACAO",
                            "  ORDER BY NUM_SEQ_ITEM"};

// Strips dots, slashes and hyphens from the cgc, leaves out store 100 and sorts by the first
// column, the store number.
const QStringList kAnalysisStoreList = {"select pf_loja.nroloja as COD_LOJA,",
                                        "replace(replace(replace(pf_loja.cgc,'.',''),'/',''),'-','') as NUM_CGC,",
                                        "pf_loja.razao as DES_LOJA,",
                                        "pf_loja.nome_fantasia as DES_FANTASIA",
                                        "from controle.pf_loja",
                                        "where pf_loja.nroloja <> 100",
                                        "order by 1"};

// Gives a date as yyyy-MM-dd, counted from today on the machine running the test. The pending list
// compares with the server's CURRENT_DATE, so both clocks must be on the same day for the seeded
// coupons to fall on the expected side.
QString day(int offset) {
    return QDate::currentDate().addDays(offset).toString(Qt::ISODate);
}

} // namespace

// Runs a statement without parameters. On failure it logs the statement with the server's message
// and returns false, so the QVERIFY around the call stops the test with the cause already in the
// log.
bool TestPosContract::exec(const QString& sql) {
    QSqlQuery query(m_db);
    if (query.exec(sql))
        return true;
    qWarning("%s\n%s", qPrintable(sql), qPrintable(query.lastError().text()));
    return false;
}

// A failure here keeps Qt Test from running any of the test functions. An empty database name or a
// connection that is not open counts as failure, and the text in error is what gets reported.
void TestPosContract::initTestCase() {
    QString error;
    const QString database = TestSupport::freshPosDatabase(&error);
    if (database.isEmpty())
        QFAIL(qPrintable(error));
    m_db = TestSupport::openMariaDb(kConnection, database, &error);
    if (!m_db.isOpen())
        QFAIL(qPrintable(error));

    // Coupons seeded for today may carry an hour that has not come yet, for example 10:15 in a run
    // at 08:00. They are still listed, because the query compares days only.
    const QString yesterday = day(-1);
    const QString today = day(0);
    // Coupons 1 to 4: empty flag, 0, already read, dated tomorrow (a PDV with its clock ahead).
    QVERIFY(exec(QStringLiteral("INSERT INTO cupom (DATA, NUMERO_LOJA, PDV, CUPOM, TIPO_OPERACAO, LV) VALUES "
                                "('%1 10:15:00', 1, 1, 1, 'VENDA', NULL),"
                                "('%1 10:20:00', 1, 1, 2, 'VENDA', 0),"
                                "('%1 10:25:00', 1, 1, 3, 'VENDA', 1),"
                                "('%2 08:00:00', 1, 1, 4, 'VENDA', 0)")
                     .arg(today, day(1))));
    // LV is left out on purpose of this insert's column list, so the flag takes the table's
    // default; the Coalesce in the query treats NULL and 0 alike.
    QVERIFY(exec(QStringLiteral("INSERT INTO cupom (DATA, NUMERO_LOJA, PDV, CUPOM, CUPOM_CANCELADO, TIPO_OPERACAO, "
                                "NUM_CPF_NFX) VALUES ('%1 11:00:00', 1, 1, 5, 2, 'CANCELAMENTO', '12345678909')")
                     .arg(today)));
    // A register session opened (coupon 10) and closed (coupon 20), both pending; another one whose
    // opening was read and that is still open; a withdrawal and a reinforcement.
    QVERIFY(exec(QStringLiteral("INSERT INTO cupom_nao_fiscal (TIPO_OPERACAO, DATA, NUMERO_LOJA, PDV, CUPOM, "
                                "CUPOM_FECHAMENTO, DATA_FECHAMENTO, LV, LV_FECHAMENTO, VALOR_MOV) VALUES "
                                "('CAIXA', '%1 07:00:00', 1, 2, 10, 20, '%1 22:00:00', 0, 0, 100.00),"
                                "('CAIXA', '%1 07:05:00', 1, 3, 11, NULL, NULL, 1, 0, 100.00),"
                                "('SANGRIA', '%1 15:00:00', 1, 2, 12, NULL, NULL, 0, 0, 50.00),"
                                "('REFORCO', '%1 16:00:00', 1, 2, 13, NULL, NULL, 0, 0, 20.00)")
                     .arg(yesterday)));
}

// The order matters: Qt warns that a connection is still in use if it is removed while a
// QSqlDatabase copy refers to it, so m_db is replaced by an empty object first.
void TestPosContract::cleanupTestCase() {
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(kConnection);
}

// Store 7 is inserted before store 3 and must come back first, which shows that the list follows
// PK_LOJA and not the store number. The accented names check that text survives the trip to the
// server and back. The final check needs the table to hold no other rows, so further stores
// inserted earlier would break it.
void TestPosContract::storeList() {
    QVERIFY(exec("INSERT INTO integracao.lojas_ativas (NUMERO_LOJA, CNPJ, RAZAO_SOCIAL, NOME_FANTASIA) VALUES "
                 "(7, '12.345.678/0001-95', 'Mercado Sete Ltda', 'Sete'),"
                 "(3, '98.765.432/0001-10', 'Mercado Três Ltda', 'Três')"));
    QSqlQuery query(m_db);
    QVERIFY2(query.exec(joined(kStoreList)), qPrintable(query.lastError().text()));
    QVERIFY(query.next());
    QCOMPARE(query.value("COD_LOJA").toInt(), 7);
    QCOMPARE(query.value("NUM_CGC").toString(), QStringLiteral("12.345.678/0001-95"));
    QVERIFY(query.next());
    QCOMPARE(query.value("COD_LOJA").toInt(), 3);
    QCOMPARE(query.value("DES_LOJA").toString(), QStringLiteral("Mercado Três Ltda"));
    QCOMPARE(query.value("DES_FANTASIA").toString(), QStringLiteral("Três"));
    QVERIFY(!query.next());
}

// Runs the pending list and indexes it by type and coupon, for example "ABERTURA/10" and
// "FECHAMENTO/20" for the two results of one register session. Store, register and order are not
// part of the key, so seeded rows need a distinct pair of type and coupon. A failed query gives an
// empty hash.
QHash<QString, TestPosContract::Pending> TestPosContract::readPendingList() {
    QHash<QString, Pending> rows;
    QSqlQuery query(m_db);
    if (!query.exec(joined(kPendingList))) {
        qWarning("%s", qPrintable(query.lastError().text()));
        return rows;
    }
    while (query.next()) {
        const QString key =
            query.value("TIPO_OPERACAO").toString() + QLatin1Char('/') + query.value("NroCupom").toString();
        // The first access creates the entry with count 0, so a row listed twice ends with count 2
        // and fails the expected 1.
        Pending& row = rows[key];
        // NULL becomes -1, since toInt would turn it into 0 and hide that the CASE matched no
        // type.
        row.numFuncao = query.value("NUM_FUNCAO").isNull() ? -1 : query.value("NUM_FUNCAO").toInt();
        ++row.count;
    }
    return rows;
}

// Qt Test pairs this with pendingList by the _data suffix. Keys name the type as the query reports
// it, so the CAIXA rows appear as ABERTURA or FECHAMENTO. Where count is 0 the numFuncao value is
// only a filler and is not compared.
void TestPosContract::pendingList_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("numFuncao");

    QTest::newRow("empty flag is pending") << "VENDA/1" << 1 << 3;
    QTest::newRow("flag 0 is pending") << "VENDA/2" << 1 << 3;
    QTest::newRow("flag 1 is read") << "VENDA/3" << 0 << 0;
    QTest::newRow("dated tomorrow waits") << "VENDA/4" << 0 << 0;
    QTest::newRow("cancellation") << "CANCELAMENTO/5" << 1 << 3;
    QTest::newRow("register opening") << "ABERTURA/10" << 1 << 23;
    QTest::newRow("register closing") << "FECHAMENTO/20" << 1 << 24;
    // Coupon 11 has LV 1, which removes its opening. Its LV_FECHAMENTO is 0, but the closing stays
    // out too, because its CUPOM_FECHAMENTO is NULL and counts as 0.
    QTest::newRow("opening already read") << "ABERTURA/11" << 0 << 0;
    QTest::newRow("withdrawal") << "SANGRIA/12" << 1 << 16;
    QTest::newRow("reinforcement") << "REFORCO/13" << 1 << 21;
}

void TestPosContract::pendingList() {
    QFETCH(QString, key);
    QFETCH(int, count);
    QFETCH(int, numFuncao);

    const auto rows = readPendingList();
    // Without this check the cases that expect count 0 would pass when the query fails, as an
    // empty hash also gives 0 for their keys.
    QVERIFY2(!rows.isEmpty(), "the pending list did not run");
    QCOMPARE(rows.value(key).count, count);
    if (count > 0)
        QCOMPARE(rows.value(key).numFuncao, numFuncao);
}

// Two coupons share number, store and register and differ only in the day, so the date condition
// alone decides which one is flagged.
void TestPosContract::flagUpdateMatchesTheDayNotTheTime() {
    QVERIFY(exec(QStringLiteral("INSERT INTO cupom (DATA, NUMERO_LOJA, PDV, CUPOM, TIPO_OPERACAO, LV) VALUES "
                                "('2020-02-10 10:15:00', 2, 4, 900, 'VENDA', NULL),"
                                "('2020-02-11 10:15:00', 2, 4, 900, 'VENDA', NULL)")));
    QSqlQuery update(m_db);
    QVERIFY(update.prepare(joined(kFlagUpdate)));
    update.bindValue(":LV", 1);
    update.bindValue(":NroCupom", 900);
    update.bindValue(":Pdv", 4);
    // Midnight is bound while the stored row says 10:15; a direct comparison of the two values
    // would match nothing.
    update.bindValue(":DataProc", QDateTime(QDate(2020, 2, 10), QTime(0, 0)));
    update.bindValue(":CodLoja", 2);
    QVERIFY2(update.exec(), qPrintable(update.lastError().text()));
    // One row means that the coupon of 10 February matched and that of 11 February did not.
    QCOMPARE(update.numRowsAffected(), 1);

    QSqlQuery check(m_db);
    QVERIFY(check.exec("SELECT DATE(DATA), LV FROM cupom WHERE CUPOM = 900 ORDER BY DATA"));
    QVERIFY(check.next());
    QCOMPARE(check.value(1).toInt(), 1);
    QVERIFY(check.next());
    // Checked with isNull because toInt gives 0 for NULL as well and could not show that the flag
    // was left untouched.
    QVERIFY(check.value(1).isNull());
}

// Three sale rows go in and two must come out. The taxation key 7 is set explicitly because the
// sale rows refer to it in COD_TRIBUTACAO.
void TestPosContract::itemReaderMergesDuplicatesAndReadsTheRate() {
    QVERIFY(exec("INSERT INTO tributacao (PK_TRIBUTACAO, DESCRICAO, VAL_ICMS) VALUES (7, 'T18', 18.00)"));
    // Line 1 was written twice by the till; line 2 carries no ICMS although its taxation has a rate.
    QVERIFY(exec("INSERT INTO venda (DATA, NUMERO_LOJA, PDV, CUPOM, NUM_SEQ_ITEM, COD_EAN, QTD_TOTAL_PRODUTO, "
                 "VAL_ICMS, VAL_TOTAL_PRODUTO, VAL_VENDA_PDV, COD_TRIBUTACAO) VALUES "
                 "('2021-05-03 09:41:07', 1, 1, 77, 1, '7891000100103', 2.000, 1.80, 10.00, 5.000, 7),"
                 "('2021-05-03 09:41:07', 1, 1, 77, 1, '7891000100103', 2.000, 1.80, 10.00, 5.000, 7),"
                 "('2021-05-03 09:41:09', 1, 1, 77, 2, '7891000100110', 1.000, 0.00, 3.50, 3.500, 7)"));
    QSqlQuery query(m_db);
    QVERIFY(query.prepare(joined(kItems)));
    query.bindValue(":pDATA", QDateTime(QDate(2021, 5, 3), QTime(0, 0)));
    query.bindValue(":pLOJA", 1);
    query.bindValue(":pCUPOM", 77);
    query.bindValue(":pPDV", 1);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));

    QVERIFY(query.next());
    QCOMPARE(query.value("NUM_SEQ_ITEM").toInt(), 1);
    QCOMPARE(query.value("DataProc").toString(), QStringLiteral("03/05/2021"));
    // The two values must not be swapped: 1.80 is the amount stored with the sale, 18 percent of
    // 10.00, and 18.00 is the rate read from tributacao.
    QCOMPARE(query.value("VAL_ICMS_VENDA").toDouble(), 1.80);
    QCOMPARE(query.value("VAL_ICMS").toDouble(), 18.00);
    QCOMPARE(query.value("TIM_HORA").toString(), QStringLiteral("09:41:07"));
    QCOMPARE(query.value("DES_HORA").toString(), QStringLiteral("0941"));
    QVERIFY(query.next());
    QCOMPARE(query.value("NUM_SEQ_ITEM").toInt(), 2);
    // The sale's VAL_ICMS is 0.00, so the CASE takes its ELSE branch and the rate of 18.00 is not
    // looked up.
    QCOMPARE(query.value("VAL_ICMS").toDouble(), 0.0);
    QVERIFY(!query.next());
}

// The rows are inserted as 100, 2, 1 so that both the filter and the sort have an effect: 100 must
// vanish and 1 must precede 2.
void TestPosContract::analysisStoreList() {
    QVERIFY(exec("INSERT INTO controle.pf_loja (nroloja, cgc, razao, nome_fantasia) VALUES "
                 "(100, '00.000.000/0001-00', 'Escritório Central', 'Central'),"
                 "(2, '12.345.678/0002-76', 'Mercado Dois Ltda', 'Dois'),"
                 "(1, '12.345.678/0001-95', 'Mercado Um Ltda', 'Um')"));
    QSqlQuery query(m_db);
    QVERIFY2(query.exec(joined(kAnalysisStoreList)), qPrintable(query.lastError().text()));
    QStringList rows;
    while (query.next())
        rows << query.value("COD_LOJA").toString() + QLatin1Char('=') + query.value("NUM_CGC").toString();
    // Comparing the whole list checks order, number of rows and stripped digits at once;
    // 12.345.678/0001-95 becomes 12345678000195.
    QCOMPARE(rows, (QStringList{"1=12345678000195", "2=12345678000276"}));
}

// Creates a QCoreApplication, so the test runs without a display. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPosContract)
#include "TestPosContract.moc"
