// The receivables of sale coupons against a real point of sale (MariaDB) and ERP (Firebird): the TAB_FLUXO
// columns of every payment kind, card instalments to the cent, cheques typed and read by CMC-7, agreement
// customers and their own conditions, a customer the ERP does not know, posting a coupon again, a treasury
// day already conferred, lock conflicts on card lines, and the synthetic receivable of a store's day.

#include "SyncRig.h"

#include "config/KorvaConfig.h"
#include "context/SyncContext.h"
#include "data/TDMTabFRENTE.h"
#include "data/TDMTabGST.h"
#include "db/RunCache.h"
#include "finance/FinancialPosting.h"

#include <QDir>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using TestSupport::run;

namespace {

// The expected dates in the tests are worked out by hand from this day: a 30-day condition falls
// due on 2025-04-09 (21 days to the end of March, then 9) and a 10-day one on 2025-03-20. Moving
// kDia means rewriting those literals too.
const QDate kDia(2025, 3, 10); // a Monday
// The SQL that fills the ERP spells the store as 3 and the conferred PDV as 2 in plain text, and
// so do many expected values. Changing kLoja or kPdv alone would leave the coupons pointing at a
// store or PDV those rows do not describe.
constexpr int kLoja = 3;
constexpr int kPdv = 2;
constexpr int kOutroPdv = 5;
// Stands for SQL NULL in the compared texts, so a column left NULL and a column holding an empty
// string are told apart. For a card, for example, COD_BANCO is expected as NULL but DES_TITULAR as
// an empty string.
const QString kNulo = QStringLiteral("<null>");
// A CMC-7 line: bank 341, cheque number 000056 (digits 12 to 17).
const QString kCmc7 = QStringLiteral("<34100123<0180000567>123456789012");
// kCmc7 with its separators removed: the 8, 10 and 12 digits of its three fields joined into 30.
// The first three give bank 341, and this digits-only form is what COD_BARRA is expected to hold
// in the ERP.
const QString kCmc7Digitos = QStringLiteral("341001230180000567123456789012");

using Colunas = QMap<QString, QString>;

} // namespace

// Each test writes a coupon and its payment lines to the point of sale, posts them with posta()
// and then compares three results: the rows of TAB_FLUXO, the reported occurrences and the calls
// made to the treasury hook. Qt Test runs init() and cleanup() around each test and each row of
// its _data function, so tests share no ERP rows. initTestCase() prepares the point of sale once,
// and its coupon tables are emptied before each test.
class TestFinancialPosting : public QObject {
    Q_OBJECT

private:
    // Must stay the first member, because the references below are bound to its fields when the
    // fixture is constructed.
    SyncRig m_rig;
    // These are references to the rig's own members, not copies. For the two smart pointers this
    // means a test reaches whatever object the rig holds at that moment; a raw pointer taken once
    // would dangle as soon as the rig replaced the object.
    RecordingSyncView& m_view = m_rig.view;
    std::unique_ptr<SyncContext>& m_ctx = m_rig.ctx;
    std::unique_ptr<TDMTabGST>& m_gst = m_rig.gst;
    // Built in init() on a raw pointer to the context, which it does not own. It therefore has to
    // be destroyed before the rig closes.
    std::unique_ptr<FinancialPosting> m_fp;
    // What the treasury hook saw: the line's two-digit key and ERP method, once per call.
    QStringList m_tesouraria;

    // The connection is asked of the rig on each call and not kept, so a helper does not hold on
    // to a connection from an earlier test.
    DbConnection& erp() { return m_rig.erp(); }
    DbConnection& pos() { return m_rig.pos(); }

    // Turns a database value into the text the expected tables use. Dates and times get a fixed
    // format, so 2025-03-10 and 10:15:30 compare as plain strings whatever the locale; other types
    // use QVariant's own conversion.
    static QString comoTexto(const QVariant& v) {
        // NULL has to be tested first: QVariant turns a null value into an empty string, which
        // would then look the same as a column that holds one.
        if (v.isNull())
            return kNulo;
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(Qt::ISODate);
        // The explicit format leaves out milliseconds, so the coupon's time compares as 10:15:30.
        if (v.typeId() == QMetaType::QTime)
            return v.toTime().toString(QStringLiteral("HH:mm:ss"));
        return v.toString();
    }

    // Every column of TAB_FLUXO as text, amounts as the ERP writes them (two places).
    QList<Colunas> fluxos() {
        QList<Colunas> lista;
        // The first query returns no rows and serves only to learn the column names. The second
        // can then wrap the amounts without a fixed column list here, and a column added to the
        // table is picked up by itself.
        QSqlQuery nomes = erp().newQuery();
        if (!nomes.exec(QStringLiteral("SELECT FIRST 0 * FROM TAB_FLUXO"))) {
            qWarning("%s", qPrintable(nomes.lastError().text()));
            return lista;
        }
        QStringList colunas;
        const QSqlRecord campos = nomes.record();
        for (int i = 0; i < campos.count(); ++i) {
            // Columns beginning with VAL_ are cast to text by the ERP, so 33.34 arrives as those
            // characters and does not pass through a floating-point number. The alias gives the
            // cast its column name back, which the lookups by name depend on.
            const QString nome = campos.fieldName(i).toUpper();
            colunas << (nome.startsWith(QLatin1String("VAL_"))
                            ? QStringLiteral("CAST(%1 AS VARCHAR(30)) AS %1").arg(nome)
                            : nome);
        }
        // Releases the finished statement before the second query opens on the same connection.
        nomes.finish();
        QSqlQuery q = erp().newQuery();
        // Tests address rows by position, such as rows[0] for the first synthetic receivable, and
        // compare lists of instalments in sequence. They need a fixed row order, which SQL does
        // not promise without this ORDER BY.
        if (!q.exec(QStringLiteral("SELECT %1 FROM TAB_FLUXO ORDER BY NUM_REGISTRO").arg(colunas.join(", ")))) {
            qWarning("%s", qPrintable(q.lastError().text()));
            return lista;
        }
        while (q.next()) {
            Colunas c;
            const QSqlRecord r = q.record();
            // Keys are stored in upper case, so the expected tables have to spell column names
            // that way whatever case the driver reports.
            for (int i = 0; i < r.count(); ++i)
                c.insert(r.fieldName(i).toUpper(), comoTexto(r.value(i)));
            lista << c;
        }
        return lista;
    }

    // Reads a single value: the first column of the first row, as text. A failed query or an empty
    // result gives an empty string and a warning, while a SQL NULL gives the NULL marker. SUM over
    // an empty table, for instance, returns one row holding NULL and so yields the marker.
    QString um(DbConnection& conn, const QString& sql) {
        QSqlQuery q = conn.newQuery();
        if (!q.exec(sql) || !q.next()) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return QString();
        }
        return comoTexto(q.value(0));
    }

    using Ocorrencia = SyncRig::Ocorrencia;
    QList<Ocorrencia> ocorrencias() { return m_rig.ocorrencias(); }

    // Joins the reported occurrences into one text for failure messages, so that a test expecting
    // none shows what the posting complained about.
    QString resumoOcorrencias() {
        QStringList linhas;
        for (const Ocorrencia& o : ocorrencias())
            linhas << QStringLiteral("%1 | %2 | %3").arg(o.titulo, o.texto, o.excecao);
        return linhas.join(QLatin1Char('\n'));
    }

    // Writes the coupon's header with LV at 0, which leaves it pending for the reader; posta()
    // would not find it otherwise. The time 10:15:30 is the one later expected in HRA_MOV. Payment
    // lines are added separately by financeiro() with the same number, day and PDV.
    bool cupom(qint64 numero, const QDate& dia = kDia, int pdv = kPdv) {
        return run(pos(),
                   QStringLiteral("INSERT INTO cupom (DATA, NUMERO_LOJA, PDV, CUPOM, CUPOM_CANCELADO, TIPO_OPERACAO, "
                                  "NUM_CPF_NFX, LV) VALUES (?, ?, ?, ?, 0, 'VENDA', '0', 0)"),
                   {QDateTime(dia, QTime(10, 15, 30)), kLoja, pdv, numero});
    }

    // One payment line of a coupon; `campos` overrides the defaults of a cash payment of 50.00.
    bool financeiro(const QVariantMap& campos, qint64 numero = 101, const QDate& dia = kDia, int pdv = kPdv) {
        // Amounts are given as text, so the database receives the exact cents and not a rounded
        // binary number.
        QVariantMap linha{{QStringLiteral("DATA"), QDateTime(dia, QTime(10, 15, 30))},
                          {QStringLiteral("NUMERO_LOJA"), kLoja},
                          {QStringLiteral("PDV"), pdv},
                          {QStringLiteral("CUPOM"), numero},
                          {QStringLiteral("NUM_SEQ_FIN"), 1},
                          {QStringLiteral("COD_FINALIZADORA"), 1},
                          {QStringLiteral("COD_OPERADOR"), 7},
                          {QStringLiteral("COD_SUPERVISOR"), 8},
                          {QStringLiteral("VAL_RECEBIDO"), QStringLiteral("50.00")},
                          {QStringLiteral("VAL_TROCO"), QStringLiteral("0.00")},
                          {QStringLiteral("VALOR_LIQUIDO"), QStringLiteral("50.00")}};
        // An override replaces the default of the same column, and a name that is not among the
        // defaults adds a column to the INSERT. The parameters numero, dia and pdv are placed
        // first, so a coupon key given in `campos` would win over them.
        for (auto it = campos.cbegin(); it != campos.cend(); ++it)
            linha.insert(it.key(), it.value());
        // One placeholder per column. QMap returns keys() and values() in the same key order, and
        // that is what keeps each value under its own column in the statement built below.
        QStringList marcas(linha.size(), QStringLiteral("?"));
        return run(pos(),
                   QStringLiteral("INSERT INTO financeiro (%1) VALUES (%2)")
                       .arg(linha.keys().join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                   linha.values());
    }

    // Coupon 101's card line at NUM_SEQ_FIN 1: 100.00 in three instalments (1, 4 and 5 in the ERP).
    bool cartaoEmTres() {
        // Received and net amounts are equal here, so the instalments come out as 33.33, 33.33 and
        // 33.34 whichever of the two a step divides.
        return financeiro({{QStringLiteral("COD_FINALIZADORA"), 5},
                           {QStringLiteral("VAL_RECEBIDO"), QStringLiteral("100.00")},
                           {QStringLiteral("VALOR_LIQUIDO"), QStringLiteral("100.00")},
                           {QStringLiteral("NUM_PARCELA"), 3},
                           {QStringLiteral("QTD_PARCELA"), 3}});
    }

    // Moves the reader's pending list to the coupon and posts its receivables.
    bool posta(qint64 numero, const QDate& dia = kDia, int pdv = kPdv) {
        // Opens the pending list anew on each call. The posting does not set LV, so a coupon
        // posted before is found again, and the tests of repeated posting rest on that.
        QString erro;
        if (!m_ctx->reader.abreCliCupom(*m_ctx, &erro)) {
            qWarning("abreCliCupom: %s", qPrintable(erro));
            return false;
        }
        CouponReader& reader = m_ctx->reader;
        // Walks the list from its first coupon, with proximo() telling whether there is another.
        // Number, PDV and day are compared together, because coupon numbers are told apart only
        // within a PDV and a day.
        for (bool ok = !reader.CliCupom.eof(); ok; ok = reader.proximo(*m_ctx))
            if (reader.nroCupom() == numero && reader.pdv() == pdv && reader.dataProc().date() == dia) {
                // ProcessaFinanceiro() takes no argument and works on the coupon where the reader
                // stands, so the list has to be positioned first. A true result from posta() means
                // that the posting ran, not that it succeeded; its errors are read from
                // ocorrencias().
                m_fp->ProcessaFinanceiro();
                return true;
            }
        qWarning("cupom %lld não está pendente", numero);
        return false;
    }

    // Checks only the columns named in `esperado`, so a test states just what matters to it.
    // QVERIFY2 returns from this function alone: the failure is recorded, but the calling test
    // goes on with its next line.
    void compara(const Colunas& obtido, const Colunas& esperado) {
        for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
            QVERIFY2(obtido.value(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1: obtido '%2', esperado '%3'")
                                    .arg(it.key(), obtido.value(it.key()), it.value())));
    }

private slots:
    // Runs once, before the first test. Fixing the default locale keeps results independent of the
    // machine. Brazilian Portuguese writes a decimal comma, so an amount formatted through the
    // locale would show up as 50,00 against the expected 50.00.
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        QVERIFY2(m_rig.novaFrente(&error), qPrintable(error));
    }

    // Runs before each test and each data row. The ERP is renewed, which also restarts its
    // generators: cardInstalments() expects the accounting key to be exactly 1 in each of its
    // rows. The point of sale is kept and only emptied.
    void init() {
        QString error;
        QVERIFY2(m_rig.novoErp(&error), qPrintable(error));
        m_ctx->keeper.intervaloReconexaoMs = 100;
        // Automatic customer registration is off unless a test turns it on. A test has to set it
        // in its own body, because this line runs after the previous test and before the next.
        m_gst->StatusCli = 0;
        m_fp = std::make_unique<FinancialPosting>(m_ctx.get());
        m_tesouraria.clear();
        // Replaces the treasury step with a recorder, so these tests see when it is called and
        // with what, but no treasury posting is made. The context is read at the moment of the
        // call; key 1 with method 10, for example, is recorded as "01/10".
        m_fp->ProcessaTesouraria = [this] {
            m_tesouraria << m_ctx->fin.ZFinaliz + QLatin1Char('/') + QString::number(m_ctx->fin.CodEntTavarix);
        };

        // The point of sale outlives the single test. Coupons left from an earlier one would still
        // be pending, and a repeated coupon 101 would bring its old payment lines along.
        for (const char* t : {"cupom", "cupom_nao_fiscal", "cfe", "financeiro"})
            QVERIFY(run(pos(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));

        // Store 3 with its payment keys: 01 cash, 05 card, 12 cheque, 07 and 08 agreements, 06 another
        // kind with a receivable, 09 voucher (7), 11 kind 5, 15 a card posted synthetically. The sale
        // function 3 is the ERP's movement type 30.
        for (const QString& sql :
             {QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA) VALUES "
                             "(3, 'LOJA 3', '11222333000181', 'N')"),
              QStringLiteral("INSERT INTO TAB_CONDICAO (COD_CONDICAO, DES_CONDICAO) VALUES (2, 'DIAS')"),
              QStringLiteral("INSERT INTO TAB_BANCO (COD_BANCO, DES_BANCO) VALUES (341, 'ITAU')"),
              QStringLiteral("UPDATE TAB_TIPO_MOV SET COD_TIPO_PDV = NULL WHERE COD_TIPO = 3"),
              QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, COD_TIPO_PDV) VALUES (30, 'VENDA PDV', 3)"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, "
                             "COD_SUBCATEGORIA) VALUES (10, 'DINHEIRO', 0, 1, 2)"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, "
                             "COD_SUBCATEGORIA) VALUES (50, 'CARTAO', 1, 11, 12)"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, "
                             "COD_SUBCATEGORIA) VALUES (120, 'CHEQUE', 2, 21, 22)"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, "
                             "COD_SUBCATEGORIA) VALUES (70, 'CONVENIO', 3, 31, 32)"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, "
                             "COD_SUBCATEGORIA) VALUES (71, 'CONVENIO 2', 4, 41, 42)"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, "
                             "COD_SUBCATEGORIA) VALUES (80, 'CREDIARIO', 6, 61, 62)"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES "
                             "(90, 'VALE COMPRAS', 7)"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES "
                             "(95, 'TIPO 5', 5)"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, "
                             "COD_SUBCATEGORIA) VALUES (60, 'POS SINTETICO', 1, 51, 52)"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA) VALUES (10, 3, '01')"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, COD_CONDICAO, "
                             "NUM_CONDICAO, COD_BANCO, DES_CC) VALUES (50, 3, '05', 2, 30, 237, '1234-5')"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, COD_CONDICAO, "
                             "NUM_CONDICAO, COD_BANCO, DES_CC) VALUES (120, 3, '12', 2, 30, 1, '777-0')"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, COD_CONDICAO, "
                             "NUM_CONDICAO) VALUES (70, 3, '07', 2, 30)"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, COD_CONDICAO, "
                             "NUM_CONDICAO) VALUES (71, 3, '08', 2, 30)"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, COD_CONDICAO, "
                             "NUM_CONDICAO) VALUES (80, 3, '06', 2, 30)"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA) VALUES (90, 3, '09')"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA) VALUES (95, 3, '11')"),
              QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, COD_CONDICAO, "
                             "NUM_CONDICAO, FLG_SINTETICO, COD_BANCO, DES_CC) VALUES "
                             "(60, 3, '15', 2, 30, 'S', 237, '1234-5')"),
              // 500 an agreement customer, 501 with a condition of its own for agreement 08, 502 with one
              // for the card (so not for the agreements).
              QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, COD_CONVENIO) VALUES "
                             "(500, 'MARIA SILVA', '12345678909', 77)"),
              QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, COD_CONVENIO, "
                             "COD_ENTIDADE, NUM_CONDICAO, COD_CONDICAO) VALUES "
                             "(501, 'JOAO CONVENIADO', '98765432100', 0, 71, 10, 2)"),
              QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, COD_CONVENIO, "
                             "COD_ENTIDADE, NUM_CONDICAO, COD_CONDICAO) VALUES "
                             "(502, 'ANA EMPRESA', '11444777000161', 0, 50, 5, 2)")})
            QVERIFY(run(erp(), sql));
        // Drops what the preparation itself traced, so that tests counting debug lines count only
        // those of their own postings.
        m_view.debugLines.clear();
    }

    // Qt Test calls this after a failed test as well. The posting object goes first because it
    // holds a raw pointer to the context, which belongs to the rig being closed next.
    void cleanup() {
        m_fp.reset();
        m_rig.fecha();
    }

    // ------------------------------------------------------------------ one payment line of each kind

    void paymentKinds_data() {
        // Each row gives the overrides of one payment line, the number of receivables it should
        // create, the columns to check in the first of them and the single "key/method" entry
        // expected from the treasury hook.
        QTest::addColumn<QVariantMap>("linha");
        QTest::addColumn<int>("linhasFluxo");
        QTest::addColumn<Colunas>("esperado");
        QTest::addColumn<QString>("tesouraria");

        const auto chave = [](int k) { return QVariantMap{{QStringLiteral("COD_FINALIZADORA"), k}}; };
        // Overlays one map on another, the second winning. It takes the first by value, so the
        // shared `cheque` line below stays unchanged from row to row.
        const auto com = [](QVariantMap m, const QVariantMap& mais) {
            for (auto it = mais.cbegin(); it != mais.cend(); ++it)
                m.insert(it.key(), it.value());
            return m;
        };
        // What every receivable of the coupon carries.
        const Colunas comum{{QStringLiteral("COD_LOJA"), QStringLiteral("3")},
                            {QStringLiteral("TIPO_CONTA"), QStringLiteral("1")},
                            {QStringLiteral("DTA_EMISSAO"), QStringLiteral("2025-03-10")},
                            {QStringLiteral("DTA_ENTRADA"), QStringLiteral("2025-03-10")},
                            {QStringLiteral("NUM_PEDIDO"), QStringLiteral("101")},
                            {QStringLiteral("NUM_PDV"), QStringLiteral("2")},
                            {QStringLiteral("NUM_CUPOM_FISCAL"), QStringLiteral("101")},
                            {QStringLiteral("FLG_LEITURA_VDA"), QStringLiteral("S")},
                            {QStringLiteral("COD_SUPERVISOR"), QStringLiteral("8")},
                            {QStringLiteral("COD_OPERADOR"), QStringLiteral("7")},
                            {QStringLiteral("HRA_MOV"), QStringLiteral("10:15:30")},
                            {QStringLiteral("VAL_TAXA_ADM"), QStringLiteral("0.00")},
                            {QStringLiteral("COD_TIPO"), QStringLiteral("30")},
                            {QStringLiteral("NUM_SEQ_FIN"), QStringLiteral("1")},
                            {QStringLiteral("FLG_IMPORT"), QStringLiteral("N")},
                            {QStringLiteral("NUM_PARCELA"), QStringLiteral("1")},
                            {QStringLiteral("QTD_PARCELA"), QStringLiteral("1")}};
        // Starts from the common columns and lets the row's own replace them. A column that is
        // missing from both is simply not checked.
        const auto esperado = [&](const Colunas& proprias) {
            Colunas c = comum;
            for (auto it = proprias.cbegin(); it != proprias.cend(); ++it)
                c.insert(it.key(), it.value());
            return c;
        };
        // The customer appears both as partner and as holder. A card receivable differs: its
        // partner is the store, and the holder columns are expected to be empty.
        const Colunas cliente500{{QStringLiteral("TIPO_PARCEIRO"), QStringLiteral("0")},
                                 {QStringLiteral("COD_PARCEIRO"), QStringLiteral("500")},
                                 {QStringLiteral("DES_PARCEIRO"), QStringLiteral("MARIA SILVA")},
                                 {QStringLiteral("NUM_CGC_CPF"), QStringLiteral("12345678909")},
                                 {QStringLiteral("NUM_CGC_CPF_TITULAR"), QStringLiteral("12345678909")},
                                 {QStringLiteral("DES_TITULAR"), QStringLiteral("MARIA SILVA")}};
        const auto doCliente500 = [&](const Colunas& proprias) {
            Colunas c = esperado(cliente500);
            for (auto it = proprias.cbegin(); it != proprias.cend(); ++it)
                c.insert(it.key(), it.value());
            return c;
        };
        // The customer code is 0 but the document is filled in, so the customer must be found by
        // document. 12345678909 is the one registered for customer 500, which is why the rows
        // below expect that customer.
        const QVariantMap cheque = com(chave(12), {{QStringLiteral("COD_CLIENTE"), 0},
                                                   {QStringLiteral("NUM_CGC_CNPJ"), 12345678909LL},
                                                   {QStringLiteral("NUM_PARCELA"), 1},
                                                   {QStringLiteral("QTD_PARCELA"), 1}});

        // Kinds 0, 5 and 7 create no row in TAB_FLUXO, yet the treasury step still runs. The key
        // is padded to two digits, so COD_FINALIZADORA 1 is matched with the ERP key '01'. The
        // empty column table is not read, as there is no row to compare.
        QTest::newRow("cash: no receivable, treasury all the same") << chave(1) << 0 << Colunas{} << "01/10";
        QTest::newRow("kind 5: no receivable") << chave(11) << 0 << Colunas{} << "11/95";
        QTest::newRow("kind 7: no receivable") << chave(9) << 0 << Colunas{} << "09/90";
        // Received 50.00 and net 48.50 differ so that the columns can be told apart: the
        // instalment and the invoice total take the received amount, the treasury takes the net.
        // Instalment numbers of 0 become 1 of 1, and the accounting key stays 0, unlike a card
        // line in instalments. The point of sale and the ERP spell the institution column
        // differently, and each spelling has to stay as it is.
        QTest::newRow("card in one payment, partner the store")
            << com(chave(5), {{QStringLiteral("VAL_RECEBIDO"), QStringLiteral("50.00")},
                              {QStringLiteral("VALOR_LIQUIDO"), QStringLiteral("48.50")},
                              {QStringLiteral("NUM_PARCELA"), 0},
                              {QStringLiteral("QTD_PARCELA"), 0},
                              {QStringLiteral("COD_BANDEIRA_TEF"), 2},
                              {QStringLiteral("NUM_BIN_TEF"), 456789},
                              {QStringLiteral("NUM_NSU_HOST_TEF"), QStringLiteral("998877")},
                              {QStringLiteral("NUM_NSU_SITEF"), QStringLiteral("112233")},
                              {QStringLiteral("COD_INSTITUOICAO_TEF"), QStringLiteral("REDE")},
                              {QStringLiteral("COD_ESTABELECIMENTO_TEF"), QStringLiteral("0001")}})
            << 1
            << esperado({{QStringLiteral("TIPO_PARCEIRO"), QStringLiteral("3")},
                         {QStringLiteral("COD_PARCEIRO"), QStringLiteral("3")},
                         {QStringLiteral("DES_PARCEIRO"), QStringLiteral("LOJA 3")},
                         {QStringLiteral("NUM_CGC_CPF"), QStringLiteral("11222333000181")},
                         {QStringLiteral("NUM_CGC_CPF_TITULAR"), QString()},
                         {QStringLiteral("DES_TITULAR"), QString()},
                         {QStringLiteral("COD_ENTIDADE"), QStringLiteral("50")},
                         {QStringLiteral("NUM_DOCTO"), QStringLiteral("101")},
                         {QStringLiteral("COD_BANCO"), kNulo},
                         {QStringLiteral("COD_CONVENIO"), kNulo},
                         {QStringLiteral("NUM_CONDICAO"), QStringLiteral("30")},
                         {QStringLiteral("COD_CONDICAO"), QStringLiteral("2")},
                         {QStringLiteral("COD_CATEGORIA"), QStringLiteral("11")},
                         {QStringLiteral("COD_SUBCATEGORIA"), QStringLiteral("12")},
                         {QStringLiteral("COD_BANCO_PGTO"), QStringLiteral("237")},
                         {QStringLiteral("DES_CC"), QStringLiteral("1234-5")},
                         {QStringLiteral("DTA_VENCIMENTO"), QStringLiteral("2025-04-09")},
                         {QStringLiteral("VAL_PARCELA"), QStringLiteral("50.00")},
                         {QStringLiteral("VAL_TESOURARIA"), QStringLiteral("48.50")},
                         {QStringLiteral("VAL_TOTAL_NF"), QStringLiteral("50.00")},
                         {QStringLiteral("COD_BANDEIRA_TEF"), QStringLiteral("2")},
                         {QStringLiteral("COD_AUTORIZACAO_TEF"), QStringLiteral("0")},
                         {QStringLiteral("NUM_BIN_TEF"), QStringLiteral("456789")},
                         {QStringLiteral("NUM_NSU_HOST_TEF"), QStringLiteral("998877")},
                         {QStringLiteral("NUM_NSU_SITEF"), QStringLiteral("112233")},
                         {QStringLiteral("COD_INSTITUICAO_TEF"), QStringLiteral("REDE")},
                         {QStringLiteral("COD_ESTABELECIMENTO_TEF"), QStringLiteral("0001")},
                         {QStringLiteral("COD_TRANSACAO_TEF"), QStringLiteral("0")},
                         {QStringLiteral("COD_ADMINISTRADORA_TEF"), QString()},
                         {QStringLiteral("COD_CHAVE_CTB"), QStringLiteral("0")}})
            << "05/50";
        // A bar code of "0" counts as no CMC-7 reading, so the typed bank and number are used. The
        // till's due date, 15 April, wins over the 9 April that the 30-day condition would give.
        // The net is 49.00 but the treasury value is expected to be 50.00: for a cheque it follows
        // the amount received.
        QTest::newRow("typed cheque, bank known, due date from the till")
            << com(cheque, {{QStringLiteral("COD_BANCO"), 341},
                            {QStringLiteral("COD_BARRA"), QStringLiteral("0")},
                            {QStringLiteral("NUM_DOCTO"), 4567},
                            {QStringLiteral("DTA_VENCIMENTO_CHEQUE"), QDate(2025, 4, 15)},
                            {QStringLiteral("VALOR_LIQUIDO"), QStringLiteral("49.00")}})
            << 1
            << doCliente500({{QStringLiteral("COD_ENTIDADE"), QStringLiteral("120")},
                             {QStringLiteral("NUM_DOCTO"), QStringLiteral("4567")},
                             {QStringLiteral("COD_BANCO"), QStringLiteral("341")},
                             {QStringLiteral("COD_BARRA"), QStringLiteral("0")},
                             {QStringLiteral("FLG_ACEITE"), QStringLiteral("S")},
                             {QStringLiteral("TIPO_ACEITE"), QStringLiteral("4")},
                             {QStringLiteral("NUM_CONDICAO"), QStringLiteral("30")},
                             {QStringLiteral("COD_BANCO_PGTO"), QStringLiteral("1")},
                             {QStringLiteral("DES_CC"), QStringLiteral("777-0")},
                             {QStringLiteral("DTA_VENCIMENTO"), QStringLiteral("2025-04-15")},
                             {QStringLiteral("VAL_PARCELA"), QStringLiteral("50.00")},
                             {QStringLiteral("VAL_TESOURARIA"), QStringLiteral("50.00")},
                             {QStringLiteral("VAL_TOTAL_NF"), QStringLiteral("50.00")},
                             {QStringLiteral("COD_BANDEIRA_TEF"), kNulo},
                             {QStringLiteral("COD_CHAVE_CTB"), QStringLiteral("1")}})
            << "12/120";
        // Bank 888 is not in TAB_BANCO, so the code falls back to 999 and the acceptance flag to
        // 'N', while the typed number is kept. With no due date from the till, the 30-day
        // condition applies and gives 9 April.
        QTest::newRow("typed cheque, bank unknown: 999")
            << com(cheque, {{QStringLiteral("COD_BANCO"), 888}, {QStringLiteral("NUM_DOCTO"), 4567}}) << 1
            << doCliente500({{QStringLiteral("COD_BANCO"), QStringLiteral("999")},
                             {QStringLiteral("COD_BARRA"), QString()},
                             {QStringLiteral("FLG_ACEITE"), QStringLiteral("N")},
                             {QStringLiteral("NUM_DOCTO"), QStringLiteral("4567")},
                             {QStringLiteral("DTA_VENCIMENTO"), QStringLiteral("2025-04-09")}})
            << "12/120";
        // Neither bank nor number is typed here; both come out of the code line. The number keeps
        // its leading zeros, 000056, so it has to be handled as text all the way. Converted to a
        // number it would become 56.
        QTest::newRow("cheque read by CMC-7, bank known")
            << com(cheque, {{QStringLiteral("COD_BARRA"), kCmc7}}) << 1
            << doCliente500({{QStringLiteral("NUM_DOCTO"), QStringLiteral("000056")},
                             {QStringLiteral("COD_BANCO"), QStringLiteral("341")},
                             {QStringLiteral("COD_BARRA"), kCmc7Digitos},
                             {QStringLiteral("FLG_ACEITE"), QStringLiteral("S")},
                             {QStringLiteral("TIPO_ACEITE"), QStringLiteral("4")},
                             {QStringLiteral("VAL_PARCELA"), QStringLiteral("50.00")},
                             {QStringLiteral("DTA_VENCIMENTO"), QStringLiteral("2025-04-09")}})
            << "12/120";
        // The code line begins with 777, a bank missing from TAB_BANCO. Only the bank column falls
        // back to 999: the stored digits still begin with 777, so the original reading is not
        // lost.
        QTest::newRow("cheque read by CMC-7, bank unknown: 999")
            << com(cheque, {{QStringLiteral("COD_BARRA"), QStringLiteral("<77700123<0180000567>123456789012")}}) << 1
            << doCliente500({{QStringLiteral("NUM_DOCTO"), QStringLiteral("000056")},
                             {QStringLiteral("COD_BANCO"), QStringLiteral("999")},
                             {QStringLiteral("COD_BARRA"), QStringLiteral("777001230180000567123456789012")}})
            << "12/120";
        // The receivable is still written, with customer, due date and treasury value, but the
        // columns that describe the cheque stay NULL, and VAL_PARCELA is among them. A sum of the
        // instalments would therefore not count this row.
        QTest::newRow("cheque without bank or CMC-7: no cheque columns")
            << cheque << 1
            << doCliente500({{QStringLiteral("NUM_DOCTO"), QString()},
                             {QStringLiteral("COD_BANCO"), kNulo},
                             {QStringLiteral("COD_BARRA"), kNulo},
                             {QStringLiteral("TIPO_ACEITE"), kNulo},
                             {QStringLiteral("VAL_PARCELA"), kNulo},
                             {QStringLiteral("FLG_ACEITE"), QStringLiteral("N")},
                             {QStringLiteral("VAL_TESOURARIA"), QStringLiteral("50.00")},
                             {QStringLiteral("DTA_VENCIMENTO"), QStringLiteral("2025-04-09")}})
            << "12/120";
        // Customer 500 carries agreement code 77, which is copied to the receivable. The document
        // is the coupon number, because the payment line brings none of its own.
        QTest::newRow("agreement customer: agreement code, coupon as document")
            << com(chave(7), {{QStringLiteral("COD_CLIENTE"), 500}}) << 1
            << doCliente500({{QStringLiteral("COD_ENTIDADE"), QStringLiteral("70")},
                             {QStringLiteral("COD_CONVENIO"), QStringLiteral("77")},
                             {QStringLiteral("NUM_DOCTO"), QStringLiteral("101")},
                             {QStringLiteral("COD_BANCO"), kNulo},
                             {QStringLiteral("NUM_CONDICAO"), QStringLiteral("30")},
                             {QStringLiteral("DTA_VENCIMENTO"), QStringLiteral("2025-04-09")},
                             {QStringLiteral("VAL_PARCELA"), QStringLiteral("50.00")},
                             {QStringLiteral("COD_CATEGORIA"), QStringLiteral("31")}})
            << "07/70";
        // Customer 501 has a 10-day condition tied to method 71, and key 08 leads to that same
        // method. The customer's condition therefore replaces the method's 30 days: 10 March plus
        // 10 is 20 March, not 9 April.
        QTest::newRow("agreement customer with its own condition for the method")
            << com(chave(8), {{QStringLiteral("COD_CLIENTE"), 501}}) << 1
            << esperado({{QStringLiteral("COD_PARCEIRO"), QStringLiteral("501")},
                         {QStringLiteral("DES_PARCEIRO"), QStringLiteral("JOAO CONVENIADO")},
                         {QStringLiteral("NUM_CGC_CPF"), QStringLiteral("98765432100")},
                         {QStringLiteral("COD_CONVENIO"), QStringLiteral("0")},
                         {QStringLiteral("NUM_CONDICAO"), QStringLiteral("10")},
                         {QStringLiteral("COD_CONDICAO"), QStringLiteral("2")},
                         {QStringLiteral("DTA_VENCIMENTO"), QStringLiteral("2025-03-20")}})
            << "08/71";
        // Customer 502 has 5 days, but tied to the card method 50, while key 07 leads to method
        // 70. The condition is not used: the due date is 9 April from the method's 30 days, where
        // 5 days would have given 15 March.
        QTest::newRow("customer whose condition belongs to another method: the method's")
            << com(chave(7), {{QStringLiteral("COD_CLIENTE"), 502}}) << 1
            << esperado({{QStringLiteral("COD_PARCEIRO"), QStringLiteral("502")},
                         {QStringLiteral("NUM_CGC_CPF"), QStringLiteral("11444777000161")},
                         {QStringLiteral("NUM_CONDICAO"), QStringLiteral("30")},
                         {QStringLiteral("DTA_VENCIMENTO"), QStringLiteral("2025-04-09")}})
            << "07/70";
        // The instalment keeps the 50.00 received, while the invoice total and the treasury value
        // take the net 45.10. This is where the kind differs from a card, whose invoice total
        // follows the received amount.
        QTest::newRow("another kind: customer, no document, net value for the treasury")
            << com(chave(6),
                   {{QStringLiteral("COD_CLIENTE"), 500}, {QStringLiteral("VALOR_LIQUIDO"), QStringLiteral("45.10")}})
            << 1
            << doCliente500({{QStringLiteral("COD_ENTIDADE"), QStringLiteral("80")},
                             {QStringLiteral("NUM_DOCTO"), QString()},
                             {QStringLiteral("COD_CONVENIO"), kNulo},
                             {QStringLiteral("VAL_PARCELA"), QStringLiteral("50.00")},
                             {QStringLiteral("VAL_TOTAL_NF"), QStringLiteral("45.10")},
                             {QStringLiteral("VAL_TESOURARIA"), QStringLiteral("45.10")}})
            << "06/80";
    }

    void paymentKinds() {
        QFETCH(QVariantMap, linha);
        QFETCH(int, linhasFluxo);
        QFETCH(Colunas, esperado);
        QFETCH(QString, tesouraria);

        QVERIFY(cupom(101));
        QVERIFY(financeiro(linha));
        QVERIFY(posta(101));

        // The rows are read before the occurrences are checked, but the check on occurrences comes
        // first: if the posting reported an error, the failure shows its text and not merely a
        // wrong number of rows.
        const QList<Colunas> rows = fluxos();
        QVERIFY2(ocorrencias().isEmpty(), qPrintable(resumoOcorrencias()));
        QCOMPARE(rows.size(), linhasFluxo);
        // Guards first(), which must not be called on an empty list, for the kinds that create no
        // receivable.
        if (linhasFluxo > 0)
            compara(rows.first(), esperado);
        // Exactly one call is expected per payment line, also where no receivable is written.
        QCOMPARE(m_tesouraria, QStringList{tesouraria});
        // The values the later steps of the line read.
        QCOMPARE(m_ctx->fin.ZFinaliz, tesouraria.section(QLatin1Char('/'), 0, 0));
        QCOMPARE(m_ctx->fin.CodEntTavarix, tesouraria.section(QLatin1Char('/'), 1).toInt());
    }

    // ------------------------------------------------------------------ card instalments

    void cardInstalments_data() {
        // Instalments but the last are the net amount divided by the count, rounded to the cent;
        // the last is what was received less the others. The documents are coupon/instalment. The
        // sequence numbers keep the line's own number for the first instalment, and instalment k
        // from the second on gets that number plus k plus 1.
        QTest::addColumn<QString>("liquido");
        QTest::addColumn<QString>("recebido");
        QTest::addColumn<int>("numParcela");
        QTest::addColumn<int>("qtdParcela");
        QTest::addColumn<QStringList>("parcelas");
        QTest::addColumn<QStringList>("documentos");
        QTest::addColumn<QList<int>>("sequencias");

        // 100.00 / 3 rounds to 33.33; two of them make 66.66, and the last takes the remaining
        // 33.34. The line has sequence 2, so instalment 2 is numbered 2 + 2 + 1 = 5 and instalment
        // 3 is numbered 6.
        QTest::newRow("100.00 in three") << QStringLiteral("100.00") << QStringLiteral("100.00") << 3 << 3
                                         << QStringList{"33.33", "33.33", "33.34"}
                                         << QStringList{"101/1", "101/2", "101/3"} << QList<int>{2, 5, 6};
        QTest::newRow("10.00 in four") << QStringLiteral("10.00") << QStringLiteral("10.00") << 4 << 4
                                       << QStringList{"2.50", "2.50", "2.50", "2.50"}
                                       << QStringList{"101/1", "101/2", "101/3", "101/4"} << QList<int>{2, 5, 6, 7};
        // 0.05 / 2 is 0.025, which rounds up to 0.03 and leaves 0.02 for the last. Rounded down,
        // the two values would be the other way round.
        QTest::newRow("0.05 in two: half a cent goes up")
            << QStringLiteral("0.05") << QStringLiteral("0.05") << 2 << 2 << QStringList{"0.03", "0.02"}
            << QStringList{"101/1", "101/2"} << QList<int>{2, 5};
        // The difference gathers in the last instalment: five times 33.33 is 166.65, which leaves
        // 33.35, two cents above the others.
        QTest::newRow("200.00 in six") << QStringLiteral("200.00") << QStringLiteral("200.00") << 6 << 6
                                       << QStringList{"33.33", "33.33", "33.33", "33.33", "33.33", "33.35"}
                                       << QStringList{"101/1", "101/2", "101/3", "101/4", "101/5", "101/6"}
                                       << QList<int>{2, 5, 6, 7, 8, 9};
        // The last instalment takes what was received less the others, also when that is nothing.
        QTest::newRow("net 100.00 received 50.00 in two: the second is 0.00")
            << QStringLiteral("100.00") << QStringLiteral("50.00") << 2 << 2 << QStringList{"50.00", "0.00"}
            << QStringList{"101/1", "101/2"} << QList<int>{2, 5};
        // The share is taken from the net, 100.00 / 3 = 33.33, and two of them already reach the
        // 66.66 received. The third is still written, with 0.00, so the number of rows agrees with
        // the number of instalments.
        QTest::newRow("net 100.00 received 66.66 in three: the third is 0.00")
            << QStringLiteral("100.00") << QStringLiteral("66.66") << 3 << 3 << QStringList{"33.33", "33.33", "0.00"}
            << QStringList{"101/1", "101/2", "101/3"} << QList<int>{2, 5, 6};
    }

    void cardInstalments() {
        QFETCH(QString, liquido);
        QFETCH(QString, recebido);
        QFETCH(int, numParcela);
        QFETCH(int, qtdParcela);
        QFETCH(QStringList, parcelas);
        QFETCH(QStringList, documentos);
        QFETCH(QList<int>, sequencias);

        // The line is given sequence 2 and not 1, so the expected numbers show that the
        // instalments are counted on from the line's own number.
        QVERIFY(cupom(101));
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 5},
                            {QStringLiteral("NUM_SEQ_FIN"), 2},
                            {QStringLiteral("VAL_RECEBIDO"), recebido},
                            {QStringLiteral("VALOR_LIQUIDO"), liquido},
                            {QStringLiteral("NUM_PARCELA"), numParcela},
                            {QStringLiteral("QTD_PARCELA"), qtdParcela}}));
        QVERIFY(posta(101));

        const QList<Colunas> rows = fluxos();
        QVERIFY2(ocorrencias().isEmpty(), qPrintable(resumoOcorrencias()));
        QCOMPARE(rows.size(), parcelas.size());
        QStringList valores, tesouraria, docs, numeros;
        QList<int> seqs;
        // Collects each column into a list in row order, so one comparison covers values and order
        // together. Columns that are the same in each instalment are compared inside the loop. The
        // accounting key can be expected as exactly 1 because the ERP, and with it the generator,
        // is new for each data row.
        for (const Colunas& r : rows) {
            valores << r.value(QStringLiteral("VAL_PARCELA"));
            tesouraria << r.value(QStringLiteral("VAL_TESOURARIA"));
            docs << r.value(QStringLiteral("NUM_DOCTO"));
            numeros << r.value(QStringLiteral("NUM_PARCELA"));
            seqs << r.value(QStringLiteral("NUM_SEQ_FIN")).toInt();
            QCOMPARE(r.value(QStringLiteral("QTD_PARCELA")), QString::number(qtdParcela));
            QCOMPARE(r.value(QStringLiteral("TIPO_PARCEIRO")), QStringLiteral("3"));
            QCOMPARE(r.value(QStringLiteral("COD_PARCEIRO")), QStringLiteral("3"));
            // One accounting key for the whole line.
            QCOMPARE(r.value(QStringLiteral("COD_CHAVE_CTB")), QStringLiteral("1"));
        }
        QCOMPARE(valores, parcelas);
        // The treasury value is split in the same way as the instalment. The two are expected to
        // be equal row by row, also in the rows where net and received amounts differ.
        QCOMPARE(tesouraria, parcelas);
        QCOMPARE(docs, documentos);
        QCOMPARE(seqs, sequencias);
        // Instalments are numbered from 1 without gaps, in the order in which they were written.
        QStringList esperados;
        for (int k = 1; k <= parcelas.size(); ++k)
            esperados << QString::number(k);
        QCOMPARE(numeros, esperados);
        // The total must equal the amount received and not the net. With net 100.00 and received
        // 50.00 the two instalments add up to 50.00.
        QCOMPARE(um(erp(), QStringLiteral("SELECT CAST(SUM(VAL_PARCELA) AS VARCHAR(20)) FROM TAB_FLUXO")), recebido);
    }

    void instalmentsOfOtherKinds_data() {
        // Two lists are expected per row because the instalment is shared out from the received
        // amount and the treasury value from the net. They differ wherever the line's net is lower
        // than what was received.
        QTest::addColumn<QVariantMap>("linha");
        QTest::addColumn<QStringList>("parcelas");
        QTest::addColumn<QStringList>("tesouraria");

        // NUM_PARCELA and QTD_PARCELA get the same count, the way the till sends them for cards in
        // the other tests. Customer 500 is set for each kind, so the customer kinds have a
        // partner.
        const auto linha = [](int chave, int qtd, const char* recebido, const char* liquido) {
            return QVariantMap{{QStringLiteral("COD_FINALIZADORA"), chave},
                               {QStringLiteral("COD_CLIENTE"), 500},
                               {QStringLiteral("NUM_PARCELA"), qtd},
                               {QStringLiteral("QTD_PARCELA"), qtd},
                               {QStringLiteral("VAL_RECEBIDO"), QString::fromLatin1(recebido)},
                               {QStringLiteral("VALOR_LIQUIDO"), QString::fromLatin1(liquido)}};
        };
        QVariantMap cheque = linha(12, 2, "90.01", "90.01");
        cheque.insert(QStringLiteral("COD_BARRA"), kCmc7);
        // A card line with two instalments but NUM_PARCELA at 0 takes the path of the other kinds:
        // 100.00 received gives 50.00 twice, and the net 97.00 gives 48.50 twice.
        QVariantMap cartao = linha(5, 2, "100.00", "97.00");
        cartao.insert(QStringLiteral("NUM_PARCELA"), 0);

        QTest::newRow("agreement in 3") << linha(7, 3, "100.00", "100.00") << QStringList{"33.33", "33.33", "33.34"}
                                        << QStringList{"33.33", "33.33", "33.34"};
        // The net 55.01 does not divide evenly: half is 27.505, which rounds to 27.51 and leaves
        // 27.50 for the last. The received 60.00 splits into two equal halves, so the cent shows
        // in the treasury column only.
        QTest::newRow("agreement 2 in 2, the treasury the net")
            << linha(8, 2, "60.00", "55.01") << QStringList{"30.00", "30.00"} << QStringList{"27.51", "27.50"};
        // Half of 90.01 is 45.005: the first instalment rounds up to 45.01 and the second takes
        // the remaining 45.00. Two instalments of 45.01 would exceed the cheque by a cent.
        QTest::newRow("cheque read by CMC-7 in 2")
            << cheque << QStringList{"45.01", "45.00"} << QStringList{"45.01", "45.00"};
        QTest::newRow("another kind in 4")
            << linha(6, 4, "10.00", "10.00") << QStringList{"2.50", "2.50", "2.50", "2.50"}
            << QStringList{"2.50", "2.50", "2.50", "2.50"};
        QTest::newRow("card in 2 without NUM_PARCELA")
            << cartao << QStringList{"50.00", "50.00"} << QStringList{"48.50", "48.50"};
    }

    // A line in instalments whose value is not split by NUM_PARCELA shares the amount received among
    // them: its receivables add up to what was received, never a multiple of it.
    void instalmentsOfOtherKinds() {
        QFETCH(QVariantMap, linha);
        QFETCH(QStringList, parcelas);
        QFETCH(QStringList, tesouraria);

        // The steps run from left to right and stop at the first that fails: the payment line
        // needs its coupon, and the posting needs both.
        QVERIFY(cupom(101) && financeiro(linha) && posta(101));
        QVERIFY2(ocorrencias().isEmpty(), qPrintable(resumoOcorrencias()));
        const QList<Colunas> rows = fluxos();
        // Picks one column out of the rows in their order. It holds a reference to `rows`, so it
        // may be used only while that list is in scope.
        const auto coluna = [&rows](const char* nome) {
            QStringList valores;
            for (const Colunas& r : rows)
                valores << r.value(QLatin1String(nome));
            return valores;
        };
        // This comparison has to stay ahead of last() below: it ends the test when the rows are
        // missing, and last() must not be called on an empty list.
        QCOMPARE(coluna("VAL_PARCELA"), parcelas);
        QCOMPARE(coluna("VAL_TESOURARIA"), tesouraria);
        QCOMPARE(coluna("NUM_PARCELA").size(), parcelas.size());
        QCOMPARE(coluna("NUM_PARCELA").last(), QString::number(parcelas.size()));
    }

    // ------------------------------------------------------------------ customers

    void customerNotFound_data() {
        // `statusCli` switches automatic registration, and `cadastros` is the number of
        // receivables that follow from it. Only the cheque row with registration on expects one;
        // for the other kind the switch is on as well and still nothing is written.
        QTest::addColumn<int>("chave");
        QTest::addColumn<int>("statusCli");
        QTest::addColumn<int>("cadastros");

        QTest::newRow("another kind") << 6 << 1 << 0;
        QTest::newRow("cheque, automatic registration off") << 12 << 0 << 0;
        QTest::newRow("cheque, automatic registration on") << 12 << 1 << 1;
    }

    // The till's document is looked up when the customer code is 0; a customer the ERP does not know gets
    // no receivable from this posting, one error, and the treasury of the line still runs.
    void customerNotFound() {
        QFETCH(int, chave);
        QFETCH(int, statusCli);
        QFETCH(int, cadastros);
        m_gst->StatusCli = statusCli;

        // The document 52998224725 belongs to none of the customers registered in init(), so the
        // lookup by document finds nobody.
        QVERIFY(cupom(101));
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), chave},
                            {QStringLiteral("COD_CLIENTE"), 0},
                            {QStringLiteral("NUM_CGC_CNPJ"), 52998224725LL},
                            {QStringLiteral("COD_BANCO"), 341},
                            {QStringLiteral("NUM_DOCTO"), 777}}));
        QVERIFY(posta(101));

        const QList<Ocorrencia> lista = ocorrencias();
        // The same title and text are expected whether registration is off or on. The occurrence
        // type is 2, the one these tests expect for errors, where warnings such as a key without a
        // method have type 1.
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista[0].titulo, QStringLiteral("Cliente 52998224725 Não encontrado no tavarix"));
        QCOMPARE(lista[0].texto, QStringLiteral("KORVA não habilitado para permitir Cadastro Automático."));
        QCOMPARE(lista[0].excecao, QStringLiteral("KORVA não habilitado para permitir Cadastro Automático."));
        QCOMPARE(lista[0].tipo, 2);
        QCOMPARE(lista[0].loja, kLoja);
        QCOMPARE(lista[0].pdv, kPdv);
        QCOMPARE(lista[0].cupom, qint64(101));
        // Only the automatic registration (when it is on) writes a receivable, against the new customer.
        const QList<Colunas> rows = fluxos();
        QCOMPARE(rows.size(), cadastros);
        // The new customer's name marks the row as the one written by the registration. The loop
        // has no effect in the rows that expect no receivable.
        for (const Colunas& r : rows)
            QCOMPARE(r.value(QStringLiteral("DES_PARCEIRO")), QStringLiteral("CADASTRO AUTOMATICO"));
        QCOMPARE(m_tesouraria.size(), 1);
    }

    // The receivable of a customer registered automatically is the row a later posting of the same line
    // writes once the customer is found: holder, document and accounting key alike.
    void automaticRegistrationPostedAgain() {
        // The first posting registers the customer and writes the receivable in the same step; the
        // second finds the customer already there and goes the ordinary way. Comparing the two
        // rows column by column shows whether both paths fill the receivable alike.
        m_gst->StatusCli = 1;
        QVERIFY(cupom(101));
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 12},
                            {QStringLiteral("COD_CLIENTE"), 0},
                            {QStringLiteral("NUM_CGC_CNPJ"), 52998224725LL},
                            {QStringLiteral("COD_BANCO"), 341},
                            {QStringLiteral("NUM_DOCTO"), 777}}));
        QVERIFY(posta(101));
        // Only the row's own keys may differ between the two postings.
        const auto semChaves = [this] {
            // The generated row keys differ between two inserts, so they are taken out. The
            // accounting key also changes its number, yet whether there is one matters: it is
            // reduced to "with key" or "without key" and stays in the comparison.
            QList<Colunas> rows = fluxos();
            for (Colunas& r : rows) {
                for (const char* c : {"NUM_REGISTRO", "COD_CHAVE"})
                    r.remove(QLatin1String(c));
                const QString ctb = QStringLiteral("COD_CHAVE_CTB");
                r[ctb] = r.value(ctb).isEmpty() || r.value(ctb) == QLatin1String("0") ? QStringLiteral("sem chave")
                                                                                      : QStringLiteral("com chave");
            }
            return rows;
        };
        const QList<Colunas> primeira = semChaves();
        QCOMPARE(primeira.size(), 1);
        // The first receivable has to go, otherwise the ERP would refuse the second as already
        // existing. The registered customer stays, and that is what makes the second posting take
        // the ordinary way.
        QVERIFY(run(erp(), QStringLiteral("DELETE FROM TAB_FLUXO")));
        QVERIFY(posta(101));
        const QList<Colunas> segunda = semChaves();
        QCOMPARE(segunda.size(), 1);
        // Differences are gathered and reported together, so one run shows all the columns that
        // disagree. Both rows come from fluxos(), which reads the table's full column list, so
        // going through the keys of the first is enough.
        QStringList diferentes;
        for (auto it = primeira[0].cbegin(); it != primeira[0].cend(); ++it)
            if (segunda[0].value(it.key()) != it.value())
                diferentes << QStringLiteral("%1: %2 / %3").arg(it.key(), it.value(), segunda[0].value(it.key()));
        QVERIFY2(diferentes.isEmpty(), qPrintable(diferentes.join(QLatin1String("; "))));
    }

    // ------------------------------------------------------------------ methods

    void keyWithoutMethod() {
        // Key 33 has no entry in TAB_ENTIDADE_LOJA. It is placed on the first line on purpose, to
        // show that such a line is passed over and does not stop the rest of the coupon.
        QVERIFY(cupom(101));
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 33}}));
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 7},
                            {QStringLiteral("NUM_SEQ_FIN"), 2},
                            {QStringLiteral("COD_CLIENTE"), 500}}));
        QVERIFY(posta(101));

        const QList<Ocorrencia> lista = ocorrencias();
        QCOMPARE(lista.size(), 1);
        // The leading space and the two trailing ones belong to the text: QCOMPARE compares the
        // string exactly, and the same string is expected as title and as text.
        const QString aviso = QStringLiteral(" TECLA PDV 33 NAO VINCULADA A NENHUMA ENTIDADE  ");
        QCOMPARE(lista[0].titulo, aviso);
        QCOMPARE(lista[0].texto, aviso);
        QCOMPARE(lista[0].excecao, QString());
        QCOMPARE(lista[0].tipo, 1);
        QCOMPARE(lista[0].cupom, qint64(101));
        // The next line is posted, and only it reaches the treasury.
        QCOMPARE(fluxos().size(), 1);
        QCOMPARE(m_tesouraria, QStringList{QStringLiteral("07/70")});
    }

    // ------------------------------------------------------------------ posting again

    // A coupon posted again (a failed run left it pending) writes no receivable twice: the ERP refuses
    // each instalment already there (EXC_FLUXO_EXISTENTE), the card line finds its payment line financed
    // and makes no new attempt, and none of it is reported.
    void postingTwiceWritesNothingTwice() {
        // Turns on the trace, whose lines end up in the view. The test counts those lines further
        // down, and the counts of 3 and 5 could not be reached without it.
        m_ctx->trace.setModoDepuracao(true, false, false);
        QVERIFY(cupom(101));
        QVERIFY(cartaoEmTres());
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 12},
                            {QStringLiteral("NUM_SEQ_FIN"), 2},
                            {QStringLiteral("COD_CLIENTE"), 500},
                            {QStringLiteral("COD_BARRA"), kCmc7},
                            {QStringLiteral("NUM_PARCELA"), 1},
                            {QStringLiteral("QTD_PARCELA"), 1}}));
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 7},
                            {QStringLiteral("NUM_SEQ_FIN"), 3},
                            {QStringLiteral("COD_CLIENTE"), 500}}));
        QVERIFY(posta(101));
        const QList<Colunas> primeira = fluxos();
        // Three card instalments, one cheque and one agreement receivable make five. The
        // payment-line table is expected to hold the same number marked as financed.
        QCOMPARE(primeira.size(), 5);
        QCOMPARE(um(erp(), QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_PDV WHERE FLG_FINANCEIRO = 'S'")),
                 QStringLiteral("5"));

        // The trace of the first posting is dropped so that the counts below belong to the second
        // one alone.
        m_view.debugLines.clear();
        QVERIFY(posta(101));
        // Compares whole rows, generated keys included. A receivable that was deleted and written
        // again would differ here even if its amounts were the same.
        QCOMPARE(fluxos(), primeira);
        QVERIFY2(ocorrencias().isEmpty(), qPrintable(resumoOcorrencias()));
        // Three payment lines posted twice: the treasury step runs again on the second pass,
        // although no receivable is added.
        QCOMPARE(m_tesouraria.size(), 6);
        const QString tentativas = m_view.debugLines.filter(QStringLiteral("novaTentativaInsercao")).join('\n');
        QVERIFY2(tentativas.isEmpty(), qPrintable(tentativas));
        QCOMPARE(m_view.debugLines.filter(QStringLiteral("verificacao de titulo existente 1")).size(), 3);
        QCOMPARE(m_view.debugLines.filter(QStringLiteral("verificacao de titulo existente 2")).size(), 0);
        // One refused insert for each of the five existing receivables. The refusals appear in the
        // trace, but they must not turn up among the occurrences checked above.
        QCOMPARE(m_view.debugLines.filter(QStringLiteral("43 - ProcessaFinAnalitico , ERRO :")).size(), 5);
    }

    // ------------------------------------------------------------------ conferred treasury

    // PDV 2's days are conferred: its coupons get one warning per run of coupons of the same PDV, store and
    // day, and no receivable; PDV 5 posts as usual in between, and a later coupon of the group already
    // warned about gets no new warning; the next day's group does. No coupon is marked read here: the read
    // flag is the coupon's last write, set by the cycle once the coupon is complete.
    void conferredTreasury() {
        // Both days of PDV 2 are conferred, so coupon 401 on the next day also gets a warning, but
        // as a group of its own. PDV 5 has no status row and serves as the ordinary case.
        const QDate amanha = kDia.addDays(1);
        for (const QDate& dia : {kDia, amanha})
            QVERIFY(run(erp(),
                        QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                       "VALUES (3, 2, ?, 1)"),
                        {dia}));
        for (qint64 n : {101, 102, 103}) {
            QVERIFY(cupom(n));
            QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 5}}, n));
        }
        QVERIFY(cupom(201, kDia, kOutroPdv));
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 5}}, 201, kDia, kOutroPdv));
        QVERIFY(cupom(401, amanha));
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 5}}, 401, amanha));

        // The order of these calls is the test. 101 brings the warning and 102 adds none; 201 from
        // PDV 5 comes between, and 103 must still count as already warned. Posted in PDV order,
        // the run would not show that an unconferred coupon leaves the remembered group alone.
        QVERIFY(posta(101));
        QVERIFY(posta(102));
        QCOMPARE(ocorrencias().size(), 1);
        QVERIFY(posta(201, kDia, kOutroPdv));
        QVERIFY(posta(103));
        QCOMPARE(ocorrencias().size(), 1);
        // The remembered group is PDV, store and date written one after the other, here
        // "2310/03/2025". It still names PDV 2 after the coupon of PDV 5, and it changes only with
        // the next conferred group, to "2311/03/2025".
        QCOMPARE(m_ctx->fin.vsTesConf, QStringLiteral("2") + QStringLiteral("3") + QStringLiteral("10/03/2025"));
        QVERIFY(posta(401, amanha));

        const QList<Ocorrencia> lista = ocorrencias();
        QCOMPARE(lista.size(), 2);
        for (const Ocorrencia& o : lista) {
            QCOMPARE(o.titulo, QStringLiteral("Aviso: Tesouraria Já Conferida "));
            QCOMPARE(o.texto, QStringLiteral("Somente o Financeiro não será incluído."));
            QCOMPARE(o.excecao, QString());
            QCOMPARE(o.tipo, 1);
            QCOMPARE(o.loja, kLoja);
            QCOMPARE(o.pdv, kPdv);
            // The warning concerns a whole day of a PDV and not one coupon, so its coupon number
            // is 0.
            QCOMPARE(o.cupom, qint64(0));
        }
        QCOMPARE(m_ctx->fin.vsTesConf, QStringLiteral("2") + QStringLiteral("3") + QStringLiteral("11/03/2025"));
        const QList<Colunas> rows = fluxos();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("NUM_PDV")), QStringLiteral("5"));
        // Puts the coupons and their read flags into one text in a fixed order, so a single
        // comparison shows which coupon was marked, should one be.
        QCOMPARE(um(pos(), QStringLiteral("SELECT GROUP_CONCAT(CONCAT(PDV, '/', CUPOM, '=', LV) ORDER BY PDV, CUPOM) "
                                          "FROM cupom")),
                 QStringLiteral("2/101=0,2/102=0,2/103=0,2/401=0,5/201=0"));
        // The treasury is still asked for every line: it has its own conferred-day rule.
        QCOMPARE(m_tesouraria.size(), 5);
    }

    // The treasury status is no master data: when the ERP's users confer a PDV's day while a run is under
    // way, the coupons of that day read after it get the warning and no receivable.
    void treasuryConferredDuringTheRun() {
        // The scope lives until the end of the test, so both postings happen within one run. Were
        // the treasury status kept in the run's cache, the answer obtained for coupon 101 would be
        // reused for 102, and its receivable would be written.
        const RunCache::Scope execucao;
        for (qint64 n : {101, 102}) {
            QVERIFY(cupom(n));
            QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 5}}, n));
        }
        QVERIFY(posta(101));
        QCOMPARE(fluxos().size(), 1);
        QVERIFY(run(erp(),
                    QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                   "VALUES (3, 2, ?, 1)"),
                    {kDia}));
        QVERIFY(posta(102));
        // Still one row, the one of coupon 101: coupon 102 added none, and the receivable written
        // before the day was conferred stays.
        QCOMPARE(fluxos().size(), 1);
        const QList<Ocorrencia> lista = ocorrencias();
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista[0].titulo, QStringLiteral("Aviso: Tesouraria Já Conferida "));
        QCOMPARE(lista[0].pdv, kPdv);
    }

    // ------------------------------------------------------------------ lock conflicts on card lines

    void cardLockConflict_data() {
        // `falhas` is how many inserts fail in a row, `postadas` the instalments that end up in
        // the ERP, `erros` the reported occurrences and `tentativas` the new attempts seen in the
        // trace.
        QTest::addColumn<int>("falhas");
        QTest::addColumn<QStringList>("postadas");
        QTest::addColumn<int>("erros");
        QTest::addColumn<int>("tentativas");

        // The first insert and the first new attempt fail, and the second new attempt passes.
        // Instalments 2 and 3 then go in at once, so the line is complete and nothing is reported.
        QTest::newRow("passes on the second new attempt") << 2 << QStringList{"1", "2", "3"} << 0 << 2;
        // Instalment 1 fails three times, at the first try and at both new attempts, and is
        // reported. The trigger has then used up its failures, so instalments 2 and 3 are written:
        // one lost instalment does not stop the others.
        QTest::newRow("outlasts the attempts: instalment reported") << 3 << QStringList{"2", "3"} << 1 << 2;
    }

    // A conflict that the ERP reports with "deadlock" in its message, on a line the ERP does not show as
    // financed, is tried again up to twice; the attempts are shared by the line's instalments.
    void cardLockConflict() {
        QFETCH(int, falhas);
        QFETCH(QStringList, postadas);
        QFETCH(int, erros);
        QFETCH(int, tentativas);

        // The sequence counts the attempted inserts, the exception supplies the error and the
        // trigger joins the two. They are created inside the ERP, which is renewed for the next
        // test, so nothing has to be dropped afterwards.
        QVERIFY(run(erp(), QStringLiteral("CREATE SEQUENCE GEN_TESTE_CONFLITO")));
        // The word "deadlock" in the message is essential: the posting recognises the conflict by
        // it. With another text the insert would be reported at once and no new attempt made.
        QVERIFY(run(erp(), QStringLiteral("CREATE EXCEPTION EXC_TESTE_CONFLITO 'deadlock simulado'")));
        // A sequence is outside every transaction: the first `falhas` inserts fail, whatever is rolled back.
        QVERIFY(run(erp(), QStringLiteral("CREATE TRIGGER TESTE_CONFLITO FOR TAB_FLUXO BEFORE INSERT POSITION 9 AS "
                                          "BEGIN IF (GEN_ID(GEN_TESTE_CONFLITO, 1) <= %1) THEN "
                                          "EXCEPTION EXC_TESTE_CONFLITO; END")
                               .arg(falhas)));
        m_ctx->trace.setModoDepuracao(true, false, false);
        QVERIFY(cupom(101));
        QVERIFY(cartaoEmTres());
        QVERIFY(posta(101));

        QStringList numeros;
        for (const Colunas& r : fluxos())
            numeros << r.value(QStringLiteral("NUM_PARCELA"));
        QCOMPARE(numeros, postadas);
        const QStringList novas = m_view.debugLines.filter(QStringLiteral("goto novaTentativaInsercao"));
        // This count has to come before the two lines are read by index below: with fewer than two
        // entries the test ends here and does not reach past the end of the list.
        QCOMPARE(novas.size(), tentativas);
        QVERIFY(
            novas[0].endsWith(QStringLiteral("ProcessaFinAnalitico - goto novaTentativaInsercao. Tentativa 1 de 2")));
        QVERIFY(
            novas[1].endsWith(QStringLiteral("ProcessaFinAnalitico - goto novaTentativaInsercao. Tentativa 2 de 2")));
        const QList<Ocorrencia> lista = ocorrencias();
        QCOMPARE(lista.size(), erros);
        for (const Ocorrencia& o : lista) {
            QCOMPARE(o.titulo, QStringLiteral("Erro na inclusão do financeiro. QSqlError"));
            QCOMPARE(o.texto, QStringLiteral("6 - ProcessaFinAnalitico : 1 - INCLUINDO FINANCEIRO: "));
            QVERIFY2(o.excecao.contains(QStringLiteral("deadlock simulado")), qPrintable(o.excecao));
            QCOMPARE(o.cupom, qint64(101));
        }
    }

    // Only card lines are tried again: a cheque refused for a lock conflict is reported at once.
    void chequeConflictIsNotRetried() {
        // Here the trigger fails on each insert, without a counter. One failure would be enough to
        // start a new attempt if cheques had them, and the empty filter on the trace below shows
        // that none was made.
        QVERIFY(run(erp(), QStringLiteral("CREATE EXCEPTION EXC_TESTE_CONFLITO 'deadlock simulado'")));
        QVERIFY(run(erp(), QStringLiteral("CREATE TRIGGER TESTE_CONFLITO FOR TAB_FLUXO BEFORE INSERT POSITION 9 AS "
                                          "BEGIN EXCEPTION EXC_TESTE_CONFLITO; END")));
        m_ctx->trace.setModoDepuracao(true, false, false);
        QVERIFY(cupom(101));
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 12},
                            {QStringLiteral("COD_CLIENTE"), 500},
                            {QStringLiteral("COD_BARRA"), kCmc7}}));
        QVERIFY(posta(101));
        QCOMPARE(fluxos().size(), 0);
        QVERIFY(m_view.debugLines.filter(QStringLiteral("novaTentativaInsercao")).isEmpty());
        const QList<Ocorrencia> lista = ocorrencias();
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista[0].titulo, QStringLiteral("Erro na inclusão do financeiro. QSqlError"));
        // The statement's values reached the trace before it ran.
        const QStringList dump = m_view.debugLines.filter(QStringLiteral("41 - ProcessaFinAnalitico vMSG:"));
        // One dump means one statement was tried. The values it shows, bank 341 and number 000056,
        // were not typed on the payment line, so the code line had already been taken apart when
        // the statement was filled.
        QCOMPARE(dump.size(), 1);
        QVERIFY2(dump[0].contains(QStringLiteral("\r\n Param : COD_BANCO - Valor : 341")), qPrintable(dump[0]));
        QVERIFY2(dump[0].contains(QStringLiteral("\r\n Param : NUM_DOCTO - Valor : 000056")), qPrintable(dump[0]));
    }

    // ------------------------------------------------------------------ synthetic

    // One receivable per store, method and day, whatever the PDV: the first line creates it, later lines
    // add their net value to the instalment and to the invoice total; the next day starts a new one.
    void syntheticAccumulatesOverPdvs() {
        // Three lines with the same key: two on the first day from different PDVs, one on the next
        // day. Only the first carries a COD_BARRA, which shows where the document number of a
        // synthetic receivable comes from.
        const QDate amanha = kDia.addDays(1);
        QVERIFY(cupom(101));
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 15},
                            {QStringLiteral("VAL_RECEBIDO"), QStringLiteral("100.00")},
                            {QStringLiteral("VALOR_LIQUIDO"), QStringLiteral("100.00")},
                            {QStringLiteral("COD_BARRA"), QStringLiteral("NSU123")}}));
        QVERIFY(cupom(201, kDia, kOutroPdv));
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 15},
                            {QStringLiteral("VAL_RECEBIDO"), QStringLiteral("40.00")},
                            {QStringLiteral("VALOR_LIQUIDO"), QStringLiteral("40.00")}},
                           201, kDia, kOutroPdv));
        QVERIFY(cupom(301, amanha));
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 15},
                            {QStringLiteral("VAL_RECEBIDO"), QStringLiteral("7.05")},
                            {QStringLiteral("VALOR_LIQUIDO"), QStringLiteral("7.05")}},
                           301, amanha));

        QVERIFY(posta(101));
        QVERIFY(posta(201, kDia, kOutroPdv));
        QVERIFY(posta(301, amanha));

        QVERIFY2(ocorrencias().isEmpty(), qPrintable(resumoOcorrencias()));
        const QList<Colunas> rows = fluxos();
        // The second coupon changes amounts only: 100.00 + 40.00 gives an instalment of 140.00.
        // The invoice total holds just what was added later, 40.00, and the treasury value stays
        // at the first line's 100.00. PDV, coupon number and document remain those of the line
        // that created the row, and NUM_SEQ_FIN is NULL because the row stands for more than one
        // payment line.
        QCOMPARE(rows.size(), 2);
        compara(rows[0], {{QStringLiteral("COD_LOJA"), QStringLiteral("3")},
                          {QStringLiteral("TIPO_CONTA"), QStringLiteral("1")},
                          {QStringLiteral("TIPO_PARCEIRO"), QStringLiteral("3")},
                          {QStringLiteral("COD_PARCEIRO"), QStringLiteral("3")},
                          {QStringLiteral("DES_PARCEIRO"), QStringLiteral("LOJA 3")},
                          {QStringLiteral("NUM_CGC_CPF"), QStringLiteral("11222333000181")},
                          {QStringLiteral("NUM_CGC_CPF_TITULAR"), QStringLiteral("11222333000181")},
                          {QStringLiteral("DES_TITULAR"), QStringLiteral("LOJA 3")},
                          {QStringLiteral("COD_ENTIDADE"), QStringLiteral("60")},
                          {QStringLiteral("DTA_EMISSAO"), QStringLiteral("2025-03-10")},
                          {QStringLiteral("DTA_ENTRADA"), QStringLiteral("2025-03-10")},
                          {QStringLiteral("NUM_PEDIDO"), QStringLiteral("101")},
                          {QStringLiteral("NUM_DOCTO"), QStringLiteral("NSU123")},
                          {QStringLiteral("NUM_PDV"), QStringLiteral("2")},
                          {QStringLiteral("NUM_CUPOM_FISCAL"), QStringLiteral("101")},
                          {QStringLiteral("NUM_CONDICAO"), QStringLiteral("30")},
                          {QStringLiteral("COD_CONDICAO"), QStringLiteral("2")},
                          {QStringLiteral("COD_CATEGORIA"), QStringLiteral("51")},
                          {QStringLiteral("COD_SUBCATEGORIA"), QStringLiteral("52")},
                          {QStringLiteral("COD_BANCO_PGTO"), QStringLiteral("237")},
                          {QStringLiteral("DES_CC"), QStringLiteral("1234-5")},
                          {QStringLiteral("DTA_VENCIMENTO"), QStringLiteral("2025-04-09")},
                          {QStringLiteral("VAL_PARCELA"), QStringLiteral("140.00")},
                          {QStringLiteral("VAL_TOTAL_NF"), QStringLiteral("40.00")},
                          {QStringLiteral("VAL_TESOURARIA"), QStringLiteral("100.00")},
                          {QStringLiteral("NUM_PARCELA"), QStringLiteral("1")},
                          {QStringLiteral("QTD_PARCELA"), QStringLiteral("1")},
                          {QStringLiteral("FLG_LEITURA_VDA"), QStringLiteral("S")},
                          {QStringLiteral("COD_SUPERVISOR"), QStringLiteral("8")},
                          {QStringLiteral("NUM_SEQ_FIN"), kNulo}});
        // The next day's row starts from its own 7.05 and carries over nothing from the day
        // before. Its payment line had no COD_BARRA, so the document is empty.
        compara(rows[1], {{QStringLiteral("DTA_EMISSAO"), QStringLiteral("2025-03-11")},
                          {QStringLiteral("VAL_PARCELA"), QStringLiteral("7.05")},
                          {QStringLiteral("VAL_TESOURARIA"), QStringLiteral("7.05")},
                          {QStringLiteral("NUM_CUPOM_FISCAL"), QStringLiteral("301")},
                          {QStringLiteral("NUM_DOCTO"), QString()}});
        // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the commas in the list would otherwise split it into several macro arguments.
        QCOMPARE(m_tesouraria, (QStringList{"15/60", "15/60", "15/60"}));
    }

    // A coupon left pending after its receivables were committed (a later step failed, the connection was
    // lost or the program was killed) is posted again by a later run: each of its lines reaches the day's
    // synthetic receivable once, the line that created the row and the line that added to it alike.
    void syntheticPostedAgainAddsOnce() {
        QVERIFY(cupom(101));
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 15},
                            {QStringLiteral("VAL_RECEBIDO"), QStringLiteral("100.00")},
                            {QStringLiteral("VALOR_LIQUIDO"), QStringLiteral("100.00")}}));
        QVERIFY(cupom(102));
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 15},
                            {QStringLiteral("VAL_RECEBIDO"), QStringLiteral("40.00")},
                            {QStringLiteral("VALOR_LIQUIDO"), QStringLiteral("40.00")}},
                           102));
        // Posts both coupons and then both again. Coupon 101 covers the line that created the row,
        // coupon 102 the one that added to it. A second addition would show at once: 140.00 would
        // grow to as much as 280.00.
        for (int vez = 0; vez < 2; ++vez) {
            QVERIFY(posta(101));
            QVERIFY(posta(102));
        }
        QVERIFY2(ocorrencias().isEmpty(), qPrintable(resumoOcorrencias()));
        const QList<Colunas> rows = fluxos();
        QCOMPARE(rows.size(), 1);
        compara(rows[0], {{QStringLiteral("VAL_PARCELA"), QStringLiteral("140.00")},
                          {QStringLiteral("VAL_TOTAL_NF"), QStringLiteral("40.00")},
                          {QStringLiteral("VAL_TESOURARIA"), QStringLiteral("100.00")}});
    }

    // The ERP refuses a synthetic receivable on a conferred treasury day: reported as an error.
    void syntheticOnConferredDay() {
        // Unlike the detailed receivables, where a conferred day gives a warning of type 1 and no
        // insert, here the insert is tried and the ERP turns it down. The result is an error of
        // type 2 that names the coupon, and the treasury step still runs.
        QVERIFY(run(erp(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                          "VALUES (3, 2, '2025-03-10', 1)")));
        QVERIFY(cupom(101));
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 15}}));
        QVERIFY(posta(101));
        QCOMPARE(fluxos().size(), 0);
        const QList<Ocorrencia> lista = ocorrencias();
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista[0].titulo, QStringLiteral("ERRO AO INCLUIR FINANCEIRO QSqlError"));
        QCOMPARE(lista[0].texto, QStringLiteral("2 - ProcessaFinSintetico : 2 - INCLUINDO FINANCEIRO: "));
        QVERIFY2(lista[0].excecao.contains(QStringLiteral("CONFERIDA")), qPrintable(lista[0].excecao));
        QCOMPARE(lista[0].tipo, 2);
        QCOMPARE(lista[0].cupom, qint64(101));
        QCOMPARE(m_tesouraria.size(), 1);
    }

    // ------------------------------------------------------------------ payment sequence numbers

    void repeatedSequence_data() {
        // `valores` holds one amount for each payment line to write. None of the maps below sets
        // NUM_SEQ_FIN, so each line gets the default 1 from financeiro(), and that is the
        // repetition under test.
        QTest::addColumn<QVariantMap>("linha");
        QTest::addColumn<QStringList>("valores");
        QTest::addColumn<int>("linhasFluxo");
        QTest::addColumn<QString>("total");

        const QVariantMap convenio{{QStringLiteral("COD_FINALIZADORA"), 7}, {QStringLiteral("COD_CLIENTE"), 500}};
        const QVariantMap cartao{{QStringLiteral("COD_FINALIZADORA"), 5}};
        const QVariantMap parcelado{{QStringLiteral("COD_FINALIZADORA"), 5},
                                    {QStringLiteral("NUM_PARCELA"), 2},
                                    {QStringLiteral("QTD_PARCELA"), 2}};
        const QVariantMap sintetico{{QStringLiteral("COD_FINALIZADORA"), 15}};
        // Two different amounts under one sequence number are two payments: 30.00 + 20.00 must
        // arrive as 50.00, in two rows, in four when each has two instalments, or in one synthetic
        // row.
        const QStringList duas{"30.00", "20.00"};
        QTest::newRow("agreement") << convenio << duas << 2 << "50.00";
        QTest::newRow("card") << cartao << duas << 2 << "50.00";
        QTest::newRow("card in instalments") << parcelado << duas << 4 << "50.00";
        QTest::newRow("synthetic") << sintetico << duas << 1 << "50.00";
        // The copy of the 20.00 line must not count: two rows and 50.00 are expected, where three
        // separate payments would give 70.00.
        QTest::newRow("three lines, the third a copy of the second")
            << convenio << QStringList{"30.00", "20.00", "20.00"} << 2 << "50.00";
        // A line written twice, alike in every column, is one payment (as the payment-line table and the
        // treasury take it).
        QTest::newRow("agreement written twice") << convenio << QStringList{"30.00", "30.00"} << 1 << "30.00";
        QTest::newRow("synthetic written twice") << sintetico << QStringList{"30.00", "30.00"} << 1 << "30.00";
    }

    // Payment lines of one coupon with the same NUM_SEQ_FIN (the point of sale repeated it): each payment
    // reaches the receivables, and posting the coupon again adds none a second time.
    void repeatedSequence() {
        QFETCH(QVariantMap, linha);
        QFETCH(QStringList, valores);
        QFETCH(int, linhasFluxo);
        QFETCH(QString, total);

        QVERIFY(cupom(101));
        // Starts from a fresh copy of the row's line each time and sets received and net alike, so
        // lines of one coupon differ in their amount alone, or in nothing when the amount is
        // repeated.
        for (const QString& valor : valores) {
            QVariantMap l = linha;
            l.insert(QStringLiteral("VAL_RECEBIDO"), valor);
            l.insert(QStringLiteral("VALOR_LIQUIDO"), valor);
            QVERIFY(financeiro(l));
        }
        // The same checks run after the first and after the second posting, so a line lost the
        // first time and a line added the second time both fail here.
        for (int vez = 0; vez < 2; ++vez) {
            QVERIFY(posta(101));
            QVERIFY2(ocorrencias().isEmpty(), qPrintable(resumoOcorrencias()));
            QCOMPARE(fluxos().size(), linhasFluxo);
            QCOMPARE(um(erp(), QStringLiteral("SELECT CAST(SUM(VAL_PARCELA) AS VARCHAR(20)) FROM TAB_FLUXO")), total);
        }
    }

    void syntheticBesideCardInstalments_data() {
        QTest::addColumn<int>("seqSintetico");
        // The card line at 1 in three instalments numbers them 1, 4 and 5.
        QTest::newRow("2: no instalment there") << 2;
        QTest::newRow("4: the card's second instalment") << 4;
        QTest::newRow("5: the card's third instalment") << 5;
    }

    // A synthetic line whose NUM_SEQ_FIN is one that another line's instalment carries in the ERP is
    // still added to the day's receivable, and only once when the coupon is posted again.
    void syntheticBesideCardInstalments() {
        // The sequence number of the synthetic line is the point of the test: at 4 or 5 it
        // coincides with a number that a card instalment already has in the ERP, which must not be
        // taken as a sign that the synthetic line was posted before.
        QFETCH(int, seqSintetico);

        QVERIFY(cupom(101));
        QVERIFY(cartaoEmTres());
        QVERIFY(financeiro({{QStringLiteral("COD_FINALIZADORA"), 15},
                            {QStringLiteral("NUM_SEQ_FIN"), seqSintetico},
                            {QStringLiteral("VAL_RECEBIDO"), QStringLiteral("40.00")},
                            {QStringLiteral("VALOR_LIQUIDO"), QStringLiteral("40.00")}}));
        for (int vez = 0; vez < 2; ++vez) {
            QVERIFY(posta(101));
            QVERIFY2(ocorrencias().isEmpty(), qPrintable(resumoOcorrencias()));
            // The card's receivables have to stay at 100.00 as well: the 40.00 must not end up in
            // the row of the instalment that shares its number.
            QCOMPARE(um(erp(), QStringLiteral("SELECT CAST(SUM(VAL_PARCELA) AS VARCHAR(20)) FROM TAB_FLUXO "
                                              "WHERE COD_ENTIDADE = 50")),
                     QStringLiteral("100.00"));
            // LIST joins the amounts of the matching rows, so one text tells the cases apart:
            // "40.00" is right, "80.00" would be the same line added twice and "40.00,40.00" a
            // second row.
            QCOMPARE(um(erp(), QStringLiteral("SELECT LIST(CAST(VAL_PARCELA AS VARCHAR(20))) FROM TAB_FLUXO "
                                              "WHERE COD_ENTIDADE = 60")),
                     QStringLiteral("40.00"));
        }
    }

    // ------------------------------------------------------------------ statement texts

    void accountingKeyStatement_data() {
        // `bd` is the number by which the ERP's database engine is chosen. The texts are compared
        // character by character, so the double space in the SQL Server statement and the missing
        // semicolon in the Oracle one count.
        QTest::addColumn<int>("bd");
        QTest::addColumn<QString>("sql");
        QTest::newRow("Firebird") << 0 << "select gen_id(GEN_CHAVE_CTB, 1) AS PROX_COD from rdb$database;";
        QTest::newRow("InterBase") << 1 << "select gen_id(GEN_CHAVE_CTB, 1) AS PROX_COD from rdb$database;";
        QTest::newRow("SQL Server") << 2 << "SELECT MAX(COD_CHAVE_CTB) + 1 AS PROX_COD  FROM TAB_FLUXO;";
        QTest::newRow("Oracle") << 3 << "select GEN_CHAVE_CTB.NEXTVAL AS PROX_COD FROM DUAL";
        // A number outside the list gives an empty statement, and accountingKeyFromTheGenerator()
        // shows what follows from it: a key of 0.
        QTest::newRow("other engine: none") << 4 << QString();
    }

    void accountingKeyStatement() {
        QFETCH(int, bd);
        QFETCH(QString, sql);
        // The statement is built by a static function from the engine number alone, so the texts
        // for engines other than the rig's Firebird can be checked without a connection to them.
        QCOMPARE(FinancialPosting::sqlProxChaveCtb(bd), sql);
    }

    // Keys come from the ERP's generator, one per call; an engine without a key statement gives 0.
    void accountingKeyFromTheGenerator() {
        // The first key is read and not assumed; only the step of 1 between two calls is checked.
        const int primeiro = m_fp->RetornaProxCOD_CHAVE_CTB();
        QCOMPARE(m_fp->RetornaProxCOD_CHAVE_CTB(), primeiro + 1);
        // Changes only the number that selects the statement; the connection is still the Firebird
        // one. The engine is put back at the end, as the settings belong to the rig and not to
        // this test.
        m_gst->BD = 4;
        QCOMPARE(m_fp->RetornaProxCOD_CHAVE_CTB(), 0);
        m_gst->BD = 0;
    }

    void insertStatements_data() {
        // `com` lists lines the statement must contain and `sem` lines it must not. The entries
        // end in a comma because whole lines are compared, and each column line but the last ends
        // in one. `parceiro` is the literal partner type: 3 for the store on cards, 0 for a
        // customer on the other kinds.
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QStringList>("com");
        QTest::addColumn<QStringList>("sem");
        QTest::addColumn<QString>("parceiro");
        QTest::newRow("card") << 1 << QStringList{"COD_BANDEIRA_TEF,", "COD_ADMINISTRADORA_TEF,"}
                              << QStringList{"COD_BANCO,", "COD_CONVENIO,"} << "3,";
        QTest::newRow("cheque") << 2 << QStringList{"COD_BANCO,", "COD_BARRA,", "FLG_ACEITE,", "TIPO_ACEITE,"}
                                << QStringList{"COD_BANDEIRA_TEF,", "COD_CONVENIO,"} << "0,";
        QTest::newRow("agreement 3") << 3 << QStringList{"COD_CONVENIO,"} << QStringList{"COD_BANCO,"} << "0,";
        QTest::newRow("agreement 4") << 4 << QStringList{"COD_CONVENIO,"} << QStringList{"COD_BANCO,"} << "0,";
        QTest::newRow("another kind") << 6 << QStringList{}
                                      << QStringList{"COD_BANCO,", "COD_CONVENIO,", "COD_BANDEIRA_TEF,"} << "0,";
    }

    // The insert names its columns and then its values line by line, the literals in place of parameters.
    void insertStatements() {
        QFETCH(int, tipo);
        QFETCH(QStringList, com);
        QFETCH(QStringList, sem);
        QFETCH(QString, parceiro);
        const QStringList sql = FinancialPosting::QryUptTabFluxoAnalitico(tipo);
        QCOMPARE(sql.first(), QStringLiteral("INSERT INTO TAB_FLUXO"));
        QCOMPARE(sql.at(1), QStringLiteral("(COD_LOJA,"));
        // The position of the VALUES line splits the statement into column names before it and
        // values after it. indexOf() gives -1 when the line is missing, hence the check before the
        // index is used.
        const int values = int(sql.indexOf(QStringLiteral("VALUES (")));
        QVERIFY(values > 0);
        QCOMPARE(sql.at(values - 1), QStringLiteral("COD_CHAVE_CTB)"));
        // Values follow the order of the columns: the store as a parameter, then the account type
        // 1 and the partner type as literals. A column moved without its value would put these in
        // the wrong place.
        QCOMPARE(sql.at(values + 1), QStringLiteral(":COD_LOJA,"));
        QCOMPARE(sql.at(values + 2), QStringLiteral("1,"));
        QCOMPARE(sql.at(values + 3), parceiro);
        QVERIFY(sql.contains(QStringLiteral("'S',")));
        QCOMPARE(sql.last(), QStringLiteral(":COD_CHAVE_CTB)"));
        // Checks that there are as many values as columns. With n columns there are the INSERT
        // line, n names, the VALUES line and n values, which is 2n + 2 lines; VALUES stands at
        // index n + 1, so the size has to be twice that index.
        QCOMPARE(sql.size(), 2 * values);
        for (const QString& c : com)
            QVERIFY2(sql.contains(c), qPrintable(c));
        for (const QString& c : sem)
            QVERIFY2(!sql.contains(c), qPrintable(c));
    }
};

// Supplies a main() with an application object but no graphical interface, which the database
// drivers and the tests do not need. The moc file is included below because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFinancialPosting)
#include "TestFinancialPosting.moc"
