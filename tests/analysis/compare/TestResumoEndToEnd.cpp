// The sales summary on the command line over a week that the integrator really posted: salesgen fills
// the point of sale and the ERP's registers, TAV_VARNO_SYNC --headless posts every coupon, and the
// comparison then finds no difference until one posted item is taken away in the ERP.

#include "TestSupport.h"

#include "compare/ResumoCli.h"
#include "config/KorvaConfig.h"

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

class TestResumoEndToEnd : public QObject {
    Q_OBJECT

private:
    // Holds the configuration folder, the lock folder, the CSV and the folder without
    // configuration; QTemporaryDir deletes them all when the test object goes.
    QTemporaryDir m_dir;
    QString m_folder, m_erpFile, m_posDb;
    QDate m_ultimo, m_primeiro;

    // Returns the program's own exit code, or a negative value it can't be confused with: -1 when
    // it did not start or finish in time, -2 when it crashed. The output is written only once the
    // process has finished, so after -1 it still holds what the caller had in it.
    int run(const QString& program, const QStringList& args, QString* output, const QString& workDir = {}) {
        QProcess p;
        // Standard error joins standard output, so a message is found in the text whichever
        // channel the program used.
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (!workDir.isEmpty())
            p.setWorkingDirectory(workDir);
        // The single-instance lock lives in the temporary folder: a private one keeps other runs of the
        // programs on this machine from blocking this test.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString tmp = m_dir.filePath(QStringLiteral("tmp"));
        QDir().mkpath(tmp);
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("VARNO_LOCK_DIR"), tmp);
        p.setProcessEnvironment(env);
        p.start(TestSupport::binDir() + QLatin1Char('/') + program, args);
        // Ten minutes, in milliseconds. The wait also returns false when the program could not be
        // started.
        if (!p.waitForFinished(600000)) {
            p.kill();
            // Waits for the killed process to end, since a QProcess must not be destroyed while
            // its child is running.
            p.waitForFinished();
            return -1;
        }
        *output = QString::fromUtf8(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }

    // The summary from the working folder given. The ERP file is embedded and taken by whoever opens it,
    // so the command line runs as its own process when the program is built, else in a fresh session here.
    int resumo(const QStringList& args, QString* saida, const QString& pasta) {
#ifdef QUENTARA_EXE
        return run(QStringLiteral("Quentara"), QStringList{QStringLiteral("--resumo")} + args, saida, pasta);
#else
        // The current folder belongs to the whole process, so it is changed for this call and put
        // back before returning; the relative paths of later code would otherwise point elsewhere.
        const QString anterior = QDir::currentPath();
        QDir::setCurrent(pasta);
        QString texto;
        QTextStream out(&texto), err(&texto);
        const int codigo =
            executaResumoCli(QStringList{QStringLiteral("Quentara"), QStringLiteral("--resumo")} + args, out, err);
        out.flush();
        err.flush();
        QDir::setCurrent(anterior);
        *saida = texto;
        return codigo;
#endif
    }

    // The arguments for both stores over the whole week, first and last day included.
    QStringList periodo() const {
        return {QStringLiteral("--lojas"), QStringLiteral("1,2"),
                QStringLiteral("--de"),    m_primeiro.toString(QStringLiteral("dd/MM/yyyy")),
                QStringLiteral("--ate"),   m_ultimo.toString(QStringLiteral("dd/MM/yyyy"))};
    }

    // Reads the number from the closing line, so "Linhas com diferença: 1" gives 1. Without that
    // line the result is -1, which keeps a summary that was never printed from passing as one with
    // no differences.
    static int linhasComDiferenca(const QString& saida) {
        static const QRegularExpression total(QStringLiteral("Linhas com diferença: (\\d+)"));
        const QRegularExpressionMatch m = total.match(saida);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

private slots:
    void initTestCase() {
        QString erro;
        m_posDb = TestSupport::freshPosDatabase(&erro);
        QVERIFY2(!m_posDb.isEmpty(), qPrintable(erro));
        m_erpFile = TestSupport::freshErpDatabase(&erro);
        QVERIFY2(!m_erpFile.isEmpty(), qPrintable(erro));
        m_folder = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(m_folder);
        // One file for both programs: the integrator's ERP login (13/14) and port (77), the analysis
        // program's engines (3, 46), ERP login (8/9) and second point-of-sale connection (60 to 64).
        QVERIFY2(KorvaConfig::write(m_folder + QStringLiteral("/KORVA.XML"),
                                    TestSupport::analysisKorvaValues(m_erpFile, m_posDb), &erro),
                 qPrintable(erro));

        // With both ends counted, going back six days gives the seven days asked of salesgen: a
        // last day of 07/04 would make the first 01/04.
        m_ultimo = TestSupport::salesDay();
        m_primeiro = m_ultimo.addDays(-6);
        QString out;
        // The stores, PDVs and days given here fix the row count that the CSV check expects, so
        // change them together.
        QVERIFY2(run(QStringLiteral("salesgen"),
                     {QStringLiteral("--korva"), m_folder + QStringLiteral("/KORVA.XML"), QStringLiteral("--seed"),
                      QStringLiteral("11"), QStringLiteral("--stores"), QStringLiteral("2"), QStringLiteral("--pdvs"),
                      QStringLiteral("2"), QStringLiteral("--days"), QStringLiteral("7"), QStringLiteral("--coupons"),
                      QStringLiteral("6"), QStringLiteral("--date"), m_ultimo.toString(QStringLiteral("dd/MM/yyyy"))},
                     &out) == 0,
                 qPrintable(out));
        QVERIFY2(TestSupport::startDayForGood(m_erpFile, &out), qPrintable(out));
        // The integrator must end by itself with code 0 before any summary runs, as the comparison
        // needs the coupons already posted.
        QVERIFY2(run(QStringLiteral("TAV_VARNO_SYNC"),
                     {QStringLiteral("--headless"), QStringLiteral("--until-idle"), QStringLiteral("--interval"),
                      QStringLiteral("1"), QStringLiteral("--config"), m_folder, QStringLiteral("--settings"),
                      m_folder + QStringLiteral("/TAV_VARNO_SYNC.ini")},
                     &out) == 0,
                 qPrintable(out));
    }

    // A clean posting of the week: every store, day and PDV agrees on all six totals.
    void semiDiferencaAposPostagemLimpa() {
        QString saida;
        const QString csv = m_dir.filePath(QStringLiteral("resumo.csv"));
        // Code 0 only says that the summary ran: the test with a deleted item expects 0 as well.
        // Agreement has to be read from the text.
        QCOMPARE(resumo(periodo() + QStringList{QStringLiteral("--csv"), csv}, &saida, m_folder), 0);
        QVERIFY2(linhasComDiferenca(saida) == 0, qPrintable(saida));
        // The search is case-sensitive, so the closing line with its lowercase "diferença" does
        // not match.
        QVERIFY2(!saida.contains(QStringLiteral("DIFERENÇA")), qPrintable(saida));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray conteudo = f.readAll();
        QVERIFY(conteudo.startsWith("\xEF\xBB\xBF")); // for Excel
        // Skips the three bytes of the mark and trims the final line break, which would otherwise
        // count as an extra empty line.
        const QStringList linhas = QString::fromUtf8(conteudo.mid(3)).trimmed().split(QLatin1Char('\n'));
        // 1 + 2 * 2 * 7 = 29 lines.
        QCOMPARE(linhas.size(), 1 + 2 * 2 * 7); // header, then stores x PDVs x days
        QVERIFY(linhas.first().startsWith(QStringLiteral("Data;Loja;PDV;Mapa Tavarix")));
    }

    // One posted item taken away in the ERP: exactly that store, day and PDV differs.
    void itemApagadoNoErp() {
        const QDate dia = m_primeiro.addDays(3);
        {
            // The block ends the life of the query and the connection object before
            // removeDatabase, which warns of a connection still in use otherwise. Closing also
            // frees the embedded file for the summary that follows.
            QString erro;
            QSqlDatabase db = TestSupport::openFirebird(QStringLiteral("e2e_erp"), m_erpFile, false, &erro);
            QVERIFY2(db.isOpen(), qPrintable(erro));
            QSqlQuery q(db);
            // ROWS 1 limits the deletion to a single item. The item must have a positive value and
            // belong to a coupon that was not cancelled, so that its loss changes a sales total.
            QVERIFY(q.prepare(
                QStringLiteral("DELETE FROM TAB_PRODUTO_PDV WHERE COD_LOJA = 2 AND DTA_SAIDA = ? AND NUM_PDV = 1 AND "
                               "FLG_CUPOM_CANCELADO = 'N' AND VAL_TOTAL_PRODUTO_FISC > 0 ROWS 1")));
            q.addBindValue(dia);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            // Makes sure the generated week had such an item; with nothing deleted, the checks
            // below would fail for a misleading reason.
            QCOMPARE(q.numRowsAffected(), 1);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("e2e_erp"));

        QString saida;
        QCOMPARE(resumo(periodo(), &saida, m_folder), 0);
        QVERIFY2(linhasComDiferenca(saida) == 1, qPrintable(saida));
        const QStringList marcadas = saida.split(QLatin1Char('\n')).filter(QStringLiteral("DIFERENÇA"));
        QCOMPARE(marcadas.size(), 1);
        // Collapses the padding between columns to single spaces, so date, store and PDV are
        // fields 0, 1 and 2. A line that is too short yields empty strings from value() and fails
        // the comparison without an index error.
        const QStringList campos = marcadas.first().simplified().split(QLatin1Char(' '));
        QCOMPARE(campos.value(0), dia.toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(campos.value(1), QStringLiteral("2"));
        QCOMPARE(campos.value(2), QStringLiteral("1"));
    }

    // Code 2 is expected for arguments that can't be used and 3 for a missing configuration, each
    // with its own message.
    void codigosDeSaida_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("semKorva");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensagem");
        const QString ate = TestSupport::salesDayText();
        // The date has the right format but does not exist in the calendar, so checking the
        // pattern alone would let it through.
        QTest::newRow("data inválida") << QStringList{QStringLiteral("--lojas"), QStringLiteral("1"),
                                                      QStringLiteral("--de"),    QStringLiteral("31/02/2026"),
                                                      QStringLiteral("--ate"),   ate}
                                       << false << 2 << "Data inválida em --de";
        QTest::newRow("sem data") << QStringList{QStringLiteral("--lojas"), QStringLiteral("1")} << false << 2
                                  << "Data não informada!";
        QTest::newRow("sem loja") << QStringList{QStringLiteral("--de"), ate, QStringLiteral("--ate"), ate} << false
                                  << 2 << "Nenhuma Loja Selecionada!";
        // A well-formed number outside the two generated stores; the message must name it.
        QTest::newRow("loja desconhecida") << QStringList{QStringLiteral("--lojas"), QStringLiteral("9"),
                                                          QStringLiteral("--de"),    ate,
                                                          QStringLiteral("--ate"),   ate}
                                           << false << 2 << "Loja(s) não encontrada(s): 9";
        // One letter short of --lojas: a near miss has to be refused by name, not ignored.
        QTest::newRow("opção desconhecida")
            << QStringList{QStringLiteral("--loja"), QStringLiteral("1")} << false << 2 << "Opção desconhecida: --loja";
        // These arguments are complete, which leaves the folder as the only cause of the error.
        QTest::newRow("sem KORVA.XML") << QStringList{QStringLiteral("--lojas"), QStringLiteral("1"),
                                                      QStringLiteral("--de"),    ate,
                                                      QStringLiteral("--ate"),   ate}
                                       << true << 3 << "KORVA.XML não encontrado";
    }
    void codigosDeSaida() {
        QFETCH(QStringList, args);
        QFETCH(bool, semKorva);
        QFETCH(int, codigo);
        QFETCH(QString, mensagem);
        QString pasta = m_folder;
        if (semKorva) {
            // A folder of its own, created without KORVA.XML; m_folder stays as it is for the
            // other rows.
            pasta = m_dir.filePath(QStringLiteral("vazia"));
            QDir().mkpath(pasta);
        }
        QString saida;
        QCOMPARE(resumo(args, &saida, pasta), codigo);
        QVERIFY2(saida.contains(mensagem), qPrintable(saida));
        // A refused run must not print the closing total, or a reader could take it for a finished
        // comparison.
        QVERIFY(!saida.contains(QStringLiteral("Linhas com diferença")));
    }
};

// Provides a main without a GUI application, so the test runs on machines with no display.
QTEST_GUILESS_MAIN(TestResumoEndToEnd)
#include "TestResumoEndToEnd.moc"
