// Columns read by position after one look-up by name: the values must be those of the names asked for, in
// every row and every later run of the statement, and a statement that lacks a column must say which one
// instead of giving null values that a comparison would show as zero.

#include "db/ColumnPositions.h"

#include "TestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// Two rows, with a scaled column: the kind whose look-up by name costs the Firebird driver catalogue queries.
const char* const kDuasLinhas =
    "SELECT CAST(7 AS INTEGER) AS PDV, CAST(12.34 AS NUMERIC(15,2)) AS VAL_VENDA FROM RDB$DATABASE "
    "UNION ALL SELECT CAST(8 AS INTEGER), CAST(0.5 AS NUMERIC(15,2)) FROM RDB$DATABASE";

const QString kConexao = QStringLiteral("colunas");

} // namespace

class TestColumnPositions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QString error;
        const QString file = TestSupport::freshErpDatabase(&error);
        QVERIFY2(!file.isEmpty(), qPrintable(error));
        const QSqlDatabase db = TestSupport::openFirebird(kConexao, file, false, &error);
        QVERIFY2(db.isOpen(), qPrintable(error));
    }

    void cleanupTestCase() { QSqlDatabase::removeDatabase(kConexao); }

    void readsTheNamedColumns_data() {
        QTest::addColumn<QStringList>("nomes");
        QTest::addColumn<QString>("esperado"); // rows separated by ';', values by '|'; empty when it fails
        QTest::addColumn<QString>("erro");

        QTest::newRow("in the order asked, not the statement's")
            << QStringList{"VAL_VENDA", "PDV"} << QStringLiteral("12.34|7;0.5|8") << QString();
        QTest::newRow("a name without regard to case") << QStringList{"pdv"} << QStringLiteral("7;8") << QString();
        QTest::newRow("missing columns are named, the present ones not")
            << QStringList{"PDV", "VAL_FINANC", "VAL_MAPA"} << QString()
            << QStringLiteral("A consulta não retorna a(s) coluna(s) VAL_FINANC, VAL_MAPA.");
    }

    void readsTheNamedColumns() {
        QFETCH(QStringList, nomes);
        QFETCH(QString, esperado);
        QFETCH(QString, erro);

        ColumnPositions colunas(nomes);
        // The second run prepares the same text anew: the positions found in the first still serve.
        for (int execucao = 1; execucao <= 2; ++execucao) {
            QSqlQuery q(QSqlDatabase::database(kConexao));
            q.setForwardOnly(true);
            QVERIFY2(q.exec(QString::fromLatin1(kDuasLinhas)), qPrintable(q.lastError().text()));
            QStringList linhas;
            QString falha;
            while (q.next()) {
                if (!colunas.locate(q, &falha)) {
                    // Read anyway, a value is null rather than a crash.
                    QVERIFY(colunas.value(q, 1).isNull());
                    break;
                }
                QStringList valores;
                for (int i = 0; i < nomes.size(); ++i)
                    valores << colunas.value(q, i).toString();
                linhas << valores.join(QLatin1Char('|'));
            }
            QCOMPARE(falha, erro);
            QCOMPARE(linhas.join(QLatin1Char(';')), esperado);
        }
    }
};

QTEST_GUILESS_MAIN(TestColumnPositions)
#include "TestColumnPositions.moc"
