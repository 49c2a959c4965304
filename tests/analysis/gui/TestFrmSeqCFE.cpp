// "Sequencial CF-e" on real databases (MariaDB point of sale, Firebird ERP): one store at a time, the
// emitters, the documents with their divergences, filters, sorting, marks with the cancellation pair,
// scheduling with its limit of 10, and the report exported to PDF and read back with pdftotext.
//
// With VARNO_SCREENSHOTS_DIR set, it also writes the screen's and a report page's pictures into that folder.

#include "CorNaGrade.h"
#include "TestSeqCFeFixture.h"

#include "compare/LojasAnalise.h"
#include "screens/CampoData.h"
#include "screens/QuentaraApplication.h"
#include "screens/RelatorioCFe.h"
#include "screens/TfrmPrincipal.h"
#include "screens/TfrmSeqCFE.h"
#include "ui/TMensagemSistema.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using namespace FixtureCFe;

// Runs the screen, its preview and its report as an operator would, and checks the model, the
// message boxes, the ERP table and the printed pages. One set of databases, one session and one
// store list are prepared at the start and shared by the tests, so a test that changes the session
// or writes to the ERP has to put it back. Tests of the list build their own screen through
// documentos() or tela() and then call its handlers directly or send it clicks and keys. Message
// boxes go to a handler that records them in m_caixas and answers with m_resposta. The report
// tests mostly skip the databases and feed RelatorioCFe with rows made in memory.
class TestFrmSeqCFE : public QObject {
    Q_OBJECT

private:
    // Holds the session's folder and the PDFs and page images the tests write; it is removed with
    // its content on destruction. Declared first, it is destroyed after the session and the store
    // list.
    QTemporaryDir m_dir;
    // The boxes shown since the last clear, in order, as "title: text". Tests compare the whole
    // list, so an unexpected extra box fails them too.
    QStringList m_caixas;
    // The answer given to Yes/No questions; a test sets it before the action that asks. Boxes with
    // other buttons get their default one.
    int m_resposta = TMensagemSistema::IdYes;
    std::unique_ptr<AnaliseSessao> m_sessao;
    // Built on *m_sessao, so it stays declared after it: members are destroyed in reverse order
    // and the list goes before the session it refers to.
    std::unique_ptr<LojasAnalise> m_lojas;

    // Builds the screen with store 10 checked and the period set, without searching. It is not
    // shown, which is why tests on it ask for isHidden() and not isVisible().
    std::unique_ptr<TfrmSeqCFE> tela(const QDate& inicio, const QDate& fim) {
        auto t = std::make_unique<TfrmSeqCFE>(*m_sessao, *m_lojas);
        // The store is found by its text, so the tests do not depend on its position in the list.
        for (int i = 0; i < t->ClbLojas->count(); ++i)
            if (t->ClbLojas->item(i)->text() == QLatin1String("10"))
                t->ClbLojas->item(i)->setCheckState(Qt::Checked);
        t->CPInicio->setDate(inicio);
        t->CPFim->setDate(fim);
        return t;
    }

    // Searches the store and lists the documents of SAT 1.
    std::unique_ptr<TfrmSeqCFE> documentos(const QDate& inicio, const QDate& fim) {
        auto t = tela(inicio, fim);
        // A refused search gives back the screen without documents; the failure then shows in the
        // caller's first comparison of rows or boxes.
        if (!t->spbtnPesquisarClick())
            return t;
        const auto achados = t->lklstboxEquipSAT->findItems(kSat1, Qt::MatchExactly);
        if (!achados.isEmpty()) {
            // The double click handler works on the current item, so the emitter has to be made
            // current first; without one it answers with a message box.
            t->lklstboxEquipSAT->setCurrentItem(achados.first());
            t->lklstboxEquipSATDblClick();
        }
        return t;
    }

    // The preview dialog's own action, by its text in the language loaded.
    static QAction* acaoDoPreview(QPrintPreviewDialog& preview, const char* texto) {
        // Looks the text up in the context Qt uses for the dialog's own strings. With no
        // translation loaded it returns the English text, so the search works either way.
        const QString traduzido = QCoreApplication::translate("QPrintPreviewDialog", texto);
        for (QAction* acao : preview.findChild<QToolBar*>()->actions())
            if (acao->text() == traduzido)
                return acao;
        return nullptr;
    }

    // The dialog's page box: its line edit that holds a page number.
    static QString caixaDaPagina(QPrintPreviewDialog& preview) {
        // Found by elimination: the search box is known by its object name and the zoom box by its
        // closing percent sign, so "100%" is passed over and "2" is returned. With no match the
        // result is empty.
        for (const QLineEdit* e : preview.findChildren<QLineEdit*>())
            if (e->objectName() != QLatin1String("edtLocalizar") && !e->text().endsWith(QLatin1Char('%')))
                return e->text();
        return {};
    }

    // Yellow pixels of a PDF's pages, rendered by pdftoppm; -1 when it cannot be rendered.
    int amarelosNoPdf(const QString& arquivo) {
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        const QString prefixo = arquivo + QStringLiteral("-pagina");
        QProcess p;
        // Writes a PNG for each page, named after the prefix. At 40 dots per inch an A4 sheet on
        // its side is only about 468 by 331 pixels, which keeps the pixel loop below short.
        p.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), arquivo, prefixo});
        // Failure must differ from "no yellow": marcaNaoVaiAoPapel() expects exactly 0, and a 0
        // given here would let it pass without any page having been looked at.
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return -1;
        int n = 0;
        // Matched by prefix because the page number in the name may be padded with zeros. The
        // prefix contains the PDF's own name, so pages of another PDF in the same folder are not
        // counted.
        const QFileInfoList paginas = QDir(QFileInfo(arquivo).absolutePath())
                                          .entryInfoList({QFileInfo(prefixo).fileName() + QStringLiteral("*")});
        for (const QFileInfo& f : paginas) {
            const QImage imagem(f.filePath());
            for (int y = 0; y < imagem.height(); ++y)
                for (int x = 0; x < imagem.width(); ++x) {
                    const QColor c = imagem.pixelColor(x, y);
                    // Some tolerance is left for edges blended while rendering. Pure yellow (255,
                    // 255, 0) counts; white (255, 255, 255) is kept out by its blue.
                    n += c.red() > 230 && c.green() > 230 && c.blue() < 60 ? 1 : 0;
                }
        }
        // A run that ended well but left no page image is also a failure, not a count of zero.
        return paginas.isEmpty() ? -1 : n;
    }

    static QList<RegistroCFe> registrosComCancelamentos() {
        QList<RegistroCFe> registros(25); // pages: 9, 10, 6 rows
        // With nine rows on the first page and ten on the next, index 12 falls on the second page
        // and 22 on the third. The first page has no "Cancelamento", which the search and mark
        // tests rely on.
        for (int i = 0; i < registros.size(); ++i) {
            registros[i].NUM_CUPOM_FISCAL = 900 + i;
            registros[i].CHAVE_FRENTE = chave(kSat1, 6000 + i);
            registros[i].TIPO_REGISTRO_FRENTE =
                i == 12 || i == 22 ? QStringLiteral("Cancelamento") : QStringLiteral("Venda");
        }
        return registros;
    }

    // The column's display texts in the model's present row order, so filters and sorting show in
    // the result.
    static QStringList coluna(const TfrmSeqCFE& t, int c) {
        QStringList saida;
        for (int r = 0; r < t.model()->rowCount(); ++r)
            saida << t.model()->index(r, c).data().toString();
        return saida;
    }

    // The first row with that number, or -1 when it is not listed. The row holds until the next
    // filter or sort, so callers look it up again after those. For 5006, which is listed twice on
    // D1, it is the first of the two.
    static int linhaDoNumero(const TfrmSeqCFE& t, const QString& numero) {
        return int(coluna(t, SeqCFeModel::NUM_CFE_FRENTE).indexOf(numero));
    }

    // Collected from todas() and not through the row indexes that coluna() uses. Sorting makes the
    // comparison independent of the grid's order, and repeated numbers are kept: with everything
    // marked on D1, 5006 appears twice.
    static QStringList marcados(const TfrmSeqCFE& t) {
        QStringList saida;
        for (const RegistroCFe& r : t.model()->todas())
            if (r.FLG_REPROCESSA)
                saida << r.NUM_CFE_FRENTE;
        saida.sort();
        return saida;
    }

    // Asks the ERP table itself, over the connection named f_erp, so the result does not rest on
    // what the screen reports. It counts what is still pending for store 10; -1 for a failed query
    // cannot be mistaken for the 0 that reprocessar() expects.
    int agendados() {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("f_erp")));
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM TAB_FRENTE_REPROC WHERE FLG_CONCLUIDO = 'N' AND "
                                   "TIPO_REPROC = 0 AND COD_LOJA = 10")) ||
            !q.next())
            return -1;
        return q.value(0).toInt();
    }

private slots:
    // Runs once before the tests; if a check fails here, Qt Test runs none of them. The order
    // matters: the databases are created, then loaded, then the session connects to them, and the
    // store list opens on that session.
    void initTestCase() {
        // Set before any widget exists, so that what is built later starts from Brazilian
        // Portuguese as its default locale.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QuentaraApplication::aplicaEstilo(*qApp);
        QString erro;
        const QString posDb = TestSupport::freshPosDatabase(&erro);
        QVERIFY2(!posDb.isEmpty(), qPrintable(erro));
        const QString erpFile = TestSupport::freshErpDatabase(&erro);
        QVERIFY2(!erpFile.isEmpty(), qPrintable(erro));
        // These helpers return an error text, empty on success. Comparing with an empty string
        // puts the error itself in the test's output.
        QCOMPARE(carrega(posDb, erpFile), QString());
        m_sessao = std::make_unique<AnaliseSessao>(QStringLiteral("frmseqcfe"));
        QCOMPARE(conecta(*m_sessao, m_dir.filePath(QStringLiteral("korva")), posDb, erpFile), QString());
        m_lojas = std::make_unique<LojasAnalise>(*m_sessao);
        QCOMPARE(m_lojas->abre(), QString());
    }

    // Runs before each test, so neither boxes nor a changed answer pass from one test to the next.
    void init() {
        m_caixas.clear();
        m_resposta = TMensagemSistema::IdYes;
        TMensagemSistema::setHandler([this](const QString& titulo, const QString& texto, int flags) {
            m_caixas.append(titulo + QStringLiteral(": ") + texto);
            // The mask isolates the button bits, so other flags on the same box do not hide that
            // it is a Yes/No question.
            return (flags & TMensagemSistema::ButtonsMask) == TMensagemSistema::YesNo
                       ? m_resposta
                       : TMensagemSistema::defaultButton(flags);
        });
    }
    // The handler captures this test object, so it is taken out again after each test.
    void cleanup() { TMensagemSistema::setHandler({}); }

    // Checking one store disables the other, and unchecking it enables that one again.
    void umaLojaPorVez() {
        TfrmSeqCFE t(*m_sessao, *m_lojas);
        QCOMPARE(t.windowTitle(), QStringLiteral("Validação de Sequencial CFE"));
        QCOMPARE(t.ClbLojas->count(), 2);
        t.ClbLojas->item(0)->setCheckState(Qt::Checked);
        QVERIFY(!(t.ClbLojas->item(1)->flags() & Qt::ItemIsEnabled));
        // setCheckState() in code works on a disabled item too, so the flag alone would not stop
        // this. The screen has to take the mark back, which the next comparison checks.
        t.ClbLojas->item(1)->setCheckState(Qt::Checked);
        QCOMPARE(t.ClbLojas->item(1)->checkState(), Qt::Unchecked);
        t.ClbLojas->item(0)->setCheckState(Qt::Unchecked);
        QVERIFY(t.ClbLojas->item(1)->flags() & Qt::ItemIsEnabled);
        // Nothing to work on yet: the result controls wait for rows.
        QVERIFY(!t.spbtnMtodos->isEnabled());
        QVERIFY(!t.btnImprimirResultados->isEnabled());
        QVERIFY(!t.ckbDiferenca->isEnabled());
        QVERIFY(t.lblQtdEncontrado->isHidden());
        QCOMPARE(t.cmbFiltroPesq->count(), 11);
        QCOMPARE(t.cmbFiltroPesq->currentText(), QStringLiteral("Loja"));
    }

    // A successful search comes first, so that there is an emitter list to lose: the refusal must
    // leave the two emitters in place.
    void sotisRecusado() {
        auto t = tela(D1, D2);
        QVERIFY(t->spbtnPesquisarClick());
        const QStringList antes = {t->lklstboxEquipSAT->item(0)->text(), t->lklstboxEquipSAT->item(1)->text()};
        m_caixas.clear();
        // Changes the session that all the tests share, for the length of one search.
        m_sessao->BDFrente = 1;
        QVERIFY(!t->spbtnPesquisarClick());
        // Put back ahead of the comparisons below, since a failing one leaves the method at once
        // and later tests would meet the changed session.
        m_sessao->BDFrente = 0;
        QCOMPARE(m_caixas, QStringList{"Sequencial CF-e: Relatório não disponível para o frente de caixa Sotis"});
        QCOMPARE(t->lklstboxEquipSAT->count(), 2);
        QCOMPARE(t->lklstboxEquipSAT->item(0)->text(), antes.first());
    }

    // The search fills only the emitter list; the documents stay closed until an emitter is double
    // clicked.
    void emissoresENenhumSelecionado() {
        auto t = tela(D1, D2);
        QVERIFY(t->spbtnPesquisarClick());
        QCOMPARE(t->lklstboxEquipSAT->count(), 2);
        QCOMPARE(t->lklstboxEquipSAT->item(0)->text(), kSat1);
        QCOMPARE(t->lklstboxEquipSAT->item(1)->text(), kSat2);
        QVERIFY(!t->model()->aberto());
        // No item is current yet, so this takes the path that ends in a message box.
        t->lklstboxEquipSATDblClick();
        QCOMPARE(m_caixas, QStringList{"Sequencial CFe: Nenhum numéro de série selecionado"});
        // An emitter without documents in the ERP period still lists the point of sale's.
        t->lklstboxEquipSAT->setCurrentRow(1);
        t->lklstboxEquipSATDblClick();
        QCOMPARE(coluna(*t, SeqCFeModel::NUM_CFE_FRENTE), QStringList{"7001"});
        QCOMPARE(t->lblQtdEncontrado->text(), QStringLiteral("Registros encontrados: 1"));
    }

    void documentosEFiltros() {
        auto t = documentos(D1, D1);
        QCOMPARE(m_caixas, QStringList());
        // The numbers 5001 to 5006, with 5006 on two rows.
        QCOMPARE(t->model()->rowCount(), 7);
        QCOMPARE(t->lblQtdEncontrado->text(), QStringLiteral("Registros encontrados: 7"));
        QVERIFY(!t->lblQtdEncontrado->isHidden());
        QVERIFY(t->spbtnReprocessar->isEnabled());
        QVERIFY(t->btnImprimirResultados->isEnabled());
        // The number missing in the ERP: empty ERP key and type, drawn yellow.
        const int ausente = linhaDoNumero(*t, QStringLiteral("5002"));
        QVERIFY(ausente >= 0);
        QCOMPARE(t->model()->index(ausente, SeqCFeModel::CHAVE_TAVARIX).data().toString(), QString());
        QCOMPARE(t->model()->index(ausente, SeqCFeModel::TIPO_REGISTRO_TAVARIX).data().toString(), QString());
        QCOMPARE(t->model()->index(ausente, SeqCFeModel::COD_LOJA).data(Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(Qt::yellow));
        // A matching document has no background value at all, not a white one, so the grid's
        // normal colours apply.
        const int conferido = linhaDoNumero(*t, QStringLiteral("5001"));
        QVERIFY(!t->model()->index(conferido, SeqCFeModel::COD_LOJA).data(Qt::BackgroundRole).isValid());

        // click() is used and not setChecked(), so the box also sends its clicked signal as it
        // does for the operator.
        t->ckbDiferenca->click();
        QStringList divergentes = coluna(*t, SeqCFeModel::NUM_CFE_FRENTE);
        // Sorted here because this check is about which rows remain, not their order.
        divergentes.sort();
        QCOMPARE(divergentes, (QStringList{"5002", "5003"}));
        QCOMPARE(t->lblQtdEncontrado->text(), QStringLiteral("Registros encontrados: 2"));
        // With the filter on, the rows shown are all divergences: no highlight.
        QVERIFY(!t->model()->index(0, SeqCFeModel::COD_LOJA).data(Qt::BackgroundRole).isValid());

        // Both filters together.
        t->cmbFiltroPesq->setCurrentIndex(t->cmbFiltroPesq->findText(QStringLiteral("CF-e")));
        // setCurrentIndex() does not send the activated signal a choice by the operator would, so
        // the handler is called by hand after it.
        t->cmbFiltroPesqClick();
        t->edtFiltroPesq->setText(QStringLiteral("5003"));
        QCOMPARE(coluna(*t, SeqCFeModel::NUM_CFE_FRENTE), QStringList{"5003"});
        t->ckbDiferenca->click();
        // Part of a number is enough to match: "500" is in all seven, while a full number such as
        // 5003 leaves one row.
        t->edtFiltroPesq->setText(QStringLiteral("500"));
        QCOMPARE(t->model()->rowCount(), 7);
        // The text is sought in the chosen column alone: the number column has no "cancel", though
        // the type column tried below has two.
        t->edtFiltroPesq->setText(QStringLiteral("cancel"));
        QCOMPARE(t->model()->rowCount(), 0);
        QCOMPARE(t->lblQtdEncontrado->text(), QStringLiteral("Registros encontrados: 0"));
        // A text filter of another column: case does not matter.
        t->cmbFiltroPesq->setCurrentIndex(t->cmbFiltroPesq->findText(QStringLiteral("Tipo Registro Frente")));
        t->cmbFiltroPesqClick();
        // Choosing a column empties the text, so what was typed for one column does not go on
        // filtering another.
        QVERIFY(t->edtFiltroPesq->text().isEmpty());
        t->edtFiltroPesq->setText(QStringLiteral("cancel"));
        QCOMPARE(t->model()->rowCount(), 2);
    }

    // Listing an emitter again unchecks the divergence box: every row is back and the divergences are
    // yellow again, also the selected first row.
    void relistarDestaca() {
        // Starts with the divergence filter on, the state in which rows carry no highlight, so
        // that listing again has something to undo.
        auto t = documentos(D1, D1);
        t->resize(1300, 500);
        t->ckbDiferenca->click();
        QCOMPARE(t->model()->rowCount(), 2);
        t->lklstboxEquipSATDblClick();
        QVERIFY(!t->ckbDiferenca->isChecked());
        QCOMPARE(t->model()->rowCount(), 7);
        const int ausente = linhaDoNumero(*t, QStringLiteral("5002"));
        QCOMPARE(t->model()->index(ausente, SeqCFeModel::COD_LOJA).data(Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(Qt::yellow));
        // A selected cell would normally get the selection's own colour over the model's. The
        // grid's cell is therefore asked for both: yellow inside, with a border that differs from
        // it so the selection can still be seen.
        t->dbgDados->selectRow(ausente);
        QCoreApplication::processEvents();
        const QModelIndex celula = t->model()->index(ausente, SeqCFeModel::COD_LOJA);
        QCOMPARE(corDoFundo(t->dbgDados, celula), QColor(Qt::yellow));
        QVERIFY(corDaBorda(t->dbgDados, celula) != QColor(Qt::yellow));
    }

    // In the main window of a 1366x768 screen every column shows without scrolling sideways and none of the
    // divergence columns is cut; a key shortened on screen is whole in its tooltip and in a copy.
    void cabeEm1366() {
        AnaliseSessao& sessao = *m_sessao;
        TfrmPrincipal janela(sessao);
        // Leaves 708 pixels of height for the window.
        janela.resize(1366, 768 - 60); // less the title bar and the task bar
        janela.show();
        // Column widths and scroll bars are settled when the window is laid out, so the measures
        // below need it on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        janela.spbtnSeqCFEClick();
        auto* t = janela.pcTelas->currentWidget()->findChild<TfrmSeqCFE*>();
        QVERIFY(t);
        // The main window created this screen, so the store and period are set here and not
        // through tela().
        for (int i = 0; i < t->ClbLojas->count(); ++i)
            if (t->ClbLojas->item(i)->text() == QLatin1String("10"))
                t->ClbLojas->item(i)->setCheckState(Qt::Checked);
        t->CPInicio->setDate(D1);
        t->CPFim->setDate(D2);
        QVERIFY(t->spbtnPesquisarClick());
        t->lklstboxEquipSAT->setCurrentItem(t->lklstboxEquipSAT->findItems(kSat1, Qt::MatchExactly).first());
        t->lklstboxEquipSATDblClick();
        // More than the seven rows of D1, so the grid also holds documents of D2 when it is
        // measured.
        QVERIFY(t->model()->rowCount() > 7);
        QCoreApplication::processEvents();
        QTableView* grade = t->dbgDados;
        QVERIFY(!grade->horizontalScrollBar()->isVisible());
        const int ultima = SeqCFeModel::NUM_CUPOM_CANCELADO;
        // The last column's right edge, its position plus its width, must lie within the viewport;
        // on failure the three numbers are printed.
        QVERIFY2(grade->columnViewportPosition(ultima) + grade->columnWidth(ultima) <= grade->viewport()->width(),
                 qPrintable(QStringLiteral("%1 + %2 > %3")
                                .arg(grade->columnViewportPosition(ultima))
                                .arg(grade->columnWidth(ultima))
                                .arg(grade->viewport()->width())));
        // For these columns the width must reach the size hint of their content. The cast is
        // needed because QTableView makes sizeHintForColumn() protected while QAbstractItemView
        // has it public.
        for (int c : {int(SeqCFeModel::NUM_SERIE_SAT), int(SeqCFeModel::TIPO_REGISTRO_FRENTE),
                      int(SeqCFeModel::TIPO_REGISTRO_TAVARIX), int(SeqCFeModel::NUM_CUPOM_CANCELADO)})
            QVERIFY2(grade->columnWidth(c) >= static_cast<QAbstractItemView*>(grade)->sizeHintForColumn(c),
                     qPrintable(SeqCFeModel::titulo(c)));
        const QModelIndex chaveFrente = t->model()->index(0, SeqCFeModel::CHAVE_FRENTE);
        const QString inteira = t->model()->linha(0).CHAVE_FRENTE;
        QCOMPARE(inteira.size(), 44);
        QCOMPARE(chaveFrente.data(Qt::ToolTipRole).toString(), inteira);
        grade->setFocus();
        grade->setCurrentIndex(chaveFrente);
        // Emptied first, so a text left from before cannot pass for the copied key. The grid needs
        // the focus and the cell must be current for the copy to take it.
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(grade, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), inteira);

        const QString screenshots = qEnvironmentVariable("VARNO_SCREENSHOTS_DIR");
        if (!screenshots.isEmpty()) {
            janela.resize(1366, 768);
            // Marks the cancelled sale, and with it its cancellation 5005, so the picture shows a
            // marked pair.
            t->dbgDadosCellClick(t->model()->index(linhaDoNumero(*t, QStringLiteral("5004")), 0));
            QCoreApplication::processEvents();
            QDir().mkpath(screenshots);
            QVERIFY(janela.grab().save(screenshots + QStringLiteral("/quentara-sequencial-cfe.png")));
        }
    }

    void filtroPorData() {
        auto t = documentos(D1, D2);
        // The seven documents of D1 plus the kVendasSerie ones of D2.
        QCOMPARE(t->model()->rowCount(), 7 + kVendasSerie);
        t->cmbFiltroPesq->setCurrentIndex(t->cmbFiltroPesq->findText(QStringLiteral("Data")));
        t->cmbFiltroPesqClick();
        QVERIFY(!t->edtFiltroPesq->inputMask().isEmpty());
        // The mask puts separators in the box before anything is typed; a date without digits must
        // not filter any row out.
        QCOMPARE(t->model()->rowCount(), 7 + kVendasSerie);
        // Typed key by key so that the mask takes part: the eight digits become 07/04/2026, day
        // first, and the rows of D2 remain.
        QTest::keyClicks(t->edtFiltroPesq, QStringLiteral("07042026"));
        QCOMPARE(t->edtFiltroPesq->text(), QStringLiteral("07/04/2026"));
        QCOMPARE(t->model()->rowCount(), kVendasSerie);
        QCOMPARE(t->lblQtdEncontrado->text(), QStringLiteral("Registros encontrados: %1").arg(kVendasSerie));
        // Another column drops the mask and the text.
        t->cmbFiltroPesq->setCurrentIndex(0);
        t->cmbFiltroPesqClick();
        QVERIFY(t->edtFiltroPesq->inputMask().isEmpty());
        QCOMPARE(t->model()->rowCount(), 7 + kVendasSerie);
    }

    // The first click on a title puts the highest number on top and the next one reverses it. Each
    // column keeps its own direction, so a click on another column in between does not reset it.
    void ordenacao() {
        auto t = documentos(D1, D1);
        t->dbgDadosTitleClick(SeqCFeModel::NUM_CFE_FRENTE);
        QCOMPARE(coluna(*t, SeqCFeModel::NUM_CFE_FRENTE).first(), QStringLiteral("5006"));
        QCOMPARE(coluna(*t, SeqCFeModel::NUM_CFE_FRENTE).last(), QStringLiteral("5001"));
        t->dbgDadosTitleClick(SeqCFeModel::NUM_CFE_FRENTE);
        QCOMPARE(coluna(*t, SeqCFeModel::NUM_CFE_FRENTE).first(), QStringLiteral("5001"));
        t->dbgDadosTitleClick(SeqCFeModel::NUM_CUPOM_CANCELADO);
        QCOMPARE(coluna(*t, SeqCFeModel::NUM_CUPOM_CANCELADO).first(), QStringLiteral("104"));
        // The earlier column remembers its order: the next click reverses it again.
        t->dbgDadosTitleClick(SeqCFeModel::NUM_CFE_FRENTE);
        QCOMPARE(coluna(*t, SeqCFeModel::NUM_CFE_FRENTE).first(), QStringLiteral("5006"));
    }

    void marcas() {
        auto t = documentos(D1, D1);
        // The cancelled sale takes its cancellation document along, even when a filter hides it.
        t->ckbDiferenca->click();
        t->ckbDiferenca->click();
        t->cmbFiltroPesq->setCurrentIndex(t->cmbFiltroPesq->findText(QStringLiteral("CF-e")));
        t->cmbFiltroPesqClick();
        t->edtFiltroPesq->setText(QStringLiteral("5004"));
        // The filter leaves the sale alone on screen, so its cancellation 5005 is out of sight
        // when the sale is clicked.
        QCOMPARE(t->model()->rowCount(), 1);
        t->dbgDadosCellClick(t->model()->index(0, SeqCFeModel::FLG_REPROCESSA));
        QCOMPARE(marcados(*t), (QStringList{"5004", "5005"}));
        // Marking the pair drops the text filter, so the operator sees both marks, and the current
        // row moves to where the clicked sale now stands.
        QVERIFY(t->edtFiltroPesq->text().isEmpty());
        QCOMPARE(t->model()->rowCount(), 7);
        QCOMPARE(t->dbgDados->currentIndex().row(), linhaDoNumero(*t, QStringLiteral("5004")));
        QCOMPARE(t->model()->index(linhaDoNumero(*t, QStringLiteral("5005")), 0).data(Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
        // Unmarking it unmarks both; the cancellation document alone marks only itself.
        t->dbgDadosCellClick(t->model()->index(linhaDoNumero(*t, QStringLiteral("5004")), 0));
        QCOMPARE(marcados(*t), QStringList());
        // The link works in one direction: 5004 brings 5005 along, but 5005 does not bring 5004.
        t->dbgDadosCellClick(t->model()->index(linhaDoNumero(*t, QStringLiteral("5005")), 0));
        QCOMPARE(marcados(*t), QStringList{"5005"});
        // A click outside the mark column marks nothing; the space bar in it does.
        t->dbgDadosCellClick(t->model()->index(linhaDoNumero(*t, QStringLiteral("5001")), SeqCFeModel::COD_LOJA));
        QCOMPARE(marcados(*t), QStringList{"5005"});
        // The space key acts on the current cell, so the cell in the mark column has to be made
        // current first.
        t->dbgDados->setCurrentIndex(t->model()->index(linhaDoNumero(*t, QStringLiteral("5001")), 0));
        QTest::keyClick(t->dbgDados, Qt::Key_Space);
        QCOMPARE(marcados(*t), (QStringList{"5001", "5005"}));
    }

    // Each case gives whether the divergence filter is on, the answer to the question, and the
    // numbers marked in the end.
    void marcarTodos_data() {
        QTest::addColumn<bool>("somenteDivergentes");
        QTest::addColumn<int>("resposta");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("sem filtro") << false << int(TMensagemSistema::IdYes)
                                    << QStringList{"5001", "5002", "5003", "5004", "5005", "5006", "5006"};
        QTest::newRow("filtro, sim") << true << int(TMensagemSistema::IdYes) << QStringList{"5002", "5003"};
        // Answering no does not cancel the action: it marks all seven documents, the ones without
        // a divergence too.
        QTest::newRow("filtro, não") << true << int(TMensagemSistema::IdNo)
                                     << QStringList{"5001", "5002", "5003", "5004", "5005", "5006", "5006"};
    }
    void marcarTodos() {
        QFETCH(bool, somenteDivergentes);
        QFETCH(int, resposta);
        QFETCH(QStringList, esperado);
        auto t = documentos(D1, D1);
        if (somenteDivergentes)
            t->ckbDiferenca->click();
        m_resposta = resposta;
        t->spbtnMtodosClick();
        // The question belongs to the divergence filter; without it no box may appear.
        QCOMPARE(m_caixas, somenteDivergentes
                               ? QStringList{"Sequencial CF-e: Deseja marcar somente os cupons com diferença ?"}
                               : QStringList());
        QCOMPARE(marcados(*t), esperado);
        QCOMPARE(t->spbtnMtodos->text(), QStringLiteral("Desmarcar Todos"));
        // The same button now unmarks, and its text tells which of the two the next press will do.
        t->spbtnMtodosClick();
        QCOMPARE(marcados(*t), QStringList());
        QCOMPARE(t->spbtnMtodos->text(), QStringLiteral("Marcar Todos"));
    }

    // Eleven marked coupons are refused and nothing is written; ten are scheduled once.
    void reprocessar() {
        auto t = documentos(D2, D2);
        QCOMPARE(t->model()->rowCount(), kVendasSerie);
        // Marks rows 0 to 10, one more than the limit.
        for (int i = 0; i < 11; ++i)
            t->dbgDadosCellClick(t->model()->index(i, 0));
        t->spbtnReprocessarClick();
        QCOMPARE(m_caixas, QStringList{"Quentara: Somente 10 registros podem sem reprocessados por vez.\rCaso "
                                       "necessite, utilizar a opção total por ECF do VARNO."});
        QCOMPARE(agendados(), 0);
        m_caixas.clear();
        // A second click on row 10 takes its mark off and leaves exactly ten, the highest number
        // accepted.
        t->dbgDadosCellClick(t->model()->index(10, 0));
        m_resposta = TMensagemSistema::IdNo;
        t->spbtnReprocessarClick();
        QCOMPARE(m_caixas, QStringList{"Sequencial CF-e: Deseja mesmo reprocessar os cupons selecionados?"});
        QCOMPARE(agendados(), 0);
        m_caixas.clear();
        m_resposta = TMensagemSistema::IdYes;
        t->spbtnReprocessarClick();
        QCOMPARE(m_caixas, (QStringList{"Sequencial CF-e: Deseja mesmo reprocessar os cupons selecionados?",
                                        "Sequencial CF-e: Cupons agendados para reprocessar. Ative o para "
                                        "processá-los."}));
        QCOMPARE(agendados(), 10);
        // The same ten are sent again: the pending count stays at 10, so a coupon already waiting
        // is not entered twice.
        t->spbtnReprocessarClick();
        QCOMPARE(agendados(), 10);
        // The ERP database is shared, so the pending rows are removed before another test runs.
        QVERIFY(exec(QStringLiteral("f_erp"), QStringLiteral("DELETE FROM TAB_FRENTE_REPROC")));
    }

    // The report of the rows shown: two pages for 12 rows, each with its header, read back from the PDF.
    void relatorioPdf() {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) not installed");
        auto t = documentos(D2, D2);
        std::unique_ptr<RelatorioCFe> relatorio;
        // Stands in for showing the report and keeps a copy, so the report can be used after the
        // screen's call has returned.
        t->mostraRelatorio = [&relatorio](const RelatorioCFe& r, QWidget*) {
            relatorio = std::make_unique<RelatorioCFe>(r);
        };
        t->btnImprimirResultados->click();
        QVERIFY(relatorio);
        // Nine rows fit on the first page, so the three left of twelve go to a second.
        QCOMPARE(relatorio->paginas(), 2);
        const QString arquivo = m_dir.filePath(QStringLiteral("sequencial.pdf"));
        QString erro;
        QVERIFY2(relatorio->exportaPdf(arquivo, &erro), qPrintable(erro));
        QProcess p;
        // With -layout the text keeps its place on the page, and the final dash sends it to
        // standard output, where it is read below.
        p.start(pdftotext, {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString texto = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(texto.contains(QStringLiteral("Relatório Sequencial CF-e")), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("Pagina: 1 de 2")), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("Pagina: 2 de 2")), qPrintable(texto));
        // Twice in all, once in the header of each page; the same holds for the line checked next.
        QCOMPARE(texto.count(QStringLiteral("Nº Série SAT/NFCe: ") + kSat1), 2);
        QCOMPARE(texto.count(QStringLiteral("Quentara - Vestrimond Software")), 2);
        QCOMPARE(texto.count(QLatin1Char('\f')), 2); // pages
        for (int i = 0; i < kVendasSerie; ++i)
            QVERIFY2(texto.contains(chave(kSat1, 5101 + i)), qPrintable(chave(kSat1, 5101 + i)));
        // The page header of page 2 comes before the rows printed on it.
        const qsizetype segunda = texto.indexOf(QStringLiteral("Pagina: 2 de 2"));
        const qsizetype ultimaChave = texto.indexOf(chave(kSat1, 5101 + kVendasSerie - 1));
        QVERIFY(segunda < ultimaChave);
        QVERIFY(texto.indexOf(chave(kSat1, 5101)) < segunda);

        const QString screenshots = qEnvironmentVariable("VARNO_SCREENSHOTS_DIR");
        if (!screenshots.isEmpty()) {
            // The preview as the operator sees it, on the operators' screen.
            std::unique_ptr<QPrintPreviewDialog> preview(relatorio->criaPreview(nullptr));
            preview->resize(1366, 768);
            preview->show();
            // The pages are laid out as the dialog comes up, so the count is waited for and not
            // read once.
            QTRY_COMPARE(preview->findChild<QPrintPreviewWidget*>()->pageCount(), 2);
            QTest::qWait(100);
            QDir().mkpath(screenshots);
            QVERIFY(preview->grab().save(screenshots + QStringLiteral("/quentara-relatorio-cfe.png")));
        }
    }

    // Find in the preview: each search goes to the next page holding the text, wrapping round, and the
    // text is marked yellow there; a text on no page says so and stays where it was.
    void localizarNoRelatorio() {
        const RelatorioCFe relatorio(registrosComCancelamentos());
        QCOMPARE(relatorio.paginas(), 3);
        // Pages count from 0 here, and the starting page is itself searched: from 2 the answer is
        // 2. From 3, past the last page, the search goes round and finds 1. Upper or lower case
        // makes no difference, and -1 means no page has the text.
        QCOMPARE(relatorio.localiza(QStringLiteral("cancelamento"), 0), 1);
        QCOMPARE(relatorio.localiza(QStringLiteral("cancelamento"), 2), 2);
        QCOMPARE(relatorio.localiza(QStringLiteral("CANCELAMENTO"), 3), 1); // round to the start
        QCOMPARE(relatorio.localiza(QStringLiteral("nada disso"), 0), -1);

        std::unique_ptr<QPrintPreviewDialog> preview(relatorio.criaPreview(nullptr));
        preview->show();
        auto* paginas = preview->findChild<QPrintPreviewWidget*>();
        auto* busca = preview->findChild<QLineEdit*>(QStringLiteral("edtLocalizar"));
        QVERIFY(paginas && busca);
        QTRY_COMPARE(paginas->pageCount(), 3);
        // The preview widget counts pages from 1, so the page localiza() calls 1 is page 2 here.
        QCOMPARE(paginas->currentPage(), 1);
        QCOMPARE(caixaDaPagina(*preview), QStringLiteral("1"));
        QVERIFY(!acaoDoPreview(*preview, "Previous page")->isEnabled());
        busca->setText(QStringLiteral("cancelamento"));
        QTest::keyClick(busca, Qt::Key_Return);
        QCOMPARE(paginas->currentPage(), 2);
        // The dialog's page box and arrows follow the page found.
        QCOMPARE(caixaDaPagina(*preview), QStringLiteral("2"));
        QVERIFY(acaoDoPreview(*preview, "Previous page")->isEnabled());
        QVERIFY(acaoDoPreview(*preview, "First page")->isEnabled());
        QTest::keyClick(busca, Qt::Key_Return);
        QCOMPARE(paginas->currentPage(), 3);
        // From the last page the search goes round: page 1 has no match, so it stops at page 2
        // again.
        QTest::keyClick(busca, Qt::Key_Return);
        QCOMPARE(paginas->currentPage(), 2);
        busca->setText(QStringLiteral("nada disso"));
        QTest::keyClick(busca, Qt::Key_Return);
        QCOMPARE(paginas->currentPage(), 2);
        QCOMPARE(m_caixas, QStringList{"Sequencial CF-e: Texto não encontrado: nada disso"});

        // The mark: yellow on the page that holds the text, none where it is not.
        auto amarelos = [](const QImage& imagem) {
            // Looks at every second pixel in both directions, about a quarter of the image, and
            // counts exact yellow only.
            int n = 0;
            for (int y = 0; y < imagem.height(); y += 2)
                for (int x = 0; x < imagem.width(); x += 2)
                    n += imagem.pixelColor(x, y) == QColor(Qt::yellow) ? 1 : 0;
            return n;
        };
        QVERIFY(amarelos(relatorio.imagemPagina(1, 1400, QStringLiteral("cancelamento"))) > 50);
        // Two controls: the same text on a page without it, and the page that holds it drawn
        // without a text to mark.
        QCOMPARE(amarelos(relatorio.imagemPagina(0, 1400, QStringLiteral("cancelamento"))), 0);
        QCOMPARE(amarelos(relatorio.imagemPagina(1, 1400)), 0);
    }

    // Printed from the preview after a find, the pages carry no mark (the mark is the screen's only); the
    // same pages printed with the mark do, so the reading below would see one.
    void marcaNaoVaiAoPapel() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QSKIP("pdftoppm (poppler-utils) not installed");
        const RelatorioCFe relatorio(registrosComCancelamentos());
        std::unique_ptr<QPrintPreviewDialog> preview(relatorio.criaPreview(nullptr));
        preview->show();
        auto* paginas = preview->findChild<QPrintPreviewWidget*>();
        auto* busca = preview->findChild<QLineEdit*>(QStringLiteral("edtLocalizar"));
        QTRY_COMPARE(paginas->pageCount(), 3);
        // The search comes before printing, so the preview has a mark on screen at the moment the
        // pages go out.
        busca->setText(QStringLiteral("cancelamento"));
        QTest::keyClick(busca, Qt::Key_Return);
        QCOMPARE(paginas->currentPage(), 2);

        const QString papel = m_dir.filePath(QStringLiteral("impresso.pdf"));
        // Sends the dialog's own printer to a file; this has to be done before print(), which uses
        // that printer.
        preview->printer()->setOutputFormat(QPrinter::PdfFormat);
        preview->printer()->setOutputFileName(papel);
        paginas->print(); // what the dialog's print button does once a printer is chosen
        // Exactly 0: a PDF that could not be rendered gives -1 and fails here.
        QCOMPARE(amarelosNoPdf(papel), 0);

        const QString marcado = m_dir.filePath(QStringLiteral("marcado.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(marcado);
        RelatorioCFe::preparaImpressora(printer);
        // Passing the text to imprime() is what puts the mark on paper; the preview's printing
        // above left none.
        relatorio.imprime(&printer, QStringLiteral("cancelamento"));
        QVERIFY(amarelosNoPdf(marcado) > 20);
    }

    // An upright page set-up does not squash the list: it is printed on a sheet on its side, in its own
    // proportions; the preview offers no upright pages.
    void sempreEmPaisagem() {
        const RelatorioCFe relatorio(registrosComCancelamentos());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir.filePath(QStringLiteral("retrato.pdf")));
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        // imprime() turns the sheet of the printer it is given, so the orientation is read back
        // from that printer afterwards.
        relatorio.imprime(&printer);
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
        QVERIFY(printer.width() > printer.height());

        std::unique_ptr<QPrintPreviewDialog> preview(relatorio.criaPreview(nullptr));
        preview->show();
        auto* paginas = preview->findChild<QPrintPreviewWidget*>();
        QTRY_COMPARE(paginas->pageCount(), 3);
        QAction* retrato = acaoDoPreview(*preview, "Portrait");
        QVERIFY(retrato);
        QVERIFY(!retrato->isEnabled());
        // The widget can still be turned in code although the action is greyed out. The preview
        // has to turn it back at once and keep the Landscape action checked.
        paginas->setOrientation(QPageLayout::Portrait); // as the page set-up dialog leaves it
        QCOMPARE(paginas->orientation(), QPageLayout::Landscape);
        QVERIFY(acaoDoPreview(*preview, "Landscape")->isChecked());

        // Another paper keeps the proportions of the layout: the page is centred, never stretched.
        const QRect area = RelatorioCFe::areaDaPagina(QSize(2794, 2159)); // Letter on its side
        QCOMPARE(area.width(), 2794);
        // Compares the proportions by cross products, without dividing. The allowance of 2970 is
        // worth one unit of height, enough for rounding.
        QVERIFY(qAbs(area.width() * 2100 - area.height() * 2970) <= 2970);
        QCOMPARE(area.top(), (2159 - area.height()) / 2);
    }

    // "Exportar PDF" says where it wrote the file.
    void exportarPdfDizOnde() {
        RelatorioCFe relatorio(registrosComCancelamentos());
        const QString arquivo = m_dir.filePath(QStringLiteral("exportado.pdf"));
        // Takes the place of the question for a file name, so the export runs without a dialog.
        relatorio.escolheArquivoPdf = [arquivo](QWidget*) { return arquivo; };
        std::unique_ptr<QPrintPreviewDialog> preview(relatorio.criaPreview(nullptr));
        // Found by object name, which does not change with the language, unlike the texts
        // acaoDoPreview() looks for.
        auto* exportar = preview->findChild<QToolBar*>()->findChild<QAction*>(QStringLiteral("actExportarPdf"));
        QVERIFY(exportar);
        exportar->trigger();
        QVERIFY(QFileInfo(arquivo).size() > 0);
        QCOMPARE(m_caixas, QStringList{QStringLiteral("Sequencial CF-e: Arquivo salvo em: ") +
                                       QDir::toNativeSeparators(arquivo)});
    }

    // After every mark, choosing another emitter lists its documents unmarked and the button offers to
    // mark them all.
    void marcarTodosAposOutroEmissor() {
        // The period covers both days, so the second emitter has documents to list.
        auto t = documentos(D1, D2);
        t->spbtnMtodosClick();
        QCOMPARE(t->spbtnMtodos->text(), QStringLiteral("Desmarcar Todos"));
        const auto outro = t->lklstboxEquipSAT->findItems(kSat2, Qt::MatchExactly);
        QVERIFY(!outro.isEmpty());
        t->lklstboxEquipSAT->setCurrentItem(outro.first());
        t->lklstboxEquipSATDblClick();
        QVERIFY(t->model()->rowCount() > 0);
        // The marks of the first emitter must not pass to the second, nor may the button go on
        // offering to unmark.
        QCOMPARE(marcados(*t), QStringList());
        QCOMPARE(t->spbtnMtodos->text(), QStringLiteral("Marcar Todos"));
        t->spbtnMtodosClick();
        QCOMPARE(marcados(*t).size(), t->model()->rowCount());
    }

    // The count behind "Pagina: x de y": nine rows under the title of the first page, ten on the others.
    void paginas_data() {
        QTest::addColumn<int>("linhas");
        QTest::addColumn<int>("paginas");
        QTest::addColumn<int>("naUltima");
        // A report without rows still has one page, with none on it.
        QTest::newRow("nenhuma") << 0 << 1 << 0;
        QTest::newRow("primeira cheia") << 9 << 1 << 9;
        QTest::newRow("uma a mais") << 10 << 2 << 1;
        // The first page takes 9 and the second 10, so 19 rows fill two pages exactly and the
        // twentieth opens a third.
        QTest::newRow("segunda cheia") << 19 << 2 << 10;
        QTest::newRow("terceira") << 20 << 3 << 1;
    }
    void paginas() {
        QFETCH(int, linhas);
        QFETCH(int, paginas);
        QFETCH(int, naUltima);
        QList<RegistroCFe> registros(linhas);
        // Each row gets its index as number, so the last row printed can be recognised below.
        for (int i = 0; i < linhas; ++i)
            registros[i].NUM_CUPOM_FISCAL = i;
        const RelatorioCFe relatorio(registros);
        QCOMPARE(relatorio.paginas(), paginas);
        const QList<RegistroCFe> ultima = relatorio.linhasDaPagina(paginas - 1);
        QCOMPARE(ultima.size(), naUltima);
        // The last page must end with the last row, so none is lost or repeated at the page
        // breaks. An empty list has no last() to read, hence the condition.
        if (naUltima > 0)
            QCOMPARE(ultima.last().NUM_CUPOM_FISCAL, linhas - 1);
    }

    void pdfSemDestino() {
        const RelatorioCFe relatorio({});
        QString erro;
        const QString arquivo = m_dir.filePath(QStringLiteral("pasta-que-nao-existe/sequencial.pdf"));
        // Has to be announced before the export. It also acts as a check: Qt Test fails the test
        // if this warning does not come.
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        QVERIFY(!relatorio.exportaPdf(arquivo, &erro));
        QCOMPARE(erro, QStringLiteral("Não foi possível gravar o arquivo %1.").arg(arquivo));
    }
};

QTEST_MAIN(TestFrmSeqCFE)
#include "TestFrmSeqCFE.moc"
