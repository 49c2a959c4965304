// The schedule of the analysis program worked off by the program itself: a coupon entered in
// TAB_FRENTE_REPROC is undone and closed at the end of a headless run and posted again, once, by the next one
// (with --until-idle, in the same process: the backlog is not drained while a re-post left coupons pending).

#include "SyncRig.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

class TestReprocessamentoAgendado : public QObject {
    Q_OBJECT

private:
    SyncRig m_rig; // the databases and KORVA.XML; the programs open their own connections
    QString& m_erpFile = m_rig.erpFile;
    const QDate m_dia = TestSupport::salesDay(); // the generated sales' day

    // The program opens the ERP file embedded, which holds it for the whole process: every look here
    // opens and closes its own connection between the program's runs.
    QStringList erp(const QString& sql, const QVariantList& valores = {}) {
        // One string per row, its fields joined by '|', as in "S|Cupom reprocessado com sucesso";
        // NULL reads as an empty field.
        QStringList linhas;
        {
            QString error;
            QSqlDatabase db = TestSupport::openFirebird(QStringLiteral("agendado_erp"), m_erpFile, false, &error);
            if (!db.isOpen())
                qFatal("%s", qPrintable(error));
            {
                // The inner block destroys the query before the connection closes, and the outer
                // one destroys the handle before removeDatabase(), which needs the name to be out
                // of use.
                QSqlQuery q(db);
                q.prepare(sql);
                for (const QVariant& v : valores)
                    q.addBindValue(v);
                // Ends the whole test program: QVERIFY cannot be used in a function that returns a
                // value.
                if (!q.exec())
                    qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
                const int colunas = q.record().count();
                // An INSERT has no rows to fetch, so it returns an empty list.
                while (q.isSelect() && q.next()) {
                    QStringList campos;
                    for (int i = 0; i < colunas; ++i)
                        campos << q.value(i).toString();
                    linhas << campos.join(QLatin1Char('|'));
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("agendado_erp"));
        return linhas;
    }

    // Gives the first column of the first row as a number. NULL reads as 0, but a query without
    // any row is fatal, so callers ask for aggregates or for a row that must exist.
    qint64 pos(const QString& sql, const QVariantList& valores = {}) {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("agendado_pos")));
        q.prepare(sql);
        for (const QVariant& v : valores)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return q.value(0).toLongLong();
    }

    int integra(QString* saida) { return m_rig.integra(saida); }

    bool posExec(const QString& sql, const QVariantList& valores = {}) {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("agendado_pos")));
        q.prepare(sql);
        for (const QVariant& v : valores)
            q.addBindValue(v);
        if (q.exec())
            return true;
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }

    // A sale of the day that nothing cancels, other than those given.
    qint64 vendaNaoCancelada(const QList<qint64>& fora = {}) {
        QString exceto;
        for (qint64 c : fora)
            exceto += QStringLiteral(" AND c.CUPOM <> %1").arg(c);
        return pos(QStringLiteral("SELECT MAX(c.CUPOM) FROM cupom c WHERE c.TIPO_OPERACAO = 'VENDA' AND EXISTS (SELECT "
                                  "1 FROM financeiro f WHERE f.CUPOM = c.CUPOM AND f.PDV = c.PDV) AND NOT EXISTS "
                                  "(SELECT 1 FROM cupom x WHERE x.CUPOM_CANCELADO = c.CUPOM AND x.PDV = c.PDV AND "
                                  "x.NUMERO_LOJA = c.NUMERO_LOJA)") +
                   exceto);
    }

    // What the ERP holds as the day's money: live items, payment rows, receivables, treasury, and the
    // register's cancelled coupons.
    QStringList totaisDoDia() {
        return erp(QStringLiteral("SELECT (SELECT COALESCE(SUM(VAL_TOTAL_PRODUTO), 0) FROM TAB_PRODUTO_PDV WHERE "
                                  "FLG_CUPOM_CANCELADO = 'N'), (SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA), (SELECT "
                                  "COALESCE(SUM(VAL_PARCELA), 0) FROM TAB_FLUXO), (SELECT COALESCE(SUM(VALOR_MOV), 0) "
                                  "FROM TAB_CAIXA_MOV_TEMP), (SELECT LIST(NUM_SEQ || FLG_CANCELADO) FROM (SELECT "
                                  "NUM_SEQ, FLG_CANCELADO FROM TAB_SEQ_CUPOM ORDER BY NUM_SEQ)) FROM RDB$DATABASE"));
    }

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        QVERIFY2(m_rig.novaFrente(&error), qPrintable(error));
        QVERIFY2(m_rig.preparaErp(&error), qPrintable(error));
        QSqlDatabase db = TestSupport::openMariaDb(QStringLiteral("agendado_pos"), m_rig.posDb, &error);
        QVERIFY2(db.isOpen(), qPrintable(error));
        QString saida;
        QVERIFY2(m_rig.geraVendas({"--seed", "5", "--stores", "1", "--pdvs", "1", "--coupons", "8", "--date",
                                   TestSupport::salesDayText()},
                                  &saida),
                 qPrintable(saida));
        QVERIFY2(TestSupport::startDayForGood(m_erpFile, &saida), qPrintable(saida));
        QVERIFY2(integra(&saida) == 0, qPrintable(saida));
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE COALESCE(LV, 0) = 0")), 0);
    }

    void entradaAgendadaReprocessadaPeloCiclo() {
        const qint64 cupom =
            pos(QStringLiteral("SELECT MIN(c.CUPOM) FROM cupom c WHERE c.TIPO_OPERACAO = 'VENDA' AND "
                               "NOT EXISTS (SELECT 1 FROM cupom x WHERE x.CUPOM_CANCELADO = c.CUPOM AND "
                               "x.PDV = c.PDV AND x.NUMERO_LOJA = c.NUMERO_LOJA)"));
        QVERIFY(cupom > 0);
        const QString chave = QStringLiteral("COD_LOJA = 1 AND NUM_PDV = 1 AND NUM_CUPOM_FISCAL = %1").arg(cupom);
        const QStringList itens = erp(QStringLiteral("SELECT NUM_SEQ_ITEM, COD_PRODUTO, QTD_TOTAL_PRODUTO, "
                                                     "VAL_TOTAL_PRODUTO FROM TAB_PRODUTO_PDV WHERE %1 ORDER BY 1")
                                          .arg(chave));
        const QStringList pagamentos =
            erp(QStringLiteral("SELECT NUM_SEQ_FIN, COD_FINALIZADORA, VAL_LIQUIDO FROM TAB_CUPOM_FINALIZADORA WHERE %1 "
                               "ORDER BY 1")
                    .arg(chave));
        QVERIFY(!itens.isEmpty());
        QVERIFY(!pagamentos.isEmpty());
        erp(QStringLiteral("INSERT INTO TAB_FRENTE_REPROC (NUM_CUPOM, DTA_CUPOM, NUM_PDV, COD_LOJA, TIPO_REPROC, "
                           "DTA_INCLUSAO, FLG_CONCLUIDO) VALUES (?, ?, 1, 1, 1, CURRENT_TIMESTAMP, 'N')"),
            {cupom, m_dia});

        // The entry is worked off at the end of the first run, which found nothing else pending; --until-idle
        // goes on with a second run, which posts the coupon again, once, before the program ends.
        QString saida;
        QVERIFY2(integra(&saida) == 0, qPrintable(saida));
        QCOMPARE(erp(QStringLiteral("SELECT FLG_CONCLUIDO, DES_MOTIVO FROM TAB_FRENTE_REPROC")),
                 QStringList{QStringLiteral("S|Cupom reprocessado com sucesso")});
        QCOMPARE(erp(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 4 AND DES_USUARIO = "
                                    "'Reprocessamento automático'")),
                 QStringList{QStringLiteral("1")});
        QCOMPARE(
            pos(QStringLiteral("SELECT COALESCE(LV, 0) FROM cupom WHERE NUMERO_LOJA = 1 AND PDV = 1 AND CUPOM = ?"),
                {cupom}),
            1);
        QVERIFY2(saida.contains(QStringLiteral("1 reaberto(s) pelo reprocesso agendado")), qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("Ciclo concluído: 1 pendência(s) lida(s), 1 lançado(s)")),
                 qPrintable(saida));
        QCOMPARE(erp(QStringLiteral("SELECT NUM_SEQ_ITEM, COD_PRODUTO, QTD_TOTAL_PRODUTO, VAL_TOTAL_PRODUTO FROM "
                                    "TAB_PRODUTO_PDV WHERE %1 ORDER BY 1")
                         .arg(chave)),
                 itens);
        QCOMPARE(erp(QStringLiteral("SELECT NUM_SEQ_FIN, COD_FINALIZADORA, VAL_LIQUIDO FROM TAB_CUPOM_FINALIZADORA "
                                    "WHERE %1 ORDER BY 1")
                         .arg(chave)),
                 pagamentos);
        QCOMPARE(
            erp(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE COD_LOJA = 1 AND NUM_PDV = 1 AND NUM_SEQ = "
                               "%1")
                    .arg(cupom)),
            QStringList{QStringLiteral("1")});
        QCOMPARE(erp(QStringLiteral("SELECT COUNT(*) FROM TAB_FRENTE_REPROC WHERE FLG_CONCLUIDO = 'N'")),
                 QStringList{QStringLiteral("0")});

        // A later run finds nothing to do.
        QVERIFY2(integra(&saida) == 0, qPrintable(saida));
        QCOMPARE(
            erp(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE COD_LOJA = 1 AND NUM_PDV = 1 AND NUM_SEQ = "
                               "%1")
                    .arg(cupom)),
            QStringList{QStringLiteral("1")});
    }

    // A cancelled sale scheduled again ends cancelled, as it began: posted again alone it would come back
    // as live money. The ERP's day does not move.
    void vendaCanceladaContinuaCancelada_data() {
        QTest::addColumn<int>("tipo");
        QTest::newRow("items only") << 0;
        QTest::newRow("with the financial postings") << 1;
    }

    void vendaCanceladaContinuaCancelada() {
        QFETCH(int, tipo);
        QString saida;
        qint64 venda = pos(QStringLiteral("SELECT COALESCE(MAX(CUPOM_CANCELADO), 0) FROM cupom WHERE TIPO_OPERACAO = "
                                          "'CANCELAMENTO'"));
        if (venda == 0) {
            // The operator cancels a sale of the day a minute after it (coupon 99001: no number of the day's
            // sales or till movements).
            venda = vendaNaoCancelada();
            QVERIFY(venda > 0);
            QVERIFY(posExec(
                QStringLiteral("INSERT INTO cupom (DATA, NUMERO_LOJA, PDV, CUPOM, CUPOM_CANCELADO, TIPO_OPERACAO, LV, "
                               "dataproc, nroloja, NroCupom, FlagFimCupom, tipooperacao, cupcancel) SELECT DATA + "
                               "INTERVAL 1 MINUTE, NUMERO_LOJA, PDV, 99001, CUPOM, "
                               "'CANCELAMENTO', 0, dataproc, nroloja, 99001, 1, 12, "
                               "CUPOM FROM cupom WHERE CUPOM = ? AND TIPO_OPERACAO = 'VENDA'"),
                {venda}));
            QVERIFY2(integra(&saida) == 0, qPrintable(saida));
        }
        const QStringList antes = totaisDoDia();
        QVERIFY2(antes.first().contains(QStringLiteral("%1S").arg(venda)), qPrintable(antes.first()));
        erp(QStringLiteral("DELETE FROM TAB_FRENTE_REPROC"));
        erp(QStringLiteral("INSERT INTO TAB_FRENTE_REPROC (NUM_CUPOM, DTA_CUPOM, NUM_PDV, COD_LOJA, TIPO_REPROC, "
                           "DTA_INCLUSAO, FLG_CONCLUIDO) VALUES (?, ?, 1, 1, ?, CURRENT_TIMESTAMP, 'N')"),
            {venda, m_dia, tipo});
        for (int i = 0; i < 3; ++i)
            QVERIFY2(integra(&saida) == 0, qPrintable(saida));
        QCOMPARE(erp(QStringLiteral("SELECT FLG_CONCLUIDO FROM TAB_FRENTE_REPROC")), QStringList{QStringLiteral("S")});
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE COALESCE(LV, 0) = 0")), 0);
        QCOMPARE(totaisDoDia(), antes);
    }

    // The point of sale refuses to set the coupon pending (a lost connection would do the same): the coupon
    // stays whole in the ERP and read on the point of sale, and the entry stays open until it can be done.
    void frenteRecusadaMantemOCupomEAEntrada() {
        const qint64 cupom = vendaNaoCancelada();
        QVERIFY(cupom > 0);
        const QString chave = QStringLiteral("COD_LOJA = 1 AND NUM_PDV = 1 AND NUM_CUPOM_FISCAL = %1").arg(cupom);
        const QString itens = QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE %1").arg(chave);
        const QStringList antes = totaisDoDia();
        const QStringList itensAntes = erp(itens);
        QVERIFY(posExec(QStringLiteral("CREATE TRIGGER trg_teste_recusa BEFORE UPDATE ON cupom FOR EACH ROW BEGIN IF "
                                       "NEW.CUPOM = %1 AND NEW.LV = 0 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT "
                                       "= 'recusado pelo teste'; END IF; END")
                            .arg(cupom)));
        erp(QStringLiteral("DELETE FROM TAB_FRENTE_REPROC"));
        erp(QStringLiteral("INSERT INTO TAB_FRENTE_REPROC (NUM_CUPOM, DTA_CUPOM, NUM_PDV, COD_LOJA, TIPO_REPROC, "
                           "DTA_INCLUSAO, FLG_CONCLUIDO) VALUES (?, ?, 1, 1, 1, CURRENT_TIMESTAMP, 'N')"),
            {cupom, m_dia});
        QString saida;
        integra(&saida);
        QCOMPARE(erp(QStringLiteral("SELECT FLG_CONCLUIDO FROM TAB_FRENTE_REPROC")), QStringList{QStringLiteral("N")});
        QCOMPARE(erp(itens), itensAntes);
        QCOMPARE(totaisDoDia(), antes);
        QCOMPARE(
            pos(QStringLiteral("SELECT COALESCE(LV, 0) FROM cupom WHERE NUMERO_LOJA = 1 AND PDV = 1 AND CUPOM = ?"),
                {cupom}),
            1);

        QVERIFY(posExec(QStringLiteral("DROP TRIGGER trg_teste_recusa")));
        QVERIFY2(integra(&saida) == 0, qPrintable(saida));
        QVERIFY2(integra(&saida) == 0, qPrintable(saida));
        QCOMPARE(erp(QStringLiteral("SELECT FLG_CONCLUIDO, DES_MOTIVO FROM TAB_FRENTE_REPROC")),
                 QStringList{QStringLiteral("S|Cupom reprocessado com sucesso")});
        QCOMPARE(erp(itens), itensAntes);
        QCOMPARE(totaisDoDia(), antes);
    }

    void cleanupTestCase() { QSqlDatabase::database(QStringLiteral("agendado_pos")).close(); }
};

QTEST_GUILESS_MAIN(TestReprocessamentoAgendado)
#include "TestReprocessamentoAgendado.moc"
