// The integrator's main window driven as an operator would, with the engine on its own thread against real
// databases: start-up and its refusals, the settings file round trip, the online switch, the shutdown
// switch, the occurrence grid and its filters, the debug tab and the closing sequence.
//
// With VARNO_SCREENSHOTS_DIR set, `screenshots` also writes one PNG per tab into that folder.

#include "FindControl.h"
#include "ScreenPicture.h"
#include "SyncRig.h"

#include "app/Version.h"
#include "config/KorvaField.h"
#include "config/Scrambling.h"
#include "context/SettingsFile.h"
#include "engine/SyncEngine.h"
#include "shell/GuiSession.h"
#include "shell/LogTableModel.h"
#include "shell/TFrmPrincipal.h"
#include "shell/ToggleSwitch.h"
#include "ui/TMensagemSistema.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

namespace {

// Starts the real window and its engine on databases made by SyncRig, works the controls and
// checks the outcome in the widgets, the ERP tables and the settings file. The usual path is
// korva() for the databases and KORVA.XML, inicia() for a GuiSession, then esperaInicio() before
// the controls are touched. The engine answers from its own thread, so its effects are polled with
// the QTRY macros. Message boxes do not open: a handler set in init() stores them as Box entries
// in m_boxes. Some tests build the window alone, without engine or database, and watch its
// signals.
struct Box {
    QString title;
    QString text;
};

} // namespace

// initTestCase runs once and creates the point-of-sale database; init and cleanup surround each
// test row, and korva() gives a row its own ERP database. Rows therefore share the point of sale
// and its one store, so a test that changes those tables would affect the ones after it.
class TestFrmPrincipal : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SyncRig m_rig; // the databases and KORVA.XML; the window's engine opens its own connections
    // References, so they follow the names held by m_rig at the moment of use; they have to be
    // declared after it, as members are initialised in declaration order.
    QString& m_posDb = m_rig.posDb;
    QString& m_erpFile = m_rig.erpFile;
    // Boxes shown since the current row began, in order; a test that expects none checks that the
    // list is empty.
    QList<Box> m_boxes;

    // KORVA.XML for a fresh ERP database with one store whose day is open, matched by CNPJ to the point
    // of sale's store 3, with the extra KORVA.XML values (KorvaField keys). Returns the folder.
    QString korva(const QMap<int, QString>& extra = {}) {
        QString error;
        // qFatal and not QVERIFY: the QtTest macros return without a value, which does not compile
        // in a function that returns a QString.
        if (!m_rig.preparaErp(&error, extra))
            qFatal("%s", qPrintable(error));
        const QString versao = FN_BuscaVersaoExe().section(QLatin1Char('.'), 0, 2);
        // The opening time is written for the current date, for example 05/03/2024 08:00:00, and
        // scrambled before it is stored; a fixed date would stop standing for an open day after
        // one day.
        const QString abreDia = Scrambling::Encrypt2(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) +
                                                     QStringLiteral(" 08:00:00"));
        // The two texts go through one arg() call, which fills both markers in a single pass; a
        // percent sign and digit inside the scrambled date cannot be taken for a marker, as could
        // happen with chained calls.
        erp({QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA, NUM_VER_BD_R, "
                            "DTA_ABRE_DIA) VALUES (7, 'LOJA CENTRO', '11222333000181', 'N', '%1', '%2')")
                 .arg(versao, abreDia),
             QStringLiteral("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA, TIPO_INTEGRA_FRENTE) VALUES (7, 1)"),
             QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (900, 'CONSUMIDOR', "
                            "'00000000000')"),
             QStringLiteral("UPDATE TAB_PARAMETRO_EMPRESA SET COD_PARCEIRO = 900")});
        return m_rig.korvaFolder;
    }

    // Runs statements on the current ERP database through a connection of the test's own.
    void erp(const QStringList& statements) {
        QString error;
        if (!m_rig.preencheErp(statements, &error))
            qFatal("%s", qPrintable(error));
    }

    // Returns the first column of the first row. A statement that fails and one without rows both
    // give an invalid QVariant, which reads as 0 or as empty text. Callers that need several
    // columns join them in SQL.
    QVariant erpValue(const QString& sql, const QVariantList& values = {}) {
        QString error;
        QVariant result;
        {
            // The inner block ends the life of the query and the handle before removeDatabase();
            // Qt warns about a connection removed while still in use, and its queries stop
            // working. The name has to be freed because the next call uses it again.
            QSqlDatabase db = TestSupport::openFirebird(QStringLiteral("teste"), m_erpFile, false, &error);
            if (!db.isOpen())
                qFatal("%s", qPrintable(error));
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant& v : values)
                q.addBindValue(v);
            if (q.exec() && q.next())
                result = q.value(0);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("teste"));
        return result;
    }

    // Counts exact matches of the text. Every call opens a new connection, so a caller that polls
    // it sees rows the engine committed in the meantime.
    int eventos(const QString& texto) {
        return erpValue(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE DES_LOG = ?"), {texto}).toInt();
    }

    // Lies beside KORVA.XML and depends on the rig's folder, so a test that prepares the file
    // calls korva() first and writes it before inicia().
    QString iniPath() const { return m_rig.korvaFolder + QStringLiteral("/TAV_VARNO_SYNC.ini"); }

    // A window with its engine, started against the databases of korva(); waits until start-up ended.
    std::unique_ptr<GuiSession> inicia(const QString& folder, const QStringList& args = {},
                                       const std::function<void(TFrmPrincipal*)>& antes = {}) {
        auto session = std::make_unique<GuiSession>(folder, iniPath());
        // No run starts by itself during a test; the switch tests look at the window's side.
        session->engine()->intervaloCicloMs = 3600 * 1000;
        // Runs before the engine starts, for settings that must be in place from the beginning,
        // such as debug mode. An empty function is skipped.
        if (antes)
            antes(session->window());
        // The start-up may still be under way when this returns; esperaInicio() waits for its end.
        session->start(args);
        return session;
    }

    // Looks every 20 ms while the event loop runs, which the window needs to receive the engine's
    // answers. It stops at the end of start-up, at a request to close the program, or after 60
    // seconds. The result is false unless the window reports itself started, so a refused start
    // fails the test at once instead of after a minute.
    static bool esperaInicio(GuiSession& s, QSignalSpy& encerrou) {
        QElapsedTimer t;
        t.start();
        while (!s.window()->iniciado() && encerrou.isEmpty() && t.elapsed() < 60000)
            QTest::qWait(20);
        return s.window()->iniciado();
    }

    // A failed QVERIFY here leaves this helper but not the calling test, although the test is
    // recorded as failed. The file is closed when f goes out of scope, so it is complete on
    // return.
    static void escreve(const QString& path, const QString& text) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // Asks the tab widget and not the page: a page is also hidden while another tab is in front,
    // which says nothing about whether its tab can be picked.
    static bool abaVisivel(TFrmPrincipal* w, QWidget* aba) {
        return ctl<QTabWidget>(w, "pcAbas")->isTabVisible(ctl<QTabWidget>(w, "pcAbas")->indexOf(aba));
    }

private slots:
    void initTestCase() {
        TestSupport::waitPastDayEnd(); // about today: the date must not change under the test
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        QVERIFY2(GuiSession::aplicaEstilo(*qApp, &error), qPrintable(error));
        QVERIFY2(m_rig.novaFrente(&error), qPrintable(error));
        {
            QSqlDatabase db = TestSupport::openMariaDb(QStringLiteral("pos"), m_posDb, &error);
            QVERIFY2(db.isOpen(), qPrintable(error));
            QSqlQuery q(db);
            // The CNPJ is punctuated here and plain digits, 11222333000181, in korva(); the match
            // between store 3 of the point of sale and store 7 of the ERP has to ignore the
            // punctuation.
            QVERIFY(q.exec(QStringLiteral("INSERT INTO integracao.lojas_ativas (NUMERO_LOJA, CNPJ, RAZAO_SOCIAL, "
                                          "NOME_FANTASIA) VALUES (3, '11.222.333/0001-81', 'LOJA CENTRO LTDA', "
                                          "'CENTRO')")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pos"));
    }

    void init() {
        m_boxes.clear();
        // A real box would wait for a click and block the test. The handler answers with the
        // default button of the flags it is given.
        TMensagemSistema::setHandler([this](const QString& title, const QString& text, int flags) {
            m_boxes << Box{title, text};
            return TMensagemSistema::defaultButton(flags);
        });
    }
    // The handler captures this test object, so it is taken away after each row and not left for
    // code that runs outside a row.
    void cleanup() { TMensagemSistema::setHandler({}); }

    void startupShowsTheWindow() {
        auto s = inicia(korva());
        QSignalSpy encerrou(s->window(), &TFrmPrincipal::encerrarPrograma);
        QVERIFY(esperaInicio(*s, encerrou));
        TFrmPrincipal* w = s->window();
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Varno Sync"));
        QCOMPARE(ctl<QLabel>(w, "lblVersao")->text(), QStringLiteral("Versão ") + FN_BuscaVersaoExe());
        QCOMPARE(w->minimumSize(), w->maximumSize()); // fixed size
        QStringList abas;
        for (int i = 0; i < ctl<QTabWidget>(w, "pcAbas")->count(); ++i)
            abas << ctl<QTabWidget>(w, "pcAbas")->tabText(i);
        QCOMPARE(abas, (QStringList{"Principal", "Modo Depuração", "Processos", "Monitoramento/SQL"}));
        QCOMPARE(ctl<QTabWidget>(w, "pcAbas")->currentIndex(), 0);
        QVERIFY(!ctl<ToggleSwitch>(w, "tsOnline")->isChecked());
        // isHidden() is used because it reports the label's own state; isVisible() would also be
        // false when the page around it is not shown.
        QVERIFY(ctl<QLabel>(w, "lblIniDia")->isHidden());
        QCOMPARE(ctl<QLabel>(w, "lblIniDia")->toolTip(), QStringLiteral("Clique duplo para mais informações"));
        QCOMPARE(ctl<QDateEdit>(w, "cpDataLog")->date(), QDate::currentDate());
        QVERIFY(m_boxes.isEmpty());

        // The grid shows what the engine wrote at start-up, newest first.
        QTRY_VERIFY_WITH_TIMEOUT(w->logModel()->rowCount() >= 2, 10000);
        QStringList textos;
        for (const LogRow& r : w->logModel()->rows())
            textos << r.desExcecao;
        QVERIFY2(textos.contains(QStringLiteral("Abertura do VARNO.")), qPrintable(textos.join('|')));
        // With no settings file the automatic shutdown is on at 23:59, the same default the first
        // row of settingsRoundTrip checks in the controls.
        QVERIFY(textos.contains(QStringLiteral("Programação de fechamento automático ativada. Horario: 23:59.")));
        QCOMPARE(w->logModel()->rows().first().desExcecao,
                 QStringLiteral("Programação de fechamento automático ativada. Horario: 23:59."));
    }

    void startupRefused_data() {
        QTest::addColumn<QString>("breaks");
        QTest::addColumn<QString>("boxTitle");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QString>("detailStart");
        // Two boxes are expected, the general message and then the detail. The empty detailStart
        // of the next row means a single box.
        QTest::newRow("point of sale refuses the password") << "pos"
                                                            << "Erro de conexão"
                                                            << "Falha na conexão com o banco de dados do Sync"
                                                            << "Erro Frente :";
        QTest::newRow("no configuration file") << "korva"
                                               << "Alerta"
                                               << "KORVA.XML não encontrado"
                                               << "";
    }
    void startupRefused() {
        QFETCH(QString, breaks);
        QFETCH(QString, boxTitle);
        QFETCH(QString, boxText);
        QFETCH(QString, detailStart);
        const bool semKorva = breaks == QLatin1String("korva");
        // The wrong password goes in through the extra values, so the databases are there and the
        // login is what fails. For the other row the whole set is prepared and KORVA.XML deleted
        // afterwards, which leaves the missing file as the single cause.
        const QString folder =
            korva(semKorva ? QMap<int, QString>{}
                           : QMap<int, QString>{{KorvaField::PosPassword, QStringLiteral("senha-errada-123")}});
        if (semKorva)
            QFile::remove(folder + QStringLiteral("/KORVA.XML"));
        auto s = inicia(folder);
        QSignalSpy encerrou(s->window(), &TFrmPrincipal::encerrarPrograma);
        // wait() counts signals that arrive after it is called, so the refusal has to come through
        // the event loop and not from inside start().
        QVERIFY(encerrou.wait(60000));
        QCOMPARE(encerrou.at(0).at(0).toInt(), 1);
        QVERIFY(!s->window()->isVisible());
        QVERIFY(!m_boxes.isEmpty());
        QCOMPARE(m_boxes.first().title, boxTitle);
        QVERIFY2(m_boxes.first().text.endsWith(boxText), qPrintable(m_boxes.first().text));
        if (!detailStart.isEmpty()) {
            QCOMPARE(m_boxes.size(), 2);
            QVERIFY(m_boxes.at(1).text.startsWith(detailStart));
            QVERIFY(!m_boxes.at(1).text.contains(QStringLiteral("senha-errada-123")));
        } else {
            QCOMPARE(m_boxes.size(), 1);
        }
    }

    // LeIni -> controls; the operator changes the tab; closing writes the file back (GravaIni), records
    // the closing and removes the instance.
    void settingsRoundTrip_data() {
        QTest::addColumn<QString>("ini"); // empty: no file
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QString>("minuto");
        QTest::addColumn<bool>("desligar");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("cmc7");
        QTest::addColumn<QString>("evento"); // the shutdown event recorded at start, if any

        const QString ativada = QStringLiteral("Programação de fechamento automático ativada. Horario: %1.");
        QTest::newRow("no settings file") << ""
                                          << "23"
                                          << "59" << true << false << false << false << ativada.arg("23:59");
        QTest::newRow("every key") << "[TAV_VARNO_SYNC]\nHora=07\nMinuto=30\nBotao=1\nIniAutomatico=0\n"
                                      "enviaEmail=1\nleChequeCMC7=1\nIniMinimizado=0\n"
                                   << "07"
                                   << "30" << true << false << true << true << ativada.arg("07:30");
        // Section and key names are found whatever their case. The values stay as typed, 7 and 5
        // without a leading zero, and with the switch off no shutdown event is expected.
        QTest::newRow("keys in other case, switch off") << "[tav_varno_sync]\nhora=7\nMINUTO=5\nbotao=0\n"
                                                        << "7"
                                                        << "5" << false << false << false << false << "";
        // Values that cannot be used give the same result as no file: 23:59 with the shutdown on
        // and the other switches off. A minute of 123 counts as unusable, too.
        QTest::newRow("garbage values")
            << "[TAV_VARNO_SYNC]\nHora=ab\nMinuto=123\nBotao=talvez\nIniAutomatico=sim\nenviaEmail=x\n"
               "leChequeCMC7=\nIniMinimizado=!!\n"
            << "23"
            << "59" << true << false << false << false << ativada.arg("23:59");
        // The one row that goes online by itself, so it is also the one where the Processos tab
        // must be hidden after start-up.
        QTest::newRow("starts online") << "[TAV_VARNO_SYNC]\nHora=22\nMinuto=00\nBotao=0\nIniAutomatico=1\n"
                                       << "22"
                                       << "00" << false << true << false << false << "";
    }
    void settingsRoundTrip() {
        QFETCH(QString, ini);
        QFETCH(QString, hora);
        QFETCH(QString, minuto);
        QFETCH(bool, desligar);
        QFETCH(bool, online);
        QFETCH(bool, email);
        QFETCH(bool, cmc7);
        QFETCH(QString, evento);

        const QString folder = korva();
        // The added section stands for content foreign to the program: closing must keep it, which
        // the search for chave=valor checks at the end.
        if (!ini.isEmpty())
            escreve(iniPath(), ini + QStringLiteral("[Outra]\nchave=valor\n"));
        auto s = inicia(folder);
        TFrmPrincipal* w = s->window();
        QSignalSpy encerrou(w, &TFrmPrincipal::encerrarPrograma);
        QVERIFY(esperaInicio(*s, encerrou));

        QCOMPARE(ctl<QLineEdit>(w, "nbHora")->text(), hora);
        QCOMPARE(ctl<QLineEdit>(w, "nbMin")->text(), minuto);
        QCOMPARE(ctl<ToggleSwitch>(w, "TsDesligar")->isChecked(), desligar);
        // While the shutdown is armed its time is locked, so the fields are enabled exactly when
        // the switch is off.
        QCOMPARE(ctl<QLineEdit>(w, "nbHora")->isEnabled(), !desligar);
        QCOMPARE(ctl<QLineEdit>(w, "nbMin")->isEnabled(), !desligar);
        QCOMPARE(ctl<QCheckBox>(w, "chkIniOnline")->isChecked(), online);
        QCOMPARE(ctl<ToggleSwitch>(w, "tsOnline")->isChecked(), online);
        QCOMPARE(abaVisivel(w, ctl(w, "tbsProcessos")), !online);
        QCOMPARE(ctl<QCheckBox>(w, "chkEnviaEmail")->isChecked(), email);
        QCOMPARE(ctl<QPushButton>(w, "btnTesteEnvio")->isEnabled(), email);
        QCOMPARE(ctl<QCheckBox>(w, "chkLeChequeCMC7")->isChecked(), cmc7);
        QVERIFY(!ctl<QCheckBox>(w, "chkIniMinimizado")->isChecked());
        // The event is written by the engine, possibly after the window reports the end of
        // start-up, hence the wait.
        if (!evento.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(eventos(evento), 1, 10000);
        QVERIFY(m_boxes.isEmpty());

        // The operator's changes reach the file only through the closing sequence.
        ctl<QCheckBox>(w, "chkLeChequeCMC7")->setChecked(!cmc7);
        ctl<QCheckBox>(w, "chkIniMinimizado")->setChecked(true);
        ctl<ToggleSwitch>(w, "TsDesligar")->setChecked(false);
        ctl<QLineEdit>(w, "nbHora")->setText(QStringLiteral("06"));
        ctl<QLineEdit>(w, "nbMin")->setText(QStringLiteral("45"));
        w->close();
        w->close(); // refused while the first close is under way
        QVERIFY(encerrou.wait(30000));
        // A second closing signal could come a little later, so the count is taken after a short
        // wait; 1 shows that the repeated close() did not start a second sequence.
        QTest::qWait(100);
        QCOMPARE(encerrou.count(), 1);
        QCOMPARE(encerrou.at(0).at(0).toInt(), 0);
        QVERIFY(!w->isVisible());

        ParametrosIni gravado;
        QVERIFY(SettingsFile::LeIni(iniPath(), &gravado));
        QCOMPARE(gravado.hora, QStringLiteral("06"));
        QCOMPARE(gravado.minuto, QStringLiteral("45"));
        QCOMPARE(gravado.botao, false);
        QCOMPARE(gravado.iniAutomatico, online);
        QCOMPARE(gravado.enviaEmail, email);
        QCOMPARE(gravado.leChequeCMC7, !cmc7);
        QCOMPARE(gravado.iniMinimizado, true);
        if (!ini.isEmpty()) {
            QFile f(iniPath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll().contains("chave=valor"));
        }
        QCOMPARE(eventos(QStringLiteral("Fechamento do VARNO.")), 1);
        QCOMPARE(erpValue(QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE")).toInt(), 0);
    }

    void onlineSwitch() {
        auto s = inicia(korva());
        TFrmPrincipal* w = s->window();
        QSignalSpy encerrou(w, &TFrmPrincipal::encerrarPrograma);
        QVERIFY(esperaInicio(*s, encerrou));
        SyncEngine* engine = s->engine();

        // Filters the operator left behind are reset when the program goes online.
        ctl<QDateEdit>(w, "cpDataLog")->setDate(QDate::currentDate().addDays(-1));
        QTest::keyClicks(ctl<QLineEdit>(w, "edtFiltroLog"), QStringLiteral("12"));
        ctl<QButtonGroup>(w, "rgTipoLogButtons")->button(2)->click();
        ctl<QTabWidget>(w, "pcAbas")->setCurrentWidget(ctl(w, "tbsProcessos"));
        QCOMPARE(ctl<ToggleSwitch>(w, "tsOnline")->thumbColor(), ToggleSwitch::offColor);

        QTest::mouseClick(ctl<ToggleSwitch>(w, "tsOnline"), Qt::LeftButton);
        QVERIFY(ctl<ToggleSwitch>(w, "tsOnline")->isChecked());
        QTRY_VERIFY(engine->online());
        QCOMPARE(ctl<ToggleSwitch>(w, "tsOnline")->thumbColor(), ToggleSwitch::onColor);
        QCOMPARE(ctl<QTabWidget>(w, "pcAbas")->currentWidget(), ctl(w, "tbsPrincipal"));
        QVERIFY(!abaVisivel(w, ctl(w, "tbsProcessos")));
        QVERIFY(abaVisivel(w, ctl(w, "tbsDepuracao"))); // step-by-step must stay usable while online
        QCOMPARE(ctl<QLineEdit>(w, "edtFiltroLog")->text(), QString());
        QCOMPARE(ctl<QButtonGroup>(w, "rgTipoLogButtons")->checkedId(), 0);
        QCOMPARE(ctl<QDateEdit>(w, "cpDataLog")->date(), QDate::currentDate());
        // The element type is spelled out because a braced list of different widget pointers has
        // no common type the compiler could deduce.
        for (QWidget* c : std::initializer_list<QWidget*>{
                 ctl<QLineEdit>(w, "edtFiltroLog"), ctl<QDateEdit>(w, "cpDataLog"), ctl<QGroupBox>(w, "rgTipoLog"),
                 ctl<QPushButton>(w, "btnAtualizarSQL"), ctl<QPushButton>(w, "BtnCopiarSQL")})
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        // The grid itself stays readable (logReadableWhileOnline); only its filter cannot be changed.
        QVERIFY(ctl<QTableView>(w, "dbgLog")->isEnabled());
        QVERIFY(!ctl<QTableView>(w, "dbgLog")->horizontalHeader()->sectionsClickable());

        // Switching off while a run is in hand: the window waits, responsive, until the run ends. The
        // engine's run flag stands for a long run here.
        engine->vThreadExec = true;
        w->setProgresso(40, 100);
        QTest::mouseClick(ctl<ToggleSwitch>(w, "tsOnline"), Qt::LeftButton);
        QVERIFY(!ctl<ToggleSwitch>(w, "tsOnline")->isChecked());
        QVERIFY(!engine->online()); // the running cycle sees the switch at its next look
        QCOMPARE(ctl<QLabel>(w, "lblInformacoes")->text(), QStringLiteral("Aguardando término de processos"));
        // Locked until the run ends, so the operator cannot go online again while the old run is
        // still in hand.
        QVERIFY(!ctl<ToggleSwitch>(w, "tsOnline")->isEnabled());
        QCOMPARE(ctl<ToggleSwitch>(w, "tsOnline")->thumbColor(), ToggleSwitch::disabledColor);
        QVERIFY(w->aguardandoTerminoProcessos());
        QTest::qWait(400);                                         // the event loop keeps running meanwhile
        w->setInformacoes(QStringLiteral("Processando cupom 12")); // a late status line does not hide the reason
        QCOMPARE(ctl<QLabel>(w, "lblInformacoes")->text(), QStringLiteral("Aguardando término de processos"));
        QVERIFY(!abaVisivel(w, ctl(w, "tbsProcessos")));
        QVERIFY(!ctl<QLineEdit>(w, "edtFiltroLog")->isEnabled());

        // Stands for the end of the run. The window notices it by itself, without a call from the
        // test, and then gives the controls back together, so the checks after the wait need no
        // polling.
        engine->vThreadExec = false;
        QTRY_VERIFY(!w->aguardandoTerminoProcessos());
        QVERIFY(ctl<ToggleSwitch>(w, "tsOnline")->isEnabled());
        QCOMPARE(ctl<ToggleSwitch>(w, "tsOnline")->thumbColor(), ToggleSwitch::offColor);
        QCOMPARE(ctl<QLabel>(w, "lblInformacoes")->text(), QString());
        QCOMPARE(ctl<QProgressBar>(w, "ProgressBar1")->value(), 0);
        QVERIFY(abaVisivel(w, ctl(w, "tbsProcessos")));
        for (QWidget* c : std::initializer_list<QWidget*>{
                 ctl<QLineEdit>(w, "edtFiltroLog"), ctl<QDateEdit>(w, "cpDataLog"), ctl<QGroupBox>(w, "rgTipoLog"),
                 ctl<QTableView>(w, "dbgLog"), ctl<QPushButton>(w, "btnAtualizarSQL"),
                 ctl<QPushButton>(w, "BtnCopiarSQL")})
            QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
        QVERIFY(ctl<QTableView>(w, "dbgLog")->horizontalHeader()->sectionsClickable());
    }

    void shutdownSwitchRecordsEvents() {
        auto s = inicia(korva());
        TFrmPrincipal* w = s->window();
        QSignalSpy encerrou(w, &TFrmPrincipal::encerrarPrograma);
        QVERIFY(esperaInicio(*s, encerrou));
        QVERIFY(ctl<ToggleSwitch>(w, "TsDesligar")->isChecked());

        // Simulated clicks and keys need a visible target, so the page with the switch is brought
        // to the front first.
        ctl<QTabWidget>(w, "pcAbas")->setCurrentWidget(ctl(w, "tbsProcessos"));
        QTest::mouseClick(ctl<ToggleSwitch>(w, "TsDesligar"), Qt::LeftButton);
        QVERIFY(ctl<QLineEdit>(w, "nbHora")->isEnabled());
        QVERIFY(ctl<QLineEdit>(w, "nbMin")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(eventos(QStringLiteral("Programação de fechamento automático desativada")), 1, 10000);

        ctl<QLineEdit>(w, "nbHora")->clear();
        // Typed one key at a time: a and x are rejected, 0 and 7 accepted, and 9 is one digit too
        // many, which leaves 07.
        QTest::keyClicks(ctl<QLineEdit>(w, "nbHora"), QStringLiteral("0a7x9")); // digits only, two at most
        QCOMPARE(ctl<QLineEdit>(w, "nbHora")->text(), QStringLiteral("07"));
        ctl<QLineEdit>(w, "nbMin")->clear();
        QTest::keyClicks(ctl<QLineEdit>(w, "nbMin"), QStringLiteral("05"));
        QTest::mouseClick(ctl<ToggleSwitch>(w, "TsDesligar"), Qt::LeftButton);
        QVERIFY(!ctl<QLineEdit>(w, "nbHora")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(
            eventos(QStringLiteral("Programação de fechamento automático ativada. Horario: 07:05.")), 1, 10000);
        // Recorded as a program event of no store, by "Varno".
        QCOMPARE(erpValue(QStringLiteral("SELECT DES_USUARIO || '|' || COD_LOJA || '|' || NUM_TIPO_LOG FROM "
                                         "TAB_LOG_ONLINE WHERE DES_LOG LIKE '%07:05.'"))
                     .toString(),
                 QStringLiteral("Varno|0|0"));
    }

    // "Testar envio" is usable exactly while sending is checked; a click sends through the engine and the
    // window tells the operator to look at the log, where the outcome is.
    void testeEnvio() {
        auto s = inicia(korva());
        TFrmPrincipal* w = s->window();
        QSignalSpy encerrou(w, &TFrmPrincipal::encerrarPrograma);
        QVERIFY(esperaInicio(*s, encerrou));
        ctl<QTabWidget>(w, "pcAbas")->setCurrentWidget(ctl(w, "tbsProcessos"));
        QVERIFY(!ctl<QCheckBox>(w, "chkEnviaEmail")->isChecked());
        QVERIFY(!ctl<QPushButton>(w, "btnTesteEnvio")->isEnabled());
        // Starts unchecked, so three clicks give on, off and on again; the box is left checked,
        // which the real click on the button further down needs.
        for (bool marcado : {true, false, true}) {
            ctl<QCheckBox>(w, "chkEnviaEmail")->click();
            QCOMPARE(ctl<QCheckBox>(w, "chkEnviaEmail")->isChecked(), marcado);
            QCOMPARE(ctl<QPushButton>(w, "btnTesteEnvio")->isEnabled(), marcado);
        }

        // A mail file without password: the sending stops before any network and says what is missing.
        escreve(QFileInfo(iniPath()).dir().filePath(QStringLiteral("TAV_VARNO_SYNC_EMAIL.ini")),
                QStringLiteral("[Email]\nServidor=127.0.0.1\nUsuario=a@b.test\nDestinatarios=c@d.test\n"));
        QTest::mouseClick(ctl<QPushButton>(w, "btnTesteEnvio"), Qt::LeftButton);
        // The box opens after the engine has answered, whatever the result: here the sending
        // failed and the text is still the neutral one that points to the log.
        QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 1, 10000);
        QCOMPARE(m_boxes.first().title, QStringLiteral("Teste de envio"));
        QCOMPARE(m_boxes.first().text, QStringLiteral("Teste concluído. Verifique o LOG para certificar o resultado."));
        QVERIFY(ctl<QPushButton>(w, "btnTesteEnvio")->isEnabled());
        // No condition is needed: the ERP database is new for this test, and this failure is the
        // occurrence it is expected to hold. The mail file lacks Senha, which the recorded text
        // has to name, with type 2.
        QCOMPARE(erpValue(QStringLiteral("SELECT DES_TITULO || '|' || DES_TEXTO || '|' || DES_EXCECAO || '|' || "
                                         "NUM_TIPO FROM TAB_OCORRENCIA_ONLINE"))
                     .toString(),
                 QStringLiteral("Encaminhamento de análise|Falha ao se conectar com o host SMTP|Erro no "
                                "encaminhamento de análise de críticas PDV. Erro: Configuração de e-mail incompleta "
                                "(Senha)|2"));
    }

    // The grid lists what the engine finds for the filters the operator picks.
    void logGridFollowsFilters() {
        const QString folder = korva();
        const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        QStringList inserts;
        // Pairs of type and coupon number, entered in time order. The row number supplies the
        // minute after a fixed zero, so the third row gets 10:03:00; a tenth row would give the
        // invalid 10:010:00.
        const QList<QPair<int, int>> ocorrencias = {{1, 1234}, {2, 555}, {4, 9123}, {2, 77}};
        int n = 0;
        for (const auto& [tipo, cupom] : ocorrencias)
            inserts << QStringLiteral("INSERT INTO TAB_OCORRENCIA_ONLINE (NUM_OCORRENCIA, COD_LOJA, DTA_OCORRENCIA, "
                                      "DTA_CUPOM, NUM_PDV, NUM_CUPOM_FISCAL, DES_TITULO, DES_EXCECAO, DES_TEXTO, "
                                      "DES_SQL, NUM_TIPO) VALUES (%1, 7, '%2 10:0%1:00', '%2', 3, %3, 'Teste', "
                                      "'ocorrência %1', '', '', %4)")
                           .arg(++n)
                           .arg(hoje)
                           .arg(cupom)
                           .arg(tipo);
        erp(inserts);
        auto s = inicia(folder);
        TFrmPrincipal* w = s->window();
        QSignalSpy encerrou(w, &TFrmPrincipal::encerrarPrograma);
        QVERIFY(esperaInicio(*s, encerrou));
        // The grid also lists the events of start-up, so the coupons are taken from the rows
        // titled Teste.
        auto cupons = [w] {
            QList<qint64> c;
            for (const LogRow& r : w->logModel()->rows())
                if (r.desTitulo == QLatin1String("Teste"))
                    c << r.numCupomFiscal;
            return c;
        };
        QTRY_COMPARE_WITH_TIMEOUT(cupons(), (QList<qint64>{77, 9123, 555, 1234}), 10000); // newest first

        ctl<QButtonGroup>(w, "rgTipoLogButtons")->button(2)->click(); // "Erro Varno"
        QTRY_COMPARE_WITH_TIMEOUT(cupons(), (QList<qint64>{77, 555}), 10000);
        QCOMPARE(w->logModel()->rowCount(), 2); // events count as warnings, never as errors

        ctl<QButtonGroup>(w, "rgTipoLogButtons")->button(0)->click();
        // 1234 has 123 at its start and 9123 at its end, so both stay; 555 and 77 go. Typing may
        // bring answers for the shorter texts first, which the polling below lets pass.
        QTest::keyClicks(ctl<QLineEdit>(w, "edtFiltroLog"),
                         QStringLiteral("123")); // contains-search on the coupon number
        QTRY_COMPARE_WITH_TIMEOUT(cupons(), (QList<qint64>{9123, 1234}), 10000);
        QCOMPARE(w->logModel()->rowCount(), 2);

        // Changing the date also clears the typed text and the type, so the empty grid comes from
        // the date alone.
        ctl<QDateEdit>(w, "cpDataLog")->setDate(QDate::currentDate().addDays(-3)); // a day without occurrences
        QTRY_COMPARE_WITH_TIMEOUT(w->logModel()->rowCount(), 0, 10000);
    }

    // What each filter control sends to the engine; no database needed.
    void logFilterControls_data() {
        // column is the header section that gets clicked, typed the keys sent afterwards; the rest
        // is what the label, the mask and the request to the engine must show.
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("mask");
        QTest::newRow("Título, lower case typed") << int(LogTableModel::Titulo) << "inicio de dia"
                                                  << "DES_TITULO"
                                                  << "Título:"
                                                  << "INICIO DE DIA" << false;
        QTest::newRow("PDV") << int(LogTableModel::Pdv) << "12"
                             << "NUM_PDV"
                             << "PDV:"
                             << "12" << false;
        // The mask adds the slashes: the eight digits 05032024 arrive as 05/03/2024.
        QTest::newRow("Data Cupom, whole date") << int(LogTableModel::DataCupom) << "05032024"
                                                << "DTA_CUPOM"
                                                << "Data Cupom:"
                                                << "05/03/2024" << true;
        // Four digits give day and month with the slash after them, 05/03/, and no blanks for the
        // missing year.
        QTest::newRow("Data Cupom, half typed") << int(LogTableModel::DataCupom) << "0503"
                                                << "DTA_CUPOM"
                                                << "Data Cupom:"
                                                << "05/03/" << true;
        // With no digit typed the request carries empty text, not the two bare slashes of the
        // mask.
        QTest::newRow("Data Cupom, nothing typed") << int(LogTableModel::DataCupom) << ""
                                                   << "DTA_CUPOM"
                                                   << "Data Cupom:"
                                                   << "" << true;
        // The day and the type have controls of their own, so a click on either of these headers
        // leaves the coupon number as filter column.
        QTest::newRow("Data Log keeps the filter column") << int(LogTableModel::DataLog) << "77"
                                                          << "NUM_CUPOM_FISCAL"
                                                          << "Cupom Fiscal:"
                                                          << "77" << false;
        QTest::newRow("Tipo Log keeps the filter column") << int(LogTableModel::TipoLog) << "8"
                                                          << "NUM_CUPOM_FISCAL"
                                                          << "Cupom Fiscal:"
                                                          << "8" << false;
    }
    void logFilterControls() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, label);
        QFETCH(QString, texto);
        QFETCH(bool, mask);
        TFrmPrincipal w(m_dir.filePath(QStringLiteral("sem-motor.ini")));
        w.show();
        QSignalSpy pedidos(&w, &TFrmPrincipal::pesquisaLogSolicitada);
        // Emits the header's signal directly, so the row does not depend on where the section lies
        // or whether it is scrolled into view.
        ctl<QTableView>(&w, "dbgLog")->horizontalHeader()->sectionClicked(column);
        QCOMPARE(pedidos.count(), 1);
        ctl<QLineEdit>(&w, "edtFiltroLog")->setFocus();
        // With an input mask the cursor can stand further right, and digits typed there would land
        // in the wrong places; typing starts at the left.
        ctl<QLineEdit>(&w, "edtFiltroLog")->home(false);
        QTest::keyClicks(ctl<QLineEdit>(&w, "edtFiltroLog"), typed);
        QCOMPARE(w.colunaFiltroLog(), field);
        QCOMPARE(ctl<QLabel>(&w, "lblFiltroLogSelec")->text(), label);
        QCOMPARE(!ctl<QLineEdit>(&w, "edtFiltroLog")->inputMask().isEmpty(), mask);
        // Typing can send further requests; the last one reflects the finished text. With nothing
        // typed it is the one from the header click.
        const LogFilter f = pedidos.last().at(0).value<LogFilter>();
        QCOMPARE(f.coluna, field);
        QCOMPARE(f.texto, texto);
        QCOMPARE(f.data, QDate::currentDate());
        QCOMPARE(f.tipo, 0);
    }

    void logDateAndTypeControls() {
        TFrmPrincipal w(m_dir.filePath(QStringLiteral("sem-motor.ini")));
        w.show();
        QSignalSpy pedidos(&w, &TFrmPrincipal::pesquisaLogSolicitada);
        // Picks the masked date column, so that the reset checked below has a mask, a text and a
        // column to undo.
        ctl<QTableView>(&w, "dbgLog")->horizontalHeader()->sectionClicked(LogTableModel::DataCupom);
        QTest::keyClicks(ctl<QLineEdit>(&w, "edtFiltroLog"), QStringLiteral("01"));
        ctl<QButtonGroup>(&w, "rgTipoLogButtons")->button(4)->click();
        QCOMPARE(pedidos.last().at(0).value<LogFilter>().tipo, 4);

        // A new date starts over: coupon column, no text, no mask, every type; one reload.
        pedidos.clear();
        // A fixed day in the past, so setDate() brings a real change and the date signal is
        // emitted; setting the current date again would emit nothing.
        const QDate dia(2024, 2, 29);
        ctl<QDateEdit>(&w, "cpDataLog")->setDate(dia);
        // Column, text, mask and type are reset along with the date, yet the changes made by the
        // reset itself must not ask the engine again.
        QCOMPARE(pedidos.count(), 1);
        const LogFilter f = pedidos.at(0).at(0).value<LogFilter>();
        QCOMPARE(f.data, dia);
        QCOMPARE(f.tipo, 0);
        QCOMPARE(f.coluna, QStringLiteral("NUM_CUPOM_FISCAL"));
        QCOMPARE(f.texto, QString());
        QCOMPARE(ctl<QLabel>(&w, "lblFiltroLogSelec")->text(), QStringLiteral("Cupom Fiscal:"));
        QVERIFY(ctl<QLineEdit>(&w, "edtFiltroLog")->inputMask().isEmpty());
        QCOMPARE(ctl<QButtonGroup>(&w, "rgTipoLogButtons")->checkedId(), 0);
    }

    // "-d" turns debug mode with file output on; with step-by-step the start-up stops at each trace point
    // until "Avançar" is clicked, and unchecking step-by-step lets it run on.
    void debugStepByStep() {
        const QString folder = korva();
        // Kept for the end of the test, since the current directory belongs to the whole process.
        const QString anterior = QDir::currentPath();
        QDir::setCurrent(folder); // the trace file goes to the working folder
        // The window is shown and turned to the debug page before the start: the test has to click
        // a button on it while start-up is still held at a trace point.
        auto s = inicia(folder, {QStringLiteral("-D"), QStringLiteral("-d")}, [](TFrmPrincipal* w) {
            ctl<QTabWidget>(w, "pcAbas")->setCurrentWidget(ctl(w, "tbsDepuracao"));
            w->show();
        });
        TFrmPrincipal* w = s->window();
        QVERIFY(ctl<QCheckBox>(w, "CB_ModoDepuracao")->isChecked());
        QVERIFY(ctl<QCheckBox>(w, "CB_depuraArquivo")->isChecked());
        QVERIFY(ctl<QCheckBox>(w, "chkDepStep")->isEnabled());
        // Step mode is switched on while the engine is already at work: the next trace point waits.
        ctl<QCheckBox>(w, "chkDepStep")->setChecked(true);
        QSignalSpy encerrou(w, &TFrmPrincipal::encerrarPrograma);
        QTRY_VERIFY_WITH_TIMEOUT(ctl<QPushButton>(w, "btnDepAvancar")->isEnabled(), 30000);
        const QString antes = ctl<QPlainTextEdit>(w, "memoDepuracao")->toPlainText();
        QVERIFY(!w->iniciado());
        QTest::qWait(300);
        QCOMPARE(ctl<QPlainTextEdit>(w, "memoDepuracao")->toPlainText(), antes); // held at the trace point

        QTest::mouseClick(ctl<QPushButton>(w, "btnDepAvancar"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(ctl<QPlainTextEdit>(w, "memoDepuracao")->toPlainText().size() > antes.size(), 10000);

        // Unchecking must also release an engine that is already waiting, or the start-up would
        // not end and esperaInicio() would time out.
        ctl<QCheckBox>(w, "chkDepStep")->setChecked(false);
        QVERIFY(!ctl<QPushButton>(w, "btnDepAvancar")->isEnabled());
        QVERIFY(esperaInicio(*s, encerrou));
        QVERIFY(
            ctl<QPlainTextEdit>(w, "memoDepuracao")->toPlainText().contains(QStringLiteral("2-VALIDAÇÂO INSTANCIA7")));
        // This is the working folder set above. The line is looked for in the memo and in the
        // file, accents included, so the file has to be written as UTF-8.
        QFile trace(folder + QStringLiteral("/logDepuracao.txt"));
        QVERIFY(trace.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(trace.readAll()).contains(QStringLiteral("2-VALIDAÇÂO INSTANCIA7")));

        // Unchecking debug mode unchecks and disables its options.
        ctl<QCheckBox>(w, "CB_ModoDepuracao")->setChecked(false);
        QVERIFY(!ctl<QCheckBox>(w, "CB_depuraArquivo")->isChecked());
        QVERIFY(!ctl<QCheckBox>(w, "CB_depuraArquivo")->isEnabled());
        QVERIFY(!ctl<QCheckBox>(w, "chkDepStep")->isEnabled());
        // Ends the session, engine included, while the working folder is still the test's one, so
        // a late trace line cannot create a file in the folder restored next.
        s.reset();
        QDir::setCurrent(anterior);
    }

    void sqlCatalogueAndMonitor() {
        auto s = inicia(korva());
        TFrmPrincipal* w = s->window();
        QSignalSpy encerrou(w, &TFrmPrincipal::encerrarPrograma);
        QVERIFY(esperaInicio(*s, encerrou));
        ctl<QPushButton>(w, "btnAtualizarSQL")->click();
        ctl<QPushButton>(w, "btnAtualizarSQL")->click(); // twice: still one set of entries
        QTRY_COMPARE_WITH_TIMEOUT(ctl<QTableWidget>(w, "grdSQL")->rowCount(), 7, 10000);
        // The second answer may come after the first has filled the grid; if the entries were
        // added twice, 14 rows would show after this pause.
        QTest::qWait(200);
        QCOMPARE(ctl<QTableWidget>(w, "grdSQL")->rowCount(), 7);
        QCOMPARE(ctl<QTableWidget>(w, "grdSQL")->item(0, 0)->text(), QStringLiteral("(FRENTE) - Capa do Cupom"));
        QCOMPARE(ctl<QTableWidget>(w, "grdSQL")->item(6, 0)->text(), QStringLiteral("(FRENTE) - Dados da Loja"));
        QCOMPARE(ctl<QTableWidget>(w, "grdSQL")->currentRow(), 0);
        QVERIFY(!ctl<QPlainTextEdit>(w, "memoSQL")->toPlainText().isEmpty());
        ctl<QTableWidget>(w, "grdSQL")->setCurrentCell(6, 0);
        const QString dadosLoja = ctl<QPlainTextEdit>(w, "memoSQL")->toPlainText();
        QVERIFY(!dadosLoja.isEmpty());
        ctl<QPushButton>(w, "BtnCopiarSQL")->click();
        QCOMPARE(QApplication::clipboard()->text(), dadosLoja);

        ctl<QCheckBox>(w, "chkMonitorBD")->setChecked(true);
        ctl<QButtonGroup>(w, "rgTipoLogButtons")->button(1)->click(); // a reload sends statements to the ERP
        QTRY_VERIFY_WITH_TIMEOUT(
            ctl<QPlainTextEdit>(w, "memoMonitor")->toPlainText().contains(QStringLiteral("TAB_OCORRENCIA_ONLINE")),
            10000);
        ctl<QPushButton>(w, "btnLimparMonit")->click();
        QCOMPARE(ctl<QPlainTextEdit>(w, "memoMonitor")->toPlainText(), QString());
    }

    // While online the occurrence grid cannot be filtered, but it scrolls and shows the long texts in its
    // tooltips; the filter column cannot be picked.
    void logReadableWhileOnline() {
        TFrmPrincipal w(m_dir.filePath(QStringLiteral("sem-motor.ini")));
        QList<LogRow> linhas;
        // Sixty rows, one minute apart from 09:00 to 09:59, are more than the grid can show, which
        // gives the scroll bar a range to move in.
        for (int i = 0; i < 60; ++i) {
            LogRow r;
            r.dtaOcorrencia = QDateTime(QDate(2026, 12, 30), QTime(9, 0).addSecs(60 * i));
            r.numCupomFiscal = 1000 + i;
            r.desTitulo = QStringLiteral("ProcessaItens");
            r.desExcecao = QStringLiteral("Erro: produto %1 sem tributação na loja").arg(7894900011517 + i);
            r.numTipo = 2;
            linhas << r;
        }
        w.logModel()->setRows(linhas);
        w.show();
        // Row positions and the scroll range are settled once the window is on screen, so nothing
        // is measured before that.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(ctl<ToggleSwitch>(&w, "tsOnline"), Qt::LeftButton);
        QVERIFY(ctl<ToggleSwitch>(&w, "tsOnline")->isChecked());
        auto* grade = ctl<QTableView>(&w, "dbgLog");
        QVERIFY(!ctl<QLineEdit>(&w, "edtFiltroLog")->isEnabled());
        QVERIFY(grade->isEnabled());

        QScrollBar* rolagem = grade->verticalScrollBar();
        QVERIFY(rolagem->maximum() > 0);
        QCOMPARE(rolagem->value(), 0);
        const QPoint meio = grade->viewport()->rect().center();
        // One wheel step of 120 units; a negative y scrolls down. The event is sent straight to
        // the viewport and handled before sendEvent() returns, so the new position can be checked
        // at once.
        QWheelEvent roda(meio, grade->viewport()->mapToGlobal(meio), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grade->viewport(), &roda);
        QVERIFY(rolagem->value() > 0);

        // Takes the scroll value as a row number, which holds while the view scrolls row by row:
        // it gives the first row visible after the wheel step, so its cell has a rectangle to
        // point at.
        const QModelIndex celula = w.logModel()->index(rolagem->value(), LogTableModel::Ocorrencia);
        const QPoint ponto = grade->visualRect(celula).center();
        QHelpEvent dica(QEvent::ToolTip, ponto, grade->viewport()->mapToGlobal(ponto));
        QApplication::sendEvent(grade->viewport(), &dica);
        QTRY_COMPARE(QToolTip::text(), celula.data(Qt::ToolTipRole).toString());
        QVERIFY(QToolTip::text().startsWith(QStringLiteral("Erro: produto ")));

        // The filter column is not picked from the header while online.
        QSignalSpy pedidos(&w, &TFrmPrincipal::pesquisaLogSolicitada);
        // A real mouse click, because emitting sectionClicked as logFilterControls does would go
        // past the setting that makes the header unclickable. The point lies 10 pixels into the
        // title column.
        QTest::mouseClick(grade->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(grade->horizontalHeader()->sectionViewportPosition(LogTableModel::Titulo) + 10, 5));
        QCOMPARE(w.colunaFiltroLog(), QStringLiteral("NUM_CUPOM_FISCAL"));
        QCOMPARE(pedidos.count(), 0);
        QToolTip::hideText();
    }

    // What the window shows of each run the engine reports: the last run's figures in the status line and
    // the bar between runs, the rows that wait and the coupons that failed with their reasons in the
    // tooltips, and the totals since the start under the bar. A run is "read;posted;waiting;failed", the
    // lists "|"-separated.
    void runFiguresShown_data() {
        QTest::addColumn<QStringList>("ciclos");
        QTest::addColumn<QString>("informacoes"); // after "Último ciclo às HH:MM:SS: "
        QTest::addColumn<QString>("barra");
        QTest::addColumn<QString>("totais"); // after "Desde o início (...): "
        QTest::addColumn<QString>("motivos");
        const QString espera =
            QStringLiteral("VENDA loja 3 PDV 9 cupom 7 data 30/12/2026 10:00:00: PDV 9 sem cadastro");
        const QString falha = QStringLiteral("VENDA loja 3 PDV 1 cupom 8 data 30/12/2026 10:01:00: ProcessaItens - "
                                             "Erro: produto sem tributação");
        const QString outra = QStringLiteral("VENDA loja 3 PDV 1 cupom 9 data 30/12/2026 10:02:00: ProcessaItens - "
                                             "Erro: produto sem tributação");
        // Splitting 12;12;; keeps the empty parts, so the run still has four fields, the last two
        // being empty lists.
        QTest::newRow("every row posted")
            << QStringList{"12;12;;"}
            << "12 pendência(s) lida(s), 12 lançado(s), 0 pendente(s), 0 em espera, 0 com falha"
            << "Último ciclo: 12 de 12 lançado(s)"
            << "12 lançado(s) em 1 ciclo(s), 0 cupom(ns) com falha"
            << "";
        // Five read less three posted leaves two pending, here the one that waits and the one that
        // failed.
        QTest::newRow("rows wait and fail, with their reasons")
            << QStringList{QStringLiteral("5;3;%1;%2").arg(espera, falha)}
            << "5 pendência(s) lida(s), 3 lançado(s), 2 pendente(s), 1 em espera, 1 com falha"
            << "Último ciclo: 3 de 5 lançado(s)"
            << "3 lançado(s) em 1 ciclo(s), 1 cupom(ns) com falha"
            << QStringLiteral("Em espera: %1\nCom falha: %2").arg(espera, falha);
        // The status line and the bar show the second run alone: 3 read, 1 posted, 2 pending. The
        // totals add up: 2 + 1 = 3 posted in 2 runs, and the failed coupons are 2, not 3, because
        // coupon 8 fails in both runs.
        QTest::newRow("a coupon that fails on every run counts once since the start")
            << QStringList{QStringLiteral("4;2;;%1").arg(falha), QStringLiteral("3;1;;%1|%2").arg(falha, outra)}
            << "3 pendência(s) lida(s), 1 lançado(s), 2 pendente(s), 0 em espera, 2 com falha"
            << "Último ciclo: 1 de 3 lançado(s)"
            << "3 lançado(s) em 2 ciclo(s), 2 cupom(ns) com falha"
            << QStringLiteral("Com falha: %1\nCom falha: %2").arg(falha, outra);
        // 100 read less 40 posted is 60, but 100 counts as a full list, so the plus sign says that
        // further rows may be waiting.
        QTest::newRow("a full list may leave more behind")
            << QStringList{"100;40;;"}
            << "100 pendência(s) lida(s), 40 lançado(s), 60+ pendente(s), 0 em espera, 0 com falha"
            << "Último ciclo: 40 de 100 lançado(s)"
            << "40 lançado(s) em 1 ciclo(s), 0 cupom(ns) com falha"
            << "";
        QTest::newRow("nothing pending") << QStringList{"0;0;;"}
                                         << "0 pendência(s) lida(s), 0 lançado(s), 0 pendente(s), 0 em espera, 0 com "
                                            "falha"
                                         << "Último ciclo: nenhuma pendência"
                                         << "0 lançado(s) em 1 ciclo(s), 0 cupom(ns) com falha"
                                         << "";
    }
    void runFiguresShown() {
        QFETCH(QStringList, ciclos);
        QFETCH(QString, informacoes);
        QFETCH(QString, barra);
        QFETCH(QString, totais);
        QFETCH(QString, motivos);
        auto s = inicia(korva());
        TFrmPrincipal* w = s->window();
        QSignalSpy encerrou(w, &TFrmPrincipal::encerrarPrograma);
        QVERIFY(esperaInicio(*s, encerrou));
        auto* lblInformacoes = ctl<QLabel>(w, "lblInformacoes");
        auto* ProgressBar1 = ctl<QProgressBar>(w, "ProgressBar1");
        auto* lblResumoCiclos = ctl<QLabel>(w, "lblResumoCiclos");
        QVERIFY(lblResumoCiclos->text().endsWith(QStringLiteral(": nenhum ciclo executado")));
        // Going online first puts the window into the state in which the engine would report runs;
        // the long interval set in inicia() keeps real ones out.
        ctl<ToggleSwitch>(w, "tsOnline")->setChecked(true);
        QTRY_VERIFY(s->engine()->online()); // no run starts by itself: the test plays the engine's reports

        SyncEngine* engine = s->engine();
        // split() on an empty text gives a list with one empty entry, which would count as one
        // waiting or failed coupon; hence the check.
        const auto lista = [](const QString& campo) {
            return campo.isEmpty() ? QStringList() : campo.split(QLatin1Char('|'));
        };
        for (const QString& ciclo : std::as_const(ciclos)) {
            const QStringList c = ciclo.split(QLatin1Char(';'));
            // Emitted on the window's own thread, so a default Qt connection to it runs its slot
            // before emit returns and the checks need no waiting.
            emit engine->runStarted();
            // In the run the bar counts the coupons, the status line a coupon's items.
            w->setLegendaProgresso(QStringLiteral("Cupom %v de %m"));
            w->setProgresso(2, c.at(0).toInt());
            w->setInformacoes(QStringLiteral("003/029. Incluindo itens. Cupom: (12)"));
            // With nothing read the range is 0 to 0, and QProgressBar has no value text to show
            // for it.
            if (c.at(0).toInt() > 0)
                QCOMPARE(ProgressBar1->text(), QStringLiteral("Cupom 2 de %1").arg(c.at(0)));
            QCOMPARE(lblInformacoes->text(), QStringLiteral("003/029. Incluindo itens. Cupom: (12)"));
            // The run's end as the engine reports it.
            w->setInformacoes(QString());
            w->setProgresso(0, 0);
            // The second number is what was read less what waits: with 5 read, 3 posted, one
            // waiting and one failed coupon it is 4. The signal comes after the bar and the status
            // line were cleared, so the figures are what stays on show.
            emit engine->cicloConcluido(c.at(0).toInt(), c.at(0).toInt() - int(lista(c.at(2)).size()), lista(c.at(2)),
                                        lista(c.at(3)), c.at(1).toInt(), 0, 1500);
        }
        const QString hora = QStringLiteral("\\d\\d:\\d\\d:\\d\\d");
        // The clock time is checked by its form alone. The figures are escaped, since their
        // brackets and the plus sign of 60+ would act as pattern characters.
        QVERIFY2(QRegularExpression(QStringLiteral("^Último ciclo às %1: ").arg(hora) +
                                    QRegularExpression::escape(informacoes) + QLatin1Char('$'))
                     .match(lblInformacoes->text())
                     .hasMatch(),
                 qPrintable(lblInformacoes->text()));
        QCOMPARE(ProgressBar1->text(), barra);
        QVERIFY(ProgressBar1->isTextVisible());
        QVERIFY2(QRegularExpression(QStringLiteral("^Desde o início \\(\\d\\d/\\d\\d/\\d{4} %1\\): ").arg(hora) +
                                    QRegularExpression::escape(totais) +
                                    QStringLiteral("; último ciclo às %1$").arg(hora))
                     .match(lblResumoCiclos->text())
                     .hasMatch(),
                 qPrintable(lblResumoCiclos->text()));
        // Waiting rows come first and failed ones after them, a line for each; without reasons the
        // tooltip is empty.
        QCOMPARE(lblResumoCiclos->toolTip(), motivos);
        QCOMPARE(lblInformacoes->toolTip(), motivos);
        // Between runs a status line emptied by the engine keeps the figures.
        w->setInformacoes(QString());
        QVERIFY(lblInformacoes->text().startsWith(QStringLiteral("Último ciclo às ")));
    }

    void trayRestore() {
        TFrmPrincipal w(m_dir.filePath(QStringLiteral("sem-motor.ini")));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Pr_minimizar();
        QTRY_VERIFY(w.isMinimized() || !w.isVisible());
        w.Abrir1Click();
        QTRY_VERIFY(w.isVisible() && !w.isMinimized());
    }

    // Pictures of every tab for the README, when asked for.
    void screenshots() {
        const QString pasta = qEnvironmentVariable("VARNO_SCREENSHOTS_DIR");
        if (pasta.isEmpty())
            QSKIP("VARNO_SCREENSHOTS_DIR not set");
        QDir().mkpath(pasta);
        const QString folder = korva();
        const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString br = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        // Three occurrences of types 1, 2 and 4, so the picture of the grid shows more than one
        // kind of row. They are in the table before the window starts and carry today's date, the
        // day the grid opens with.
        erp({QStringLiteral("INSERT INTO TAB_OCORRENCIA_ONLINE (NUM_OCORRENCIA, COD_LOJA, DTA_OCORRENCIA, DTA_CUPOM, "
                            "NUM_PDV, NUM_CUPOM_FISCAL, DES_TITULO, DES_EXCECAO, DES_TEXTO, DES_SQL, NUM_TIPO) VALUES "
                            "(1, 7, '%1 09:12:40', '%1', 3, 18342, 'Início de dia', 'Início de dia não realizado "
                            "para a loja 7.', 'Cupom bloqueado até o início de dia', 'Ultimo ponto depuração: 12 - ', "
                            "1)")
                 .arg(hoje),
             QStringLiteral("INSERT INTO TAB_OCORRENCIA_ONLINE (NUM_OCORRENCIA, COD_LOJA, DTA_OCORRENCIA, DTA_CUPOM, "
                            "NUM_PDV, NUM_CUPOM_FISCAL, DES_TITULO, DES_EXCECAO, DES_TEXTO, DES_SQL, NUM_TIPO) VALUES "
                            "(2, 7, '%1 09:15:02', '%1', 5, 18401, 'ProcessaItens', 'Erro: produto 7894900011517 "
                            "sem tributação na loja', 'Erro na procedure ProcessaItens', 'Ultimo ponto depuração: "
                            "31 - ', 2)")
                 .arg(hoje),
             QStringLiteral("INSERT INTO TAB_OCORRENCIA_ONLINE (NUM_OCORRENCIA, COD_LOJA, DTA_OCORRENCIA, DTA_CUPOM, "
                            "NUM_PDV, NUM_CUPOM_FISCAL, DES_TITULO, DES_EXCECAO, DES_TEXTO, DES_SQL, NUM_TIPO) VALUES "
                            "(3, 7, '%1 09:21:55', '%1', 5, 18417, 'Finalizadora', 'Finalizadora 14 sem cadastro "
                            "no ERP', 'Cupom com forma de pagamento desconhecida', '', 4)")
                 .arg(hoje)});
        auto s = inicia(folder, {}, [](TFrmPrincipal* w) { ctl<QCheckBox>(w, "CB_ModoDepuracao")->setChecked(true); });
        TFrmPrincipal* w = s->window();
        QSignalSpy encerrou(w, &TFrmPrincipal::encerrarPrograma);
        QVERIFY(esperaInicio(*s, encerrou));
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The 3 rows inserted above and at least 2 events from start-up make 5.
        QTRY_VERIFY_WITH_TIMEOUT(w->logModel()->rowCount() >= 5, 10000);

        auto grava = [&](const QString& nome) {
            // Lets pending events and painting finish before the window is captured. A failed save
            // leaves this lambda but not the test, which goes on to the next picture and is still
            // reported as failed.
            QTest::qWait(150);
            QVERIFY(screenPicture(w).save(pasta + QLatin1Char('/') + nome));
        };
        ctl<QTabWidget>(w, "pcAbas")->setCurrentWidget(ctl(w, "tbsPrincipal"));
        grava(QStringLiteral("principal-logs.png"));
        ctl<QTabWidget>(w, "pcAbas")->setCurrentWidget(ctl(w, "tbsDepuracao"));
        ctl<QPlainTextEdit>(w, "memoDepuracao")->moveCursor(QTextCursor::Start);
        grava(QStringLiteral("modo-depuracao.png"));
        ctl<QTabWidget>(w, "pcAbas")->setCurrentWidget(ctl(w, "tbsProcessos"));
        ctl<QTabWidget>(w, "pcProcessos")->setCurrentIndex(2);
        grava(QStringLiteral("processos-parametros.png"));
        ctl<QTabWidget>(w, "pcAbas")->setCurrentWidget(ctl(w, "tbsMonitoramento"));
        ctl<QCheckBox>(w, "chkMonitorBD")->setChecked(true);
        ctl<QButtonGroup>(w, "rgTipoLogButtons")->button(0)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!ctl<QPlainTextEdit>(w, "memoMonitor")->toPlainText().isEmpty(), 10000);
        ctl<QTabWidget>(w, "pcMonitoramento")->setCurrentIndex(0);
        grava(QStringLiteral("monitoramento.png"));
        ctl<QPushButton>(w, "btnAtualizarSQL")->click();
        QTRY_COMPARE_WITH_TIMEOUT(ctl<QTableWidget>(w, "grdSQL")->rowCount(), 7, 10000);
        ctl<QTabWidget>(w, "pcMonitoramento")->setCurrentIndex(1);
        grava(QStringLiteral("monitoramento-sql.png"));
        ctl<QTabWidget>(w, "pcAbas")->setCurrentWidget(ctl(w, "tbsPrincipal"));
        ctl<ToggleSwitch>(w, "tsOnline")->setChecked(true);
        QTest::qWait(300); // the engine's own start-of-day answer comes first
        w->setIniDiaVisivel(true);
        // Two runs as the engine reports them: the first posts every coupon it read, the second leaves a row
        // waiting and a coupon failed; between runs the window shows their figures.
        const auto ciclo = [&](int lidos, const QStringList& esperando, const QStringList& falhados, int lancados) {
            emit s->engine()->runStarted();
            w->setLegendaProgresso(QStringLiteral("Cupom %v de %m"));
            w->setProgresso(lidos / 2, lidos);
            w->setInformacoes(QStringLiteral("003/012. Incluindo itens. Cupom: (18459)"));
            w->setInformacoes(QString());
            w->setProgresso(0, 0);
            emit s->engine()->cicloConcluido(lidos, lidos - int(esperando.size()), esperando, falhados, lancados, 0,
                                             2480);
        };
        ciclo(41, {}, {}, 41);
        // Of the 29 rows read one waits, so 28 were tried: 27 posted and one failed. The status
        // line then shows 2 pending, and the totals since the start 41 + 27 = 68 posted in 2 runs.
        ciclo(29, {QStringLiteral("VENDA loja 7 PDV 9 cupom 18377 data %1 09:20:11: PDV 9 sem cadastro").arg(br)},
              {QStringLiteral("VENDA loja 7 PDV 5 cupom 18401 data %1 09:15:02: ProcessaItens - Erro: produto "
                              "7894900011517 sem tributação na loja")
                   .arg(br)},
              27);
        grava(QStringLiteral("principal-online.png"));
    }
};

// Widgets, the clipboard and tooltips need a QApplication, which this macro creates before the
// tests run.
QTEST_MAIN(TestFrmPrincipal)
#include "TestFrmPrincipal.moc"
