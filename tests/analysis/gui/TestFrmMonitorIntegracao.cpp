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
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using MonitorFixture::Cadeia;

namespace {

// Reads one column from top to bottom, so a whole column can be compared in one QCOMPARE. A QColor
// becomes its "#rrggbb" name. A role the model leaves unset gives an empty string, so "" under
// Qt::BackgroundRole means no colour; a QBrush would also read as "", since only QColor is
// converted.
QStringList coluna(const QAbstractItemModel* m, int c, int role = Qt::DisplayRole) {
    QStringList saida;
    for (int r = 0; r < m->rowCount(); ++r) {
        const QVariant v = m->index(r, c).data(role);
        saida << (v.typeId() == QMetaType::QColor ? v.value<QColor>().name() : v.toString());
    }
    return saida;
}

// A server on loopback that takes connections and says nothing; each one is hung up after `esperaMs`.
class ServidorMudo {
public:
    explicit ServidorMudo(int esperaMs) : m_espera(esperaMs) {}
    ~ServidorMudo() {
        delete m_aviso;
        for (int c : std::as_const(conexoes))
            ::close(c);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ServidorMudo(const ServidorMudo&) = delete;
    ServidorMudo& operator=(const ServidorMudo&) = delete;

    bool abre() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tamanho = sizeof(endereco);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&endereco), sizeof(endereco)) != 0 ||
            ::listen(m_fd, 8) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0)
            return false;
        porta = ntohs(endereco.sin_port);
        m_aviso = new QSocketNotifier(m_fd, QSocketNotifier::Read);
        QObject::connect(m_aviso, &QSocketNotifier::activated, m_aviso, [this] {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            conexoes << c;
            QTimer::singleShot(m_espera, m_aviso, [c] { ::shutdown(c, SHUT_RDWR); });
        });
        return true;
    }

    int porta = 0;
    QList<int> conexoes;

private:
    int m_espera;
    int m_fd = -1;
    QSocketNotifier* m_aviso = nullptr;
};

} // namespace

class TestFrmMonitorIntegracao : public QObject {
    Q_OBJECT

private:
    Cadeia m_cadeia;
    QStringList m_caixas;
    std::unique_ptr<AnaliseSessao> m_sessao;
    // Declared after m_sessao so that it is destroyed first; cleanupTestCase() keeps the same
    // order.
    std::unique_ptr<LojasAnalise> m_lojas;

    std::unique_ptr<TfrmMonitorIntegracao> tela() {
        // The window receives references to the shared objects, so initTestCase() must have filled
        // both pointers and the window must be gone before cleanupTestCase() resets them.
        auto t = std::make_unique<TfrmMonitorIntegracao>(*m_sessao, *m_lojas);
        // The ages are measured against the moment the chain was written.
        t->relogio = [this] { return m_cadeia.inicio; };
        t->resize(1300, 500);
        t->show();
        // Only a warning: tests that call the window's methods directly can go on without an
        // exposed window.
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
        // The process default is replaced before any widget exists, so texts formatted through it
        // do not depend on the machine's own locale.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QuentaraApplication::aplicaEstilo(*qApp);
        QString erro;
        QVERIFY2(m_cadeia.prepara(&erro), qPrintable(erro));
        // A failure here stops the whole run: QtTest executes no test function once initTestCase()
        // has failed.
        QVERIFY2(m_cadeia.abreSessao(QStringLiteral("telamonitor"), m_sessao, m_lojas, &erro), qPrintable(erro));
        // The window reads KORVA.XML and the monitor's file from its working folder.
        QVERIFY(QDir::setCurrent(m_cadeia.pasta));
    }

    void init() {
        m_caixas.clear();
        // Stands in for the modal box, which would block the run. It keeps "title: text" and
        // answers with the box's default button.
        TMensagemSistema::setHandler([this](const QString& titulo, const QString& texto, int flags) {
            m_caixas.append(titulo + QStringLiteral(": ") + texto);
            return TMensagemSistema::defaultButton(flags);
        });
    }
    // Runs after a failed test too, so nothing static outlives the test that set it.
    void cleanup() {
        TMensagemSistema::setHandler({});
        // The hook is static and its lambda holds references to locals of
        // duploCliqueListaOcorrencias(); left in place, it would be called with dangling
        // references.
        TfrmMonitorIntegracao::exibeOcorrencias = nullptr;
        // Without this the unreachable address written by frenteInacessivel() would apply to the
        // tests after it. For the other tests there is no such file and the failed removal is
        // ignored.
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
        // Nobody calls btnAtualizarClick() here; the macro runs the event loop until the window
        // has read by itself.
        QTRY_COMPARE(t->atualizacoes(), 1);
        QCOMPARE(t->dbgMonitor->model()->rowCount(), 4);
        QVERIFY(t->timerAtualizacao->isActive());
        QCOMPARE(t->timerAtualizacao->interval(), 60 * 1000);
        // The minute is verified first and then shortened to 20 ms, so that the repeated readings
        // can be seen without waiting for it.
        t->timerAtualizacao->setInterval(20);
        // At least 3 rather than exactly 3, since several ticks can pass between two polls of the
        // macro.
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
                janela.resize(1366, 768); // the README's pictures are of the operators' screen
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

    // The ages sort by time, not as text ("30 s" before "2 min" before "15 min"); no age comes first.
    void ordenaPelaIdade() {
        auto t = tela();
        QVERIFY(atualiza(*t));
        QVERIFY(t->dbgMonitor->horizontalHeader()->isSortIndicatorShown());
        t->dbgMonitor->sortByColumn(MonitorIntegracaoModel::IDADE, Qt::AscendingOrder);
        QCOMPARE(coluna(t->dbgMonitor->model(), MonitorIntegracaoModel::IDADE),
                 (QStringList{"", "30 s", "2 min", "15 min"}));
        QCOMPARE(coluna(t->dbgMonitor->model(), MonitorIntegracaoModel::LOJA), (QStringList{"40", "20", "10", "30"}));
        // The double click lists the occurrences of the store shown in that row.
        QString cabecalho;
        TfrmMonitorIntegracao::exibeOcorrencias = [&cabecalho](TfrmOcorrenciasLoja& janela) {
            cabecalho = janela.windowTitle();
        };
        const QRect celula = t->dbgMonitor->visualRect(t->dbgMonitor->model()->index(2, 1));
        QTest::mouseClick(t->dbgMonitor->viewport(), Qt::LeftButton, {}, celula.center());
        QTest::mouseDClick(t->dbgMonitor->viewport(), Qt::LeftButton, {}, celula.center());
        QCOMPARE(cabecalho, QStringLiteral("Ocorrências da loja 10"));
    }

    // A point of sale that takes its time to answer holds up only the worker: the window goes on handling
    // its events, shows that it is reading and takes no second reading meanwhile; the answer comes by itself.
    void frenteLentaNaoTravaAJanela() {
        // Accepts the connection and says nothing for a second and a half, then hangs up.
        ServidorMudo mudo(1500);
        QVERIFY(mudo.abre());
        QFile ini(QDir(m_cadeia.pasta).filePath(MonitorIntegracao::nomeArquivoFrentes()));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Text));
        ini.write(QStringLiteral("[Loja20]\nServidor=127.0.0.1\nPorta=%1\nBanco=zanthus\n").arg(mudo.porta).toUtf8());
        ini.close();

        auto t = tela();
        QTRY_VERIFY_WITH_TIMEOUT(t->atualizacoes() == 1, 30000);
        QTest::mouseClick(t->btnAtualizar, Qt::LeftButton);
        // Still reading once the click has been handled: the button says so and is greyed out.
        QVERIFY(!t->btnAtualizar->isEnabled());
        QCOMPARE(t->btnAtualizar->text(), QStringLiteral("Atualizando…"));
        QVERIFY2(t->lblAtualizacao->text().startsWith(QStringLiteral("Atualizando")),
                 qPrintable(t->lblAtualizacao->text()));
        QCOMPARE(t->atualizacoes(), 1);
        // The window's own events go on meanwhile (here: a timer of the window's thread), and the store's
        // server sees the worker's connection while the answer is still pending.
        bool atendido = false;
        QTimer::singleShot(10, this, [&atendido] { atendido = true; });
        QTRY_VERIFY(atendido);
        QTRY_VERIFY(mudo.conexoes.size() >= 2);
        QCOMPARE(t->atualizacoes(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(t->atualizacoes() == 2, 30000);
        QVERIFY(t->btnAtualizar->isEnabled());
        QCOMPARE(t->btnAtualizar->text(), QStringLiteral("Atualizar"));
        QCOMPARE(coluna(t->dbgMonitor->model(), MonitorIntegracaoModel::PENDENTES),
                 (QStringList{"4", "inacessível", "0", "0"}));
        QVERIFY(m_caixas.isEmpty());
    }

    // The one-minute refresh runs while the screen is shown only; back on show, an old reading is renewed.
    // F5 reads again, as "Atualizar" does.
    void atualizaSoQuandoVisivel() {
        auto t = tela();
        QTRY_COMPARE(t->atualizacoes(), 1);
        t->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t.get()));
        t->setFocus();
        QTest::keyClick(t.get(), Qt::Key_F5);
        QTRY_COMPARE(t->atualizacoes(), 2);

        QVERIFY(t->timerAtualizacao->isActive());
        t->hide();
        QVERIFY(!t->timerAtualizacao->isActive());
        t->timerAtualizacao->setInterval(20);
        QTest::qWait(200);
        QCOMPARE(t->atualizacoes(), 2);
        t->show();
        QVERIFY(t->timerAtualizacao->isActive());
        QTRY_VERIFY(t->atualizacoes() >= 3);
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
        // While another tab is in use the monitor does not refresh; back on its tab it does again.
        QVERIFY(monitor->timerAtualizacao->isActive());
        janela.spbtnTotTribClick();
        QCOMPARE(janela.pcTelas->count(), 2);
        QVERIFY(!monitor->isVisible());
        QVERIFY(!monitor->timerAtualizacao->isActive());
        janela.spbtnMonitorIntegracaoClick();
        QCOMPARE(janela.pcTelas->currentIndex(), 0);
        QVERIFY(monitor->timerAtualizacao->isActive());
        janela.pcTelas->widget(1)->findChild<QWidget*>(QStringLiteral("TfrmTotalTrib"))->close();
        QTRY_COMPARE(janela.pcTelas->count(), 1);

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
        // The stores were opened over the session and go first, then the session, and the
        // fixture's own connections last.
        m_lojas.reset();
        m_sessao.reset();
        Cadeia::fecha();
    }
};

// Supplies main() with the application object that qApp refers to in initTestCase(). The moc
// output is included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestFrmMonitorIntegracao)
#include "TestFrmMonitorIntegracao.moc"
