// The receivables of a payment line, worked out without a database: how a card amount is split into
// instalments, what each receivable and the treasury take, and which rule gives the due date.

#include "finance/InstalmentRules.h"

#include <QTest>

using namespace InstalmentRules;

// Qt Test calls split() and dueDate() once for each row that the matching _data slot adds. Amounts
// are whole cents in qint64, so the comparisons are exact. The rows write them with the LL suffix
// because a row value must have exactly the type its column was declared with.
class TestInstalmentRules : public QObject {
    Q_OBJECT

    // "VAL_PARCELA/VAL_TESOURARIA" in cents per receivable, "-" for a VAL_PARCELA without value.
    static QStringList receivables(int tipo, qint64 liquido, qint64 recebido, int numParcela, int qtdParcela,
                                   bool chequePreenchido) {
        QStringList out;
        // The list from valoresDoCartao sets the number of receivables for all kinds, not just
        // cards: each entry gives one string, and valoresDaParcela then decides from the kind
        // whether the card value is used.
        for (qint64 cartao : valoresDoCartao(liquido, recebido, numParcela, qtdParcela)) {
            const Valores v = valoresDaParcela(tipo, cartao, liquido, recebido, chequePreenchido);
            // valParcela may hold no value, so it is tested before it is dereferenced; "-" keeps a
            // missing value distinct from a zero, which would print as "0".
            out << (v.valParcela ? QString::number(*v.valParcela) : QStringLiteral("-")) + QLatin1Char('/') +
                       QString::number(v.valTesouraria);
        }
        return out;
    }

private slots:
    void split_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<qint64>("liquido");
        QTest::addColumn<qint64>("recebido");
        QTest::addColumn<int>("numParcela");
        QTest::addColumn<int>("qtdParcela");
        QTest::addColumn<bool>("chequePreenchido");
        QTest::addColumn<QStringList>("esperado");

        // 10000 / 3 rounds to 3333 and the third receivable gets 10000 - 2 * 3333 = 3334, so the
        // sum is 10000 again.
        QTest::newRow("card 100.00 in 3: the last one takes the rounding")
            << TipoFin::Cartao << 10000LL << 10000LL << 3 << 3 << false
            << QStringList{"3333/3333", "3333/3333", "3334/3334"};
        // The share comes from the net, the correction from the amount received: 9700 / 2 = 4850,
        // then 10000 - 4850 = 5150.
        QTest::newRow("card with a fee: instalments of the net add up to the amount received")
            << TipoFin::Cartao << 9700LL << 10000LL << 2 << 2 << false << QStringList{"4850/4850", "5150/5150"};
        // NUM_PARCELA is the divisor and QTD_PARCELA the number of receivables, and the two may
        // differ. Here 10000 / 2 = 5000, then 10001 - 5000 = 5001 from the second on, so the four
        // add up to more than was received.
        QTest::newRow("instalments after NUM_PARCELA carry the adjusted value")
            << TipoFin::Cartao << 10000LL << 10001LL << 2 << 4 << false
            << QStringList{"5000/5000", "5001/5001", "5001/5001", "5001/5001"};
        // Dividing by 1 leaves the whole net on each of the three receivables; the 9000 received
        // does not enter.
        QTest::newRow("NUM_PARCELA 1 is never adjusted") << TipoFin::Cartao << 10000LL << 9000LL << 1 << 3 << false
                                                         << QStringList{"10000/10000", "10000/10000", "10000/10000"};
        // 1001 / 2 = 500.5 becomes 501, and 1001 - 501 leaves 500.
        QTest::newRow("half a cent goes away from zero, the second takes it back")
            << TipoFin::Cartao << 1001LL << 1001LL << 2 << 2 << false << QStringList{"501/501", "500/500"};
        // The split itself mirrors the positive case, -501 and then -1001 + 501 = -500; only the
        // treasury side changes, to the whole net on both.
        QTest::newRow("negative card amount: the treasury takes the net")
            << TipoFin::Cartao << -1001LL << -1001LL << 2 << 2 << false << QStringList{"-501/-1001", "-500/-1001"};
        // The share is 100 / 2 = 50 and the adjusted one 50 - 50 = 0. Instead of a zero, the
        // amount received (50) is posted, with the net (100) for the treasury.
        QTest::newRow("an instalment adjusted to zero posts the amount received whole")
            << TipoFin::Cartao << 100LL << 50LL << 2 << 3 << false << QStringList{"50/50", "50/100", "50/100"};
        // Zero cannot serve as a divisor, so nothing is split and both receivables carry the full
        // amounts.
        QTest::newRow("card without NUM_PARCELA: the amount received, treasury the net")
            << TipoFin::Cartao << 9700LL << 10000LL << 0 << 2 << false << QStringList{"10000/9700", "10000/9700"};
        QTest::newRow("QTD_PARCELA 0 gives one receivable")
            << TipoFin::Cartao << 5000LL << 5000LL << 1 << 0 << false << QStringList{"5000/5000"};
        QTest::newRow("a negative QTD_PARCELA gives none")
            << TipoFin::Cartao << 5000LL << 5000LL << 1 << -1 << false << QStringList{};
        QTest::newRow("cheque with bank or CMC-7: the amount received")
            << TipoFin::Cheque << 4000LL << 4200LL << 2 << 2 << true << QStringList{"4200/4200", "4200/4200"};
        QTest::newRow("cheque without bank and CMC-7: no VAL_PARCELA")
            << TipoFin::Cheque << 4000LL << 4200LL << 0 << 1 << false << QStringList{"-/4200"};
        QTest::newRow("agreement: the amount received, treasury the net")
            << TipoFin::Convenio << 3000LL << 3100LL << 3 << 3 << false
            << QStringList{"3100/3000", "3100/3000", "3100/3000"};
        QTest::newRow("other kinds as the agreement")
            << 6 << 3000LL << 3100LL << 0 << 1 << false << QStringList{"3100/3000"};
    }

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

    void dueDate_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("condicaoDoCliente");
        QTest::addColumn<int>("codCond");
        QTest::addColumn<bool>("temDataDoCheque");
        QTest::addColumn<bool>("chequePreenchido");
        QTest::addColumn<int>("regra");

        using R = RegraVencimento;
        // The line also has a cheque date, which shows that the customer's condition is looked at
        // first for a card.
        QTest::newRow("card, customer's condition")
            << TipoFin::Cartao << true << 1 << true << false << int(R::CondicaoDoCliente);
        QTest::newRow("agreement, customer's condition of kind 8")
            << TipoFin::Convenio << true << 8 << false << false << int(R::CondicaoDoClienteComCarencia);
        // The date counts here although chequePreenchido is false; for TipoFin::Cheque the same
        // flag decides whether the date is used.
        QTest::newRow("agreement 2, method's condition, cheque date on the line")
            << TipoFin::Convenio2 << false << 8 << true << false << int(R::DataDoCheque);
        QTest::newRow("card, method's condition: grace rule whatever the kind")
            << TipoFin::Cartao << false << 1 << false << false << int(R::CondicaoComCarencia);
        QTest::newRow("cheque with bank and its date")
            << TipoFin::Cheque << false << 3 << true << true << int(R::DataDoCheque);
        QTest::newRow("cheque with bank, no date: no grace rule, even under the customer's condition")
            << TipoFin::Cheque << true << 8 << false << true << int(R::CondicaoDoCheque);
        QTest::newRow("cheque without bank and CMC-7 ignores its date")
            << TipoFin::Cheque << false << 3 << true << false << int(R::Condicao);
        // Every flag is set and the kind is 8, yet none of it changes the rule for cash.
        QTest::newRow("cash and other kinds") << TipoFin::Dinheiro << true << 8 << true << true << int(R::Condicao);
    }

    void dueDate() {
        QFETCH(int, tipo);
        QFETCH(bool, condicaoDoCliente);
        QFETCH(int, codCond);
        QFETCH(bool, temDataDoCheque);
        QFETCH(bool, chequePreenchido);
        QFETCH(int, regra);
        // Comparing the rule as int lets the column be a plain int, with no need to make the enum
        // known to Qt's meta-type system.
        QCOMPARE(int(regraDeVencimento(tipo, condicaoDoCliente, codCond, temDataDoCheque, chequePreenchido)), regra);
    }
};

QTEST_APPLESS_MAIN(TestInstalmentRules)
#include "TestInstalmentRules.moc"
