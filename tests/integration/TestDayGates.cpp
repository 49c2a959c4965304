// The ERP calendar's gates against real rows: start of day, closings, start of operation, integration kind.

#include "SyncRig.h"

#include "config/Scrambling.h"
#include "cycle/DayGates.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

// Runs the ERP's date gates against a fresh ERP database per test row. The point of sale is set up
// once, and init rebuilds the ERP, the recording view and the gates, then adds store 1. Each test
// writes one date or setting by SQL, calls the gate and checks its answer, often along with what
// the view or the occurrence table recorded. Unreadable dates are tried too: the start of day and
// the closings then let the sale through, while the start of operation counts it as invalid.
class TestDayGates : public QObject {
    Q_OBJECT

private:
    // Must stay the first member: the references below bind to parts of it, and members are
    // initialised in the order of their declaration.
    SyncRig m_rig;
    RecordingSyncView& m_view = m_rig.view;
    std::unique_ptr<TDMTabGST>& m_gst = m_rig.gst;
    std::unique_ptr<SyncContext>& m_ctx = m_rig.ctx;
    // Built from the raw context pointer, so it is made anew after each novoErp and released
    // before the rig closes.
    std::unique_ptr<DayGates> m_gates;

    void erp(const QString& sql) {
        QSqlQuery q = m_gst->SQLConnGST.newQuery();
        QVERIFY2(q.exec(sql), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
    }

    // The form in which these tests store DTA_ABRE_DIA and DTA_FECH_EST: date and time to the
    // second, then scrambled. DTA_INI_OPER goes through EncryptDate instead and holds a date
    // alone.
    static QString scrambled(const QDateTime& dt) {
        return Scrambling::Encrypt2(dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    }

    int occurrences(const QString& titulo) { return m_rig.ocorrenciasCom(titulo); }

private slots:
    // Recorded errors check both connections, so the point of sale is there too.
    void initTestCase() {
        TestSupport::waitPastDayEnd(); // about today: the date must not change under the test
        QString error;
        QVERIFY2(m_rig.novaFrente(&error), qPrintable(error));
    }

    void init() {
        QString error;
        QVERIFY2(m_rig.novoErp(&error), qPrintable(error));
        // Assigns through the reference, so the rig's own view is emptied. Without this, alerts
        // and iniDia entries of an earlier row would break the exact counts below.
        m_view = RecordingSyncView();
        m_gates = std::make_unique<DayGates>(m_ctx.get());
        // The tests' UPDATE statements have no WHERE clause and rely on this row being there to
        // change.
        erp(QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA) VALUES (1, 'LOJA', "
                           "'11222333000181', 'N')"));
        QVERIFY(Lojas::abreCliLoja(*m_ctx, &error));
    }

    void cleanup() {
        // The gates hold a pointer to the rig's context, so they go first.
        m_gates.reset();
        m_rig.fecha();
    }

    // The limit is the calendar day, not 24 hours: an opening at 23:59 yesterday fails even one
    // minute before midnight, while 00:00 today passes. A later day passes as well.
    void startOfDay_data() {
        QTest::addColumn<QDateTime>("abertura");
        QTest::addColumn<bool>("passa");
        QTest::newRow("yesterday 23:59") << QDateTime(QDate::currentDate().addDays(-1), QTime(23, 59)) << false;
        QTest::newRow("today 00:00") << QDateTime(QDate::currentDate(), QTime(0, 0)) << true;
        QTest::newRow("tomorrow") << QDateTime(QDate::currentDate().addDays(1), QTime(6, 0)) << true;
    }
    void startOfDay() {
        QFETCH(QDateTime, abertura);
        QFETCH(bool, passa);
        erp(QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = '%1'").arg(scrambled(abertura)));
        QCOMPARE(m_gates->ValidaIniciodeDia(), passa);
        // The view is told exactly once per check, also when the gate passes, and gets the
        // opposite of the result: true means the day still has to be started.
        QCOMPARE(m_view.iniDia, QList<bool>({!passa}));
        QCOMPARE(m_gates->dtaAbreDia(), abertura);
        QVERIFY(m_gates->textoIniDia().contains(abertura.toString(QStringLiteral("dd/MM/yyyy"))));
    }

    // A text that cannot be unscrambled must not stop the integration: the gate answers true and
    // leaves one occurrence under its own name.
    void unreadableStartOfDayIsRecordedAndPasses() {
        erp(QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = 'lixo'"));
        QVERIFY(m_gates->ValidaIniciodeDia());
        QCOMPARE(occurrences(QStringLiteral("ValidaIniciodeDia")), 1);
    }

    void stockClosing_data() {
        QTest::addColumn<QDateTime>("venda");
        QTest::addColumn<bool>("bloqueia");
        QTest::newRow("sale on the closing day") << QDateTime(QDate(2026, 3, 10), QTime(9, 0)) << false;
        QTest::newRow("sale the day before") << QDateTime(QDate(2026, 3, 9), QTime(18, 0)) << true;
    }
    // Kind 0 reads the stock closing. With a closing of 10/03/2026, a sale at 09:00 that day is
    // free and one of 09/03 at 18:00 is blocked, so the closing day itself stays open. Only a
    // block raises an alert.
    void stockClosing() {
        QFETCH(QDateTime, venda);
        QFETCH(bool, bloqueia);
        erp(QStringLiteral("UPDATE TAB_LOJA SET DTA_FECH_EST = '%1'")
                .arg(scrambled(QDateTime(QDate(2026, 3, 10), QTime(0, 0)))));
        QCOMPARE(m_gates->BloqueiaFech(0, 1, venda), bloqueia);
        QCOMPARE(m_view.alertas.size(), bloqueia ? 1 : 0);
        if (bloqueia)
            QVERIFY(m_view.alertas.first().startsWith(QStringLiteral("Data Fechamento Estoque: 10/03/2026")));
    }

    // Kind 2 reads DTA_FECH_FIN and kind 1 DTA_FECH_FIS. Both texts are stored unscrambled. The
    // second sale is dated one day before the plain date in the column, so it would be blocked if
    // that text were taken as a closing.
    void closingNeverBlocksWhenUnreadable() {
        erp(QStringLiteral("UPDATE TAB_LOJA SET DTA_FECH_FIN = 'x'"));
        QVERIFY(!m_gates->BloqueiaFech(2, 1, QDateTime(QDate(2000, 1, 1), QTime(0, 0))));
        erp(QStringLiteral("UPDATE TAB_LOJA SET DTA_FECH_FIS = '30/12/1899'"));
        QVERIFY(!m_gates->BloqueiaFech(1, 1, QDateTime(QDate(1899, 12, 29), QTime(0, 0))));
    }

    void monthlyFinancialClosing_data() {
        QTest::addColumn<QDate>("cupom");
        QTest::addColumn<bool>("bloqueia");
        QTest::newRow("coupon of 15/03") << QDate(2026, 3, 15) << true;
        QTest::newRow("coupon of 02/04") << QDate(2026, 4, 2) << false;
    }
    void monthlyFinancialClosing() {
        QFETCH(QDate, cupom);
        QFETCH(bool, bloqueia);
        erp(QStringLiteral(
            "INSERT INTO TAB_FECHAMENTO (COD_LOJA, TIPO_FECHA, DTA_FECHAMENTO) VALUES (1, 2, '2026-03-31')"));
        // The gate is given the last day of the coupon's month: 15/03 becomes 31/03, which equals
        // the closing and is blocked, and 02/04 becomes 30/04, which is free. Unlike the daily
        // closing, the closing date itself is blocked here.
        const QDate fimDoMes(cupom.year(), cupom.month(), cupom.daysInMonth());
        QCOMPARE(m_gates->BloqueiaFechMensal(2, 1, fimDoMes), bloqueia);
    }

    // True means the sale is refused. With a start on 01/06/2026, 31/05 gives true and 01/06 gives
    // false; a store that does not exist refuses nothing.
    void startOfOperation() {
        QString texto;
        QVERIFY(Scrambling::EncryptDate(QStringLiteral("01/06/2026"), &texto));
        erp(QStringLiteral("UPDATE TAB_LOJA SET DTA_INI_OPER = '%1'").arg(texto));
        QVERIFY(m_gates->ValidaDtaIniOper(1, QDate(2026, 5, 31)));
        QVERIFY(!m_gates->ValidaDtaIniOper(1, QDate(2026, 6, 1)));
        QVERIFY(!m_gates->ValidaDtaIniOper(2, QDate(2026, 6, 1))); // no such store
        // A character outside the scrambled alphabet is an error: recorded, and the sale counts as invalid.
        erp(QStringLiteral("UPDATE TAB_LOJA SET DTA_INI_OPER = '01/06/2026'"));
        QVERIFY(m_gates->ValidaDtaIniOper(1, QDate(2026, 6, 1)));
        QCOMPARE(occurrences(QStringLiteral("Valida Data Ini Operação")), 1);
        const QList<SyncRig::Ocorrencia> oc = m_rig.ocorrencias();
        const auto o = std::find_if(oc.cbegin(), oc.cend(), [](const SyncRig::Ocorrencia& o) {
            return o.titulo == QStringLiteral("Valida Data Ini Operação");
        });
        QVERIFY(o != oc.cend());
        // This occurrence belongs to no sale, so store, PDV and coupon are all expected to be
        // zero; the sum checks them together.
        QCOMPARE(o->loja + o->pdv + o->cupom, qint64(0));
    }

    // The gate corrects the stored setting: a row holding 1 must hold 2 afterwards. The value is
    // read back with a query of its own, so the table is checked and not a copy in memory.
    void integrationKind() {
        erp(QStringLiteral("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA, TIPO_INTEGRA_FRENTE) VALUES (1, 1)"));
        m_gates->VerificaRegraIntegraFrente(1);
        QSqlQuery q = m_gst->SQLConnGST.newQuery();
        QVERIFY(q.exec(QStringLiteral("SELECT TIPO_INTEGRA_FRENTE FROM TAB_PARAMETRO_LOJA WHERE COD_LOJA = 1")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
    }

    // Without an inventory the answer is diaZero, not an invalid date. The second call must see
    // the row just inserted, so the first answer may not be kept.
    void inventoryDate() {
        QCOMPARE(m_gates->DataUltimaInventario(1), DayGates::diaZero());
        erp(QStringLiteral("INSERT INTO TAB_INVENTARIO (COD_LOJA, DTA_INVENTARIO) VALUES (1, '2026-02-01')"));
        QCOMPARE(m_gates->DataUltimaInventario(1).date(), QDate(2026, 2, 1));
    }
};

QTEST_GUILESS_MAIN(TestDayGates)
#include "TestDayGates.moc"
