// The taxation statements as text, without a database: the point of sale's per engine (the SQL Server and
// Oracle forms line by line) and the ERP's.

#include "compare/CatalogoFrente.h"
#include "compare/TotalTrib.h"

#include <QTest>

namespace {

// Checks the SQL texts the program builds, and the helpers that match taxations between the two
// sides, against literals held here, so nothing has to connect to a database. Expected and built
// texts both pass through linhas, which trims each line: indentation is ignored, but line breaks,
// blank lines and spacing inside a line still count. For the point of sale, a test makes a fresh
// CatalogoFrente, has FN_MontaQuerysFrente fill it for an engine number, and only then reads the
// query fields. The remaining tests call free functions on literal input.
QStringList linhas(const QString& texto) {
    QStringList saida;
    for (const QString& l : texto.split(QLatin1Char('\n')))
        saida << l.trimmed();
    return saida;
}

// Trims the whole text before splitting it, since a raw literal opened with a line break would
// otherwise yield an empty first line and shift every comparison by one. The bytes are read as
// UTF-8 because the expected texts hold accented words.
QStringList bloco(const char* texto) {
    return linhas(QString::fromUtf8(texto).trimmed());
}

// Any name other than the first two falls through to qrCupomItemNegativo, so a misspelled name in
// a data row is compared with the negative lines instead of being reported as unknown. Add a
// branch here for each new query under test.
QString consulta(const CatalogoFrente& c, const QString& nome) {
    if (nome == QLatin1String("qrTotTribFrente"))
        return c.qrTotTribFrente;
    if (nome == QLatin1String("qrTotSemTrib"))
        return c.qrTotSemTrib;
    return c.qrCupomItemNegativo;
}

// One half of the SQL Server per-taxation union; Oracle's differs only by its casts.
QString metade(const char* tabela, const char* prefixo, bool oracle) {
    // The table fills %1 and the column prefix %2: with ZAN_M43 and M43, "%1.%2AP" becomes
    // "ZAN_M43.M43AP".
    const QString t = QString::fromLatin1(tabela), p = QString::fromLatin1(prefixo);
    const QString soma =
        oracle ? QStringLiteral("sum((coalesce(cast(%1.%2AP as float),0) + coalesce(cast(%1.%2DJ as float),0)) - "
                                "coalesce(cast(%1.%2AQ as float),0)) as VAL_TRIB")
               : QStringLiteral("sum((coalesce(convert(float,%1.%2AP),0) + coalesce(convert(float,%1.%2DJ),0)) - "
                                "coalesce(convert(float,%1.%2AQ),0)) as VAL_TRIB");
    // The last arg call binds only to the literal just before it, which is why soma gets its own
    // arg call. The M00 columns take no prefix, as both tables use the same names for them.
    return QStringLiteral("SELECT\nTAB_TRIBUTACAO_PDV.descricao,\n") + soma.arg(t, p) +
           QStringLiteral("\nFROM\n%1 INNER JOIN tab_tributacao_pdv ON\n(%1.M00ZA = tab_tributacao_pdv.cod_loja\nAND\n"
                          "%1.%2AJ = tab_tributacao_pdv.cod_tributacao_pdv)\nWHERE\nM00AF = :PDATA\nAND\n"
                          "M00ZA = :PLOJA\nAND\nM00AC = :PPDV\ngroup by  tab_tributacao_pdv.descricao")
               .arg(t, p);
}

QStringList porTributacaoZanthus(bool oracle) {
    // SQL Server requires a name for a sub-select in FROM, while Oracle rejects AS before a table
    // alias. The alias piece brings its own line break, so leaving it out for Oracle leaves no
    // blank line behind.
    return linhas(QStringLiteral("SELECT\nDESCRICAO,\nVAL_TRIB\nFROM(\n") + metade("ZAN_M43", "M43", oracle) +
                  QStringLiteral("\nUNION\n") + metade("ZAN_M03", "M03", oracle) + QStringLiteral("\n)\n") +
                  (oracle ? QString() : QStringLiteral("AS TESTE\n")) + QStringLiteral("order by VAL_TRIB DESC"));
}

} // namespace

// The class has no fields, so no test depends on another having run. Qt Test calls each slot
// ending in _data first and then runs its namesake once per row.
class TestTotalTrib : public QObject {
    Q_OBJECT

private slots:
    // Engine numbers here are 0 for MySQL, 1 for Firebird, 2 for SQL Server and 3 for Oracle.
    // Column names and types must match the QFETCH lines of textosFrente, or the fetch fails at
    // run time.
    void textosFrente_data() {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("por tributação mysql") << 0 << "qrTotTribFrente" << bloco(R"(
select itens.tributaca as DESCRICAO,
round(sum(itens.valor + itens.JuroCartao + itens.JuroCheque),2) as VAL_TRIB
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
cupom.tipooperacao = 1
group by itens.tributaca
order by 2 desc)");
        // Grouping by code as well as label keeps two codes that share a label on separate rows.
        // COALESCE inside the last two sums matters because a group whose surcharges or discounts
        // are all null would otherwise get a null total.
        QTest::newRow("por tributação firebird") << 1 << "qrTotTribFrente" << bloco(R"(
SELECT TB_PDV_MOVOUTRA.MOV_LEG_TRIB AS DESCRICAO,
ROUND(SUM(TB_PDV_MOVOUTRA.MOV_VLR_TOTAL) + SUM(COALESCE(TB_PDV_MOVOUTRA.MOV_ACRESCIMO_CUPOM, 0)) - SUM(COALESCE(TB_PDV_MOVOUTRA.MOV_DESCONTO_CUPOM, 0)),2) AS VAL_TRIB
FROM TB_PDV_MOVOUTRA
WHERE TB_PDV_MOVOUTRA.MOV_TPO_REGISTRO IN('01') AND
(TB_PDV_MOVOUTRA.MOV_FLAG_C IS NULL OR TB_PDV_MOVOUTRA.MOV_FLAG_C = '') AND
COALESCE(TB_PDV_MOVOUTRA.MOV_TPO_PRODUTO,'') <> 'F' AND
TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO = :PDATA AND
TB_PDV_MOVOUTRA.MOV_ECF = :PPDV AND
TB_PDV_MOVOUTRA.MOV_LOJA = :PLOJA
GROUP BY TB_PDV_MOVOUTRA.MOV_COD_TRIB,
TB_PDV_MOVOUTRA.MOV_LEG_TRIB
ORDER BY 2 DESC)");
        QTest::newRow("por tributação sql server") << 2 << "qrTotTribFrente" << porTributacaoZanthus(false);
        QTest::newRow("por tributação oracle") << 3 << "qrTotTribFrente" << porTributacaoZanthus(true);
        // Covers the rows the per-taxation text drops, since a null M43AJ or M03AJ cannot satisfy
        // its inner join. Without GROUP BY each half returns one row even when nothing matches,
        // with a null sum. The outer SUM skips nulls and coalesce covers both being null: 5 and
        // null give 5, null and null give 0.
        QTest::newRow("sem tributação sql server") << 2 << "qrTotSemTrib" << bloco(R"(
SELECT
coalesce(SUM(VAL_TRIB),0) as VAL_TRIB
FROM(
SELECT
sum((coalesce(convert(float,ZAN_M43.M43AP),0) + coalesce(convert(float,ZAN_M43.M43DJ),0)) - coalesce(convert(float,ZAN_M43.M43AQ),0)) as VAL_TRIB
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
sum((coalesce(convert(float,ZAN_M03.M03AP),0) + coalesce(convert(float,ZAN_M03.M03DJ),0)) - coalesce(convert(float,ZAN_M03.M03AQ),0)) as VAL_TRIB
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
)
AS TESTE)");
        // The PDV is cast to a number here, unlike in the MySQL per-taxation text, which compares
        // the column as it is.
        QTest::newRow("negativos mysql") << 0 << "qrCupomItemNegativo" << bloco(R"(
SELECT itens.NroCupom as CUPOM,
itens.codigo   as EAN,
round(coalesce(itens.valor,0),2) as VAL_VENDA
FROM itens
inner join cupom on (itens.DataProc = cupom.DataProc and
itens.nroloja  = cupom.nroloja and
itens.Pdv      = cupom.pdv and
itens.NroCupom = cupom.NroCupom)
where itens.Estornado    = 0 and
itens.nroloja      = :PLOJA and
itens.dataproc     = :PDATA and
cast(itens.Pdv as unsigned) = :PPDV and
cupom.FlagFimCupom = 1 and
cupom.nroloja      <> 100 and
cupom.tipooperacao = 1 and
itens.valor        < 0)");
    }
    void textosFrente() {
        QFETCH(int, engine);
        QFETCH(QString, query);
        QFETCH(QStringList, esperado);
        CatalogoFrente c;
        // An empty string is the expected result, but it does not prove that texts were filled:
        // motorDesconhecido gets the same for engine 9.
        QCOMPARE(c.FN_MontaQuerysFrente(engine), QString());
        const QStringList obtido = linhas(consulta(c, query));
        // Stops at the shorter list so that a failure shows the first differing line and at()
        // stays in range. The size check afterwards catches missing or extra lines at the end.
        for (int i = 0; i < qMin(obtido.size(), esperado.size()); ++i)
            QCOMPARE(obtido.at(i), esperado.at(i));
        QCOMPARE(obtido.size(), esperado.size());
    }

    // The negative lines of SQL Server and Oracle: the item sub-select by PDV inside, the value filter outside.
    void negativosZanthus_data() {
        QTest::addColumn<int>("engine");
        QTest::addColumn<bool>("alias");
        QTest::newRow("sql server") << 2 << true;
        QTest::newRow("oracle") << 3 << false;
    }
    // Cuts the built text into three consecutive slices, the opening lines, the item sub-select
    // and the closing lines, each starting where the previous one ends.
    void negativosZanthus() {
        QFETCH(int, engine);
        QFETCH(bool, alias);
        CatalogoFrente c;
        QCOMPARE(c.FN_MontaQuerysFrente(engine), QString());
        const QStringList t = linhas(c.qrCupomItemNegativo);
        const QStringList inicio = bloco("SELECT\nNROCUPOM as CUPOM,\nCODIGO as EAN,\n"
                                         "(VALORVENDA - VALDESCONTO) + VALACRESCIMO as VAL_VENDA\nFROM(");
        QCOMPARE(t.mid(0, inicio.size()), inicio);
        // The expected middle comes from subSelectItens itself, so this checks that the sub-select
        // is embedded whole, not how it is worded. Joining and splitting again trims it the same
        // way as the built text.
        const QStringList sub = linhas(CatalogoFrente::subSelectItens(engine, true).join(QLatin1Char('\n')));
        QCOMPARE(t.mid(inicio.size(), sub.size()), sub);
        const QStringList fim =
            alias ? QStringList{")", "AS TESTE", "WHERE VALORVENDA < 0"} : QStringList{")", "WHERE VALORVENDA < 0"};
        // With no length, mid takes everything left, so an unexpected trailing line fails too.
        QCOMPARE(t.mid(inicio.size() + sub.size()), fim);
        // Counts whole lines equal to the PDV filter, so a line with anything after it would not
        // be counted.
        QCOMPARE(sub.count(QStringLiteral("M00AC = :PPDV")), 2);
    }

    // A Firebird point of sale has its texts; an unknown engine none, and the screen then reports it.
    void motorDesconhecido() {
        CatalogoFrente c;
        QCOMPARE(c.FN_MontaQuerysFrente(9), QString());
        QVERIFY(c.qrTotTribFrente.isEmpty());
        QVERIFY(c.qrTotSemTrib.isEmpty());
        QVERIFY(c.qrCupomItemNegativo.isEmpty());
    }

    // Grouping by VAL_ICMS can return one label several times: 'F' products at two rates give two
    // 'Substituição' rows. The alinhamento test feeds such a pair.
    void textoGestao() {
        QCOMPARE(TotalTrib::qrTotTribLinhas(), bloco(R"(
SELECT CASE WHEN TAB_PRODUTO_PDV.DES_SITUACAO_TRIB = 'F' THEN 'Substituição'
WHEN TAB_PRODUTO_PDV.DES_SITUACAO_TRIB = 'I' THEN 'Isento'
WHEN TAB_PRODUTO_PDV.DES_SITUACAO_TRIB = 'N' THEN 'Não Tributado'
WHEN TAB_PRODUTO_PDV.DES_SITUACAO_TRIB = 'T' THEN ROUND(CAST(TAB_PRODUTO_PDV.VAL_ICMS AS FLOAT),2) || '% Tributado'
ELSE 'Tributação Desconhecida' END AS DES_TRIBUTACAO,
SUM(TAB_PRODUTO_PDV.VAL_TOTAL_PRODUTO_FISC) AS VAL_TOTAL_PRODUTO_FISC
FROM TAB_PRODUTO_PDV
INNER JOIN TAB_TRIBUTACAO ON (TAB_PRODUTO_PDV.COD_TRIBUTACAO = TAB_TRIBUTACAO.COD_TRIBUTACAO)
WHERE TAB_PRODUTO_PDV.COD_LOJA            =:PLOJA AND
TAB_PRODUTO_PDV.NUM_PDV             =:PPDV AND
TAB_PRODUTO_PDV.DTA_SAIDA           =:PDATA AND
TAB_PRODUTO_PDV.FLG_CUPOM_CANCELADO = 'N' AND
TAB_PRODUTO_PDV.TIPO_IND_3_11       = 0 AND
TAB_PRODUTO_PDV.QTD_TOTAL_PRODUTO   > 0 AND
TAB_PRODUTO_PDV.VAL_TOTAL_PRODUTO   > 0
GROUP BY TAB_PRODUTO_PDV.VAL_ICMS,
TAB_PRODUTO_PDV.DES_SITUACAO_TRIB
ORDER BY VAL_TOTAL_PRODUTO_FISC DESC)"));
    }

    // One taxation, however each side writes it.
    void chaveTributacao_data() {
        // Only equality of the two keys is checked, so the form of a key may change as long as the
        // same pairs still match.
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("mesma");
        QTest::newRow("18.00% x 18%") << "18.00% Tributado"
                                      << "18% Tributado" << true;
        QTest::newRow("18.00% x legenda T18") << "18.00% Tributado"
                                              << "T18" << true;
        QTest::newRow("vírgula e espaço") << "18,00 % Tributado"
                                          << "T1800" << true;
        // Four digits after the T carry two decimals, so T1250 is 12.50, while two digits are a
        // whole rate, as in T18 and T07.
        QTest::newRow("12.5% x T1250") << "12.5% Tributado"
                                       << "T1250" << true;
        QTest::newRow("7% x 18%") << "7.00% Tributado"
                                  << "18% Tributado" << false;
        QTest::newRow("T07 x 7%") << "T07"
                                  << "7% Tributado" << true;
        QTest::newRow("substituição x F") << "Substituição"
                                          << "F" << true;
        QTest::newRow("sem acento") << "SUBSTITUICAO"
                                    << "Substituição" << true;
        QTest::newRow("isento x I") << "Isento"
                                    << "I" << true;
        QTest::newRow("não tributado x N") << "Não Tributado"
                                           << "n" << true;
        QTest::newRow("isento x não tributado") << "Isento"
                                                << "Não Tributado" << false;
        // A text that is no known taxation still matches itself despite different case and extra
        // spaces.
        QTest::newRow("texto próprio") << "Tributação Desconhecida"
                                       << " tributação  desconhecida" << true;
        QTest::newRow("vazio x desconhecida") << ""
                                              << "Tributação Desconhecida" << false;
    }
    void chaveTributacao() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, mesma);
        // The leading :: is required: inside the class the plain name finds this test slot, which
        // takes no arguments and hides the free function.
        QCOMPARE(::chaveTributacao(a) == ::chaveTributacao(b), mesma);
    }

    // The ERP's order, the point of sale's lines beside theirs, the rest after; a side's rows of one
    // taxation summed at cents; a side without the taxation stays null and the line disagrees.
    void alinhamento() {
        const QList<LinhaTributacao> gestao{{QStringLiteral("18.00% Tributado"), 20.0},
                                            {QStringLiteral("Substituição"), 4.0},
                                            {QStringLiteral("Substituição"), 3.0},
                                            {QStringLiteral("Isento"), 1.1}};
        const QList<LinhaTributacao> frente{{QStringLiteral("F"), 7.0},
                                            {QStringLiteral("18% Tributado"), 19.99},
                                            {QStringLiteral("I"), 0.1},
                                            {QStringLiteral("I"), 1.0},
                                            {QString(), 2.0}};
        QStringList vistas;
        // A dash stands for a null value, so a side lacking the taxation cannot be mistaken for
        // one totalling 0.
        for (const TributacaoAlinhada& l : alinhaTributacoes(gestao, frente))
            vistas << QStringLiteral("%1=%2 %3=%4 %5")
                          .arg(l.descricaoGestao,
                               l.valorGestao.isNull() ? QStringLiteral("-") : l.valorGestao.toString(),
                               l.descricaoFrente,
                               l.valorFrente.isNull() ? QStringLiteral("-") : l.valorFrente.toString(),
                               l.diferente ? QStringLiteral("diferente") : QStringLiteral("igual"));
        // Substituição is 4 + 3 = 7 against F at 7, and Isento 1.1 against 0.1 + 1.0, so both
        // agree; 20 against 19.99 differs by one cent. The extra parentheses keep the macro from
        // splitting the braced list at its commas.
        QCOMPARE(vistas, (QStringList{QStringLiteral("18.00% Tributado=20 18% Tributado=19.99 diferente"),
                                      QStringLiteral("Substituição=7 F=7 igual"),
                                      QStringLiteral("Isento=1.1 I=1.1 igual"), QStringLiteral("=- =2 diferente")}));
        QCOMPARE(somaTributacoes(gestao), 28.1);
        // The row without a description counts too: 7 + 19.99 + 0.1 + 1.0 + 2 = 30.09. QCOMPARE
        // compares doubles with a small tolerance, so rounding in the additions does not matter.
        QCOMPARE(somaTributacoes(frente), 30.09);
    }
};

// Starts only a core application, so the test needs no display. The moc include below is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTotalTrib)
#include "TestTotalTrib.moc"
