// The coupon posting steps around the items, against a real point of sale (MariaDB) and ERP (Firebird):
// read flags, the coupon sequence register, the sales log, the non-fiscal movements and the payment-method
// rows. The coupon in hand always comes from the reader's own pending list.

#include "SyncRig.h"

#include "finance/PaymentMethods.h"
#include "posting/CouponFlags.h"
#include "posting/SalesLog.h"
#include "posting/SequenceRegister.h"

#include <QDir>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using TestSupport::rows;
using TestSupport::run;

namespace {

// Runs the coupon posting steps one by one and then compares the rows left in both databases, the
// progress texts and the recorded incidents. A test inserts point-of-sale rows with cupom(),
// naoFiscal() or financeiro(), moves the reader to one of them with vaiPara(), calls the step and
// reads the tables back. That order matters, because many steps receive just the shared context
// and act on the row the reader stands on. initTestCase() writes the master data once, and init()
// empties the movement tables before every test row.
const QDate kDia(2025, 3, 10);
// Store 3 and PDV 2 also stand as literals in the SQL of initTestCase(). Both places have to
// change together, or the look-ups of payment keys and of the SAT device find nothing.
const int kLoja = 3;
const int kPdv = 2;
// A CF-e key whose characters 23 to 31 (the device serial) are 230001234.
const QString kChave =
    QStringLiteral("3520031122233300018159") + QStringLiteral("230001234") + QStringLiteral("0000011234567");

// An invalid QVariant is bound as SQL NULL. In the lists of expected values it has a second use:
// it marks a column that must come back null.
QVariant nulo() {
    return QVariant();
}

} // namespace

// One rig, with its two databases and its context, serves the whole class. Connections and master
// data therefore survive from test to test, and a test that closes a connection also relies on the
// code under test to bring it back for the tests after it.
class TestCouponPosting : public QObject {
    Q_OBJECT

private:
    SyncRig m_rig;
    // A reference into m_rig, so m_rig has to be declared before it: members are initialised in
    // the order of their declaration.
    RecordingSyncView& m_view = m_rig.view;
    // Refers to the rig's pointer and not to the context behind it. It is bound when the test
    // object is built, before abre() runs, and sees whatever context the rig holds at the time of
    // use.
    std::unique_ptr<SyncContext>& m_ctx = m_rig.ctx;

    DbConnection& erp() { return m_rig.erp(); }
    DbConnection& pos() { return m_rig.pos(); }

    // Returns the first column of the first row, or -1 when the query gives no row, so a missing
    // row differs from a count of 0. It also serves to read a single flag, as in "SELECT LV FROM
    // cupom"; a null value reads as 0.
    int count(DbConnection& conn, const QString& sql, const QVariantList& values = {}) {
        const auto r = rows(conn, sql, values);
        return r.isEmpty() ? -1 : r.first().value(0).toInt();
    }

    // Inserts a coupon that is not cancelled and, by default, pending with LV 0. The parameters
    // are not in the order of the columns: lv comes before tipo and cpf here but is bound last.
    // Pass nulo() to get an empty flag.
    bool cupom(qint64 numero, const QDateTime& data, int pdv = kPdv, int loja = kLoja, const QVariant& lv = 0,
               const QString& tipo = QStringLiteral("VENDA"), const QString& cpf = QStringLiteral("0")) {
        return run(pos(),
                   QStringLiteral("INSERT INTO cupom (DATA, NUMERO_LOJA, PDV, CUPOM, CUPOM_CANCELADO, TIPO_OPERACAO, "
                                  "NUM_CPF_NFX, LV) VALUES (?, ?, ?, ?, 0, ?, ?, ?)"),
                   {data, loja, pdv, numero, tipo, cpf, lv});
    }

    // Inserts a movement of PDV 2 and operator 7 with both read flags at 0. A CAIXA row can hold
    // two events: its own number is the cash opening, and cupomFechamento with dataFechamento
    // describe the closing. The reader offers them as ABERTURA and FECHAMENTO.
    bool naoFiscal(const QString& tipo, qint64 numero, const QDateTime& data, const QVariant& entidade = 1,
                   double valor = 10.0, const QVariant& cupomFechamento = nulo(),
                   const QVariant& dataFechamento = nulo(), int loja = kLoja) {
        return run(pos(),
                   QStringLiteral("INSERT INTO cupom_nao_fiscal (TIPO_OPERACAO, DATA, NUMERO_LOJA, PDV, CUPOM, "
                                  "COD_OPERADOR, ENTIDADE, VALOR_MOV, CUPOM_FECHAMENTO, DATA_FECHAMENTO, LV, "
                                  "LV_FECHAMENTO) VALUES (?, ?, ?, ?, ?, 7, ?, ?, ?, ?, 0, 0)"),
                   {tipo, data, loja, kPdv, numero, entidade, valor, cupomFechamento, dataFechamento});
    }

    // One payment line of coupon 101 of the test day; `campos` overrides the defaults of a cash payment.
    bool financeiro(const QVariantMap& campos) {
        // The defaults describe a cash payment of 50.00 with no change. Bank, document number, bar
        // code and customer are left out, so their columns keep the table's defaults unless a test
        // names them.
        QVariantMap linha{{QStringLiteral("DATA"), QDateTime(kDia, QTime(10, 15, 30))},
                          {QStringLiteral("NUMERO_LOJA"), kLoja},
                          {QStringLiteral("PDV"), kPdv},
                          {QStringLiteral("CUPOM"), 101},
                          {QStringLiteral("NUM_SEQ_FIN"), 1},
                          {QStringLiteral("COD_FINALIZADORA"), 1},
                          {QStringLiteral("COD_OPERADOR"), 7},
                          {QStringLiteral("COD_SUPERVISOR"), 8},
                          {QStringLiteral("COD_VENDEDOR"), 9},
                          {QStringLiteral("VAL_RECEBIDO"), 50.0},
                          {QStringLiteral("VAL_TROCO"), 0.0},
                          {QStringLiteral("VALOR_LIQUIDO"), 50.0}};
        // insert() replaces a key that is already there and adds one that is not: VAL_RECEBIDO 0.0
        // takes the place of 50.0, while COD_BANCO becomes an extra column of the INSERT.
        for (auto it = campos.cbegin(); it != campos.cend(); ++it)
            linha.insert(it.key(), it.value());
        // One marker for each map entry. QVariantMap is sorted by key, so keys() and values() come
        // in the same order and each value meets its own column.
        QStringList marcas(linha.size(), QStringLiteral("?"));
        return run(pos(),
                   QStringLiteral("INSERT INTO financeiro (%1) VALUES (%2)")
                       .arg(linha.keys().join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                   linha.values());
    }

    // Opens the reader's pending list and moves to the row of that number (and kind, when given).
    bool vaiPara(qint64 numero, const QString& tipo = QString(), int loja = kLoja, const QDate& dia = QDate()) {
        // The list is opened anew at every call, so rows inserted or flagged since the last call
        // are taken into account. The reader's former position is lost.
        QString erro;
        if (!m_ctx->reader.abreCliCupom(*m_ctx, &erro)) {
            qWarning("abreCliCupom: %s", qPrintable(erro));
            return false;
        }
        CouponReader& reader = m_ctx->reader;
        // Opening already stands on the first row, so the loop begins with an eof test and calls
        // proximo() afterwards. A hit returns at once and leaves the reader on the row, where the
        // step under test needs it. An empty tipo or an invalid dia switches that condition off;
        // the PDV must be 2 in any case.
        for (bool ok = !reader.CliCupom.eof(); ok; ok = reader.proximo(*m_ctx))
            if (reader.nroCupom() == numero && (tipo.isEmpty() || reader.tipoOperacao() == tipo) &&
                reader.pdv() == kPdv && reader.codLoja() == loja && (!dia.isValid() || reader.dataProc().date() == dia))
                return true;
        return false;
    }

    // Tells whether the number is still offered for store 3 on the test day. It is more than a
    // query: it reopens the list and moves the reader, so a step called afterwards acts on the row
    // found here.
    bool pendente(qint64 numero, const QString& tipo = QString()) { return vaiPara(numero, tipo, kLoja, kDia); }

    using Ocorrencia = SyncRig::Ocorrencia;
    QList<Ocorrencia> ocorrencias() { return m_rig.ocorrencias(); }

    // The tests of a successful step compare this with an empty string, so an unexpected incident
    // shows its summary in the failure message.
    QString resumoOcorrencias() { return m_rig.resumoOcorrencias(); }

private slots:
    // Opens the rig and writes the master data that later expectations lean on. PDV 2 is tied to
    // the SAT device with serial 900123456 and PDV 5 to none; keys 01, 05 and 12 belong to store
    // 3, and key 07 to store 4 alone, which gives the tests a key that store 3 lacks.
    void initTestCase() {
        // Makes Brazilian Portuguese the default of QLocale, with the comma as decimal mark and
        // the dot between thousands, the forms found in the amounts and texts below.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        QVERIFY2(m_rig.abre(&error), qPrintable(error));
        // Kept short because the failure tests close a connection and expect it to be open again
        // when the step returns.
        m_ctx->keeper.intervaloReconexaoMs = 100;

        // Stores 3 and 4; PDV 2 of store 3 has a SAT device; payment keys of store 3 and one of store 4.
        for (const QString& sql :
             {QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA) VALUES (3, 'LOJA 3', "
                             "'11222333000181', 'N')"),
              QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA) VALUES (4, 'LOJA 4', "
                             "'11222333000262', 'N')"),
              QStringLiteral("INSERT INTO TAB_SAT (COD_SAT, NUM_SERIE_SAT, COD_LOJA) VALUES (1, '900123456', 3)"),
              QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV, COD_SAT) VALUES (3, 2, 'PDV 2', 1)"),
              QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV) VALUES (3, 5, 'PDV 5')"),
              QStringLiteral(
                  "INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (10, 'DINHEIRO', 0)"),
              QStringLiteral(
                  "INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (50, 'CARTAO', 1)"),
              QStringLiteral(
                  "INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (120, 'CHEQUE', 2)"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (70, 'VALE', 4)"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA) VALUES (10, 3, '01')"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA) VALUES (50, 3, '05')"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA) VALUES (120, 3, '12')"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA) VALUES (70, 4, '07')")})
            QVERIFY(run(erp(), sql));
    }

    // Qt Test calls this before each test function and before each of its data rows. Stores, PDVs
    // and payment keys are left alone. The view's messages and Processo are cleared too, since
    // tests compare their whole content and a leftover from the previous row would fail them.
    void init() {
        for (const char* t : {"cupom", "cupom_nao_fiscal", "cfe", "financeiro"})
            QVERIFY(run(pos(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));
        for (const char* t : {"TAB_SEQ_CUPOM", "TAB_CUPOM_FINALIZADORA", "TAB_LOG_VENDA", "TAB_OCORRENCIA_ONLINE"})
            QVERIFY(run(erp(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));
        m_view.informacoes.clear();
        m_ctx->Processo.clear();
    }

    // ------------------------------------------------------------------ read flags

    void atualizaFlagCupom_data() {
        // numero and tipo select the pending row, and marcados lists the flags that must then read
        // 1, in the wording produced by lidos().
        QTest::addColumn<qint64>("numero");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QStringList>("marcados");
        QTest::newRow("fiscal coupon") << qint64(101) << QStringLiteral("VENDA")
                                       << QStringList{QStringLiteral("cupom 101")};
        QTest::newRow("withdrawal") << qint64(201) << QStringLiteral("SANGRIA")
                                    << QStringList{QStringLiteral("SANGRIA 201 LV")};
        QTest::newRow("reinforcement") << qint64(202) << QStringLiteral("REFORCO")
                                       << QStringList{QStringLiteral("REFORCO 202 LV")};
        QTest::newRow("cash opening") << qint64(203) << QStringLiteral("ABERTURA")
                                      << QStringList{QStringLiteral("CAIXA 203 LV")};
        // Opening 203 and closing 204 are the same CAIXA row. Posting the closing must set
        // LV_FECHAMENTO and leave LV alone; the expected text still says 203 because lidos()
        // prints the CUPOM column, not CUPOM_FECHAMENTO.
        QTest::newRow("cash closing") << qint64(204) << QStringLiteral("FECHAMENTO")
                                      << QStringList{QStringLiteral("CAIXA 203 LV_FECHAMENTO")};
        // For this kind the call succeeds without setting a flag, so the movement stays pending.
        QTest::newRow("other non-fiscal kind") << qint64(205) << QStringLiteral("TROCA") << QStringList{};
    }
    // Surrounds coupon 101 with others of the same number on another PDV, day and store, sets the
    // flag of the row in hand, and checks that no other flag moved. Then it sets the flag back to
    // 0 and expects the row to be offered again.
    void atualizaFlagCupom() {
        QFETCH(qint64, numero);
        QFETCH(QString, tipo);
        QFETCH(QStringList, marcados);
        const QDateTime manha(kDia, QTime(10, 15));
        QVERIFY(cupom(101, manha, kPdv, kLoja, nulo())); // an empty flag is pending too
        QVERIFY(cupom(101, manha, 9));                   // same number on another PDV
        QVERIFY(cupom(101, manha.addDays(1)));           // same number on the next day
        QVERIFY(cupom(101, manha, kPdv, 4));             // same number in another store
        QVERIFY(naoFiscal(QStringLiteral("SANGRIA"), 201, manha));
        QVERIFY(naoFiscal(QStringLiteral("REFORCO"), 202, manha));
        // Opened at 10:15 as number 203 and closed at 22:00 as number 204, so this one row feeds
        // both the "cash opening" and the "cash closing" case.
        QVERIFY(naoFiscal(QStringLiteral("CAIXA"), 203, manha, 1, 100.0, 204, QDateTime(kDia, QTime(22, 0))));
        QVERIFY(naoFiscal(QStringLiteral("TROCA"), 205, manha));

        // Lists each flag that is 1 in either table. A coupon of the wrong PDV, store or day gets
        // a suffix, so an update that reaches too far shows which condition it missed: "cupom 101
        // outro PDV", for example.
        auto lidos = [this] {
            QStringList list;
            for (const QSqlRecord& r :
                 rows(pos(), QStringLiteral("SELECT PDV, NUMERO_LOJA, DATA, CUPOM FROM cupom WHERE "
                                            "LV = 1")))
                list << QStringLiteral("cupom %1%2%3")
                            .arg(r.value(3).toString(),
                                 r.value(0).toInt() != kPdv ? QStringLiteral(" outro PDV") : QString(),
                                 r.value(1).toInt() != kLoja   ? QStringLiteral(" outra loja")
                                 : r.value(2).toDate() != kDia ? QStringLiteral(" outro dia")
                                                               : QString());
            // Fields 2 and 3 are LV and LV_FECHAMENTO. They are looked at one by one, so a CAIXA
            // row with both flags set gives two entries.
            for (const QSqlRecord& r :
                 rows(pos(), QStringLiteral("SELECT TIPO_OPERACAO, CUPOM, LV, LV_FECHAMENTO FROM cupom_nao_fiscal")))
                for (int i : {2, 3})
                    if (r.value(i).toInt() == 1)
                        list << QStringLiteral("%1 %2 %3")
                                    .arg(r.value(0).toString(), r.value(1).toString(),
                                         i == 2 ? QStringLiteral("LV") : QStringLiteral("LV_FECHAMENTO"));
            return list;
        };

        CouponFlags flags(m_ctx.get());
        QVERIFY(vaiPara(numero, tipo, kLoja, kDia));
        QVERIFY(flags.AtualizaFlagCupom(1));
        QCOMPARE(lidos(), marcados);
        // Reset through the same row, still in hand although no longer pending.
        QVERIFY(flags.AtualizaFlagCupom(0));
        QCOMPARE(lidos(), QStringList());
        // Reopens the list to prove that the reset reached the database: the row is found again
        // from a fresh query.
        QVERIFY(pendente(numero, tipo));
        QCOMPARE(resumoOcorrencias(), QString());
    }

    void atualizaFlagCupomNoLongerPending() {
        // Once the row is read the reader no longer offers it; resetting it needs the row still in hand.
        QVERIFY(cupom(101, QDateTime(kDia, QTime(10, 15))));
        CouponFlags flags(m_ctx.get());
        QVERIFY(vaiPara(101));
        QVERIFY(flags.AtualizaFlagCupom(1));
        QVERIFY(!pendente(101));
        // Coupon 101 was the one row inserted, so once it is flagged the reopened list has nothing
        // left. The reader then has no row in hand through which the flag could be reset.
        QVERIFY(m_ctx->reader.CliCupom.isEmpty());
    }

    // All three coupons of the test start with `antes`, and the call asks for pLV on one of them.
    // The rows cover both directions, 1 to 0 and 0 to 1.
    void atualizaFlagCupomParam_data() {
        QTest::addColumn<int>("antes");
        QTest::addColumn<int>("pLV");
        QTest::addColumn<bool>("pendenteDepois");
        QTest::newRow("back to pending for reprocessing") << 1 << 0 << true;
        QTest::newRow("marked read") << 0 << 1 << false;
    }
    // This variant receives day, store, PDV and number as arguments and does not depend on the
    // reader's position. Coupon 101 exists on PDV 2, on PDV 9 and on the day before, and the call
    // must find the first of these.
    void atualizaFlagCupomParam() {
        QFETCH(int, antes);
        QFETCH(int, pLV);
        QFETCH(bool, pendenteDepois);
        QVERIFY(cupom(101, QDateTime(kDia, QTime(10, 15)), kPdv, kLoja, antes));
        QVERIFY(cupom(101, QDateTime(kDia, QTime(10, 15)), 9, kLoja, antes));
        QVERIFY(cupom(101, QDateTime(kDia.addDays(-1), QTime(10, 15)), kPdv, kLoja, antes));
        CouponFlags flags(m_ctx.get());
        // A date without time matches the coupon's 10:15.
        QVERIFY(flags.atualizaFlagCupomParam(kDia, kLoja, kPdv, 101, pLV));
        QCOMPARE(pendente(101), pendenteDepois);
        // The two neighbours have to keep the old value; the next check finds the new value on
        // exactly one coupon, that of PDV 2 on the test day.
        QCOMPARE(count(pos(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE LV = ?"), {antes}), 2);
        QCOMPARE(count(pos(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE LV = ? AND PDV = ? AND DATE(DATA) = ?"),
                       {pLV, kPdv, kDia}),
                 1);
    }

    // Both documents are stamped 10:16, a minute after coupon 101 and four minutes before coupon
    // 102, so the match has to work without equal times. They also share the access key, which
    // leaves the coupon number to tell them apart.
    void atualizaFlagCfe() {
        QVERIFY(cupom(101, QDateTime(kDia, QTime(10, 15))));
        QVERIFY(cupom(102, QDateTime(kDia, QTime(10, 20))));
        for (int numero : {101, 102})
            QVERIFY(run(pos(),
                        QStringLiteral("INSERT INTO cfe (DATA, NUMERO_LOJA, PDV, CUPOM, CFE, Chave_acesso, LV) VALUES "
                                       "(?, ?, ?, ?, ?, ?, 0)"),
                        {QDateTime(kDia, QTime(10, 16)), kLoja, kPdv, numero, numero + 5000, kChave}));
        CouponFlags flags(m_ctx.get());
        const QString sql = QStringLiteral("SELECT CUPOM FROM cfe WHERE LV = 1");
        QVERIFY(vaiPara(101));
        QVERIFY(flags.AtualizaFlagCfe(1));
        // The size is checked before first(), which must not be called on an empty list.
        QCOMPARE(rows(pos(), sql).size(), 1);
        QCOMPARE(rows(pos(), sql).first().value(0).toInt(), 101);
        QVERIFY(flags.AtualizaFlagCfe(0));
        QCOMPARE(rows(pos(), sql).size(), 0);
    }

    // Covers a connection lost between two uses of the same CouponFlags. The failed call returns
    // false and records one incident with store, PDV, coupon and day, and by then the connection
    // is open again, so the same object can carry on.
    void atualizaFlagCupomFailure() {
        QVERIFY(cupom(101, QDateTime(kDia, QTime(10, 15))));
        CouponFlags flags(m_ctx.get());
        QVERIFY(vaiPara(101));
        // The two calls before the loss see to it that a statement has been prepared and used, and
        // they leave the flag at 0, so the last call has something to change.
        QVERIFY(flags.AtualizaFlagCupom(1));
        QVERIFY(flags.AtualizaFlagCupom(0));
        // The connection drops: the update fails, is recorded, and the check brings the connection back.
        pos().close();
        QVERIFY(!flags.AtualizaFlagCupom(1));
        const auto o = ocorrencias();
        // Checked first because the lines after it index o[0]; it also shows that one failure
        // leaves one incident.
        QCOMPARE(o.size(), 1);
        QCOMPARE(o[0].titulo, QStringLiteral("AtualizaFlagCupom"));
        QCOMPARE(o[0].texto, QStringLiteral("Erro na execução da procedure AtualizaFlagCupom"));
        QVERIFY(!o[0].excecao.isEmpty());
        QCOMPARE(o[0].tipo, 2);
        QCOMPARE(o[0].loja, kLoja);
        QCOMPARE(o[0].pdv, kPdv);
        QCOMPARE(o[0].cupom, qint64(101));
        QCOMPARE(o[0].dia, kDia);
        QVERIFY(pos().isOpen());
        // The kept statement is prepared again on the reopened connection.
        QVERIFY(flags.AtualizaFlagCupom(1));
        QVERIFY(!pendente(101));
    }

    void marcaProcessadoCP_data() {
        QTest::addColumn<QDateTime>("data");
        QTest::addColumn<int>("loja");
        QTest::addColumn<bool>("marcado");
        // The chosen day is included up to its last second. The dates around it are picked against
        // comparing day, month and year separately: 31 January 2020 has a greater day and 31
        // December 2019 a greater month, yet both are earlier, while 1 March 2020 has a smaller
        // day and is later.
        const QDate escolhido(2020, 2, 10);
        QTest::newRow("earlier in the month before") << QDateTime(QDate(2020, 1, 15), QTime(10, 0)) << kLoja << true;
        QTest::newRow("last day of the month before") << QDateTime(QDate(2020, 1, 31), QTime(8, 0)) << kLoja << true;
        QTest::newRow("year before") << QDateTime(QDate(2019, 12, 31), QTime(8, 0)) << kLoja << true;
        QTest::newRow("the day at midnight") << QDateTime(escolhido, QTime(0, 0)) << kLoja << true;
        QTest::newRow("the day at 23:59") << QDateTime(escolhido, QTime(23, 59, 59)) << kLoja << true;
        // Midnight of 11 February is the first moment outside the range, one second after the
        // 23:59:59 of the row above.
        QTest::newRow("the next day") << QDateTime(escolhido.addDays(1), QTime(0, 0)) << kLoja << false;
        QTest::newRow("an earlier day of the next month")
            << QDateTime(QDate(2020, 3, 1), QTime(9, 0)) << kLoja << false;
        QTest::newRow("another store") << QDateTime(QDate(2020, 1, 15), QTime(10, 0)) << 4 << false;
    }
    // Puts one coupon and one CAIXA row at the date of the test row, marks everything up to 10
    // February 2020 as read, and expects the three flags to agree: 1 inside the range for store 3,
    // otherwise 0.
    void marcaProcessadoCP() {
        QFETCH(QDateTime, data);
        QFETCH(int, loja);
        QFETCH(bool, marcado);
        QVERIFY(cupom(101, data, kPdv, loja));
        // The closing is 60 seconds after the opening. In the 23:59:59 case it falls on 11
        // February at 00:00:59, and LV_FECHAMENTO is still expected to be 1: the date of the
        // movement decides, not that of its closing.
        QVERIFY(naoFiscal(QStringLiteral("CAIXA"), 203, data, 1, 100.0, 204, data.addSecs(60), loja));
        CouponFlags flags(m_ctx.get());
        QVERIFY(flags.MarcaProcessadoCP(QDate(2020, 2, 10), kLoja));
        QCOMPARE(m_view.informacoes,
                 QStringList{QStringLiteral("Marcando Cupons como Processado no BD Frente, movimentos anterior a: "
                                            "10/02/2020")});
        const int esperado = marcado ? 1 : 0;
        // Each table holds a single row, so these queries need no condition and count() returns
        // the flag itself.
        QCOMPARE(count(pos(), QStringLiteral("SELECT LV FROM cupom")), esperado);
        QCOMPARE(count(pos(), QStringLiteral("SELECT LV FROM cupom_nao_fiscal")), esperado);
        QCOMPARE(count(pos(), QStringLiteral("SELECT LV_FECHAMENTO FROM cupom_nao_fiscal")), esperado);
    }

    // ------------------------------------------------------------------ sequence register

    void existeTabSeqCupom_data() {
        QTest::addColumn<QVariantList>("linha"); // store, day, PDV, number, cancelled; empty for none
        QTest::addColumn<bool>("existe");
        QTest::newRow("not registered") << QVariantList{} << false;
        QTest::newRow("registered") << QVariantList{kLoja, kDia, kPdv, 101, QStringLiteral("N")} << true;
        // A cancelled sale, or a cancellation's own row: posted already, and never posted again.
        QTest::newRow("registered as cancelled") << QVariantList{kLoja, kDia, kPdv, 101, QStringLiteral("S")} << true;
        // This row and the two after it differ from the registered coupon in one part of the key
        // each, PDV, day or store, and each difference alone must make it a different coupon.
        QTest::newRow("another PDV") << QVariantList{kLoja, kDia, 9, 101, QStringLiteral("N")} << false;
        QTest::newRow("another day") << QVariantList{kLoja, kDia.addDays(-1), kPdv, 101, QStringLiteral("N")} << false;
        QTest::newRow("another store") << QVariantList{4, kDia, kPdv, 101, QStringLiteral("N")} << false;
    }
    // The coupon was sold at 18:40 and the register is filled with the bare day, so the look-up
    // has to compare days. The answer is an optional: a value says whether the coupon is
    // registered, and an empty one is kept for a failed look-up.
    void existeTabSeqCupom() {
        QFETCH(QVariantList, linha);
        QFETCH(bool, existe);
        if (!linha.isEmpty())
            QVERIFY(run(erp(),
                        QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO) "
                                       "VALUES (?, ?, ?, ?, ?)"),
                        linha));
        QVERIFY(cupom(101, QDateTime(kDia, QTime(18, 40))));
        QVERIFY(vaiPara(101));
        SequenceRegister registro(m_ctx.get());
        QCOMPARE(registro.existeTabSeqCupom(), std::optional<bool>(existe));
        // The step leaves its name in Processo; the failure test below finds the same words inside
        // the recorded incident.
        QCOMPARE(m_ctx->Processo, QStringLiteral("PESQUISANDO CUPONS JÁ PROCESSADOS!"));
        QCOMPARE(resumoOcorrencias(), QString());
    }

    void existeTabSeqCupomFailed() {
        QVERIFY(cupom(101, QDateTime(kDia, QTime(18, 40))));
        QVERIFY(vaiPara(101));
        SequenceRegister registro(m_ctx.get());
        // A first successful look-up, so the failure that follows is met by an object already in
        // use and not by a new one.
        QCOMPARE(registro.existeTabSeqCupom(), std::optional<bool>(false));
        erp().close();
        // A failed check is neither "registered" nor "not registered": the coupon must stay pending.
        QCOMPARE(registro.existeTabSeqCupom(), std::optional<bool>());
        const auto o = ocorrencias();
        QCOMPARE(o.size(), 1);
        QCOMPARE(o[0].titulo, QStringLiteral("existeTabSeqCupom"));
        QCOMPARE(o[0].texto, QStringLiteral("Erro na function existeTabSeqCupom"));
        QVERIFY(o[0].excecao.startsWith(QStringLiteral("Erro: ")));
        // The prefix "Erro: " is six characters long, so a longer text proves that an error
        // message follows it.
        QVERIFY(o[0].excecao.size() > 6);
        QCOMPARE(o[0].tipo, 2);
        QCOMPARE(o[0].loja, kLoja);
        QCOMPARE(o[0].pdv, kPdv);
        // Unlike the incident of AtualizaFlagCupom, this one carries coupon 0 and the current date
        // instead of the coupon's day. The number can still be found in the debugging text checked
        // below, as COO101.
        QCOMPARE(o[0].cupom, qint64(0));
        QCOMPARE(o[0].dia, QDate::currentDate());
        QVERIFY(o[0].sql.startsWith(QStringLiteral("Ultimo ponto depuração: 2- PESQUISANDO CUPONS JÁ PROCESSADOS! "
                                                   "LOJA 3COO101")));
        // The check reopened the connection; the lookup works again.
        QVERIFY(run(erp(),
                    QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ) VALUES "
                                   "(?, ?, ?, ?)"),
                    {kLoja, kDia, kPdv, 101}));
        QCOMPARE(registro.existeTabSeqCupom(), std::optional<bool>(true));
    }

    // The rows show where each CF-e column gets its value. CF-e number 0 leaves all five columns
    // null. A full key supplies the serial itself; with a short key the serial passed in is used,
    // and if that is empty the one of the PDV's SAT device.
    void insereTabSeqCupom_data() {
        QTest::addColumn<qint64>("numCfe");
        QTest::addColumn<QString>("flg");
        QTest::addColumn<QString>("versao");
        QTest::addColumn<QString>("serieSat");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("pis");
        QTest::addColumn<QString>("cofins");
        // NUM_CFE, NUM_SERIE_SAT, NUM_CHAVE_CFE, VAL_PIS_SAT, VAL_COFINS_SAT, FLG_CANCELADO, NUM_VERSAO_ONLINE
        QTest::addColumn<QVariantList>("gravado");
        QTest::newRow("coupon without a CF-e")
            << qint64(0) << QStringLiteral("N") << QStringLiteral("2.5.0.12") << QString() << QString()
            << QStringLiteral("0,00") << QStringLiteral("0,00")
            << QVariantList{nulo(), nulo(), nulo(), nulo(), nulo(), QStringLiteral("N"), QStringLiteral("25012")};
        // The key has 44 digits, 22 before the serial, 9 for it and 13 after. Its 230001234 wins
        // over the 999999999 passed in. The amounts "1.25" and "1,25" must give the same number.
        QTest::newRow("serial read from the key")
            << qint64(1234) << QStringLiteral("N") << QStringLiteral("6.20.2.1") << QStringLiteral("999999999")
            << kChave << QStringLiteral("1.25") << QStringLiteral("1,25")
            << QVariantList{1234,
                            QStringLiteral("230001234"),
                            kChave,
                            QStringLiteral("1.25"),
                            QStringLiteral("1.25"),
                            QStringLiteral("N"),
                            QStringLiteral("62021")};
        // Only the digits of the key are kept, so "CFe-123'45" is stored as 12345. That is too
        // short to hold a serial, and the given "SAT'01" is stored with its quote intact.
        QTest::newRow("short key, serial given, quote kept")
            << qint64(77) << QStringLiteral("N") << QStringLiteral("6.20.2.1") << QStringLiteral("SAT'01")
            << QStringLiteral("CFe-123'45") << QStringLiteral("0,00") << QStringLiteral("0,00")
            << QVariantList{77,
                            QStringLiteral("SAT'01"),
                            QStringLiteral("12345"),
                            QStringLiteral("0"),
                            QStringLiteral("0"),
                            QStringLiteral("N"),
                            QStringLiteral("62021")};
        // Neither the key nor the argument gives a serial, so the expected 900123456 comes from
        // the TAB_SAT row that TAB_PDV links to PDV 2 of store 3.
        QTest::newRow("short key, serial from the PDV's SAT")
            << qint64(78) << QStringLiteral("N") << QStringLiteral("6.20.2.1") << QString() << QStringLiteral("12345")
            << QStringLiteral("0,10") << QStringLiteral("0.46")
            << QVariantList{78,
                            QStringLiteral("900123456"),
                            QStringLiteral("12345"),
                            QStringLiteral("0.1"),
                            QStringLiteral("0.46"),
                            QStringLiteral("N"),
                            QStringLiteral("62021")};
        QTest::newRow("cancellation coupon")
            << qint64(0) << QStringLiteral("S") << QStringLiteral("6.20.2.1") << QString() << QString()
            << QStringLiteral("0,00") << QStringLiteral("0,00")
            << QVariantList{nulo(), nulo(), nulo(), nulo(), nulo(), QStringLiteral("S"), QStringLiteral("62021")};
    }
    // The values are passed as arguments, so no coupon has to be inserted or selected first. The
    // first seven columns of the SELECT stand in the same order as `gravado`, which lets one index
    // serve both; store, day, PDV and number follow at 7 to 10.
    void insereTabSeqCupom() {
        QFETCH(qint64, numCfe);
        QFETCH(QString, flg);
        QFETCH(QString, versao);
        QFETCH(QString, serieSat);
        QFETCH(QString, chave);
        QFETCH(QString, pis);
        QFETCH(QString, cofins);
        QFETCH(QVariantList, gravado);
        SequenceRegister registro(m_ctx.get());
        QCOMPARE(registro.InsereTabSeqCupom(kLoja, kPdv, 101, numCfe, QDateTime(kDia, QTime(23, 10)), flg, versao,
                                            serieSat, chave, pis, cofins),
                 StepOutcome::Done);
        const auto r =
            rows(erp(), QStringLiteral("SELECT NUM_CFE, NUM_SERIE_SAT, NUM_CHAVE_CFE, VAL_PIS_SAT, "
                                       "VAL_COFINS_SAT, FLG_CANCELADO, NUM_VERSAO_ONLINE, COD_LOJA, DTA_SEQ, "
                                       "NUM_PDV, NUM_SEQ FROM TAB_SEQ_CUPOM"));
        QCOMPARE(r.size(), 1);
        for (int i = 0; i < gravado.size(); ++i) {
            const QVariant v = r[0].value(i);
            if (!gravado[i].isValid()) {
                // Null is checked on its own, since toString() of a null value would look just
                // like an empty text.
                QVERIFY2(v.isNull(), qPrintable(r[0].fieldName(i)));
            } else if (i == 3 || i == 4) {
                // The two amounts are compared as numbers, because a column with fixed decimals
                // may return 0.10 where the row says 0.1.
                QCOMPARE(v.toString().toDouble(), gravado[i].toString().toDouble());
            } else {
                QCOMPARE(v.toString(), gravado[i].toString());
            }
        }
        QCOMPARE(r[0].value(7).toInt(), kLoja);
        // The call passed 23:10 as the time; the register has to show the plain day.
        QCOMPARE(r[0].value(8).toDate(), kDia);
        QCOMPARE(r[0].value(9).toInt(), kPdv);
        QCOMPARE(r[0].value(10).toInt(), 101);
        QCOMPARE(resumoOcorrencias(), QString());
    }

    // Registers the same store, PDV, number and day twice. The second call answers AlreadyThere
    // and changes nothing: the version stays 1001, not 9999, and NUM_CFE stays null although 5 was
    // passed. A repeat is an ordinary outcome, so no incident is recorded.
    void insereTabSeqCupomTwice() {
        SequenceRegister registro(m_ctx.get());
        const QDateTime dia(kDia, QTime(9, 0));
        QCOMPARE(registro.InsereTabSeqCupom(kLoja, kPdv, 101, 0, dia, QStringLiteral("N"), QStringLiteral("1.0.0.1"),
                                            QString(), QString(), QStringLiteral("0,00"), QStringLiteral("0,00")),
                 StepOutcome::Done);
        QCOMPARE(registro.InsereTabSeqCupom(kLoja, kPdv, 101, 5, dia, QStringLiteral("N"), QStringLiteral("9.9.9.9"),
                                            QString(), kChave, QStringLiteral("1,00"), QStringLiteral("2,00")),
                 StepOutcome::AlreadyThere);
        const auto r = rows(erp(), QStringLiteral("SELECT NUM_VERSAO_ONLINE, NUM_CFE FROM TAB_SEQ_CUPOM"));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].value(0).toString(), QStringLiteral("1001"));
        QVERIFY(r[0].value(1).isNull());
        QCOMPARE(resumoOcorrencias(), QString());
    }

    void insereTabSeqCupomFailure() {
        SequenceRegister registro(m_ctx.get());
        // A device serial longer than the register's column.
        const QString serieLonga(25, QLatin1Char('9'));
        // The key "123" is short on purpose: with a full key the serial would be read from it and
        // the 25 characters given here would not reach the column.
        QCOMPARE(registro.InsereTabSeqCupom(kLoja, kPdv, 101, 5, QDateTime(kDia, QTime(9, 0)), QStringLiteral("N"),
                                            QStringLiteral("6.20.2.1"), serieLonga, QStringLiteral("123"),
                                            QStringLiteral("0,00"), QStringLiteral("0,00")),
                 StepOutcome::Failed);
        // The failed insert must leave no row behind, so the coupon does not count as registered.
        QCOMPARE(count(erp(), QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM")), 0);
        const auto o = ocorrencias();
        QCOMPARE(o.size(), 1);
        QCOMPARE(o[0].titulo, QStringLiteral("InsereTabSeqCupom"));
        QCOMPARE(o[0].texto, QStringLiteral("Erro na execução da procedure InsereTabSeqCupom"));
        QVERIFY(!o[0].excecao.isEmpty());
        // This incident carries the error text without the "Erro: " prefix that existeTabSeqCupom
        // puts before its own.
        QVERIFY(!o[0].excecao.startsWith(QStringLiteral("Erro: ")));
        QVERIFY(o[0].sql.startsWith(QStringLiteral("Ultimo ponto depuração: 10 - InsereTabSeqCupom, :")));
        QCOMPARE(o[0].tipo, 2);
        QCOMPARE(o[0].loja, kLoja);
        QCOMPARE(o[0].pdv, kPdv);
        // Here the coupon comes from the arguments of the call, so the incident can name it
        // although no row was selected in the reader.
        QCOMPARE(o[0].cupom, qint64(101));
        QCOMPARE(o[0].dia, kDia);
    }

    // One unreadable amount does not stop the registration. "1.234,56" is stored as null, the
    // readable "0,30" and the CF-e number are kept, and the outcome is Done. An incident of kind
    // 4, not the 2 of a failure, quotes the text that could not be read.
    void insereTabSeqCupomGarbledAmount() {
        SequenceRegister registro(m_ctx.get());
        QCOMPARE(registro.InsereTabSeqCupom(kLoja, kPdv, 101, 5, QDateTime(kDia, QTime(9, 0)), QStringLiteral("N"),
                                            QStringLiteral("6.20.2.1"), QString(), kChave, QStringLiteral("1.234,56"),
                                            QStringLiteral("0,30")),
                 StepOutcome::Done);
        const auto r = rows(erp(), QStringLiteral("SELECT VAL_PIS_SAT, VAL_COFINS_SAT, NUM_CFE FROM TAB_SEQ_CUPOM"));
        QCOMPARE(r.size(), 1);
        QVERIFY(r[0].value(0).isNull());
        QCOMPARE(r[0].value(1).toString().toDouble(), 0.3);
        QCOMPARE(r[0].value(2).toInt(), 5);
        const auto o = ocorrencias();
        QCOMPARE(o.size(), 1);
        QCOMPARE(o[0].tipo, 4);
        QCOMPARE(o[0].titulo, QStringLiteral("InsereTabSeqCupom"));
        QVERIFY(o[0].excecao.contains(QStringLiteral("1.234,56")));
    }

    void valorSat_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<double>("valor");
        QTest::newRow("decimal comma") << QStringLiteral("1,25") << true << 1.25;
        QTest::newRow("decimal point") << QStringLiteral("1.25") << true << 1.25;
        QTest::newRow("zero") << QStringLiteral("0,00") << true << 0.0;
        // An empty text counts as zero and is valid, unlike "abc": an amount that was not given
        // differs from one that cannot be read.
        QTest::newRow("empty") << QString() << true << 0.0;
        // With both marks present the text is refused as a whole, where replacing the comma alone
        // would give "1.234.56", which is no number.
        QTest::newRow("thousands mark") << QStringLiteral("1.234,56") << false << 0.0;
        QTest::newRow("text") << QStringLiteral("abc") << false << 0.0;
    }
    // The result is an optional, so a refused text cannot be confused with an amount of 0. In the
    // refused rows the expected 0.0 is a filler and is not compared.
    void valorSat() {
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        QFETCH(double, valor);
        const auto v = SequenceRegister::valorSat(texto);
        QCOMPARE(v.has_value(), valido);
        if (valido)
            QCOMPARE(*v, valor);
    }

    // ------------------------------------------------------------------ sales log and non-fiscal movements

    void verificaTabLogVenda() {
        QVERIFY(cupom(101, QDateTime(kDia, QTime(8, 0))));
        QVERIFY(cupom(102, QDateTime(kDia, QTime(21, 30))));
        QVERIFY(cupom(103, QDateTime(kDia.addDays(1), QTime(9, 0))));
        QVERIFY(cupom(104, QDateTime(kDia, QTime(9, 0)), kPdv, 4));
        SalesLog log(m_ctx.get());
        // Five calls fall on three pairs of store and day. 101 and 102 share one, 103 is the next
        // day, and 104 belongs to store 4. Going back to 101 at the end shows that a day is still
        // recognised after others were handled in between.
        for (int numero : {101, 102, 103, 104, 101}) {
            QVERIFY(vaiPara(numero, QString(), numero == 104 ? 4 : kLoja));
            log.VerificaTabLogVenda();
        }
        const auto r = rows(erp(), QStringLiteral("SELECT COD_LOJA, DTA_VENDA, DES_OBSERVACAO FROM TAB_LOG_VENDA "
                                                  "ORDER BY COD_LOJA, DTA_VENDA"));
        QCOMPARE(r.size(), 3);
        const QList<QPair<int, QDate>> esperado{{kLoja, kDia}, {kLoja, kDia.addDays(1)}, {4, kDia}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(r[i].value(0).toInt(), esperado[i].first);
            // The coupons were sold at 8:00, 9:00 and 21:30, and the log has to hold midnight of
            // the day, or the same day would appear more than once.
            QCOMPARE(r[i].value(1).toDateTime(), QDateTime(esperado[i].second, QTime(0, 0)));
            QCOMPARE(r[i].value(2).toString(), QStringLiteral("PROCESSADO ON-LINE"));
        }
        QCOMPARE(resumoOcorrencias(), QString());
    }

    // The step gives the caller no result to check, so a failure shows in the recorded incident
    // alone. It names store and day but has PDV and coupon at 0, as a row of this log stands for a
    // whole day of a store.
    void verificaTabLogVendaFailure() {
        QVERIFY(cupom(101, QDateTime(kDia, QTime(8, 0))));
        QVERIFY(vaiPara(101));
        SalesLog log(m_ctx.get());
        erp().close();
        log.VerificaTabLogVenda();
        const auto o = ocorrencias();
        QCOMPARE(o.size(), 1);
        QCOMPARE(o[0].titulo, QStringLiteral("VerificaTabLogVenda"));
        QCOMPARE(o[0].texto, QStringLiteral("Erro na execução da procedure VerificaTabLogVenda"));
        QCOMPARE(o[0].loja, kLoja);
        QCOMPARE(o[0].dia, kDia);
        QCOMPARE(o[0].pdv, 0);
        QCOMPARE(o[0].cupom, qint64(0));
        QCOMPARE(o[0].tipo, 2);
        // Nothing was written; the next coupon of the day writes the row.
        log.VerificaTabLogVenda();
        QCOMPARE(count(erp(), QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_VENDA")), 1);
    }

    // The point of sale's numeric key is turned into the two-digit text of TAB_ENTIDADE_LOJA: 5
    // becomes "05" and 12 stays "12", while 0 and null both become the cash key "01". The entity
    // and its kind are then those registered for store 3.
    void processaCuponsNaoFiscais_data() {
        QTest::addColumn<QVariant>("entidade");
        QTest::addColumn<QString>("tecla");
        QTest::addColumn<int>("codEntidade"); // 0: no treasury posting
        QTest::addColumn<int>("tipo");
        QTest::newRow("key 0 is the cash key 01") << QVariant(0) << QStringLiteral("01") << 10 << 0;
        QTest::newRow("empty key counts as 0") << nulo() << QStringLiteral("01") << 10 << 0;
        QTest::newRow("key 5") << QVariant(5) << QStringLiteral("05") << 50 << 1;
        QTest::newRow("key 12") << QVariant(12) << QStringLiteral("12") << 120 << 2;
        // Key 07 is registered in store 4 and not in store 3. The text of the key is still set,
        // but no entity is found and the treasury posting is left out.
        QTest::newRow("key of another store only") << QVariant(7) << QStringLiteral("07") << 0 << 0;
    }
    // Replaces the treasury posting by a callback that notes what it would have been given, so the
    // test sees the values prepared for it without needing the real posting.
    void processaCuponsNaoFiscais() {
        QFETCH(QVariant, entidade);
        QFETCH(QString, tecla);
        QFETCH(int, codEntidade);
        QFETCH(int, tipo);
        QVERIFY(naoFiscal(QStringLiteral("SANGRIA"), 301, QDateTime(kDia, QTime(15, 0)), entidade, 120.0));
        SalesLog log(m_ctx.get());
        struct Chamada {
            QString tecla;
            int entidade, tipo, seq, x;
            double valor;
        };
        QList<Chamada> chamadas;
        // The callback takes no arguments: its input is the public fields of SalesLog and the
        // reader's current movement. They are copied during the call, so later changes to the
        // fields cannot alter what the test compares.
        log.ProcessaTesouraria = [&] {
            chamadas << Chamada{log.ZFinaliz,
                                log.CodEntTavarix,
                                log.TipoFinCupom,
                                log.Num_Seq,
                                log.X,
                                m_ctx->reader.CliSelFinc2.asFloat(QStringLiteral("VALOR_MOV"))};
        };
        QVERIFY(vaiPara(301, QStringLiteral("SANGRIA")));
        log.ProcessaCuponsNaoFiscais();
        QCOMPARE(log.ZFinaliz, tecla);
        // The progress text is shown first and then cleared with an empty one, also when no
        // posting follows.
        QCOMPARE(m_view.informacoes, (QStringList{QStringLiteral("Inserindo Cupom não fiscal..."), QString()}));
        if (codEntidade == 0) {
            QVERIFY(chamadas.isEmpty());
        } else {
            QCOMPARE(chamadas.size(), 1);
            QCOMPARE(chamadas[0].tecla, tecla);
            QCOMPARE(chamadas[0].entidade, codEntidade);
            QCOMPARE(chamadas[0].tipo, tipo);
            QCOMPARE(chamadas[0].seq, 1);
            QCOMPARE(chamadas[0].x, 0);
            QCOMPARE(chamadas[0].valor, 120.0);
        }
        QCOMPARE(resumoOcorrencias(), QString());
    }

    // A sale from the cupom table is not a matter for this step. It must return without calling
    // the treasury and without even showing its progress text.
    void processaCuponsNaoFiscaisFiscalCoupon() {
        QVERIFY(cupom(101, QDateTime(kDia, QTime(8, 0))));
        SalesLog log(m_ctx.get());
        int chamadas = 0;
        log.ProcessaTesouraria = [&] { ++chamadas; };
        QVERIFY(vaiPara(101));
        log.ProcessaCuponsNaoFiscais();
        QCOMPARE(chamadas, 0);
        QVERIFY(m_view.informacoes.isEmpty());
    }

    // ------------------------------------------------------------------ payment methods

    void processaCupomFinalizadora_data() {
        QTest::addColumn<QVariantMap>("linha");    // overrides of the point of sale's payment line
        QTest::addColumn<QVariantMap>("esperado"); // ERP columns; an empty map: no row
        // Of 50.00 received 5.50 is given back, which leaves 44.50. With change NUM_TIPO_TROCO is
        // 2, without it 0. The payment line has no document number, so the coupon's 101 takes its
        // place, and NUM_CPF_NFX comes from the coupon, not from the payment line.
        QTest::newRow("cash with change")
            << QVariantMap{{"VAL_RECEBIDO", 50.0}, {"VAL_TROCO", 5.5}, {"VALOR_LIQUIDO", 44.5}, {"COD_BANCO", 33}}
            << QVariantMap{{"VAL_RECEBIDO", "50"},    {"VAL_TROCO", "5.5"},      {"VAL_LIQUIDO", "44.5"},
                           {"NUM_TIPO_TROCO", "2"},   {"COD_TIPO", "3"},         {"NUM_DOCTO", "101"},
                           {"COD_BANCO", "33"},       {"COD_FINALIZADORA", "1"}, {"NUM_SEQ_FIN", "1"},
                           {"HORA_MOV", "10:15:30"},  {"COD_OPERADOR", "7"},     {"COD_SUPERVISOR", "8"},
                           {"COD_VENDEDOR", "9"},     {"NUM_PARCELA", "1"},      {"QTD_PARCELA", "1"},
                           {"NUM_CPF_NFX", "123'456"}};
        // A line with 0.00 received is skipped and gives no ERP row.
        QTest::newRow("nothing received") << QVariantMap{{"VAL_RECEBIDO", 0.0}} << QVariantMap{};
        // The CMC-7 line takes precedence over the separate fields: its first three digits, 237,
        // replace bank 1, and 234567, the six digits before the ">", replace document 55. The line
        // itself is stored unchanged.
        QTest::newRow("cheque with CMC-7")
            << QVariantMap{{"COD_FINALIZADORA", 12},
                           {"COD_BARRA", "<2370001<0181234567>000000000000:"},
                           {"COD_BANCO", 1},
                           {"NUM_DOCTO", 55}}
            << QVariantMap{
                   {"COD_BANCO", "237"}, {"NUM_DOCTO", "234567"}, {"COD_BARRA", "<2370001<0181234567>000000000000:"}};
        // With no CMC-7 line the separate fields are used. The bank is cut to three digits, 3419
        // to 341, and COD_BARRA is stored as an empty text, not as null.
        QTest::newRow("cheque without CMC-7")
            << QVariantMap{{"COD_FINALIZADORA", 12}, {"COD_BANCO", 3419}, {"NUM_DOCTO", 998877}}
            << QVariantMap{{"COD_BANCO", "341"}, {"NUM_DOCTO", "998877"}, {"COD_BARRA", ""}};
        // Null numbers arrive as 0 and null texts as empty texts. The cheque's due date is the
        // exception and stays null, since no date could stand for "none".
        QTest::newRow("empty values of the point of sale")
            << QVariantMap{{"COD_OPERADOR", nulo()},  {"COD_SUPERVISOR", nulo()}, {"COD_VENDEDOR", nulo()},
                           {"COD_CLIENTE", nulo()},   {"NUM_CGC_CNPJ", nulo()},   {"COD_BARRA", nulo()},
                           {"NUM_NSU_SITEF", nulo()}, {"NUM_BIN_TEF", nulo()},    {"COD_BANCO", nulo()}}
            << QVariantMap{{"COD_OPERADOR", "0"}, {"COD_SUPERVISOR", "0"},
                           {"COD_VENDEDOR", "0"}, {"COD_CLIENTE", "0"},
                           {"NUM_CPF_CNPJ", "0"}, {"COD_BARRA", ""},
                           {"NUM_NSU_SITEF", ""}, {"NUM_BIN_TEF", "0"},
                           {"COD_BANCO", "0"},    {"DTA_VENCIMENTO_CHEQUE", nulo()},
                           {"VAL_TROCO", "0"},    {"NUM_TIPO_TROCO", "0"}};
        QTest::newRow("customer code of five digits")
            << QVariantMap{{"COD_CLIENTE", 12345}, {"NUM_CGC_CNPJ", 12345678901LL}}
            << QVariantMap{{"COD_CLIENTE", "12345"}, {"NUM_CPF_CNPJ", "12345678901"}};
        // Five digits are the longest customer code that is kept in these rows: 12345 passes
        // through, 123456 is stored as 0, and the payment itself is still written.
        QTest::newRow("customer code of six digits")
            << QVariantMap{{"COD_CLIENTE", 123456}} << QVariantMap{{"COD_CLIENTE", "0"}};
        // A quote inside a text must come back as it was, neither ending the SQL text early nor
        // doubled.
        QTest::newRow("texts with quotes") << QVariantMap{{"COD_BARRA", "x'y"}, {"NUM_NSU_SITEF", "NSU'9"}}
                                           << QVariantMap{{"COD_BARRA", "x'y"}, {"NUM_NSU_SITEF", "NSU'9"}};
        QTest::newRow("cheque due date") << QVariantMap{{"DTA_VENCIMENTO_CHEQUE", QDate(2025, 4, 10)}}
                                         << QVariantMap{{"DTA_VENCIMENTO_CHEQUE", "2025-04-10"}};
    }
    // Posts one payment line of coupon 101 and compares the columns named in `esperado`, so a row
    // lists just what it is about. Store, day, PDV and coupon number are checked in every case
    // that writes a row.
    void processaCupomFinalizadora() {
        QFETCH(QVariantMap, linha);
        QFETCH(QVariantMap, esperado);
        QVERIFY(cupom(101, QDateTime(kDia, QTime(10, 15)), kPdv, kLoja, 0, QStringLiteral("VENDA"),
                      QStringLiteral("123'456")));
        QVERIFY(financeiro(linha));
        QVERIFY(vaiPara(101));
        PaymentMethods formas(m_ctx.get());
        formas.ProcessaCupomFinalizadora();
        QCOMPARE(m_ctx->Processo, QStringLiteral("PROCESSANDO CUPOM FINALIZADORA!"));
        QCOMPARE(resumoOcorrencias(), QString());
        const auto r = rows(erp(), QStringLiteral("SELECT * FROM TAB_CUPOM_FINALIZADORA"));
        if (esperado.isEmpty()) {
            QCOMPARE(r.size(), 0);
            return;
        }
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].value(QStringLiteral("COD_LOJA")).toInt(), kLoja);
        QCOMPARE(r[0].value(QStringLiteral("DTA_VENDA")).toDate(), kDia);
        QCOMPARE(r[0].value(QStringLiteral("NUM_PDV")).toInt(), kPdv);
        QCOMPARE(r[0].value(QStringLiteral("NUM_CUPOM_FISCAL")).toInt(), 101);
        for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
            const QVariant v = r[0].value(it.key());
            if (!it.value().isValid()) {
                QVERIFY2(v.isNull(), qPrintable(it.key()));
                continue;
            }
            QVERIFY2(!v.isNull(), qPrintable(it.key()));
            QString texto = v.typeId() == QMetaType::QDate   ? v.toDate().toString(Qt::ISODate)
                            : v.typeId() == QMetaType::QTime ? v.toTime().toString(QStringLiteral("HH:mm:ss"))
                                                             : v.toString();
            // Numbers with a decimal point are rewritten in their shortest form, so "5.50" matches
            // "5.5" and "50.00" matches "50". Those without a point are left alone: 12345678901
            // would otherwise turn into 1.23457e+10.
            bool numero = false;
            const double d = texto.toDouble(&numero);
            if (numero && texto.contains(QLatin1Char('.')))
                texto = QString::number(d);
            // The column name is added to both sides so that a failure says which column differs.
            QCOMPARE(texto + QStringLiteral(" ") + it.key(), it.value().toString() + QStringLiteral(" ") + it.key());
        }
    }

    void processaCupomFinalizadoraDuplicates() {
        QVERIFY(cupom(101, QDateTime(kDia, QTime(10, 15))));
        // The point of sale wrote the first line twice.
        QVERIFY(financeiro({{QStringLiteral("VAL_RECEBIDO"), 10.0}}));
        QVERIFY(financeiro({{QStringLiteral("VAL_RECEBIDO"), 10.0}}));
        QVERIFY(financeiro({{QStringLiteral("NUM_SEQ_FIN"), 2},
                            {QStringLiteral("COD_FINALIZADORA"), 5},
                            {QStringLiteral("VAL_RECEBIDO"), 20.0}}));
        QVERIFY(vaiPara(101));
        PaymentMethods formas(m_ctx.get());
        const QString sql =
            QStringLiteral("SELECT NUM_SEQ_FIN, COD_FINALIZADORA, VAL_RECEBIDO FROM TAB_CUPOM_FINALIZADORA ORDER BY 1");
        for (int passe = 1; passe <= 2; ++passe) { // the second pass is a coupon posted again
            formas.ProcessaCupomFinalizadora();
            const auto r = rows(erp(), sql);
            QCOMPARE(r.size(), 2);
            QCOMPARE(r[0].value(2).toDouble(), 10.0);
            QCOMPARE(r[1].value(1).toInt(), 5);
            QCOMPARE(r[1].value(2).toDouble(), 20.0);
            QCOMPARE(resumoOcorrencias(), QString());
        }
        QCOMPARE(formas.ZFinaliz, QStringLiteral("05"));
        QCOMPARE(formas.TipoFinCupom, 1);
    }

    // The first line is a cheque whose CMC-7 text "ABC" has no digits to read, the second a plain
    // cash payment that could be written. Zero rows at the end show that the error ends the walk
    // and does not just skip the line; one incident names the coupon.
    void processaCupomFinalizadoraBadCheque() {
        QVERIFY(cupom(101, QDateTime(kDia, QTime(10, 15))));
        QVERIFY(financeiro(
            {{QStringLiteral("COD_FINALIZADORA"), 12}, {QStringLiteral("COD_BARRA"), QStringLiteral("ABC")}}));
        QVERIFY(financeiro({{QStringLiteral("NUM_SEQ_FIN"), 2}}));
        QVERIFY(vaiPara(101));
        PaymentMethods formas(m_ctx.get());
        formas.ProcessaCupomFinalizadora();
        // A CMC-7 line without digits stops the coupon's walk.
        QCOMPARE(count(erp(), QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA")), 0);
        const auto o = ocorrencias();
        QCOMPARE(o.size(), 1);
        QCOMPARE(o[0].titulo, QStringLiteral("ERRO AO INCLUIR TAB_CUPOM_FINALIZADORA ConversionError"));
        QCOMPARE(o[0].texto, QStringLiteral("PROCESSANDO CUPOM FINALIZADORA!"));
        QVERIFY(!o[0].excecao.isEmpty());
        QCOMPARE(o[0].tipo, 2);
        QCOMPARE(o[0].loja, kLoja);
        QCOMPARE(o[0].pdv, kPdv);
        QCOMPARE(o[0].cupom, qint64(101));
        QCOMPARE(o[0].dia, kDia);
    }

    // The same key can mean different things in two stores, so each row gives both key and store.
    void retornaTipoFin_data() {
        QTest::addColumn<QString>("tecla");
        QTest::addColumn<int>("loja");
        QTest::addColumn<int>("tipo");
        QTest::newRow("cash") << QStringLiteral("01") << kLoja << 0;
        QTest::newRow("card") << QStringLiteral("05") << kLoja << 1;
        QTest::newRow("cheque") << QStringLiteral("12") << kLoja << 2;
        // Store 3 has no key 07 and the answer is 0, the same number as for cash. A caller cannot
        // tell the two cases apart by this value.
        QTest::newRow("key of another store") << QStringLiteral("07") << kLoja << 0;
        QTest::newRow("that store") << QStringLiteral("07") << 4 << 4;
    }
    // Key and store are arguments, so the look-up needs no coupon in the reader.
    void retornaTipoFin() {
        QFETCH(QString, tecla);
        QFETCH(int, loja);
        QFETCH(int, tipo);
        PaymentMethods formas(m_ctx.get());
        QCOMPARE(formas.RetornaTipoFin(tecla, loja), tipo);
    }

    void processaCupomFinalizadoraNF_data() {
        QTest::addColumn<QString>("pendente");     // the pending row's kind
        QTest::addColumn<QStringList>("linhas");   // non-fiscal rows of number 305: "kind:key"
        QTest::addColumn<QStringList>("gravadas"); // "COD_TIPO:COD_FINALIZADORA:VAL_RECEBIDO"
        QTest::newRow("withdrawal is not copied")
            << QStringLiteral("SANGRIA") << QStringList{QStringLiteral("SANGRIA:1")} << QStringList{};
        QTest::newRow("reinforcement is not copied")
            << QStringLiteral("REFORCO") << QStringList{QStringLiteral("REFORCO:1")} << QStringList{};
        QTest::newRow("other kind") << QStringLiteral("TROCA") << QStringList{QStringLiteral("TROCA:5")}
                                    << QStringList{QStringLiteral("0:5:20")};
        // Nothing after the colon makes the test insert a null ENTIDADE, which must reach the ERP
        // as payment method 0.
        QTest::newRow("empty key") << QStringLiteral("TROCA") << QStringList{QStringLiteral("TROCA:")}
                                   << QStringList{QStringLiteral("0:0:20")};
        // Two movements with key 5 and one with key 6 share number 305. One row per key is
        // expected, and the amount of the repeated key stays 20 instead of adding up to 40.
        QTest::newRow("same key twice") << QStringLiteral("TROCA")
                                        << QStringList{QStringLiteral("TROCA:5"), QStringLiteral("TROCA:5"),
                                                       QStringLiteral("TROCA:6")}
                                        << QStringList{QStringLiteral("0:5:20"), QStringLiteral("0:6:20")};
        // The reader stands on the opening of the CAIXA row, but the row written comes from the
        // TROCA movement of the same number, with key 5. COD_TIPO is 23 here, where a pending
        // TROCA gives 0: it follows the pending row and not the movement copied.
        QTest::newRow("cash opening of the same number")
            << QStringLiteral("ABERTURA") << QStringList{QStringLiteral("CAIXA:1"), QStringLiteral("TROCA:5")}
            << QStringList{QStringLiteral("23:5:20")};
    }
    // Inserts the movements of the row under number 305, selects the pending one by its kind and
    // copies the payments to the ERP. Withdrawals and reinforcements are left out of the copy, so
    // for them the resulting list must be empty.
    void processaCupomFinalizadoraNF() {
        QFETCH(QString, pendente);
        QFETCH(QStringList, linhas);
        QFETCH(QStringList, gravadas);
        for (const QString& l : linhas) {
            // Splits "TROCA:5" at the colon into kind and key; "TROCA:" gives an empty key, which
            // is inserted as null.
            const QString tecla = l.section(QLatin1Char(':'), 1);
            QVERIFY(naoFiscal(l.section(QLatin1Char(':'), 0, 0), 305, QDateTime(kDia, QTime(16, 45, 10)),
                              tecla.isEmpty() ? nulo() : QVariant(tecla.toInt()), 20.0));
        }
        QVERIFY(vaiPara(305, pendente));
        PaymentMethods formas(m_ctx.get());
        formas.ProcessaCupomFinalizadoraNF();
        QCOMPARE(m_ctx->Processo, QStringLiteral("PROCESSANDO CUPOM FINALIZADORA Op. Não Fiscal!"));
        QCOMPARE(resumoOcorrencias(), QString());
        QStringList obtidas;
        // Sorted by payment method, so the list built below has a fixed order to compare with
        // `gravadas`.
        const auto r = rows(erp(), QStringLiteral("SELECT COD_TIPO, COD_FINALIZADORA, VAL_RECEBIDO, VAL_LIQUIDO, "
                                                  "NUM_DOCTO, NUM_CPF_NFX, NUM_SEQ_FIN, COD_CLIENTE, NUM_CPF_CNPJ, "
                                                  "HORA_MOV, DTA_VENDA, COD_OPERADOR, DTA_VENCIMENTO_CHEQUE "
                                                  "FROM TAB_CUPOM_FINALIZADORA ORDER BY COD_FINALIZADORA"));
        for (const QSqlRecord& rec : r) {
            // Passing the amount through double drops the trailing zeros, so 20.00 is written as
            // "20".
            obtidas << QStringLiteral("%1:%2:%3")
                           .arg(rec.value(0).toString(), rec.value(1).toString(),
                                QString::number(rec.value(2).toString().toDouble()));
            QCOMPARE(rec.value(3).toString().toDouble(), 20.0);
            QCOMPARE(rec.value(4).toString(), QStringLiteral("305"));
            QCOMPARE(rec.value(5).toString(), QStringLiteral("0"));
            // The sequence number is 1 in each row, also when one movement number gives two rows
            // with different payment methods.
            QCOMPARE(rec.value(6).toInt(), 1);
            QCOMPARE(rec.value(7).toInt(), 0);
            QCOMPARE(rec.value(8).toString(), QString());
            // The comparison above would accept null as well; this one makes sure that an empty
            // text was stored.
            QVERIFY(!rec.value(8).isNull());
            QCOMPARE(rec.value(9).toTime(), QTime(16, 45, 10));
            QCOMPARE(rec.value(10).toDate(), kDia);
            QCOMPARE(rec.value(11).toInt(), 7);
            QVERIFY(rec.value(12).isNull());
        }
        // Compares the whole list, so a row too many fails the test just like a missing one.
        QCOMPARE(obtidas, gravadas);
    }
};

QTEST_GUILESS_MAIN(TestCouponPosting)
#include "TestCouponPosting.moc"
