// The treasury posting against a real point of sale (MariaDB) and a real ERP (Firebird): the ledger rows
// of every kind of payment and cash movement, exact to the cent, the conferred day, the refusals the ERP
// gives for unknown operators and movement types, and a second posting of the same lines.

#include "SyncRig.h"

#include "finance/PaymentMethods.h"
#include "finance/Treasury.h"
#include "posting/SalesLog.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using TestSupport::rows;
using TestSupport::run;

namespace {

// Seeded rows and expected ledger rows share this day and time. The time has whole seconds, so it
// comes back unchanged from a column that stores no fractions.
const QDate kDia(2025, 3, 10);
const QTime kHora(10, 15, 30);
// The seeding SQL also writes store 3, PDV 2 and operator 7 as plain literals (TAB_LOJA,
// TAB_OPERADOR, TAB_ENTIDADE_LOJA, TAB_TESOURARIA_STATUS), so a change to one of these constants
// has to be made there too.
constexpr int kLoja = 3;
constexpr int kPdv = 2;
constexpr int kOperador = 7;
// Put into the context before a fiscal line is posted and expected back, word for word, inside the
// occurrence texts of the refusal tests.
const QString kProcesso = QStringLiteral("1 - INCLUINDO FINANCEIRO: ");

// Till keys of store 3 and their ERP methods: key -> (entity, kind).
// 01 cash (10, 0), 03 agreement (30, 3), 05 card (50, 1), 06 gift voucher (60, 7), 12 cheque (120, 2),
// 15 kind 5 (55, 5).

// One payment line of the fiscal coupon in test.
struct Pagamento {
    // The defaults describe the plainest line: 50.00 in cash, no change, first in sequence. Tests
    // set just the fields that matter to them.
    int finalizadora = 1;
    // Amounts travel as decimal text from the test to the database, so no binary fraction is
    // introduced before the posting reads them.
    QString recebido = QStringLiteral("50.00");
    QString troco = QStringLiteral("0.00");
    // Left unset, this binds as NULL in TIPO_TROCO, which is how the case with change of no known
    // kind is made.
    QVariant tipoTroco;
    int seq = 1;
    int operador = kOperador;
};

} // namespace

// Has to stand at global scope, outside the unnamed namespace, and ahead of the class, because the
// data tables store Pagamento in a QVariant through addColumn and QFETCH.
Q_DECLARE_METATYPE(Pagamento)

class TestTreasury : public QObject {
    Q_OBJECT

private:
    // Must stay the first member: the two references below bind to its fields during construction,
    // and members are initialised in order of declaration.
    SyncRig m_rig;
    RecordingSyncView& m_view = m_rig.view;
    // Refers to the rig's own smart pointer instead of holding a copied address, so each use
    // reaches whatever context the rig holds at that moment. The rig remains the owner.
    std::unique_ptr<SyncContext>& m_ctx = m_rig.ctx;
    // Both objects are built on the raw context pointer, so they are created after the rig is
    // opened and destroyed before it is closed.
    std::unique_ptr<Treasury> m_tesouraria;
    std::unique_ptr<SalesLog> m_logVenda;

    DbConnection& erp() { return m_rig.erp(); }
    DbConnection& pos() { return m_rig.pos(); }

    // Inserts a sale that is not cancelled and not yet read (LV 0). The tests of the conferred day
    // look at LV again afterwards, to see that the posting left it alone.
    bool cupom(qint64 numero, const QDate& dia = kDia) {
        return run(pos(),
                   QStringLiteral("INSERT INTO cupom (DATA, NUMERO_LOJA, PDV, CUPOM, CUPOM_CANCELADO, TIPO_OPERACAO, "
                                  "NUM_CPF_NFX, LV) VALUES (?, ?, ?, ?, 0, 'VENDA', '0', 0)"),
                   {QDateTime(dia, kHora), kLoja, kPdv, numero});
    }

    // The date, store, PDV and number are the same values cupom() writes, so give both helpers the
    // same day. VALOR_LIQUIDO gets the received amount with no change taken off: for 50.00 with
    // 7.50 change it holds 50.00, so an expected 42.5000 cannot be a plain copy of that column.
    bool financeiro(qint64 numero, const Pagamento& pg, const QDate& dia = kDia) {
        return run(pos(),
                   QStringLiteral("INSERT INTO financeiro (DATA, NUMERO_LOJA, PDV, CUPOM, NUM_SEQ_FIN, "
                                  "COD_FINALIZADORA, COD_OPERADOR, VAL_RECEBIDO, VAL_TROCO, VALOR_LIQUIDO, TIPO_TROCO) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {QDateTime(dia, kHora), kLoja, kPdv, numero, pg.seq, pg.finalizadora, pg.operador, pg.recebido,
                    pg.troco, pg.recebido, pg.tipoTroco});
    }

    // A non-fiscal movement; a cash register row ("CAIXA") is opened and, with a closing number, closed.
    bool naoFiscal(const QString& tipo, qint64 numero, int entidade, const QString& valor,
                   const QVariant& cupomFechamento = QVariant()) {
        // The closing time exists exactly when a closing number was given; otherwise both columns
        // stay NULL. Its odd 22:00:05 differs from kHora, so movimentoNaoFiscal can tell which of
        // the two times reached the ledger.
        const QVariant fechamento = cupomFechamento.isNull() ? QVariant() : QVariant(QDateTime(kDia, QTime(22, 0, 5)));
        return run(pos(),
                   QStringLiteral("INSERT INTO cupom_nao_fiscal (TIPO_OPERACAO, DATA, NUMERO_LOJA, PDV, CUPOM, "
                                  "COD_OPERADOR, ENTIDADE, VALOR_MOV, CUPOM_FECHAMENTO, DATA_FECHAMENTO, LV, "
                                  "LV_FECHAMENTO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                   {tipo, QDateTime(kDia, kHora), kLoja, kPdv, numero, kOperador, entidade, valor, cupomFechamento,
                    fechamento});
    }

    // Moves the reader's pending list to the row of that number and kind.
    bool vaiPara(qint64 numero, const QString& tipo) {
        // On success the reader is left standing on the matching row, and the posting called next
        // takes its data from there. Rows must therefore be inserted before this call, and nothing
        // may move the reader between it and the posting.
        QString erro;
        // The list is opened anew on each call, so a search does not depend on where the previous
        // one stopped. postarDuasVezes relies on this to find the same coupon a second time.
        if (!m_ctx->reader.abreCliCupom(*m_ctx, &erro)) {
            qWarning("abreCliCupom: %s", qPrintable(erro));
            return false;
        }
        CouponReader& reader = m_ctx->reader;
        // An empty list makes ok false at once, so no field is read without a current row. Number
        // and kind are both compared, because a cash register row is listed under a kind of its
        // own, ABERTURA or FECHAMENTO, and not under its stored CAIXA.
        for (bool ok = !reader.CliCupom.eof(); ok; ok = reader.proximo(*m_ctx))
            if (reader.nroCupom() == numero && reader.tipoOperacao() == tipo)
                return true;
        // Not found and failed to open both give false; the callers wrap the call in QVERIFY, so a
        // missing row stops the test before anything is posted.
        return false;
    }

    // The coupon header with another till function, for the movement types no pending list gives.
    bool trocaFuncao(qint64 numero, int funcao) {
        // Overwrites the reader's own header dataset, so it has to follow vaiPara, which would
        // open the list again. The payment lines in CliSelFinc are not touched here and are still
        // there to be posted.
        ClientDataset& cab = m_ctx->reader.CliCupom;
        // The aliases have to match the field names the reader looks up. The function goes into
        // the text as an integer literal, and the filter is the coupon number alone, which is
        // enough because init() empties the table and linhaFiscal inserts a single coupon.
        const bool ok = cab.open(pos(), {QStringLiteral("SELECT DATA AS DataProc, CUPOM AS NroCupom, NUMERO_LOJA AS "
                                                        "CodLoja, PDV AS Pdv, 0 AS CUPOM_CANCELADO, TIPO_OPERACAO, "
                                                        "%1 AS NUM_FUNCAO, '0' AS NUM_CPF_NFX, LV")
                                             .arg(funcao),
                                         QStringLiteral("FROM cupom WHERE CUPOM = %1").arg(numero)});
        if (!ok)
            qWarning("%s", qPrintable(cab.lastError()));
        // Asking the reader for the function again proves that it now reads the replaced header;
        // without this a case could quietly run with the sale's own function.
        return ok && cab.first() && m_ctx->reader.numFuncao() == funcao;
    }

    // The payment method of a till key in the store, as the financial posting finds it.
    bool entidade(int finalizadora, ClientDataset* destino) {
        // Keys are stored as two-digit text, so the number is padded on the left: 1 becomes "01"
        // and 12 stays "12". Key 0 would become "00", which none of the methods seeded here has,
        // so the reinforcement case with key 0 depends on the lookup inside SalesLog instead.
        const bool ok = destino->open(
            erp(), PaymentMethods::QryEntidade(),
            {{QStringLiteral(":DES_TECLA"), QStringLiteral("%1").arg(finalizadora, 2, 10, QLatin1Char('0'))},
             {QStringLiteral(":COD_LOJA"), kLoja}});
        return ok && destino->first();
    }

    // Posts every payment line of the coupon in hand, as the financial posting hands them over.
    void postaLinhasFiscais() {
        // Works on the lines of the coupon vaiPara stopped at. A QVERIFY that fails in this helper
        // returns from the helper alone: the calling test goes on, though it is already recorded
        // as failed.
        ClientDataset& linhas = m_ctx->reader.CliSelFinc;
        QVERIFY(linhas.isOpen());
        for (linhas.first(); !linhas.eof(); linhas.next()) {
            ClientDataset metodo;
            QVERIFY(entidade(linhas.asInteger(QStringLiteral("COD_FINALIZADORA")), &metodo));
            // Set again before each line, so that an occurrence raised by a later line carries the
            // same text as one raised by the first.
            m_ctx->Processo = kProcesso;
            m_tesouraria->ProcessaTesourariaFinanceiro(metodo);
        }
    }

    // The ledger rows, oldest first: "COD_TIPO|STATUS_MOV|VALOR_MOV|NUM_SEQ|NUM_TIPO_TROCO|COD_ENTIDADE".
    QStringList movimentos() {
        // Ordering by NUM_REGISTRO makes the comparison cover the sequence of the rows as well,
        // for instance a voucher's received row before its change row. The amount is cast to text
        // in the database, so it is compared digit by digit with four decimals: 42.50 appears as
        // 42.5000.
        QStringList list;
        for (const QSqlRecord& r : rows(
                 erp(), QStringLiteral("SELECT COD_TIPO, STATUS_MOV, CAST(VALOR_MOV AS VARCHAR(20)), NUM_SEQ, "
                                       "NUM_TIPO_TROCO, COD_ENTIDADE FROM TAB_CAIXA_MOV_TEMP ORDER BY NUM_REGISTRO"))) {
            QStringList campos;
            // The bound is the number of selected columns. NULL turns into an empty field, so a
            // row with neither type nor change kind reads "|S|5.0000|1||60", clearly different
            // from one holding 0.
            for (int i = 0; i < 6; ++i)
                campos << (r.isNull(i) ? QString() : r.value(i).toString());
            list << campos.join(QLatin1Char('|'));
        }
        return list;
    }

    using Ocorrencia = SyncRig::Ocorrencia;
    QList<Ocorrencia> ocorrencias() { return m_rig.ocorrencias(); }
    QString resumoOcorrencias() { return m_rig.resumoOcorrencias(); }

    // Gives -1 when the coupon does not exist, so a missing row cannot pass for an unread one with
    // LV 0.
    int lvDoCupom(qint64 numero) {
        const auto r = rows(pos(), QStringLiteral("SELECT LV FROM cupom WHERE CUPOM = ?"), {numero});
        return r.isEmpty() ? -1 : r.first().value(0).toInt();
    }

private slots:
    void initTestCase() {
        // The occurrence texts show amounts in the Brazilian format, and outraRecusa expects
        // 1234.50 as "1.234,50". With the locale fixed here the result does not depend on the
        // machine.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        QVERIFY2(m_rig.abre(&error), qPrintable(error));
        // A short interval in milliseconds, since verificaTesourariaConferidaSemBanco cuts the ERP
        // connection on purpose and expects it to be open again right after the call.
        m_ctx->keeper.intervaloReconexaoMs = 100;
        m_tesouraria = std::make_unique<Treasury>(m_ctx.get());
        m_logVenda = std::make_unique<SalesLog>(m_ctx.get());
        // This hook is the way from SalesLog to Treasury: ProcessaCuponsNaoFiscais leads here, and
        // the movement is then posted with the index and the payment method SalesLog holds. Both
        // are read when the hook runs, not when it is set, so they belong to the movement in hand.
        m_logVenda->ProcessaTesouraria = [this] {
            m_tesouraria->ProcessaTesourariaNaoFiscal(m_logVenda->X, m_logVenda->CliEntidade);
        };

        // Master data is inserted once for the whole run and init() leaves it alone. A test that
        // alters it has to put it back itself, as cadastroAusente does with movement type 99.
        const QStringList erpRows{
            QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA) VALUES (3, 'LOJA 3', "
                           "'11222333000181', 'N')"),
            QStringLiteral("INSERT INTO TAB_OPERADOR (COD_OPERADOR, DES_OPERADOR) VALUES (7, 'OPERADOR 7')"),
            // Movement types a test ERP may add: 80 and 60 keep the change kind of a card.
            QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, STATUS_TIPO) VALUES (80, 'TIPO 80', 'S')"),
            QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, STATUS_TIPO) VALUES (60, 'TIPO 60', 'N')")};
        for (const QString& sql : erpRows)
            QVERIFY(run(erp(), sql));
        // One method for each kind the posting treats differently, plus kind 5, which is expected
        // to behave as cash. The key is two-digit text, the form entidade() searches for.
        const struct {
            int codigo;
            const char* nome;
            int tipo;
            const char* tecla;
        } metodos[] = {{10, "DINHEIRO", 0, "01"},     {30, "CONVENIO", 3, "03"}, {50, "CARTAO", 1, "05"},
                       {60, "VALE COMPRAS", 7, "06"}, {120, "CHEQUE", 2, "12"},  {55, "TIPO CINCO", 5, "15"}};
        for (const auto& m : metodos) {
            QVERIFY(run(erp(),
                        QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) "
                                       "VALUES (?, ?, ?)"),
                        {m.codigo, QString::fromLatin1(m.nome), m.tipo}));
            QVERIFY(run(erp(),
                        QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA) "
                                       "VALUES (?, 3, ?)"),
                        {m.codigo, QString::fromLatin1(m.tecla)}));
        }
    }

    // Qt Test runs this before each data row as well as before each plain test, which is why the
    // cases can reuse coupon 101 and why exact counts of movements and occurrences can be
    // expected.
    void init() {
        for (const char* t : {"cupom", "cupom_nao_fiscal", "financeiro"})
            QVERIFY(run(pos(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));
        for (const char* t : {"TAB_CAIXA_MOV_TEMP", "TAB_TESOURARIA_STATUS", "TAB_OCORRENCIA_ONLINE"})
            QVERIFY(run(erp(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));
        // The context outlives the single test, so state kept in it is reset by hand. The
        // conferred cases run one after the other for the same store, PDV and day, and each of
        // them expects a warning of its own.
        m_ctx->fin.vsTesConf.clear();
        // -1 is the value the posting reports as an unknown origin, so no test inherits the origin
        // set by the one before it.
        m_ctx->fin.X = -1;
    }

    // ------------------------------------------------------------------ fiscal payment lines

    void linhaFiscal_data() {
        QTest::addColumn<Pagamento>("pagamento");
        QTest::addColumn<int>("funcao"); // 0: the sale's own function (3)
        QTest::addColumn<QStringList>("esperado");

        // Change kind and sequence come last with defaults, as few cases need them. A default
        // change kind is a null QVariant, stored as NULL.
        const auto pg = [](int finalizadora, const char* recebido, const char* troco, const QVariant& tipoTroco = {},
                           int seq = 1) {
            Pagamento p;
            p.finalizadora = finalizadora;
            p.recebido = QString::fromLatin1(recebido);
            p.troco = QString::fromLatin1(troco);
            p.tipoTroco = tipoTroco;
            p.seq = seq;
            return p;
        };
        const QVariant dinheiro = QStringLiteral("DINHEIRO");
        const QVariant contraVale = QStringLiteral("CONTRAVALE");

        // 50.00 received less 7.50 change gives one row of 42.50. For cash the change lowers the
        // amount of the main row and gets no row of its own.
        QTest::newRow("cash, change in money: the drawer keeps received less change")
            << pg(1, "50.00", "7.50", dinheiro) << 0 << QStringList{QStringLiteral("3|S|42.5000|1|0|10")};
        // The ledger sequence follows the payment line, here 2, and does not restart at 1.
        QTest::newRow("cash without change, second payment line")
            << pg(1, "33.33", "0.00", {}, 2) << 0 << QStringList{QStringLiteral("3|S|33.3300|2|0|10")};
        // In binary doubles 0.30 - 0.10 is slightly below 0.20, and a conversion that cuts digits
        // off would leave 0.1999. The row must read 0.2000.
        QTest::newRow("cash, cents that binary fractions lose")
            << pg(1, "0.30", "0.10", dinheiro) << 0 << QStringList{QStringLiteral("3|S|0.2000|1|0|10")};
        // 1234567.89 less 0.01 needs nine significant digits, more than single precision can hold.
        QTest::newRow("cash, large amount")
            << pg(1, "1234567.89", "0.01", dinheiro) << 0 << QStringList{QStringLiteral("3|S|1234567.8800|1|0|10")};
        // Under function 80 the 7.50 change is not taken off: the row holds 50.0000, where the
        // sale's own function gives 42.5000 for the same line.
        QTest::newRow("cash with another movement type keeps the whole amount")
            << pg(1, "50.00", "7.50", dinheiro) << 80 << QStringList{QStringLiteral("80|S|50.0000|1|0|10")};
        QTest::newRow("cash given back (negative) is no movement") << pg(1, "-10.00", "0.00") << 0 << QStringList{};
        QTest::newRow("kind 5 as cash") << pg(15, "12.34", "0.00") << 0
                                        << QStringList{QStringLiteral("3|S|12.3400|1|0|55")};
        // A voucher is not netted as cash is: 20.00 goes in whole and the 5.00 change becomes a
        // second row of type 99 with change kind 2. That row has status S, while the 99 row of a
        // card has status N.
        QTest::newRow("voucher, change in money")
            << pg(6, "20.00", "5.00", dinheiro) << 0
            << QStringList{QStringLiteral("3|S|20.0000|1|0|60"), QStringLiteral("99|S|5.0000|1|2|60")};
        // Change given as a voucher is booked under type 95 with change kind 0, so TIPO_TROCO
        // alone decides between this pair and the one above.
        QTest::newRow("voucher, change as voucher")
            << pg(6, "20.00", "5.00", contraVale) << 0
            << QStringList{QStringLiteral("3|S|20.0000|1|0|60"), QStringLiteral("95|S|5.0000|1|0|60")};
        // Without a known change kind the change row is still written, with type and change kind
        // left NULL, so the 5.00 is not lost from the ledger.
        QTest::newRow("voucher, change of no known kind")
            << pg(6, "20.00", "5.00") << 0
            << QStringList{QStringLiteral("3|S|20.0000|1|0|60"), QStringLiteral("|S|5.0000|1||60")};
        // The sign is turned round: -10.00 becomes a positive 10.0000 of type 95, the type also
        // used for change given as a voucher. Negative cash, by contrast, leaves no row.
        QTest::newRow("voucher given back (negative)")
            << pg(6, "-10.00", "0.00") << 0 << QStringList{QStringLiteral("95|S|10.0000|1|0|60")};
        QTest::newRow("voucher without change")
            << pg(6, "15.00", "0.00") << 0 << QStringList{QStringLiteral("3|S|15.0000|1|0|60")};
        // The 103.00 paid by card leaves no row, just the 3.00 handed out. The payment line has
        // sequence 3, yet the change row is numbered 1.
        QTest::newRow("card with change: only the change, sequence 1")
            << pg(5, "103.00", "3.00", dinheiro, 3) << 0 << QStringList{QStringLiteral("99|N|3.0000|1|0|50")};
        // Types 80 and 60 were seeded with opposite STATUS_TIPO values, S and N. Both cases expect
        // status N and change kind 1, so neither result follows from the status of the function's
        // type.
        QTest::newRow("card with change, movement type 80")
            << pg(5, "103.00", "3.00", dinheiro) << 80 << QStringList{QStringLiteral("99|N|3.0000|1|1|50")};
        QTest::newRow("card with change, movement type 60")
            << pg(5, "103.00", "3.00", dinheiro) << 60 << QStringList{QStringLiteral("99|N|3.0000|1|1|50")};
        QTest::newRow("card without change") << pg(5, "100.00", "0.00") << 0 << QStringList{};
        QTest::newRow("cheque with change in a sale")
            << pg(12, "60.00", "10.00", dinheiro) << 0 << QStringList{QStringLiteral("99|N|10.0000|1|0|120")};
        // The function makes the difference for a cheque: with 16 the full 80.00 is booked as a
        // main row, while in a sale nothing but the change would be.
        QTest::newRow("cheque in a withdrawal function: a main row as for cash")
            << pg(12, "80.00", "0.00") << 16 << QStringList{QStringLiteral("16|N|80.0000|1|0|120")};
        QTest::newRow("agreement") << pg(3, "45.00", "0.00") << 0 << QStringList{};
        // No movement type 77 is seeded. The line is skipped without a row, and linhaFiscal also
        // demands that no occurrence was raised for it.
        QTest::newRow("function without a movement type: nothing, not even card change")
            << pg(5, "103.00", "3.00", dinheiro) << 77 << QStringList{};
    }

    void linhaFiscal() {
        QFETCH(Pagamento, pagamento);
        QFETCH(int, funcao);
        QFETCH(QStringList, esperado);
        // The order matters: both rows must exist before vaiPara opens the pending list, and a
        // changed function must be put in after it, on the header the posting will read.
        QVERIFY(cupom(101));
        QVERIFY(financeiro(101, pagamento));
        QVERIFY(vaiPara(101, QStringLiteral("VENDA")));
        if (funcao != 0)
            QVERIFY(trocaFuncao(101, funcao));
        postaLinhasFiscais();

        QCOMPARE(movimentos(), esperado);
        QVERIFY2(ocorrencias().isEmpty(), qPrintable(resumoOcorrencias()));
        // What every row of the line shares.
        for (const QSqlRecord& r :
             rows(erp(), QStringLiteral("SELECT COD_LOJA, COD_CAIXA, DTA_MOV, HRA_MOV, COD_OPERADOR, STATUS_ONLINE, "
                                        "NUM_CUPOM_FISCAL FROM TAB_CAIXA_MOV_TEMP"))) {
            QCOMPARE(r.value(0).toInt(), kLoja);
            QCOMPARE(r.value(1).toInt(), kPdv);
            QCOMPARE(r.value(2).toDate(), kDia);
            QCOMPARE(r.value(3).toTime(), kHora);
            QCOMPARE(r.value(4).toInt(), kOperador);
            // STATUS_ONLINE is S on all rows, unlike STATUS_MOV, which varies with the kind of
            // movement.
            QCOMPARE(r.value(5).toString(), QStringLiteral("S"));
            QCOMPARE(r.value(6).toLongLong(), qint64(101));
        }
    }

    // ------------------------------------------------------------------ non-fiscal movements

    void movimentoNaoFiscal_data() {
        // The kind as stored and the kind as listed are separate columns, because a stored CAIXA
        // row is listed as ABERTURA or FECHAMENTO.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("pendente"); // TIPO_OPERACAO in the pending list
        QTest::addColumn<qint64>("numero");
        QTest::addColumn<int>("finalizadora");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QStringList>("esperado");

        QTest::newRow("withdrawal in cash")
            << QStringLiteral("SANGRIA") << QStringLiteral("SANGRIA") << qint64(201) << 1 << QStringLiteral("150.00")
            << QStringList{QStringLiteral("16|N|150.0000|1|0|10")};
        QTest::newRow("withdrawal of cheques")
            << QStringLiteral("SANGRIA") << QStringLiteral("SANGRIA") << qint64(202) << 12 << QStringLiteral("80.10")
            << QStringList{QStringLiteral("16|N|80.1000|1|0|120")};
        QTest::newRow("withdrawal of card slips: no movement")
            << QStringLiteral("SANGRIA") << QStringLiteral("SANGRIA") << qint64(203) << 5 << QStringLiteral("40.00")
            << QStringList{};
        // Till key 0 stands for cash: the row must carry entity 10, the method seeded under "01".
        QTest::newRow("reinforcement with till key 0 (the cash key 01)")
            << QStringLiteral("REFORCO") << QStringLiteral("REFORCO") << qint64(204) << 0 << QStringLiteral("100.00")
            << QStringList{QStringLiteral("21|S|100.0000|1|0|10")};
        QTest::newRow("opening with change fund")
            << QStringLiteral("CAIXA") << QStringLiteral("ABERTURA") << qint64(205) << 1 << QStringLiteral("200.00")
            << QStringList{QStringLiteral("23|S|200.0000|1|0|10")};
        // 299 is the closing number of a register that was opened as 206. The row carries 200.00,
        // but a closing is booked with 0.0000 under type 24.
        QTest::newRow("closing") << QStringLiteral("CAIXA") << QStringLiteral("FECHAMENTO") << qint64(299) << 1
                                 << QStringLiteral("200.00") << QStringList{QStringLiteral("24|N|0.0000|1|0|10")};
    }

    void movimentoNaoFiscal() {
        QFETCH(QString, tipo);
        QFETCH(QString, pendente);
        QFETCH(qint64, numero);
        QFETCH(int, finalizadora);
        QFETCH(QString, valor);
        QFETCH(QStringList, esperado);
        const bool fechamento = pendente == QLatin1String("FECHAMENTO");
        // For a closing the tested number goes into CUPOM_FECHAMENTO and the row gets 206 as its
        // own number. The search by 299 and the ledger check of NUM_CUPOM_FISCAL therefore prove
        // that the closing number is the one used.
        QVERIFY(naoFiscal(tipo, fechamento ? 206 : numero, finalizadora, valor,
                          fechamento ? QVariant(numero) : QVariant()));
        QVERIFY(vaiPara(numero, pendente));
        // No payment method is passed in here: SalesLog finds it and hands it to the treasury
        // through the hook set in initTestCase.
        m_logVenda->ProcessaCuponsNaoFiscais();

        QCOMPARE(movimentos(), esperado);
        QVERIFY2(ocorrencias().isEmpty(), qPrintable(resumoOcorrencias()));
        for (const QSqlRecord& r :
             rows(erp(), QStringLiteral("SELECT COD_CAIXA, DTA_MOV, HRA_MOV, COD_OPERADOR, STATUS_ONLINE, "
                                        "NUM_CUPOM_FISCAL FROM TAB_CAIXA_MOV_TEMP"))) {
            QCOMPARE(r.value(0).toInt(), kPdv);
            QCOMPARE(r.value(1).toDate(), kDia);
            // A closing is booked at its own time, 22:00:05, and the other movements at the time
            // of the movement.
            QCOMPARE(r.value(2).toTime(), fechamento ? QTime(22, 0, 5) : kHora);
            QCOMPARE(r.value(3).toInt(), kOperador);
            QCOMPARE(r.value(4).toString(), QStringLiteral("S"));
            QCOMPARE(r.value(5).toLongLong(), numero);
        }
    }

    // ------------------------------------------------------------------ conferred treasury

    // Consecutive coupons of a conferred day: nothing is posted, one warning for the group; a status of 0
    // confers nothing. The step never marks a coupon read: the read flag is the coupon's last write, set by
    // the cycle once every step of the coupon is done, so a coupon cut off after this step stays pending.
    void tesourariaConferida_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("movimentos");
        QTest::addColumn<int>("avisos");
        QTest::newRow("conferred") << 1 << 0 << 1;
        QTest::newRow("closed by the ERP") << 2 << 0 << 1;
        // With status 0 each of the three coupons posts its single default cash line, hence three
        // movements and no warning.
        QTest::newRow("open (status 0)") << 0 << 3 << 0;
    }

    void tesourariaConferida() {
        QFETCH(int, status);
        QFETCH(int, movimentos);
        QFETCH(int, avisos);
        QVERIFY(run(erp(),
                    QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                   "VALUES (3, 2, ?, ?)"),
                    {kDia, status}));
        for (qint64 numero : {101, 102, 103}) {
            QVERIFY(cupom(numero));
            QVERIFY(financeiro(numero, Pagamento{}));
        }
        // The coupons are posted in one run with no reset in between, since the point is that the
        // second and third add no further warning.
        for (qint64 numero : {101, 102, 103}) {
            QVERIFY(vaiPara(numero, QStringLiteral("VENDA")));
            postaLinhasFiscais();
        }
        // The fetched count hides the method of the same name inside this function, so the method
        // needs this-> to be reached.
        QCOMPARE(this->movimentos().size(), movimentos);
        const QList<Ocorrencia> lista = ocorrencias();
        QCOMPARE(lista.size(), avisos);
        if (avisos) {
            const Ocorrencia& o = lista.first();
            QCOMPARE(o.titulo, QStringLiteral("Aviso: Tesouraria Já Conferida "));
            QCOMPARE(o.texto, QStringLiteral("Somente o Financeiro não será incluído."));
            QCOMPARE(o.tipo, 1);
            QCOMPARE(o.loja, kLoja);
            QCOMPARE(o.pdv, kPdv);
            // The warning stands for the whole group and not for one coupon, so its coupon number
            // is 0.
            QCOMPARE(o.cupom, qint64(0));
            QCOMPARE(o.dia, kDia);
        }
        for (qint64 numero : {101, 102, 103})
            QCOMPARE(lvDoCupom(numero), 0);
    }

    // A non-fiscal movement of a conferred day is not posted either, and is not marked read in the middle
    // of its posting.
    void naoFiscalEmDiaConferido() {
        QVERIFY(run(erp(),
                    QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                   "VALUES (3, 2, ?, 1)"),
                    {kDia}));
        // Takes the SalesLog path, so the check for a conferred day is exercised through the hook
        // as well and not just for fiscal lines.
        QVERIFY(naoFiscal(QStringLiteral("SANGRIA"), 201, 1, QStringLiteral("150.00")));
        QVERIFY(vaiPara(201, QStringLiteral("SANGRIA")));
        m_logVenda->ProcessaCuponsNaoFiscais();
        QVERIFY(movimentos().isEmpty());
        QCOMPARE(ocorrencias().size(), 1);
        const auto lv = rows(pos(), QStringLiteral("SELECT LV FROM cupom_nao_fiscal WHERE CUPOM = 201"));
        // The count comes first, because first() on an empty list is not allowed.
        QCOMPARE(lv.size(), 1);
        QCOMPARE(lv.first().value(0).toInt(), 0);
    }

    void verificaTesourariaConferida_data() {
        // A QVariant lets one column tell "no row at all" from "a row with status 0". The two are
        // seeded differently but must give the same answer.
        QTest::addColumn<QVariant>("status"); // null: no status row
        QTest::addColumn<int>("pdvPerguntado");
        QTest::addColumn<bool>("conferida");
        QTest::newRow("no status row") << QVariant() << kPdv << false;
        QTest::newRow("status 0 only") << QVariant(0) << kPdv << false;
        QTest::newRow("status 1") << QVariant(1) << kPdv << true;
        QTest::newRow("status 2") << QVariant(2) << kPdv << true;
        // The status row is written for PDV 2 and the question is about PDV 5, so a conferred PDV
        // must not block its neighbour.
        QTest::newRow("another PDV conferred") << QVariant(1) << 5 << false;
    }

    void verificaTesourariaConferida() {
        QFETCH(QVariant, status);
        QFETCH(int, pdvPerguntado);
        QFETCH(bool, conferida);
        if (!status.isNull())
            QVERIFY(run(erp(),
                        QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, "
                                       "TIPO_STATUS) VALUES (3, 2, ?, ?)"),
                        {kDia, status}));
        // The time of day does not matter.
        QCOMPARE(m_tesouraria->verificaTesourariaConferida(kLoja, pdvPerguntado, QDateTime(kDia, QTime(23, 59, 59))),
                 conferida);
        // Finding no status row is an ordinary answer and raises no occurrence; the next test
        // covers a question that could not be answered.
        QVERIFY2(ocorrencias().isEmpty(), qPrintable(resumoOcorrencias()));
    }

    // An unanswered question counts as conferred, so that no caller touches the day on a guess.
    void verificaTesourariaConferidaSemBanco() {
        erp().close();
        QVERIFY(m_tesouraria->verificaTesourariaConferida(kLoja, kPdv, QDateTime(kDia, kHora)));
        QVERIFY(erp().isOpen()); // the occurrence asked for the connection check
        const QList<Ocorrencia> lista = ocorrencias();
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista.first().titulo, QStringLiteral("Verificação de tesouraria conferida"));
        QCOMPARE(lista.first().texto, QStringLiteral("Erro na verificação de tesouraria conferida"));
        QVERIFY(lista.first().excecao.startsWith(QStringLiteral("Erro: ")));
        // Type 2 marks an error, against type 1 for the warnings about a conferred day or missing
        // master data.
        QCOMPARE(lista.first().tipo, 2);
        QCOMPARE(lista.first().loja, kLoja);
        QCOMPARE(lista.first().pdv, kPdv);
        QCOMPARE(lista.first().dia, kDia);
    }

    // ------------------------------------------------------------------ refusals

    // The ERP refuses a row for an operator or a movement type it does not know: a warning naming it, and the
    // other lines of the coupon are posted.
    void cadastroAusente_data() {
        QTest::addColumn<Pagamento>("recusado");
        QTest::addColumn<bool>("semTroco99"); // movement type 99 taken out of the ERP
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("cadastro");
        QTest::addColumn<QStringList>("esperado");

        // An otherwise plain cash line whose operator the ERP lacks. Its main row is refused, so
        // all that is left is the 10.00 of the following line.
        Pagamento operador;
        operador.operador = 999;
        QTest::newRow("unknown operator") << operador << false << QStringLiteral("4 - ProcessaTesouraria : ")
                                          << QStringLiteral("OPERADOR:  (999) NÃO CADASTRADO NO I-TAVARIX")
                                          << QStringList{QStringLiteral("3|S|10.0000|2|0|10")};
        // The received row uses type 3 and goes in; just the change row needs type 99 and is
        // refused. One refused row must not take the other row of the same payment with it.
        Pagamento vale;
        vale.finalizadora = 6;
        vale.recebido = QStringLiteral("20.00");
        vale.troco = QStringLiteral("5.00");
        vale.tipoTroco = QStringLiteral("DINHEIRO");
        QTest::newRow("unknown movement type of the voucher change")
            << vale << true << QStringLiteral("5 - ProcessaTesouraria : ")
            << QStringLiteral("TIPO DE MOVIMENTO:  (99) NÃO CADASTRADO NO I-TAVARIX")
            << QStringList{QStringLiteral("3|S|20.0000|1|0|60"), QStringLiteral("3|S|10.0000|2|0|10")};
        // The change kind is left unset, as in postarDuasVezes, where a card's change is booked as
        // type 99 all the same.
        Pagamento cartao;
        cartao.finalizadora = 5;
        cartao.recebido = QStringLiteral("103.00");
        cartao.troco = QStringLiteral("3.00");
        cartao.operador = 999;
        QTest::newRow("card change, unknown operator") << cartao << false << QStringLiteral("7 - ProcessaTesouraria : ")
                                                       << QStringLiteral("OPERADOR:  (999) NÃO CADASTRADO NO I-TAVARIX")
                                                       << QStringList{QStringLiteral("3|S|10.0000|2|0|10")};
        // The data row above holds its own copy of the line, so changing the variable now affects
        // the next case alone. With a known operator the missing type 99 becomes the reason for
        // the refusal.
        cartao.operador = kOperador;
        QTest::newRow("card change, unknown movement type")
            << cartao << true << QStringLiteral("8 - ProcessaTesouraria : ")
            << QStringLiteral("TIPO DE MOVIMENTO:  (99) NÃO CADASTRADO NO I-TAVARIX")
            << QStringList{QStringLiteral("3|S|10.0000|2|0|10")};
    }

    void cadastroAusente() {
        QFETCH(Pagamento, recusado);
        QFETCH(bool, semTroco99);
        QFETCH(QString, texto);
        QFETCH(QString, cadastro);
        QFETCH(QStringList, esperado);
        // The type can be removed because init() has emptied the ledger, leaving no row there that
        // refers to it.
        if (semTroco99)
            QVERIFY(run(erp(), QStringLiteral("DELETE FROM TAB_TIPO_MOV WHERE COD_TIPO = 99")));
        // A good cash line placed after the refused one: its row of 10.0000 with sequence 2 shows
        // that the posting carried on.
        Pagamento seguinte;
        seguinte.seq = 2;
        seguinte.recebido = QStringLiteral("10.00");
        QVERIFY(cupom(101));
        QVERIFY(financeiro(101, recusado));
        QVERIFY(financeiro(101, seguinte));
        QVERIFY(vaiPara(101, QStringLiteral("VENDA")));
        postaLinhasFiscais();
        // Put back before the results are compared: a failing QCOMPARE leaves the function at
        // once, and init() does not restore master data, so later tests would miss type 99.
        if (semTroco99)
            QVERIFY(run(erp(), QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, STATUS_TIPO) "
                                              "VALUES (99, 'TROCO', 'N')")));

        QCOMPARE(movimentos(), esperado);
        const QList<Ocorrencia> lista = ocorrencias();
        QCOMPARE(lista.size(), 1);
        const Ocorrencia& o = lista.first();
        QCOMPARE(o.titulo, QStringLiteral("ERRO AO INCLUIR TESOURARIA QSqlError"));
        // The number that opens the text differs with the row that failed (4 main, 5 voucher
        // change, 7 and 8 card change), followed by the process text the context held.
        QCOMPARE(o.texto, texto + kProcesso);
        // The name of the violated key tells the two causes apart: key 2 of the ledger is the
        // operator, key 4 the movement type.
        QVERIFY2(o.excecao.contains(semTroco99 ? QStringLiteral("FK_TAB_CAIXA_MOV_TEMP_4")
                                               : QStringLiteral("FK_TAB_CAIXA_MOV_TEMP_2")),
                 qPrintable(o.excecao));
        QVERIFY2(o.sql.endsWith(QStringLiteral(" - ") + cadastro), qPrintable(o.sql));
        QCOMPARE(o.tipo, 1);
        QCOMPARE(o.loja, kLoja);
        QCOMPARE(o.pdv, kPdv);
        QCOMPARE(o.cupom, qint64(101));
        QCOMPARE(o.dia, kDia);
    }

    // Any other refusal is an error of the integrator, named after the row that failed.
    void outraRecusa_data() {
        // This is the method's kind, NUM_TIPO, which picks the branch of the posting: 0 cash, 7
        // voucher, 1 card.
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("recebido");
        QTest::addColumn<QString>("troco");
        QTest::addColumn<QStringList>("titulos");
        QTest::addColumn<QStringList>("textos");

        const QString valor = QStringLiteral(" - VALOR: 1.234,50");
        QTest::newRow("main row") << 0 << QStringLiteral("1234.50") << QStringLiteral("0.00")
                                  << QStringList{QStringLiteral("1 - ERRO AO INCLUIR TESOURARIA QSqlError")}
                                  << QStringList{QStringLiteral("2 - ProcessaTesouraria : ") + kProcesso + valor};
        // Both rows of a voucher are tried and refused, giving two occurrences. The second
        // concerns the 4.50 change, yet its text too shows the received 1.234,50.
        QTest::newRow("voucher received and change rows")
            << 7 << QStringLiteral("1234.50") << QStringLiteral("4.50")
            << QStringList{QStringLiteral("ERRO AO INCLUIR TESOURARIA QSqlError"),
                           QStringLiteral("ERRO AO INCLUIR TESOURARIA QSqlError")}
            << QStringList{QStringLiteral("ProcessaTesouraria : ") + kProcesso + valor,
                           QStringLiteral("3 - ProcessaTesouraria : ") + kProcesso + valor};
        // The received card amount is not booked, so there is a single refusal, and its text ends
        // without a value.
        QTest::newRow("card change row") << 1 << QStringLiteral("1234.50") << QStringLiteral("4.50")
                                         << QStringList{QStringLiteral("ERRO AO INCLUIR TESOURARIA QSqlError")}
                                         << QStringList{QStringLiteral("9 - ProcessaTesouraria : ") + kProcesso};
    }

    void outraRecusa() {
        QFETCH(int, tipo);
        QFETCH(QString, recebido);
        QFETCH(QString, troco);
        QFETCH(QStringList, titulos);
        QFETCH(QStringList, textos);
        Pagamento pg;
        pg.recebido = recebido;
        pg.troco = troco;
        pg.tipoTroco = QStringLiteral("DINHEIRO");
        QVERIFY(cupom(101));
        QVERIFY(financeiro(101, pg));
        QVERIFY(vaiPara(101, QStringLiteral("VENDA")));
        // A method the ERP's TAB_ENTIDADE does not hold: its ledger key refuses every row.
        ClientDataset metodo;
        // RDB$DATABASE is Firebird's one-row system table, so the query yields a made-up method
        // without touching real data. The CAST is needed because a bare parameter in a select list
        // has no type.
        QVERIFY(metodo.open(erp(),
                            {QStringLiteral("SELECT 4444 AS COD_ENTIDADE, CAST(:TIPO AS INTEGER) AS NUM_TIPO "
                                            "FROM RDB$DATABASE")},
                            {{QStringLiteral(":TIPO"), tipo}}));
        QVERIFY(metodo.first());
        // postaLinhasFiscais is bypassed, as it would look up a real method, so the line and the
        // process text are set by hand here.
        m_ctx->reader.CliSelFinc.first();
        m_ctx->Processo = kProcesso;
        m_tesouraria->ProcessaTesourariaFinanceiro(metodo);

        QVERIFY(movimentos().isEmpty());
        const QList<Ocorrencia> lista = ocorrencias();
        // Comparing the sizes first keeps the indexes used in the loop within the expected lists.
        QCOMPARE(lista.size(), titulos.size());
        for (int i = 0; i < lista.size(); ++i) {
            QCOMPARE(lista[i].titulo, titulos[i]);
            QCOMPARE(lista[i].texto, textos[i]);
            // Key 3 of the ledger is the payment method. Unlike keys 2 and 4 its refusal counts as
            // an error, type 2, and not as a warning.
            QVERIFY2(lista[i].excecao.contains(QStringLiteral("FK_TAB_CAIXA_MOV_TEMP_3")),
                     qPrintable(lista[i].excecao));
            QCOMPARE(lista[i].tipo, 2);
            QCOMPARE(lista[i].loja, kLoja);
            QCOMPARE(lista[i].pdv, kPdv);
            QCOMPARE(lista[i].cupom, qint64(101));
            QCOMPARE(lista[i].dia, kDia);
        }
    }

    // A call without a known origin of its line writes nothing and says why.
    void origemDesconhecida() {
        QVERIFY(cupom(101));
        QVERIFY(financeiro(101, Pagamento{}));
        QVERIFY(vaiPara(101, QStringLiteral("VENDA")));
        ClientDataset metodo;
        QVERIFY(entidade(1, &metodo));
        m_ctx->fin.X = -1;
        // Calls the inner step directly. The other tests come in through
        // ProcessaTesourariaFinanceiro or ProcessaTesourariaNaoFiscal, so here X is still -1 when
        // the line is read.
        m_tesouraria->ProcessaTesouraria(metodo);
        QVERIFY(movimentos().isEmpty());
        const QList<Ocorrencia> lista = ocorrencias();
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista.first().titulo, QStringLiteral("processaTesouraria"));
        QCOMPARE(lista.first().texto, QStringLiteral("Erro na procedure processaTesouraria"));
        QCOMPARE(lista.first().excecao, QStringLiteral("Erro: Origem da linha de pagamento desconhecida (X = -1)."));
        QCOMPARE(lista.first().tipo, 2);
        // Store and coupon are 0 although the reader stands on coupon 101: with the origin unknown
        // the occurrence names neither.
        QCOMPARE(lista.first().loja, 0);
        QCOMPARE(lista.first().cupom, qint64(0));
    }

    // ------------------------------------------------------------------ posting again

    // A coupon posted twice (a re-run after a failure) and a non-fiscal movement posted twice: the ERP
    // refuses the repeated rows and that is no failure.
    void postarDuasVezes() {
        // Three lines chosen to give one cash row, two voucher rows and one card change row; with
        // the withdrawal that makes five rows of different shapes to be refused on the second
        // pass.
        Pagamento dinheiro;
        dinheiro.recebido = QStringLiteral("50.00");
        dinheiro.troco = QStringLiteral("7.50");
        dinheiro.tipoTroco = QStringLiteral("DINHEIRO");
        Pagamento vale;
        vale.seq = 2;
        vale.finalizadora = 6;
        vale.recebido = QStringLiteral("20.00");
        vale.troco = QStringLiteral("5.00");
        vale.tipoTroco = QStringLiteral("CONTRAVALE");
        Pagamento cartao;
        cartao.seq = 3;
        cartao.finalizadora = 5;
        cartao.recebido = QStringLiteral("103.00");
        cartao.troco = QStringLiteral("3.00");
        QVERIFY(cupom(101));
        for (const Pagamento& pg : {dinheiro, vale, cartao})
            QVERIFY(financeiro(101, pg));
        QVERIFY(naoFiscal(QStringLiteral("SANGRIA"), 201, 1, QStringLiteral("150.00")));

        // The card line is third, yet its change row has sequence 1, the same as the cash row. The
        // two still differ in type (3 and 99) and in entity (10 and 50).
        const QStringList esperado{QStringLiteral("3|S|42.5000|1|0|10"), QStringLiteral("3|S|20.0000|2|0|60"),
                                   QStringLiteral("95|S|5.0000|2|0|60"), QStringLiteral("99|N|3.0000|1|0|50"),
                                   QStringLiteral("16|N|150.0000|1|0|10")};
        // The second pass finds coupon and withdrawal still pending, as the posting steps do not
        // mark them read. Comparing with the same five rows after each pass shows that the repeat
        // neither adds a row nor changes an amount.
        for (int vez = 0; vez < 2; ++vez) {
            QVERIFY(vaiPara(101, QStringLiteral("VENDA")));
            postaLinhasFiscais();
            QVERIFY(vaiPara(201, QStringLiteral("SANGRIA")));
            m_logVenda->ProcessaCuponsNaoFiscais();
            QCOMPARE(movimentos(), esperado);
        }
        // Checked after both passes, so a refused duplicate that was reported even as a warning
        // would fail the test.
        QVERIFY2(ocorrencias().isEmpty(), qPrintable(resumoOcorrencias()));
    }

    void cleanupTestCase() {
        // SalesLog goes first because its hook uses the treasury, then the treasury, and the rig
        // last because both hold a raw pointer to its context.
        m_logVenda.reset();
        m_tesouraria.reset();
        m_rig.fecha();
    }
};

// A main without a GUI application is enough, so no display is needed. The .moc include that
// follows is required because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestTreasury)
#include "TestTreasury.moc"
