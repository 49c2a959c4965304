// The record of committed writes that the bench's floors replay, on a real Firebird file: each committed
// transaction with its writes in order and their values, nothing of what a rollback or a savepoint undoes nor
// of a statement that failed, and no file at all without the variable. The variable is read once at start,
// so the writes run in a copy of this program started with the variable set or unset.
#include "TestSupport.h"

#include "db/DbConnection.h"
#include "db/WriteRecording.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char* const kChild = "VARNO_TEST_RECORDING_CHILD";

QString insertSql() {
    return QStringLiteral("INSERT INTO T_GRAVA (ID, NOME, DIA) VALUES (:ID, :NOME, :DIA)");
}

// The values every insert of id binds, in placeholder order.
QVariantList insertValues(int id) {
    return {id, QStringLiteral("linha %1").arg(id), QDate(2026, 3, 4).addDays(id)};
}

bool insere(DbConnection& conn, int id) {
    QSqlQuery q = conn.newQuery();
    if (!conn.prepare(q, insertSql()))
        return false;
    const QVariantList values = insertValues(id);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    return conn.execWrite(q);
}

} // namespace

class TestWriteRecording : public QObject {
    Q_OBJECT

    // Runs the writes of the child in folder with VARNO_RECORD_WRITES set to file, or unset.
    bool runChild(const QString& folder, bool set, const QString& file, QString* error) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChild), file.isEmpty() ? QStringLiteral("off") : QStringLiteral("on"));
        if (!set)
            env.remove(QStringLiteral("VARNO_RECORD_WRITES"));
        else
            env.insert(QStringLiteral("VARNO_RECORD_WRITES"), file);
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(folder);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childWrites")});
        if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            *error = QString::fromLocal8Bit(child.readAll());
            return false;
        }
        return true;
    }

private slots:
    // The writes, in the copy started by the cases below: committed, rolled back, undone by a savepoint,
    // refused, and on a connection that is neither the ERP's nor the point of sale's.
    void childWrites() {
        if (!qEnvironmentVariableIsSet(kChild))
            QSKIP("runs only in the copy started by the other cases");
        QCOMPARE(WriteRecording::active(), qEnvironmentVariable(kChild) == QLatin1String("on"));
        QString erro;
        const QString file = TestSupport::freshErpDatabase(&erro);
        QVERIFY2(!file.isEmpty(), qPrintable(erro));
        DbConnection c(QStringLiteral("gravacao"), DbConnection::Role::Erp);
        QVERIFY2(TestSupport::openErpFile(c, file, &erro), qPrintable(erro));
        {
            QSqlQuery ddl = c.newQuery();
            QVERIFY(ddl.exec(
                QStringLiteral("CREATE TABLE T_GRAVA (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20), DIA DATE)")));
        }
        QVERIFY(insere(c, 1)); // a transaction of its own
        QVERIFY(c.startTransactionIfNone());
        QVERIFY(insere(c, 2));
        QVERIFY(insere(c, 3));
        QVERIFY(c.commitIfActive());
        QVERIFY(c.startTransactionIfNone());
        QVERIFY(insere(c, 4));
        QVERIFY(c.rollbackIfActive());
        // A unit whose step undoes its own write, accepted, and goes on with an update.
        QVERIFY2(c.beginUnit(&erro), qPrintable(erro));
        QVERIFY(insere(c, 5));
        QVERIFY(c.startTransactionIfNone());
        QVERIFY(insere(c, 6));
        QVERIFY(c.rollbackIfActive());
        c.acceptRefusal();
        QVERIFY(insere(c, 7));
        {
            QSqlQuery upd = c.newQuery();
            QVERIFY(c.prepare(upd, QStringLiteral("UPDATE T_GRAVA SET NOME = :NOME WHERE ID = :ID")));
            upd.bindValue(0, QStringLiteral("alterada"));
            upd.bindValue(1, 5);
            QVERIFY(c.execWrite(upd));
        }
        QCOMPARE(c.endUnit(true, &erro), DbConnection::UnitEnd::Committed);
        // A unit that fails: rolled back whole.
        QVERIFY2(c.beginUnit(&erro), qPrintable(erro));
        QVERIFY(insere(c, 8));
        QVERIFY(!insere(c, 8));
        QCOMPARE(c.endUnit(true, &erro), DbConnection::UnitEnd::RolledBack);
        // A read, and a write the database refuses outside a transaction.
        QList<QSqlRecord> rows;
        QSqlError readError;
        QVERIFY(c.read(QStringLiteral("SELECT COUNT(*) FROM T_GRAVA WHERE ID > :ID"), {{QStringLiteral(":ID"), 0}},
                       &rows, &readError));
        QVERIFY(!insere(c, 1));
        // A connection that serves neither side.
        DbConnection outra(QStringLiteral("gravacao_outra"));
        QVERIFY2(TestSupport::openErpFile(outra, file, &erro), qPrintable(erro));
        QVERIFY(insere(outra, 9));
    }

    void recordsTheCommittedWrites() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("gravacoes.bin"));
        QString erro;
        QVERIFY2(runChild(dir.path(), true, file, &erro), qPrintable(erro));
        QList<WriteRecording::Transaction> lidas;
        QVERIFY2(WriteRecording::load(file, &lidas, &erro), qPrintable(erro));

        const WriteRecording::Statement upd{QStringLiteral("UPDATE T_GRAVA SET NOME = :NOME WHERE ID = :ID"),
                                            {QStringLiteral("alterada"), 5}};
        const QList<QList<WriteRecording::Statement>> esperadas{
            {{insertSql(), insertValues(1)}},
            {{insertSql(), insertValues(2)}, {insertSql(), insertValues(3)}},
            {{insertSql(), insertValues(5)}, {insertSql(), insertValues(7)}, upd},
        };
        QCOMPARE(lidas.size(), esperadas.size());
        for (int t = 0; t < lidas.size(); ++t) {
            QCOMPARE(lidas.at(t).target, WriteRecording::Target::Erp);
            QCOMPARE(lidas.at(t).statements.size(), esperadas.at(t).size());
            for (int s = 0; s < lidas.at(t).statements.size(); ++s) {
                QCOMPARE(lidas.at(t).statements.at(s).sql, esperadas.at(t).at(s).sql);
                QCOMPARE(lidas.at(t).statements.at(s).values, esperadas.at(t).at(s).values);
            }
        }

        // A recording cut in the middle of a transaction is refused with its reason, not read in part.
        QFile cortado(file);
        QVERIFY(cortado.open(QIODevice::ReadWrite));
        QVERIFY(cortado.resize(cortado.size() - 3));
        cortado.close();
        QVERIFY(!WriteRecording::load(file, &lidas, &erro));
        QVERIFY2(erro.contains(QStringLiteral("transação 3 incompleta")), qPrintable(erro));
    }

    void recordsNothingWithoutTheVariable_data() {
        QTest::addColumn<bool>("definida");
        QTest::newRow("unset") << false;
        QTest::newRow("empty") << true;
    }
    void recordsNothingWithoutTheVariable() {
        QFETCH(bool, definida);
        QVERIFY(!WriteRecording::active()); // the suite runs without it
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString erro;
        QVERIFY2(runChild(dir.path(), definida, QString(), &erro), qPrintable(erro));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestWriteRecording)
#include "TestWriteRecording.moc"
