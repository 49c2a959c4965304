// The per-coupon statements without a database: the point of sale's for SQL Server and Oracle line by
// line around their shared sub-selects, the ERP's item and payment statements (both forms), the
// schedule's check and insert, and the difference rule of a coupon.

#include "compare/AnaliseSessao.h"
#include "compare/CatalogoFrente.h"
#include "compare/DetalhePdv.h"
#include "compare/LojasAnalise.h"

#include <QTest>

// Compares the SQL texts built by CatalogoFrente and DetalhePdv with expected lines, and runs the
// difference rule on plain numbers, without opening a connection. The point-of-sale statements are
// expected as a fixed head and tail around the sub-select that CatalogoFrente itself returns, so
// only the outer lines and the PDV condition are pinned here. The ERP statements are static texts,
// checked whole or by line count, chosen lines and parameters. Each test creates the objects it
// needs, so the tests do not depend on their order.
class TestDetalhePdvTextos : public QObject {
    Q_OBJECT

private slots:
    // Engine 2 is SQL Server and 3 is Oracle. SQL Server requires a name for a derived table,
    // hence AS TESTE after the closing bracket; Oracle does not accept AS there, so its bracket
    // stands alone.
    void itensPorCupom_data() {
        QTest::addColumn<int>("motor");
        QTest::addColumn<QStringList>("esperado");
        const QStringList cabeca{"SELECT",
                                 "CODLOJA,",
                                 "DATAPROC,",
                                 "PDV,",
                                 "NROCUPOM,",
                                 "(SUM(COALESCE(VALORVENDA,0)) - SUM(COALESCE(VALDESCONTO,0)) + "
                                 "SUM(COALESCE(VALACRESCIMO,0))) as VAL_VENDA",
                                 "FROM("};
        // The filter sits outside the union and drops rows before they are summed: a row with
        // VALORVENDA 0 and a discount of 2.00 takes nothing off the coupon.
        const QStringList cauda{"WHERE VALORVENDA > 0", "group by DATAPROC,", "CODLOJA,", "PDV,", "NROCUPOM"};
        QTest::newRow("sql server") << 2
                                    << cabeca + CatalogoFrente::subSelectItens(2, true) + QStringList{")", "AS TESTE"} +
                                           cauda;
        QTest::newRow("oracle") << 3 << cabeca + CatalogoFrente::subSelectItens(3, true) + QStringList{")"} + cauda;
    }
    void itensPorCupom() {
        QFETCH(int, motor);
        QFETCH(QStringList, esperado);
        CatalogoFrente c;
        // Fills the object's statement texts and returns an error text, empty on success;
        // qrTotItensCoo has to be read after this call.
        QCOMPARE(c.FN_MontaQuerysFrente(motor), QString());
        // Compared as a list of lines, so a failure names the first line that differs instead of
        // printing two long texts.
        QCOMPARE(c.qrTotItensCoo.split(QLatin1Char('\n')), esperado);
        // The PDV condition is in both halves of the item union.
        QCOMPARE(c.qrTotItensCoo.count(QStringLiteral("M00AC = :PPDV")), 2);
    }

    // Same layout as the item statement, with the dialects again differing only in the derived
    // table's name and in the sub-select.
    void financeiroPorCupom_data() {
        QTest::addColumn<int>("motor");
        QTest::addColumn<QStringList>("esperado");
        const QStringList cabeca{"SELECT DATAPROC  AS DTA,",
                                 "COD_LOJA  AS LOJA,",
                                 "NUM_PDV   AS PDV,",
                                 "NUM_CUPOM AS COO,",
                                 "SUM(COALESCE(VAL_RECEB_FIN,0)) as VAL_FINANC",
                                 "FROM("};
        const QStringList cauda{"group by DATAPROC,", "COD_LOJA,", "NUM_PDV,", "NUM_CUPOM"};
        QTest::newRow("sql server") << 2
                                    << cabeca + CatalogoFrente::subSelectFinanceiro(2, true) +
                                           QStringList{")", "as FINANC"} + cauda;
        QTest::newRow("oracle") << 3
                                << cabeca + CatalogoFrente::subSelectFinanceiro(3, true) + QStringList{")"} + cauda;
    }
    void financeiroPorCupom() {
        QFETCH(int, motor);
        QFETCH(QStringList, esperado);
        CatalogoFrente c;
        QCOMPARE(c.FN_MontaQuerysFrente(motor), QString());
        QCOMPARE(c.qrTotFinancCoo.split(QLatin1Char('\n')), esperado);
        // The PDV condition sits once, in the middle level, after the store and day.
        QCOMPARE(c.qrTotFinancCoo.count(QStringLiteral("NUM_PDV = :PPDV")), 1);
        QVERIFY(c.qrTotFinancCoo.indexOf(QStringLiteral("dATAPROC = :pDATA")) <
                c.qrTotFinancCoo.indexOf(QStringLiteral("NUM_PDV = :PPDV")));
    }

    // Oracle knows neither convert nor the dbo owner nor aliases of derived tables.
    void dialetoOracle_data() {
        QTest::addColumn<QString>("proibido");
        QTest::newRow("convert") << "convert";
        QTest::newRow("dbo") << "dbo.";
        QTest::newRow("alias itens") << "AS TESTE";
        // The line break limits the match to an alias that ends its line, so a longer name
        // starting with FINANC does not count.
        QTest::newRow("alias financeiro") << "as FINANC\n";
    }
    void dialetoOracle() {
        QFETCH(QString, proibido);
        // Two objects, because each call fills the statement texts of its own catalogue and both
        // dialects are needed side by side.
        CatalogoFrente oracle, sqlServer;
        QCOMPARE(oracle.FN_MontaQuerysFrente(3), QString());
        QCOMPARE(sqlServer.FN_MontaQuerysFrente(2), QString());
        // The closing line break lets a fragment that includes one match on the very last line
        // too.
        const QString oracleTexto =
            oracle.qrTotItensCoo + QLatin1Char('\n') + oracle.qrTotFinancCoo + QLatin1Char('\n');
        const QString sqlTexto =
            sqlServer.qrTotItensCoo + QLatin1Char('\n') + sqlServer.qrTotFinancCoo + QLatin1Char('\n');
        QVERIFY2(!oracleTexto.contains(proibido, Qt::CaseInsensitive), qPrintable(proibido));
        // The fragment must be present for SQL Server; otherwise a misspelt one would pass the
        // Oracle check without proving anything.
        QVERIFY2(sqlTexto.contains(proibido, Qt::CaseInsensitive), qPrintable(proibido));
    }

    void itensGestao() {
        const QStringList t = DetalhePdv::qrTotItensCooGestao();
        QCOMPARE(t.size(), 10);
        QCOMPARE(
            t.first(),
            QStringLiteral("SELECT COALESCE(SUM(COALESCE(TAB_PRODUTO_PDV.VAL_TOTAL_PRODUTO_FISC,0)),0) as VAL_ITENS"));
        // The coupon number is selected and grouped by, so one run returns a row per coupon. The
        // payment statement instead binds :NUM_CUPOM_FISCAL and answers for a single coupon.
        QCOMPARE(t.at(1), QStringLiteral(", NUM_CUPOM_FISCAL"));
        // These two conditions decide which item rows count. In SQL a NULL in either column fails
        // the comparison, so such a row is left out as well.
        QCOMPARE(t.at(6), QStringLiteral("AND TAB_PRODUTO_PDV.TIPO_IND_3_11 = 0"));
        QCOMPARE(t.at(7), QStringLiteral("AND TAB_PRODUTO_PDV.FLG_CUPOM_CANCELADO = 'N'"));
        QCOMPARE(t.last(), QStringLiteral("GROUP BY NUM_CUPOM_FISCAL"));
    }

    // The form chosen with true joins two selects with one UNION ALL; the one chosen with false
    // joins three with two. The last line is pinned because each form ends in a different
    // condition.
    void financeiroGestao_data() {
        QTest::addColumn<bool>("referencia");
        QTest::addColumn<int>("linhas");
        QTest::addColumn<int>("unioes");
        QTest::addColumn<QString>("primeira");
        QTest::addColumn<QString>("ultima");
        QTest::newRow("tabela de referência")
            << true << 19 << 1 << "SELECT SUM(VAL_RECEBIDO_FIN - VAL_CONTRAVALE_EMISSAO) AS VAL_FINANCEIRO"
            << "TAB_CAIXA_MOV_TEMP.COD_TIPO         = 95)";
        QTest::newRow("fluxo e caixa") << false << 28 << 2
                                       << "SELECT SUM((COALESCE(VAL_MOV,0)-COALESCE(VAL_TROCO,0))) AS VAL_FINANCEIRO"
                                       << "TAB_CAIXA_MOV_TEMP.num_cupom_fiscal = :NUM_CUPOM_FISCAL)";
    }
    void financeiroGestao() {
        QFETCH(bool, referencia);
        QFETCH(int, linhas);
        QFETCH(int, unioes);
        QFETCH(QString, primeira);
        QFETCH(QString, ultima);
        const QStringList t = DetalhePdv::qrTotFinancCooGestao(referencia);
        QCOMPARE(t.size(), linhas);
        QCOMPARE(t.first(), primeira);
        QCOMPARE(t.last(), ultima);
        QCOMPARE(t.count(QStringLiteral("UNION ALL")), unioes);
        // A blank line before and after each union.
        for (int i = 0; i < t.size(); ++i)
            if (t.at(i) == QLatin1String("UNION ALL")) {
                // Both neighbours exist: the first and last lines were compared above with other
                // texts, so a union is never at either end.
                QCOMPARE(t.at(i - 1), QString());
                QCOMPARE(t.at(i + 1), QString());
            }
        // Every select of the union has to bind store, day, PDV and coupon itself: 1 union means 2
        // lines with each parameter, 2 unions mean 3. A select that missed one would add payments
        // from elsewhere to the coupon.
        for (const char* p : {":COD_LOJA", ":DTA_ENTRADA", ":NUM_PDV", ":NUM_CUPOM_FISCAL"})
            QCOMPARE(t.filter(QLatin1String(p)).size(), unioes + 1);
    }

    // The check box's form takes effect when the statement is rebuilt, not before.
    void alteraQueryFinanceiro() {
        // The session is never connected; the objects on top of it are only asked for their text.
        AnaliseSessao sessao(QStringLiteral("textos"));
        LojasAnalise lojas(sessao);
        DetalhePdv detalhe(sessao, lojas);
        const QString referencia = DetalhePdv::qrTotFinancCooGestao(true).join(QLatin1Char('\n'));
        const QString fluxo = DetalhePdv::qrTotFinancCooGestao(false).join(QLatin1Char('\n'));
        // The reference table form is the starting state, before any call to
        // alteraQueryFinanceiro.
        QCOMPARE(detalhe.textoFinanceiroGestao(), referencia);
        detalhe.alteraQueryFinanceiro(false);
        QCOMPARE(detalhe.textoFinanceiroGestao(), fluxo);
        // Switching back must give exactly the first text again, so the rebuild has to replace the
        // statement and not append to it.
        detalhe.alteraQueryFinanceiro(true);
        QCOMPARE(detalhe.textoFinanceiroGestao(), referencia);
    }

    // The two statements depend on each other: the insert writes FLG_CONCLUIDO as a fixed 'N', and
    // the check counts only rows with 'N'. A new row therefore blocks its coupon until the flag
    // changes. The spacing is compared as well.
    void agendamento() {
        QCOMPARE(
            DetalhePdv::qrExisteAgendCupom(),
            QStringList({"SELECT COUNT(*) AS QTD_REG", "FROM TAB_FRENTE_REPROC",
                         "WHERE TAB_FRENTE_REPROC.DTA_CUPOM     = :DTA_CUPOM AND",
                         "TAB_FRENTE_REPROC.COD_LOJA      = :COD_LOJA AND",
                         "TAB_FRENTE_REPROC.NUM_PDV       = :NUM_PDV AND",
                         "TAB_FRENTE_REPROC.NUM_CUPOM     = :NUM_CUPOM AND", "TAB_FRENTE_REPROC.FLG_CONCLUIDO = 'N'"}));
        QCOMPARE(DetalhePdv::qrInsereReproc(),
                 QStringList({"INSERT INTO TAB_FRENTE_REPROC", "(NUM_CUPOM", ",DTA_CUPOM", ",NUM_PDV", ",COD_LOJA",
                              ",TIPO_REPROC", ",DTA_INCLUSAO", ",FLG_CONCLUIDO)", "VALUES", "(:NUM_CUPOM",
                              ",:DTA_CUPOM", ",:NUM_PDV", ",:COD_LOJA", ",:TIPO_REPROC", ",:DTA_INCLUSAO", ",'N')"}));
    }

    // The columns run ERP items, point-of-sale items, ERP payments, point-of-sale payments.
    void diferenca_data() {
        QTest::addColumn<double>("itensGestao");
        QTest::addColumn<double>("itensFrente");
        QTest::addColumn<double>("financGestao");
        QTest::addColumn<double>("financFrente");
        QTest::addColumn<bool>("diferenca");
        QTest::newRow("tudo igual") << 15.50 << 15.50 << 15.50 << 15.50 << false;
        // 15.501 and 15.499 both round to 15.50, so the rule must compare cents and not the raw
        // doubles.
        QTest::newRow("igual em centavos") << 15.501 << 15.499 << 15.50 << 15.5 << false;
        QTest::newRow("item faltando no erp") << 10.00 << 15.50 << 15.50 << 15.50 << true;
        QTest::newRow("sem financeiro no erp") << 15.50 << 15.50 << 0.0 << 15.50 << true;
        // One cent, 15.50 against 15.49, is already a difference.
        QTest::newRow("frente desencontrada") << 15.50 << 15.50 << 15.50 << 15.49 << true;
        // Both sides agree with each other but items and payments differ.
        QTest::newRow("itens x financeiro") << 15.50 << 15.50 << 16.00 << 16.00 << true;
        // Equal zeros are no difference: the rule does not demand that a coupon has any value.
        QTest::newRow("zerado") << 0.0 << 0.0 << 0.0 << 0.0 << false;
    }
    void diferenca() {
        QFETCH(double, itensGestao);
        QFETCH(double, itensFrente);
        QFETCH(double, financGestao);
        QFETCH(double, financFrente);
        QFETCH(bool, diferenca);
        // Only the four totals are set, since the rule is expected to depend on nothing else in
        // the line.
        LinhaDetalhe l;
        l.ITENS_GESTAO = itensGestao;
        l.ITENS_FRENTE = itensFrente;
        l.FINANC_GESTAO = financGestao;
        l.FINANC_FRENTE = financFrente;
        QCOMPARE(calculaDiferencaCupom(l), diferenca);
    }
};

QTEST_GUILESS_MAIN(TestDetalhePdvTextos)
#include "TestDetalhePdvTextos.moc"
