// The "Log´s" grid model: column titles and order, the field each title filters on, and how a row shows.

#include "shell/LogTableModel.h"

#include <QBrush>
#include <QTest>

// Pins the grid's fixed column table by index: the title, the database field and the text shown
// for one sample row. It then checks what setRows() does to earlier rows and how columns outside
// the table answer. linha() builds the sample row that the data tests start from. columns_data()
// turns three parallel lists into one test row per column, and columns() checks each of those
// against a fresh model.
class TestLogTableModel : public QObject {
    Q_OBJECT

private:
    // Day, month, minute and second have one digit, so the expected "05/03/2024 14:07:09" also
    // proves the zero padding.
    static LogRow linha() {
        LogRow r;
        r.codLoja = 7;
        r.dtaOcorrencia = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        r.dtaCupom = QDate(2024, 3, 4);
        r.numPdv = 12;
        r.numCupomFiscal = 123456;
        r.desTitulo = QStringLiteral("Início de dia");
        r.desExcecao = QStringLiteral("Erro: falhou");
        r.desTexto = QStringLiteral("Erro na function ValidaIniciodeDia");
        r.desSql = QStringLiteral("Ultimo ponto depuração: 1 - ");
        r.numTipo = 2;
        r.desTipoOcorrencia = QStringLiteral("Erro - Varno");
        return r;
    }

private slots:
    void columns_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        const QStringList titles = {"Tipo Log",     "Data Log", "Loja",       "Data Cupom", "PDV",
                                    "Cupom Fiscal", "Título",   "Ocorrência", "Observação", "SQL"};
        const QStringList fields = {"DES_TIPO_OCORRENCIA", "DTA_OCORRENCIA", "COD_LOJA",    "DTA_CUPOM", "NUM_PDV",
                                    "NUM_CUPOM_FISCAL",    "DES_TITULO",     "DES_EXCECAO", "DES_TEXTO", "DES_SQL"};
        const QStringList shown = {"Erro - Varno",
                                   "05/03/2024 14:07:09",
                                   "7",
                                   "04/03/2024",
                                   "12",
                                   "123456",
                                   "Início de dia",
                                   "Erro: falhou",
                                   "Erro na function ValidaIniciodeDia",
                                   "Ultimo ponto depuração: 1 - "};
        // The loop index serves as the column number, so the three lists must keep the same length
        // and the model's own column order.
        for (int c = 0; c < titles.size(); ++c)
            QTest::newRow(qPrintable(titles.at(c))) << c << titles.at(c) << fields.at(c) << shown.at(c);
    }
    void columns() {
        QFETCH(int, column);
        QFETCH(QString, title);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        LogTableModel model;
        QCOMPARE(model.columnCount(), 10);
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), title);
        QCOMPARE(LogTableModel::fieldName(column), field);
        model.setRows({linha()});
        QCOMPARE(model.data(model.index(0, column)).toString(), shown);
    }

    void rowsReplaceAndErrorsStandOut() {
        LogTableModel model;
        LogRow aviso = linha();
        aviso.numTipo = 1;
        model.setRows({linha(), aviso, linha()});
        QCOMPARE(model.rowCount(), 3);
        // Type 2 must give a reddish brush. Type 1 must give no brush, which leaves the view on
        // its normal text colour.
        QVERIFY(model.data(model.index(0, 0), Qt::ForegroundRole).value<QBrush>().color().red() > 150);
        QVERIFY(!model.data(model.index(1, 0), Qt::ForegroundRole).isValid());
        // An empty list has to remove the three earlier rows, not add nothing to them.
        model.setRows({});
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.data(model.index(0, 0)).isValid());
    }

    void outOfRangeColumns() {
        // Valid columns run from 0 to 9; one step outside at either end gives an empty string.
        QCOMPARE(LogTableModel::title(-1), QString());
        QCOMPARE(LogTableModel::fieldName(10), QString());
    }
};

QTEST_MAIN(TestLogTableModel)
#include "TestLogTableModel.moc"
