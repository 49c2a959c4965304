// The CF-e sequence check on real databases (MariaDB point of sale, Firebird ERP): the store's width read
// from its PDVs, the emitters, the documents beside the ERP's records with their divergences, and the
// schedule of re-posts.

#include "TestSeqCFeFixture.h"

#include "compare/LojasAnalise.h"
#include "compare/SeqCFe.h"

#include <QTemporaryDir>
#include <QTest>

using namespace FixtureCFe;

// Runs SeqCFe against two databases that initTestCase fills once, through one session and one
// store list shared by all the tests. Each test builds its own SeqCFe and calls
// alteraQueryCfeFrente with the ERP's store number first, since that call settles the emitter
// width and the statements the searches use. The searches then read the till's documents, and
// agenda writes chosen records to TAB_FRENTE_REPROC. Tests that alter the shared state put it
// back: the engine number in falhaNaConsulta, the schedule rows in agenda.
class TestSeqCFeBancos : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_posDb, m_erpFile;
    std::unique_ptr<AnaliseSessao> m_sessao;
    // Declared after the session it is built on, so it is destroyed before it.
    std::unique_ptr<LojasAnalise> m_lojas;

    // The default condition keeps the WHERE valid and counts the whole table. A failed query gives
    // -1, which cannot be mistaken for an empty schedule.
    int agendados(const QString& condicao = QStringLiteral("1 = 1")) {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("f_erp")));
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM TAB_FRENTE_REPROC WHERE ") + condicao) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

private slots:
    // The order matters: carrega opens the connections f_pos and f_erp and inserts the rows,
    // conecta writes the configuration and connects the session, and only then can the store list
    // be opened. A failure here makes Qt Test skip the tests.
    void initTestCase() {
        QString erro;
        m_posDb = TestSupport::freshPosDatabase(&erro);
        QVERIFY2(!m_posDb.isEmpty(), qPrintable(erro));
        m_erpFile = TestSupport::freshErpDatabase(&erro);
        QVERIFY2(!m_erpFile.isEmpty(), qPrintable(erro));
        QCOMPARE(carrega(m_posDb, m_erpFile), QString());
        m_sessao = std::make_unique<AnaliseSessao>(QStringLiteral("seqcfe"));
        QCOMPARE(conecta(*m_sessao, m_dir.filePath(QStringLiteral("korva")), m_posDb, m_erpFile), QString());
        m_lojas = std::make_unique<LojasAnalise>(*m_sessao);
        QCOMPARE(m_lojas->abre(), QString());
    }

    // One NFC-e PDV makes the whole store an NFC-e store: its emitters are series of 3 characters.
    void emissores_data() {
        // A store has one number in the ERP and another at the till: the first goes to
        // alteraQueryCfeFrente, the second to buscaEquipamentosSAT.
        QTest::addColumn<int>("lojaGestao");
        QTest::addColumn<int>("lojaFrente");
        QTest::addColumn<bool>("nfce");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("sat") << 10 << 1 << false << QStringList{kSat1, kSat2};
        // The key of series 001 holds 001000008801 from position 23, so a width of 9 would list
        // 001000008 instead of 001.
        QTest::newRow("nfce") << 20 << 2 << true << QStringList{"001", "002"};
    }
    void emissores() {
        QFETCH(int, lojaGestao);
        QFETCH(int, lojaFrente);
        QFETCH(bool, nfce);
        QFETCH(QStringList, esperado);
        SeqCFe seq(*m_sessao, *m_lojas);
        QCOMPARE(seq.alteraQueryCfeFrente(lojaGestao), QString());
        QCOMPARE(seq.nfce(), nfce);
        QStringList emissores;
        // The period must span both days, because the second SAT has its only document on day 2.
        // Devices with many documents are still listed once.
        QCOMPARE(seq.buscaEquipamentosSAT(D1, D2, lojaFrente, emissores), QString());
        QCOMPARE(emissores, esperado);
        // Outside the period there is nothing.
        QCOMPARE(seq.buscaEquipamentosSAT(D1.addDays(-9), D1.addDays(-8), lojaFrente, emissores), QString());
        // The list still held the emitters of the first search, so this also shows that a search
        // replaces earlier results.
        QVERIFY(emissores.isEmpty());
    }

    void documentos_data() {
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("tipoFrente");
        QTest::addColumn<QString>("tipoTavarix");
        QTest::addColumn<bool>("chaveTavarixIgual"); // else empty or different, as `divergente` says
        QTest::addColumn<bool>("divergente");
        QTest::addColumn<int>("cupomCancelado");
        QTest::newRow("venda conferida") << 5001 << "Venda"
                                         << "Venda" << true << false << 0;
        QTest::newRow("ausente no erp") << 5002 << "Venda"
                                        << "" << false << true << 0;
        // The ERP's key was built for number 9999. Both sides say Venda, so the key alone makes
        // the record divergent.
        QTest::newRow("chave diferente") << 5003 << "Venda"
                                         << "Venda" << false << true << 0;
        // The till's row for this sale names coupon 105 as its canceller, yet the expected number
        // is 0: only the cancellation document reports a cancelled coupon.
        QTest::newRow("venda cancelada") << 5004 << "Cancelamento"
                                         << "Cancelamento" << true << false << 0;
        // Coupon 105 cancels 104. The ERP row is not flagged as cancelled and so reads as Venda,
        // but the keys agree, and differing types alone are no divergence.
        QTest::newRow("documento de cancelamento") << 5005 << "Cancelamento"
                                                   << "Venda" << true << false << 104;
    }
    void documentos() {
        QFETCH(int, numero);
        QFETCH(QString, tipoFrente);
        QFETCH(QString, tipoTavarix);
        QFETCH(bool, chaveTavarixIgual);
        QFETCH(bool, divergente);
        QFETCH(int, cupomCancelado);
        SeqCFe seq(*m_sessao, *m_lojas);
        QCOMPARE(seq.alteraQueryCfeFrente(10), QString());
        QList<RegistroCFe> linhas;
        QCOMPARE(seq.pesquisaRegistros(D1, D1, QStringLiteral("1"), QStringLiteral("10"), kSat1, linhas), QString());
        // The twelve sales of the same device on day 2 must stay out.
        QCOMPARE(linhas.size(), 7); // 5001..5006, the last one twice
        QList<RegistroCFe> doNumero;
        for (const RegistroCFe& r : linhas)
            if (r.NUM_CFE_FRENTE == QString::number(numero))
                doNumero << r;
        // Checked before first(), which needs a non-empty list. Number 5006 would fail here and
        // has its own test.
        QCOMPARE(doNumero.size(), 1);
        const RegistroCFe& r = doNumero.first();
        QCOMPARE(r.COD_LOJA, 10);
        QCOMPARE(r.DTA_MOVIMENTO, D1);
        QCOMPARE(r.NUM_PDV, 1);
        QCOMPARE(r.NUM_SERIE_SAT, kSat1);
        QCOMPARE(r.CHAVE_FRENTE, chave(kSat1, numero));
        QCOMPARE(r.TIPO_REGISTRO_FRENTE, tipoFrente);
        QCOMPARE(r.TIPO_REGISTRO_TAVARIX, tipoTavarix);
        QCOMPARE(r.CHAVE_TAVARIX == r.CHAVE_FRENTE, chaveTavarixIgual);
        // A false chaveTavarixIgual covers both a missing and a different key; this tells the
        // missing one apart.
        if (tipoTavarix.isEmpty())
            QVERIFY(r.CHAVE_TAVARIX.isEmpty());
        QCOMPARE(r.FLG_DIVERGENTE, divergente);
        QCOMPARE(r.NUM_CUPOM_CANCELADO, cupomCancelado);
        // The search marks nothing for re-posting, not even divergent records.
        QVERIFY(!r.FLG_REPROCESSA);
    }

    // The till wrote number 5006 twice with different status: two records of different type.
    void numeroEmDuasLinhas() {
        SeqCFe seq(*m_sessao, *m_lojas);
        QCOMPARE(seq.alteraQueryCfeFrente(10), QString());
        QList<RegistroCFe> linhas;
        QCOMPARE(seq.pesquisaRegistros(D1, D1, QStringLiteral("1"), QStringLiteral("10"), kSat1, linhas), QString());
        QStringList tipos;
        for (const RegistroCFe& r : linhas)
            if (r.NUM_CFE_FRENTE == QLatin1String("5006"))
                tipos << r.TIPO_REGISTRO_FRENTE;
        // Both rows have the same number, so their order is not relied on.
        tipos.sort();
        QCOMPARE(tipos, (QStringList{"Inutilização", "Venda"}));
    }

    // A broken statement is reported, not a crash, and nothing is listed.
    void falhaNaConsulta() {
        m_sessao->BDFrente = 1; // no CF-e texts for this engine: the last ones built stay
        SeqCFe seq(*m_sessao, *m_lojas);
        // Having no text for the engine is no error at this point; the failure appears only when
        // the search runs.
        QCOMPARE(seq.alteraQueryCfeFrente(10), QString());
        QVERIFY(seq.textoRegSeq().isEmpty());
        QList<RegistroCFe> linhas;
        QVERIFY(!seq.pesquisaRegistros(D1, D1, QStringLiteral("1"), QStringLiteral("10"), kSat1, linhas).isEmpty());
        QVERIFY(linhas.isEmpty());
        // The session is shared, and agenda, which runs next, needs the MariaDB statements again.
        m_sessao->BDFrente = 0;
    }

    // One schedule per coupon while it is pending; once concluded, scheduling it again writes a new row.
    void agenda() {
        SeqCFe seq(*m_sessao, *m_lojas);
        QCOMPARE(seq.alteraQueryCfeFrente(10), QString());
        QList<RegistroCFe> linhas;
        QCOMPARE(seq.pesquisaRegistros(D1, D1, QStringLiteral("1"), QStringLiteral("10"), kSat1, linhas), QString());
        const QList<RegistroCFe> marcadas = linhas.mid(0, 2);
        // Starts at a value no successful call reports, so the 2 below must come from agenda.
        int gravados = -1;
        QCOMPARE(seq.agenda(marcadas, &gravados), QString());
        QCOMPARE(gravados, 2);
        for (const RegistroCFe& r : marcadas)
            QCOMPARE(agendados(QStringLiteral("NUM_CUPOM = %1 AND COD_LOJA = 10 AND NUM_PDV = 1 AND "
                                              "DTA_CUPOM = '2026-04-06' AND TIPO_REPROC = 0 AND FLG_CONCLUIDO = 'N'")
                                   .arg(r.NUM_CUPOM_FISCAL)),
                     1);
        QCOMPARE(seq.agenda(marcadas, &gravados), QString());
        // Both coupons still have a pending row, so nothing is written.
        QCOMPARE(gravados, 0);
        // Concludes only the first of the two, so the next call may write one row and must still
        // skip the other.
        QVERIFY(exec(QStringLiteral("f_erp"),
                     QStringLiteral("UPDATE TAB_FRENTE_REPROC SET FLG_CONCLUIDO = 'S' "
                                    "WHERE NUM_CUPOM = ?"),
                     {marcadas.first().NUM_CUPOM_FISCAL}));
        QCOMPARE(seq.agenda(marcadas, &gravados), QString());
        QCOMPARE(gravados, 1);
        // Two rows from the first call, none from the second and one from the third; the concluded
        // row stays.
        QCOMPARE(agendados(), 3);
        QVERIFY(exec(QStringLiteral("f_erp"), QStringLiteral("DELETE FROM TAB_FRENTE_REPROC")));
    }
};

// No window is needed, but Qt SQL loads its drivers as plugins and requires the application object
// this macro creates.
QTEST_GUILESS_MAIN(TestSeqCFeBancos)
#include "TestSeqCFeBancos.moc"
