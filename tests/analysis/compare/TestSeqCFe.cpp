// The CF-e sequence statements as text, without a database: the emitter width inside the access key, the
// SQL Server and Oracle spellings, and the engines that have no such data.

#include "compare/SeqCFe.h"

#include <QTest>

// Compares the lines that the static functions of SeqCFe return with lines written out here, so a
// change of wording or order in a statement must be repeated in this test. Slots ending in _data
// fill a table, and the slot of the same name runs once for each row, fetching the columns by
// name. The engine numbers are 0 for MySQL, 1 for Firebird, 2 for SQL Server and 3 for Oracle. The
// emitter statement is compared whole; the long document statement is sampled by line index and
// then searched as one text.
class TestSeqCFe : public QObject {
    Q_OBJECT

private slots:
    void emissores_data() {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("mysql") << 0
                               << QStringList{
                                      "select substring(chave_nfe,23,9) AS CHAVE_CFE_SAT,",
                                      "substring(chave_nfe,23,3) AS CHAVE_CFE_NFCE",
                                      "from nfce",
                                      "where nroloja = :COD_LOJA and",
                                      "DataProc between :DTA_INI and :DTA_FIN and",
                                      "(substring(chave_nfe,23,9) <> '' or substring(chave_nfe,23,9) is not null)",
                                      "group by substring(chave_nfe,23,9),",
                                      "substring(chave_nfe,23,3)",
                                      "order by substring(chave_nfe,23,9) asc"};
        // Kept in a variable because the Oracle expectation is derived from it below.
        const QStringList sqlServer{
            "SELECT",
            "SUBSTRING(ZAN_M45.M45XB ,23,9) AS CHAVE_CFE_SAT,",
            "SUBSTRING(ZAN_M45.M45XB ,23,3) AS CHAVE_CFE_NFCE",
            "FROM ZAN_M45",
            "WHERE ZAN_M45.M00AF BETWEEN :DTA_INI AND :DTA_FIN AND",
            "ZAN_M45.M00ZA = :COD_LOJA AND",
            "(SUBSTRING(ZAN_M45.M45XB ,23,9) <> '' OR SUBSTRING(ZAN_M45.M45XB ,23,9) IS NOT NULL)",
            "GROUP BY",
            "SUBSTRING(ZAN_M45.M45XB ,23,9),",
            "SUBSTRING(ZAN_M45.M45XB ,23,3)",
            "ORDER BY",
            "SUBSTRING(ZAN_M45.M45XB ,23,9) ASC"};
        QTest::newRow("sql server") << 2 << sqlServer;
        QStringList oracle = sqlServer;
        // The copy is edited, not the SQL Server list. Each occurrence in a line is replaced, so
        // the condition line with two calls becomes SUBSTR(ZAN_M45.M45XB ,23,9) in both places.
        for (QString& l : oracle)
            l.replace(QStringLiteral("SUBSTRING("), QStringLiteral("SUBSTR("));
        QTest::newRow("oracle") << 3 << oracle;
        QTest::newRow("firebird: nenhum texto") << 1 << QStringList{};
        // A number outside the known engines must give an empty list too, not fall back to another
        // engine's text.
        QTest::newRow("motor desconhecido") << 5 << QStringList{};
    }
    void emissores() {
        QFETCH(int, engine);
        QFETCH(QStringList, esperado);
        QCOMPARE(SeqCFe::qrNumSerieCFELinhas(engine), esperado);
    }

    // Lines of the document statement that depend on the engine and on the store's width.
    void documentos_data() {
        QTest::addColumn<int>("engine");
        QTest::addColumn<bool>("nfce");
        // The zero-based index in the returned list. Adding or removing a line in the statement
        // shifts the rows after it.
        QTest::addColumn<int>("linha");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("mysql nfce série") << 0 << true << 18 << "substring(nfce.chave_nfe,23,3) as NUM_SERIE_SAT,";
        QTest::newRow("mysql sat série") << 0 << false << 18 << "substring(nfce.chave_nfe,23,9) as NUM_SERIE_SAT,";
        QTest::newRow("mysql sat condição") << 0 << false << 36 << "substring(nfce.chave_nfe,23,9) = :NUM_SERIE_SAT";
        QTest::newRow("mysql tipo 3") << 0 << true << 11 << "when NUM_TIPO_REGISTRO = 3 then 'Inutilização'";
        QTest::newRow("mysql fim") << 0 << true << 37 << "order by NUM_CFE asc) REG";
        QTest::newRow("ss série") << 2 << true << 4 << "SUBSTRING(CHAVE_CFE,23,3) AS NUM_SERIE_SAT,";
        QTest::newRow("ss junção sat")
            << 2 << false << 25 << "SUBSTRING(TAB_NOTA_HEADER.ID_NFE ,23,9) = SUBSTRING(ZAN_M45.M45XB ,23,9) AND";
        QTest::newRow("ss alias") << 2 << true << 82 << "AS REGISTROS";
        QTest::newRow("ss condição") << 2 << true << 85 << "SUBSTRING(CHAVE_CFE,23,3) = :NUM_SERIE_SAT";
        QTest::newRow("ora série") << 3 << true << 4 << "SUBSTR(CHAVE_CFE,23,3) AS NUM_SERIE_SAT,";
        // Oracle takes no AS before a table alias, so its text is one line shorter here: index 82
        // already holds the WHERE, and the emitter condition moves from 85 to 84.
        QTest::newRow("ora sem alias") << 3 << true << 82 << "WHERE COD_LOJA = :COD_LOJA AND";
        QTest::newRow("ora condição sat") << 3 << false << 84 << "SUBSTR(CHAVE_CFE,23,9) = :NUM_SERIE_SAT";
        QTest::newRow("ora fim") << 3 << false << 85 << "ORDER BY NUM_CFE ASC";
    }
    void documentos() {
        QFETCH(int, engine);
        QFETCH(bool, nfce);
        QFETCH(int, linha);
        QFETCH(QString, esperado);
        const QStringList t = SeqCFe::qrRegSeqCFeLinhas(engine, nfce);
        // Stops the row before at() is called with an index past the end, which also covers an
        // empty list.
        QVERIFY(linha < t.size());
        QCOMPARE(t.at(linha), esperado);
        // One width throughout the text, and on Oracle one spelling of the substring function.
        const QString todo = t.join(QLatin1Char('\n'));
        // The sampled line shows the right width in one place only. A leftover nine-character
        // expression in an NFC-e text would never equal a three-character series.
        QVERIFY(!todo.contains(nfce ? QStringLiteral("23,9)") : QStringLiteral("23,3)")));
        if (engine == 3)
            QVERIFY(!todo.contains(QStringLiteral("SUBSTRING(")));
    }

    // Neither width may produce a text for engine 1. The test falhaNaConsulta in TestSeqCFeBancos
    // uses the same engine number to get a failing search.
    void semDocumentosNoSotis() {
        QVERIFY(SeqCFe::qrRegSeqCFeLinhas(1, true).isEmpty());
        QVERIFY(SeqCFe::qrRegSeqCFeLinhas(1, false).isEmpty());
    }

    void textosGestao() {
        // The parentheses around the list keep the macro from reading its commas as further
        // arguments.
        QCOMPARE(SeqCFe::qrVerificaCadNFCELinhas(),
                 (QStringList{"SELECT COUNT(*) AS QTD_REG", "FROM TAB_PDV", "WHERE TAB_PDV.COD_LOJA = :COD_LOJA AND",
                              "TAB_PDV.FLG_NFCE = 'S'"}));
        const QStringList ret = SeqCFe::qrRegCFeRetLinhas();
        QCOMPARE(ret.size(), 55);
        QCOMPARE(ret.first(), QStringLiteral("SELECT DTA_MOVIMENTO,"));
        // With 55 lines, mid(52) gives the last three, indexes 52 to 54.
        QCOMPARE(ret.mid(52), (QStringList{"WHERE DTA_MOVIMENTO BETWEEN :DTA_INI AND :DTA_FIN AND",
                                           "COD_LOJA = :COD_LOJA AND", "NUM_SERIE_SAT = :NUM_SERIE_SAT"}));
        // Counts lines that are exactly UNION, so two of them join three selects.
        QCOMPARE(ret.count(QStringLiteral("UNION")), 2);
    }
};

QTEST_GUILESS_MAIN(TestSeqCFe)
#include "TestSeqCFe.moc"
