// The point-of-sale statement texts per engine, their dialect differences and the macro, without a database.

#include "compare/AnaliseSessao.h"
#include "compare/CatalogoFrente.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Splits on newline and trims both ends of each line, so indentation never decides a comparison
// while spacing inside a line still does. Blank lines stay as empty strings, which the checks
// around UNION depend on: "  a\n\n b" becomes "a", "", "b".
QStringList linhas(const QString& texto) {
    QStringList saida;
    for (const QString& l : texto.split(QLatin1Char('\n')))
        saida << l.trimmed();
    return saida;
}

// Trims the whole block before splitting, because a raw literal opened with a line break after the
// parenthesis would otherwise start with an empty entry and shift every index by one.
QStringList raw(const char* bloco) {
    return linhas(QString::fromUtf8(bloco).trimmed());
}

// Lets a data row choose a catalogue member by name. An unmatched name returns an empty string, so
// a new statement needs its own branch here before a row can refer to it.
QString texto(const CatalogoFrente& c, const QString& nome) {
    if (nome == QLatin1String("qrLojas"))
        return c.qrLojas;
    if (nome == QLatin1String("qrPdvVendas"))
        return c.qrPdvVendas;
    if (nome == QLatin1String("qrTotalItens"))
        return c.qrTotalItens;
    if (nome == QLatin1String("qrTotalFinanceiro"))
        return c.qrTotalFinanceiro;
    if (nome == QLatin1String("qrTotalMapa"))
        return c.qrTotalMapa;
    if (nome == QLatin1String("qrTotItensCoo"))
        return c.qrTotItensCoo;
    if (nome == QLatin1String("qrTotFinancCoo"))
        return c.qrTotFinancCoo;
    if (nome == QLatin1String("qrTotTribFrente"))
        return c.qrTotTribFrente;
    if (nome == QLatin1String("qrTotSemTrib"))
        return c.qrTotSemTrib;
    if (nome == QLatin1String("qrCupomItemNegativo"))
        return c.qrCupomItemNegativo;
    return {};
}

// Lines that name a derived table in the SQL Server text. dialetoOracle matches them as whole
// trimmed lines with exact case, so the spelling must stay identical to the catalogue, lower-case
// "as FINANC" included.
const char* const kAliasesDerivadas[] = {"AS TESTE", "AS FINCANCEIRO", "as FINANC", "AS MAPA"};

} // namespace

// Qt Test runs each _data slot first to build a table, then calls the slot of the same name once
// per row. Most tests pass an engine number to FN_MontaQuerysFrente, which fills the qr members,
// and compare one member line by line; others call the static sub-select builders directly. Per
// the row names, 0 is MySQL, 1 Firebird, 2 SQL Server and 3 Oracle.
class TestCatalogo : public QObject {
    Q_OBJECT

private slots:
    // Whole statements whose text is given line by line.
    void textoCompleto_data() {
        // The column names and types must agree with the QFETCH calls in textoCompleto, and every
        // row must stream its values in this order.
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("esperado");

        QTest::newRow("lojas mysql") << 0 << "qrLojas" << raw(R"(
select pf_loja.nroloja as COD_LOJA,
replace(replace(replace(pf_loja.cgc,'.',''),'/',''),'-','') as NUM_CGC,
pf_loja.razao as DES_LOJA,
pf_loja.nome_fantasia as DES_FANTASIA
from controle.pf_loja
where pf_loja.nroloja <> 100
order by 1)");
        QTest::newRow("lojas firebird") << 1 << "qrLojas" << raw(R"(
SELECT TB_UNIDADE.UNI_ID       AS COD_LOJA,
REPLACE(REPLACE(REPLACE(TB_UNIDADE.UNI_CNPJ,'.',''),'/',''),'-','') AS NUM_CGC,
TB_UNIDADE.UNI_NOME     AS DES_LOJA,
TB_UNIDADE.UNI_REDUZIDO AS DES_FANTASIA
FROM TB_UNIDADE
ORDER BY TB_UNIDADE.UNI_ID)");
        // One list serves engines 2 and 3, because this statement has no derived table and no
        // conversion for the dialects to differ in.
        const QStringList lojasZan = raw(R"(
SELECT
TAB_LOJA.COD_LOJA,
replace(replace(replace(TAB_LOJA.NUM_CGC,'.',''),'/',''),'-','') AS NUM_CGC,
TAB_LOJA.DES_LOJA,
TAB_LOJA.DES_FANTASIA
FROM TAB_LOJA
ORDER BY COD_LOJA)");
        QTest::newRow("lojas sql server") << 2 << "qrLojas" << lojasZan;
        QTest::newRow("lojas oracle") << 3 << "qrLojas" << lojasZan;

        // The &PLOJA marker is expected untouched: building the catalogue does not expand it,
        // aplicaMacroLoja does that later, as macroLoja shows.
        QTest::newRow("pdv vendas mysql") << 0 << "qrPdvVendas" << raw(R"(
select cupom.dataproc as DATA,
cupom.nroloja as LOJA,
cast(cupom.pdv as unsigned) as PDV
from cupom
where cupom.dataproc between :PDATAINI and :PDATAFIM and
cupom.nroloja in (&PLOJA)
group by cupom.dataproc,
cupom.nroloja,
cupom.pdv
order by cupom.dataproc,
cupom.nroloja,
cupom.pdv)");
        QTest::newRow("pdv vendas firebird") << 1 << "qrPdvVendas" << raw(R"(
SELECT TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO AS DATA,
TB_PDV_MOVOUTRA.MOV_LOJA         AS LOJA,
TB_PDV_MOVOUTRA.MOV_ECF          AS PDV
FROM TB_PDV_MOVOUTRA
WHERE TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO BETWEEN :PDATAINI AND :PDATAFIM AND
TB_PDV_MOVOUTRA.MOV_LOJA IN (&PLOJA)
GROUP BY TB_PDV_MOVOUTRA.MOV_LOJA,
TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO,
TB_PDV_MOVOUTRA.MOV_ECF
ORDER BY TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO,
TB_PDV_MOVOUTRA.MOV_LOJA,
TB_PDV_MOVOUTRA.MOV_ECF)");
        // The two spaces in "M00ZA  in(&PLOJA)" are part of the expected text, since trimming
        // works only on line ends.
        const QStringList pdvZan = raw(R"(
select
M00AF as DATA
, M00ZA as LOJA
, M00AC as PDV
from ZAN_M00
where
M00AF between :PDATAINI and :PDATAFIM
and
M00ZA  in(&PLOJA)
GROUP by M00AF
, M00ZA
, M00AC
order by M00AF
, M00ZA
, M00AC)");
        QTest::newRow("pdv vendas sql server") << 2 << "qrPdvVendas" << pdvZan;
        QTest::newRow("pdv vendas oracle") << 3 << "qrPdvVendas" << pdvZan;

        // Each addend has its own coalesce because one null would make the whole sum of that row
        // null: valor 10 with a null JuroCartao and JuroCheque 0 still counts as 10. The join uses
        // date, store, PDV and receipt number together, so an item meets the header of its own
        // receipt.
        QTest::newRow("itens mysql") << 0 << "qrTotalItens" << raw(R"(
SELECT cast(itens.Pdv as unsigned) as PDV,
sum(coalesce(itens.valor,0) + coalesce(itens.JuroCartao,0) + coalesce(itens.JuroCheque,0)) as VAL_VENDA
FROM itens
inner join cupom on (itens.DataProc = cupom.DataProc and
itens.nroloja  = cupom.nroloja and
itens.Pdv      = cupom.pdv and
itens.NroCupom = cupom.NroCupom)
where itens.Estornado    = 0 and
itens.nroloja      = :PLOJA and
itens.dataproc     = :PDATA and
cupom.FlagFimCupom = 1 and
cupom.nroloja      <> 100 and
cupom.tipooperacao = 1
group by itens.Pdv)");
        // The procedure receives just the date. :PLOJA appears only in "0 <> :PLOJA", which is
        // true for any non-zero store, so it keeps the parameter in the statement without
        // narrowing the rows by store.
        QTest::newRow("itens firebird") << 1 << "qrTotalItens" << raw(R"(
SELECT OUT_NUM_PDV                      AS PDV,
SUM(CAST(OUT_VAL_ITEM AS FLOAT)) AS VAL_VENDA
FROM SP_ANALISE_DIFERENCA(:PDATA)
WHERE 0 <> :PLOJA
GROUP BY OUT_NUM_PDV)");
        // The division by 100 covers troco alone, not the difference: Valor 50 and troco 250 give
        // 50 - 2.5 = 47.5. Moving a parenthesis here changes the amount.
        QTest::newRow("financeiro mysql") << 0 << "qrTotalFinanceiro" << raw(R"(
SELECT cast(fpagtoCupom.pdv as unsigned) as PDV,
sum(coalesce(fpagtoCupom.Valor,0) - (coalesce(fpagtoCupom.troco,0))/100) as VAL_FINANC
FROM fpagtoCupom
INNER JOIN cupom ON (fpagtoCupom.dataproc = cupom.dataproc and
fpagtoCupom.nroloja  = cupom.nroloja and
fpagtoCupom.pdv      = cupom.pdv and
fpagtoCupom.nrocupom = cupom.nrocupom)
WHERE fpagtoCupom.dataproc = :PDATA and
fpagtoCupom.nroloja  = :PLOJA and
cupom.FlagFimCupom   = 1 and
cupom.nroloja        <> 100 and
cupom.tipooperacao   = 1
group by fpagtoCupom.pdv)");
        QTest::newRow("financeiro firebird") << 1 << "qrTotalFinanceiro" << raw(R"(
SELECT OUT_NUM_PDV                            AS PDV,
SUM(CAST(OUT_VAL_FINANCEIRO AS FLOAT)) AS VAL_FINANC
FROM SP_ANALISE_DIFERENCA(:PDATA)
WHERE 0 <> :PLOJA
GROUP BY OUT_NUM_PDV)");
        // Both differences are divided by 100 before rounding: GtFinal 150000, GtInicial 100000,
        // CancelFinal 2000 and DescFinal 500 give 500 - 25 = 475.00.
        QTest::newRow("mapa mysql") << 0 << "qrTotalMapa" << raw(R"(
SELECT cast(ecf.Pdv as unsigned) as PDV,
round(((coalesce(ecf.GtFinal,0) - coalesce(ecf.GtInicial,0))/100) - ((coalesce(ecf.CancelFinal,0) + coalesce(ecf.DescFinal,0))/100),2) as VAL_MAPA
FROM ecf
WHERE ecf.DataProc = :PDATA and
ecf.nroloja  = :PLOJA
GROUP BY ecf.Pdv)");
        QTest::newRow("mapa firebird") << 1 << "qrTotalMapa" << raw(R"(
SELECT OUT_NUM_PDV                    AS PDV,
SUM(CAST(OUT_VAL_MR AS FLOAT)) AS VAL_MAPA
FROM SP_ANALISE_DIFERENCA(:PDATA)
WHERE 0 <> :PLOJA
GROUP BY OUT_NUM_PDV)");
        // Kept as a plain literal so both engines can derive their list from it. The first two
        // branches compute M05AN - M05AM - M05AO - M05AP, for example 500 - 20 - 5 - 5 = 470. The
        // third adds three columns and takes two away again, so 10, 3 and 2 give 15 - 2 - 3 = 10.
        // The filter on VAL_MAPA sits in the outer select because a WHERE clause cannot use an
        // alias defined at its own level.
        const char* mapaZan = R"(
SELECT *
FROM (SELECT M00ZA as LOJA,
M00AF as DTA,
M00AC as PDV,
CAST(CAST(COALESCE(M05AN,0) AS FLOAT) - CAST(COALESCE(M05AM,0) AS FLOAT) AS FLOAT) - CAST(COALESCE(M05AO,0) AS FLOAT) - CAST(COALESCE(M05AP,0) AS FLOAT) as VAL_MAPA
from ZAN_M05
WHERE M00AF =:pDATA and
M00ZA =:pLOJA
union
SELECT M00ZA as LOJA,
M00AF as DTA,
M00AC as PDV,
CAST(CAST(COALESCE(M05AN,0) AS FLOAT) - CAST(COALESCE(M05AM,0) AS FLOAT) AS FLOAT) - CAST(COALESCE(M05AO,0) AS FLOAT) - CAST(COALESCE(M05AP,0) AS FLOAT)  as VAL_MAPA
from ZAN_M051
where M00AF =:pDATA and
M00ZA =:pLOJA
union
SELECT M00ZA AS LOJA,
M00AF AS DTA,
M00AC AS PDV,
CAST(SUM(COALESCE(M45AK,0) + COALESCE(M45AM,0) + COALESCE(M45AP,0)) as FLOAT) - CAST(SUM(COALESCE(M45AP,0)) AS FLOAT) - CAST(SUM(COALESCE(M45AM,0)) AS FLOAT) as VAL_MAPA
FROM ZAN_M45
WHERE M00AF = :pDATA AND
M00ZA = :pLOJA
GROUP BY M00ZA,
M00AF,
M00AC)
AS MAPA
WHERE VAL_MAPA > 0)";
        QTest::newRow("mapa sql server") << 2 << "qrTotalMapa" << raw(mapaZan);
        QStringList mapaOracle = raw(mapaZan);
        // Oracle rejects AS before a table alias, so the whole line goes. removeAll compares
        // complete entries, which leaves the "as VAL_MAPA" column lines alone.
        mapaOracle.removeAll(QStringLiteral("AS MAPA"));
        QTest::newRow("mapa oracle") << 3 << "qrTotalMapa" << mapaOracle;

        // The register filter compares the cast value, so a PDV stored as text '003' would match
        // the number 3. Grouping down to nrocupom gives one total per receipt instead of one per
        // register.
        QTest::newRow("itens por cupom mysql") << 0 << "qrTotItensCoo" << raw(R"(
SELECT itens.nroloja as CODLOJA,
itens.dataproc as DATAPROC,
cast(itens.Pdv as unsigned) as PDV,
cast(itens.nrocupom as unsigned) as NROCUPOM,
sum(coalesce(itens.valor,0) + coalesce(itens.JuroCartao,0) + coalesce(itens.JuroCheque,0)) as VAL_VENDA
FROM itens
inner join cupom on (itens.DataProc = cupom.DataProc and
itens.nroloja  = cupom.nroloja and
itens.Pdv      = cupom.pdv and
itens.NroCupom = cupom.NroCupom)
where itens.Estornado    = 0 and
itens.nroloja      = :PLOJA and
itens.dataproc     = :PDATA and
cast(itens.pdv as unsigned) = :PPDV and
cupom.FlagFimCupom = 1 and
cupom.nroloja      <> 100 and
cupom.tipooperacao = 1
GROUP BY itens.nroloja,
itens.dataproc,
itens.Pdv,
itens.nrocupom)");
        // The nested select subtracts the '60', '70' and '90' records from the '03' total: 100
        // paid, 10 change and 20 nested give 70.00. It has four parameter names of its own, beside
        // :PDATA, :PPDV and :PLOJA, so a caller has seven to fill. When it finds no rows its sums
        // are null, and its inner COALESCE turns them into 0 so that the outer subtraction still
        // yields an amount.
        QTest::newRow("financeiro por cupom firebird") << 1 << "qrTotFinancCoo" << raw(R"(
SELECT TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO AS DTA,
TB_PDV_MOVOUTRA.MOV_LOJA AS LOJA,
TB_PDV_MOVOUTRA.MOV_ECF AS PDV,
TB_PDV_MOVOUTRA.MOV_COO AS COO,
ROUND(COALESCE(SUM(COALESCE(TB_PDV_MOVOUTRA.MOV_VLR_TOTAL,0)) - SUM(COALESCE(TB_PDV_MOVOUTRA.MOV_VLR_TROCO,0)) - (SELECT COALESCE(SUM(COALESCE(TB_PDV_MOVOUTRA.MOV_VLR_TOTAL,0)) - SUM(COALESCE(TB_PDV_MOVOUTRA.MOV_VLR_TROCO,0)),0)
FROM TB_PDV_MOVOUTRA
WHERE TB_PDV_MOVOUTRA.MOV_TPO_REGISTRO IN ('60','70','90') AND
(TB_PDV_MOVOUTRA.MOV_FLAG_C IS NULL OR TB_PDV_MOVOUTRA.MOV_FLAG_C = '') AND
TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO = :DTA_VENDA AND
TB_PDV_MOVOUTRA.MOV_ECF = :NUM_PDV AND
TB_PDV_MOVOUTRA.MOV_COO = :NUM_CUPOM_FISCAL AND
TB_PDV_MOVOUTRA.MOV_LOJA = :COD_LOJA),0),2) AS VAL_FINANC
FROM TB_PDV_MOVOUTRA
WHERE TB_PDV_MOVOUTRA.MOV_TPO_REGISTRO = '03' AND
(TB_PDV_MOVOUTRA.MOV_FLAG_C IS NULL OR TB_PDV_MOVOUTRA.MOV_FLAG_C = '') AND
TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO = :PDATA AND
TB_PDV_MOVOUTRA.MOV_ECF = :PPDV AND
TB_PDV_MOVOUTRA.MOV_LOJA = :PLOJA
GROUP BY TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO,
TB_PDV_MOVOUTRA.MOV_LOJA,
TB_PDV_MOVOUTRA.MOV_ECF,
TB_PDV_MOVOUTRA.MOV_COO)");
        // With no GROUP BY the statement returns exactly one row, holding null when nothing
        // matches. The missing tax code is tested with "is null" because an equality with null is
        // never true.
        QTest::newRow("sem tributação mysql") << 0 << "qrTotSemTrib" << raw(R"(
select round(sum(itens.valor + itens.JuroCartao + itens.JuroCheque),2) as VAL_TRIB
from itens
inner join cupom on (itens.DataProc = cupom.DataProc and
itens.nroloja  = cupom.nroloja and
itens.Pdv      = cupom.pdv and
itens.NroCupom = cupom.NroCupom)
where itens.Estornado    = 0 and
itens.nroloja      = :PLOJA and
itens.dataproc     = :PDATA and
itens.Pdv          = :PPDV and
cupom.FlagFimCupom = 1 and
cupom.nroloja      <> 100 and
cupom.tipooperacao = 1 and
itens.tributaca is null)");
        // The outer coalesce turns the null from an empty result into 0. Each half computes amount
        // plus M43DJ or M03DJ minus M43AQ or M03AQ, for example 10 + 1 - 2 = 9, and the closing
        // parenthesis carries no alias.
        QTest::newRow("sem tributação oracle") << 3 << "qrTotSemTrib" << raw(R"(
SELECT
coalesce(SUM(VAL_TRIB),0) as VAL_TRIB
FROM(
SELECT
sum((coalesce(cast(ZAN_M43.M43AP as float),0) + coalesce(cast(ZAN_M43.M43DJ as float),0)) - coalesce(cast(ZAN_M43.M43AQ as float),0)) as VAL_TRIB
FROM
ZAN_M43
WHERE
M00AF = :PDATA
AND
M00ZA = :PLOJA
AND
M00AC = :PPDV
AND
M43AJ IS NULL
UNION
SELECT
sum((coalesce(cast(ZAN_M03.M03AP as float),0) + coalesce(cast(ZAN_M03.M03DJ as float),0)) - coalesce(cast(ZAN_M03.M03AQ as float),0)) as VAL_TRIB
FROM
ZAN_M03
WHERE
M00AF = :PDATA
AND
M00ZA = :PLOJA
AND
M00AC = :PPDV
AND
M03AJ IS NULL
))");
        // The net value is written out again in the WHERE clause because VAL_VENDA is not visible
        // there: total 5, surcharge 0 and discount 7 give -2, so the row is kept. The COALESCE on
        // MOV_TPO_PRODUTO keeps rows where it is null, which a bare <> 'F' would drop.
        QTest::newRow("itens negativos firebird") << 1 << "qrCupomItemNegativo" << raw(R"(
SELECT TB_PDV_MOVOUTRA.MOV_COO AS CUPOM,
TB_PDV_MOVOUTRA.PRO_ID AS EAN,
(COALESCE(TB_PDV_MOVOUTRA.MOV_VLR_TOTAL,0) + COALESCE(TB_PDV_MOVOUTRA.MOV_ACRESCIMO_CUPOM, 0)) - COALESCE(TB_PDV_MOVOUTRA.MOV_DESCONTO_CUPOM, 0) AS VAL_VENDA
FROM TB_PDV_MOVOUTRA
WHERE TB_PDV_MOVOUTRA.MOV_TPO_REGISTRO IN('01','91') AND
(TB_PDV_MOVOUTRA.MOV_FLAG_C IS NULL OR TB_PDV_MOVOUTRA.MOV_FLAG_C = '') AND
COALESCE(TB_PDV_MOVOUTRA.MOV_TPO_PRODUTO,'') <> 'F' AND
TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO = :PDATA AND
TB_PDV_MOVOUTRA.MOV_ECF = :PPDV AND
TB_PDV_MOVOUTRA.MOV_LOJA = :PLOJA AND
(COALESCE(TB_PDV_MOVOUTRA.MOV_VLR_TOTAL,0) + COALESCE(TB_PDV_MOVOUTRA.MOV_ACRESCIMO_CUPOM, 0)) - COALESCE(TB_PDV_MOVOUTRA.MOV_DESCONTO_CUPOM, 0) < 0)");
    }
    void textoCompleto() {
        QFETCH(int, engine);
        QFETCH(QString, query);
        QFETCH(QStringList, esperado);
        CatalogoFrente c;
        // An empty return does not prove that the engine was recognised, since engineDesconhecido
        // gets the same result for 7 and -1. The text comparison that follows settles it.
        QCOMPARE(c.FN_MontaQuerysFrente(engine), QString());
        QCOMPARE(linhas(texto(c, query)), esperado);
    }

    // Engines 2 and 3: the outer lines around the shared sub-selects.
    void envoltorioZanthus_data() {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("inicio");
        QTest::addColumn<QStringList>("fim");
        // The closing "SELECT" is already the first line of the item sub-select, so the expected
        // head also pins the point where wrapper and sub-select meet. The total is sales minus
        // discount plus surcharge: 100 - 10 + 5 = 95.
        const QStringList itensInicio = raw(R"(
SELECT
CODLOJA,
DATAPROC,
PDV,
(SUM(COALESCE(VALORVENDA,0)) - SUM(COALESCE(VALDESCONTO,0)) + SUM(COALESCE(VALACRESCIMO,0))) as VAL_VENDA
FROM(
SELECT)");
        QTest::newRow("itens sql server") << 2 << "qrTotalItens" << itensInicio
                                          << raw("M00ZA = :PLOJA\n)\nAS TESTE\ngroup by DATAPROC,\nCODLOJA,\nPDV");
        // Same tail as SQL Server without the "AS TESTE" line, so the closing parenthesis is
        // followed directly by the group by.
        QTest::newRow("itens oracle") << 3 << "qrTotalItens" << itensInicio
                                      << raw("M00ZA = :PLOJA\n)\ngroup by DATAPROC,\nCODLOJA,\nPDV");
        // Adjacent literals are joined by the compiler, so the third line reads "NUM_PDV  AS PDV,"
        // with two spaces after NUM_PDV.
        const QStringList finInicio = raw("SELECT DATAPROC AS DTA,\nCOD_LOJA AS LOJA,\nNUM_PDV  AS "
                                          "PDV,\nSUM(VAL_RECEB_FIN) as VAL_FINANC\nFROM(\nSELECT\nDATAPROC,");
        // The comparison is case-sensitive, so "dATAPROC" and ":pLOJA" must keep this exact
        // casing.
        QTest::newRow("financeiro sql server") << 2 << "qrTotalFinanceiro" << finInicio
                                               << raw("WHERE\nCOD_LOJA = :pLOJA\nAND\ndATAPROC = :pDATA\n)\nas "
                                                      "FINANC\ngroup by DATAPROC,\nCOD_LOJA,\nNUM_PDV");
        QTest::newRow("financeiro oracle")
            << 3 << "qrTotalFinanceiro" << finInicio
            << raw("WHERE\nCOD_LOJA = :pLOJA\nAND\ndATAPROC = :pDATA\n)\ngroup by DATAPROC,\nCOD_LOJA,\nNUM_PDV");
    }
    void envoltorioZanthus() {
        QFETCH(int, engine);
        QFETCH(QString, query);
        QFETCH(QStringList, inicio);
        QFETCH(QStringList, fim);
        CatalogoFrente c;
        c.FN_MontaQuerysFrente(engine);
        const QStringList t = linhas(texto(c, query));
        // Checks the two ends and leaves the middle to the sub-select tests. If the text is
        // shorter than the expected head, mid returns fewer entries and the comparison fails on
        // size.
        QCOMPARE(t.mid(0, inicio.size()), inicio);
        QCOMPARE(t.mid(t.size() - fim.size()), fim);
    }

    // The item-line sub-select: 17 columns per half, in order, with the Oracle forms of the conversions.
    void subSelectItens_data() {
        QTest::addColumn<int>("engine");
        QTest::addColumn<int>("linha"); // 0-based line of the first half's columns, after "SELECT"
        QTest::addColumn<QString>("esperado");
        // Because entry 0 is "SELECT", the line number equals the column's position counted from
        // 1.
        QTest::newRow("ss CodLoja") << 2 << 1 << "ZAN_M43.M00ZA as CodLoja,";
        QTest::newRow("ss CodPedido") << 2 << 10 << "coalesce(Zan_M43.M43BE,0) as CodPedido,";
        QTest::newRow("ss ValorVenda") << 2 << 11 << "convert(float,ZAN_M43.M43AP) as ValorVenda,";
        QTest::newRow("ss ICMS") << 2 << 15 << "convert(Float,TAB_TRIBUTACAO_PDV.aliquota) as ICMS,";
        // Column 17 closes the list, so it is the one expected without a trailing comma.
        QTest::newRow("ss ValAcrescimo") << 2 << 17 << "convert(float,ZAN_M43.M43DJ) as ValAcrescimo";
        QTest::newRow("ora CodPedido") << 3 << 10 << "Cast(NVL(Zan_M43.M43BE,0) as INTEGER) as CodPedido,";
        QTest::newRow("ora ValorVenda") << 3 << 11 << "cast(ZAN_M43.M43AP as float) as ValorVenda,";
        QTest::newRow("ora Codigo") << 3 << 13 << "TO_CHAR(ZAN_M43.M43AH) as Codigo,";
        QTest::newRow("ora ICMS") << 3 << 15 << "cast(TAB_TRIBUTACAO_PDV.aliquota as float) as ICMS,";
    }
    void subSelectItens() {
        QFETCH(int, engine);
        QFETCH(int, linha);
        QFETCH(QString, esperado);
        // The second argument leaves out the register filter; subSelectItensMetades covers both
        // settings.
        const QStringList t = CatalogoFrente::subSelectItens(engine, false);
        QCOMPARE(t.value(0), QStringLiteral("SELECT"));
        // value() yields an empty string for an index past the end, so a list that is too short
        // fails the comparison instead of aborting the run.
        QCOMPARE(t.value(linha), esperado);
    }

    void subSelectItensMetades_data() {
        QTest::addColumn<int>("engine");
        QTest::addColumn<bool>("porPdv");
        QTest::newRow("sql server") << 2 << false;
        QTest::newRow("sql server por pdv") << 2 << true;
        QTest::newRow("oracle") << 3 << false;
        QTest::newRow("oracle por pdv") << 3 << true;
    }
    void subSelectItensMetades() {
        QFETCH(int, engine);
        QFETCH(bool, porPdv);
        const QStringList t = CatalogoFrente::subSelectItens(engine, porPdv);
        const qsizetype uniao = t.indexOf(QStringLiteral("UNION"));
        // indexOf gives -1 when no entry is exactly "UNION". Stopping here keeps the index
        // arithmetic below meaningful.
        QVERIFY(uniao > 0);
        QCOMPARE(t.value(uniao - 1), QString());
        QCOMPARE(t.value(uniao + 1), QString());
        // Each half of a UNION has its own WHERE clause, so the same filter must close both. It
        // has four lines, or six with the register condition.
        QStringList filtro = raw("WHERE\nM00AF = :PDATA\nAND\nM00ZA = :PLOJA");
        if (porPdv)
            filtro << QStringLiteral("AND") << QStringLiteral("M00AC = :PPDV");
        // A blank entry stands just before UNION, so the filter ends two places ahead of it. With
        // UNION at index 40 and four filter lines, mid starts at 35 and covers 35 to 38, leaving
        // the blank at 39.
        QCOMPARE(t.mid(uniao - 1 - filtro.size(), filtro.size()), filtro);
        QCOMPARE(t.mid(t.size() - filtro.size()), filtro);
        // contains on a list matches whole entries, so these three checks pin the exact join lines
        // of the ZAN_M03 half, lower-case table name included.
        QVERIFY(t.contains(QStringLiteral("ZAN_M03 INNER JOIN tab_tributacao_pdv ON")));
        QVERIFY(t.contains(QStringLiteral("(ZAN_M03.M00ZA = tab_tributacao_pdv.cod_loja")));
        QVERIFY(t.contains(QStringLiteral("ZAN_M03.M03AJ = tab_tributacao_pdv.cod_tributacao_pdv)")));
        // Counts entries that are exactly "SELECT", one per half; a further nested select on its
        // own line would break this.
        QCOMPARE(t.count(QStringLiteral("SELECT")), 2);
    }

    // The payment sub-select: the Oracle lines the dialect does not derive mechanically.
    void subSelectFinanceiro_data() {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("linha");
        QTest::newRow("ss loja") << 2 << "dbo.Zan_M02.M00ZA AS COD_LOJA,";
        // SQL Server converts inside the sum and Oracle casts the finished sum, so the two
        // expected lines differ in structure and not just in the function name.
        QTest::newRow("ss receb m02") << 2 << "sum (convert(FLOAT,ZAN_M02.M02AK - ZAN_M02.M02AL)) AS VAL_RECEB_FIN,";
        QTest::newRow("ss receb m04") << 2 << "sum (convert(FLOAT,ZAN_M04.M04AK)) AS VAL_RECEB_FIN,";
        QTest::newRow("ss troco m04") << 2 << "ZAN_M04.M04AW AS VAL_TROCO,";
        QTest::newRow("ss funcao") << 2 << "(ZAN_M04.M04AE = 1506 OR ZAN_M04.M04AE = 1509)";
        QTest::newRow("ss alias") << 2 << "AS FINCANCEIRO";
        QTest::newRow("ss trans") << 2 << "COD_TRANS_SITEF,";
        QTest::newRow("ora loja") << 3 << "Zan_M02.M00ZA AS COD_LOJA,";
        QTest::newRow("ora receb m02") << 3 << "cast(sum (ZAN_M02.M02AK - ZAN_M02.M02AL) as float) AS VAL_RECEB_FIN,";
        QTest::newRow("ora receb m04") << 3 << "CAST(sum(ZAN_M04.M04AK) as float) AS VAL_RECEB_FIN,";
        QTest::newRow("ora troco m04") << 3 << "CAST(ZAN_M04.M04AW as float) AS VAL_TROCO,";
        QTest::newRow("ora trans") << 3 << "TO_NUMBER(COD_TRANS_SITEF) AS COD_TRANS_SITEF,";
        QTest::newRow("ora cheque") << 3 << "TO_CHAR(ZAN_M02.M02BI) AS NUM_CPFCGC_CHEQ,";
        QTest::newRow("ora join") << 3 << "ZAN_M04.M00_TRN = ZAN_M00.M00_TRN)";
    }
    void subSelectFinanceiro() {
        QFETCH(int, engine);
        QFETCH(QString, linha);
        // Passing true asks for the register filter, which the next comparison expects as the last
        // two lines.
        const QStringList t = CatalogoFrente::subSelectFinanceiro(engine, true);
        QVERIFY2(t.contains(linha), qPrintable(linha));
        QCOMPARE(t.mid(t.size() - 2), raw("AND\nNUM_PDV = :PPDV"));
        // 37 columns in the middle level and in each half of the union.
        const qsizetype de = t.indexOf(QStringLiteral("FROM("));
        // "SELECT" is entry 0 and the columns are entries 1 to 37, which puts "FROM(" at 38, and
        // 38 - 1 = 37.
        QCOMPARE(de - 1, 37);
        // Starting at de + 2 skips "FROM(" and the first half's own "SELECT", so the next match
        // belongs to the second half.
        const qsizetype segundaMetade = t.indexOf(QStringLiteral("SELECT"), de + 2);
        QVERIFY(segundaMetade > de);
        // The first half's columns begin at de + 2, so the distance to its "FROM" is the column
        // count. The search cannot stop at "FROM(" because whole entries are compared. The second
        // half subtracts 1 more because it is measured from its "SELECT".
        QCOMPARE(t.indexOf(QStringLiteral("FROM"), de + 2) - (de + 2), 37);
        QCOMPARE(t.indexOf(QStringLiteral("FROM"), segundaMetade) - segundaMetade - 1, 37);
    }

    // Oracle is SQL Server line for line, without the derived-table aliases and without convert(.
    void dialetoOracle_data() {
        QTest::addColumn<QString>("query");
        // A statement added to the catalogue has to be listed here, in texto and in
        // engineDesconhecido to get the same coverage.
        for (const char* q :
             {"qrLojas", "qrPdvVendas", "qrTotalItens", "qrTotalFinanceiro", "qrTotalMapa", "qrTotItensCoo",
              "qrTotFinancCoo", "qrTotTribFrente", "qrTotSemTrib", "qrCupomItemNegativo"})
            QTest::newRow(q) << QString::fromLatin1(q);
    }
    void dialetoOracle() {
        QFETCH(QString, query);
        CatalogoFrente ss, ora;
        ss.FN_MontaQuerysFrente(2);
        ora.FN_MontaQuerysFrente(3);
        QStringList ssLinhas = linhas(texto(ss, query));
        const QStringList oraLinhas = linhas(texto(ora, query));
        // Oracle must lack the alias lines, and they are removed from the SQL Server list so that
        // equal indexes again mean the same line in both.
        for (const char* alias : kAliasesDerivadas) {
            QVERIFY(!oraLinhas.contains(QString::fromLatin1(alias)));
            ssLinhas.removeAll(QString::fromLatin1(alias));
        }
        // The loop below indexes both lists with one counter, so equal length is its precondition.
        QCOMPARE(oraLinhas.size(), ssLinhas.size());
        // Allows white space before the parenthesis and ignores case, so "convert (" and
        // "CONVERT(" are caught too. Being static, it is compiled once for all rows.
        static const QRegularExpression convert(QStringLiteral(R"(convert\s*\()"),
                                                QRegularExpression::CaseInsensitiveOption);
        QVERIFY(!texto(ora, query).contains(convert));
        QVERIFY(!texto(ora, query).contains(QStringLiteral("dbo."), Qt::CaseInsensitive));
        QVERIFY(!texto(ora, query).contains(QStringLiteral("coalesce(Zan_M"), Qt::CaseInsensitive));
        // Lines with a known dialect difference are skipped and the rest must be identical. The
        // exemptions look at the SQL Server side; for instance "ZAN_M04.M04AW AS VAL_TROCO,"
        // becomes a CAST in Oracle, which subSelectFinanceiro checks by its full text. A new
        // dialect difference needs an exemption here and a row there.
        for (qsizetype i = 0; i < ssLinhas.size(); ++i)
            if (!ssLinhas[i].contains(convert) && !ssLinhas[i].contains(QStringLiteral("coalesce(Zan_M")) &&
                !ssLinhas[i].contains(QStringLiteral("dbo.")) &&
                !ssLinhas[i].startsWith(QStringLiteral("COD_TRANS_SITEF")) &&
                !ssLinhas[i].startsWith(QStringLiteral("ZAN_M04.M04AW AS")) &&
                ssLinhas[i] != QLatin1String("ZAN_M04.M04AW,"))
                QCOMPARE(oraLinhas[i], ssLinhas[i]);
    }

    void engineDesconhecido_data() {
        QTest::addColumn<int>("engine");
        // One value above and one below the range 0 to 3, so a check on a single bound would not
        // pass.
        QTest::newRow("7") << 7;
        QTest::newRow("-1") << -1;
    }
    void engineDesconhecido() {
        QFETCH(int, engine);
        CatalogoFrente c;
        // Fills the object with MySQL texts first, so the test proves that an unknown engine
        // clears earlier content and not merely that a new object is empty.
        c.FN_MontaQuerysFrente(0);
        QCOMPARE(c.FN_MontaQuerysFrente(engine), QString());
        for (const QString& t :
             {c.qrLojas, c.qrPdvVendas, c.qrTotalItens, c.qrTotalFinanceiro, c.qrTotalMapa, c.qrTotItensCoo,
              c.qrTotFinancCoo, c.qrTotTribFrente, c.qrTotSemTrib, c.qrCupomItemNegativo})
            QVERIFY(t.isEmpty());
        // Building for engine 0 set this flag to true, so it has to be reset together with the
        // texts.
        QVERIFY(!c.lojasPelaConexao2);
    }

    void lojasPelaSegundaConexao() {
        for (int engine = 0; engine <= 3; ++engine) {
            // A new object per engine keeps the flag from carrying over from the previous pass.
            CatalogoFrente c;
            c.FN_MontaQuerysFrente(engine);
            QCOMPARE(c.lojasPelaConexao2, engine == 0);
        }
    }

    void macroLoja_data() {
        QTest::addColumn<QList<int>>("lojas");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("uma") << QList<int>{3} << "cupom.nroloja in (3)";
        // The store numbers are joined with a space on both sides of the comma, so 3 and 7 become
        // "3 , 7".
        QTest::newRow("duas") << QList<int>{3, 7} << "cupom.nroloja in (3 , 7)";
    }
    void macroLoja() {
        QFETCH(QList<int>, lojas);
        QFETCH(QString, esperado);
        CatalogoFrente c;
        c.FN_MontaQuerysFrente(0);
        // Works on the text passed in and returns the expanded copy. The MySQL statement is used
        // because its marker stands in "cupom.nroloja in (&PLOJA)".
        const QString t = CatalogoFrente::aplicaMacroLoja(c.qrPdvVendas, lojas);
        QVERIFY2(t.contains(esperado), qPrintable(t));
        // A marker left behind would reach the database as part of the SQL, so no ampersand may
        // remain.
        QVERIFY(!t.contains(QLatin1Char('&')));
    }

    // The ERP summary statement resolves its conditional blocks by the ERP engine.
    void resumoVendasErp_data() {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QStringList>("esperado");
        const QStringList cabeca = raw(R"(
SELECT OUT_LOJA AS LOJA
, OUT_DATA AS DATA
, OUT_PDV  as PDV
, OUT_TOTAL_MR
, OUT_TOTAL_ITENS
, OUT_TOTAL_FINANCEIRO)");
        // The numbering here is the ERP's: 0 means Firebird, whereas 0 selects MySQL in the
        // catalogue tests. Firebird selects from the procedure directly, while Oracle wraps the
        // call in TABLE( ) and so ends with one more line.
        QTest::newRow("firebird") << 0 << (cabeca + raw("FROM STP_RESUMO_VENDAS\n(:pLOJA, :pDATA)"));
        QTest::newRow("oracle") << 3 << (cabeca + raw("FROM TABLE(STP_RESUMO_VENDAS\n(:pLOJA, :pDATA)\n)"));
    }
    void resumoVendasErp() {
        QFETCH(int, engine);
        QFETCH(QStringList, esperado);
        // The template lines pass through resolveBlocos, which keeps the block for the given
        // engine. Comparing the whole result also shows that nothing of the other engine's block
        // or its markers is left.
        QCOMPARE(linhas(TDMGestao::resolveBlocos(TDMGestao::qrStpResumoVendaLinhas(), engine)), esperado);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCatalogo)
#include "TestCatalogo.moc"
