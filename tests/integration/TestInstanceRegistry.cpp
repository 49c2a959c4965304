// The per-store register of running copies against real rows of TAB_INSTANCIA_ONLINE: first start,
// takeovers, refusals, the check after an outage, the heartbeat, the removal and failures recorded as
// occurrences.

#include "SyncRig.h"

#include "config/KorvaField.h"
#include "context/InstanceRegistry.h"

#include <QLocale>
#include <QSqlQuery>
#include <QTest>

#include <ctime>
#include <memory>

// Lets a MachineIdentity be a column of the data-driven tests: addColumn, the row stream and
// QFETCH carry it inside the test data by its meta-type. The macro has to stand outside any
// namespace, which is why it comes before the anonymous one.
Q_DECLARE_METATYPE(MachineIdentity)

namespace {

// The identity the tests run as. Its four strings are given in the order name, address, user,
// path; since they share one type, swapping two would compile and only show up in the row
// comparisons.
const MachineIdentity kEu{QStringLiteral("CAIXA-A"), QStringLiteral("10.0.0.5"), QStringLiteral("operador"),
                          QStringLiteral("C:\\Varno\\")};
// Differs from kEu in all four fields, so a test can copy either one and change a single field to
// see whether that field alone decides who owns a row.
const MachineIdentity kOutra{QStringLiteral("CAIXA-B"), QStringLiteral("10.0.0.9"), QStringLiteral("maria"),
                             QStringLiteral("D:\\Sync\\")};

// One copy of the integrator: its context over the shared connections, with what it reported.
struct Copia {
    // Declared before ctx and registro because ctx keeps a pointer to it and registro is built on
    // ctx; members are destroyed in reverse order, so the registry goes first and the view last.
    RecordingSyncView view;
    std::unique_ptr<SyncContext> ctx;
    std::unique_ptr<InstanceRegistry> registro;
    int refreshes = 0;
    // The state of the online switch at each request to end the program. Comparing it with a list
    // holding one false proves two things at once: the end was asked for exactly once, and the
    // switch was already off by then.
    QList<bool> onlineAoEncerrar;
    QStringList avisos; // the messages the program ended with

    // The callbacks capture this object, so a Copia has to stay where it was built. Two of them
    // can live side by side on the same connections, as outageTakeover() needs.
    Copia(TDMTabGST* gst, TDMTabFRENTE* frente, const MachineIdentity& id) {
        ctx = std::make_unique<SyncContext>(gst, frente, &view);
        ctx->identidade = id;
        // Starts online, so that a switch found off later can only have been turned off by the
        // registry.
        ctx->online = true;
        ctx->pesquisaLogOnline = [this] { ++refreshes; };
        // Stands in for the real end of the program: it notes the message and the switch and
        // returns, so the test can go on and look at the rows left behind.
        ctx->encerrarPrograma = [this](const StartupStop& stop) {
            avisos << stop.message;
            onlineAoEncerrar << ctx->online.load();
        };
        // Set before the registry is used, because startup() counts the trace lines that reach
        // view.debugLines.
        ctx->trace.setModoDepuracao(true, false, false);
        registro = std::make_unique<InstanceRegistry>(ctx.get());
    }
};

// The process runs in another time zone while it lives.
struct LocalZone {
    QByteArray antes;
    bool tinha;
    // Both the old value and whether TZ was set at all are read before the new zone is written.
    // qgetenv gives an empty array for an unset variable as well as for an empty one, so the value
    // alone could not restore the first case.
    explicit LocalZone(const QByteArray& zona) : antes(qgetenv("TZ")), tinha(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zona);
        // The C library keeps the zone it read earlier; without this call local times could still
        // be computed in the old one.
        tzset();
    }
    // TZ belongs to the whole process, so the object should live only around the calls meant to
    // run in the other zone. A variable that was not set before is removed again, not left empty.
    ~LocalZone() {
        if (tinha)
            qputenv("TZ", antes);
        else
            qunsetenv("TZ");
        tzset();
    }
};

} // namespace

// The tests share one rig, opened once, and start from empty tables. Each builds one or two Copia
// objects on the rig's connections, calls the registry through them and then checks three traces:
// the rows of the store, the events in the log and the recorded occurrences. Rows of other copies
// are written directly with insertRow(), so their age and owner can be chosen freely.
class TestInstanceRegistry : public QObject {
    Q_OBJECT

private:
    SyncRig m_rig;
    // References to the rig's smart pointers and not copies of the raw pointers, so they still
    // reach the right object when the rig replaces what it holds. The rig must stay declared above
    // them.
    std::unique_ptr<TDMTabGST>& m_gst = m_rig.gst;
    std::unique_ptr<TDMTabFRENTE>& m_frente = m_rig.frente;

    DbConnection& erp() { return m_rig.erp(); }

    // Values are bound to the question marks in order. A failing check here marks the test as
    // failed but returns only from this helper, so the caller still runs its next line.
    void run(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q = erp().newQuery();
        QVERIFY(q.prepare(sql));
        for (const QVariant& v : values)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
    }

    // The registration date is fixed in the past and the registry writes today's, so a test can
    // tell a row left untouched from one registered anew. The 6 is the type rowsOf() filters on.
    void insertRow(int loja, const MachineIdentity& id, const QDateTime& heartbeat) {
        // An invalid heartbeat is bound as a null of the date-time type, which gives a row that
        // was registered but not renewed. The value list has to keep the order of the columns
        // named here.
        run(QStringLiteral("INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, DES_MAQUINA, HRA_ULT_VERIFICACAO, "
                           "DTA_CADASTRO, DES_PATH_APLICACAO, NUM_IP, DES_USUARIO_SO, NUM_TIPO_FRENTE) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, 6)"),
            {loja, id.maquina, heartbeat.isValid() ? QVariant(heartbeat) : QVariant(QMetaType(QMetaType::QDateTime)),
             QDate(2026, 1, 2), id.pathAplicacao, id.ip, id.usuario});
    }

    // Filled by position in rowsOf(), so the order of these fields must match the order of the
    // columns selected there; the four strings would swap without a compile error.
    struct Linha {
        QString maquina, ip, usuario, path;
        QDateTime heartbeat;
        QDate cadastro;
    };
    // Only rows of type 6 are returned. A failed query gives an empty list, the same as a store
    // without a row.
    QList<Linha> rowsOf(int loja) {
        QList<Linha> rows;
        QSqlQuery q = erp().newQuery();
        q.prepare(QStringLiteral("SELECT DES_MAQUINA, NUM_IP, DES_USUARIO_SO, DES_PATH_APLICACAO, HRA_ULT_VERIFICACAO, "
                                 "DTA_CADASTRO FROM TAB_INSTANCIA_ONLINE WHERE COD_LOJA = ? AND NUM_TIPO_FRENTE = 6"));
        q.addBindValue(loja);
        if (!q.exec())
            return rows;
        while (q.next())
            rows << Linha{q.value(0).toString(), q.value(1).toString(),   q.value(2).toString(),
                          q.value(3).toString(), q.value(4).toDateTime(), q.value(5).toDate()};
        return rows;
    }

    // Events in the order written: "user|machine|text".
    QStringList events() {
        QStringList list;
        QSqlQuery q = erp().newQuery();
        // A failed read returns a marker text that no expected list contains, so it cannot pass
        // for an empty log.
        if (!q.exec(QStringLiteral("SELECT DES_USUARIO, DES_MAQUINA, DES_LOG, COD_LOJA, NUM_TIPO_LOG, DTA_MR "
                                   "FROM TAB_LOG_ONLINE ORDER BY NUM_LOG")))
            return {QStringLiteral("<erro>")};
        while (q.next()) {
            // Every event of this register is a program event of the store, referring to today.
            if (q.value(4).toInt() != 0 || q.value(5).toDate() != QDate::currentDate())
                list << QStringLiteral("<tipo ou data errados>");
            // The user comes first and may be empty, in which case the line begins with the
            // separator, as the closing event after an outage does. A wrong type or date has
            // already added a line of its own, which makes the list too long to match.
            list << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|') +
                        q.value(2).toString();
        }
        return list;
    }

    // Gives -1 when the query fails, a number no real count can equal.
    int count(const QString& sql) {
        QSqlQuery q = erp().newQuery();
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // The difference is taken in both directions because the heartbeat comes from the server's
    // clock and may lie slightly ahead. Validity is tested first: secsTo() returns 0 for an
    // invalid time, which would otherwise count as fresh.
    static bool fresh(const QDateTime& t) { return t.isValid() && qAbs(t.secsTo(QDateTime::currentDateTime())) < 60; }

private slots:
    void initTestCase() {
        TestSupport::waitPastDayEnd(); // about today: the date must not change under the test
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        QVERIFY2(m_rig.abre(&error), qPrintable(error));
    }

    // Runs before each test function and also before each data row, so the events and occurrences
    // a test counts are its own.
    void init() {
        run(QStringLiteral("DELETE FROM TAB_INSTANCIA_ONLINE"));
        run(QStringLiteral("DELETE FROM TAB_LOG_ONLINE"));
        run(QStringLiteral("DELETE FROM TAB_OCORRENCIA_ONLINE"));
    }

    // Start-up for store 5 with whatever row the store has; "age" is the heartbeat's age in minutes (-1:
    // none; below that, ahead of the clock).
    void startup_data() {
        QTest::addColumn<bool>("hasRow");
        QTest::addColumn<MachineIdentity>("owner");
        QTest::addColumn<int>("age");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QStringList>("expectedEvents");
        QTest::addColumn<QString>("warning");
        // The opening is logged under the user "-" and the name of the starting machine, whereas a
        // takeover is logged under "Varno" and the machine whose row was taken over.
        const QString abertura = QStringLiteral("-|CAIXA-A|Abertura do VARNO.");
        // Holds the machine, the user and the address of the copy already running. The line with
        // the last check is added in startup(), because the heartbeat time is computed only there.
        const QString recusa = QStringLiteral(
            "Já existe um VARNO aberto para esta loja.\n\nNome da máquina: \"%1\"\nUsuário do SO: %2\nIP: %3");
        // The variants below each keep part of kEu's identity, to show that a partial match does
        // not make a live row this copy's own.
        MachineIdentity outroUsuario = kEu;
        outroUsuario.usuario = QStringLiteral("joao");
        MachineIdentity outraMaquinaMesmoUsuario = kOutra;
        outraMaquinaMesmoUsuario.usuario = kEu.usuario;
        // Stores of a chain have the same address plan: the name tells their machines apart.
        MachineIdentity outroNomeMesmoIp = kEu;
        outroNomeMesmoIp.maquina = QStringLiteral("CAIXA-OUTRA-LOJA");

        // No row is inserted here, so owner and age have no effect.
        QTest::newRow("first start") << false << kEu << 0 << true << QStringList{abertura} << QString();
        // The row is only 2 minutes old, but name, address and user are this copy's, so it is
        // taken over at once; the age merely selects the text "a menos de 10 minutos".
        QTest::newRow("own leftover 2 minutes after a crash")
            << true << kEu << 2 << true
            << QStringList{"Varno|CAIXA-A|Instancia encerrada por inatividade a menos de 10 minutos.", abertura}
            << QString();
        QTest::newRow("another machine with this address and user, alive")
            << true << outroNomeMesmoIp << 2 << false << QStringList()
            << recusa.arg("CAIXA-OUTRA-LOJA", "operador", "10.0.0.5");
        QTest::newRow("own leftover gone stale")
            << true << kEu << 30 << true
            << QStringList{"Varno|CAIXA-A|Instancia encerrada por inatividade a mais de 10 minutos.", abertura}
            << QString();
        // With the limit at 10 minutes, 11 is just past it; the row at 9 minutes further down is
        // just inside and refuses the start.
        QTest::newRow("other machine silent for 11 minutes")
            << true << kOutra << 11 << true
            << QStringList{"Varno|CAIXA-B|Instancia encerrada por inatividade a mais de 10 minutos.", abertura}
            << QString();
        // Age -1 becomes a null heartbeat, which is handled like one older than the limit, down to
        // the text of the event.
        QTest::newRow("other machine that never renewed")
            << true << kOutra << -1 << true
            << QStringList{"Varno|CAIXA-B|Instancia encerrada por inatividade a mais de 10 minutos.", abertura}
            << QString();
        // Not written on the server's clock (a copy that wrote its own clock, an hour ahead): it says
        // nothing of a live copy, and never keeps the store from being served.
        QTest::newRow("other machine's heartbeat an hour ahead of the server")
            << true << kOutra << -60 << true
            << QStringList{"Varno|CAIXA-B|Instancia encerrada por inatividade a mais de 10 minutos.", abertura}
            << QString();
        QTest::newRow("other machine alive 4 minutes ago")
            << true << kOutra << 4 << false << QStringList() << recusa.arg("CAIXA-B", "maria", "10.0.0.9");
        QTest::newRow("same machine, other user, alive")
            << true << outroUsuario << 4 << false << QStringList() << recusa.arg("CAIXA-A", "joao", "10.0.0.5");
        QTest::newRow("same user on another machine, alive")
            << true << outraMaquinaMesmoUsuario << 9 << false << QStringList()
            << recusa.arg("CAIXA-B", "operador", "10.0.0.9");
    }
    void startup() {
        QFETCH(bool, hasRow);
        QFETCH(MachineIdentity, owner);
        QFETCH(int, age);
        QFETCH(bool, runs);
        QFETCH(QStringList, expectedEvents);
        QFETCH(QString, warning);
        // The age is turned round into seconds: 30 gives addSecs(-1800), half an hour ago, and -60
        // gives addSecs(3600), an hour ahead. Since -1 is reserved for "no heartbeat", one minute
        // ahead cannot be expressed.
        const QDateTime heartbeat = age == -1 ? QDateTime() : QDateTime::currentDateTime().addSecs(-60 * age);
        if (hasRow)
            insertRow(5, owner, heartbeat);
        insertRow(6, kOutra, QDateTime::currentDateTime()); // a neighbour store is left alone
        // The expected warning shows the heartbeat as stored in the row, to the second, and says
        // whose clock it is on. Rows that may start have an empty warning and get nothing
        // appended.
        if (!warning.isEmpty())
            warning += QStringLiteral("\nÚltima verificação: ") +
                       heartbeat.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
                       QStringLiteral(" (horário do servidor do ERP)");

        Copia eu(m_gst.get(), m_frente.get(), kEu);
        StartupStop stop;
        // The first argument selects the kind of check: 0 at start-up, where the reason for a
        // refusal comes back in stop, and 1 after a lost connection, where the program is ended
        // through the callback.
        QCOMPARE(eu.registro->verificaInstanciaAberta(0, 5, &stop), runs);
        QCOMPARE(eu.registro->tempoInstancia, 10);
        QCOMPARE(stop.message, warning);
        QCOMPARE(stop.box, runs ? StartupStop::Box::None : StartupStop::Box::Alerta);
        QCOMPARE(events(), expectedEvents);
        // The log view is refreshed once for each event written: twice after a takeover, once
        // after a first start, not at all after a refusal.
        QCOMPARE(eu.refreshes, expectedEvents.size());
        // A refused start is reported by the return value and stop alone; ending the program is
        // left to the caller.
        QCOMPARE(eu.onlineAoEncerrar.size(), 0);
        QCOMPARE(m_rig.contaOcorrencias(), 0);

        const QList<Linha> rows = rowsOf(5);
        QCOMPARE(rows.size(), 1);
        const Linha& r = rows.at(0);
        // After a successful start the row carries this copy's identity; after a refusal it must
        // still be the owner's, with the old registration date.
        const MachineIdentity& expectedOwner = runs ? kEu : owner;
        QCOMPARE(r.maquina, expectedOwner.maquina);
        QCOMPARE(r.ip, expectedOwner.ip);
        QCOMPARE(r.usuario, expectedOwner.usuario);
        QCOMPARE(r.path, expectedOwner.pathAplicacao);
        if (runs) {
            QVERIFY(fresh(r.heartbeat));
            QCOMPARE(r.cadastro, QDate::currentDate());
        } else {
            QCOMPARE(r.cadastro, QDate(2026, 1, 2));
        }
        QCOMPARE(rowsOf(6).size(), 1);
        QCOMPARE(rowsOf(6).at(0).maquina, kOutra.maquina);

        // The trace points of every round of the check.
        const QStringList pontos{QStringLiteral(" Mensagem: 3 - verificaInstanciaAberta"),
                                 QStringLiteral(" Mensagem: 4 - verificaInstanciaAberta: CodLoja5NUM_TIPO_FRENTE:6")};
        // A takeover needs a second round, because the old row is dealt with first and the store
        // is then checked again. Two events therefore mean two rounds and four trace lines; a
        // first start or a refusal means one round and two lines.
        const int rounds = expectedEvents.size() == 2 ? 2 : 1;
        QCOMPARE(eu.view.debugLines.size(), 2 * rounds);
        for (int i = 0; i < eu.view.debugLines.size(); ++i)
            QVERIFY2(eu.view.debugLines.at(i).endsWith(pontos.at(i % 2)), qPrintable(eu.view.debugLines.at(i)));
    }

    // After an outage: A registered, went silent, B took the store over; A's check after reconnecting
    // records the event and ends A, with the online switch off before the end is asked for.
    void outageTakeover() {
        Copia a(m_gst.get(), m_frente.get(), kEu);
        QVERIFY(a.registro->verificaInstanciaAberta(0, 5));
        // No WHERE is needed, since the table was emptied before the test and holds only A's row.
        // Eleven minutes puts it one minute past the limit, so B may take it.
        run(QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE SET HRA_ULT_VERIFICACAO = ?"),
            {QDateTime::currentDateTime().addSecs(-11 * 60)});
        Copia b(m_gst.get(), m_frente.get(), kOutra);
        QVERIFY(b.registro->verificaInstanciaAberta(0, 5));

        QVERIFY(!a.registro->verificaInstanciaAberta(1, 5));
        QCOMPARE(a.onlineAoEncerrar, QList<bool>{false});
        QVERIFY(!a.ctx->online.load());
        QCOMPARE(a.avisos.size(), 1);
        QVERIFY2(a.avisos.at(0).contains(QStringLiteral("máquina \"CAIXA-B\", usuário do SO maria, IP 10.0.0.9")),
                 qPrintable(a.avisos.at(0)));
        // The order tells the story: A opens, its silent row is closed, B opens, and A's late
        // check records its closing. That last event has an empty user and names B's machine, not
        // A's.
        QCOMPARE(events(), QStringList({"-|CAIXA-A|Abertura do VARNO.",
                                        "Varno|CAIXA-A|Instancia encerrada por inatividade a mais de 10 minutos.",
                                        "-|CAIXA-B|Abertura do VARNO.",
                                        "|CAIXA-B|Fechamento da aplicação após perda de conexão e abertura de outra "
                                        "instancia"}));
        // B's row stays: it is B's store now.
        QCOMPARE(rowsOf(5).size(), 1);
        QCOMPARE(rowsOf(5).at(0).maquina, kOutra.maquina);
    }

    // The check after an outage leaves the program running while the row is this copy's, or gone; a row
    // of any other copy (another machine name, address or user) ends it.
    void afterReconnection_data() {
        QTest::addColumn<bool>("hasRow");
        QTest::addColumn<MachineIdentity>("owner");
        QTest::addColumn<bool>("closes");
        // Two variants start from kOutra and borrow one field of kEu, the third is kEu with
        // another name. A check that compared only the address, only the user, or both without the
        // name would wrongly accept one of them.
        MachineIdentity mesmoIp = kOutra;
        mesmoIp.ip = kEu.ip;
        MachineIdentity mesmoUsuario = kOutra;
        mesmoUsuario.usuario = kEu.usuario;
        MachineIdentity outroNome = kEu;
        outroNome.maquina = kOutra.maquina;
        QTest::newRow("own row") << true << kEu << false;
        QTest::newRow("no row") << false << kEu << false;
        QTest::newRow("other user on this address") << true << mesmoIp << true;
        QTest::newRow("this user on another address") << true << mesmoUsuario << true;
        QTest::newRow("another machine name, this address and user") << true << outroNome << true;
    }
    void afterReconnection() {
        QFETCH(bool, hasRow);
        QFETCH(MachineIdentity, owner);
        QFETCH(bool, closes);
        if (hasRow)
            insertRow(5, owner, QDateTime::currentDateTime());
        Copia eu(m_gst.get(), m_frente.get(), kEu);
        QCOMPARE(eu.registro->verificaInstanciaAberta(1, 5), !closes);
        QCOMPARE(eu.ctx->online.load(), !closes);
        QCOMPARE(eu.onlineAoEncerrar, closes ? QList<bool>{false} : QList<bool>());
        // The closing event names the machine that owns the row now, and is the only event this
        // check writes.
        QCOMPARE(events(), closes ? QStringList{QStringLiteral("|") + owner.maquina +
                                                QStringLiteral("|Fechamento da aplicação após perda de conexão e "
                                                               "abertura de outra instancia")}
                                  : QStringList());
        // The message can be read without a size check: the same callback fills both lists, and
        // the comparison above has already shown that it ran once.
        if (closes)
            QVERIFY2(eu.avisos.at(0).contains(QStringLiteral("máquina \"") + owner.maquina),
                     qPrintable(eu.avisos.at(0)));
        // The check only reads the register. A missing row is not created here, unlike in the
        // heartbeat, and another copy's row is not removed.
        QCOMPARE(rowsOf(5).size(), hasRow ? 1 : 0);
    }

    void heartbeat() {
        // Five minutes is too old for fresh(), so a renewal shows, yet inside the limit of 10, so
        // the rows still count as alive.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-5 * 60);
        insertRow(1, kEu, old);
        insertRow(2, kEu, old);
        insertRow(3, kOutra, old);
        Copia eu(m_gst.get(), m_frente.get(), kEu);
        int writes = 0;
        // Store 4 is in the list but has no row, and store 3 has one but is not in the list. The
        // callback writes the heartbeat file; it must run once for the whole call, not once per
        // store.
        QVERIFY(eu.registro->atualizaVerificacao({1, 2, 4}, [&](QString*) {
            ++writes;
            return true;
        }));
        QCOMPARE(writes, 1);
        QVERIFY(fresh(rowsOf(1).at(0).heartbeat));
        QVERIFY(fresh(rowsOf(2).at(0).heartbeat));
        QCOMPARE(rowsOf(3).at(0).heartbeat, old); // not one of this copy's stores
        // A registration gone meanwhile is checked and made again: the store stays claimed.
        QCOMPARE(rowsOf(4).size(), 1);
        QCOMPARE(rowsOf(4).at(0).maquina, kEu.maquina);
        QCOMPARE(events(), QStringList{QStringLiteral("-|CAIXA-A|Abertura do VARNO.")});
        QVERIFY(eu.avisos.isEmpty());
        QCOMPARE(m_rig.contaOcorrencias(), 0);
    }

    // The heartbeat is written and judged on the ERP server's clock, in whatever time zone this copy runs
    // (the ERP through its server, a process with a clock of its own): another machine's row renewed 4
    // minutes ago by the server is alive, and this copy's own heartbeat is the server's time.
    void judgedOnTheServersClock_data() {
        // The zones lie on both sides of the server's, up to the extremes. In the "Etc" names the
        // sign is inverted, so GMT+12 is twelve hours behind UTC.
        QTest::addColumn<QByteArray>("zona");
        QTest::newRow("Manaus") << QByteArray("America/Manaus");
        QTest::newRow("Sao Paulo") << QByteArray("America/Sao_Paulo");
        QTest::newRow("14 hours ahead") << QByteArray("Pacific/Kiritimati");
        QTest::newRow("12 hours behind") << QByteArray("Etc/GMT+12");
    }
    void judgedOnTheServersClock() {
        QFETCH(QByteArray, zona);
        if (qEnvironmentVariableIsSet("FAKETIME"))
            QSKIP("the fixed clocks have no Firebird server: the run on the real clock has this case");
        const auto firebird = TestSupport::firebirdServer();
        QVERIFY(firebird);
        // The second rig takes the connections' names over: the usual rig connects again afterwards.
        struct Reconecta {
            // A destructor does this so that the usual rig gets its connections back even when a
            // check leaves the test early. It is declared before the second rig, hence destroyed
            // after it, when the names are free again.
            SyncRig& rig;
            ~Reconecta() {
                QString error;
                if (!rig.conecta(&error))
                    qWarning("%s", qPrintable(error));
            }
        } reconecta{m_rig};
        SyncRig servidor;
        // The point of sale is shared; only the ERP is new, and it is reached through host and
        // port instead of as a local file.
        servidor.posDb = m_rig.posDb;
        QString error;
        QVERIFY2(servidor.novoErp(&error,
                                  QMap<int, QString>{{KorvaField::ErpServer,
                                                      QStringLiteral("%1/%2").arg(firebird->host).arg(firebird->port)},
                                                     {KorvaField::ErpUser, firebird->user},
                                                     {KorvaField::ErpPassword, firebird->password}}),
                 qPrintable(error));
        const auto conta = [&servidor](const QString& sql) {
            QSqlQuery q = servidor.erp().newQuery();
            return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
        };
        {
            // The heartbeat is computed by the server itself, so neither the clock nor the zone of
            // this process enters into it.
            QSqlQuery q = servidor.erp().newQuery();
            QVERIFY2(q.exec(QStringLiteral(
                         "INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, DES_MAQUINA, HRA_ULT_VERIFICACAO, DTA_CADASTRO, "
                         "DES_PATH_APLICACAO, NUM_IP, DES_USUARIO_SO, NUM_TIPO_FRENTE) VALUES (5, 'CAIXA-B', "
                         "DATEADD(-4 MINUTE TO CURRENT_TIMESTAMP), CURRENT_DATE, 'D:\\Sync\\', '10.0.0.9', 'maria', "
                         "6)")),
                     qPrintable(q.lastError().text()));
        }
        // Each flag starts with the opposite of the value expected later, so a call that did not
        // set it could not pass.
        StartupStop stop5, stop6;
        bool roda5 = true, roda6 = false, renovou = false;
        {
            // Only the three registry calls run in the other zone; the checks follow after the
            // block, back in the usual one.
            const LocalZone local(zona);
            Copia eu(servidor.gst.get(), servidor.frente.get(), kEu);
            // Store 5 is held by a copy seen 4 minutes ago. With a server on UTC and a local clock
            // 14 hours ahead, judging by local time would make that 844 minutes and hand the store
            // over.
            roda5 = eu.registro->verificaInstanciaAberta(0, 5, &stop5);
            roda6 = eu.registro->verificaInstanciaAberta(0, 6, &stop6);
            renovou = eu.registro->atualizaVerificacao({6}, {});
        }
        // The message shows the number of occurrences because a check that fails in the database
        // also lets the program run: a count above zero points to an error, zero to a wrong
        // judgement of the age.
        QVERIFY2(!roda5, qPrintable(QString::number(servidor.contaOcorrencias())));
        QVERIFY2(stop5.message.contains(QStringLiteral("\"CAIXA-B\"")), qPrintable(stop5.message));
        QVERIFY2(roda6, qPrintable(stop6.message));
        QVERIFY(renovou);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE WHERE COD_LOJA = 5 AND "
                                      "DES_MAQUINA = 'CAIXA-B'")),
                 1);
        // Age and registration date are compared inside the database, so this process's zone
        // cannot hide a shifted time.
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE WHERE COD_LOJA = 6 AND "
                                      "ABS(DATEDIFF(SECOND FROM HRA_ULT_VERIFICACAO TO CAST(CURRENT_TIMESTAMP AS "
                                      "TIMESTAMP))) < 60 AND DTA_CADASTRO = CAST(CURRENT_TIMESTAMP AS DATE)")),
                 1);
    }

    // A copy whose row another copy holds (one that took a silent store over, or another copy of this
    // same machine and user, which renewed it after this one) stops at its next heartbeat or before its next run posts
    // anything, names the other copy, and leaves that row alone, also when it closes.
    void takenRowStopsTheCopy_data() {
        QTest::addColumn<MachineIdentity>("owner");
        QTest::addColumn<bool>("atHeartbeat");
        // Two owners at two moments make four cases.
        for (bool atHeartbeat : {true, false}) {
            const char* quando = atHeartbeat ? "heartbeat" : "before a run";
            QTest::addRow("another machine, %s", quando) << kOutra << atHeartbeat;
            QTest::addRow("another copy of this machine and user, %s", quando) << kEu << atHeartbeat;
        }
    }
    void takenRowStopsTheCopy() {
        QFETCH(MachineIdentity, owner);
        QFETCH(bool, atHeartbeat);
        Copia a(m_gst.get(), m_frente.get(), kEu);
        QVERIFY(a.registro->verificaInstanciaAberta(0, 5));
        // Gives this copy a renewal of its own to compare with before the row is replaced.
        QVERIFY(a.registro->atualizaVerificacao({5}, {}));
        run(QStringLiteral("DELETE FROM TAB_INSTANCIA_ONLINE"));
        // For the owner with this copy's own name, address and user, identity cannot show that the
        // row changed hands; a heartbeat 5 seconds ahead makes it later than the one this copy
        // wrote.
        const QDateTime outra = QDateTime::currentDateTime().addSecs(5);
        insertRow(5, owner, outra);

        // The heartbeat and the check before a run are separate entry points that must react
        // alike: return false, switch off, and ask for the end once.
        QVERIFY(atHeartbeat ? !a.registro->atualizaVerificacao({5}, {}) : !a.registro->confereInstancias({5}));
        QVERIFY(!a.ctx->online.load());
        QCOMPARE(a.onlineAoEncerrar, QList<bool>{false});
        const QString esperado =
            QStringLiteral("máquina \"%1\", usuário do SO %2, IP %3, última verificação em %4")
                .arg(owner.maquina, owner.usuario, owner.ip, outra.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        QCOMPARE(a.avisos.size(), 1);
        QVERIFY2(a.avisos.at(0).contains(esperado), qPrintable(a.avisos.at(0)));
        QCOMPARE(m_rig.contaOcorrencias(), 1);

        QString erro;
        // Removal succeeds although it deletes nothing, because a row held by another copy is not
        // this one's to remove. The heartbeat compared below shows it was not touched either.
        QVERIFY2(a.registro->removeInstancia(5, &erro), qPrintable(erro));
        const QList<Linha> rows = rowsOf(5);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).maquina, owner.maquina);
        QCOMPARE(rows.at(0).path, owner.pathAplicacao);
        QCOMPARE(rows.at(0).heartbeat, outra);
    }

    // Another copy registers the store between this copy's read and its insert (a trigger commits that
    // copy's row in a transaction of its own just before the insert): the refused insert is followed by
    // a new read, and this copy does not start.
    void insertRaceLostToAnotherCopy() {
        // The condition on the machine name keeps the inner insert, which fires the same trigger,
        // from starting it again. The autonomous transaction commits the other copy's row by
        // itself, so it remains when the outer insert is refused.
        run(QStringLiteral(
            "CREATE TRIGGER TRG_TESTE_CORRIDA FOR TAB_INSTANCIA_ONLINE BEFORE INSERT AS BEGIN "
            "IF (NEW.DES_MAQUINA = 'CAIXA-A') THEN IN AUTONOMOUS TRANSACTION DO "
            "INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, NUM_TIPO_FRENTE, DES_MAQUINA, HRA_ULT_VERIFICACAO, "
            "DTA_CADASTRO, DES_PATH_APLICACAO, NUM_IP, DES_USUARIO_SO) VALUES (NEW.COD_LOJA, NEW.NUM_TIPO_FRENTE, "
            "'CAIXA-B', CURRENT_TIMESTAMP, CURRENT_DATE, 'D:\\Sync\\', '10.0.0.9', 'maria'); END"));
        struct DropTrigger {
            // Drops the trigger even if a check returns early; left in place, it would put a
            // foreign row into later tests that register kEu. Being declared before the copy, it
            // runs after the copy is gone.
            DbConnection& erp;
            ~DropTrigger() {
                QSqlQuery q = erp.newQuery();
                q.exec(QStringLiteral("DROP TRIGGER TRG_TESTE_CORRIDA"));
            }
        } drop{erp()};
        Copia eu(m_gst.get(), m_frente.get(), kEu);
        StartupStop stop;
        QVERIFY(!eu.registro->verificaInstanciaAberta(0, 5, &stop));
        // Only the beginning is compared, since the time of the last check comes from the server
        // and is not known here.
        QVERIFY2(stop.message.startsWith(QStringLiteral("Já existe um VARNO aberto para esta loja.\n\nNome da máquina: "
                                                        "\"CAIXA-B\"\nUsuário do SO: maria\nIP: 10.0.0.9")),
                 qPrintable(stop.message));
        QCOMPARE(rowsOf(5).size(), 1);
        QCOMPARE(rowsOf(5).at(0).maquina, kOutra.maquina);
        // The opening is not logged, because this copy's registration did not succeed.
        QCOMPARE(events(), QStringList());
    }

    void heartbeatFileFailure() {
        insertRow(1, kEu, QDateTime::currentDateTime());
        Copia eu(m_gst.get(), m_frente.get(), kEu);
        // The row itself can be renewed; the failure comes from the callback. Its text is passed
        // on through the pointer and ends up in the occurrence after "Erro : ".
        QVERIFY(!eu.registro->atualizaVerificacao({1}, [](QString* erro) {
            *erro = QStringLiteral("Acesso negado a C:\\Users\\Public\\ServicoVarno");
            return false;
        }));
        bool lido = false;
        const QList<SyncRig::Ocorrencia> oc = m_rig.ocorrencias(&lido);
        // Tells a failed read apart from a list that is really empty.
        QVERIFY(lido);
        QCOMPARE(oc.size(), 1);
        QCOMPARE(oc[0].loja, 1);
        QCOMPARE(oc[0].tipo, 2);
        QCOMPARE(oc[0].titulo, QStringLiteral("Atualizando verificação de funcionamento."));
        QCOMPARE(oc[0].texto, QStringLiteral("Falha na atualização de verificação de funcionamento"));
        QCOMPARE(oc[0].excecao, QStringLiteral("Erro : Acesso negado a C:\\Users\\Public\\ServicoVarno"));
    }

    void removal() {
        // Removal must match store and type together: the row of store 6 and the row of type 2 in
        // store 5 both have to survive.
        insertRow(5, kEu, QDateTime::currentDateTime());
        insertRow(6, kEu, QDateTime::currentDateTime());
        run(QStringLiteral("INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, DES_MAQUINA, NUM_TIPO_FRENTE) "
                           "VALUES (5, 'OUTRO-TIPO', 2)"));
        Copia eu(m_gst.get(), m_frente.get(), kEu);
        QString erro;
        QVERIFY2(eu.registro->removeInstancia(5, &erro), qPrintable(erro));
        QVERIFY(!erp().inTransaction());
        QCOMPARE(rowsOf(5).size(), 0);
        QCOMPARE(rowsOf(6).size(), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE WHERE NUM_TIPO_FRENTE = 2")), 1);
        QVERIFY(eu.registro->removeInstancia(5, &erro)); // nothing left to remove is no error
    }

    // Without the table every operation fails; the checks record an occurrence and let the program go on.
    void failuresBecomeOccurrences() {
        // A second ERP beside the first, on the same point of sale.
        SyncRig quebrado;
        quebrado.posDb = m_rig.posDb;
        QString error;
        QVERIFY2(quebrado.novoErp(&error), qPrintable(error));
        {
            QSqlQuery q = quebrado.erp().newQuery();
            QVERIFY2(q.exec(QStringLiteral("DROP TABLE TAB_INSTANCIA_ONLINE")), qPrintable(q.lastError().text()));
        }
        TDMTabGST& gst = *quebrado.gst;
        TDMTabFRENTE& frente = *quebrado.frente;
        Copia eu(&gst, &frente, kEu);

        StartupStop stop;
        // A database error is no proof of another copy, so the check returns true and leaves stop
        // unset; the occurrence is the only sign of it.
        QVERIFY(eu.registro->verificaInstanciaAberta(0, 3, &stop));
        QVERIFY(!stop.isSet());
        QVERIFY(eu.registro->verificaInstanciaAberta(1, 3));
        QVERIFY(eu.onlineAoEncerrar.isEmpty());
        int writes = 0;
        QVERIFY(!eu.registro->atualizaVerificacao({3}, [&](QString*) {
            ++writes;
            return true;
        }));
        // The file is not written when the database step has failed, so it cannot report a
        // heartbeat that the register lacks.
        QCOMPARE(writes, 0);
        QString erro;
        // Removal hands its error to the caller and records nothing, which is why the list below
        // has three occurrences for four failed calls.
        QVERIFY(!eu.registro->removeInstancia(3, &erro));
        QVERIFY(erro.contains(QStringLiteral("TAB_INSTANCIA_ONLINE"), Qt::CaseInsensitive));
        QVERIFY(!gst.SQLConnGST.inTransaction());

        bool lido = false;
        const QList<SyncRig::Ocorrencia> oc = quebrado.ocorrencias(&lido);
        QVERIFY(lido);
        QStringList titles;
        for (const SyncRig::Ocorrencia& o : oc) {
            QCOMPARE(o.loja, 3);
            QCOMPARE(o.pdv, 0);
            QCOMPARE(o.cupom, qint64(0));
            QCOMPARE(o.tipo, 2);
            QCOMPARE(o.dia, QDate::currentDate());
            QVERIFY2(o.excecao.startsWith(QStringLiteral("Erro : ")), qPrintable(o.excecao));
            QVERIFY(o.excecao.contains(QStringLiteral("TAB_INSTANCIA_ONLINE"), Qt::CaseInsensitive));
            titles << o.titulo + QLatin1Char('|') + o.texto;
            // Only the first occurrence has its trace text compared in full: it names the last
            // point reached, with store 3 and type 6.
            if (titles.size() == 1)
                QCOMPARE(o.sql, QStringLiteral("Ultimo ponto depuração: 4 - verificaInstanciaAberta: "
                                               "CodLoja3NUM_TIPO_FRENTE:6 - "));
        }
        QCOMPARE(titles, QStringList({"verificaInstanciaAberta|Erro na procedure verificaInstanciaAberta",
                                      "verificaInstanciaAberta|Erro na procedure verificaInstanciaAberta",
                                      "Atualizando verificação de funcionamento.|Falha na atualização de verificação "
                                      "de funcionamento"}));
        // The connection check of every recorded error reopened both connections.
        QVERIFY(gst.SQLConnGST.isOpen());
        QVERIFY(frente.BD_FRENTEConnected);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestInstanceRegistry)
#include "TestInstanceRegistry.moc"
