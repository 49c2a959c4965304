// Cancellations against a real ERP (Firebird) with the point of sale (MariaDB) open beside it: a posted
// sale undone by its cancellation coupon, the register of cancelled coupons, and the undoing of a coupon
// and of a PDV's day for reprocessing.

#include "SyncRig.h"

#include "posting/Cancellations.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

namespace {

// The fixed store, PDV and day that the postings share. Several statements below repeat them as
// literals (store 3, PDV 2, '2025-03-10'), so a change here has to be carried into those as well.
const QDate kDia(2025, 3, 10);
constexpr int kLoja = 3;
constexpr int kPdv = 2;
// Both keys carry the "CFe" prefix on purpose: the register of cancelled coupons is expected to
// hold only the digits after it, which the comparisons on cancelados() check.
const QString kChaveVenda = QStringLiteral("CFe35250311222333000181590001234560001001234567");
const QString kChaveCanc = QStringLiteral("CFe35250311222333000181590001234560001011234568");

} // namespace

// Each test seeds posting rows with plain SQL, calls one Cancellations method and then compares
// what is left in the ERP tables, read back as "|"-joined text. The rig, its connection and the
// Cancellations object live for the whole run, while the posting tables are emptied before each
// test and data row, so tests do not depend on one another's order. A second sale, on the same day
// or the next, is often posted too, to prove that only the intended one is undone.
class TestCancellations : public QObject {
    Q_OBJECT

private:
    // Declared first because the two references below bind to its members, and because members are
    // destroyed in reverse order: m_canc, which holds the context's raw pointer, goes before the
    // rig that owns the context.
    SyncRig m_rig;
    RecordingSyncView& m_view = m_rig.view;
    // A reference to the rig's own unique_ptr, not to the context, so it follows whatever the rig
    // stores there. It is dereferenced only after abre() has succeeded.
    std::unique_ptr<SyncContext>& m_ctx = m_rig.ctx;
    std::unique_ptr<Cancellations> m_canc;
    QStringList m_memo;

    DbConnection& erp() { return m_rig.erp(); }

    bool run(const QString& sql, const QVariantList& values = {}) { return TestSupport::run(erp(), sql, values); }

    // The rows of a query, each as its columns joined with "|".
    QStringList rows(const QString& sql, const QVariantList& values = {}) {
        // A statement that cannot be prepared or executed gives a warning and an empty list, the
        // same value as a query without rows. conta() tells the two apart, since COUNT(*) returns
        // one row whenever it runs.
        QStringList list;
        QSqlQuery q = erp().newQuery();
        if (!q.prepare(sql)) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return list;
        }
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return list;
        }
        while (q.next()) {
            QStringList campos;
            // A NULL column becomes an empty string here, so a query that must distinguish NULL
            // from '' has to do so in its SQL, as cancelados() does with COALESCE.
            for (int i = 0; i < q.record().count(); ++i)
                campos << q.value(i).toString();
            list << campos.join(QLatin1Char('|'));
        }
        return list;
    }

    int conta(const QString& tabela, const QString& onde, const QVariantList& values) {
        const QStringList r = rows(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(tabela, onde), values);
        // -1 stands for a failed query, so a comparison with an expected count of 0 cannot pass by
        // accident.
        return r.isEmpty() ? -1 : r.first().toInt();
    }

    // What the integrator leaves in the ERP for a sale: two items (5 units of product 1), one cash payment
    // line (with its TAB_CUPOM_PDV row), a receivable, a treasury movement and the sequence row.
    bool postaVenda(int cupom, bool comSeq = true, const QDate& dia = kDia) {
        // The && chain stops at the first insert that fails. The two items, 2.000 + 3.000 units
        // and 10.00 + 15.00, add up to the 5 units that estoque() later shows and to the 25.00 of
        // the payment, receivable and treasury rows.
        bool ok = run(QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, "
                                     "NUM_SEQ_ITEM, COD_EAN, COD_PRODUTO, QTD_TOTAL_PRODUTO, VAL_TOTAL_PRODUTO, "
                                     "FLG_ONLINE) VALUES (?, ?, ?, ?, ?, '0000000000001', 1, ?, ?, 'S')"),
                      {kLoja, dia, kPdv, cupom, 1, QStringLiteral("2.000"), QStringLiteral("10.00")}) &&
                  run(QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, "
                                     "NUM_SEQ_ITEM, COD_EAN, COD_PRODUTO, QTD_TOTAL_PRODUTO, VAL_TOTAL_PRODUTO, "
                                     "FLG_ONLINE) VALUES (?, ?, ?, ?, ?, '0000000000001', 1, ?, ?, 'S')"),
                      {kLoja, dia, kPdv, cupom, 2, QStringLiteral("3.000"), QStringLiteral("15.00")}) &&
                  run(QStringLiteral("INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_PDV, "
                                     "NUM_CUPOM_FISCAL, NUM_SEQ_FIN, COD_FINALIZADORA, VAL_RECEBIDO, VAL_LIQUIDO) "
                                     "VALUES (?, ?, ?, ?, 1, 10, 25.00, 25.00)"),
                      {kLoja, dia, kPdv, cupom}) &&
                  run(QStringLiteral("INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, DTA_EMISSAO, "
                                     "DTA_ENTRADA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_FIN, VAL_PARCELA, NUM_PARCELA, "
                                     "QTD_PARCELA, FLG_LEITURA_VDA, COD_ENTIDADE) "
                                     "VALUES (?, 1, 0, ?, ?, ?, ?, 1, 25.00, 1, 1, 'S', 10)"),
                      {kLoja, dia, dia, kPdv, cupom}) &&
                  run(QStringLiteral("INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, COD_OPERADOR, "
                                     "COD_ENTIDADE, COD_TIPO, STATUS_MOV, VALOR_MOV, STATUS_ONLINE, NUM_SEQ, "
                                     "NUM_CUPOM_FISCAL) VALUES (?, ?, ?, 7, 10, 3, 'S', 25.00, 'S', 1, ?)"),
                      {kLoja, kPdv, dia, cupom});
        // The sequence row is where a sale's CF-e number and key come from. The number is derived
        // from the coupon, so coupon 100 gets 1100, which is the value expected later in the
        // register; comSeq = false posts a sale that has neither.
        if (ok && comSeq)
            ok = run(QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO, "
                                    "NUM_CFE, NUM_CHAVE_CFE) VALUES (?, ?, ?, ?, 'N', ?, ?)"),
                     {kLoja, dia, kPdv, cupom, 1000 + cupom, kChaveVenda});
        return ok;
    }

    // A synthetic line of a sale as the integrator leaves it: the payment row (and through it the coupon
    // line), marked as financed, and its amount in the day's receivable of the method, which the first line
    // of the day opened with its own coupon and PDV.
    bool postaSintetica(int cupom, int pdv, const QString& valor) {
        const QVariantList chave{kLoja, kDia, pdv, cupom};
        // The payment row has to come first: the coupon line that the UPDATE marks as financed
        // exists only through it. Method 8 is the one initTestCase() sets up as synthetic for
        // store 3.
        bool ok = run(QStringLiteral("INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_PDV, "
                                     "NUM_CUPOM_FISCAL, NUM_SEQ_FIN, COD_FINALIZADORA, VAL_RECEBIDO, VAL_LIQUIDO) "
                                     "VALUES (?, ?, ?, ?, 1, 8, ?, ?)"),
                      chave + QVariantList{valor, valor}) &&
                  run(QStringLiteral("UPDATE TAB_CUPOM_PDV SET FLG_FINANCEIRO = 'S' WHERE COD_LOJA = ? AND "
                                     "DTA_VENDA = ? AND NUM_PDV = ? AND NUM_CUPOM_FISCAL = ?"),
                      chave);
        if (!ok)
            return false;
        // The first call of a test opens the receivable and later calls add to it. With 100.00 for
        // coupon 100 and then 40.00 for coupon 200, one row remains, still under coupon 100, with
        // 140.00. The UPDATE can select by TIPO_PARCEIRO alone because init() empties the table
        // and this helper never opens a second row.
        if (conta(QStringLiteral("TAB_FLUXO"), QStringLiteral("TIPO_PARCEIRO = 3"), {}) == 0)
            return run(QStringLiteral("INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, "
                                      "DTA_EMISSAO, DTA_ENTRADA, NUM_PDV, NUM_CUPOM_FISCAL, VAL_PARCELA, "
                                      "VAL_TESOURARIA, NUM_PARCELA, QTD_PARCELA, FLG_LEITURA_VDA, COD_ENTIDADE) "
                                      "VALUES (?, 1, 3, 3, ?, ?, ?, ?, ?, ?, 1, 1, 'S', 20)"),
                       {kLoja, kDia, kDia, pdv, cupom, valor, valor});
        return run(QStringLiteral("UPDATE TAB_FLUXO SET VAL_PARCELA = VAL_PARCELA + ?, VAL_TOTAL_NF = VAL_TOTAL_NF + "
                                  "? WHERE TIPO_PARCEIRO = 3"),
                   {valor, valor});
    }

    // The day's synthetic receivables: coupon of the first line and amount.
    QStringList sinteticos() {
        return rows(QStringLiteral("SELECT NUM_CUPOM_FISCAL, CAST(VAL_PARCELA AS VARCHAR(20)) FROM TAB_FLUXO WHERE "
                                   "TIPO_PARCEIRO = 3 ORDER BY NUM_REGISTRO"));
    }

    // Rows of the coupon in each posting table: items, payment lines, coupon lines, integrator
    // receivables, treasury movements.
    QList<int> rastro(int cupom, const QDate& dia = kDia) {
        // One value list serves all five counts, so each condition must name its columns in the
        // order store, date, PDV, coupon, whatever the table calls them; in the treasury table
        // COD_CAIXA holds the PDV. The receivables are counted without looking at their origin, so
        // one typed by a user counts too.
        const QVariantList k{kLoja, dia, kPdv, cupom};
        return {conta(QStringLiteral("TAB_PRODUTO_PDV"),
                      QStringLiteral("COD_LOJA = ? AND DTA_SAIDA = ? AND NUM_PDV = ? AND NUM_CUPOM_FISCAL = ?"), k),
                conta(QStringLiteral("TAB_CUPOM_FINALIZADORA"),
                      QStringLiteral("COD_LOJA = ? AND DTA_VENDA = ? AND NUM_PDV = ? AND NUM_CUPOM_FISCAL = ?"), k),
                conta(QStringLiteral("TAB_CUPOM_PDV"),
                      QStringLiteral("COD_LOJA = ? AND DTA_VENDA = ? AND NUM_PDV = ? AND NUM_CUPOM_FISCAL = ?"), k),
                conta(QStringLiteral("TAB_FLUXO"),
                      QStringLiteral("COD_LOJA = ? AND DTA_ENTRADA = ? AND NUM_PDV = ? AND NUM_CUPOM_FISCAL = ?"), k),
                conta(QStringLiteral("TAB_CAIXA_MOV_TEMP"),
                      QStringLiteral("COD_LOJA = ? AND DTA_MOV = ? AND COD_CAIXA = ? AND NUM_CUPOM_FISCAL = ?"), k)};
    }

    // The '<null>' marker separates a row written without a key from one written with an empty
    // key; both occur in the expected values below.
    QStringList cancelados() {
        return rows(QStringLiteral("SELECT NUM_SEQ, FLG_ESTORNO, COALESCE(NUM_CHAVE_CFE, '<null>'), NUM_CFE, "
                                   "TIPO_CUPOM FROM TAB_CUPOM_CANCELADO ORDER BY NUM_SEQ"));
    }

    // Most tests compare this with an empty list, because an error inside Cancellations can end up
    // as an occurrence here instead of reaching the caller.
    QStringList ocorrencias() {
        return rows(QStringLiteral("SELECT COD_LOJA, NUM_PDV, NUM_CUPOM_FISCAL, DES_TITULO, DES_TEXTO, DES_EXCECAO, "
                                   "NUM_TIPO FROM TAB_OCORRENCIA_ONLINE ORDER BY NUM_OCORRENCIA"));
    }

    // Stock of product 1 in store 3 as text, keeping the column's three decimals. No helper writes
    // this table, so the balance is purely the effect of posting and removing items: it is emptied
    // before each test, and one sale takes it to -5.000.
    QString estoque() {
        const QStringList r =
            rows(QStringLiteral("SELECT CAST(QTD_ESTOQUE AS VARCHAR(20)) FROM TAB_ESTOQUE WHERE COD_LOJA = 3 AND "
                                "COD_PRODUTO = 1"));
        return r.isEmpty() ? QString() : r.first();
    }

private slots:
    void initTestCase() {
        // Set before the rig opens, so that any conversion that goes through a default-constructed
        // QLocale follows Brazilian rules from the start.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        QVERIFY2(m_rig.abre(&error), qPrintable(error));
        m_ctx->keeper.intervaloReconexaoMs = 100;
        m_canc = std::make_unique<Cancellations>(m_ctx.get());
        // Collects the lines that CancelamentoVenda() reports through this callback, so the tests
        // can compare them as a list.
        m_canc->memoLogRep = [this](const QString& linha) { m_memo << linha; };

        // Master data that the postings refer to by code: store 3, operator 7, payment entities 10
        // and 20, product 1. init() does not clear these tables, so the rows are inserted once for
        // the whole run.
        for (const QString& sql :
             {QStringLiteral(
                  "INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC) VALUES (3, 'LOJA 3', '11222333000181')"),
              QStringLiteral("INSERT INTO TAB_OPERADOR (COD_OPERADOR, DES_OPERADOR) VALUES (7, 'OPERADOR 7')"),
              QStringLiteral(
                  "INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (10, 'DINHEIRO', 0)"),
              QStringLiteral("INSERT INTO TAB_PRODUTO (COD_PRODUTO, COD_EAN, DES_PRODUTO) VALUES (1, '0000000000001', "
                             "'PRODUTO 1')"),
              // Method 8 (an agreement) is posted synthetically by store 3: one receivable per day.
              QStringLiteral(
                  "INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (20, 'CONVENIO', 2)"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, FLG_SINTETICO) "
                             "VALUES (20, 3, '08', 'S')")})
            QVERIFY(run(sql));
    }

    // Qt Test calls this before each test function and again before each data row. The stock is
    // emptied after the items, so that any effect of deleting them on the balance is wiped too and
    // each test starts without a stock row.
    void init() {
        for (const char* t : {"TAB_PRODUTO_PDV", "TAB_CUPOM_FINALIZADORA", "TAB_CUPOM_PDV", "TAB_FLUXO",
                              "TAB_FLUXO_REFERENCIA", "TAB_CAIXA_MOV_TEMP", "TAB_SEQ_CUPOM", "TAB_CUPOM_CANCELADO",
                              "TAB_TESOURARIA_STATUS", "TAB_OCORRENCIA_ONLINE", "TAB_ESTOQUE", "TAB_INVENTARIO"})
            QVERIFY(run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));
        m_canc->Flg_DeletaFinanc = false;
        m_memo.clear();
    }

    // ------------------------------------------------------------------ cancellation coupons

    void cancelamentoDesfazAVenda() {
        QVERIFY(postaVenda(100));
        QVERIFY(postaVenda(200)); // another sale of the same PDV and day stays
        // Two sales of 5 units each from an empty stock: 0 - 5 - 5 = -10.
        QCOMPARE(estoque(), QStringLiteral("-10.000"));
        // A receivable the ERP's users typed for the coupon is theirs.
        QVERIFY(run(QStringLiteral("INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, DTA_EMISSAO, "
                                   "DTA_ENTRADA, NUM_PDV, NUM_CUPOM_FISCAL, VAL_PARCELA, FLG_LEITURA_VDA) "
                                   "VALUES (3, 1, 0, ?, ?, 2, 100, 7.00, 'N')"),
                    {kDia, kDia}));

        // The arguments start with the cancellation coupon (101) and then the sale it cancels
        // (100). The key and the CF-e number at the end belong to the cancellation coupon, not to
        // the sale.
        QVERIFY(m_canc->ProcessaCancelamentoAnt(101, 100, kPdv, kLoja, QDateTime(kDia, QTime(11, 5)), kChaveCanc,
                                                QStringLiteral("1101")));

        QCOMPARE(ocorrencias(), QStringList());
        // Coupon 100 had two receivables before the call. The one left is the user's, marked
        // FLG_LEITURA_VDA = 'N'; the integrator's, marked 'S', is gone, which the next comparison
        // confirms.
        QCOMPARE(rastro(100), (QList<int>{0, 0, 0, 1, 0}));
        QCOMPARE(rows(QStringLiteral("SELECT FLG_LEITURA_VDA FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = 100")),
                 QStringList{QStringLiteral("N")});
        QCOMPARE(rastro(200), (QList<int>{2, 1, 1, 1, 1}));
        // A cancellation keeps the sale's sequence row and only flags it 'S', unlike the
        // reprocessing methods tested further down, which delete it.
        QCOMPARE(rows(QStringLiteral("SELECT NUM_SEQ, FLG_CANCELADO FROM TAB_SEQ_CUPOM ORDER BY NUM_SEQ")),
                 (QStringList{QStringLiteral("100|S"), QStringLiteral("200|N")}));
        // The cancelled sale's five units are back in stock.
        QCOMPARE(estoque(), QStringLiteral("-5.000"));
        // Two rows come out of one call: the sale's, with the key and number 1100 taken from its
        // sequence row, and the cancellation coupon's, with the key and number passed as
        // arguments.
        QCOMPARE(cancelados(),
                 (QStringList{QStringLiteral("100|S|35250311222333000181590001234560001001234567|1100|0"),
                              QStringLiteral("101|S|35250311222333000181590001234560001011234568|1101|0")}));
        // The connection is shared by the whole run, so a transaction left open here would leak
        // into the statements of the next test.
        QVERIFY(!erp().inTransaction());
    }

    // A cancelled sale's synthetic line comes off the day's receivable, whichever sale opened it; the
    // receivable goes only when nothing is left of it.
    void cancelamentoTiraDoSintetico_data() {
        QTest::addColumn<QList<int>>("canceladas");
        QTest::addColumn<QStringList>("esperado");
        // From the 140.00 of both sales, cancelling coupon 100 leaves 40.00 on a row that still
        // carries number 100, cancelling coupon 200 leaves 100.00, and cancelling both leaves
        // nothing, so the row itself must go.
        QTest::newRow("the sale that opened the day") << QList<int>{100} << QStringList{QStringLiteral("100|40.00")};
        QTest::newRow("a later sale") << QList<int>{200} << QStringList{QStringLiteral("100|100.00")};
        QTest::newRow("every sale of the day") << QList<int>{200, 100} << QStringList();
    }

    void cancelamentoTiraDoSintetico() {
        QFETCH(QList<int>, canceladas);
        QFETCH(QStringList, esperado);
        QVERIFY(postaSintetica(100, kPdv, QStringLiteral("100.00")));
        QVERIFY(postaSintetica(200, kPdv + 1, QStringLiteral("40.00"))); // another PDV, the same receivable
        QCOMPARE(sinteticos(), QStringList{QStringLiteral("100|140.00")});
        for (int cupom : canceladas) {
            // Must match the PDVs used when posting. Coupon 200 was sold on PDV 3 while the
            // receivable carries PDV 2 and coupon 100, so its amount cannot be found by the sale's
            // own PDV and coupon.
            const int pdv = cupom == 100 ? kPdv : kPdv + 1;
            QVERIFY(m_canc->ProcessaCancelamentoAnt(cupom + 1, cupom, pdv, kLoja, QDateTime(kDia, QTime(11, 5)),
                                                    QString(), QString()));
        }
        QCOMPARE(ocorrencias(), QStringList());
        // Checked before the repetition as well, so a wrong first subtraction is not mistaken for
        // a double one. In the later-sale row, for instance, a second subtraction would turn
        // 100.00 into 60.00. When the receivable is already gone, the repeated call must still
        // succeed.
        QCOMPARE(sinteticos(), esperado);
        // Cancelled again (the cancellation re-posted): nothing comes off twice.
        QVERIFY(m_canc->ProcessaCancelamentoAnt(canceladas.first() + 1, canceladas.first(),
                                                canceladas.first() == 100 ? kPdv : kPdv + 1, kLoja,
                                                QDateTime(kDia, QTime(11, 5)), QString(), QString()));
        QCOMPARE(sinteticos(), esperado);
    }

    // The second call finds row 101 already registered and overwrites it with its own values, even
    // the empty key, instead of adding a row. Row 100 keeps the key and number of the sale.
    void cancelamentoRepetidoAtualiza() {
        QVERIFY(postaVenda(100));
        const QDateTime quando(kDia, QTime(11, 5));
        QVERIFY(m_canc->ProcessaCancelamentoAnt(101, 100, kPdv, kLoja, quando, kChaveCanc, QStringLiteral("1101")));
        QVERIFY(m_canc->ProcessaCancelamentoAnt(101, 100, kPdv, kLoja, quando, QString(), QStringLiteral("555")));
        QCOMPARE(ocorrencias(), QStringList());
        QCOMPARE(cancelados(), (QStringList{QStringLiteral("100|S|35250311222333000181590001234560001001234567|1100|0"),
                                            QStringLiteral("101|S||555|0")}));
    }

    void cancelamentoSemSequencia_data() {
        // The column type must match the streamed values exactly, since Qt Test does not convert
        // between int and qint64; hence the casts in the rows below.
        QTest::addColumn<qint64>("cancelamento");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("both rows, the cancelled one without CF-e")
            << qint64(101) << QStringList{QStringLiteral("100|S||0|0"), QStringLiteral("101|S||0|0")};
        QTest::newRow("no cancellation coupon number: the cancelled coupon only")
            << qint64(0) << QStringList{QStringLiteral("100|S||0|0")};
    }

    // Without a sequence row the sale is still fully undone, but there is no CF-e to copy: the
    // register gets an empty key, not NULL, and number 0. The empty number passed for coupon 101
    // is likewise stored as 0 and is not an error.
    void cancelamentoSemSequencia() {
        QFETCH(qint64, cancelamento);
        QFETCH(QStringList, esperado);
        QVERIFY(postaVenda(100, false));
        QVERIFY(m_canc->ProcessaCancelamentoAnt(cancelamento, 100, kPdv, kLoja, QDateTime(kDia, QTime(9, 0)), QString(),
                                                QString()));
        QCOMPARE(ocorrencias(), QStringList());
        QCOMPARE(rastro(100), (QList<int>{0, 0, 0, 0, 0}));
        QCOMPARE(cancelados(), esperado);
    }

    // Another writer enters the cancellation coupon between the lookup and the insert: the duplicate is no
    // failure worth an occurrence, and the cancelled coupon's row stays committed.
    void cancelamentoDuplicadoNaoRegistra() {
        QVERIFY(postaVenda(100));
        // The trigger plays the other writer. While row 101 is being inserted, an autonomous
        // transaction commits a row with the same key, so the outer insert then hits the primary
        // key. The inner insert fires the trigger again, and the session variable, set beforehand,
        // stops that recursion and limits the race to one per connection.
        QVERIFY(
            run(QStringLiteral("CREATE TRIGGER TST_CORRIDA FOR TAB_CUPOM_CANCELADO ACTIVE BEFORE INSERT POSITION 10 AS "
                               "BEGIN "
                               "  IF (NEW.NUM_SEQ = 101 AND RDB$GET_CONTEXT('USER_SESSION', 'CORRIDA') IS NULL) THEN "
                               "  BEGIN "
                               "    RDB$SET_CONTEXT('USER_SESSION', 'CORRIDA', '1'); "
                               "    IN AUTONOMOUS TRANSACTION DO "
                               "      INSERT INTO TAB_CUPOM_CANCELADO (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, NUM_CFE) "
                               "      VALUES (NEW.COD_LOJA, NEW.DTA_SEQ, NEW.NUM_PDV, NEW.NUM_SEQ, 9); "
                               "  END "
                               "END")));
        QVERIFY(m_canc->ProcessaCancelamentoAnt(101, 100, kPdv, kLoja, QDateTime(kDia, QTime(9, 0)), kChaveCanc,
                                                QStringLiteral("1101")));
        // The trace is read before the trigger is dropped, so it reflects the cancellation alone.
        // The drop comes before the checks on the trace and tables, because a failing check
        // returns at once and would leave the trigger active for later tests.
        const QString ultimo = m_ctx->trace.ultModoDepuracao();
        QVERIFY(run(QStringLiteral("DROP TRIGGER TST_CORRIDA")));
        // The duplicate is handled but not hidden: the trace must name the step, the coupon and
        // the violated constraint, although no occurrence is written and the call returns true.
        QVERIFY2(ultimo.startsWith(QStringLiteral("7 - CANCELAMENTO COO 100 erro ")), qPrintable(ultimo));
        QVERIFY2(ultimo.toUpper().contains(QStringLiteral("PK_TAB_CUPOM_CANCELADO")), qPrintable(ultimo));
        QCOMPARE(ocorrencias(), QStringList());
        // Row 101 is the other writer's, with number 9 and no key, so the cancellation did not
        // overwrite it with 1101. Its 'S' and final 0 come from the table itself, as the trigger's
        // insert does not name those columns.
        QCOMPARE(cancelados(), (QStringList{QStringLiteral("100|S|35250311222333000181590001234560001001234567|1100|0"),
                                            QStringLiteral("101|S|<null>|9|0")}));
        QVERIFY(!erp().inTransaction());
    }

    // A CF-e number that is no number: the occurrence says so, the cancelled coupon stays cancelled, and the
    // cancellation coupon is not done (it waits for the point of sale to correct the number).
    void cancelamentoNumeroCfeInvalido() {
        QVERIFY(postaVenda(100));
        QVERIFY(!m_canc->ProcessaCancelamentoAnt(101, 100, kPdv, kLoja, QDateTime(kDia, QTime(9, 0)), kChaveCanc,
                                                 QStringLiteral("12A")));
        // The text is compared whole, including the missing space before the exception's class
        // name and the trailing one after the method's name. Store, PDV and coupon are 0 in this
        // occurrence; the type is 2.
        QCOMPARE(ocorrencias(), QStringList{QStringLiteral("0|0|0|ERRO Cancela CupomEConvertError|"
                                                           "ProcessaCancelamentoAnt |'12A' não é um número de CF-e "
                                                           "válido|2")});
        // Only the sale's row is there: it was registered before the number '12A' was converted,
        // and the failure did not roll it back.
        QCOMPARE(cancelados(),
                 QStringList{QStringLiteral("100|S|35250311222333000181590001234560001001234567|1100|0")});
        QVERIFY(!erp().inTransaction());
    }

    // ------------------------------------------------------------------ reprocessing of one coupon

    void cancelamentoVendaCOO_data() {
        QTest::addColumn<bool>("financeiro");
        QTest::addColumn<bool>("conferida");
        QTest::addColumn<QList<int>>("esperado");
        // The expected counts follow the order of rastro(): items, payment lines, coupon lines,
        // receivables, treasury movements. The items go in all three cases; the other four go only
        // when requested and the treasury of that PDV and day is not conferred.
        QTest::newRow("items only") << false << false << QList<int>{0, 1, 1, 1, 1};
        QTest::newRow("with the financial postings") << true << false << QList<int>{0, 0, 0, 0, 0};
        QTest::newRow("conferred treasury keeps the financial postings") << true << true << QList<int>{0, 1, 1, 1, 1};
    }

    void cancelamentoVendaCOO() {
        QFETCH(bool, financeiro);
        QFETCH(bool, conferida);
        QFETCH(QList<int>, esperado);
        QVERIFY(postaVenda(100));
        QVERIFY(postaVenda(200));
        // Puts the coupon in the register beforehand, so the empty cancelados() at the end proves
        // that reprocessing removes it; otherwise a reprocessed sale would still be listed as
        // cancelled.
        QVERIFY(run(QStringLiteral("INSERT INTO TAB_CUPOM_CANCELADO (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ) "
                                   "VALUES (3, ?, 2, 100)"),
                    {kDia}));
        if (conferida)
            QVERIFY(run(QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                       "VALUES (3, 2, ?, 1)"),
                        {kDia}));
        // The rows hold only a date while the argument says 15:00, so this also checks that the
        // coupon is found by its day, whatever the time.
        m_canc->cancelamentoVendaCOO(QDateTime(kDia, QTime(15, 0)), kLoja, kPdv, 100, financeiro);
        QCOMPARE(ocorrencias(), QStringList());
        QCOMPARE(rastro(100), esperado);
        QCOMPARE(rastro(200), (QList<int>{2, 1, 1, 1, 1}));
        // The sequence row goes in each case, even when the financial postings stay, and so does
        // the return of the 5 units to stock: -10 + 5 = -5.
        QCOMPARE(rows(QStringLiteral("SELECT NUM_SEQ FROM TAB_SEQ_CUPOM")), QStringList{QStringLiteral("200")});
        QCOMPARE(cancelados(), QStringList());
        QCOMPARE(estoque(), QStringLiteral("-5.000"));
    }

    // Receivables with a paid instalment, or referenced elsewhere, are not the integrator's to delete.
    void financeiroPreservaParcelasTrabalhadas_data() {
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<int>("fluxos");
        // The number is how many receivables of coupon 100 survive. In the paid-instalment case
        // the one posted by postaVenda() is itself unpaid, yet it stays along with the settled
        // second instalment, giving 2: one paid instalment protects the whole set.
        QTest::newRow("untouched: deleted") << QString() << 0;
        QTest::newRow("settled receivable stays")
            << QStringLiteral("UPDATE TAB_FLUXO SET FLG_QUITADO = 'S' WHERE NUM_CUPOM_FISCAL = 100") << 1;
        QTest::newRow("paid instalment keeps the others")
            << QStringLiteral("INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, DTA_EMISSAO, DTA_ENTRADA, "
                              "NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_FIN, NUM_PARCELA, QTD_PARCELA, VAL_PARCELA, "
                              "FLG_LEITURA_VDA, FLG_QUITADO, COD_ENTIDADE) VALUES (3, 1, 0, '2025-03-10', "
                              "'2025-03-10', 2, 100, 2, 2, 2, 10.00, 'S', 'S', 10)")
            << 2;
        QTest::newRow("referenced elsewhere")
            << QStringLiteral("INSERT INTO TAB_FLUXO_REFERENCIA (NUM_REGISTRO, COD_LOJA, DTA_ENTRADA, NUM_PDV, "
                              "NUM_CUPOM_FISCAL) VALUES (1, 3, '2025-03-10', 2, 100)")
            << 1;
    }

    void financeiroPreservaParcelasTrabalhadas() {
        QFETCH(QString, preparo);
        QFETCH(int, fluxos);
        QVERIFY(postaVenda(100));
        // These statements run without bound values, which is why the store, day, PDV and coupon
        // are written out in the data rows.
        if (!preparo.isEmpty())
            QVERIFY(run(preparo));
        m_canc->cancelamentoFinanceiroCOO(QDateTime(kDia, QTime(15, 0)), kLoja, kPdv, 100);
        QCOMPARE(ocorrencias(), QStringList());
        // Only the receivables depend on the case. Payment lines, coupon lines and treasury
        // movements are removed each time, and the two items stay, because this method undoes just
        // the financial side.
        QCOMPARE(rastro(100), (QList<int>{2, 0, 0, fluxos, 0}));
    }

    // ------------------------------------------------------------------ reprocessing of a PDV's day

    void cancelamentoVendaDia_data() {
        QTest::addColumn<bool>("deletaFinanc");
        QTest::addColumn<QList<int>>("esperado");
        QTest::newRow("sales only") << false << QList<int>{0, 1, 1, 1, 1};
        QTest::newRow("with the financial postings") << true << QList<int>{0, 0, 0, 0, 0};
    }

    void cancelamentoVendaDia() {
        QFETCH(bool, deletaFinanc);
        QFETCH(QList<int>, esperado);
        QVERIFY(postaVenda(100));
        QVERIFY(postaVenda(300, true, kDia.addDays(1))); // the next day stays
        // An inventory five days after the sale makes the method report a warning about the stock.
        // It is no obstacle: the deletion still goes through and committed comes back true.
        QVERIFY(run(QStringLiteral("INSERT INTO TAB_INVENTARIO (COD_LOJA, DTA_INVENTARIO) VALUES (3, ?)"),
                    {kDia.addDays(5)}));
        // Here the financial postings are controlled by a member instead of a parameter. It stays
        // set on the shared object, so init() puts it back to false.
        m_canc->Flg_DeletaFinanc = deletaFinanc;
        bool committed = false;
        m_canc->CancelamentoVenda(QStringLiteral("2"), committed, QDateTime(kDia, QTime(0, 0)), kLoja);
        QVERIFY(committed);
        QCOMPARE(m_memo, QStringList{QStringLiteral("Data: 10/03/2025 PDV: 2, Existem itens que foram inventariados "
                                                    "depois desta data. A Exclusão da Venda irá ESTORNAR o estoque "
                                                    "desses itens!")});
        QCOMPARE(rastro(100), esperado);
        QCOMPARE(rastro(300, kDia.addDays(1)), (QList<int>{2, 1, 1, 1, 1}));
        QCOMPARE(rows(QStringLiteral("SELECT NUM_SEQ FROM TAB_SEQ_CUPOM")), QStringList{QStringLiteral("300")});
        // The sale of the 10th is returned to stock and the one of the 11th is not, so -10 becomes
        // -5 with or without the financial postings.
        QCOMPARE(estoque(), QStringLiteral("-5.000"));
    }

    void cancelamentoVendaPdvInvalido() {
        QVERIFY(postaVenda(100));
        // Starts as true so that the check below proves the method itself reports the failure,
        // rather than leaving the caller's value untouched.
        bool committed = true;
        m_canc->CancelamentoVenda(QStringLiteral("2; DELETE FROM TAB_LOJA"), committed, QDateTime(kDia, QTime()),
                                  kLoja);
        QVERIFY(!committed);
        QCOMPARE(m_memo.size(), 1);
        QVERIFY2(m_memo.first().contains(QStringLiteral("Erro no cancelamento de venda no retaguarda")),
                 qPrintable(m_memo.first()));
        // The PDV arrives as text, and text that is not a plain number must stop the whole
        // operation: the sale keeps all its rows and the store is still there, with a single line
        // in the memo as the only result.
        QCOMPARE(rastro(100), (QList<int>{2, 1, 1, 1, 1}));
        QCOMPARE(conta(QStringLiteral("TAB_LOJA"), QStringLiteral("COD_LOJA = ?"), {kLoja}), 1);
    }
};

// Generates a main() with a QCoreApplication, so no display is needed. The .moc include after it
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCancellations)
#include "TestCancellations.moc"
