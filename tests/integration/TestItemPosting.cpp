// Item posting against a real point of sale (MariaDB) and a real ERP (Firebird): the columns written,
// exact amounts, the taxation lookups, posting again, refused items, a real lock conflict and the failures
// that stop a pass.

#include "SyncRig.h"

#include "posting/ItemPosting.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// Day, month, hour and minute all differ, so a swapped part shows in the posted columns: month
// "032020", hour "1030", time 10:30:15. abreCupom() repeats this moment as text for the coupon;
// the two must be changed together.
const QDateTime kVenda(QDate(2020, 3, 5), QTime(10, 30, 15));
constexpr int kLoja = 3;
// Registered in init() with TIPO_PDV 0, a point that sells; PDV 2 is registered there with 1 and
// posts no items.
constexpr int kPdv = 1;
constexpr int kCupom = 1234;
// A product the ERP knows, with a stock row its sale updates.
const QString kEanEstoque = QStringLiteral("7891000055502");

// One sold item as the point of sale stores it. The defaults are one unit at 10.00 under taxation
// 1 with no ICMS, so a test sets only what it is about. The fields are variants so that a null can
// be bound, and amounts are decimal text so that no binary rounding happens before the database
// sees them.
struct Venda {
    int seq = 1;
    QVariant ean = QStringLiteral("7891000100103");
    QVariant trib = 1;
    QVariant qtd = QStringLiteral("1.000");
    QVariant total = QStringLiteral("10.00");
    QVariant acrescimo = QStringLiteral("0.00");
    QVariant desconto = QStringLiteral("0.00");
    QVariant vendaPdv = QStringLiteral("10.000");
    QVariant icmsValor = QStringLiteral("0.00");
};

} // namespace

// Needed for the column of type Venda in postsOneItem_data(); placed outside the anonymous
// namespace because the macro does not work inside one.
Q_DECLARE_METATYPE(Venda)

class TestItemPosting : public QObject {
    Q_OBJECT

private:
    // First member, since the references below are bound to its parts when the class is built.
    SyncRig m_rig;
    QString& m_posDb = m_rig.posDb;
    QString& m_erpFile = m_rig.erpFile;
    RecordingSyncView& m_view = m_rig.view;
    std::unique_ptr<SyncContext>& m_ctx = m_rig.ctx;
    // Works on the rig's context, so it is made anew in abreCupom() once the rig is connected and
    // dropped in cleanup() before the rig closes.
    std::unique_ptr<ItemPosting> m_posting;

    // The fixture's own connection to the point of sale, opened in initTestCase(); test data is
    // written through it and not through the integrator's connection.
    QSqlDatabase pos() const { return QSqlDatabase::database(QStringLiteral("pos_fixture")); }

    // A failure marks the test as failed but returns only from this helper; the caller continues.
    void posExec(const QString& sql) {
        QSqlQuery q(pos());
        if (!q.exec(sql))
            QFAIL(qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
    }

    // Statements run on a connection of their own, committed before the integrator's connection opens.
    void erpExec(const QStringList& statements) {
        QString error;
        QVERIFY2(m_rig.preencheErp(statements, &error), qPrintable(error));
    }

    // Store, PDV, coupon and date tie the item to the coupon that abreCupom() creates with the
    // same values, so a test using another PDV must pass it to both calls.
    void insereVenda(const Venda& v, int pdv = kPdv) {
        QSqlQuery q(pos());
        QVERIFY(q.prepare(QStringLiteral(
            "INSERT INTO venda (DATA, NUMERO_LOJA, PDV, CUPOM, NUM_SEQ_ITEM, COD_EAN, COD_VENDEDOR, NUM_PEDIDO, "
            "QTD_TOTAL_PRODUTO, VAL_BC_ICMS, VAL_ICMS, VAL_TOTAL_PRODUTO, VAL_VENDA_PDV, VAL_ACRESCIMO, "
            "VAL_DESCONTO, COD_TRIBUTACAO) VALUES (?, ?, ?, ?, ?, ?, NULL, NULL, ?, 0, ?, ?, ?, ?, ?, ?)")));
        // Thirteen values for thirteen question marks, in the order of the columns above: the ICMS
        // amount comes before the total. Seller, order number and ICMS base are written as
        // constants in the statement and must not be added here.
        for (const QVariant& value : QVariantList{kVenda, kLoja, pdv, kCupom, v.seq, v.ean, v.qtd, v.icmsValor, v.total,
                                                  v.vendaPdv, v.acrescimo, v.desconto, v.trib})
            q.addBindValue(value);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // Connects the integrator to both databases and opens the reader on the coupon.
    void abreCupom(int pdv = kPdv) {
        // Called after the items and any extra ERP data are in place, since it connects the
        // integrator and opens the reader on what is there.
        posExec(QStringLiteral("INSERT INTO cupom (DATA, NUMERO_LOJA, PDV, CUPOM, CUPOM_CANCELADO, TIPO_OPERACAO, LV) "
                               "VALUES ('2020-03-05 10:30:15', %1, %2, %3, 0, 'VENDA', 0)")
                    .arg(kLoja)
                    .arg(pdv)
                    .arg(kCupom));
        QString error;
        QVERIFY2(m_rig.conecta(&error), qPrintable(error));
        m_posting = std::make_unique<ItemPosting>(m_ctx.get());
        QString erro;
        QVERIFY2(m_ctx->reader.abreCliCupom(*m_ctx, &erro), qPrintable(erro));
        // Makes sure the reader stands on this test's coupon before anything is posted.
        QCOMPARE(m_ctx->reader.nroCupom(), kCupom);
    }

    DbConnection& erp() { return m_rig.erp(); }

    // The first column of the first row, or an invalid variant when there is none. An invalid
    // variant converts to 0 or an empty text, so the warning in the log is what shows that the
    // query failed.
    QVariant um(const QString& sql) {
        QSqlQuery q = erp().newQuery();
        if (!q.exec(sql) || !q.next()) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return {};
        }
        return q.value(0);
    }

    // The item numbers present in the ERP, sorted, so one comparison shows both which items were
    // posted and that none is there twice.
    QList<int> sequenciasPostadas() {
        QList<int> seqs;
        QSqlQuery q = erp().newQuery();
        if (!q.exec(QStringLiteral("SELECT NUM_SEQ_ITEM FROM TAB_PRODUTO_PDV ORDER BY NUM_SEQ_ITEM")))
            qWarning("%s", qPrintable(q.lastError().text()));
        while (q.next())
            seqs << q.value(0).toInt();
        return seqs;
    }

    using Ocorrencia = SyncRig::Ocorrencia;
    QList<Ocorrencia> ocorrencias() { return m_rig.ocorrencias(); }

    // The columns of one posted item, numbers as the ERP's own decimal text.
    QVariantMap linha(int seq) {
        // The server turns the amounts into text, so the comparison covers each digit and the
        // number of decimals: "3.166667" has to match as written, without passing through a
        // double.
        QSqlQuery q = erp().newQuery();
        const QString sql = QStringLiteral(
            "SELECT COD_EAN, DES_SITUACAO_TRIB, CAST(VAL_ICMS AS VARCHAR(20)), CAST(VAL_BC_ICMS AS VARCHAR(20)), "
            "COD_TRIBUTACAO, CAST(VAL_TOTAL_PRODUTO AS VARCHAR(20)), CAST(VAL_PRECO_VENDA AS VARCHAR(30)), "
            "CAST(QTD_TOTAL_PRODUTO AS VARCHAR(20)), CAST(VAL_DEB_ICMS_FISC AS VARCHAR(20)), FLG_ONLINE, DTA_MENSAL, "
            "DTA_SAIDA, NUM_IDENT, NUM_CUPOM_FISCAL, COD_LOJA, NUM_PDV, DES_HORA, TIM_HORA, "
            "CAST(VAL_ACRESCIMO AS VARCHAR(20)), CAST(VAL_DESCONTO AS VARCHAR(20)), "
            "CAST(VAL_VENDA_PDV AS VARCHAR(20)), COD_VENDEDOR, NUM_PEDIDO, TIPO_IND, TIPO_IND_3_11, TIPO_SAIDA "
            "FROM TAB_PRODUTO_PDV WHERE NUM_SEQ_ITEM = %1");
        QVariantMap m;
        // An item that was not posted gives an empty map, which postsOneItem() checks before
        // reading single columns.
        if (!q.exec(sql.arg(seq)) || !q.next())
            return m;
        // Paired with the selected columns by position only. A column added to the query needs its
        // name at the same place here, or the names after it get the wrong values.
        const char* nomes[] = {"COD_EAN",           "DES_SITUACAO_TRIB", "VAL_ICMS",        "VAL_BC_ICMS",
                               "COD_TRIBUTACAO",    "VAL_TOTAL_PRODUTO", "VAL_PRECO_VENDA", "QTD_TOTAL_PRODUTO",
                               "VAL_DEB_ICMS_FISC", "FLG_ONLINE",        "DTA_MENSAL",      "DTA_SAIDA",
                               "NUM_IDENT",         "NUM_CUPOM_FISCAL",  "COD_LOJA",        "NUM_PDV",
                               "DES_HORA",          "TIM_HORA",          "VAL_ACRESCIMO",   "VAL_DESCONTO",
                               "VAL_VENDA_PDV",     "COD_VENDEDOR",      "NUM_PEDIDO",      "TIPO_IND",
                               "TIPO_IND_3_11",     "TIPO_SAIDA"};
        for (int i = 0; i < int(std::size(nomes)); ++i)
            m.insert(QString::fromLatin1(nomes[i]), q.value(i));
        return m;
    }

private slots:
    void initTestCase() {
        // Amounts inside occurrence texts follow this locale: lockConflictIsRetried() expects
        // "7,5" with a decimal comma.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        // The point of sale is created once for the whole class and its tables are emptied between
        // tests; the ERP is prepared again for each test in init().
        QVERIFY2(m_rig.novaFrente(&error), qPrintable(error));
        QSqlDatabase db = TestSupport::openMariaDb(QStringLiteral("pos_fixture"), m_posDb, &error);
        QVERIFY2(db.isOpen(), qPrintable(error));
        // Other point-of-sale versions leave these empty; the reader must cope.
        posExec(QStringLiteral("ALTER TABLE venda MODIFY QTD_TOTAL_PRODUTO DECIMAL(15,3) NULL, "
                               "MODIFY VAL_ACRESCIMO DECIMAL(15,2) NULL, MODIFY VAL_DESCONTO DECIMAL(15,2) NULL"));
        // Item rates of the point of sale: 2 and the untaxed codes carry none.
        posExec(QStringLiteral("INSERT INTO tributacao (PK_TRIBUTACAO, DESCRICAO, VAL_ICMS) VALUES "
                               "(1, 'ICMS 18', 18.00), (2, 'ICMS 18 RED', 0.00), (7, 'ICMS 7', 7.00), "
                               "(12, 'ICMS 12', 12.00), (40, 'ISENTO', 0), (41, 'NAO TRIB', 0), (51, 'DIFERIDO', 0), "
                               "(60, 'ST', 0), (99, 'SEM ERP', 18.00)"));
    }

    void init() {
        // Only items and coupons are cleared. The taxation rates entered in initTestCase() stay,
        // as no test changes them.
        posExec(QStringLiteral("DELETE FROM venda"));
        posExec(QStringLiteral("DELETE FROM cupom"));
        QString error;
        // The inserts below use fixed keys, and some tests add triggers or constraints that they
        // do not drop, so each test depends on getting an ERP without the leftovers of the one
        // before.
        QVERIFY2(m_rig.preparaErp(&error), qPrintable(error));
        // ERP taxations: 7 has no daily-summary base, so only the second lookup finds it.
        erpExec({QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, FLG_DESATIVADA) VALUES (3, 'LOJA', 'N')"),
                 QStringLiteral("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA) VALUES (3)"),
                 QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, TIPO_PDV) VALUES (3, 1, 0)"),
                 QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, TIPO_PDV) VALUES (3, 2, 1)"),
                 QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, TIPO_TRIBUTACAO, VAL_ICMS, "
                                "VAL_REDUCAO_BASE_CALCULO, COD_BC_MR) VALUES (1, 0, 18, 0, '2')"),
                 QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, TIPO_TRIBUTACAO, VAL_ICMS, "
                                "VAL_REDUCAO_BASE_CALCULO, COD_BC_MR) VALUES (2, 0, 18, 33.33, '3')"),
                 QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, TIPO_TRIBUTACAO, VAL_ICMS, "
                                "VAL_REDUCAO_BASE_CALCULO, COD_BC_MR) VALUES (7, 0, 7, 0, NULL)"),
                 QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, TIPO_TRIBUTACAO, VAL_ICMS, "
                                "VAL_REDUCAO_BASE_CALCULO, COD_BC_MR) VALUES (12, 0, 12, 0, '1')"),
                 QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, TIPO_TRIBUTACAO, COD_BC_MR) VALUES "
                                "(40, 1, '7')"),
                 QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, TIPO_TRIBUTACAO, COD_BC_MR) VALUES "
                                "(60, 3, '8')"),
                 QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, TIPO_TRIBUTACAO, COD_BC_MR) VALUES "
                                "(41, 6, '9')"),
                 QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, TIPO_TRIBUTACAO, COD_BC_MR) VALUES "
                                "(51, 8, '9')"),
                 QStringLiteral("INSERT INTO TAB_PRODUTO (COD_PRODUTO, COD_EAN, DES_PRODUTO) VALUES "
                                "(10, '%1', 'ARROZ')")
                     .arg(kEanEstoque),
                 QStringLiteral("INSERT INTO TAB_ESTOQUE (COD_LOJA, COD_PRODUTO, QTD_ESTOQUE) VALUES (3, 10, 100)")});
        // Tests compare the whole list of notices or its last entry, so nothing from the
        // preparation may remain in it.
        m_view.informacoes.clear();
    }

    void cleanup() {
        // The posting object goes first because it works on the context and connections that the
        // rig then closes.
        m_posting.reset();
        m_rig.fecha();
    }

    void postsOneItem_data() {
        // Apart from the ERP's taxation code, the expected values are texts, compared with what
        // linha() reads as the ERP's own decimal text.
        QTest::addColumn<Venda>("venda");
        QTest::addColumn<QString>("ean");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("aliquota");
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("codTributacao");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("preco");
        QTest::addColumn<QString>("debito");

        const QString ean = QStringLiteral("7891000100103");
        Venda v;
        // Total 10.00 plus 0.50 surcharge minus 1.00 discount gives 9.50 as total and base;
        // divided by 3 units that is 3.166667, and 18 percent of 9.50 is 1.7100.
        v.qtd = QStringLiteral("3.000");
        v.acrescimo = QStringLiteral("0.50");
        v.desconto = QStringLiteral("1.00");
        v.icmsValor = QStringLiteral("1.71");
        QTest::newRow("taxed at the item's rate") << v << ean << "T"
                                                  << "18.00"
                                                  << "9.50" << 1 << "9.50"
                                                  << "3.166667"
                                                  << "1.7100";
        v = Venda();
        // The point of sale has rate 0 for this code, so the rate comes from the ERP: 18 reduced
        // by 33.33 percent is 12.0006, posted as 12.00. The tax is taken on the rounded rate,
        // giving 1.2000; the unrounded one would give 1.2001.
        v.trib = 2;
        v.icmsValor = QStringLiteral("1.20");
        QTest::newRow("rate after base reduction") << v << ean << "T"
                                                   << "12.00"
                                                   << "10.00" << 2 << "10.00"
                                                   << "10.000000"
                                                   << "1.2000";
        v = Venda();
        // The same taxation, but the sale carries no ICMS amount: the rate drops to 0.00 while
        // letter and base stay as for a taxed item.
        v.trib = 2;
        QTest::newRow("no ICMS on the sale") << v << ean << "T"
                                             << "0.00"
                                             << "10.00" << 2 << "10.00"
                                             << "10.000000"
                                             << "0.0000";
        // The letter follows the ERP's type for the code: 1 gives I, 3 gives F, 6 and 8 give N.
        // The sale claims 1.80 of ICMS on purpose, to show that rate, base and tax are still zero
        // for these.
        for (const auto& [codigo, letra] : {std::pair{40, "I"}, {60, "F"}, {41, "N"}, {51, "N"}}) {
            v = Venda();
            v.trib = codigo;
            v.icmsValor = QStringLiteral("1.80");
            QTest::addRow("taxation %d posts %s", codigo, letra) << v << ean << letra << "0.00"
                                                                 << "0.00" << codigo << "10.00"
                                                                 << "10.000000"
                                                                 << "0.0000";
        }
        v = Venda();
        // The code is the number 7 at the point of sale and is looked up as two digits. Seven
        // percent of 10.00 is the 0.7000 expected.
        v.trib = 7;
        v.icmsValor = QStringLiteral("0.70");
        QTest::newRow("code 7 found as 07") << v << ean << "T"
                                            << "7.00"
                                            << "10.00" << 7 << "10.00"
                                            << "10.000000"
                                            << "0.7000";
        v = Venda();
        // Code 99 exists at the point of sale but not in the ERP: the item is posted all the same,
        // as taxed and with taxation code 0. Without ICMS on the sale the rate is 0.00.
        v.trib = 99;
        QTest::newRow("taxation unknown to the ERP") << v << ean << "T"
                                                     << "0.00"
                                                     << "10.00" << 0 << "10.00"
                                                     << "10.000000"
                                                     << "0.0000";
        // With an ICMS amount present, the 18.00 the point of sale has for code 99 is used, and
        // the tax is 1.8000.
        v.icmsValor = QStringLiteral("1.80");
        QTest::newRow("unknown taxation, item's own rate") << v << ean << "T"
                                                           << "18.00"
                                                           << "10.00" << 0 << "10.00"
                                                           << "10.000000"
                                                           << "1.8000";
        v = Venda();
        // Seven digits are filled with six zeros on the left to reach thirteen.
        v.ean = QStringLiteral("1234567");
        QTest::newRow("short bar code padded") << v << "0000001234567"
                                               << "T"
                                               << "0.00"
                                               << "10.00" << 1 << "10.00"
                                               << "10.000000"
                                               << "0.0000";
        v.ean = QStringLiteral(" 7891000100103 ");
        QTest::newRow("bar code trimmed") << v << ean << "T"
                                          << "0.00"
                                          << "10.00" << 1 << "10.00"
                                          << "10.000000"
                                          << "0.0000";
        v = Venda();
        // Quantity and total are both negative, so the unit price is positive: -5.00 divided by -2
        // is 2.5. Total and base keep their sign.
        v.qtd = QStringLiteral("-2.000");
        v.total = QStringLiteral("-5.00");
        v.vendaPdv = QStringLiteral("-5.000");
        QTest::newRow("negative quantity") << v << ean << "T"
                                           << "0.00"
                                           << "-5.00" << 1 << "-5.00"
                                           << "2.500000"
                                           << "0.0000";
        v = Venda();
        // Typed nulls: the bar code becomes thirteen zeros, the taxation 0 with letter T, and
        // surcharge and discount count as zero, so the total stays 4.00.
        v.ean = QVariant(QMetaType::fromType<QString>());
        v.trib = QVariant(QMetaType::fromType<int>());
        v.acrescimo = QVariant(QMetaType::fromType<QString>());
        v.desconto = QVariant(QMetaType::fromType<QString>());
        v.total = QStringLiteral("4.00");
        QTest::newRow("nulls from the point of sale") << v << "0000000000000"
                                                      << "T"
                                                      << "0.00"
                                                      << "4.00" << 0 << "4.00"
                                                      << "4.000000"
                                                      << "0.0000";
        v = Venda();
        // 1005.05 plus 0.29 minus 1.15 is 1004.19. Divided by 0.333 it is 3015.585585..., rounded
        // up in the sixth decimal to 3015.585586, and 18 percent of it is 180.7542.
        v.total = QStringLiteral("1005.05");
        v.acrescimo = QStringLiteral("0.29");
        v.desconto = QStringLiteral("1.15");
        v.qtd = QStringLiteral("0.333");
        v.icmsValor = QStringLiteral("180.75");
        QTest::newRow("cents that binary floats get wrong") << v << ean << "T"
                                                            << "18.00"
                                                            << "1004.19" << 1 << "1004.19"
                                                            << "3015.585586"
                                                            << "180.7542";
        v = Venda();
        // Twelve characters, so one zero is put in front, and the quotes reach the column as
        // ordinary text.
        v.ean = QStringLiteral("1' OR '1'='1");
        QTest::newRow("quotes in the bar code") << v << "01' OR '1'='1"
                                                << "T"
                                                << "0.00"
                                                << "10.00" << 1 << "10.00"
                                                << "10.000000"
                                                << "0.0000";
    }

    void postsOneItem() {
        QFETCH(Venda, venda);
        QFETCH(QString, ean);
        QFETCH(QString, situacao);
        QFETCH(QString, aliquota);
        QFETCH(QString, base);
        QFETCH(int, codTributacao);
        QFETCH(QString, total);
        QFETCH(QString, preco);
        QFETCH(QString, debito);

        // Item number 4 is the only item of the coupon, so the notice at the end must read
        // 001/001: it counts positions, not item numbers.
        venda.seq = 4;
        insereVenda(venda);
        abreCupom();
        QVERIFY(m_posting->ProcessaItens());
        QCOMPARE(m_posting->lastOutcome(), ItemPosting::Outcome::AllPosted);

        const QVariantMap l = linha(4);
        // Stops here with a clear message; otherwise a missing item would show up as a puzzling
        // difference in the first column.
        QVERIFY2(!l.isEmpty(), "item not posted");
        QCOMPARE(l.value("COD_EAN").toString(), ean);
        QCOMPARE(l.value("DES_SITUACAO_TRIB").toString(), situacao);
        QCOMPARE(l.value("VAL_ICMS").toString(), aliquota);
        QCOMPARE(l.value("VAL_BC_ICMS").toString(), base);
        QCOMPARE(l.value("COD_TRIBUTACAO").toInt(), codTributacao);
        QCOMPARE(l.value("VAL_TOTAL_PRODUTO").toString(), total);
        QCOMPARE(l.value("VAL_PRECO_VENDA").toString(), preco);
        QCOMPARE(l.value("VAL_DEB_ICMS_FISC").toString(), debito);
        QCOMPARE(l.value("FLG_ONLINE").toString(), QStringLiteral("S"));
        QCOMPARE(l.value("DTA_MENSAL").toString(), QStringLiteral("032020"));
        QCOMPARE(l.value("DTA_SAIDA").toDate(), kVenda.date());
        QCOMPARE(l.value("NUM_IDENT").toInt(), kCupom);
        QCOMPARE(l.value("NUM_CUPOM_FISCAL").toInt(), kCupom);
        QCOMPARE(l.value("COD_LOJA").toInt(), kLoja);
        QCOMPARE(l.value("NUM_PDV").toInt(), kPdv);
        QCOMPARE(l.value("DES_HORA").toString(), QStringLiteral("1030"));
        QCOMPARE(l.value("TIM_HORA").toTime(), QTime(10, 30, 15));
        // A null surcharge or discount at the point of sale is expected in the ERP as 0.00, not as
        // null.
        const QString acrescimo = venda.acrescimo.isNull() ? QStringLiteral("0.00") : venda.acrescimo.toString();
        const QString desconto = venda.desconto.isNull() ? QStringLiteral("0.00") : venda.desconto.toString();
        QCOMPARE(l.value("VAL_ACRESCIMO").toString(), acrescimo);
        QCOMPARE(l.value("VAL_DESCONTO").toString(), desconto);
        // The sale has three decimals and the ERP's text two, so the last digit is cut before
        // comparing: "10.000" becomes "10.00".
        QCOMPARE(l.value("VAL_VENDA_PDV").toString(), venda.vendaPdv.toString().chopped(1));
        QCOMPARE(l.value("QTD_TOTAL_PRODUTO").toString(), venda.qtd.toString());
        for (const char* zero : {"COD_VENDEDOR", "NUM_PEDIDO", "TIPO_IND", "TIPO_IND_3_11", "TIPO_SAIDA"})
            QCOMPARE(l.value(QString::fromLatin1(zero)).toInt(), 0);
        QCOMPARE(ocorrencias().size(), 0);
        QCOMPARE(m_view.informacoes.last(), QStringLiteral("001/001. Incluindo itens. Cupom: (1234)"));
    }

    // Several taxations in one coupon, then the same coupon again: nothing is written twice and every
    // skipped item leaves one warning.
    void postingTwiceWritesOnce() {
        int seq = 0;
        // One code with its own rate, one with a reduced base, one exempt and one the ERP does not
        // have, so that values left over from one item would show in the next.
        for (int trib : {1, 2, 40, 99}) {
            Venda v;
            v.seq = ++seq;
            v.trib = trib;
            v.icmsValor = QStringLiteral("1.80");
            insereVenda(v);
        }
        abreCupom();
        QVERIFY(m_posting->ProcessaItens());
        QCOMPARE(sequenciasPostadas(), (QList<int>{1, 2, 3, 4}));
        QStringList letras;
        for (int s = 1; s <= 4; ++s)
            letras << linha(s).value("DES_SITUACAO_TRIB").toString() + linha(s).value("VAL_ICMS").toString();
        // Letter and rate joined. The last item gets 18.00 from the point of sale, because the ERP
        // has no taxation 99.
        QCOMPARE(letras, (QStringList{"T18.00", "T12.00", "I0.00", "T18.00"}));
        QCOMPARE(ocorrencias().size(), 0);
        QCOMPARE(m_view.informacoes,
                 (QStringList{"001/004. Incluindo itens. Cupom: (1234)", "002/004. Incluindo itens. Cupom: (1234)",
                              "003/004. Incluindo itens. Cupom: (1234)", "004/004. Incluindo itens. Cupom: (1234)"}));

        // The reader is still on the same coupon. Items already in the ERP are skipped and the
        // pass still counts as complete, so a coupon read twice does not block the run.
        QVERIFY(m_posting->ProcessaItens());
        QCOMPARE(m_posting->lastOutcome(), ItemPosting::Outcome::AllPosted);
        QCOMPARE(sequenciasPostadas(), (QList<int>{1, 2, 3, 4}));
        const QList<Ocorrencia> avisos = ocorrencias();
        QCOMPARE(avisos.size(), 4);
        for (int i = 0; i < 4; ++i) {
            // Type 1 marks a warning; the failures in the other tests are recorded with type 2.
            QCOMPARE(avisos[i].tipo, 1);
            QCOMPARE(avisos[i].titulo, QStringLiteral("Validação de itens do cupom"));
            QCOMPARE(avisos[i].texto, QStringLiteral("Leitura duplicada desconsiderada."));
            QCOMPARE(avisos[i].excecao,
                     QStringLiteral("Item duplicado na leitura do cupom. Sequencial: %1").arg(i + 1));
            QCOMPARE(avisos[i].loja, kLoja);
            QCOMPARE(avisos[i].pdv, kPdv);
            QCOMPARE(avisos[i].cupom, kCupom);
            QCOMPARE(avisos[i].dia, kVenda.date());
            // The trace text ends at the separator, as a skipped item adds no remark after it.
            QVERIFY(avisos[i].sql.endsWith(QStringLiteral(" - ")));
        }
    }

    // One bad item among five, the second, recorded once. A product the company's rule refuses stops the
    // pass there: only the first item is posted. An item with unusable values is left out and the other
    // four are posted.
    void badItemIsLeftOut_data() {
        // The refused product is recorded as a warning of the store; the unusable quantities are
        // recorded as errors with store 0.
        QTest::addColumn<QString>("defeito");
        QTest::addColumn<QList<int>>("postados");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("loja");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("excecao");
        QTest::addColumn<QString>("sqlFinal");

        QTest::newRow("product the ERP refuses")
            << "produto" << QList<int>{1} << 1 << kLoja << "PRODUTO NÃO CADASTRADO."
            << "ProcessaItens : Incluindo item TAB_PRODUTO_PDV. EAN: 7890000000002 Prod: 7890000000002"
            << "Parametro na Regra da Empresa Marcado Para Não Inserir Produtos como Diversos"
            << " - PRODUTO NÃO INSERIDO COMO DIVERSOS";
        // The unit price is the total divided by the quantity, so a zero cannot be posted. Only
        // this item is lost: 1, 3, 4 and 5 go in.
        QTest::newRow("zero quantity") << "zero" << QList<int>{1, 3, 4, 5} << 2 << 0 << "ProcessaItens"
                                       << "Erro na function ProcessaItens"
                                       << "Erro: Quantidade zero no item 2 do cupom 1234: o preço unitário não pode "
                                          "ser calculado."
                                       << " - ";
        // A null quantity is read as zero and ends in the same refusal with the same text.
        QTest::newRow("empty quantity") << "nula" << QList<int>{1, 3, 4, 5} << 2 << 0 << "ProcessaItens"
                                        << "Erro na function ProcessaItens"
                                        << "Erro: Quantidade zero no item 2 do cupom 1234: o preço unitário não pode "
                                           "ser calculado."
                                        << " - ";
    }

    void badItemIsLeftOut() {
        QFETCH(QString, defeito);
        QFETCH(QList<int>, postados);
        QFETCH(int, tipo);
        QFETCH(int, loja);
        QFETCH(QString, titulo);
        QFETCH(QString, texto);
        QFETCH(QString, excecao);
        QFETCH(QString, sqlFinal);

        QStringList produtos;
        for (int seq = 1; seq <= 5; ++seq) {
            Venda v;
            v.seq = seq;
            v.ean = QStringLiteral("789000000000%1").arg(seq);
            // The other products must exist, because the rule switched on below makes the ERP
            // refuse unknown ones. In the "produto" case only item 2 is left without its product;
            // in the quantity cases all five are registered, so the quantity is the sole defect.
            if (seq != 2 || defeito != QLatin1String("produto"))
                produtos << QStringLiteral("INSERT INTO TAB_PRODUTO (COD_PRODUTO, COD_EAN) VALUES (%1, '%2')")
                                .arg(100 + seq)
                                .arg(v.ean.toString());
            if (seq == 2 && defeito == QLatin1String("zero"))
                v.qtd = QStringLiteral("0.000");
            if (seq == 2 && defeito == QLatin1String("nula"))
                v.qtd = QVariant(QMetaType::fromType<QString>());
            insereVenda(v);
        }
        // Applies to each case, not just the refused product, and has to be written before
        // abreCupom() connects.
        produtos << QStringLiteral("UPDATE TAB_PARAMETRO_EMPRESA SET FLG_INSERE_PROD_DIVERSOS = 'N'");
        erpExec(produtos);
        abreCupom();

        QVERIFY(!m_posting->ProcessaItens());
        // The outcome is the same whether the pass stopped at the refused item or carried on past
        // it; only the list of posted items shows the difference.
        QCOMPARE(m_posting->lastOutcome(), ItemPosting::Outcome::ItemsRefused);
        QCOMPARE(sequenciasPostadas(), postados);
        const QList<Ocorrencia> lista = ocorrencias();
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista[0].tipo, tipo);
        QCOMPARE(lista[0].loja, loja);
        QCOMPARE(lista[0].titulo, titulo);
        QCOMPARE(lista[0].texto, texto);
        QCOMPARE(lista[0].excecao, excecao);
        QVERIFY2(lista[0].sql.endsWith(sqlFinal), qPrintable(lista[0].sql));
    }

    void nothingToPost_data() {
        // The cases give the PDV, the items sold there and how many of them must reach the ERP.
        QTest::addColumn<int>("pdv");
        QTest::addColumn<int>("itens");
        QTest::addColumn<int>("postados");
        QTest::newRow("coupon without items") << kPdv << 0 << 0;
        // PDV 2 is registered with TIPO_PDV 1: its two items are passed over without an
        // occurrence, and the pass counts as successful.
        QTest::newRow("PDV that takes no items") << 2 << 2 << 0;
        // No row of TAB_PDV exists for number 9, and a missing row must not make its sales
        // disappear.
        QTest::newRow("PDV the ERP does not list posts as a selling one") << 9 << 2 << 2;
    }

    void nothingToPost() {
        QFETCH(int, pdv);
        QFETCH(int, itens);
        QFETCH(int, postados);
        for (int seq = 1; seq <= itens; ++seq) {
            Venda v;
            v.seq = seq;
            insereVenda(v, pdv);
        }
        abreCupom(pdv);
        QVERIFY(m_posting->ProcessaItens());
        QCOMPARE(sequenciasPostadas().size(), postados);
        QCOMPARE(ocorrencias().size(), 0);
    }

    // Items the reader could not read are not an empty coupon.
    void unreadItemsAreNoSuccess() {
        insereVenda(Venda());
        abreCupom();
        // Closing the item query after the coupon was opened leaves the posting with nothing to
        // read, although the coupon does have an item. It must report Stopped and not success, or
        // the sale would be taken as posted.
        m_ctx->reader.CliItens.close();
        QVERIFY(!m_posting->ProcessaItens());
        QCOMPARE(m_posting->lastOutcome(), ItemPosting::Outcome::Stopped);
        QCOMPARE(sequenciasPostadas().size(), 0);
    }

    // Codes are bound: a code carrying SQL finds nothing, even where pasting it would have found a row.
    void taxationLookups_data() {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<int>("encontrados");
        QTest::addColumn<int>("codErp");
        QTest::addColumn<QString>("situacao");
        QTest::newRow("two digits") << "12" << 1 << 12 << "T";
        QTest::newRow("padded one digit") << "07" << 1 << 7 << "T";
        QTest::newRow("exempt") << "40" << 1 << 40 << "I";
        QTest::newRow("unknown") << "99" << 0 << 0 << "T";
        // Pasted between quotes this would become a condition that matches code 40; bound, it is
        // one long code that no row has.
        QTest::newRow("quoted OR") << "99' OR COD_TRIBUTACAO = '40" << 0 << 0 << "T";
        QTest::newRow("statement") << "40'; DELETE FROM TAB_TRIBUTACAO; --" << 0 << 0 << "T";
        QTest::newRow("empty") << "" << 0 << 0 << "T";
    }

    void taxationLookups() {
        QFETCH(QString, codigo);
        QFETCH(int, encontrados);
        QFETCH(int, codErp);
        QFETCH(QString, situacao);
        Venda v;
        // A current item is needed for the second half of the test: it has taxation 1, whose rate
        // at the point of sale is 18.00, and a total of 8.00.
        v.icmsValor = QStringLiteral("1.80");
        v.total = QStringLiteral("8.00");
        insereVenda(v);
        abreCupom();

        // Returns how many taxations were found; the data set is only read when there is one.
        QCOMPARE(m_posting->SelecionaTributacao(codigo), encontrados);
        if (encontrados)
            QCOMPARE(m_posting->CDSTributacao.asInteger(QStringLiteral("COD_TRIBUTACAO")), codErp);

        // Starting values that no case expects, so an output left unwritten would be noticed.
        double aliquota = -1, base = -1;
        QString letra = QStringLiteral("?");
        // An unknown code is no failure: it leaves the item taxed. The rate comes from the current
        // item and not from the code given, so even code 12 yields 18.0, and the base is the
        // item's 8.00.
        QVERIFY(m_posting->AtribuiTributacao(codigo, aliquota, base, letra));
        QCOMPARE(letra, situacao);
        QCOMPARE(base, situacao == QLatin1String("T") ? 8.0 : 0.0);
        QCOMPARE(aliquota, situacao == QLatin1String("T") ? 18.0 : 0.0);
        // The eight taxations from init() are still there, so the code carrying a DELETE was not
        // executed.
        QCOMPARE(um(QStringLiteral("SELECT COUNT(*) FROM TAB_TRIBUTACAO")).toInt(), 8);
        QCOMPARE(ocorrencias().size(), 0);
    }

    // A real lock conflict: another connection holds an uncommitted change of the stock row that the
    // third item's sale updates, and commits once that insert waits on it. The insert fails with
    // Firebird's deadlock error, is recorded and tried again at once; nothing is posted twice.
    void lockConflictIsRetried() {
        for (int seq = 1; seq <= 3; ++seq) {
            Venda v;
            v.seq = seq;
            v.total = QStringLiteral("7.50");
            // Only the third item is a product with a stock row, so the first two are posted
            // without meeting the lock.
            if (seq == 3)
                v.ean = kEanEstoque;
            insereVenda(v);
        }
        abreCupom();

        // Signals between the threads: the lock is held or could not be taken, the pass has
        // announced the third item, and the waiting insert has been seen. They are atomic because
        // both threads use them without a mutex.
        std::atomic<bool> bloqueado{false}, terceiroItem{false}, viuInsertParado{false};
        QString erroBloqueio;
        // The connections are opened, used and closed inside this thread, since Qt allows a
        // connection to be used only in the thread that created it.
        QThread* outro = QThread::create([&] {
            {
                QString error;
                QSqlDatabase b = TestSupport::openFirebird(QStringLiteral("bloqueio"), m_erpFile, false, &error);
                // A second connection watches the server, because the first must keep its
                // transaction open to hold the lock.
                QSqlDatabase m = TestSupport::openFirebird(QStringLiteral("monitor"), m_erpFile, false, &error);
                if (b.isOpen() && m.isOpen() && b.transaction()) {
                    QSqlQuery u(b);
                    // One unit is added but not committed; the stock update caused by the third
                    // item's sale has to wait for this row.
                    if (!u.exec(QStringLiteral("UPDATE TAB_ESTOQUE SET QTD_ESTOQUE = QTD_ESTOQUE + 1 "
                                               "WHERE COD_LOJA = 3 AND COD_PRODUTO = 10")))
                        erroBloqueio = u.lastError().text();
                    // Set even if the update failed, or the main thread would wait for ever. The
                    // error text is written before the flag, so the main thread can read it once
                    // it sees the flag.
                    bloqueado = true;
                    while (!terceiroItem)
                        QThread::msleep(5);
                    // Up to 3000 rounds with a pause of 10 ms: the thread gives up after about
                    // half a minute instead of hanging if the insert is not seen.
                    for (int i = 0; i < 3000 && !viuInsertParado; ++i) {
                        // A new transaction each round, because Firebird's monitoring tables keep
                        // showing the same snapshot within one transaction.
                        m.transaction();
                        QSqlQuery w(m);
                        w.exec(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                                              "MON$SQL_TEXT CONTAINING 'INSERT INTO TAB_PRODUTO_PDV'"));
                        viuInsertParado = w.next() && w.value(0).toInt() > 0;
                        // Releases the cursor before the commit that follows.
                        w.finish();
                        m.commit();
                        QThread::msleep(10);
                    }
                    // Ends the wait: the row has now been changed by someone else since the
                    // insert's transaction began, which is what makes that insert fail and not
                    // merely continue.
                    b.commit();
                } else {
                    erroBloqueio = error;
                    bloqueado = true;
                }
                // The database handles go out of scope with the inner block; only then can the
                // connections be removed by name without Qt reporting them as still in use.
                b.close();
                m.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("bloqueio"));
            QSqlDatabase::removeDatabase(QStringLiteral("monitor"));
        });
        outro->start();
        while (!bloqueado)
            QThread::msleep(5);
        QVERIFY2(erroBloqueio.isEmpty(), qPrintable(erroBloqueio));
        // The notice is given before the item is inserted, so the other thread starts watching in
        // time.
        m_view.onInformacoes = [&](const QString& text) {
            if (text.startsWith(QStringLiteral("003/003")))
                terceiroItem = true;
        };

        const bool ok = m_posting->ProcessaItens();
        // Set again in case the pass ended before the third item; the other thread would otherwise
        // stay in its loop and wait() would not return.
        terceiroItem = true;
        outro->wait();
        delete outro;
        // The callback refers to local variables of this test and must not outlive them in the
        // shared view.
        m_view.onInformacoes = nullptr;
        // Without this the test could pass with no conflict having taken place.
        QVERIFY(viuInsertParado);

        QVERIFY(ok);
        QCOMPARE(m_posting->lastOutcome(), ItemPosting::Outcome::AllPosted);
        QCOMPARE(sequenciasPostadas(), (QList<int>{1, 2, 3}));
        // Stock 100, plus 1 from the other connection, minus the 1 sold, is 100.000. A sale
        // counted twice would leave 99, one not counted 101.
        QCOMPARE(um(QStringLiteral("SELECT CAST(QTD_ESTOQUE AS VARCHAR(20)) FROM TAB_ESTOQUE WHERE COD_PRODUTO = 10"))
                     .toString(),
                 QStringLiteral("100.000"));
        const QList<Ocorrencia> lista = ocorrencias();
        // One error for the conflict and one warning announcing the new attempt; the successful
        // second insert adds nothing.
        QCOMPARE(lista.size(), 2);
        const QString item =
            QStringLiteral("REG 3 Incluindo item TAB_PRODUTO_PDV. EAN: %1 Prod: %1, Valor Total: 7,5").arg(kEanEstoque);
        QCOMPARE(lista[0].tipo, 2);
        QCOMPARE(lista[0].titulo, QStringLiteral("Conflito na inclusão de itens."));
        QCOMPARE(lista[0].texto, QStringLiteral("20 - ") + item);
        QVERIFY2(lista[0].excecao.contains(QStringLiteral("deadlock")), qPrintable(lista[0].excecao));
        QVERIFY(lista[0].sql.endsWith(QStringLiteral(" - O item será processado novamente.")));
        QCOMPARE(lista[0].cupom, kCupom);
        QCOMPARE(lista[1].tipo, 1);
        QCOMPARE(lista[1].titulo, QStringLiteral("Nova Tentativa de inserção."));
        QCOMPARE(lista[1].texto, item);
        QCOMPARE(lista[1].excecao, QStringLiteral("O item será processado novamente agora."));
        QVERIFY(lista[1].sql.endsWith(QStringLiteral(" - O item será processado novamente agora.")));
        QCOMPARE(lista[1].loja, kLoja);
    }

    // A refusal that only names a conflict comes back on every attempt: after the last one the pass stops
    // instead of holding the run for ever.
    void conflictThatNeverPassesStops() {
        for (int seq = 1; seq <= 3; ++seq) {
            Venda v;
            v.seq = seq;
            insereVenda(v);
        }
        // The exception is no lock conflict, its text merely contains the word, and the trigger
        // raises it on each insert of item 2, so trying again cannot help.
        erpExec({QStringLiteral("CREATE EXCEPTION EXC_TESTE_CONFLITO 'CONFLITO de agenda no item'"),
                 QStringLiteral("CREATE TRIGGER TESTE_CONFLITO FOR TAB_PRODUTO_PDV BEFORE INSERT POSITION 5 AS "
                                "BEGIN IF (NEW.NUM_SEQ_ITEM = 2) THEN EXCEPTION EXC_TESTE_CONFLITO; END")});
        abreCupom();
        QVERIFY(!m_posting->ProcessaItens());
        QCOMPARE(m_posting->lastOutcome(), ItemPosting::Outcome::Stopped);
        QCOMPARE(sequenciasPostadas(), (QList<int>{1}));
        QStringList titulos;
        for (const Ocorrencia& o : ocorrencias())
            titulos << o.titulo;
        QStringList esperados;
        // Ten attempts in all: the first nine each leave the conflict and the announcement of
        // another try, and the tenth leaves the final error, which makes nineteen titles.
        for (int i = 0; i < 9; ++i)
            esperados << QStringLiteral("Conflito na inclusão de itens.")
                      << QStringLiteral("Nova Tentativa de inserção.");
        esperados << QStringLiteral("Erro inclusão TAB_PRODUTO_PDV.");
        QCOMPARE(titulos, esperados);
    }

    // An error the posting does not know stops the pass: the item after it is not tried, and the pass
    // says so.
    void unexpectedFailureStopsThePass() {
        for (int seq = 1; seq <= 3; ++seq) {
            Venda v;
            v.seq = seq;
            insereVenda(v);
        }
        // Violating a check constraint is neither a conflict nor a refusal the posting recognises.
        // It hits item 2 alone, so item 3 would have been accepted; its absence below shows that
        // the pass really stopped.
        erpExec({QStringLiteral("ALTER TABLE TAB_PRODUTO_PDV ADD CONSTRAINT CK_TESTE_SEQ CHECK (NUM_SEQ_ITEM <> 2)")});
        abreCupom();
        QVERIFY(!m_posting->ProcessaItens());
        QCOMPARE(m_posting->lastOutcome(), ItemPosting::Outcome::Stopped);
        QCOMPARE(sequenciasPostadas(), (QList<int>{1}));
        const QList<Ocorrencia> lista = ocorrencias();
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista[0].tipo, 2);
        QCOMPARE(lista[0].titulo, QStringLiteral("Erro inclusão TAB_PRODUTO_PDV."));
        // Starts with the number of the item that failed, so the record points to it without the
        // data at hand.
        QCOMPARE(lista[0].texto, QStringLiteral("2 - ProcessaItens : Incluindo item TAB_PRODUTO_PDV. EAN: "
                                                "7891000100103 Prod: 7891000100103"));
        QVERIFY2(lista[0].excecao.contains(QStringLiteral("CK_TESTE_SEQ")), qPrintable(lista[0].excecao));
        // The trace text begins with the last point reached before the failure and ends with the
        // remark chosen for unknown errors.
        QVERIFY2(lista[0].sql.startsWith(QStringLiteral("Ultimo ponto depuração:  14 - ProcessaItens ")),
                 qPrintable(lista[0].sql));
        QVERIFY(lista[0].sql.endsWith(QStringLiteral(" - BUG")));
        QCOMPARE(lista[0].cupom, kCupom);
        // The connection check reopened the ERP connection; the next pass works on it.
        QVERIFY(erp().isOpen());
    }

    // A transaction the cycle holds takes the first insert and is committed with it; the later items
    // still post, on statements prepared after that commit.
    void joinsTheCycleTransaction() {
        for (int seq = 1; seq <= 2; ++seq) {
            Venda v;
            v.seq = seq;
            insereVenda(v);
        }
        abreCupom();
        // Opens the transaction before the posting runs, as a cycle with work of its own pending
        // would.
        QVERIFY(erp().startTransactionIfNone());
        {
            QSqlQuery q = erp().newQuery();
            // Left uncommitted, so it can only become visible to others if the posting commits
            // this same transaction.
            QVERIFY(q.exec(QStringLiteral("UPDATE TAB_LOJA SET DES_FANTASIA = 'DO CICLO' WHERE COD_LOJA = 3")));
        }
        QVERIFY(m_posting->ProcessaItens());
        // Nothing may stay open afterwards: the first insert ended the cycle's transaction and the
        // second item was posted without leaving one behind.
        QVERIFY(!erp().inTransaction());
        QCOMPARE(sequenciasPostadas(), (QList<int>{1, 2}));
        QString error;
        {
            // A separate connection sees only committed data, so finding the new name there proves
            // that the cycle's own change was committed and not just visible to the session that
            // made it.
            QSqlDatabase outra = TestSupport::openFirebird(QStringLiteral("outra"), m_erpFile, false, &error);
            QVERIFY2(outra.isOpen(), qPrintable(error));
            QSqlQuery q(outra);
            QVERIFY(q.exec(QStringLiteral("SELECT DES_FANTASIA FROM TAB_LOJA WHERE COD_LOJA = 3")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("DO CICLO"));
            // Query and connection are finished inside the block, so that the name can be removed
            // right after it.
            q.finish();
            outra.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("outra"));
    }
};

QTEST_GUILESS_MAIN(TestItemPosting)
#include "TestItemPosting.moc"
