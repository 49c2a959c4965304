// A day that begins at 01:00: where daylight saving starts at midnight (America/Sao_Paulo on 04/11/2018)
// the local clock has no 00:00 to 00:59 that day. The point of sale's times are plain readings of the till's
// clock, so the integrator must post such a day exactly as it does under UTC: the same sales of the generator's
// complete profile, posted by the real programs once under each zone, leave the same ERP.

#include "SyncRig.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <ctime>

namespace {

const QString kDay = QStringLiteral("04/11/2018");

// The zone of this process and of the programs it starts from now on.
void useTimeZone(const char* zone) {
    qputenv("TZ", zone);
    tzset();
}

} // namespace

class TestDaylightSaving : public QObject {
    Q_OBJECT

    // One run: the generated day posted by the integrator under one zone.
    struct Run {
        SyncRig rig;
        QStringList erp;     // the ERP's rows per table, store, day and PDV (counts, sums and clock readings)
        QStringList pending; // the point of sale's rows left unread
        QStringList titles;  // the occurrences recorded, by store, PDV, coupon and title
        QStringList texts;   // every occurrence's text
        qint64 nightCoupons = 0, nightCouponsRead = 0;
        int exitCode = -1; // the integrator's: 4 when only the profile's waiting rows and its sale by an
                           // unregistered operator (which fails on every run) are left
        QString output;
    };
    Run m_utc, m_saoPaulo;

    static QStringList lines(QSqlDatabase& db, const QStringList& statements) {
        QStringList out;
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            if (!q.exec(sql))
                qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            while (q.next()) {
                QStringList cols;
                for (int i = 0; i < q.record().count(); ++i)
                    cols << q.value(i).toString();
                out << cols.join(QLatin1Char(' '));
            }
        }
        out.sort();
        return out;
    }

    // Generates the day, posts it under the zone and reads what both sides hold.
    static void post(Run& run, const char* zone) {
        QString error;
        QVERIFY2(run.rig.novaFrente(&error), qPrintable(error));
        QVERIFY2(run.rig.preparaErp(&error), qPrintable(error));
        QVERIFY2(run.rig.geraVendas({"--profile", "complete", "--seed", "5", "--stores", "1", "--pdvs", "2",
                                     "--coupons", "12", "--date", kDay},
                                    &error),
                 qPrintable(error));
        QVERIFY2(TestSupport::startDayForGood(run.rig.erpFile, &error), qPrintable(error));

        useTimeZone(zone);
        run.exitCode = run.rig.integra(&run.output);
        useTimeZone("UTC");

        // Dates and times as text made by the databases, so that no zone of this process touches them.
        const QString name =
            QStringLiteral("dst_erp_") + QString::fromLatin1(zone).replace(QLatin1Char('/'), QLatin1Char('_'));
        {
            QSqlDatabase db = TestSupport::openFirebird(name, run.rig.erpFile, false, &error);
            QVERIFY2(db.isOpen(), qPrintable(error));
            const QString seconds = QStringLiteral("SUM(EXTRACT(HOUR FROM %1) * 3600 + EXTRACT(MINUTE FROM %1) * 60 + "
                                                   "CAST(EXTRACT(SECOND FROM %1) AS INTEGER))");
            run.erp = lines(
                db,
                {QStringLiteral("SELECT 'TAB_PRODUTO_PDV', COD_LOJA, CAST(DTA_SAIDA AS VARCHAR(10)), NUM_PDV, "
                                "COUNT(*), SUM(VAL_TOTAL_PRODUTO), %1, LIST(DISTINCT DES_HORA) FROM "
                                "TAB_PRODUTO_PDV GROUP BY 2, 3, 4")
                     .arg(seconds.arg(QStringLiteral("TIM_HORA"))),
                 QStringLiteral("SELECT 'TAB_CUPOM_FINALIZADORA', COD_LOJA, CAST(DTA_VENDA AS VARCHAR(10)), "
                                "NUM_PDV, COUNT(*), SUM(VAL_RECEBIDO), SUM(VAL_LIQUIDO), %1 FROM "
                                "TAB_CUPOM_FINALIZADORA GROUP BY 2, 3, 4")
                     .arg(seconds.arg(QStringLiteral("HORA_MOV"))),
                 QStringLiteral("SELECT 'TAB_CUPOM_PDV', COD_LOJA, CAST(DTA_VENDA AS VARCHAR(10)), NUM_PDV, "
                                "COUNT(*), SUM(VAL_LIQUIDO), SUM(IIF(FLG_FINANCEIRO = 'S', 1, 0)) FROM "
                                "TAB_CUPOM_PDV GROUP BY 2, 3, 4"),
                 QStringLiteral("SELECT 'TAB_FLUXO', COD_LOJA, CAST(DTA_ENTRADA AS VARCHAR(10)), "
                                "CAST(DTA_VENCIMENTO AS VARCHAR(10)), COD_ENTIDADE, COUNT(*), SUM(VAL_PARCELA), "
                                "SUM(NUM_PARCELA), %1 FROM TAB_FLUXO GROUP BY 2, 3, 4, 5")
                     .arg(seconds.arg(QStringLiteral("HRA_MOV"))),
                 QStringLiteral("SELECT 'TAB_CAIXA_MOV_TEMP', COD_LOJA, CAST(DTA_MOV AS VARCHAR(10)), COD_CAIXA, "
                                "COD_TIPO, COUNT(*), SUM(VALOR_MOV), %1 FROM TAB_CAIXA_MOV_TEMP GROUP BY 2, 3, 4, 5")
                     .arg(seconds.arg(QStringLiteral("HRA_MOV"))),
                 QStringLiteral("SELECT 'TAB_TESOURARIA_STATUS', COD_LOJA, CAST(DTA_MOV AS VARCHAR(10)), NUM_PDV, "
                                "SUM(TIPO_STATUS) FROM TAB_TESOURARIA_STATUS GROUP BY 2, 3, 4"),
                 QStringLiteral("SELECT 'TAB_SEQ_CUPOM', COD_LOJA, CAST(DTA_SEQ AS VARCHAR(10)), NUM_PDV, "
                                "COUNT(*), SUM(NUM_SEQ), SUM(IIF(FLG_CANCELADO = 'S', 1, 0)) FROM TAB_SEQ_CUPOM "
                                "GROUP BY 2, 3, 4"),
                 QStringLiteral("SELECT 'TAB_CUPOM_CANCELADO', COD_LOJA, CAST(DTA_SEQ AS VARCHAR(10)), NUM_PDV, "
                                "COUNT(*), SUM(NUM_SEQ) FROM TAB_CUPOM_CANCELADO GROUP BY 2, 3, 4"),
                 QStringLiteral("SELECT 'TAB_MR', COD_LOJA, CAST(DTA_LANCAMENTO AS VARCHAR(10)), NUM_PDV, "
                                "COUNT(*), SUM(VAL_VENDA_BRUTA) FROM TAB_MR GROUP BY 2, 3, 4"),
                 QStringLiteral("SELECT 'TAB_LOG_VENDA', COD_LOJA, CAST(DTA_VENDA AS VARCHAR(24)) FROM "
                                "TAB_LOG_VENDA"),
                 QStringLiteral("SELECT 'TAB_CLIENTE', COUNT(*), SUM(IIF(DES_CLIENTE = 'CADASTRO AUTOMATICO', "
                                "1, 0)) FROM TAB_CLIENTE")});
            // An occurrence of a row without a date of its own (the undated coupon) takes today's.
            run.titles =
                lines(db, {QStringLiteral("SELECT DISTINCT COD_LOJA, NUM_PDV, NUM_CUPOM_FISCAL, "
                                          "IIF(DTA_CUPOM = DATE '2018-11-04', 'no dia', 'noutro'), DES_TITULO FROM "
                                          "TAB_OCORRENCIA_ONLINE")});
            run.texts = lines(db, {QStringLiteral("SELECT DES_TITULO || ' | ' || COALESCE(DES_TEXTO, '') || "
                                                  "' | ' || COALESCE(DES_EXCECAO, '') FROM TAB_OCORRENCIA_ONLINE")});
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        {
            QSqlDatabase db = TestSupport::openMariaDb(name, run.rig.posDb, &error);
            QVERIFY2(db.isOpen(), qPrintable(error));
            run.pending = lines(
                db,
                {QStringLiteral("SELECT 'cupom', NUMERO_LOJA, PDV, CUPOM FROM cupom WHERE COALESCE(LV, 0) <> 1"),
                 QStringLiteral("SELECT 'cupom_nao_fiscal', NUMERO_LOJA, PDV, CUPOM FROM cupom_nao_fiscal WHERE "
                                "COALESCE(LV, 0) <> 1 OR (CUPOM_FECHAMENTO > 0 AND COALESCE(LV_FECHAMENTO, 0) <> 1)"),
                 QStringLiteral("SELECT 'cfe', NUMERO_LOJA, PDV, CUPOM FROM cfe WHERE COALESCE(LV, 0) <> 1"),
                 QStringLiteral(
                     "SELECT 'mapa_resumo', NUMERO_LOJA, NUM_PDV FROM mapa_resumo WHERE COALESCE(LV, 0) <> 1")});
            const QStringList night =
                lines(db, {QStringLiteral("SELECT COUNT(*), COALESCE(SUM(COALESCE(LV, 0) = 1), 0) FROM cupom WHERE "
                                          "DATA >= '2018-11-04 00:00:00' AND DATA < '2018-11-04 01:00:00'")});
            const QStringList counts = night.value(0).split(QLatin1Char(' '));
            run.nightCoupons = counts.value(0).toLongLong();
            run.nightCouponsRead = counts.value(1).toLongLong();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        useTimeZone("UTC");
        post(m_utc, "UTC");
        if (!QTest::currentTestFailed())
            post(m_saoPaulo, "America/Sao_Paulo");
    }

    // The generator puts coupons in the hour the clock skips (sales and a cancellation); under UTC they post
    // as any other.
    void theNightSalesArePostedUnderUtc() {
        QVERIFY2(m_utc.exitCode == 4, qPrintable(m_utc.output));
        QCOMPARE(m_utc.output.count(QStringLiteral("  com falha: ")), 1);
        QVERIFY2(m_utc.output.contains(QStringLiteral("FK_TAB_CAIXA_MOV_TEMP_2")), qPrintable(m_utc.output));
        QVERIFY(m_utc.nightCoupons >= 3);
        QCOMPARE(m_utc.nightCouponsRead, m_utc.nightCoupons);
    }

    // Under the zone whose day begins at 01:00 they are read, and no due date is refused for the day.
    void theNightSalesArePostedWhereTheDayBeginsAtOne() {
        QVERIFY2(m_saoPaulo.exitCode == m_utc.exitCode, qPrintable(m_saoPaulo.output.right(3000)));
        QCOMPARE(m_saoPaulo.nightCoupons, m_utc.nightCoupons);
        QCOMPARE(m_saoPaulo.nightCouponsRead, m_saoPaulo.nightCoupons);
        for (const QString& text : std::as_const(m_saoPaulo.texts))
            QVERIFY2(!text.contains(QStringLiteral("inválida")), qPrintable(text));
    }

    // Table by table the ERP holds the same rows, the same amounts and the same clock readings, the point
    // of sale leaves the same rows waiting (the profile's undated coupon and unregistered PDV) and the same
    // occurrences are recorded.
    void theErpHoldsWhatUtcPosts() {
        QVERIFY(!m_utc.erp.isEmpty());
        QCOMPARE(m_saoPaulo.erp, m_utc.erp);
        QCOMPARE(m_saoPaulo.pending, m_utc.pending);
        QCOMPARE(m_saoPaulo.titles, m_utc.titles);
    }
};

QTEST_GUILESS_MAIN(TestDaylightSaving)
#include "TestDaylightSaving.moc"
