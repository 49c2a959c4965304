// The receivables of a payment line, worked out without a database: how a card amount is split into
// instalments, what each receivable and the treasury take, and which rule gives the due date.

#include "rules/InstalmentRules.h"

#include <QTest>

using namespace InstalmentRules;

// Table-driven tests: Qt Test runs a slot once per row of the function with the same name plus
// _data, so split, sequences and dueDate each hold only the call and the comparison. To cover a
// new case, add a row and leave the slot alone. Nothing is kept between rows, so their order does
// not matter.
class TestInstalmentRules : public QObject {
    Q_OBJECT

    // "VAL_PARCELA/VAL_TESOURARIA" in cents per receivable, "-" for a VAL_PARCELA without value.
    static QStringList receivables(int tipo, qint64 liquido, qint64 recebido, int numParcela, int qtdParcela,
                                   bool chequePreenchido) {
        // One text per receivable, in the order valoresDasParcelas returns them, so that a failed
        // comparison shows the amounts and an absent VAL_PARCELA stays distinct from a zero one:
        // "-/1400" against "0/0".
        QStringList out;
        for (const Valores& v : valoresDasParcelas(tipo, liquido, recebido, numParcela, qtdParcela, chequePreenchido))
            out << (v.valParcela ? QString::number(*v.valParcela) : QStringLiteral("-")) + QLatin1Char('/') +
                       QString::number(v.valTesouraria);
        return out;
    }

private slots:
    // Column names and types must match the QFETCH lines of split(). The LL suffix gives the
    // amounts the qint64 type of their columns; a plain int literal would stop the run with a type
    // mismatch.
    void split_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<qint64>("liquido");
        QTest::addColumn<qint64>("recebido");
        QTest::addColumn<int>("numParcela");
        QTest::addColumn<int>("qtdParcela");
        QTest::addColumn<bool>("chequePreenchido");
        QTest::addColumn<QStringList>("esperado");

        // 10000 / 3 rounds to 3333; the third takes 10000 - 2 * 3333 = 3334.
        QTest::newRow("card 100.00 in 3: the last one takes the rounding")
            << int(TipoFin::Cartao) << 10000LL << 10000LL << 3 << 3 << false
            << QStringList{"3333/3333", "3333/3333", "3334/3334"};
        // The net is what gets divided, 9700 / 2 = 4850, while the adjustment works against the
        // amount received: 10000 - 4850 = 5150.
        QTest::newRow("card with a fee: instalments of the net add up to the amount received")
            << int(TipoFin::Cartao) << 9700LL << 10000LL << 2 << 2 << false << QStringList{"4850/4850", "5150/5150"};
        // NUM_PARCELA is the divisor and QTD_PARCELA the number of rows. 10000 / 2 = 5000, the
        // second becomes 10001 - 5000 = 5001, and rows 3 and 4 repeat it.
        QTest::newRow("instalments after NUM_PARCELA carry the adjusted value")
            << int(TipoFin::Cartao) << 10000LL << 10001LL << 2 << 4 << false
            << QStringList{"5000/5000", "5001/5001", "5001/5001", "5001/5001"};
        // Each row is 10000 / 1, although only 9000 was received: with NUM_PARCELA 1 the
        // difference is not applied to any row.
        QTest::newRow("NUM_PARCELA 1 is never adjusted") << int(TipoFin::Cartao) << 10000LL << 9000LL << 1 << 3 << false
                                                         << QStringList{"10000/10000", "10000/10000", "10000/10000"};
        // 1001 / 2 is 500.5, rounded to 501, which leaves 1001 - 501 = 500.
        QTest::newRow("half a cent goes away from zero, the second takes it back")
            << int(TipoFin::Cartao) << 1001LL << 1001LL << 2 << 2 << false << QStringList{"501/501", "500/500"};
        // -500.5 rounds to -501 and the rest is -500. The treasury side is not split here: both
        // rows carry the whole net of -1001.
        QTest::newRow("negative card amount: the treasury takes the net")
            << int(TipoFin::Cartao) << -1001LL << -1001LL << 2 << 2 << false << QStringList{"-501/-1001", "-500/-1001"};
        // The instalments never add up to more than was received: one adjusted to zero is a row of 0.00,
        // and so are the instalments after it, which keep the adjusted value.
        QTest::newRow("net 100.00 received 50.00 in 2: the second is adjusted to zero")
            << int(TipoFin::Cartao) << 10000LL << 5000LL << 2 << 2 << false << QStringList{"5000/5000", "0/0"};
        // 10000 / 3 gives 3333 twice, which already uses up the 6666 received, so the third is
        // 6666 - 6666 = 0. The row stays in the result.
        QTest::newRow("net 100.00 received 66.66 in 3: the third is adjusted to zero")
            << int(TipoFin::Cartao) << 10000LL << 6666LL << 3 << 3 << false
            << QStringList{"3333/3333", "3333/3333", "0/0"};
        QTest::newRow("instalments after one adjusted to zero keep 0.00")
            << int(TipoFin::Cartao) << 100LL << 50LL << 2 << 3 << false << QStringList{"50/50", "0/0", "0/0"};
        // With NUM_PARCELA 0 there is no division by it: the receivable takes the 10000 received
        // and the treasury the net of 9700.
        QTest::newRow("card without NUM_PARCELA: the amount received, treasury the net")
            << int(TipoFin::Cartao) << 9700LL << 10000LL << 0 << 1 << false << QStringList{"10000/9700"};
        // A line whose value is not split by NUM_PARCELA shares the amount received (and the treasury its
        // own amount) among its receivables: equal parts, the last one taking what the rounding left.
        QTest::newRow("card without NUM_PARCELA in 2: both amounts shared")
            << int(TipoFin::Cartao) << 9700LL << 10000LL << 0 << 2 << false << QStringList{"5000/4850", "5000/4850"};
        // Zero counts as one receivable, unlike the negative quantity of the next row, which
        // yields an empty list.
        QTest::newRow("QTD_PARCELA 0 gives one receivable")
            << int(TipoFin::Cartao) << 5000LL << 5000LL << 1 << 0 << false << QStringList{"5000/5000"};
        QTest::newRow("a negative QTD_PARCELA gives none")
            << int(TipoFin::Cartao) << 5000LL << 5000LL << 1 << -1 << false << QStringList{};
        QTest::newRow("cheque with bank or CMC-7: the amount received")
            << int(TipoFin::Cheque) << 4000LL << 4200LL << 1 << 1 << true << QStringList{"4200/4200"};
        // A cheque does not follow the card's split even with NUM_PARCELA 2: both sides are 4200 /
        // 2 = 2100 and the net of 4000 plays no part.
        QTest::newRow("cheque in 2: the amount received shared")
            << int(TipoFin::Cheque) << 4000LL << 4200LL << 2 << 2 << true << QStringList{"2100/2100", "2100/2100"};
        // 4201 / 3 rounds to 1400, and the last takes 4201 - 2800 = 1401.
        QTest::newRow("cheque without bank and CMC-7 in 3: only the treasury, shared")
            << int(TipoFin::Cheque) << 4000LL << 4201LL << 0 << 3 << false << QStringList{"-/1400", "-/1400", "-/1401"};
        QTest::newRow("cheque without bank and CMC-7: no VAL_PARCELA")
            << int(TipoFin::Cheque) << 4000LL << 4200LL << 0 << 1 << false << QStringList{"-/4200"};
        QTest::newRow("agreement: the amount received, treasury the net")
            << int(TipoFin::Convenio) << 3000LL << 3100LL << 1 << 1 << false << QStringList{"3100/3000"};
        // The two amounts are shared independently: 3100 gives 1033, 1033 and 1034, while 3000
        // divides evenly.
        QTest::newRow("agreement in 3: received and net shared, the last takes the rest")
            << int(TipoFin::Convenio) << 3000LL << 3100LL << 3 << 3 << false
            << QStringList{"1033/1000", "1033/1000", "1034/1000"};
        QTest::newRow("agreement 2 in 2: half a cent goes away from zero")
            << int(TipoFin::Convenio2) << 1001LL << 1001LL << 0 << 2 << false << QStringList{"501/501", "500/500"};
        // A kind given as a bare number, to reach the branch for kinds that have no rule of their
        // own.
        QTest::newRow("other kinds as the agreement")
            << 6 << 3000LL << 3100LL << 0 << 1 << false << QStringList{"3100/3000"};
    }

    // The whole list is compared, so a wrong number of receivables or a wrong order fails as well
    // as a wrong amount.
    void split() {
        QFETCH(int, tipo);
        QFETCH(qint64, liquido);
        QFETCH(qint64, recebido);
        QFETCH(int, numParcela);
        QFETCH(int, qtdParcela);
        QFETCH(bool, chequePreenchido);
        QFETCH(QStringList, esperado);
        QCOMPARE(receivables(tipo, liquido, recebido, numParcela, qtdParcela, chequePreenchido), esperado);
    }

    // The columns are parallel lists: index i describes one payment line in the first four and its
    // expected numbers in the last two. Results stay in input order, even where ordem ranks the
    // lines differently.
    void sequences_data() {
        QTest::addColumn<QList<int>>("ordem");
        QTest::addColumn<QList<int>>("seqFin");
        QTest::addColumn<QList<int>>("qtdParcela");
        QTest::addColumn<QStringList>("conteudo");
        QTest::addColumn<QList<int>>("recebivel");
        QTest::addColumn<QList<int>>("marca");

        QTest::newRow("distinct numbers are kept")
            << QList<int>{1, 2, 3} << QList<int>{1, 2, 3} << QList<int>{1, 0, 1} << QStringList{"a", "b", "c"}
            << QList<int>{1, 2, 3} << QList<int>{1, 2, 3};
        // The expected 3 adds up as the highest number in use, 1, a block of 1 for the first line,
        // then the next number for the second.
        QTest::newRow("a repeated number: the later line takes one above the coupon's")
            << QList<int>{1, 2} << QList<int>{1, 1} << QList<int>{1, 1} << QStringList{"a", "b"} << QList<int>{1, 3}
            << QList<int>{1, 3};
        // The second line has the lower ordem, 4 against 9, so it keeps 1 and the first line moves
        // to 3.
        QTest::newRow("the point of sale's order decides which line keeps it")
            << QList<int>{9, 4} << QList<int>{1, 1} << QList<int>{1, 1} << QStringList{"a", "b"} << QList<int>{3, 1}
            << QList<int>{3, 1};
        // The card at 1 in three numbers its instalments 1, 4 and 5 (up to 5); blocks of 5 and 1 follow.
        QTest::newRow("a repeated line in instalments: its block holds them all")
            << QList<int>{1, 2, 3} << QList<int>{1, 1, 2} << QList<int>{3, 3, 1} << QStringList{"a", "b", "c"}
            << QList<int>{1, 11, 2} << QList<int>{1, 11, 2};
        // The card's instalments again take 1, 4 and 5, so the line at 4 meets one of them without
        // repeating a SEQ_FIN. Its receivable stays at 4; its mark becomes 12, which is 6 as the
        // highest number, 5 for the card's block, plus 1.
        QTest::newRow("on another line's instalment: only the mark moves")
            << QList<int>{1, 2, 3} << QList<int>{1, 4, 6} << QList<int>{3, 1, 1} << QStringList{"a", "b", "c"}
            << QList<int>{1, 4, 6} << QList<int>{1, 12, 6};
        // Equal content under the same number makes the third line a copy of the second, so both
        // get 3 and no further number is used.
        QTest::newRow("a line written twice keeps the number of its first copy")
            << QList<int>{1, 2, 3} << QList<int>{1, 1, 1} << QList<int>{1, 1, 1} << QStringList{"a", "b", "b"}
            << QList<int>{1, 3, 3} << QList<int>{1, 3, 3};
    }

    // The lists of a row must have the same length as ordem, because the loop indexes all four by
    // its size. Receivable numbers and marks are checked separately, as they can differ for the
    // same line.
    void sequences() {
        QFETCH(QList<int>, ordem);
        QFETCH(QList<int>, seqFin);
        QFETCH(QList<int>, qtdParcela);
        QFETCH(QStringList, conteudo);
        QFETCH(QList<int>, recebivel);
        QFETCH(QList<int>, marca);
        QList<SequenciaDaLinha> linhas;
        for (int i = 0; i < ordem.size(); ++i)
            linhas << SequenciaDaLinha{ordem.at(i), seqFin.at(i), qtdParcela.at(i), conteudo.at(i)};
        const SequenciasNoErp r = sequenciasNoErp(linhas);
        QCOMPARE(r.recebivel, recebivel);
        QCOMPARE(r.marca, marca);
    }

    // The rule is held as an int in the table and cast again in dueDate(). The rows pair inputs
    // that compete, to fix which one wins.
    void dueDate_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("condicaoDoCliente");
        QTest::addColumn<int>("codCond");
        QTest::addColumn<bool>("temDataDoCheque");
        QTest::addColumn<bool>("chequePreenchido");
        QTest::addColumn<int>("regra");

        using R = RegraVencimento;
        // The cheque date flag is set and has no effect: the customer's condition comes first for
        // a card.
        QTest::newRow("card, customer's condition")
            << int(TipoFin::Cartao) << true << 1 << true << false << int(R::CondicaoDoCliente);
        QTest::newRow("agreement, customer's condition of kind 8")
            << int(TipoFin::Convenio) << true << 8 << false << false << int(R::CondicaoDoClienteComCarencia);
        // Under the method's condition a date on the line wins, even with kind 8.
        QTest::newRow("agreement 2, method's condition, cheque date on the line")
            << int(TipoFin::Convenio2) << false << 8 << true << false << int(R::DataDoCheque);
        // The same inputs without a date fall to the grace rule, here with kind 1, so under the
        // method's condition the kind is not what selects it.
        QTest::newRow("card, method's condition: grace rule whatever the kind")
            << int(TipoFin::Cartao) << false << 1 << false << false << int(R::CondicaoComCarencia);
        QTest::newRow("cheque with bank and its date")
            << int(TipoFin::Cheque) << false << 3 << true << true << int(R::DataDoCheque);
        // For an agreement, the customer's condition of kind 8 selects the grace rule; a filled
        // cheque has its own rule instead.
        QTest::newRow("cheque with bank, no date: no grace rule, even under the customer's condition")
            << int(TipoFin::Cheque) << true << 8 << false << true << int(R::CondicaoDoCheque);
        QTest::newRow("cheque without bank and CMC-7 ignores its date")
            << int(TipoFin::Cheque) << false << 3 << true << false << int(R::Condicao);
        // All flags are set and kind 8 is given, yet the plain condition applies: none of these
        // inputs matters for cash.
        QTest::newRow("cash and other kinds")
            << int(TipoFin::Dinheiro) << true << 8 << true << true << int(R::Condicao);
    }

    void dueDate() {
        QFETCH(int, tipo);
        QFETCH(bool, condicaoDoCliente);
        QFETCH(int, codCond);
        QFETCH(bool, temDataDoCheque);
        QFETCH(bool, chequePreenchido);
        QFETCH(int, regra);
        QCOMPARE(int(regraDeVencimento(tipo, condicaoDoCliente, codCond, temDataDoCheque, chequePreenchido)), regra);
    }
};

// Runs without creating an application object, which is enough because the rules are plain
// functions that need no event loop.
QTEST_APPLESS_MAIN(TestInstalmentRules)
#include "TestInstalmentRules.moc"
