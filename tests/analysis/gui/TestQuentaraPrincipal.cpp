// Quentara's main window without databases: the menu search, the tabs of the screens, the screen
// registry, the last-resort exception handler and the start-up refusals.

#include "app/SingleInstanceGuard.h"
#include "compare/AnaliseSessao.h"
#include "config/KorvaConfig.h"
#include "screens/QuentaraApplication.h"
#include "screens/QuentaraMain.h"
#include "screens/RegistroTelas.h"
#include "screens/TFrmModelo.h"
#include "screens/TfrmPrincipal.h"
#include "ui/TMensagemSistema.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <stdexcept>

namespace {

// One message box as the handler set in init received it, so that a test can compare title and
// text without a dialog on the screen.
struct Caixa {
    QString titulo;
    QString texto;
};

// Throws from its event handler, as a slot with an unforeseen failure would.
class Lancador : public QObject {
public:
    // Read when the event arrives, so one object can throw a different message for each event sent
    // to it.
    QString texto;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw std::runtime_error(texto.toStdString());
        // Events of other types keep the normal QObject handling; the exception belongs to
        // QEvent::User alone.
        return QObject::event(e);
    }
};

} // namespace

// Each test builds its own window or start-up object and reads the outcome from the widgets and
// from m_caixas. Qt Test runs the private slots in the order they are declared, and
// segundaInstanciaRecusada depends on that, so a new test that calls inicia belongs after it. The
// exception test also needs the application object made in main.
class TestQuentaraPrincipal : public QObject {
    Q_OBJECT

private:
    // The boxes of the current test in the order they came. Qt Test calls init before every row of
    // a data-driven test too, so a count such as 1 refers to that row alone.
    QList<Caixa> m_caixas;

    // Lists the menu buttons not hidden, in the fixed order of the loop; the expected lists must
    // follow the same order. isHidden is asked rather than isVisible because these windows are not
    // shown: a child of an unshown window is not visible even when nothing has hidden it.
    QStringList botoesVisiveis(TfrmPrincipal& janela) {
        QStringList nomes;
        for (QToolButton* b :
             {janela.sbtnResumoVendas, janela.spbtnTotTrib, janela.spbtnSeqCFE, janela.spbtnMonitorIntegracao})
            if (!b->isHidden())
                nomes << b->objectName();
        return nomes;
    }

private slots:
    void init() {
        m_caixas.clear();
        TMensagemSistema::setHandler([this](const QString& titulo, const QString& texto, int flags) {
            m_caixas.append({titulo, texto});
            // Answering with the default button lets the code under test carry on at once; a real
            // dialog would wait for somebody to press it.
            return TMensagemSistema::defaultButton(flags);
        });
    }
    // The handler captures this test object, so it is taken away after each test instead of
    // staying installed globally.
    void cleanup() { TMensagemSistema::setHandler({}); }

    // Runs first: the start-up keeps the guard it takes for the rest of the process.
    void segundaInstanciaRecusada() {
        // Takes the guard under the executable's file name, the name by which start-up recognises
        // another copy. It is a local object: the tests that follow need start-up to get beyond
        // this check and reach its later refusals.
        SingleInstanceGuard outraCopia(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QVERIFY(outraCopia.tryAcquire());
        QTemporaryDir pasta;
        InicioQuentara inicio;
        // A second copy ends with 0, unlike a lacking KORVA.XML or unreachable databases, which
        // both end with 1.
        QCOMPARE(inicio.inicia(*qApp, pasta.path()), 0);
        // The refusal comes before the main window is created; in bancosInacessiveis the window
        // does exist when start-up gives up.
        QVERIFY(!inicio.janela);
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.at(0).titulo, QStringLiteral("Informação"));
        QCOMPARE(m_caixas.at(0).texto, QStringLiteral("Aplicativo Quentara já se encontra em execução"));
    }

    // KORVA.XML beside the executable does not count: only the working folder is looked at.
    void semKorvaNaPastaDeTrabalho() {
        // The folder stays empty, so the search for KORVA.XML has nothing to find there.
        QTemporaryDir pasta;
        InicioQuentara inicio;
        QCOMPARE(inicio.inicia(*qApp, pasta.path()), 1);
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.at(0).texto, QStringLiteral("KORVA.XML não encontrado"));
    }

    // Databases that cannot be reached: one dialog with both messages, and the program ends.
    void bancosInacessiveis_data() {
        // engineErp is written as value 3 of KORVA.XML. partes holds pieces of the message that
        // must be found in this order, the first of them at the very beginning.
        QTest::addColumn<QString>("engineErp");
        QTest::addColumn<QStringList>("partes");
        // Each message says which database failed and what to do, above the driver's text.
        const QString frenteFora =
            QStringLiteral("O servidor 127.0.0.1:1 do banco de dados da frente de caixa (PDV) não "
                           "respondeu: confira se o servidor de banco de dados está ligado");
        // The bare line breaks are pieces of their own. The first must be found before the
        // separate break that opens the ERP part, so the sentence about the front database has to
        // be followed by at least two breaks, with room for the driver's text between them.
        QTest::newRow("os dois fora do ar") << QStringLiteral("0")
                                            << QStringList{QStringLiteral("Erro Conexão Banco Frente : "),
                                                           frenteFora,
                                                           QStringLiteral("\n"),
                                                           QStringLiteral("\nErro Conexão Banco Gestão : "),
                                                           QStringLiteral("O banco de dados do ERP"),
                                                           QStringLiteral("não foi encontrado (arquivo aberto direto, "
                                                                          "sem servidor): confira o nome ou o caminho"),
                                                           QStringLiteral("\n")};
        // For this engine only the heading of the ERP part is required; the wording below it is
        // left open, as the row expects no driver for it on the machine running the test.
        QTest::newRow("ERP SQL Server, sem driver aqui")
            << QStringLiteral("2")
            << QStringList{QStringLiteral("Erro Conexão Banco Frente : "), frenteFora,
                           QStringLiteral("\nErro Conexão Banco Gestão : ")};
    }
    void bancosInacessiveis() {
        QFETCH(QString, engineErp);
        QFETCH(QStringList, partes);
        QTemporaryDir pasta;
        QString erro;
        // Port 1 on the loopback refuses at once; the ERP file does not exist.
        QVERIFY2(KorvaConfig::write(pasta.filePath(QStringLiteral("KORVA.XML")),
                                    {{1, QStringLiteral("localhost")},
                                     {3, engineErp},
                                     {5, pasta.filePath(QStringLiteral("nao-existe.fdb"))},
                                     {8, QStringLiteral("SYSDBA")},
                                     {9, QStringLiteral("masterkey")},
                                     {44, QStringLiteral("127.0.0.1")},
                                     {45, QStringLiteral("frente")},
                                     {46, QStringLiteral("0")},
                                     {47, QStringLiteral("varno")},
                                     {48, QStringLiteral("segredo-da-frente")},
                                     {60, QStringLiteral("127.0.0.1")},
                                     {61, QStringLiteral("controle")},
                                     {63, QStringLiteral("varno")},
                                     {64, QStringLiteral("segredo-da-frente")},
                                     {77, QStringLiteral("1")}},
                                    &erro),
                 qPrintable(erro));
        InicioQuentara inicio;
        QCOMPARE(inicio.inicia(*qApp, pasta.path()), 1);
        QCOMPARE(m_caixas.size(), 1);
        const QString texto = m_caixas.at(0).texto;
        // The loop below would accept the first piece anywhere in the text; this check ties it to
        // the start.
        QVERIFY2(texto.startsWith(partes.at(0)), qPrintable(texto));
        int posicao = 0;
        for (const QString& parte : partes) {
            // indexOf gives -1 when the piece is not found, which is below posicao and fails the
            // check.
            const int achou = texto.indexOf(parte, posicao);
            QVERIFY2(achou >= posicao, qPrintable(texto));
            // Moves one character past the start of the match, not past its end. A break found at
            // 120 makes the next search begin at 121, so the same break cannot serve two pieces in
            // a row.
            posicao = achou + 1;
        }
        // The value stored under 48 and 64 is distinctive so that it can be searched for here: the
        // text shown to the operator must not carry it, not even within what the driver reports.
        QVERIFY2(!texto.contains(QStringLiteral("segredo-da-frente")), qPrintable(texto));
        // The window was built before the connections failed, but no screen was opened in it.
        QVERIFY(inicio.janela->pcTelas->count() == 0);
    }

    void pesquisaNoMenu_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("visiveis");
        // Same order as in botoesVisiveis; the comparison is of whole lists, so a different order
        // would fail.
        const QStringList todos = {QStringLiteral("sbtnResumoVendas"), QStringLiteral("spbtnTotTrib"),
                                   QStringLiteral("spbtnSeqCFE"), QStringLiteral("spbtnMonitorIntegracao")};
        QTest::newRow("trib") << QStringLiteral("trib") << QStringList{QStringLiteral("spbtnTotTrib")};
        // Upper-case Ç and Õ must match their lower-case forms, which a comparison folding only
        // the ASCII letters would not do.
        QTest::newRow("acentos em maiúsculas")
            << QStringLiteral("TRIBUTAÇÕES") << QStringList{QStringLiteral("spbtnTotTrib")};
        QTest::newRow("cf-e") << QStringLiteral("cf-E") << QStringList{QStringLiteral("spbtnSeqCFE")};
        // The blanks are part of the search. Were the text trimmed to "de", it could also match in
        // the middle of a word.
        QTest::newRow("palavra entre espaços")
            << QStringLiteral(" de ")
            << QStringList{QStringLiteral("sbtnResumoVendas"), QStringLiteral("spbtnMonitorIntegracao")};
        QTest::newRow("monitor") << QStringLiteral("integraç") << QStringList{QStringLiteral("spbtnMonitorIntegracao")};
        QTest::newRow("nada") << QStringLiteral("estoque") << QStringList{};
        QTest::newRow("vazio") << QString() << todos;
    }
    void pesquisaNoMenu() {
        QFETCH(QString, texto);
        QFETCH(QStringList, visiveis);
        AnaliseSessao sessao(QStringLiteral("menu"));
        TfrmPrincipal janela(sessao);
        // A first search with another text makes the second one a real change. Without it the
        // "vazio" row would put an empty text into an empty field, QLineEdit would signal nothing,
        // and the row would pass without the filter having run.
        janela.sbPesquisa->setText(QStringLiteral("xyz"));
        janela.sbPesquisa->setText(texto);
        QCOMPARE(botoesVisiveis(janela), visiveis);
        // The filter must spare the search field itself, or the operator could not undo the
        // search.
        QVERIFY(!janela.sbPesquisa->isHidden());
        janela.sbPesquisa->clear();
        QCOMPARE(botoesVisiveis(janela).size(), 4);
    }

    void registroDasTelas() {
        AnaliseSessao sessao(QStringLiteral("registro"));
        TfrmPrincipal janela(sessao);
        // Screens are created from their class name given as text, so a name that is not
        // registered shows up only when the program runs; this loop finds it earlier.
        for (const char* classe :
             {"TFrmModelo", "TfrmModeloPdv", "TfrmResumoVendas", "TfrmTotalTrib", "TfrmSeqCFE", "TFrmDetalhePDV"})
            QVERIFY2(RegistroTelas::registrada(QString::fromLatin1(classe)), classe);
        QVERIFY(RegistroTelas::registrada(QStringLiteral("TfrmMonitorIntegracao")));
        // The detail window comes out of the registry as the summary asks for it, without a database.
        QString erro;
        // Created with a null parent, so no other widget deletes it and the unique_ptr has to.
        std::unique_ptr<QWidget> detalhe(
            RegistroTelas::cria(QStringLiteral("TFrmDetalhePDV"), sessao, janela.lojas(), nullptr, &erro));
        QVERIFY2(detalhe, qPrintable(erro));
        // The name comes from the meta-object, so it proves that the registry built the detail
        // class and not merely some widget.
        QCOMPARE(detalhe->metaObject()->className(), "TFrmDetalhePDV");
        // A screen built on an empty store list may report that by itself; such messages must not
        // count towards the one expected from PR_AbreForm.
        m_caixas.clear();
        janela.PR_AbreForm(QStringLiteral("btnX"), QStringLiteral("Tela X"), QStringLiteral("TfrmInexistente"));
        // The failed opening must not leave an empty tab behind.
        QCOMPARE(janela.pcTelas->count(), 0);
        QCOMPARE(m_caixas.size(), 1);
        QVERIFY2(m_caixas.at(0).texto.startsWith(QStringLiteral("ERRO : Problemas ao abrir form. ")),
                 qPrintable(m_caixas.at(0).texto));
    }

    void abrirDuasVezesReativaAAba() {
        AnaliseSessao sessao(QStringLiteral("abas"));
        TfrmPrincipal janela(sessao);
        // The menu is opened first so that finding it closed below proves that the new screen
        // closed it.
        janela.abreMenu();
        QTest::mouseClick(janela.sbtnResumoVendas, Qt::LeftButton);
        QCOMPARE(janela.pcTelas->count(), 1);
        // The page is named "Tbs" plus the button's object name: sbtnResumoVendas gives
        // TbssbtnResumoVendas. The second click must find this same page again.
        QCOMPARE(janela.pcTelas->widget(0)->objectName(), QStringLiteral("TbssbtnResumoVendas"));
        QCOMPARE(janela.pcTelas->tabText(0), QStringLiteral("Resumo de Vendas"));
        QVERIFY(janela.pcTelas->widget(0)->findChild<QWidget*>(QStringLiteral("TfrmResumoVendas")));
        QVERIFY(!janela.menuAberto()); // a new screen closes the menu

        QTest::mouseClick(janela.spbtnTotTrib, Qt::LeftButton);
        QCOMPARE(janela.pcTelas->count(), 2);
        QCOMPARE(janela.pcTelas->currentIndex(), 1);
        // Opened again so that the last check can tell a menu left alone from one that was closed.
        janela.abreMenu();
        QTest::mouseClick(janela.sbtnResumoVendas, Qt::LeftButton);
        QCOMPARE(janela.pcTelas->count(), 2);
        QCOMPARE(janela.pcTelas->currentIndex(), 0);
        QVERIFY(janela.menuAberto()); // re-activation leaves the menu as it was
    }

    void fecharTelas() {
        AnaliseSessao sessao(QStringLiteral("fechar"));
        TfrmPrincipal janela(sessao);
        // The three calls put the sales summary at index 0, the tax totals at 1 and the CF-e
        // sequence at 2; the indices below count on this order.
        janela.sbtnResumoVendasClick();
        janela.spbtnTotTribClick();
        janela.spbtnSeqCFEClick();
        QCOMPARE(janela.pcTelas->count(), 3);

        // Closing the middle one while the first is active: the last tab becomes the active one.
        janela.pcTelas->setCurrentIndex(0);
        auto* totTrib = janela.pcTelas->widget(1)->findChild<QToolButton*>(QStringLiteral("btnFechar"));
        QVERIFY(totTrib);
        QTest::mouseClick(totTrib, Qt::LeftButton);
        QCOMPARE(janela.pcTelas->count(), 2);
        QCOMPARE(janela.pcTelas->currentIndex(), 1);
        // The page that was at index 2 has moved to 1 after the middle one went.
        QCOMPARE(janela.pcTelas->widget(1)->objectName(), QStringLiteral("TbsspbtnSeqCFE"));

        // Index 0 serves both calls, because the remaining page slides there after the first
        // close. findChild with the base type also finds the derived screens.
        janela.pcTelas->widget(0)->findChild<TFrmModelo*>()->BtnFecharClick();
        janela.pcTelas->widget(0)->findChild<TFrmModelo*>()->BtnFecharClick();
        QCOMPARE(janela.pcTelas->count(), 0);
        // No event loop runs between these steps, so deletions that were put off are carried out
        // here, before the same screen is opened again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The same screen can be opened again afterwards.
        janela.sbtnResumoVendasClick();
        QCOMPARE(janela.pcTelas->count(), 1);
    }

    void menuLateral() {
        AnaliseSessao sessao(QStringLiteral("lateral"));
        TfrmPrincipal janela(sessao);
        QVERIFY(!janela.menuAberto()); // stored closed until start-up opens it
        // The image is a toggle: the first click opens the menu, the same click closes it later.
        QTest::mouseClick(janela.Image1, Qt::LeftButton);
        QVERIFY(janela.menuAberto());
        QCOMPARE(janela.svMenu->width(), 200);
        QTest::mouseClick(janela.Image1, Qt::LeftButton);
        QVERIFY(!janela.menuAberto());
        QCOMPARE(janela.lblTitulo->text(), QStringLiteral(" Quentara"));
        QVERIFY(janela.lblSite->text().contains(QStringLiteral("Vestrimond Software")));
    }

    // An empty mostrado means that the exception has to pass without any box.
    void excecaoNaoTratada_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mostrado");
        QTest::newRow("erro comum") << QStringLiteral("Divisão por zero")
                                    << QStringLiteral("Exceção não tratada. Erro: Divisão por zero");
        QTest::newRow("access violation") << QStringLiteral("Access violation at address 0041A2F0") << QString();
        QTest::newRow("em minúsculas") << QStringLiteral("access violation") << QString();
    }
    void excecaoNaoTratada() {
        QFETCH(QString, texto);
        QFETCH(QString, mostrado);
        Lancador alvo;
        alvo.texto = texto;
        QEvent evento(QEvent::User);
        // sendEvent delivers directly through the application object, so the exception has been
        // dealt with and its box recorded before the next line runs.
        QCoreApplication::sendEvent(&alvo, &evento);
        if (mostrado.isEmpty()) {
            QVERIFY(m_caixas.isEmpty());
        } else {
            QCOMPARE(m_caixas.size(), 1);
            QCOMPARE(m_caixas.at(0).titulo, QStringLiteral("Erro"));
            QCOMPARE(m_caixas.at(0).texto, mostrado);
        }
        // The program carries on: the next event is delivered as usual.
        QEvent outro(QEvent::User);
        alvo.texto = QStringLiteral("de novo");
        QCoreApplication::sendEvent(&alvo, &outro);
        // The second text is an ordinary one and adds a box in each row: 0 + 1 when the first was
        // silent, 1 + 1 when it was shown.
        QCOMPARE(m_caixas.size(), mostrado.isEmpty() ? 1 : 2);
    }
};

// Written out instead of using QTEST_MAIN because the application must be a QuentaraApplication,
// through which the events of excecaoNaoTratada are delivered. It is created before the test
// object, as widgets need it.
int main(int argc, char** argv) {
    QuentaraApplication app(argc, argv);
    TestQuentaraPrincipal teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "TestQuentaraPrincipal.moc"
