// Bad point-of-sale rows on real databases: nulls, extreme and negative numbers, SQL text, impossible and
// future dates and a very large coupon go through one run of the real program beside ordinary coupons.
// Each ends posted as it stands, or pending, or with an occurrence that names the problem; the ordinary
// coupons of the same run are all posted and nothing crashes.

#include "SyncRig.h"

#include "db/FirebirdShutdown.h"

#include <QDate>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// The 20 characters are compared exactly when read back, so a value that was cut, escaped twice or
// run as SQL makes its case fail.
const QString kSqlText = QStringLiteral("';DROP TABLE cupom--"); // 20 characters, the width of the columns

// What one coupon's rows look like before they are written: column -> value, per table.
struct Linhas {
    QVariantMap cupom;
    QList<QVariantMap> itens;
    QList<QVariantMap> pagamentos;
    QVariantMap cfe; // empty: no CF-e
};

// Lancado: posted whole. Pendente: waits, nothing of it in the ERP. Ocorrencia: handled with a recorded reason.
// Recusado: the ERP refused a part of it; nothing of it is posted, it stays pending, and its reasons are
// recorded once.
enum class Fim { Lancado, Pendente, Ocorrencia, Recusado };

struct Caso {
    const char* nome;
    // Edits a fresh copy of the template in place. It runs twice per case, once before the rows
    // are written and again in badCoupons_data to count the items, so both calls must leave the
    // same number of items.
    std::function<void(Linhas&)> estraga;
    Fim fim;
    // Lancado: a statement on the ERP (the coupon number bound) whose first value must equal texto.
    // Ocorrencia: texto is part of the occurrence recorded for the coupon.
    QString consulta;
    QString texto;
};

// Tail shared by the queries on posted items; the case supplies the SELECT list in front. Its
// single marker takes the coupon number.
const QString kProdutos = QStringLiteral("FROM TAB_PRODUTO_PDV WHERE NUM_CUPOM_FISCAL = ?");

} // namespace

// Lets QtTest carry a Fim in a data column and QFETCH read it. It has to stand at global scope,
// after the enum is complete.
Q_DECLARE_METATYPE(Fim)

class TestBadCoupons : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SyncRig m_rig; // the databases and KORVA.XML; the programs open their own connections
    QString& m_erpFile = m_rig.erpFile;
    QString& m_folder = m_rig.korvaFolder;
    QString m_saida;
    int m_rc = -1;
    QSqlRecord m_cupom, m_item, m_pagamento, m_cfe; // rows of an ordinary coupon, the templates
    QList<qint64> m_bons;                           // the ordinary coupons of the run
    static constexpr qint64 kPrimeiro = 900001;
    static constexpr int kOperadorSemCadastro = 77;

    static QList<Caso> casos() {
        auto todosItens = [](Linhas& l, const QString& col, const QVariant& v) {
            for (QVariantMap& i : l.itens)
                i[col] = v;
        };
        auto todosPagamentos = [](Linhas& l, const QString& col, const QVariant& v) {
            for (QVariantMap& p : l.pagamentos)
                p[col] = v;
        };
        return {
            {"nulls in the coupon row",
             [](Linhas& l) {
                 for (const char* c : {"CUPOM_CANCELADO", "NUM_CPF_NFX", "LV"})
                     l.cupom[QLatin1String(c)] = QVariant();
             },
             Fim::Lancado,
             {},
             {}},
            {"nulls in the items",
             [=](Linhas& l) {
                 for (const char* c : {"COD_VENDEDOR", "NUM_PEDIDO", "COD_TRIBUTACAO"})
                     todosItens(l, QLatin1String(c), QVariant());
             },
             Fim::Lancado,
             {},
             {}},
            // An item of no known product is posted under the company's miscellaneous product.
            {"null EAN", [=](Linhas& l) { todosItens(l, QStringLiteral("COD_EAN"), QVariant()); }, Fim::Lancado,
             QStringLiteral("SELECT MIN(COD_PRODUTO) || '/' || MAX(COD_PRODUTO) ") + kProdutos,
             QStringLiteral("999999/999999")},
            {"nulls in the payments",
             [=](Linhas& l) {
                 for (const char* c : {"COD_TIPO", "COD_SUPERVISOR", "COD_VENDEDOR", "COD_CLIENTE", "NUM_CGC_CNPJ",
                                       "COD_BANCO", "COD_BARRA", "NUM_DOCTO", "DTA_VENCIMENTO_CHEQUE",
                                       "COD_BANDEIRA_TEF", "NUM_BIN_TEF", "NUM_NSU_HOST_TEF", "NUM_NSU_SITEF",
                                       "COD_INSTITUOICAO_TEF", "COD_ESTABELECIMENTO_TEF", "TIPO_TROCO"})
                     todosPagamentos(l, QLatin1String(c), QVariant());
             },
             Fim::Lancado,
             {},
             {}},
            // Cash goes to the operator's treasury: without an operator the ERP refuses the movement.
            {"null operator on a cash payment",
             [=](Linhas& l) { todosPagamentos(l, QStringLiteral("COD_OPERADOR"), QVariant()); },
             Fim::Recusado,
             {},
             QStringLiteral("ERRO AO INCLUIR TESOURARIA")},
            // An operator the ERP does not know yet: the coupon waits with the reason, and is posted once the
            // operator is registered (unregisteredOperatorPostedOnceRegistered).
            {"operator not registered in the ERP",
             [=](Linhas& l) { todosPagamentos(l, QStringLiteral("COD_OPERADOR"), kOperadorSemCadastro); },
             Fim::Recusado,
             {},
             QStringLiteral("FK_TAB_CAIXA_MOV_TEMP_2")},
            {"nulls in the CF-e",
             [](Linhas& l) {
                 for (const char* c : {"CFE", "Chave_acesso", "numero_SERIE_SAT", "PIS", "COFINS", "Status", "LV"})
                     l.cfe[QLatin1String(c)] = QVariant();
             },
             Fim::Lancado,
             {},
             {}},
            {"largest amounts the columns hold",
             [=](Linhas& l) {
                 l.itens = l.itens.mid(0, 1);
                 l.itens[0][QStringLiteral("QTD_TOTAL_PRODUTO")] = QStringLiteral("999999999999.999");
                 l.itens[0][QStringLiteral("VAL_TOTAL_PRODUTO")] = QStringLiteral("9999999999999.99");
                 l.itens[0][QStringLiteral("VAL_VENDA_PDV")] = QStringLiteral("999999999999.999");
                 todosPagamentos(l, QStringLiteral("VALOR_LIQUIDO"), QStringLiteral("9999999999999.99"));
                 todosPagamentos(l, QStringLiteral("VAL_RECEBIDO"), QStringLiteral("9999999999999.99"));
             },
             Fim::Lancado,
             QStringLiteral(
                 "SELECT CAST(QTD_TOTAL_PRODUTO AS VARCHAR(30)) || ' ' || CAST(VAL_TOTAL_PRODUTO AS VARCHAR(30)) ") +
                 kProdutos,
             QStringLiteral("999999999999.999 9999999999999.99")},
            {"negative amounts",
             [=](Linhas& l) {
                 todosItens(l, QStringLiteral("QTD_TOTAL_PRODUTO"), -2);
                 todosItens(l, QStringLiteral("VAL_TOTAL_PRODUTO"), -10.5);
                 todosPagamentos(l, QStringLiteral("VALOR_LIQUIDO"), -10.5);
                 todosPagamentos(l, QStringLiteral("VAL_RECEBIDO"), -10.5);
             },
             Fim::Lancado,
             QStringLiteral("SELECT CAST(MAX(QTD_TOTAL_PRODUTO) AS VARCHAR(30)) || ' ' || CAST(MAX(VAL_TOTAL_PRODUTO) "
                            "AS VARCHAR(30)) ") +
                 kProdutos,
             QStringLiteral("-2.000 -10.50")},
            {"more decimals than the columns",
             [=](Linhas& l) {
                 todosItens(l, QStringLiteral("QTD_TOTAL_PRODUTO"), QStringLiteral("1.23456789"));
                 todosItens(l, QStringLiteral("VAL_TOTAL_PRODUTO"), QStringLiteral("3.14159265"));
             },
             Fim::Lancado,
             QStringLiteral("SELECT CAST(MIN(QTD_TOTAL_PRODUTO) AS VARCHAR(30)) || ' ' || CAST(MAX(VAL_TOTAL_PRODUTO) "
                            "AS VARCHAR(30)) ") +
                 kProdutos,
             QStringLiteral("1.235 3.14")},
            {"SQL text in the text columns",
             [=](Linhas& l) {
                 l.cupom[QStringLiteral("NUM_CPF_NFX")] = kSqlText;
                 for (const char* c : {"COD_BARRA", "NUM_NSU_HOST_TEF", "NUM_NSU_SITEF", "COD_INSTITUOICAO_TEF",
                                       "COD_ESTABELECIMENTO_TEF"})
                     todosPagamentos(l, QLatin1String(c), kSqlText);
                 for (const char* c : {"numero_SERIE_SAT", "Status"})
                     l.cfe[QLatin1String(c)] = kSqlText;
             },
             Fim::Lancado,
             QStringLiteral(
                 "SELECT NUM_NSU_SITEF || '|' || COD_BARRA || '|' || NUM_CPF_NFX FROM TAB_CUPOM_FINALIZADORA "
                 "WHERE NUM_CUPOM_FISCAL = ?"),
             QStringList(3, kSqlText).join(QLatin1Char('|'))},
            {"SQL text as the EAN", [=](Linhas& l) { todosItens(l, QStringLiteral("COD_EAN"), kSqlText); },
             Fim::Lancado, QStringLiteral("SELECT MIN(COD_EAN) || MAX(COD_EAN) ") + kProdutos, kSqlText + kSqlText},
            // The coupon is registered without the amounts, and the occurrence says why.
            {"SQL text as PIS and COFINS",
             [](Linhas& l) {
                 l.cfe[QStringLiteral("PIS")] = kSqlText;
                 l.cfe[QStringLiteral("COFINS")] = kSqlText;
             },
             Fim::Ocorrencia,
             {},
             QStringLiteral("Valor de PIS/COFINS do CF-e inválido")},
            {"quotes and semicolons in the CF-e key",
             [](Linhas& l) {
                 l.cfe[QStringLiteral("Chave_acesso")] = QStringLiteral("'\";'\";--") + QString(30, QLatin1Char('9'));
             },
             Fim::Lancado, QStringLiteral("SELECT NUM_CHAVE_CFE FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = ?"),
             QString(30, QLatin1Char('9'))},
            {"zero date on the payments",
             [=](Linhas& l) {
                 todosPagamentos(l, QStringLiteral("DTA_VENCIMENTO_CHEQUE"), QStringLiteral("0000-00-00"));
             },
             Fim::Lancado,
             {},
             {}},
            {"future coupon",
             [](Linhas& l) {
                 l.cupom[QStringLiteral("DATA")] = QDateTime(QDate::currentDate().addYears(1), QTime(10, 0));
             },
             Fim::Pendente,
             {},
             {}},
            {"zero date on the coupon",
             [](Linhas& l) { l.cupom[QStringLiteral("DATA")] = QStringLiteral("0000-00-00 00:00:00"); },
             Fim::Ocorrencia,
             {},
             QStringLiteral("Cupom sem data válida")},
            {"no date", [](Linhas& l) { l.cupom[QStringLiteral("DATA")] = QVariant(); }, Fim::Pendente, {}, {}},
            {"2000 items",
             [](Linhas& l) {
                 const QVariantMap modelo = l.itens.first();
                 l.itens.clear();
                 for (int i = 1; i <= 2000; ++i) {
                     QVariantMap item = modelo;
                     item[QStringLiteral("NUM_SEQ_ITEM")] = i;
                     l.itens << item;
                 }
             },
             Fim::Lancado,
             {},
             {}},
        };
    }

    // A handle to the connection opened in initTestCase. Copies must be gone before
    // cleanupTestCase removes it.
    QSqlDatabase posDb() { return QSqlDatabase::database(QStringLiteral("bad_pos")); }

    // Opens a connection to the ERP for the length of one call. The inner block destroys the
    // handle before removeDatabase, which otherwise finds the connection in use. If the database
    // does not open, the check returns from here only and f never runs; the callers' counts then
    // keep their -1 and fail the checks that follow.
    template <typename F> void withErp(F f) {
        {
            QString error;
            QSqlDatabase db = TestSupport::openFirebird(QStringLiteral("bad_erp"), m_erpFile, false, &error);
            QVERIFY2(db.isOpen(), qPrintable(error));
            f(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bad_erp"));
    }

    // Reads the whole result into memory, binding values to the markers in order. An empty list
    // means no row matched, never a failed statement.
    static QList<QSqlRecord> rows(QSqlDatabase db, const QString& sql, const QVariantList& values = {}) {
        QList<QSqlRecord> list;
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        // A static helper that returns a value cannot use QVERIFY, so an SQL error ends the whole
        // test program with the statement and its message.
        if (!q.exec())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        while (q.next())
            list << q.record();
        return list;
    }

    // Turns a row into a column -> value map without the columns in fora. The primary keys are
    // left out this way, since a copy carrying the original's key would collide with it. Names
    // keep the database's spelling, on which the keys used in casos() depend.
    static QVariantMap mapa(const QSqlRecord& r, const QStringList& fora) {
        QVariantMap m;
        for (int i = 0; i < r.count(); ++i)
            if (!fora.contains(r.fieldName(i), Qt::CaseInsensitive))
                m.insert(r.fieldName(i), r.value(i));
        return m;
    }

    // Builds the INSERT from the map. QVariantMap is sorted by key, so keys() and the loop over
    // the values run in the same order and each value meets its column: {CUPOM: 900001, LV: 0}
    // gives "(CUPOM, LV) VALUES (?, ?)" bound to 900001 and 0. The values are bound, so SQL text
    // arrives in the table unchanged. erro is set only on failure.
    static bool insere(QSqlDatabase db, const QString& tabela, const QVariantMap& linha, QString* erro) {
        QSqlQuery q(db);
        QStringList marcas(linha.size(), QStringLiteral("?"));
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(tabela, linha.keys().join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))));
        for (const QVariant& v : linha)
            q.addBindValue(v);
        if (q.exec())
            return true;
        *erro = tabela + QStringLiteral(": ") + q.lastError().text();
        return false;
    }

    // The rows of the ordinary coupon, under another number.
    Linhas modelo(qint64 numero) {
        // Items and payments are read from the database on each call, the coupon and CF-e from the
        // records kept by initTestCase. The number must be replaced in all four tables, because
        // store, PDV and CUPOM are what ties the rows together.
        Linhas l;
        l.cupom = mapa(m_cupom, {QStringLiteral("PK_CUPOM")});
        l.cupom[QStringLiteral("CUPOM")] = numero;
        // The value lv() reports for a coupon still to be posted, whatever the template row held
        // when it was read.
        l.cupom[QStringLiteral("LV")] = 0;
        for (const QSqlRecord& r : rows(posDb(),
                                        QStringLiteral("SELECT * FROM venda WHERE NUMERO_LOJA = ? AND PDV = ? "
                                                       "AND CUPOM = ? ORDER BY NUM_SEQ_ITEM"),
                                        {m_cupom.value("NUMERO_LOJA"), m_cupom.value("PDV"), m_cupom.value("CUPOM")})) {
            l.itens << mapa(r, {QStringLiteral("PK_VENDA")});
            l.itens.last()[QStringLiteral("CUPOM")] = numero;
        }
        for (const QSqlRecord& r : rows(posDb(),
                                        QStringLiteral("SELECT * FROM financeiro WHERE NUMERO_LOJA = ? AND PDV = ? "
                                                       "AND CUPOM = ? ORDER BY NUM_SEQ_FIN"),
                                        {m_cupom.value("NUMERO_LOJA"), m_cupom.value("PDV"), m_cupom.value("CUPOM")})) {
            // One row in practice, as the template is chosen for having a single payment.
            l.pagamentos << mapa(r, {QStringLiteral("PK_FINANCEIRO")});
            l.pagamentos.last()[QStringLiteral("CUPOM")] = numero;
        }
        l.cfe = mapa(m_cfe, {QStringLiteral("PK_CFE")});
        l.cfe[QStringLiteral("CUPOM")] = numero;
        l.cfe[QStringLiteral("LV")] = 0;
        return l;
    }

    // Writes the coupon first, then items, payments and CF-e, and stops at the first failure with
    // the table and reason in erro. Rows already written stay, which is acceptable only because
    // initTestCase ends on that failure.
    bool grava(const Linhas& l, QString* erro) {
        // Every table row of a coupon carries its day; a coupon without one leaves the others at the template's.
        if (!insere(posDb(), QStringLiteral("cupom"), l.cupom, erro))
            return false;
        for (const QVariantMap& i : l.itens)
            if (!insere(posDb(), QStringLiteral("venda"), i, erro))
                return false;
        for (const QVariantMap& p : l.pagamentos)
            if (!insere(posDb(), QStringLiteral("financeiro"), p, erro))
                return false;
        return l.cfe.isEmpty() || insere(posDb(), QStringLiteral("cfe"), l.cfe, erro);
    }

    // The posting mark of a coupon: 1 once posted, 0 when not, with NULL read as 0. A coupon
    // missing from the table gives -1, so it cannot be mistaken for a pending one.
    qint64 lv(qint64 numero) {
        const auto r =
            rows(posDb(),
                 QStringLiteral("SELECT COALESCE(LV, 0) FROM cupom WHERE NUMERO_LOJA = ? AND PDV = ? AND CUPOM = ?"),
                 {m_cupom.value("NUMERO_LOJA"), m_cupom.value("PDV"), numero});
        return r.isEmpty() ? -1 : r.first().value(0).toLongLong();
    }

private slots:
    // Connections closed and the embedded engine stopped while the test still runs: the leak checker
    // stops every thread at exit and must not meet the database clients' threads half torn down.
    void cleanupTestCase() {
        {
            // When initTestCase stopped before opening the connection, the handle is invalid and
            // there is nothing to close.
            QSqlDatabase db = posDb();
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bad_pos"));
        shutdownFirebirdClient();
    }

    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QString error;
        QVERIFY2(m_rig.novaFrente(&error), qPrintable(error));
        QVERIFY2(m_rig.preparaErp(&error), qPrintable(error));
        QSqlDatabase db = TestSupport::openMariaDb(QStringLiteral("bad_pos"), m_rig.posDb, &error);
        QVERIFY2(db.isOpen(), qPrintable(error));

        // The master data and a few ordinary coupons of one store and PDV, every sale paid in cash in one
        // line, on the fixed sales day: the template below is the same coupon on any date.
        const QStringList dia{"--seed",    "3",  "--stores",   "1", "--pdvs", "1",
                              "--coupons", "12", "--payments", "1", "--date", TestSupport::salesDayText()};
        QVERIFY2(m_rig.geraVendas(dia, &error), qPrintable(error));
        QVERIFY2(TestSupport::startDayForGood(m_erpFile, &error), qPrintable(error));

        // The template: an ordinary sale with a CF-e, its items at their price (no discount or increase),
        // paid in cash in one line without change, not cancelled later.
        const auto modelos = rows(
            posDb(), QStringLiteral("SELECT c.* FROM cupom c WHERE c.TIPO_OPERACAO = 'VENDA' "
                                    "AND EXISTS (SELECT 1 FROM cfe e WHERE e.NUMERO_LOJA = c.NUMERO_LOJA AND e.PDV = "
                                    "c.PDV AND e.CUPOM = c.CUPOM) "
                                    "AND (SELECT COUNT(*) FROM financeiro f WHERE f.NUMERO_LOJA = c.NUMERO_LOJA AND "
                                    "f.PDV = c.PDV AND f.CUPOM = c.CUPOM) = 1 "
                                    "AND EXISTS (SELECT 1 FROM financeiro f WHERE f.NUMERO_LOJA = c.NUMERO_LOJA AND "
                                    "f.PDV = c.PDV AND f.CUPOM = c.CUPOM AND f.COD_FINALIZADORA = 1 "
                                    "AND f.VAL_TROCO = 0) "
                                    "AND NOT EXISTS (SELECT 1 FROM venda v WHERE v.NUMERO_LOJA = c.NUMERO_LOJA AND "
                                    "v.PDV = c.PDV AND v.CUPOM = c.CUPOM AND (v.VAL_DESCONTO <> 0 OR "
                                    "v.VAL_ACRESCIMO <> 0)) "
                                    "AND NOT EXISTS (SELECT 1 FROM cupom x WHERE x.TIPO_OPERACAO = 'CANCELAMENTO' AND "
                                    "x.CUPOM_CANCELADO = c.CUPOM "
                                    "AND x.PDV = c.PDV AND x.NUMERO_LOJA = c.NUMERO_LOJA) ORDER BY c.CUPOM LIMIT 1"));
        QVERIFY2(!modelos.isEmpty(), "salesgen wrote no ordinary sale with a CF-e paid in cash in one line");
        m_cupom = modelos.first();
        m_cfe = rows(posDb(), QStringLiteral("SELECT * FROM cfe WHERE NUMERO_LOJA = ? AND PDV = ? AND CUPOM = ?"),
                     {m_cupom.value("NUMERO_LOJA"), m_cupom.value("PDV"), m_cupom.value("CUPOM")})
                    .first();
        for (const QSqlRecord& r :
             rows(posDb(), QStringLiteral("SELECT CUPOM FROM cupom WHERE TIPO_OPERACAO = 'VENDA'")))
            m_bons << r.value(0).toLongLong();

        const QList<Caso> lista = casos();
        for (int i = 0; i < lista.size(); ++i) {
            Linhas l = modelo(kPrimeiro + i);
            lista[i].estraga(l);
            QVERIFY2(grava(l, &error), qPrintable(QString::fromLatin1(lista[i].nome) + QStringLiteral(": ") + error));
        }

        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The single-instance lock lives in the temporary folder: a private one keeps other copies of
        // the program on this machine out of the way.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_dir.path());
        env.insert(QStringLiteral("VARNO_LOCK_DIR"), m_dir.path());
        p.setProcessEnvironment(env);
        p.start(TestSupport::binDir() + QStringLiteral("/TAV_VARNO_SYNC"),
                {QStringLiteral("--headless"), QStringLiteral("--until-idle"), QStringLiteral("--interval"),
                 QStringLiteral("1"), QStringLiteral("--config"), m_folder, QStringLiteral("--settings"),
                 m_folder + QStringLiteral("/TAV_VARNO_SYNC.ini")});
        QVERIFY(p.waitForFinished(540000));
        m_saida = QString::fromUtf8(p.readAll());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        m_rc = p.exitCode();
    }

    // The program ran to its end: drained, stopped with only rows that wait for a correction (3, listed
    // with their reasons), or stopped because only coupons that fail were left (4).
    void runEnded() {
        QVERIFY2(m_rc == 0 || m_rc == 3 || m_rc == 4, qPrintable(m_saida));
        // The rows that wait are listed however the run ends (this run has both kinds).
        QVERIFY2(m_saida.contains(QStringLiteral("em espera: ")), qPrintable(m_saida));
        if (m_rc == 4)
            QVERIFY2(m_saida.contains(QStringLiteral("com falha: ")), qPrintable(m_saida));
    }

    // The ordinary coupons of the run were all posted.
    void ordinaryCouponsPosted() {
        // Without this an empty list would let the loop below pass with nothing checked.
        QVERIFY(!m_bons.isEmpty());
        for (qint64 numero : std::as_const(m_bons))
            QVERIFY2(lv(numero) == 1, qPrintable(QString::number(numero)));
        int registrados = -1;
        withErp([&](QSqlDatabase& db) {
            registrados = rows(db, QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ < ?"), {kPrimeiro})
                              .first()
                              .value(0)
                              .toInt();
        });
        // At least, not exactly: m_bons holds only VENDA coupons, while the count takes any number
        // registered below kPrimeiro.
        QVERIFY(registrados >= m_bons.size());
    }

    void badCoupons_data() {
        QTest::addColumn<qint64>("numero");
        QTest::addColumn<Fim>("fim");
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("itens");
        const QList<Caso> lista = casos();
        for (int i = 0; i < lista.size(); ++i) {
            Linhas l = modelo(kPrimeiro + i);
            lista[i].estraga(l);
            QTest::newRow(lista[i].nome) << kPrimeiro + i << lista[i].fim << lista[i].consulta << lista[i].texto
                                         << int(l.itens.size());
        }
    }
    void badCoupons() {
        QFETCH(qint64, numero);
        QFETCH(Fim, fim);
        QFETCH(QString, consulta);
        QFETCH(QString, texto);
        QFETCH(int, itens);
        int registrado = -1, itensErp = -1;
        QStringList ocorrencias;
        QString guardado;
        withErp([&](QSqlDatabase& db) {
            registrado = rows(db, QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = ?"), {numero})
                             .first()
                             .value(0)
                             .toInt();
            itensErp =
                rows(db, QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE NUM_CUPOM_FISCAL = ?"), {numero})
                    .first()
                    .value(0)
                    .toInt();
            bool lido = false;
            for (const SyncRig::Ocorrencia& o : SyncRig::ocorrenciasDe(db, &lido))
                if (o.cupom == numero)
                    ocorrencias << QStringLiteral("%1 | %2 | %3").arg(o.titulo, o.texto, o.excecao);
            if (!lido)
                qFatal("TAB_OCORRENCIA_ONLINE could not be read");
            if (!consulta.isEmpty()) {
                const auto r = rows(db, consulta, {numero});
                guardado = r.isEmpty() ? QStringLiteral("(nenhuma linha)") : r.first().value(0).toString();
            }
        });
        const QString todas = ocorrencias.join(QLatin1Char('\n'));
        switch (fim) {
        case Fim::Lancado:
            QCOMPARE(lv(numero), 1);
            QCOMPARE(registrado, 1);
            QCOMPARE(itensErp, itens);
            QVERIFY2(ocorrencias.isEmpty(), qPrintable(todas));
            if (!consulta.isEmpty())
                QCOMPARE(guardado, texto);
            break;
        case Fim::Pendente:
            QCOMPARE(lv(numero), 0);
            QCOMPARE(registrado, 0);
            QCOMPARE(itensErp, 0);
            break;
        case Fim::Ocorrencia:
            QVERIFY2(
                !ocorrencias.isEmpty(),
                qPrintable(
                    QStringLiteral("LV %1, registered %2, items %3").arg(lv(numero)).arg(registrado).arg(itensErp)));
            QVERIFY2(todas.contains(texto), qPrintable(todas));
            QCOMPARE(ocorrencias.size(), 1); // once, not once per cycle
            break;
        case Fim::Recusado:
            QCOMPARE(lv(numero), 0);
            QCOMPARE(registrado, 0);
            QCOMPARE(itensErp, 0);
            QVERIFY2(todas.contains(texto), qPrintable(todas));
            QVERIFY2(todas.contains(QStringLiteral("| ExecutaFrenteRetag : ")), qPrintable(todas));
            // The step's reason and the coupon's line, once each: not once per cycle.
            QCOMPARE(ocorrencias.size(), 2);
            break;
        }
    }

    // The coupon of the unregistered operator is posted whole, its treasury movement included, once the
    // operator exists in the ERP (after the checks above: this run changes what they look at).
    void unregisteredOperatorPostedOnceRegistered() {
        const QList<Caso> lista = casos();
        qint64 numero = 0;
        for (int i = 0; i < lista.size(); ++i)
            if (QLatin1String(lista[i].nome) == QLatin1String("operator not registered in the ERP"))
                numero = kPrimeiro + i;
        QVERIFY(numero != 0);
        QCOMPARE(lv(numero), 0);
        withErp([&](QSqlDatabase& db) {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO TAB_OPERADOR (COD_OPERADOR, DES_OPERADOR) VALUES (%1, "
                                          "'OPERADOR NOVO')")
                               .arg(kOperadorSemCadastro)));
        });
        QString saida;
        m_rig.integra(&saida);
        QVERIFY2(lv(numero) == 1, qPrintable(saida));
        withErp([&](QSqlDatabase& db) {
            QCOMPARE(rows(db,
                          QStringLiteral("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP WHERE NUM_CUPOM_FISCAL = ? AND "
                                         "COD_OPERADOR = %1")
                              .arg(kOperadorSemCadastro),
                          {numero})
                         .first()
                         .value(0)
                         .toInt(),
                     1);
        });
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBadCoupons)
#include "TestBadCoupons.moc"
