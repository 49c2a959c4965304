// The one reading of named placeholders that every module binds by: quoted text and comments hold none.

#include "db/SqlPlaceholders.h"

#include <QTest>

// Both slots are data-driven: the slot ending in _data fills a table, and Qt Test runs its partner
// once per row. Values go into a row in the order in which the columns were added, so a new column
// needs a value at the same place in each row.
class TestSqlPlaceholders : public QObject {
    Q_OBJECT

private slots:
    void occurrences_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("todas");     // every occurrence, in order
        QTest::addColumn<QStringList>("distintas"); // each spelling once
        QTest::addColumn<QStringList>("semCaixa");  // each name once, without regard to case
        QTest::addColumn<QString>("posicional");

        QTest::newRow("plain") << QStringLiteral("SELECT A FROM T WHERE B = :COD_LOJA AND C=:NUM_PDV")
                               << QStringList{":COD_LOJA", ":NUM_PDV"} << QStringList{":COD_LOJA", ":NUM_PDV"}
                               << QStringList{":COD_LOJA", ":NUM_PDV"}
                               << QStringLiteral("SELECT A FROM T WHERE B = ? AND C=?");
        // The full list holds three entries for three question marks, so a caller binding by
        // position must supply the value of :V twice, first and third.
        QTest::newRow("a repeated name is bound at every place, listed once")
            << QStringLiteral("UPDATE T SET A=:V WHERE B=:L OR C=:V") << QStringList{":V", ":L", ":V"}
            << QStringList{":V", ":L"} << QStringList{":V", ":L"}
            << QStringLiteral("UPDATE T SET A=? WHERE B=? OR C=?");
        // Only the comparison that ignores case merges these two, and it keeps the spelling met
        // first, :pLOJA. The positional text still needs two marks.
        QTest::newRow("two spellings of one name")
            << QStringLiteral("SELECT * FROM STP_R(:pLOJA, :PLOJA)") << QStringList{":pLOJA", ":PLOJA"}
            << QStringList{":pLOJA", ":PLOJA"} << QStringList{":pLOJA"} << QStringLiteral("SELECT * FROM STP_R(?, ?)");
        QTest::newRow("a colon inside a quoted literal")
            << QStringLiteral("SELECT '10:30', ':NAO' FROM T WHERE H = :HORA") << QStringList{":HORA"}
            << QStringList{":HORA"} << QStringList{":HORA"}
            << QStringLiteral("SELECT '10:30', ':NAO' FROM T WHERE H = ?");
        // A scanner that took the first inner quote as the end of the literal would report :X as a
        // placeholder.
        QTest::newRow("a doubled quote stays inside the literal")
            << QStringLiteral("SELECT 'it''s :X' FROM T WHERE A = :A") << QStringList{":A"} << QStringList{":A"}
            << QStringList{":A"} << QStringLiteral("SELECT 'it''s :X' FROM T WHERE A = ?");
        QTest::newRow("a quoted identifier")
            << QStringLiteral("SELECT \"A:B\" FROM T WHERE C = :C") << QStringList{":C"} << QStringList{":C"}
            << QStringList{":C"} << QStringLiteral("SELECT \"A:B\" FROM T WHERE C = ?");
        QTest::newRow("line comment") << QStringLiteral("SELECT A -- :NAO aqui\nFROM T WHERE B = :B")
                                      << QStringList{":B"} << QStringList{":B"} << QStringList{":B"}
                                      << QStringLiteral("SELECT A -- :NAO aqui\nFROM T WHERE B = ?");
        // The first comment runs across a line break. The second is left open at the end of the
        // text, and its characters must still be copied unchanged into the positional form.
        QTest::newRow("block comment") << QStringLiteral("SELECT /* :NAO\n:TAMPOUCO */ A FROM T WHERE B = :B /* fim")
                                       << QStringList{":B"} << QStringList{":B"} << QStringList{":B"}
                                       << QStringLiteral("SELECT /* :NAO\n:TAMPOUCO */ A FROM T WHERE B = ? /* fim");
        QTest::newRow("an unclosed literal holds the rest")
            << QStringLiteral("SELECT :A, 'sem fim :B") << QStringList{":A"} << QStringList{":A"} << QStringList{":A"}
            << QStringLiteral("SELECT ?, 'sem fim :B");
        // Each near miss has its own cause: the doubled colon of the cast, a letter right before
        // the colon in B:C, a digit first in :1, a blank after the colon in ": X". An underscore
        // may start a name, so :_P1 counts.
        QTest::newRow("a cast, a name after a word and a number are no placeholders")
            << QStringLiteral("SELECT A::INT, B:C, :1, : X, :_P1 FROM T") << QStringList{":_P1"} << QStringList{":_P1"}
            << QStringList{":_P1"} << QStringLiteral("SELECT A::INT, B:C, :1, : X, ? FROM T");
        QTest::newRow("placeholder at the very end")
            << QStringLiteral("WHERE A=:A") << QStringList{":A"} << QStringList{":A"} << QStringList{":A"}
            << QStringLiteral("WHERE A=?");
        QTest::newRow("a lone colon at the end") << QStringLiteral("SELECT :") << QStringList{} << QStringList{}
                                                 << QStringList{} << QStringLiteral("SELECT :");
        QTest::newRow("empty") << QString() << QStringList{} << QStringList{} << QStringList{} << QString();
    }

    void occurrences() {
        QFETCH(QString, sql);
        QFETCH(QStringList, todas);
        QFETCH(QStringList, distintas);
        QFETCH(QStringList, semCaixa);
        QFETCH(QString, posicional);

        QStringList achadas;
        for (const SqlPlaceholders::Occurrence& o : SqlPlaceholders::occurrences(sql)) {
            // Cutting the SQL at the reported position must give the name back, so position is the
            // index of the colon and name includes that colon in the spelling used in the text.
            QCOMPARE(sql.mid(o.position, o.name.size()), o.name);
            achadas << o.name;
        }
        QCOMPARE(achadas, todas);
        QCOMPARE(SqlPlaceholders::distinct(sql), distintas);
        QCOMPARE(SqlPlaceholders::distinct(sql, Qt::CaseInsensitive), semCaixa);
        // The list starts with a leftover entry to show that toPositional replaces its contents
        // instead of appending, even in rows without a placeholder.
        QStringList nomes{QStringLiteral("sobra")};
        QCOMPARE(SqlPlaceholders::toPositional(sql, &nomes), posicional);
        QCOMPARE(nomes, todas);
    }

    void positionalCount_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("quantos");
        QTest::newRow("none") << QStringLiteral("SELECT 1") << 0;
        QTest::newRow("two") << QStringLiteral("INSERT INTO T VALUES (?, ?)") << 2;
        // Of the five question marks one counts. The line break ends the first comment, so the
        // mark in the WHERE clause is read as code again.
        QTest::newRow("inside quotes and comments")
            << QStringLiteral("SELECT '?', \"?\" FROM T -- ?\nWHERE A = ? /* ? */") << 1;
    }

    void positionalCount() {
        QFETCH(QString, sql);
        QFETCH(int, quantos);
        QCOMPARE(SqlPlaceholders::positionalCount(sql), quantos);
    }
};

QTEST_APPLESS_MAIN(TestSqlPlaceholders)
#include "TestSqlPlaceholders.moc"
