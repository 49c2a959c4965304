// The per-engine rewriting of procedure calls, and the date literals the cancellation procedures take.

#include "posting/Cancellations.h"

#include <QTest>

// Passes statements, as lists of lines, to Cancellations::AcertProc with an engine number and
// compares the resulting text exactly, blanks and line breaks included; no database is opened. The
// row names give the engine numbers: 0 Firebird, 1 InterBase, 2 SQL Server, 3 Oracle. A slot with
// a _data twin runs once for each row of it. The last table chains the statement builders with
// AcertProc, so a change in the literals, in the builders or in the rewriting shows up there.
class TestAcertProc : public QObject {
    Q_OBJECT

private slots:
    void acertProc_data() {
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<int>("bd");
        QTest::addColumn<QString>("esperado");

        const QStringList cancela{
            QStringLiteral("EXECUTE PROCEDURE STP_CANCELA_CUPOM(:COD_LOJA, :DTA_SAIDA, :NUM_CUPOM_FISCAL, :NUM_PDV) ")};
        // Firebird gets the lines run together with nothing between them; the blank at the end of
        // the line survives because it belongs to the text.
        QTest::newRow("firebird: only the line break goes")
            << cancela << 0
            << QStringLiteral(
                   "EXECUTE PROCEDURE STP_CANCELA_CUPOM(:COD_LOJA, :DTA_SAIDA, :NUM_CUPOM_FISCAL, :NUM_PDV) ");
        // Three lines make one: \"X( \", \"1\" and \",2)\" become \"X( 1,2)\".
        QTest::newRow("interbase code 1 behaves as firebird")
            << QStringList{QStringLiteral("EXECUTE PROCEDURE X( "), QStringLiteral("1"), QStringLiteral(",2)")} << 1
            << QStringLiteral("EXECUTE PROCEDURE X( 1,2)");
        // EXEC is followed by two blanks, the opening parenthesis turns into a blank and the
        // closing one disappears. The blank before the final line break is the one that ended the
        // input line.
        QTest::newRow("sql server: EXEC with the arguments unparenthesized")
            << cancela << 2
            << QStringLiteral("EXEC  STP_CANCELA_CUPOM :COD_LOJA, :DTA_SAIDA, :NUM_CUPOM_FISCAL, :NUM_PDV \r\n");
        QTest::newRow("sql server: lower-case call")
            << QStringList{QStringLiteral("execute procedure stp_x(:a)")} << 2 << QStringLiteral("EXEC  stp_x :a\r\n");
        // The parentheses go only from a procedure call; a select from a procedure needs them for
        // its arguments.
        QTest::newRow("sql server: a select stays as it is")
            << QStringList{QStringLiteral("SELECT A FROM STP_R(:L, :D)")} << 2
            << QStringLiteral("SELECT A FROM STP_R(:L, :D)\r\n");
        // The call need not be the first line. Its \"( \" becomes two blanks, one for the
        // parenthesis and one already there, and each line gets its own line break.
        QTest::newRow("sql server: SET DATEFORMAT then the call")
            << QStringList{QStringLiteral("SET DATEFORMAT mdy"),
                           QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO( "), QStringLiteral("1,"),
                           QStringLiteral("'3-5-2020',"), QStringLiteral("'032020',2,15)")}
            << 2
            << QStringLiteral("SET DATEFORMAT mdy\r\nEXEC  STP_LEITURA_VDA_CANC_TOTAL_COO  \r\n1,\r\n'3-5-2020',\r\n"
                              "'032020',2,15\r\n");
        // Oracle keeps the parentheses. The block is closed after the last line's break, and
        // nothing follows \"END;\".
        QTest::newRow("oracle: the call becomes an anonymous block")
            << cancela << 3
            << QStringLiteral(
                   "BEGIN  STP_CANCELA_CUPOM(:COD_LOJA, :DTA_SAIDA, :NUM_CUPOM_FISCAL, :NUM_PDV) \r\n; END;");
        // The parenthesis that closes TABLE( takes the place of the final line break, unlike the
        // rows below, where a clause follows the call.
        QTest::newRow("oracle: select from a procedure") << QStringList{QStringLiteral("SELECT A FROM STP_R(:L, :D)")}
                                                         << 3 << QStringLiteral("SELECT A FROM TABLE(STP_R(:L, :D))");
        // The parenthesis goes directly before ORDER BY, hence after the first line's break, and
        // the statement keeps its last line break.
        QTest::newRow("oracle: closed before ORDER BY")
            << QStringList{QStringLiteral("SELECT A FROM STP_R(:L, :D) "), QStringLiteral("ORDER BY A")} << 3
            << QStringLiteral("SELECT A FROM TABLE(STP_R(:L, :D) \r\n)ORDER BY A\r\n");
        // With both clauses present, the one parenthesis goes before GROUP BY; a second before
        // ORDER BY would unbalance the statement.
        QTest::newRow("oracle: closed before GROUP BY only")
            << QStringList{QStringLiteral("SELECT A FROM STP_R(:L, :D) GROUP BY A ORDER BY A")} << 3
            << QStringLiteral("SELECT A FROM TABLE(STP_R(:L, :D) )GROUP BY A ORDER BY A\r\n");
        // The match ignores case, but the replaced part comes out in capitals: \"from stp_\" turns
        // into \"FROM TABLE(STP_\" while \"select a\" and the \"r\" keep theirs.
        QTest::newRow("oracle: lower-case from stp") << QStringList{QStringLiteral("select a from stp_r(:l)")} << 3
                                                     << QStringLiteral("select a FROM TABLE(STP_r(:l))");
        QTest::newRow("oracle: a plain select is left alone")
            << QStringList{QStringLiteral("SELECT 1 FROM DUAL")} << 3 << QStringLiteral("SELECT 1 FROM DUAL\r\n");
        // No lines give an empty text, without even a line break.
        QTest::newRow("empty statement") << QStringList{} << 2 << QString();
    }

    void acertProc() {
        QFETCH(QStringList, linhas);
        QFETCH(int, bd);
        QFETCH(QString, esperado);
        QCOMPARE(Cancellations::AcertProc(linhas, bd), esperado);
    }

    // Rewriting a text twice must not open a second TABLE( nor add a parenthesis.
    void acertProcOracleIdempotente() {
        const QString uma = Cancellations::AcertProc({QStringLiteral("SELECT A FROM STP_R(:L) ORDER BY A")}, 3);
        // The first result goes in as a single line that already ends in a line break, so the
        // second pass may add one more break and nothing else.
        QCOMPARE(Cancellations::AcertProc({uma}, 3), uma + QStringLiteral("\r\n"));
    }

    void literaisDeData_data() {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<int>("bd");
        QTest::addColumn<QString>("esperado");
        // Three engines times five procedures give 15 rows with one expected form: month first, no
        // leading zeros, quotes included.
        for (int bd : {0, 1, 2})
            for (const char* p : {"STP_LEITURA_VDA_CANC_TOTAL", "STP_LEITURA_VDA_CANC_TEMP", "STP_LEITURA_VDA_CANCELA",
                                  "STP_DELETA_FINANCEIRO", "STP_LEITURA_VDA_CANC_TOTAL_COO"})
                QTest::addRow("%s engine %d", p, bd) << QString::fromLatin1(p) << bd << QStringLiteral("'3-5-2020'");
        // On Oracle the day comes first, and separator and zero padding differ by procedure, so
        // each one has its own row.
        QTest::newRow("oracle total") << QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL") << 3
                                      << QStringLiteral("'5/03/2020'");
        QTest::newRow("oracle temp") << QStringLiteral("STP_LEITURA_VDA_CANC_TEMP") << 3
                                     << QStringLiteral("'5/3/2020'");
        QTest::newRow("oracle cancela") << QStringLiteral("STP_LEITURA_VDA_CANCELA") << 3
                                        << QStringLiteral("'5-3-2020'");
        QTest::newRow("oracle financeiro")
            << QStringLiteral("STP_DELETA_FINANCEIRO") << 3 << QStringLiteral("'5/3/2020'");
        QTest::newRow("oracle coo") << QStringLiteral("STP_LEITURA_VDA_CANC_TOTAL_COO") << 3
                                    << QStringLiteral("'05/03/2020'");
    }

    void literaisDeData() {
        QFETCH(QString, procedure);
        QFETCH(int, bd);
        QFETCH(QString, esperado);
        // For 5 March 2020 both numbers are below ten and differ, so swapped parts and missing or
        // extra zeros are visible in the result.
        QCOMPARE(Cancellations::literalData(procedure, bd, QDate(2020, 3, 5)), esperado);
    }

    void mesAno() {
        // Month in two digits, then the year, quotes included: March 2020 gives '032020', while
        // December below needs no padding.
        QCOMPARE(Cancellations::literalMesAno(QDate(2020, 3, 5)), QStringLiteral("'032020'"));
        QCOMPARE(Cancellations::literalMesAno(QDate(2021, 12, 31)), QStringLiteral("'122021'"));
    }

    // The reprocessing calls as each engine receives them.
    void chamadasPorMotor_data() {
        QTest::addColumn<QString>("obtido");
        QTest::addColumn<QString>("esperado");
        const QDate d(2020, 3, 5);
        // The date parts are written into the text as literals, while store, till and coupon stay
        // placeholders to be bound later.
        QTest::newRow("firebird total") << Cancellations::AcertProc(Cancellations::sqlCancTotal(0, d), 0)
                                        << QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL( :COD_LOJA,"
                                                          "'3-5-2020','032020',:NUM_PDV)");
        // One blank follows EXEC here, where AcertProc's replacement of EXECUTE PROCEDURE leaves
        // two; the comparison is exact, so the two must not be evened out.
        QTest::newRow("sql server cancela has no parentheses")
            << Cancellations::AcertProc(Cancellations::sqlCancela(2, d), 2)
            << QStringLiteral("EXEC STP_LEITURA_VDA_CANCELA \r\n:COD_LOJA\r\n,\r\n'3-5-2020',\r\n:NUM_PDV\r\n");
        QTest::newRow("oracle temp")
            << Cancellations::AcertProc(Cancellations::sqlCancTemp(3, d), 3)
            << QStringLiteral(
                   "BEGIN  STP_LEITURA_VDA_CANC_TEMP( \r\n:COD_LOJA\r\n,\r\n'5/3/2020',\r\n:NUM_PDV)\r\n; END;");
        // Does not pass through AcertProc: the builder's own lines already form the block. The
        // bars mark where one line ends and the next begins.
        QTest::newRow("oracle financeiro stands as written")
            << Cancellations::sqlDeletaFinanceiro(3, d).join(QLatin1Char('|'))
            << QStringLiteral("BEGIN|STP_DELETA_FINANCEIRO( |:COD_LOJA|,|'5/3/2020',:NUM_PDV);|END;");
        QTest::newRow("firebird coupon stock") << Cancellations::AcertProc(Cancellations::sqlCancTotalCoo(0, d), 0)
                                               << QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO( "
                                                                 ":COD_LOJA,'3-5-2020','032020',:NUM_PDV,:NUM_CUPOM)");
        // SET DATEFORMAT mdy makes the server read '3-5-2020' as 5 March whatever the login's
        // language, so it has to come before the call.
        QTest::newRow("sql server coupon stock sets the date format")
            << Cancellations::AcertProc(Cancellations::sqlCancTotalCoo(2, d), 2)
            << QStringLiteral("SET DATEFORMAT mdy\r\nEXEC  STP_LEITURA_VDA_CANC_TOTAL_COO  \r\n:COD_LOJA,\r\n"
                              "'3-5-2020',\r\n'032020',:NUM_PDV,:NUM_CUPOM\r\n");
        QTest::newRow("oracle coupon stock")
            << Cancellations::AcertProc(Cancellations::sqlCancTotalCoo(3, d), 3)
            << QStringLiteral("BEGIN  STP_LEITURA_VDA_CANC_TOTAL_COO( \r\n:COD_LOJA,\r\n'05/03/2020',\r\n"
                              "'032020',:NUM_PDV,:NUM_CUPOM)\r\n; END;");
    }

    void chamadasPorMotor() {
        QFETCH(QString, obtido);
        QFETCH(QString, esperado);
        QCOMPARE(obtido, esperado);
    }
};

// No application object is created: the functions under test are static and work on text and dates
// alone.
QTEST_APPLESS_MAIN(TestAcertProc)
#include "TestAcertProc.moc"
