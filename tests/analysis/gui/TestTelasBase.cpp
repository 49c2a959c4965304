// The base screens' parameter checks, the start date that resets the end date, the check-list limiter and
// the summary grid's model (formats, highlight, filter) and the grids' sorting, without databases.

#include "compare/AnaliseSessao.h"
#include "compare/LojasAnalise.h"
#include "screens/CampoData.h"
#include "screens/GridTools.h"
#include "screens/ResumoVendasModel.h"
#include "screens/TFrmModelo.h"
#include "screens/TfrmModeloPdv.h"
#include "screens/TfrmResumoVendas.h"
#include "ui/TMensagemSistema.h"

#include <QBrush>
#include <QCheckBox>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

// Exercises the base screens, the sales summary model and the sortable grids through their public
// calls, with real widgets that are never shown and rows built in memory. Before each test, and
// each row of a data-driven one, init swaps the message boxes for a recorder, so a test triggers a
// search and then reads the texts in m_caixas. Every screen takes the same session and store
// object, which has no connections, so building a screen already leaves a message behind. Model
// tests skip the screens and feed LinhaResumo rows straight in; registering that type here lets a
// test table carry it.
Q_DECLARE_METATYPE(LinhaResumo)

class TestTelasBase : public QObject {
    Q_OBJECT

private:
    // Texts of the boxes raised since the last clear, in order. Tests compare the whole list, so
    // an extra box fails them as surely as a missing one.
    QStringList m_caixas;
    // Must stay above m_lojas: members are initialised in declaration order and m_lojas is built
    // from this session.
    AnaliseSessao m_sessao{QStringLiteral("telasbase")};
    LojasAnalise m_lojas{m_sessao};

    // Fills a list with unchecked stores. The list's constructor argument appends each item and
    // gives the list ownership, and clear() deletes whatever was there, so it also replaces what a
    // screen loaded by itself.
    static void adicionaLojas(QListWidget* lista, const QList<int>& codigos) {
        lista->clear();
        for (int codigo : codigos) {
            auto* item = new QListWidgetItem(QString::number(codigo), lista);
            // ItemIsSelectable is left out, so a store can be ticked but not selected.
            // ItemIsEnabled is the flag the limiter test watches, so each item has to start with
            // it.
            item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            item->setCheckState(Qt::Unchecked);
        }
    }

    // Builds one summary row for a day of March 2026. Only the item amounts can differ: linha(2,
    // 7, 2, 50, 40) has 50 in the map and financial pairs on both sides, and 50 against 40 in
    // items.
    static LinhaResumo linha(int dia, int loja, int pdv, double itensFrente, double itensGestao) {
        LinhaResumo l;
        l.DATA = QDate(2026, 3, dia);
        l.LOJA = loja;
        l.PDV = pdv;
        l.MAPA_FRENTE = l.MAPA_GESTAO = l.FINANC_FRENTE = l.FINANC_GESTAO = itensFrente;
        l.ITENS_FRENTE = itensFrente;
        l.ITENS_GESTAO = itensGestao;
        // Comes last because calculaDiferenca reads the amounts set above. A test that changes an
        // amount afterwards keeps the DIFERENCA worked out here.
        l.DIFERENCA = calculaDiferenca(l);
        return l;
    }

private slots:
    // The handler answers with each box's default button, so no modal box opens and waits for a
    // user who isn't there.
    void init() {
        m_caixas.clear();
        TMensagemSistema::setHandler([this](const QString&, const QString& texto, int flags) {
            m_caixas.append(texto);
            return TMensagemSistema::defaultButton(flags);
        });
    }
    // The handler holds this object's pointer, so it is taken out after every test instead of
    // staying installed in the static slot.
    void cleanup() { TMensagemSistema::setHandler({}); }

    // Without connections the store list cannot be read: the screen says so and still opens.
    void lojasSemConexao() {
        TFrmModelo tela(m_sessao, m_lojas);
        // The one box comes from the constructor, since nothing else has run after init. That is
        // why the tests counting search messages clear m_caixas once their screen is built.
        QCOMPARE(m_caixas.size(), 1);
        QVERIFY2(m_caixas.at(0).startsWith(QStringLiteral("Erro Carregar Lojas : ")), qPrintable(m_caixas.at(0)));
        QCOMPARE(tela.ClbLojas->count(), 0);
        QCOMPARE(tela.windowTitle(), QStringLiteral("Modelo"));
        QCOMPARE(tela.CPInicio->toolTip(), QStringLiteral("Data inicial"));
        QCOMPARE(tela.CPFim->toolTip(), QStringLiteral("Data final"));
    }

    void verificacoesModelo_data() {
        QTest::addColumn<bool>("comInicio");
        QTest::addColumn<bool>("comFim");
        QTest::addColumn<QString>("mensagem");
        // No store is ticked in this row or the next either, yet only the date message is
        // expected: the date check has to come first and stop the search.
        QTest::newRow("sem data inicial") << false << true << QStringLiteral("Data não informada!");
        QTest::newRow("sem data final") << true << false << QStringLiteral("Data não informada!");
        QTest::newRow("nenhuma loja marcada") << true << true << QStringLiteral("Nenhuma Loja Selecionada!");
    }
    void verificacoesModelo() {
        QFETCH(bool, comInicio);
        QFETCH(bool, comFim);
        QFETCH(QString, mensagem);
        TFrmModelo tela(m_sessao, m_lojas);
        // The stores are there but unticked, so the third case is about an empty selection and not
        // about an empty list.
        adicionaLojas(tela.ClbLojas, {3, 7});
        tela.vLojas = QStringLiteral("antes");
        m_caixas.clear();
        tela.CPInicio->setDate(QDate(2026, 3, 2));
        // The end date is set after the start date, because setting the start overwrites the end.
        // Clearing follows both, so a missing date is really missing when the search runs.
        tela.CPFim->setDate(QDate(2026, 3, 4));
        if (!comInicio)
            tela.CPInicio->limpa();
        if (!comFim)
            tela.CPFim->limpa();
        // False means the check refused the search. The list comparison then demands exactly one
        // box, so a second failing check must not add its own.
        QVERIFY(!tela.spbtnPesquisarClick());
        QCOMPARE(m_caixas, QStringList{mensagem});
    }

    void verificacoesModeloPdv_data() {
        QTest::addColumn<bool>("comData");
        QTest::addColumn<QString>("loja");
        QTest::addColumn<QString>("pdv");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("sem data") << false << "1"
                                  << "1" << QStringLiteral("Data não informada!");
        QTest::newRow("sem loja") << true << ""
                                  << "1" << QStringLiteral("Loja Não Informada!");
        QTest::newRow("sem PDV") << true << "1"
                                 << "" << QStringLiteral("PDV Não Informada!");
        // An empty expected message stands for success: the search call must return true and no
        // box may appear.
        QTest::newRow("tudo informado") << true << "7"
                                        << "2" << QString();
        // Not a number: the derived screen fails later, with its own message.
        QTest::newRow("loja em texto") << true << "abc"
                                       << "2" << QString();
    }
    void verificacoesModeloPdv() {
        QFETCH(bool, comData);
        QFETCH(QString, loja);
        QFETCH(QString, pdv);
        QFETCH(QString, mensagem);
        TfrmModeloPdv tela(m_sessao, m_lojas);
        // The screen opens with store and PDV at 1. It must also open with a date, because the
        // test sets none and the complete case still passes.
        QCOMPARE(tela.edtLoja->text(), QStringLiteral("1"));
        QCOMPARE(tela.edtPDV->text(), QStringLiteral("1"));
        QCOMPARE(tela.CPInicio->toolTip(), QStringLiteral("Data pesquisa"));
        m_caixas.clear();
        if (!comData)
            tela.CPInicio->limpa();
        tela.edtLoja->setText(loja);
        tela.edtPDV->setText(pdv);
        // Ties the return value to the message: true only when the row expects no text.
        QCOMPARE(tela.spbtnPesquisarClick(), mensagem.isEmpty());
        QCOMPARE(m_caixas, mensagem.isEmpty() ? QStringList{} : QStringList{mensagem});
    }

    // A new start date makes a one-day period until the end date is changed.
    void dataInicialCopiaParaFinal() {
        TFrmModelo tela(m_sessao, m_lojas);
        tela.CPFim->setDate(QDate(2026, 5, 31));
        tela.CPInicio->setDate(QDate(2026, 5, 10));
        // The end moves back from 31 May to 10 May with the start. The later change to 12 May must
        // leave the start alone, so the copy runs in one direction only.
        QCOMPARE(tela.CPFim->date(), QDate(2026, 5, 10));
        tela.CPFim->setDate(QDate(2026, 5, 12));
        QCOMPARE(tela.CPInicio->date(), QDate(2026, 5, 10));
    }

    // The numbers are row positions, not store codes: position 2 is store 7. With two ticked, 0
    // and 2, the limit of 1 keeps 0 ticked and both unticks and disables 2.
    void limitadorCheckListBox_data() {
        QTest::addColumn<QList<int>>("marcar");
        QTest::addColumn<QList<int>>("marcados");
        QTest::addColumn<QList<int>>("habilitados");
        QTest::newRow("nenhum") << QList<int>{} << QList<int>{} << QList<int>{0, 1, 2};
        QTest::newRow("um") << QList<int>{1} << QList<int>{1} << QList<int>{1};
        QTest::newRow("dois: fica o primeiro") << QList<int>{0, 2} << QList<int>{0} << QList<int>{0};
    }
    void limitadorCheckListBox() {
        QFETCH(QList<int>, marcar);
        QFETCH(QList<int>, marcados);
        QFETCH(QList<int>, habilitados);
        QListWidget lista;
        adicionaLojas(&lista, {3, 5, 7});
        for (int i : marcar)
            lista.item(i)->setCheckState(Qt::Checked);
        // Called by hand because this bare list has no screen behind it to react to a tick. The
        // second argument is how many stores may stay ticked.
        TFrmModelo::limitadorCheckListBox(&lista, 1);
        QList<int> m, h;
        for (int i = 0; i < lista.count(); ++i) {
            if (lista.item(i)->checkState() == Qt::Checked)
                m << i;
            if (lista.item(i)->flags() & Qt::ItemIsEnabled)
                h << i;
        }
        QCOMPARE(m, marcados);
        QCOMPARE(h, habilitados);
        // Unchecking the one store frees the others again.
        for (int i : marcados)
            lista.item(i)->setCheckState(Qt::Unchecked);
        // The same call also lifts the limit: with nothing ticked it must give back the enabled
        // flag it took from the other rows.
        TFrmModelo::limitadorCheckListBox(&lista, 1);
        for (int i = 0; i < lista.count(); ++i)
            QVERIFY(lista.item(i)->flags() & Qt::ItemIsEnabled);
    }

    void formatoMoeda_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("milhar") << 1234.56 << QStringLiteral("R$ 1.234,56");
        QTest::newRow("zero") << 0.0 << QStringLiteral("R$ 0,00");
        QTest::newRow("milhão") << 1000000.5 << QStringLiteral("R$ 1.000.000,50");
        // The minus sign goes before the currency symbol, not between the symbol and the digits.
        // The grid's difference column relies on the same form, as in -R$ 10,00.
        QTest::newRow("negativo") << -12.3 << QStringLiteral("-R$ 12,30");
    }
    void formatoMoeda() {
        QFETCH(double, valor);
        QFETCH(QString, texto);
        QCOMPARE(ResumoVendasModel::formataMoeda(valor), texto);
    }

    void gradeDoResumo() {
        ResumoVendasModel model;
        // Only the middle row differs, 50 against 40, so row 1 is the one to highlight and the one
        // the filter keeps.
        model.setLinhas({linha(2, 7, 1, 100, 100), linha(2, 7, 2, 50, 40), linha(3, 7, 1, 10, 10)});
        QCOMPARE(model.columnCount(), 11);
        // The titles are compared by position, so this list also fixes the column order.
        const QStringList titulos = {"Data",
                                     "Loja",
                                     "PDV",
                                     "Mapa Tavarix",
                                     "Mapa Frente",
                                     "Itens Tavarix",
                                     "Itens Frente",
                                     "Financeiro Tavarix",
                                     "Financeiro Frente",
                                     "Diferença",
                                     "Situação"};
        for (int c = 0; c < titulos.size(); ++c)
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), titulos.at(c));
        QCOMPARE(model.headerData(ResumoVendasModel::MAPA_GESTAO, Qt::Horizontal, Qt::ForegroundRole)
                     .value<QBrush>()
                     .color(),
                 QColor(0, 128, 0));
        QCOMPARE(model.headerData(ResumoVendasModel::ITENS_FRENTE, Qt::Horizontal, Qt::ForegroundRole)
                     .value<QBrush>()
                     .color(),
                 QColor(0, 0, 128));
        QCOMPARE(model.headerData(ResumoVendasModel::FINANC_GESTAO, Qt::Horizontal, Qt::ForegroundRole)
                     .value<QBrush>()
                     .color(),
                 QColor(0, 128, 128));
        QCOMPARE(model.data(model.index(1, ResumoVendasModel::DATA)).toString(), QStringLiteral("02/03/2026"));
        QCOMPARE(model.data(model.index(1, ResumoVendasModel::ITENS_GESTAO)).toString(), QStringLiteral("R$ 40,00"));

        // Highlight only while asked for, and only on the difference row.
        QVERIFY(!model.data(model.index(1, 0), Qt::BackgroundRole).isValid());
        model.setDestaque(true);
        // Every column of the differing row must be yellow, including date, store and PDV, not
        // just the amounts.
        for (int c = 0; c < model.columnCount(); ++c)
            QCOMPARE(model.data(model.index(1, c), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::yellow));
        QVERIFY(!model.data(model.index(0, 0), Qt::BackgroundRole).isValid());

        model.setFiltroDiferenca(true);
        QCOMPARE(model.rowCount(), 1);
        // With the filter on, linha counts the rows shown: position 0 is PDV 2, which was row 1
        // before. Code that takes a row from the grid must not use that number on the full list.
        QCOMPARE(model.linha(0).PDV, 2);
        model.setFiltroDiferenca(false);
        QCOMPARE(model.rowCount(), 3);
    }

    // The cells that differ are marked (bold red, a tooltip), not only the row; the difference column is
    // ERP minus point of sale; an ERP-only row says so; the totals strip sums the rows shown.
    void marcasDaGrade_data() {
        QTest::addColumn<LinhaResumo>("linha");
        QTest::addColumn<QList<int>>("marcadas"); // the columns marked
        QTest::addColumn<QString>("diferenca");
        QTest::addColumn<QString>("situacao");
        // The columns are listed from left to right, the order in which marcasDaGrade collects
        // them. A list in another order would fail even with the right cells.
        const int mg = ResumoVendasModel::MAPA_GESTAO, mf = ResumoVendasModel::MAPA_FRENTE,
                  ig = ResumoVendasModel::ITENS_GESTAO, iff = ResumoVendasModel::ITENS_FRENTE,
                  fg = ResumoVendasModel::FINANC_GESTAO, ff = ResumoVendasModel::FINANC_FRENTE;
        QTest::newRow("iguais") << linha(2, 7, 1, 100, 100) << QList<int>{} << "R$ 0,00" << QString();
        QTest::newRow("itens a menos no erp")
            << linha(2, 7, 2, 50, 40) << QList<int>{ig, iff} << "-R$ 10,00" << QString();
        LinhaResumo mapaCurto = linha(2, 7, 3, 15.5, 15.5);
        // One cent, 15.50 against 15.49, is enough to mark the map pair. The difference column
        // still shows R$ 0,00 because it subtracts the item amounts alone.
        mapaCurto.MAPA_GESTAO = 15.49;
        QTest::newRow("mapa curto") << mapaCurto << QList<int>{mg, mf} << "R$ 0,00" << QString();
        LinhaResumo soErp = linha(2, 7, 9, 0, 123.45);
        soErp.MAPA_GESTAO = 0;
        // Items and financial are 123.45 against 0, so both pairs are marked. The map is 0 on both
        // sides and stays unmarked, even in a row found only in the ERP.
        soErp.FINANC_GESTAO = 123.45;
        soErp.erpOnly = true;
        QTest::newRow("somente no erp") << soErp << QList<int>{ig, iff, fg, ff} << "R$ 123,45"
                                        << "Somente no Tavarix";
    }
    void marcasDaGrade() {
        QFETCH(LinhaResumo, linha);
        QFETCH(QList<int>, marcadas);
        QFETCH(QString, diferenca);
        QFETCH(QString, situacao);
        ResumoVendasModel model;
        model.setLinhas({linha});
        QList<int> vistas;
        for (int c = 0; c < model.columnCount(); ++c)
            if (model.index(0, c).data(ResumoVendasModel::CelulaDivergenteRole).toBool()) {
                vistas << c;
                QVERIFY(model.index(0, c).data(Qt::FontRole).value<QFont>().bold());
                QCOMPARE(model.index(0, c).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(176, 0, 0));
            }
        // Comparing the full list catches a mark too many as well as one missing; the loop alone
        // checks only the look of cells already marked.
        QCOMPARE(vistas, marcadas);
        QCOMPARE(model.index(0, ResumoVendasModel::DIFERENCA_VALOR).data().toString(), diferenca);
        QCOMPARE(model.index(0, ResumoVendasModel::SITUACAO).data().toString(), situacao);
    }

    void linhaDeTotais() {
        ResumoVendasModel totais;
        // Point of sale items: 100 + 50 + 10.10 = 160.10. ERP items: 100 + 40 + 10.10 = 150.10.
        // The difference is 150.10 - 160.10 = -10.00.
        totais.setTotais({linha(2, 7, 1, 100, 100), linha(2, 7, 2, 50, 40), linha(3, 7, 1, 10.10, 10.10)});
        QCOMPARE(totais.rowCount(), 1);
        QCOMPARE(totais.index(0, ResumoVendasModel::DATA).data().toString(), QStringLiteral("Total"));
        // The store cell has no value at all, rather than a zero that would read as a store
        // number.
        QVERIFY(!totais.index(0, ResumoVendasModel::LOJA).data().isValid());
        QCOMPARE(totais.index(0, ResumoVendasModel::ITENS_FRENTE).data().toString(), QStringLiteral("R$ 160,10"));
        QCOMPARE(totais.index(0, ResumoVendasModel::ITENS_GESTAO).data().toString(), QStringLiteral("R$ 150,10"));
        QCOMPARE(totais.index(0, ResumoVendasModel::DIFERENCA_VALOR).data().toString(), QStringLiteral("-R$ 10,00"));
    }

    // Stores 7 and 9 on 2 March merge into one day: 100.1 + 0.2 = 100.3 and 100.1 + 0.1 = 100.2.
    // The second sum shows that the ERP side adds ITENS_GESTAO, as the other amounts would give
    // 100.3. QCOMPARE allows for rounding in doubles, so the sums needn't match bit for bit.
    void totaisDoGrafico() {
        const auto dias = TfrmResumoVendas::totaisPorDia(
            {linha(2, 7, 1, 100.1, 100.1), linha(2, 9, 1, 0.2, 0.1), linha(3, 7, 1, 10, 10)});
        QCOMPARE(dias.size(), 2);
        QCOMPARE(dias.at(0).data, QDate(2026, 3, 2));
        QCOMPARE(dias.at(0).frente, 100.3);
        QCOMPARE(dias.at(0).tavarix, 100.2);
        QVERIFY(dias.at(0).diferenca);
        QVERIFY(!dias.at(1).diferenca);
    }

    // Before the first search the difference box is hidden, and a cancelled search keeps it so.
    void caixaDeDiferencaAntesDaPesquisa() {
        TfrmResumoVendas tela(m_sessao, m_lojas);
        // isHidden() is used because the screen is never shown: isVisible() would be false for
        // every widget in it, while this is true only for a box hidden on purpose.
        QVERIFY(tela.ckbDiferenca->isHidden());
        // Without a date the search stops at its parameter check.
        tela.CPInicio->limpa();
        QVERIFY(!tela.spbtnPesquisarClick());
        QVERIFY(tela.ckbDiferenca->isHidden());
        QCOMPARE(tela.model()->rowCount(), 0);
    }

    // The grids sort a column by what its cells mean: amounts and numbers by value, dates by date (across
    // months and years), text in the language's order; empty cells first. Ascending, then descending.
    void ordenacaoDasGrades_data() {
        QTest::addColumn<QStringList>("celulas");
        QTest::addColumn<QStringList>("ordenadas");
        QTest::newRow("valores") << QStringList{"R$ 100,00", "R$ 1.234,56", "-R$ 5,00", "R$ 99,90", "", "R$ 0,00"}
                                 << QStringList{"", "-R$ 5,00", "R$ 0,00", "R$ 99,90", "R$ 100,00", "R$ 1.234,56"};
        QTest::newRow("datas") << QStringList{"02/01/2027", "31/12/2026", "15/03/2025", "01/02/2026"}
                               << QStringList{"15/03/2025", "01/02/2026", "31/12/2026", "02/01/2027"};
        QTest::newRow("datas e horas") << QStringList{"02/01/2027 08:00:00", "31/12/2026 23:59:59",
                                                      "02/01/2027 07:59:00"}
                                       << QStringList{"31/12/2026 23:59:59", "02/01/2027 07:59:00",
                                                      "02/01/2027 08:00:00"};
        // The point groups thousands, so "1.000" is a thousand and goes after 100, not a one that
        // goes before 2.
        QTest::newRow("números") << QStringList{"10", "9", "100", "1.000", "2"}
                                 << QStringList{"2", "9", "10", "100", "1.000"};
        QTest::newRow("taxas") << QStringList{"18,00%", "7%", "12,5%"} << QStringList{"7%", "12,5%", "18,00%"};
        QTest::newRow("texto") << QStringList{"Isento", "ágio", "Tributado", "Bebidas"}
                               << QStringList{"ágio", "Bebidas", "Isento", "Tributado"};
    }
    void ordenacaoDasGrades() {
        QFETCH(QStringList, celulas);
        QFETCH(QStringList, ordenadas);
        // Two columns: the sorted one is the second, the first keeps the row's origin.
        QStandardItemModel modelo(0, 2);
        for (int i = 0; i < celulas.size(); ++i)
            modelo.appendRow({new QStandardItem(QString::number(i)), new QStandardItem(celulas.at(i))});
        // The program's language, as its start sets it; the machine's own locale plays no part.
        const QLocale anterior;
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QTableView grade;
        GridSortProxy* ordem = GridSortProxy::install(&grade, &modelo);
        // Restored before the first QCOMPARE, since a failing one returns at once and would leave
        // the changed default to later tests. The sorts below run after this, so the proxy has to
        // take its language during install.
        QLocale::setDefault(anterior);
        // Reads through the view's own model, which gives the order on screen; modelo itself keeps
        // the order of insertion.
        auto coluna = [&grade] {
            QStringList textos;
            for (int r = 0; r < grade.model()->rowCount(); ++r)
                textos << grade.model()->index(r, 1).data().toString();
            return textos;
        };
        QCOMPARE(coluna(), celulas); // unsorted until a title is clicked
        grade.sortByColumn(1, Qt::AscendingOrder);
        QCOMPARE(coluna(), ordenadas);
        // Reversing gives the descending order only because no two cells in a case have equal
        // value. A new case with ties could fail here, as equal rows may keep their relative
        // order.
        std::reverse(ordenadas.begin(), ordenadas.end());
        grade.sortByColumn(1, Qt::DescendingOrder);
        QCOMPARE(coluna(), ordenadas);
        // Each grid row still leads to its own model row.
        for (int r = 0; r < grade.model()->rowCount(); ++r)
            QCOMPARE(modelo.item(ordem->sourceRow(grade.model()->index(r, 0)), 1)->text(), ordenadas.at(r));
    }

    // A totals row stays under the others whichever way a column is sorted.
    void linhaDeTotaisFicaNoFim() {
        QStandardItemModel modelo(0, 1);
        for (const char* valor : {"R$ 5,00", "R$ 1,00", "R$ 9,00"})
            modelo.appendRow(new QStandardItem(QString::fromUtf8(valor)));
        // The total is the largest amount, so ascending order would put it last anyway. The
        // descending sort is what proves the pin, since by value 15,00 would come first.
        auto* total = new QStandardItem(QStringLiteral("R$ 15,00"));
        total->setData(true, GridSortProxy::PinnedLastRole);
        modelo.appendRow(total);
        QTableView grade;
        GridSortProxy::install(&grade, &modelo);
        auto coluna = [&grade] {
            QStringList textos;
            for (int r = 0; r < grade.model()->rowCount(); ++r)
                textos << grade.model()->index(r, 0).data().toString();
            return textos;
        };
        grade.sortByColumn(0, Qt::AscendingOrder);
        // The extra parentheses are needed: without them the preprocessor would split the braced
        // list at its commas into separate macro arguments.
        QCOMPARE(coluna(), (QStringList{"R$ 1,00", "R$ 5,00", "R$ 9,00", "R$ 15,00"}));
        grade.sortByColumn(0, Qt::DescendingOrder);
        QCOMPARE(coluna(), (QStringList{"R$ 9,00", "R$ 5,00", "R$ 1,00", "R$ 15,00"}));
    }
};

// Supplies main() with the application object that the widgets need before they can be created.
QTEST_MAIN(TestTelasBase)
#include "TestTelasBase.moc"
