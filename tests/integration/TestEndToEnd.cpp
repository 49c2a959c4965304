// The whole road with the real programs: salesgen fills both stand-ins, TAV_VARNO_SYNC --headless posts
// the day, and the ERP then holds exactly what the point of sale sold, once.

#include "SyncRig.h"

#include <QDate>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTime>

#include <algorithm>
#include <optional>

class TestEndToEnd : public QObject {
    Q_OBJECT

private:
    SyncRig m_rig; // the databases and KORVA.XML; the programs open their own connections
    // A reference, not a copy, so it follows the path held by the rig even if that is set after
    // construction. It binds to a member of m_rig and so must stay declared after it.
    QString& m_erpFile = m_rig.erpFile;

    // The integrator opens the ERP file embedded, which takes it for the whole process: every check here
    // opens and closes its own connection between the program's runs.
    template <typename F> void withErp(F f) {
        {
            // The inner block ends the life of db before removeDatabase runs; Qt warns that a
            // connection is still in use if a QSqlDatabase handle outlives it. QVERIFY2 is a plain
            // return from a void function, so f has to be a void callable as well and hands its
            // results back through captured references.
            QString error;
            QSqlDatabase db = TestSupport::openFirebird(QStringLiteral("e2e_erp"), m_erpFile, false, &error);
            QVERIFY2(db.isOpen(), qPrintable(error));
            f(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("e2e_erp"));
    }

    // Expects a query that yields at least one row and reads the first column as an integer.
    // QVERIFY cannot be used in a function that returns a value, so a failed statement or an empty
    // result stops the whole test program through qFatal, with the SQL in the message.
    static qint64 scalar(QSqlDatabase& db, const QString& sql) {
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return q.value(0).toLongLong();
    }

    // Finds the till connection by name, so it works only after initTestCase has opened "e2e_pos".
    qint64 pos(const QString& sql) {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("e2e_pos"));
        return scalar(db, sql);
    }

    // Runs one integrator pass. The tests take 0 as success and use output as the failure message,
    // so call it outside withErp, when the test holds no ERP connection.
    int integrate(QString* output) { return m_rig.integra(output); }

    // The ERP refuses every item of one coupon (a trigger raising an exception) until removeRefusal: its
    // inserts, or with apagar its deletes.
    static bool refuseItemsOf(QSqlDatabase& db, int loja, int pdv, qint64 cupom, QString* error, bool apagar = false) {
        QSqlQuery e(db);
        const QString linha = apagar ? QStringLiteral("OLD") : QStringLiteral("NEW");
        const bool ok =
            e.exec(QStringLiteral("CREATE EXCEPTION EXC_TESTE_RECUSA 'recusa injetada pelo teste'")) &&
            e.exec(QStringLiteral("CREATE TRIGGER TRG_TESTE_RECUSA FOR TAB_PRODUTO_PDV BEFORE %1 AS BEGIN IF "
                                  "(%2.NUM_CUPOM_FISCAL = %3 AND %2.NUM_PDV = %4 AND %2.COD_LOJA = %5) THEN "
                                  "EXCEPTION EXC_TESTE_RECUSA; END")
                       .arg(apagar ? QStringLiteral("DELETE") : QStringLiteral("INSERT"), linha)
                       .arg(cupom)
                       .arg(pdv)
                       .arg(loja));
        if (!ok)
            *error = e.lastError().text();
        return ok;
    }

    static bool removeRefusal(QSqlDatabase& db) {
        // Drops in the reverse order of creation, because Firebird does not let an exception go
        // while a trigger depends on it.
        QSqlQuery e(db);
        return e.exec(QStringLiteral("DROP TRIGGER TRG_TESTE_RECUSA")) &&
               e.exec(QStringLiteral("DROP EXCEPTION EXC_TESTE_RECUSA"));
    }

    // A generated cancellation with the sale it cancels, the sale having items.
    struct ParCancelado {
        int loja = 0, pdv = 0;
        qint64 venda = 0, cancelamento = 0;

        // The rows of one coupon in an ERP table, whose coupon column is given.
        QString doCupom(const char* tabela, const char* coluna, qint64 cupom) const {
            return QStringLiteral("FROM %1 WHERE COD_LOJA = %2 AND NUM_PDV = %3 AND %4 = %5")
                .arg(QLatin1String(tabela))
                .arg(loja)
                .arg(pdv)
                .arg(QLatin1String(coluna))
                .arg(cupom);
        }
        qint64 conta(QSqlDatabase& db, const char* tabela, const char* coluna, qint64 cupom,
                     const QString& condicao = QString()) const {
            return scalar(db, QStringLiteral("SELECT COUNT(*) ") + doCupom(tabela, coluna, cupom) + condicao);
        }
        // What the ERP holds of the cancelled sale and of its cancellation.
        QStringList estado(QSqlDatabase& db) const {
            QStringList e;
            for (const char* tabela : {"TAB_PRODUTO_PDV", "TAB_CUPOM_FINALIZADORA", "TAB_CUPOM_PDV", "TAB_FLUXO"})
                e << QStringLiteral("%1 %2")
                         .arg(QLatin1String(tabela))
                         .arg(conta(db, tabela, "NUM_CUPOM_FISCAL", venda));
            for (qint64 cupom : {venda, cancelamento}) {
                e << QStringLiteral("TAB_CUPOM_CANCELADO %1").arg(conta(db, "TAB_CUPOM_CANCELADO", "NUM_SEQ", cupom));
                e << QStringLiteral("TAB_SEQ_CUPOM %1 cancelados %2")
                         .arg(conta(db, "TAB_SEQ_CUPOM", "NUM_SEQ", cupom))
                         .arg(conta(db, "TAB_SEQ_CUPOM", "NUM_SEQ", cupom, QStringLiteral(" AND FLG_CANCELADO = 'S'")));
            }
            return e;
        }
        // Both coupons back to "never posted" in the ERP's registers.
        bool esqueceRegistros(QSqlDatabase& db) const {
            QSqlQuery e(db);
            for (const char* tabela : {"TAB_SEQ_CUPOM", "TAB_CUPOM_CANCELADO"})
                for (qint64 cupom : {venda, cancelamento})
                    if (!e.exec(QStringLiteral("DELETE ") + doCupom(tabela, "NUM_SEQ", cupom)))
                        return false;
            return true;
        }
        // The point of sale's rows of both coupons.
        QString osDois() const {
            return QStringLiteral(" WHERE NUMERO_LOJA = %1 AND PDV = %2 AND CUPOM IN (%3, %4)")
                .arg(loja)
                .arg(pdv)
                .arg(venda)
                .arg(cancelamento);
        }
    };
    // The pair back to "never posted", with the sale's items refused by the ERP (their inserts, or with
    // apagar their deletes): the ERP's state of both before, or an empty list and the reason.
    QStringList esqueceERecusa(const ParCancelado& par, bool apagar, QString* error) {
        QStringList antes;
        withErp([&](QSqlDatabase& db) {
            antes = par.estado(db);
            if (!par.esqueceRegistros(db)) {
                *error = QStringLiteral("the registers of both coupons could not be deleted");
                antes.clear();
            } else if (!refuseItemsOf(db, par.loja, par.pdv, par.venda, error, apagar)) {
                antes.clear();
            }
        });
        return antes;
    }

    // The first (or the last) such pair of the generated day.
    static std::optional<ParCancelado> parCancelado(bool ultimo) {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("e2e_pos")));
        if (!q.exec(QStringLiteral("SELECT c.NUMERO_LOJA, c.PDV, c.CUPOM, c.CUPOM_CANCELADO FROM cupom c WHERE "
                                   "c.TIPO_OPERACAO = 'CANCELAMENTO' AND (SELECT COUNT(*) FROM venda v WHERE v.CUPOM = "
                                   "c.CUPOM_CANCELADO AND v.PDV = c.PDV AND v.NUMERO_LOJA = c.NUMERO_LOJA) >= 1 ORDER "
                                   "BY c.PK_CUPOM %1 LIMIT 1")
                        .arg(ultimo ? QStringLiteral("DESC") : QString())) ||
            !q.next())
            return std::nullopt;
        return ParCancelado{q.value(0).toInt(), q.value(1).toInt(), q.value(3).toLongLong(), q.value(2).toLongLong()};
    }

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        QVERIFY2(m_rig.novaFrente(&error), qPrintable(error));
        QVERIFY2(m_rig.preparaErp(&error), qPrintable(error));
        QSqlDatabase db = TestSupport::openMariaDb(QStringLiteral("e2e_pos"), m_rig.posDb, &error);
        QVERIFY2(db.isOpen(), qPrintable(error));

        QString out;
        QVERIFY2(m_rig.geraVendas({"--seed", "7", "--stores", "2", "--pdvs", "2", "--coupons", "80", "--date",
                                   TestSupport::salesDayText()},
                                  &out),
                 qPrintable(out));
        QVERIFY2(TestSupport::startDayForGood(m_erpFile, &out), qPrintable(out));
    }

    // Several hundred coupons: every one posted with its items and payment rows, registered once and
    // marked read; a second pass writes nothing.
    void postsTheDayOnce() {
        const qint64 cupons = pos(QStringLiteral("SELECT COUNT(*) FROM cupom"));
        QVERIFY(cupons >= 300);
        QString out;
        QVERIFY2(integrate(&out) == 0, qPrintable(out));
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE COALESCE(LV, 0) <> 1")), 0);
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cfe WHERE COALESCE(LV, 0) <> 1")), 0);
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom_nao_fiscal WHERE COALESCE(LV, 0) <> 1")), 0);
        // The journal: a line per run, not the progress of every coupon and item (that only with -d), and
        // the times with a decimal comma.
        QVERIFY2(out.count(QLatin1Char('\n')) < 40, qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("Incluindo itens")), qPrintable(out));
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Tempo dos ciclos: \\d+,\\d{3} s\\."))),
                 qPrintable(out));

        // A cancelled sale leaves the ERP again: its items, receivables and cash movements are reversed.
        const QString naoCancelada = QStringLiteral(
            "NOT EXISTS (SELECT 1 FROM cupom c WHERE c.TIPO_OPERACAO = 'CANCELAMENTO' AND c.CUPOM_CANCELADO = %1.CUPOM "
            "AND c.PDV = %1.PDV AND c.NUMERO_LOJA = %1.NUMERO_LOJA AND DATE(c.DATA) = DATE(%1.DATA))");
        const qint64 itens = pos(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT DATA, NUMERO_LOJA, PDV, CUPOM, "
                                                "NUM_SEQ_ITEM FROM venda v WHERE %1) x")
                                     .arg(naoCancelada.arg(QStringLiteral("v"))));
        const qint64 pagamentos = pos(
            QStringLiteral("SELECT COUNT(*) FROM financeiro f WHERE %1").arg(naoCancelada.arg(QStringLiteral("f"))));
        qint64 seqCupons = 0, seqTotal = 0, erpItens = 0, erpPagamentos = 0;
        withErp([&](QSqlDatabase& db) {
            seqTotal = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM"));
            seqCupons = scalar(db, QStringLiteral("SELECT COUNT(DISTINCT COD_LOJA || '-' || NUM_PDV || '-' || "
                                                  "NUM_SEQ || '-' || DTA_SEQ) FROM TAB_SEQ_CUPOM"));
            erpItens = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV"));
            erpPagamentos = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA WHERE "
                                                      "COD_TIPO = 3 OR COD_TIPO IS NULL"));
        });
        QCOMPARE(seqCupons, seqTotal); // one register row per coupon
        QVERIFY(seqTotal >= cupons);   // every fiscal coupon, plus the cash movements
        QCOMPARE(erpItens, itens);
        QVERIFY2(erpPagamentos >= pagamentos,
                 qPrintable(
                     QStringLiteral("%1 payment rows in the ERP, %2 at the till").arg(erpPagamentos).arg(pagamentos)));

        // Receivables: per store and payment key, what the ERP holds adds up to the net amount the till
        // took with the methods that make receivables (every kind but 0, 5 and 7).
        QMap<QString, qint64> esperado; // "store/key" -> cents
        QSqlDatabase posDb = QSqlDatabase::database(QStringLiteral("e2e_pos"));
        QSqlQuery f(posDb);
        QVERIFY(f.exec(QStringLiteral("SELECT NUMERO_LOJA, COD_FINALIZADORA, ROUND(SUM(VALOR_LIQUIDO) * 100) FROM "
                                      "financeiro f WHERE %1 GROUP BY NUMERO_LOJA, COD_FINALIZADORA")
                           .arg(naoCancelada.arg(QStringLiteral("f")))));
        while (f.next())
            esperado.insert(f.value(0).toString() + QLatin1Char('/') +
                                f.value(1).toString().rightJustified(2, QLatin1Char('0')),
                            f.value(2).toLongLong());
        QMap<QString, qint64> postado;
        QSet<QString> comReceber;
        withErp([&](QSqlDatabase& db) {
            QSqlQuery e(db);
            QVERIFY(e.exec(QStringLiteral("SELECT EL.COD_LOJA, EL.DES_TECLA, E.NUM_TIPO FROM TAB_ENTIDADE_LOJA EL JOIN "
                                          "TAB_ENTIDADE E ON E.COD_ENTIDADE = EL.COD_ENTIDADE")));
            while (e.next())
                if (!QList<int>({0, 5, 7}).contains(e.value(2).toInt()))
                    comReceber << e.value(0).toString() + QLatin1Char('/') + e.value(1).toString();
            QVERIFY(e.exec(QStringLiteral("SELECT F.COD_LOJA, EL.DES_TECLA, CAST(SUM(F.VAL_PARCELA) * 100 AS BIGINT) "
                                          "FROM TAB_FLUXO F JOIN TAB_ENTIDADE_LOJA EL ON EL.COD_ENTIDADE = "
                                          "F.COD_ENTIDADE AND EL.COD_LOJA = F.COD_LOJA GROUP BY 1, 2")));
            while (e.next())
                postado.insert(e.value(0).toString() + QLatin1Char('/') + e.value(1).toString(),
                               e.value(2).toLongLong());
        });
        QVERIFY(!comReceber.isEmpty());
        for (const QString& chave : std::as_const(comReceber))
            QVERIFY2(postado.value(chave) == esperado.value(chave),
                     qPrintable(QStringLiteral("%1: %2 cents posted, %3 at the till")
                                    .arg(chave)
                                    .arg(postado.value(chave))
                                    .arg(esperado.value(chave))));
        // Treasury: per store and PDV, the cash movements equal the till's withdrawals, reinforcements and
        // openings, and the sale movements of each method equal what the till took net with it.
        QMap<QString, qint64> frenteCaixa, erpCaixa;
        QVERIFY(f.exec(QStringLiteral(
            "SELECT NUMERO_LOJA, PDV, CASE TIPO_OPERACAO WHEN 'SANGRIA' THEN 16 WHEN 'REFORCO' THEN 21 ELSE 23 END, "
            "ROUND(SUM(VALOR_MOV) * 100) FROM cupom_nao_fiscal GROUP BY 1, 2, 3")));
        while (f.next())
            frenteCaixa.insert(
                QStringLiteral("%1/%2/t%3").arg(f.value(0).toInt()).arg(f.value(1).toInt()).arg(f.value(2).toInt()),
                f.value(3).toLongLong());
        QVERIFY(f.exec(QStringLiteral("SELECT NUMERO_LOJA, PDV, COD_FINALIZADORA, ROUND(SUM(VALOR_LIQUIDO) * 100) FROM "
                                      "financeiro f WHERE %1 GROUP BY 1, 2, 3")
                           .arg(naoCancelada.arg(QStringLiteral("f")))));
        while (f.next())
            frenteCaixa.insert(QStringLiteral("%1/%2/k%3")
                                   .arg(f.value(0).toInt())
                                   .arg(f.value(1).toInt())
                                   .arg(f.value(2).toString().rightJustified(2, QLatin1Char('0'))),
                               f.value(3).toLongLong());
        withErp([&](QSqlDatabase& db) {
            QSqlQuery e(db);
            QVERIFY(e.exec(QStringLiteral("SELECT C.COD_LOJA, C.COD_CAIXA, C.COD_TIPO, EL.DES_TECLA, "
                                          "CAST(SUM(C.VALOR_MOV) * 100 AS BIGINT) FROM TAB_CAIXA_MOV_TEMP C LEFT JOIN "
                                          "TAB_ENTIDADE_LOJA EL ON EL.COD_ENTIDADE = C.COD_ENTIDADE AND EL.COD_LOJA = "
                                          "C.COD_LOJA WHERE C.COD_TIPO IN (3, 16, 21, 23) GROUP BY 1, 2, 3, 4")));
            while (e.next()) {
                const int tipo = e.value(2).toInt();
                const QString chave =
                    tipo == 3 ? QStringLiteral("%1/%2/k%3")
                                    .arg(e.value(0).toInt())
                                    .arg(e.value(1).toInt())
                                    .arg(e.value(3).toString())
                              : QStringLiteral("%1/%2/t%3").arg(e.value(0).toInt()).arg(e.value(1).toInt()).arg(tipo);
                erpCaixa[chave] += e.value(4).toLongLong();
            }
        });
        QVERIFY(erpCaixa.size() >= 8);
        for (auto it = erpCaixa.cbegin(); it != erpCaixa.cend(); ++it)
            QVERIFY2(it.value() == frenteCaixa.value(it.key()),
                     qPrintable(QStringLiteral("treasury %1: %2 cents in the ERP, %3 at the till")
                                    .arg(it.key())
                                    .arg(it.value())
                                    .arg(frenteCaixa.value(it.key()))));

        qint64 fluxo = 0, caixa = 0, finalizadoras = 0;
        withErp([&](QSqlDatabase& db) {
            fluxo = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO"));
            caixa = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP"));
            finalizadoras = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA"));
        });
        QVERIFY(fluxo > 0 && caixa > 0);

        // Only the cancelled sales made pending again (their read flags lost, as a restore of the point of
        // sale would lose them): registered and cancelled, they are only marked and stay out of the ERP.
        QVERIFY(f.exec(QStringLiteral("UPDATE cupom v JOIN cupom c ON c.TIPO_OPERACAO = 'CANCELAMENTO' AND "
                                      "c.CUPOM_CANCELADO = v.CUPOM AND c.PDV = v.PDV AND c.NUMERO_LOJA = v.NUMERO_LOJA "
                                      "AND DATE(c.DATA) = DATE(v.DATA) SET v.LV = 0 WHERE v.TIPO_OPERACAO = 'VENDA'")));
        QVERIFY(f.numRowsAffected() > 0);
        QVERIFY2(integrate(&out) == 0, qPrintable(out));
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE COALESCE(LV, 0) <> 1")), 0);
        withErp([&](QSqlDatabase& db) {
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV")), erpItens);
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA")), finalizadoras);
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO")), fluxo);
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP")), caixa);
        });

        // Every coupon made pending again: the register says they are posted, so they are only marked.
        f.exec(QStringLiteral("UPDATE cupom SET LV = 0"));
        QVERIFY2(integrate(&out) == 0, qPrintable(out));
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE COALESCE(LV, 0) <> 1")), 0);
        withErp([&](QSqlDatabase& db) {
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO")), fluxo);
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP")), caixa);
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV")), erpItens);
        });

        // A second pass finds nothing and writes nothing.
        QVERIFY2(integrate(&out) == 0, qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("Ciclo concluído: 0 pendência(s)")));
        withErp([&](QSqlDatabase& db) {
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM")), seqTotal);
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV")), erpItens);
        });
    }

    // The ERP refuses an item of one coupon: the coupon stays pending, the others are posted; once the
    // cause is removed the next pass completes it without duplicating what was already there.
    void refusedCouponIsCompletedLater() {
        QSqlDatabase posDb = QSqlDatabase::database(QStringLiteral("e2e_pos"));
        QSqlQuery q(posDb);
        // At least three item rows are needed because the setup below removes items from number 3
        // on. Ordering by PK_CUPOM makes the choice repeatable for the same data.
        QVERIFY(
            q.exec(QStringLiteral("SELECT NUMERO_LOJA, PDV, CUPOM FROM cupom WHERE TIPO_OPERACAO <> "
                                  "'CANCELAMENTO' AND (SELECT COUNT(*) FROM venda v WHERE v.CUPOM = cupom.CUPOM AND "
                                  "v.PDV = cupom.PDV AND v.NUMERO_LOJA = cupom.NUMERO_LOJA) >= 3 ORDER BY PK_CUPOM "
                                  "LIMIT 1")));
        QVERIFY(q.next());
        const int loja = q.value(0).toInt(), pdv = q.value(1).toInt();
        const qint64 cupom = q.value(2).toLongLong();
        const QString chave =
            QStringLiteral("COD_LOJA = %1 AND NUM_PDV = %2 AND NUM_CUPOM_FISCAL = %3").arg(loja).arg(pdv).arg(cupom);
        qint64 itensAntes = 0;
        withErp([&](QSqlDatabase& db) {
            QSqlQuery e(db);
            // Back to the state before posting, for this coupon only, and a refusal of its third item.
            QVERIFY(e.exec(QStringLiteral("DELETE FROM TAB_SEQ_CUPOM WHERE COD_LOJA = %1 AND NUM_PDV = %2 AND "
                                          "NUM_SEQ = %3")
                               .arg(loja)
                               .arg(pdv)
                               .arg(cupom)));
            // Lower-numbered items stay, which imitates a coupon that was only partly posted. If
            // items 1 to 5 were there, 1 and 2 remain and itensAntes is 2.
            QVERIFY(e.exec(QStringLiteral("DELETE FROM TAB_PRODUTO_PDV WHERE %1 AND NUM_SEQ_ITEM >= 3").arg(chave)));
            QString error;
            QVERIFY2(refuseItemsOf(db, loja, pdv, cupom, &error), qPrintable(error));
            itensAntes = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE %1").arg(chave));
        });
        QVERIFY(q.exec(QStringLiteral("UPDATE cupom SET LV = 0 WHERE NUMERO_LOJA = %1 AND PDV = %2 AND CUPOM = %3")
                           .arg(loja)
                           .arg(pdv)
                           .arg(cupom)));
        // withErp returns nothing, so the count leaves through n, and the outer lambda, called on
        // the spot, lets the result be const. The payment rows were not deleted, so the number
        // taken here must still hold after the coupon is completed.
        const qint64 pagamentosAntes = [&] {
            qint64 n = 0;
            withErp([&](QSqlDatabase& db) {
                n = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA WHERE COD_LOJA = %1 AND "
                                              "NUM_PDV = %2 AND NUM_CUPOM_FISCAL = %3")
                                   .arg(loja)
                                   .arg(pdv)
                                   .arg(cupom));
            });
            return n;
        }();

        QString out;
        integrate(&out); // ends when the refused coupon is all that is left
        // LV still at 0 is what lets a later pass pick the coupon up again.
        QCOMPARE(pos(QStringLiteral("SELECT COALESCE(LV, 0) FROM cupom WHERE NUMERO_LOJA = %1 AND PDV = %2 AND "
                                    "CUPOM = %3")
                         .arg(loja)
                         .arg(pdv)
                         .arg(cupom)),
                 0);
        withErp([&](QSqlDatabase& db) {
            // The refused pass must neither add items nor lose the ones that were already there.
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE %1").arg(chave)),
                     itensAntes);
            bool lido = false;
            // lido separates a table that could not be read from one that is merely empty; without
            // it a read failure would look like a missing occurrence.
            const QList<SyncRig::Ocorrencia> oc = SyncRig::ocorrenciasDe(db, &lido);
            if (!lido)
                qFatal("TAB_OCORRENCIA_ONLINE could not be read");
            QVERIFY(std::count_if(oc.cbegin(), oc.cend(),
                                  [&](const SyncRig::Ocorrencia& o) { return o.cupom == cupom && o.tipo == 2; }) >= 1);
            // Has to happen before the next pass, which would otherwise be refused too. The next
            // test also creates an exception and a trigger under the same names and would fail if
            // these were still there.
            QVERIFY(removeRefusal(db));
        });

        QVERIFY2(integrate(&out) == 0, qPrintable(out));
        QCOMPARE(pos(QStringLiteral("SELECT COALESCE(LV, 0) FROM cupom WHERE NUMERO_LOJA = %1 AND PDV = %2 AND "
                                    "CUPOM = %3")
                         .arg(loja)
                         .arg(pdv)
                         .arg(cupom)),
                 1);
        const qint64 itensFrente = pos(QStringLiteral("SELECT COUNT(DISTINCT NUM_SEQ_ITEM) FROM venda WHERE "
                                                      "NUMERO_LOJA = %1 AND PDV = %2 AND CUPOM = %3")
                                           .arg(loja)
                                           .arg(pdv)
                                           .arg(cupom));
        withErp([&](QSqlDatabase& db) {
            // Completion is measured against the till's distinct item numbers. In the five-item
            // case the count goes from 2 to 5; re-inserting items 1 and 2 would give 7.
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE %1").arg(chave)),
                     itensFrente);
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA WHERE COD_LOJA = %1 AND "
                                               "NUM_PDV = %2 AND NUM_CUPOM_FISCAL = %3")
                                    .arg(loja)
                                    .arg(pdv)
                                    .arg(cupom)),
                     pagamentosAntes);
            // Exactly one register row: none would mean the coupon was completed without being
            // registered, two that it was registered twice.
            QCOMPARE(
                scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE COD_LOJA = %1 AND NUM_PDV = %2 "
                                          "AND NUM_SEQ = %3")
                               .arg(loja)
                               .arg(pdv)
                               .arg(cupom)),
                1);
        });
    }

    // A sale that fails and stays pending while its cancellation, later in the same run, could be posted:
    // the cancellation must wait for it. Applied first, it would find nothing to remove, and the sale
    // posted afterwards would count as live money for good.
    void cancellationWaitsForTheSaleItCancels() {
        const std::optional<ParCancelado> par = parCancelado(false);
        QVERIFY(par);
        const qint64 cancelamento = par->cancelamento;
        // Both coupons back to "never posted", and the sale's items refused for now.
        QString error;
        const QStringList antes = esqueceERecusa(*par, false, &error);
        QVERIFY2(!antes.isEmpty(), qPrintable(error));
        QCOMPARE(antes.first(), QStringLiteral("TAB_PRODUTO_PDV 0"));
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("e2e_pos")));
        const QString osDois = par->osDois();
        const QString pendentes =
            QStringLiteral("SELECT COUNT(*) FROM cupom") + osDois + QStringLiteral(" AND COALESCE(LV, 0) = 0");
        QVERIFY(q.exec(QStringLiteral("UPDATE cupom SET LV = 0") + osDois));
        QCOMPARE(pos(pendentes), 2);

        QString out;
        integrate(&out); // the sale is refused
        QCOMPARE(pos(pendentes), 2);
        withErp([&](QSqlDatabase& db) {
            QCOMPARE(par->conta(db, "TAB_CUPOM_CANCELADO", "NUM_SEQ", cancelamento), 0);
            QVERIFY(removeRefusal(db));
        });

        QVERIFY2(integrate(&out) == 0, qPrintable(out));
        QCOMPARE(pos(pendentes), 0);
        withErp([&](QSqlDatabase& db) { QCOMPARE(par->estado(db), antes); });
    }

    // --until-idle ends by itself: a programmed closing time that falls inside its run does not cut it short
    // (with the default of 23:59, every run of that minute ended with its coupons counted as failing).
    void untilIdleIgnoresTheClosingTime() {
        if (QTime::currentTime().second() > 50)
            QTest::qWait(11000);
        const QString ini = m_rig.korvaFolder + QStringLiteral("/TAV_VARNO_SYNC.ini");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[TAV_VARNO_SYNC]\nHora=%1\nMinuto=%2\nBotao=1\n")
                    .arg(QTime::currentTime().toString(QStringLiteral("HH")),
                         QTime::currentTime().toString(QStringLiteral("mm")))
                    .toLatin1());
        f.close();
        const auto semHorario = qScopeGuard([&ini] { QFile::remove(ini); });
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("e2e_pos")));
        QVERIFY(
            q.exec(QStringLiteral("UPDATE cupom SET LV = 0 WHERE TIPO_OPERACAO = 'VENDA' ORDER BY PK_CUPOM LIMIT 5")));
        QString out;
        QVERIFY2(integrate(&out) == 0, qPrintable(out));
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE COALESCE(LV, 0) = 0")), 0);
    }

    // The ERP refuses the reversal of a cancelled sale (here the deletion of its items): the cancellation
    // stays pending, unregistered, and the next run after the refusal is gone applies it, leaving the ERP
    // as a clean posting of both coupons left it.
    void refusedReversalKeepsTheCancellationPending() {
        const std::optional<ParCancelado> par = parCancelado(true);
        QVERIFY(par);
        // Both coupons back to "never posted", and the deletion of the sale's items refused for now.
        QString error;
        const QStringList limpo = esqueceERecusa(*par, true, &error);
        QVERIFY2(!limpo.isEmpty(), qPrintable(error));
        QCOMPARE(limpo.first(), QStringLiteral("TAB_PRODUTO_PDV 0"));
        const QString lv = QStringLiteral("SELECT COALESCE(LV, 0) FROM cupom WHERE NUMERO_LOJA = %1 AND PDV = %2 AND "
                                          "CUPOM = %3")
                               .arg(par->loja)
                               .arg(par->pdv);
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("e2e_pos")));
        QVERIFY(q.exec(QStringLiteral("UPDATE cupom SET LV = 0") + par->osDois()));

        QString out;
        integrate(&out); // the reversal is refused
        QCOMPARE(pos(lv.arg(par->venda)), 1);
        QCOMPARE(pos(lv.arg(par->cancelamento)), 0);
        withErp([&](QSqlDatabase& db) {
            QCOMPARE(par->conta(db, "TAB_SEQ_CUPOM", "NUM_SEQ", par->cancelamento), 0);
            QVERIFY(par->conta(db, "TAB_PRODUTO_PDV", "NUM_CUPOM_FISCAL", par->venda) > 0); // live until reversed
            QVERIFY(removeRefusal(db));
        });

        QVERIFY2(integrate(&out) == 0, qPrintable(out));
        QCOMPARE(pos(lv.arg(par->cancelamento)), 1);
        withErp([&](QSqlDatabase& db) { QCOMPARE(par->estado(db), limpo); });
    }

    // A sale cancelled after midnight: the cancellation, dated the next day, finds the sale on its own day
    // (waits for it, then removes it), and is registered on its own day.
    void cancellationAfterMidnightFindsTheSale() {
        const std::optional<ParCancelado> par = parCancelado(false);
        QVERIFY(par);
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("e2e_pos")));
        const QString doCancelamento = QStringLiteral(" WHERE NUMERO_LOJA = %1 AND PDV = %2 AND CUPOM = %3")
                                           .arg(par->loja)
                                           .arg(par->pdv)
                                           .arg(par->cancelamento);
        for (const char* tabela : {"cupom", "cfe"})
            QVERIFY2(q.exec(QStringLiteral("UPDATE %1 SET DATA = DATE_ADD(DATE(DATA), INTERVAL '1 0:10' DAY_MINUTE)")
                                .arg(QLatin1String(tabela)) +
                            doCancelamento),
                     qPrintable(q.lastError().text()));
        QStringList antes;
        withErp([&](QSqlDatabase& db) {
            antes = par->estado(db);
            QVERIFY(par->esqueceRegistros(db));
        });
        QCOMPARE(antes.first(), QStringLiteral("TAB_PRODUTO_PDV 0"));
        QVERIFY(q.exec(QStringLiteral("UPDATE cupom SET LV = 0") + par->osDois()));

        QString out;
        QVERIFY2(integrate(&out) == 0, qPrintable(out));
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom") + par->osDois() +
                     QStringLiteral(" AND COALESCE(LV, 0) = 0")),
                 0);
        const QDate dia = TestSupport::salesDay();
        withErp([&](QSqlDatabase& db) {
            QCOMPARE(par->estado(db), antes);
            const QString dias = QStringLiteral("SELECT NUM_SEQ, DTA_SEQ FROM TAB_CUPOM_CANCELADO WHERE COD_LOJA = %1 "
                                                "AND NUM_PDV = %2 AND NUM_SEQ IN (%3, %4) ORDER BY NUM_SEQ")
                                     .arg(par->loja)
                                     .arg(par->pdv)
                                     .arg(par->venda)
                                     .arg(par->cancelamento);
            QSqlQuery r(db);
            QVERIFY(r.exec(dias));
            QMap<qint64, QDate> registrados;
            while (r.next())
                registrados.insert(r.value(0).toLongLong(), r.value(1).toDate());
            QCOMPARE(registrados.value(par->venda), dia);
            QCOMPARE(registrados.value(par->cancelamento), dia.addDays(1));
        });
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEndToEnd)
#include "TestEndToEnd.moc"
