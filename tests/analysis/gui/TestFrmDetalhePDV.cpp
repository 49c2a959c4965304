// "Detalhe por PDV" on real databases over the hand-made day of the core test: the search on showing,
// the difference filter and what it shows, the highlight, the marks by click and space, the two
// "Marcar Todos" buttons, the limit of 10 coupons, the confirmation, the schedule rows and the messages.
//
// With VARNO_SCREENSHOTS_DIR set, it also writes the README's picture of the window into that folder.

#include "CorNaGrade.h"
#include "TestDetalhePdvFixture.h"

#include "compare/LojasAnalise.h"
#include "db/FirebirdShutdown.h"
#include "screens/CampoData.h"
#include "screens/QuentaraApplication.h"
#include "screens/ResumoVendasModel.h"
#include "screens/TFrmDetalhePDV.h"
#include "ui/TMensagemSistema.h"

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace DetalheFixture;

namespace {

// Drives the real window over two databases that are created and filled once for the whole run.
// Each test opens its own window through abre, acts by click, key or direct call, and then checks
// the model, the buttons and the rows written to TAB_FRENTE_REPROC. Message boxes go to a handler
// that records them in m_caixas and answers at once, so no test waits for a user. The boxes and
// the prepared answer are reset before each test, but schedule rows stay in the shared database
// until limpaAgendamentos deletes them.
struct Caixa {
    QString titulo, texto;
    int flags = 0;
};

} // namespace

class TestFrmDetalhePDV : public QObject {
    Q_OBJECT

private:
    // The working folder lives in here and is deleted along with this object.
    QTemporaryDir m_dir;
    std::unique_ptr<AnaliseSessao> m_sessao;
    // Built on *m_sessao, so it is released before the session.
    std::unique_ptr<LojasAnalise> m_lojas;
    // Becomes null by itself when the window is destroyed, which is how cleanup can tell that
    // closing really deleted it.
    QPointer<TFrmDetalhePDV> m_tela;
    QList<Caixa> m_caixas;
    // The answer for Yes/No boxes; other boxes get their default button.
    int m_resposta = TMensagemSistema::IdYes;

    // Fills in the store, PDV, date and filter before show(), because showing already runs the
    // search with them. The other helpers work on m_tela, so a test calls this first. The window
    // has no parent and is freed by being closed in cleanup.
    TFrmDetalhePDV* abre(bool soDiferencas, const QString& loja = QString::number(LOJA_ERP)) {
        auto* tela = new TFrmDetalhePDV(*m_sessao, *m_lojas);
        tela->edtLoja->setText(loja);
        tela->edtPDV->setText(QString::number(PDV));
        tela->CPInicio->setData(DIA);
        tela->ckbDiferenca->setChecked(soDiferencas);
        tela->resize(1040, 520);
        tela->show(); // searches by itself
        m_tela = tela;
        return tela;
    }

    // Counts the schedule rows through the ERP connection. A failed query aborts the run with
    // qFatal, since the QVERIFY macros cannot be used in a function that returns a value.
    int agendamentos() {
        QSqlQuery q(m_sessao->gestao.ConexaoGestao());
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM TAB_FRENTE_REPROC")) || !q.next())
            qFatal("%s", qPrintable(q.lastError().text()));
        return q.value(0).toInt();
    }

    // The ORDER BY makes the list comparable with an ascending one, whatever order the rows were
    // written in.
    QList<int> cuponsAgendados() {
        QSqlQuery q(m_sessao->gestao.ConexaoGestao());
        QList<int> cupons;
        if (!q.exec(QStringLiteral("SELECT NUM_CUPOM FROM TAB_FRENTE_REPROC ORDER BY NUM_CUPOM")))
            qFatal("%s", qPrintable(q.lastError().text()));
        while (q.next())
            cupons << q.value(0).toInt();
        return cupons;
    }

    // The grid's row of a coupon, or -1.
    int linhaDoCupom(int cupom) const {
        // Looks through the rows the model currently shows, so a coupon hidden by the filter also
        // gives -1.
        for (int r = 0; r < m_tela->model()->rowCount(); ++r)
            if (m_tela->model()->linha(r).CUPOM == cupom)
                return r;
        return -1;
    }

    void clica(int row, int coluna) {
        const QModelIndex i = m_tela->dbDados->model()->index(row, coluna);
        m_tela->dbDados->setCurrentIndex(i);
        QTest::mouseClick(m_tela->dbDados->viewport(), Qt::LeftButton, {}, m_tela->dbDados->visualRect(i).center());
    }

    void espaco(int row, int coluna) {
        m_tela->dbDados->setFocus();
        m_tela->dbDados->setCurrentIndex(m_tela->dbDados->model()->index(row, coluna));
        QTest::keyClick(m_tela->dbDados, Qt::Key_Space);
    }

    // True when the three buttons and both mark columns are all showing. isVisibleTo asks about
    // the state relative to the window, so it does not depend on the window being on the screen
    // yet.
    bool marcacaoVisivel() const {
        return m_tela->spbtnMtodos->isVisibleTo(m_tela) && m_tela->spbtnDeletaFinanc->isVisibleTo(m_tela) &&
               m_tela->spbtnReprocessar->isVisibleTo(m_tela) &&
               !m_tela->dbDados->isColumnHidden(DetalhePdvModel::REPROCESSA) &&
               !m_tela->dbDados->isColumnHidden(DetalhePdvModel::DELETA_FINANCEIRO);
    }

    // Not the plain opposite of marcacaoVisivel: if just some of the five parts are hidden, both
    // return false and the test fails either way.
    bool marcacaoOculta() const {
        return !m_tela->spbtnMtodos->isVisibleTo(m_tela) && !m_tela->spbtnDeletaFinanc->isVisibleTo(m_tela) &&
               !m_tela->spbtnReprocessar->isVisibleTo(m_tela) &&
               m_tela->dbDados->isColumnHidden(DetalhePdvModel::REPROCESSA) &&
               m_tela->dbDados->isColumnHidden(DetalhePdvModel::DELETA_FINANCEIRO);
    }

    // Tests that count schedule rows exactly call this first, because rows written by an earlier
    // test or data row are still there.
    void limpaAgendamentos() {
        QSqlQuery q(m_sessao->gestao.ConexaoGestao());
        QVERIFY2(q.exec(QStringLiteral("DELETE FROM TAB_FRENTE_REPROC")), qPrintable(q.lastError().text()));
    }

    // Puts the recorded boxes into one text, so a failed check shows what the window said.
    QString textoCaixas() const {
        QStringList t;
        for (const Caixa& c : m_caixas)
            t << c.titulo + QStringLiteral(": ") + c.texto;
        return t.join(QLatin1Char('\n'));
    }

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QuentaraApplication::aplicaEstilo(*qApp);
        QString erro;
        const QString pasta = m_dir.filePath(QStringLiteral("trabalho"));
        QVERIFY2(criaDia(pasta, &erro), qPrintable(erro));
        m_sessao = std::make_unique<AnaliseSessao>(QStringLiteral("teladetalhe"));
        QCOMPARE(conecta(*m_sessao, pasta), QString());
        m_lojas = std::make_unique<LojasAnalise>(*m_sessao);
        TMensagemSistema::setHandler([this](const QString& titulo, const QString& texto, int flags) {
            m_caixas.append({titulo, texto, flags});
            return (flags & TMensagemSistema::ButtonsMask) == TMensagemSistema::YesNo
                       ? m_resposta
                       : TMensagemSistema::defaultButton(flags);
        });
    }

    // Undoes the setup in reverse: the handler first, then the store list before the session it
    // was built on, and the Firebird client last, once the session is gone.
    void cleanupTestCase() {
        TMensagemSistema::setHandler({});
        m_lojas.reset();
        m_sessao.reset();
        shutdownFirebirdClient();
    }

    // A data row that answers "No" changes m_resposta, so it goes back to "Yes" before each test.
    void init() {
        m_caixas.clear();
        m_resposta = TMensagemSistema::IdYes;
    }

    void cleanup() {
        // The pointer is null when a test ended before opening its window.
        if (m_tela)
            m_tela->close();
        // No event loop runs between tests, so the deletion the closed window asked for has to be
        // delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_tela); // destroyed when closed
    }

    // As the summary opens it: the difference box checked before showing, so only the damaged coupon and
    // the ERP-only one are listed, with the marks at hand.
    void abertaSoComDiferencas() {
        abre(true);
        QVERIFY2(m_caixas.isEmpty(), qPrintable(textoCaixas()));
        QCOMPARE(m_tela->windowTitle(), QStringLiteral("Detalhe por PDV"));
        QVERIFY(m_tela->isModal());
        QCOMPARE(m_tela->model()->rowCount(), 2);
        const LinhaDetalhe& l = m_tela->model()->linha(0);
        QCOMPARE(l.CUPOM, CUPOM_DANIFICADO);
        QCOMPARE(l.ITENS_GESTAO, 10.00);
        QCOMPARE(l.ITENS_FRENTE, totalCupom(CUPOM_DANIFICADO));
        QCOMPARE(m_tela->model()->index(0, DetalhePdvModel::ITENS_FRENTE).data().toString(),
                 QStringLiteral("R$ 15,25"));
        QVERIFY(marcacaoVisivel());
        QCOMPARE(m_tela->spbtnMtodos->text(), QStringLiteral("Marcar Todos"));
        QCOMPARE(m_tela->spbtnDeletaFinanc->text(), QStringLiteral("Marcar Todos"));
        // Every row shown is a difference: nothing is highlighted.
        QVERIFY(!m_tela->model()->index(0, 0).data(Qt::BackgroundRole).isValid());

        // The ERP-only coupon: 0,00 on the point of sale, its difference, its cells and its situation marked;
        // it cannot be marked for re-posting, and the window says why.
        DetalhePdvModel* m = m_tela->model();
        QCOMPARE(m->linha(1).CUPOM, CUPOM_SO_ERP);
        QCOMPARE(m->index(1, DetalhePdvModel::ITENS_FRENTE).data().toString(), QStringLiteral("R$ 0,00"));
        QCOMPARE(m->index(1, DetalhePdvModel::DIFERENCA_VALOR).data().toString(), QStringLiteral("R$ 3,00"));
        QCOMPARE(m->index(0, DetalhePdvModel::DIFERENCA_VALOR).data().toString(), QStringLiteral("-R$ 5,25"));
        QCOMPARE(m->index(1, DetalhePdvModel::SITUACAO).data().toString(),
                 QStringLiteral("Somente no Tavarix (não reprocessável)"));
        for (int c : {int(DetalhePdvModel::ITENS_GESTAO), int(DetalhePdvModel::ITENS_FRENTE)})
            QVERIFY(m->index(0, c).data(ResumoVendasModel::CelulaDivergenteRole).toBool());
        for (int c : {int(DetalhePdvModel::CUPOM), int(DetalhePdvModel::FINANC_GESTAO)})
            QVERIFY(!m->index(0, c).data(ResumoVendasModel::CelulaDivergenteRole).toBool());
        clica(1, DetalhePdvModel::REPROCESSA);
        QVERIFY(!m->linha(1).REPROCESSA);
        QCOMPARE(m_caixas.size(), 1);
        QVERIFY2(m_caixas.at(0).texto.startsWith(QStringLiteral("Cupom(ns) 99 existe(m) somente no Tavarix")),
                 qPrintable(textoCaixas()));
        m_caixas.clear();

        clica(0, DetalhePdvModel::REPROCESSA);
        QVERIFY(m_tela->model()->linha(0).REPROCESSA);
        m_tela->dbDados->clearSelection();
        const QString pasta = qEnvironmentVariable("VARNO_SCREENSHOTS_DIR");
        if (!pasta.isEmpty()) {
            QDir().mkpath(pasta);
            m_tela->resize(1366, 768); // the README's pictures are of the operators' screen
            m_tela->dbDados->scrollToTop();
            m_tela->dbDados->horizontalScrollBar()->setValue(0);
            QCoreApplication::processEvents();
            QVERIFY(m_tela->grab().save(pasta + QStringLiteral("/quentara-detalhe-pdv.png")));
        }
    }

    void colunas_data() {
        // The column travels as an int, which is why the enum values are cast in each row: QFETCH
        // needs exactly the type declared here.
        QTest::addColumn<int>("coluna");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QColor>("cor");
        QTest::newRow("cupom") << int(DetalhePdvModel::CUPOM) << "Nº Cupom" << QColor(Qt::black);
        QTest::newRow("itens tavarix") << int(DetalhePdvModel::ITENS_GESTAO) << "Itens Tavarix" << QColor(0, 0, 128);
        QTest::newRow("itens frente") << int(DetalhePdvModel::ITENS_FRENTE) << "Itens Frente" << QColor(0, 0, 128);
        QTest::newRow("financeiro tavarix")
            << int(DetalhePdvModel::FINANC_GESTAO) << "Financeiro Tavarix" << QColor(0, 128, 128);
        QTest::newRow("financeiro frente")
            << int(DetalhePdvModel::FINANC_FRENTE) << "Financeiro Frente" << QColor(0, 128, 128);
        QTest::newRow("reprocessar") << int(DetalhePdvModel::REPROCESSA) << "Reprocessar Cupom?" << QColor(128, 0, 0);
        QTest::newRow("deleta") << int(DetalhePdvModel::DELETA_FINANCEIRO) << "Deleta Financeiro?" << QColor(128, 0, 0);
    }
    void colunas() {
        QFETCH(int, coluna);
        QFETCH(QString, titulo);
        QFETCH(QColor, cor);
        abre(true);
        DetalhePdvModel* m = m_tela->model();
        QCOMPARE(m->headerData(coluna, Qt::Horizontal).toString(), titulo);
        QCOMPARE(m->headerData(coluna, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(), cor);
        // Relies on the order of the enum: the columns up to FINANC_FRENTE hold values, and those
        // after it are the two marks.
        if (coluna <= DetalhePdvModel::FINANC_FRENTE) {
            QVERIFY(m_tela->dbDados->columnWidth(coluna) >= 120);
            QVERIFY(!m->index(0, coluna).data().toString().isEmpty());
        } else {
            QCOMPARE(m->index(0, coluna).data().toString(), QString()); // a check box, no text
            // A newly opened window starts with nothing marked.
            QCOMPARE(m->index(0, coluna).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        }
    }

    // All coupons and the ERP-only one, the damaged and the ERP-only highlighted; the marks appear with
    // the filter and go with it.
    void filtroDeDiferencas() {
        abre(false);
        DetalhePdvModel* m = m_tela->model();
        QCOMPARE(m->rowCount(), CUPONS + 1);
        QVERIFY(marcacaoOculta());
        for (int r = 0; r < m->rowCount(); ++r) {
            const QVariant fundo = m->index(r, DetalhePdvModel::ITENS_GESTAO).data(Qt::BackgroundRole);
            if (m->linha(r).CUPOM == CUPOM_DANIFICADO || m->linha(r).CUPOM == CUPOM_SO_ERP)
                QCOMPARE(fundo.value<QBrush>().color(), QColor(Qt::yellow));
            else
                QVERIFY(!fundo.isValid());
        }
        // Selected, the damaged coupon stays yellow; the selection is the frame around it.
        const int danificado = linhaDoCupom(CUPOM_DANIFICADO);
        m_tela->dbDados->selectRow(danificado);
        QCoreApplication::processEvents();
        const QModelIndex celula = m->index(danificado, DetalhePdvModel::ITENS_GESTAO);
        QCOMPARE(corDoFundo(m_tela->dbDados, celula), QColor(Qt::yellow));
        QVERIFY(corDaBorda(m_tela->dbDados, celula) != QColor(Qt::yellow));
        m_tela->ckbDiferenca->click();
        QCOMPARE(m->rowCount(), 2);
        QVERIFY(marcacaoVisivel());
        m_tela->ckbDiferenca->click();
        QCOMPARE(m->rowCount(), CUPONS + 1);
        QVERIFY(marcacaoOculta());
    }

    // The two buttons captioned "Marcar Todos" stand each over the column it marks, also after a resize.
    void botoesSobreAsColunas() {
        abre(true);
        // Positions on the screen mean little until the window has been laid out and shown, so the
        // test waits for that.
        QVERIFY(QTest::qWaitForWindowExposed(m_tela));
        // The first width is the one abre sets; the second makes the columns move or grow, and the
        // buttons must go with them.
        for (int largura : {1040, 1300}) {
            m_tela->resize(largura, 520);
            QCoreApplication::processEvents();
            const QHeaderView* cabecalho = m_tela->dbDados->horizontalHeader();
            for (const auto& [botao, coluna] :
                 {std::pair{m_tela->spbtnMtodos, int(DetalhePdvModel::REPROCESSA)},
                  std::pair{m_tela->spbtnDeletaFinanc, int(DetalhePdvModel::DELETA_FINANCEIRO)}}) {
                QVERIFY(botao->isVisible());
                // The button and the header section have different parents, so both are converted
                // to screen coordinates before being compared.
                const int inicio = cabecalho->mapToGlobal(QPoint(cabecalho->sectionViewportPosition(coluna), 0)).x();
                const int fim = inicio + cabecalho->sectionSize(coluna);
                const int centro = botao->mapToGlobal(botao->rect().center()).x();
                // The range includes its start but not its end. With a column starting at 800 and
                // 120 wide, a centre at 919 passes, while 920 already belongs to the next column.
                QVERIFY2(centro >= inicio && centro < fim, qPrintable(QStringLiteral("%1: centro %2, coluna %3..%4")
                                                                          .arg(botao->objectName())
                                                                          .arg(centro)
                                                                          .arg(inicio)
                                                                          .arg(fim)));
                // Right above the grid's title row.
                QVERIFY(botao->mapToGlobal(QPoint(0, botao->height())).y() <= cabecalho->mapToGlobal(QPoint(0, 0)).y());
            }
        }
    }

    // Clicks and the space bar on the mark columns; "D" marks the deletion, which implies the re-post.
    void marcacao_data() {
        // Each letter is one action on the first row: R and D click the two mark columns, r and d
        // press the space bar there, and V clicks a value.
        QTest::addColumn<QString>("acoes");
        QTest::addColumn<bool>("reprocessa");
        QTest::addColumn<bool>("deleta");
        QTest::newRow("clique reprocessar") << "R" << true << false;
        QTest::newRow("dois cliques reprocessar") << "RR" << false << false;
        QTest::newRow("clique deleta") << "D" << true << true;
        // The first D sets both marks; the second removes the deletion and leaves the re-post it
        // brought along.
        QTest::newRow("deleta e limpa") << "DD" << true << false;
        // The two marks can part again: after D sets both, R clears the re-post and the deletion
        // stays.
        QTest::newRow("deleta e desmarca reprocessar") << "DR" << false << true;
        QTest::newRow("espaço reprocessar") << "r" << true << false;
        QTest::newRow("espaço deleta") << "d" << true << true;
        QTest::newRow("clique em valor") << "V" << false << false;
    }
    void marcacao() {
        QFETCH(QString, acoes);
        QFETCH(bool, reprocessa);
        QFETCH(bool, deleta);
        abre(true);
        // Actions run in the order written and build on each other, so "DR" and "RD" are different
        // cases. Row 0 is the damaged coupon, the one row the filter leaves.
        for (const QChar a : acoes) {
            switch (a.toLatin1()) {
            case 'R':
                clica(0, DetalhePdvModel::REPROCESSA);
                break;
            case 'D':
                clica(0, DetalhePdvModel::DELETA_FINANCEIRO);
                break;
            case 'r':
                espaco(0, DetalhePdvModel::REPROCESSA);
                break;
            case 'd':
                espaco(0, DetalhePdvModel::DELETA_FINANCEIRO);
                break;
            // The V case: a click on a value column must change neither mark.
            default:
                clica(0, DetalhePdvModel::ITENS_FRENTE);
            }
        }
        QCOMPARE(m_tela->model()->linha(0).REPROCESSA, reprocessa);
        QCOMPARE(m_tela->model()->linha(0).DELETA_FINANCEIRO, deleta);
        // The check box drawn in the grid must agree with the field in the row.
        QCOMPARE(m_tela->model()->index(0, DetalhePdvModel::REPROCESSA).data(Qt::CheckStateRole).toInt(),
                 int(reprocessa ? Qt::Checked : Qt::Unchecked));
    }

    // With the filter on, "Marcar Todos" marks only the rows shown; both buttons flip their captions.
    void marcarTodos() {
        abre(false);
        m_tela->ckbDiferenca->click();
        m_tela->spbtnMtodos->click();
        QCOMPARE(m_tela->spbtnMtodos->text(), QStringLiteral("Desmarcar Todos"));
        m_tela->ckbDiferenca->click(); // all rows again
        for (const LinhaDetalhe& l : m_tela->model()->todas())
            QCOMPARE(l.REPROCESSA, l.CUPOM == CUPOM_DANIFICADO);

        m_tela->spbtnDeletaFinanc->click(); // marks every row of the current view but the ERP-only one
        QCOMPARE(m_tela->spbtnMtodos->text(), QStringLiteral("Desmarcar Todos"));
        QCOMPARE(m_tela->spbtnDeletaFinanc->text(), QStringLiteral("Desmarcar Todos"));
        for (const LinhaDetalhe& l : m_tela->model()->todas())
            QVERIFY(l.erpOnly ? !l.REPROCESSA && !l.DELETA_FINANCEIRO : l.REPROCESSA && l.DELETA_FINANCEIRO);
        m_tela->spbtnDeletaFinanc->click(); // the deletion goes, the re-post stays
        QCOMPARE(m_tela->spbtnDeletaFinanc->text(), QStringLiteral("Marcar Todos"));
        QCOMPARE(m_tela->spbtnMtodos->text(), QStringLiteral("Desmarcar Todos"));
        for (const LinhaDetalhe& l : m_tela->model()->todas())
            QVERIFY(l.REPROCESSA == !l.erpOnly && !l.DELETA_FINANCEIRO);
        m_tela->spbtnMtodos->click();
        for (const LinhaDetalhe& l : m_tela->model()->todas())
            QVERIFY(!l.REPROCESSA && !l.DELETA_FINANCEIRO);
        QCOMPARE(m_tela->spbtnMtodos->text(), QStringLiteral("Marcar Todos"));
        QCOMPARE(m_tela->dbDados->currentIndex().row(), 0);

        // Turning the filter on again clears the marks of the rows shown when "Desmarcar Todos" is showing.
        m_tela->spbtnMtodos->click();
        m_tela->ckbDiferenca->click();
        QCOMPARE(m_tela->spbtnMtodos->text(), QStringLiteral("Marcar Todos"));
        QCOMPARE(m_tela->model()->rowCount(), 2);
        QVERIFY(!m_tela->model()->linha(0).REPROCESSA);
    }

    // Up to 10 marked coupons are scheduled after the confirmation; 11 are refused; "No" writes nothing.
    void limiteEConfirmacao_data() {
        QTest::addColumn<int>("marcados");
        QTest::addColumn<int>("resposta");
        QTest::addColumn<int>("gravados");
        QTest::addColumn<QStringList>("mensagens");
        const QString confirma = QStringLiteral("Deseja mesmo reprocessar os cupons selecionados");
        const QString agendados = QStringLiteral(
            "%1 cupom(ns) agendado(s), 0 atualizado(s), 0 já agendado(s).\rCupons agendados para reprocessar, coloque "
            "o Varno On para processar os cupons.");
        QTest::newRow("um") << 1 << int(TMensagemSistema::IdYes) << 1 << QStringList{confirma, agendados.arg(1)};
        QTest::newRow("dez") << 10 << int(TMensagemSistema::IdYes) << 10 << QStringList{confirma, agendados.arg(10)};
        QTest::newRow("onze") << 11 << int(TMensagemSistema::IdYes) << 0
                              << QStringList{
                                     QStringLiteral("Somente 10 registros podem sem reprocessados por vez.\r"
                                                    "Caso necessite, utilizar a opção total por ECF do VARNO.")};
        QTest::newRow("não confirmado") << 3 << int(TMensagemSistema::IdNo) << 0 << QStringList{confirma};
        QTest::newRow("nenhum marcado") << 0 << int(TMensagemSistema::IdYes) << 0
                                        << QStringList{confirma, agendados.arg(0)};
    }
    void limiteEConfirmacao() {
        QFETCH(int, marcados);
        QFETCH(int, resposta);
        QFETCH(int, gravados);
        QFETCH(QStringList, mensagens);
        limpaAgendamentos();
        abre(false);
        m_resposta = resposta;
        // Without the filter the mark columns are hidden: the marks are set on the rows themselves.
        for (int r = 0; r < marcados; ++r)
            m_tela->model()->linha(r).REPROCESSA = true;
        m_tela->spbtnReprocessarClick();
        QStringList textos;
        for (const Caixa& c : m_caixas) {
            textos << c.texto;
            QCOMPARE(c.titulo, QStringLiteral("Detalhe por PDV"));
        }
        QCOMPARE(textos, mensagens);
        QCOMPARE(agendamentos(), gravados);
        QList<int> esperados;
        for (int n = 1; n <= gravados; ++n)
            esperados << n;
        QCOMPARE(cuponsAgendados(), esperados);
    }

    // A coupon with a pending schedule shows it; scheduling it again with the same kind keeps the entry,
    // with another kind changes it, and the message says which.
    void agendamentoPendente() {
        limpaAgendamentos();
        abre(true);
        clica(0, DetalhePdvModel::DELETA_FINANCEIRO);
        m_tela->spbtnReprocessarClick();
        QCOMPARE(agendamentos(), 1);
        QVERIFY(m_tela->existeAgendamentoCupom(DIA.startOfDay(), LOJA_ERP, PDV, CUPOM_DANIFICADO));
        const QString fim = QStringLiteral(".\rCupons agendados para reprocessar, coloque o Varno On para processar os "
                                           "cupons.");
        QCOMPARE(m_tela->model()->index(0, DetalhePdvModel::SITUACAO).data().toString(),
                 QStringLiteral("Agendado (deleta financeiro), pendente"));
        m_caixas.clear();
        m_tela->spbtnReprocessarClick();
        QCOMPARE(agendamentos(), 1);
        QCOMPARE(m_caixas.size(), 2);
        QCOMPARE(m_caixas.last().texto,
                 QStringLiteral("0 cupom(ns) agendado(s), 0 atualizado(s), 1 já agendado(s)") + fim);

        // "Deleta Financeiro?" taken off: the pending entry becomes a plain re-post.
        clica(0, DetalhePdvModel::DELETA_FINANCEIRO);
        QVERIFY(m_tela->model()->linha(0).REPROCESSA && !m_tela->model()->linha(0).DELETA_FINANCEIRO);
        m_caixas.clear();
        m_tela->spbtnReprocessarClick();
        QCOMPARE(m_caixas.last().texto,
                 QStringLiteral("0 cupom(ns) agendado(s), 1 atualizado(s), 0 já agendado(s)") + fim);
        QCOMPARE(agendamentos(), 1);
        QSqlQuery q(m_sessao->gestao.ConexaoGestao());
        QVERIFY(q.exec(QStringLiteral("SELECT TIPO_REPROC FROM TAB_FRENTE_REPROC")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(m_tela->model()->index(0, DetalhePdvModel::SITUACAO).data().toString(),
                 QStringLiteral("Agendado, pendente"));

        // A new search shows what is pending.
        QVERIFY(m_tela->spbtnPesquisarClick());
        QCOMPARE(m_tela->model()->linha(0).pendingKind, 0);
    }

    // A store that is not a number: the search says why and lists nothing; the window stays usable.
    void erroNaPesquisa() {
        abre(false, QStringLiteral("abc"));
        QCOMPARE(m_tela->model()->rowCount(), 0);
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.at(0).titulo, QStringLiteral("Detalhe por PDV"));
        QVERIFY2(m_caixas.at(0).texto.startsWith(QStringLiteral("Erro:'abc'")), qPrintable(m_caixas.at(0).texto));
        m_tela->edtLoja->setText(QString::number(LOJA_ERP));
        QVERIFY(m_tela->spbtnPesquisarClick());
        QCOMPARE(m_tela->model()->rowCount(), CUPONS + 1);
    }

    // The payment form chosen on the screen counts from the next search.
    void modoFinanceiro() {
        abre(false);
        m_tela->chkModoTotFinanceiro->setChecked(false);
        // Changing the check box alone leaves the listed values as they were; row 0 is coupon 1.
        QCOMPARE(m_tela->model()->linha(0).FINANC_GESTAO, totalCupom(1));
        QVERIFY(m_tela->spbtnPesquisarClick());
        // After the new search the same row has no financial total, which shows that the other
        // payment form was used.
        QCOMPARE(m_tela->model()->linha(0).FINANC_GESTAO, 0.0);
        // Also checks that the statement used is the one built for the unchecked form, not just
        // that the figure changed.
        QCOMPARE(m_tela->detalhe().textoFinanceiroGestao(),
                 DetalhePdv::qrTotFinancCooGestao(false).join(QLatin1Char('\n')));
    }

    // Sorted by a title, the grid's rows still mark their own coupons: a click on the first row shown
    // marks the coupon shown there.
    void marcaNaGradeOrdenada() {
        abre(false);
        QHeaderView* titulos = m_tela->dbDados->horizontalHeader();
        QVERIFY(titulos->isSortIndicatorShown());
        m_tela->dbDados->sortByColumn(DetalhePdvModel::CUPOM, Qt::DescendingOrder);
        // The highest number, 99, exists only in the ERP (the model's last row, not to be marked); the
        // next one is the point of sale's last coupon, the model's row before it.
        QCOMPARE(m_tela->dbDados->model()->index(0, DetalhePdvModel::CUPOM).data().toInt(), 99);
        const int primeiro = m_tela->dbDados->model()->index(1, DetalhePdvModel::CUPOM).data().toInt();
        QCOMPARE(primeiro, m_tela->model()->linha(m_tela->model()->rowCount() - 2).CUPOM);
        // The mark column as the difference filter shows it, over every coupon.
        m_tela->dbDados->setColumnHidden(DetalhePdvModel::REPROCESSA, false);
        clica(1, DetalhePdvModel::REPROCESSA);
        QStringList marcados;
        for (const LinhaDetalhe& l : m_tela->model()->todas())
            if (l.REPROCESSA)
                marcados << QString::number(l.CUPOM);
        QCOMPARE(marcados, QStringList{QString::number(primeiro)});
        QCOMPARE(m_tela->dbDados->model()->index(1, DetalhePdvModel::REPROCESSA).data(Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
    }

    // Enter in the parameters searches; a PDV without coupons says so in the grid instead of an empty area.
    void pdvSemCupons() {
        abre(false);
        auto* aviso = m_tela->dbDados->findChild<QLabel*>(QStringLiteral("lblGradeVazia"));
        QVERIFY(!aviso || aviso->isHidden());
        QSignalSpy pesquisas(m_tela->model(), &QAbstractItemModel::modelReset);
        m_tela->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_tela));
        m_tela->edtPDV->setFocus();
        m_tela->edtPDV->setText(QString::number(PDV + 50));
        QTest::keyClick(m_tela->edtPDV, Qt::Key_Return);
        QCOMPARE(pesquisas.count(), 1);
        QCOMPARE(m_tela->model()->rowCount(), 0);
        aviso = m_tela->dbDados->findChild<QLabel*>(QStringLiteral("lblGradeVazia"));
        QVERIFY(aviso);
        QVERIFY(aviso->isVisible());
        QCOMPARE(aviso->text(), QStringLiteral("Nenhum registro"));
        m_tela->edtPDV->setText(QString::number(PDV));
        QTest::keyClick(m_tela->edtPDV, Qt::Key_F5);
        QCOMPARE(pesquisas.count(), 2);
        QCOMPARE(m_tela->model()->rowCount(), CUPONS + 1); // with the coupon only the ERP has
        QVERIFY(aviso->isHidden());
        QVERIFY2(m_caixas.isEmpty(), qPrintable(textoCaixas()));
    }
};

// The tests show real widgets and send them clicks and keys, so this main creates a full GUI
// application.
QTEST_MAIN(TestFrmDetalhePDV)
#include "TestFrmDetalhePDV.moc"
