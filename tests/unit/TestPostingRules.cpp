// The posting steps' decisions, without a database: which kinds make a receivable and the values of its
// columns, the ledger rows of a payment line, an item's taxation, the values of a cancellation, and the
// exact decimals every amount is read as.

#include "rules/CancellationRules.h"
#include "rules/DueDateRules.h"
#include "rules/ExactDecimal.h"
#include "rules/ItemRules.h"
#include "rules/PaymentKind.h"
#include "rules/ReceivableRules.h"
#include "rules/TreasuryRules.h"

#include <QTest>

using ExactDecimal::SeNaoDecimal;

// Feeds fixed inputs to the rule functions and compares the results with literals, so a changed
// rule shows up as a named row that fails. Most checks are pairs: QTest runs the slot ending in
// _data to build a table, then calls the slot of the same name once per row, where QFETCH takes
// the columns by name. Both halves must agree on column names and types, and each row must list
// its values in column order. In the tables an absent optional becomes a marker value, so a
// refusal is expected like any other result. No state passes between rows or slots.
class TestPostingRules : public QObject {
    Q_OBJECT

    // A ledger row as "COD_TIPO/STATUS/VALOR/NUM_SEQ/NUM_TIPO_TROCO", "-" for a column without value.
    static QString linha(const std::optional<TreasuryRules::Movimento>& m) {
        // An absent movement gets a word of its own, so a row that must not be written can be
        // expected in the same list as the rows that must.
        if (!m)
            return QStringLiteral("none");
        // Tells a column left without value from one holding 0: an invalid QVariant would
        // otherwise turn into an empty string. The voucher with change of no kind relies on it,
        // with "-/A/50000/2/-".
        const auto v = [](const QVariant& x) { return x.isValid() ? x.toString() : QStringLiteral("-"); };
        return v(m->codTipo) + QLatin1Char('/') + m->status + QLatin1Char('/') + QString::number(m->valor) +
               QLatin1Char('/') + QString::number(m->numSeq) + QLatin1Char('/') + v(m->numTipoTroco);
    }

private slots:
    // ------------------------------------------------------------------ payment kinds

    void receivableKinds_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("recebivel");
        // The enum travels as an int, a type QTest can already store and print, so both the rows
        // and the comparison cast it.
        QTest::addColumn<int>("insercao");
        using I = ReceivableRules::Insercao;
        QTest::newRow("cash") << 0 << false << int(I::Outros);
        QTest::newRow("card") << 1 << true << int(I::Cartao);
        QTest::newRow("cheque") << 2 << true << int(I::Cheque);
        QTest::newRow("agreement 3") << 3 << true << int(I::Convenio);
        QTest::newRow("agreement 4") << 4 << true << int(I::Convenio);
        // Kinds 5 and 6 share the insertion Outros but differ in whether they make a receivable,
        // so the insertion alone can't tell if anything is to be posted.
        QTest::newRow("kind 5") << 5 << false << int(I::Outros);
        QTest::newRow("kind 6: any other") << 6 << true << int(I::Outros);
        QTest::newRow("voucher") << 7 << false << int(I::Outros);
        QTest::newRow("kind 8: any other") << 8 << true << int(I::Outros);
    }

    void receivableKinds() {
        QFETCH(int, tipo);
        QFETCH(bool, recebivel);
        QFETCH(int, insercao);
        // The two functions are asked separately about the same kind; a new kind has to be settled
        // in both, or they drift apart.
        QCOMPARE(TipoFin::geraRecebivel(tipo), recebivel);
        QCOMPARE(int(ReceivableRules::insercaoDoTipo(tipo)), insercao);
    }

    // ------------------------------------------------------------------ receivable columns

    void instalmentSequence_data() {
        QTest::addColumn<int>("seqFin");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("numSeqFin");
        QTest::newRow("the first keeps the line's number") << 4 << 1 << 4;
        QTest::newRow("the second skips one") << 4 << 2 << 7;
        QTest::newRow("the third") << 4 << 3 << 8;
        QTest::newRow("line 1, instalment 2") << 1 << 2 << 4;
    }

    void instalmentSequence() {
        QFETCH(int, seqFin);
        QFETCH(int, k);
        QFETCH(int, numSeqFin);
        QCOMPARE(ReceivableRules::numSeqFinDaParcela(seqFin, k), numSeqFin);
    }

    void documentNumber_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("banco");
        QTest::addColumn<QString>("cmc7");
        QTest::addColumn<QString>("numDocto");
        QTest::addColumn<int>("numParcela");
        QTest::addColumn<int>("qtdParcela");
        QTest::addColumn<int>("k");
        // The marker can't be mistaken for a document number, and it keeps an absent value apart
        // from an empty string.
        QTest::addColumn<QString>("esperado"); // "<none>": the column goes empty

        // Without its separators the line reads 341001230180000567123456789012. The first three
        // digits are the bank, 341, and the 12th to the 17th are the cheque number, 000056.
        const QString cmc7 = QStringLiteral("<34100123<0180000567>123456789012");
        QTest::newRow("card, one instalment") << 1 << ""
                                              << ""
                                              << "" << 1 << 1 << 1 << "777";
        // A count of 0 is treated like a single instalment: the number stays bare, without "/1".
        QTest::newRow("card, QTD_PARCELA 0") << 1 << ""
                                             << ""
                                             << "" << 0 << 0 << 1 << "777";
        QTest::newRow("card, instalment 2 of 3") << 1 << ""
                                                 << ""
                                                 << "" << 3 << 3 << 2 << "777/2";
        // NUM_PARCELA is 0 here and the suffix still appears, so for an agreement QTD_PARCELA
        // decides whether instalments are numbered.
        QTest::newRow("agreement, instalment 3 of 3") << 4 << ""
                                                      << ""
                                                      << "" << 0 << 3 << 3 << "777/3";
        // Everything but the digits is dropped from the typed number: "N.12-3" becomes "123".
        QTest::newRow("typed cheque: the typed digits") << 2 << "341"
                                                        << ""
                                                        << "N.12-3" << 1 << 1 << 1 << "123";
        // A CMC-7 line of "0" beside a bank counts as no reading, so the typed number is used and
        // no cheque number is looked for in the line.
        QTest::newRow("typed cheque, CMC-7 line 0") << 2 << "341"
                                                    << "0"
                                                    << "45" << 1 << 1 << 1 << "45";
        QTest::newRow("typed cheque of 2: QTD_PARCELA numbers it") << 2 << "341"
                                                                   << ""
                                                                   << "45" << 1 << 2 << 2 << "45/2";
        // A typed number of 0 means the same as no number: the column goes empty instead of
        // holding "0".
        QTest::newRow("typed cheque numbered 0") << 2 << "341"
                                                 << ""
                                                 << "0" << 1 << 1 << 1 << "<none>";
        QTest::newRow("typed cheque without number") << 2 << "341"
                                                     << ""
                                                     << "" << 1 << 1 << 1 << "<none>";
        // The number in the CMC-7 line wins over the typed "99", and its leading zeros stay
        // because it is handled as text.
        QTest::newRow("read cheque: the CMC-7 cheque number") << 2 << "" << cmc7 << "99" << 1 << 1 << 1 << "000056";
        // For a read cheque the suffix depends on NUM_PARCELA being above 1, while a typed cheque
        // looks at QTD_PARCELA. Here NUM_PARCELA 2 with QTD_PARCELA 1 gives "/1", since the suffix
        // itself is k. The next row swaps the two counts and gets no suffix.
        QTest::newRow("read cheque of 2: NUM_PARCELA numbers it") << 2 << "" << cmc7 << "" << 2 << 1 << 1 << "000056/1";
        QTest::newRow("read cheque, QTD_PARCELA alone does not") << 2 << "" << cmc7 << "" << 1 << 2 << 2 << "000056";
        // With neither a bank nor a CMC-7 line the cheque is not considered filled in, so even the
        // typed "45" is not used.
        QTest::newRow("cheque without bank or CMC-7") << 2 << ""
                                                      << ""
                                                      << "45" << 1 << 1 << 1 << "<none>";
        QTest::newRow("another kind") << 6 << ""
                                      << ""
                                      << "45" << 1 << 1 << 1 << "<none>";
    }

    void documentNumber() {
        QFETCH(int, tipo);
        QFETCH(QString, banco);
        QFETCH(QString, cmc7);
        QFETCH(QString, numDocto);
        QFETCH(int, numParcela);
        QFETCH(int, qtdParcela);
        QFETCH(int, k);
        QFETCH(QString, esperado);
        // The fields are filled by position, and neighbours share a type: swapping banco with
        // cmc7, or numParcela with qtdParcela, would still compile and only show as failing rows.
        // 777 is the number that the card and agreement rows expect back.
        const std::optional<QString> obtido =
            ReceivableRules::numeroDoDocumento({tipo, 777, banco, cmc7, numDocto, numParcela, qtdParcela}, k);
        QCOMPARE(obtido.value_or(QStringLiteral("<none>")), esperado);
    }

    void chequeColumns_data() {
        QTest::addColumn<QString>("banco");
        QTest::addColumn<QString>("cmc7");
        QTest::addColumn<bool>("preenchido");
        QTest::addColumn<bool>("digitado");
        QTest::addColumn<QString>("numeroDoBanco");
        QTest::addColumn<QString>("codBarra");
        QTest::addColumn<QString>("flgAceite");
        // The punctuation goes first and the first three digits are taken after that: "0341-7"
        // becomes "03417", then "034". The leading zero counts as a digit.
        QTest::newRow("typed: the bank's first three digits") << "0341-7"
                                                              << "" << true << true << "034"
                                                              << ""
                                                              << "N";
        // flgAceite follows the CMC-7 text and not the way the cheque was entered: this cheque is
        // typed, yet it gets "S" because codBarra holds "0".
        QTest::newRow("typed, CMC-7 line 0") << "237"
                                             << "0" << true << true << "237"
                                             << "0"
                                             << "S";
        QTest::newRow("read: the CMC-7 line's bank") << ""
                                                     << "<34100123<0180000567>123456789012" << true << false << "341"
                                                     << "341001230180000567123456789012"
                                                     << "S";
        // A bank typed beside a real CMC-7 line doesn't make the cheque a typed one: digitado
        // stays false, and the bank comes from the line's first digits, 341, not from 237.
        QTest::newRow("read, a bank typed as well: the CMC-7 line wins")
            << "237"
            << "<34100123<0180000567>1" << true << false << "341"
            << "3410012301800005671"
            << "S";
        // Without a bank the same "0" counts as a reading, so digitado turns false. The bank is
        // then whatever digits there are, here a single "0".
        QTest::newRow("CMC-7 line 0 alone: read") << ""
                                                  << "0" << true << false << "0"
                                                  << "0"
                                                  << "S";
        QTest::newRow("nothing") << ""
                                 << "" << false << false << ""
                                 << ""
                                 << "N";
    }

    void chequeColumns() {
        QFETCH(QString, banco);
        QFETCH(QString, cmc7);
        QFETCH(bool, preenchido);
        QFETCH(bool, digitado);
        QFETCH(QString, numeroDoBanco);
        QFETCH(QString, codBarra);
        QFETCH(QString, flgAceite);
        const ReceivableRules::Cheque c = ReceivableRules::chequeDaLinha(banco, cmc7);
        QCOMPARE(c.preenchido, preenchido);
        QCOMPARE(c.digitado, digitado);
        QCOMPARE(c.numeroDoBanco, numeroDoBanco);
        QCOMPARE(c.codBarra, codBarra);
        QCOMPARE(c.flgAceite, flgAceite);
    }

    void cmc7Layout_data() {
        QTest::addColumn<QString>("codBarra");
        QTest::addColumn<QString>("banco");
        QTest::addColumn<QString>("cheque");
        // The same line with and without separators must give the same bank and cheque number,
        // because positions are counted over the digits alone.
        QTest::newRow("with separators") << "<34100123<0180000567>123456789012"
                                         << "341"
                                         << "000056";
        QTest::newRow("digits only") << "341001230180000567123456789012"
                                     << "341"
                                     << "000056";
        // Five digits are enough for the bank but don't reach the cheque number. The result is
        // then empty, not a shortened number.
        QTest::newRow("too short for a cheque number") << "34100"
                                                       << "341"
                                                       << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    void cmc7Layout() {
        QFETCH(QString, codBarra);
        QFETCH(QString, banco);
        QFETCH(QString, cheque);
        QCOMPARE(ReceivableRules::bancoDoCmc7(codBarra), banco);
        QCOMPARE(ReceivableRules::chequeDoCmc7(codBarra), cheque);
    }

    void bankCode() {
        QCOMPARE(ReceivableRules::codigoDoBanco(341), 341);
        // An unknown bank is posted under code 999 instead of leaving the column without a value.
        QCOMPARE(ReceivableRules::codigoDoBanco(std::nullopt), 999);
    }

    void chequeDueDate_data() {
        QTest::addColumn<QDate>("dia");
        QTest::addColumn<QDate>("vencimento"); // null: the condition gives the due date
        QTest::newRow("a day") << QDate(2025, 4, 10) << QDate(2025, 4, 10);
        // 30/12/1899 is day zero of the Delphi and OLE date format, so a date field that was never
        // filled in can arrive as this day. It and anything earlier count as no date, and the
        // payment condition decides instead.
        QTest::newRow("the zero date") << QDate(1899, 12, 30) << QDate();
        QTest::newRow("before it") << QDate(1800, 1, 1) << QDate();
        QTest::newRow("none") << QDate() << QDate();
    }

    void chequeDueDate() {
        QFETCH(QDate, dia);
        QFETCH(QDate, vencimento);
        // An absent result is mapped to the null QDate, which compares equal to the null date the
        // rows expect.
        QCOMPARE(ReceivableRules::vencimentoDoCheque(dia).value_or(QDate()), vencimento);
    }

    void customerColumns_data() {
        QTest::addColumn<QString>("codCliente");
        QTest::addColumn<QString>("cgcCnpj");
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("cgc");
        QTest::addColumn<QString>("documento");
        // The document lost its leading zeros, as happens when it is kept as a number. Up to 11
        // digits it is padded to 11, the length of a CPF: the 10 digits here gain one zero.
        QTest::newRow("by code; a person") << "15"
                                           << "123"
                                           << "15"
                                           << "1234567890"
                                           << "01234567890";
        // Code 0 stands for no code, so the customer is referred to by document. Separately, the
        // 12 digits of cgc are too many for a CPF and are padded to the 14 of a CNPJ.
        QTest::newRow("code 0: by document; a company") << "0"
                                                        << "12345678000190"
                                                        << "12345678000190"
                                                        << "345678000190"
                                                        << "00345678000190";
        QTest::newRow("11 digits stay") << "7"
                                        << ""
                                        << "7"
                                        << "12345678901"
                                        << "12345678901";
    }

    void customerColumns() {
        QFETCH(QString, codCliente);
        QFETCH(QString, cgcCnpj);
        QFETCH(QString, referencia);
        QFETCH(QString, cgc);
        QFETCH(QString, documento);
        QCOMPARE(ReceivableRules::referenciaDoCliente(codCliente, cgcCnpj), referencia);
        QCOMPARE(ReceivableRules::documentoDoCliente(cgc), documento);
    }

    void totalAndCount_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<qint64>("total");
        QTest::newRow("card: received") << 1 << qint64(1000);
        QTest::newRow("cheque: received") << 2 << qint64(1000);
        QTest::newRow("agreement: net") << 3 << qint64(970);
        QTest::newRow("another kind: net") << 6 << qint64(970);
    }

    void totalAndCount() {
        QFETCH(int, tipo);
        QFETCH(qint64, total);
        // 970 is the net value and 1000 the received one. They differ so that each row shows which
        // of the two a kind posts: cards and cheques the received one, kinds 3 and 6 the net one.
        QCOMPARE(ReceivableRules::valorTotalNf(tipo, 970, 1000), total);
        // A count of 0 is posted as 1, so a payment line always has at least one instalment.
        QCOMPARE(ReceivableRules::qtdParcelaPostada(0), 1);
        QCOMPARE(ReceivableRules::qtdParcelaPostada(3), 3);
    }

    void syntheticPartner_data() {
        QTest::addColumn<int>("codLoja");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("avista");
        // -1 is needed as the marker because 0 is a real outcome: the last row posts a card with
        // partner 0.
        QTest::addColumn<int>("parceiro"); // -1: nothing is posted

        QTest::newRow("the store") << 5 << 2 << 900 << 5;
        QTest::newRow("no store row: the cash customer") << 0 << 2 << 900 << 900;
        // The partner is searched in order: the store, then the cash customer. When both are 0 the
        // kind decides: a cheque is not posted at all, while the card in the next row goes through
        // with partner 0.
        QTest::newRow("no store row, no cash customer, kind 2") << 0 << 2 << 0 << -1;
        QTest::newRow("no store row, no cash customer, card") << 0 << 1 << 0 << 0;
    }

    void syntheticPartner() {
        QFETCH(int, codLoja);
        QFETCH(int, tipo);
        QFETCH(int, avista);
        QFETCH(int, parceiro);
        QCOMPARE(ReceivableRules::parceiroSintetico(codLoja, tipo, avista).value_or(-1), parceiro);
    }

    // ------------------------------------------------------------------ treasury

    void treasuryRows_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("funcao");
        QTest::addColumn<int>("codTMov");
        QTest::addColumn<QString>("tipoTroco");
        QTest::addColumn<qint64>("recebido");
        QTest::addColumn<qint64>("troco");
        // Each entry is written in the format of linha, and the four positions are fixed, so a
        // movement that lands in the wrong slot fails even if its values are right.
        QTest::addColumn<QStringList>("linhas"); // recebidoVale, principal, trocoCV, trocoCartao

        QTest::newRow("cash") << 0 << 1 << 7 << "" << qint64(500000) << qint64(0)
                              << QStringList{"none", "7/A/500000/2/0", "none", "none"};
        // With movement 3 the ledger gets what stays in the drawer: 500000 - 30000 = 470000. With
        // movement 7, in the next row, the same payment is entered in full.
        QTest::newRow("cash with change, received movement: less the change")
            << 0 << 1 << 3 << "DINHEIRO" << qint64(500000) << qint64(30000)
            << QStringList{"none", "3/A/470000/2/0", "none", "none"};
        QTest::newRow("cash with change, another movement: all of it")
            << 0 << 1 << 7 << "DINHEIRO" << qint64(500000) << qint64(30000)
            << QStringList{"none", "7/A/500000/2/0", "none", "none"};
        QTest::newRow("negative cash: nothing")
            << 0 << 1 << 7 << "" << qint64(-10000) << qint64(0) << QStringList{"none", "none", "none", "none"};
        QTest::newRow("kind 5 like cash")
            << 5 << 1 << 7 << "" << qint64(10000) << qint64(0) << QStringList{"none", "7/A/10000/2/0", "none", "none"};
        // A voucher paid above the bill: the whole voucher in at once, the change out as its kind says.
        QTest::newRow("voucher with change in money")
            << 7 << 1 << 7 << "DINHEIRO" << qint64(200000) << qint64(50000)
            << QStringList{"3/A/200000/2/0", "none", "99/A/50000/2/2", "none"};
        QTest::newRow("voucher with a voucher as change")
            << 7 << 1 << 7 << "CONTRAVALE" << qint64(200000) << qint64(50000)
            << QStringList{"3/A/200000/2/0", "none", "95/A/50000/2/0", "none"};
        // Change of an unnamed kind still makes a row, so the amount is kept, but its type and
        // change kind are left without value.
        QTest::newRow("voucher with change of no kind")
            << 7 << 1 << 7 << "" << qint64(200000) << qint64(50000)
            << QStringList{"3/A/200000/2/0", "none", "-/A/50000/2/-", "none"};
        // A negative voucher is not dropped as negative cash is. It becomes the main row under
        // type 95, with the sign turned: -20000 is entered as 20000.
        QTest::newRow("voucher given back") << 7 << 1 << 7 << "" << qint64(-20000) << qint64(0)
                                            << QStringList{"none", "95/A/20000/2/0", "none", "none"};
        QTest::newRow("cheque in a withdrawal") << 2 << 16 << 16 << "" << qint64(10000) << qint64(0)
                                                << QStringList{"none", "16/A/10000/2/0", "none", "none"};
        QTest::newRow("cheque in a sale: nothing")
            << 2 << 1 << 7 << "" << qint64(10000) << qint64(0) << QStringList{"none", "none", "none", "none"};
        // Change on a card or cheque gets a row of its own even though the payment makes no main
        // row. It carries status N and sequence 1, not the A and 2 passed in. Movement 80 marks
        // the change kind as 1, movement 7 as 0.
        QTest::newRow("card with change, movement 80: typed change")
            << 1 << 1 << 80 << "" << qint64(10000) << qint64(3000)
            << QStringList{"none", "none", "none", "99/N/3000/1/1"};
        QTest::newRow("cheque with change, movement 7: untyped change")
            << 2 << 1 << 7 << "" << qint64(10000) << qint64(3000)
            << QStringList{"none", "none", "none", "99/N/3000/1/0"};
        QTest::newRow("agreement: nothing")
            << 3 << 1 << 7 << "" << qint64(10000) << qint64(3000) << QStringList{"none", "none", "none", "none"};
    }

    void treasuryRows() {
        QFETCH(int, tipo);
        QFETCH(int, funcao);
        QFETCH(int, codTMov);
        QFETCH(QString, tipoTroco);
        QFETCH(qint64, recebido);
        QFETCH(qint64, troco);
        QFETCH(QStringList, linhas);
        // Also filled by position: status "A" and sequence 2 are the same for all rows, so the
        // expected texts show which movements take them over and which set their own.
        const TreasuryRules::Movimentos m =
            TreasuryRules::movimentos({tipo, funcao, codTMov, QStringLiteral("A"), 2, tipoTroco, recebido, troco});
        // Comparing all four at once also catches a row that should not exist. The extra
        // parentheses are required: the preprocessor would take the commas inside the braces as
        // separate macro arguments.
        QCOMPARE((QStringList{linha(m.recebidoVale), linha(m.principal), linha(m.trocoCV), linha(m.trocoCartao)}),
                 linhas);
    }

    // ------------------------------------------------------------------ items

    void itemTaxation_data() {
        QTest::addColumn<int>("tipoTributacao");
        QTest::addColumn<double>("icmsItem");
        QTest::addColumn<double>("icmsVenda");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<double>("aliquota");
        QTest::addColumn<double>("base");
        QTest::newRow("exempt") << 1 << 18.0 << 18.0 << "I" << 0.0 << 0.0;
        QTest::newRow("substitution") << 3 << 18.0 << 18.0 << "F" << 0.0 << 0.0;
        QTest::newRow("not taxed 6") << 6 << 18.0 << 18.0 << "N" << 0.0 << 0.0;
        QTest::newRow("not taxed 8") << 8 << 18.0 << 18.0 << "N" << 0.0 << 0.0;
        // The item's own rate wins over the sale's 12. The base is the amount 123400 in
        // ten-thousandths, so 123400 / 10000 = 12.34.
        QTest::newRow("taxed: the item's rate") << 0 << 18.0 << 12.0 << "T" << 18.0 << 12.34;
        // The reduced rate 7.2 steps in only when the item's rate is 0 and the sale has a rate.
        // With both at 0, in the next row, the rate is 0 but the base is still filled.
        QTest::newRow("taxed without an item rate: the reduced rate") << 2 << 0.0 << 12.0 << "T" << 7.2 << 12.34;
        QTest::newRow("taxed without any rate") << 2 << 0.0 << 0.0 << "T" << 0.0 << 12.34;
        // A negative rate is not the same as a missing one: it ends at 0 without falling back to
        // the reduced rate.
        QTest::newRow("negative item rate: none") << 2 << -1.0 << 12.0 << "T" << 0.0 << 12.34;
    }

    void itemTaxation() {
        QFETCH(int, tipoTributacao);
        QFETCH(double, icmsItem);
        QFETCH(double, icmsVenda);
        QFETCH(QString, situacao);
        QFETCH(double, aliquota);
        QFETCH(double, base);
        const ItemRules::Tributacao t = ItemRules::tributacao(tipoTributacao, 123400, icmsItem, icmsVenda, 7.2);
        QCOMPARE(t.situacao, situacao);
        // QCOMPARE allows doubles a small relative error, which 7.2 and 12.34 need as they have no
        // exact binary form. Against 0.0 that tolerance vanishes, so exempt rows must give exactly
        // zero.
        QCOMPARE(t.aliquota, aliquota);
        QCOMPARE(t.base, base);
    }

    void itemValues() {
        // The second argument is added and the third taken off: 100000 + 5000 - 20000 = 85000.
        QCOMPARE(ItemRules::liquido(100000, 5000, 20000), qint64(85000));
        // Both operands have the same scale, so it cancels out and the price is a plain double,
        // about 3.33, that is not rounded here.
        QCOMPARE(ItemRules::precoDeVenda(100000, 30000), 100000.0 / 30000.0);
        // One digit is padded to two and two digits stay as they are.
        QCOMPARE(ItemRules::codigoDoPdv(QStringLiteral("7")), QStringLiteral("07"));
        QCOMPARE(ItemRules::codigoDoPdv(QStringLiteral("17")), QStringLiteral("17"));
    }

    // ------------------------------------------------------------------ due dates

    void dueDates_data() {
        QTest::addColumn<int>("codCond");
        QTest::addColumn<int>("numCond");
        QTest::addColumn<int>("diaBase");
        QTest::addColumn<QDate>("feriado"); // a holiday of the calendar, or none
        QTest::addColumn<QDate>("vencimento");
        // Sales of Wednesday 12/03/2025.
        QTest::newRow("kind 1: the emission") << 1 << 30 << 0 << QDate() << QDate(2025, 3, 12);
        QTest::newRow("kind 2: calendar days") << 2 << 30 << 0 << QDate() << QDate(2025, 4, 11);
        QTest::newRow("an unknown kind counts calendar days") << 99 << 3 << 0 << QDate() << QDate(2025, 3, 15);
        // The week ends on Sunday: from Wednesday the 12th that is the 16th.
        QTest::newRow("kind 4: the end of the week") << 4 << 0 << 0 << QDate() << QDate(2025, 3, 16);
        // Counting starts the day after the sale: Thursday 13, Friday 14, then Monday 17. With the
        // 13th a holiday, in the next row, the third business day is Tuesday 18.
        QTest::newRow("kind 12: business days over the weekend") << 12 << 3 << 0 << QDate() << QDate(2025, 3, 17);
        QTest::newRow("kind 12: a holiday is no business day")
            << 12 << 3 << 0 << QDate(2025, 3, 13) << QDate(2025, 3, 18);
        // The 20th is still ahead of the sale on the 12th, so it falls in the same month. The 10th
        // has already passed and moves to April.
        QTest::newRow("kind 8: a fixed day still ahead") << 8 << 20 << 0 << QDate() << QDate(2025, 3, 20);
        QTest::newRow("kind 8: a fixed day gone, next month") << 8 << 10 << 0 << QDate() << QDate(2025, 4, 10);
        QTest::newRow("kind 14: first business day of the next month") << 14 << 1 << 8 << QDate() << QDate(2025, 4, 1);
        QTest::newRow("kind 14: a holiday on it moves it") << 14 << 1 << 8 << QDate(2025, 4, 1) << QDate(2025, 4, 2);
    }

    void dueDates() {
        QFETCH(int, codCond);
        QFETCH(int, numCond);
        QFETCH(int, diaBase);
        QFETCH(QDate, feriado);
        QFETCH(QDate, vencimento);
        const QDateTime venda(QDate(2025, 3, 12), QTime(0, 0));
        // A null feriado equals no valid date, so rows without a holiday run on an empty calendar.
        // The callback knows nothing of weekends; the rule has to skip those by itself.
        const auto ehFeriado = [feriado](const QDate& d) { return d == feriado; };
        QCOMPARE(DueDateRules::CalcDataCondicao(venda, venda, numCond, codCond, diaBase, ehFeriado).date(), vencimento);
    }

    void gracePeriod_data() {
        QTest::addColumn<QDate>("venda");
        QTest::addColumn<int>("carencia");
        QTest::addColumn<QDate>("vencimento");
        QTest::newRow("no grace days") << QDate(2025, 4, 8) << 0 << QDate(2025, 4, 10);
        QTest::newRow("a sale before the grace days") << QDate(2025, 4, 4) << 5 << QDate(2025, 4, 10);
        // The limit belongs to the grace period: the 10th less 5 days is the 5th, and a sale on
        // that day already moves to May. A sale on the 4th keeps the April date.
        QTest::newRow("a sale within them: a month on") << QDate(2025, 4, 5) << 5 << QDate(2025, 5, 10);
        QTest::newRow("a sale on the due day itself") << QDate(2025, 4, 10) << 5 << QDate(2025, 5, 10);
    }

    void gracePeriod() {
        QFETCH(QDate, venda);
        QFETCH(int, carencia);
        QFETCH(QDate, vencimento);
        const QDateTime obtido = DueDateRules::VencimentoComCarencia(QDateTime(QDate(2025, 4, 10), QTime(15, 0)),
                                                                     QDateTime(venda, QTime(12, 0)), 10, carencia);
        // The inputs carry 15:00 and 12:00 on purpose: the result must be at midnight, so no time
        // of day leaks into the due date.
        QCOMPARE(obtido, QDateTime(vencimento, QTime(0, 0)));
    }

    // ------------------------------------------------------------------ cancellations

    void cancellationValues_data() {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<qint64>("numCfe"); // -1: refused
        // No number is a valid answer and reads as 0. Only text that isn't a number is refused,
        // which is why the marker is -1 and not 0.
        QTest::newRow("none") << "" << qint64(0);
        QTest::newRow("blank") << "  " << qint64(0);
        QTest::newRow("a number") << " 123456 " << qint64(123456);
        QTest::newRow("no number") << "12a" << qint64(-1);
    }

    void cancellationValues() {
        QFETCH(QString, numero);
        QFETCH(qint64, numCfe);
        QCOMPARE(CancellationRules::numeroDoCfe(numero).value_or(-1), numCfe);
        QCOMPARE(CancellationRules::digitosDaChave(QStringLiteral("CFe3525-01")), QStringLiteral("352501"));
        // QString treats null and empty as equal in ==, so only isNull can show that a missing key
        // comes back as empty text rather than null.
        QVERIFY(!CancellationRules::digitosDaChave(QString()).isNull());
        QCOMPARE(CancellationRules::pdvDigitado(QStringLiteral(" 3 ")).value_or(-1), 3);
        QVERIFY(!CancellationRules::pdvDigitado(QStringLiteral("x")));
    }

    // ------------------------------------------------------------------ exact decimals

    void exactDecimal_data() {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<int>("casas");
        QTest::addColumn<bool>("comoDouble");
        QTest::addColumn<qint64>("esperado"); // LLONG_MIN: refused
        // Zero and negative amounts are valid results, so the marker for a refusal has to lie
        // outside the range of amounts these rows expect.
        const qint64 recusa = std::numeric_limits<qint64>::min();
        QTest::newRow("null") << QVariant() << 2 << false << qint64(0);
        QTest::newRow("blank") << QVariant(QStringLiteral(" ")) << 4 << false << qint64(0);
        QTest::newRow("cents") << QVariant(QStringLiteral("12.34")) << 2 << false << qint64(1234);
        QTest::newRow("cents, half up on the third place")
            << QVariant(QStringLiteral("12.345")) << 2 << false << qint64(1235);
        // Rounding must happen once, on the third place alone. Going place by place would turn
        // 12.3449 into 12.345 and then 12.35, a cent too much.
        QTest::newRow("cents, the fourth place is not looked at")
            << QVariant(QStringLiteral("12.3449")) << 2 << false << qint64(1234);
        QTest::newRow("negative cents") << QVariant(QStringLiteral("-0.5")) << 2 << false << qint64(-50);
        QTest::newRow("ten-thousandths") << QVariant(QStringLiteral("1.23456")) << 4 << false << qint64(12346);
        QTest::newRow("no integer part") << QVariant(QStringLiteral(".5")) << 4 << false << qint64(5000);
        QTest::newRow("no fraction") << QVariant(QStringLiteral("7.")) << 4 << false << qint64(70000);
        QTest::newRow("a sign alone") << QVariant(QStringLiteral("-")) << 4 << false << recusa;
        // The result has 17 digits, more than a double can hold exactly (whole numbers are exact
        // up to about 9.007e15). It only comes out right if the text is read digit by digit.
        QTest::newRow("15 integer digits in cents")
            << QVariant(QStringLiteral("123456789012345.67")) << 2 << false << qint64(12345678901234567);
        // Scaled by 10000 the value would be about 1.23e18, which still fits a qint64. The refusal
        // comes from a tighter limit of the reader, not from an overflow.
        QTest::newRow("15 integer digits in ten-thousandths: refused")
            << QVariant(QStringLiteral("123456789012345")) << 4 << false << recusa;
        QTest::newRow("exponent refused") << QVariant(QStringLiteral("1e3")) << 4 << false << recusa;
        // The same text as the row before, now allowed to be read as a double: 1000 times 10000
        // gives 10000000.
        QTest::newRow("exponent read as a number") << QVariant(QStringLiteral("1e3")) << 4 << true << qint64(10000000);
        QTest::newRow("exponent in cents") << QVariant(QStringLiteral("1.5e1")) << 2 << true << qint64(1500);
        QTest::newRow("too large as a number") << QVariant(QStringLiteral("1e16")) << 2 << true << recusa;
        QTest::newRow("no number at all") << QVariant(QStringLiteral("abc")) << 2 << true << recusa;
        // Qt's text-to-double conversion accepts "inf" as a number, so a successful conversion is
        // not enough; the result must also be finite.
        QTest::newRow("infinity") << QVariant(QStringLiteral("inf")) << 4 << true << recusa;
        // A QVariant that already holds a double is accepted even when the mode is to refuse: 2.5
        // gives 25000.
        QTest::newRow("a double value") << QVariant(2.5) << 4 << false << qint64(25000);
    }

    void exactDecimal() {
        QFETCH(QVariant, valor);
        QFETCH(int, casas);
        QFETCH(bool, comoDouble);
        QFETCH(qint64, esperado);
        const std::optional<qint64> lido =
            ExactDecimal::ler(valor, casas, comoDouble ? SeNaoDecimal::LeComoDouble : SeNaoDecimal::Recusa);
        QCOMPARE(lido.value_or(std::numeric_limits<qint64>::min()), esperado);
    }

    void decimalText_data() {
        QTest::addColumn<qint64>("valor");
        QTest::addColumn<int>("casas");
        QTest::addColumn<QString>("texto");
        QTest::newRow("cents") << qint64(4250) << 2 << "42.50";
        // The sign must be written apart from the integer part: -5 / 100 is 0 in whole numbers,
        // which would lose the minus. The fraction is padded as well, to "05".
        QTest::newRow("negative cents") << qint64(-5) << 2 << "-0.05";
        QTest::newRow("ten-thousandths") << qint64(425000) << 4 << "42.5000";
        QTest::newRow("zero") << qint64(0) << 4 << "0.0000";
    }

    void decimalText() {
        QFETCH(qint64, valor);
        QFETCH(int, casas);
        QFETCH(QString, texto);
        QCOMPARE(ExactDecimal::texto(valor, casas), texto);
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. As the Q_OBJECT
// class is declared in a .cpp file, moc's output has to be included after it, or the slots would
// not link.
QTEST_GUILESS_MAIN(TestPostingRules)
#include "TestPostingRules.moc"
