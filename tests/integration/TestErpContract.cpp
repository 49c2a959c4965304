// The ERP stand-in (db/erp/firebird) against what the integrator and the analysis program rely on:
// the refusals they classify by name, the values the ERP computes for their postings, the keys it
// assigns and the procedures they call. Statements are written as the programs send them, with
// parameters bound in the types the programs use.
#include "TestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <QtTest>

namespace {

// init() registers the connection under this name and cleanup() removes it by the same name, so
// the next test function can register it again with a new database path.
const QString kConnection = QStringLiteral("erp_contract");
// The business day of the test rows. SQL text in the cases repeats it as '2020-03-05', the
// procedure calls write it month first as '3-5-2020', and the month field holds '032020'. A change
// here must be carried into all of those, or bound rows and literal rows would fall on different
// days.
const QDate kDay(2020, 3, 5);

// Builds a multi-line statement. The newline between entries also separates SQL tokens, so an
// entry needs no trailing blank for the next keyword to stand apart.
QString joined(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

// The item insert of the integrator, column by column.
const QStringList kItemColumns = {
    "NUM_IDENT",         "COD_EAN",       "COD_LOJA",     "COD_VENDEDOR",     "DES_HORA",      "DES_SITUACAO_TRIB",
    "DTA_MENSAL",        "DTA_SAIDA",     "FLG_ONLINE",   "NUM_CUPOM_FISCAL", "NUM_PDV",       "QTD_TOTAL_PRODUTO",
    "TIPO_IND",          "TIPO_IND_3_11", "TIPO_SAIDA",   "VAL_BC_ICMS",      "VAL_ICMS",      "VAL_PRECO_VENDA",
    "VAL_TOTAL_PRODUTO", "VAL_VENDA_PDV", "VAL_DESCONTO", "TIM_HORA",         "VAL_ACRESCIMO", "NUM_PEDIDO",
    "COD_TRIBUTACAO",    "NUM_SEQ_ITEM"};

// Derives the column list and the placeholder list from kItemColumns, so the two cannot drift
// apart. The first name gets the opening parenthesis and the last the closing one: "(NUM_IDENT,"
// down to "NUM_SEQ_ITEM)", then "(:NUM_IDENT," down to ":NUM_SEQ_ITEM)". A column added to the
// list also needs a binding of the same name in insertItem().
QString itemInsert() {
    QStringList lines{"INSERT INTO TAB_PRODUTO_PDV"};
    for (qsizetype i = 0; i < kItemColumns.size(); ++i)
        lines << (i == 0 ? "(" : "") + kItemColumns[i] + (i + 1 < kItemColumns.size() ? "," : ")");
    lines << "VALUES";
    for (qsizetype i = 0; i < kItemColumns.size(); ++i)
        lines << (i == 0 ? "(:" : ":") + kItemColumns[i] + (i + 1 < kItemColumns.size() ? "," : ")");
    return joined(lines);
}

// One sold item with defaults the ERP accepts after init(): the EAN is that of product 10 and the
// store is store 1. A test changes just the fields its case is about and hands the rest on to
// insertItem() as they are.
struct Item {
    int coupon = 100;
    int seq = 1;
    QString ean = QStringLiteral("7891000000001");
    QString situation = QStringLiteral("T");
    // The stock checks rest on this quantity: one sold item moves the stock by -3, and the three
    // items of seedDay() by -9.
    double quantity = 3;
    // insertItem() binds the surcharge 0.50 and the discount 1.00 as constants, so another total
    // here no longer agrees with that breakdown unless those are changed too.
    double total = 9.5; // net value: gross 10.00 + surcharge 0.50 - discount 1.00
    double rate = 18;
    // Taxable base, kept apart from the total so that a case can prove which of the two the ERP
    // taxes: itemValuesComputedByTheErp_data() uses a base of 10.01 with a total of 9.50.
    double base = 9.5;
    int store = 1;
    int pdv = 1;
};

// Columns and placeholders are two hand-written lists in the same order. Each placeholder carries
// its column's name, and insertPaymentLine() must bind every one of them.
const QString kFinalizadoraInsert = joined({"INSERT INTO TAB_CUPOM_FINALIZADORA",
                                            "  (COD_LOJA,",
                                            "  DTA_VENDA,",
                                            "  NUM_CUPOM_FISCAL,",
                                            "  NUM_PDV,",
                                            "  COD_OPERADOR,",
                                            "  COD_CLIENTE,",
                                            "  NUM_CPF_CNPJ,",
                                            "  VAL_RECEBIDO,",
                                            "  VAL_TROCO,",
                                            "  COD_TIPO,",
                                            "  HORA_MOV,",
                                            "  NUM_SEQ_FIN,",
                                            "  COD_FINALIZADORA,",
                                            "  VAL_LIQUIDO,",
                                            "  NUM_DOCTO,",
                                            "  COD_BANCO,",
                                            "  COD_BARRA,",
                                            "  NUM_PARCELA,",
                                            "  QTD_PARCELA,",
                                            "  COD_SUPERVISOR,",
                                            "  NUM_NSU_SITEF,",
                                            "  NUM_BIN_TEF,",
                                            "  DTA_VENCIMENTO_CHEQUE,",
                                            "  COD_VENDEDOR,",
                                            "  NUM_CPF_NFX,",
                                            "  NUM_TIPO_TROCO)",
                                            "VALUES",
                                            "  (:COD_LOJA,",
                                            "  :DTA_VENDA,",
                                            "  :NUM_CUPOM_FISCAL,",
                                            "  :NUM_PDV,",
                                            "  :COD_OPERADOR,",
                                            "  :COD_CLIENTE,",
                                            "  :NUM_CPF_CNPJ,",
                                            "  :VAL_RECEBIDO,",
                                            "  :VAL_TROCO,",
                                            "  :COD_TIPO,",
                                            "  :HORA_MOV,",
                                            "  :NUM_SEQ_FIN,",
                                            "  :COD_FINALIZADORA,",
                                            "  :VAL_LIQUIDO,",
                                            "  :NUM_DOCTO,",
                                            "  :COD_BANCO,",
                                            "  :COD_BARRA,",
                                            "  :NUM_PARCELA,",
                                            "  :QTD_PARCELA,",
                                            "  :COD_SUPERVISOR,",
                                            "  :NUM_NSU_SITEF,",
                                            "  :NUM_BIN_TEF,",
                                            "  :DTA_VENCIMENTO_CHEQUE,",
                                            "  :COD_VENDEDOR,",
                                            "  :NUM_CPF_NFX,",
                                            "  :NUM_TIPO_TROCO)"});

// The placeholders here mostly differ from the column names (:CODLOJA for COD_LOJA, :CODOPER for
// COD_OPERADOR), so the keys in insertTreasury() follow the placeholders and not the columns.
// STATUS_ONLINE is the literal 'S' and takes no binding.
const QString kTreasuryInsert = joined({"INSERT INTO TAB_CAIXA_MOV_TEMP",
                                        "    (COD_LOJA,",
                                        "    COD_CAIXA,",
                                        "    DTA_MOV,",
                                        "    HRA_MOV,",
                                        "    COD_OPERADOR,",
                                        "    COD_ENTIDADE,",
                                        "    COD_TIPO,",
                                        "    STATUS_MOV, ",
                                        "    VALOR_MOV,",
                                        "    STATUS_ONLINE,",
                                        "    NUM_SEQ,",
                                        "    NUM_CUPOM_FISCAL,",
                                        "    NUM_TIPO_TROCO)",
                                        "VALUES",
                                        "    (:CODLOJA,",
                                        "    :CODCAIXA,",
                                        "    :DTAMOV,",
                                        "    :HRAMOV,",
                                        "    :CODOPER,",
                                        "    :CODENT,",
                                        "    :CODTPO,",
                                        "    :STATUS,",
                                        "    :VALORMOV,",
                                        "    'S',",
                                        "    :NUM_SEQ,",
                                        "    :NUM_CUPOM_FISCAL,",
                                        "    :NUM_TIPO_TROCO)"});

// A card receivable as the analytic posting writes it (the columns every kind names, plus the card's).
const QString kReceivableInsert = joined(
    {"INSERT INTO TAB_FLUXO", "(COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, DES_PARCEIRO, NUM_CGC_CPF,",
     "NUM_CGC_CPF_TITULAR, DES_TITULAR, COD_ENTIDADE, DTA_EMISSAO, DTA_ENTRADA, NUM_PEDIDO, NUM_DOCTO, NUM_PDV,",
     "NUM_CUPOM_FISCAL, NUM_CONDICAO, COD_CONDICAO, COD_CATEGORIA, COD_SUBCATEGORIA, COD_BANCO_PGTO, DES_CC,",
     "DTA_VENCIMENTO, VAL_PARCELA, NUM_PARCELA, QTD_PARCELA, FLG_LEITURA_VDA, COD_SUPERVISOR, COD_BANDEIRA_TEF,",
     "COD_AUTORIZACAO_TEF, NUM_BIN_TEF, NUM_NSU_HOST_TEF, NUM_NSU_SITEF, COD_INSTITUICAO_TEF,",
     "COD_ESTABELECIMENTO_TEF, COD_TRANSACAO_TEF, COD_ADMINISTRADORA_TEF, HRA_MOV, COD_OPERADOR, VAL_TOTAL_NF,",
     "VAL_TAXA_ADM, COD_TIPO, VAL_TESOURARIA, NUM_SEQ_FIN, FLG_IMPORT, COD_CHAVE_CTB)", "VALUES (",
     ":COD_LOJA, 1, 3, :COD_PARCEIRO, :DES_PARCEIRO, :NUM_CGC_CPF, :NUM_CGC_CPF_TITULAR, :DES_TITULAR,",
     ":COD_ENTIDADE, :DTA_EMISSAO, :DTA_ENTRADA, :NUM_PEDIDO, :NUM_DOCTO, :NUM_PDV, :NUM_CUPOM_FISCAL,",
     ":NUM_CONDICAO, :COD_CONDICAO, :COD_CATEGORIA, :COD_SUBCATEGORIA, :COD_BANCO_PGTO, :DES_CC,",
     ":DTA_VENCIMENTO, :VAL_PARCELA, :NUM_PARCELA, :QTD_PARCELA, 'S', :COD_SUPERVISOR, :COD_BANDEIRA_TEF,",
     ":COD_AUTORIZACAO_TEF, :NUM_BIN_TEF, :NUM_NSU_HOST_TEF, :NUM_NSU_SITEF, :COD_INSTITUICAO_TEF,",
     ":COD_ESTABELECIMENTO_TEF, :COD_TRANSACAO_TEF, :COD_ADMINISTRADORA_TEF, :HRA_MOV, :COD_OPERADOR, :VAL_TOTAL_NF,",
     ":VAL_TAXA_ADM, :COD_TIPO, :VAL_TESOURARIA, :NUM_SEQ_FIN, :FLG_IMPORT, :COD_CHAVE_CTB)"});

// Counts the register rows of one payment line that are flagged as financed. Day, store, PDV,
// coupon and payment sequence together pick the line, so the tests expect 0 before a receivable
// exists and 1 after. Note that :DTA_ENTRADA is compared with the sale date.
const QString kFinancedQuery =
    joined({"SELECT COUNT(*) AS QTD_REG", "FROM TAB_CUPOM_PDV", "WHERE TAB_CUPOM_PDV.DTA_VENDA = :DTA_ENTRADA AND",
            "      TAB_CUPOM_PDV.COD_LOJA = :COD_LOJA AND", "      TAB_CUPOM_PDV.NUM_PDV = :NUM_PDV AND",
            "      TAB_CUPOM_PDV.NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND",
            "      TAB_CUPOM_PDV.NUM_SEQ_FIN = :NUM_SEQ_FIN AND", "      TAB_CUPOM_PDV.FLG_FINANCEIRO = 'S'"});

} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each data row of those
// with a _data() partner. Every case therefore starts from a new database holding just the master
// data, and no case can depend on rows left by another. The private helpers send statements over
// the shared connection and report refusals as text, which the cases then compare.
class TestErpContract : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refusalsNameTheirCause_data();
    void refusalsNameTheirCause();
    void itemValuesComputedByTheErp_data();
    void itemValuesComputedByTheErp();
    void cancellationFlagFollowsTheCouponRegister();
    void paymentLineCountsAsFinancedOnceItHasAReceivable();
    void accountingKeyGrows();
    void keysAssignedOnInsertAndLogViewReadable();
    void customerConditionView();
    void cancellationProcedures_data();
    void cancellationProcedures();
    void salesSummaryPerPdv();

private:
    // Pass an error pointer where a refusal is expected or its text is needed. Without one, the
    // failure and the statement go to the test log as a warning.
    bool exec(const QString& sql, const QVariantMap& binds = {}, QString* error = nullptr);
    QVariant value(const QString& sql, const QVariantMap& binds = {});
    bool insertItem(const Item& item, QString* error = nullptr);
    bool insertPaymentLine(int coupon, int seqFin, double received, double change, QString* error = nullptr);
    bool insertTreasury(int coupon, int operatorCode, int type, double amount, QString* error = nullptr);
    bool insertReceivable(int coupon, int seqFin, int installment, double value, QString* error = nullptr);
    // Checks with QVERIFY, which on failure returns from this helper and not from its caller. A
    // caller must therefore look at QTest::currentTestFailed() before it goes on.
    void seedDay();

    // The handle all helpers work on. It is open from init() to cleanup(), and it has to be reset
    // before the named connection can be removed.
    QSqlDatabase m_db;
};

// Prepares, binds and runs one statement, returning false at the first step the driver or the ERP
// refuses. The text of a refusal carries the constraint or exception name, which is what
// refusalsNameTheirCause() searches. No transaction is opened, so Qt commits each statement by
// itself and a refused one leaves earlier ones in place. The error string is left untouched on
// success.
bool TestErpContract::exec(const QString& sql, const QVariantMap& binds, QString* error) {
    QSqlQuery query(m_db);
    // A statement can already be refused here, for instance for an unknown column or table, so the
    // error text is handed out from this step as well as from the execution.
    if (!query.prepare(sql)) {
        if (error)
            *error = query.lastError().text();
        else
            qWarning("prepare failed: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql));
        return false;
    }
    // Keys come without the colon, which is added here. Binding goes by name, so the alphabetical
    // order of a QVariantMap has no effect on which value reaches which column.
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!query.exec()) {
        if (error)
            *error = query.lastError().text();
        else
            qWarning("exec failed: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql));
        return false;
    }
    return true;
}

QVariant TestErpContract::value(const QString& sql, const QVariantMap& binds) {
    QSqlQuery query(m_db);
    if (!query.prepare(sql)) {
        qWarning("prepare failed: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql));
        return {};
    }
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), it.value());
    // An execution error and an empty result give the same invalid QVariant, so a caller that must
    // tell a missing row from a stored 0 has to test isValid().
    if (!query.exec() || !query.next())
        return {};
    return query.value(0);
}

// Creates the database, opens it and fills in the master data. Each step is verified, so a broken
// setup is reported here with its cause rather than later as a wrong value in some case.
void TestErpContract::init() {
    QString error;
    const QString path = TestSupport::freshErpDatabase(&error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    // QIBASE is Qt's driver for Firebird and InterBase. If the plugin or its client library cannot
    // be loaded, the open() below fails and its error text is reported.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), kConnection);
    m_db.setDatabaseName(path);
    m_db.setUserName(QStringLiteral("SYSDBA"));
    // Makes the client talk to the server in UTF-8. The log view case stores accented text and
    // compares it again after reading, which needs both sides to agree on the character set.
    m_db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    QVERIFY2(m_db.open(), qPrintable(m_db.lastError().text()));

    // The master data every case shares: one store with fiscal control, a registered product, a
    // cash method, an operator and a taxed rate.
    QVERIFY(exec("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC) VALUES (1, 'LOJA CENTRO', '12345678000190')"));
    // Store 1 does not truncate the debited ICMS: a base of 10.01 at 17 % gives 1.7017. Its fiscal
    // control flag is left to the column default, with which the ERP accepts the TAB_MR rows the
    // cases write for this store.
    QVERIFY(exec("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA, TRUNCA_VAL_DEB_ICMS) VALUES (1, 'N')"));
    QVERIFY(exec("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC) VALUES (2, 'LOJA SUL', '12345678000270')"));
    // Store 2 differs from store 1 in both settings. Truncation turns the same 1.7017 into 1.7000,
    // and the missing fiscal control makes the ERP refuse a daily summary for it.
    QVERIFY(exec("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA, TRUNCA_VAL_DEB_ICMS, FLG_CONTROLE_FISCAL) "
                 "VALUES (2, 'S', 'N')"));
    // The EAN must stay equal to the default in Item, since that is how the ERP finds product 10
    // for an inserted item.
    QVERIFY(exec("INSERT INTO TAB_PRODUTO (COD_PRODUTO, COD_EAN, DES_PRODUTO) VALUES (10, '7891000000001', 'ARROZ')"));
    // Becomes the miscellaneous product when itemValuesComputedByTheErp() enters code 99 in the
    // company parameters. Until then it is an ordinary product that no inserted item refers to.
    QVERIFY(
        exec("INSERT INTO TAB_PRODUTO (COD_PRODUTO, COD_EAN, DES_PRODUTO) VALUES (99, '0000000000000', 'DIVERSOS')"));
    // Entity 1 is the one insertTreasury() binds. Entity 4 below belongs to the receivables and to
    // the customer with a payment condition of its own.
    QVERIFY(exec("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (1, 'DINHEIRO', 0)"));
    QVERIFY(exec("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (4, 'CARTAO', 1)"));
    // The one operator registered here. Operator 77, used by a refusal case, must stay
    // unregistered for its foreign key to fail.
    QVERIFY(exec("INSERT INTO TAB_OPERADOR (COD_OPERADOR, DES_OPERADOR) VALUES (5, 'MARIA')"));
    // insertItem() binds code 7 for every item, even when a case sets another rate. The rate a
    // case varies travels in the item's own VAL_ICMS and not through this row.
    QVERIFY(exec("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, DES_TRIBUTACAO, TIPO_TRIBUTACAO, VAL_ICMS, COD_BC_MR) "
                 "VALUES (7, 'ICMS 18%', 0, 18, '1')"));
}

// The order matters. The path is read while the handle still knows it, and the member is reset
// before removeDatabase(), because Qt warns that a connection is still in use while a QSqlDatabase
// copy refers to it.
void TestErpContract::cleanup() {
    const QString path = m_db.databaseName();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(kConnection);
    // The database of a failed case stays on disk, so its rows can be looked at after the run.
    if (!QTest::currentTestFailed())
        QFile::remove(path);
}

// Posts one item the way the integrator does. The coupon number fills both NUM_IDENT and
// NUM_CUPOM_FISCAL, and the unit price is worked out from the net total: 9.5 / 3, about 3.17. The
// quantity must not be zero. Returns false with the ERP's text when the item is refused.
bool TestErpContract::insertItem(const Item& item, QString* error) {
    const QVariantMap binds{{"NUM_IDENT", item.coupon},
                            {"COD_EAN", item.ean},
                            {"COD_LOJA", item.store},
                            {"COD_VENDEDOR", 0},
                            {"DES_HORA", QStringLiteral("1015")},
                            {"DES_SITUACAO_TRIB", item.situation},
                            {"DTA_MENSAL", QStringLiteral("032020")},
                            {"DTA_SAIDA", kDay},
                            {"FLG_ONLINE", QStringLiteral("S")},
                            {"NUM_CUPOM_FISCAL", item.coupon},
                            {"NUM_PDV", item.pdv},
                            {"QTD_TOTAL_PRODUTO", item.quantity},
                            {"TIPO_IND", 0},
                            {"TIPO_IND_3_11", 0},
                            {"TIPO_SAIDA", 0},
                            {"VAL_BC_ICMS", item.base},
                            {"VAL_ICMS", item.rate},
                            {"VAL_PRECO_VENDA", item.total / item.quantity},
                            {"VAL_TOTAL_PRODUTO", item.total},
                            {"VAL_VENDA_PDV", item.total},
                            {"VAL_DESCONTO", 1.0},
                            {"TIM_HORA", QTime(10, 15)},
                            {"VAL_ACRESCIMO", 0.5},
                            {"NUM_PEDIDO", 0},
                            {"COD_TRIBUTACAO", 7},
                            {"NUM_SEQ_ITEM", item.seq}};
    return exec(itemInsert(), binds, error);
}

// Writes a payment line for store 1, PDV 1 and operator 5. The net value is received minus change,
// and the change type is 2 when there is change and 0 otherwise: 10.00 received with 0.50 change
// gives 9.50 net and type 2. The cheque date is a null that still has the type QDate. Coupon and
// sequence tell the lines of a test apart, so repeating both violates the primary key.
bool TestErpContract::insertPaymentLine(int coupon, int seqFin, double received, double change, QString* error) {
    const QVariantMap binds{{"COD_LOJA", 1},
                            {"DTA_VENDA", kDay},
                            {"NUM_CUPOM_FISCAL", coupon},
                            {"NUM_PDV", 1},
                            {"COD_OPERADOR", 5},
                            {"COD_CLIENTE", 0},
                            {"NUM_CPF_CNPJ", QString()},
                            {"VAL_RECEBIDO", received},
                            {"VAL_TROCO", change},
                            {"COD_TIPO", 3},
                            {"HORA_MOV", QTime(10, 16)},
                            {"NUM_SEQ_FIN", seqFin},
                            {"COD_FINALIZADORA", 1},
                            {"VAL_LIQUIDO", received - change},
                            {"NUM_DOCTO", QString::number(coupon)},
                            {"COD_BANCO", 0},
                            {"COD_BARRA", QString()},
                            {"NUM_PARCELA", 1},
                            {"QTD_PARCELA", 1},
                            {"COD_SUPERVISOR", 0},
                            {"NUM_NSU_SITEF", QString()},
                            {"NUM_BIN_TEF", 0},
                            {"DTA_VENCIMENTO_CHEQUE", QVariant(QMetaType::fromType<QDate>())},
                            {"COD_VENDEDOR", 0},
                            {"NUM_CPF_NFX", QStringLiteral("0")},
                            {"NUM_TIPO_TROCO", change > 0 ? 2 : 0}};
    return exec(kFinalizadoraInsert, binds, error);
}

// Operator and movement type are parameters so that a case can name codes the ERP does not know
// and hit either foreign key. Store, till, day, time and sequence are fixed, so a second call with
// the same arguments is the same movement again, which the ERP refuses.
bool TestErpContract::insertTreasury(int coupon, int operatorCode, int type, double amount, QString* error) {
    const QVariantMap binds{{"CODLOJA", 1},
                            {"CODCAIXA", 1},
                            {"DTAMOV", kDay},
                            {"HRAMOV", QTime(10, 16)},
                            {"CODOPER", operatorCode},
                            {"CODENT", 1},
                            {"CODTPO", type},
                            {"STATUS", QStringLiteral("S")},
                            {"VALORMOV", amount},
                            {"NUM_SEQ", 1},
                            {"NUM_CUPOM_FISCAL", coupon},
                            {"NUM_TIPO_TROCO", 0}};
    return exec(kTreasuryInsert, binds, error);
}

// Posts one card installment with store 1 itself as the partner. The document number joins coupon
// and installment, such as 100/1, and the due date is 30 days after the sale, 2020-04-04. The
// first installment keeps the payment line's sequence, which is how the ERP ties the two together.
// Later ones are moved on: with seqFin 1, installment 2 gets 4 and installment 3 gets 5. The
// amount is used for the installment, the invoice total and the treasury value alike.
bool TestErpContract::insertReceivable(int coupon, int seqFin, int installment, double value, QString* error) {
    QVariantMap binds{{"COD_LOJA", 1},
                      {"COD_PARCEIRO", 1},
                      {"DES_PARCEIRO", QStringLiteral("LOJA CENTRO")},
                      {"NUM_CGC_CPF", QStringLiteral("12345678000190")},
                      {"NUM_CGC_CPF_TITULAR", QString()},
                      {"DES_TITULAR", QString()},
                      {"COD_ENTIDADE", 4},
                      {"DTA_EMISSAO", kDay},
                      {"DTA_ENTRADA", kDay},
                      {"NUM_PEDIDO", coupon},
                      {"NUM_DOCTO", QStringLiteral("%1/%2").arg(coupon).arg(installment)},
                      {"NUM_PDV", 1},
                      {"NUM_CUPOM_FISCAL", coupon},
                      {"NUM_CONDICAO", 30},
                      {"COD_CONDICAO", 2},
                      {"COD_CATEGORIA", 1},
                      {"COD_SUBCATEGORIA", 1},
                      {"COD_BANCO_PGTO", 341},
                      {"DES_CC", QStringLiteral("12345-6")},
                      {"DTA_VENCIMENTO", kDay.addDays(30)},
                      {"VAL_PARCELA", value},
                      {"NUM_PARCELA", installment},
                      {"QTD_PARCELA", 3},
                      {"COD_SUPERVISOR", 0},
                      {"COD_BANDEIRA_TEF", 2},
                      {"COD_AUTORIZACAO_TEF", 0},
                      {"NUM_BIN_TEF", 411111},
                      {"NUM_NSU_HOST_TEF", QStringLiteral("000123")},
                      {"NUM_NSU_SITEF", QStringLiteral("000456")},
                      {"COD_INSTITUICAO_TEF", QStringLiteral("1")},
                      {"COD_ESTABELECIMENTO_TEF", QStringLiteral("99")},
                      {"COD_TRANSACAO_TEF", 0},
                      {"COD_ADMINISTRADORA_TEF", QString()},
                      {"HRA_MOV", QTime(10, 16)},
                      {"COD_OPERADOR", 5},
                      {"VAL_TOTAL_NF", value},
                      {"VAL_TAXA_ADM", 0.0},
                      {"COD_TIPO", 3},
                      {"VAL_TESOURARIA", value},
                      {"NUM_SEQ_FIN", seqFin + (installment > 1 ? installment + 1 : 0)},
                      {"FLG_IMPORT", QStringLiteral("N")},
                      {"COD_CHAVE_CTB", 1}};
    return exec(kReceivableInsert, binds, error);
}

// Each row holds the steps that must succeed first, the step that must be refused, a word the
// refusal must contain, and a count that shows what the table holds afterwards. The word has to be
// in upper case, because the error text is converted before the search.
void TestErpContract::refusalsNameTheirCause_data() {
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("countSql");
    QTest::addColumn<int>("rowsAfter");

    // Marks the treasury of store 1, PDV 1 as conferred on the day. From then on the ERP refuses
    // both treasury movements and receivables for it, as two of the rows below check.
    const QString conferred = "INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                              "VALUES (1, 1, '2020-03-05', 1)";
    // The EAN is not registered by init(). With the flag at 'N' the ERP has no product to fall
    // back on and must refuse the item; the last row of itemValuesComputedByTheErp_data() covers
    // the opposite outcome.
    QTest::newRow("unregistered product, rule forbids miscellaneous")
        << QStringList{"UPDATE TAB_PARAMETRO_EMPRESA SET FLG_INSERE_PROD_DIVERSOS = 'N'"} << "item:7890000000999"
        << "EXC_PROD_DIVERSOS"
        << "SELECT COUNT(*) FROM TAB_PRODUTO_PDV" << 0;
    QTest::newRow("treasury movement on a conferred day") << QStringList{conferred} << "treasury:5:3"
                                                          << "EXC_TES_CONFERIDA"
                                                          << "SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP" << 0;
    // Setup and attempt are the same step. The first posting is accepted, the second refused, and
    // the count of 1 shows that the repetition neither added a row nor removed the first.
    QTest::newRow("treasury movement posted again") << QStringList{"treasury:5:3"} << "treasury:5:3"
                                                    << "EXC_EXISTE_CUPOM"
                                                    << "SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP" << 1;
    QTest::newRow("treasury movement of an unknown operator") << QStringList{} << "treasury:77:3"
                                                              << "FK_TAB_CAIXA_MOV_TEMP_2"
                                                              << "SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP" << 0;
    // Operator 5 exists, so the unknown type 61 is what fails. Type 3, used by the other treasury
    // rows, is not inserted by init() and therefore has to come with the new database.
    QTest::newRow("treasury movement of an unknown movement type") << QStringList{} << "treasury:5:61"
                                                                   << "FK_TAB_CAIXA_MOV_TEMP_4"
                                                                   << "SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP" << 0;
    // Here and in the next row the expected word is just part of a name, so other wording around
    // it in the ERP's message does not break the case.
    QTest::newRow("receivable on a conferred day") << QStringList{conferred} << "receivable:1"
                                                   << "CONFERIDA"
                                                   << "SELECT COUNT(*) FROM TAB_FLUXO" << 0;
    QTest::newRow("receivable posted again") << QStringList{"receivable:1"} << "receivable:1"
                                             << "EXISTENTE"
                                             << "SELECT COUNT(*) FROM TAB_FLUXO" << 1;
    // Uses store 2, the one set up with FLG_CONTROLE_FISCAL = 'N'. The same insert for store 1 is
    // accepted.
    QTest::newRow("daily summary of a store without fiscal control")
        << QStringList{} << "INSERT INTO TAB_MR (COD_LOJA, DTA_LANCAMENTO, NUM_PDV) VALUES (2, '2020-03-05', 1)"
        << "EXC_NAO_TEM_CONTROLE_FISCAL"
        << "SELECT COUNT(*) FROM TAB_MR" << 0;
    // The second insert does not name FLG_CONFERIDO. Counting rows with 'S' therefore proves that
    // the conferred summary survived, and not merely that one row is left.
    QTest::newRow("conferred daily summary written again")
        << QStringList{"INSERT INTO TAB_MR (COD_LOJA, DTA_LANCAMENTO, NUM_PDV, FLG_CONFERIDO) "
                       "VALUES (1, '2020-03-05', 1, 'S')"}
        << "INSERT INTO TAB_MR (COD_LOJA, DTA_LANCAMENTO, NUM_PDV) VALUES (1, '2020-03-05', 1)"
        << "PK_TAB_MR"
        << "SELECT COUNT(*) FROM TAB_MR WHERE FLG_CONFERIDO = 'S'" << 1;
    // The second insert tries to register the coupon as cancelled. The count asks for 'N', so the
    // case also shows that the refused insert did not change the state of the first.
    QTest::newRow("coupon registered twice")
        << QStringList{"INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO) "
                       "VALUES (1, '2020-03-05', 1, 100, 'N')"}
        << "INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO) "
           "VALUES (1, '2020-03-05', 1, 100, 'S')"
        << "PK_TAB_SEQ_CUPOM"
        << "SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE FLG_CANCELADO = 'N'" << 1;
    QTest::newRow("cancelled coupon recorded twice")
        << QStringList{"INSERT INTO TAB_CUPOM_CANCELADO (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_ESTORNO, "
                       "NUM_CHAVE_CFE, NUM_CFE, TIPO_CUPOM) VALUES (1, '2020-03-05', 1, 100, 'S', '', 0, 0)"}
        << "INSERT INTO TAB_CUPOM_CANCELADO (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_ESTORNO, NUM_CHAVE_CFE, "
           "NUM_CFE, TIPO_CUPOM) VALUES (1, '2020-03-05', 1, 100, 'S', '', 0, 0)"
        << "PK_TAB_CUPOM_CANCELADO"
        << "SELECT COUNT(*) FROM TAB_CUPOM_CANCELADO" << 1;
    QTest::newRow("payment line posted twice") << QStringList{"payment:1"} << "payment:1"
                                               << "PK_TAB_CUPOM_FINALIZADORA"
                                               << "SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA" << 1;
    // The two inserts share the code but differ in name, and the count looks for the first name,
    // so an overwritten customer would be noticed.
    QTest::newRow("customer code already taken")
        << QStringList{"INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE) VALUES (100001, 'JOAO')"}
        << "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE) VALUES (100001, 'CADASTRO AUTOMATICO')"
        << "EXISTE"
        << "SELECT COUNT(*) FROM TAB_CLIENTE WHERE DES_CLIENTE = 'JOAO'" << 1;
}

// Runs the setup, makes the attempt and checks three things in turn: that it was refused, that the
// refusal names its cause, and that the table holds what the row predicts.
void TestErpContract::refusalsNameTheirCause() {
    QFETCH(QStringList, setup);
    QFETCH(QString, attempt);
    QFETCH(QString, word);
    QFETCH(QString, countSql);
    QFETCH(int, rowsAfter);

    // "kind:argument" runs one of the integrator's own statements, anything else is plain SQL.
    auto run = [this](const QString& step, QString* error) {
        // "treasury:5:3" splits into the kind, operator 5 and movement type 3. A plain SQL step
        // matches none of the kinds and is passed on whole at the end, without bindings, so it
        // must not contain placeholders.
        const QStringList parts = step.split(QLatin1Char(':'));
        if (parts[0] == "item") {
            Item item;
            item.ean = parts[1];
            return insertItem(item, error);
        }
        if (parts[0] == "treasury")
            return insertTreasury(100, parts[1].toInt(), parts[2].toInt(), 10.0, error);
        if (parts[0] == "receivable")
            return insertReceivable(100, 1, parts[1].toInt(), 33.33, error);
        if (parts[0] == "payment")
            return insertPaymentLine(100, parts[1].toInt(), 20.0, 0.0, error);
        return exec(step, {}, error);
    };

    // Setup steps have to be accepted. Otherwise the attempt could be refused for a reason that
    // has nothing to do with the case.
    for (const QString& step : setup) {
        QString error;
        QVERIFY2(run(step, &error), qPrintable(error));
    }
    QString error;
    QVERIFY2(!run(attempt, &error), "the ERP accepted what it must refuse");
    QVERIFY2(error.toUpper().contains(word), qPrintable(QStringLiteral("'%1' not in: %2").arg(word, error)));
    // A count of 0 shows that the refused statement left nothing behind; a count of 1 shows that
    // just the setup row is there.
    QCOMPARE(value(countSql).toInt(), rowsAfter);
}

// The amounts are expected as text, with two decimals for the fiscal total and four for the
// debited ICMS, so the stored scale is checked together with the value.
void TestErpContract::itemValuesComputedByTheErp_data() {
    QTest::addColumn<int>("store");
    QTest::addColumn<QString>("ean");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("product");
    QTest::addColumn<QString>("fiscalTotal");
    QTest::addColumn<QString>("debitedIcms");

    // 9.50 at 18 % is 1.71, held with four decimals as 1.7100.
    QTest::newRow("taxed item") << 1 << "7891000000001"
                                << "T" << 9.5 << 18.0 << 10 << "9.50"
                                << "1.7100";
    // The base of 10.01 differs from the total of 9.50 on purpose. 10.01 at 17 % is 1.7017, while
    // the total would give 1.6150, so the result proves that the base is what gets taxed.
    QTest::newRow("taxed item, store rounds") << 1 << "7891000000001"
                                              << "T" << 10.01 << 17.0 << 10 << "9.50"
                                              << "1.7017";
    // Same figures as the row above but posted to store 2, which cuts the value after two
    // decimals: 1.7017 becomes 1.7000.
    QTest::newRow("taxed item, store truncates") << 2 << "7891000000001"
                                                 << "T" << 10.01 << 17.0 << 10 << "9.50"
                                                 << "1.7000";
    QTest::newRow("exempt item debits nothing") << 1 << "7891000000001"
                                                << "I" << 0.0 << 0.0 << 10 << "9.50"
                                                << "0.0000";
    // The EAN is unknown, so the ERP books the item under product 99. The tax still follows the
    // posted figures: 9.50 at 12 % is 1.1400.
    QTest::newRow("unregistered product posted as miscellaneous") << 1 << "7890000000999"
                                                                  << "T" << 9.5 << 12.0 << 99 << "9.50"
                                                                  << "1.1400";
}

// Inserts one item and reads back the columns the insert did not supply: the product code, the
// fiscal total, the debited ICMS and the cancellation flag. All of them must have been filled in
// by the ERP.
void TestErpContract::itemValuesComputedByTheErp() {
    QFETCH(int, store);
    QFETCH(QString, ean);
    QFETCH(QString, situation);
    QFETCH(double, base);
    QFETCH(double, rate);
    QFETCH(int, product);
    QFETCH(QString, fiscalTotal);
    QFETCH(QString, debitedIcms);

    QVERIFY(exec("UPDATE TAB_PARAMETRO_EMPRESA SET COD_PRODUTO_DIVERSOS = 99"));
    Item item;
    item.store = store;
    item.ean = ean;
    item.situation = situation;
    item.base = base;
    item.rate = rate;
    QString error;
    QVERIFY2(insertItem(item, &error), qPrintable(error));

    QSqlQuery query(m_db);
    // The casts to VARCHAR make the server write the decimals out, so the comparison is on exact
    // text such as "1.7100" and not on a double. No WHERE clause is needed, as the new database
    // holds just this one item.
    QVERIFY(query.exec("SELECT COD_PRODUTO, CAST(VAL_TOTAL_PRODUTO_FISC AS VARCHAR(20)), "
                       "CAST(VAL_DEB_ICMS_FISC AS VARCHAR(20)), FLG_CUPOM_CANCELADO FROM TAB_PRODUTO_PDV"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), product);
    QCOMPARE(query.value(1).toString(), fiscalTotal);
    QCOMPARE(query.value(2).toString(), debitedIcms);
    QCOMPARE(query.value(3).toString(), QStringLiteral("N"));
    // The sale took its quantity out of the store's stock.
    QCOMPARE(value("SELECT QTD_ESTOQUE FROM TAB_ESTOQUE WHERE COD_LOJA = :L AND COD_PRODUTO = :P",
                   {{"L", store}, {"P", product}})
                 .toDouble(),
             -3.0);
}

// Covers both orders in which a cancellation and an item can arrive: the item first and the
// cancellation later for coupon 100, and the reverse for coupon 101. The items must end up flagged
// 'S' in both, with the stock back at 0.
void TestErpContract::cancellationFlagFollowsTheCouponRegister() {
    Item first;
    QVERIFY(insertItem(first));
    QVERIFY(exec("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO, NUM_VERSAO_ONLINE) "
                 "VALUES (1, '2020-03-05', 1, 100, 'N', '62021')"));
    const QString flagOf100 = "SELECT FLG_CUPOM_CANCELADO FROM TAB_PRODUTO_PDV WHERE NUM_CUPOM_FISCAL = 100";
    // Registering the coupon with 'N' must leave the item as it was. This also fixes the starting
    // point, so the 'S' further down can be put down to the update.
    QCOMPARE(value(flagOf100).toString(), QStringLiteral("N"));

    // The statement the cancellation step sends.
    QVERIFY(exec(joined({"update tab_seq_cupom", "set    FLG_CANCELADO = 'S'", "where  cod_loja =:pCod_Loja",
                         "and    dta_Seq  =:pDta_Seq", "and    num_pdv  =:pNum_pdv", "and    num_seq  =:pNum_seq"}),
                 {{"pCod_Loja", 1}, {"pDta_Seq", kDay}, {"pNum_pdv", 1}, {"pNum_seq", 100}}));
    QCOMPARE(value(flagOf100).toString(), QStringLiteral("S"));
    // The sale had taken the stock to -3 and the cancellation returns the 3. The update touched
    // the coupon register alone, so both the flag and the stock were changed by the ERP.
    QCOMPARE(value("SELECT QTD_ESTOQUE FROM TAB_ESTOQUE WHERE COD_LOJA = 1 AND COD_PRODUTO = 10").toDouble(), 0.0);

    // An item arriving after its coupon was recorded as cancelled is born cancelled.
    QVERIFY(exec("INSERT INTO TAB_CUPOM_CANCELADO (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_ESTORNO, NUM_CHAVE_CFE, "
                 "NUM_CFE, TIPO_CUPOM) VALUES (1, '2020-03-05', 1, 101, 'S', '', 0, 0)"));
    // Same item as before on coupon 101, for which a cancellation record already exists though no
    // item does.
    Item late;
    late.coupon = 101;
    QVERIFY(insertItem(late));
    QCOMPARE(value("SELECT FLG_CUPOM_CANCELADO FROM TAB_PRODUTO_PDV WHERE NUM_CUPOM_FISCAL = 101").toString(),
             QStringLiteral("S"));
    // Still 0: an item that is born cancelled must not take its quantity out of the stock,
    // otherwise this would read -3.
    QCOMPARE(value("SELECT QTD_ESTOQUE FROM TAB_ESTOQUE WHERE COD_LOJA = 1 AND COD_PRODUTO = 10").toDouble(), 0.0);
}

// Follows one payment line through three states: without a receivable, with one, and after its
// removal. The ERP has to keep the flag in step both ways, since the test writes to the payment
// and receivable tables and just reads TAB_CUPOM_PDV.
void TestErpContract::paymentLineCountsAsFinancedOnceItHasAReceivable() {
    const QVariantMap line{
        {"DTA_ENTRADA", kDay}, {"COD_LOJA", 1}, {"NUM_PDV", 1}, {"NUM_CUPOM_FISCAL", 100}, {"NUM_SEQ_FIN", 2}};
    QString error;
    QVERIFY2(insertPaymentLine(100, 2, 100.0, 0.0, &error), qPrintable(error));
    // Nothing here inserts into TAB_CUPOM_PDV, so this row was created by the ERP from the payment
    // line, and it starts as not financed.
    QCOMPARE(value("SELECT COUNT(*) FROM TAB_CUPOM_PDV WHERE NUM_CUPOM_FISCAL = 100 AND FLG_FINANCEIRO = 'N'").toInt(),
             1);
    QCOMPARE(value(kFinancedQuery, line).toInt(), 0);

    // Coupon 100 and sequence 2 match the payment line above. One installment of 33.33 against a
    // payment of 100.00 is enough: the flag says that a receivable exists, not that it covers the
    // amount.
    QVERIFY2(insertReceivable(100, 2, 1, 33.33, &error), qPrintable(error));
    QCOMPARE(value(kFinancedQuery, line).toInt(), 1);
    // The column is not part of the receivable insert. The ERP fills it in, here with the same 1
    // that was bound as the partner code.
    QCOMPARE(value("SELECT COD_PARCEIRO_ONLINE FROM TAB_FLUXO").toInt(), 1);

    // Once its one receivable is gone the line must no longer count as financed.
    QVERIFY(exec("DELETE FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = 100"));
    QCOMPARE(value(kFinancedQuery, line).toInt(), 0);
}

// gen_id() advances the generator and returns the new value, so each call of value() uses up one
// key. The test's connection is the one drawing keys, hence the exact step of 1 between two calls.
void TestErpContract::accountingKeyGrows() {
    const QString next = "select gen_id(GEN_CHAVE_CTB, 1) AS PROX_COD from rdb$database;";
    const qlonglong first = value(next).toLongLong();
    const qlonglong second = value(next).toLongLong();
    // A failed read would come back as 0, so this check also proves that the first query returned
    // a key.
    QVERIFY(first > 0);
    QCOMPARE(second, first + 1);
}

// Two contracts in one case. The ERP has to number reprocessing requests by itself, and the
// entries of the occurrence and log tables have to come back through one combined list, newest
// first and with their accents intact.
void TestErpContract::keysAssignedOnInsertAndLogViewReadable() {
    const QString schedule =
        joined({"INSERT INTO TAB_FRENTE_REPROC", "(NUM_CUPOM", ",DTA_CUPOM", ",NUM_PDV", ",COD_LOJA", ",TIPO_REPROC",
                ",DTA_INCLUSAO", ",FLG_CONCLUIDO)", "VALUES", "(:NUM_CUPOM", ",:DTA_CUPOM", ",:NUM_PDV", ",:COD_LOJA",
                ",:TIPO_REPROC", ",:DTA_INCLUSAO", ",'N')"});
    // Schedules two coupons. The insert does not name COD_REPROC, so the ERP must supply it.
    for (int coupon : {100, 101}) {
        QVERIFY(exec(schedule, {{"NUM_CUPOM", coupon},
                                {"DTA_CUPOM", kDay},
                                {"NUM_PDV", 1},
                                {"COD_LOJA", 1},
                                {"TIPO_REPROC", 1},
                                {"DTA_INCLUSAO", QDateTime(kDay, QTime(18, 0))}}));
    }
    // Two distinct keys that are not null for two rows: a missing key or a repeated one would
    // bring the count below 2.
    QCOMPARE(value("SELECT COUNT(DISTINCT COD_REPROC) FROM TAB_FRENTE_REPROC WHERE COD_REPROC IS NOT NULL").toInt(), 2);

    // Dated 10:20, one minute before the log entry below. That minute decides the order of the
    // combined list. NUM_TIPO 1 is what the list later shows as a notice.
    QVERIFY(exec(joined({"INSERT INTO TAB_OCORRENCIA_ONLINE (COD_LOJA, DTA_OCORRENCIA, DTA_CUPOM, NUM_PDV, "
                         "NUM_CUPOM_FISCAL, DES_TITULO, DES_EXCECAO, DES_TEXTO, DES_SQL, NUM_TIPO)",
                         "VALUES (:COD_LOJA, :DTA_OCORRENCIA, :DTA_CUPOM, :NUM_PDV, :NUM_CUPOM_FISCAL, :DES_TITULO, "
                         ":DES_EXCECAO, :DES_TEXTO, :DES_SQL, :NUM_TIPO)"}),
                 {{"COD_LOJA", 1},
                  {"DTA_OCORRENCIA", QDateTime(kDay, QTime(10, 20))},
                  {"DTA_CUPOM", kDay},
                  {"NUM_PDV", 1},
                  {"NUM_CUPOM_FISCAL", 100},
                  {"DES_TITULO", QStringLiteral("Validação de itens do cupom")},
                  {"DES_EXCECAO", QStringLiteral("Item duplicado na leitura do cupom. Sequencial: 1")},
                  {"DES_TEXTO", QStringLiteral("Leitura duplicada desconsiderada.")},
                  {"DES_SQL", QStringLiteral("Ultimo ponto depuração:  3 - ProcessaItens - ")},
                  {"NUM_TIPO", 1}}));
    QVERIFY(exec(joined({"INSERT INTO TAB_LOG_ONLINE (DTA_LOG, ",
                         "COD_LOJA, ",
                         "DES_USUARIO, ",
                         "DES_MAQUINA, ",
                         "DES_PATH_APLICACAO, ",
                         "NUM_IP, ",
                         "DES_LOG,",
                         "NUM_TIPO_LOG,",
                         "NUM_PDV,",
                         "DTA_MR)",
                         "VALUES (:DTA_LOG, ",
                         ":COD_LOJA, ",
                         ":DES_USUARIO, ",
                         ":DES_MAQUINA, ",
                         ":DES_PATH_APLICACAO, ",
                         ":NUM_IP, ",
                         ":DES_LOG,",
                         ":NUM_TIPO_LOG,",
                         ":NUM_PDV,",
                         ":DTA_MR)"}),
                 {{"DTA_LOG", QDateTime(kDay, QTime(10, 21))},
                  {"COD_LOJA", 1},
                  {"DES_USUARIO", QStringLiteral("Varno")},
                  {"DES_MAQUINA", QStringLiteral("RETAGUARDA01")},
                  {"DES_PATH_APLICACAO", QStringLiteral("C:\\Varno\\")},
                  {"NUM_IP", QStringLiteral("10.0.0.5")},
                  {"DES_LOG", QStringLiteral("Abertura do VARNO.")},
                  {"NUM_TIPO_LOG", 0},
                  {"NUM_PDV", 0},
                  {"DTA_MR", kDay}}));

    // The integrator's log view, both tables in one list.
    QSqlQuery view(m_db);
    // Joins occurrences and log entries under common column names. Occurrences bring their own
    // title and text and get their type from NUM_TIPO, while log entries get a fixed title and
    // type and a text put together from user, machine, path and IP. ORDER BY 2 refers to the date
    // column, which comes from a different source column in each half.
    QVERIFY2(view.exec(joined(
                 {"SELECT CAST(COD_LOJA AS INTEGER) AS COD_LOJA,",
                  "       DTA_OCORRENCIA,",
                  "       CAST(DES_TITULO AS VARCHAR(4000)) AS DES_TITULO,",
                  "       CAST(DES_TEXTO AS VARCHAR(4000)) AS DES_TEXTO,",
                  "       CAST(DES_TIPO_OCORRENCIA AS VARCHAR(4000)) AS DES_TIPO_OCORRENCIA",
                  "FROM",
                  "(SELECT TAB_OCORRENCIA_ONLINE.COD_LOJA AS COD_LOJA,",
                  "        TAB_OCORRENCIA_ONLINE.DTA_OCORRENCIA AS DTA_OCORRENCIA,",
                  "        TAB_OCORRENCIA_ONLINE.DES_TITULO AS DES_TITULO,",
                  "        TAB_OCORRENCIA_ONLINE.DES_TEXTO AS DES_TEXTO,",
                  "        CASE TAB_OCORRENCIA_ONLINE.NUM_TIPO",
                  "          WHEN 1 THEN 'Aviso - Varno'",
                  "          WHEN 2 THEN 'Erro - Varno'",
                  "        END AS DES_TIPO_OCORRENCIA",
                  "FROM TAB_OCORRENCIA_ONLINE",
                  "UNION ALL",
                  "SELECT TAB_LOG_ONLINE.COD_LOJA AS COD_LOJA,",
                  "       TAB_LOG_ONLINE.DTA_LOG AS DTA_OCORRENCIA,",
                  "       'Validações e Controle' AS DES_TITULO,",
                  "       'Usuário: ' || TAB_LOG_ONLINE.DES_USUARIO || ' | Maquina: ' || TAB_LOG_ONLINE.DES_MAQUINA "
                  "|| ' | Path Aplicação: ' || TAB_LOG_ONLINE.DES_PATH_APLICACAO || ' | IP:' || "
                  "TAB_LOG_ONLINE.NUM_IP AS DES_TEXTO,",
                  "       'Aviso - Varno' AS DES_TIPO_OCORRENCIA",
                  "FROM TAB_LOG_ONLINE)",
                  "ORDER BY 2 DESC"})),
             qPrintable(view.lastError().text()));
    // The log entry of 10:21 comes first because the list is sorted by date in descending order.
    QVERIFY(view.next());
    // Comparing the whole text checks every part of the concatenation at once. In SQL a single
    // null part would make the entire text null.
    QCOMPARE(view.value("DES_TEXTO").toString(),
             QStringLiteral("Usuário: Varno | Maquina: RETAGUARDA01 | Path Aplicação: C:\\Varno\\ | IP:10.0.0.5"));
    // The occurrence of 10:20 follows, with its type number 1 translated by the CASE expression.
    QVERIFY(view.next());
    QCOMPARE(view.value("DES_TITULO").toString(), QStringLiteral("Validação de itens do cupom"));
    QCOMPARE(view.value("DES_TIPO_OCORRENCIA").toString(), QStringLiteral("Aviso - Varno"));
}

// The view must return a row for a customer with a payment condition of its own, joined with that
// condition's texts, and none for a customer without one. The integrator can then tell the two
// apart by the presence of a row.
void TestErpContract::customerConditionView() {
    QVERIFY(
        exec("INSERT INTO TAB_CONDICAO (COD_CONDICAO, DES_CONDICAO, DES_DEFINICAO) VALUES (8, 'DIA FIXO', 'Dia 10')"));
    // Customer 500 names condition 8 and entity 4, both of which exist, and has its own
    // NUM_CONDICAO of 10. Customer 501 below leaves all three out.
    QVERIFY(exec("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, COD_ENTIDADE, NUM_CONDICAO, "
                 "COD_CONDICAO) VALUES (500, 'ANA', '12345678909', 4, 10, 8)"));
    QVERIFY(exec("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (501, 'RUI', '98765432100')"));

    QSqlQuery query(m_db);
    QVERIFY(query.prepare(
        joined({"SELECT * FROM VW_CONDICAO_CLIENTE", "      WHERE", "      COD_CLIENTE = :COD_CLIENTE"})));
    // The query is used directly here, without exec(), so the colon has to be part of the name.
    query.bindValue(":COD_CLIENTE", 500);
    QVERIFY(query.exec());
    QVERIFY(query.next());
    QCOMPARE(query.value("NUM_CONDICAO").toInt(), 10);
    QCOMPARE(query.value("COD_CONDICAO").toInt(), 8);
    QCOMPARE(query.value("COD_ENTIDADE").toInt(), 4);
    // This text and the next are stored in TAB_CONDICAO and not with the customer, so they prove
    // that the view followed COD_CONDICAO 8.
    QCOMPARE(query.value("DES_CONDICAO").toString(), QStringLiteral("DIA FIXO"));
    QCOMPARE(query.value("DES_DEFINICAO").toString(), QStringLiteral("Dia 10"));

    // The prepared query is run again with another customer; executing it drops the earlier
    // result.
    query.bindValue(":COD_CLIENTE", 501);
    QVERIFY(query.exec());
    QVERIFY2(!query.next(), "a customer without a condition of its own must have no row");
}

// Two coupons of PDV 1 on the day, with items, register rows, payment lines, receivables and
// treasury movements, plus one coupon of PDV 2 that no PDV-1 procedure may touch.
void TestErpContract::seedDay() {
    // Item, payment and receivable are 9.50 each, so the coupons balance. The receivable comes
    // after the payment line and carries the same sequence 1, the order in which
    // paymentLineCountsAsFinancedOnceItHasAReceivable() shows the ERP linking them.
    for (int coupon : {100, 101}) {
        Item item;
        item.coupon = coupon;
        QVERIFY(insertItem(item));
        QVERIFY(exec("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO) "
                     "VALUES (1, '2020-03-05', 1, :C, 'N')",
                     {{"C", coupon}}));
        QVERIFY(insertPaymentLine(coupon, 1, 9.5, 0.0));
        QVERIFY(insertReceivable(coupon, 1, 1, 9.5));
        QVERIFY(insertTreasury(coupon, 5, 3, 9.5));
    }
    // Has an item but no register row, payment, receivable or treasury movement. Counts over the
    // financial tables therefore concern PDV 1 alone, while item counts include this one.
    Item other;
    other.coupon = 300;
    other.pdv = 2;
    QVERIFY(insertItem(other));
    // Three items of 3 each. The stock figures expected by the cancellation cases are counted from
    // this -9.
    QCOMPARE(value("SELECT QTD_ESTOQUE FROM TAB_ESTOQUE WHERE COD_LOJA = 1 AND COD_PRODUTO = 10").toDouble(), -9.0);
}

// Each row gives the call as the program sends it, whether the treasury is conferred beforehand,
// and what to find afterwards. The expected figures start from seedDay(): stock -9, three items,
// two registered coupons.
void TestErpContract::cancellationProcedures_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("conferred");
    QTest::addColumn<QStringList>("checks"); // "SQL|expected" pairs

    // This prefix and the next end in the separator, so adding the expected number completes a
    // check: stock + "-6" asks for the stock and expects -6.
    const QString stock = "SELECT QTD_ESTOQUE FROM TAB_ESTOQUE WHERE COD_LOJA = 1 AND COD_PRODUTO = 10|";
    const QString counted = "SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE FLG_CUPOM_CANCELADO = 'N'|";
    // Coupon 100 gives back its 3, so the stock goes from -9 to -6 and two of the three items
    // still count. Its payment register rows are gone as well.
    QTest::newRow("cancel one coupon")
        << "EXECUTE PROCEDURE STP_CANCELA_CUPOM(:COD_LOJA, :DTA_SAIDA, :NUM_CUPOM_FISCAL, :NUM_PDV) " << false
        << QStringList{stock + "-6", counted + "2", "SELECT FLG_CANCELADO FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 100|S",
                       "SELECT COUNT(*) FROM TAB_CUPOM_PDV WHERE NUM_CUPOM_FISCAL = 100|0"};
    // Both coupons of PDV 1 are reversed: -9 plus 6 leaves -3, and the one item still counted is
    // that of PDV 2. The three item rows remain, because this procedure flags them and does not
    // delete them.
    QTest::newRow("reverse the day's reading")
        << "EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL( 1,'3-5-2020','032020',1)" << false
        << QStringList{stock + "-3", counted + "1", "SELECT COUNT(*) FROM TAB_PRODUTO_PDV|3"};
    // Deletes the two items of PDV 1 and keeps the one of PDV 2. The coupon register is a separate
    // step and must still hold both coupons.
    QTest::newRow("remove the day's items")
        << "EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TEMP( 1,'3-5-2020',1)" << false
        << QStringList{"SELECT COUNT(*) FROM TAB_PRODUTO_PDV|1", "SELECT COUNT(*) FROM TAB_SEQ_CUPOM|2"};
    // The counterpart of the row above: both register rows go and all three items stay.
    QTest::newRow("remove the day's coupon register")
        << "EXECUTE PROCEDURE STP_LEITURA_VDA_CANCELA( 1,'3-5-2020',1)" << false
        << QStringList{"SELECT COUNT(*) FROM TAB_SEQ_CUPOM|0", "SELECT COUNT(*) FROM TAB_PRODUTO_PDV|3"};
    QTest::newRow("remove the day's financial postings")
        << "EXECUTE PROCEDURE STP_DELETA_FINANCEIRO( 1,'3-5-2020',1)" << false
        << QStringList{"SELECT COUNT(*) FROM TAB_FLUXO|0", "SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP|0",
                       "SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA|0", "SELECT COUNT(*) FROM TAB_CUPOM_PDV|0"};
    // Same call as the row above, but on a conferred day. The procedure must end without an error
    // and leave the postings of both coupons in place.
    QTest::newRow("conferred treasury keeps the financial postings")
        << "EXECUTE PROCEDURE STP_DELETA_FINANCEIRO( 1,'3-5-2020',1)" << true
        << QStringList{"SELECT COUNT(*) FROM TAB_FLUXO|2", "SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP|2",
                       "SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA|2"};
    // Affects coupon 101 alone, named by the last argument. Its 3 return to the stock, giving -6,
    // and the other two items still count.
    QTest::newRow("reverse one coupon's stock")
        << "EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO( 1,'3-5-2020','032020',1,101)" << false
        << QStringList{stock + "-6", counted + "2",
                       "SELECT FLG_CUPOM_CANCELADO FROM TAB_PRODUTO_PDV WHERE NUM_CUPOM_FISCAL = 101|S"};
}

void TestErpContract::cancellationProcedures() {
    QFETCH(QString, call);
    QFETCH(bool, conferred);
    QFETCH(QStringList, checks);

    // Runs before the conferred status is entered, because on a conferred day the ERP would refuse
    // the receivables and treasury movements it posts.
    seedDay();
    if (QTest::currentTestFailed())
        return;
    if (conferred)
        QVERIFY(exec("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                     "VALUES (1, 1, '2020-03-05', 1)"));

    QVariantMap binds;
    // Just the call for a single coupon has placeholders; the others carry their arguments as
    // literals. The coupon bound here is 100, the one that row's checks ask about.
    if (call.contains(':'))
        binds = {{"COD_LOJA", 1}, {"DTA_SAIDA", kDay}, {"NUM_CUPOM_FISCAL", 100}, {"NUM_PDV", 1}};
    QString error;
    QVERIFY2(exec(call, binds, &error), qPrintable(error));

    for (const QString& check : checks) {
        // The text before the first bar is the SQL and the rest is the expected value. A check
        // must therefore not use a bar in its SQL, which rules out the || operator.
        const QString sql = check.section(QLatin1Char('|'), 0, 0);
        const QString expected = check.section(QLatin1Char('|'), 1);
        const QVariant actual = value(sql);
        // Without this check a query that fails or finds no row would turn into 0.0 and pass as an
        // expected 0.
        QVERIFY2(actual.isValid(), qPrintable(sql));
        // Flags are compared as text, trimmed because fixed-length CHAR columns are padded with
        // blanks. Counts and stock are compared as numbers, so the "-6" of a check matches however
        // many decimals the column has.
        if (actual.typeId() == QMetaType::QString)
            QCOMPARE(actual.toString().trimmed(), expected);
        else
            QCOMPARE(actual.toDouble(), expected.toDouble());
    }
}

// The summary sets three totals per PDV against each other: the daily summary, the items and the
// payments. One PDV agrees in all three and the other in none, and the figures are read through
// both queries the programs use.
void TestErpContract::salesSummaryPerPdv() {
    // PDV 1 balanced (items, payments and summary 9.50 each); PDV 2 paid 5.00 short and without summary.
    Item balanced;
    QVERIFY(insertItem(balanced));
    // 10.00 received less 0.50 change leaves the 9.50 that the item of coupon 100 adds up to.
    QVERIFY(insertPaymentLine(100, 1, 10.0, 0.5));
    QVERIFY(exec("INSERT INTO TAB_MR (COD_LOJA, DTA_LANCAMENTO, NUM_PDV, VAL_VENDA_BRUTA, VAL_BC_ICMS_1) "
                 "VALUES (1, '2020-03-05', 1, 9.5, 9.5)"));
    // An item of 9.50 on PDV 2. No TAB_MR row is written for this PDV, so its summary total has to
    // come out as 0.
    Item shortPaid;
    shortPaid.coupon = 200;
    shortPaid.pdv = 2;
    QVERIFY(insertItem(shortPaid));
    // Written out in full because insertPaymentLine() is fixed to PDV 1. The 4.50 received is 5.00
    // less than the item.
    QVERIFY(
        exec("INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_FIN, "
             "COD_FINALIZADORA, VAL_RECEBIDO, VAL_TROCO, COD_TIPO) VALUES (1, '2020-03-05', 2, 200, 1, 1, 4.5, 0, 3)"));

    // As the daily analysis sends them.
    QVERIFY(exec("DELETE FROM TMP_STP_REL_CONF_CAIXA"));
    QString error;
    // What matters here is that the call is accepted with these parameters; the values it produces
    // are not read.
    QVERIFY2(exec("EXECUTE PROCEDURE STP_REL_TES_VDA(:pLOJA, :pDATA,0)", {{"pLOJA", 1}, {"pDATA", kDay}}, &error),
             qPrintable(error));
    QSqlQuery differences(m_db);
    QVERIFY(differences.prepare(
        joined({"SELECT OUT_DES_DIFERENCA, ", " OUT_PDV ", "FROM STP_RESUMO_VENDAS(:pLOJA, :pDATA) "})));
    differences.bindValue(":pLOJA", 1);
    differences.bindValue(":pDATA", kDay);
    QVERIFY2(differences.exec(), qPrintable(differences.lastError().text()));
    // The rows are expected in order of PDV, so the balanced PDV 1 comes first.
    QVERIFY(differences.next());
    QCOMPARE(differences.value("OUT_PDV").toInt(), 1);
    QCOMPARE(differences.value("OUT_DES_DIFERENCA").toString(), QStringLiteral("Sem diferenca"));
    QVERIFY(differences.next());
    QCOMPARE(differences.value("OUT_PDV").toInt(), 2);
    // Items less payments is 9.50 - 4.50 = 5.00. Summary less items is 0 - 9.50 = -9.50. Each
    // difference is signed as the first name minus the second.
    QCOMPARE(differences.value("OUT_DES_DIFERENCA").toString(),
             QStringLiteral("Itens x Financeiro: 5.00; Mapa x Itens: -9.50"));
    // Just the two PDVs with sales may appear, one row each.
    QVERIFY(!differences.next());

    // As the sales summary screen reads the totals.
    QSqlQuery totals(m_db);
    // Store, date and PDV are read by their aliases and the three totals by the procedure's own
    // output names, so both sets of names belong to what the screen relies on.
    QVERIFY(totals.prepare(
        joined({"SELECT OUT_LOJA AS LOJA", ", OUT_DATA AS DATA", ", OUT_PDV  as PDV", ", OUT_TOTAL_MR",
                ", OUT_TOTAL_ITENS", ", OUT_TOTAL_FINANCEIRO", "FROM STP_RESUMO_VENDAS", "(:pLOJA, :pDATA)"})));
    totals.bindValue(":pLOJA", 1);
    totals.bindValue(":pDATA", kDay);
    QVERIFY(totals.exec());
    QVERIFY(totals.next());
    QCOMPARE(totals.value("LOJA").toInt(), 1);
    QCOMPARE(totals.value("DATA").toDate(), kDay);
    QCOMPARE(totals.value("OUT_TOTAL_MR").toDouble(), 9.5);
    QCOMPARE(totals.value("OUT_TOTAL_ITENS").toDouble(), 9.5);
    QCOMPARE(totals.value("OUT_TOTAL_FINANCEIRO").toDouble(), 9.5);
    QVERIFY(totals.next());
    QCOMPARE(totals.value("PDV").toInt(), 2);
    // PDV 2 must be listed even though it has no daily summary, with that total reading as 0.
    QCOMPARE(totals.value("OUT_TOTAL_MR").toDouble(), 0.0);
    QCOMPARE(totals.value("OUT_TOTAL_FINANCEIRO").toDouble(), 4.5);
}

// Supplies a main() with a QCoreApplication, which Qt needs to load the database driver plugin,
// and no GUI. The include after it brings in the generated meta-object code, required because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestErpContract)
#include "TestErpContract.moc"
