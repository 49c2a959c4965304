// The daily critical analysis against a real ERP (Firebird) and a real SMTP server with implicit TLS on
// loopback (tests/support/smtps-server.py, with a certificate authority made for the run): the report
// built from the ERP procedures, the message as it arrives, the occurrences of every outcome and the
// once-a-day marker.

#include "SyncRig.h"

#include "mail/CriticalAnalysis.h"
#include "mail/MailSettings.h"
#include "mail/SmtpMailer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TestSupport::run;

namespace {

// Serves as login, envelope sender and From address at once, so the checks in analiseEnviada
// compare all three with this one value. Its domain is also the one the Message-ID has to end
// with.
const QString kUsuario = QStringLiteral("analises@varno.test");
const QString kSenha = QStringLiteral("Q7w9E2r4T6y8U1i3O5");
// The recipients as the mail file holds them, one text separated by "; ". kDestinosLista is the
// same pair as it should come out after parsing, so the two constants have to change together.
const QString kDestinos = QStringLiteral("suporte1@vestrimond.test; suporte2@vestrimond.test");
const QStringList kDestinosLista{QStringLiteral("suporte1@vestrimond.test"),
                                 QStringLiteral("suporte2@vestrimond.test")};
// Ends with the DES_FANTASIA that initTestCase gives store 1. The same text is expected as the
// message subject and as DES_TEXTO of the success occurrence.
const QString kAssuntoLoja1 = QStringLiteral("Acompanhamento de Vendas - Critica, SÃO JOÃO CENTRO");

// A received message: envelope, headers (unfolded, encoded words decoded) and the decoded body.
struct Mensagem {
    // The sender and recipients here come from the SMTP envelope in the JSON file, not from the
    // headers, so a test can check the two separately.
    QString de;
    QStringList para;
    QString usuario;
    // A header that occurs twice keeps only its last value, because insert replaces the earlier
    // one.
    QMap<QString, QString> cabecalhos; // lower-case names
    QString corpo;
};

// Blanks between two encoded words are not part of the text; around plain text they are.
QString decodificaPalavras(QString valor) {
    static const QRegularExpression entrePalavras(QStringLiteral("\\?=\\s+=\\?"));
    static const QRegularExpression palavra(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="),
                                            QRegularExpression::CaseInsensitiveOption);
    // Joins neighbouring words before matching: "=?UTF-8?B?QQ==?= =?UTF-8?B?Qg==?=" decodes to
    // "AB" and not "A B". Blanks next to plain text don't match the pattern and stay.
    valor.replace(entrePalavras, QStringLiteral("?==?"));
    QString resultado;
    // End of the last word decoded. Whatever lies between it and the next word is copied as it
    // stands, and the return adds the tail, so a value without encoded words comes back unchanged.
    qsizetype pos = 0;
    auto it = palavra.globalMatch(valor);
    while (it.hasNext()) {
        const auto m = it.next();
        resultado += valor.mid(pos, m.capturedStart() - pos);
        // Each word is decoded on its own, so a character whose UTF-8 bytes were split over two
        // words would come out damaged. This makes the round trip in cabecalhoCodificado sensitive
        // to where the encoder cuts.
        resultado += QString::fromUtf8(QByteArray::fromBase64(m.captured(1).toLatin1()));
        pos = m.capturedEnd();
    }
    return resultado + valor.mid(pos);
}

// Both arguments are byte arrays and easy to swap: the raw message comes first, the JSON envelope
// second. Values missing from the envelope become empty texts or an empty list, not an error.
Mensagem leMensagem(const QByteArray& eml, const QByteArray& json) {
    Mensagem m;
    const QJsonObject envelope = QJsonDocument::fromJson(json).object();
    m.de = envelope.value(QStringLiteral("from")).toString();
    for (const QJsonValue& v : envelope.value(QStringLiteral("to")).toArray())
        m.para << v.toString();
    m.usuario = envelope.value(QStringLiteral("user")).toString();

    // The first empty line ends the headers; the body starts four bytes further on, after both
    // line breaks.
    const qsizetype fim = eml.indexOf("\r\n\r\n");
    // Unfolds continuation lines by turning the break and its leading space into one space. It has
    // to happen before the split, or a continuation would be taken for a header of its own.
    const QString cabecalho = QString::fromLatin1(eml.left(fim)).replace(QStringLiteral("\r\n "), QStringLiteral(" "));
    for (const QString& linha : cabecalho.split(QStringLiteral("\r\n"))) {
        const qsizetype doisPontos = linha.indexOf(QLatin1Char(':'));
        // Cuts at the first colon only, so a value with colons of its own, such as the time in
        // Date, stays whole.
        m.cabecalhos.insert(linha.left(doisPontos).toLower(), decodificaPalavras(linha.mid(doisPontos + 1).trimmed()));
    }
    // The body is taken to be base64 without looking at the transfer encoding header. fromBase64
    // skips the line breaks inside the encoded text.
    m.corpo = QString::fromUtf8(QByteArray::fromBase64(eml.mid(fim + 4)));
    return m;
}

} // namespace

// One rig, one analysis object and two mail servers are shared by all tests. Qt Test calls
// initTestCase once and init before each test function and each data row, so whatever a test
// changes in the ERP tables, the mail file or the sending switch has to be something init puts
// back.
class TestCriticalAnalysis : public QObject {
    Q_OBJECT

private:
    // Declared first and so destroyed last: the keys, the mail file and the mailboxes of the
    // running servers live in it.
    QTemporaryDir m_dir;
    SyncRig m_rig;
    // A reference to the rig's own pointer, so it shows the context the rig holds at the moment of
    // use. It must stay declared after m_rig, which it is bound to during construction.
    std::unique_ptr<SyncContext>& m_ctx = m_rig.ctx;
    // Built on the raw pointer of the context, so it has to be released before the rig is closed.
    std::unique_ptr<CriticalAnalysis> m_analise;
    QList<QProcess*> m_servidores;
    int m_porta = 0;       // the server that accepts PLAIN and LOGIN
    int m_portaRecusa = 0; // the one that refuses the second recipient
    QString m_caixa;       // where the first server writes what it receives
    QDate m_hoje;          // set once the test is past the end of a day (initTestCase)
    // Day of the test sales, three days before m_hoje: recent enough to count as a sale for the
    // daily job, and not today, which doesn't count.
    QDate m_dia;

    DbConnection& erp() { return m_rig.erp(); }
    QString caminho(const QString& nome) const { return m_dir.filePath(nome); }

    // Gives one text per row with the columns joined by "|", which is the form the expected values
    // in the tests are written in.
    QStringList rows(const QString& sql, const QVariantList& values = {}) {
        return TestSupport::rowTexts(erp(), sql, values);
    }

    // Read here rather than through the rig: a NULL column must show as null, not as 0 or an empty text.
    QStringList ocorrencias() {
        // The tests pick columns by position: 3 is the title, 4 the text, 5 the exception and 6
        // the type. Changing this list means changing those indexes and the expected rows too.
        return rows(QStringLiteral("SELECT COD_LOJA, NUM_PDV, NUM_CUPOM_FISCAL, DES_TITULO, DES_TEXTO, DES_EXCECAO, "
                                   "NUM_TIPO FROM TAB_OCORRENCIA_ONLINE ORDER BY NUM_OCORRENCIA"));
    }

    QStringList marcadores() {
        return rows(QStringLiteral("SELECT COD_LOJA, NUM_TIPO_LOG, DES_USUARIO, DES_LOG, NUM_PDV, DTA_MR "
                                   "FROM TAB_LOG_ONLINE ORDER BY NUM_LOG"));
    }

    QString marcadorDeHoje() const {
        // Has to match the column order of marcadores(), with the date in ISO form as the last
        // field.
        return QStringLiteral("0|3|Varno|Analise de críticas efetuada.|0|") + m_hoje.toString(Qt::ISODate);
    }

    // Runs a program to its end and reports success. The merged output goes to saida even on
    // success, so callers should look at it only after a false result.
    static bool executa(const QString& programa, const QStringList& args, QString* saida) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(programa, args);
        // Also false when the program could not be started, so a missing openssl ends here as
        // well. On a timeout the QProcess destructor kills the child.
        if (!p.waitForFinished(60000)) {
            *saida = programa + QStringLiteral(" não terminou");
            return false;
        }
        *saida = QString::fromLocal8Bit(p.readAll());
        // Both checks are needed, because the exit code means nothing after a crash.
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // A certificate authority of its own, and optionally a server certificate for 127.0.0.1 signed by it.
    bool criaCertificados(const QString& prefixo, bool servidor, QString* erro) {
        // The -nodes option leaves the private key without a passphrase; otherwise openssl would
        // stop and ask for one.
        const QStringList chaveEc{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                  QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        // The prefix goes into the file names and the subject of the authority: an empty one gives
        // ca.key and ca.pem, "outra-" gives outra-ca.key and outra-ca.pem. The server's files have
        // fixed names, so a second call with servidor set would overwrite them.
        if (!executa(QStringLiteral("openssl"),
                     QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + chaveEc +
                         QStringList{QStringLiteral("-keyout"), caminho(prefixo + QStringLiteral("ca.key")),
                                     QStringLiteral("-out"), caminho(prefixo + QStringLiteral("ca.pem")),
                                     QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                     QStringLiteral("/CN=Teste CA ") + prefixo, QStringLiteral("-addext"),
                                     QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                                     QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                     erro))
            return false;
        if (!servidor)
            return true;
        // The extensions go through a file because the signing command reads them from -extfile.
        QFile ext(caminho(QStringLiteral("ext.cnf")));
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                  "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n");
        // Closing flushes the text to disk; openssl reads the file as a separate process right
        // after.
        ext.close();
        // Two steps: a key with a signing request, then the signature by the authority made above.
        // The second runs only if the first succeeded, and erro holds the output of the last one
        // run.
        return executa(QStringLiteral("openssl"),
                       QStringList{QStringLiteral("req")} + chaveEc +
                           QStringList{QStringLiteral("-keyout"), caminho(QStringLiteral("srv.key")),
                                       QStringLiteral("-out"), caminho(QStringLiteral("srv.csr")),
                                       QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
                       erro) &&
               executa(QStringLiteral("openssl"),
                       {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                        caminho(QStringLiteral("srv.csr")), QStringLiteral("-CA"),
                        caminho(prefixo + QStringLiteral("ca.pem")), QStringLiteral("-CAkey"),
                        caminho(prefixo + QStringLiteral("ca.key")), QStringLiteral("-CAcreateserial"),
                        QStringLiteral("-out"), caminho(QStringLiteral("srv.pem")), QStringLiteral("-days"),
                        QStringLiteral("2"), QStringLiteral("-extfile"), ext.fileName()},
                       erro);
    }

    // Starts one server; returns its port (0 on failure).
    int iniciaServidor(const QString& caixa, const QStringList& extras, QString* erro) {
        auto* p = new QProcess(this);
        // Registered before the start, so cleanupTestCase also stops a server that never reported
        // its port.
        m_servidores << p;
        // The server's error output goes straight to the test's own, which leaves standard output
        // free for the port line read below.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral("python3"),
                 QStringList{TestSupport::sourceDir() + QStringLiteral("/tests/support/smtps-server.py"),
                             QStringLiteral("--cert"), caminho(QStringLiteral("srv.pem")), QStringLiteral("--key"),
                             caminho(QStringLiteral("srv.key")), QStringLiteral("--user"), kUsuario,
                             QStringLiteral("--password"), kSenha, QStringLiteral("--out"), caixa,
                             QStringLiteral("--exit-on-eof")} +
                     extras);
        QByteArray linha;
        // Waits up to 300 rounds of 100 ms, about 30 seconds, and collects pieces until the line
        // is complete. A process that has already ended stops the wait early.
        for (int i = 0; i < 300 && !linha.endsWith('\n'); ++i) {
            if (p->state() == QProcess::NotRunning)
                break;
            p->waitForReadyRead(100);
            linha += p->readAll();
        }
        // An empty or partial answer, or some other text, lands here and is quoted in the error.
        if (!linha.startsWith("PORT ")) {
            *erro = QStringLiteral("o servidor SMTP de teste não iniciou: ") + QString::fromLocal8Bit(linha);
            return 0;
        }
        // "PORT 40123" gives 40123. Text that is not a number gives 0, the same value as a failed
        // start, so callers need only check for a port above 0.
        return linha.mid(5).trimmed().toInt();
    }

    // QVERIFY inside a helper returns from the helper alone: the failure is recorded, but the
    // calling test goes on to its next statement.
    void escreveConfig(const QString& conteudo) {
        QFile f(caminho(MailSettings::kArquivo));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo.toUtf8());
    }

    // The user fills %2 twice, as login and as sender. The first arg takes the port; the second
    // call fills the other four in one pass, so a percent sign inside one of those values is not
    // taken for a placeholder.
    QString configValida(int porta) const {
        return QStringLiteral("[Email]\nServidor=127.0.0.1\nPorta=%1\nUsuario=%2\nSenha=%3\nRemetente=%2\n"
                              "Destinatarios=%4\nArquivoCA=%5\n")
            .arg(porta)
            .arg(kUsuario, kSenha, kDestinos, caminho(QStringLiteral("ca.pem")));
    }

    // Reads the messages in file name order. Each is a pair with the same base name, found by
    // cutting the 5 characters of ".json"; a pair with a file that can't be opened is left out. A
    // folder that doesn't exist gives an empty list.
    QList<Mensagem> recebidas(const QString& caixa) {
        QList<Mensagem> lista;
        const QDir dir(caixa);
        for (const QString& json : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile j(dir.filePath(json));
            QFile e(dir.filePath(json.left(json.size() - 5) + QStringLiteral(".eml")));
            if (j.open(QIODevice::ReadOnly) && e.open(QIODevice::ReadOnly))
                lista << leMensagem(e.readAll(), j.readAll());
        }
        return lista;
    }

    // Does nothing when the folder doesn't exist yet, since the listing is then empty.
    void limpaCaixa(const QString& caixa) {
        QDir dir(caixa);
        for (const QString& f : dir.entryList(QDir::Files))
            dir.remove(f);
    }

    // The item number is fixed at 1, so each call stands for a receipt with a single item. The
    // total is passed as text, which keeps it clear of binary rounding on its way to the database.
    bool item(int loja, const QDate& dia, int pdv, int cupom, const char* total) {
        return run(erp(),
                   QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, "
                                  "NUM_SEQ_ITEM, COD_EAN, DES_SITUACAO_TRIB, QTD_TOTAL_PRODUTO, VAL_TOTAL_PRODUTO) "
                                  "VALUES (?, ?, ?, ?, 1, '7890000000001', 'F', 1, ?)"),
                   {loja, dia, pdv, cupom, QString::fromLatin1(total)});
    }

    // The change given is always 0, so the amount received is the whole payment.
    bool pagamento(int loja, const QDate& dia, int pdv, int cupom, const char* recebido) {
        return run(erp(),
                   QStringLiteral("INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_PDV, "
                                  "NUM_CUPOM_FISCAL, NUM_SEQ_FIN, COD_FINALIZADORA, VAL_RECEBIDO, VAL_TROCO) "
                                  "VALUES (?, ?, ?, ?, 1, 1, ?, 0)"),
                   {loja, dia, pdv, cupom, QString::fromLatin1(recebido)});
    }

    // Store 1: PDV 1 with items of 10.00 and payments of 15.00; PDV 2 whose items and payments agree.
    // Store 2 has nothing that day.
    void vendasDoDia() {
        QVERIFY(item(1, m_dia, 1, 101, "10.00"));
        QVERIFY(pagamento(1, m_dia, 1, 101, "15.00"));
        QVERIFY(item(1, m_dia, 2, 201, "7.50"));
        QVERIFY(pagamento(1, m_dia, 2, 201, "7.50"));
    }

    // Worked from vendasDoDia: for PDV 1, items 10.00 less payments 15.00 is -5.00, and with no
    // map recorded 0 less 10.00 is -10.00. PDV 2 has 7.50 on both sides, so that difference is
    // left out and only the map's -7.50 remains. Stores 3 and 4 must not appear.
    QStringList relatorioEsperado() const {
        const QString separador(119, QLatin1Char('-'));
        // The first entry only holds the place of the header line, which comparaRelatorio checks
        // by pattern and skips in the comparison.
        return {QString(),
                separador,
                QString(),
                QStringLiteral("Loja 1 - SÃO JOÃO CENTRO"),
                QString(),
                QStringLiteral("PDV 1 - Diferenca: Itens x Financeiro: -5.00; Mapa x Itens: -10.00"),
                QStringLiteral("PDV 2 - Diferenca: Mapa x Itens: -7.50"),
                QString(),
                QStringLiteral("Loja 2 - BAIRRO"),
                QString(),
                QStringLiteral("Sem movimentacao."),
                QString(),
                separador};
    }

    // The header line carries the clock; the rest of the report is compared as it stands.
    void comparaRelatorio(const QStringList& linhas) {
        // Guards the calls to first() below, which need a non-empty list. As in the other helpers,
        // a failure here doesn't stop the calling test.
        QVERIFY(!linhas.isEmpty());
        static const QRegularExpression cabecalho(
            QStringLiteral("^Analise do movimento do dia: (\\d\\d/\\d\\d/\\d{4}), Em (\\d\\d/\\d\\d/\\d{4}) as "
                           "\\d\\d:\\d\\d:\\d\\d Varno Zanthus versao \\d+\\.\\d+\\.\\d+\\.\\d+$"));
        const auto m = cabecalho.match(linhas.first());
        QVERIFY2(m.hasMatch(), qPrintable(linhas.first()));
        QCOMPARE(m.captured(1), m_dia.toString(QStringLiteral("dd/MM/yyyy")));
        // The second date is the day of the run, the first the day analysed; they differ by three
        // days here, so mixing them up would show.
        QCOMPARE(m.captured(2), m_hoje.toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(linhas.mid(1), relatorioEsperado().mid(1));
    }

private slots:
    void initTestCase() {
        TestSupport::waitPastDayEnd(); // about today: the date must not change under the test
        m_hoje = QDate::currentDate();
        m_dia = m_hoje.addDays(-3);
        // This locale writes decimals with a comma, while the report is expected with a point. A
        // value formatted through the default locale would therefore fail the comparison.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        // Child processes first: a child started after the embedded engine opened the ERP file would keep
        // its lock, and the reconnection after a failure could not open the file again.
        QVERIFY2(criaCertificados(QString(), true, &error), qPrintable(error));
        // An authority that signs nothing the servers use; it serves the row where the configured
        // CA doesn't match.
        QVERIFY2(criaCertificados(QStringLiteral("outra-"), false, &error), qPrintable(error));
        m_caixa = caminho(QStringLiteral("caixa"));
        m_porta = iniciaServidor(m_caixa, {}, &error);
        QVERIFY2(m_porta > 0, qPrintable(error));
        // Same certificate and account as the first server, but it turns down the second address,
        // so a sending gets past the login and fails later.
        m_portaRecusa = iniciaServidor(caminho(QStringLiteral("caixa-recusa")),
                                       {QStringLiteral("--reject"), kDestinosLista.at(1)}, &error);
        QVERIFY2(m_portaRecusa > 0, qPrintable(error));
        QVERIFY2(m_rig.abre(&error), qPrintable(error));
        m_ctx->keeper.intervaloReconexaoMs = 100;
        m_analise = std::make_unique<CriticalAnalysis>(m_ctx.get());
        // Points the analysis at the file in the temporary folder, which escreveConfig rewrites
        // and some tests delete.
        m_analise->arquivoEmail = caminho(MailSettings::kArquivo);

        // Stores 1 and 2 are the ones to be analysed. Store 4 has the integration kind but another
        // store type, and its PDV 9 is used by the "sem-vendas" case as a sale that must not
        // count.
        for (const char* sql :
             {"INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, DES_FANTASIA, NUM_CGC) VALUES (1, 'LOJA 1', "
              "'SÃO JOÃO CENTRO', '11222333000181')",
              "INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, DES_FANTASIA, NUM_CGC) VALUES (2, 'LOJA 2', 'BAIRRO', "
              "'11222333000262')",
              // Not analysed: no integration kind, and a store that is not a shop.
              "INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, DES_FANTASIA, NUM_CGC) VALUES (3, 'LOJA 3', 'SEM "
              "INTEGRACAO', '11222333000343')",
              "INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, DES_FANTASIA, NUM_CGC, TIPO_LOJA) VALUES (4, 'CD', "
              "'DEPOSITO', '11222333000424', 2)",
              "INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA, TIPO_INTEGRA_FRENTE) VALUES (1, 6)",
              "INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA, TIPO_INTEGRA_FRENTE) VALUES (2, 6)",
              "INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA) VALUES (3)",
              "INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA, TIPO_INTEGRA_FRENTE) VALUES (4, 6)",
              "INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV) VALUES (1, 1, 'PDV 1')",
              "INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV) VALUES (1, 2, 'PDV 2')",
              "INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV) VALUES (2, 1, 'PDV 1')",
              "INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV, TIPO_PDV) VALUES (4, 9, 'BALCAO', 1)"})
            QVERIFY(run(erp(), QString::fromUtf8(sql)));
    }

    void cleanupTestCase() {
        // Kills both servers and waits for them, so that they are gone before the temporary folder
        // they write to is removed.
        for (QProcess* p : std::as_const(m_servidores)) {
            p->kill();
            p->waitForFinished(5000);
        }
        // The analysis holds a raw pointer to the rig's context, so it goes before the rig closes.
        m_analise.reset();
        m_rig.fecha();
    }

    void init() {
        // Clearing the log table matters as much as the sales: a marker left by an earlier row
        // would keep the daily job from doing anything in the next one.
        for (const char* t : {"TAB_PRODUTO_PDV", "TAB_CUPOM_FINALIZADORA", "TAB_OCORRENCIA_ONLINE", "TAB_LOG_ONLINE"})
            QVERIFY(run(erp(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));
        limpaCaixa(m_caixa);
        // Written anew each time because tests replace or delete the file. The sending switch
        // below is restored for the same reason.
        escreveConfig(configValida(m_porta));
        m_analise->enviaEmailAtivo = true;
    }

    // Sending switched off: the procedures still run and the report is built, nothing leaves and nothing
    // about sending is recorded.
    void relatorioSemEnvio_data() {
        // Each row turns off one of the two switches and leaves the other on, showing that either
        // is enough to stop the sending.
        QTest::addColumn<bool>("pEnvioEmail");
        QTest::addColumn<bool>("enviaEmailAtivo");
        QTest::newRow("setting off") << true << false;
        QTest::newRow("not asked to send") << false << true;
    }
    void relatorioSemEnvio() {
        QFETCH(bool, pEnvioEmail);
        QFETCH(bool, enviaEmailAtivo);
        vendasDoDia();
        m_analise->enviaEmailAtivo = enviaEmailAtivo;
        // The result is still true: not sending is no failure of the analysis.
        QVERIFY(m_analise->analiseVendas(pEnvioEmail, m_dia));
        comparaRelatorio(m_analise->relatorio());
        QCOMPARE(ocorrencias(), QStringList());
        // A message would arrive through another process, so it gets a moment to show up before
        // its absence is checked.
        QTest::qWait(200);
        QCOMPARE(recebidas(m_caixa).size(), 0);
    }

    void analiseEnviada() {
        vendasDoDia();
        QVERIFY(m_analise->analiseVendas(true, m_dia));
        // The server writes the files from its own process, so the mailbox is polled for up to 10
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(recebidas(m_caixa).size(), 1, 10000);
        const Mensagem m = recebidas(m_caixa).first();
        QCOMPARE(m.usuario, kUsuario);
        QCOMPARE(m.de, kUsuario);
        // Compares the envelope, which decides the delivery; the To header is checked separately
        // below.
        QCOMPARE(m.para, kDestinosLista);
        QCOMPARE(m.cabecalhos.value(QStringLiteral("subject")), kAssuntoLoja1);
        QCOMPARE(m.cabecalhos.value(QStringLiteral("from")),
                 QStringLiteral("Análises Varno - Vestrimond Software <%1>").arg(kUsuario));
        QCOMPARE(m.cabecalhos.value(QStringLiteral("reply-to")), QStringLiteral("<%1>").arg(kUsuario));
        QCOMPARE(m.cabecalhos.value(QStringLiteral("to")),
                 QStringLiteral("<%1>, <%2>").arg(kDestinosLista.at(0), kDestinosLista.at(1)));
        QVERIFY(m.cabecalhos.value(QStringLiteral("message-id")).endsWith(QStringLiteral("@varno.test>")));
        QVERIFY(m.cabecalhos.value(QStringLiteral("content-type")).contains(QStringLiteral("charset=UTF-8")));
        const QDateTime data = QDateTime::fromString(m.cabecalhos.value(QStringLiteral("date")), Qt::RFC2822Date);
        QVERIFY2(qAbs(data.secsTo(QDateTime::currentDateTime())) < 120,
                 qPrintable(m.cabecalhos.value(QStringLiteral("date"))));
        // The body must hold the same report as relatorio(), with its lines separated by CR and
        // LF.
        comparaRelatorio(m.corpo.split(QStringLiteral("\r\n")));
        QCOMPARE(ocorrencias(), QStringList{QStringLiteral("0|0|0|Encaminhamento de análise|") + kAssuntoLoja1 +
                                            QStringLiteral("|Analise de críticas PDV enviada com sucesso!|1")});
    }

    // Every way a sending can fail ends in one type-2 occurrence that never shows the password.
    void falhasDeEnvio_data() {
        QTest::addColumn<QString>("config"); // %1 the good server's port, %2 the refusing one's
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("excecao"); // what DES_EXCECAO starts with
        // Expected in every row except the refused recipient, even where the settings are
        // incomplete and there is nothing to connect with.
        const QString conexao = QStringLiteral("Falha ao se conectar com o host SMTP");
        const QString prefixo = QStringLiteral("Erro no encaminhamento de análise de críticas PDV. Erro: ");
        const QString ca = QStringLiteral("ArquivoCA=") + caminho(QStringLiteral("ca.pem")) + QLatin1Char('\n');
        // Fills its own %1 and %2 here, before it is joined to the rest. The placeholders left in
        // the finished config are then the ports that falhasDeEnvio puts in.
        const QString conta = QStringLiteral("Usuario=%1\nRemetente=%1\nDestinatarios=%2\n").arg(kUsuario, kDestinos);
        // The wrong password contains the right one, so the check that the occurrence doesn't show
        // kSenha would also catch the rejected password being written out whole.
        QTest::newRow("wrong password") << QStringLiteral("[Email]\nServidor=127.0.0.1\nPorta=%1\nSenha=errada-") +
                                               kSenha + QLatin1Char('\n') + conta + ca
                                        << conexao << prefixo + QStringLiteral("Login denied");
        QTest::newRow("CA that did not sign the server")
            << QStringLiteral("[Email]\nServidor=127.0.0.1\nPorta=%1\nSenha=") + kSenha + QLatin1Char('\n') + conta +
                   QStringLiteral("ArquivoCA=") + caminho(QStringLiteral("outra-ca.pem")) + QLatin1Char('\n')
            << conexao << prefixo + QStringLiteral("SSL peer certificate");
        // Has no ArquivoCA line, so the run's own authority is unknown and the certificate must be
        // refused.
        QTest::newRow("system CAs only") << QStringLiteral("[Email]\nServidor=localhost\nPorta=%1\nSenha=") + kSenha +
                                                QLatin1Char('\n') + conta
                                         << conexao << prefixo + QStringLiteral("SSL peer certificate");
        QTest::newRow("closed port") << QStringLiteral("[Email]\nServidor=127.0.0.1\nPorta=1\nSenha=") + kSenha +
                                            QLatin1Char('\n') + conta + ca
                                     << conexao << prefixo + QStringLiteral("Couldn't connect to server");
        // Uses %2, the refusing server. The connection and login work there, so the text is that
        // of a failed sending and includes the subject.
        QTest::newRow("recipient refused")
            << QStringLiteral("[Email]\nServidor=127.0.0.1\nPorta=%2\nSenha=") + kSenha + QLatin1Char('\n') + conta + ca
            << QStringLiteral("Falha no envio da análise. Assunto de teste")
            << prefixo + QStringLiteral("Failed sending");
        // The message lists just the missing keys. Remetente is absent here too but isn't named,
        // so the sender is not a required setting.
        QTest::newRow("no password, no recipients")
            << QStringLiteral("[Email]\nServidor=127.0.0.1\nPorta=%1\nUsuario=x@y\nSenha=\n") << conexao
            << prefixo + QStringLiteral("Configuração de e-mail incompleta (Senha, Destinatarios)");
        // An unreadable port is reported like a missing setting, before any connection.
        QTest::newRow("port not a number")
            << QStringLiteral("[Email]\nServidor=127.0.0.1\nPorta=smtp\nSenha=") + kSenha + QLatin1Char('\n') + conta
            << conexao << prefixo + QStringLiteral("Configuração de e-mail incompleta (Porta)");
        // Porta is not in the expected list: leaving the port out is accepted, while a port that
        // isn't a number is not.
        QTest::newRow("no mail file") << QString() << conexao
                                      << prefixo + QStringLiteral("Configuração de e-mail incompleta (Servidor, "
                                                                  "Usuario, Senha, Destinatarios)");
    }
    void falhasDeEnvio() {
        QFETCH(QString, config);
        QFETCH(QString, texto);
        QFETCH(QString, excecao);
        // An empty config stands for no file at all, so the one init has just written is removed.
        if (config.isEmpty())
            QVERIFY(QFile::remove(caminho(MailSettings::kArquivo)));
        else
            escreveConfig(config.replace(QStringLiteral("%1"), QString::number(m_porta))
                              .replace(QStringLiteral("%2"), QString::number(m_portaRecusa)));
        m_analise->enviaEmail(QStringLiteral("Assunto de teste"), QStringLiteral("corpo"));

        // Read without any wait: enviaEmail must have recorded the outcome by the time it returns.
        const QStringList linhas = ocorrencias();
        QCOMPARE(linhas.size(), 1);
        const QStringList campos = linhas.first().split(QLatin1Char('|'));
        QCOMPARE(campos.mid(0, 3), (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
        QCOMPARE(campos.at(3), QStringLiteral("Encaminhamento de análise"));
        QCOMPARE(campos.at(4), texto);
        // Compares the beginning only, as more detail may follow the expected text.
        QVERIFY2(campos.at(5).startsWith(excecao), qPrintable(campos.at(5)));
        QCOMPARE(campos.at(6), QStringLiteral("2"));
        QVERIFY(!linhas.first().contains(kSenha));
        QCOMPARE(recebidas(m_caixa).size(), 0);
    }

    void enviaEmailDesligadoNaoFazNada() {
        m_analise->enviaEmailAtivo = false;
        // With the file gone, an attempt to send would record an incomplete configuration. An
        // empty occurrence list therefore shows that the switch is checked first.
        QVERIFY(QFile::remove(caminho(MailSettings::kArquivo)));
        m_analise->enviaEmail(QStringLiteral("Assunto"), QStringLiteral("corpo"));
        QCOMPARE(ocorrencias(), QStringList());
    }

    // The daily job: what it sends and records, by what the ERP holds and what happened earlier today.
    void envioAnaliseCriticas_data() {
        // Picks the preparation in envioAnaliseCriticas; the texts there have to match these
        // exactly, or the row would run as a plain sale.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("mensagens");
        QTest::addColumn<QStringList>("textos"); // DES_TEXTO of the occurrences, in order
        QTest::addColumn<bool>("marcador");
        QTest::newRow("sale 3 days ago") << "vendas" << 1 << QStringList{kAssuntoLoja1} << true;
        QTest::newRow("already ran today") << "marcador" << 0 << QStringList{} << true;
        // The failed sending still leaves the marker, so the second run doesn't try again and
        // there is one occurrence, not two.
        QTest::newRow("server unreachable")
            << "inalcancavel" << 0 << QStringList{QStringLiteral("Falha ao se conectar com o host SMTP")} << true;
        QTest::newRow("no sale in 30 days") << "sem-vendas" << 0 << QStringList{} << true;
        QTest::newRow("sending off") << "desligado" << 0 << QStringList{} << true;
        // No marker: both runs try, and both record the failure.
        QTest::newRow("ERP procedure fails") << "falha-erp" << 0 << QStringList{"null", "null"} << false;
    }
    void envioAnaliseCriticas() {
        QFETCH(QString, caso);
        QFETCH(int, mensagens);
        QFETCH(QStringList, textos);
        QFETCH(bool, marcador);

        // Every case starts from the same sales; the branches below then change one circumstance
        // each.
        vendasDoDia();
        if (caso == QLatin1String("marcador")) {
            // Plants the marker the job itself would leave, dated today, so that both runs below
            // find it.
            QVERIFY(m_ctx->log.registraLogOnline(0, 1, 3, 0, QStringLiteral("Varno"),
                                                 QStringLiteral("Analise de críticas efetuada."), m_hoje));
        } else if (caso == QLatin1String("inalcancavel")) {
            escreveConfig(configValida(1));
        } else if (caso == QLatin1String("sem-vendas")) {
            // Removes the items but leaves the payments, so payments alone must not count as a
            // sale.
            QVERIFY(run(erp(), QStringLiteral("DELETE FROM TAB_PRODUTO_PDV")));
            // Today does not count, nor a day 30 days back, nor a PDV that is not a till.
            QVERIFY(item(1, m_hoje, 1, 1, "1.00"));
            // Exactly 30 days back is already outside the window, which makes yesterday the latest
            // day that counts and 29 days back the earliest.
            QVERIFY(item(1, m_hoje.addDays(-30), 1, 2, "1.00"));
            // The day is inside the window, so only the kind of store and of PDV can rule this
            // sale out.
            QVERIFY(item(4, m_dia, 9, 3, "1.00"));
        } else if (caso == QLatin1String("desligado")) {
            m_analise->enviaEmailAtivo = false;
        } else if (caso == QLatin1String("falha-erp")) {
            QVERIFY(run(erp(), QStringLiteral("CREATE EXCEPTION EXC_TESTE_CRITICA 'falha de teste'")));
            // Makes each insert into this work table fail, which breaks the ERP procedure from
            // within while the connection stays usable. The exception has to exist before the
            // trigger that names it.
            QVERIFY(run(erp(), QStringLiteral("CREATE TRIGGER TMP_CONF_CAIXA_TESTE FOR TMP_STP_REL_CONF_CAIXA "
                                              "ACTIVE BEFORE INSERT AS BEGIN EXCEPTION EXC_TESTE_CRITICA; END")));
        }
        // Taken after the preparation, so a planted marker is part of it and the final comparison
        // shows that no second one was added.
        const QStringList antes = marcadores();

        m_analise->envioAnaliseCriticas();
        m_analise->envioAnaliseCriticas(); // a second run the same day does nothing more

        if (caso == QLatin1String("falha-erp")) {
            // The trigger goes first because Firebird won't drop an exception still in use. Both
            // go before the comparisons, as a failed one returns at once and would leave the
            // trigger in place for later rows.
            QVERIFY(run(erp(), QStringLiteral("DROP TRIGGER TMP_CONF_CAIXA_TESTE")));
            QVERIFY(run(erp(), QStringLiteral("DROP EXCEPTION EXC_TESTE_CRITICA")));
        }
        QTest::qWait(200);
        QCOMPARE(recebidas(m_caixa).size(), mensagens);
        // The analysis object is shared between rows, so a report kept from an earlier one would
        // show up here.
        if (caso == QLatin1String("sem-vendas"))
            QVERIFY(m_analise->relatorio().isEmpty());
        QStringList textosGravados;
        // Field 4 is DES_TEXTO. A NULL reads as "null", which is what the row with the failing
        // procedure expects twice, once per run.
        for (const QString& l : ocorrencias())
            textosGravados << l.section(QLatin1Char('|'), 4, 4);
        QCOMPARE(textosGravados, textos);
        if (caso == QLatin1String("falha-erp"))
            QVERIFY(ocorrencias().first().contains(
                QStringLiteral("|Validação de Movimentos|null|Erro ao na validação da crítica de movimentos. Erro: ")));
        const QStringList depois = marcadores();
        if (caso == QLatin1String("marcador"))
            QCOMPARE(depois, antes);
        else
            QCOMPARE(depois, marcador ? QStringList{marcadorDeHoje()} : QStringList{});
    }

    // Subjects and names outside ASCII travel as encoded words on lines a mail server accepts.
    void cabecalhoCodificado_data() {
        QTest::addColumn<QString>("texto");
        QTest::newRow("ascii") << "Teste de envio de analise - Varno";
        QTest::newRow("accents") << "Análises Varno - Vestrimond Software";
        // 180 characters, far more than one line may hold, and with a blank at the end that has to
        // survive the round trip.
        QTest::newRow("long") << QString(QStringLiteral("Acompanhamento de Vendas - Critica, SÃO JOÃO ")).repeated(4);
        // The first symbol takes two UTF-16 units and four UTF-8 bytes, and each of the 40 letters
        // two bytes. That makes 90 bytes, or 120 in base64, so the text has to be split without
        // cutting through a character.
        QTest::newRow("outside the BMP") << QStringLiteral("Loja \U0001F6D2 ") + QString(40, QChar(0x00E7));
    }
    void cabecalhoCodificado() {
        QFETCH(QString, texto);
        const QByteArray codificado = SmtpMailer::codificaCabecalho(texto);
        // Splitting at the line feed leaves the carriage return on each folded line, and the
        // leading blank of a continuation counts as well, so the 66 includes both.
        for (const QByteArray& linha : codificado.split('\n'))
            QVERIFY2(linha.size() <= 66, linha.constData());
        // Here the fold is removed entirely, while leMensagem turns it into a space;
        // decodificaPalavras has to give the same text for both.
        QCOMPARE(decodificaPalavras(QString::fromLatin1(codificado).replace(QStringLiteral("\r\n "), QString())),
                 texto);
        bool soAscii = true;
        for (const QChar c : texto)
            soAscii = soAscii && c.unicode() < 0x80;
        // Checks both directions: plain ASCII must pass through untouched, and anything else must
        // not. Both halves of a surrogate pair are above 0x80, so the row outside the BMP counts
        // as non-ASCII.
        QCOMPARE(codificado == texto.toLatin1(), soAscii);
    }
};

// Runs on a core application without a GUI, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCriticalAnalysis)
#include "TestCriticalAnalysis.moc"
