// "Resumo de Vendas" on real databases: the integrator posts generated days of two stores, the screen then
// finds no difference; after one ERP item row is deleted, exactly that store, day and PDV is a difference,
// highlighted, kept by the filter, exported to CSV and marked on the chart.
//
// With VARNO_SCREENSHOTS_DIR set, it also writes the README's pictures into that folder.

#include "CorNaGrade.h"
#include "TestSupport.h"

#include "compare/AnaliseSessao.h"
#include "compare/LojasAnalise.h"
#include "config/KorvaConfig.h"
#include "db/FirebirdShutdown.h"
#include "screens/CampoData.h"
#include "screens/QuentaraApplication.h"
#include "screens/ResumoVendasModel.h"
#include "screens/TFrmDetalhePDV.h"
#include "screens/TFrmModelo.h"
#include "screens/TfrmPrincipal.h"
#include "screens/TfrmResumoVendas.h"
#include "ui/TMensagemSistema.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QBrush>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// A message recorded by capturaCaixas. Most tests require that there be none, and print the
// recorded ones when they fail.
struct Caixa {
    QString titulo;
    QString texto;
};

// Days of sales generated for each store. With two stores and two PDVs the summary has 2 * 2 * 5 =
// 20 rows, the number that the tests compute from this constant.
const int dias = 5;

} // namespace

// The tests are one sequence over shared databases, one session and one window. initTestCase
// generates and posts the sales, semDiferencaAposIntegracao sees both sides agree, and
// apagaItemNoErp then makes the one difference that many later tests look for. A later test run by
// itself therefore lacks its preconditions, and nenhumaLojaNaFrente must stay last because it
// empties the store table for good.
class TestResumoVendasTela : public QObject {
    Q_OBJECT

private:
    // Holds the working folder, the integrator's copy and the exported CSV, and is deleted along
    // with the test object.
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_erpFile;
    QString m_posDb;
    // The last day of the generated period; pesquisaTudo counts back from it.
    QDate m_ultimoDia;
    QList<Caixa> m_caixas;
    // Declared before the window, which is built on a reference to it and so has to be destroyed
    // first.
    std::unique_ptr<AnaliseSessao> m_sessao;
    std::unique_ptr<TfrmPrincipal> m_janela;
    // Belongs to the window's tab and is only borrowed here; it must not be used after m_janela is
    // reset.
    TfrmResumoVendas* m_tela = nullptr;
    // The ERP item row deleted by apagaItem: store, day, PDV.
    int m_lojaApagada = 0;
    QDate m_diaApagado;
    int m_pdvApagado = 0;

    // Runs a program to its end and returns its exit code, with both output channels merged into
    // output. It returns -1 if the program does not start or takes longer than ten minutes, and
    // output then keeps what it held before.
    int run(const QString& program, const QStringList& args, QString* output) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // A name containing a slash is taken as a path, which the integrator's copy needs; a bare
        // name such as salesgen is looked for in the build's program folder.
        p.start(program.contains(QLatin1Char('/')) ? program : TestSupport::binDir() + QLatin1Char('/') + program,
                args);
        if (!p.waitForFinished(600000)) {
            p.kill();
            // Waits for the killed process to be gone, as a QProcess should not be destroyed while
            // its program still runs.
            p.waitForFinished();
            return -1;
        }
        *output = QString::fromUtf8(p.readAll());
        return p.exitCode();
    }

    // Stores each message and answers with its default button, so that an unexpected error fails a
    // check rather than stopping the run at an open dialog.
    void capturaCaixas() {
        TMensagemSistema::setHandler([this](const QString& titulo, const QString& texto, int flags) {
            m_caixas.append({titulo, texto});
            return TMensagemSistema::defaultButton(flags);
        });
    }

    // One "title: text" line for each message. Mostly it explains a failure, but
    // filtroDeDiferencas compares the whole result, so the format matters there.
    QString textoCaixas() const {
        QStringList textos;
        for (const Caixa& c : m_caixas)
            textos << c.titulo + QStringLiteral(": ") + c.texto;
        return textos.join(QLatin1Char('\n'));
    }

    // Searches all the stores over the whole generated period and returns whether the search
    // succeeded. It sets every parameter again, so it does not matter which period an earlier test
    // left in the fields.
    bool pesquisaTudo() {
        for (int i = 0; i < m_tela->ClbLojas->count(); ++i)
            m_tela->ClbLojas->item(i)->setCheckState(Qt::Checked);
        // Both ends count: for 5 days the start is 4 days before the last one.
        m_tela->CPInicio->setDate(m_ultimoDia.addDays(-(dias - 1)));
        m_tela->CPFim->setDate(m_ultimoDia);
        return m_tela->spbtnPesquisarClick();
    }

    // A title clicked as the operator does.
    static void clicaTitulo(QTableView* grade, int coluna) {
        QHeaderView* h = grade->horizontalHeader();
        // The click goes to the header's viewport, in the middle of the section.
        // sectionViewportPosition already takes horizontal scrolling into account.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(coluna) + h->sectionSize(coluna) / 2, h->height() / 2));
    }

    // A grid's column as the operator reads it: dates and amounts as values.
    static QList<double> valoresDaColuna(const QTableView* grade, int coluna) {
        // Reads the displayed text through the grid's own model, so the values come in the order
        // the operator sees, whatever the sorting.
        QList<double> valores;
        const QAbstractItemModel* m = grade->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QString texto = m->index(r, coluna).data().toString();
            const QDate dia = QDate::fromString(texto, QStringLiteral("dd/MM/yyyy"));
            if (dia.isValid()) {
                // The Julian day grows by one each day, so the numbers sort by time, which texts
                // in dd/MM/yyyy do not.
                valores << double(dia.toJulianDay());
                continue;
            }
            // The sign is noted before the text is stripped, as it stands in front of the currency
            // symbol. "-R$ 1.234,56" loses symbol, sign and thousands point, its comma becomes a
            // point, and the result is -1234.56.
            const bool negativo = texto.startsWith(QLatin1Char('-'));
            texto.remove(QStringLiteral("R$")).remove(QLatin1Char('-')).remove(QLatin1Char('.'));
            texto.replace(QLatin1Char(','), QLatin1Char('.'));
            valores << (negativo ? -1 : 1) * texto.trimmed().toDouble();
        }
        return valores;
    }

    // Keys reach the screen as they do when its window is the active one.
    void focaJanela(QWidget* alvo) {
        m_janela->activateWindow();
        // Keyboard focus is given to widgets of the active window, so activation has to be
        // complete before setFocus.
        QVERIFY(QTest::qWaitForWindowActive(m_janela.get()));
        alvo->setFocus();
        QTRY_VERIFY(alvo->hasFocus());
    }

    // Runs the statements, each with the same values, on the ERP through a connection of the test's own.
    bool executaNoErp(const QStringList& comandos, const QVariantList& valores) {
        // Returns false after the first failure, with the database's message written as a warning.
        // The same values are bound to each statement, so all of them must have their placeholders
        // in the same order.
        QString error;
        bool ok = true;
        {
            QSqlDatabase db = TestSupport::openFirebird(QStringLiteral("executa"), m_erpFile, false, &error);
            ok = db.isOpen();
            for (const QString& comando : comandos) {
                QSqlQuery q(db);
                q.prepare(comando);
                for (const QVariant& v : valores)
                    q.addBindValue(v);
                // Once something has failed, a connection that did not open included, the
                // remaining statements are not executed.
                if (ok && !q.exec()) {
                    error = q.lastError().text();
                    ok = false;
                }
            }
            db.close();
        }
        // Placed after the inner block on purpose: a connection may be removed only when no
        // QSqlDatabase or QSqlQuery object still refers to it, and the block has just destroyed
        // them.
        QSqlDatabase::removeDatabase(QStringLiteral("executa"));
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok;
    }

    // Does nothing unless the folder is given in the environment, so an ordinary run writes no
    // pictures.
    void salva(QWidget* widget, const QString& nome) {
        const QString pasta = qEnvironmentVariable("VARNO_SCREENSHOTS_DIR");
        if (pasta.isEmpty())
            return;
        QDir().mkpath(pasta);
        QCoreApplication::processEvents(); // the layouts follow the menu's last change
        QVERIFY(widget->grab().save(pasta + QLatin1Char('/') + nome));
    }

private slots:
    void initTestCase() {
        // Affects the locales created from here on, so it comes before the window. The expected
        // texts, such as "R$ 0,00", are in the Brazilian form.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QuentaraApplication::aplicaEstilo(*qApp);
        QString error;
        m_posDb = TestSupport::freshPosDatabase(&error);
        QVERIFY2(!m_posDb.isEmpty(), qPrintable(error));
        const QString posDb = m_posDb;
        m_erpFile = TestSupport::freshErpDatabase(&error);
        QVERIFY2(!m_erpFile.isEmpty(), qPrintable(error));
        m_folder = m_dir.filePath(QStringLiteral("trabalho"));
        QDir().mkpath(m_folder);
        // One file for both programs: the integrator reads the ERP user from 13/14, this program from 8/9.
        QVERIFY(KorvaConfig::write(m_folder + QStringLiteral("/KORVA.XML"),
                                   TestSupport::analysisKorvaValues(m_erpFile, posDb), &error));

        m_ultimoDia = TestSupport::salesDay();
        QString out;
        // The counts given here are the ones the tests rely on: two stores, two PDVs each and dias
        // days ending on m_ultimoDia. Changing one of them changes the expected number of rows.
        QVERIFY2(
            run(QStringLiteral("salesgen"),
                {QStringLiteral("--korva"), m_folder + QStringLiteral("/KORVA.XML"), QStringLiteral("--seed"),
                 QStringLiteral("5"), QStringLiteral("--stores"), QStringLiteral("2"), QStringLiteral("--pdvs"),
                 QStringLiteral("2"), QStringLiteral("--days"), QString::number(dias), QStringLiteral("--coupons"),
                 QStringLiteral("8"), QStringLiteral("--date"), m_ultimoDia.toString(QStringLiteral("dd/MM/yyyy"))},
                &out) == 0,
            qPrintable(out));
        QVERIFY2(TestSupport::startDayForGood(m_erpFile, &out), qPrintable(out));
        // The integrator opens the ERP file embedded, which takes it for its whole run: nothing here has it
        // open until the program has ended.
        // Under a name of its own: the single-instance guard goes by the executable's name, and other
        // tests may be running the integrator on this machine at the same time.
        const QString integrador = m_dir.filePath(QStringLiteral("TAV_VARNO_SYNC_RESUMO_TELA"));
        // QFile::copy carries the permissions over, so the copy can be executed like the original.
        QVERIFY(QFile::copy(TestSupport::binDir() + QStringLiteral("/TAV_VARNO_SYNC"), integrador));
        // The program has to end by itself once there is nothing left to post, since run waits for
        // it. Its settings file is put in the working folder, away from any other.
        QVERIFY2(run(integrador,
                     {QStringLiteral("--headless"), QStringLiteral("--until-idle"), QStringLiteral("--interval"),
                      QStringLiteral("1"), QStringLiteral("--config"), m_folder, QStringLiteral("--settings"),
                      m_folder + QStringLiteral("/TAV_VARNO_SYNC.ini")},
                     &out) == 0,
                 qPrintable(out));

        // Set before the window exists, so that a connection error in FormCreate is recorded and
        // can be printed by the check.
        capturaCaixas();
        m_sessao = std::make_unique<AnaliseSessao>(QStringLiteral("telaresumo"));
        m_janela = std::make_unique<TfrmPrincipal>(*m_sessao);
        // Reads KORVA.XML from the working folder and must succeed before any screen is opened;
        // the recorded boxes tell why when it does not.
        QVERIFY2(m_janela->FormCreate(m_folder), qPrintable(textoCaixas()));
        QVERIFY(m_janela->menuAberto());
        m_janela->resize(1366, 768); // the operators' screens
        m_janela->show();
        // The later tests click at positions, move the focus and ask isVisible, all of which need
        // a window really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_janela.get()));
        m_janela->sbtnResumoVendasClick();
        // The screen just opened is in the current tab, so the search can be confined to that
        // page.
        m_tela = m_janela->pcTelas->currentWidget()->findChild<TfrmResumoVendas*>();
        QVERIFY(m_tela);
        QVERIFY2(m_caixas.isEmpty(), qPrintable(textoCaixas()));
    }

    void cleanupTestCase() {
        TMensagemSistema::setHandler({});
        // The window goes before the session it refers to, and the Firebird client is shut down
        // last, when neither can use it any more.
        m_janela.reset();
        m_sessao.reset();
        shutdownFirebirdClient();
    }

    // Clears the messages and the detail hook only. Search results, filter, sorting and selected
    // row carry over to the next test, which is why most tests begin with pesquisaTudo.
    void init() {
        m_caixas.clear();
        TfrmResumoVendas::abreDetalhePdv = nullptr; // a test that failed halfway leaves no hook behind
    }

    // A clean posting: both sides agree on every row of both stores.
    void semDiferencaAposIntegracao() {
        QCOMPARE(m_tela->ClbLojas->count(), 2);
        QVERIFY(pesquisaTudo());
        QVERIFY2(m_caixas.isEmpty(), qPrintable(textoCaixas()));
        const QList<LinhaResumo> linhas = m_tela->model()->todas();
        // Each PDV has a row for each day, also where nothing differs: 2 stores * 2 PDVs * 5 days
        // = 20.
        QCOMPARE(linhas.size(), 2 * 2 * dias);
        for (const LinhaResumo& l : linhas) {
            // On failure the text sets the front and ERP amounts side by side, which shows at once
            // whether items, payments or totals disagree.
            QVERIFY2(!l.DIFERENCA,
                     qPrintable(QStringLiteral("%1 loja %2 PDV %3: itens %4/%5 financeiro %6/%7 mapa %8/%9")
                                    .arg(l.DATA.toString(QStringLiteral("dd/MM/yyyy")))
                                    .arg(l.LOJA)
                                    .arg(l.PDV)
                                    .arg(l.ITENS_FRENTE)
                                    .arg(l.ITENS_GESTAO)
                                    .arg(l.FINANC_FRENTE)
                                    .arg(l.FINANC_GESTAO)
                                    .arg(l.MAPA_FRENTE)
                                    .arg(l.MAPA_GESTAO)));
            QVERIFY(l.LOJA > 0);
            // Without this, two empty sides would also agree, 0 against 0, and the test would
            // prove nothing.
            QVERIFY(l.ITENS_FRENTE > 0);
        }
        QVERIFY(!m_tela->ckbDiferenca->isHidden());
        QCOMPARE(m_tela->execucoesErp(), 2 * dias); // once per store and day, whatever the PDVs
        // Before any sorting, the first row of the grid is the first row of the search result.
        const QModelIndex primeira = m_tela->model()->index(0, ResumoVendasModel::DATA);
        QCOMPARE(primeira.data().toString(), linhas.first().DATA.toString(QStringLiteral("dd/MM/yyyy")));
        QVERIFY(m_tela->model()
                    ->index(0, ResumoVendasModel::ITENS_FRENTE)
                    .data()
                    .toString()
                    .startsWith(QStringLiteral("R$ ")));
    }

    void apagaItemNoErp() {
        QString error;
        {
            QSqlDatabase db = TestSupport::openFirebird(QStringLiteral("apaga"), m_erpFile, false, &error);
            QVERIFY2(db.isOpen(), qPrintable(error));
            QSqlQuery q(db);
            // Picks an item of the latest day and, within it, of the highest store number. It must
            // have a positive value and belong to a coupon not cancelled, with null read as 'N',
            // so that deleting it is sure to lower the ERP's item total.
            QVERIFY2(
                q.exec(QStringLiteral("SELECT FIRST 1 COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_ITEM "
                                      "FROM TAB_PRODUTO_PDV WHERE VAL_TOTAL_PRODUTO_FISC > 0 AND "
                                      "COALESCE(FLG_CUPOM_CANCELADO, 'N') = 'N' ORDER BY DTA_SAIDA DESC, "
                                      "COD_LOJA DESC, NUM_PDV, NUM_CUPOM_FISCAL")) &&
                    q.next(),
                qPrintable(q.lastError().text()));
            // Store, day and PDV are kept for the later tests, which recognise the one row with a
            // difference by them.
            m_lojaApagada = q.value(0).toInt();
            m_diaApagado = q.value(1).toDate();
            m_pdvApagado = q.value(2).toInt();
            // The full key is copied while the query is still on its row; after finish its values
            // can no longer be read.
            const QVariantList chave = {q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)};
            // Closes the cursor on the table before the same connection deletes from it.
            q.finish();
            QSqlQuery d(db);
            d.prepare(QStringLiteral("DELETE FROM TAB_PRODUTO_PDV WHERE COD_LOJA = ? AND DTA_SAIDA = ? AND NUM_PDV = ? "
                                     "AND NUM_CUPOM_FISCAL = ? AND NUM_SEQ_ITEM = ?"));
            for (const QVariant& v : chave)
                d.addBindValue(v);
            QVERIFY2(d.exec(), qPrintable(d.lastError().text()));
            // The key must hit exactly one row; if it hit more, the single difference that the
            // later tests expect would not be certain.
            QCOMPARE(d.numRowsAffected(), 1);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("apaga"));
        QVERIFY(m_diaApagado.isValid());
    }

    void diferencaDestacada() {
        // Searched anew, as the results held by the screen date from before the deletion.
        QVERIFY(pesquisaTudo());
        QVERIFY2(m_caixas.isEmpty(), qPrintable(textoCaixas()));
        ResumoVendasModel* model = m_tela->model();
        QCOMPARE(model->rowCount(), 2 * 2 * dias);
        int diferencas = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            const LinhaResumo& l = model->linha(r);
            const bool esperada = l.LOJA == m_lojaApagada && l.DATA == m_diaApagado && l.PDV == m_pdvApagado;
            // Checked in both directions: the affected row must be a difference and the other 19
            // must not.
            QCOMPARE(l.DIFERENCA, esperada);
            const QVariant fundo = model->index(r, ResumoVendasModel::ITENS_GESTAO).data(Qt::BackgroundRole);
            if (esperada) {
                ++diferencas;
                // An item taken from the ERP can only make its side smaller.
                QVERIFY(l.ITENS_GESTAO < l.ITENS_FRENTE);
                QCOMPARE(fundo.value<QBrush>().color(), QColor(Qt::yellow));
                // Selected and scrolled into view, because the colours are checked in the grid
                // itself after the loop.
                m_tela->dbgDados->selectRow(r);
                m_tela->dbgDados->scrollTo(m_tela->dbgDados->model()->index(r, 0));
            } else {
                // An invalid value means that the model sets no background and leaves the row to
                // the grid's usual colours.
                QVERIFY(!fundo.isValid());
            }
        }
        QCOMPARE(diferencas, 1);
        // Selected, the difference stays yellow; the selection is the frame around it.
        const QModelIndex selecionada =
            m_tela->dbgDados->currentIndex().siblingAtColumn(ResumoVendasModel::ITENS_GESTAO);
        QVERIFY(model->linha(selecionada.row()).DIFERENCA);
        QVERIFY(m_tela->dbgDados->selectionModel()->isRowSelected(selecionada.row(), {}));
        QCOMPARE(corDoFundo(m_tela->dbgDados, selecionada), QColor(Qt::yellow));
        QVERIFY(corDaBorda(m_tela->dbgDados, selecionada) != QColor(Qt::yellow));
        // A row without difference, selected, takes the selection colour as before.
        const int outra = selecionada.row() == 0 ? 1 : 0;
        m_tela->dbgDados->selectRow(outra);
        const QColor selecao = corDoFundo(m_tela->dbgDados, model->index(outra, ResumoVendasModel::ITENS_GESTAO));
        // Neither the highlight nor a plain white background: the row must really take on a
        // selection colour.
        QVERIFY(selecao != QColor(Qt::yellow) && selecao != QColor(Qt::white));
        m_tela->dbgDados->selectRow(selecionada.row());
    }

    void filtroDeDiferencas() {
        ResumoVendasModel* model = m_tela->model();
        // The same call switches the filter on here and off again near the end, so the next tests
        // find all the rows.
        m_tela->ckbDiferenca->click();
        // Of the 20 rows, only the one with the deleted item is left.
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->linha(0).PDV, m_pdvApagado);
        // Every row shown is a difference: nothing is highlighted while filtering.
        QVERIFY(!model->index(0, 0).data(Qt::BackgroundRole).isValid());

        // The export writes the rows as shown.
        const QString arquivo = m_dir.filePath(QStringLiteral("resumo.csv"));
        // Takes the place of the file dialog. The name is captured by value because the hook stays
        // on the screen after this test's local variables are gone.
        m_tela->escolheArquivoCsv = [arquivo](QWidget*) { return arquivo; };
        QVERIFY2(m_tela->exportaCsv(), qPrintable(textoCaixas()));
        // The operator is told where the file went.
        QCOMPARE(textoCaixas(),
                 QStringLiteral("Resumo de Vendas: Arquivo salvo em: ") + QDir::toNativeSeparators(arquivo));
        // This message was expected; it is cleared so that it does not mix with later ones.
        m_caixas.clear();
        QFile csv(arquivo);
        QVERIFY(csv.open(QIODevice::ReadOnly | QIODevice::Text));
        // The byte order mark at the start is removed, or the header would not begin with "Data".
        // Dropping empty parts ignores the line break at the end of the file.
        const QStringList linhas =
            QString::fromUtf8(csv.readAll()).remove(QChar(0xFEFF)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The header and the one filtered row.
        QCOMPARE(linhas.size(), 2);
        QVERIFY2(linhas.at(0).startsWith(QStringLiteral("Data;Loja;PDV;")), qPrintable(linhas.at(0)));
        // Ten separators make eleven fields. The data row agrees: date, store and PDV use two, the
        // seven amounts add seven, and one more closes the last amount before an empty final
        // field.
        QCOMPARE(linhas.at(0).count(QLatin1Char(';')), 10);
        const QString dados = linhas.at(1).trimmed();
        QVERIFY2(dados.startsWith(QStringLiteral("%1;%2;%3;")
                                      .arg(m_diaApagado.toString(QStringLiteral("dd/MM/yyyy")))
                                      .arg(m_lojaApagada)
                                      .arg(m_pdvApagado)),
                 qPrintable(dados));
        // Amounts are written without symbol or thousands point, 1234,56 rather than R$ 1.234,56,
        // with a leading minus where needed.
        static const QRegularExpression formato(QStringLiteral("^\\d{2}/\\d{2}/\\d{4};\\d+;\\d+(;-?\\d+,\\d{2}){7};$"));
        QVERIFY2(formato.match(dados).hasMatch(), qPrintable(dados));

        m_tela->ckbDiferenca->click();
        QCOMPARE(model->rowCount(), 2 * 2 * dias);
        int destacadas = 0;
        for (int r = 0; r < model->rowCount(); ++r)
            destacadas += model->index(r, 0).data(Qt::BackgroundRole).isValid() ? 1 : 0;
        // With the filter off the highlight is back, on the one row that differs.
        QCOMPARE(destacadas, 1);
    }

    void graficoMarcaODia() {
        m_tela->btnGrafico->click();
        QCOMPARE(m_tela->pilhaResultado->currentWidget(), m_tela->graficoVendas);
        QChart* grafico = m_tela->graficoVendas->chart();
        QCOMPARE(grafico->series().size(), 1);
        auto* serie = qobject_cast<QBarSeries*>(grafico->series().first());
        QVERIFY(serie);
        // Two bar sets over the same days: the front's first, the ERP's second.
        QCOMPARE(serie->count(), 2);
        QBarSet* frente = serie->barSets().at(0);
        QBarSet* tavarix = serie->barSets().at(1);
        QCOMPARE(frente->count(), dias);
        // Computed from the rows now shown, in the same order as the bars, so entry i belongs to
        // bar i of both sets.
        const auto totais = TfrmResumoVendas::totaisPorDia(m_tela->model()->visiveis());
        for (int i = 0; i < dias; ++i) {
            // The chart marks a day by selecting its bars, and both bars of the day have to be
            // selected together.
            const bool marcado = totais.at(i).data == m_diaApagado;
            QCOMPARE(frente->isBarSelected(i), marcado);
            QCOMPARE(tavarix->isBarSelected(i), marcado);
            QCOMPARE(frente->at(i), totais.at(i).frente);
            // The ERP bar is lower on the day of the deleted item and on no other day.
            QCOMPARE(tavarix->at(i) < frente->at(i), marcado);
        }
        salva(m_janela.get(), QStringLiteral("quentara-resumo-grafico.png"));
        // Back to the grid, which the following tests click and type on.
        m_tela->btnTabela->click();
        QCOMPARE(m_tela->pilhaResultado->currentWidget(), m_tela->dbgDados);
    }

    // The popup opens the detail of the row modally, for its store, PDV and day, differences only.
    void detalhePorPdv() {
        ResumoVendasModel* model = m_tela->model();
        int linha = 0;
        // Looks the difference up instead of assuming its row number, which depends on the order
        // of the results.
        while (linha < model->rowCount() && !model->linha(linha).DIFERENCA)
            ++linha;
        QVERIFY(linha < model->rowCount());
        // The popup's action works on the current row, so that row is set first.
        m_tela->dbgDados->setCurrentIndex(m_tela->dbgDados->model()->index(linha, 0));
        QString visto;
        // Scheduled before the action is triggered, because the dialog is modal and trigger
        // returns only when it is closed. The timer fires inside the dialog's own event loop,
        // notes what the fields show and closes it; set afterwards, it would never get its turn.
        QTimer::singleShot(0, this, [&visto] {
            auto* detalhe = qobject_cast<TFrmDetalhePDV*>(QApplication::activeModalWidget());
            if (!detalhe) {
                // Leaves a readable text, so that the comparison below fails with the reason
                // rather than on an empty string.
                visto = QStringLiteral("nenhuma janela modal");
                return;
            }
            visto = QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(detalhe->edtLoja->text(), detalhe->edtPDV->text(),
                             detalhe->CPInicio->date().toString(QStringLiteral("dd/MM/yyyy")))
                        .arg(detalhe->ckbDiferenca->isChecked())
                        .arg(detalhe->model()->rowCount());
            detalhe->close();
        });
        m_tela->DetalhedoPDV1->trigger();
        // The last two values are the filter, switched on, and the number of rows: the one deleted
        // item.
        QCOMPARE(visto, QStringLiteral("%1|%2|%3|1|1")
                            .arg(m_lojaApagada)
                            .arg(m_pdvApagado)
                            .arg(m_diaApagado.toString(QStringLiteral("dd/MM/yyyy"))));
        QVERIFY2(m_caixas.isEmpty(), qPrintable(textoCaixas()));
    }

    // A click on a title sorts by that column (days as dates, amounts as numbers), the next one the other
    // way round; the indicator shows which.
    void ordenaPorColuna_data() {
        // The rows cover a date, a whole number and two amounts, since each kind would sort
        // wrongly if compared as text.
        QTest::addColumn<int>("coluna");
        QTest::newRow("data") << int(ResumoVendasModel::DATA);
        QTest::newRow("loja") << int(ResumoVendasModel::LOJA);
        QTest::newRow("itens frente") << int(ResumoVendasModel::ITENS_FRENTE);
        QTest::newRow("financeiro tavarix") << int(ResumoVendasModel::FINANC_GESTAO);
    }
    void ordenaPorColuna() {
        QFETCH(int, coluna);
        QVERIFY(pesquisaTudo());
        QTableView* grade = m_tela->dbgDados;
        // The expected order is worked out from the grid's own values, sorted as numbers. Equal
        // values do no harm, because only this column is compared and not whole rows.
        QList<double> esperado = valoresDaColuna(grade, coluna);
        std::sort(esperado.begin(), esperado.end());
        clicaTitulo(grade, coluna);
        QVERIFY(grade->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(grade->horizontalHeader()->sortIndicatorSection(), coluna);
        QCOMPARE(valoresDaColuna(grade, coluna), esperado);
        clicaTitulo(grade, coluna);
        // The second click must give exactly the opposite order.
        std::reverse(esperado.begin(), esperado.end());
        QCOMPARE(valoresDaColuna(grade, coluna), esperado);
        // The row opened is the one shown, whatever the order.
        grade->setCurrentIndex(grade->model()->index(0, 0));
        LinhaResumo aberta;
        // The hook takes the dialog's place and hands over the row. It refers to a local variable,
        // so it is removed as soon as the call is over.
        TfrmResumoVendas::abreDetalhePdv = [&aberta](QWidget*, const LinhaResumo& l) { aberta = l; };
        m_tela->DetalhedoPDV1Click();
        TfrmResumoVendas::abreDetalhePdv = nullptr;
        // Row 0 is now the first of the descending order; a handler that still counted in the
        // order of the search would open a different row.
        QCOMPARE(aberta.DATA.toString(QStringLiteral("dd/MM/yyyy")),
                 grade->model()->index(0, ResumoVendasModel::DATA).data().toString());
        QCOMPARE(QString::number(aberta.PDV), grade->model()->index(0, ResumoVendasModel::PDV).data().toString());
        QCOMPARE(QString::number(aberta.LOJA), grade->model()->index(0, ResumoVendasModel::LOJA).data().toString());
        // Column -1 takes the grid back to the order of the search, so that this sorting does not
        // reach the next test.
        grade->sortByColumn(-1, Qt::AscendingOrder);
        QVERIFY2(m_caixas.isEmpty(), qPrintable(textoCaixas()));
    }

    // Enter in the parameters searches, F5 searches again; on a row, Enter and a double click open its
    // detail, the menu key and Shift+F10 its popup.
    void teclado() {
        QVERIFY(pesquisaTudo());
        // Each search resets the model once, so the number of resets is the number of searches.
        // The spy is created after pesquisaTudo and thus starts at 0.
        QSignalSpy pesquisas(m_tela->model(), &QAbstractItemModel::modelReset);
        focaJanela(m_tela->CPFim);
        QTest::keyClick(m_tela->CPFim, Qt::Key_Return);
        QCOMPARE(pesquisas.count(), 1);
        focaJanela(m_tela->dbgDados);
        QTest::keyClick(m_tela->dbgDados, Qt::Key_F5);
        QCOMPARE(pesquisas.count(), 2);

        QList<LinhaResumo> abertas;
        TfrmResumoVendas::abreDetalhePdv = [&abertas](QWidget*, const LinhaResumo& l) { abertas << l; };
        QTableView* grade = m_tela->dbgDados;
        // Row 3 for Enter and row 5 for the double click: two different rows, so that each opening
        // can be told from the other.
        grade->setCurrentIndex(grade->model()->index(3, 1));
        QTest::keyClick(grade, Qt::Key_Return);
        const QRect celula = grade->visualRect(grade->model()->index(5, 1));
        // A single click comes first, as with a real mouse. It must only move to the row: the
        // total of two openings below leaves no room for a third.
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, celula.center());
        QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, celula.center());
        TfrmResumoVendas::abreDetalhePdv = nullptr;
        QCOMPARE(abertas.size(), 2);
        QCOMPARE(abertas.at(0).PDV, m_tela->model()->linha(3).PDV);
        QCOMPARE(abertas.at(0).DATA, m_tela->model()->linha(3).DATA);
        QCOMPARE(abertas.at(1).DATA, m_tela->model()->linha(5).DATA);
        QCOMPARE(abertas.at(1).LOJA, m_tela->model()->linha(5).LOJA);
        QCOMPARE(pesquisas.count(), 2); // Enter on the grid opens, it does not search

        for (const auto& [tecla, modificador] :
             {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
            // Set again for each key, so that the check after it shows that opening the popup
            // keeps the row.
            grade->setCurrentIndex(grade->model()->index(2, 0));
            QTest::keyClick(grade, tecla, modificador);
            // The popup is already visible when keyClick returns, so it is opened without blocking
            // the caller.
            QVERIFY2(m_tela->popupGrid->isVisible(), qPrintable(QKeySequence(tecla | modificador).toString()));
            QCOMPARE(grade->currentIndex().row(), 2);
            // Closed before the next round, since an open popup would receive the key instead of
            // the grid.
            m_tela->popupGrid->close();
        }
        QVERIFY2(m_caixas.isEmpty(), qPrintable(textoCaixas()));
    }

    // Ctrl+F opens the find bar; each Enter goes to the next row holding the text, round to the first.
    void localizar() {
        QVERIFY(pesquisaTudo());
        focaJanela(m_tela->dbgDados);
        QTest::keyClick(m_tela->dbgDados, Qt::Key_F, Qt::ControlModifier);
        // Looked up by name after Ctrl+F has been pressed, so the test does not depend on the bar
        // existing earlier.
        auto* busca = m_tela->findChild<QLineEdit*>(QStringLiteral("edtLocalizarGrade"));
        QVERIFY(busca);
        QVERIFY(busca->isVisible());
        QTRY_VERIFY(busca->hasFocus());
        const QString dia = m_diaApagado.toString(QStringLiteral("dd/MM/yyyy"));
        // The rows that show the chosen day, collected from the model to compare with the places
        // the search stops at.
        QList<int> achadas;
        for (int r = 0; r < m_tela->model()->rowCount(); ++r)
            if (m_tela->model()->linha(r).DATA == m_diaApagado)
                achadas << r;
        QCOMPARE(achadas.size(), 4); // two stores, two PDVs
        QTest::keyClicks(busca, dia);
        QList<int> vistas;
        // Five times Enter for four matches: the fifth has to come round to the first again.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(busca, Qt::Key_Return);
            vistas << m_tela->dbgDados->currentIndex().row();
        }
        QCOMPARE(vistas, (QList<int>{achadas.at(0), achadas.at(1), achadas.at(2), achadas.at(3), achadas.at(0)}));
        busca->setText(QStringLiteral("não há"));
        QTest::keyClick(busca, Qt::Key_Return);
        // A text that is not found leaves the current row where the last match put it.
        QCOMPARE(m_tela->dbgDados->currentIndex().row(), achadas.at(0));
        QVERIFY(m_tela->findChild<QLabel*>(QStringLiteral("lblLocalizar"))
                    ->text()
                    .contains(QStringLiteral("Texto não encontrado")));
        QTest::keyClick(busca, Qt::Key_Escape);
        QVERIFY(!busca->isVisible());
        QVERIFY2(m_caixas.isEmpty(), qPrintable(textoCaixas()));
    }

    // A period without sales says so in the grid; the next search with rows takes the notice away.
    void resultadoVazio() {
        // Looked up again at each use, because the label may not exist until a search has come
        // back empty; the first check therefore accepts a null pointer.
        auto aviso = [this] { return m_tela->dbgDados->findChild<QLabel*>(QStringLiteral("lblGradeVazia")); };
        QVERIFY(pesquisaTudo());
        QVERIFY(!aviso() || aviso()->isHidden());
        // One year after the last generated day, a period with no sales on either side.
        m_tela->CPInicio->setDate(m_ultimoDia.addYears(1));
        m_tela->CPFim->setDate(m_ultimoDia.addYears(1));
        // Finding no rows still counts as a successful search; false is for errors such as those
        // of erroNaPesquisa.
        QVERIFY(m_tela->spbtnPesquisarClick());
        QCOMPARE(m_tela->model()->rowCount(), 0);
        QVERIFY(aviso());
        QVERIFY(aviso()->isVisible());
        QCOMPARE(aviso()->text(), QStringLiteral("Nenhuma diferença encontrada"));
        QVERIFY(pesquisaTudo());
        QVERIFY(aviso()->isHidden());
        QVERIFY2(m_caixas.isEmpty(), qPrintable(textoCaixas()));
    }

    void telaPrincipalComMenu() {
        // The menu is opened for the picture alone and closed again for the tests after it.
        m_janela->abreMenu();
        salva(m_janela.get(), QStringLiteral("quentara-principal.png"));
        m_janela->fechaMenu();
    }

    // A search that fails says why, under the screen's caption, leaves the previous results as they were,
    // and the screen stays usable: the point-of-sale list itself refused, or a total refused halfway, after
    // the list has been read.
    void erroNaPesquisa_data() {
        // The table made unavailable during the search. Without cupom the list of points of sale
        // cannot be read; without fpagtoCupom the list is read and a later total fails.
        QTest::addColumn<QString>("tabela");
        QTest::newRow("lista") << QStringLiteral("cupom");
        QTest::newRow("no meio") << QStringLiteral("fpagtoCupom");
    }
    void erroNaPesquisa() {
        QFETCH(QString, tabela);
        // A copy of the rows, to be compared after the failed search; it must not be empty, or the
        // comparison would prove nothing.
        const QList<LinhaResumo> antes = m_tela->model()->todas();
        QVERIFY(!antes.isEmpty());
        // Renames a table of the point-of-sale database over a short connection of its own,
        // removed once the block has released it.
        auto renomeia = [this](const QString& de, const QString& para) {
            QString error;
            {
                QSqlDatabase pos = TestSupport::openMariaDb(QStringLiteral("renomeia"), m_posDb, &error);
                QVERIFY2(pos.isOpen(), qPrintable(error));
                QSqlQuery q(pos);
                QVERIFY2(q.exec(QStringLiteral("RENAME TABLE %1 TO %2").arg(de, para)),
                         qPrintable(q.lastError().text()));
                pos.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("renomeia"));
        };
        renomeia(tabela, tabela + QStringLiteral("_fora"));
        // The result is only kept here and checked after the table has its name back. A check at
        // this point would leave the test on failure with the table still renamed, and the
        // following searches would fail too.
        const bool pesquisou = pesquisaTudo();
        renomeia(tabela + QStringLiteral("_fora"), tabela);
        QVERIFY(!pesquisou);
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.at(0).titulo, QStringLiteral("Resumo de Vendas"));
        QVERIFY2(m_caixas.at(0).texto.startsWith(QStringLiteral("Erro na pesquisa dos registros. Erro: ")),
                 qPrintable(m_caixas.at(0).texto));
        // The message must name the table that was refused, whatever the case in which the server
        // writes it.
        QVERIFY2(m_caixas.at(0).texto.contains(tabela, Qt::CaseInsensitive), qPrintable(m_caixas.at(0).texto));
        const QList<LinhaResumo> depois = m_tela->model()->todas();
        // Compared first, so that the loop cannot go past the end of the rows.
        QCOMPARE(depois.size(), antes.size());
        for (int i = 0; i < antes.size(); ++i)
            QVERIFY(depois.at(i).DATA == antes.at(i).DATA && depois.at(i).LOJA == antes.at(i).LOJA &&
                    depois.at(i).PDV == antes.at(i).PDV && depois.at(i).ITENS_FRENTE == antes.at(i).ITENS_FRENTE);

        // The expected error is cleared, and an ordinary search must again bring the 20 rows.
        m_caixas.clear();
        QVERIFY(pesquisaTudo());
        QCOMPARE(m_tela->model()->rowCount(), 2 * 2 * dias);
    }

    // The README's picture of the summary: beside the deleted item's difference, a PDV whose sales only the
    // ERP has (store and day of that difference, PDV 9), a row of its own; taken away again afterwards.
    void figuraComVendaSomenteNoErp() {
        // One sold item and its payment, both of 123.45, so the ERP's own figures agree with each
        // other. The two placeholders are store and day in both statements, as in the removals
        // below.
        const QStringList insercoes = {
            QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_ITEM, "
                           "COD_EAN, VAL_TOTAL_PRODUTO, VAL_TOTAL_PRODUTO_FISC, QTD_TOTAL_PRODUTO) VALUES (?, ?, 9, 1, "
                           "1, '789', 123.45, 123.45, 1)"),
            QStringLiteral("INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_PDV, NUM_CUPOM_FISCAL, "
                           "NUM_SEQ_FIN, COD_FINALIZADORA, VAL_RECEBIDO, VAL_TROCO, COD_TIPO) VALUES (?, ?, 9, 1, 1, "
                           "1, 123.45, 0, 3)")};
        const QStringList remocoes = {
            QStringLiteral("DELETE FROM TAB_PRODUTO_PDV WHERE COD_LOJA = ? AND DTA_SAIDA = ? AND NUM_PDV = 9"),
            QStringLiteral("DELETE FROM TAB_CUPOM_FINALIZADORA WHERE COD_LOJA = ? AND DTA_VENDA = ? AND NUM_PDV = 9")};
        const QVariantList chave = {m_lojaApagada, m_diaApagado};
        QVERIFY(executaNoErp(insercoes, chave));
        const bool pesquisou = pesquisaTudo();
        // Set before the first check on the search result, so the inserted rows are removed even
        // when a check ends the test early. The statements and the key are declared earlier and
        // still exist when it runs.
        const auto remove = qScopeGuard([&] { executaNoErp(remocoes, chave); });
        QVERIFY(pesquisou);
        QVERIFY2(m_caixas.isEmpty(), qPrintable(textoCaixas()));
        ResumoVendasModel* model = m_tela->model();
        // The 20 usual rows and the one for PDV 9, which the front does not have.
        QCOMPARE(model->rowCount(), 2 * 2 * dias + 1);
        // -1 stands for not found, as 0 is a valid row.
        int somenteErp = -1, diferenca = -1;
        for (int r = 0; r < model->rowCount(); ++r) {
            const LinhaResumo& l = model->linha(r);
            if (l.LOJA == m_lojaApagada && l.DATA == m_diaApagado && l.PDV == 9)
                somenteErp = r;
            else if (l.LOJA == m_lojaApagada && l.DATA == m_diaApagado && l.PDV == m_pdvApagado)
                diferenca = r;
        }
        QVERIFY(somenteErp >= 0 && diferenca >= 0);
        const auto texto = [model](int r, int c) { return model->index(r, c).data().toString(); };
        QCOMPARE(texto(somenteErp, ResumoVendasModel::SITUACAO), QStringLiteral("Somente no Tavarix"));
        QCOMPARE(texto(somenteErp, ResumoVendasModel::ITENS_FRENTE), QStringLiteral("R$ 0,00"));
        // The difference is the ERP's amount less the front's: 123.45 - 0 = 123.45. For the
        // deleted item the ERP has less, so the same column begins with a minus sign.
        QCOMPARE(texto(somenteErp, ResumoVendasModel::DIFERENCA_VALOR), QStringLiteral("R$ 123,45"));
        QVERIFY2(texto(diferenca, ResumoVendasModel::DIFERENCA_VALOR).startsWith(QStringLiteral("-R$ ")),
                 qPrintable(texto(diferenca, ResumoVendasModel::DIFERENCA_VALOR)));
        // Both kinds of difference get the yellow row and have the ERP item cell flagged as the
        // one that diverges.
        for (int r : {somenteErp, diferenca}) {
            QCOMPARE(model->index(r, ResumoVendasModel::DATA).data(Qt::BackgroundRole).value<QBrush>().color(),
                     QColor(Qt::yellow));
            QVERIFY(model->index(r, ResumoVendasModel::ITENS_GESTAO)
                        .data(ResumoVendasModel::CelulaDivergenteRole)
                        .toBool());
        }
        // Without a selection the picture shows the highlighted rows in their own colours.
        m_tela->dbgDados->clearSelection();
        m_tela->dbgDados->scrollToBottom();
        salva(m_janela.get(), QStringLiteral("quentara-resumo-diferenca.png"));
    }

    // A point of sale without stores: the screen says so and opens with an empty list.
    void nenhumaLojaNaFrente() {
        QString error;
        {
            QSqlDatabase pos = TestSupport::openMariaDb(QStringLiteral("lojas"), m_posDb, &error);
            QVERIFY2(pos.isOpen(), qPrintable(error));
            QSqlQuery q(pos);
            // Empties the store table and does not fill it again, so no test that needs stores may
            // come after this one.
            QVERIFY2(q.exec(QStringLiteral("DELETE FROM controle.pf_loja")), qPrintable(q.lastError().text()));
            pos.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("lojas"));
        // A new list made after the deletion, as the window's own list was loaded while the stores
        // were still there.
        LojasAnalise vazias(*m_sessao);
        TFrmModelo tela(*m_sessao, vazias);
        // The message comes from the constructor; the screen was neither shown nor searched.
        QCOMPARE(m_caixas.size(), 1);
        QCOMPARE(m_caixas.at(0).texto, QStringLiteral("Nenhuma Loja Encontrada !"));
        QCOMPARE(tela.ClbLojas->count(), 0);
    }
};

// A plain QApplication is enough here: the program's style is applied by a static call in
// initTestCase, and no test depends on the handling of uncaught exceptions.
QTEST_MAIN(TestResumoVendasTela)
#include "TestResumoVendasTela.moc"
