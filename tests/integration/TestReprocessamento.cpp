// Reprocessing against real databases: salesgen fills both stand-ins with three days of two PDVs, the
// engine's cycle posts them, and every case undoes part of that, checks what it left, posts again and
// checks that the ERP holds exactly what the clean posting wrote.

#include "SyncRig.h"

#include "config/Scrambling.h"
#include "context/SyncContext.h"
#include "cycle/CycleDriver.h"
#include "data/TDMTabGST.h"
#include "engine/SyncEngine.h"
#include "reproc/Reprocessamento.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <memory>

namespace {

// Runs the reprocessing code of one long-lived engine on the sales of store 1, PDVs 1 and 2. A
// typical case fills `reproc().tela` as the operator's page would, calls `executaReprocesso`, then
// reads the outcome from four places: the view's recorded boxes, the memo lines, the point of
// sale's LV flags and the ERP tables. `posta()` then runs the cycle again and
// `confereComPostagemLimpa()` compares the ERP with the picture `retrato()` took in
// `initTestCase`. The databases, the engine and that picture are shared, so a case has to undo its
// own changes before it ends.
constexpr int kLoja = 1;

// The recording view plus the questions and the captioned boxes of the operator's runs.
class ReprocView : public RecordingSyncView {
public:
    // Kept as "caption|text", so that comparing the whole list checks the caption, the wording and
    // the number of questions at once.
    QStringList perguntas;
    QStringList caixasTituladas; // "caption|text"
    // The answer `confirma` gives. With true a run goes past its confirmation; `limpa()` puts it
    // back to true, so a case that refuses does not affect the next one.
    bool resposta = true;
    bool confirma(const QString& caption, const QString& text) override {
        perguntas << caption + QLatin1Char('|') + text;
        return resposta;
    }
    // Captioned boxes go to a list of their own because the runs end differently: "Total por ECF"
    // reports success in `informacoesBox`, while "Cupom" and the maintenance report it here, each
    // with its own caption.
    void mensagemTitulada(const QString& caption, const QString& text) override {
        caixasTituladas << caption + QLatin1Char('|') + text;
    }
    // Called by `init()`. The cases compare whole lists, so a message left over from the case
    // before would fail the next one; a list added to this view must be cleared here too.
    void limpa() {
        informacoes.clear();
        alertas.clear();
        erros.clear();
        informacoesBox.clear();
        onlineSwitch.clear();
        perguntas.clear();
        caixasTituladas.clear();
        resposta = true;
    }
};

// A fixed day/month/year form that does not depend on the locale. The same text goes to the
// generator's `--date` and into the expected memo lines, log entries and alerts.
QString dia(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and this class relies on it.
// `reprocessosDiarios` replaces the clean picture, and `manutencao` leaves the point of sale's
// flags rewritten without posting again, so a new case that compares with the clean posting
// belongs before `manutencao`.
class TestReprocessamento : public QObject {
    Q_OBJECT

private:
    SyncRig m_rig; // the databases and KORVA.XML; the engine opens its own connections
    ReprocView m_view;
    // Created in `initTestCase` and released in `cleanupTestCase`. It is given a plain pointer to
    // `m_view`, which is declared earlier and so is destroyed later.
    std::unique_ptr<SyncEngine> m_engine;
    // The lines of the engine's `memoReproc` signal in the order they came, gathered by the
    // connection made in `initTestCase` and emptied before each case.
    QStringList m_memo;
    QMap<QString, QStringList> m_limpo; // the ERP after the clean posting, per table
    QDate m_hoje;                       // the day the test runs on: its cases are about "today" and "yesterday"

    // Reaches through `m_engine`, so it can be used only between the engine's creation in
    // `initTestCase` and its release in `cleanupTestCase`; the same holds for `reproc()` and for
    // the ERP helpers built on them.
    SyncContext& ctx() { return m_engine->context(); }
    Reprocessamento& reproc() { return m_engine->reprocessamento(); }

    // Runs on the engine's own ERP connection, with the values bound to the question marks in
    // order. A failure is only logged and the inactive query is returned, so a caller that depends
    // on the statement has to check `isActive()`.
    QSqlQuery erpExec(const QString& sql, const QVariantList& valores = {}) {
        QSqlQuery q = ctx().gst->SQLConnGST.newQuery();
        bool ok = q.prepare(sql);
        for (const QVariant& v : valores)
            q.addBindValue(v);
        ok = ok && q.exec();
        if (!ok)
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return q;
    }
    // The first column of the first row as a number. A failed statement or an empty result gives
    // -1, which no COUNT can return, so a broken query is not taken for "no rows"; a NULL reads as
    // 0.
    qint64 erp(const QString& sql, const QVariantList& valores = {}) {
        QSqlQuery q = erpExec(sql, valores);
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    int ocorrencias() { return SyncRig::contaOcorrenciasDe(ctx().gst->SQLConnGST); }
    // The last occurrence recorded, "kind|title|text|exception|coupon"; none when there is none.
    QStringList ultimaOcorrencia() {
        const QList<SyncRig::Ocorrencia> oc = SyncRig::ocorrenciasDe(ctx().gst->SQLConnGST);
        if (oc.isEmpty())
            return {};
        const SyncRig::Ocorrencia& o = oc.last();
        // A PDV's day skipped for its treasury, for instance, ends in "|0", as no single coupon is
        // concerned, while a scheduled coupon's entry ends in its number.
        return {QStringList{QString::number(o.tipo), o.titulo, o.texto, o.excecao, QString::number(o.cupom)}.join(
            QLatin1Char('|'))};
    }
    // One string per row, the columns joined with a bar. NULL and empty text both come out empty,
    // so a query that must tell them apart does so in its SQL, as `agendado` does with CASE on
    // DTA_CONCLUSAO. A failed query gives an empty list.
    QStringList erpLinhas(const QString& sql, const QVariantList& valores = {}) {
        QStringList linhas;
        QSqlQuery q = erpExec(sql, valores);
        const int colunas = q.record().count();
        while (q.next()) {
            QStringList campos;
            for (int i = 0; i < colunas; ++i)
                campos << q.value(i).toString();
            linhas << campos.join(QLatin1Char('|'));
        }
        return linhas;
    }
    // Reads over the test's own connection "pos", not the engine's. As with `erp()`, -1 stands for
    // a failure or no row, but here an empty result is logged too.
    qint64 pos(const QString& sql, const QVariantList& valores = {}) {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("pos")));
        q.prepare(sql);
        for (const QVariant& v : valores)
            q.addBindValue(v);
        if (!q.exec() || !q.next()) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return -1;
        }
        return q.value(0).toLongLong();
    }
    // Changes the point of sale behind the engine's back. The result has to be checked by the
    // caller, since a failure is only logged here.
    bool posExec(const QString& sql, const QVariantList& valores = {}) {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("pos")));
        q.prepare(sql);
        for (const QVariant& v : valores)
            q.addBindValue(v);
        const bool ok = q.exec();
        if (!ok)
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return ok;
    }
    // Coupons of a PDV's day still pending on the point of sale.
    qint64 pendentes(int pdv, const QDate& d) {
        // A coupon is pending while LV is 0 or NULL, hence the COALESCE. DATE() drops the time of
        // the sale, so that the whole day is matched.
        return pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE NUMERO_LOJA = ? AND PDV = ? AND DATE(DATA) = ? "
                                  "AND COALESCE(LV, 0) = 0"),
                   {kLoja, pdv, d});
    }
    // Counts the day's coupons whatever their LV. The cases compare it with `pendentes()`: equal
    // means the whole day was set pending again, and 0 pending means it was left alone.
    qint64 cupons(int pdv, const QDate& d) {
        return pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE NUMERO_LOJA = ? AND PDV = ? AND DATE(DATA) = ?"),
                   {kLoja, pdv, d});
    }
    // Counts item rows, not coupons. 0 says that the day was undone in the ERP, and the same
    // number before and after a run says that it was not touched.
    qint64 itensErp(int pdv, const QDate& d) {
        return erp(QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE COD_LOJA = ? AND NUM_PDV = ? AND "
                                  "DTA_SAIDA = ?"),
                   {kLoja, pdv, d});
    }

    // Every run of the cycle until the point of sale has nothing pending.
    void posta() {
        // The cycle runs with the switch on, and it goes off again afterwards because
        // `executaReprocesso` and `executaManutencao` refuse to work while it is on.
        ctx().online = true;
        // A pass that read nothing pending ends the loop. The limit of 20 keeps a coupon that
        // cannot be posted from holding the test forever; reaching it is not reported here but
        // shows in the checks that follow.
        for (int i = 0; i < 20; ++i) {
            m_engine->ciclo().ExecutaFrenteRetaguarda();
            if (m_engine->ciclo().pendentesLidos() == 0)
                break;
        }
        ctx().online = false;
    }

    // The posting tables, row by row; the keys the ERP's generators give the ledgers are left out.
    QMap<QString, QStringList> retrato() {
        // A row posted again gets new values from the generators, so with these columns in the
        // picture, equal postings would look different.
        const QStringList geradas{QStringLiteral("NUM_REGISTRO"), QStringLiteral("COD_CHAVE"),
                                  QStringLiteral("COD_CHAVE_CTB")};
        QMap<QString, QStringList> r;
        for (const char* t : {"TAB_PRODUTO_PDV", "TAB_CUPOM_FINALIZADORA", "TAB_CUPOM_PDV", "TAB_FLUXO",
                              "TAB_CAIXA_MOV_TEMP", "TAB_MR", "TAB_SEQ_CUPOM", "TAB_CUPOM_CANCELADO"}) {
            QSqlQuery q = erpExec(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(t)));
            QStringList linhas;
            const QSqlRecord rec = q.record();
            while (q.next()) {
                QStringList campos;
                // The column name goes in with the value, so that a difference reads as
                // "COLUMN=old -> COLUMN=new" in the failure message.
                for (int i = 0; i < rec.count(); ++i)
                    if (!geradas.contains(rec.fieldName(i).toUpper()))
                        campos << rec.fieldName(i) + QLatin1Char('=') + q.value(i).toString();
                linhas << campos.join(QLatin1Char('|'));
            }
            // The SELECT has no ORDER BY, and rows deleted and written again may come back in
            // another order; sorting makes the comparison depend on content alone.
            linhas.sort();
            r.insert(QLatin1String(t), linhas);
        }
        return r;
    }
    // Goes through the tables of the clean picture and stops at the first one that differs.
    // QVERIFY2 then returns from this helper only: the test is marked as failed, but the calling
    // case carries on with its next statement.
    void confereComPostagemLimpa() {
        const QMap<QString, QStringList> agora = retrato();
        for (auto it = m_limpo.cbegin(); it != m_limpo.cend(); ++it) {
            const QStringList& antes = it.value();
            const QStringList depois = agora.value(it.key());
            // These two serve the message; the verdict is the comparison of the full lists below.
            // They test membership, so they miss repeated rows: with A, A, B in the clean posting
            // and A, B now, both stay empty, yet the lists differ and the message shows 2 rows
            // against 3.
            QStringList faltam, sobram;
            for (const QString& l : antes)
                if (!depois.contains(l))
                    faltam << l;
            for (const QString& l : depois)
                if (!antes.contains(l))
                    sobram << l;
            // The columns that differ between the first missing row and the first extra one.
            QStringList diferencas;
            if (!faltam.isEmpty() && !sobram.isEmpty()) {
                const QStringList a = faltam.first().split(QLatin1Char('|'));
                const QStringList b = sobram.first().split(QLatin1Char('|'));
                // Pairs the fields by position, which works because both rows come from the same
                // SELECT * and so have the same columns. `qMin` keeps the index inside the shorter
                // row if a value containing a bar was split in two.
                for (int i = 0; i < qMin(a.size(), b.size()); ++i)
                    if (a[i] != b[i])
                        diferencas << a[i] + QStringLiteral(" -> ") + b[i];
            }
            QVERIFY2(antes == depois,
                     qPrintable(QStringLiteral("%1: %2 rows after, %3 clean; %4 missing, %5 extra; %6")
                                    .arg(it.key())
                                    .arg(depois.size())
                                    .arg(antes.size())
                                    .arg(faltam.size())
                                    .arg(sobram.size())
                                    .arg(diferencas.isEmpty() ? (faltam + sobram).mid(0, 1).join(QString())
                                                              : diferencas.join(QStringLiteral(", ")))));
        }
    }

    // The page as most runs need it: total per ECF with both deletions ticked. Cases switch off
    // what they do not want, and an invalid `de` stands for a date the operator left empty.
    ReprocTela telaTotalEcf(const QDate& de, const QDate& ate) {
        ReprocTela t;
        t.pagina = ReprocTela::Pagina::Reprocessamento;
        t.de = de;
        t.ate = ate;
        t.totalEcf = true;
        t.deletaMapa = true;
        t.deletaFinanc = true;
        return t;
    }

private slots:
    void initTestCase() {
        // The daily jobs run again on the first run of a new day and rewrite yesterday's summaries: a test
        // that crossed midnight would compare with a clean posting the new day has changed.
        TestSupport::waitPastDayEnd();
        // Read once, after the wait, and used for the generator and the cases alike, so that
        // "today" and "yesterday" name the same days throughout.
        m_hoje = QDate::currentDate();
        // Set before the engine exists. `reprocessosDiarios` expects a date in the default
        // locale's short format, which would otherwise follow the machine the test runs on.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        QVERIFY2(m_rig.novaFrente(&error), qPrintable(error));
        QVERIFY2(m_rig.preparaErp(&error), qPrintable(error));
        // The sales cover `m_hoje` and the two days before it, on two PDVs: six PDV days in all.
        // The cases count on exactly this, for example the four summaries up to yesterday that
        // `manutencao` expects.
        QVERIFY2(m_rig.geraVendas({QStringLiteral("--seed"), QStringLiteral("11"), QStringLiteral("--stores"),
                                   QStringLiteral("1"), QStringLiteral("--pdvs"), QStringLiteral("2"),
                                   QStringLiteral("--days"), QStringLiteral("3"), QStringLiteral("--coupons"),
                                   QStringLiteral("6"), QStringLiteral("--date"), dia(m_hoje)},
                                  &error),
                 qPrintable(error));
        QVERIFY2(TestSupport::startDayForGood(m_rig.erpFile, &error), qPrintable(error));

        // The connection stays registered under the name "pos" after this local handle is gone;
        // `pos()` and `posExec()` find it by that name.
        QSqlDatabase db = TestSupport::openMariaDb(QStringLiteral("pos"), m_rig.posDb, &error);
        QVERIFY2(db.isOpen(), qPrintable(error));

        m_engine = std::make_unique<SyncEngine>(&m_view, m_rig.korvaFolder);
        bool iniciou = false;
        // Connected before `startup()`, because the result is checked right after that call
        // returns: the signal has to arrive while it runs. A failed start logs the engine's own
        // message.
        connect(m_engine.get(), &SyncEngine::startupFinished, this, [&](bool ok, const StartupStop& stop) {
            iniciou = ok;
            if (!ok)
                qWarning("%s", qPrintable(stop.message));
        });
        connect(m_engine.get(), &SyncEngine::memoReproc, this, [this](const QString& l) { m_memo << l; });
        m_engine->startup();
        QVERIFY(iniciou);
        posta();
        // `posta()` gives up silently after its last pass, so this makes sure that the clean
        // picture is not taken from a half-finished posting.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE COALESCE(LV, 0) = 0")), 0);
        // Looks at opposite corners of the data, the newest day of one PDV and the oldest of the
        // other, to show that the whole period reached the ERP.
        QVERIFY(itensErp(1, m_hoje) > 0 && itensErp(2, m_hoje.addDays(-2)) > 0);
        m_limpo = retrato();
        // Two empty tables compare as equal, so without summaries and cash flow in the picture the
        // later comparisons of these tables would prove nothing.
        QVERIFY(!m_limpo.value(QStringLiteral("TAB_MR")).isEmpty());
        QVERIFY(!m_limpo.value(QStringLiteral("TAB_FLUXO")).isEmpty());
    }

    // Qt Test calls this before each test function and each of its data rows. The switch is put
    // off here as well, in case a check failed in a case that had turned it on.
    void init() {
        m_view.limpa();
        m_memo.clear();
        ctx().online = false;
    }

    // The lists of the page: PDVs with coupons in the period and the coupons of one PDV's day.
    void listas() {
        QString erro;
        QCOMPARE(reproc().buscaPDVs(kLoja, m_hoje.addDays(-2), m_hoje, &erro), (QList<int>{1, 2}));
        QVERIFY(erro.isEmpty());
        // A period without sales gives an empty list, while store 0 below gives an empty list and
        // a message: the caller tells the two apart by the error text.
        QCOMPARE(reproc().buscaPDVs(kLoja, m_hoje.addDays(1), m_hoje.addDays(3), &erro), QList<int>());
        QVERIFY(reproc().buscaPDVs(0, m_hoje, m_hoje, &erro).isEmpty());
        QCOMPARE(erro, QStringLiteral("Loja deve ser selecionada!"));
        // `erro` still holds the message about the store from the call above, so the check that
        // follows also shows that a successful search empties it.
        const QList<CupomRep> lista = reproc().buscaCupons(kLoja, 2, m_hoje.addDays(-1), &erro);
        QVERIFY(erro.isEmpty());
        QCOMPARE(lista.size(), cupons(2, m_hoje.addDays(-1)));
        for (int i = 0; i < lista.size(); ++i) {
            QCOMPARE(lista[i].NUM_PDV, 2);
            QCOMPARE(lista[i].DATAPROC.date(), m_hoje.addDays(-1));
            QVERIFY(!lista[i].FLG_REPROCESSA);
            // Strictly ascending numbers show both the order of the list and that no coupon
            // appears twice.
            if (i > 0)
                QVERIFY(lista[i - 1].NUM_CUPOM < lista[i].NUM_CUPOM);
        }
    }

    // The control-log entry follows the page on show and the scheduled run.
    void insereLogReproc_data() {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<bool>("automatico");
        QTest::addColumn<QString>("usuario"); // empty: no entry
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("mensagem");
        // The page below ticks total per ECF and the summary but leaves `deletaFinanc` at its
        // default, hence "Deleta Mapa: Sim" beside "Deleta Financeiro: Não".
        QTest::newRow("reprocessamento") << int(ReprocTela::Pagina::Reprocessamento) << false
                                         << QStringLiteral("Reprocessamento") << 4
                                         << QStringLiteral(
                                                "Período: 01/02/2025 a 03/02/2025 | Tipo de Reprocessamento: "
                                                "Total por ECF | Deleta Mapa: Sim | Deleta Financeiro: Não");
        QTest::newRow("manutenção") << int(ReprocTela::Pagina::Manutencao) << false << QStringLiteral("Manutenção") << 5
                                    << QStringLiteral("Data Informada: 10/02/2025 | Tipo de Manutenção: Total");
        // The page on show is the maintenance one, yet the entry has type 4 and the caller's own
        // description: the scheduled flag wins over the page.
        QTest::newRow("automático") << int(ReprocTela::Pagina::Manutencao) << true
                                    << QStringLiteral("Reprocessamento automático") << 4 << QStringLiteral("descrição");
        QTest::newRow("outra página") << int(ReprocTela::Pagina::Outra) << false << QString() << 0 << QString();
    }
    void insereLogReproc() {
        QFETCH(int, pagina);
        QFETCH(bool, automatico);
        QFETCH(QString, usuario);
        QFETCH(int, tipo);
        QFETCH(QString, mensagem);
        ReprocTela t;
        t.pagina = ReprocTela::Pagina(pagina);
        t.de = QDate(2025, 2, 1);
        t.ate = QDate(2025, 2, 3);
        t.totalEcf = true;
        t.deletaMapa = true;
        t.dataManutencao = QDate(2025, 2, 10);
        t.tipoManutencao = QStringLiteral("Total");
        reproc().tela = t;
        reproc().vbReprocAutomat = automatico;
        // The highest number so far marks the place, so that only rows written by the call are
        // read back. COALESCE gives 0 for an empty log, so that the comparison with NUM_LOG still
        // works.
        const qint64 antes = erp(QStringLiteral("SELECT COALESCE(MAX(NUM_LOG), 0) FROM TAB_LOG_ONLINE"));
        reproc().PR_InsereLogReproc(QStringLiteral("descrição"), 4, kLoja);
        // Taken back before the first check, since a failing check leaves the function and later
        // cases would then log as scheduled runs.
        reproc().vbReprocAutomat = false;
        const QStringList novas =
            erpLinhas(QStringLiteral("SELECT DES_USUARIO, NUM_TIPO_LOG, DES_LOG, NUM_PDV, COD_LOJA, DTA_MR FROM "
                                     "TAB_LOG_ONLINE WHERE NUM_LOG > ?"),
                      {antes});
        if (usuario.isEmpty()) {
            QCOMPARE(novas, QStringList());
            return;
        }
        // The 4 and the store are the call's second and third arguments. The last field is the day
        // of the run, not the period or the maintenance date given on the page.
        const QString esperada = QStringList{usuario,
                                             QString::number(tipo),
                                             mensagem,
                                             QStringLiteral("4"),
                                             QString::number(kLoja),
                                             m_hoje.toString(Qt::ISODate)}
                                     .join(QLatin1Char('|'));
        QCOMPARE(novas, QStringList{esperada});
    }

    // Checks that stop a run before anything changes.
    void validacoes_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("comTipo");
        QTest::addColumn<bool>("comData");
        QTest::addColumn<int>("loja");
        // Put into the UPDATE as it stands, so a row can set a value or NULL. Empty means that the
        // store is left unchanged.
        QTest::addColumn<QString>("ajusteLoja"); // SET clause on TAB_LOJA, undone afterwards
        // Names the view's list in which the message must appear: "alerta", "erro" or, for
        // anything else, the plain information box.
        QTest::addColumn<QString>("caixa");
        QTest::addColumn<QString>("mensagem");
        // With the stock closing or the start of operation set to tomorrow, a reprocess of today
        // falls before it, which is what the rows on those dates need.
        const QDate amanha = QDate::currentDate().addDays(1);
        QString iniOper;
        // The ERP stores both dates as encoded text, each in its own way: the start of operation
        // through `EncryptDate`, the stock closing through `Encrypt2` with a time after the date.
        // A new row has to use the encoding of the column it sets.
        Scrambling::EncryptDate(dia(amanha), &iniOper);
        QTest::newRow("online") << true << true << true << kLoja << QString() << QStringLiteral("alerta")
                                << QStringLiteral("Aplicação é preciso estar OFF!");
        QTest::newRow("no type") << false << false << true << kLoja << QString() << QStringLiteral("erro")
                                 << QStringLiteral("Tipo reprocessamento deve ser informado");
        QTest::newRow("no date") << false << true << false << kLoja << QString() << QStringLiteral("erro")
                                 << QStringLiteral("Data Reprocessamento deve ser informada!");
        QTest::newRow("no store") << false << true << true << 0 << QString() << QStringLiteral("erro")
                                  << QStringLiteral("Código da Loja deve ser informado");
        QTest::newRow("stock closing")
            << false << true << true << kLoja
            << QStringLiteral("DTA_FECH_EST = '%1'")
                   .arg(Scrambling::Encrypt2(dia(amanha) + QStringLiteral(" 00:00:00")))
            << QStringLiteral("erro")
            << QStringLiteral("Registro Bloqueado.\nData Venda anterior ao último Fechamento de Estoque.");
        QTest::newRow("no start of operation")
            << false << true << true << kLoja << QStringLiteral("DTA_INI_OPER = NULL") << QStringLiteral("info")
            << QStringLiteral("DTA_INI_OPER não informado para essa loja. ");
        QTest::newRow("before start of operation")
            << false << true << true << kLoja << QStringLiteral("DTA_INI_OPER = '%1'").arg(iniOper)
            << QStringLiteral("erro")
            << QStringLiteral("Data do reprocesso menor que a data de início de operação. DTA_INI_OPER:") + dia(amanha);
    }
    void validacoes() {
        QFETCH(bool, online);
        QFETCH(bool, comTipo);
        QFETCH(bool, comData);
        QFETCH(int, loja);
        QFETCH(QString, ajusteLoja);
        QFETCH(QString, caixa);
        QFETCH(QString, mensagem);
        // NULL is read as empty text here and turned back into NULL by the NULLIF of the restoring
        // UPDATE, so a store without one of these dates gets it back as NULL.
        const QStringList original = erpLinhas(
            QStringLiteral(
                "SELECT COALESCE(DTA_FECH_EST, ''), COALESCE(DTA_INI_OPER, '') FROM TAB_LOJA WHERE COD_LOJA = ?"),
            {kLoja});
        QCOMPARE(original.size(), 1);
        if (!ajusteLoja.isEmpty())
            erpExec(QStringLiteral("UPDATE TAB_LOJA SET %1 WHERE COD_LOJA = %2").arg(ajusteLoja).arg(kLoja));
        ReprocTela t = telaTotalEcf(comData ? m_hoje : QDate(), m_hoje);
        t.totalEcf = comTipo;
        reproc().tela = t;
        ctx().online = online;
        const qint64 logs = erp(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 4"));

        QVERIFY(!reproc().executaReprocesso(loja, {1, 2}, 0, {}));

        // The switch and the store are restored before the first check on the result. A failing
        // check returns at once, and a store left with a closing of tomorrow would block the cases
        // after it.
        ctx().online = false;
        const QStringList partes = original.first().split(QLatin1Char('|'));
        erpExec(QStringLiteral("UPDATE TAB_LOJA SET DTA_FECH_EST = NULLIF(?, ''), DTA_INI_OPER = NULLIF(?, '') WHERE "
                               "COD_LOJA = ?"),
                {partes.at(0), partes.at(1), kLoja});
        const QStringList& caixas = caixa == QLatin1String("alerta") ? m_view.alertas
                                    : caixa == QLatin1String("erro") ? m_view.erros
                                                                     : m_view.informacoesBox;
        // The list must hold this message and nothing else, so a run that went on to a second
        // validation after the first refusal would fail too.
        QCOMPARE(caixas, QStringList{mensagem});
        // The validations come before the confirmation: a run that cannot go ahead does not ask
        // the operator anything.
        QVERIFY(m_view.perguntas.isEmpty());
        QCOMPARE(pendentes(1, m_hoje) + pendentes(2, m_hoje), 0);
        QCOMPARE(erp(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 4")), logs);
    }

    // "Total por ECF's": per day a "Data:" line, per PDV and day a "PDV:" line; the days are set pending,
    // their ERP side is gone, and the next posting writes exactly the clean rows again.
    void totalPorEcf_data() {
        QTest::addColumn<QList<int>>("pdvs");
        QTest::addColumn<int>("dias");
        // PDV 1 and the two earlier days stay outside this run, so that the loop over all six PDV
        // days can show that they were not touched.
        QTest::newRow("one PDV, one day") << QList<int>{2} << 1;
        QTest::newRow("two PDVs, three days") << QList<int>{1, 2} << 3;
    }
    void totalPorEcf() {
        QFETCH(QList<int>, pdvs);
        QFETCH(int, dias);
        // Counts back from today with today included: 1 day gives today itself, 3 days give today
        // minus 2.
        const QDate de = m_hoje.addDays(1 - dias);
        reproc().tela = telaTotalEcf(de, m_hoje);
        const qint64 logs = erp(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 4 AND "
                                               "DES_USUARIO = 'Reprocessamento'"));

        QVERIFY(reproc().executaReprocesso(kLoja, pdvs, 0, {}));

        // The memo is compared line by line. For two PDVs and three days that is 4 heading lines,
        // 3 times a date and 2 PDV lines, and the closing line, 14 in all.
        QStringList esperado{QStringLiteral("Validando loja e período informado para o reprocesso."),
                             QStringLiteral("Validando fechamento de estoque."),
                             QStringLiteral("Validando fechamento financeiro."),
                             QStringLiteral("\nReprocessando Movimento (Total por ECF):")};
        for (QDate d = de; d <= m_hoje; d = d.addDays(1)) {
            esperado << QStringLiteral("\nData: ") + dia(d);
            for (int pdv : pdvs)
                esperado << QStringLiteral("PDV: %1 Concluído.").arg(pdv, 3, 10, QLatin1Char('0'));
        }
        esperado << QStringLiteral("\nReprocesso finalizado.");
        QCOMPARE(m_memo, esperado);
        QCOMPARE(m_view.perguntas,
                 QStringList{QStringLiteral("Confirmação|Confirma cancelamento da Leitura de Vendas?")});
        QCOMPARE(m_view.informacoesBox, QStringList{QStringLiteral("Processo Concluído com Sucesso.")});
        // One log entry per PDV and day, not one per run: two PDVs over three days add 6.
        QCOMPARE(erp(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 4 AND "
                                    "DES_USUARIO = 'Reprocessamento'")),
                 logs + pdvs.size() * dias);
        for (int pdv : {1, 2})
            for (QDate d = m_hoje.addDays(-2); d <= m_hoje; d = d.addDays(1)) {
                // The day counts as reprocessed only if both its PDV and its date were chosen. For
                // PDV 2 today that is one of the six pairs; the other five must have nothing
                // pending and their items still in the ERP.
                const bool reprocessado = pdvs.contains(pdv) && d >= de;
                QCOMPARE(pendentes(pdv, d), reprocessado ? cupons(pdv, d) : 0);
                QCOMPARE(itensErp(pdv, d) == 0, reprocessado);
                QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM mapa_resumo WHERE NUMERO_LOJA = ? AND NUM_PDV = ? "
                                            "AND DTA_LANCAMENTO = ? AND COALESCE(LV, 0) = 0"),
                             {kLoja, pdv, d}),
                         reprocessado ? 1 : 0);
            }
        // A run ends by sending an empty text, which leaves no progress message standing on the
        // view.
        QCOMPARE(m_view.informacoes.last(), QString());

        posta();
        confereComPostagemLimpa();
    }

    // A conferred summary stops the whole run at its PDV; what came before stays reprocessed.
    void mapaConferidoInterrompe() {
        const QDate meio = m_hoje.addDays(-1);
        // The conferred summary sits in the middle of the run, on the second PDV of the second
        // day, so that there is finished work before it and untouched work after it.
        erpExec(QStringLiteral("UPDATE TAB_MR SET FLG_CONFERIDO = 'S' WHERE COD_LOJA = ? AND NUM_PDV = 2 AND "
                               "DTA_LANCAMENTO = ?"),
                {kLoja, meio});
        reproc().tela = telaTotalEcf(m_hoje.addDays(-2), m_hoje);

        QVERIFY(!reproc().executaReprocesso(kLoja, {1, 2}, 0, {}));

        QCOMPARE(m_view.alertas,
                 QStringList{QStringLiteral("Não é possível reprocessar vendas de ECF com Mapa Resumo Conferido!")});
        QVERIFY(m_view.informacoesBox.isEmpty());
        // The first four memo lines are the three validations and the title, which `totalPorEcf`
        // already checks. What remains ends at PDV 001 of the middle day, with neither a line for
        // PDV 002 nor a closing line.
        QCOMPARE(m_memo.mid(4),
                 (QStringList{QStringLiteral("\nData: ") + dia(m_hoje.addDays(-2)),
                              QStringLiteral("PDV: 001 Concluído."), QStringLiteral("PDV: 002 Concluído."),
                              QStringLiteral("\nData: ") + dia(meio), QStringLiteral("PDV: 001 Concluído.")}));
        QCOMPARE(pendentes(1, m_hoje.addDays(-2)), cupons(1, m_hoje.addDays(-2)));
        QCOMPARE(pendentes(2, m_hoje.addDays(-2)), cupons(2, m_hoje.addDays(-2)));
        QCOMPARE(pendentes(1, meio), cupons(1, meio));
        QCOMPARE(pendentes(2, meio), 0);
        QVERIFY(itensErp(2, meio) > 0);
        QCOMPARE(pendentes(1, m_hoje) + pendentes(2, m_hoje), 0);

        // The run stopped before this PDV's day, so its summary is not posted again and would keep
        // the 'S', which differs from the clean picture.
        erpExec(QStringLiteral("UPDATE TAB_MR SET FLG_CONFERIDO = 'N' WHERE COD_LOJA = ? AND NUM_PDV = 2 AND "
                               "DTA_LANCAMENTO = ?"),
                {kLoja, meio});
        posta();
        confereComPostagemLimpa();
    }

    // A conferred summary that cannot be checked (its statement fails) stops the re-post as a conferred one
    // would: nothing is undone, the failure is recorded, the operator is told why and a scheduled entry
    // waits for a pass whose check answers.
    void mapaNaoVerificado_data() {
        QTest::addColumn<QString>("tipo"); // agendado, total, cupom
        QTest::addColumn<QString>("alerta");
        const QString falha = QStringLiteral("Não foi possível verificar se o Mapa Resumo do PDV 001 de %1 está "
                                             "conferido. Reprocesso abortado.")
                                  .arg(dia(m_hoje.addDays(-1)));
        // An empty text means that no alert is expected: the scheduled run leaves the failure in
        // the recorded occurrence and in its entry, which stays open.
        QTest::newRow("scheduled") << QStringLiteral("agendado") << QString();
        QTest::newRow("Total por ECF's") << QStringLiteral("total") << falha;
        QTest::newRow("Cupom") << QStringLiteral("cupom") << falha;
    }
    void mapaNaoVerificado() {
        QFETCH(QString, tipo);
        QFETCH(QString, alerta);
        const QDate d = m_hoje.addDays(-1);
        const qint64 itens = itensErp(1, d);
        // MIN gives NULL when the day has no sale, which `pos()` reads as 0; the check on `cupom >
        // 0` catches that as well as a failed query.
        const qint64 cupom = pos(QStringLiteral("SELECT MIN(CUPOM) FROM cupom WHERE NUMERO_LOJA = ? AND PDV = 1 AND "
                                                "DATE(DATA) = ? AND TIPO_OPERACAO = 'VENDA'"),
                                 {kLoja, d});
        QVERIFY(itens > 0 && cupom > 0);
        // The summary really is conferred, so a run that took the failed check for "not conferred"
        // would undo a day it must not touch.
        erpExec(QStringLiteral("UPDATE TAB_MR SET FLG_CONFERIDO = 'S' WHERE COD_LOJA = ? AND NUM_PDV = 1 AND "
                               "DTA_LANCAMENTO = ?"),
                {kLoja, d});
        // The check's statement names a column that is not there while the run lasts; the connection is
        // opened again so that no statement prepared before the change is still at hand.
        const auto renomeia = [this](const char* de, const char* para) {
            QVERIFY(erpExec(QStringLiteral("ALTER TABLE TAB_MR ALTER COLUMN %1 TO %2")
                                .arg(QLatin1String(de), QLatin1String(para)))
                        .isActive());
            DbConnection& conexao = ctx().gst->SQLConnGST;
            conexao.close();
            QString erro;
            QVERIFY2(conexao.open(&erro), qPrintable(erro));
        };
        renomeia("FLG_CONFERIDO", "FLG_CONFERIDO_TESTE");
        // The column gets its name back first, because the UPDATE after it uses that name. The
        // open entry is deleted so that a later scheduled run does not pick it up.
        const auto volta = [&] {
            renomeia("FLG_CONFERIDO_TESTE", "FLG_CONFERIDO");
            erpExec(QStringLiteral("UPDATE TAB_MR SET FLG_CONFERIDO = 'N'"));
            erpExec(QStringLiteral("DELETE FROM TAB_FRENTE_REPROC WHERE FLG_CONCLUIDO = 'N'"));
        };
        // Covers the checks below, which leave the function when they fail: the column would stay
        // renamed for the cases that follow. The normal path dismisses it and does the same steps
        // itself, since the renaming cannot be done twice.
        auto seFalhar = qScopeGuard([&] {
            volta();
            posta();
        });
        const int antes = ocorrencias();
        if (tipo == QLatin1String("agendado")) {
            erpExec(
                QStringLiteral("INSERT INTO TAB_FRENTE_REPROC (NUM_CUPOM, DTA_CUPOM, NUM_PDV, COD_LOJA, TIPO_REPROC, "
                               "DTA_INCLUSAO, FLG_CONCLUIDO) VALUES (?, ?, 1, ?, 1, CURRENT_TIMESTAMP, 'N')"),
                {cupom, d, kLoja});
            reproc().executaReprocessoCupomAgendado();
        } else {
            ReprocTela t = telaTotalEcf(d, d);
            t.totalEcf = tipo == QLatin1String("total");
            t.cupom = !t.totalEcf;
            reproc().tela = t;
            // Both kinds of run share this call. "Total por ECF" works from the list of PDVs,
            // "Cupom" from the single PDV and the coupon numbers, so all of them are filled in.
            QVERIFY(!reproc().executaReprocesso(kLoja, {1, 2}, 1, {cupom}));
        }

        QCOMPARE(m_view.alertas, alerta.isEmpty() ? QStringList() : QStringList{alerta});
        QCOMPARE(pendentes(1, d), 0);
        QCOMPARE(pendentes(2, d), 0);
        QCOMPARE(itensErp(1, d), itens);
        // The scheduled entry must still be open, waiting for a later pass; the two runs started
        // by the operator create no entry.
        QCOMPARE(erp(QStringLiteral("SELECT COUNT(*) FROM TAB_FRENTE_REPROC WHERE FLG_CONCLUIDO = 'N'")),
                 tipo == QLatin1String("agendado") ? 1 : 0);
        // Leaves out the occurrences counted before the run. The comparison below then asks for
        // exactly one new one, so a check that was repeated or recorded twice would fail.
        const QList<SyncRig::Ocorrencia> novas = SyncRig::ocorrenciasDe(ctx().gst->SQLConnGST).mid(antes);
        QStringList titulos;
        for (const SyncRig::Ocorrencia& o : novas)
            titulos << QString::number(o.tipo) + QLatin1Char('|') + o.titulo + QLatin1Char('|') + o.texto;
        QCOMPARE(titulos,
                 QStringList{QStringLiteral("2|verificaMapaConferido|Erro na function verificaMapaConferido")});

        seFalhar.dismiss();
        volta();
        posta();
        confereComPostagemLimpa();
    }

    // A day whose ERP cancellation failed keeps that PDV's point-of-sale flags.
    void cancelamentoFalhoPreservaFlags() {
        QVERIFY(erpExec(QStringLiteral("CREATE EXCEPTION EXC_TESTE_REPROC 'recusa do teste'")).isActive());
        // Refuses the deletion for PDV 2 alone, so that the same run has one PDV that succeeds and
        // one whose cancellation fails in the database.
        QVERIFY(erpExec(QStringLiteral("CREATE TRIGGER TRG_TESTE_REPROC FOR TAB_SEQ_CUPOM BEFORE DELETE AS BEGIN IF "
                                       "(OLD.NUM_PDV = 2) THEN EXCEPTION EXC_TESTE_REPROC; END"))
                    .isActive());
        const qint64 itensPdv2 = itensErp(2, m_hoje);
        reproc().tela = telaTotalEcf(m_hoje, m_hoje);

        // A PDV that fails does not make the run fail: it still returns true, and the memo is
        // where the operator learns of it.
        QVERIFY(reproc().executaReprocesso(kLoja, {1, 2}, 0, {}));

        // The trigger goes first because Firebird does not drop an exception that a trigger still
        // uses. Both go before the checks, so that a failing one does not leave the refusal in
        // place for later cases.
        erpExec(QStringLiteral("DROP TRIGGER TRG_TESTE_REPROC"));
        erpExec(QStringLiteral("DROP EXCEPTION EXC_TESTE_REPROC"));
        QVERIFY(m_memo.contains(QStringLiteral("PDV: 001 Concluído.")));
        QVERIFY(!m_memo.contains(QStringLiteral("PDV: 002 Concluído.")));
        QVERIFY2(m_memo.filter(QStringLiteral("Erro no cancelamento de venda no retaguarda")).size() == 1,
                 qPrintable(m_memo.join(QLatin1Char('\n'))));
        QCOMPARE(pendentes(1, m_hoje), cupons(1, m_hoje));
        // The flags and the items must agree: PDV 2's items are still in the ERP, so its coupons
        // must not be pending, or the next pass would post them a second time.
        QCOMPARE(pendentes(2, m_hoje), 0);
        QCOMPARE(itensErp(2, m_hoje), itensPdv2);

        // The summary of the failed PDV was deleted before its cancellation: set it pending to post it again.
        QVERIFY(posExec(QStringLiteral("UPDATE mapa_resumo SET LV = 0 WHERE NUMERO_LOJA = ? AND NUM_PDV = 2 AND "
                                       "DTA_LANCAMENTO = ?"),
                        {kLoja, m_hoje}));
        posta();
        confereComPostagemLimpa();
    }

    // A PDV's day whose treasury the ERP's users have conferred keeps its status and its movements: with
    // "Deleta Mapa Resumo?" or "Deleta Financeiro?" it is skipped with a line naming the PDV and the day;
    // with neither, only its items are posted again. The other PDV is reprocessed.
    void tesourariaConferida_data() {
        QTest::addColumn<bool>("deletaMapa");
        QTest::addColumn<bool>("deletaFinanc");
        QTest::addColumn<bool>("pulado");
        QTest::newRow("both options") << true << true << true;
        QTest::newRow("summary only") << true << false << true;
        QTest::newRow("finance only") << false << true << true;
        QTest::newRow("no option: items only") << false << false << false;
    }
    void tesourariaConferida() {
        QFETCH(bool, deletaMapa);
        QFETCH(bool, deletaFinanc);
        QFETCH(bool, pulado);
        const QDate d = m_hoje.addDays(-1);
        const QVariantList chave{kLoja, d};
        // Four counts in one row, as "cash movements|payment lines|cash flow|summaries", so that
        // one comparison covers them. RDB$DATABASE is Firebird's one-row system table, used to
        // select values that need no table of their own.
        const QString movimentos =
            QStringLiteral("SELECT (SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP WHERE COD_LOJA = ? AND COD_CAIXA = 2 AND "
                           "DTA_MOV = ?) || '|' || (SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA WHERE COD_LOJA = ? AND "
                           "NUM_PDV = 2 AND DTA_VENDA = ?) || '|' || (SELECT COUNT(*) FROM TAB_FLUXO WHERE COD_LOJA = "
                           "? AND NUM_PDV = 2 AND DTA_ENTRADA = ?) || '|' || (SELECT COUNT(*) FROM TAB_MR WHERE "
                           "COD_LOJA = ? AND NUM_PDV = 2 AND DTA_LANCAMENTO = ?) FROM RDB$DATABASE");
        // One pair of store and day for each of the four subqueries, in the order of their
        // question marks.
        const QVariantList chaves = chave + chave + chave + chave;
        const QStringList antes = erpLinhas(movimentos, chaves);
        // Cash movements have to be there before the run, or finding them unchanged afterwards
        // would prove nothing.
        QVERIFY2(!antes.isEmpty() && !antes.first().startsWith(QLatin1String("0|")), qPrintable(antes.join(',')));
        const qint64 itensPdv2 = itensErp(2, d);
        erpExec(QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) VALUES "
                               "(?, 2, ?, 1)"),
                chave);
        // Posted again as the next passes would, the treasury still conferred meanwhile; also when a check
        // fails, so that the cases after this one start from the clean posting.
        const auto postaDeNovo = [this] {
            posta();
            erpExec(QStringLiteral("DELETE FROM TAB_TESOURARIA_STATUS"));
        };
        auto seFalhar = qScopeGuard(postaDeNovo);
        ReprocTela t = telaTotalEcf(d, d);
        t.deletaMapa = deletaMapa;
        t.deletaFinanc = deletaFinanc;
        reproc().tela = t;

        QVERIFY(reproc().executaReprocesso(kLoja, {1, 2}, 0, {}));

        const QString status = QStringLiteral(
            "SELECT TIPO_STATUS FROM TAB_TESOURARIA_STATUS WHERE COD_LOJA = ? AND NUM_PDV = 2 AND DTA_MOV = ?");
        QCOMPARE(erp(status, chave), 1);
        QCOMPARE(erpLinhas(movimentos, chaves), antes);
        QCOMPARE(pendentes(1, d), cupons(1, d));
        // Skipped, PDV 2 keeps everything as it was. With neither option ticked its coupons go
        // pending and its items are gone, while the four counts above must still be the same.
        QCOMPARE(pendentes(2, d), pulado ? 0 : cupons(2, d));
        QCOMPARE(itensErp(2, d), pulado ? itensPdv2 : 0);
        const QString linha =
            QStringLiteral("PDV: 002 Data: %1 Tesouraria já conferida para esta data e PDV, dia não reprocessado.")
                .arg(dia(d));
        QCOMPARE(m_memo.contains(linha), pulado);
        QCOMPARE(m_memo.contains(QStringLiteral("PDV: 002 Concluído.")), !pulado);
        QVERIFY(m_memo.contains(QStringLiteral("PDV: 001 Concluído.")));
        // The success box comes up even when a PDV was skipped; the memo line and the recorded
        // occurrence are what tell of it.
        QCOMPARE(m_view.informacoesBox, QStringList{QStringLiteral("Processo Concluído com Sucesso.")});
        if (pulado)
            QCOMPARE(ultimaOcorrencia(),
                     QStringList{QStringLiteral("1|Reprocesso Total por ECF|Tesouraria já conferida para esta data e "
                                                "PDV|Dia do PDV não reprocessado|0")});

        // The guard is released before the same steps are run by hand, so that they happen once,
        // and before the comparison with the clean picture.
        seFalhar.dismiss();
        postaDeNovo();
        confereComPostagemLimpa();
    }

    // "Cupom": only the ticked coupons go pending; the summary of the day too when it is deleted.
    void reprocessaCupons() {
        const QDate d = m_hoje.addDays(-1);
        const QList<CupomRep> lista = reproc().buscaCupons(kLoja, 2, d);
        // The first and the third coupon are ticked, which leaves one between them unticked: a run
        // that took a range of numbers instead of the ticked ones would be noticed.
        QVERIFY(lista.size() >= 3);
        const QList<qint64> marcados{lista[0].NUM_CUPOM, lista[2].NUM_CUPOM};
        ReprocTela t;
        t.pagina = ReprocTela::Pagina::Reprocessamento;
        t.de = t.ate = d;
        t.cupom = true;
        t.deletaMapa = true;
        t.deletaFinanc = true;
        reproc().tela = t;

        // The list of PDVs is empty here: this kind of run takes its PDV from the third argument
        // and the coupons from the fourth.
        QVERIFY(reproc().executaReprocesso(kLoja, {}, 2, marcados));

        QCOMPARE(m_view.caixasTituladas, QStringList{QStringLiteral("iTavarix VARNO|Processo Concluído com Sucesso.")});
        // A ticked sale that was cancelled goes pending with its cancellation, which is posted again with it;
        // whether the day's sales hold such a pair depends on the day the generator was given.
        qint64 esperados = marcados.size();
        // Adds each unticked coupon that cancels a ticked one. With 101 and 103 ticked and 104
        // cancelling 103, three coupons go pending instead of two. A coupon that cancels nothing
        // reads as 0, which is not among the ticked numbers.
        for (const CupomRep& c : lista)
            if (!marcados.contains(c.NUM_CUPOM) &&
                marcados.contains(pos(QStringLiteral("SELECT COALESCE(CUPOM_CANCELADO, 0) FROM cupom WHERE "
                                                     "NUMERO_LOJA = ? AND PDV = 2 AND CUPOM = ?"),
                                      {kLoja, c.NUM_CUPOM})))
                ++esperados;
        QCOMPARE(pendentes(2, d), esperados);
        for (qint64 c : marcados) {
            QCOMPARE(
                pos(QStringLiteral("SELECT COALESCE(LV, 0) FROM cupom WHERE NUMERO_LOJA = ? AND PDV = 2 AND CUPOM = ?"),
                    {kLoja, c}),
                0);
            QCOMPARE(erp(QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE COD_LOJA = ? AND NUM_PDV = 2 AND "
                                        "DTA_SAIDA = ? AND NUM_CUPOM_FISCAL = ?"),
                         {kLoja, d, c}),
                     0);
        }
        // Asks for LV = 0 without COALESCE, as the run must have set the flag itself.
        QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM mapa_resumo WHERE NUMERO_LOJA = ? AND NUM_PDV = 2 AND "
                                    "DTA_LANCAMENTO = ? AND LV = 0"),
                     {kLoja, d}),
                 1);
        posta();
        confereComPostagemLimpa();
    }

    // The schedule of the analysis program: each entry closed with its outcome, the coupon pending again
    // unless its summary is conferred, and posted again once by the next pass.
    void agendado_data() {
        QTest::addColumn<int>("ordem"); // which sale of the day, so that the cases do not share a coupon
        QTest::addColumn<bool>("comEntrada");
        // The type decides how much is undone: in the rows below, 0 removes the coupon's items and
        // keeps its payment lines, while 1 removes both.
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("mapaConferido");
        QTest::addColumn<bool>("tesourariaConferida");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<bool>("refeito");       // coupon pending, items gone
        QTest::addColumn<bool>("semFinanceiro"); // payment lines gone
        QTest::newRow("no entry") << 0 << false << 1 << false << false << QString() << false << false;
        // Uses the same sale as the row before it. That is possible because neither row undoes
        // anything: one has no entry, the other is stopped by the conferred summary.
        QTest::newRow("conferred summary")
            << 0 << true << 1 << true << false
            << QStringLiteral("Mapa resumo do PDV e data conferido, reprocesso abortado") << false << false;
        // Asks for type 1 but gets the outcome of type 0: the conferred treasury protects the
        // payment lines, and the reason written to the entry says so.
        QTest::newRow("type 1, conferred treasury")
            << 1 << true << 1 << false << true
            << QStringLiteral("Tesouraria já conferida para esta data e PDV, somente os itens foram reprocessados")
            << true << false;
        QTest::newRow("type 0") << 2 << true << 0 << false << false << QStringLiteral("Cupom reprocessado com sucesso")
                                << true << false;
        QTest::newRow("type 1") << 3 << true << 1 << false << false << QStringLiteral("Cupom reprocessado com sucesso")
                                << true << true;
    }
    void agendado() {
        QFETCH(int, ordem);
        QFETCH(bool, comEntrada);
        QFETCH(int, tipo);
        QFETCH(bool, mapaConferido);
        QFETCH(bool, tesourariaConferida);
        QFETCH(QString, motivo);
        QFETCH(bool, refeito);
        QFETCH(bool, semFinanceiro);
        const QDate d = m_hoje.addDays(-1);
        const int pdv = 1;
        // Picks a sale that no other coupon cancels, since a cancelled one goes pending together
        // with its cancellation, and one that has payments, since the case checks what happens to
        // them. OFFSET takes the sale at position `ordem`.
        const qint64 cupom =
            pos(QStringLiteral("SELECT c.CUPOM FROM cupom c WHERE c.NUMERO_LOJA = ? AND c.PDV = ? "
                               "AND DATE(c.DATA) = ? AND c.TIPO_OPERACAO = 'VENDA' AND NOT EXISTS "
                               "(SELECT 1 FROM cupom x WHERE x.CUPOM_CANCELADO = c.CUPOM AND x.PDV = c.PDV "
                               "AND x.NUMERO_LOJA = c.NUMERO_LOJA AND DATE(x.DATA) = DATE(c.DATA)) AND "
                               "EXISTS (SELECT 1 FROM financeiro f WHERE f.CUPOM = c.CUPOM AND f.PDV = "
                               "c.PDV AND f.NUMERO_LOJA = c.NUMERO_LOJA) ORDER BY c.CUPOM LIMIT 1 OFFSET %1")
                    .arg(ordem),
                {kLoja, pdv, d});
        // If the day has too few such sales, the query finds no row and `pos()` gives -1, which
        // fails here rather than in a later check that would be harder to read.
        QVERIFY(cupom > 0);
        // The order store, PDV, day, coupon matches the question marks of both ERP conditions and
        // of the point-of-sale query on LV.
        const QVariantList chave{kLoja, pdv, d, cupom};
        const QString ondeItens =
            QStringLiteral("COD_LOJA = ? AND NUM_PDV = ? AND DTA_SAIDA = ? AND NUM_CUPOM_FISCAL = ?");
        const QString ondeFin =
            QStringLiteral("COD_LOJA = ? AND NUM_PDV = ? AND DTA_VENDA = ? AND NUM_CUPOM_FISCAL = ?");
        const qint64 itens = erp(QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE ") + ondeItens, chave);
        const qint64 pagamentos =
            erp(QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA WHERE ") + ondeFin, chave);
        QVERIFY(itens > 0 && pagamentos > 0);
        if (mapaConferido)
            erpExec(QStringLiteral("UPDATE TAB_MR SET FLG_CONFERIDO = 'S' WHERE COD_LOJA = ? AND NUM_PDV = ? AND "
                                   "DTA_LANCAMENTO = ?"),
                    {kLoja, pdv, d});
        if (tesourariaConferida)
            erpExec(QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) VALUES "
                                   "(?, ?, ?, 1)"),
                    {kLoja, pdv, d});
        if (comEntrada)
            erpExec(
                QStringLiteral("INSERT INTO TAB_FRENTE_REPROC (NUM_CUPOM, DTA_CUPOM, NUM_PDV, COD_LOJA, TIPO_REPROC, "
                               "DTA_INCLUSAO, FLG_CONCLUIDO) VALUES (?, ?, ?, ?, ?, CURRENT_TIMESTAMP, 'N')"),
                {cupom, d, pdv, kLoja, tipo});
        const qint64 logs = erp(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE"));
        const int ocorrenciasAntes = ocorrencias();

        reproc().executaReprocessoCupomAgendado();

        QVERIFY(!reproc().vbReprocAutomat);
        QCOMPARE(m_view.informacoes.last(), QString());
        if (!comEntrada) {
            // Without an entry the pass leaves no trace but the empty text that clears the status:
            // no log, no occurrence and no progress message.
            QCOMPARE(m_view.informacoes, QStringList{QString()});
            QCOMPARE(erp(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE")), logs);
            QCOMPARE(ocorrencias(), ocorrenciasAntes);
            return;
        }
        QVERIFY(m_view.informacoes.contains(QStringLiteral("Executando reprocesso de cupom agendado")));
        // The entry just added has the highest code. It must be closed with its reason even when
        // the reprocess was refused, and the time of closing is checked only for being there, as
        // its value cannot be known beforehand.
        QCOMPARE(
            erpLinhas(QStringLiteral("SELECT FLG_CONCLUIDO, DES_MOTIVO, CASE WHEN DTA_CONCLUSAO IS NULL THEN 0 ELSE "
                                     "1 END FROM TAB_FRENTE_REPROC WHERE COD_REPROC = (SELECT MAX(COD_REPROC) FROM "
                                     "TAB_FRENTE_REPROC)")),
            QStringList{QStringLiteral("S|") + motivo + QStringLiteral("|1")});
        // The numbers are whole, so "greater than the highest minus 1" leaves the last entry
        // alone.
        QCOMPARE(
            erpLinhas(QStringLiteral("SELECT DES_USUARIO, NUM_TIPO_LOG, DES_LOG FROM TAB_LOG_ONLINE WHERE NUM_LOG > "
                                     "(SELECT MAX(NUM_LOG) - 1 FROM TAB_LOG_ONLINE)")),
            QStringList{
                QStringLiteral("Reprocessamento automático|4|Reprocesso de cupom agendado - Cupom: %1, Data: %2")
                    .arg(cupom)
                    .arg(dia(d))});
        if (mapaConferido || tesourariaConferida)
            QCOMPARE(
                ultimaOcorrencia(),
                QStringList{QStringLiteral("1|Reprocesso de cupom agendado|%1|%2|%3")
                                .arg(mapaConferido ? QStringLiteral("Mapa resumo do PDV e data conferido")
                                                   : QStringLiteral("Tesouraria já conferida para esta data e PDV"),
                                     mapaConferido ? QStringLiteral("Reprocesso abortado")
                                                   : QStringLiteral("Somente os itens serão reprocessados"))
                                .arg(cupom)});
        QCOMPARE(
            pos(QStringLiteral("SELECT COALESCE(LV, 0) FROM cupom WHERE NUMERO_LOJA = ? AND PDV = ? AND DATE(DATA) "
                               "= ? AND CUPOM = ?"),
                chave),
            refeito ? 0 : 1);
        QCOMPARE(erp(QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE ") + ondeItens, chave),
                 refeito ? 0 : itens);
        // Shows the difference between `refeito` and `semFinanceiro`: for type 0 and for a
        // conferred treasury the items are gone while the payment lines keep their number.
        QCOMPARE(erp(QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA WHERE ") + ondeFin, chave),
                 semFinanceiro ? 0 : pagamentos);

        // Posted again as the next passes would: a conferred treasury stays conferred meanwhile.
        erpExec(QStringLiteral("UPDATE TAB_MR SET FLG_CONFERIDO = 'N'"));
        posta();
        erpExec(QStringLiteral("DELETE FROM TAB_TESOURARIA_STATUS"));
        QCOMPARE(
            pos(QStringLiteral("SELECT COALESCE(LV, 0) FROM cupom WHERE NUMERO_LOJA = ? AND PDV = ? AND DATE(DATA) "
                               "= ? AND CUPOM = ?"),
                chave),
            1);
        QCOMPARE(erp(QStringLiteral("SELECT COUNT(*) FROM TAB_FRENTE_REPROC WHERE FLG_CONCLUIDO = 'N'")), 0);
        confereComPostagemLimpa();
    }

    // Once a day: the first pass writes a marker per store, the second builds the ERP-based summaries
    // of yesterday, the third does nothing.
    void reprocessosDiarios() {
        // The program's yesterday, as it reads the clock now: the run may have crossed midnight since the
        // sales were generated (they end on m_hoje, so both yesterdays have them).
        const QDate ontem = QDate::currentDate().addDays(-1);
        // Removes the markers of this kind already in the log, such as those of passes run earlier
        // today, so that the store counts as not yet done. The flag on the next line is reset for
        // the same reason.
        erpExec(QStringLiteral("DELETE FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 2"));
        reproc().vbExecVendaNSubiu = false;
        const QString marcas =
            QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 2 AND COD_LOJA = "
                           "1 AND DTA_MR = CURRENT_DATE AND DES_USUARIO = 'Rep. Automatico' AND "
                           "DES_LOG = 'Reprocesso automático de cupons que nao subiram no periodo de "
                           "5 dias realizado.'");
        const QString mapaOntem =
            QStringLiteral("SELECT COUNT(*) FROM TAB_MR WHERE COD_LOJA = 1 AND NUM_PDV = 1 AND DTA_LANCAMENTO = ?");

        reproc().executaReprocessosDiarios();
        QCOMPARE(erp(marcas), 1);
        QVERIFY(!reproc().vbExecVendaNSubiu);
        // The switch is put off for the length of the work and on again after it, in that order
        // and once each.
        QCOMPARE(m_view.onlineSwitch, (QList<bool>{false, true}));
        QVERIFY(m_view.informacoes.contains(QStringLiteral("Verificando Imposto debitado de MR SAT/NFCe  ") +
                                            QLocale().toString(ontem, QLocale::ShortFormat)));

        // Yesterday's summary is taken away so that the second pass has something to build;
        // finding one afterwards shows that the pass wrote it and not an earlier posting.
        erpExec(QStringLiteral("DELETE FROM TAB_MR WHERE COD_LOJA = 1 AND NUM_PDV = 1 AND DTA_LANCAMENTO = ?"),
                {ontem});
        reproc().executaReprocessosDiarios();
        QCOMPARE(erp(marcas), 1);
        // This flag tells the passes apart: it is still false after the first, which wrote the
        // marker, and true after the second, and from then on a pass has nothing left to do.
        QVERIFY(reproc().vbExecVendaNSubiu);
        QCOMPARE(erp(mapaOntem, {ontem}), 1);

        // Taken away again for the third pass, this time to show that it is not built: the count
        // must stay at 0 and the switch must not move.
        erpExec(QStringLiteral("DELETE FROM TAB_MR WHERE COD_LOJA = 1 AND NUM_PDV = 1 AND DTA_LANCAMENTO = ?"),
                {ontem});
        m_view.onlineSwitch.clear();
        reproc().executaReprocessosDiarios();
        QCOMPARE(erp(mapaOntem, {ontem}), 0);
        QVERIFY(m_view.onlineSwitch.isEmpty());
        QCOMPARE(erp(marcas), 1);

        // The summary deleted last is still missing in the ERP. Setting it pending on the point of
        // sale lets the normal posting write it again before the new picture is taken.
        QVERIFY(posExec(QStringLiteral("UPDATE mapa_resumo SET LV = 0 WHERE NUMERO_LOJA = 1 AND NUM_PDV = 1 AND "
                                       "DTA_LANCAMENTO = ?"),
                        {ontem}));
        posta();
        // The first pass may have corrected the debited tax of yesterday's summaries: that is its purpose, so
        // what follows compares with the ERP as it is now.
        QCOMPARE(erp(QStringLiteral("SELECT COUNT(*) FROM TAB_MR WHERE COD_LOJA = 1 AND DTA_LANCAMENTO = ?"), {ontem}),
                 2);
        m_limpo = retrato();
    }

    // Maintenance marks everything up to the date as read: the summaries first, with "Total" the coupons
    // and cash records after them. The switch on, or no type, changes nothing.
    void manutencao_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<bool>("mapas");
        QTest::addColumn<bool>("cupons");
        QTest::newRow("summaries") << QStringLiteral("Mapa-Resumo") << false << QString() << true << false;
        QTest::newRow("total") << QStringLiteral("Total") << false << QString() << true << true;
        QTest::newRow("online") << QStringLiteral("Total") << true << QStringLiteral("Botão Movimento deve estar OFF")
                                << false << false;
        QTest::newRow("no type") << QString() << false << QStringLiteral("Tipo reprocessamento deve ser informado")
                                 << false << false;
    }
    void manutencao() {
        QFETCH(QString, tipo);
        QFETCH(bool, online);
        QFETCH(QString, erro);
        QFETCH(bool, mapas);
        QFETCH(bool, cupons);
        // Sets everything unread first, so that any LV = 1 found later was written by the
        // maintenance itself. The cash records have a second flag for their closing, which is
        // reset too.
        for (const char* sql : {"UPDATE cupom SET LV = 0", "UPDATE mapa_resumo SET LV = 0",
                                "UPDATE cupom_nao_fiscal SET LV = 0, LV_FECHAMENTO = 0"})
            QVERIFY(posExec(QLatin1String(sql)));
        const QDate ontem = m_hoje.addDays(-1);
        ReprocTela t;
        t.pagina = ReprocTela::Pagina::Manutencao;
        t.dataManutencao = ontem;
        t.tipoManutencao = tipo;
        reproc().tela = t;
        ctx().online = online;
        const qint64 logs = erp(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 5"));

        const bool ok = reproc().executaManutencao(kLoja);

        ctx().online = false;
        QCOMPARE(ok, erro.isEmpty());
        QCOMPARE(m_view.erros, erro.isEmpty() ? QStringList() : QStringList{erro});
        // Counts the read rows on one side of the date: up to and including yesterday, or after
        // it. The second count guards the limit, since today's rows must stay unread.
        const auto lidos = [this, ontem](const char* tabela, const char* coluna, bool ateOntem) {
            return pos(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NUMERO_LOJA = 1 AND LV = 1 AND DATE(%2) %3 ?")
                           .arg(QLatin1String(tabela), QLatin1String(coluna),
                                ateOntem ? QStringLiteral("<=") : QStringLiteral(">")),
                       {ontem});
        };
        // Two PDVs with one summary a day, over the two days up to yesterday, make 4.
        QCOMPARE(lidos("mapa_resumo", "DTA_LANCAMENTO", true), mapas ? 4 : 0);
        QCOMPARE(lidos("mapa_resumo", "DTA_LANCAMENTO", false), 0);
        // How many coupons and cash records there are depends on the generated sales, so the check
        // is only whether some were marked.
        QCOMPARE(lidos("cupom", "DATA", true) > 0, cupons);
        QCOMPARE(lidos("cupom_nao_fiscal", "DATA", true) > 0, cupons);
        QCOMPARE(lidos("cupom", "DATA", false), 0);
        if (cupons)
            QCOMPARE(pos(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE NUMERO_LOJA = 1 AND COALESCE(LV, 0) = 0 AND "
                                        "DATE(DATA) <= ?"),
                         {ontem}),
                     0);
        // A refused maintenance must not leave a log entry either; the remaining checks are for a
        // run that was carried out.
        if (!erro.isEmpty()) {
            QCOMPARE(erp(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 5")), logs);
            return;
        }
        QCOMPARE(m_view.caixasTituladas, QStringList{QStringLiteral("Varno Sync|Processo Concluído com Sucesso.")});
        QCOMPARE(erp(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 5 AND DES_LOG = ?"),
                     {QStringLiteral("Data Informada: %1 | Tipo de Manutenção: %2").arg(dia(ontem), tipo)}),
                 1);
        // Searched by their beginning, as the rest of the text may vary. The positions in the list
        // give the order: the summaries have to be announced before the coupons.
        const int mr = m_view.informacoes.indexOf(QRegularExpression(QStringLiteral("^Marcando MR como Processado.*")));
        const int cp =
            m_view.informacoes.indexOf(QRegularExpression(QStringLiteral("^Marcando Cupons como Processado.*")));
        QVERIFY(mr >= 0);
        QCOMPARE(cp >= 0, cupons);
        if (cupons)
            QVERIFY(mr < cp);
    }

    // The engine is released here, while the view and the databases it works with still exist, and
    // not left to the destruction of the test object.
    void cleanupTestCase() {
        m_engine.reset();
        QSqlDatabase::database(QStringLiteral("pos")).close();
    }
};

// Runs on a QCoreApplication, so the test needs no display. The class is declared in this source
// file, which is why the generated moc file is included after it.
QTEST_GUILESS_MAIN(TestReprocessamento)
#include "TestReprocessamento.moc"
