// Program events written into TAB_LOG_ONLINE and the "Log´s" grid read back from both log tables, on a
// real ERP database: its filters, its order and its resistance to whatever the operator types.

#include "SyncRig.h"

#include "log/LogQuery.h"

#include <QLocale>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// The day the seeded rows belong to, and the one before it.
const QDate kDia(2026, 3, 10);
const QDate kVespera(2026, 3, 9);

} // namespace

// Drives the log writer and the log query against one ERP database that the whole class shares. Qt
// Test calls initTestCase first and then the other slots in declaration order, once per row where
// a matching _data slot exists. The tables keep their rows between calls, so a test that reads
// them first empties them, directly or through seed(). Writer tests look at the stored row, the
// view's error list and the refresh counter; grid tests compare short row tags returned by
// query().
class TestOccurrenceLog : public QObject {
    Q_OBJECT

private:
    SyncRig m_rig; // the ERP only: nothing here reaches the point of sale
    // References into the rig, so m_rig has to stay declared above them: members are initialised
    // in declaration order. m_ctx refers to the rig's unique_ptr itself, not to the object it
    // holds, so a context the rig puts there later is seen here too.
    RecordingSyncView& m_view = m_rig.view;
    std::unique_ptr<SyncContext>& m_ctx = m_rig.ctx;
    // Counts calls of the pesquisaLogOnline callback installed in initTestCase. Tests that check
    // it set it to 0 first, since it lives as long as the class.
    int m_refreshes = 0;

    DbConnection& erp() { return m_rig.erp(); }

    // For setup statements without parameters. QFAIL records the failure but returns from this
    // helper only, so the calling test still runs its next lines.
    void run(const QString& sql) {
        QSqlQuery q = erp().newQuery();
        if (!q.exec(sql))
            QFAIL(qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
    }

    // Returns the first column of the first row, or -1 when the statement fails or yields no row.
    // No COUNT(*) can be -1, so a failed query cannot pass for an empty table.
    int count(const QString& sql) {
        QSqlQuery q = erp().newQuery();
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // Inserts one TAB_OCORRENCIA_ONLINE row. DES_TEXTO is built from titulo, so "ProcessaItens" is
    // stored with the text "Erro na procedure ProcessaItens", which rowContents expects back.
    void occurrence(const QDateTime& when, int loja, const QDate& cupomDia, int pdv, int cupom, int tipo,
                    const QString& titulo, const QString& excecao) {
        QSqlQuery q = erp().newQuery();
        QVERIFY(q.prepare(QStringLiteral(
            "INSERT INTO TAB_OCORRENCIA_ONLINE (COD_LOJA, DTA_OCORRENCIA, DTA_CUPOM, NUM_PDV, NUM_CUPOM_FISCAL, "
            "DES_TITULO, DES_EXCECAO, DES_TEXTO, DES_SQL, NUM_TIPO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")));
        // The placeholders are positional, so this list must follow the column list of the INSERT.
        // That is why tipo comes last here although it precedes titulo in the parameters.
        for (const QVariant& v : QVariantList{loja, when, cupomDia, pdv, cupom, titulo, excecao,
                                              QStringLiteral("Erro na procedure ") + titulo,
                                              QStringLiteral("Ultimo ponto depuração: x - "), tipo})
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // Inserts one TAB_LOG_ONLINE row with a fixed path, IP and PDV 0. The first word of texto must
    // be the row's tag, because query() cuts the tag from there.
    void event(const QDateTime& when, int loja, const QDate& dataMr, int tipoLog, const QString& usuario,
               const QString& maquina, const QString& texto) {
        QSqlQuery q = erp().newQuery();
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO TAB_LOG_ONLINE (DTA_LOG, COD_LOJA, DES_USUARIO, DES_MAQUINA, "
                                         "DES_PATH_APLICACAO, NUM_IP, DES_LOG, NUM_TIPO_LOG, NUM_PDV, DTA_MR) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")));
        // Same order as the columns above, not as the parameters: texto and tipoLog come after the
        // path and the IP, and dataMr closes the list.
        for (const QVariant& v : QVariantList{when, loja, usuario, maquina, QStringLiteral("C:\\Varno\\"),
                                              QStringLiteral("10.0.0.1"), texto, tipoLog, 0, dataMr})
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // Rows of two days, of every type, from several stores and coupons. The DES_EXCECAO texts name them.
    void seed() {
        // Leaves five occurrences and three events; filters() and unknownColumnIsAnError() check
        // these totals, so a row added here changes them, and possibly the expected lists as well.
        run(QStringLiteral("DELETE FROM TAB_OCORRENCIA_ONLINE"));
        run(QStringLiteral("DELETE FROM TAB_LOG_ONLINE"));
        // The coupon date is the day before the occurrence, so a filter on DTA_CUPOM gives a
        // different answer from the filter on the day.
        occurrence(QDateTime(kDia, QTime(8, 0)), 1, kVespera, 2, 1234, 1, QStringLiteral("Início de dia"),
                   QStringLiteral("o1"));
        occurrence(QDateTime(kDia, QTime(9, 0)), 1, kDia, 3, 5678, 2, QStringLiteral("ProcessaItens"),
                   QStringLiteral("o2"));
        event(QDateTime(kDia, QTime(9, 30)), 1, kDia, 0, QStringLiteral("-"), QStringLiteral("CAIXA01"),
              QStringLiteral("e1 Abertura do VARNO."));
        // Coupon 123 is also the start of o1's 1234, which lets one search text show that the
        // coupon filter matches by content and not by equality.
        occurrence(QDateTime(kDia, QTime(10, 0)), 2, kDia, 1, 123, 4, QStringLiteral("ValidaIniciodeDia"),
                   QStringLiteral("o3"));
        occurrence(QDateTime(kDia, QTime(11, 0)), 2, kDia.addDays(1), 1, 999, 3, QStringLiteral("Frente"),
                   QStringLiteral("o4"));
        event(QDateTime(kDia, QTime(12, 0)), 1, kDia.addDays(-2), 4, QStringLiteral("Reprocessamento"),
              QStringLiteral("CAIXA02"), QStringLiteral("e2"));
        // One second before kDia begins. Together with e3, stamped exactly at the following
        // midnight, it checks both edges of the day: neither may appear when kDia is asked for.
        occurrence(QDateTime(kVespera, QTime(23, 59, 59)), 1, kVespera, 2, 1234, 1, QStringLiteral("Início de dia"),
                   QStringLiteral("o5"));
        event(QDateTime(kDia.addDays(1), QTime(0, 0)), 1, kDia.addDays(1), 5, QStringLiteral("Manutenção"),
              QStringLiteral("CAIXA01"), QStringLiteral("e3"));
    }

    // Runs the grid query and reduces each row to its tag, the first word of desExcecao: "e1
    // Abertura do VARNO." becomes "e1". The order of the result is kept, so comparing lists also
    // checks the sorting. Pass rows to get the full records as well.
    QStringList query(const LogFilter& filtro, QList<LogRow>* rows = nullptr) {
        QList<LogRow> linhas;
        QString erro;
        if (!LogQuery::pesquisaLogOnline(erp(), 0, filtro, &linhas, &erro)) {
            qWarning("pesquisaLogOnline: %s", qPrintable(erro));
            // A marker instead of an empty list, because several filter cases expect no rows and a
            // failed query would otherwise satisfy them.
            return {QStringLiteral("<erro>")};
        }
        if (rows)
            *rows = linhas;
        QStringList names;
        for (const LogRow& r : linhas)
            names << r.desExcecao.section(QLatin1Char(' '), 0, 0);
        return names;
    }

private slots:
    // Runs once before the tests. If the database cannot be created, QVERIFY2 returns before m_ctx
    // is dereferenced, and Qt Test then skips the test functions.
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        QVERIFY2(m_rig.novoErp(&error), qPrintable(error));
        // The machine, IP, user and path that mode 1 must write. They differ from the values of
        // the instance row inserted in registraLogOnline(), so the stored row shows which source
        // was used.
        m_ctx->identidade = {QStringLiteral("CAIXA-A"), QStringLiteral("10.0.0.5"), QStringLiteral("operador"),
                             QStringLiteral("C:\\Varno\\")};
        // Stands in for the grid reload, so a test can tell whether the writer asked for one and
        // how often.
        m_ctx->pesquisaLogOnline = [this] { ++m_refreshes; };
    }

    // ---------------------------------------------------------------- registraLogOnline

    void registraLogOnline_data() {
        // Each case is called for store 5. Mode 0 takes machine, path and IP from the store's
        // instance row; without that row the event is still written, but with store 0 and the
        // three texts empty. Mode 1 gives the same result with or without the row.
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("comInstancia");
        QTest::addColumn<int>("lojaGravada");
        QTest::addColumn<QString>("maquina");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("ip");
        QTest::newRow("mode 0, machine data from the instance row")
            << 0 << true << 5 << QStringLiteral("SRV-LOJA5") << QStringLiteral("D:\\Sync\\")
            << QStringLiteral("10.1.1.9");
        QTest::newRow("mode 0, store without an instance row")
            << 0 << false << 0 << QString() << QString() << QString();
        QTest::newRow("mode 1, this copy's identity") << 1 << true << 5 << QStringLiteral("CAIXA-A")
                                                      << QStringLiteral("C:\\Varno\\") << QStringLiteral("10.0.0.5");
        QTest::newRow("mode 1 without an instance row") << 1 << false << 5 << QStringLiteral("CAIXA-A")
                                                        << QStringLiteral("C:\\Varno\\") << QStringLiteral("10.0.0.5");
    }
    void registraLogOnline() {
        QFETCH(int, modo);
        QFETCH(bool, comInstancia);
        QFETCH(int, lojaGravada);
        QFETCH(QString, maquina);
        QFETCH(QString, path);
        QFETCH(QString, ip);
        run(QStringLiteral("DELETE FROM TAB_LOG_ONLINE"));
        run(QStringLiteral("DELETE FROM TAB_INSTANCIA_ONLINE"));
        // Only this row has NUM_TIPO_FRENTE 6. The row of kind 2 below is inserted in every case,
        // so "without an instance row" still means that store 5 has a row, just one that must not
        // be picked.
        if (comInstancia)
            run(QStringLiteral("INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, DES_MAQUINA, HRA_ULT_VERIFICACAO, "
                               "DTA_CADASTRO, DES_PATH_APLICACAO, NUM_IP, DES_USUARIO_SO, NUM_TIPO_FRENTE) VALUES (5, "
                               "'SRV-LOJA5', CURRENT_TIMESTAMP, CURRENT_DATE, 'D:\\Sync\\', '10.1.1.9', 'srv', 6)"));
        // A row of another integration kind is never the store's instance row.
        run(QStringLiteral("INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, DES_MAQUINA, NUM_IP, DES_USUARIO_SO, "
                           "NUM_TIPO_FRENTE) VALUES (5, 'OUTRO-TIPO', '10.9.9.9', 'x', 2)"));
        // Cleared after the setup and just before the call, so the later checks see only what this
        // one call caused.
        m_refreshes = 0;
        m_view.erros.clear();

        // After the store and the mode, 4 is stored as NUM_TIPO_LOG and 3 as NUM_PDV, as the
        // checks on columns 6 and 7 below show.
        QVERIFY(m_ctx->log.registraLogOnline(5, modo, 4, 3, QStringLiteral("Reprocessamento"),
                                             QStringLiteral("Reprocessamento do dia 08/03/2026"), QDate(2026, 3, 8)));

        QSqlQuery q = erp().newQuery();
        QVERIFY(q.exec(QStringLiteral("SELECT COD_LOJA, DES_USUARIO, DES_MAQUINA, DES_PATH_APLICACAO, NUM_IP, "
                                      "DES_LOG, NUM_TIPO_LOG, NUM_PDV, DTA_MR, DTA_LOG FROM TAB_LOG_ONLINE")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), lojaGravada);
        QCOMPARE(q.value(1).toString(), QStringLiteral("Reprocessamento"));
        QCOMPARE(q.value(2).toString(), maquina);
        QCOMPARE(q.value(3).toString(), path);
        QCOMPARE(q.value(4).toString(), ip);
        QCOMPARE(q.value(5).toString(), QStringLiteral("Reprocessamento do dia 08/03/2026"));
        QCOMPARE(q.value(6).toInt(), 4);
        QCOMPARE(q.value(7).toInt(), 3);
        QCOMPARE(q.value(8).toDate(), QDate(2026, 3, 8));
        // DTA_LOG is set during the call and cannot be known exactly, so up to a minute of
        // difference in either direction from this machine's clock is accepted.
        QVERIFY(qAbs(q.value(9).toDateTime().secsTo(QDateTime::currentDateTime())) < 60);
        // Exactly one row: the table was emptied above and a second next() must find nothing.
        QVERIFY(!q.next());
        QCOMPARE(m_refreshes, 1);
        QVERIFY(m_view.erros.isEmpty());
        QVERIFY(!erp().inTransaction());
    }

    // A refused insert shows the database's reason, leaves no row and no open transaction, and does not
    // reload the grid; the next event goes through.
    void registraLogOnlineFailure() {
        run(QStringLiteral("DELETE FROM TAB_LOG_ONLINE"));
        m_refreshes = 0;
        m_view.erros.clear();
        // Sixty characters against a column of 50 make the database itself refuse the insert, so
        // the error path runs on a real driver message.
        const QString longUser(60, QLatin1Char('u')); // DES_USUARIO holds 50
        QVERIFY(!m_ctx->log.registraLogOnline(1, 1, 0, 0, longUser, QStringLiteral("Fechamento"), kDia));
        QCOMPARE(m_view.erros.size(), 1);
        QVERIFY2(m_view.erros.at(0).contains(QStringLiteral("truncation"), Qt::CaseInsensitive),
                 qPrintable(m_view.erros.at(0)));
        QCOMPARE(m_refreshes, 0);
        // A transaction left open here would carry over into the following tests, as they use the
        // same connection.
        QVERIFY(!erp().inTransaction());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE")), 0);

        QVERIFY(m_ctx->log.registraLogOnline(1, 1, 0, 0, QStringLiteral("Varno"), QStringLiteral("Fechamento"), kDia));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE")), 1);
    }

    // ---------------------------------------------------------------- the log grid

    void filters_data() {
        QTest::addColumn<QDate>("data");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("expected");
        const QString cupom = QStringLiteral("NUM_CUPOM_FISCAL");
        const QString dataCupom = QStringLiteral("DTA_CUPOM");
        // The six rows of kDia from 12:00 back to 8:00. It is also the expected result wherever a
        // filter text has to be ignored.
        const QStringList diaTodo{"e2", "o4", "o3", "e1", "o2", "o1"};

        QTest::newRow("the whole day, newest first") << kDia << 0 << cupom << QString() << diaTodo;
        QTest::newRow("the day before ends at midnight") << kVespera << 0 << cupom << QString() << QStringList{"o5"};
        QTest::newRow("a day without rows") << QDate(2026, 1, 1) << 0 << cupom << QString() << QStringList();
        // Both events match type 1 although their NUM_TIPO_LOG values are 0 and 4: that column
        // does not take part in the type filter.
        QTest::newRow("Aviso Varno: events count as warnings")
            << kDia << 1 << cupom << QString() << QStringList{"e2", "e1", "o1"};
        QTest::newRow("Erro Varno") << kDia << 2 << cupom << QString() << QStringList{"o2"};
        QTest::newRow("Aviso Frente") << kDia << 3 << cupom << QString() << QStringList{"o4"};
        QTest::newRow("Erro Frente") << kDia << 4 << cupom << QString() << QStringList{"o3"};
        // 1234 and 123 contain the text, 5678 and 999 do not, and events have coupon 0. Adding
        // type 1 in the next case drops o3, which is type 4.
        QTest::newRow("coupon contains 123") << kDia << 0 << cupom << "123" << QStringList{"o3", "o1"};
        QTest::newRow("coupon and type together") << kDia << 1 << cupom << "123" << QStringList{"o1"};
        QTest::newRow("store") << kDia << 0 << "COD_LOJA"
                               << "2" << QStringList{"o4", "o3"};
        QTest::newRow("PDV") << kDia << 0 << "NUM_PDV"
                             << "3" << QStringList{"o2"};
        // The typed text is upper case and the stored titles are mixed. "ProcessaItens" matches,
        // and so does "Reprocessamento", because the text may stand anywhere in the title.
        QTest::newRow("title, upper-cased column") << kDia << 0 << "DES_TITULO"
                                                   << "PROCESSA" << QStringList{"e2", "o2"};
        // This title is not stored in e1's row; the query supplies it. The search therefore has to
        // work on the built column, accented letters included.
        QTest::newRow("event title") << kDia << 0 << "DES_TITULO"
                                     << "VALIDAÇÕES" << QStringList{"e1"};
        QTest::newRow("event text") << kDia << 0 << "DES_EXCECAO"
                                    << "VARNO" << QStringList{"e1"};
        QTest::newRow("machine inside the built text") << kDia << 0 << "DES_TEXTO"
                                                       << "MAQUINA: CAIXA01" << QStringList{"e1"};
        // o1, o4 and e2 also happened on kDia but carry the dates 09/03, 11/03 and 08/03, so they
        // drop out.
        QTest::newRow("coupon date, complete")
            << kDia << 0 << dataCupom << "10/03/2026" << QStringList{"o3", "e1", "o2"};
        QTest::newRow("coupon date, one-digit day and month")
            << kDia << 0 << dataCupom << "9/3/2026" << QStringList{"o1"};
        QTest::newRow("event reference date") << kDia << 0 << dataCupom << "08/03/2026" << QStringList{"e2"};
        // An incomplete or impossible date switches the date filter off instead of giving an error
        // or an empty grid. The operator keeps seeing the whole day while typing over the mask.
        QTest::newRow("coupon date, half typed") << kDia << 0 << dataCupom << "10/03/    " << diaTodo;
        QTest::newRow("coupon date, only the mask") << kDia << 0 << dataCupom << "  /  /    " << diaTodo;
        QTest::newRow("coupon date, impossible") << kDia << 0 << dataCupom << "31/02/2026" << diaTodo;
        // Taken as plain search text, this is contained in no coupon number, so the grid is empty.
        // Were it read as SQL, the condition would be true for each row.
        QTest::newRow("quote and SQL in a number column") << kDia << 0 << cupom << "' OR 1=1 --" << QStringList();
        QTest::newRow("quote and SQL in a text column") << kDia << 0 << "DES_TITULO"
                                                        << "' OR 1=1 --" << QStringList();
        QTest::newRow("closing the statement") << kDia << 0 << "DES_TEXTO"
                                               << "'); DELETE FROM TAB_LOG_ONLINE; --" << QStringList();
        // Text far longer than the column it is compared with must simply match nothing. An error
        // would show up as "<erro>" and not as an empty list.
        QTest::newRow("text longer than a number")
            << kDia << 0 << cupom << QString(300, QLatin1Char('9')) << QStringList();
        QTest::newRow("text longer than a title")
            << kDia << 0 << "DES_TITULO" << QString(600, QLatin1Char('X')) << QStringList();
    }
    void filters() {
        QFETCH(QDate, data);
        QFETCH(int, tipo);
        QFETCH(QString, coluna);
        QFETCH(QString, texto);
        QFETCH(QStringList, expected);
        // Reseeded for each data row, so the totals checked at the end speak for this filter text
        // alone.
        seed();
        LogFilter filtro;
        filtro.data = data;
        filtro.tipo = tipo;
        filtro.coluna = coluna;
        filtro.texto = texto;
        QCOMPARE(query(filtro), expected);
        // Whatever was typed, both tables are as they were.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE")), 3);
        QCOMPARE(m_rig.contaOcorrencias(), 5);
    }

    // What the grid shows for an event and for an occurrence.
    void rowContents() {
        // With only the date set, the rows come back as e2, o4, o3, e1, o2, o1; the indexes used
        // below rely on that order. The size check returns on a mismatch, so at(0) to at(5) stay
        // in range.
        seed();
        LogFilter filtro;
        filtro.data = kDia;
        QList<LogRow> rows;
        QCOMPARE(query(filtro, &rows).size(), 6);

        const LogRow& e2 = rows.at(0);
        QCOMPARE(e2.codLoja, 1);
        QCOMPARE(e2.dtaOcorrencia, QDateTime(kDia, QTime(12, 0)));
        // For an event the coupon date column carries DTA_MR, the reference date, here two days
        // before the event itself.
        QCOMPARE(e2.dtaCupom, kDia.addDays(-2));
        QCOMPARE(e2.numCupomFiscal, 0);
        QCOMPARE(e2.desTitulo, QStringLiteral("Reprocessamento"));
        // Events have no DES_TEXTO of their own: user, machine, path and IP are joined into one
        // text. The spacing is part of the comparison, including the lack of a space after "IP:".
        QCOMPARE(e2.desTexto, QStringLiteral("Usuário: Reprocessamento | Maquina: CAIXA02 | "
                                             "Path Aplicação: C:\\Varno\\ | IP:10.0.0.1"));
        QCOMPARE(e2.desSql, QString());
        // The event was stored with NUM_TIPO_LOG 4 and is shown as type 1, a warning.
        QCOMPARE(e2.numTipo, 1);
        QCOMPARE(e2.desTipoOcorrencia, QStringLiteral("Aviso - Varno"));

        // Row 3 is e1, whose user is "-" and whose type is 0, so this title cannot have come from
        // the stored texts.
        QCOMPARE(rows.at(3).desTitulo, QStringLiteral("Validações e Controle"));

        const QStringList tipos{rows.at(1).desTipoOcorrencia, rows.at(2).desTipoOcorrencia,
                                rows.at(4).desTipoOcorrencia, rows.at(5).desTipoOcorrencia};
        QCOMPARE(tipos,
                 QStringList({"Aviso - Frente de caixa", "Erro - Frente de caixa", "Erro - Varno", "Aviso - Varno"}));
        const LogRow& o2 = rows.at(4);
        QCOMPARE(o2.codLoja, 1);
        QCOMPARE(o2.dtaCupom, kDia);
        QCOMPARE(o2.numPdv, 3);
        QCOMPARE(o2.numCupomFiscal, 5678);
        QCOMPARE(o2.desTitulo, QStringLiteral("ProcessaItens"));
        QCOMPARE(o2.desTexto, QStringLiteral("Erro na procedure ProcessaItens"));
        QCOMPARE(o2.desSql, QStringLiteral("Ultimo ponto depuração: x - "));
        QCOMPARE(o2.numTipo, 2);

        // The maintenance title of the next day's event.
        filtro.data = kDia.addDays(1);
        // query() replaces the contents of rows, so the references e2 and o2 taken above must not
        // be used from here on.
        QCOMPARE(query(filtro, &rows), QStringList{"e3"});
        QCOMPARE(rows.at(0).desTitulo, QStringLiteral("Manutenção"));
    }

    // The operator's text never becomes part of the statement; the filter column comes from the grid's
    // fields only.
    void statementKeepsTextOut_data() {
        // Only Oracle truncates the timestamp with TRUNC; the other three cast it to DATE. No
        // connection is involved, as montaSql only builds text.
        QTest::addColumn<int>("BD");
        QTest::addColumn<QString>("dateLine");
        QTest::newRow("Firebird") << 0 << QStringLiteral("WHERE CAST(DTA_OCORRENCIA AS DATE) = :DTA_OCORRENCIA");
        QTest::newRow("InterBase") << 1 << QStringLiteral("WHERE CAST(DTA_OCORRENCIA AS DATE) = :DTA_OCORRENCIA");
        QTest::newRow("SQL Server") << 2 << QStringLiteral("WHERE CAST(DTA_OCORRENCIA AS DATE) = :DTA_OCORRENCIA");
        QTest::newRow("Oracle") << 3 << QStringLiteral("WHERE TRUNC(DTA_OCORRENCIA) = :DTA_OCORRENCIA");
    }
    void statementKeepsTextOut() {
        QFETCH(int, BD);
        QFETCH(QString, dateLine);
        LogFilter filtro;
        filtro.data = kDia;
        filtro.tipo = 2;
        filtro.coluna = QStringLiteral("DES_TITULO");
        filtro.texto = QStringLiteral("X' OR 'A'='A");
        QVariantList valores;
        const QString sql = LogQuery::montaSql(BD, filtro, &valores);
        // The conditions are compared as whole lines, so montaSql has to keep each of them on a
        // line of its own, with no extra spaces.
        const QStringList lines = sql.split(QLatin1Char('\n'));
        QVERIFY(lines.contains(dateLine));
        QVERIFY(lines.contains(QStringLiteral("AND NUM_TIPO = :NUM_TIPO")));
        QVERIFY(lines.contains(QStringLiteral("AND UPPER(DES_TITULO) LIKE CAST(:FILTRO AS VARCHAR(4000))")));
        QCOMPARE(lines.last(), QStringLiteral("ORDER BY DTA_OCORRENCIA DESC"));
        QVERIFY(!sql.contains(QStringLiteral("OR 'A'")));
        // The values are listed in the order date, type, text. The operator's text is wrapped in %
        // signs for the LIKE and is otherwise unchanged, quotes included; it is already upper
        // case, so this case does not show any folding.
        QCOMPARE(valores, QVariantList({kDia, 2, QStringLiteral("%X' OR 'A'='A%")}));
        // The built texts are joined with || except for SQL Server, BD 2, where that operator must
        // not appear.
        QCOMPARE(sql.contains(QStringLiteral(" || ")), BD != 2);

        // A column name cannot be bound as a value, so an unknown one must yield an empty
        // statement. filtro.texto is still set here, which matters because the column is ignored
        // when there is no text.
        filtro.coluna = QStringLiteral("DES_TITULO) OR (1=1");
        QVERIFY(LogQuery::montaSql(BD, filtro, &valores).isEmpty());
    }

    void unknownColumnIsAnError() {
        seed();
        LogFilter filtro;
        filtro.data = kDia;
        filtro.coluna = QStringLiteral("DES_LOG; DELETE FROM TAB_LOG_ONLINE");
        filtro.texto = QStringLiteral("X");
        QList<LogRow> rows;
        // Starts with one row in the list, so that the isEmpty() check proves the failed call
        // cleared it and no stale rows can remain in the grid.
        rows << LogRow();
        QString erro;
        QVERIFY(!LogQuery::pesquisaLogOnline(erp(), 0, filtro, &rows, &erro));
        QCOMPARE(erro, QStringLiteral("Coluna de filtro desconhecida: DES_LOG; DELETE FROM TAB_LOG_ONLINE"));
        QVERIFY(rows.isEmpty());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE")), 3);
        // Without a text the column does not matter.
        filtro.texto.clear();
        // The same unknown column is still set. With no text there is no condition to build from
        // it, and the six rows of kDia come back.
        QVERIFY(LogQuery::pesquisaLogOnline(erp(), 0, filtro, &rows, &erro));
        QCOMPARE(rows.size(), 6);
    }
};

// Generates main() with a QCoreApplication, so no display is needed. The .moc include below must
// stay, because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOccurrenceLog)
#include "TestOccurrenceLog.moc"
