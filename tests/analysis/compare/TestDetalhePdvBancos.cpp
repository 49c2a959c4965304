// The PDV detail on real databases (MariaDB point of sale, Firebird ERP) over a small hand-made day:
// coupon by coupon totals, the one damaged coupon as the only difference, and the re-post schedule
// (one row per coupon, none while one is pending, a new one once the integrator has concluded it).

#include "TestDetalhePdvFixture.h"

#include "compare/DetalhePdv.h"
#include "compare/LojasAnalise.h"
#include "db/FirebirdShutdown.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace DetalheFixture;

// Builds one session on freshly filled databases and runs the test slots against it in declaration
// order. Each test makes its own DetalhePdv on that session, searches for the coupon rows, may
// hand some of them to agenda, and then checks the result through direct SQL on the session's own
// ERP connection. The schedule table is shared between tests, so those that count its rows empty
// it first. The Sotis test opens a second session on its own configuration but the same ERP file,
// and uses a different day to keep its coupons apart.
class TestDetalhePdvBancos : public QObject {
    Q_OBJECT

private:
    // Holds the configuration folders and the Sotis database copy; QTemporaryDir deletes them when
    // it is destroyed. Being declared before the session, it outlives it.
    QTemporaryDir m_dir;
    // Kept after initTestCase because sotisPorCupom writes a second configuration pointing at the
    // same ERP file.
    QString m_erpFile;
    std::unique_ptr<AnaliseSessao> m_sessao;
    std::unique_ptr<LojasAnalise> m_lojas;

    // QSqlDatabase is a shared handle, so the copy returned here uses the very connection the code
    // under test writes through.
    QSqlDatabase erp() const { return m_sessao->gestao.ConexaoGestao(); }

    // Counts the schedule rows matching an SQL condition; the default 1 = 1 counts the whole
    // table. The condition is pasted into the statement, so callers pass complete SQL. QVERIFY
    // cannot be used in here because it returns without a value, hence qFatal, which ends the
    // whole run.
    int agendamentos(const QString& condicao = QStringLiteral("1 = 1")) {
        QSqlQuery q(erp());
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM TAB_FRENTE_REPROC WHERE ") + condicao) || !q.next())
            qFatal("%s", qPrintable(q.lastError().text()));
        return q.value(0).toInt();
    }

    // Has to run before the search in a test that looks at pendingKind or counts rows, since
    // schedules left by an earlier test would otherwise show up there.
    void limpaAgendamentos() {
        QSqlQuery q(erp());
        QVERIFY2(q.exec(QStringLiteral("DELETE FROM TAB_FRENTE_REPROC")), qPrintable(q.lastError().text()));
    }

    // An error is only logged here and the rows are returned as they are, so callers notice a
    // failed search by the row count or contents. A test that expects no rows must call
    // DetalhePdv::pesquisa itself.
    QList<LinhaDetalhe> pesquisa(DetalhePdv& d, int loja = LOJA_ERP, int pdv = PDV, const QDate& dia = DIA) {
        QList<LinhaDetalhe> linhas;
        const QString erro = d.pesquisa(loja, pdv, dia, linhas);
        if (!erro.isEmpty())
            qWarning("%s", qPrintable(erro));
        return linhas;
    }

private slots:
    void initTestCase() {
        QString erro;
        const QString posDb = TestSupport::freshPosDatabase(&erro);
        QVERIFY2(!posDb.isEmpty(), qPrintable(erro));
        m_erpFile = TestSupport::freshErpDatabase(&erro);
        QVERIFY2(!m_erpFile.isEmpty(), qPrintable(erro));
        // Both databases are filled before the session connects, and the configuration written
        // next names the two of them.
        QVERIFY2(preenche(posDb, m_erpFile, &erro), qPrintable(erro));
        const QString pasta = m_dir.filePath(QStringLiteral("trabalho"));
        QVERIFY2(escreveKorva(pasta, posDb, m_erpFile, &erro), qPrintable(erro));
        m_sessao = std::make_unique<AnaliseSessao>(QStringLiteral("detalhe"));
        // These calls return an error text, so comparing with an empty QString means success and
        // prints the text on failure.
        QCOMPARE(conecta(*m_sessao, pasta), QString());
        m_lojas = std::make_unique<LojasAnalise>(*m_sessao);
        QCOMPARE(m_lojas->abre(), QString());
    }

    void cleanupTestCase() {
        // Reverse order of building: the stores object was constructed on the session, and the
        // Firebird client is shut down only when the session using it is gone.
        m_lojas.reset();
        m_sessao.reset();
        shutdownFirebirdClient();
    }

    // Every coupon of the point of sale, in order, with its four totals; coupon 5 lost an item in the
    // ERP and is a difference; the ERP-only coupon comes last, marked, with 0,00 on the point of sale.
    void totaisPorCupom() {
        DetalhePdv d(*m_sessao, *m_lojas);
        const QList<LinhaDetalhe> linhas = pesquisa(d);
        QCOMPARE(linhas.size(), CUPONS + 1);
        const LinhaDetalhe& soErp = linhas.last();
        QCOMPARE(soErp.CUPOM, CUPOM_SO_ERP);
        QVERIFY(soErp.erpOnly);
        QCOMPARE(soErp.ITENS_GESTAO, 3.00);
        QCOMPARE(soErp.ITENS_FRENTE + soErp.FINANC_FRENTE, 0.0);
        QVERIFY(soErp.DIFERENCA);
        // The sign reads as ERP minus point of sale: 3.00 in the ERP against 0.00 gives +3.00,
        // while a coupon short in the ERP comes out negative.
        QCOMPARE(differenceAmount(soErp), 3.00);
        QVERIFY2(situacaoDetalhe(soErp).contains(QStringLiteral("não reprocessável")),
                 qPrintable(situacaoDetalhe(soErp)));
        for (int i = 0; i < CUPONS; ++i) {
            const LinhaDetalhe& l = linhas.at(i);
            // Coupons are numbered from 1 without gaps and come back in that order, so row i holds
            // coupon i + 1. Other tests rely on this when they take row CUPOM_DANIFICADO - 1.
            const int n = i + 1;
            QVERIFY(!l.erpOnly);
            // For coupon 5 this is -(5 + 0.25) = -5.25, the value of the item missing in the ERP.
            // The 0.0 expected elsewhere has to be exact, because Qt's fuzzy comparison of doubles
            // gives no tolerance around zero.
            QCOMPARE(differenceAmount(l), n == CUPOM_DANIFICADO ? -(n + 0.25) : 0.0);
            QCOMPARE(l.CUPOM, n);
            QCOMPARE(l.DATA, DIA);
            QCOMPARE(l.LOJA, LOJA_ERP);
            QCOMPARE(l.PDV, PDV);
            QCOMPARE(l.ITENS_FRENTE, totalCupom(n));
            QCOMPARE(l.FINANC_FRENTE, totalCupom(n));
            QCOMPARE(l.FINANC_GESTAO, totalCupom(n));
            QCOMPARE(l.ITENS_GESTAO, n == CUPOM_DANIFICADO ? 10.00 : totalCupom(n));
            QCOMPARE(l.DIFERENCA, n == CUPOM_DANIFICADO);
            // The search leaves both marks unset; setting them is up to the caller.
            QVERIFY(!l.REPROCESSA && !l.DELETA_FINANCEIRO);
        }
    }

    // The other form of the ERP payment total reads receivables and cash movements, which this fixture
    // does not have: every coupon then shows 0 there and differs.
    void financeiroPeloFluxo() {
        DetalhePdv d(*m_sessao, *m_lojas);
        // Must come before the search, as it selects the query the search will use.
        d.alteraQueryFinanceiro(false);
        const QList<LinhaDetalhe> linhas = pesquisa(d);
        QCOMPARE(linhas.size(), CUPONS + 1);
        for (const LinhaDetalhe& l : linhas) {
            QCOMPARE(l.FINANC_GESTAO, 0.0);
            // This includes the ERP-only coupon, which already differs through its items.
            QVERIFY(l.DIFERENCA);
        }
    }

    void semCupons_data() {
        QTest::addColumn<int>("loja");
        QTest::addColumn<int>("pdv");
        QTest::addColumn<QDate>("dia");
        // The day must stay free of coupons: sotisPorCupom later adds some to the same ERP store
        // and PDV at DIA + 7.
        QTest::newRow("outro dia") << LOJA_ERP << PDV << DIA.addDays(1);
        QTest::newRow("outro pdv") << LOJA_ERP << 2 << DIA;
        QTest::newRow("outra loja") << 20 << PDV << DIA;
        QTest::newRow("loja sem par na frente") << 77 << PDV << DIA;
    }
    void semCupons() {
        QFETCH(int, loja);
        QFETCH(int, pdv);
        QFETCH(QDate, dia);
        DetalhePdv d(*m_sessao, *m_lojas);
        QList<LinhaDetalhe> linhas;
        // Called directly and not through the helper, so that an empty list caused by an error
        // cannot pass as an empty result. Having no coupons, or no matching store, is not an
        // error.
        QCOMPARE(d.pesquisa(loja, pdv, dia, linhas), QString());
        QCOMPARE(linhas.size(), 0);
    }

    // One row per coupon with the values of the grid; a pending schedule is not written twice; once the
    // integrator has concluded it, a new one is.
    void agendaUmaLinhaPorCupom() {
        limpaAgendamentos();
        DetalhePdv d(*m_sessao, *m_lojas);
        QList<LinhaDetalhe> linhas = pesquisa(d);
        QCOMPARE(linhas.size(), CUPONS + 1); // and the ERP-only coupon
        LinhaDetalhe danificado = linhas.at(CUPOM_DANIFICADO - 1);
        LinhaDetalhe outro = linhas.at(0);
        // This mark decides the kind stored in TIPO_REPROC: 1 with it, 0 without. REPROCESSA stays
        // false on both rows and they are still written, so agenda takes every row it is given and
        // choosing them is the caller's task.
        danificado.DELETA_FINANCEIRO = true;
        // One second of slack here and in the upper bound below keeps rounding of the stored time
        // from failing the check.
        const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(!d.existeAgendamentoCupom(DIA.startOfDay(), LOJA_ERP, PDV, CUPOM_DANIFICADO));
        // Starts at -1 so that a count never filled in cannot be mistaken for 0.
        int gravados = -1;
        QCOMPARE(d.agenda({danificado, outro}, &gravados), QString());
        QCOMPARE(gravados, 2);

        QSqlQuery q(erp());
        QVERIFY(q.exec(QStringLiteral("SELECT NUM_CUPOM, DTA_CUPOM, NUM_PDV, COD_LOJA, TIPO_REPROC, DTA_INCLUSAO, "
                                      "FLG_CONCLUIDO, COD_REPROC FROM TAB_FRENTE_REPROC ORDER BY NUM_CUPOM DESC")));
        // The descending order of the select puts coupon 5 ahead of coupon 1, matching these
        // pairs.
        for (const auto& [cupom, tipo] : {std::pair{CUPOM_DANIFICADO, 1}, std::pair{1, 0}}) {
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), cupom);
            QCOMPARE(q.value(1).toDate(), DIA);
            QCOMPARE(q.value(2).toInt(), PDV);
            QCOMPARE(q.value(3).toInt(), LOJA_ERP);
            QCOMPARE(q.value(4).toInt(), tipo);
            QVERIFY(q.value(5).toDateTime() >= antes);
            QVERIFY(q.value(5).toDateTime() <= QDateTime::currentDateTime().addSecs(1));
            QCOMPARE(q.value(6).toString(), QStringLiteral("N"));
            QVERIFY(q.value(7).toInt() > 0);
        }
        QVERIFY(!q.next());
        // Closes the select's cursor before the same connection goes on with more schedule calls;
        // q is used again for the update below.
        q.finish();
        QVERIFY(d.existeAgendamentoCupom(DIA.startOfDay(), LOJA_ERP, PDV, CUPOM_DANIFICADO));
        QVERIFY(!d.existeAgendamentoCupom(DIA.startOfDay(), LOJA_ERP, PDV, 2));

        // Pending: nothing more is written, for either coupon.
        QCOMPARE(d.agenda({danificado, outro}, &gravados), QString());
        QCOMPARE(gravados, 0);
        QCOMPARE(agendamentos(), 2);

        // Concluded by the integrator: the coupon can be scheduled again.
        QVERIFY(q.exec(QStringLiteral("UPDATE TAB_FRENTE_REPROC SET FLG_CONCLUIDO = 'S' WHERE NUM_CUPOM = 5")));
        QVERIFY(!d.existeAgendamentoCupom(DIA.startOfDay(), LOJA_ERP, PDV, CUPOM_DANIFICADO));
        QCOMPARE(d.agenda({danificado, outro}, &gravados), QString());
        // Only coupon 5 gets a new row; the entry of coupon 1 is still pending.
        QCOMPARE(gravados, 1);
        // The concluded row stays as history beside the new one: one 'S' plus one 'N' makes 2.
        QCOMPARE(agendamentos(QStringLiteral("NUM_CUPOM = 5")), 2);
        QCOMPARE(agendamentos(QStringLiteral("NUM_CUPOM = 5 AND FLG_CONCLUIDO = 'N'")), 1);
    }

    // Marking a coupon again while its schedule is pending: another kind changes the pending entry to it,
    // the same kind keeps it; either way one pending row, and the search shows it.
    void agendaDeNovo_data() {
        QTest::addColumn<bool>("primeiroDeleta");
        QTest::addColumn<bool>("segundoDeleta");
        QTest::addColumn<int>("atualizados");
        QTest::addColumn<int>("mantidos");
        // With a single coupon scheduled, exactly one of the two expected counts is 1.
        QTest::newRow("mesmo tipo") << false << false << 0 << 1;
        QTest::newRow("deleta financeiro depois") << false << true << 1 << 0;
        QTest::newRow("sem deleta depois") << true << false << 1 << 0;
    }
    void agendaDeNovo() {
        QFETCH(bool, primeiroDeleta);
        QFETCH(bool, segundoDeleta);
        QFETCH(int, atualizados);
        QFETCH(int, mantidos);
        limpaAgendamentos();
        DetalhePdv d(*m_sessao, *m_lojas);
        LinhaDetalhe l = pesquisa(d).at(CUPOM_DANIFICADO - 1);
        // -1 means no pending schedule; otherwise pendingKind carries the TIPO_REPROC value, 0 or
        // 1.
        QCOMPARE(l.pendingKind, -1);
        l.REPROCESSA = true;
        l.DELETA_FINANCEIRO = primeiroDeleta;
        SchedulingOutcome r;
        QCOMPARE(d.agenda({l}, nullptr, &r), QString());
        QCOMPARE(textoAgendamento(r), QStringLiteral("1 cupom(ns) agendado(s), 0 atualizado(s), 0 já agendado(s)"));

        const LinhaDetalhe agendado = pesquisa(d).at(CUPOM_DANIFICADO - 1);
        QCOMPARE(agendado.pendingKind, primeiroDeleta ? 1 : 0);
        QVERIFY2(situacaoDetalhe(agendado).startsWith(QStringLiteral("Agendado")),
                 qPrintable(situacaoDetalhe(agendado)));

        // l is still the row from the first search, with pendingKind at -1. The second call must
        // nevertheless find the pending entry, so agenda cannot rely on what the grid row says.
        l.DELETA_FINANCEIRO = segundoDeleta;
        int gravados = -1;
        QCOMPARE(d.agenda({l}, &gravados, &r), QString());
        // gravados counts new rows only: it is 0 even when the pending entry was changed to the
        // other kind.
        QCOMPARE(gravados, 0);
        // r still held inserted = 1 from the first call, so agenda has to start the outcome
        // afresh.
        QCOMPARE(r.inserted, 0);
        QCOMPARE(r.updated, atualizados);
        QCOMPARE(r.kept, mantidos);
        QCOMPARE(agendamentos(), 1);
        QCOMPARE(agendamentos(QStringLiteral("TIPO_REPROC = %1 AND FLG_CONCLUIDO = 'N'").arg(segundoDeleta ? 1 : 0)),
                 1);
        QCOMPARE(pesquisa(d).at(CUPOM_DANIFICADO - 1).pendingKind, segundoDeleta ? 1 : 0);
    }

    // A coupon that only the ERP has cannot be re-posted: the batch is refused, with its number, and
    // nothing is written.
    void recusaCupomSoDoErp() {
        limpaAgendamentos();
        DetalhePdv d(*m_sessao, *m_lojas);
        const QList<LinhaDetalhe> linhas = pesquisa(d);
        QVERIFY(linhas.last().erpOnly);
        SchedulingOutcome r;
        // The first coupon could be scheduled on its own. Placing it ahead of the refused one
        // shows that the refusal covers the whole batch, unlike a database error midway, which
        // keeps the earlier rows.
        const QString erro = d.agenda({linhas.first(), linhas.last()}, nullptr, &r);
        QVERIFY2(erro.startsWith(QStringLiteral("Cupom(ns) 99 existe(m) somente no Tavarix")), qPrintable(erro));
        QCOMPARE(agendamentos(), 0);
        QCOMPARE(r.inserted + r.updated + r.kept, 0);
    }

    // Sotis: the payment statement's correction (register types 60, 70, 90) is bound to each coupon's own
    // day, PDV, coupon and store, so it lowers the coupon it belongs to and no other.
    void sotisPorCupom() {
        const QDate dia = DIA.addDays(7);
        const QString sotisFile = m_dir.filePath(QStringLiteral("sotis.fdb"));
        QVERIFY2(QFile::copy(TestSupport::testEnvDir() + QStringLiteral("/sotis_template.fdb"), sotisFile),
                 "sotis_template.fdb missing: run the fixture_sotis_template test first");
        // The copy takes over the template's permissions, so write access is set explicitly before
        // rows are inserted.
        QFile::setPermissions(sotisFile, QFile::ReadOwner | QFile::WriteOwner);
        QString erro;
        {
            // The handle and its query live in an inner block because removeDatabase below needs
            // all users of the connection to be gone.
            QSqlDatabase sotis = TestSupport::openFirebird(QStringLiteral("f_sotis"), sotisFile, false, &erro);
            QVERIFY2(sotis.isOpen(), qPrintable(erro));
            QSqlQuery q(sotis);
            QVERIFY2(q.exec(QStringLiteral("INSERT INTO TB_UNIDADE VALUES (1, '12.345.678/0001-95', 'Loja Um Ltda', "
                                           "'Loja Um')")),
                     qPrintable(q.lastError().text()));
            struct Registro {
                int coo;
                const char* tipo;
                double valor, troco;
            };
            // Coupon 1 has items of 10.00 and a payment of 12.00 less 2.00 change, so 10.00.
            // Coupon 2 has 5.00 of each, and its type 60 register of 1.00 brings the payment down
            // to 5.00 - 1.00 = 4.00.
            for (const Registro& r :
                 {Registro{1, "01", 10.00, 0}, Registro{1, "03", 12.00, 2.00}, Registro{2, "01", 5.00, 0},
                  Registro{2, "03", 5.00, 0}, Registro{2, "60", 1.00, 0}}) {
                QVERIFY(q.prepare(QStringLiteral("INSERT INTO TB_PDV_MOVOUTRA (MOV_DT_MOVIMENTO, MOV_LOJA, MOV_ECF, "
                                                 "MOV_COO, MOV_TPO_REGISTRO, MOV_VLR_TOTAL, MOV_VLR_TROCO) VALUES "
                                                 "(?, 1, ?, ?, ?, ?, ?)")));
                for (const QVariant& v : QVariantList{dia, PDV, r.coo, QString::fromLatin1(r.tipo), r.valor, r.troco})
                    q.addBindValue(v);
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
            sotis.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("f_sotis"));
        // The ERP gets the same items and payments but no counterpart of the type 60 register, so
        // coupon 2 must differ by 1.00 in the payment alone.
        for (const auto& [cupom, valor, recebido, troco] :
             {std::tuple{1, 10.00, 12.00, 2.00}, std::tuple{2, 5.00, 5.00, 0.0}}) {
            QSqlQuery q(erp());
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, "
                                             "NUM_CUPOM_FISCAL, NUM_SEQ_ITEM, COD_EAN, VAL_TOTAL_PRODUTO, "
                                             "VAL_TOTAL_PRODUTO_FISC, QTD_TOTAL_PRODUTO) VALUES (?, ?, ?, ?, 1, '789', "
                                             "?, ?, 1)")));
            for (const QVariant& v : QVariantList{LOJA_ERP, dia, PDV, cupom, valor, valor})
                q.addBindValue(v);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_PDV, "
                                             "NUM_CUPOM_FISCAL, NUM_SEQ_FIN, COD_FINALIZADORA, VAL_RECEBIDO, "
                                             "VAL_TROCO, COD_TIPO) VALUES (?, ?, ?, ?, 1, 1, ?, ?, 3)")));
            for (const QVariant& v : QVariantList{LOJA_ERP, dia, PDV, cupom, recebido, troco})
                q.addBindValue(v);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }

        const QString pasta = m_dir.filePath(QStringLiteral("sotis"));
        QDir().mkpath(pasta);
        QVERIFY2(KorvaConfig::write(pasta + QStringLiteral("/KORVA.XML"),
                                    TestSupport::analysisSotisKorvaValues(m_erpFile, sotisFile), &erro),
                 qPrintable(erro));
        // A separate session with its own name, because the shared one stays connected meanwhile.
        AnaliseSessao sessao(QStringLiteral("detalhesotis"));
        QCOMPARE(conecta(sessao, pasta), QString());
        LojasAnalise lojas(sessao);
        QCOMPARE(lojas.abre(), QString());
        DetalhePdv d(sessao, lojas);
        QList<LinhaDetalhe> linhas;
        QCOMPARE(d.pesquisa(LOJA_ERP, PDV, dia, linhas), QString());
        QCOMPARE(linhas.size(), 2);
        QCOMPARE(linhas.at(0).CUPOM, 1);
        QCOMPARE(linhas.at(0).ITENS_FRENTE, 10.00);
        // Would be 9.00 if the correction of coupon 2 leaked into this one.
        QCOMPARE(linhas.at(0).FINANC_FRENTE, 10.00);
        QVERIFY(!linhas.at(0).DIFERENCA);
        QCOMPARE(linhas.at(1).CUPOM, 2);
        QCOMPARE(linhas.at(1).ITENS_FRENTE, 5.00);
        QCOMPARE(linhas.at(1).FINANC_FRENTE, 4.00);
        QCOMPARE(linhas.at(1).FINANC_GESTAO, 5.00);
        QVERIFY(linhas.at(1).DIFERENCA);
    }

    // A failing insert reports the database's text; what was written before it stays.
    void falhaNoMeioDoLote() {
        limpaAgendamentos();
        QSqlQuery ddl(erp());
        // The constraint makes the database itself reject coupon 3, giving a real failure at a
        // known place in the batch.
        QVERIFY2(ddl.exec(QStringLiteral("ALTER TABLE TAB_FRENTE_REPROC ADD CONSTRAINT CK_TESTE_CUPOM_3 "
                                         "CHECK (NUM_CUPOM <> 3)")),
                 qPrintable(ddl.lastError().text()));
        DetalhePdv d(*m_sessao, *m_lojas);
        const QList<LinhaDetalhe> linhas = pesquisa(d);
        int gravados = -1;
        // Coupons 1 to 4: the first two are written, 3 is rejected, and 4 is not written after it.
        // The count is filled in even though an error is returned.
        const QString erro = d.agenda(linhas.mid(0, 4), &gravados);
        // Dropped before the results are checked, since a failed check leaves the function at once
        // and the constraint would stay on the table.
        QVERIFY(ddl.exec(QStringLiteral("ALTER TABLE TAB_FRENTE_REPROC DROP CONSTRAINT CK_TESTE_CUPOM_3")));
        QVERIFY2(erro.contains(QStringLiteral("CK_TESTE_CUPOM_3")), qPrintable(erro));
        QCOMPARE(gravados, 2);
        QCOMPARE(agendamentos(), 2);
        QCOMPARE(agendamentos(QStringLiteral("NUM_CUPOM IN (1, 2)")), 2);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include after it
// is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDetalhePdvBancos)
#include "TestDetalhePdvBancos.moc"
