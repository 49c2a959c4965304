// "Monitor de Integração" offscreen on real databases: a chain with two live integrators, one that stopped
// and a store without any; the colours of the liveness columns, "Atualizar" and the refresh every minute,
// the double click that lists a store's occurrences, a point of sale that does not answer, and the entry
// of the main window's menu.
//
// With VARNO_SCREENSHOTS_DIR set, it also writes the README's picture of the main window at 1366x768.

#include "TestMonitorFixture.h"

#include "screens/MonitorIntegracaoModel.h"
#include "screens/QuentaraApplication.h"
#include "screens/TfrmMonitorIntegracao.h"
#include "screens/TfrmOcorrenciasLoja.h"
#include "screens/TfrmPrincipal.h"
#include "ui/TMensagemSistema.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using MonitorFixture::Cadeia;

namespace {

QStringList coluna(const QAbstractItemModel* m, int c, int role = Qt::DisplayRole) {
    QStringList saida;
    for (int r = 0; r < m->rowCount(); ++r) {
        const QVariant v = m->index(r, c).data(role);
        saida << (v.typeId() == QMetaType::QColor ? v.value<QColor>().name() : v.toString());
    }
    return saida;
}

} // namespace

class TestFrmMonitorIntegracao : public QObject {
    Q_OBJECT

private:
    Cadeia m_cadeia;
    QStringList m_caixas;
    std::unique_ptr<AnaliseSessao> m_sessao;
    std::unique_ptr<LojasAnalise> m_lojas;

    std::unique_ptr<TfrmMonitorIntegracao> tela() {
        auto t = std::make_unique<TfrmMonitorIntegracao>(*m_sessao, *m_lojas);
        // The ages are measured against the moment the chain was written.
        t->relogio = [this] { return m_cadeia.inicio; };
        t->resize(1300, 500);
        t->show();
        if (!QTest::qWaitForWindowExposed(t.get()))
            qWarning("the screen was not exposed");
        return t;
    }

    // "Atualizar", once the reading that may be running has ended, and the wait for its answer. True when
    // everything could be read.
    static bool atualiza(TfrmMonitorIntegracao& t) {
        if (!QTest::qWaitFor([&t] { return !t.ocupado(); }, 30000))
            return false;
        const int antes = t.atualizacoes();
        if (!t.btnAtualizarClick())
            return false;
        return QTest::qWaitFor([&t, antes] { return t.atualizacoes() > antes; }, 30000) && t.ultimoErro().isEmpty();
    }

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QuentaraApplication::aplicaEstilo(*qApp);
        QString erro;
        QVERIFY2(m_cadeia.prepara(&erro), qPrintable(erro));
        QVERIFY2(m_cadeia.abreSessao(QStringLiteral("telamonitor"), m_sessao, m_lojas, &erro), qPrintable(erro));
        // The window reads KORVA.XML and the monitor's file from its working folder.
        QVERIFY(QDir::setCurrent(m_cadeia.pasta));
    }

    void init() {
        m_caixas.clear();
        TMensagemSistema::setHandler([this](const QString& titulo, const QString& texto, int flags) {
            m_caixas.append(titulo + QStringLiteral(": ") + texto);
            return TMensagemSistema::defaultButton(flags);
        });
    }
    void cleanup() {
        TMensagemSistema::setHandler({});
        TfrmMonitorIntegracao::exibeOcorrencias = nullptr;
        QFile::remove(QDir(m_cadeia.pasta).filePath(MonitorIntegracao::nomeArquivoFrentes()));
    }

    void grade() {
        auto t = tela();
        QCOMPARE(t->windowTitle(), QStringLiteral("Monitor de Integração"));
        QVERIFY(atualiza(*t));
        const QAbstractItemModel* m = t->dbgMonitor->model();
        QCOMPARE(m->columnCount(), MonitorIntegracao::titulos().size());
        QCOMPARE(m->headerData(MonitorIntegracaoModel::INTEGRADOR, Qt::Horizontal).toString(),
                 QStringLiteral("Integrador"));
        QCOMPARE(coluna(m, MonitorIntegracaoModel::LOJA), (QStringList{"10", "20", "30", "40"}));
        QCOMPARE(coluna(m, MonitorIntegracaoModel::NOME), (QStringList{"Centro", "Norte", "Sul", "Praia"}));
        QCOMPARE(coluna(m, MonitorIntegracaoModel::INTEGRADOR),
                 (QStringList{"Ativo", "Ativo", "Parado", "Sem integrador"}));
        QCOMPARE(coluna(m, MonitorIntegracaoModel::IDADE).mid(0, 3), (QStringList{"2 min", "30 s", "15 min"}));
        QCOMPARE(coluna(m, MonitorIntegracaoModel::MAQUINA),
                 (QStringList{"CAIXA-CENTRO", "CAIXA-NORTE", "CAIXA-SUL", ""}));
        QCOMPARE(coluna(m, MonitorIntegracaoModel::PENDENTES), (QStringList{"4", "0", "0", "0"}));
        QCOMPARE(coluna(m, MonitorIntegracaoModel::MAIS_ANTIGO).at(0),
                 m_cadeia.inicio.addSecs(-4 * 3600).toString(QStringLiteral("dd/MM HH:mm:ss")));
        QCOMPARE(coluna(m, MonitorIntegracaoModel::MAIS_ANTIGO, Qt::ToolTipRole).at(0),
                 m_cadeia.inicio.addSecs(-4 * 3600).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        // Erro - Varno in the last day: store 10 once (the older one is left out).
        QCOMPARE(coluna(m, MonitorIntegracaoModel::PrimeiraOcorrencia + 2), (QStringList{"1", "0", "0", "0"}));
        QCOMPARE(coluna(m, MonitorIntegracaoModel::PrimeiraOcorrencia + 4), (QStringList{"0", "1", "0", "0"}));

        const QString verde = MonitorIntegracaoModel::corEstado(EstadoIntegrador::Ativo).name();
        const QString vermelho = MonitorIntegracaoModel::corEstado(EstadoIntegrador::Parado).name();
        const QString cinza = MonitorIntegracaoModel::corEstado(EstadoIntegrador::SemInstancia).name();
        QVERIFY(verde != vermelho && vermelho != cinza && verde != cinza);
        for (int c : {int(MonitorIntegracaoModel::INTEGRADOR), int(MonitorIntegracaoModel::IDADE)})
            QCOMPARE(coluna(m, c, Qt::BackgroundRole), (QStringList{verde, verde, vermelho, cinza}));
        QCOMPARE(coluna(m, MonitorIntegracaoModel::MAQUINA, Qt::BackgroundRole), (QStringList{"", "", "", ""}));
        QVERIFY2(t->lblAtualizacao->text().contains(QStringLiteral("2 de 4 integrador(es) ativo(s)")),
                 qPrintable(t->lblAtualizacao->text()));
        QVERIFY(t->lblMensagem->text().isEmpty());
        QVERIFY(m_caixas.isEmpty());
    }

    // What the integrators write shows at the next "Atualizar".
    void atualizar() {
        auto t = tela();
        QVERIFY(atualiza(*t));
        QCOMPARE(t->model()->linha(2).estado, EstadoIntegrador::Parado);
        QVERIFY(m_cadeia.verificacao(30, QDateTime::currentDateTime()));
        const int antes = t->atualizacoes();
        QTest::mouseClick(t->btnAtualizar, Qt::LeftButton);
        QTRY_COMPARE(t->atualizacoes(), antes + 1);
        QCOMPARE(coluna(t->dbgMonitor->model(), MonitorIntegracaoModel::INTEGRADOR).at(2), QStringLiteral("Ativo"));
        QVERIFY(t->lblAtualizacao->text().contains(QStringLiteral("3 de 4")));
        QVERIFY(m_cadeia.verificacao(30, m_cadeia.inicio.addSecs(-15 * 60)));
    }

    // The first reading comes by itself once the screen is up, and then one every minute.
    void atualizacaoAutomatica() {
        auto t = tela();
        QTRY_COMPARE(t->atualizacoes(), 1);
        QCOMPARE(t->dbgMonitor->model()->rowCount(), 4);
        QVERIFY(t->timerAtualizacao->isActive());
        QCOMPARE(t->timerAtualizacao->interval(), 60 * 1000);
        t->timerAtualizacao->setInterval(20);
        QTRY_VERIFY(t->atualizacoes() >= 3);
        // Closing the tab ends the screen and its timer with it.
        t.reset();
    }

    void duploCliqueListaOcorrencias() {
        auto t = tela();
        QVERIFY(atualiza(*t));
        QStringList titulos, tipos;
        QString textos, cabecalho;
        TfrmMonitorIntegracao::exibeOcorrencias = [&](TfrmOcorrenciasLoja& janela) {
            const QTableWidget* g = janela.dbgOcorrencias;
            for (int r = 0; r < g->rowCount(); ++r) {
                titulos << g->item(r, 5)->text();
                tipos << g->item(r, 1)->text();
            }
            textos = janela.memoTextos->toPlainText();
            cabecalho = janela.windowTitle() + QStringLiteral(" | ") + janela.lblLoja->text();
            const QString screenshots = qEnvironmentVariable("VARNO_SCREENSHOTS_DIR");
            if (!screenshots.isEmpty() && g->rowCount() > 0) {
                janela.show();
                QTest::qWait(100);
                QDir().mkpath(screenshots);
                janela.grab().save(screenshots + QStringLiteral("/quentara-monitor-ocorrencias.png"));
            }
        };
        const QRect celula = t->dbgMonitor->visualRect(t->dbgMonitor->model()->index(0, 1));
        // The item view takes a double click as the second press on the index pressed just before.
        QTest::mouseClick(t->dbgMonitor->viewport(), Qt::LeftButton, {}, celula.center());
        QTest::mouseDClick(t->dbgMonitor->viewport(), Qt::LeftButton, {}, celula.center());
        QCOMPARE(titulos, (QStringList{"ProcessaItens", "Início de dia", "Antiga"}));
        QCOMPARE(tipos, (QStringList{"Erro - Varno", "Aviso - Varno", "Erro - Varno"}));
        QVERIFY2(cabecalho.startsWith(QStringLiteral("Ocorrências da loja 10 | Loja 10 - Centro · 3 ocorrência(s)")),
                 qPrintable(cabecalho));
        // The newest one's whole texts.
        for (const QString& trecho : {QStringLiteral("Título: ProcessaItens"),
                                      QStringLiteral("Ocorrência: Erro: lock conflict on no wait transaction"),
                                      QStringLiteral("Observação: Erro na procedure ProcessaItens"),
                                      QStringLiteral("SQL: Ultimo ponto depuração: 7 - ")})
            QVERIFY2(textos.contains(trecho), qPrintable(textos));

        // A store without occurrences opens an empty list that says so.
        titulos.clear();
        t->abreOcorrencias(3);
        QVERIFY(titulos.isEmpty());
        QCOMPARE(textos, QStringLiteral("Nenhuma ocorrência registrada."));
        QVERIFY(m_caixas.isEmpty());
    }

    void frenteInacessivel() {
        QFile ini(QDir(m_cadeia.pasta).filePath(MonitorIntegracao::nomeArquivoFrentes()));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Text));
        ini.write("[Loja20]\nServidor=127.0.0.1\nPorta=1\nBanco=zanthus\n");
        ini.close();
        auto t = tela();
        QVERIFY(atualiza(*t));
        const QAbstractItemModel* m = t->dbgMonitor->model();
        QCOMPARE(coluna(m, MonitorIntegracaoModel::PENDENTES), (QStringList{"4", "inacessível", "0", "0"}));
        QCOMPARE(m->index(1, MonitorIntegracaoModel::PENDENTES).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(0xc9, 0x30, 0x2c));
        QVERIFY(!m->index(1, MonitorIntegracaoModel::PENDENTES).data(Qt::ToolTipRole).toString().isEmpty());
        QCOMPARE(coluna(m, MonitorIntegracaoModel::INTEGRADOR),
                 (QStringList{"Ativo", "Ativo", "Parado", "Sem integrador"}));
        QVERIFY(m_caixas.isEmpty());
    }

    void pelaJanelaPrincipal() {
        AnaliseSessao sessao(QStringLiteral("principalmonitor"));
        TfrmPrincipal janela(sessao);
        QVERIFY(janela.FormCreate(m_cadeia.pasta));
        QCOMPARE(janela.spbtnMonitorIntegracao->text(), QStringLiteral("Monitor de Integração"));
        janela.resize(1366, 768);
        janela.show();
        QTest::mouseClick(janela.spbtnMonitorIntegracao, Qt::LeftButton);
        QCOMPARE(janela.pcTelas->count(), 1);
        QCOMPARE(janela.pcTelas->widget(0)->objectName(), QStringLiteral("TbsspbtnMonitorIntegracao"));
        QCOMPARE(janela.pcTelas->tabText(0), QStringLiteral("Monitor de Integração"));
        auto* monitor = janela.pcTelas->widget(0)->findChild<TfrmMonitorIntegracao*>();
        QVERIFY(monitor);
        QTRY_COMPARE(monitor->atualizacoes(), 1);
        QCOMPARE(monitor->dbgMonitor->model()->rowCount(), 4);
        // A second click brings the same tab back.
        janela.spbtnMonitorIntegracaoClick();
        QCOMPARE(janela.pcTelas->count(), 1);

        const QString screenshots = qEnvironmentVariable("VARNO_SCREENSHOTS_DIR");
        if (!screenshots.isEmpty()) {
            // VARNO_SCREENSHOT_HOLD_MS keeps the window up for a picture of the whole screen.
            QTest::qWait(qMax(200, qEnvironmentVariableIntValue("VARNO_SCREENSHOT_HOLD_MS")));
            QDir().mkpath(screenshots);
            QVERIFY(janela.grab().save(screenshots + QStringLiteral("/quentara-monitor-integracao.png")));
        }

        QTest::mouseClick(monitor->btnFechar, Qt::LeftButton);
        QTRY_COMPARE(janela.pcTelas->count(), 0);
    }

    void cleanupTestCase() {
        m_lojas.reset();
        m_sessao.reset();
        Cadeia::fecha();
    }
};

QTEST_MAIN(TestFrmMonitorIntegracao)
#include "TestFrmMonitorIntegracao.moc"
