// The ERP connection's unit of work, on a real Firebird file: one transaction for a coupon, a step's own
// transaction as a savepoint inside it, every failure failing the unit unless the step accepts it, and a
// bounded wait for a row that another session holds.
#include "TestSupport.h"

#include "db/DbConnection.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

class TestUnitOfWork : public QObject {
    Q_OBJECT

    QString m_file;
    std::unique_ptr<DbConnection> m_conn;

    bool abre(DbConnection& conn, QString* error) { return TestSupport::openErpFile(conn, m_file, error); }

    bool insere(DbConnection& conn, int id) {
        QSqlQuery q = conn.newQuery();
        if (!conn.prepare(q, QStringLiteral("INSERT INTO T_UNIDADE (ID) VALUES (:ID)")))
            return false;
        q.bindValue(QStringLiteral(":ID"), id);
        return conn.execWrite(q);
    }

    int linhasTexto() {
        QSqlQuery q = m_conn->newQuery();
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM T_UNIDADE_TEXTO")) && q.next() ? q.value(0).toInt() : -1;
    }

    // A coupon's unit: a write of its own, a step that writes, and a read that must see both.
    void umaUnidade(int id) {
        DbConnection& c = *m_conn;
        QString erro;
        QVERIFY2(c.beginUnit(&erro), qPrintable(erro));
        QVERIFY(insere(c, id));
        QVERIFY(c.startTransactionIfNone());
        QVERIFY(insere(c, id + 100));
        QVERIFY(c.commitIfActive());
        QList<QSqlRecord> linhas;
        QSqlError falha;
        QVERIFY2(c.read(QStringLiteral("SELECT COUNT(*) AS N FROM T_UNIDADE WHERE ID >= :ID"),
                        {{QStringLiteral(":ID"), 0}}, &linhas, &falha),
                 qPrintable(falha.text()));
        QCOMPARE(linhas.size(), 1);
        QCOMPARE(linhas.first().value(0).toInt(), 2 * id);
        QSqlQuery toca = c.newQuery();
        QVERIFY(c.prepare(toca, QStringLiteral("UPDATE T_UNIDADE SET ID = ID WHERE ID >= :ID")));
        toca.bindValue(QStringLiteral(":ID"), 0);
        QVERIFY(c.execWrite(toca));
        QCOMPARE(toca.numRowsAffected(), 2 * id);
        QCOMPARE(c.endUnit(true, &erro), DbConnection::UnitEnd::Committed);
    }

    QList<int> ids() {
        QList<int> lista;
        QSqlQuery q = m_conn->newQuery();
        if (q.exec(QStringLiteral("SELECT ID FROM T_UNIDADE ORDER BY ID")))
            while (q.next())
                lista << q.value(0).toInt();
        return lista;
    }

private slots:
    void initTestCase() {
        QString error;
        m_file = TestSupport::freshErpDatabase(&error);
        QVERIFY2(!m_file.isEmpty(), qPrintable(error));
        m_conn = std::make_unique<DbConnection>(QStringLiteral("unidade"), DbConnection::Role::Erp);
        QVERIFY2(abre(*m_conn, &error), qPrintable(error));
        QSqlQuery ddl = m_conn->newQuery();
        QVERIFY(ddl.exec(QStringLiteral("CREATE TABLE T_UNIDADE (ID INTEGER NOT NULL PRIMARY KEY)")));
        QVERIFY(
            ddl.exec(QStringLiteral("CREATE TABLE T_UNIDADE_TEXTO (ID INTEGER NOT NULL, TEXTO BLOB SUB_TYPE TEXT)")));
    }

    void cleanupTestCase() { m_conn.reset(); }

    void init() {
        QSqlQuery q = m_conn->newQuery();
        QVERIFY(q.exec(QStringLiteral("DELETE FROM T_UNIDADE")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM T_UNIDADE_TEXTO")));
    }

    // What a coupon's steps do inside the unit, and what the unit keeps.
    void unitKeepsAllOrNothing_data() {
        QTest::addColumn<int>("caso");
        QTest::addColumn<bool>("falhou");
        QTest::addColumn<QList<int>>("gravados");
        QTest::newRow("steps committed") << 0 << false << QList<int>{1, 2};
        QTest::newRow("a statement refused") << 1 << true << QList<int>{};
        QTest::newRow("a refusal the step accepts") << 2 << false << QList<int>{1, 3};
        QTest::newRow("a step that gives up") << 3 << true << QList<int>{};
        QTest::newRow("a step that gives up, accepted") << 4 << false << QList<int>{1, 3};
    }
    void unitKeepsAllOrNothing() {
        QFETCH(int, caso);
        QFETCH(bool, falhou);
        QFETCH(QList<int>, gravados);
        DbConnection& c = *m_conn;
        QString erro;
        QVERIFY2(c.beginUnit(&erro), qPrintable(erro));
        QVERIFY(insere(c, 1));
        switch (caso) {
        case 0:
            QVERIFY(c.startTransactionIfNone());
            QVERIFY(insere(c, 2));
            QVERIFY(c.commitIfActive());
            break;
        case 1:
        case 2:
            QVERIFY(!insere(c, 1)); // the key is taken
            QVERIFY(c.unitFailed());
            QVERIFY2(c.unitFailure().contains(QLatin1String("PRIMARY"), Qt::CaseInsensitive),
                     qPrintable(c.unitFailure()));
            if (caso == 2) {
                c.acceptRefusal();
                QVERIFY(insere(c, 3));
            }
            break;
        case 3:
        case 4:
            QVERIFY(c.startTransactionIfNone());
            QVERIFY(insere(c, 2));
            QVERIFY(c.rollbackIfActive()); // undoes row 2 only
            QVERIFY(c.unitFailed());
            if (caso == 4)
                c.acceptRefusal();
            QVERIFY(insere(c, 3));
            break;
        }
        QCOMPARE(c.unitFailed(), falhou);
        const DbConnection::UnitEnd fim = c.endUnit(true, &erro);
        QCOMPARE(fim, falhou ? DbConnection::UnitEnd::RolledBack : DbConnection::UnitEnd::Committed);
        QVERIFY(!c.inUnit());
        QCOMPARE(ids(), gravados);
    }

    // The next coupon finds the statements of the previous one prepared: none is prepared again.
    void statementsStayPreparedAcrossUnits() {
        umaUnidade(1);
        if (QTest::currentTestFailed())
            return;
        const quint64 preparadas = m_conn->preparedStatements();
        for (int id = 2; id <= 3 && !QTest::currentTestFailed(); ++id)
            umaUnidade(id);
        QCOMPARE(m_conn->preparedStatements(), preparadas);
        QCOMPARE(ids(), (QList<int>{1, 2, 3, 101, 102, 103}));
    }

    // What the unit's transaction cannot run fails the unit, and nothing of the unit is written: it never
    // goes to a transaction of the driver's own, which would commit apart from the coupon.
    void unrunnableStatementFailsTheUnit_data() {
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("a blob parameter") << 0 << QStringLiteral("BLOB");
        QTest::newRow("a blob column") << 1 << QStringLiteral("BLOB");
        QTest::newRow("a query prepared before the unit") << 2 << QStringLiteral("fora da transação");
    }
    void unrunnableStatementFailsTheUnit() {
        QFETCH(int, caso);
        QFETCH(QString, motivo);
        DbConnection& c = *m_conn;
        QSqlQuery antes = c.newQuery();
        QVERIFY(c.prepare(antes, QStringLiteral("INSERT INTO T_UNIDADE (ID) VALUES (:ID)")));
        QString erro;
        QVERIFY2(c.beginUnit(&erro), qPrintable(erro));
        QVERIFY(insere(c, 1));
        bool ok = true;
        if (caso == 0) {
            QSqlQuery q = c.newQuery();
            QVERIFY(c.prepare(q, QStringLiteral("INSERT INTO T_UNIDADE_TEXTO (ID, TEXTO) VALUES (:ID, :TEXTO)")));
            q.bindValue(QStringLiteral(":ID"), 1);
            q.bindValue(QStringLiteral(":TEXTO"), QStringLiteral("texto"));
            ok = c.execWrite(q);
        } else if (caso == 1) {
            QList<QSqlRecord> linhas;
            QSqlError falha;
            ok = c.read(QStringLiteral("SELECT TEXTO FROM T_UNIDADE_TEXTO"), {}, &linhas, &falha);
        } else {
            antes.bindValue(QStringLiteral(":ID"), 7);
            ok = c.execWrite(antes);
        }
        QVERIFY(!ok);
        QVERIFY(c.unitFailed());
        QVERIFY2(c.unitFailure().contains(motivo), qPrintable(c.unitFailure()));
        QCOMPARE(c.endUnit(true, &erro), DbConnection::UnitEnd::RolledBack);
        QCOMPARE(ids(), QList<int>{});
        QCOMPARE(linhasTexto(), 0);
    }

    // A row that another session holds: the statement waits at most the limit, then the unit fails with
    // the table named, and nothing of it stays.
    void lockWaitIsBounded() {
        DbConnection outra(QStringLiteral("unidade_outra"));
        QString erro;
        QVERIFY2(abre(outra, &erro), qPrintable(erro));
        QVERIFY(outra.startTransactionIfNone());
        QVERIFY(insere(outra, 5)); // uncommitted: the key is held

        DbConnection& c = *m_conn;
        c.setLockWaitLimit(1000);
        QVERIFY2(c.beginUnit(&erro), qPrintable(erro));
        QVERIFY(insere(c, 4));
        QElapsedTimer relogio;
        relogio.start();
        QVERIFY(!insere(c, 5));
        const qint64 ms = relogio.elapsed();
        QVERIFY2(ms >= 900 && ms < 10000, qPrintable(QString::number(ms)));
        QVERIFY(c.unitFailed());
        QVERIFY2(c.unitFailure().contains(QLatin1String("T_UNIDADE")) &&
                     c.unitFailure().contains(QLatin1String("bloqueado")),
                 qPrintable(c.unitFailure()));
        QCOMPARE(c.endUnit(true, &erro), DbConnection::UnitEnd::RolledBack);
        c.setLockWaitLimit(0);
        QVERIFY(outra.rollbackIfActive());
        QCOMPARE(ids(), QList<int>{});
        // The connection is sound after the cancel: the next unit commits.
        QVERIFY2(c.beginUnit(&erro), qPrintable(erro));
        QVERIFY(insere(c, 5));
        QCOMPARE(c.endUnit(true, &erro), DbConnection::UnitEnd::Committed);
        QCOMPARE(ids(), QList<int>{5});
    }
};

QTEST_GUILESS_MAIN(TestUnitOfWork)
#include "TestUnitOfWork.moc"
