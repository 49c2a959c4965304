// The fiscal daily summary against a real point of sale (MariaDB) and a real ERP (Firebird): the copy of
// the pending mapa_resumo rows, the ICMS fallback, conferred summaries, stores without fiscal control,
// the maintenance marking by calendar day and the summaries the ERP builds from its own items.

#include "SyncRig.h"

#include "summary/DailySummary.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using TestSupport::run;

namespace {
// Default day of the item and seqCupom helpers, so a test that leaves the date out lands on the
// same day as the summaries it asks for.
const QDate kDia(2025, 3, 10);
constexpr int kLoja = 3;      // keeps fiscal books
constexpr int kLojaSemCf = 4; // FLG_CONTROLE_FISCAL 'N'
} // namespace

// The tests share one rig, one context and one DailySummary for the whole run. initTestCase loads
// the reference rows once, init empties the tables the tests write to, and each test then inserts
// its own rows, runs a pass and compares both databases as text.
class TestDailySummary : public QObject {
    Q_OBJECT

private:
    // Must stay the first member: m_view and m_ctx are references into it, and members are
    // initialised in declaration order. m_ctx refers to the rig's unique_ptr rather than to the
    // context, so it sees whatever context the rig holds at the time. m_mapa comes last and is
    // therefore destroyed before the rig whose context it was given.
    SyncRig m_rig;
    RecordingSyncView& m_view = m_rig.view;
    std::unique_ptr<SyncContext>& m_ctx = m_rig.ctx;
    std::unique_ptr<DailySummary> m_mapa;

    DbConnection& erp() { return m_rig.erp(); }
    DbConnection& pos() { return m_rig.pos(); }

    // One string per record with the fields joined by '|', which is the form of all the expected
    // texts below. No record gives an empty list.
    static QStringList rows(DbConnection& conn, const QString& sql, const QVariantList& values = {}) {
        return TestSupport::rowTexts(conn, sql, values);
    }

    // A pending summary row: base of column 0 and 1 and 9, and the other totals.
    bool mapaPdv(int loja, int pdv, const QDate& dia, int lv = 0) {
        // The amounts are fixed so that the expected texts can be constants. They agree with each
        // other: 1334567.90 - 1234567.89 = 100000.01, the gross sale. VAL_BC_ICMS_2 is not set
        // here. LV 0 means pending and 1 means read; only the date, store, PDV and LV are bound,
        // in that order.
        return run(pos(),
                   QStringLiteral("INSERT INTO mapa_resumo (DTA_LANCAMENTO, NUMERO_LOJA, NUM_PDV, NUM_CUPOM_INICIAL, "
                                  "NUM_CUPOM_FINAL, VAL_GT_INICIAL, VAL_GT_FINAL, VAL_VENDA_BRUTA, VAL_DESCONTO, "
                                  "VAL_CANCELAMENTO, VAL_SUBSTITUICAO, VAL_ISENTO, VAL_NAO_TRIBUTADO, VAL_ALIQUOTA_0, "
                                  "VAL_ALIQUOTA_1, VAL_BC_ICMS_0, VAL_BC_ICMS_1, VAL_BC_ICMS_9, LV) VALUES (?, ?, ?, "
                                  "101, 180, '1234567.89', '1334567.90', '100000.01', '0.10', '3.33', '10.01', "
                                  "'20.02', '30.03', '18.00', '12.00', '33.33', '33.34', '0.01', ?)"),
                   {dia, loja, pdv, lv});
    }

    // The summary's columns as the decimal text the ERP keeps.
    QString tabMr(int loja, int pdv, const QDate& dia) {
        // The casts are done by the database, so each value arrives with the scale of its column
        // (1234567.8900 but 0.10) and never passes through a double or the locale. The order of
        // this list fixes the position of every amount in the expected strings.
        QString valores;
        for (const char* c : {"VAL_GT_INICIAL", "VAL_GT_FINAL", "VAL_VENDA_BRUTA", "VAL_DESCONTOS", "VAL_CANCELAMTO",
                              "VAL_SUBSTITUICAO", "VAL_ISENTO", "VAL_NAO_TRIBUT", "VAL_BC_ICMS_0", "VAL_BC_ICMS_1",
                              "VAL_BC_ICMS_2", "VAL_BC_ICMS_9", "VAL_IMPOSTO"})
            valores += QStringLiteral("CAST(%1 AS VARCHAR(30)), ").arg(QLatin1String(c));
        const QStringList r =
            rows(erp(),
                 QStringLiteral("SELECT NUM_CRO, NUM_REDUCAO_Z, COD_MR, NUM_CUP_INICIAL, NUM_CUP_FINAL, %1 "
                                "FLG_CONFERIDO FROM TAB_MR WHERE COD_LOJA = ? AND NUM_PDV = ? AND DTA_LANCAMENTO = ?")
                     .arg(valores),
                 {loja, pdv, dia});
        // value(0) yields an empty string when there is no summary, so the tests use isEmpty() to
        // mean that none was written. Only the first row is returned; tests that care about
        // duplicates count the rows themselves.
        return r.value(0);
    }

    // The read marks in key order. The tests take the positions as the order of their own inserts,
    // so {1, 0} means the first row was read and the second still waits.
    QList<int> lvs() {
        QList<int> list;
        for (const QString& r : rows(pos(), QStringLiteral("SELECT LV FROM mapa_resumo ORDER BY PK_MAPA_RESUMO")))
            list << r.toInt();
        return list;
    }

    // Each record reads store|PDV|title|text|exception|type. The type is the last field, which
    // lets a test check it with endsWith when the error text before it varies.
    QStringList ocorrencias() {
        return rows(erp(), QStringLiteral("SELECT COD_LOJA, NUM_PDV, DES_TITULO, DES_TEXTO, DES_EXCECAO, NUM_TIPO "
                                          "FROM TAB_OCORRENCIA_ONLINE ORDER BY NUM_OCORRENCIA"));
    }

    // An ERP item; the ERP's trigger works out the fiscal total and the debited ICMS.
    bool item(int pdv, int cupom, int seq, const char* situacao, int tributacao, const char* aliquota,
              const char* total, const char* qtd = "1", int ind = 0, const QDate& dia = kDia) {
        // The total is bound twice, as the ICMS base and as the product total, and VAL_ICMS
        // receives the rate, not an amount. Every item carries a discount of 0.50, so three
        // counted items give 1.50 in the summary. ind 0 is an ordinary item; other values must be
        // left out of the sums.
        return run(erp(),
                   QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, "
                                  "NUM_SEQ_ITEM, COD_EAN, DES_SITUACAO_TRIB, QTD_TOTAL_PRODUTO, TIPO_IND_3_11, "
                                  "VAL_BC_ICMS, VAL_ICMS, VAL_TOTAL_PRODUTO, VAL_DESCONTO, COD_TRIBUTACAO) "
                                  "VALUES (?, ?, ?, ?, ?, '7890000000001', ?, ?, ?, ?, ?, ?, '0.50', ?)"),
                   {kLoja, dia, pdv, cupom, seq, QString::fromLatin1(situacao), QString::fromLatin1(qtd), ind,
                    QString::fromLatin1(total), QString::fromLatin1(aliquota), QString::fromLatin1(total), tributacao});
    }

    bool seqCupom(int pdv, int cupom, bool comChave, const QDate& dia = kDia) {
        // Without comChave the key is stored as NULL. That is what separates a fiscal-printer
        // coupon from a CF-e one when the ERP builds its own summaries.
        return run(erp(),
                   QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, NUM_CHAVE_CFE) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   {kLoja, dia, pdv, cupom, comChave ? QVariant(QStringLiteral("CFe3525%1").arg(cupom)) : QVariant()});
    }

    bool mrErp(int loja, int pdv, const QDate& dia, const char* conferido, const char* imposto = "9.99") {
        // A summary already in the ERP. The gross sale of 5 and the tax of 9.99 match nothing the
        // passes compute, so finding 9.99 afterwards proves the row was not touched.
        return run(erp(),
                   QStringLiteral("INSERT INTO TAB_MR (COD_LOJA, DTA_LANCAMENTO, NUM_PDV, VAL_VENDA_BRUTA, "
                                  "VAL_IMPOSTO, FLG_CONFERIDO) VALUES (?, ?, ?, 5, ?, ?)"),
                   {loja, dia, pdv, QString::fromLatin1(imposto), QString::fromLatin1(conferido)});
    }

private slots:
    void initTestCase() {
        // Under this locale QLocale writes a decimal comma, while the expected texts all have a
        // point. A number that went through locale formatting on its way to the database would
        // show up as a difference or an error.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        // Has to succeed before m_ctx is used. QVERIFY2 returns from the function on failure, and
        // Qt Test then skips the tests.
        QVERIFY2(m_rig.abre(&error), qPrintable(error));
        m_ctx->keeper.intervaloReconexaoMs = 100;
        m_mapa = std::make_unique<DailySummary>(m_ctx.get());

        // These rows stay for the whole run, since init does not delete them. Store 3 gets no
        // parameter row, yet its summaries are copied: only an explicit 'N' turns fiscal control
        // off. COD_BC_MR picks the base column of the summary, so '1' leads to VAL_BC_ICMS_1 and
        // '2' to VAL_BC_ICMS_2. The '12' of the 25% rate names a column TAB_MR does not have,
        // which colunaDeBaseInexistenteFalha depends on.
        for (const char* sql :
             {"INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA) VALUES (3, 'LOJA 3', "
              "'11222333000181', 'N')",
              "INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA) VALUES (4, 'LOJA 4', "
              "'11222333000262', 'N')",
              "INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA, FLG_CONTROLE_FISCAL) VALUES (4, 'N')",
              "INSERT INTO TAB_SAT (COD_SAT, NUM_SERIE_SAT, COD_LOJA) VALUES (1, '900001', 3)",
              // PDV 1 fiscal printer, 2 SAT, 3 NFC-e.
              "INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV) VALUES (3, 1, 'PDV 1')",
              "INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV, COD_SAT) VALUES (3, 2, 'PDV 2', 1)",
              "INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV, FLG_NFCE) VALUES (3, 3, 'PDV 3', 'S')",
              "INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV) VALUES (4, 1, 'PDV 1')",
              "INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, DES_TRIBUTACAO, TIPO_TRIBUTACAO, VAL_ICMS, COD_BC_MR) "
              "VALUES (18, 'ICMS 18', 0, 18, '1')",
              "INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, DES_TRIBUTACAO, TIPO_TRIBUTACAO, VAL_ICMS, COD_BC_MR) "
              "VALUES (12, 'ICMS 12', 0, 12, '2')",
              "INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, DES_TRIBUTACAO, TIPO_TRIBUTACAO, VAL_ICMS, COD_BC_MR) "
              "VALUES (40, 'ISENTO', 1, 0, NULL)",
              "INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, DES_TRIBUTACAO, TIPO_TRIBUTACAO, VAL_ICMS, COD_BC_MR) "
              "VALUES (25, 'ICMS 25', 0, 25, '12')"})
            QVERIFY(run(erp(), QString::fromLatin1(sql)));
    }

    // Qt Test calls this before every test and before every row of a data-driven one. It resets
    // rows and shared state only: a trigger or a callback set on m_mapa outlives it and must be
    // removed by the test that added it.
    void init() {
        for (const char* t : {"mapa_resumo", "venda", "cupom"})
            QVERIFY(run(pos(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));
        for (const char* t :
             {"TAB_MR", "TAB_PRODUTO_PDV", "TAB_SEQ_CUPOM", "TAB_TESOURARIA_STATUS", "TAB_OCORRENCIA_ONLINE"})
            QVERIFY(run(erp(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));
        m_view.progresso.clear();
        // The list belongs to the shared context, so entries from one test would otherwise still
        // be there in the next.
        m_ctx->vListaPDVSemCadastro.clear();
        // Besides unticking the options, this drops the memo callback of excluirMapa, which
        // captures a local variable of that test by reference.
        m_mapa->tela = {};
    }

    // ------------------------------------------------------------------ copy from the point of sale

    // PDV 1's ICMS comes from the ERP items; PDV 2's items carry none, so the till's ICMS of the day is
    // taken, without coupon 11 that coupon 12 cancelled.
    void copiaDiaComImpostoEFallback() {
        QVERIFY(mapaPdv(kLoja, 1, kDia));
        QVERIFY(mapaPdv(kLoja, 2, kDia));
        QVERIFY(item(1, 10, 1, "T", 18, "18", "100.03"));         // 18.0054 -> 18.01
        QVERIFY(item(1, 10, 2, "T", 18, "18", "0.05"));           // 0.009 -> 0.01
        QVERIFY(item(1, 10, 3, "T", 18, "18", "500.00", "1", 1)); // not an ordinary item
        QVERIFY(item(2, 10, 1, "I", 40, "0", "20.00"));
        // Coupons 10 and 13 count and 11 does not: 1.11 + 2.22 = 3.33. Had the cancelled coupon
        // been included, the tax would be 53.33.
        for (const auto& v : {std::pair{10, "1.11"}, std::pair{11, "50.00"}, std::pair{13, "2.22"}})
            QVERIFY(run(pos(),
                        QStringLiteral("INSERT INTO venda (DATA, NUMERO_LOJA, PDV, CUPOM, NUM_SEQ_ITEM, VAL_ICMS) "
                                       "VALUES (?, 3, 2, ?, 1, ?)"),
                        {QDateTime(kDia, QTime(9, 0)), v.first, QString::fromLatin1(v.second)}));
        // The cancellation is a coupon of its own, number 12, that points to 11 through
        // CUPOM_CANCELADO. The sale rows of coupon 11 carry no mark, so the link has to be
        // followed to leave them out.
        QVERIFY(run(pos(),
                    QStringLiteral("INSERT INTO cupom (DATA, NUMERO_LOJA, PDV, CUPOM, CUPOM_CANCELADO, "
                                   "TIPO_OPERACAO) VALUES (?, 3, 2, 12, 11, 'CANCELAMENTO')"),
                    {QDateTime(kDia, QTime(9, 30))}));

        m_mapa->ExecutaFrtRtgMR();

        // Everything before the tax is the same for both PDVs, as mapaPdv wrote the same amounts.
        // The three leading zeros and the 0.00 before the final 0.01 (VAL_BC_ICMS_2) are columns
        // the till row left unset.
        const QString comum = QStringLiteral("0|0|0|101|180|1234567.8900|1334567.9000|100000.0100|0.10|3.33|10.01|"
                                             "20.02|30.03|33.33|33.34|0.00|0.01|");
        // The tax is rounded per item before adding: 18.01 + 0.01 = 18.02. Rounding only the sum,
        // 18.0054 + 0.009 = 18.0144, would give 18.01.
        QCOMPARE(tabMr(kLoja, 1, kDia), comum + QStringLiteral("18.02|N"));
        QCOMPARE(tabMr(kLoja, 2, kDia), comum + QStringLiteral("3.33|N"));
        QCOMPARE(lvs(), (QList<int>{1, 1}));
        QCOMPARE(ocorrencias(), QStringList{});
        QVERIFY(!m_view.progresso.isEmpty());
        QCOMPARE(m_view.progresso.last(), qMakePair(0, 0));
    }

    // The row already has LV 1, so the pass finds nothing to copy. It still reports the closing
    // progress of (0, 0), which the view gets at the end of a full pass too.
    void semPendentesNaoEscreve() {
        QVERIFY(mapaPdv(kLoja, 1, kDia, 1));
        m_mapa->ExecutaFrtRtgMR();
        QCOMPARE(rows(erp(), QStringLiteral("SELECT COUNT(*) FROM TAB_MR")), QStringList{QStringLiteral("0")});
        QCOMPARE(m_view.progresso.last(), qMakePair(0, 0));
    }

    // mrErp sets no coupon numbers, so 101 and 180 in the result can only come from the till's
    // row. An unconferred summary for the same store, PDV and day is therefore replaced, not
    // refused as a duplicate.
    void substituiMapaNaoConferido() {
        QVERIFY(mrErp(kLoja, 1, kDia, "N"));
        QVERIFY(mapaPdv(kLoja, 1, kDia));
        m_mapa->ExecutaFrtRtgMR();
        QVERIFY(tabMr(kLoja, 1, kDia).startsWith(QStringLiteral("0|0|0|101|180|1234567.8900|")));
        QCOMPARE(lvs(), QList<int>{1});
    }

    // The conferred summary stays; the refusal is recorded, the row is marked read and the pass stops,
    // so the next day's row waits.
    void mapaConferidoFicaIntacto() {
        QVERIFY(mrErp(kLoja, 1, kDia, "S"));
        QVERIFY(mapaPdv(kLoja, 1, kDia));
        QVERIFY(mapaPdv(kLoja, 1, kDia.addDays(1)));
        m_mapa->ExecutaFrtRtgMR();
        QVERIFY(tabMr(kLoja, 1, kDia).endsWith(QStringLiteral("|9.99|S")));
        QVERIFY(tabMr(kLoja, 1, kDia.addDays(1)).isEmpty());
        QCOMPARE(lvs(), (QList<int>{1, 0}));
        const QStringList oc = ocorrencias();
        QCOMPARE(oc.size(), 1);
        // Only the start is compared, because the rest is the database's own error text. The type
        // 2 checked below sets an error apart from the notices of type 1.
        QVERIFY2(
            oc[0].startsWith(QStringLiteral("3|1|ERRO MAPA RESUMO...|INCLUINDO MAPA RESUMO...|QSqlError Mensagem: ")),
            qPrintable(oc[0]));
        QVERIFY(oc[0].endsWith(QStringLiteral("|2")));
    }

    // A refusal that no rule names final (here a trigger of the test) leaves the summary pending, reported
    // once a day, while the summaries after it are posted; once the refusal is gone the summary follows.
    // Marked read, it would be lost for good.
    void recusaNaoFinalFicaPendente() {
        QVERIFY(run(erp(), QStringLiteral("CREATE EXCEPTION EXC_TESTE_MR 'recusa injetada pelo teste'")));
        // Refuses PDV 1 only, so the same pass shows one summary held back and the next one
        // posted.
        QVERIFY(run(erp(), QStringLiteral("CREATE TRIGGER TRG_TESTE_MR FOR TAB_MR BEFORE INSERT AS BEGIN IF "
                                          "(NEW.NUM_PDV = 1) THEN EXCEPTION EXC_TESTE_MR; END")));
        bool removida = false;
        // The trigger goes first, because Firebird will not drop an exception that a trigger still
        // uses.
        const auto remove = [&] {
            removida = run(erp(), QStringLiteral("DROP TRIGGER TRG_TESTE_MR")) &&
                       run(erp(), QStringLiteral("DROP EXCEPTION EXC_TESTE_MR"));
        };
        // A failed QVERIFY returns at once, and init deletes only rows. Without this guard the
        // trigger would stay and refuse the PDV 1 summaries of all later tests.
        const auto fim = qScopeGuard([&] {
            if (!removida)
                remove();
        });
        QVERIFY(mapaPdv(kLoja, 1, kDia));
        QVERIFY(mapaPdv(kLoja, 2, kDia));
        m_mapa->ExecutaFrtRtgMR();
        // The second pass meets the same refusal again; the single occurrence expected below shows
        // it is not reported twice on the same day.
        m_mapa->ExecutaFrtRtgMR();
        QVERIFY(tabMr(kLoja, 1, kDia).isEmpty());
        QVERIFY(!tabMr(kLoja, 2, kDia).isEmpty());
        QCOMPARE(lvs(), (QList<int>{0, 1}));
        const QStringList oc = ocorrencias();
        QCOMPARE(oc.size(), 1);
        QVERIFY2(oc[0].contains(QStringLiteral("EXC_TESTE_MR")), qPrintable(oc[0]));
        remove();
        QVERIFY(removida);
        m_mapa->ExecutaFrtRtgMR();
        QVERIFY(!tabMr(kLoja, 1, kDia).isEmpty());
        QCOMPARE(lvs(), (QList<int>{1, 1}));
    }

    // A store without fiscal control is not an error to retry: the row is marked read, no summary
    // is written and a notice of type 1 is left, so the next pass does not meet it again.
    void lojaSemControleFiscal() {
        QVERIFY(mapaPdv(kLojaSemCf, 1, kDia));
        m_mapa->ExecutaFrtRtgMR();
        QCOMPARE(rows(erp(), QStringLiteral("SELECT COUNT(*) FROM TAB_MR")), QStringList{QStringLiteral("0")});
        QCOMPARE(lvs(), QList<int>{1});
        QCOMPARE(ocorrencias(), QStringList{QStringLiteral("4|1|CONTROLE FISCAL NÃO EXISTE...|INCLUINDO MAPA RESUMO..."
                                                           "|Não existe controle Fiscal para a loja 4|1")});
    }

    // PDV 9 is not in TAB_PDV. Its row is consumed without a summary, so it cannot hold up the
    // queue.
    void pdvNaoCadastradoSoMarcaLido() {
        QVERIFY(mapaPdv(kLoja, 9, kDia));
        m_mapa->ExecutaFrtRtgMR();
        QCOMPARE(rows(erp(), QStringLiteral("SELECT COUNT(*) FROM TAB_MR")), QStringList{QStringLiteral("0")});
        QCOMPARE(lvs(), QList<int>{1});
    }

    void fechamentoAutomaticoParaAPassagem() {
        QVERIFY(mapaPdv(kLoja, 1, kDia));
        // Returning true stops the pass before the first row is handled, which is why LV stays 0
        // and the row is left for a later pass.
        m_mapa->executaFechamentoAutomatico = [] { return true; };
        m_mapa->ExecutaFrtRtgMR();
        // m_mapa is shared and init does not clear this callback; left in place, it would stop the
        // passes of every later test.
        m_mapa->executaFechamentoAutomatico = nullptr;
        QCOMPARE(lvs(), QList<int>{0});
        QCOMPARE(rows(erp(), QStringLiteral("SELECT COUNT(*) FROM TAB_MR")), QStringList{QStringLiteral("0")});
    }

    // The limit is inclusive and compares whole dates. 15 January is marked although 15 is greater
    // than 10, which a comparison by day of the month would miss. 11 February is past the limit,
    // and the last row belongs to store 4, so both stay pending.
    void marcaProcessadoPorDiaDoCalendario() {
        QVERIFY(mapaPdv(kLoja, 1, QDate(2020, 1, 15)));
        QVERIFY(mapaPdv(kLoja, 1, QDate(2020, 2, 10)));
        QVERIFY(mapaPdv(kLoja, 1, QDate(2020, 2, 11)));
        QVERIFY(mapaPdv(kLoja + 1, 1, QDate(2020, 1, 15)));
        QVERIFY(m_mapa->MarcaProcessadoMR(QDate(2020, 2, 10), kLoja));
        QCOMPARE(lvs(), (QList<int>{1, 1, 0, 0}));
    }

    // ------------------------------------------------------------------ summaries from ERP data

    void textoDoDiaPorBanco() {
        // The query comes as a list of pieces, joined here so that the condition can be searched
        // as one text. Numbers 0 and 2 cut the time off with CAST, 3 with trunc; without that, a
        // coupon stamped during the day would not equal the bare date bound to pDATA.
        QVERIFY(DailySummary::qryPdvSemMapa(0).join(u' ').contains(
            QStringLiteral("CAST(tab_seq_cupom.dta_seq AS DATE) =:pDATA")));
        QVERIFY(
            DailySummary::qryPdvSemMapa(2).join(u' ').contains(QStringLiteral("CAST(tab_seq_cupom.dta_seq AS DATE)")));
        QVERIFY(
            DailySummary::qryPdvSemMapa(3).join(u' ').contains(QStringLiteral("trunc(tab_seq_cupom.dta_seq) =:pDATA")));
    }

    void criaMapaDoErp() {
        QVERIFY(seqCupom(2, 20, true));
        QVERIFY(seqCupom(2, 21, true));
        QVERIFY(seqCupom(2, 22, true));
        QVERIFY(item(2, 20, 1, "T", 18, "18", "100.00"));
        QVERIFY(item(2, 20, 2, "T", 12, "12", "50.00"));
        QVERIFY(item(2, 21, 1, "I", 40, "0", "7.77"));
        QVERIFY(item(2, 21, 2, "T", 18, "18", "0.00"));         // total 0
        QVERIFY(item(2, 21, 3, "T", 18, "18", "5.00", "0"));    // quantity 0
        QVERIFY(item(2, 21, 4, "T", 18, "18", "5.00", "1", 1)); // not ordinary
        QVERIFY(item(2, 22, 1, "T", 18, "18", "40.00"));
        // The whole of coupon 22 drops out: its 40.00 is in no total, not even the cancelled one,
        // and the coupon range ends at 21 although 22 has a key.
        QVERIFY(run(
            erp(), QStringLiteral("UPDATE TAB_PRODUTO_PDV SET FLG_CUPOM_CANCELADO = 'S' WHERE NUM_CUPOM_FISCAL = 22")));
        // A fiscal-printer PDV: items but no CF-e keys.
        QVERIFY(seqCupom(1, 30, false));
        QVERIFY(item(1, 30, 1, "T", 18, "18", "10.00"));

        QVERIFY(m_mapa->CriaMapaInfTavarix(kDia));
        // Three items count: 100.00 + 50.00 + 7.77 = 157.77 gross, 3 x 0.50 = 1.50 discount, 7.77
        // exempt. The tax is 18.00 + 6.00 = 24.00. The bases fall in VAL_BC_ICMS_1 and
        // VAL_BC_ICMS_2, while VAL_BC_ICMS_0 stays 0.00.
        QCOMPARE(tabMr(kLoja, 2, kDia),
                 QStringLiteral("0|0|0|20|21|0.0000|0.0000|157.7700|1.50|0.00|0.00|7.77|0.00|0.00|100.00|50.00|0.00|"
                                "24.00|N"));
        QVERIFY(tabMr(kLoja, 1, kDia).isEmpty());
        const QString aviso =
            QStringLiteral("3|2|Criação de Mapa com Informações do Tavarix|Mapa Resumo Criado com "
                           "informações do Tavarix.|Mapa Resumo Criado com informações do Tavarix.|1");
        QCOMPARE(ocorrencias(), QStringList{aviso});

        // A second call for the same day succeeds without adding a summary or repeating the
        // notice, so it can be run again.
        QVERIFY(m_mapa->CriaMapaInfTavarix(kDia));
        QCOMPARE(rows(erp(), QStringLiteral("SELECT COUNT(*) FROM TAB_MR")), QStringList{QStringLiteral("1")});
        QCOMPARE(ocorrencias(), QStringList{aviso});
    }

    // The 25% rate points to base 12, so the statement names a column TAB_MR lacks. The call
    // returns false, writes no summary and records an error that names the column, which tells the
    // maintainer which tax row to look at.
    void colunaDeBaseInexistenteFalha() {
        QVERIFY(seqCupom(2, 20, true));
        QVERIFY(item(2, 20, 1, "T", 25, "25", "10.00"));
        QVERIFY(!m_mapa->CriaMapaInfTavarix(kDia));
        QCOMPARE(rows(erp(), QStringLiteral("SELECT COUNT(*) FROM TAB_MR")), QStringList{QStringLiteral("0")});
        const QStringList oc = ocorrencias();
        QCOMPARE(oc.size(), 1);
        QVERIFY2(oc[0].startsWith(QStringLiteral("3|2|Criação de Mapa com Informações do Tavarix|Erro Criação de Mapa "
                                                 "com Informações do Tavarix|Erro: ")),
                 qPrintable(oc[0]));
        QVERIFY(oc[0].contains(QStringLiteral("VAL_BC_ICMS_12")));
    }

    // For the SAT PDV the tax is worked out again from the items: 18% of 100.03 is 18.0054, stored
    // as 18.01 in place of 9.99. The other two have the same item, so only the conferred flag or
    // the kind of PDV explains why they keep 9.99.
    void ajustaImpostoDebitado() {
        QVERIFY(item(2, 20, 1, "T", 18, "18", "100.03"));
        QVERIFY(item(3, 20, 1, "T", 18, "18", "100.03"));
        QVERIFY(item(1, 20, 1, "T", 18, "18", "100.03"));
        QVERIFY(mrErp(kLoja, 2, kDia, "N")); // SAT: corrected
        QVERIFY(mrErp(kLoja, 3, kDia, "S")); // conferred NFC-e: left alone
        QVERIFY(mrErp(kLoja, 1, kDia, "N")); // fiscal printer: left alone
        QVERIFY(m_mapa->PR_VerificaImpostoDebitadoMapa(kLoja, kDia));
        QCOMPARE(rows(erp(),
                      QStringLiteral("SELECT NUM_PDV, CAST(VAL_IMPOSTO AS VARCHAR(20)) FROM TAB_MR ORDER BY NUM_PDV")),
                 (QStringList{QStringLiteral("1|9.99"), QStringLiteral("2|18.01"), QStringLiteral("3|9.99")}));
    }

    // restam lists the PDVs whose summary is left, and status holds PDV|TIPO_STATUS. PDV 0 stands
    // for all of them. PDV 2 has status 5, the closed treasury, so its summary survives even when
    // it is asked for by number; PDV 3 survives because it is conferred. Only PDV 1 can be
    // deleted, and its status goes from 2 to 0 only with totalPorEcf.
    void excluirMapa_data() {
        QTest::addColumn<bool>("deleta");
        QTest::addColumn<bool>("totalPorEcf");
        QTest::addColumn<int>("pdv");
        QTest::addColumn<QStringList>("restam");
        QTest::addColumn<QStringList>("status");
        QTest::newRow("box not ticked") << false << false << 0
                                        << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}
                                        << QStringList{QStringLiteral("1|2"), QStringLiteral("2|5")};
        QTest::newRow("every PDV, closed treasury and conferred stay")
            << true << false << 0 << QStringList{QStringLiteral("2"), QStringLiteral("3")}
            << QStringList{QStringLiteral("1|2"), QStringLiteral("2|5")};
        QTest::newRow("every PDV, total per ECF reopens the treasury")
            << true << true << 0 << QStringList{QStringLiteral("2"), QStringLiteral("3")}
            << QStringList{QStringLiteral("1|0"), QStringLiteral("2|5")};
        QTest::newRow("one PDV") << true << false << 2
                                 << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}
                                 << QStringList{QStringLiteral("1|2"), QStringLiteral("2|5")};
    }

    void excluirMapa() {
        QFETCH(bool, deleta);
        QFETCH(bool, totalPorEcf);
        QFETCH(int, pdv);
        QVERIFY(mrErp(kLoja, 1, kDia, "N"));
        QVERIFY(mrErp(kLoja, 2, kDia, "N"));
        QVERIFY(mrErp(kLoja, 3, kDia, "S"));
        QVERIFY(run(erp(),
                    QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                   "VALUES (3, 1, ?, 2)"),
                    {kDia}));
        QVERIFY(run(erp(),
                    QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                   "VALUES (3, 2, ?, 5)"),
                    {kDia}));
        QStringList memo;
        m_mapa->tela.deletaMapa = deleta;
        m_mapa->tela.totalPorEcf = totalPorEcf;
        // The callback writes to a local list, so it is valid only during this test; init replaces
        // tela before the next one.
        m_mapa->tela.memo = [&memo](const QString& l) { memo << l; };
        // The call gets 14:00 while the rows are stored by day, so the deletion has to ignore the
        // time to find them.
        QVERIFY(m_mapa->ExcluirMapa(kLoja, pdv, QDateTime(kDia, QTime(14, 0))));
        QTEST(rows(erp(), QStringLiteral("SELECT NUM_PDV FROM TAB_MR ORDER BY NUM_PDV")), "restam");
        QTEST(rows(erp(), QStringLiteral("SELECT NUM_PDV, TIPO_STATUS FROM TAB_TESOURARIA_STATUS ORDER BY NUM_PDV")),
              "status");
        // Nothing goes to the memo in any of the cases, including those where a summary is kept.
        QCOMPARE(memo, QStringList{});
    }

    void verificaMapaConferido_data() {
        QTest::addColumn<QString>("conferido"); // empty: no summary
        QTest::addColumn<bool>("esperado");
        QTest::newRow("no summary") << QString() << false;
        QTest::newRow("not conferred") << QStringLiteral("N") << false;
        QTest::newRow("conferred") << QStringLiteral("S") << true;
    }

    void verificaMapaConferido() {
        QFETCH(QString, conferido);
        // An empty value inserts nothing, so the first case asks about a day that has no summary
        // at all, which must count as not conferred.
        if (!conferido.isEmpty())
            QVERIFY(mrErp(kLoja, 1, kDia, conferido.toLatin1().constData()));
        QTEST(m_mapa->verificaMapaConferido(kDia, kLoja, 1), "esperado");
        // The answer belongs to the day asked for: a conferred summary on kDia says nothing about
        // the next day.
        QVERIFY(!m_mapa->verificaMapaConferido(kDia.addDays(1), kLoja, 1));
        QCOMPARE(ocorrencias(), QStringList{});
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDailySummary)
#include "TestDailySummary.moc"
