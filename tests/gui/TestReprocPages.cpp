// The "Reprocessamento" and "Manutenção" pages of the integrator's window, driven as an operator would, with
// the engine on its own thread against real databases: the type boxes and what they show, the lists the
// engine fills, the coupon grid, the window's own refusals, a real "Total por ECF's" run and the maintenance
// warning.
//
// With VARNO_SCREENSHOTS_DIR set, `screenshots` also writes one PNG per page into that folder.

#include "FindControl.h"
#include "ScreenPicture.h"
#include "SyncRig.h"

#include "app/Version.h"
#include "config/Scrambling.h"
#include "engine/SyncEngine.h"
#include "shell/GuiSession.h"
#include "shell/ReprocCuponsModel.h"
#include "shell/TFrmPrincipal.h"
#include "shell/ToggleSwitch.h"
#include "ui/TMensagemSistema.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One message box as the handler in initTestCase saw it. The button flags are not kept, so tests
// check what was shown and in which order, not which buttons were offered.
struct Box {
    QString title;
    QString text;
};

// The point of sale's store 3 is the ERP's store 7 (same CNPJ).
constexpr int kLojaFrente = 3;
// The two systems number the store differently, so a statement that used one number for the other
// would find no row. The link is the CNPJ: korva() writes it as bare digits in the ERP,
// initTestCase writes the same digits with punctuation on the point of sale.
constexpr int kLojaErp = 7;

// Days with sales: PDVs 1, 2 and 3 sell on the first, only PDV 2 on the second. The third has none.
QDate diaVendas() {
    // The days are worked out from today at each call, so two calls on either side of midnight
    // would name different days. That is why initTestCase waits near the end of a day before it
    // writes any data.
    return QDate::currentDate().addDays(-3);
}
// One day later than diaVendas(), so it can also serve as the last day of a period that starts
// there.
QDate diaSoPdv2() {
    return QDate::currentDate().addDays(-2);
}
// movimento() writes nothing this far back, so a type ticked for this day gets the "Nenhuma venda"
// box instead of a list.
QDate diaSemVendas() {
    return QDate::currentDate().addDays(-10);
}

// Day and month keep their leading zeros: 5 March 2024 gives "05/03/2024". The same text goes into
// the ERP's encrypted opening date and is compared with the grid, the run's log and the control
// log, so changing the format here changes all of them.
QString br(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// All tests share one session, one window and one pair of databases, because starting them is
// slow. init() brings the window back to a known state before each test, but not the databases: a
// test that changes read flags has to call movimento() again. Helpers that prepare data stop the
// program with qFatal, since a failed QVERIFY inside a helper would only leave the helper.
class TestReprocPages : public QObject {
    Q_OBJECT

private:
    // Holds the window's ini file. Members are destroyed in reverse order, so the folder outlives
    // the session that uses it.
    QTemporaryDir m_dir;
    SyncRig m_rig; // the databases and KORVA.XML; the window's engine opens its own connections
    // These two refer to strings inside m_rig and follow whatever the rig writes there later, so
    // they have to stay declared after it.
    QString& m_posDb = m_rig.posDb;
    QString& m_erpFile = m_rig.erpFile;
    std::unique_ptr<GuiSession> m_session;
    // Borrowed from m_session, which owns the window. It is set once the session has started and
    // must not be used after cleanupTestCase resets the session.
    TFrmPrincipal* w = nullptr;
    QList<Box> m_boxes;
    // The key is the title alone, so two boxes with the same title get the same answer. init()
    // empties the map, which keeps one test's answer from reaching the next.
    QMap<QString, int> m_respostas; // box title -> button pressed; the default button otherwise

    // Prepares the ERP database and returns the folder the session is started with. The rig has to
    // create the database first, because the inserts below run against it. The store row carries
    // the program's version, an opening time of today and a start of operation, the last two
    // encrypted.
    QString korva() {
        QString error;
        if (!m_rig.preparaErp(&error))
            qFatal("%s", qPrintable(error));
        const QString versao = FN_BuscaVersaoExe().section(QLatin1Char('.'), 0, 2);
        const QString abreDia = Scrambling::Encrypt2(br(QDate::currentDate()) + QStringLiteral(" 08:00:00"));
        QString iniOper;
        if (!Scrambling::EncryptDate(QStringLiteral("01/01/2020"), &iniOper))
            qFatal("EncryptDate");
        // The store number is filled in first, then the other three values in a single call. That
        // call replaces %2, %3 and %4 in one pass, so an encrypted text that happens to contain
        // something like "%4" is not taken for a placeholder. With three separate calls it could
        // be.
        erp({QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA, NUM_VER_BD_R, "
                            "DTA_ABRE_DIA, DTA_INI_OPER) VALUES (%1, 'LOJA CENTRO', '11222333000181', 'N', '%2', "
                            "'%3', '%4')")
                 .arg(kLojaErp)
                 .arg(versao, abreDia, iniOper),
             QStringLiteral("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA, TIPO_INTEGRA_FRENTE) VALUES (%1, 1)")
                 .arg(kLojaErp),
             QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (900, 'CONSUMIDOR', "
                            "'00000000000')"),
             QStringLiteral("UPDATE TAB_PARAMETRO_EMPRESA SET COD_PARCEIRO = 900")});
        return m_rig.korvaFolder;
    }

    // Runs the statements through the rig. A failure ends the whole test program with the
    // database's own message, because no later test could mean anything on half-prepared data.
    void erp(const QStringList& statements) {
        QString error;
        if (!m_rig.preencheErp(statements, &error))
            qFatal("%s", qPrintable(error));
    }

    // Returns the first column of every row as text; further columns are ignored and a NULL
    // becomes an empty string. It opens a connection of its own for each call, so it reads what
    // the engine has committed without sharing the engine's connection.
    QStringList erpTexts(const QString& sql) {
        QString error;
        QStringList result;
        {
            // The connection and the query live in an inner block so that both are gone before
            // removeDatabase below. Qt warns that a connection is still in use, and its queries
            // stop working, if one of them is alive at that point.
            QSqlDatabase db = TestSupport::openFirebird(QStringLiteral("teste"), m_erpFile, false, &error);
            if (!db.isOpen())
                qFatal("%s", qPrintable(error));
            QSqlQuery q(db);
            if (!q.exec(sql))
                qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            while (q.next())
                result << q.value(0).toString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("teste"));
        return result;
    }

    // Runs one statement on the point of sale and returns each row as its columns joined by a bar.
    // A statement without a result set, such as the insert in initTestCase, gives an empty list.
    // The connection name is also used by movimento(), so neither may be called while the other
    // has it open.
    QStringList pos(const QString& sql) {
        QString error;
        QStringList result;
        {
            QSqlDatabase db = TestSupport::openMariaDb(QStringLiteral("pos"), m_posDb, &error);
            if (!db.isOpen())
                qFatal("%s", qPrintable(error));
            QSqlQuery q(db);
            if (!q.exec(sql))
                qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            while (q.next()) {
                QStringList row;
                // The column count comes from the result itself, so callers may select as many
                // columns as they like: 'cupom', 1, 1 comes back as "cupom|1|1".
                for (int c = 0; c < q.record().count(); ++c)
                    row << q.value(c).toString();
                result << row.join(QLatin1Char('|'));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pos"));
        return result;
    }

    // Read flags per table and PDV, for the store's sales days: "cupom|1|1" = every coupon of PDV 1 read.
    QStringList flags() {
        // MIN makes one pending row decide for its PDV: flags 1, 1, 0 give 0, and only all ones
        // give 1. The grouping ignores the day, so PDV 2's line also covers its coupon of the
        // second day. The fixed order of tables and PDVs lets tests compare two snapshots as plain
        // lists.
        QStringList f;
        f << pos(QStringLiteral("SELECT 'cupom', PDV, MIN(LV) FROM cupom GROUP BY PDV ORDER BY PDV"));
        f << pos(QStringLiteral("SELECT 'mapa', NUM_PDV, MIN(LV) FROM mapa_resumo GROUP BY NUM_PDV ORDER BY NUM_PDV"));
        f << pos(QStringLiteral("SELECT 'naofiscal', PDV, MIN(LV), MIN(LV_FECHAMENTO) FROM cupom_nao_fiscal GROUP "
                                "BY PDV ORDER BY PDV"));
        return f;
    }

    // The point of sale's movement: everything read (LV 1), as after the online passes.
    void movimento() {
        // Deleting first makes this repeatable: the tables end up the same however often it is
        // called. The statements are only collected here and run together at the end.
        QStringList sql{QStringLiteral("DELETE FROM cupom"), QStringLiteral("DELETE FROM mapa_resumo"),
                        QStringLiteral("DELETE FROM cupom_nao_fiscal")};
        // Adds one sale to the list. The coupon number also gives the minute, 10 plus the
        // remainder by 40, which stays between 10 and 49 and so is a valid two-digit minute:
        // coupon 101 leaves 21 and sells at 10:31.
        auto venda = [&](const QDate& dia, int pdv, int cupom) {
            sql << QStringLiteral("INSERT INTO cupom (DATA, NUMERO_LOJA, PDV, CUPOM, TIPO_OPERACAO, LV, dataproc, "
                                  "nroloja, NroCupom, FlagFimCupom, tipooperacao) VALUES ('%1 10:%2:00', %3, %4, %5, "
                                  "'VENDA', 1, '%1', %3, %5, 1, 1)")
                       .arg(dia.toString(Qt::ISODate))
                       .arg(10 + cupom % 40)
                       .arg(kLojaFrente)
                       .arg(pdv)
                       .arg(cupom);
        };
        // Each PDV gets three sales, one summary and one cash withdrawal. Numbers start at a
        // hundred times the PDV: PDV 1 has coupons 101 to 103, PDV 2 has 201 to 203 and PDV 3 has
        // 301 to 303. couponGrid relies on these numbers.
        for (int pdv : {1, 2, 3}) {
            for (int c = 0; c < 3; ++c)
                venda(diaVendas(), pdv, pdv * 100 + c + 1);
            sql << QStringLiteral("INSERT INTO mapa_resumo (DTA_LANCAMENTO, NUMERO_LOJA, NUM_PDV, LV) VALUES ('%1', "
                                  "%2, %3, 1)")
                       .arg(diaVendas().toString(Qt::ISODate))
                       .arg(kLojaFrente)
                       .arg(pdv);
            // This table has two flags, and both start as read. The number is 50 above the PDV's
            // hundred, so 150 for PDV 1, clear of its sale coupons.
            sql << QStringLiteral("INSERT INTO cupom_nao_fiscal (TIPO_OPERACAO, DATA, NUMERO_LOJA, PDV, CUPOM, "
                                  "VALOR_MOV, LV, LV_FECHAMENTO) VALUES ('SANGRIA', '%1 18:00:00', %2, %3, %4, 50, 1, "
                                  "1)")
                       .arg(diaVendas().toString(Qt::ISODate))
                       .arg(kLojaFrente)
                       .arg(pdv)
                       .arg(pdv * 100 + 50);
        }
        // The only sale of the second day. It is what makes the "one PDV sold" row of tickingAType
        // list PDV 2 alone.
        venda(diaSoPdv2(), 2, 401);
        QString error;
        {
            QSqlDatabase db = TestSupport::openMariaDb(QStringLiteral("pos"), m_posDb, &error);
            if (!db.isOpen())
                qFatal("%s", qPrintable(error));
            QSqlQuery q(db);
            // The order matters: the three deletes come first in the list, then the inserts. The
            // first statement that fails stops the program and is named in the message.
            for (const QString& s : sql)
                if (!q.exec(s))
                    qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pos"));
    }

    QStringList textos() const {
        QStringList t;
        for (const Box& b : m_boxes)
            t << b.text;
        return t;
    }

    // The operator picks the store in the lookup (NEdtLojaClick).
    static void escolheLoja(QComboBox* combo) {
        // The lookup is searched by the point of sale's number, which each item carries as data,
        // not by the text shown. Setting the index in code does not emit activated, which Qt keeps
        // for a choice by the user, so it is emitted by hand. It is emitted even when the same
        // store was already picked.
        const int i = combo->findData(kLojaFrente);
        QVERIFY(i >= 0);
        combo->setCurrentIndex(i);
        emit combo->activated(i);
    }

    // The list shows the PDV as text and the number is read back from it, so leading zeros do not
    // matter. The coupon lookup below carries the number as item data instead.
    QList<int> pdvsDaLista() const {
        QList<int> l;
        for (int i = 0; i < ctl<QListWidget>(w, "CbxListECF")->count(); ++i)
            l << ctl<QListWidget>(w, "CbxListECF")->item(i)->text().toInt();
        return l;
    }
    QList<int> pdvsDoCombo() const {
        QList<int> l;
        for (int i = 0; i < ctl<QComboBox>(w, "dblkcmbRepCupom")->count(); ++i)
            l << ctl<QComboBox>(w, "dblkcmbRepCupom")->itemData(i).toInt();
        return l;
    }

    // The engine answers from its own thread, so the lists are not there when a tick or a pick
    // returns. This keeps the event loop running until the window stops waiting for a list, for at
    // most ten seconds, and passes at once when nothing was asked.
    void esperaListas() { QTRY_VERIFY_WITH_TIMEOUT(!w->aguardandoListaReproc(), 10000); }

    // Call it before picking a store, a date or a type. Changing the inner page clears both store
    // lookups, and changing the top tab unticks the types and sets the dates back to today, so
    // choices made earlier would be lost.
    void paginaReprocesso() {
        ctl<QTabWidget>(w, "pcAbas")->setCurrentWidget(ctl(w, "tbsProcessos"));
        ctl<QTabWidget>(w, "pcProcessos")->setCurrentWidget(ctl(w, "tbsReprocesso"));
    }

    // "Cupom" ticked for the sales day, PDV 1 picked, its coupons listed.
    void abreCuponsPdv1() {
        // Store and date come before the tick, because the tick asks the engine for the PDVs of
        // that store and day, and changing either afterwards would untick the type. Two waits are
        // needed: one for the PDV list, then one for the coupons of the PDV picked from it.
        paginaReprocesso();
        escolheLoja(ctl<QComboBox>(w, "NEdtLoja"));
        ctl<QDateEdit>(w, "edtExeProc")->setDate(diaVendas());
        ctl<QCheckBox>(w, "rdbRepCupom")->setChecked(true);
        esperaListas();
        QCOMPARE(pdvsDoCombo(), (QList<int>{1, 2, 3}));
        // Index 0 is PDV 1, as the comparison above has just shown. As with the store, activated
        // has to be emitted by hand.
        ctl<QComboBox>(w, "dblkcmbRepCupom")->setCurrentIndex(0);
        emit ctl<QComboBox>(w, "dblkcmbRepCupom")->activated(0);
        esperaListas();
        QCOMPARE(w->cuponsRepModel()->rowCount(), 3);
    }

    int linhaDoCupom(qint64 numero) const {
        for (int r = 0; r < w->cuponsRepModel()->rowCount(); ++r)
            if (w->cuponsRepModel()->index(r, ReprocCuponsModel::NumCupom).data().toLongLong() == numero)
                return r;
        return -1;
    }

    // The view takes clicks through its viewport, and visualRect gives the cell in viewport
    // coordinates, so the two belong together. The grid has to be on screen, because a hidden or
    // scrolled-out cell has no place to click.
    void clicaNaCelula(int row, int column) {
        const QModelIndex i = w->cuponsRepModel()->index(row, column);
        QTest::mouseClick(ctl<QTableView>(w, "dbgCuponsRep")->viewport(), Qt::LeftButton, {},
                          ctl<QTableView>(w, "dbgCuponsRep")->visualRect(i).center());
    }

private slots:
    // The order follows what each step needs: style and locale before any window exists, the point
    // of sale and its data before the engine reads them, the box handler before anything can show
    // a box, and the ERP before the session that opens it. Only then is the window awaited.
    void initTestCase() {
        TestSupport::waitPastDayEnd(); // about today: the date must not change under the test
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        QVERIFY2(GuiSession::aplicaEstilo(*qApp, &error), qPrintable(error));
        QVERIFY2(m_rig.novaFrente(&error), qPrintable(error));
        pos(QStringLiteral("INSERT INTO integracao.lojas_ativas (NUMERO_LOJA, CNPJ, RAZAO_SOCIAL, NOME_FANTASIA) "
                           "VALUES (%1, '11.222.333/0001-81', 'LOJA CENTRO LTDA', 'CENTRO')")
                .arg(kLojaFrente));
        movimento();

        // With this handler no real box opens, so the tests never wait for a person. Each box is
        // recorded and then answered from m_respostas or, without an entry there, with the default
        // button its flags name. It captures this object, so cleanupTestCase has to remove it.
        TMensagemSistema::setHandler([this](const QString& title, const QString& text, int flags) {
            m_boxes << Box{title, text};
            return m_respostas.value(title, TMensagemSistema::defaultButton(flags));
        });
        const QString folder = korva();
        m_session = std::make_unique<GuiSession>(folder, m_dir.filePath(QStringLiteral("TAV_VARNO_SYNC.ini")));
        // One hour in milliseconds, far longer than the tests take. A cycle in between could read
        // coupons and change the very flags the tests compare. It is set before start(), so the
        // first wait already uses it.
        m_session->engine()->intervaloCicloMs = 3600 * 1000; // no cycle run during the tests
        m_session->start({});
        w = m_session->window();
        QElapsedTimer t;
        t.start();
        // Startup goes on after start() returns, and qWait lets its events through. The loop gives
        // up after sixty seconds, and the check after it then reports the failure.
        while (!w->iniciado() && t.elapsed() < 60000)
            QTest::qWait(20);
        QVERIFY(w->iniciado());
        // The tests ask isVisible() and click with the mouse, and both need a window that is
        // really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The stores arrive after startup as well. Without this wait the first escolheLoja could
        // search an empty lookup.
        QTRY_COMPARE_WITH_TIMEOUT(ctl<QComboBox>(w, "NEdtLoja")->count(), 1, 10000);
    }

    // A run still going would use the window and the databases, so it has to end first. Resetting
    // the session destroys the window and leaves w dangling. The handler goes last, so that a box
    // shown while the session closes is still answered.
    void cleanupTestCase() {
        QTRY_VERIFY_WITH_TIMEOUT(!w->reprocessoEmExecucao() && !w->manutencaoEmExecucao(), 60000);
        m_session.reset();
        TMensagemSistema::setHandler({});
    }

    // Answers are cleared first, so the reset itself runs with default buttons, and the recorded
    // boxes last, so that anything the reset shows is not counted against the test. A run left
    // over from the test before has to finish in between, because the window is locked while one
    // is going.
    void init() {
        m_respostas.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!w->reprocessoEmExecucao() && !w->manutencaoEmExecucao(), 60000);
        ctl<QTabWidget>(w, "pcAbas")
            ->setCurrentWidget(ctl(w, "tbsPrincipal"));        // pcAbasChange: every box unticked, dates today
        ctl<QTabWidget>(w, "pcProcessos")->setCurrentIndex(2); // pcProcessosChange: no store picked
        m_boxes.clear();
    }

    // Both lookups list the point of sale's stores; none is picked until the operator picks one, and
    // changing the inner page clears both.
    void storeLookups() {
        for (QComboBox* combo : {ctl<QComboBox>(w, "NEdtLoja"), ctl<QComboBox>(w, "EdtLoja")}) {
            QCOMPARE(combo->count(), 1);
            // The text pads the number with spaces and takes RAZAO_SOCIAL from the point of sale.
            // Neither the trade name "CENTRO" nor the ERP's own "LOJA CENTRO" appears here.
            QCOMPARE(combo->itemText(0), QStringLiteral("   3 - LOJA CENTRO LTDA"));
            QCOMPARE(combo->itemData(0).toInt(), kLojaFrente);
        }
        paginaReprocesso();
        escolheLoja(ctl<QComboBox>(w, "NEdtLoja"));
        escolheLoja(ctl<QComboBox>(w, "EdtLoja"));
        // Both lookups have a store at this point, so the two checks below show that the page
        // change cleared them, not that they were empty to begin with.
        ctl<QTabWidget>(w, "pcProcessos")->setCurrentWidget(ctl(w, "tbsManutencao"));
        QCOMPARE(ctl<QComboBox>(w, "NEdtLoja")->currentIndex(), -1);
        QCOMPARE(ctl<QComboBox>(w, "EdtLoja")->currentIndex(), -1);
        QVERIFY(m_boxes.isEmpty());
    }

    // Ticking a type: what it shows, hides and asks for, and what the engine's PDV list brings back.
    void tickingAType_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("loja");
        QTest::addColumn<QDate>("dia");
        QTest::addColumn<QString>("mensagem"); // the one box expected, empty for none
        QTest::addColumn<bool>("marcado");     // the box stays ticked
        QTest::addColumn<QList<int>>("pdvs");  // CbxListECF or dblkcmbRepCupom
        QTest::addColumn<QString>("visiveis"); // which of list, log, coupon panel, Marcar Todos are shown

        const QString semLoja = QStringLiteral("Loja deve ser selecionada!");
        const QString nenhuma = QStringLiteral("Nenhuma venda encontrada conforme os critérios informados!");
        // This type works without a store and brings no PDV list, so neither a missing store nor
        // an empty list is refused here.
        QTest::newRow("Mapa-Resumo") << "RdbMapa" << false << diaVendas() << "" << true << QList<int>{} << "log";
        QTest::newRow("Total por ECF's, sales day")
            << "RdbTotalECF" << true << diaVendas() << "" << true << QList<int>{1, 2, 3} << "lista,log,marcar";
        QTest::newRow("Total por ECF's, one PDV sold")
            << "RdbTotalECF" << true << diaSoPdv2() << "" << true << QList<int>{2} << "lista,log,marcar";
        QTest::newRow("Total por ECF's, no store")
            << "RdbTotalECF" << false << diaVendas() << semLoja << false << QList<int>{} << "";
        // The refusal comes only after the engine has answered: the type is ticked, the list comes
        // back empty, the box is shown and the type is unticked again.
        QTest::newRow("Total por ECF's, no sales")
            << "RdbTotalECF" << true << diaSemVendas() << nenhuma << false << QList<int>{} << "";
        QTest::newRow("Cupom, sales day")
            << "rdbRepCupom" << true << diaVendas() << "" << true << QList<int>{1, 2, 3} << "cupons";
        QTest::newRow("Cupom, no store") << "rdbRepCupom" << false << diaVendas() << semLoja << false << QList<int>{}
                                         << "";
        QTest::newRow("Cupom, no sales") << "rdbRepCupom" << true << diaSemVendas() << nenhuma << false << QList<int>{}
                                         << "";
    }
    // The day and the store are set before the tick, since the tick is what sends the question.
    // The type comes from the data row, so one body covers all three boxes.
    void tickingAType() {
        QFETCH(QString, tipo);
        QFETCH(bool, loja);
        QFETCH(QDate, dia);
        QFETCH(QString, mensagem);
        QFETCH(bool, marcado);
        QFETCH(QList<int>, pdvs);
        QFETCH(QString, visiveis);

        paginaReprocesso();
        ctl<QDateEdit>(w, "edtExeProc")->setDate(dia);
        if (loja)
            escolheLoja(ctl<QComboBox>(w, "NEdtLoja"));
        auto* box = ctl<QGroupBox>(w, "gbTipoReproc")->findChild<QCheckBox*>(tipo);
        QVERIFY(box);
        box->setChecked(true);
        esperaListas();

        QCOMPARE(textos(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        QCOMPARE(box->isChecked(), marcado);
        // Only the list that belongs to the type may be filled, so the two are checked joined
        // together. If "Cupom" filled both, the result would be 1, 2, 3, 1, 2, 3 and the
        // comparison would fail.
        QCOMPARE(pdvsDaLista() + pdvsDoCombo(), pdvs);
        // The names are added in a fixed order, and the data rows have to use the same one:
        // "lista,log,marcar". The result is compared only when the type stays ticked, so refused
        // rows leave that column empty.
        QStringList shown;
        if (ctl<QListWidget>(w, "CbxListECF")->isVisible())
            shown << QStringLiteral("lista");
        if (ctl<QFrame>(w, "pnlLogRep")->isVisible())
            shown << QStringLiteral("log");
        if (ctl<QFrame>(w, "pnlGridCupom")->isVisible())
            shown << QStringLiteral("cupons");
        if (ctl<QPushButton>(w, "spbtnMtEcf")->isVisible())
            shown << QStringLiteral("marcar");
        if (marcado)
            QCOMPARE(shown.join(QLatin1Char(',')), visiveis);
        // Only one type is ever ticked.
        int ticked = 0;
        for (QCheckBox* b :
             {ctl<QCheckBox>(w, "RdbMapa"), ctl<QCheckBox>(w, "RdbTotalECF"), ctl<QCheckBox>(w, "rdbRepCupom")})
            ticked += b->isChecked() ? 1 : 0;
        QCOMPARE(ticked, marcado ? 1 : 0);
    }

    // The options follow the type: "Mapa-Resumo" deletes the summaries and never the financial postings.
    void typesAreExclusiveAndSetTheOptions() {
        paginaReprocesso();
        escolheLoja(ctl<QComboBox>(w, "NEdtLoja"));
        ctl<QDateEdit>(w, "edtExeProc")->setDate(diaVendas());
        // Ticked first on purpose: the checks after "Mapa-Resumo" then show that the type takes
        // the tick away and locks the box, not merely that it was off already.
        ctl<QCheckBox>(w, "Flg_DeletaFinanc")->setChecked(true);
        ctl<QCheckBox>(w, "RdbMapa")->setChecked(true);
        QVERIFY(ctl<QCheckBox>(w, "CB_DeletaMapa")->isChecked());
        QVERIFY(!ctl<QCheckBox>(w, "Flg_DeletaFinanc")->isChecked());
        QVERIFY(!ctl<QCheckBox>(w, "Flg_DeletaFinanc")->isEnabled());

        ctl<QCheckBox>(w, "RdbTotalECF")->setChecked(true);
        esperaListas();
        QVERIFY(!ctl<QCheckBox>(w, "RdbMapa")->isChecked());
        QVERIFY(!ctl<QCheckBox>(w, "CB_DeletaMapa")->isChecked());
        QVERIFY(ctl<QCheckBox>(w, "Flg_DeletaFinanc")->isEnabled());

        // The box is enabled again under this type, so it can be ticked once more to show that the
        // next change of type clears it too.
        ctl<QCheckBox>(w, "Flg_DeletaFinanc")->setChecked(true);
        ctl<QCheckBox>(w, "rdbRepCupom")->setChecked(true);
        esperaListas();
        QVERIFY(!ctl<QCheckBox>(w, "RdbTotalECF")->isChecked());
        QVERIFY(!ctl<QCheckBox>(w, "Flg_DeletaFinanc")->isChecked());
        QVERIFY(!ctl<QListWidget>(w, "CbxListECF")->isVisible());
        QVERIFY(ctl<QFrame>(w, "pnlGridCupom")->isVisible());

        // Unticking the type by hand also puts its panel away and empties the PDV lookup, so no
        // PDV is left over from the type that was dropped.
        ctl<QCheckBox>(w, "rdbRepCupom")->setChecked(false);
        QVERIFY(!ctl<QFrame>(w, "pnlGridCupom")->isVisible());
        QCOMPARE(ctl<QComboBox>(w, "dblkcmbRepCupom")->count(), 0);
        QVERIFY(m_boxes.isEmpty());

        // The maintenance boxes behave as a pair of radio buttons that may both be off.
        ctl<QCheckBox>(w, "RadioButton5")->setChecked(true);
        // Each tick has to take the other away, in both directions. The last step then unticks one
        // and checks that the other does not come on in its place, as it would with real radio
        // buttons.
        ctl<QCheckBox>(w, "RadioButton8")->setChecked(true);
        QVERIFY(!ctl<QCheckBox>(w, "RadioButton5")->isChecked());
        ctl<QCheckBox>(w, "RadioButton5")->setChecked(true);
        QVERIFY(!ctl<QCheckBox>(w, "RadioButton8")->isChecked());
        ctl<QCheckBox>(w, "RadioButton5")->setChecked(false);
        QVERIFY(!ctl<QCheckBox>(w, "RadioButton8")->isChecked());
    }

    // A new store, a new period or another top tab make the operator choose the type again.
    void changesUntickTheTypes_data() {
        QTest::addColumn<QString>("mudanca");
        QTest::newRow("store picked") << "loja";
        QTest::newRow("first date") << "de";
        QTest::newRow("last date") << "ate";
        QTest::newRow("other tab") << "aba";
    }
    // Every row starts with a type ticked, its list filled and a maintenance box ticked, makes one
    // change, and expects all of it undone. Because the change clears the maintenance box as well,
    // both pages have to be filled in again.
    void changesUntickTheTypes() {
        QFETCH(QString, mudanca);
        paginaReprocesso();
        escolheLoja(ctl<QComboBox>(w, "NEdtLoja"));
        ctl<QDateEdit>(w, "edtExeProc")->setDate(diaVendas());
        ctl<QCheckBox>(w, "RdbTotalECF")->setChecked(true);
        esperaListas();
        ctl<QCheckBox>(w, "RadioButton8")->setChecked(true);
        QVERIFY(ctl<QListWidget>(w, "CbxListECF")->count() > 0);

        // This picks the store that is already picked. The index does not change, so the window
        // can only react to activated, and it has to react even though the store is the same.
        if (mudanca == QLatin1String("loja"))
            escolheLoja(ctl<QComboBox>(w, "NEdtLoja"));
        else if (mudanca == QLatin1String("de"))
            ctl<QDateEdit>(w, "edtExeProc")->setDate(diaSoPdv2());
        else if (mudanca == QLatin1String("ate"))
            ctl<QDateEdit>(w, "edtExeProcAte")->setDate(diaSoPdv2());
        else
            ctl<QTabWidget>(w, "pcAbas")->setCurrentWidget(ctl(w, "tbsDepuracao"));

        QVERIFY(!ctl<QCheckBox>(w, "RdbTotalECF")->isChecked());
        QVERIFY(!ctl<QCheckBox>(w, "RadioButton8")->isChecked());
        QVERIFY(!ctl<QListWidget>(w, "CbxListECF")->isVisible());
        QCOMPARE(ctl<QListWidget>(w, "CbxListECF")->count(), 0);
        // Both dates were three days ago. Moving the first to two days ago would leave the last
        // one before it, so the window moves the last along.
        if (mudanca == QLatin1String("de"))
            QCOMPARE(ctl<QDateEdit>(w, "edtExeProcAte")->date(), diaSoPdv2()); // the last day follows the first
        if (mudanca == QLatin1String("aba")) {
            QCOMPARE(ctl<QDateEdit>(w, "edtExeProc")->date(), QDate::currentDate());
            QCOMPARE(ctl<QDateEdit>(w, "edtManProc")->date(), QDate::currentDate());
        }
        QVERIFY(m_boxes.isEmpty());
    }

    // The last day never lies before the first.
    void periodCannotBeInverted() {
        paginaReprocesso();
        ctl<QDateEdit>(w, "edtExeProc")->setDate(diaVendas());
        // With the first day three days ago, this asks for eight days ago. The window puts the
        // last day back on the first and shows no box.
        ctl<QDateEdit>(w, "edtExeProcAte")->setDate(diaVendas().addDays(-5));
        QCOMPARE(ctl<QDateEdit>(w, "edtExeProcAte")->date(), diaVendas());
    }

    // Despite its caption the button turns every tick round instead of setting them all, and the
    // caption switches at each click whatever the ticks are.
    void marcarTodosInverts() {
        paginaReprocesso();
        escolheLoja(ctl<QComboBox>(w, "NEdtLoja"));
        ctl<QDateEdit>(w, "edtExeProc")->setDate(diaVendas());
        ctl<QCheckBox>(w, "RdbTotalECF")->setChecked(true);
        esperaListas();
        QCOMPARE(ctl<QListWidget>(w, "CbxListECF")->count(), 3);
        // One tick made beforehand tells the two behaviours apart: from off, on, off, turning
        // round gives on, off, on, while ticking all would give on three times.
        ctl<QListWidget>(w, "CbxListECF")->item(1)->setCheckState(Qt::Checked);
        auto estados = [this] {
            QList<bool> e;
            for (int i = 0; i < ctl<QListWidget>(w, "CbxListECF")->count(); ++i)
                e << (ctl<QListWidget>(w, "CbxListECF")->item(i)->checkState() == Qt::Checked);
            return e;
        };
        QCOMPARE(ctl<QPushButton>(w, "spbtnMtEcf")->text(), QStringLiteral("Marcar Todos"));
        QTest::mouseClick(ctl<QPushButton>(w, "spbtnMtEcf"), Qt::LeftButton);
        QCOMPARE(estados(), (QList<bool>{true, false, true}));
        QCOMPARE(ctl<QPushButton>(w, "spbtnMtEcf")->text(), QStringLiteral("Desmarcar Todos"));
        QTest::mouseClick(ctl<QPushButton>(w, "spbtnMtEcf"), Qt::LeftButton);
        QCOMPARE(estados(), (QList<bool>{false, true, false}));
        QCOMPARE(ctl<QPushButton>(w, "spbtnMtEcf")->text(), QStringLiteral("Marcar Todos"));
    }

    // The coupon grid: a click in the first column or the space bar ticks; the filter takes digits, shows
    // one coupon and starts over after each tick.
    void couponGrid() {
        // The rows run in coupon order, so rows 0, 1 and 2 are coupons 101, 102 and 103. Each step
        // builds on the ticks left by the one before, so the order of the steps is part of the
        // test.
        abreCuponsPdv1();
        ReprocCuponsModel* m = w->cuponsRepModel();
        QCOMPARE(m->index(0, ReprocCuponsModel::NumCupom).data().toString(), QStringLiteral("101"));
        QCOMPARE(m->index(0, ReprocCuponsModel::NumPdv).data().toString(), QStringLiteral("1"));
        QVERIFY(m->index(0, ReprocCuponsModel::DataProc).data().toString().startsWith(br(diaVendas())));
        QCOMPARE(w->verificaQtdCuponsRep(), 0);

        clicaNaCelula(1, ReprocCuponsModel::FlgReprocessa);
        QCOMPARE(m->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // The click makes row 2 current without ticking it, which is what the space bar needs
        // next: it acts on the current row, here coupon 103.
        clicaNaCelula(2, ReprocCuponsModel::NumCupom); // other columns only select
        QCOMPARE(m->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        ctl<QTableView>(w, "dbgCuponsRep")->setFocus();
        QTest::keyClick(ctl<QTableView>(w, "dbgCuponsRep"), Qt::Key_Space); // the current row: 103
        QCOMPARE(m->marcados(), (QList<qint64>{102, 103}));
        QTest::keyClick(ctl<QTableView>(w, "dbgCuponsRep"), Qt::Key_A); // no typed input
        // The space bar undoes its own tick. That it removes 103 also shows that the letter typed
        // just before did not move the current row.
        QTest::keyClick(ctl<QTableView>(w, "dbgCuponsRep"), Qt::Key_Space);
        QCOMPARE(m->marcados(), (QList<qint64>{102}));

        ctl<QLineEdit>(w, "edtFiltroRepCupom")->setFocus();
        // The letter and the dash are refused one by one as they are typed, so "1x0-1" leaves
        // "101", and the list shrinks to that coupon.
        QTest::keyClicks(ctl<QLineEdit>(w, "edtFiltroRepCupom"), QStringLiteral("1x0-1"));
        QCOMPARE(ctl<QLineEdit>(w, "edtFiltroRepCupom")->text(), QStringLiteral("101"));
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->index(0, ReprocCuponsModel::NumCupom).data().toString(), QStringLiteral("101"));
        // Row 0 of the filtered list is coupon 101, which had no tick. Together with 102 that
        // makes the two counted below, and the emptied filter brings all three rows back.
        clicaNaCelula(0, ReprocCuponsModel::FlgReprocessa);
        QCOMPARE(ctl<QLineEdit>(w, "edtFiltroRepCupom")->text(), QString());
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(w->verificaQtdCuponsRep(), 2);
        QTest::keyClicks(ctl<QLineEdit>(w, "edtFiltroRepCupom"), QStringLiteral("999"));
        // The row count follows the filter, while verificaQtdCuponsRep counts over the whole list.
        // The check before a run therefore also sees ticked coupons that are out of view.
        QCOMPARE(m->rowCount(), 0);
        QCOMPARE(w->verificaQtdCuponsRep(), 2); // hidden coupons keep their ticks

        // Another PDV is a new list with nothing ticked.
        ctl<QComboBox>(w, "dblkcmbRepCupom")->setCurrentIndex(1);
        // Index 1 is PDV 2. The same model object is filled again, so m stays valid, but ticks and
        // filter belong to the old list and are gone.
        emit ctl<QComboBox>(w, "dblkcmbRepCupom")->activated(1);
        esperaListas();
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->index(0, ReprocCuponsModel::NumPdv).data().toString(), QStringLiteral("2"));
        QCOMPARE(w->verificaQtdCuponsRep(), 0);
        QCOMPARE(ctl<QLineEdit>(w, "edtFiltroRepCupom")->text(), QString());
        QVERIFY(m_boxes.isEmpty());
    }

    // "Executar" refused by the window's own checks: one box, nothing sent to the engine, nothing written.
    void executeRefused_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("no type") << "semTipo"
                                 << "Erro"
                                 << "Tipo reprocessamento deve ser informado";
        QTest::newRow("coupon, no PDV") << "semPdv"
                                        << "Alerta"
                                        << "Nenhum PDV Selecionado.";
        QTest::newRow("coupon, none ticked") << "semCupom"
                                             << "Alerta"
                                             << "Nenhum cupom selecionado.";
    }
    // Each case prepares the page up to just before the thing that is missing, so that exactly one
    // check can refuse it.
    void executeRefused() {
        QFETCH(QString, caso);
        QFETCH(QString, titulo);
        QFETCH(QString, mensagem);
        const QStringList antes = flags();
        if (caso == QLatin1String("semTipo")) {
            paginaReprocesso();
            escolheLoja(ctl<QComboBox>(w, "NEdtLoja"));
        } else if (caso == QLatin1String("semPdv")) {
            paginaReprocesso();
            escolheLoja(ctl<QComboBox>(w, "NEdtLoja"));
            ctl<QDateEdit>(w, "edtExeProc")->setDate(diaVendas());
            ctl<QCheckBox>(w, "rdbRepCupom")->setChecked(true);
            esperaListas();
        } else {
            abreCuponsPdv1();
        }
        // A line is put in first so that the empty log at the end proves the click cleared it.
        // Without it the log could have been empty all along.
        ctl<QPlainTextEdit>(w, "memoLogRep")->setPlainText(QStringLiteral("linha de uma execução anterior"));
        QTest::mouseClick(ctl<QPushButton>(w, "btnExeProc"), Qt::LeftButton);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.first().title, titulo);
        QCOMPARE(m_boxes.first().text, mensagem);
        QVERIFY(!w->reprocessoEmExecucao());
        QVERIFY(ctl<QPushButton>(w, "btnExeProc")->isEnabled());
        QCOMPARE(ctl<QPlainTextEdit>(w, "memoLogRep")->toPlainText(), QString()); // cleared before the checks
        // A request that had slipped through to the engine would show up a little later. The pause
        // gives it time to raise a second box or change a flag before both are compared again.
        QTest::qWait(200);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(flags(), antes);
    }

    // With the online switch on, neither "Executar" changes anything.
    void onlineSwitchOnRefusesBoth() {
        // Both buttons are tried in one go while the engine is online, and afterwards the read
        // flags and the control log have to be just as they were.
        const QStringList antes = flags();
        // The two log kinds are the ones the other tests read after a reprocessing run and after
        // maintenance. They are compared by count, because other runs may have written entries
        // before.
        const int logs = erpTexts(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG IN (4, 5)"))
                             .first()
                             .toInt();
        ctl<ToggleSwitch>(w, "tsOnline")->setChecked(true);
        // The switch acts on the engine's own thread, so its state has to be awaited. Boxes shown
        // while going online are then dropped, and only those of the two buttons are counted.
        QTRY_VERIFY(m_session->engine()->online());
        m_boxes.clear();

        ctl<QPushButton>(w, "btnExeProc")->click();
        ctl<QPushButton>(w, "btnExeMan")->click();
        // The first button gives one box. The second gives two: the maintenance warning comes
        // first, its default answer goes on, and only then is the online switch checked and the
        // run refused.
        QCOMPARE(textos().size(), 3);
        QCOMPARE(m_boxes.at(0).text, QStringLiteral("Aplicação é preciso estar OFF!"));
        QCOMPARE(m_boxes.at(1).title, QStringLiteral("Varno sync - ATENÇÃO"));
        QCOMPARE(m_boxes.at(2).text, QStringLiteral("Botão Movimento deve estar OFF"));
        QVERIFY(!w->reprocessoEmExecucao());
        QVERIFY(!w->manutencaoEmExecucao());
        QTest::qWait(300);
        QCOMPARE(m_boxes.size(), 3);
        QCOMPARE(flags(), antes);
        QCOMPARE(erpTexts(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG IN (4, 5)"))
                     .first()
                     .toInt(),
                 logs);

        // Going offline also takes time, since the engine first finishes what it is doing. Without
        // this wait the next test could start with the engine still online.
        ctl<ToggleSwitch>(w, "tsOnline")->setChecked(false);
        QTRY_VERIFY_WITH_TIMEOUT(!w->aguardandoTerminoProcessos(), 10000);
        QVERIFY(!m_session->engine()->online());
    }

    // A real run through the engine: two of the three PDVs of the day are set back to pending on the point
    // of sale; the window is locked while the engine works and unlocked at the end.
    void totalPorEcfRun() {
        // Starts from everything read, so that each flag found at 0 afterwards was set by this
        // run.
        movimento();
        paginaReprocesso();
        escolheLoja(ctl<QComboBox>(w, "NEdtLoja"));
        ctl<QDateEdit>(w, "edtExeProc")->setDate(diaVendas());
        ctl<QCheckBox>(w, "RdbTotalECF")->setChecked(true);
        esperaListas();
        QCOMPARE(pdvsDaLista(), (QList<int>{1, 2, 3}));
        // Items 0 and 1 are PDVs 1 and 2. PDV 3 stays unticked and serves as the control: its
        // flags must not move.
        ctl<QListWidget>(w, "CbxListECF")->item(0)->setCheckState(Qt::Checked);
        ctl<QListWidget>(w, "CbxListECF")->item(1)->setCheckState(Qt::Checked);
        // Created before the click: a signal sent before the spy exists would be missed, and the
        // wait below would run to its limit.
        QSignalSpy terminou(m_session->engine(), &SyncEngine::reprocessoTerminou);

        QTest::mouseClick(ctl<QPushButton>(w, "btnExeProc"), Qt::LeftButton);
        // The window counts as running as soon as the click returns, before the engine has
        // finished anything. The controls below have to be locked by then, or the operator could
        // change the period or start a second run.
        QVERIFY(w->reprocessoEmExecucao());
        for (QWidget* c : std::initializer_list<QWidget*>{
                 ctl<QGroupBox>(w, "gbTipoReproc"), ctl<QListWidget>(w, "CbxListECF"), ctl<QDateEdit>(w, "edtExeProc"),
                 ctl<QComboBox>(w, "NEdtLoja"), ctl<QPushButton>(w, "btnExeProc"), ctl<QPushButton>(w, "btnCancProc"),
                 ctl<ToggleSwitch>(w, "tsOnline")})
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        QCOMPARE(w->cursor().shape(), Qt::WaitCursor);
        QVERIFY(!ctl<QTabWidget>(w, "pcAbas")->tabBar()->isEnabled());

        QVERIFY(terminou.wait(60000));
        // The signal's first argument has to be true for a run that went through.
        QVERIFY(terminou.first().first().toBool());
        // The end of the run reaches the window through its own events and may come a little after
        // the signal, so it is polled.
        QTRY_VERIFY(!w->reprocessoEmExecucao());

        const QStringList memo =
            ctl<QPlainTextEdit>(w, "memoLogRep")->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The period is a single day, so there is one date line, followed by one line for each
        // ticked PDV. Blank lines were dropped when the text was split.
        QCOMPARE(memo.filter(QStringLiteral("Data: ")), QStringList{QStringLiteral("Data: ") + br(diaVendas())});
        QCOMPARE(memo.filter(QStringLiteral("PDV: ")),
                 (QStringList{QStringLiteral("PDV: 001 Concluído."), QStringLiteral("PDV: 002 Concluído.")}));
        QCOMPARE(memo.last(), QStringLiteral("Reprocesso finalizado."));
        QVERIFY2(textos().contains(QStringLiteral("Confirma cancelamento da Leitura de Vendas?")),
                 qPrintable(textos().join('|')));
        QVERIFY(textos().contains(QStringLiteral("Processo Concluído com Sucesso.")));

        // PDVs 1 and 2 are pending in all three tables, and both flags of the non-fiscal table
        // went back with them. PDV 3 still has every 1 that movimento() gave it.
        QCOMPARE(flags(), (QStringList{"cupom|1|0", "cupom|2|0", "cupom|3|1", "mapa|1|0", "mapa|2|0", "mapa|3|1",
                                       "naofiscal|1|0|0", "naofiscal|2|0|0", "naofiscal|3|1|1"}));
        // The control log tells what the screen asked for.
        QVERIFY(erpTexts(QStringLiteral("SELECT DES_LOG FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 4"))
                    .contains(QStringLiteral("Período: %1 a %1 | Tipo de Reprocessamento: Total por ECF | Deleta "
                                             "Mapa: Não | Deleta Financeiro: Não")
                                  .arg(br(diaVendas()))));

        for (QWidget* c : std::initializer_list<QWidget*>{
                 ctl<QGroupBox>(w, "gbTipoReproc"), ctl<QListWidget>(w, "CbxListECF"), ctl<QDateEdit>(w, "edtExeProc"),
                 ctl<QComboBox>(w, "NEdtLoja"), ctl<QPushButton>(w, "btnExeProc"), ctl<QPushButton>(w, "btnCancProc"),
                 ctl<ToggleSwitch>(w, "tsOnline")})
            QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(ctl<QTabWidget>(w, "pcAbas")->tabBar()->isEnabled());
        // The store is cleared after a run, so the next one has to start with a new choice.
        QCOMPARE(ctl<QComboBox>(w, "NEdtLoja")->currentIndex(), -1);
        QCOMPARE(ctl<QLabel>(w, "lblInformacoes")->text(), QString());
        // Puts the flags back to read, because the tests that follow share these tables.
        movimento();
    }

    // The maintenance page's refusals, after the warning was accepted.
    void maintenanceRefused_data() {
        QTest::addColumn<bool>("tipo");
        QTest::addColumn<bool>("data");
        QTest::addColumn<bool>("loja");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("no type") << false << true << true << "Tipo reprocessamento deve ser informado";
        QTest::newRow("no date") << true << false << true << "Data deve ser informada";
        QTest::newRow("no store") << true << true << false << "Loja deve ser informada";
    }
    // The warning comes before the checks, so each case sees two boxes: the warning, accepted by
    // its default button because m_respostas is empty, and then the refusal. Each row leaves out
    // one of the three inputs.
    void maintenanceRefused() {
        QFETCH(bool, tipo);
        QFETCH(bool, data);
        QFETCH(bool, loja);
        QFETCH(QString, mensagem);
        ctl<QTabWidget>(w, "pcAbas")->setCurrentWidget(ctl(w, "tbsProcessos"));
        ctl<QTabWidget>(w, "pcProcessos")->setCurrentWidget(ctl(w, "tbsManutencao"));
        if (loja)
            escolheLoja(ctl<QComboBox>(w, "EdtLoja"));
        // A date box cannot be blank, so its minimum date stands for no date. The check that
        // follows makes sure dataVazia reads it the same way, which keeps the "no date" row
        // meaningful.
        ctl<QDateEdit>(w, "edtManProc")->setDate(data ? diaVendas() : ctl<QDateEdit>(w, "edtManProc")->minimumDate());
        QCOMPARE(TFrmPrincipal::dataVazia(ctl<QDateEdit>(w, "edtManProc")), !data);
        ctl<QCheckBox>(w, "RadioButton8")->setChecked(tipo);
        QTest::mouseClick(ctl<QPushButton>(w, "btnExeMan"), Qt::LeftButton);
        QCOMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes.at(1).title, QStringLiteral("Erro"));
        QCOMPARE(m_boxes.at(1).text, mensagem);
        QVERIFY(!w->manutencaoEmExecucao());
    }

    // Cancelling the warning changes nothing: no run, no control-log entry, the page as it was.
    void maintenanceCancelChangesNothing() {
        // Everything the run needs is filled in here, so the cancelled warning is the only thing
        // that can stop it.
        const QStringList antes = flags();
        ctl<QTabWidget>(w, "pcAbas")->setCurrentWidget(ctl(w, "tbsProcessos"));
        ctl<QTabWidget>(w, "pcProcessos")->setCurrentWidget(ctl(w, "tbsManutencao"));
        escolheLoja(ctl<QComboBox>(w, "EdtLoja"));
        ctl<QDateEdit>(w, "edtManProc")->setDate(QDate::currentDate());
        ctl<QCheckBox>(w, "RadioButton8")->setChecked(true);
        // The default button would go on with the run, so this test has to name its answer. The
        // title must match the box exactly, or the default would be used.
        m_respostas.insert(QStringLiteral("Varno sync - ATENÇÃO"), TMensagemSistema::IdCancel);

        QTest::mouseClick(ctl<QPushButton>(w, "btnExeMan"), Qt::LeftButton);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.first().text,
                 QStringLiteral("Ao continuar a operação todos os cupons anterior e referente a data informada serão "
                                "marcados como Processados!\nDeseja realmente continuar essa operação?\n\nCaso tenha "
                                "alguma duvida sobre esse processo solicite informações junto ao responsável ou a "
                                "Vestrimond."));
        QVERIFY(!w->manutencaoEmExecucao());
        QVERIFY(ctl<QPushButton>(w, "btnExeMan")->isEnabled());
        // The cancel button belongs to a run in progress, and none was started.
        QVERIFY(!ctl<QPushButton>(w, "btnCancMan")->isEnabled());
        QVERIFY(ctl<QCheckBox>(w, "RadioButton8")->isChecked());
        QCOMPARE(ctl<QComboBox>(w, "EdtLoja")->currentIndex(), 0);
        QCOMPARE(ctl<QDateEdit>(w, "edtManProc")->date(), QDate::currentDate());
        QTest::qWait(300);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(flags(), antes);
        // This looks at the whole log, not at a difference, so it also relies on no earlier test
        // having completed a maintenance run.
        QVERIFY(erpTexts(QStringLiteral("SELECT DES_LOG FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 5")).isEmpty());
    }

    // Pictures of both pages for the README, when asked for.
    void screenshots() {
        // Without the variable the test is skipped, so a normal run writes no files.
        const QString pasta = qEnvironmentVariable("VARNO_SCREENSHOTS_DIR");
        if (pasta.isEmpty())
            QSKIP("VARNO_SCREENSHOTS_DIR not set");
        QDir().mkpath(pasta);
        // The short pause lets the window repaint with the latest ticks and lists before it is
        // drawn. A picture that cannot be saved fails the test.
        auto grava = [&](const QString& nome) {
            QTest::qWait(150);
            QVERIFY(screenPicture(w).save(pasta + QLatin1Char('/') + nome));
        };
        paginaReprocesso();
        escolheLoja(ctl<QComboBox>(w, "NEdtLoja"));
        ctl<QDateEdit>(w, "edtExeProc")->setDate(diaVendas());
        ctl<QCheckBox>(w, "RdbTotalECF")->setChecked(true);
        esperaListas();
        ctl<QListWidget>(w, "CbxListECF")->item(0)->setCheckState(Qt::Checked);
        ctl<QListWidget>(w, "CbxListECF")->item(1)->setCheckState(Qt::Checked);
        // The log text is written by hand, so the picture shows a finished run without one having
        // changed the databases.
        ctl<QPlainTextEdit>(w, "memoLogRep")
            ->setPlainText(QStringLiteral("\nReprocessando Movimento (Total por ECF):\n\nData: %1\nPDV: 001 "
                                          "Concluído.\nPDV: 002 Concluído.\n\nReprocesso finalizado.")
                               .arg(br(diaVendas())));
        grava(QStringLiteral("processos-reprocessamento.png"));

        // This opens the page again and picks store, day, type and PDV anew, so nothing from the
        // first picture is left over. Rows 0 and 2 then show ticked and unticked coupons side by
        // side.
        abreCuponsPdv1();
        clicaNaCelula(0, ReprocCuponsModel::FlgReprocessa);
        clicaNaCelula(2, ReprocCuponsModel::FlgReprocessa);
        ctl<QCheckBox>(w, "Flg_DeletaFinanc")->setChecked(true);
        grava(QStringLiteral("processos-reprocessamento-cupom.png"));

        ctl<QTabWidget>(w, "pcProcessos")->setCurrentWidget(ctl(w, "tbsManutencao"));
        // Picked only after the page change, since that change clears both store lookups.
        escolheLoja(ctl<QComboBox>(w, "EdtLoja"));
        ctl<QCheckBox>(w, "RadioButton5")->setChecked(true);
        grava(QStringLiteral("processos-manutencao.png"));
    }
};

// Builds the QApplication that initTestCase styles and runs the private slots in the order they
// are declared. The generated file included below is needed because the class with Q_OBJECT lives
// in this source file and not in a header.
QTEST_MAIN(TestReprocPages)
#include "TestReprocPages.moc"
