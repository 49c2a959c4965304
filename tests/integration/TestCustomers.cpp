// Customer lookup, automatic registration of unknown cheque issuers and the ownership-transfer log, against
// a real point of sale (MariaDB) and ERP (Firebird). The cheque line always comes from the reader.

#include "SyncRig.h"

#include "context/Lojas.h"
#include "finance/Customers.h"
#include "finance/PaymentMethods.h"

#include <QDir>
#include <QLocale>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <memory>
#include <thread>

namespace {

constexpr int kLoja = 2; // the coupon's store; store 1 is the first active one
constexpr int kPdv = 4;
constexpr int kCupom = 5150;
// Separators aside, the line reads 341001230180000567123456789012. Its first three digits are the
// bank the tests expect (341), digits 12 to 17 are the expected document number (000056), and the
// whole digit string is the expected COD_BARRA.
const QString kCmc7 = QStringLiteral("<34100123<0180000567>123456789012");
// abreCheque puts this into the context's Processo, and the tests expect it back as the start of
// the recorded text. It has to end in the blank, because the expected messages are built by
// appending to it directly.
const QString kProcesso = QStringLiteral("1 - INCLUINDO FINANCEIRO: ");

// One cheque payment as the till stores it in the financeiro table. The fields that may be missing
// are QVariant, so that a default-constructed one binds as SQL NULL. The defaults describe a
// cheque read by CMC-7, issued by a CPF the ERP does not know, without a typed bank or a due date
// of its own.
struct Cheque {
    QVariant codCliente = QStringLiteral("11144477735");
    QVariant numCgcCnpj = QStringLiteral("11144477735");
    QVariant codBarra = kCmc7;
    QVariant codBanco = QVariant();
    QVariant vencimento = QVariant();
    QString valor = QStringLiteral("150.00");
};

} // namespace

// Lets a Cheque travel through the QVariant storage behind addColumn and QFETCH in the cheques
// test. The macro specialises a Qt template, so it must stay at global scope, after the complete
// type and outside the unnamed namespace.
Q_DECLARE_METATYPE(Cheque)

class TestCustomers : public QObject {
    Q_OBJECT

private:
    // Declared first because the references below bind to its members. They refer to the rig's
    // smart pointers themselves, not to the objects behind them, so they follow whatever object
    // the rig holds at the moment.
    SyncRig m_rig;
    RecordingSyncView& m_view = m_rig.view;
    std::unique_ptr<SyncContext>& m_ctx = m_rig.ctx;
    std::unique_ptr<TDMTabGST>& m_gst = m_rig.gst;
    QString& m_posDb = m_rig.posDb;

    // Built in init() on the raw pointer of the current context and therefore released in
    // cleanup() before the rig is closed.
    std::unique_ptr<Customers> m_customers;
    // The payment method's record. Customers gets only its address through CliEntidade, so this
    // object has to outlive the calls made on m_customers.
    ClientDataset m_entidade;

    // Fetches the connection by the name initTestCase() registered it under. The two literals must
    // stay the same.
    QSqlDatabase pos() const { return QSqlDatabase::database(QStringLiteral("pos_fixture")); }
    DbConnection& erp() { return m_rig.erp(); }

    // Values are bound by position to the question marks. QVERIFY2 leaves only this helper when it
    // fails: the test is marked as failed, but the caller continues with its next statement.
    void posExec(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(pos());
        QVERIFY2(q.prepare(sql), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
        for (const QVariant& v : values)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
    }

    // Runs on the ERP connection of the rig, the one the unit-of-work tests use as SQLConnGST's
    // counterpart for preparing rows. As with posExec, a failure marks the test but does not stop
    // the caller.
    void erpExec(const QString& sql) {
        QSqlQuery q = erp().newQuery();
        QVERIFY2(q.exec(sql), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
    }

    // Returns the first column of the first row. An error and an empty result both give an invalid
    // QVariant, which toInt() turns into 0, so the warning in the test output is what tells them
    // from a real zero.
    QVariant um(const QString& sql) {
        QSqlQuery q = erp().newQuery();
        if (!q.exec(sql) || !q.next()) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return {};
        }
        return q.value(0);
    }

    using Ocorrencia = SyncRig::Ocorrencia;
    QList<Ocorrencia> ocorrencias() { return m_rig.ocorrencias(); }

    // Maps each store to its next customer code. A store without a counter row is absent from the
    // map, so comparing whole maps also proves that no row was added or lost.
    QMap<int, int> contadores() {
        QMap<int, int> m;
        QSqlQuery q = erp().newQuery();
        q.exec(
            QStringLiteral("SELECT COD_LOJA, PROXIMO_VALOR FROM TAB_PROXIMO_CODIGO WHERE CAMPO = 'CLI_CPREF_LNEGRA'"));
        while (q.next())
            m.insert(q.value(0).toInt(), q.value(1).toInt());
        return m;
    }

    // The columns of the receivables posted, numbers as the ERP's own decimal text.
    QList<QVariantMap> fluxos() {
        // This list drives both the SELECT and the keys of the result map, by position. A column
        // added here is therefore read and stored without any other change.
        static const char* nomes[] = {
            "COD_LOJA",        "TIPO_CONTA",          "TIPO_PARCEIRO",    "COD_PARCEIRO",     "DES_PARCEIRO",
            "NUM_CGC_CPF",     "NUM_CGC_CPF_TITULAR", "DES_TITULAR",      "COD_ENTIDADE",     "DTA_EMISSAO",
            "DTA_ENTRADA",     "NUM_PEDIDO",          "NUM_DOCTO",        "COD_BANCO",        "COD_BARRA",
            "FLG_ACEITE",      "TIPO_ACEITE",         "NUM_PDV",          "NUM_CUPOM_FISCAL", "NUM_CONDICAO",
            "COD_CONDICAO",    "COD_CATEGORIA",       "COD_SUBCATEGORIA", "COD_BANCO_PGTO",   "DES_CC",
            "DTA_VENCIMENTO",  "VAL_PARCELA",         "VAL_TOTAL_NF",     "NUM_PARCELA",      "QTD_PARCELA",
            "FLG_LEITURA_VDA", "VAL_TESOURARIA",      "COD_TIPO",         "HRA_MOV",          "COD_SUPERVISOR",
            "NUM_SEQ_FIN",     "COD_OPERADOR",        "COD_CONVENIO",     "COD_CHAVE_CTB"};
        QStringList colunas;
        for (const char* n : nomes) {
            const QString c = QLatin1String(n);
            // Amounts are cast to text so that they can be compared exactly, as in "150.00",
            // without going through a floating-point value. The prefix test picks VAL_PARCELA,
            // VAL_TOTAL_NF and VAL_TESOURARIA.
            colunas << (c.startsWith(QLatin1String("VAL_")) ? QStringLiteral("CAST(%1 AS VARCHAR(20))").arg(c) : c);
        }
        QList<QVariantMap> list;
        QSqlQuery q = erp().newQuery();
        // Rows come in the order of NUM_REGISTRO. When the query fails, the warning is printed and
        // the list returned is empty.
        if (!q.exec(
                QStringLiteral("SELECT %1 FROM TAB_FLUXO ORDER BY NUM_REGISTRO").arg(colunas.join(QLatin1Char(',')))))
            qWarning("%s", qPrintable(q.lastError().text()));
        while (q.next()) {
            QVariantMap m;
            for (int i = 0; i < int(std::size(nomes)); ++i)
                m.insert(QLatin1String(nomes[i]), q.value(i));
            list << m;
        }
        return list;
    }

    // Returns an empty map when the code does not exist, which is how the tests check that no
    // customer was written. Reading a key of that empty map gives an invalid value, so a text
    // comparison against a real name fails cleanly.
    QVariantMap cliente(int codigo) {
        QVariantMap m;
        QSqlQuery q = erp().newQuery();
        q.exec(QStringLiteral("SELECT DES_CLIENTE, NUM_CGC, FLG_EST_CIVIL, CAST(VAL_LIMITE_CREDITO AS VARCHAR(20)), "
                              "FLG_PROFISSAO, FLG_RESIDENCIA, FLG_SEXO, FLG_EMPRESA, COD_CIDADE, DES_SIGLA, "
                              "COD_STATUS_PDV FROM TAB_CLIENTE WHERE COD_CLIENTE = %1")
                   .arg(codigo));
        if (!q.next())
            return m;
        // The names must follow the order of the SELECT above, since values are taken by position.
        // VAL_LIMITE_CREDITO is a cast expression there and would not come back under its own
        // column name.
        const char* nomes[] = {"DES_CLIENTE",   "NUM_CGC",        "FLG_EST_CIVIL", "VAL_LIMITE_CREDITO",
                               "FLG_PROFISSAO", "FLG_RESIDENCIA", "FLG_SEXO",      "FLG_EMPRESA",
                               "COD_CIDADE",    "DES_SIGLA",      "COD_STATUS_PDV"};
        for (int i = 0; i < int(std::size(nomes)); ++i)
            m.insert(QLatin1String(nomes[i]), q.value(i));
        return m;
    }

    // Gives the number of link rows rather than a yes or no, so an expected 1 also rules out a
    // second link for the same customer and store.
    int lojasDoCliente(int codigo, int loja) {
        return um(QStringLiteral("SELECT COUNT(*) FROM TAB_LOJA_CLIENTE WHERE COD_CLIENTE = %1 AND COD_LOJA = %2")
                      .arg(codigo)
                      .arg(loja))
            .toInt();
    }

    // Puts the cheque line at the point of sale, opens the reader on its coupon and the payment method.
    void abreCheque(const Cheque& c, int seqFin = 1) {
        // The coupon header, its single item and its payment share date, store, till and coupon
        // number. All three rows are needed before the reader is opened below, and init() has
        // emptied the tables, so this is the only coupon it can come upon.
        posExec(QStringLiteral("INSERT INTO cupom (DATA, NUMERO_LOJA, PDV, CUPOM, CUPOM_CANCELADO, TIPO_OPERACAO, LV) "
                               "VALUES ('2024-03-13 10:30:15', ?, ?, ?, 0, 'VENDA', 0)"),
                {kLoja, kPdv, kCupom});
        // One item worth the full cheque amount, so that sale and payment of the coupon agree.
        posExec(QStringLiteral("INSERT INTO venda (DATA, NUMERO_LOJA, PDV, CUPOM, NUM_SEQ_ITEM, COD_EAN, "
                               "QTD_TOTAL_PRODUTO, VAL_TOTAL_PRODUTO, VAL_VENDA_PDV, COD_TRIBUTACAO) "
                               "VALUES ('2024-03-13 10:30:15', ?, ?, ?, 1, '7891000100103', 1, ?, ?, 1)"),
                {kLoja, kPdv, kCupom, c.valor, c.valor});
        // The fixed values turn up again in the receivable: payment code 3 as COD_TIPO, operator 7
        // and supervisor 8. The cheque amount is bound twice, as net value and as received value,
        // and a QVariant without a value reaches the table as NULL.
        posExec(QStringLiteral("INSERT INTO financeiro (DATA, NUMERO_LOJA, PDV, CUPOM, NUM_SEQ_FIN, COD_FINALIZADORA, "
                               "COD_OPERADOR, COD_SUPERVISOR, COD_CLIENTE, NUM_CGC_CNPJ, COD_BANCO, COD_BARRA, "
                               "DTA_VENCIMENTO_CHEQUE, NUM_PARCELA, QTD_PARCELA, VALOR_LIQUIDO, VAL_RECEBIDO) "
                               "VALUES ('2024-03-13 10:30:15', ?, ?, ?, ?, 3, 7, 8, ?, ?, ?, ?, ?, 1, 1, ?, ?)"),
                {kLoja, kPdv, kCupom, seqFin, c.codCliente, c.numCgcCnpj, c.codBanco, c.codBarra, c.vencimento, c.valor,
                 c.valor});
        // Opens the reader on the coupon just inserted. The number is checked, and so is the
        // payment set, because an empty one would let the tests run without any cheque line to
        // post.
        QString erro;
        QVERIFY2(m_ctx->reader.abreCliCupom(*m_ctx, &erro), qPrintable(erro));
        QCOMPARE(m_ctx->reader.nroCupom(), qint64(kCupom));
        QVERIFY(!m_ctx->reader.CliSelFinc.isEmpty());
        // Key '03' at store 2 is the cheque method that init() seeds as entity 20, matching the
        // payment code 3 inserted above. Its 30 days, category, bank and current account are what
        // the tests expect on the receivable.
        QVERIFY2(m_entidade.open(
                     erp(), PaymentMethods::QryEntidade(),
                     {{QStringLiteral(":DES_TECLA"), QStringLiteral("03")}, {QStringLiteral(":COD_LOJA"), kLoja}}),
                 qPrintable(m_entidade.lastError()));
        QVERIFY(!m_entidade.isEmpty());
        // Has to be set before CadastroAutomatico() is called, because the receivable takes its
        // payment method data from this record.
        m_customers->CliEntidade = &m_entidade;
        // As the analytic posting leaves them for a customer it did not find.
        m_ctx->Processo = kProcesso;
        // The zeros and the empty name must not reach the receivable:
        // registersIssuerAndPostsCheque expects the issuer's own document and the registered name
        // in the holder columns.
        m_ctx->fin.vFIN_NUMCGC = QStringLiteral("00000000000");
        m_ctx->fin.vFIN_NOME = QString();
    }

private slots:
    void initTestCase() {
        // Amounts and dates in the messages follow the default locale. Without this line the
        // expected "12.345,60" and "150,00" would depend on the machine running the tests.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        // Creates the point of sale whose database name is used on the next line, so it has to
        // come first. It is done once for the suite, while the ERP is set up anew for each test.
        QVERIFY2(m_rig.novaFrente(&error), qPrintable(error));
        // A connection of the tests' own to the point of sale, registered under the name pos()
        // asks for.
        QSqlDatabase db = TestSupport::openMariaDb(QStringLiteral("pos_fixture"), m_posDb, &error);
        QVERIFY2(db.isOpen(), qPrintable(error));
        // Some tills keep the customer reference as text; it need not be a number then.
        posExec(QStringLiteral("ALTER TABLE financeiro MODIFY COD_CLIENTE VARCHAR(20) NULL"));
    }

    // Runs before every test and every data row. The point of sale is shared by the whole suite,
    // so its three tables are emptied here. The ERP starts fresh through novoErp, which is why
    // each test can count on code 800 as the next one of store 2.
    void init() {
        posExec(QStringLiteral("DELETE FROM venda"));
        posExec(QStringLiteral("DELETE FROM cupom"));
        posExec(QStringLiteral("DELETE FROM financeiro"));
        QString error;
        // Must come before the lines that follow, since they work on the context and the settings
        // object the rig provides.
        QVERIFY2(m_rig.novoErp(&error), qPrintable(error));
        // A short wait between reconnection attempts keeps transferLogRecordsFailure quick, where
        // the ERP connection is closed on purpose and has to be opened again.
        m_ctx->keeper.intervaloReconexaoMs = 100;
        m_customers = std::make_unique<Customers>(m_ctx.get());
        // With 1, CadastroAutomatico() registers unknown issuers; registrationSwitchedOff sets 0
        // and gets the receivable alone. The two values below reappear on the new customer: 450.5
        // as the credit limit "450.50" and 9 as COD_STATUS_PDV.
        m_gst->StatusCli = 1;
        m_gst->CrPadrao = 450.5;
        m_gst->CodStPdv = 9;

        // Stores 1 and 2 (their customer-code counters come with them), the cheque method of store 2 with
        // 30 days, bank 341, and the customers the lookups look for.
        for (const char* sql :
             {"INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, COD_CIDADE, DES_SIGLA, FLG_DESATIVADA) "
              "VALUES (1, 'LOJA 1', '11222333000181', 3550308, 'SP', 'N')",
              "INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, COD_CIDADE, DES_SIGLA, FLG_DESATIVADA) "
              "VALUES (2, 'LOJA 2', '11222333000262', 3304557, 'RJ', 'N')",
              "UPDATE TAB_PROXIMO_CODIGO SET PROXIMO_VALOR = 500 WHERE CAMPO = 'CLI_CPREF_LNEGRA' AND COD_LOJA = 1",
              "UPDATE TAB_PROXIMO_CODIGO SET PROXIMO_VALOR = 800 WHERE CAMPO = 'CLI_CPREF_LNEGRA' AND COD_LOJA = 2",
              "INSERT INTO TAB_BANCO (COD_BANCO, DES_BANCO) VALUES (341, 'ITAU')",
              "INSERT INTO TAB_BANCO (COD_BANCO, DES_BANCO) VALUES (237, 'BRADESCO')",
              "INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, COD_SUBCATEGORIA) "
              "VALUES (20, 'CHEQUE', 2, 5, 6)",
              "INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, COD_CONDICAO, NUM_CONDICAO, "
              "NUM_DIA_BASE, COD_BANCO, DES_CC) VALUES (20, 2, '03', 2, 30, 0, 1, 'CC CHEQUES')",
              "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, COD_CONVENIO) "
              "VALUES (1, 'CONSUMIDOR', '00000000191', 0)",
              "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, COD_CONVENIO) "
              "VALUES (12345, 'JOAO DA SILVA', '52998224725', 12)",
              "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) "
              "VALUES (67890, 'MERCADO BOM', '11444777000161')",
              "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (500, 'NOVE', '00123456789')",
              "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) "
              "VALUES (4242, 'DOCUMENTO LONGO', '000098765432100')",
              "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) "
              "VALUES (68000, 'EMPRESA ALFA', '12ABC34501DE35')",
              "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) "
              "VALUES (777, 'CADASTRO AUTOMATICO', '39053344705')",
              // Automatic registrations of documents that real customers have too.
              "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) "
              "VALUES (778, 'CADASTRO AUTOMATICO', '11444777000161')",
              "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) "
              "VALUES (779, 'CADASTRO AUTOMATICO', '98765432100')"})
            erpExec(QLatin1String(sql));
        // Loads the stores, so it can only run after they were inserted. The new customer's city
        // and state come from the first active one: 3550308 and SP of store 1, even though the
        // coupon belongs to store 2.
        QString erro;
        QVERIFY2(Lojas::abreCliLoja(*m_ctx, &erro), qPrintable(erro));
        // The partner of cash sales. The lookup of an empty reference ends at this code, which is
        // CONSUMIDOR in the seeded rows.
        m_ctx->CliCliAvista.codParceiro = 1;
        // Drops whatever the setup traced, so that a test counting debug lines sees only its own.
        m_view.debugLines.clear();
    }

    // Goes from the users to what they use: the dataset is closed and Customers released while the
    // context and the ERP connection still exist, and only then is the rig shut down.
    void cleanup() {
        m_entidade.close();
        m_customers.reset();
        m_rig.fecha();
    }

    // ------------------------------------------------------------------------------------ lookup

    void busca_data() {
        // An expected code of 0 means that no customer may be found. The name is then not
        // compared, so those rows leave it empty.
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("nome");

        // Five digits are tried as an internal code, unlike the longer references below, which are
        // matched against the document column.
        QTest::newRow("customer code") << "12345" << 12345 << "JOAO DA SILVA";
        QTest::newRow("CPF at 11 digits") << "52998224725" << 12345 << "JOAO DA SILVA";
        QTest::newRow("CNPJ at 14 digits") << "11444777000161" << 67890 << "MERCADO BOM";
        // 13 characters: neither the 14- nor the 11-character form is a document, its digits end one.
        QTest::newRow("CNPJ typed without its leading zero") << "1444777000161" << 67890 << "MERCADO BOM";
        // The nine digits become 00123456789, the document of customer 500.
        QTest::newRow("9 digits padded to 11") << "123456789" << 500 << "NOVE";
        // Also ahead of the automatic customer 779 whose document is exactly the reference.
        QTest::newRow("suffix of a longer document") << "98765432100" << 4242 << "DOCUMENTO LONGO";
        // Zero and empty are different cases: "0" finds nobody, whereas an empty reference stands
        // for the cash customer.
        QTest::newRow("reference 0") << "0" << 0 << "";
        QTest::newRow("empty reference is the cash customer") << "" << 1 << "CONSUMIDOR";
        // An issuer registered automatically by an earlier cheque is found again, so that it is not
        // registered once more; a real customer with the same document always comes first.
        QTest::newRow("automatic registration by document") << "39053344705" << 777 << "CADASTRO AUTOMATICO";
        QTest::newRow("automatic registration by code") << "777" << 777 << "CADASTRO AUTOMATICO";
        // Without any digit the reference counts as the number 0, and the suffix search then
        // accepts a document ending in 0. Of the seeded customers that holds for 4242 and 779,
        // both ending in 100, and the real customer 4242 wins over the automatic 779.
        QTest::newRow("ten letters end in 0") << "ABCDEFGHIJ" << 4242 << "DOCUMENTO LONGO";
        QTest::newRow("unknown CPF") << "11144477735" << 0 << "";
        // Ten digits that exceed the 32-bit maximum of 2147483647. The result must be "not found"
        // without an entry in the log, not a conversion error.
        QTest::newRow("code search too large for a code") << "9999999999" << 0 << "";
        // An alphanumeric CNPJ is matched whole, letters included, however the till wrote it; its digits alone
        // (or none, read as a number) would end another customer's document.
        QTest::newRow("alphanumeric CNPJ") << "12ABC34501DE35" << 68000 << "EMPRESA ALFA";
        // Once dots, slash and hyphen are removed this is 12ABC34501DE35, the document of customer
        // 68000. The next row reaches the same text by upper-casing.
        QTest::newRow("alphanumeric CNPJ with separators") << "12.ABC.345/01DE-35" << 68000 << "EMPRESA ALFA";
        QTest::newRow("alphanumeric CNPJ in lower case") << "12abc34501de35" << 68000 << "EMPRESA ALFA";
        // Stripped of its separators it is ABCDEFGH000195, which no seeded customer has. Nothing
        // may be found through its digits 000195 alone either.
        QTest::newRow("unknown alphanumeric CNPJ") << "AB.CDE.FGH/0001-95" << 0 << "";
    }

    // Checks the result in both places a caller can read it: the returned code and the record left
    // open in CliCodCliTavarix. The two have to agree, and for code 0 the record set must be
    // empty.
    void busca() {
        QFETCH(QString, referencia);
        QFETCH(int, codigo);
        QFETCH(QString, nome);
        QCOMPARE(m_customers->BuscaCodCliTavarixNOVO(referencia), codigo);
        if (codigo != 0) {
            QCOMPARE(m_customers->CliCodCliTavarix.asString(QStringLiteral("DES_CLIENTE")), nome);
            QCOMPARE(m_customers->CliCodCliTavarix.asInteger(QStringLiteral("COD_CLIENTE")), codigo);
        } else {
            QVERIFY(m_customers->CliCodCliTavarix.isEmpty());
        }
        // Finding nobody is an ordinary outcome and leaves no log entry. Only a reference that
        // cannot be used at all does, as the next test shows.
        QVERIFY(ocorrencias().isEmpty());
    }

    // A short reference that is no number cannot serve as an internal code: recorded, no customer.
    void buscaReportsUnusableReference() {
        // The length makes the difference to the ten-letter row of busca_data: three characters
        // are short enough to be taken as an internal code, and converting "ABC" to a number
        // fails.
        QCOMPARE(m_customers->BuscaCodCliTavarixNOVO(QStringLiteral("ABC")), 0);
        const QList<Ocorrencia> oc = ocorrencias();
        QCOMPARE(oc.size(), 1);
        // Across these tests, type 2 marks errors, type 1 the warning about a missing counter and
        // type 4 the notes on ownership transfers.
        QCOMPARE(oc[0].tipo, 2);
        QCOMPARE(oc[0].titulo, QStringLiteral("BuscaCodCliTavarixNOVO"));
        QCOMPARE(oc[0].texto, QStringLiteral("Erro na function BuscaCodCliTavarixNOVO"));
        QCOMPARE(oc[0].excecao, QStringLiteral("Erro: 'ABC' não é um valor inteiro válido"));
    }

    // A lookup after a found one does not keep the earlier customer.
    void buscaForgetsEarlierCustomer() {
        QCOMPARE(m_customers->BuscaCodCliTavarixNOVO(QStringLiteral("12345")), 12345);
        // An empty dataset matters as much as the 0, because a caller reading CliCodCliTavarix
        // would otherwise still see customer 12345.
        QCOMPARE(m_customers->BuscaCodCliTavarixNOVO(QStringLiteral("11144477735")), 0);
        QVERIFY(m_customers->CliCodCliTavarix.isEmpty());
    }

    // documento() brings a reference to a fixed width: shorter ones get zeros on the left, longer
    // ones keep their last characters, and surrounding blanks are dropped before the padding.
    void documentos_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("largura");
        QTest::addColumn<QString>("doc");
        QTest::newRow("pad") << "123456789" << 11 << "00123456789";
        // Fifteen digits at width 14 lose the leading 1, not the final 5.
        QTest::newRow("cut to the last") << "123456789012345" << 14 << "23456789012345";
        QTest::newRow("blanks") << " 12345 " << 11 << "00000012345";
        // A CPF brought to CNPJ width gets three zeros in front: 11 digits plus 3 make 14.
        QTest::newRow("other width") << "52998224725" << 14 << "00052998224725";
    }

    void documentos() {
        QFETCH(QString, id);
        QFETCH(int, largura);
        QFETCH(QString, doc);
        QCOMPARE(Customers::documento(id, largura), doc);
    }

    // The document an automatic registration is written with, so that the next lookup finds it.
    void cnpjCpf_data() {
        QTest::addColumn<QString>("codCliente");
        QTest::addColumn<QString>("numCgcCnpj");
        QTest::addColumn<QString>("documento");
        QTest::newRow("CPF") << "52998224725"
                             << "52998224725"
                             << "52998224725";
        // Twelve digits are too many for a CPF, so the number is padded to the 14 of a CNPJ with
        // two zeros.
        QTest::newRow("CNPJ without its leading zeros") << "444777000161"
                                                        << "444777000161"
                                                        << "00444777000161";
        // Separators go and letters become upper case. This is the same form the lookup reduces an
        // alphanumeric reference to, so both sides meet on identical text.
        QTest::newRow("alphanumeric CNPJ as typed") << "12.abc.345/01de-35"
                                                    << "12.abc.345/01de-35"
                                                    << "12ABC34501DE35";
    }

    void cnpjCpf() {
        QFETCH(QString, codCliente);
        QFETCH(QString, numCgcCnpj);
        QFETCH(QString, documento);
        QCOMPARE(Customers::CNPJCPF(codCliente, numCgcCnpj), documento);
    }

    // Three cases with no log entry in any of them: customer 12345 was seeded with agreement 12,
    // 67890 was inserted without the column, and 31337 does not exist. The last two both give 0.
    void retornaCodConv() {
        QCOMPARE(m_customers->RetornaCodConv(12345), 12);
        QCOMPARE(m_customers->RetornaCodConv(67890), 0);
        QCOMPARE(m_customers->RetornaCodConv(31337), 0);
        QVERIFY(ocorrencias().isEmpty());
    }

    // ------------------------------------------------------------------------- registration

    // The store's counter gives the code; the customer, its store link and the cheque's receivable are
    // written and every store's counter moves on.
    void registersIssuerAndPostsCheque() {
        // The debug trace is switched on only around the registration, because the dump of the
        // insert's values checked at the end is written in that mode.
        m_ctx->trace.setModoDepuracao(true, false, false);
        abreCheque(Cheque());
        m_customers->CadastroAutomatico();
        m_ctx->trace.setModoDepuracao(false, false, false);

        QVERIFY(ocorrencias().isEmpty());
        // Store 2 stood at 800, which becomes the new customer's code. The counter of store 1
        // moves from 500 to 501 as well, although the coupon is not its own.
        QCOMPARE(contadores(), (QMap<int, int>{{1, 501}, {2, 801}}));
        const QVariantMap c = cliente(800);
        QCOMPARE(c.value("DES_CLIENTE").toString(), QStringLiteral("CADASTRO AUTOMATICO"));
        QCOMPARE(c.value("NUM_CGC").toString(), QStringLiteral("11144477735"));
        QCOMPARE(c.value("FLG_EST_CIVIL").toInt(), 4);
        QCOMPARE(c.value("VAL_LIMITE_CREDITO").toString(), QStringLiteral("450.50"));
        QCOMPARE(c.value("FLG_PROFISSAO").toInt(), 6);
        QCOMPARE(c.value("FLG_RESIDENCIA").toInt(), 5);
        QCOMPARE(c.value("FLG_SEXO").toInt(), 0);
        QCOMPARE(c.value("FLG_EMPRESA").toString(), QStringLiteral("N"));
        QCOMPARE(c.value("COD_CIDADE").toInt(), 3550308); // the first active store's city
        QCOMPARE(c.value("DES_SIGLA").toString(), QStringLiteral("SP"));
        QCOMPARE(c.value("COD_STATUS_PDV").toInt(), 9);
        // The link belongs to the coupon's store, while the city above came from the first active
        // store.
        QCOMPARE(lojasDoCliente(800, kLoja), 1);

        const QList<QVariantMap> f = fluxos();
        QCOMPARE(f.size(), 1);
        const QVariantMap& r = f[0];
        QCOMPARE(r.value("COD_LOJA").toInt(), kLoja);
        QCOMPARE(r.value("TIPO_CONTA").toInt(), 1);
        QCOMPARE(r.value("TIPO_PARCEIRO").toInt(), 0);
        QCOMPARE(r.value("COD_PARCEIRO").toInt(), 800);
        QCOMPARE(r.value("DES_PARCEIRO").toString(), QStringLiteral("CADASTRO AUTOMATICO"));
        QCOMPARE(r.value("NUM_CGC_CPF").toString(), QStringLiteral("11144477735"));
        // The holder as a later lookup finds the customer: the line posted again gives the same row.
        QCOMPARE(r.value("NUM_CGC_CPF_TITULAR").toString(), QStringLiteral("11144477735"));
        QCOMPARE(r.value("DES_TITULAR").toString(), QStringLiteral("CADASTRO AUTOMATICO"));
        QCOMPARE(r.value("COD_ENTIDADE").toInt(), 20);
        QCOMPARE(r.value("DTA_EMISSAO").toDate(), QDate(2024, 3, 13));
        QCOMPARE(r.value("DTA_ENTRADA").toDate(), QDate(2024, 3, 13));
        QCOMPARE(r.value("NUM_PEDIDO").toInt(), kCupom);
        // Digits 12 to 17 of the CMC-7 line once its separators are gone: 34100123018, then
        // 000056, then the rest.
        QCOMPARE(r.value("NUM_DOCTO").toString(), QStringLiteral("000056"));
        QCOMPARE(r.value("COD_BANCO").toInt(), 341);
        // The CMC-7 line stored without its < and > separators.
        QCOMPARE(r.value("COD_BARRA").toString(), QStringLiteral("341001230180000567123456789012"));
        QCOMPARE(r.value("FLG_ACEITE").toString(), QStringLiteral("S"));
        QCOMPARE(r.value("TIPO_ACEITE").toInt(), 4);
        QCOMPARE(r.value("NUM_PDV").toInt(), kPdv);
        QCOMPARE(r.value("NUM_CUPOM_FISCAL").toInt(), kCupom);
        // The 30 days come from the payment method's NUM_CONDICAO, and the due date further down
        // is worked out from them.
        QCOMPARE(r.value("NUM_CONDICAO").toInt(), 30);
        QCOMPARE(r.value("COD_CONDICAO").toInt(), 2);
        QCOMPARE(r.value("COD_CATEGORIA").toInt(), 5);
        QCOMPARE(r.value("COD_SUBCATEGORIA").toInt(), 6);
        QCOMPARE(r.value("COD_BANCO_PGTO").toInt(), 1);
        QCOMPARE(r.value("DES_CC").toString(), QStringLiteral("CC CHEQUES"));
        // 13 March plus 30 days: 18 days reach 31 March and the other 12 lead to 12 April.
        QCOMPARE(r.value("DTA_VENCIMENTO").toDate(), QDate(2024, 4, 12)); // 30 days
        QCOMPARE(r.value("VAL_PARCELA").toString(), QStringLiteral("150.00"));
        QCOMPARE(r.value("VAL_TOTAL_NF").toString(), QStringLiteral("150.00"));
        QCOMPARE(r.value("VAL_TESOURARIA").toString(), QStringLiteral("150.00"));
        QCOMPARE(r.value("NUM_PARCELA").toInt(), 1);
        QCOMPARE(r.value("QTD_PARCELA").toInt(), 1);
        QCOMPARE(r.value("FLG_LEITURA_VDA").toString(), QStringLiteral("S"));
        QCOMPARE(r.value("COD_TIPO").toInt(), 3);
        // The time of day comes from the coupon's own timestamp, not from the moment of posting.
        QCOMPARE(r.value("HRA_MOV").toTime(), QTime(10, 30, 15));
        QCOMPARE(r.value("COD_SUPERVISOR").toInt(), 8);
        QCOMPARE(r.value("NUM_SEQ_FIN").toInt(), 1);
        QCOMPARE(r.value("COD_OPERADOR").toInt(), 7);
        // NULL and 0 both mean that the new customer has no agreement, so the test accepts either.
        QVERIFY(r.value("COD_CONVENIO").isNull() || r.value("COD_CONVENIO").toInt() == 0);

        // The values went to the debug trace before the insert.
        const QStringList dump = m_view.debugLines.filter(QStringLiteral("Cadastro Automatico Valores :"));
        // Exactly one dump, so one receivable was attempted. The checks below pin the layout of
        // the parameter list, its order and the day-first form of dates.
        QCOMPARE(dump.size(), 1);
        QVERIFY(dump[0].contains(
            QStringLiteral("\r\n Param : COD_LOJA - Valor : 2\r\n Param : COD_PARCEIRO - Valor : 800")));
        QVERIFY(dump[0].contains(QStringLiteral(" Param : DTA_VENCIMENTO - Valor : 12/04/2024")));
    }

    // Each row is one cheque and what the ERP must hold for it. Columns that can end up NULL are
    // QVariant, so that cheques() can tell a missing value from a zero or an empty text. The
    // variable c is changed from row to row: where it is not reset to Cheque(), the changes of the
    // row before still apply.
    void cheques_data() {
        QTest::addColumn<Cheque>("cheque");
        QTest::addColumn<QVariant>("banco");
        QTest::addColumn<QVariant>("barra");
        QTest::addColumn<QString>("docto");
        QTest::addColumn<QString>("aceite");
        QTest::addColumn<QVariant>("tipoAceite");
        QTest::addColumn<QVariant>("parcela");
        QTest::addColumn<QVariant>("vencimento");
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("empresa");

        const QVariant nulo;
        Cheque c;
        // Differs from kCmc7 only in the leading bank number, which shows again in both the
        // expected bank and the expected bar code.
        c.codBarra = QStringLiteral("<99900123<0180000567>123456789012");
        QTest::newRow("read cheque of a bank the ERP lacks")
            << c << QVariant(999) << QVariant(QStringLiteral("999001230180000567123456789012")) << "000056"
            << "S" << QVariant(4) << QVariant(QStringLiteral("150.00")) << QVariant(QDate(2024, 4, 12)) << "11144477735"
            << "N";
        // Without a CMC-7 line the bank comes from the typed COD_BANCO. The document number is
        // then empty and FLG_ACEITE becomes N, whereas the amount and the 30-day due date are
        // filled in as for a cheque that was read.
        c = Cheque();
        c.codBarra = QString();
        c.codBanco = 237;
        QTest::newRow("typed cheque, known bank")
            << c << QVariant(237) << QVariant(QString()) << ""
            << "N" << QVariant(4) << QVariant(QStringLiteral("150.00")) << QVariant(QDate(2024, 4, 12)) << "11144477735"
            << "N";
        // Bank 888 is not in TAB_BANCO, and the receivable is written with 999 in its place. The
        // bar code is still the empty one set for the row above.
        c.codBanco = 888;
        QTest::newRow("typed cheque, unknown bank")
            << c << QVariant(999) << QVariant(QString()) << ""
            << "N" << QVariant(4) << QVariant(QStringLiteral("150.00")) << QVariant(QDate(2024, 4, 12)) << "11144477735"
            << "N";
        // With no bank from either source, the bank, acceptance type, instalment amount and due
        // date all stay NULL. The total and the treasury amount are still written, as cheques()
        // checks for every row.
        c.codBanco = nulo;
        QTest::newRow("neither bank nor CMC-7") << c << nulo << nulo << ""
                                                << "N" << nulo << nulo << nulo << "11144477735"
                                                << "N";
        c = Cheque();
        // A due date on the payment line takes precedence: the result is 2 May, not the 12 April
        // that the 30 days would give.
        c.vencimento = QDate(2024, 5, 2);
        QTest::newRow("the cheque's own due date")
            << c << QVariant(341) << QVariant(QStringLiteral("341001230180000567123456789012")) << "000056"
            << "S" << QVariant(4) << QVariant(QStringLiteral("150.00")) << QVariant(QDate(2024, 5, 2)) << "11144477735"
            << "N";
        // 30 December 1899 is day zero of Delphi's TDateTime, so such a date carries no
        // information and the 30 days of the payment method apply.
        c.vencimento = QDate(1899, 12, 30);
        QTest::newRow("a zero due date counts as none")
            << c << QVariant(341) << QVariant(QStringLiteral("341001230180000567123456789012")) << "000056"
            << "S" << QVariant(4) << QVariant(QStringLiteral("150.00")) << QVariant(QDate(2024, 4, 12)) << "11144477735"
            << "N";
        c = Cheque();
        // A 14-digit document marks the customer as a company, so FLG_EMPRESA is S. The different
        // amount shows that the value is carried over from the line.
        c.codCliente = QStringLiteral("11444777000242");
        c.numCgcCnpj = QStringLiteral("11444777000242");
        c.valor = QStringLiteral("1234.56");
        QTest::newRow("a company") << c << QVariant(341) << QVariant(QStringLiteral("341001230180000567123456789012"))
                                   << "000056"
                                   << "S" << QVariant(4) << QVariant(QStringLiteral("1234.56"))
                                   << QVariant(QDate(2024, 4, 12)) << "11444777000242"
                                   << "S";
        // Thirteen digits are too many for a CPF, so they are padded to 01444777000242 and the
        // customer still counts as a company. The amount of 1234.56 is left from the row above.
        c.codCliente = QStringLiteral("1444777000242");
        c.numCgcCnpj = QStringLiteral("1444777000242");
        QTest::newRow("a company without its leading zero")
            << c << QVariant(341) << QVariant(QStringLiteral("341001230180000567123456789012")) << "000056"
            << "S" << QVariant(4) << QVariant(QStringLiteral("1234.56")) << QVariant(QDate(2024, 4, 12))
            << "01444777000242"
            << "S";
        c = Cheque();
        // Ten digits fit a CPF and become 01114447773 with one zero in front, so FLG_EMPRESA stays
        // N.
        c.codCliente = QStringLiteral("1114447773");
        c.numCgcCnpj = QStringLiteral("1114447773");
        QTest::newRow("a person's CPF padded")
            << c << QVariant(341) << QVariant(QStringLiteral("341001230180000567123456789012")) << "000056"
            << "S" << QVariant(4) << QVariant(QStringLiteral("150.00")) << QVariant(QDate(2024, 4, 12)) << "01114447773"
            << "N";
    }

    // Runs the whole registration for one row of cheques_data. Every row starts from a fresh ERP,
    // so the customer always appears under code 800.
    void cheques() {
        QFETCH(Cheque, cheque);
        QFETCH(QVariant, banco);
        QFETCH(QVariant, barra);
        QFETCH(QString, docto);
        QFETCH(QString, aceite);
        QFETCH(QVariant, tipoAceite);
        QFETCH(QVariant, parcela);
        QFETCH(QVariant, vencimento);
        QFETCH(QString, documento);
        QFETCH(QString, empresa);
        abreCheque(cheque);
        m_customers->CadastroAutomatico();

        QVERIFY(ocorrencias().isEmpty());
        QCOMPARE(cliente(800).value("NUM_CGC").toString(), documento);
        QCOMPARE(cliente(800).value("FLG_EMPRESA").toString(), empresa);
        const QList<QVariantMap> f = fluxos();
        QCOMPARE(f.size(), 1);
        const QVariantMap& r = f[0];
        QCOMPARE(r.value("NUM_CGC_CPF").toString(), documento);
        // NULL is checked separately because toInt() would turn it into 0 and hide the difference.
        // The other nullable columns below are treated the same way.
        QCOMPARE(r.value("COD_BANCO").isNull(), banco.isNull());
        if (!banco.isNull())
            QCOMPARE(r.value("COD_BANCO").toInt(), banco.toInt());
        QCOMPARE(r.value("COD_BARRA").isNull(), barra.isNull());
        QCOMPARE(r.value("COD_BARRA").toString(), barra.toString());
        QCOMPARE(r.value("NUM_DOCTO").toString(), docto);
        // A cheque without a CMC-7 line has an empty document number, but not a NULL one.
        QVERIFY(!r.value("NUM_DOCTO").isNull());
        QCOMPARE(r.value("FLG_ACEITE").toString(), aceite);
        QCOMPARE(r.value("TIPO_ACEITE").isNull(), tipoAceite.isNull());
        QCOMPARE(r.value("VAL_PARCELA").isNull(), parcela.isNull());
        QCOMPARE(r.value("VAL_PARCELA").toString(), parcela.toString());
        QCOMPARE(r.value("DTA_VENCIMENTO").isNull(), vencimento.isNull());
        QCOMPARE(r.value("DTA_VENCIMENTO").toDate(), vencimento.toDate());
        // These two amounts follow the cheque in every row, including the one whose VAL_PARCELA is
        // NULL.
        QCOMPARE(r.value("VAL_TOTAL_NF").toString(), cheque.valor);
        QCOMPARE(r.value("VAL_TESOURARIA").toString(), cheque.valor);
    }

    // Without a counter row: one warning, and the customer and the receivable take code 0.
    void noCounterRow() {
        // Removes the counters of both stores, so there is no row of another store to fall back on
        // as in counterOfAnotherStore.
        erpExec(QStringLiteral("DELETE FROM TAB_PROXIMO_CODIGO"));
        abreCheque(Cheque());
        m_customers->CadastroAutomatico();

        const QList<Ocorrencia> oc = ocorrencias();
        QCOMPARE(oc.size(), 1);
        // A type 1 entry carrying store, till, coupon and day, so that the cheque can be traced.
        // The CMC-7 line is quoted as it was read, separators included.
        QCOMPARE(oc[0].tipo, 1);
        QCOMPARE(oc[0].loja, kLoja);
        QCOMPARE(oc[0].pdv, kPdv);
        QCOMPARE(oc[0].cupom, qint64(kCupom));
        QCOMPARE(oc[0].dia, QDate(2024, 3, 13));
        QCOMPARE(oc[0].titulo, QStringLiteral("Valor Próx.Código não encontrado."));
        QCOMPARE(oc[0].texto, kProcesso);
        QCOMPARE(oc[0].excecao, QStringLiteral("Nr.Cheque ") + kCmc7);
        QCOMPARE(cliente(0).value("DES_CLIENTE").toString(), QStringLiteral("CADASTRO AUTOMATICO"));
        QCOMPARE(lojasDoCliente(0, kLoja), 1);
        const QList<QVariantMap> f = fluxos();
        QCOMPARE(f.size(), 1);
        QCOMPARE(f[0].value("COD_PARCEIRO").toInt(), 0);
    }

    // A store without its own counter row takes the first one.
    void counterOfAnotherStore() {
        erpExec(QStringLiteral("DELETE FROM TAB_PROXIMO_CODIGO WHERE COD_LOJA = 2"));
        // There is no WHERE clause because only the row of store 1 is left for this field. The
        // value 600 differs from both seeded counters, which proves where the code came from.
        erpExec(QStringLiteral("UPDATE TAB_PROXIMO_CODIGO SET PROXIMO_VALOR = 600"));
        abreCheque(Cheque());
        m_customers->CadastroAutomatico();
        QVERIFY(ocorrencias().isEmpty());
        QCOMPARE(cliente(600).value("DES_CLIENTE").toString(), QStringLiteral("CADASTRO AUTOMATICO"));
        // The counter that was borrowed moves on, and no row is created for store 2.
        QCOMPARE(contadores(), (QMap<int, int>{{1, 601}}));
        QCOMPARE(fluxos().value(0).value("COD_PARCEIRO").toInt(), 600);
    }

    // A code the ERP already uses: the customer insert is refused silently, the rest goes on.
    void codeAlreadyTaken() {
        erpExec(QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (800, 'OUTRO', "
                               "'22233344405')"));
        abreCheque(Cheque());
        m_customers->CadastroAutomatico();
        QVERIFY(ocorrencias().isEmpty());
        // The customer already holding the code keeps its name. The store link and the receivable
        // are nevertheless written against 800, and the counters advance past it.
        QCOMPARE(cliente(800).value("DES_CLIENTE").toString(), QStringLiteral("OUTRO"));
        QCOMPARE(lojasDoCliente(800, kLoja), 1);
        QCOMPARE(contadores(), (QMap<int, int>{{1, 501}, {2, 801}}));
        QCOMPARE(fluxos().size(), 1);
    }

    // The same inside a coupon's unit of work: the code belongs to another document, so this coupon's
    // receivable would name somebody else. The coupon fails whole (nothing of it stays) and is posted
    // again on the next run.
    void codeAlreadyTakenFailsTheCoupon() {
        erpExec(QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (800, 'OUTRO', "
                               "'22233344405')"));
        abreCheque(Cheque());
        DbConnection& conn = m_ctx->gst->SQLConnGST;
        QString erro;
        // The only difference from the test above is this open unit of work. It turns a refused
        // insert that would otherwise pass silently into the failure of the whole coupon.
        QVERIFY2(conn.beginUnit(&erro), qPrintable(erro));
        m_customers->CadastroAutomatico();
        // The failure is noted on the connection while the unit is still open, together with the
        // ERP's message, and decides how the unit ends.
        QVERIFY(conn.unitFailed());
        QVERIFY2(conn.unitFailure().contains(QStringLiteral("EXISTE")), qPrintable(conn.unitFailure()));
        // True asks for a commit, but a unit that has failed is rolled back all the same, and the
        // return value says so.
        QCOMPARE(conn.endUnit(true, &erro), DbConnection::UnitEnd::RolledBack);
        m_ctx->log.writeHeld();
        QCOMPARE(lojasDoCliente(800, kLoja), 0);
        // The link, the counters and the receivable are back to what init() seeded, so the next
        // run starts from the same state.
        QCOMPARE(contadores(), (QMap<int, int>{{1, 500}, {2, 800}}));
        QCOMPARE(fluxos().size(), 0);
    }

    // Two integrators of different stores register the same cheque issuer at the same moment: both look it
    // up and find nothing, and the other store's registration (its customer, link and counters) commits
    // while this coupon registers. One customer of that document stays, and this coupon, posted again,
    // finds it instead of registering the issuer once more.
    void sameIssuerRegisteredByTwoStoresAtOnce() {
        abreCheque(Cheque());
        // Two signals fix the order of events. "registered" says that the other store's rows are
        // written but not committed, and "lookedUp" lets it commit only after this side has
        // searched and found nothing.
        QSemaphore registered, lookedUp;
        // Written by the other thread and read here only after join(), so it needs no lock.
        QString otherError;
        std::thread other([&] {
            const QString nome = QStringLiteral("outra_loja");
            {
                // A QSqlDatabase connection may only be used in the thread that created it, so the
                // other store opens its own on the same ERP file. The surrounding block makes the
                // connection and its query go out of scope before removeDatabase, which must not
                // be called while they are in use.
                QSqlDatabase db = TestSupport::openFirebird(nome, m_rig.erpFile, false, &otherError);
                QSqlQuery q(db);
                // The chain stops at the first step that fails. Customer 900 is inserted with a
                // fixed code, clear of the counters, which the last statement then advances for
                // every store.
                const bool ok =
                    db.isOpen() && db.transaction() &&
                    q.exec(QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) "
                                          "VALUES (900, 'CADASTRO AUTOMATICO', '11144477735')")) &&
                    q.exec(QStringLiteral("INSERT INTO TAB_LOJA_CLIENTE (COD_CLIENTE, COD_LOJA) VALUES (900, 1)")) &&
                    q.exec(QStringLiteral("UPDATE TAB_PROXIMO_CODIGO SET PROXIMO_VALOR = PROXIMO_VALOR+1 "
                                          "WHERE CAMPO = 'CLI_CPREF_LNEGRA'"));
                if (!ok && otherError.isEmpty())
                    otherError = q.lastError().text() + db.lastError().text();
                // Released after a failure as well, so that the main thread does not sit out its
                // 30 seconds. The error is reported once the threads are joined.
                registered.release();
                // Its coupon goes on a moment after this one has looked the issuer up.
                lookedUp.tryAcquire(1, 30000);
                // Holds the transaction open a little longer, so that this coupon has time to
                // reach the locked counters while the other registration is still uncommitted.
                QThread::msleep(300);
                if (ok && !db.commit())
                    otherError = db.lastError().text();
            }
            QSqlDatabase::removeDatabase(nome);
        });
        // A failing QVERIFY or QCOMPARE returns from the test at once, and destroying a
        // std::thread that is still joinable ends the program. The guard joins it on those paths,
        // and releases the semaphore first so that the join does not wait for the timeout.
        auto joinOther = qScopeGuard([&] {
            lookedUp.release();
            other.join();
        });
        QVERIFY(registered.tryAcquire(1, 30000));

        DbConnection& conn = m_ctx->gst->SQLConnGST;
        QString erro;
        QVERIFY2(conn.beginUnit(&erro), qPrintable(erro));
        // The other store's customer is already inserted but not committed, so this lookup cannot
        // see it. It runs inside the unit, before the registration it leads to.
        QCOMPARE(m_customers->BuscaCodCliTavarixNOVO(QStringLiteral("11144477735")), 0);
        lookedUp.release();
        m_customers->CadastroAutomatico();
        // The counters, which every registration advances for every store, are where the two meet: this
        // coupon waits for the other one (or finds it committed) and fails whole on the conflict.
        QCOMPARE(conn.endUnit(true, &erro), DbConnection::UnitEnd::RolledBack);
        m_ctx->log.writeHeld();
        // From here on the thread is joined by hand, because otherError can only be read after it
        // has finished. The guard has to be dismissed first, since joining a thread twice is an
        // error.
        joinOther.dismiss();
        other.join();
        QVERIFY2(otherError.isEmpty(), qPrintable(otherError));

        // The single customer is 900 of the other store. This coupon's customer, receivable and
        // counter step are gone with the rollback, and the counters show one step, not two.
        QCOMPARE(um(QStringLiteral("SELECT COUNT(*) FROM TAB_CLIENTE WHERE NUM_CGC = '11144477735'")).toInt(), 1);
        QCOMPARE(cliente(900).value("DES_CLIENTE").toString(), QStringLiteral("CADASTRO AUTOMATICO"));
        QCOMPARE(fluxos().size(), 0);
        QCOMPARE(contadores(), (QMap<int, int>{{1, 501}, {2, 801}}));
        // The lookup that opens the next posting of this coupon now finds 900, so no registration
        // follows.
        QCOMPARE(m_customers->BuscaCodCliTavarixNOVO(QStringLiteral("11144477735")), 900);
    }

    // A customer insert that fails for another reason is reported; link, counter and receivable still follow
    // (the receivable fails on the same over-long document and is reported as well).
    void customerInsertFailureGoesOn() {
        Cheque c;
        // The 20 digits exceed the document column of the customer and that of the receivable
        // alike, which is why both inserts fail and two entries are expected.
        c.codCliente = QStringLiteral("12345678901234567890"); // longer than the ERP's document columns
        c.numCgcCnpj = QStringLiteral("12345678901234");
        abreCheque(c);
        m_customers->CadastroAutomatico();
        const QList<Ocorrencia> oc = ocorrencias();
        QCOMPARE(oc.size(), 2);
        QCOMPARE(oc[0].tipo, 2);
        QCOMPARE(oc[0].loja, kLoja);
        QCOMPARE(oc[0].titulo, QStringLiteral("Erro ao incluir CAD.AUTOMATICO. QSqlError"));
        // The text names the customer reference, the cheque as it was read and the PDV status 9
        // set in init(), so the entry alone tells which customer is missing.
        QCOMPARE(oc[0].texto, kProcesso +
                                  QStringLiteral(" Cliente 12345678901234567890 não cadastrado no Conc.  "
                                                 "Nr.Cheque ") +
                                  kCmc7 + QStringLiteral(" Cod Status PDV: 9 não incluído."));
        // The database's own wording is not pinned, only that some text was recorded.
        QVERIFY(!oc[0].excecao.isEmpty());
        QCOMPARE(oc[1].titulo, QStringLiteral("ERRO AO INCLUIR FINANCEIRO QSqlError"));
        // Customer 800 does not exist, but its store link does and the counters have moved on:
        // outside a unit of work each statement stands on its own.
        QVERIFY(cliente(800).isEmpty());
        QCOMPARE(lojasDoCliente(800, kLoja), 1);
        QCOMPARE(contadores(), (QMap<int, int>{{1, 501}, {2, 801}}));
        QCOMPARE(fluxos().size(), 0);
    }

    // The issuer of a cheque registered automatically is found by the next lookup of its document (a
    // second cheque of the same issuer, or the same coupon posted again): nobody is registered again and
    // the counters stay where they are.
    void registeredIssuerIsFoundAgain() {
        abreCheque(Cheque());
        m_customers->CadastroAutomatico();
        QCOMPARE(contadores(), (QMap<int, int>{{1, 501}, {2, 801}}));
        // The lookup finds the row by the document CadastroAutomatico() wrote, 11144477735, and
        // returns the code it was given. The counters are compared again below because a second
        // registration would have moved them to 502 and 802.
        QCOMPARE(m_customers->BuscaCodCliTavarixNOVO(QStringLiteral("11144477735")), 800);
        QCOMPARE(m_customers->CliCodCliTavarix.asString(QStringLiteral("DES_CLIENTE")),
                 QStringLiteral("CADASTRO AUTOMATICO"));
        QCOMPARE(contadores(), (QMap<int, int>{{1, 501}, {2, 801}}));
        QVERIFY(ocorrencias().isEmpty());
    }

    // An issuer named only by its document (customer code 0) is registered under that document, so that
    // its next cheque finds it instead of registering it again.
    void issuerNamedByDocumentIsFoundAgain() {
        Cheque c;
        // Only the customer reference is 0. The document column keeps the default CPF, and that is
        // what both the customer and the receivable must carry.
        c.codCliente = QStringLiteral("0");
        abreCheque(c);
        m_customers->CadastroAutomatico();
        QCOMPARE(cliente(800).value("NUM_CGC").toString(), QStringLiteral("11144477735"));
        QCOMPARE(fluxos().size(), 1);
        QCOMPARE(fluxos()[0].value("NUM_CGC_CPF").toString(), QStringLiteral("11144477735"));
        QCOMPARE(m_customers->BuscaCodCliTavarixNOVO(QStringLiteral("11144477735")), 800);
        QCOMPARE(contadores(), (QMap<int, int>{{1, 501}, {2, 801}}));
        QVERIFY(ocorrencias().isEmpty());
    }

    // Registering the same cheque once more by hand: a new customer, and the receivable refused as
    // existing is reported all the same.
    void secondRegistrationOfSameCheque() {
        abreCheque(Cheque());
        m_customers->CadastroAutomatico();
        // Called without a lookup in between, so nothing tells it that the issuer is already
        // there. It takes code 801 and moves the counters a second time, and the ERP then refuses
        // the receivable because one for this payment line exists.
        m_customers->CadastroAutomatico();

        QCOMPARE(cliente(801).value("DES_CLIENTE").toString(), QStringLiteral("CADASTRO AUTOMATICO"));
        QCOMPARE(contadores(), (QMap<int, int>{{1, 502}, {2, 802}}));
        QCOMPARE(fluxos().size(), 1);
        const QList<Ocorrencia> oc = ocorrencias();
        QCOMPARE(oc.size(), 1);
        QCOMPARE(oc[0].tipo, 2);
        QCOMPARE(oc[0].titulo, QStringLiteral("ERRO AO INCLUIR FINANCEIRO QSqlError"));
        // The message shows the CPF with its punctuation and the amount in the Brazilian format
        // set in initTestCase(), whereas the CMC-7 line is quoted unchanged.
        QCOMPARE(oc[0].texto, kProcesso + QStringLiteral(" CPF/CNPJ: 111.444.777-35 - Nr.Cheque: ") + kCmc7 +
                                  QStringLiteral(" - VALOR: 150,00"));
        QVERIFY2(oc[0].excecao.contains(QStringLiteral("EXISTE")), qPrintable(oc[0].excecao));
    }

    // A conferred treasury refuses the receivable: reported with the amount in the user's format.
    void conferredTreasuryIsReported() {
        // Marks the treasury of store 2, till 4 as closed for the coupon's day, the same three
        // values abreCheque uses. The ERP then refuses the receivable with a message containing
        // CONFERIDA.
        erpExec(QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                               "VALUES (2, 4, '2024-03-13', 1)"));
        Cheque c;
        // Large enough to show the thousands separator as well: 12345.60 has to appear as
        // 12.345,60.
        c.valor = QStringLiteral("12345.60");
        abreCheque(c);
        m_customers->CadastroAutomatico();
        QCOMPARE(fluxos().size(), 0);
        // Only the receivable was refused. The customer was written before it and stays, since no
        // unit of work is open here.
        QCOMPARE(cliente(800).value("DES_CLIENTE").toString(), QStringLiteral("CADASTRO AUTOMATICO"));
        const QList<Ocorrencia> oc = ocorrencias();
        QCOMPARE(oc.size(), 1);
        QCOMPARE(oc[0].titulo, QStringLiteral("ERRO AO INCLUIR FINANCEIRO QSqlError"));
        QVERIFY(oc[0].texto.endsWith(QStringLiteral(" - VALOR: 12.345,60")));
        QVERIFY2(oc[0].excecao.contains(QStringLiteral("CONFERIDA")), qPrintable(oc[0].excecao));
    }

    // Automatic registration switched off: only the receivable, against code 0.
    void registrationSwitchedOff() {
        // Changed after init() has set it to 1 and before the registration reads it.
        m_gst->StatusCli = 0;
        abreCheque(Cheque());
        m_customers->CadastroAutomatico();
        QVERIFY(ocorrencias().isEmpty());
        QVERIFY(cliente(800).isEmpty());
        QCOMPARE(lojasDoCliente(800, kLoja), 0);
        QCOMPARE(contadores(), (QMap<int, int>{{1, 500}, {2, 800}}));
        const QList<QVariantMap> f = fluxos();
        QCOMPARE(f.size(), 1);
        QCOMPARE(f[0].value("COD_PARCEIRO").toInt(), 0);
        // Although the partner code is 0, the receivable still names the issuer by its document.
        QCOMPARE(f[0].value("NUM_CGC_CPF").toString(), QStringLiteral("11144477735"));
    }

    // A person's reference that is no number stops the registration before anything is written.
    void unusableReferenceStopsEverything() {
        Cheque c;
        c.codCliente = QStringLiteral("ABC");
        // With a document of "0" there is nothing to use in place of the letters, unlike
        // issuerNamedByDocumentIsFoundAgain, where the reference is 0 and the document is good.
        c.numCgcCnpj = QStringLiteral("0");
        abreCheque(c);
        m_customers->CadastroAutomatico();
        const QList<Ocorrencia> oc = ocorrencias();
        QCOMPARE(oc.size(), 1);
        // The entry carries store 0, not the coupon's store as in the other failures.
        QCOMPARE(oc[0].loja, 0);
        QCOMPARE(oc[0].titulo, QStringLiteral("cadastroAutomatico"));
        QCOMPARE(oc[0].texto, QStringLiteral("Erro na procedure cadastroAutomatico"));
        QCOMPARE(oc[0].excecao, QStringLiteral("Erro: 'ABC' não é um valor inteiro válido"));
        QVERIFY(cliente(800).isEmpty());
        // The conversion fails before a code is drawn, so the counters stay at their seeded values
        // and no customer exists.
        QCOMPARE(contadores(), (QMap<int, int>{{1, 500}, {2, 800}}));
        QCOMPARE(fluxos().size(), 0);
    }

    // A CMC-7 line without a bank number: the bank is no number, so the receivable is given up.
    void cmc7WithoutDigits() {
        Cheque c;
        // The line is not empty, so the cheque counts as read, but no digits are left for the bank
        // once the separators are removed.
        c.codBarra = QStringLiteral("<>");
        abreCheque(c);
        m_customers->CadastroAutomatico();
        const QList<Ocorrencia> oc = ocorrencias();
        QCOMPARE(oc.size(), 1);
        QCOMPARE(oc[0].titulo, QStringLiteral("cadastroAutomatico"));
        // The customer was written before the bank was worked out, so it stays although the
        // receivable is dropped.
        QCOMPARE(cliente(800).value("DES_CLIENTE").toString(), QStringLiteral("CADASTRO AUTOMATICO"));
        QCOMPARE(fluxos().size(), 0);
    }

    // Pins the SQL text itself, including line breaks and trailing blanks. Any edit to these
    // statements, even in layout, has to be repeated here.
    void statementsAsSent() {
        QCOMPARE(Customers::QryCodCliTavarix().size(), 40);
        QCOMPARE(Customers::SQLUpdProxCod().join(QLatin1Char('\n')),
                 QStringLiteral("UPDATE TAB_PROXIMO_CODIGO \nSET PROXIMO_VALOR = PROXIMO_VALOR+1 \nWHERE \n"
                                "CAMPO = 'CLI_CPREF_LNEGRA' "));
        const QStringList fluxo = Customers::QryInsereFluxoCadastro();
        QCOMPARE(fluxo.first(), QStringLiteral("INSERT INTO TAB_FLUXO"));
        QCOMPARE(fluxo.at(1), QStringLiteral("(COD_LOJA,"));
        QVERIFY(fluxo.contains(QStringLiteral("VALUES (")));
        // Counting from the VALUES line, +1 is the store's value, and the next two are the fixed 1
        // and 0 of TIPO_CONTA and TIPO_PARCEIRO that registersIssuerAndPostsCheque reads back from
        // the ERP.
        QCOMPARE(fluxo.at(fluxo.indexOf(QStringLiteral("VALUES (")) + 2), QStringLiteral("1,"));
        QCOMPARE(fluxo.at(fluxo.indexOf(QStringLiteral("VALUES (")) + 3), QStringLiteral("0,"));
        QVERIFY(fluxo.contains(QStringLiteral("'S',")));
        QCOMPARE(fluxo.last(), QStringLiteral(":COD_OPERADOR)"));
    }

    // -------------------------------------------------------------------------- ownership transfer

    void transferLog() {
        // Two receivables of the coupon passed to customer 12345, one still with its first holder, one of
        // another coupon passed as well.
        const QString insere = QStringLiteral(
            "INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, DTA_EMISSAO, DTA_ENTRADA, "
            "NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_FIN, NUM_PARCELA, COD_ENTIDADE, FLG_LEITURA_VDA) "
            "VALUES (2, 1, 0, 800, '2024-03-13', '2024-03-13', 4, %1, %2, 1, 20, 'S')");
        // Sequences 1 to 3 belong to the coupon under test and the last row to coupon 5151. All
        // four start with partner 800.
        erpExec(insere.arg(kCupom).arg(1));
        erpExec(insere.arg(kCupom).arg(2));
        erpExec(insere.arg(kCupom).arg(3));
        erpExec(insere.arg(kCupom + 1).arg(1));
        // Before any partner has changed, the routine must not log anything.
        m_customers->CriaLogTransfTitularidade(QDateTime(QDate(2024, 3, 13), QTime(18, 5)), kLoja, kPdv, kCupom);
        QVERIFY(ocorrencias().isEmpty());

        // The filter is on the sequence alone, so three rows change: sequences 1 and 3 of the
        // coupon under test and sequence 1 of the other coupon.
        erpExec(QStringLiteral("UPDATE TAB_FLUXO SET COD_PARCEIRO = 12345 WHERE NUM_SEQ_FIN IN (1, 3)"));
        // The inserts above give no COD_CHAVE, so the keys are read back from the ERP to build the
        // expected texts.
        const QList<int> chaves{um(QStringLiteral("SELECT COD_CHAVE FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = %1 AND "
                                                  "NUM_SEQ_FIN = 1")
                                       .arg(kCupom))
                                    .toInt(),
                                um(QStringLiteral("SELECT COD_CHAVE FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = %1 AND "
                                                  "NUM_SEQ_FIN = 3")
                                       .arg(kCupom))
                                    .toInt()};
        m_customers->CriaLogTransfTitularidade(QDateTime(QDate(2024, 3, 13), QTime(18, 5)), kLoja, kPdv, kCupom);
        const QList<Ocorrencia> oc = ocorrencias();
        // Two entries, one for each receivable passed on. The row still with partner 800 and the
        // one of coupon 5151 are left out.
        QCOMPARE(oc.size(), 2);
        QStringList excecoes;
        for (const Ocorrencia& o : oc) {
            QCOMPARE(o.tipo, 4);
            QCOMPARE(o.loja, kLoja);
            QCOMPARE(o.pdv, kPdv);
            QCOMPARE(o.cupom, qint64(kCupom));
            QCOMPARE(o.dia, QDate(2024, 3, 13));
            QCOMPARE(o.titulo, QStringLiteral("Transferência de Titularidade"));
            QCOMPARE(o.texto, QStringLiteral("Existe Transferência de Titularidade nesse cupom. O Financeiro do "
                                             "mesmo não sera reprocessado."));
            excecoes << o.excecao;
        }
        // The order of the entries is not part of the check, so both lists are sorted. They are
        // sorted as text, which puts 10 before 9, but in the same way on both sides.
        excecoes.sort();
        QStringList esperadas{QStringLiteral("COD_CHAVE : %1").arg(chaves[0]),
                              QStringLiteral("COD_CHAVE : %1").arg(chaves[1])};
        esperadas.sort();
        QCOMPARE(excecoes, esperadas);
        // Nothing else is touched.
        QCOMPARE(um(QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO")).toInt(), 4);
    }

    void transferLogRecordsFailure() {
        // Breaks the connection behind the routine's back. The call must record an error and
        // return instead of failing the test run.
        erp().close();
        // The empty QTime makes Qt use midnight of that day, so the date passed is still a valid
        // one.
        m_customers->CriaLogTransfTitularidade(QDateTime(QDate(2024, 3, 13), QTime()), kLoja, kPdv, kCupom);
        QVERIFY(erp().isOpen()); // the connection check reopened it
        const QList<Ocorrencia> oc = ocorrencias();
        QCOMPARE(oc.size(), 1);
        QCOMPARE(oc[0].tipo, 2);
        QCOMPARE(oc[0].loja, kLoja);
        QCOMPARE(oc[0].titulo, QStringLiteral("Rotina de Log de Transferência de Titularidade"));
        QCOMPARE(oc[0].texto, QStringLiteral("Erro na Rotina de Log de Transferência de Titularidade"));
        // Only the prefix is pinned, since the remainder is the text of the underlying error.
        QVERIFY(oc[0].excecao.startsWith(QStringLiteral("Erro: ")));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include has to follow
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestCustomers)
#include "TestCustomers.moc"
