// "Total por Tributações" on real databases (MariaDB point of sale, Firebird ERP): a small day of one PDV
// with every kind of line the four grids tell apart, the store without point-of-sale counterpart, the
// program-wide handler for a PDV that is not a number, and the "Gestão" box at half the width.
//
// With VARNO_SCREENSHOTS_DIR set, it also writes the screen's picture into that folder.

#include "TestSupport.h"

#include "compare/AnaliseKorva.h"
#include "compare/AnaliseSessao.h"
#include "compare/LojasAnalise.h"
#include "config/KorvaConfig.h"
#include "screens/CampoData.h"
#include "screens/QuentaraApplication.h"
#include "screens/ResumoVendasModel.h"
#include "screens/TfrmTotalTrib.h"
#include "ui/TMensagemSistema.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The seeded sales and ERP lines carry this date and tela() puts it into CPInicio, so the searches
// find the same rows on whatever day the tests run.
const QDate Dia(2026, 4, 6);

// Prepares, binds and runs one statement on an already open connection, looked up by name. On
// failure it logs the SQL with the driver's text and returns false, so the QVERIFY around the call
// fails with its cause in the log.
bool exec(const QString& conexao, const QString& sql, const QVariantList& valores = {}) {
    QSqlQuery q(QSqlDatabase::database(conexao));
    if (!q.prepare(sql)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    // Binding is by position: the values must come in the order of the question marks.
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// The grid as lines of its cells' texts joined by " | ".
QStringList textos(const QTableView* grade) {
    QStringList saida;
    // The grid needs a model by now; a form from tela() has one before its first search.
    const QAbstractItemModel* m = grade->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList celulas;
        // data() without a role returns the display text, so the tests compare what the user
        // reads, such as "R$ 20,00", and not the number behind it.
        for (int c = 0; c < m->columnCount(); ++c)
            celulas << m->index(r, c).data().toString();
        saida << celulas.join(QStringLiteral(" | "));
    }
    return saida;
}

// Reads the headers from the model, so a column hidden only in the view would still be listed.
QStringList titulos(const QTableView* grade) {
    QStringList saida;
    for (int c = 0; c < grade->model()->columnCount(); ++c)
        saida << grade->model()->headerData(c, Qt::Horizontal).toString();
    return saida;
}

} // namespace

class TestFrmTotalTrib : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The message boxes raised during the current test, each as "title: text".
    QStringList m_caixas;
    // Declared before m_lojas, which is built on it: members are destroyed in reverse order, so
    // the store list goes first.
    std::unique_ptr<AnaliseSessao> m_sessao;
    std::unique_ptr<LojasAnalise> m_lojas;

    // One point-of-sale item line; `tributacao` null for none.
    static bool item(int coo, double valor, const QVariant& tributacao, const QString& ean = QStringLiteral("789")) {
        // Store and PDV are fixed at 1. `coo` is the coupon number that ties the line to its row
        // in cupom, and the EAN comes before the value in the list because the column order asks
        // for it.
        return exec(QStringLiteral("t_pos"),
                    QStringLiteral("INSERT INTO itens (DataProc, nroloja, Pdv, NroCupom, codigo, valor, tributaca) "
                                   "VALUES (?, 1, 1, ?, ?, ?, ?)"),
                    {Dia, coo, ean, valor, tributacao});
    }

    static bool linhaErp(int loja, int seq, const QString& situacao, double icms, double valor,
                         const QString& cancelado = QStringLiteral("N"), int tipoInd = 0, double qtd = 1) {
        // The defaults describe a line that counts; a test line is made not to count by changing
        // one of the last three arguments. `valor` goes into both total columns, so the expected
        // sums hold for either of them.
        return exec(QStringLiteral("t_erp"),
                    QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, "
                                   "NUM_SEQ_ITEM, DES_SITUACAO_TRIB, VAL_ICMS, VAL_TOTAL_PRODUTO, "
                                   "VAL_TOTAL_PRODUTO_FISC, FLG_CUPOM_CANCELADO, TIPO_IND_3_11, QTD_TOTAL_PRODUTO, "
                                   "COD_TRIBUTACAO) VALUES (?, ?, 1, 1, ?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                    {loja, Dia, seq, situacao, icms, valor, valor, cancelado, tipoInd, qtd});
    }

    // Fills in a form without searching or showing it. `loja` is the ERP store number, and both
    // numbers are passed as text so that a test can also type something invalid. The session and
    // the store list must exist already.
    std::unique_ptr<TfrmTotalTrib> tela(const QString& loja, const QString& pdv) {
        auto t = std::make_unique<TfrmTotalTrib>(*m_sessao, *m_lojas);
        t->edtLoja->setText(loja);
        t->edtPDV->setText(pdv);
        t->CPInicio->setDate(Dia);
        return t;
    }

private slots:
    void initTestCase() {
        // Comes before the first form, because QLocale objects that already exist keep the default
        // they were made with.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QuentaraApplication::aplicaEstilo(*qApp);
        QString erro;
        // An empty name means that the database could not be made; the reason is then in `erro`.
        const QString posDb = TestSupport::freshPosDatabase(&erro);
        QVERIFY2(!posDb.isEmpty(), qPrintable(erro));
        const QString erpFile = TestSupport::freshErpDatabase(&erro);
        QVERIFY2(!erpFile.isEmpty(), qPrintable(erro));
        // The names t_pos and t_erp are the ones exec() is given by the seeding code, so both
        // connections must be open before the first insert.
        QVERIFY2(TestSupport::openMariaDb(QStringLiteral("t_pos"), posDb, &erro).isOpen(), qPrintable(erro));
        QVERIFY2(TestSupport::openFirebird(QStringLiteral("t_erp"), erpFile, false, &erro).isOpen(), qPrintable(erro));

        // Store 1 is ERP store 10; ERP store 30 has no point-of-sale counterpart.
        QVERIFY(exec(QStringLiteral("t_pos"),
                     QStringLiteral("INSERT INTO controle.pf_loja VALUES (1, '12.345.678/0001-95', 'Loja Um', 'Um')")));
        // The tax number is the one value this row shares with store 1 of the point of sale, there
        // with punctuation and here as bare digits. Changing either one breaks the pairing of 10
        // with 1.
        QVERIFY(exec(QStringLiteral("t_erp"), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC) VALUES "
                                                             "(10, '12345678000195')")));
        QVERIFY(exec(QStringLiteral("t_erp"), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC) VALUES "
                                                             "(30, '33333333000133')")));
        // linhaErp() gives this code to each line, whatever its situation. The text "Tributado 18"
        // appears in none of the expected rows, which follow the situation and the rate instead.
        QVERIFY(exec(QStringLiteral("t_erp"), QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, "
                                                             "DES_TRIBUTACAO) VALUES (1, 'Tributado 18')")));

        // Point of sale, PDV 1: a sale with two taxations, a line without taxation and a negative line; a
        // cancellation coupon that counts nowhere.
        QVERIFY(exec(QStringLiteral("t_pos"),
                     QStringLiteral("INSERT INTO cupom (dataproc, nroloja, PDV, NroCupom, FlagFimCupom, tipooperacao) "
                                    "VALUES (?, 1, 1, 1, 1, 1), (?, 1, 1, 2, 1, 12)"),
                     {Dia, Dia}));
        QVERIFY(item(1, 10.00, QStringLiteral("T18")));
        QVERIFY(item(1, 5.50, QStringLiteral("T18")));
        QVERIFY(item(1, 3.00, QStringLiteral("F")));
        // A null that still has the string type, so the column receives NULL and not an empty
        // text.
        QVERIFY(item(1, 2.00, QVariant(QMetaType(QMetaType::QString))));
        // Its own EAN, different from the default of item(), shows that the row in the grid of
        // negative items comes from this line.
        QVERIFY(item(1, -1.50, QStringLiteral("T18"), QStringLiteral("7891000100")));
        // Belongs to the cancellation coupon. If it were counted, T18 would show 113,00 instead of
        // 14,00.
        QVERIFY(item(2, 99.00, QStringLiteral("T18")));

        // ERP, store 10 PDV 1: each situation, two substitution rates, and three lines that do not count.
        QVERIFY(linhaErp(10, 1, QStringLiteral("T"), 18, 20.00));
        // Same situation as the next line but another rate, which is why the grid shows 3,00 and
        // 4,00 apart and not 7,00 together.
        QVERIFY(linhaErp(10, 2, QStringLiteral("F"), 0, 3.00));
        QVERIFY(linhaErp(10, 3, QStringLiteral("F"), 12, 4.00));
        QVERIFY(linhaErp(10, 4, QStringLiteral("I"), 0, 1.00));
        QVERIFY(linhaErp(10, 5, QStringLiteral("N"), 0, 0.50));
        QVERIFY(linhaErp(10, 6, QStringLiteral("X"), 0, 0.25));
        // Cancelled coupon; the next two lines differ by the indicator 1 and by the quantity 0.
        // Each is worth 100.00 at 18%, so one counted by mistake would turn the 20,00 of the first
        // row into 120,00.
        QVERIFY(linhaErp(10, 7, QStringLiteral("T"), 18, 100.00, QStringLiteral("S")));
        QVERIFY(linhaErp(10, 8, QStringLiteral("T"), 18, 100.00, QStringLiteral("N"), 1));
        QVERIFY(linhaErp(10, 9, QStringLiteral("T"), 18, 100.00, QStringLiteral("N"), 0, 0));
        QVERIFY(linhaErp(30, 1, QStringLiteral("I"), 0, 7.00));

        m_sessao = std::make_unique<AnaliseSessao>(QStringLiteral("tottrib"));
        const QString pasta = m_dir.filePath(QStringLiteral("korva"));
        QDir().mkpath(pasta);
        QVERIFY(KorvaConfig::write(pasta + QStringLiteral("/KORVA.XML"),
                                   TestSupport::analysisKorvaValues(erpFile, posDb), &erro));
        KorvaAnalise korva;
        // This call and the ones below report by text, where empty means success; QCOMPARE with an
        // empty string prints the message when one fails. The order is load, connect, build the
        // statements, and open the stores last.
        QCOMPARE(PR_CarregaKorva(pasta, korva), QString());
        QCOMPARE(m_sessao->PR_ConectaBancos(korva), QString());
        QCOMPARE(m_sessao->PR_MontaQuerys(korva), QString());
        m_lojas = std::make_unique<LojasAnalise>(*m_sessao);
        QCOMPARE(m_lojas->abre(), QString());
    }

    void init() {
        m_caixas.clear();
        // Runs before each test function and each data row. The handler records the box and
        // answers with its default button, so no dialog waits for a user.
        TMensagemSistema::setHandler([this](const QString& titulo, const QString& texto, int flags) {
            m_caixas.append(titulo + QStringLiteral(": ") + texto);
            return TMensagemSistema::defaultButton(flags);
        });
    }
    void cleanup() { TMensagemSistema::setHandler({}); }

    // No search is run here, so titles and column headers must be in place as soon as the form is
    // built.
    void aparencia() {
        auto t = tela(QStringLiteral("10"), QStringLiteral("1"));
        QCOMPARE(t->windowTitle(), QStringLiteral("Total por Tributações"));
        // isHidden() tells a control that was hidden on purpose. isVisible() would be false for
        // every control here, as the form itself is not shown.
        QVERIFY(t->ckbDiferenca->isHidden());
        QCOMPARE(t->gbGestao->title(), QStringLiteral("Gestão"));
        QCOMPARE(t->gbFrente->title(), QStringLiteral("Frente"));
        QCOMPARE(titulos(t->dbgTribGes), (QStringList{"Descrição", "Valor"}));
        QCOMPARE(titulos(t->DBGrid1), (QStringList{"Descrição", "Valor"}));
        QCOMPARE(titulos(t->dbgTribFrent), (QStringList{"Valor"}));
        QCOMPARE(titulos(t->DBGrid2), (QStringList{"Cupom", "EAN", "Valor"}));
        QCOMPARE(t->lblSemTributacao->text(), QStringLiteral("Produtos sem tributação vinculada "));
        QCOMPARE(t->lblItensNegativos->text(), QStringLiteral("Cupons com itens negativos"));
        QVERIFY(t->dbgTribGes->editTriggers() == QAbstractItemView::NoEditTriggers);
        QVERIFY(m_caixas.isEmpty());
    }

    void pesquisa() {
        auto t = tela(QStringLiteral("10"), QStringLiteral("1"));
        QVERIFY(t->spbtnPesquisarClick());
        QCOMPARE(m_caixas, QStringList());
        // Firebird writes the rounded rate 18 as "18.00", the till's legend is T18: one line, as the two
        // substitution rates of the ERP and the till's F are; what one side lacks is empty on it; the totals
        // close both grids.
        QCOMPARE(textos(t->dbgTribGes), (QStringList{"18.00% Tributado | R$ 20,00", "Substituição | R$ 7,00",
                                                     "Isento | R$ 1,00", "Não Tributado | R$ 0,50",
                                                     "Tributação Desconhecida | R$ 0,25", " | ", "Total | R$ 28,75"}));
        QCOMPARE(textos(t->DBGrid1),
                 (QStringList{"T18 | R$ 14,00", "F | R$ 3,00", " | ", " | ", " | ", " | R$ 2,00", "Total | R$ 19,00"}));
        // Every value line disagrees here, and so do the totals: the value cells are marked, the
        // descriptions are not.
        for (const QTableView* grade : {t->dbgTribGes, t->DBGrid1})
            for (int r = 0; r < grade->model()->rowCount(); ++r) {
                QVERIFY(grade->model()->index(r, 1).data(ResumoVendasModel::CelulaDivergenteRole).toBool());
                QVERIFY(!grade->model()->index(r, 0).data(ResumoVendasModel::CelulaDivergenteRole).toBool());
            }
        QCOMPARE(textos(t->dbgTribFrent), (QStringList{"R$ 2,00"}));
        QCOMPARE(textos(t->DBGrid2), (QStringList{"1 | 7891000100 | -R$ 1,50"}));

        const QString screenshots = qEnvironmentVariable("VARNO_SCREENSHOTS_DIR");
        if (!screenshots.isEmpty()) {
            t->resize(1366, 768); // the README's pictures are of the operators' screen
            t->show();
            QCoreApplication::processEvents();
            QDir().mkpath(screenshots);
            QVERIFY(t->grab().save(screenshots + QStringLiteral("/quentara-total-tributacoes.png")));
        }
    }

    // The ERP grid fills; the point-of-sale statements run with store number 0 and find nothing.
    void lojaSemFrente() {
        auto t = tela(QStringLiteral("30"), QStringLiteral("1"));
        QVERIFY(t->spbtnPesquisarClick());
        QCOMPARE(textos(t->dbgTribGes), (QStringList{"Isento | R$ 7,00", "Total | R$ 7,00"}));
        QCOMPARE(textos(t->DBGrid1), (QStringList{" | ", "Total | R$ 0,00"}));
        QCOMPARE(textos(t->dbgTribFrent), (QStringList{""})); // a null total shows empty
        QCOMPARE(textos(t->DBGrid2), QStringList());
        // An empty grid says so; the others show their rows.
        auto aviso = [](const QTableView* g) {
            const auto* l = g->findChild<QLabel*>(QStringLiteral("lblGradeVazia"));
            return l && !l->isHidden() ? l->text() : QString();
        };
        QCOMPARE(aviso(t->DBGrid1), QString()); // lined up with the ERP's taxations, empty ones
        QCOMPARE(aviso(t->DBGrid2), QStringLiteral("Nenhum registro"));
        QCOMPARE(aviso(t->dbgTribGes), QString());
        QCOMPARE(aviso(t->dbgTribFrent), QString());
    }

    // Each grid sorts by the column clicked: the amounts by value, the descriptions as text. The two
    // sides' grids are lined up by taxation: the other side follows the grid clicked, line for line, and
    // the totals stay last.
    void ordenacao() {
        auto t = tela(QStringLiteral("10"), QStringLiteral("1"));
        QVERIFY(t->spbtnPesquisarClick());
        for (const QTableView* g : {t->dbgTribGes, t->DBGrid1, t->dbgTribFrent, t->DBGrid2})
            QVERIFY(g->horizontalHeader()->isSortIndicatorShown());
        t->dbgTribGes->sortByColumn(1, Qt::AscendingOrder);
        QCOMPARE(textos(t->dbgTribGes),
                 (QStringList{" | ", "Tributação Desconhecida | R$ 0,25", "Não Tributado | R$ 0,50", "Isento | R$ 1,00",
                              "Substituição | R$ 7,00", "18.00% Tributado | R$ 20,00", "Total | R$ 28,75"}));
        QCOMPARE(textos(t->DBGrid1),
                 (QStringList{" | R$ 2,00", " | ", " | ", " | ", "F | R$ 3,00", "T18 | R$ 14,00", "Total | R$ 19,00"}));
        QCOMPARE(t->DBGrid1->horizontalHeader()->sortIndicatorSection(), 1);
        t->DBGrid1->sortByColumn(1, Qt::DescendingOrder);
        QCOMPARE(textos(t->DBGrid1),
                 (QStringList{"T18 | R$ 14,00", "F | R$ 3,00", " | R$ 2,00", " | ", " | ", " | ", "Total | R$ 19,00"}));
        QCOMPARE(textos(t->dbgTribGes).mid(0, 3),
                 (QStringList{"18.00% Tributado | R$ 20,00", "Substituição | R$ 7,00", " | "}));
        QCOMPARE(textos(t->dbgTribGes).last(), QStringLiteral("Total | R$ 28,75"));
        QCOMPARE(t->dbgTribGes->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        // A new search keeps the order chosen, both sides still line by line.
        QVERIFY(t->spbtnPesquisarClick());
        QCOMPARE(textos(t->DBGrid1).first(), QStringLiteral("T18 | R$ 14,00"));
        QCOMPARE(textos(t->dbgTribGes).first(), QStringLiteral("18.00% Tributado | R$ 20,00"));
        QVERIFY(m_caixas.isEmpty());
    }

    void entradaInvalida_data() {
        QTest::addColumn<QString>("loja");
        QTest::addColumn<QString>("pdv");
        QTest::addColumn<QString>("caixa");
        QTest::newRow("pdv x") << "10"
                               << "x"
                               << "Erro: Exceção não tratada. Erro: 'x' não é um valor inteiro válido";
        QTest::newRow("loja abc") << "abc"
                                  << "1"
                                  << "Erro: Exceção não tratada. Erro: 'abc' não é um valor inteiro válido";
        // The empty PDV has a message of its own, without the "Exceção não tratada" prefix that
        // the two conversion failures carry.
        QTest::newRow("pdv vazio") << "10"
                                   << ""
                                   << "Erro: PDV Não Informada!";
    }
    // One message; the grids keep what the last good search showed.
    void entradaInvalida() {
        QFETCH(QString, loja);
        QFETCH(QString, pdv);
        QFETCH(QString, caixa);
        auto t = tela(QStringLiteral("10"), QStringLiteral("1"));
        // A good search comes first so that there are rows to keep; with empty grids the
        // comparison with `antes` would prove nothing.
        QVERIFY(t->spbtnPesquisarClick());
        const QStringList antes = textos(t->dbgTribGes);
        t->edtLoja->setText(loja);
        t->edtPDV->setText(pdv);
        QVERIFY(!t->spbtnPesquisarClick());
        QCOMPARE(m_caixas, QStringList{caixa});
        QCOMPARE(textos(t->dbgTribGes), antes);
        QCOMPARE(textos(t->DBGrid2).size(), 1);
    }

    // A database that refuses a statement goes to the program-wide handler; the ERP grid keeps its rows.
    void falhaNoBanco() {
        auto t = tela(QStringLiteral("10"), QStringLiteral("1"));
        const QString original = m_sessao->frente.catalogo.qrTotSemTrib;
        m_sessao->frente.catalogo.qrTotSemTrib = QStringLiteral("SELECT VAL_TRIB FROM tabela_que_nao_existe");
        QVERIFY(!t->spbtnPesquisarClick());
        m_sessao->frente.catalogo.qrTotSemTrib = original;
        QCOMPARE(m_caixas.size(), 1);
        QVERIFY2(m_caixas.first().startsWith(QStringLiteral("Erro: Exceção não tratada. Erro: ")),
                 qPrintable(m_caixas.first()));
        QVERIFY2(m_caixas.first().contains(QStringLiteral("tabela_que_nao_existe")), qPrintable(m_caixas.first()));
        QCOMPARE(textos(t->dbgTribGes).size(), 7); // six lines and the totals
        QCOMPARE(textos(t->DBGrid1).size(), 7);
        QCOMPARE(textos(t->dbgTribFrent), QStringList());
    }

    void metadeDaLargura_data() {
        QTest::addColumn<int>("largura");
        QTest::newRow("800") << 800;
        QTest::newRow("1301") << 1301;
    }
    void metadeDaLargura() {
        QFETCH(int, largura);
        auto t = tela(QStringLiteral("10"), QStringLiteral("1"));
        t->resize(largura, 500);
        t->show();
        QCoreApplication::processEvents();
        // Integer division rounds down: a pnCentro of 1301 would give gbGestao 650.
        QCOMPARE(t->gbGestao->width(), t->pnCentro->width() / 2);
        // The second size checks that the half is worked out again on a resize and not just when
        // the form is first shown.
        t->resize(largura + 200, 500);
        QCoreApplication::processEvents();
        QCOMPARE(t->gbGestao->width(), t->pnCentro->width() / 2);
    }
};

// Creates the QApplication that the forms and the qApp in initTestCase need.
QTEST_MAIN(TestFrmTotalTrib)
#include "TestFrmTotalTrib.moc"
