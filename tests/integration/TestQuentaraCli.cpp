// Quentara's command line where no display is needed: --help, a wrong option, error lines that are lines
// (no carriage return, a newline at the end), and the summary and the monitor over a small hand-made day
// (the PDV detail's day, plus sales that only the ERP has). The built program itself.

#include "TestDetalhePdvFixture.h"
#include "TestSupport.h"

#include "db/FirebirdShutdown.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace DetalheFixture;

class TestQuentaraCli : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_pasta; // the working folder with KORVA.XML for the hand-made day

    static QString programa(const QString& nome) { return TestSupport::binDir() + QLatin1Char('/') + nome; }

    int quentara(const QStringList& args, QString* out, QString* err) {
        QProcess p;
        p.setWorkingDirectory(m_pasta);
        p.start(programa(QStringLiteral("Quentara")), args);
        if (!p.waitForFinished(60000))
            return -1;
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    static QStringList dia() {
        const QString d = DIA.toString(QStringLiteral("dd/MM/yyyy"));
        return {QStringLiteral("--de"), d, QStringLiteral("--ate"), d};
    }

private slots:
    // The PDV detail's day (store 10 sold on PDV 1, coupon 5 short in the ERP), and on ERP store 20, whose
    // point of sale sold nothing that day, PDV 9 with R$ 123,45 in the ERP only.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QString erro, erpFile;
        m_pasta = m_dir.filePath(QStringLiteral("trabalho"));
        QVERIFY2(criaDia(m_pasta, &erro, &erpFile), qPrintable(erro));
        {
            QSqlDatabase erp = TestSupport::openFirebird(QStringLiteral("cli_erp"), erpFile, false, &erro);
            QVERIFY2(erp.isOpen(), qPrintable(erro));
            QVERIFY(exec(QStringLiteral("cli_erp"),
                         QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, "
                                        "NUM_SEQ_ITEM, COD_EAN, VAL_TOTAL_PRODUTO, VAL_TOTAL_PRODUTO_FISC, "
                                        "QTD_TOTAL_PRODUTO) VALUES (20, ?, 9, 1, 1, '789', 123.45, 123.45, 1)"),
                         {DIA}));
            QVERIFY(exec(QStringLiteral("cli_erp"),
                         QStringLiteral("INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_PDV, "
                                        "NUM_CUPOM_FISCAL, NUM_SEQ_FIN, COD_FINALIZADORA, VAL_RECEBIDO, VAL_TROCO, "
                                        "COD_TIPO) VALUES (20, ?, 9, 1, 1, 1, 123.45, 0, 3)"),
                         {DIA}));
            erp.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cli_erp"));
        shutdownFirebirdClient();
    }

    // Repeated --lojas adds stores; the ERP-only PDV is a row of its own, marked, with 0,00 on the point of
    // sale, and counts among the differences; the table ends with the totals.
    void resumoDuasLojas_data() {
        QTest::addColumn<QStringList>("lojas");
        QTest::newRow("--lojas 10 --lojas 20") << QStringList{"--lojas", "10", "--lojas", "20"};
        QTest::newRow("--lojas 20 --lojas 10") << QStringList{"--lojas", "20", "--lojas", "10"};
        QTest::newRow("--lojas 10,20") << QStringList{"--lojas", "10,20"};
    }
    void resumoDuasLojas() {
        QFETCH(QStringList, lojas);
        QString out, err;
        QCOMPARE(quentara(QStringList{QStringLiteral("--resumo")} + lojas + dia(), &out, &err), 0);
        const QString d = DIA.toString(QStringLiteral("dd/MM/yyyy"));
        // Items of coupons 1 to 12 on the point of sale; in the ERP coupon 5 lost 5,25 and coupon 99 adds 3,00.
        static const QRegularExpression loja10(QStringLiteral("^%1\\s+10\\s+1\\s+0,00\\s+0,00\\s+198,75\\s+"
                                                              "201,00\\s+201,00\\s+201,00\\s+-2,25\\s+DIFERENÇA$")
                                                   .arg(QRegularExpression::escape(d)),
                                               QRegularExpression::MultilineOption);
        static const QRegularExpression loja20(
            QStringLiteral("^%1\\s+20\\s+9\\s+0,00\\s+0,00\\s+123,45\\s+0,00\\s+123,45\\s+0,00\\s+123,45\\s+"
                           "DIFERENÇA - Somente no Tavarix$")
                .arg(QRegularExpression::escape(d)),
            QRegularExpression::MultilineOption);
        static const QRegularExpression total(QStringLiteral("^Total\\s+0,00\\s+0,00\\s+322,20\\s+201,00\\s+"
                                                             "324,45\\s+201,00\\s+121,20$"),
                                              QRegularExpression::MultilineOption);
        QVERIFY2(loja10.match(out).hasMatch(), qPrintable(out + err));
        QVERIFY2(loja20.match(out).hasMatch(), qPrintable(out + err));
        QVERIFY2(total.match(out).hasMatch(), qPrintable(out + err));
        QVERIFY2(out.contains(QStringLiteral("Linhas com diferença: 2\n")), qPrintable(out));
        // The ERP-only row comes after store 10's, as the stores and days are ordered.
        QVERIFY(out.indexOf(loja10) < out.indexOf(loja20));
    }

    // Every CSV the command line writes starts with a UTF-8 byte-order mark, for Excel; the summary's has
    // the difference and the situation.
    void csvComBom_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("cabecalho");
        QTest::addColumn<QString>("linha"); // a line the file holds; empty: none asked
        QTest::newRow("resumo") << (QStringList{"--resumo", "--lojas", "10", "--lojas", "20"} + dia())
                                << "Data;Loja;PDV;Mapa Tavarix;Mapa Frente;Itens Tavarix;Itens Frente;Financeiro "
                                   "Tavarix;Financeiro Frente;Diferença;Situação"
                                << DIA.toString(QStringLiteral("dd/MM/yyyy")) +
                                       ";20;9;0,00;0,00;123,45;0,00;123,45;0,00;123,45;Somente no Tavarix";
        QTest::newRow("monitor") << QStringList{"--monitor"} << "Loja;" << QString();
    }
    void csvComBom() {
        QFETCH(QStringList, args);
        QFETCH(QString, cabecalho);
        QFETCH(QString, linha);
        const QString arquivo = m_dir.filePath(QStringLiteral("saida-%1.csv").arg(QTest::currentDataTag()));
        QString out, err;
        const int codigo = quentara(args + QStringList{QStringLiteral("--csv"), arquivo}, &out, &err);
        QVERIFY2(codigo == 0 || codigo == 1, qPrintable(out + err)); // the monitor alerts: no integrator runs
        QFile f(arquivo);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(out + err));
        const QByteArray conteudo = f.readAll();
        QVERIFY2(conteudo.startsWith("\xEF\xBB\xBF"), conteudo.left(40).toHex().constData());
        const QStringList linhas = QString::fromUtf8(conteudo.mid(3)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!linhas.isEmpty());
        QVERIFY2(linhas.first().startsWith(cabecalho), qPrintable(linhas.first()));
        if (!linha.isEmpty())
            QVERIFY2(linhas.contains(linha), qPrintable(linhas.join(QLatin1Char('\n'))));
    }

    // Help and wrong options need no display: they are answered before any window exists.
    void quentaraSemDisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("saida");
        QTest::addColumn<QString>("erros");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--resumo")
                                << QString();
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0 << QStringLiteral("--help") << QString();
        QTest::newRow("--bogus") << QStringList{QStringLiteral("--bogus")} << 2 << QString()
                                 << QStringLiteral("Opção desconhecida: --bogus\nUso: Quentara");
        QTest::newRow("texto solto") << QStringList{QStringLiteral("resumo")} << 2 << QString()
                                     << QStringLiteral("Opção desconhecida: resumo\n");
        // An option without its value names the option, not the next one as unknown.
        QTest::newRow("--lojas sem valor") << QStringList{"--resumo", "--lojas", "--de", "31/12/2026"} << 2 << QString()
                                           << QStringLiteral("Falta o valor de --lojas.\n");
        QTest::newRow("--csv duas vezes")
            << QStringList{"--resumo", "--lojas", "1", "--csv", "a.csv", "--csv", "b.csv"} << 2 << QString()
            << QStringLiteral("A opção --csv foi informada mais de uma vez.\n");
    }
    void quentaraSemDisplay() {
        QFETCH(QStringList, args);
        QFETCH(int, codigo);
        QFETCH(QString, saida);
        QFETCH(QString, erros);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(programa(QStringLiteral("Quentara")), args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() == codigo, qPrintable(err));
        QVERIFY2(out.contains(saida), qPrintable(out));
        QVERIFY2(err.contains(erros), qPrintable(err));
        if (codigo == 2)
            QVERIFY2(err.contains(QStringLiteral("Quentara --resumo --lojas")), qPrintable(err));
    }

    // The command line's errors are lines: no carriage return, a newline at the end.
    void quentaraLinhasDeErro_data() {
        QTest::addColumn<QByteArray>("korva");
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<bool>("comPasta"); // the folder searched is named
        QTest::newRow("sem KORVA.XML") << QByteArray() << QStringLiteral("KORVA.XML não encontrado na pasta ") << true;
        QTest::newRow("KORVA.XML ilegível")
            << QByteArray("isto não é XML") << QStringLiteral("Não foi possível abrir arquivo KORVA.XML.\nFavor")
            << false;
    }
    void quentaraLinhasDeErro() {
        QFETCH(QByteArray, korva);
        QFETCH(QString, inicio);
        QFETCH(bool, comPasta);
        QTemporaryDir pasta;
        if (!korva.isEmpty()) {
            QFile f(pasta.filePath(QStringLiteral("KORVA.XML")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(korva);
        }
        QProcess p;
        p.setWorkingDirectory(pasta.path());
        p.start(programa(QStringLiteral("Quentara")),
                {QStringLiteral("--resumo"), QStringLiteral("--lojas"), QStringLiteral("1"), QStringLiteral("--de"),
                 QStringLiteral("01/03/2026"), QStringLiteral("--ate"), QStringLiteral("01/03/2026")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 3);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.startsWith(inicio), qPrintable(err));
        if (comPasta)
            QVERIFY2(err.contains(QDir::toNativeSeparators(QDir(pasta.path()).absolutePath())), qPrintable(err));
        QVERIFY2(!err.contains(QLatin1Char('\r')), qPrintable(err));
        QVERIFY2(err.endsWith(QLatin1Char('\n')), qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(TestQuentaraCli)
#include "TestQuentaraCli.moc"
