// The cycle's own rules, with recording steps plugged in: the order of the steps, the gates, the failure
// guard, the early ends and the follow-up jobs. The gates and the reader work on real databases.

#include "SyncRig.h"

#include "config/Scrambling.h"
#include "cycle/CycleDriver.h"
#include "cycle/DayGates.h"
#include "cycle/ReaderSql.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <stdexcept>
#include <tuple>

class TestCycleDriver : public QObject {
    Q_OBJECT

private:
    SyncRig m_rig;
    // These references bind to the rig's own pointers, not to the objects behind them, so they
    // stay usable when the rig fills or renews the pointers. m_rig has to be declared before them,
    // since members are initialised in declaration order.
    std::unique_ptr<TDMTabGST>& m_gst = m_rig.gst;
    std::unique_ptr<TDMTabFRENTE>& m_frente = m_rig.frente;
    RecordingSyncView& m_view = m_rig.view;
    std::unique_ptr<SyncContext>& m_ctx = m_rig.ctx;
    // The driver receives raw pointers to the gates and the context, so both must outlive it.
    // Declaring the gates first also makes them the later of the two to be destroyed.
    std::unique_ptr<DayGates> m_gates;
    std::unique_ptr<CycleDriver> m_driver;
    QStringList m_calls;    // "step:coupon"
    QStringList m_followUp; // follow-up jobs run
    QList<qint64> m_marked; // coupons whose flag was set

    // QFAIL records the failure and returns from this helper; by default the calling test carries
    // on with its next line.
    void exec(DbConnection& c, const QString& sql) {
        QSqlQuery q = c.newQuery();
        if (!q.exec(sql))
            QFAIL(qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
    }
    void erp(const QString& sql) { exec(m_gst->SQLConnGST, sql); }
    void pos(const QString& sql) { exec(m_frente->ZConnectFrtRtg, sql); }

    // Gives the first column of the first row, or -1 when the statement fails or returns no row,
    // so an error can't be taken for a count of zero.
    int count(DbConnection& c, const QString& sql) {
        QSqlQuery q = c.newQuery();
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }

    // Inserts an uncancelled coupon of store 1. The default PDV is the one init() registers;
    // another number puts the coupon behind the PDV gate.
    void addCoupon(int cupom, const QDateTime& data, int pdv = 1, const QString& tipo = QStringLiteral("VENDA")) {
        pos(QStringLiteral("INSERT INTO cupom (DATA, NUMERO_LOJA, PDV, CUPOM, CUPOM_CANCELADO, TIPO_OPERACAO, LV) "
                           "VALUES ('%1', 1, %2, %3, 0, '%4', 0)")
                .arg(data.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                .arg(pdv)
                .arg(cupom)
                .arg(tipo));
    }

    // The writes among the recorded steps: register rows, document flags and read flags.
    QStringList escritas() const {
        // Keeps the recorded order, which is what the callers compare. "Lido" entries appear only
        // in tests that replace AtualizaFlagCupom, because the default recorder writes to m_marked
        // instead.
        QStringList lista;
        for (const QString& c : m_calls)
            if (c.startsWith(QLatin1String("Seq")) || c.startsWith(QLatin1String("Flag")) ||
                c.startsWith(QLatin1String("Lido")))
                lista << c;
        return lista;
    }

    // The number is read at the moment of the call, so coupon 10 in the items step gives
    // "Itens:10".
    QString step(const char* name) const {
        return QString::fromLatin1(name) + QLatin1Char(':') + QString::number(m_ctx->reader.nroCupom());
    }

    // A step that only notes its call and answers Done.
    std::function<StepOutcome()> registra(const char* name) {
        return [this, name] {
            m_calls << step(name);
            return StepOutcome::Done;
        };
    }

    void wire() {
        CycleDriver::Passos& p = m_driver->passos;
        p.ProcessaCupomFinalizadora = registra("Finalizadora");
        p.ProcessaCupomFinalizadoraNF = registra("FinalizadoraNF");
        p.existeTabSeqCupom = [this]() -> std::optional<bool> {
            m_calls << step("existe");
            return false;
        };
        p.VerificaTabLogVenda = registra("LogVenda");
        p.ProcessaCuponsNaoFiscais = registra("NaoFiscais");
        p.ProcessaItens = registra("Itens");
        p.CriaLogTransfTitularidade = [this](const QDateTime&, int, int, qint64) {
            m_calls << step("Titularidade");
            return StepOutcome::Done;
        };
        p.ProcessaFinanceiro = registra("Financeiro");
        p.ProcessaCancelamentoAnt = [this](qint64, qint64, int, int, const QDateTime&, const QString&, const QString&) {
            m_calls << step("Cancelamento");
            return StepOutcome::Done;
        };
        p.AtualizaFlagCupom = [this](int) { m_marked << m_ctx->reader.nroCupom(); };
        p.InsereTabSeqCupom = [this](int, int, qint64 cupom, qint64 numero, const QDateTime&, const QString& cancelado,
                                     const QString&, const CycleDriver::DadosCfe& cfe) {
            m_calls
                << QStringLiteral("Seq:%1:%2:%3:%4:%5").arg(cupom).arg(numero).arg(cancelado, cfe.pis).arg(cfe.chave);
            return StepOutcome::Done;
        };
        p.AtualizaFlagCfe = [this](int) {
            m_calls << step("FlagCfe");
            return true;
        };
        m_driver->ExecutaFrtRtgMR = [this] { m_followUp << QStringLiteral("MR"); };
        m_driver->envioAnaliseCriticas = [this] { m_followUp << QStringLiteral("Email"); };
        m_driver->executaReprocessoCupomAgendado = [this] { m_followUp << QStringLiteral("Agendados"); };
        m_driver->atualizaVerificacao = [this] { m_followUp << QStringLiteral("Heartbeat"); };
        m_driver->executaFechamentoAutomatico = [] { return false; };
    }

private slots:
    void initTestCase() {
        TestSupport::waitPastDayEnd(); // the gates and the coupons are about today
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }

    // Qt Test calls this before every test function and every data row, so no case sees another's
    // recordings. If a check fails here, the test function itself is skipped.
    void init() {
        QString error;
        QVERIFY2(m_rig.abre(&error), qPrintable(error));
        // Assigning through the reference resets the rig's own view, clearing what an earlier test
        // recorded.
        m_view = RecordingSyncView();
        m_ctx->online = true;
        m_gates = std::make_unique<DayGates>(m_ctx.get());
        m_driver = std::make_unique<CycleDriver>(m_ctx.get(), m_gates.get());
        m_calls.clear();
        m_followUp.clear();
        m_marked.clear();
        wire();

        // The day must be opened with today's date or the start-of-day gate holds back the
        // coupons. The column holds scrambled text, so the value goes through Encrypt2 first.
        const QString abreDia = Scrambling::Encrypt2(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) +
                                                     QStringLiteral(" 06:00:00"));
        erp(QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA, DTA_ABRE_DIA) "
                           "VALUES (1, 'LOJA', '11222333000181', 'N', '%1')")
                .arg(abreDia));
        erp(QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT) VALUES (1, 1)"));
        QString loadError;
        // Runs after the inserts, so that the store row exists. Changes that a test makes to
        // TAB_LOJA afterwards still take effect in the run, as the gate tests rely on.
        QVERIFY2(Lojas::abreCliLoja(*m_ctx, &loadError), qPrintable(loadError));
    }

    void cleanup() {
        // The order matters: the driver points to the gates and the context, and the gates point
        // to the context that belongs to the rig.
        m_driver.reset();
        m_gates.reset();
        m_rig.fecha();
    }

    void postsEveryCouponInOrder() {
        const QDateTime hoje(QDate::currentDate(), QTime(9, 0));
        addCoupon(10, hoje);
        addCoupon(11, hoje.addSecs(60), 1, QStringLiteral("CANCELAMENTO"));
        pos(QStringLiteral("INSERT INTO cfe (DATA, NUMERO_LOJA, PDV, CUPOM, CFE, Chave_acesso, PIS, COFINS, "
                           "numero_SERIE_SAT, LV) VALUES ('%1', 1, 1, 10, '000123', '35261211222333000181590001', "
                           "'1,50', '', '900001', 0)")
                .arg(hoje.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        QCOMPARE(m_driver->ExecutaFrenteRetag(), CycleDriver::Fim::Normal);
        QCOMPARE(m_calls,
                 QStringList({"existe:10", "Seq:10:123:N:1,50:1", "Finalizadora:10", "FinalizadoraNF:10", "LogVenda:10",
                              "NaoFiscais:10", "Itens:10", "Titularidade:10", "Financeiro:10", "FlagCfe:10",
                              "existe:11", "Seq:11:0:S:0,00:0", "Finalizadora:11", "FinalizadoraNF:11", "LogVenda:11",
                              "NaoFiscais:11", "Itens:11", "Cancelamento:11"}));
        QCOMPARE(m_marked, QList<qint64>({10, 11}));
        QCOMPARE(m_followUp, QStringList({"MR", "Email", "Agendados", "Heartbeat"}));
        QCOMPARE(m_driver->pendentesLidos(), 2);
    }

    // The details of the pending list are read once per page: one statement per detail table whatever the
    // number of coupons on the page, and the cycle's own checks of a coupon (the payment sequence) send none.
    void detailReadsArePerPage_data() {
        QTest::addColumn<int>("cupons");
        QTest::newRow("one coupon") << 1;
        QTest::newRow("five coupons") << 5;
    }
    void detailReadsArePerPage() {
        QFETCH(int, cupons);
        const QDateTime hoje(QDate::currentDate(), QTime(9, 0));
        for (int c = 1; c <= cupons; ++c)
            addCoupon(c, hoje.addSecs(c));
        int leituras = 0;
        int instrucoes = 0;
        m_frente->ZConnectFrtRtg.setMonitorHook([&](const DbConnection::StatementEvent& ev) {
            ++instrucoes;
            for (const char* detalhe : {"PK_FINANCEIRO", "PK_CUPOM_NAO_FISCAL", "PK_CFE", "FROM   venda"})
                if (ev.sql.contains(QLatin1String(detalhe))) {
                    ++leituras;
                    break;
                }
        });
        QCOMPARE(m_driver->ExecutaFrenteRetag(), CycleDriver::Fim::Normal);
        m_frente->ZConnectFrtRtg.setMonitorHook({});
        QCOMPARE(m_marked.size(), cupons);
        QCOMPARE(leituras, 6);
        // With the steps' own statements left out (they are recorded here), the run sends the pending list
        // and the page's details, nothing per coupon.
        QCOMPARE(instrucoes, 7);
    }

    // Each step sees, for its coupon, the rows of that coupon's own reads: the same rows, in the same order,
    // with the same columns, types and values (nulls included), though the page was read at once.
    void pageDetailsEqualTheCouponsOwnReads() {
        const QDateTime hoje(QDate::currentDate(), QTime(9, 0));
        const auto quando = [](const QDateTime& d) { return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
        erp(QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT) VALUES (1, 2)"));
        addCoupon(1, hoje);
        addCoupon(2, hoje.addSecs(60));
        addCoupon(1, hoje.addSecs(120), 2); // the same number on another PDV
        for (const auto& [cupom, pdv, seq] :
             {std::tuple{1, 1, 2}, std::tuple{2, 1, 1}, std::tuple{1, 1, 1}, std::tuple{1, 2, 1}})
            pos(QStringLiteral(
                    "INSERT INTO venda (DATA, NUMERO_LOJA, PDV, CUPOM, NUM_SEQ_ITEM, COD_EAN, QTD_TOTAL_PRODUTO, "
                    "VAL_VENDA_PDV, VAL_TOTAL_PRODUTO) VALUES ('%1', 1, %2, %3, %4, '789%3%4', 1.5, 2.25, "
                    "3.38)")
                    .arg(quando(hoje))
                    .arg(pdv)
                    .arg(cupom)
                    .arg(seq));
        for (const auto& [cupom, pdv, dia] :
             {std::tuple{1, 1, 0}, std::tuple{2, 1, 0}, std::tuple{1, 1, 0}, std::tuple{1, 2, 0}, std::tuple{1, 1, -1}})
            pos(QStringLiteral(
                    "INSERT INTO financeiro (DATA, NUMERO_LOJA, PDV, CUPOM, COD_FINALIZADORA, COD_CLIENTE, "
                    "VALOR_LIQUIDO, VAL_RECEBIDO, NUM_NSU_SITEF) VALUES ('%1', 1, %2, %3, 1, %4, 10.5, 10.5, %5)")
                    .arg(quando(hoje.addDays(dia)))
                    .arg(pdv)
                    .arg(cupom)
                    .arg(cupom == 2 ? QStringLiteral("NULL") : QStringLiteral("77"))
                    .arg(pdv == 2 ? QStringLiteral("'123'") : QStringLiteral("NULL")));
        pos(QStringLiteral(
                "INSERT INTO cupom_nao_fiscal (TIPO_OPERACAO, DATA, NUMERO_LOJA, PDV, CUPOM, ENTIDADE, VALOR_MOV, "
                "LV) VALUES ('SANGRIA', '%1', 1, 1, 2, 1, 50, 1), ('REFORCO', '%1', 1, 1, 1, 1, 20, 1)")
                .arg(quando(hoje)));
        pos(QStringLiteral("INSERT INTO cfe (DATA, NUMERO_LOJA, PDV, CUPOM, CFE, Chave_acesso, PIS, LV) VALUES "
                           "('%1', 1, 1, 1, 123, '3526', '1,50', 0), ('%1', 1, 2, 1, 124, NULL, NULL, 0)")
                .arg(quando(hoje)));

        QStringList comparados;
        m_driver->passos.ProcessaItens = [&] {
            CouponReader& reader = m_ctx->reader;
            const QVariantMap params{{QStringLiteral(":pCUPOM"), reader.nroCupom()},
                                     {QStringLiteral(":pPDV"), reader.pdv()},
                                     {QStringLiteral(":pLOJA"), reader.codLoja()},
                                     {QStringLiteral(":pDATA"), reader.dataProc()}};
            QVariantMap paramsItens = params;
            paramsItens.insert(QStringLiteral(":pDATA"), reader.dataProc().date());
            const std::tuple<const ClientDataset*, QStringList, const QVariantMap*> detalhes[] = {
                {&reader.CliItens, ReaderSql::ZQryItens(), &paramsItens},
                {&reader.CliSelFinc, ReaderSql::QrySelFinc(), &params},
                {&reader.CliSelFinc2, ReaderSql::QrySelFinc2(), &params},
                {&reader.CliCupomFinalizadoras, ReaderSql::QryCupomFinalizadoras(), &params},
                {&reader.CliCupomFinalizadorasNF, ReaderSql::QryCupomFinalizadorasNF(), &params},
                {&reader.CliCFE, ReaderSql::QryCFE(), &params},
            };
            QStringList linhas;
            for (const auto& [visto, sql, valores] : detalhes) {
                ClientDataset proprio;
                if (!proprio.open(m_frente->ZConnectFrtRtg, sql, *valores) || !visto->isOpen())
                    return StepOutcome::Failed;
                if (visto->rows().size() != proprio.rows().size())
                    return StepOutcome::Failed;
                for (qsizetype r = 0; r < proprio.rows().size(); ++r) {
                    const QSqlRecord& a = visto->rows().at(r);
                    const QSqlRecord& b = proprio.rows().at(r);
                    if (a.count() != b.count())
                        return StepOutcome::Failed;
                    for (int f = 0; f < b.count(); ++f)
                        if (a.fieldName(f) != b.fieldName(f) || a.isNull(f) != b.isNull(f) ||
                            a.value(f).typeId() != b.value(f).typeId() || a.value(f) != b.value(f))
                            return StepOutcome::Failed;
                }
                linhas << QString::number(proprio.rows().size());
            }
            comparados << step("Itens") + QLatin1Char('@') + QString::number(reader.pdv()) + QLatin1Char('=') +
                              linhas.join(QLatin1Char(','));
            return StepOutcome::Done;
        };
        QCOMPARE(m_driver->ExecutaFrenteRetag(), CycleDriver::Fim::Normal);
        // Rows per detail: items, payment rows, non-fiscal movement, payment rows as stored, other non-fiscal
        // rows, CF-e.
        QCOMPARE(comparados, QStringList({"Itens:1@1=2,2,1,2,1,1", "Itens:2@1=1,1,1,1,1,0", "Itens:1@2=1,1,0,1,0,1"}));
        QCOMPARE(m_marked, QList<qint64>({1, 2, 1}));
    }

    // A payment sequence number used twice by a coupon at the coupon's own time is reported once per number;
    // rows of another time or another coupon do not count.
    void repeatedPaymentSequenceIsReported() {
        const QDateTime hoje(QDate::currentDate(), QTime(9, 0));
        addCoupon(5, hoje);
        addCoupon(6, hoje.addSecs(60));
        for (const auto& [cupom, seq, segundos] :
             {std::tuple{5, 2, 0}, std::tuple{5, 2, 0}, std::tuple{5, 1, 0}, std::tuple{5, 3, 30}, std::tuple{5, 3, 30},
              std::tuple{5, 4, 0}, std::tuple{6, 4, 60}, std::tuple{6, 1, 60}})
            pos(QStringLiteral("INSERT INTO financeiro (DATA, NUMERO_LOJA, PDV, CUPOM, NUM_SEQ_FIN, COD_FINALIZADORA) "
                               "VALUES ('%1', 1, 1, %2, %3, 1)")
                    .arg(hoje.addSecs(segundos).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                    .arg(cupom)
                    .arg(seq));
        QCOMPARE(m_driver->ExecutaFrenteRetag(), CycleDriver::Fim::Normal);
        QStringList vistas;
        m_rig.contaOcorrencias([&](const SyncRig::Ocorrencia& o) {
            if (o.titulo == QLatin1String("Sequencial do Financeiro Repetido"))
                vistas << QString::number(o.cupom) + QLatin1Char(':') + o.excecao;
            return false;
        });
        QCOMPARE(vistas, QStringList({"5:Sequencial 2 está duplicado no Frente para esse cupom."}));
        QCOMPARE(m_marked, QList<qint64>({5, 6}));
    }

    // Having no coupon is a normal end, not an early one, so the follow-up jobs still run.
    void emptyListGoesStraightToFollowUps() {
        QCOMPARE(m_driver->ExecutaFrenteRetag(), CycleDriver::Fim::Normal);
        QVERIFY(m_calls.isEmpty());
        QCOMPARE(m_followUp, QStringList({"MR", "Email", "Agendados", "Heartbeat"}));
    }

    // A step that throws on the third of five coupons: the third stays pending with an occurrence naming
    // the step, the others are posted, the follow-up jobs run.
    void failureGuard() {
        const QDateTime hoje(QDate::currentDate(), QTime(9, 0));
        for (int c = 1; c <= 5; ++c)
            addCoupon(c, hoje.addSecs(c));
        m_driver->passos.ProcessaFinanceiro = [this] {
            if (m_ctx->reader.nroCupom() == 3) {
                m_ctx->Processo = QStringLiteral("PROCESSANDO FINANCEIRO");
                throw std::runtime_error("falha simulada");
            }
            return StepOutcome::Done;
        };
        m_driver->ExecutaFrenteRetag();
        QCOMPARE(m_marked, QList<qint64>({1, 2, 4, 5}));
        QCOMPARE(m_rig.contaOcorrencias([](const SyncRig::Ocorrencia& o) {
            return o.cupom == 3 && o.tipo == 2 &&
                   o.texto == QStringLiteral("ExecutaFrenteRetag : PROCESSANDO FINANCEIRO") &&
                   o.excecao == QStringLiteral("falha simulada") && o.titulo == QStringLiteral("std::runtime_error");
        }),
                 1);
        QCOMPARE(m_followUp.size(), 4);
    }

    // A detail the point of sale cannot return (a table or a column that an upgrade took away): no step
    // runs for any coupon of the run, none is registered or marked read, and each is reported once however
    // many runs meet it. Put back, the next run posts them all.
    void unreadableDetailLeavesCouponsPending_data() {
        QTest::addColumn<QString>("quebra");
        QTest::addColumn<QString>("conserto");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("erro"); // part of the driver's text, which the occurrence carries
        QTest::newRow("cfe table missing") << "RENAME TABLE cfe TO cfe_ausente"
                                           << "RENAME TABLE cfe_ausente TO cfe"
                                           << "CliCupomAfterScroll qrCFE"
                                           << "cfe";
        QTest::newRow("financeiro column renamed")
            << "ALTER TABLE financeiro CHANGE COLUMN COD_BANCO COD_BANCO_X INT NULL"
            << "ALTER TABLE financeiro CHANGE COLUMN COD_BANCO_X COD_BANCO INT NULL"
            << "CliCupomAfterScroll CliSelFinc"
            << "COD_BANCO";
    }
    void unreadableDetailLeavesCouponsPending() {
        QFETCH(QString, quebra);
        QFETCH(QString, conserto);
        QFETCH(QString, titulo);
        QFETCH(QString, erro);
        const QDateTime hoje(QDate::currentDate(), QTime(9, 0));
        for (int c = 1; c <= 2; ++c)
            addCoupon(c, hoje.addSecs(c));
        pos(quebra);
        bool consertado = false;
        const auto volta = qScopeGuard([&] {
            if (!consertado)
                pos(conserto);
        });
        for (int run = 0; run < 2; ++run)
            m_driver->ExecutaFrenteRetag();
        QCOMPARE(m_calls, QStringList());
        QCOMPARE(m_marked, QList<qint64>());
        for (int c = 1; c <= 2; ++c)
            QCOMPARE(m_rig.contaOcorrencias([&](const SyncRig::Ocorrencia& o) {
                return o.cupom == c && o.titulo == titulo && o.texto.contains(erro, Qt::CaseInsensitive);
            }),
                     1);
        pos(conserto);
        consertado = true;
        m_driver->ExecutaFrenteRetag();
        QCOMPARE(m_marked, QList<qint64>({1, 2}));
        QVERIFY(m_calls.contains(QStringLiteral("Seq:1:0:N:0,00:0")));
        QVERIFY(m_calls.contains(QStringLiteral("Seq:2:0:N:0,00:0")));
    }

    // A step on the second of three coupons loses its connection (the session is ended by the server), records
    // its own error and reconnects, as every posting step does, and the cycle goes on. That coupon must stay
    // pending without a register row: its posting stopped half-way. The others are posted and marked.
    void lostConnectionLeavesCouponPending_data() {
        QTest::addColumn<bool>("pontoDeVenda");
        QTest::newRow("point of sale (MariaDB)") << true;
        QTest::newRow("ERP (Firebird)") << false;
    }
    void lostConnectionLeavesCouponPending() {
        QFETCH(bool, pontoDeVenda);
        const QDateTime hoje(QDate::currentDate(), QTime(9, 0));
        for (int c = 1; c <= 3; ++c)
            addCoupon(c, hoje.addSecs(c));
        QString falha;
        const auto itens = [&, this] {
            m_calls << step("Itens");
            if (m_ctx->reader.nroCupom() != 2)
                return;
            DbConnection& alvo = pontoDeVenda ? m_frente->ZConnectFrtRtg : m_gst->SQLConnGST;
            if (pontoDeVenda) {
                const int id = count(alvo, QStringLiteral("SELECT CONNECTION_ID()"));
                QSqlQuery kill = alvo.newQuery();
                alvo.prepare(kill, QStringLiteral("KILL %1").arg(id));
                alvo.exec(kill);
            } else {
                // Another attachment ends this one, as a server shutdown does.
                DbConnection outra(QStringLiteral("TestCycleDriver_outra"));
                outra.setDriver(QStringLiteral("QIBASE"));
                QSqlDatabase db = outra.database();
                db.setDatabaseName(alvo.database().databaseName());
                db.setUserName(alvo.database().userName());
                db.setPassword(alvo.database().password());
                db.setConnectOptions(alvo.database().connectOptions());
                QString erro;
                QVERIFY2(outra.open(&erro), qPrintable(erro));
                const int id = count(alvo, QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
                QSqlQuery kill = outra.newQuery();
                QVERIFY(kill.exec(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id)));
            }
            QSqlQuery passo = alvo.newQuery();
            const quint64 antes = alvo.connectionFailures();
            QVERIFY(!alvo.prepare(passo, pontoDeVenda ? QStringLiteral("SELECT COUNT(*) FROM cupom")
                                                      : QStringLiteral("SELECT COUNT(*) FROM TAB_LOJA")) ||
                    !alvo.exec(passo));
            falha = DbConnection::errorText(passo.lastError());
            QCOMPARE(alvo.connectionFailures(), antes + 1);
            m_ctx->log.HandleError(1, hoje, 1, 2, QStringLiteral("Itens"), QStringLiteral("Erro no item"), falha,
                                   QString(), 2, true);
        };
        m_driver->passos.ProcessaItens = [&] {
            itens();
            return StepOutcome::Done;
        };
        m_driver->ExecutaFrenteRetag();
        QVERIFY2(!falha.isEmpty(), "the step's statement did not fail");
        QCOMPARE(m_marked, QList<qint64>({1, 3}));
        QVERIFY(m_calls.contains(QStringLiteral("Seq:1:0:N:0,00:0")));
        QVERIFY(m_calls.contains(QStringLiteral("Seq:3:0:N:0,00:0")));
        // Its register row went into the coupon's transaction, which was rolled back.
        QVERIFY(!m_calls.contains(QStringLiteral("FlagCfe:2")));
        QCOMPARE(m_rig.contaOcorrencias([](const SyncRig::Ocorrencia& o) {
            return o.cupom == 2 && o.titulo == QStringLiteral("ConexaoPerdida");
        }),
                 1);
    }

    // The coupon's read flag on the point of sale is the last write of its posting: a process killed after
    // the register or the document flag leaves the coupon pending, and the next run, finding it registered,
    // sets both flags. Read first, the register row and the document flag would be lost for good.
    void readFlagComesLast_data() {
        QTest::addColumn<bool>("registrado");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("posted") << false << QStringList({"Seq:12:123:N:1,50:1", "FlagCfe:12", "Lido:12"});
        QTest::newRow("already registered") << true << QStringList({"FlagCfe:12", "Lido:12"});
    }

    void readFlagComesLast() {
        QFETCH(bool, registrado);
        QFETCH(QStringList, esperado);
        const QDateTime hoje(QDate::currentDate(), QTime(9, 0));
        addCoupon(12, hoje);
        pos(QStringLiteral("INSERT INTO cfe (DATA, NUMERO_LOJA, PDV, CUPOM, CFE, Chave_acesso, PIS, COFINS, "
                           "numero_SERIE_SAT, LV) VALUES ('%1', 1, 1, 12, '000123', '35261211222333000181590001', "
                           "'1,50', '', '900001', 0)")
                .arg(hoje.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        m_driver->passos.existeTabSeqCupom = [registrado]() -> std::optional<bool> { return registrado; };
        // Recorded in m_calls this time, because a separate list could not show that the read flag
        // comes after the other writes.
        m_driver->passos.AtualizaFlagCupom = [this](int) { m_calls << step("Lido"); };
        m_driver->ExecutaFrenteRetag();
        QCOMPARE(escritas(), esperado);
    }

    // A register row or a document flag that the ERP or the point of sale refused (the step has recorded
    // why) leaves the coupon pending: marked read without them, nothing would ever complete the coupon.
    // The coupons after it are posted as usual.
    void refusedRegisterLeavesCouponPending_data() {
        QTest::addColumn<bool>("registroRecusado");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("register refused") << true << QStringList({"Seq:12", "Seq:13", "FlagCfe:13", "Lido:13"});
        QTest::newRow("document flag refused")
            << false << QStringList({"Seq:12", "FlagCfe:12", "Seq:13", "FlagCfe:13", "Lido:13"});
    }

    void refusedRegisterLeavesCouponPending() {
        QFETCH(bool, registroRecusado);
        QFETCH(QStringList, esperado);
        const QDateTime hoje(QDate::currentDate(), QTime(9, 0));
        for (int cupom : {12, 13}) {
            addCoupon(cupom, hoje.addSecs(cupom));
            pos(QStringLiteral("INSERT INTO cfe (DATA, NUMERO_LOJA, PDV, CUPOM, CFE, Chave_acesso, PIS, COFINS, "
                               "numero_SERIE_SAT, LV) VALUES ('%1', 1, 1, %2, '000123', '35261211222333000181590001', "
                               "'1,50', '', '900001', 0)")
                    .arg(hoje.addSecs(cupom).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                    .arg(cupom));
        }
        m_driver->passos.AtualizaFlagCupom = [this](int) { m_calls << step("Lido"); };
        m_driver->passos.InsereTabSeqCupom = [this, registroRecusado](int, int, qint64 cupom, qint64, const QDateTime&,
                                                                      const QString&, const QString&,
                                                                      const CycleDriver::DadosCfe&) {
            m_calls << QStringLiteral("Seq:%1").arg(cupom);
            return registroRecusado && cupom == 12 ? StepOutcome::Failed : StepOutcome::Done;
        };
        m_driver->passos.AtualizaFlagCfe = [this, registroRecusado](int) {
            m_calls << step("FlagCfe");
            return registroRecusado || m_ctx->reader.nroCupom() != 12;
        };
        QCOMPARE(m_driver->ExecutaFrenteRetag(), CycleDriver::Fim::Normal);
        QCOMPARE(escritas(), esperado);
        // The failure guard recorded the coupon that stays pending.
        QCOMPARE(m_rig.contaOcorrencias([](const SyncRig::Ocorrencia& o) { return o.cupom == 12; }), 1);
    }

    // An unanswered check allows neither course: posting might register the coupon twice, and
    // marking it read might lose it.
    void failedSequenceCheckLeavesCouponPending() {
        addCoupon(7, QDateTime(QDate::currentDate(), QTime(8, 0)));
        m_driver->passos.existeTabSeqCupom = []() -> std::optional<bool> { return std::nullopt; };
        m_driver->ExecutaFrenteRetag();
        QVERIFY(m_marked.isEmpty());
        QVERIFY(!m_calls.contains(QStringLiteral("Itens:7")));
    }

    // Posting again would duplicate the coupon, so the items step must be skipped while the read
    // flag is still set.
    void alreadyRegisteredIsOnlyMarked() {
        addCoupon(8, QDateTime(QDate::currentDate(), QTime(8, 0)));
        m_driver->passos.existeTabSeqCupom = []() -> std::optional<bool> { return true; };
        m_driver->ExecutaFrenteRetag();
        QCOMPARE(m_marked, QList<qint64>({8}));
        QVERIFY(!m_calls.contains(QStringLiteral("Itens:8")));
    }

    // No start of day: nothing is posted and one occurrence is recorded per coupon date of the run.
    void startOfDayBlock() {
        // One minute before midnight yesterday is still the wrong day: the gate goes by the date,
        // not by the hours elapsed.
        erp(QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = '%1'")
                .arg(Scrambling::Encrypt2(QDate::currentDate().addDays(-1).toString(QStringLiteral("dd/MM/yyyy")) +
                                          QStringLiteral(" 23:59:00"))));
        // Coupons 1 to 15 are dated yesterday and 16 to 30 today, so thirty blocked coupons must
        // give two occurrences, one for each date.
        for (int c = 1; c <= 30; ++c)
            addCoupon(c, QDateTime(QDate::currentDate().addDays(c <= 15 ? -1 : 0), QTime(10, 0).addSecs(c)));
        m_driver->ExecutaFrenteRetag();
        QVERIFY(m_calls.isEmpty());
        QVERIFY(m_marked.isEmpty());
        QCOMPARE(m_rig.ocorrenciasCom(QStringLiteral("Início de dia")), 2);
        QVERIFY(m_view.iniDia.contains(true));
    }

    void gatesMarkWithoutPosting_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("titulo");
        // Stock is closed until tomorrow at 00:00, which puts today's 09:00 coupon inside the
        // closed period whatever the day of the run.
        QTest::newRow("stock closing") << QStringLiteral("UPDATE TAB_LOJA SET DTA_FECH_EST = '%1'")
                                              .arg(Scrambling::Encrypt2(QDate::currentDate().addDays(1).toString(
                                                                            QStringLiteral("dd/MM/yyyy")) +
                                                                        QStringLiteral(" 00:00:00")))
                                       << QStringLiteral("Fechamento de estoque.");
        // The last day of the current month is never before today, so the coupon falls in the
        // closed month even when the test runs on that last day. This date is stored as plain
        // text, unlike the scrambled one above.
        QTest::newRow("financial month closed")
            << QStringLiteral("INSERT INTO TAB_FECHAMENTO (COD_LOJA, TIPO_FECHA, DTA_FECHAMENTO) VALUES (1, 2, '%1')")
                   .arg(QDate(QDate::currentDate().year(), QDate::currentDate().month(),
                              QDate::currentDate().daysInMonth())
                            .toString(QStringLiteral("yyyy-MM-dd")))
            << QStringLiteral("Fechamento financeiro.");
    }
    // A closed period is final for the coupon, unlike a missing start of day: it is marked read so
    // that it leaves the queue, and the occurrence is what remains of the refusal.
    void gatesMarkWithoutPosting() {
        QFETCH(QString, setup);
        QFETCH(QString, titulo);
        erp(setup);
        addCoupon(20, QDateTime(QDate::currentDate(), QTime(9, 0)));
        m_driver->ExecutaFrenteRetag();
        QCOMPARE(m_marked, QList<qint64>({20}));
        QVERIFY(!m_calls.contains(QStringLiteral("Itens:20")));
        QCOMPARE(m_rig.ocorrenciasCom(titulo), 1);
    }

    // A coupon of a PDV that the ERP does not know waits for its registration (reported once) instead of
    // being marked read unposted and lost; once the PDV is registered, the next run posts it.
    void unregisteredPdvWaits() {
        const QString titulo = QStringLiteral("Validação Cadastro de PDV");
        addCoupon(20, QDateTime(QDate::currentDate(), QTime(9, 0)), 9); // PDV 9 is not in TAB_PDV
        m_driver->ExecutaFrenteRetag();
        m_driver->ExecutaFrenteRetag();
        QVERIFY(m_marked.isEmpty());
        QVERIFY(!m_calls.contains(QStringLiteral("Itens:20")));
        QCOMPARE(m_rig.ocorrenciasCom(titulo), 1);
        // The same driver and gates are used for all three runs, so the new PDV must be picked up
        // without rebuilding them.
        erp(QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT) VALUES (1, 9)"));
        m_driver->ExecutaFrenteRetag();
        QCOMPARE(m_marked, QList<qint64>({20}));
        QVERIFY(m_calls.contains(QStringLiteral("Itens:20")));
    }

    // A row that waits and a coupon that fails again on every run are reported once a day, also across
    // restarts of the program (a new driver: nothing of the earlier one's memory) such as a service's or
    // a run of --once every minute. An occurrence of an earlier day does not count.
    void reportedOnceADayAcrossRestarts_data() {
        QTest::addColumn<int>("pdv");
        QTest::addColumn<bool>("falha");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("texto");
        QTest::newRow("waiting for its PDV")
            << 9 << false << "Cupom aguardando cadastro de PDV"
            << "Registro Bloqueado. PDV 9 não cadastrado na loja 1; o cupom será lançado quando o PDV for cadastrado.";
        QTest::newRow("failing step") << 1 << true << "std::runtime_error"
                                      << "ExecutaFrenteRetag : PROCESSANDO FINANCEIRO";
    }
    void reportedOnceADayAcrossRestarts() {
        QFETCH(int, pdv);
        QFETCH(bool, falha);
        QFETCH(QString, titulo);
        QFETCH(QString, texto);
        addCoupon(30, QDateTime(QDate::currentDate(), QTime(9, 0)), pdv);
        // Yesterday's report of the same row.
        erp(QStringLiteral("INSERT INTO TAB_OCORRENCIA_ONLINE (COD_LOJA, DTA_OCORRENCIA, NUM_PDV, NUM_CUPOM_FISCAL, "
                           "DES_TITULO, DES_TEXTO, NUM_TIPO) VALUES (1, DATEADD(-1 DAY TO CURRENT_TIMESTAMP), %1, 30, "
                           "'%2', '%3', 1)")
                .arg(pdv)
                .arg(titulo, texto));
        const auto hoje = [&] {
            return m_rig.contaOcorrencias([&](const SyncRig::Ocorrencia& o) {
                return o.cupom == 30 && o.titulo == titulo && o.texto == texto &&
                       o.quando.date() == QDate::currentDate();
            });
        };
        for (int processo = 0; processo < 3; ++processo) {
            m_gates = std::make_unique<DayGates>(m_ctx.get());
            m_driver = std::make_unique<CycleDriver>(m_ctx.get(), m_gates.get());
            wire();
            if (falha)
                m_driver->passos.ProcessaFinanceiro = [this]() -> StepOutcome {
                    m_ctx->Processo = QStringLiteral("PROCESSANDO FINANCEIRO");
                    throw std::runtime_error("falha simulada");
                };
            for (int run = 0; run < 2; ++run)
                m_driver->ExecutaFrenteRetag();
            QCOMPARE(hoje(), 1);
        }
        QVERIFY(m_marked.isEmpty());
    }

    // Rows that wait (here a full page of coupons without a usable date, which sort first) never take the
    // place of a coupon that can be posted: the coupons behind them are read and posted in the same run,
    // run after run, and each waiting row is reported once.
    void waitingRowsDoNotBlockTheQueue() {
        // Written with direct SQL because addCoupon takes a QDateTime, which cannot hold a zero
        // date.
        for (int c = 1; c <= 100; ++c)
            pos(QStringLiteral("INSERT INTO cupom (DATA, NUMERO_LOJA, PDV, CUPOM, CUPOM_CANCELADO, TIPO_OPERACAO, LV) "
                               "VALUES ('0000-00-00 00:00:00', 1, 1, %1, 0, 'VENDA', 0)")
                    .arg(c));
        const QDateTime hoje(QDate::currentDate(), QTime(9, 0));
        addCoupon(500, hoje);
        addCoupon(501, hoje.addSecs(60));
        const QString avisos = QStringLiteral("Data do cupom");
        QCOMPARE(m_driver->ExecutaFrenteRetag(), CycleDriver::Fim::Normal);
        QCOMPARE(m_marked, QList<qint64>({500, 501}));
        QCOMPARE(m_rig.ocorrenciasCom(avisos), 100);
        // The steps here do not set the point of sale's flags: the same rows are read again.
        m_marked.clear();
        QCOMPARE(m_driver->ExecutaFrenteRetag(), CycleDriver::Fim::Normal);
        QCOMPARE(m_marked, QList<qint64>({500, 501}));
        // Still 100 and not 200: the second run met the same waiting rows and added no occurrence.
        QCOMPARE(m_rig.ocorrenciasCom(avisos), 100);
    }

    void switchedOffMidRunSkipsFollowUps() {
        for (int c = 1; c <= 3; ++c)
            addCoupon(c, QDateTime(QDate::currentDate(), QTime(9, 0)).addSecs(c));
        m_driver->passos.ProcessaItens = [this] {
            m_calls << step("Itens");
            if (m_ctx->reader.nroCupom() == 2)
                m_ctx->online = false;
            return StepOutcome::Done;
        };
        QCOMPARE(m_driver->ExecutaFrenteRetag(), CycleDriver::Fim::Desligado);
        QCOMPARE(m_marked, QList<qint64>({1, 2}));
        QVERIFY(m_followUp.isEmpty());
    }

    void shutdownTimeEndsTheRun() {
        for (int c = 1; c <= 3; ++c)
            addCoupon(c, QDateTime(QDate::currentDate(), QTime(9, 0)).addSecs(c));
        int chamadas = 0;
        // The first call answers no and the second yes, which lets coupon 1 through and ends the
        // run before coupon 2.
        m_driver->executaFechamentoAutomatico = [&] { return ++chamadas >= 2; };
        QCOMPARE(m_driver->ExecutaFrenteRetag(), CycleDriver::Fim::FechamentoAutomatico);
        QCOMPARE(m_marked, QList<qint64>({1}));
        QVERIFY(m_followUp.isEmpty());
    }
};

// Generates a main() with a QCoreApplication, so the test needs no display. The moc file is
// included after the class because a Q_OBJECT class defined in a source file needs its generated
// code in the same unit.
QTEST_GUILESS_MAIN(TestCycleDriver)
#include "TestCycleDriver.moc"
