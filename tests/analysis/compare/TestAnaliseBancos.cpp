// The analysis core on real databases: KORVA.XML, the three connections, the store lists and their
// mapping, and the sales summary over a small hand-made day on MariaDB (engine 0) and on the Sotis
// stand-in (engine 1), both against the ERP stand-in.

#include "TestSupport.h"

#include "compare/AnaliseKorva.h"
#include "compare/AnaliseSessao.h"
#include "compare/LojasAnalise.h"
#include "compare/ResumoVendas.h"
#include "config/KorvaConfig.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using Campos = QMap<int, QString>;
// QTest::addColumn and QFETCH carry the map inside a QVariant, which needs it registered as a
// metatype. The alias is what the macro can take: written out, the comma in QMap<int, QString>
// would split it into two macro arguments.
Q_DECLARE_METATYPE(Campos)

namespace {

// D1 to D3 are the full days of the MariaDB fixture and D4 the day with rows only the ERP has.
// DSotis lies outside both, because the Sotis tests post to the same ERP file and the same store
// 10, and their rows would otherwise mix with the MariaDB totals.
const QDate D1(2026, 3, 2), D2(2026, 3, 3), D3(2026, 3, 4), D4(2026, 3, 5), DSotis(2026, 3, 9);

// Runs one statement on a connection that initTestCase opened under the given name. A failure is
// logged with the SQL and the driver's text and comes back as false, so that the caller's QVERIFY
// stops the fixture with the reason already in the log.
bool exec(const QString& conexao, const QString& sql, const QVariantList& valores = {}) {
    QSqlQuery q(QSqlDatabase::database(conexao));
    if (!q.prepare(sql)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    // Values are bound by position, so each list must follow the order of the question marks in
    // its statement.
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// A summary row of the six totals: mapa G, mapa F, itens G, itens F, financ G, financ F.
LinhaResumo deValores(const QList<double>& valores) {
    // The list must hold six values, as nothing checks its length. Store, date, PDV and the flags
    // keep the defaults of LinhaResumo, including DIFERENCA, which is not worked out here.
    LinhaResumo l;
    l.MAPA_GESTAO = valores[0];
    l.MAPA_FRENTE = valores[1];
    l.ITENS_GESTAO = valores[2];
    l.ITENS_FRENTE = valores[3];
    l.FINANC_GESTAO = valores[4];
    l.FINANC_FRENTE = valores[5];
    return l;
}

} // namespace

// initTestCase builds the three databases and their rows once, and the test methods read them
// through sessions of their own, opened by conecta from a freshly written KORVA.XML. No test
// method inserts rows afterwards, so the expected figures of one do not depend on another having
// run. Changing a fixture row means going through the expectations of the MariaDB, Sotis and
// per-coupon tests, since they share stores, days and PDVs.
class TestAnaliseBancos : public QObject {
    Q_OBJECT

private:
    // Holds the Sotis copy and each test's working folder; QTemporaryDir deletes it all when the
    // test object goes.
    QTemporaryDir m_dir;
    // The point of sale is known by a database name on the MariaDB server, the other two by the
    // path of a Firebird file.
    QString m_posDb, m_erpFile, m_sotisFile;
    // Kept for its password, which conexoes looks for in the error messages.
    TestSupport::ServerInfo m_maria;
    // Counts the working folders made so far. It is raised before use and shared by the "p",
    // "vazia" and "ruim" folders, so no folder name comes up twice in a run.
    int m_pasta = 0;

    // Returns a new map on each call, so a test may overwrite fields in its copy without touching
    // the other tests.
    Campos camposBase() const { return TestSupport::analysisKorvaValues(m_erpFile, m_posDb); }

    // The same ERP file as camposBase, with the Sotis file in place of the MariaDB database.
    Campos camposSotis() const { return TestSupport::analysisSotisKorvaValues(m_erpFile, m_sotisFile); }

    // Records of the system tables that this connection's attachment has read so far, by the server's own
    // counters (the statement itself reads none: the monitoring tables are not system tables' records).
    static qint64 leiturasCatalogo(const QSqlDatabase& db) {
        // The count belongs to the attachment of db, so it must be asked on the very connection
        // whose reads are being measured; another connection would report its own reads.
        QSqlQuery q(db);
        // Indexed and sequential reads are added together, so a different access path to the
        // catalogue cannot hide a read. COALESCE turns the NULL sum of an attachment without such
        // rows into 0.
        if (!q.exec(QStringLiteral(
                "SELECT COALESCE(SUM(r.MON$RECORD_IDX_READS + r.MON$RECORD_SEQ_READS), 0) FROM MON$ATTACHMENTS a "
                "JOIN MON$TABLE_STATS t ON t.MON$STAT_ID = a.MON$STAT_ID "
                "JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = t.MON$RECORD_STAT_ID "
                "WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND t.MON$TABLE_NAME STARTING WITH 'RDB$'")) ||
            !q.next()) {
            // A count cannot be negative, so -1 lets the caller tell a failed reading from an
            // attachment that read nothing.
            qWarning("MON$TABLE_STATS: %s", qPrintable(q.lastError().text()));
            return -1;
        }
        return q.value(0).toLongLong();
    }

    // A new working folder holding KORVA.XML with the fields given.
    QString pastaComKorva(const Campos& campos, const QString& nome = KorvaConfig::kFileName) {
        // Each call gets its own folder (p1, p2 and so on). Files written under differently cased
        // names therefore never lie side by side, where the loader could pick up the one from an
        // earlier test.
        const QString pasta = m_dir.filePath(QStringLiteral("p%1").arg(++m_pasta));
        QDir().mkpath(pasta);
        QString erro;
        // QVERIFY returns without a value and so cannot be used in a function that returns a
        // QString. qFatal ends the whole run instead, since no test can go on without its settings
        // file.
        if (!KorvaConfig::write(pasta + QLatin1Char('/') + nome, campos, &erro))
            qFatal("KORVA.XML: %s", qPrintable(erro));
        return pasta;
    }

    // The summary of the period for the point-of-sale stores, on a session of its own; `execucoes` gets the
    // ERP procedure's runs.
    QString resumoDe(const QDate& de, const QDate& ate, const QList<int>& lojasFrente, QList<LinhaResumo>& linhas,
                     int* execucoes) {
        // The session lives only as long as this call; the rows handed back through `linhas` are
        // plain values that outlive it. An empty return means success, as with the functions it
        // calls.
        AnaliseSessao sessao(QStringLiteral("resumo"));
        if (const QString erro = conecta(sessao, camposBase()); !erro.isEmpty())
            return erro;
        // The order is fixed: connect, open the store lists, then search. Each step works on what
        // the one before left in the session, so the first message ends the chain and `execucoes`
        // then keeps the caller's value.
        LojasAnalise lojas(sessao);
        if (const QString erro = lojas.abre(); !erro.isEmpty())
            return erro;
        ResumoVendas resumo(sessao, lojas);
        // The message is held back until the run count has been read, so the count is also
        // delivered when the search itself fails.
        const QString erro = resumo.pesquisa(de, ate, lojasFrente, linhas);
        *execucoes = resumo.execucoesErp();
        return erro;
    }

    // Takes the session through the whole start-up: write KORVA.XML, load it, open the
    // connections, build the query texts. The first non-empty message is returned and the later
    // steps are skipped; an empty one means the session is ready for LojasAnalise.
    QString conecta(AnaliseSessao& sessao, const Campos& campos) {
        KorvaAnalise korva;
        const QString erro = PR_CarregaKorva(pastaComKorva(campos), korva);
        if (!erro.isEmpty())
            return erro;
        // Must come before PR_MontaQuerys and after the load, because both work from the engine
        // numbers and database names read into korva.
        const QString msg = sessao.PR_ConectaBancos(korva);
        if (!msg.isEmpty())
            return msg;
        return sessao.PR_MontaQuerys(korva);
    }

    // One finished sale coupon (unless said otherwise) with its item lines and one payment line.
    bool cupom(int loja, const QDate& dia, int pdv, int coo, const QList<double>& itens, double pago, int trocoCentavos,
               int flagFim = 1, int tipo = 1, const QList<double>& estornados = {}) {
        // The table names date, store and coupon twice (DATA and dataproc, NUMERO_LOJA and
        // nroloja, CUPOM and NroCupom). Both sets are filled from the same arguments, so a query
        // finds the coupon by either. `ok` then guards each later insert: after one failure
        // nothing more is written.
        bool ok =
            exec(QStringLiteral("t_pos"),
                 QStringLiteral("INSERT INTO cupom (DATA, NUMERO_LOJA, PDV, CUPOM, TIPO_OPERACAO, dataproc, nroloja, "
                                "NroCupom, FlagFimCupom, tipooperacao) VALUES (?, ?, ?, ?, 'VENDA', ?, ?, ?, ?, ?)"),
                 {dia.startOfDay(), loja, pdv, coo, dia, loja, coo, flagFim, tipo});
        // These lines carry Estornado 0 and are the ones that should count in the totals; an empty
        // list gives a coupon without valid items.
        for (double v : itens)
            ok = ok &&
                 exec(QStringLiteral("t_pos"),
                      QStringLiteral("INSERT INTO itens (DataProc, nroloja, Pdv, NroCupom, codigo, valor, Estornado) "
                                     "VALUES (?, ?, ?, ?, '789', ?, 0)"),
                      {dia, loja, pdv, coo, v});
        // The same insert with Estornado 1, which marks the line as reversed.
        for (double v : estornados)
            ok = ok &&
                 exec(QStringLiteral("t_pos"),
                      QStringLiteral("INSERT INTO itens (DataProc, nroloja, Pdv, NroCupom, codigo, valor, Estornado) "
                                     "VALUES (?, ?, ?, ?, '789', ?, 1)"),
                      {dia, loja, pdv, coo, v});
        // The payment is in whole currency but the change is in cents: 20.00 with 450 means 20,00
        // paid less 4,50 change, a net 15,50. The line is written even when `pago` is 0, so every
        // coupon has a payment row.
        return ok &&
               exec(QStringLiteral("t_pos"),
                    QStringLiteral("INSERT INTO fpagtoCupom (dataproc, nroloja, pdv, nrocupom, finalizadora, Valor, "
                                   "troco) VALUES (?, ?, ?, ?, 1, ?, ?)"),
                    {dia, loja, pdv, coo, pago, trocoCentavos});
    }

    // Opening and closing register totals in cents. The day's sales are their difference: 101550 -
    // 100000 = 1550, the 15.50 that resumoMySql expects in MAPA_FRENTE. Cancellations and
    // discounts are fixed at 0, so nothing is taken off it.
    bool ecf(int loja, const QDate& dia, int pdv, qint64 gtInicial, qint64 gtFinal) {
        return exec(
            QStringLiteral("t_pos"),
            QStringLiteral("INSERT INTO ecf (DataProc, nroloja, Pdv, GtInicial, GtFinal, CancelFinal, DescFinal) "
                           "VALUES (?, ?, ?, ?, ?, 0, 0)"),
            {dia, loja, pdv, gtInicial, gtFinal});
    }

    // What the integrator would have posted for a PDV's day: one item, one payment, the daily summary.
    bool erpPdv(int loja, const QDate& dia, int pdv, double itens, double recebido, double troco, double mapa) {
        // One row in each of three tables, matching the three ERP totals of a summary row. Unlike
        // in cupom, the change here is in whole currency (4.50, not 450). `mapa` is separate from
        // `itens` so that a test day can have a daily summary that disagrees with its items.
        return exec(
                   QStringLiteral("t_erp"),
                   QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, "
                                  "NUM_SEQ_ITEM, COD_EAN, VAL_TOTAL_PRODUTO, QTD_TOTAL_PRODUTO) VALUES (?, ?, ?, 1, 1, "
                                  "'789', ?, 1)"),
                   {loja, dia, pdv, itens}) &&
               exec(QStringLiteral("t_erp"),
                    QStringLiteral(
                        "INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_PDV, NUM_CUPOM_FISCAL, "
                        "NUM_SEQ_FIN, COD_FINALIZADORA, VAL_RECEBIDO, VAL_TROCO, COD_TIPO) VALUES (?, ?, ?, 1, "
                        "1, 1, ?, ?, 3)"),
                    {loja, dia, pdv, recebido, troco}) &&
               exec(QStringLiteral("t_erp"),
                    QStringLiteral(
                        "INSERT INTO TAB_MR (COD_LOJA, DTA_LANCAMENTO, NUM_PDV, VAL_BC_ICMS_0) VALUES (?, ?, ?, ?)"),
                    {loja, dia, pdv, mapa});
    }

    // A Sotis register line: '01' item, '03' payment, '10' daily-summary total.
    bool sotis(int loja, const QDate& dia, int pdv, const QString& registro, double valor, bool cancelado = false,
               double troco = 0) {
        // MOV_COO is fixed at 1, so all lines of a PDV on one day belong to a single coupon; that
        // is why the per-coupon queries expect one Sotis row and not one for each line.
        return exec(QStringLiteral("t_sotis"),
                    QStringLiteral(
                        "INSERT INTO TB_PDV_MOVOUTRA (MOV_DT_MOVIMENTO, MOV_LOJA, MOV_ECF, MOV_COO, "
                        "MOV_TPO_REGISTRO, MOV_VLR_TOTAL, MOV_VLR_TROCO, MOV_FLAG_C) VALUES (?, ?, ?, 1, ?, ?, ?, ?)"),
                    {dia, loja, pdv, registro, valor, troco, cancelado ? QStringLiteral("C") : QString()});
    }

private slots:
    // Qt Test runs this once before the first test and skips the tests if it fails. The databases
    // come first, then the connections, then the rows, since exec relies on the connection names
    // opened here.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QString erro;
        m_posDb = TestSupport::freshPosDatabase(&erro);
        QVERIFY2(!m_posDb.isEmpty(), qPrintable(erro));
        m_erpFile = TestSupport::freshErpDatabase(&erro);
        QVERIFY2(!m_erpFile.isEmpty(), qPrintable(erro));
        m_maria = *TestSupport::mariaDbServer();
        m_sotisFile = m_dir.filePath(QStringLiteral("sotis.fdb"));
        QVERIFY2(QFile::copy(TestSupport::testEnvDir() + QStringLiteral("/sotis_template.fdb"), m_sotisFile),
                 "sotis_template.fdb missing: run the fixture_sotis_template test first");
        // QFile::copy carries the template's permissions over, and a read-only template would give
        // a copy that refuses the inserts below.
        QFile::setPermissions(m_sotisFile, QFile::ReadOwner | QFile::WriteOwner);

        // The names t_pos, t_erp and t_sotis are what the insert helpers pass to exec. The
        // sessions under test do not use them; they connect by themselves from KORVA.XML.
        QVERIFY2(TestSupport::openMariaDb(QStringLiteral("t_pos"), m_posDb, &erro).isOpen(), qPrintable(erro));
        QVERIFY2(TestSupport::openFirebird(QStringLiteral("t_erp"), m_erpFile, false, &erro).isOpen(),
                 qPrintable(erro));
        QVERIFY2(TestSupport::openFirebird(QStringLiteral("t_sotis"), m_sotisFile, false, &erro).isOpen(),
                 qPrintable(erro));

        // Stores: 1 and 2 exist on both sides (the ERP's CNPJ padded with blanks), 5 only on the point of
        // sale, 100 is the central office and 30 its ERP twin.
        QVERIFY(exec(QStringLiteral("t_pos"), QStringLiteral("INSERT INTO controle.pf_loja VALUES "
                                                             "(1, '12.345.678/0001-95', 'Loja Um Ltda', 'Loja Um'),"
                                                             "(2, '98.765.432/0001-10', 'Loja Dois Ltda', 'Loja Dois'),"
                                                             "(5, '55.555.555/0001-55', 'Sem ERP Ltda', 'Sem ERP'),"
                                                             "(100, '11.111.111/0001-11', 'Escritório', 'Central')")));
        // The ERP codes are ten times the point-of-sale numbers (1 is 10, 2 is 20), which the loop
        // below relies on. The numbers stand here without punctuation, so a store pairs up only if
        // both sides are brought to the same form first.
        for (auto [codigo, cgc] : {std::pair{10, QStringLiteral("12345678000195  ")},
                                   {20, QStringLiteral("98765432000110")},
                                   {30, QStringLiteral("11111111000111")}})
            QVERIFY(exec(QStringLiteral("t_erp"),
                         QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC) VALUES (?, ?)"), {codigo, cgc}));
        // The unit has the CNPJ of ERP store 10, so both engines lead to the same ERP store.
        QVERIFY(
            exec(QStringLiteral("t_sotis"),
                 QStringLiteral("INSERT INTO TB_UNIDADE VALUES (1, '12.345.678/0001-95', 'Loja Um Ltda', 'Loja Um')")));

        // Every store, day and PDV sold 15,50: items 10,00 + 5,50, paid 20,00 with 4,50 change.
        for (int loja : {1, 2})
            for (const QDate& dia : {D1, D2, D3})
                for (int pdv : {1, 2}) {
                    // Two stores, three days and two PDVs make twelve identical sales; the row
                    // count and all expected totals of resumoMySql come from this loop.
                    QVERIFY(cupom(loja, dia, pdv, 1, {10.00, 5.50}, 20.00, 450));
                    QVERIFY(ecf(loja, dia, pdv, 100000, 101550));
                    // Follows the codes given in TAB_LOJA above: 1 becomes 10 and 2 becomes 20.
                    const int lojaErp = loja * 10;
                    // The coupon and the register totals are already written at this point, so the
                    // summary must show this PDV with zeros on the ERP side. PDV 1 of the same
                    // store and day is still posted.
                    if (lojaErp == 20 && dia == D2 && pdv == 2)
                        continue; // never posted
                    // One combination, store 20 on D3 at PDV 1, gets a daily summary one cent
                    // short: 15.49 against 15.50, the smallest difference the summary has to
                    // catch.
                    QVERIFY(erpPdv(lojaErp, dia, pdv, 15.50, 20.00, 4.50,
                                   lojaErp == 20 && dia == D3 && pdv == 1 ? 15.49 : 15.50));
                }
        // Store 1, day 1, PDV 1 also has an unfinished coupon, a cancellation coupon and a reversed item:
        // none of them counts on the point of sale.
        QVERIFY(cupom(1, D1, 1, 2, {7.00}, 7.00, 0, 0, 1));
        // This coupon is finished (flagFim 1) and is left out by its operation type 12 alone,
        // while coupon 2 is left out by its flagFim 0 alone.
        QVERIFY(cupom(1, D1, 1, 3, {3.00}, 3.00, 0, 1, 12));
        // Coupon 4 is a finished sale whose single item is reversed and whose payment is 0. It
        // adds nothing to the totals but still appears as a 0.0 row in the per-coupon payments of
        // consultasPorPdv.
        QVERIFY(cupom(1, D1, 1, 4, {}, 0.0, 0, 1, 1, {1.00}));

        // D4: store 1 sold on PDV 1 only, posted; the ERP also has PDV 3 of store 10 and PDV 9 of store 20,
        // whose point of sale sold nothing that day.
        QVERIFY(cupom(1, D4, 1, 1, {10.00, 5.50}, 20.00, 450));
        QVERIFY(ecf(1, D4, 1, 100000, 101550));
        // Posted exactly as sold, so that D4 also holds a row without a difference beside the two
        // only the ERP has.
        QVERIFY(erpPdv(10, D4, 1, 15.50, 20.00, 4.50, 15.50));
        QVERIFY(erpPdv(10, D4, 3, 40.00, 40.00, 0, 40.00));
        // The daily summary is 0 while items and payment are 123.45, so the row differs both from
        // the point of sale and within the ERP's own totals.
        QVERIFY(erpPdv(20, D4, 9, 123.45, 123.45, 0, 0));

        // Sotis, one day: PDV 1 adds 0,10 and 0,20 in floating point; PDV 2's daily summary is short and a
        // cancelled item stays out.
        QVERIFY(sotis(1, DSotis, 1, QStringLiteral("01"), 0.10));
        // As doubles, 0.10 + 0.20 is 0.30000000000000004, not the 0.30 posted to the ERP; without
        // rounding PDV 1 would be reported as a difference.
        QVERIFY(sotis(1, DSotis, 1, QStringLiteral("01"), 0.20));
        // 0.50 received less 0.20 change is 0.30, equal to the items.
        QVERIFY(sotis(1, DSotis, 1, QStringLiteral("03"), 0.50, false, 0.20));
        QVERIFY(sotis(1, DSotis, 1, QStringLiteral("10"), 0.30));
        QVERIFY(sotis(1, DSotis, 2, QStringLiteral("01"), 5.00));
        // If the cancelled line were counted, the items of PDV 2 would be 14.99 instead of 5.00.
        QVERIFY(sotis(1, DSotis, 2, QStringLiteral("01"), 9.99, true));
        QVERIFY(sotis(1, DSotis, 2, QStringLiteral("03"), 5.00));
        // The items and the payment are 5.00, so only the daily summary disagrees with the 5.00
        // posted to the ERP.
        QVERIFY(sotis(1, DSotis, 2, QStringLiteral("10"), 4.00));
        // The ERP side gets the net payment, 0.30 with no change, where Sotis holds 0.50 and 0.20.
        QVERIFY(erpPdv(10, DSotis, 1, 0.30, 0.30, 0, 0.30));
        QVERIFY(erpPdv(10, DSotis, 2, 5.00, 5.00, 0, 5.00));
    }

    // An empty `nome` asks for a folder without any file, and an empty `conteudo` with a name asks
    // for a valid file under that name.
    void carregaKorva_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QByteArray>("conteudo"); // empty: a valid file
        QTest::addColumn<QString>("esperado");    // start of the message; empty on success
        QTest::newRow("ausente") << QString() << QByteArray() << "KORVA.XML não encontrado";
        QTest::newRow("nome exato") << "KORVA.XML" << QByteArray() << QString();
        // The name is matched without regard to case, which matters on a file system that tells
        // korva.xml from KORVA.XML.
        QTest::newRow("minúsculas") << "korva.xml" << QByteArray() << QString();
        QTest::newRow("misturado") << "Korva.Xml" << QByteArray() << QString();
        // The expected text ends in "Erro :", which carregaKorva takes as the sign to compare only
        // the beginning, because the parser's own words follow. The \r breaks are part of the
        // message.
        QTest::newRow("ilegível")
            << "KORVA.XML" << QByteArray("isto não é xml")
            << "Não foi possível abrir arquivo KORVA.XML.\rFavor, contacte o seu Administrador de "
               "Sistemas\r(Versão compatível com KORVA 3.x) Erro :";
    }
    // Prepares one of three folders (empty, valid file, unreadable file) and then judges the
    // message in one of three ways: none, a known beginning, or the exact text.
    void carregaKorva() {
        QFETCH(QString, nome);
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, esperado);
        QString pasta;
        if (nome.isEmpty()) {
            pasta = m_dir.filePath(QStringLiteral("vazia%1").arg(++m_pasta));
            QDir().mkpath(pasta);
            // The file beside the program does not count, only the working folder.
        } else if (conteudo.isEmpty()) {
            // The valid file holds the real database names, which the success branch below
            // compares with the loaded values.
            pasta = pastaComKorva(camposBase(), nome);
        } else {
            pasta = m_dir.filePath(QStringLiteral("ruim%1").arg(++m_pasta));
            QDir().mkpath(pasta);
            QFile f(pasta + QLatin1Char('/') + nome);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conteudo);
        }
        KorvaAnalise korva;
        const QString msg = PR_CarregaKorva(pasta, korva);
        // An empty message alone would not show that the file was read, so three loaded fields are
        // compared as well.
        if (esperado.isEmpty()) {
            QCOMPARE(msg, QString());
            QCOMPARE(korva.frenteBanco, m_posDb);
            QCOMPARE(korva.erpBanco, m_erpFile);
            QCOMPARE(korva.frenteEngine, QStringLiteral("0"));
        } else if (esperado.endsWith(QLatin1String("Erro :"))) {
            // The length check demands that some reason follows the fixed text, without tying the
            // test to the parser's wording.
            QVERIFY2(msg.startsWith(esperado) && msg.size() > esperado.size(), qPrintable(msg));
        } else {
            QCOMPARE(msg, esperado);
        }
    }

    // Each row names only the KORVA.XML fields it changes, by field number; the `sotis` column
    // chooses the working set they are laid over.
    void conexoes_data() {
        QTest::addColumn<Campos>("mudancas");
        QTest::addColumn<bool>("sotis");
        QTest::addColumn<QString>("inicio"); // empty: every connection opens
        QTest::addColumn<QString>("depois"); // what follows the first message, when both fail
        // The blank after the colon is part of the text, as the error that follows is joined
        // straight to it.
        const QString frente = QStringLiteral("Erro Conexão Banco Frente : ");
        const QString gestao = QStringLiteral("Erro Conexão Banco Gestão : ");
        QTest::newRow("tudo certo") << Campos{} << false << QString() << QString();
        QTest::newRow("sotis") << Campos{} << true << QString() << QString();
        // Both sides are broken at once. The point of sale is reported first and the ERP after it
        // in the same message, so one failure does not hide the other.
        QTest::newRow("ambos inacessíveis") << Campos{{44, QStringLiteral("127.0.0.1")},
                                                      {77, QStringLiteral("1")},
                                                      {5, QStringLiteral("/nao/existe/erp.fdb")}}
                                            << false << frente << gestao;
        QTest::newRow("erp engine 2") << Campos{{3, QStringLiteral("2")}} << false
                                      << gestao + QStringLiteral("Nenhum driver de banco de dados definido para a "
                                                                 "conexão ConexaoGestao.")
                                      << QString();
        // Expects a computer without Qt's QOCI plugin; where that driver is installed the message
        // would be another one.
        QTest::newRow("erp oracle sem driver")
            << Campos{{3, QStringLiteral("3")}} << false
            << gestao + QStringLiteral("O driver de acesso ao Oracle (QOCI) não está "
                                       "instalado neste computador.")
            << QString();
        // The message names ConexaoFrente2, so an engine number without a driver is reported for
        // that connection of the point of sale.
        QTest::newRow("frente engine 5") << Campos{{46, QStringLiteral("5")}} << false
                                         << frente + QStringLiteral("Nenhum driver de banco de dados definido para a "
                                                                    "conexão ConexaoFrente2.")
                                         << QString();
        // Only the second point-of-sale connection is given a bad database here, yet the message
        // starts like that of the first.
        QTest::newRow("segunda conexão da frente")
            << Campos{{61, QStringLiteral("banco_que_nao_existe")}} << false << frente << QString();
        QTest::newRow("segunda conexão sotis")
            << Campos{{61, QStringLiteral("/nao/existe/sotis.fdb")}} << true << frente << QString();
        // This message has no "Erro Conexão" beginning: the engine number fails to convert before
        // it can choose a driver. The wording is that of xProcs::StrToInt, and the leading blank
        // belongs to the text.
        QTest::newRow("engine da frente não numérico") << Campos{{46, QStringLiteral("MySQL")}} << false
                                                       << " Erro : 'MySQL' não é um valor inteiro válido" << QString();
    }
    void conexoes() {
        QFETCH(Campos, mudancas);
        QFETCH(bool, sotis);
        QFETCH(QString, inicio);
        QFETCH(QString, depois);
        Campos campos = sotis ? camposSotis() : camposBase();
        // The changes go over a complete working set, so whatever fails can be put down to the
        // fields the row names.
        for (auto it = mudancas.cbegin(); it != mudancas.cend(); ++it)
            campos[it.key()] = it.value();
        AnaliseSessao sessao(QStringLiteral("conexoes"));
        const QString msg = conecta(sessao, campos);
        // An empty message must also mean that all three connections are really open, not merely
        // that nothing was reported.
        if (inicio.isEmpty()) {
            QCOMPARE(msg, QString());
            QVERIFY(sessao.frente.ConexaoFrente().isOpen());
            QVERIFY(sessao.frente.ConexaoFrente2().isOpen());
            QVERIFY(sessao.gestao.ConexaoGestao().isOpen());
            return;
        }
        QVERIFY2(msg.startsWith(inicio), qPrintable(msg));
        QVERIFY2(!msg.contains(m_maria.password), "a password reached the message");
        // With one side broken, the other must not be reported too. The count may be 0, as for the
        // non-numeric engine, whose message lacks these words.
        if (depois.isEmpty()) {
            QVERIFY2(msg.count(QStringLiteral("Erro Conexão")) <= 1, qPrintable(msg));
            return;
        }
        // Both messages, the second right after the first one's error text.
        const qsizetype segunda = msg.indexOf(depois);
        // The first beginning is 28 characters long, so the second must be found past position 28.
        // If it is missing, indexOf gives -1 and the check fails as well.
        QVERIFY2(segunda > inicio.size(), qPrintable(msg));
        // What stands between the two beginnings is the first error's own text, which must not be
        // blank.
        QVERIFY2(!msg.mid(inicio.size(), segunda - inicio.size()).trimmed().isEmpty(), qPrintable(msg));
        // The second error must likewise be followed by a reason.
        QVERIFY2(msg.size() > segunda + depois.size(), qPrintable(msg));
    }

    // `frente` holds point-of-sale numbers and `oferecidas` ERP codes. Store 5 is listed but not
    // offered, having no ERP store with its CNPJ. Store 100 is not listed, and so its ERP twin 30
    // is not offered either.
    void listaDeLojas_data() {
        QTest::addColumn<bool>("sotis");
        QTest::addColumn<QList<int>>("frente");
        QTest::addColumn<QList<int>>("oferecidas");
        QTest::newRow("mysql") << false << QList<int>{1, 2, 5} << QList<int>{10, 20};
        QTest::newRow("sotis") << true << QList<int>{1} << QList<int>{10};
    }
    void listaDeLojas() {
        QFETCH(bool, sotis);
        QFETCH(QList<int>, frente);
        QFETCH(QList<int>, oferecidas);
        AnaliseSessao sessao(QStringLiteral("lojas"));
        QCOMPARE(conecta(sessao, sotis ? camposSotis() : camposBase()), QString());
        LojasAnalise lojas(sessao);
        QCOMPARE(lojas.abre(), QString());
        QList<int> codigos;
        for (const LojaFrente& l : lojas.frente())
            codigos << l.codLoja;
        // The lists are compared as they come, so the order of the stores is part of what is
        // tested.
        QCOMPARE(codigos, frente);
        // Stored as 12.345.678/0001-95 and expected as bare digits, the form that can be matched
        // with the ERP's blank-padded number.
        QCOMPARE(lojas.frente().first().numCgc, QStringLiteral("12345678000195"));
        QCOMPARE(lojas.frente().first().desFantasia, QStringLiteral("Loja Um"));
        QCOMPARE(lojas.lojasOferecidas(), oferecidas);
    }

    // The checked stores are ERP codes. `vLojas` repeats them all as text, while `vLojasFrente`
    // and `numerosFrente` give their point-of-sale numbers as text and as a list, and must agree
    // with each other.
    void mapeamento_data() {
        QTest::addColumn<QList<int>>("marcadas");
        QTest::addColumn<QString>("vLojas");
        QTest::addColumn<QString>("vLojasFrente");
        QTest::addColumn<QList<int>>("numerosFrente");
        QTest::newRow("duas") << QList<int>{10, 20} << "10 , 20"
                              << "1 , 2" << QList<int>{1, 2};
        QTest::newRow("uma") << QList<int>{20} << "20"
                             << "2" << QList<int>{2};
        // The first checked store without a counterpart is searched as store 1, the later ones are appended.
        QTest::newRow("sem contraparte primeiro") << QList<int>{30, 20} << "30 , 20"
                                                  << "1 , 2" << QList<int>{1, 2};
        // Store 30 comes second here, so it adds no number and the search covers store 2 alone.
        QTest::newRow("sem contraparte depois") << QList<int>{20, 30} << "20 , 30"
                                                << "2" << QList<int>{2};
        QTest::newRow("sem contraparte no meio") << QList<int>{10, 30, 20} << "10 , 30 , 20"
                                                 << "1 , 2" << QList<int>{1, 2};
        // The fallback to store 1 applies even when no other store is checked, so the list of
        // numbers is not left empty.
        QTest::newRow("só sem contraparte") << QList<int>{30} << "30"
                                            << "1" << QList<int>{1};
    }
    void mapeamento() {
        QFETCH(QList<int>, marcadas);
        QFETCH(QString, vLojas);
        QFETCH(QString, vLojasFrente);
        QFETCH(QList<int>, numerosFrente);
        AnaliseSessao sessao(QStringLiteral("mapa"));
        QCOMPARE(conecta(sessao, camposBase()), QString());
        LojasAnalise lojas(sessao);
        QCOMPARE(lojas.abre(), QString());
        QCOMPARE(lojas.buscaLojaTavarix(1), 10);
        QCOMPARE(lojas.buscaLojaTavarix(2), 20);
        // 0 stands for "no counterpart": store 5 has no ERP store at all, and store 100 is refused
        // although ERP store 30 carries its CNPJ. The opposite direction refuses 30 in the same
        // way below.
        QCOMPARE(lojas.buscaLojaTavarix(5), 0);
        QCOMPARE(lojas.buscaLojaTavarix(100), 0);
        QCOMPARE(lojas.buscaLojaFrente(10), 1);
        QCOMPARE(lojas.buscaLojaFrente(30), 0);
        QString l, lf;
        QList<int> n;
        lojas.carregaVariaveisLoja(marcadas, l, lf, n);
        QCOMPARE(l, vLojas);
        QCOMPARE(lf, vLojasFrente);
        QCOMPARE(n, numerosFrente);
    }

    // Two stores over three days on MySQL: one row per store, day and PDV, the ERP run once per store
    // and day, differences exactly where the fixture put them.
    void resumoMySql() {
        // One ResumoVendas serves two searches here, which also shows that rows and run count
        // start afresh with each.
        AnaliseSessao sessao(QStringLiteral("resumo"));
        QCOMPARE(conecta(sessao, camposBase()), QString());
        LojasAnalise lojas(sessao);
        QCOMPARE(lojas.abre(), QString());
        ResumoVendas resumo(sessao, lojas);
        QList<LinhaResumo> linhas;
        QCOMPARE(resumo.pesquisa(D1, D3, {1, 2}, linhas), QString());
        // Three days by two stores by two PDVs make 12. The PDV that was not posted is among them,
        // since the point of sale alone is enough for a row.
        QCOMPARE(linhas.size(), 12);
        QCOMPARE(resumo.execucoesErp(), 6);
        int i = 0;
        // The nesting mirrors the order of the rows: by date, then ERP store, then PDV. The size
        // check above keeps the running index inside the list.
        for (const QDate& dia : {D1, D2, D3})
            for (int loja : {10, 20})
                for (int pdv : {1, 2}) {
                    const LinhaResumo& l = linhas.at(i++);
                    QCOMPARE(l.DATA, dia);
                    QCOMPARE(l.LOJA, loja);
                    QCOMPARE(l.PDV, pdv);
                    // Unfinished coupons, cancellation coupons and reversed items are not in these totals.
                    QCOMPARE(l.ITENS_FRENTE, 15.50);
                    // The net payment, 20.00 less 4.50 change.
                    QCOMPARE(l.FINANC_FRENTE, 15.50);
                    QCOMPARE(l.MAPA_FRENTE, 15.50);
                    // These two conditions repeat the exceptions made in initTestCase and must
                    // change together with them.
                    const bool naoPostado = loja == 20 && dia == D2 && pdv == 2;
                    const bool mapaCurto = loja == 20 && dia == D3 && pdv == 1;
                    QCOMPARE(l.ITENS_GESTAO, naoPostado ? 0.0 : 15.50);
                    QCOMPARE(l.FINANC_GESTAO, naoPostado ? 0.0 : 15.50);
                    QCOMPARE(l.MAPA_GESTAO, naoPostado ? 0.0 : mapaCurto ? 15.49 : 15.50);
                    // The flag must be set on exactly these two of the twelve rows; the text names
                    // the row, as a plain failure would not say which turn of the loop it was.
                    QVERIFY2(l.DIFERENCA == (naoPostado || mapaCurto),
                             qPrintable(QStringLiteral("%1 loja %2 pdv %3").arg(dia.toString()).arg(loja).arg(pdv)));
                }
        // One store, one day: one ERP run whatever the number of PDVs.
        QCOMPARE(resumo.pesquisa(D2, D2, {2}, linhas), QString());
        // Two rows and not fourteen: the second search replaces the contents of `linhas`.
        QCOMPARE(linhas.size(), 2);
        // The count covers the latest search only; added to the six runs before, it would be 7.
        QCOMPARE(resumo.execucoesErp(), 1);
    }

    // What only the ERP has is shown: a PDV the point of sale lacks on a day it sold, and a store whose point
    // of sale sold nothing that day; 0,00 on the point of sale, marked, a difference. Every store and day of
    // the period is asked of the ERP once.
    void resumoSomenteGestao() {
        QList<LinhaResumo> linhas;
        int execucoes = 0;
        QCOMPARE(resumoDe(D4, D4, {1, 2}, linhas, &execucoes), QString());
        // Each row becomes one line of text, so a single comparison covers the number of rows,
        // their order, the ERP-only mark and the amounts, and shows the differing line on failure.
        QStringList vistas;
        for (const LinhaResumo& l : std::as_const(linhas))
            vistas << QStringLiteral("%1/%2 %3 %4 %5 %6")
                          .arg(l.LOJA)
                          .arg(l.PDV)
                          .arg(l.erpOnly ? "erp" : "ambos")
                          .arg(l.DIFERENCA ? "diferente" : "igual")
                          .arg(l.ITENS_GESTAO, 0, 'f', 2)
                          .arg(l.ITENS_FRENTE + l.FINANC_FRENTE + l.MAPA_FRENTE, 0, 'f', 2);
        // The 46.50 of the first line is the three point-of-sale totals added up, 3 x 15.50. For
        // the ERP-only rows that sum must be 0.00.
        QCOMPARE(vistas, (QStringList{QStringLiteral("10/1 ambos igual 15.50 46.50"),
                                      QStringLiteral("10/3 erp diferente 40.00 0.00"),
                                      QStringLiteral("20/9 erp diferente 123.45 0.00")}));
        // Two stores by one day, with no extra run for the store whose point of sale sold nothing.
        QCOMPARE(execucoes, 2);
        QCOMPARE(linhas.at(2).FINANC_GESTAO, 123.45);
        // The amount is 123.45 on the ERP side less 0 on the point of sale.
        QCOMPARE(differenceAmount(linhas.at(2)), 123.45);
        QCOMPARE(situacaoResumo(linhas.at(2)), QStringLiteral("Somente no Tavarix"));
        QCOMPARE(situacaoResumo(linhas.at(0)), QString());
    }

    // Reading the rows sends nothing of its own to the ERP: what a search reads of the ERP's catalogue does
    // not grow with its stores and days. (Asked for a column by name, the Firebird driver looks every scaled
    // column of the row up in the catalogue, a statement and two round trips each, on every call.)
    void resumoSemCatalogoPorDia() {
        AnaliseSessao sessao(QStringLiteral("catalogo"));
        QCOMPARE(conecta(sessao, camposBase()), QString());
        LojasAnalise lojas(sessao);
        QCOMPARE(lojas.abre(), QString());
        ResumoVendas resumo(sessao, lojas);
        QList<LinhaResumo> linhas;
        // A QSqlDatabase is a handle on the named connection, not a new one, so the counters read
        // through it include what the searches below do on the session.
        const QSqlDatabase gestao = sessao.gestao.ConexaoGestao();
        // The first search loads what the server keeps per attachment (the procedures' definitions).
        QCOMPARE(resumo.pesquisa(D2, D2, {2}, linhas), QString());
        // The baseline is taken after the warm-up search, so the one-time loading does not inflate
        // the one-day figure and make the comparison too easy to pass.
        const qint64 antes = leiturasCatalogo(gestao);
        QVERIFY(antes >= 0);
        QCOMPARE(resumo.pesquisa(D2, D2, {2}, linhas), QString());
        // Together with the check for 6 below, this proves that the two measurements really stand
        // for one run and for six.
        QCOMPARE(resumo.execucoesErp(), 1);
        const qint64 umDia = leiturasCatalogo(gestao) - antes;
        // A new baseline, so that the next difference holds only the reads of the larger search.
        const qint64 antesSeis = leiturasCatalogo(gestao);
        QCOMPARE(resumo.pesquisa(D1, D3, {1, 2}, linhas), QString());
        QCOMPARE(resumo.execucoesErp(), 6);
        const qint64 seisDias = leiturasCatalogo(gestao) - antesSeis;
        const QString lidos = QStringLiteral("catalogue records read: %1 for six, %2 for one").arg(seisDias).arg(umDia);
        // Six runs may read no more catalogue records than one. Any lookup repeated for each run
        // would make the first figure grow with stores and days.
        QVERIFY2(seisDias <= umDia, qPrintable(lidos));
    }

    // Sotis: floating-point sums are rounded before comparing; the cancelled line stays out.
    void resumoSotis() {
        AnaliseSessao sessao(QStringLiteral("sotis"));
        QCOMPARE(conecta(sessao, camposSotis()), QString());
        LojasAnalise lojas(sessao);
        QCOMPARE(lojas.abre(), QString());
        ResumoVendas resumo(sessao, lojas);
        QList<LinhaResumo> linhas;
        QCOMPARE(resumo.pesquisa(DSotis, DSotis, {1}, linhas), QString());
        // One row for each PDV, both under ERP code 10 although the search was given unit 1.
        QCOMPARE(linhas.size(), 2);
        QCOMPARE(linhas[0].LOJA, 10);
        QCOMPARE(linhas[0].ITENS_FRENTE, 0.30);
        // This is the real check of the rounding: QCOMPARE on doubles allows a tiny deviation,
        // whereas the flag stays clear only if 0.30000000000000004 and 0.30 were taken as the same
        // amount.
        QVERIFY(!linhas[0].DIFERENCA);
        QCOMPARE(linhas[1].ITENS_FRENTE, 5.00);
        QCOMPARE(linhas[1].MAPA_FRENTE, 4.00);
        // The ERP has 5.00 in its daily summary against 4.00 here, while items and payments agree.
        QVERIFY(linhas[1].DIFERENCA);
    }

    // Sotis: the day's totals come from the procedure whatever the store, only store 0 gives nothing.
    void sotisIgnoraLoja_data() {
        QTest::addColumn<int>("loja");
        QTest::addColumn<int>("linhas");
        QTest::newRow("loja 1") << 1 << 2;
        // No fixture row belongs to store 7; it still gets the two PDVs of store 1.
        QTest::newRow("loja 7") << 7 << 2;
        QTest::newRow("loja 0") << 0 << 0;
    }
    void sotisIgnoraLoja() {
        QFETCH(int, loja);
        QFETCH(int, linhas);
        AnaliseSessao sessao(QStringLiteral("sotisloja"));
        QCOMPARE(conecta(sessao, camposSotis()), QString());
        const CatalogoFrente& c = sessao.frente.catalogo;
        // All three totals are run as stored in the catalogue, without ResumoVendas in between, so
        // the handling of the store seen here is that of the statements themselves.
        for (const QString& texto : {c.qrTotalItens, c.qrTotalFinanceiro, c.qrTotalMapa}) {
            QSqlQuery q(sessao.frente.ConexaoFrente());
            QVERIFY2(q.prepare(texto), qPrintable(q.lastError().text()));
            q.bindValue(QStringLiteral(":PDATA"), DSotis);
            q.bindValue(QStringLiteral(":PLOJA"), loja);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            int n = 0;
            // The rows are counted by walking through them, because QSqlQuery::size() gives -1
            // with drivers that do not report a size.
            while (q.next())
                ++n;
            QCOMPARE(n, linhas);
        }
    }

    // The per-coupon and taxation statements run on both point-of-sale engines with their parameters.
    void consultasPorPdv_data() {
        QTest::addColumn<bool>("sotis");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QVariantList>("valores"); // the column over the rows, in order
        // Only coupon 1 remains: 2 is unfinished, 3 has another operation type and the item of 4
        // is reversed, so 4 gives no item row at all.
        QTest::newRow("itens por cupom mysql") << false << "qrTotItensCoo"
                                               << "VAL_VENDA" << QVariantList{15.50};
        QTest::newRow("financeiro por cupom mysql")
            << false << "qrTotFinancCoo"
            << "VAL_FINANC" << QVariantList{15.50, 0.0}; // coupon 4 paid nothing
        QTest::newRow("por tributação mysql") << false << "qrTotTribFrente"
                                              << "VAL_TRIB" << QVariantList{15.50};
        QTest::newRow("sem tributação mysql") << false << "qrTotSemTrib"
                                              << "VAL_TRIB" << QVariantList{15.50};
        // The fixture holds no negative item, so this row shows that the statement runs and stays
        // empty.
        QTest::newRow("negativos mysql") << false << "qrCupomItemNegativo"
                                         << "VAL_VENDA" << QVariantList{};
        // Both item lines share coupon 1, hence one row with 0.10 + 0.20.
        QTest::newRow("itens por cupom sotis") << true << "qrTotItensCoo"
                                               << "VAL_VENDA" << QVariantList{0.30};
        // 0.50 received less 0.20 change.
        QTest::newRow("financeiro por cupom sotis") << true << "qrTotFinancCoo"
                                                    << "VAL_FINANC" << QVariantList{0.30};
        QTest::newRow("sem tributação sotis") << true << "qrTotSemTrib"
                                              << "VAL_TRIB" << QVariantList{0.30};
        QTest::newRow("negativos sotis") << true << "qrCupomItemNegativo"
                                         << "VAL_VENDA" << QVariantList{};
    }
    void consultasPorPdv() {
        QFETCH(bool, sotis);
        QFETCH(QString, query);
        QFETCH(QString, coluna);
        QFETCH(QVariantList, valores);
        AnaliseSessao sessao(QStringLiteral("porpdv"));
        QCOMPARE(conecta(sessao, sotis ? camposSotis() : camposBase()), QString());
        const CatalogoFrente& c = sessao.frente.catalogo;
        // The data rows name the statement as text, and this picks the matching member. A name not
        // listed here falls through to qrCupomItemNegativo, so a new data row needs its own
        // branch.
        const QString texto = query == QLatin1String("qrTotItensCoo")     ? c.qrTotItensCoo
                              : query == QLatin1String("qrTotFinancCoo")  ? c.qrTotFinancCoo
                              : query == QLatin1String("qrTotTribFrente") ? c.qrTotTribFrente
                              : query == QLatin1String("qrTotSemTrib")    ? c.qrTotSemTrib
                                                                          : c.qrCupomItemNegativo;
        QSqlQuery q(sessao.frente.ConexaoFrente());
        QVERIFY2(q.prepare(texto), qPrintable(q.lastError().text()));
        // Each engine's sales lie on a different day; with the wrong date the queries would find
        // nothing.
        q.bindValue(QStringLiteral(":PDATA"), sotis ? DSotis : D1);
        q.bindValue(QStringLiteral(":PLOJA"), 1);
        q.bindValue(QStringLiteral(":PPDV"), 1);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVariantList lidos;
        // Rounded to cents before comparing: 0.30000000000000004 x 100 rounds to 30, and 30 / 100
        // is the same double as the expected 0.30.
        while (q.next())
            lidos << std::round(q.value(coluna).toDouble() * 100) / 100;
        QCOMPARE(lidos, valores);
    }

    // A search that the database refuses reports its error; a broken catalogue is not a crash.
    void pesquisaComFalha() {
        AnaliseSessao sessao(QStringLiteral("falha"));
        QCOMPARE(conecta(sessao, camposBase()), QString());
        LojasAnalise lojas(sessao);
        QCOMPARE(lojas.abre(), QString());
        // Replaced after conecta, which builds the query texts, and before the search that uses
        // them; earlier, it would be overwritten.
        sessao.frente.catalogo.qrTotalMapa = QStringLiteral("SELECT * FROM tabela_que_nao_existe");
        ResumoVendas resumo(sessao, lojas);
        QList<LinhaResumo> linhas;
        const QString erro = resumo.pesquisa(D1, D1, {1}, linhas);
        // The table name proves that the database's own text reaches the caller. Case is ignored
        // because a server may change it when quoting the name.
        QVERIFY2(erro.contains(QStringLiteral("tabela_que_nao_existe"), Qt::CaseInsensitive), qPrintable(erro));
        // Rebuilds the texts for an engine number that no connected test uses. The search must
        // then answer with a message and no rows.
        sessao.frente.catalogo.FN_MontaQuerysFrente(7);
        QVERIFY(!resumo.pesquisa(D1, D1, {1}, linhas).isEmpty());
        QVERIFY(linhas.isEmpty());
    }

    void calculaDiferenca_data() {
        QTest::addColumn<QList<double>>("valores"); // mapa G, mapa F, itens G, itens F, financ G, financ F
        QTest::addColumn<bool>("diferenca");
        QTest::newRow("iguais") << QList<double>{15.5, 15.5, 15.5, 15.5, 15.5, 15.5} << false;
        // At cents 10.004, 9.996 and 10.001 are all 10.00, so nothing differs.
        QTest::newRow("terceira casa") << QList<double>{10.004, 10.0, 9.996, 10.0, 10.001, 10.0} << false;
        QTest::newRow("ruído de ponto flutuante") << QList<double>{0.1 + 0.2, 0.3, 0.3, 0.3, 0.3, 0.3} << false;
        QTest::newRow("um centavo") << QList<double>{10.0, 10.0, 10.0, 10.01, 10.0, 10.0} << true;
        // 10.006 becomes 10.01 at cents, a difference of one cent, although it is less than one
        // cent away from 10.00.
        QTest::newRow("terceira casa que arredonda") << QList<double>{10.0, 10.0, 10.0, 10.0, 10.0, 10.006} << true;
        QTest::newRow("tudo zero") << QList<double>{0, 0, 0, 0, 0, 0} << false;
        QTest::newRow("erp sem o pdv") << QList<double>{0, 15.5, 0, 15.5, 0, 15.5} << true;
        // Each pair agrees between the two sides, but payments of 16 against items of 15.5 within
        // a side are a difference too.
        QTest::newRow("iguais por tipo, itens x financeiro") << QList<double>{15.5, 15.5, 15.5, 15.5, 16, 16} << true;
        // The same rule for the daily summary: 15 on both sides against items of 15.5.
        QTest::newRow("mapa dos dois lados") << QList<double>{15, 15, 15.5, 15.5, 15.5, 15.5} << true;
    }
    void calculaDiferenca() {
        QFETCH(QList<double>, valores);
        QFETCH(bool, diferenca);
        const LinhaResumo l = deValores(valores);
        // The leading :: is needed, as the test slot of the same name would otherwise hide the
        // function being tested.
        QCOMPARE(::calculaDiferenca(l), diferenca);
    }

    // The cells a difference row marks: the pairs whose sides disagree; when the sides agree pair by pair,
    // the pairs that disagree with their side's items (and the items).
    void paresDivergentes_data() {
        QTest::addColumn<QList<double>>("valores"); // mapa G, mapa F, itens G, itens F, financ G, financ F
        QTest::addColumn<QList<int>>("pares");      // SummaryPair values
        // Plain ints, so that the expected pairs fit a QList<int> column without registering
        // SummaryPair as a metatype.
        const int mapa = int(SummaryPair::Mapa), itens = int(SummaryPair::Itens), financ = int(SummaryPair::Financeiro);
        QTest::newRow("iguais") << QList<double>{15.5, 15.5, 15.5, 15.5, 15.5, 15.5} << QList<int>{};
        QTest::newRow("mapa curto") << QList<double>{15.49, 15.5, 15.5, 15.5, 15.5, 15.5} << QList<int>{mapa};
        // All three pairs differ between the sides and are expected in the order daily summary,
        // items, payments; the comparison below depends on that order.
        QTest::newRow("erp sem o pdv") << QList<double>{0, 15.5, 0, 15.5, 0, 15.5} << QList<int>{mapa, itens, financ};
        QTest::newRow("terceira casa") << QList<double>{10.004, 10.0, 9.996, 10.0, 10.001, 10.0} << QList<int>{};
        // The sides agree pair by pair, so the second rule applies: payments of 16 do not match
        // items of 15.5, and both pairs are marked while the daily summary is not.
        QTest::newRow("itens x financeiro dos dois lados")
            << QList<double>{15.5, 15.5, 15.5, 15.5, 16, 16} << QList<int>{itens, financ};
    }
    void paresDivergentes() {
        QFETCH(QList<double>, valores);
        QFETCH(QList<int>, pares);
        const LinhaResumo l = deValores(valores);
        QList<int> obtidos;
        for (SummaryPair p : differingPairs(l))
            obtidos << int(p);
        QCOMPARE(obtidos, pares);
        // Ties the two functions together: a row has marked cells exactly when it counts as a
        // difference. Otherwise a row could be flagged with no cell to show why.
        QCOMPARE(!obtidos.isEmpty(), ::calculaDiferenca(l));
    }

    // The totals row sums at cents: a thousand times 0,10 is 100,00 and not a float's neighbour of it.
    void totais() {
        // Fields not set here count as 0, so the rows agree in items but not in the daily summary,
        // 0 against 0.07.
        LinhaResumo l;
        l.ITENS_GESTAO = 0.1;
        l.ITENS_FRENTE = 0.1;
        l.MAPA_FRENTE = 0.07;
        const LinhaResumo total = totaisResumo(QList<LinhaResumo>(1000, l));
        QCOMPARE(total.ITENS_GESTAO, 100.0);
        QCOMPARE(total.MAPA_FRENTE, 70.0);
        // The amount compares the items, 100.00 on both sides, and is exactly zero.
        QCOMPARE(differenceAmount(total), 0.0);
        // The total is still flagged: its daily summary is 0 on the ERP side and 70.00 on the
        // other, which the amount does not show.
        QVERIFY(total.DIFERENCA);
    }

    // Fixes the format: semicolons between fields, a decimal comma without thousands separators
    // (1234,50), dates as day/month/year and a line feed after each row, the last one included.
    void csv() {
        LinhaResumo l;
        l.DATA = D1;
        l.LOJA = 10;
        l.PDV = 2;
        l.MAPA_GESTAO = 1234.5;
        l.MAPA_FRENTE = 1234.5;
        l.ITENS_GESTAO = 0;
        // The difference column follows the items, 0 - 7.25 = -7,25; the payments would give -7,15
        // and the daily summary 0,00. The flag DIFERENCA is not set on this row and the amount is
        // written all the same.
        l.ITENS_FRENTE = 7.25;
        l.FINANC_GESTAO = 0.1;
        l.FINANC_FRENTE = 7.25;
        LinhaResumo soErp;
        soErp.DATA = D4;
        soErp.LOJA = 20;
        soErp.PDV = 9;
        soErp.ITENS_GESTAO = soErp.FINANC_GESTAO = 123.45;
        // This mark fills the last column. The row without it ends in a bare semicolon, so both
        // rows have the same number of fields.
        soErp.erpOnly = true;
        QCOMPARE(resumoCsv({l, soErp}),
                 QStringLiteral("Data;Loja;PDV;Mapa Tavarix;Mapa Frente;Itens Tavarix;Itens Frente;Financeiro Tavarix;"
                                "Financeiro Frente;Diferença;Situação\n02/03/2026;10;2;1234,50;1234,50;0,00;7,25;0,10;"
                                "7,25;-7,25;\n05/03/2026;20;9;0,00;0,00;123,45;0,00;123,45;0,00;123,45;"
                                "Somente no Tavarix\n"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAnaliseBancos)
#include "TestAnaliseBancos.moc"
