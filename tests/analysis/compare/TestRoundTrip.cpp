// The round trip between the two programs: the integrator posts a generated day, one coupon loses an item
// row in the ERP, the PDV detail lists exactly that coupon as a difference and schedules it, the next
// headless cycles of the integrator re-post it and close the schedule entry, and then neither the detail
// nor the summary finds a difference.
//
// The embedded ERP file opens in one process at a time: this test's connections are closed before each
// run of the integrator.

#include "TestSupport.h"

#include "compare/AnaliseKorva.h"
#include "compare/AnaliseSessao.h"
#include "compare/DetalhePdv.h"
#include "compare/LojasAnalise.h"
#include "compare/ResumoVendas.h"
#include "config/KorvaConfig.h"
#include "db/FirebirdShutdown.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestRoundTrip : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder, m_erpFile;
    QDate m_dia;
    int m_loja = 0, m_pdv = 0, m_cupom = 0;
    std::unique_ptr<AnaliseSessao> m_sessao;
    std::unique_ptr<LojasAnalise> m_lojas;

    int run(const QString& program, const QStringList& args, QString* output) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // A private temporary folder: the single-instance lock of other runs on this machine stays apart.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString tmp = m_dir.filePath(QStringLiteral("tmp"));
        QDir().mkpath(tmp);
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("VARNO_LOCK_DIR"), tmp);
        p.setProcessEnvironment(env);
        p.start(TestSupport::binDir() + QLatin1Char('/') + program, args);
        if (!p.waitForFinished(600000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        *output = QString::fromUtf8(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }

    bool integrador(QString* saida) {
        fecha();
        return run(QStringLiteral("TAV_VARNO_SYNC"),
                   {QStringLiteral("--headless"), QStringLiteral("--until-idle"), QStringLiteral("--interval"),
                    QStringLiteral("1"), QStringLiteral("--config"), m_folder, QStringLiteral("--settings"),
                    m_folder + QStringLiteral("/TAV_VARNO_SYNC.ini")},
                   saida) == 0;
    }

    QString abre() {
        if (m_sessao)
            return {};
        m_sessao = std::make_unique<AnaliseSessao>(QStringLiteral("idaevolta"));
        KorvaAnalise korva;
        QString erro = PR_CarregaKorva(m_folder, korva);
        if (erro.isEmpty())
            erro = m_sessao->PR_ConectaBancos(korva);
        if (erro.isEmpty())
            erro = m_sessao->PR_MontaQuerys(korva);
        m_lojas = std::make_unique<LojasAnalise>(*m_sessao);
        if (erro.isEmpty())
            erro = m_lojas->abre();
        return erro;
    }

    void fecha() {
        m_lojas.reset();
        m_sessao.reset();
    }

    QList<LinhaDetalhe> detalhe() {
        DetalhePdv d(*m_sessao, *m_lojas);
        QList<LinhaDetalhe> linhas;
        const QString erro = d.pesquisa(m_loja, m_pdv, m_dia, linhas);
        if (!erro.isEmpty())
            qWarning("%s", qPrintable(erro));
        return linhas;
    }

    QList<int> cuponsComDiferenca(const QList<LinhaDetalhe>& linhas) {
        QList<int> cupons;
        for (const LinhaDetalhe& l : linhas)
            if (l.DIFERENCA)
                cupons << l.CUPOM;
        return cupons;
    }

    // The summary's rows of the day, with the PDVs that differ.
    QList<int> pdvsComDiferenca(int* linhas) {
        ResumoVendas resumo(*m_sessao, *m_lojas);
        QList<LinhaResumo> resultado;
        const QString erro = resumo.pesquisa(m_dia, m_dia, {m_lojas->buscaLojaFrente(m_loja)}, resultado);
        if (!erro.isEmpty())
            qWarning("%s", qPrintable(erro));
        *linhas = int(resultado.size());
        QList<int> pdvs;
        for (const LinhaResumo& l : resultado)
            if (l.DIFERENCA)
                pdvs << l.PDV;
        return pdvs;
    }

    QVariantList entrada() {
        QSqlQuery q(m_sessao->gestao.ConexaoGestao());
        if (!q.exec(QStringLiteral("SELECT FLG_CONCLUIDO, DES_MOTIVO, COUNT(*) OVER () FROM TAB_FRENTE_REPROC")) ||
            !q.next())
            return {};
        return {q.value(0), q.value(1), q.value(2)};
    }

private slots:
    void initTestCase() {
        QString erro;
        const QString posDb = TestSupport::freshPosDatabase(&erro);
        QVERIFY2(!posDb.isEmpty(), qPrintable(erro));
        m_erpFile = TestSupport::freshErpDatabase(&erro);
        QVERIFY2(!m_erpFile.isEmpty(), qPrintable(erro));
        m_folder = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(m_folder);
        QVERIFY2(KorvaConfig::write(m_folder + QStringLiteral("/KORVA.XML"),
                                    TestSupport::analysisKorvaValues(m_erpFile, posDb), &erro),
                 qPrintable(erro));
        m_dia = TestSupport::salesDay();
        QString out;
        QVERIFY2(run(QStringLiteral("salesgen"),
                     {QStringLiteral("--korva"), m_folder + QStringLiteral("/KORVA.XML"), QStringLiteral("--seed"),
                      QStringLiteral("23"), QStringLiteral("--stores"), QStringLiteral("1"), QStringLiteral("--pdvs"),
                      QStringLiteral("2"), QStringLiteral("--days"), QStringLiteral("1"), QStringLiteral("--coupons"),
                      QStringLiteral("8"), QStringLiteral("--date"), m_dia.toString(QStringLiteral("dd/MM/yyyy"))},
                     &out) == 0,
                 qPrintable(out));
        QVERIFY2(TestSupport::startDayForGood(m_erpFile, &out), qPrintable(out));
        QVERIFY2(integrador(&out), qPrintable(out));
    }

    void cleanupTestCase() {
        fecha();
        shutdownFirebirdClient();
    }

    // One item row of a posted coupon disappears from the ERP.
    void danificaUmCupom() {
        QCOMPARE(abre(), QString());
        QSqlQuery q(m_sessao->gestao.ConexaoGestao());
        QVERIFY2(q.exec(QStringLiteral("SELECT FIRST 1 COD_LOJA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_ITEM, DTA_SAIDA "
                                       "FROM TAB_PRODUTO_PDV WHERE VAL_TOTAL_PRODUTO_FISC > 0 AND "
                                       "FLG_CUPOM_CANCELADO = 'N' AND TIPO_IND_3_11 = 0 "
                                       "ORDER BY NUM_PDV DESC, NUM_CUPOM_FISCAL")) &&
                     q.next(),
                 qPrintable(q.lastError().text()));
        m_loja = q.value(0).toInt();
        m_pdv = q.value(1).toInt();
        m_cupom = q.value(2).toInt();
        const int seq = q.value(3).toInt();
        QCOMPARE(q.value(4).toDate(), m_dia);
        q.finish();
        // Before: the posting was clean.
        QCOMPARE(cuponsComDiferenca(detalhe()), QList<int>());
        QSqlDatabase erp = m_sessao->gestao.ConexaoGestao();
        QVERIFY(erp.transaction());
        QSqlQuery d(erp);
        QVERIFY(d.prepare(QStringLiteral("DELETE FROM TAB_PRODUTO_PDV WHERE COD_LOJA = ? AND DTA_SAIDA = ? AND "
                                         "NUM_PDV = ? AND NUM_CUPOM_FISCAL = ? AND NUM_SEQ_ITEM = ?")));
        for (const QVariant& v : QVariantList{m_loja, m_dia, m_pdv, m_cupom, seq})
            d.addBindValue(v);
        QVERIFY2(d.exec(), qPrintable(d.lastError().text()));
        QCOMPARE(d.numRowsAffected(), 1);
        QVERIFY(erp.commit());
    }

    // The detail lists that coupon, and only it, as a difference; the summary that PDV; scheduling it
    // writes one pending entry.
    void detalheEAgendamento() {
        QVERIFY(m_cupom > 0);
        QCOMPARE(abre(), QString());
        const QList<LinhaDetalhe> linhas = detalhe();
        QVERIFY(linhas.size() > 1);
        QCOMPARE(cuponsComDiferenca(linhas), QList<int>{m_cupom});
        int total = 0;
        QCOMPARE(pdvsComDiferenca(&total), QList<int>{m_pdv});

        QList<LinhaDetalhe> marcadas;
        for (LinhaDetalhe l : linhas)
            if (l.DIFERENCA) {
                l.REPROCESSA = true;
                marcadas << l;
            }
        DetalhePdv d(*m_sessao, *m_lojas);
        int gravados = 0;
        QCOMPARE(d.agenda(marcadas, &gravados), QString());
        QCOMPARE(gravados, 1);
        const QVariantList e = entrada();
        QCOMPARE(e.value(0).toString(), QStringLiteral("N"));
        QCOMPARE(e.value(2).toInt(), 1);
    }

    // The integrator works off the entry and posts the coupon again; both screens then agree.
    void integradorReposta() {
        QString out;
        QVERIFY2(integrador(&out), qPrintable(out));
        QCOMPARE(abre(), QString());
#ifndef VARNO_REPROCESSO_AGENDADO
        if (entrada().value(0).toString() == QLatin1String("N"))
            QSKIP("this build's integrator does not work off TAB_FRENTE_REPROC yet");
#endif
        QVariantList e = entrada();
        QCOMPARE(e.value(0).toString(), QStringLiteral("S"));
        QCOMPARE(e.value(1).toString(), QStringLiteral("Cupom reprocessado com sucesso"));
        QCOMPARE(e.value(2).toInt(), 1);
        // The entry is closed at the end of a pass that found nothing to read; the coupon, pending again,
        // goes in with the next one.
        for (int vez = 0; vez < 2; ++vez) {
            QCOMPARE(abre(), QString()); // the integrator run closed the connections
            if (cuponsComDiferenca(detalhe()).isEmpty())
                break;
            QVERIFY2(integrador(&out), qPrintable(out));
        }
        QCOMPARE(abre(), QString());
        const QList<LinhaDetalhe> linhas = detalhe();
        QVERIFY(linhas.size() > 1);
        QCOMPARE(cuponsComDiferenca(linhas), QList<int>());
        int total = 0;
        QCOMPARE(pdvsComDiferenca(&total), QList<int>());
        QCOMPARE(total, 2);
        QCOMPARE(entrada().value(2).toInt(), 1); // nothing scheduled anew
    }
};

QTEST_GUILESS_MAIN(TestRoundTrip)
#include "TestRoundTrip.moc"
