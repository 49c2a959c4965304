// Which database errors count as a lost connection (a coupon that met one stays pending), for every engine
// the integrator speaks, and the lifetime of a posting run's master-data cache.

#include "db/DbConnection.h"
#include "db/RunCache.h"

#include <QSqlError>
#include <QTest>

class TestConnectionLoss : public QObject {
    Q_OBJECT

private slots:
    void classification_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lost");
        // MySQL/MariaDB (QMYSQL gives the client's or the server's error number).
        QTest::newRow("mysql gone away") << "2006"
                                         << "MySQL server has gone away" << true;
        QTest::newRow("mysql lost during query") << "2013"
                                                 << "Lost connection to server during query" << true;
        QTest::newRow("mysql cannot connect") << "2002"
                                              << "Can't connect to local server" << true;
        QTest::newRow("mariadb killed") << "1927"
                                        << "Connection was killed" << true;
        QTest::newRow("mariadb shutting down") << "1053"
                                               << "Server shutdown in progress" << true;
        QTest::newRow("mysql duplicate key") << "1062"
                                             << "Duplicate entry '1' for key 'PRIMARY'" << false;
        QTest::newRow("mysql syntax") << "1064"
                                      << "You have an error in your SQL syntax" << false;
        // Firebird (QIBASE gives the SQLCODE).
        QTest::newRow("firebird network") << "-902"
                                          << "Error reading data from the connection." << true;
        QTest::newRow("firebird shutdown text") << ""
                                                << "connection shutdown" << true;
        QTest::newRow("firebird unique key") << "-803"
                                             << "violation of PRIMARY or UNIQUE KEY constraint" << false;
        QTest::newRow("firebird update conflict") << "-913"
                                                  << "deadlock; update conflicts with concurrent update" << false;
        QTest::newRow("firebird exception") << "-836"
                                            << "exception 12; EXC_PROD_DIVERSOS" << false;
        // SQL Server through ODBC and Oracle: the state or the code comes inside the text.
        QTest::newRow("odbc link failure") << "08S01"
                                           << "[FreeTDS][SQL Server]Communication link failure" << true;
        QTest::newRow("odbc constraint") << "23000"
                                         << "Violation of PRIMARY KEY constraint" << false;
        QTest::newRow("oracle end of channel") << "3113"
                                               << "ORA-03113: end-of-file on communication channel" << true;
        QTest::newRow("oracle unique") << "1"
                                       << "ORA-00001: unique constraint violated" << false;
    }
    void classification() {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(bool, lost);
        QCOMPARE(DbConnection::isConnectionLoss(QSqlError(QString(), text, QSqlError::StatementError, code)), lost);
    }

    // Nothing is kept outside a run; each run has its own number, and a scope opened inside a run shares it.
    void runScopes() {
        QCOMPARE(RunCache::current(), quint64(0));
        quint64 primeira = 0;
        {
            const RunCache::Scope run;
            primeira = RunCache::current();
            QVERIFY(primeira != 0);
            {
                const RunCache::Scope dentro;
                QCOMPARE(RunCache::current(), primeira);
            }
            QCOMPARE(RunCache::current(), primeira);
        }
        QCOMPARE(RunCache::current(), quint64(0));
        const RunCache::Scope segunda;
        QVERIFY(RunCache::current() != 0);
        QVERIFY(RunCache::current() != primeira);
    }
};

QTEST_GUILESS_MAIN(TestConnectionLoss)
#include "TestConnectionLoss.moc"
