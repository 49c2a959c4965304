// Two real integrators on the same stores, the second started while the first serves them (its first run
// held a few seconds): two machines in different time zones, and two copies on one machine that see
// different temporary folders. Exactly one copy serves, and the ERP ends as one copy alone leaves it. The
// ERP is reached through its server, whose clock is the one both copies share.

#include "SyncRig.h"

#include "config/KorvaField.h"
#include "util/URotinasUtilitariasSistema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {

// A copy of the integrator: what makes it another machine, or another process of this one.
struct Copia {
    QString identidade; // VARNO_MACHINE_IDENTITY, empty for this machine's own
    QByteArray zona;    // TZ
    QString trava;      // VARNO_LOCK_DIR: one per machine
    QString tmp;        // TMPDIR
    int segurarMs = 0;  // every run held this long before it posts (VARNO_FAULT_HOLD_RUN_MS)
};

} // namespace

class TestTwoCopies : public QObject {
    Q_OBJECT

    struct Bancada {
        SyncRig rig;
        QString pasta; // KORVA.XML through the ERP's server
    };

    // A fresh point of sale with the same day of sales, and its ERP reached through the server.
    static void prepara(Bancada& b) {
        QString error;
        QVERIFY2(b.rig.novaFrente(&error), qPrintable(error));
        QVERIFY2(b.rig.preparaErp(&error), qPrintable(error));
        QVERIFY2(b.rig.geraVendas(
                     {"--seed", "7", "--stores", "1", "--pdvs", "2", "--coupons", "8", "--date", "15/06/2026"}, &error),
                 qPrintable(error));
        QVERIFY2(TestSupport::startDayForGood(b.rig.erpFile, &error), qPrintable(error));
        const auto firebird = TestSupport::firebirdServer();
        QVERIFY(firebird);
        QMap<int, QString> valores = TestSupport::korvaValues(b.rig.erpFile, b.rig.posDb);
        valores.insert(KorvaField::ErpServer, QStringLiteral("%1/%2").arg(firebird->host).arg(firebird->port));
        valores.insert(KorvaField::ErpUser, firebird->user);
        valores.insert(KorvaField::ErpPassword, firebird->password);
        b.pasta = b.rig.dir.filePath(QStringLiteral("servidor"));
        QVERIFY(QDir().mkpath(b.pasta));
        QVERIFY2(TestSupport::writeKorva(b.pasta, valores, &error), qPrintable(error));
    }

    static void inicia(QProcess& p, const Bancada& b, const Copia& c) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QDir().mkpath(c.tmp);
        QDir().mkpath(c.trava);
        env.insert(QStringLiteral("TMPDIR"), c.tmp);
        env.insert(QStringLiteral("VARNO_LOCK_DIR"), c.trava);
        if (!c.zona.isEmpty())
            env.insert(QStringLiteral("TZ"), QString::fromLatin1(c.zona));
        if (!c.identidade.isEmpty())
            env.insert(QStringLiteral("VARNO_MACHINE_IDENTITY"), c.identidade);
        if (c.segurarMs > 0)
            env.insert(QStringLiteral("VARNO_FAULT_HOLD_RUN_MS"), QString::number(c.segurarMs));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(TestSupport::binDir() + QStringLiteral("/TAV_VARNO_SYNC"),
                {QStringLiteral("--headless"), QStringLiteral("--until-idle"), QStringLiteral("--interval"),
                 QStringLiteral("1"), QStringLiteral("--config"), b.pasta, QStringLiteral("--settings"),
                 b.pasta + QStringLiteral("/TAV_VARNO_SYNC.ini")});
    }

    // What the ERP holds per table, store, day and PDV, and what the point of sale left unread; read
    // through the server, with the dates as text.
    static QStringList retrato(const Bancada& b, const QString& nome) {
        QStringList out;
        QString error;
        {
            QSqlDatabase db = TestSupport::openFirebird(nome, b.rig.erpFile, true, &error);
            if (!db.isOpen())
                return {error};
            for (const QString& sql :
                 {QStringLiteral("SELECT 'TAB_CUPOM_PDV', COD_LOJA, CAST(DTA_VENDA AS VARCHAR(10)), NUM_PDV, COUNT(*), "
                                 "SUM(VAL_LIQUIDO) FROM TAB_CUPOM_PDV GROUP BY 2, 3, 4"),
                  QStringLiteral("SELECT 'TAB_PRODUTO_PDV', COD_LOJA, NUM_PDV, COUNT(*), SUM(VAL_TOTAL_PRODUTO) FROM "
                                 "TAB_PRODUTO_PDV GROUP BY 2, 3"),
                  QStringLiteral("SELECT 'TAB_FLUXO', COD_LOJA, COUNT(*), SUM(VAL_PARCELA) FROM TAB_FLUXO GROUP BY 2"),
                  QStringLiteral("SELECT 'TAB_CAIXA_MOV_TEMP', COD_LOJA, COD_CAIXA, COD_TIPO, COUNT(*), SUM(VALOR_MOV) "
                                 "FROM TAB_CAIXA_MOV_TEMP GROUP BY 2, 3, 4"),
                  QStringLiteral("SELECT 'TAB_SEQ_CUPOM', COD_LOJA, NUM_PDV, COUNT(*), SUM(NUM_SEQ) FROM TAB_SEQ_CUPOM "
                                 "GROUP BY 2, 3"),
                  QStringLiteral("SELECT 'TAB_MR', COD_LOJA, NUM_PDV, COUNT(*), SUM(VAL_VENDA_BRUTA) FROM TAB_MR "
                                 "GROUP BY 2, 3"),
                  QStringLiteral("SELECT 'TAB_INSTANCIA_ONLINE', COUNT(*) FROM TAB_INSTANCIA_ONLINE")}) {
                QSqlQuery q(db);
                if (!q.exec(sql))
                    out << sql + QStringLiteral(": ") + q.lastError().text();
                while (q.next()) {
                    QStringList cols;
                    for (int i = 0; i < q.record().count(); ++i)
                        cols << q.value(i).toString();
                    out << cols.join(QLatin1Char(' '));
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(nome);
        {
            QSqlDatabase db = TestSupport::openMariaDb(nome, b.rig.posDb, &error);
            if (!db.isOpen())
                return {error};
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM cupom WHERE COALESCE(LV, 0) <> 1")) && q.next())
                out << QStringLiteral("cupons não lidos ") + q.value(0).toString();
            db.close();
        }
        QSqlDatabase::removeDatabase(nome);
        out.sort();
        return out;
    }

    // Until the copy named has registered the stores (its row is in the ERP), at most 60 s.
    static bool esperaRegistro(const Bancada& b, const QString& maquina) {
        QString error;
        bool achou = false;
        {
            QSqlDatabase db = TestSupport::openFirebird(QStringLiteral("espera"), b.rig.erpFile, true, &error);
            QElapsedTimer t;
            t.start();
            while (db.isOpen() && !achou && t.elapsed() < 60000) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE WHERE DES_MAQUINA = ?"));
                q.addBindValue(maquina);
                achou = q.exec() && q.next() && q.value(0).toInt() > 0;
                q.finish();
                db.commit();
                if (!achou)
                    QTest::qWait(100);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("espera"));
        return achou;
    }

    Bancada m_solo;
    QStringList m_retratoSolo;

private slots:
    void initTestCase() {
        prepara(m_solo);
        const QString d = m_solo.rig.dir.path();
        QProcess p;
        inicia(p, m_solo, Copia{QString(), QByteArray(), d + QStringLiteral("/trava"), d + QStringLiteral("/tmp")});
        QVERIFY(p.waitForFinished(300000));
        QVERIFY2(p.exitCode() == 0, p.readAll().constData());
        m_retratoSolo = retrato(m_solo, QStringLiteral("solo"));
        QVERIFY2(m_retratoSolo.contains(QStringLiteral("cupons não lidos 0")), qPrintable(m_retratoSolo.join('\n')));
    }

    void exactlyOneCopyServes_data() {
        QTest::addColumn<bool>("outraMaquina");
        QTest::addColumn<QString>("recusa");
        QTest::newRow("two machines, Manaus and Sao Paulo")
            << true << QStringLiteral("Já existe um VARNO aberto para esta loja.");
        QTest::newRow("one machine, two temporary folders")
            << false << QStringLiteral("Varno já está em execução, Verifique no gerenciador de tarefas!");
    }
    void exactlyOneCopyServes() {
        QFETCH(bool, outraMaquina);
        QFETCH(QString, recusa);
        Bancada b;
        prepara(b);
        const QString d = b.rig.dir.path();
        const QString maquinaA = outraMaquina ? QStringLiteral("LOJA-MANAUS") : GetComputerNameFunc();
        Copia a{outraMaquina ? maquinaA + QStringLiteral(";10.1.0.5;varno") : QString(), "America/Manaus",
                d + QStringLiteral("/trava-a"), d + QStringLiteral("/tmp-a"), 5000};
        Copia c{outraMaquina ? QStringLiteral("LOJA-SAOPAULO;10.2.0.7;varno") : QString(), "America/Sao_Paulo",
                outraMaquina ? d + QStringLiteral("/trava-b") : a.trava, d + QStringLiteral("/tmp-b")};

        QProcess pa, pb;
        inicia(pa, b, a);
        QVERIFY(esperaRegistro(b, maquinaA));
        inicia(pb, b, c);
        QVERIFY(pb.waitForFinished(300000));
        QVERIFY(pa.waitForFinished(300000));
        const QString saidaA = QString::fromUtf8(pa.readAll());
        const QString saidaB = QString::fromUtf8(pb.readAll());
        QVERIFY2(pa.exitCode() == 0, qPrintable(saidaA));
        QVERIFY2(pb.exitCode() != 0, qPrintable(saidaB));
        QVERIFY2(saidaB.contains(recusa), qPrintable(saidaB));
        QCOMPARE(retrato(b, QStringLiteral("gemeos")), m_retratoSolo);
    }
};

QTEST_GUILESS_MAIN(TestTwoCopies)
#include "TestTwoCopies.moc"
