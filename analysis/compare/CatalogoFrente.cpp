/*
 * Builds the SQL texts that the analysis runs on the point-of-sale database, in a form for each of
 * four engines. CatalogoFrente::FN_MontaQuerysFrente clears its texts, then fills each from the
 * free function of the same name, which switches on the engine. MySQL and Firebird statements are
 * mostly written out; SQL Server and Oracle share a branch, where Texto turns SQL Server syntax
 * into Oracle's. Sub-selects used by several statements are functions of their own. Values stay as
 * :placeholders to be bound, except the store list &PLOJA, which aplicaMacroLoja writes into the
 * text.
 */
#include "compare/CatalogoFrente.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The numbers are the engine values passed in as bdFrente. FN_MontaQuerysFrente checks the range
// from MySql to Oracle, so the order matters. In the statement functions the default branch means
// SQL Server or Oracle; a new engine would land there unless it gets a case of its own.
enum Motor { MySql = 0, Firebird = 1, SqlServer = 2, Oracle = 3 };

// The SQL Server and Oracle variants are written once, in the SQL Server dialect; the Oracle text is
// derived line by line, so that both stay alike wherever the dialects allow it.
QString paraOracle(QString linha) {
    // Matches a sum directly around a conversion and moves the sum inside the cast:
    // sum(convert(float,X.V)) becomes cast(sum(X.V) as float). The patterns are static, so they
    // are built once and not for each line.
    static const QRegularExpression somaConvertida(
        QStringLiteral(R"(sum\s*\(\s*convert\s*\(\s*float\s*,\s*(.+?)\s*\)\s*\))"),
        QRegularExpression::CaseInsensitiveOption);
    // The argument may not contain parentheses, so only a plain column or expression is converted:
    // convert(Float, ZAN_M03.M03AY) becomes cast(ZAN_M03.M03AY as float), while
    // convert(float,coalesce(X.V,0)) would pass unchanged. A new line with a nested call needs
    // Texto::par.
    static const QRegularExpression convertFloat(QStringLiteral(R"(convert\s*\(\s*float\s*,\s*([^()]+?)\s*\))"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression convertTexto(QStringLiteral(R"(convert\s*\(\s*varchar\s*,\s*([^()]+?)\s*\))"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // The sum rule has to run first. Once convertFloat has rewritten the inner conversion, the
    // convert that the sum rule looks for is gone and the line would stay a sum over a cast.
    linha.replace(somaConvertida, QStringLiteral("cast(sum(\\1) as float)"));
    linha.replace(convertFloat, QStringLiteral("cast(\\1 as float)"));
    linha.replace(convertTexto, QStringLiteral("TO_CHAR(\\1)"));
    // These two replacements are literal and case-sensitive, and they fit the CodPedido row of
    // subSelectItens exactly. Respelling the column there, even ZAN_M43 for Zan_M43, would leave
    // the coalesce in the Oracle text without the integer cast.
    linha.replace(QStringLiteral("coalesce(Zan_M43.M43BE,0)"), QStringLiteral("Cast(NVL(Zan_M43.M43BE,0) as INTEGER)"));
    linha.replace(QStringLiteral("coalesce(Zan_M03.M03BE,0)"), QStringLiteral("CAST(NVL(Zan_M03.M03BE,0) as INTEGER)"));
    return linha;
}

// Lines of one statement for engine 2 or 3.
class Texto {
public:
    explicit Texto(int motor) : m_oracle(motor == Oracle) {}
    Texto& operator<<(const QString& linhaSqlServer) {
        // Each line is converted on its own, so a convert(...) spread over two appended lines
        // would not be recognised.
        m_linhas << (m_oracle ? paraOracle(linhaSqlServer) : linhaSqlServer);
        return *this;
    }
    Texto& operator<<(const QStringList& linhas) {
        // Takes whole sub-selects, such as the result of subSelectItens built for the same motor.
        // A list in SQL Server syntax must be added line by line instead, since nothing is
        // converted here.
        m_linhas << linhas; // already in the engine's dialect
        return *this;
    }
    // A line whose Oracle form is not the mechanical one.
    Texto& par(const QString& sqlServer, const QString& oracle) {
        m_linhas << (m_oracle ? oracle : sqlServer);
        return *this;
    }
    // Aliases of derived tables exist only on SQL Server.
    Texto& aliasDerivada(const QString& alias) {
        // SQL Server refuses a derived table without an alias, while Oracle refuses the word AS in
        // front of a table alias, so the whole line is left out there. The rest of the statement
        // must therefore not refer to the alias.
        if (!m_oracle)
            m_linhas << alias;
        return *this;
    }
    QStringList linhas() const { return m_linhas; }

private:
    bool m_oracle;
    QStringList m_linhas;
};

QString L(const char* s) {
    return QString::fromUtf8(s);
}

// The item lines of ZAN_M43 and ZAN_M03 with their taxation, for one store and day (and PDV).
QStringList subSelectItens(int motor, bool porPdv) {
    // One output column with its source in each table. Both halves of the UNION are generated from
    // the same rows, which keeps their columns equal in number and order, as a UNION requires.
    struct Coluna {
        const char *alias, *m43, *m03;
    };
    // The outer statements refer to CodLoja, DataProc, Pdv, NroCupom, Codigo, ValorVenda,
    // ValDesconto and ValAcrescimo by these aliases, so renaming one breaks qrTotalItens,
    // qrTotItensCoo or qrCupomItemNegativo. The expressions are in SQL Server form; Texto converts
    // them when the line is added.
    static const Coluna colunas[] = {
        {"CodLoja", "ZAN_M43.M00ZA", "ZAN_M03.M00ZA"},
        {"DataProc", "ZAN_M43.M00AF", "ZAN_M03.M00AF"},
        {"Pdv", "ZAN_M43.M00AC", "ZAN_M03.M00AC"},
        {"NroCupom", "ZAN_M43.M00AD", "ZAN_M03.M00AD"},
        {"Item", "ZAN_M43.M43CD", "ZAN_M03.M03CD"},
        {"HoraMinSeg", "ZAN_M43.M43AS", "ZAN_M03.M03AS"},
        {"Tributaca", "ZAN_M43.M43AJ", "ZAN_M03.M03AJ"},
        {"DesSituacaoTrib", "TAB_TRIBUTACAO_PDV.cod_integracao", "TAB_TRIBUTACAO_PDV.cod_integracao"},
        {"CodVendedor", "ZAN_M43.M43AM", "ZAN_M03.M03AM"},
        {"CodPedido", "coalesce(Zan_M43.M43BE,0)", "coalesce(Zan_M03.M03BE,0)"},
        {"ValorVenda", "convert(float,ZAN_M43.M43AP)", "convert(float,ZAN_M03.M03AP)"},
        {"Quantidade", "convert(FLOAT,ZAN_M43.M43AO)", "convert(FLOAT,ZAN_M03.M03AO)"},
        {"Codigo", "convert(VARCHAR,ZAN_M43.M43AH)", "convert (VARCHAR,ZAN_M03.M03AH)"},
        {"codEanRetag", "convert(VARCHAR,ZAN_M43.M43AH)", "convert (VARCHAR,ZAN_M03.M03AH)"},
        {"ICMS", "convert(Float,TAB_TRIBUTACAO_PDV.aliquota)", "convert(Float, ZAN_M03.M03AY)"},
        {"ValDesconto", "convert(float,ZAN_M43.M43AQ)", "convert(float,ZAN_M03.M03AQ)"},
        {"ValAcrescimo", "convert(float,ZAN_M43.M43DJ)", "convert(float,ZAN_M03.M03DJ)"},
    };
    Texto t(motor);
    // UNION returns rows that are equal in every column once; NroCupom, Item and HoraMinSeg are
    // among the columns compared.
    for (const bool m43 : {true, false}) {
        const QString tabela = m43 ? QStringLiteral("ZAN_M43") : QStringLiteral("ZAN_M03");
        const QString campoTrib = m43 ? QStringLiteral("ZAN_M43.M43AJ") : QStringLiteral("ZAN_M03.M03AJ");
        if (!m43)
            t << QString() << QStringLiteral("UNION") << QString();
        t << QStringLiteral("SELECT");
        const int n = int(std::size(colunas));
        for (int i = 0; i < n; ++i)
            t << QStringLiteral("%1 as %2%3")
                     .arg(L(m43 ? colunas[i].m43 : colunas[i].m03), L(colunas[i].alias),
                          i + 1 < n ? QStringLiteral(",") : QString());
        // The inner join keeps an item only if its store and taxation code have a row in
        // tab_tributacao_pdv, so an item with a NULL code drops out. M00AF, M00ZA and M00AC carry
        // no table name below, so they must exist on only one side of the join.
        t << QStringLiteral("FROM") << tabela + QStringLiteral(" INNER JOIN tab_tributacao_pdv ON")
          << QStringLiteral("(%1.M00ZA = tab_tributacao_pdv.cod_loja").arg(tabela) << QStringLiteral("AND")
          << QStringLiteral("%1 = tab_tributacao_pdv.cod_tributacao_pdv)").arg(campoTrib) << QStringLiteral("WHERE")
          << QStringLiteral("M00AF = :PDATA") << QStringLiteral("AND") << QStringLiteral("M00ZA = :PLOJA");
        if (porPdv)
            t << QStringLiteral("AND") << QStringLiteral("M00AC = :PPDV");
    }
    return t.linhas();
}

// Payment lines of ZAN_M02 and of ZAN_M04 (functions 1506 and 1509), filtered by store and day (and PDV):
// the middle level of the payment sub-select, with the innermost union inside.
QStringList subSelectFinanceiro(int motor, bool porPdv) {
    struct Coluna {
        const char *alias, *m02, *m04;
        // Oracle forms for columns that need more than the mechanical conversion; nullptr means
        // that paraOracle is applied to the SQL Server form.
        const char *m02Oracle = nullptr, *m04Oracle = nullptr;
    };
    // VAL_RECEB_FIN is the net payment: in ZAN_M02 a row with 50 in M02AK and 8 in M02AL gives 42,
    // in ZAN_M04 it is M04AK alone. COD_LOJA has an Oracle form of its own because dbo. is a SQL
    // Server schema name. The aliases are used again by ordemMedia, the GROUP BY below and the
    // outer statements.
    static const Coluna colunas[] = {
        {"DATAPROC", "ZAN_M02.M00AF", "ZAN_M04.M00AF"},
        {"COD_LOJA", "dbo.Zan_M02.M00ZA", "ZAN_M04.M00ZA", "Zan_M02.M00ZA"},
        {"NUM_PDV", "ZAN_M02.M00AC", "ZAN_M04.M00AC"},
        {"NUM_CUPOM", "ZAN_M02.M00AD", "ZAN_M04.M00AD"},
        {"NUM_REGISTRO", "ZAN_M02.M02AB", "ZAN_M04.M04AB"},
        {"COD_FINALIZADORA", "ZAN_M02.M02AI", "ZAN_M04.M04AI"},
        {"VAL_RECEB_FIN", "sum (convert(FLOAT,ZAN_M02.M02AK - ZAN_M02.M02AL))", "sum (convert(FLOAT,ZAN_M04.M04AK))",
         "cast(sum (ZAN_M02.M02AK - ZAN_M02.M02AL) as float)", "CAST(sum(ZAN_M04.M04AK) as float)"},
        {"NUM_CPFCGC_CHEQ", "convert (VARCHAR,ZAN_M02.M02BI)", "convert (VARCHAR,ZAN_M04.M04BI)"},
        {"NUM_CONTA", "convert (VARCHAR,ZAN_M02.M02BZ)", "convert (VARCHAR,ZAN_M04.M04BZ)"},
        {"NUM_CHEQUE", "convert (VARCHAR,ZAN_M02.M02BL)", "convert (VARCHAR,ZAN_M04.M04BL)"},
        {"VAL_RECEBIDO", "convert (FLOAT,ZAN_M02.M02AK)", "convert(FLOAT,ZAN_M04.M04AK)"},
        {"VAL_TROCO", "convert (FLOAT,ZAN_M02.M02AL)", "ZAN_M04.M04AW", nullptr, "CAST(ZAN_M04.M04AW as float)"},
        {"COD_CLIENTE", "ZAN_M02.M02AM", "Zan_M04.M04AL"},
        {"NUM_DOC", "ZAN_M02.M02AP", "ZAN_M04.M04AP"},
        {"HORA_MOV", "ZAN_M02.M02AW", "ZAN_M04.M04AG"},
        {"REDE_SITEF", "ZAN_M02.M02BP", "ZAN_M04.M04BP"},
        {"BAND_SITEF", "Zan_M02.M02AZB", "ZAN_M04.M04AZB"},
        {"AUTOR_SITEF", "Zan_M02.M02BA", "ZAN_M04.M04BA"},
        {"NUM_PARC_SITEF", "Zan_M02.M02BBA", "ZAN_M04.M04BBA"},
        {"NUM_BIM_SITEF", "Zan_M02.M02BBC", "Zan_M04.M04BBC"},
        {"NUM_AUT_SITEF", "Zan_M02.M02BN", "Zan_M04.M04BN"},
        {"COD_ESTAB_SITEF", "Zan_M02.M02BR", "Zan_M04.M04BR"},
        {"COD_TRANS_SITEF", "Zan_M02.M02BX", "Zan_M04.M04BX"},
        {"NUM_BANCO", "ZAN_M02.M02BJ", "ZAN_M04.M04BJ"},
        {"NUM_AGENCIA", "ZAN_M02.M02BK", "ZAN_M04.M04BK"},
        {"NUM_CMC7", "ZAN_M02.M02BO", "ZAN_M04.M04BO"},
        {"DATADEP", "ZAN_M02.M02AS", "Zan_M04.M04AR"},
        {"NUM_FUNCAO", "ZAN_M02.M02AE", "ZAN_M04.M04AE"},
        {"NUM_DOC_2", "ZAN_M02.M02AT", "ZAN_M04.M04AT"},
        {"COD_OPERADOR", "ZAN_M02.M02AH", "ZAN_M04.M04AH"},
        {"COD_SUPERVISOR", "ZAN_M02.M02AR", "ZAN_M04.M04AQ"},
        {"SEQUENCIAL", "ZAN_M02.M02ZC", "ZAN_M04.M04ZC"},
        {"COD_PLANO", "ZAN_M02.M02BD", "ZAN_M04.M04BD"},
        {"NUM_NSU_HOST", "ZAN_M02.M02BM", "ZAN_M04.M04BM"},
        {"COD_ADMINISTRADORA_TEF", "ZAN_M02.M02CE", "ZAN_M04.M04CH"},
        {"NUM_BANCO_TEF", "ZAN_M02.M02AP", "ZAN_M04.M04AO"},
        {"NUM_CHEQUE_TEF", "ZAN_M02.M02AU", "ZAN_M04.M04AT"},
    };
    // Column order of the middle SELECT. It differs from the inner one and works by name, so each
    // entry must be an alias from colunas. A column missing here can't be used by the outer
    // statements.
    static const char* const ordemMedia[] = {
        "DATAPROC",         "COD_LOJA",        "NUM_PDV",         "NUM_CUPOM",       "NUM_REGISTRO",
        "COD_FINALIZADORA", "VAL_RECEB_FIN",   "COD_CLIENTE",     "NUM_DOC",         "HORA_MOV",
        "REDE_SITEF",       "BAND_SITEF",      "AUTOR_SITEF",     "NUM_PARC_SITEF",  "NUM_BIM_SITEF",
        "NUM_AUT_SITEF",    "COD_ESTAB_SITEF", "COD_TRANS_SITEF", "NUM_CPFCGC_CHEQ", "NUM_BANCO",
        "NUM_AGENCIA",      "NUM_CONTA",       "NUM_CHEQUE",      "NUM_CMC7",        "DATADEP",
        "NUM_FUNCAO",       "VAL_TROCO",       "VAL_RECEBIDO",    "NUM_DOC_2",       "COD_OPERADOR",
        "COD_SUPERVISOR",   "SEQUENCIAL",      "COD_PLANO",       "NUM_NSU_HOST",    "COD_ADMINISTRADORA_TEF",
        "NUM_BANCO_TEF",    "NUM_CHEQUE_TEF"};

    const bool oracle = motor == Oracle;
    const int n = int(std::size(colunas));
    Texto t(motor);
    // The conversion happens here because the inner lines are collected in a QStringList, which
    // Texto takes over unchanged. The same function serves SELECT and GROUP BY, so both carry
    // identical text for a column and the database can match them.
    auto expressao = [&](const Coluna& c, bool m02) {
        const char* especial = m02 ? c.m02Oracle : c.m04Oracle;
        if (oracle && especial)
            return L(especial);
        const QString e = L(m02 ? c.m02 : c.m04);
        return oracle ? paraOracle(e) : e;
    };
    auto virgula = [](int i, int total) { return i + 1 < total ? QStringLiteral(",") : QString(); };

    t << QStringLiteral("SELECT");
    const int nMedia = int(std::size(ordemMedia));
    for (int i = 0; i < nMedia; ++i) {
        const QString nome = L(ordemMedia[i]);
        // On Oracle this column is turned into a number and needs the alias to keep its name for
        // the outer level. paraOracle has no rule for this, hence par.
        if (nome == QLatin1String("COD_TRANS_SITEF"))
            t.par(nome + virgula(i, nMedia),
                  QStringLiteral("TO_NUMBER(COD_TRANS_SITEF) AS COD_TRANS_SITEF") + virgula(i, nMedia));
        else
            t << nome + virgula(i, nMedia);
    }
    t << QStringLiteral("FROM(");
    for (const bool m02 : {true, false}) {
        if (!m02)
            t << QStringLiteral("UNION");
        QStringList linhas{QStringLiteral("SELECT")};
        for (int i = 0; i < n; ++i)
            linhas << QStringLiteral("%1 AS %2%3").arg(expressao(colunas[i], m02), L(colunas[i].alias), virgula(i, n));
        if (m02) {
            linhas << QStringLiteral("FROM") << QStringLiteral("ZAN_M02");
        } else {
            linhas << QStringLiteral("FROM") << QStringLiteral("ZAN_M04 INNER JOIN ZAN_M00 ON (");
            const char* const chaves[] = {"M00AF", "M00ZA", "M00AC", "M00_CRO", "M00AD", "M00_TRN"};
            // The 6 and the 5 follow the length of chaves and must change with it. The last key
            // also closes the parenthesis opened after ON: ZAN_M04.M00_TRN = ZAN_M00.M00_TRN).
            for (int i = 0; i < 6; ++i) {
                if (i > 0)
                    linhas << QStringLiteral("AND");
                linhas << QStringLiteral("ZAN_M04.%1 = ZAN_M00.%1%2")
                              .arg(L(chaves[i]), i == 5 ? QStringLiteral(")") : QString());
            }
            linhas << QStringLiteral("WHERE") << QStringLiteral("(ZAN_M04.M04AE = 1506 OR ZAN_M04.M04AE = 1509)");
        }
        // Grouped by every column but the summed one.
        QStringList grupo;
        if (m02)
            grupo << QStringLiteral("ZAN_M02.M02ZC");
        // The sum must stay out, since an aggregate is not allowed in GROUP BY. The test is on the
        // exact alias text, so it has to follow a rename in colunas. Because the amounts are
        // grouped too, rows of one table that are alike in every grouped column add up: two
        // payments of 10 become one row of 20, where a UNION of the bare rows would keep just one
        // 10.
        for (int i = 0; i < n; ++i)
            if (qstrcmp(colunas[i].alias, "VAL_RECEB_FIN") != 0)
                grupo << expressao(colunas[i], m02);
        if (m02)
            grupo << QStringLiteral("ZAN_M02.M02AP");
        else
            grupo << QStringLiteral("ZAN_M04.M04AE") << QStringLiteral("ZAN_M04.M04AW");
        linhas << QStringLiteral("GROUP BY");
        for (int i = 0; i < grupo.size(); ++i)
            linhas << grupo[i] + virgula(i, int(grupo.size()));
        t << linhas;
    }
    t << QStringLiteral(")");
    t.aliasDerivada(QStringLiteral("AS FINCANCEIRO"));
    // One condition on the aliases covers both halves of the union, which have no store or day
    // filter inside.
    t << QStringLiteral("WHERE") << QStringLiteral("COD_LOJA = :pLOJA") << QStringLiteral("AND")
      << QStringLiteral("dATAPROC = :pDATA");
    if (porPdv)
        t << QStringLiteral("AND") << QStringLiteral("NUM_PDV = :PPDV");
    return t.linhas();
}

QStringList qrLojas(int motor) {
    // Every engine returns COD_LOJA, NUM_CGC, DES_LOJA and DES_FANTASIA in this order. The nested
    // replace strips dots, slashes and hyphens from NUM_CGC, so 12.345/67-8 becomes 12345678
    // whatever the punctuation stored.
    switch (motor) {
    case MySql:
        return {QStringLiteral("select pf_loja.nroloja as COD_LOJA,"),
                QStringLiteral("replace(replace(replace(pf_loja.cgc,'.',''),'/',''),'-','') as NUM_CGC,"),
                QStringLiteral("pf_loja.razao as DES_LOJA,"),
                QStringLiteral("pf_loja.nome_fantasia as DES_FANTASIA"),
                QStringLiteral("from controle.pf_loja"),
                QStringLiteral("where pf_loja.nroloja <> 100"),
                QStringLiteral("order by 1")};
    case Firebird:
        return {QStringLiteral("SELECT TB_UNIDADE.UNI_ID       AS COD_LOJA,"),
                QStringLiteral("REPLACE(REPLACE(REPLACE(TB_UNIDADE.UNI_CNPJ,'.',''),'/',''),'-','') AS NUM_CGC,"),
                QStringLiteral("TB_UNIDADE.UNI_NOME     AS DES_LOJA,"),
                QStringLiteral("TB_UNIDADE.UNI_REDUZIDO AS DES_FANTASIA"),
                QStringLiteral("FROM TB_UNIDADE"),
                QStringLiteral("ORDER BY TB_UNIDADE.UNI_ID")};
    default:
        return {QStringLiteral("SELECT"),
                QStringLiteral("TAB_LOJA.COD_LOJA,"),
                QStringLiteral("replace(replace(replace(TAB_LOJA.NUM_CGC,'.',''),'/',''),'-','') AS NUM_CGC,"),
                QStringLiteral("TAB_LOJA.DES_LOJA,"),
                QStringLiteral("TAB_LOJA.DES_FANTASIA"),
                QStringLiteral("FROM TAB_LOJA"),
                QStringLiteral("ORDER BY COD_LOJA")};
    }
}

QStringList qrPdvVendas(int motor) {
    // Lists each day, store and PDV with movement once: the GROUP BY has no sum and only removes
    // repeats. The day range is bound as :PDATAINI and :PDATAFIM, but &PLOJA is a macro, because
    // one bound value can't stand for a list of stores. aplicaMacroLoja must replace it before the
    // statement is prepared.
    switch (motor) {
    case MySql:
        return {QStringLiteral("select cupom.dataproc as DATA,"),
                QStringLiteral("cupom.nroloja as LOJA,"),
                QStringLiteral("cast(cupom.pdv as unsigned) as PDV"),
                QStringLiteral("from cupom"),
                QStringLiteral("where cupom.dataproc between :PDATAINI and :PDATAFIM and"),
                QStringLiteral("cupom.nroloja in (&PLOJA)"),
                QStringLiteral("group by cupom.dataproc,"),
                QStringLiteral("cupom.nroloja,"),
                QStringLiteral("cupom.pdv"),
                QStringLiteral("order by cupom.dataproc,"),
                QStringLiteral("cupom.nroloja,"),
                QStringLiteral("cupom.pdv")};
    case Firebird:
        return {QStringLiteral("SELECT TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO AS DATA,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_LOJA         AS LOJA,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_ECF          AS PDV"),
                QStringLiteral("FROM TB_PDV_MOVOUTRA"),
                QStringLiteral("WHERE TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO BETWEEN :PDATAINI AND :PDATAFIM AND"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_LOJA IN (&PLOJA)"),
                QStringLiteral("GROUP BY TB_PDV_MOVOUTRA.MOV_LOJA,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_ECF"),
                QStringLiteral("ORDER BY TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_LOJA,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_ECF")};
    default:
        return {QStringLiteral("select"),
                QStringLiteral("M00AF as DATA"),
                QStringLiteral(", M00ZA as LOJA"),
                QStringLiteral(", M00AC as PDV"),
                QStringLiteral("from ZAN_M00"),
                QStringLiteral("where"),
                QStringLiteral("M00AF between :PDATAINI and :PDATAFIM"),
                QStringLiteral("and"),
                QStringLiteral("M00ZA  in(&PLOJA)"),
                QStringLiteral("GROUP by M00AF"),
                QStringLiteral(", M00ZA"),
                QStringLiteral(", M00AC"),
                QStringLiteral("order by M00AF"),
                QStringLiteral(", M00ZA"),
                QStringLiteral(", M00AC")};
    }
}

QStringList sotis(const QString& coluna, const QString& alias, const QString& espacoPdv) {
    // Totals one output column of SP_ANALISE_DIFERENCA by PDV. The procedure receives only the
    // day; :PLOJA is compared with 0, so the statement has the same two placeholders as the other
    // engines and can return rows for any store number but 0. espacoPdv is mere spacing before AS
    // and has no effect on the result.
    return {QStringLiteral("SELECT OUT_NUM_PDV%1AS PDV,").arg(espacoPdv),
            QStringLiteral("SUM(CAST(%1 AS FLOAT)) AS %2").arg(coluna, alias),
            QStringLiteral("FROM SP_ANALISE_DIFERENCA(:PDATA)"), QStringLiteral("WHERE 0 <> :PLOJA"),
            QStringLiteral("GROUP BY OUT_NUM_PDV")};
}

QStringList qrTotalItens(int motor) {
    // Gives the item total of each PDV for one store and day. Only PDV and VAL_VENDA are common to
    // all engines: SQL Server and Oracle put CODLOJA and DATAPROC in front, so PDV is the third
    // column there and the first elsewhere. Read the result by column name.
    switch (motor) {
    case MySql:
        // A missing amount counts as 0: 100 with a JuroCartao of 2 and a NULL JuroCheque gives
        // 102, where a plain addition would give NULL for that item. The conditions on cupom recur
        // in qrTotalFinanceiro, so both totals cover the same selection of coupons.
        return {QStringLiteral("SELECT cast(itens.Pdv as unsigned) as PDV,"),
                QStringLiteral("sum(coalesce(itens.valor,0) + coalesce(itens.JuroCartao,0) + "
                               "coalesce(itens.JuroCheque,0)) as VAL_VENDA"),
                QStringLiteral("FROM itens"),
                QStringLiteral("inner join cupom on (itens.DataProc = cupom.DataProc and"),
                QStringLiteral("itens.nroloja  = cupom.nroloja and"),
                QStringLiteral("itens.Pdv      = cupom.pdv and"),
                QStringLiteral("itens.NroCupom = cupom.NroCupom)"),
                QStringLiteral("where itens.Estornado    = 0 and"),
                QStringLiteral("itens.nroloja      = :PLOJA and"),
                QStringLiteral("itens.dataproc     = :PDATA and"),
                QStringLiteral("cupom.FlagFimCupom = 1 and"),
                QStringLiteral("cupom.nroloja      <> 100 and"),
                QStringLiteral("cupom.tipooperacao = 1"),
                QStringLiteral("group by itens.Pdv")};
    case Firebird:
        return sotis(QStringLiteral("OUT_VAL_ITEM"), QStringLiteral("VAL_VENDA"),
                     QStringLiteral("                      "));
    default: {
        Texto t(motor);
        // Value less discount plus surcharge, each summed on its own: 100, 10 and 3 give 93.
        // COALESCE keeps a column that is NULL throughout a group from turning the whole result
        // into NULL.
        t << QStringLiteral("SELECT") << QStringLiteral("CODLOJA,") << QStringLiteral("DATAPROC,")
          << QStringLiteral("PDV,")
          << QStringLiteral("(SUM(COALESCE(VALORVENDA,0)) - SUM(COALESCE(VALDESCONTO,0)) + "
                            "SUM(COALESCE(VALACRESCIMO,0))) as VAL_VENDA")
          << QStringLiteral("FROM(") << subSelectItens(motor, false) << QStringLiteral(")");
        t.aliasDerivada(QStringLiteral("AS TESTE"));
        t << QStringLiteral("group by DATAPROC,") << QStringLiteral("CODLOJA,") << QStringLiteral("PDV");
        return t.linhas();
    }
    }
}

QStringList qrTotalFinanceiro(int motor) {
    switch (motor) {
    case MySql:
        // Only the change is divided by 100: Valor 50 and troco 800 give 50 - 8 = 42.
        // qrTotFinancCoo uses the same formula, and the two must stay alike for the coupon totals
        // to add up to the PDV total.
        return {
            QStringLiteral("SELECT cast(fpagtoCupom.pdv as unsigned) as PDV,"),
            QStringLiteral("sum(coalesce(fpagtoCupom.Valor,0) - (coalesce(fpagtoCupom.troco,0))/100) as VAL_FINANC"),
            QStringLiteral("FROM fpagtoCupom"),
            QStringLiteral("INNER JOIN cupom ON (fpagtoCupom.dataproc = cupom.dataproc and"),
            QStringLiteral("fpagtoCupom.nroloja  = cupom.nroloja and"),
            QStringLiteral("fpagtoCupom.pdv      = cupom.pdv and"),
            QStringLiteral("fpagtoCupom.nrocupom = cupom.nrocupom)"),
            QStringLiteral("WHERE fpagtoCupom.dataproc = :PDATA and"),
            QStringLiteral("fpagtoCupom.nroloja  = :PLOJA and"),
            QStringLiteral("cupom.FlagFimCupom   = 1 and"),
            QStringLiteral("cupom.nroloja        <> 100 and"),
            QStringLiteral("cupom.tipooperacao   = 1"),
            QStringLiteral("group by fpagtoCupom.pdv")};
    case Firebird:
        return sotis(QStringLiteral("OUT_VAL_FINANCEIRO"), QStringLiteral("VAL_FINANC"),
                     QStringLiteral("                            "));
    default: {
        Texto t(motor);
        t << QStringLiteral("SELECT DATAPROC AS DTA,") << QStringLiteral("COD_LOJA AS LOJA,")
          << QStringLiteral("NUM_PDV  AS PDV,") << QStringLiteral("SUM(VAL_RECEB_FIN) as VAL_FINANC")
          << QStringLiteral("FROM(") << subSelectFinanceiro(motor, false) << QStringLiteral(")");
        t.aliasDerivada(QStringLiteral("as FINANC"));
        t << QStringLiteral("group by DATAPROC,") << QStringLiteral("COD_LOJA,") << QStringLiteral("NUM_PDV");
        return t.linhas();
    }
    }
}

QStringList qrTotalMapa(int motor) {
    switch (motor) {
    case MySql:
        // With GtFinal 150000, GtInicial 100000, CancelFinal 2000 and DescFinal 500 the result is
        // 500 - 25 = 475.00.
        return {QStringLiteral("SELECT cast(ecf.Pdv as unsigned) as PDV,"),
                QStringLiteral("round(((coalesce(ecf.GtFinal,0) - coalesce(ecf.GtInicial,0))/100) - "
                               "((coalesce(ecf.CancelFinal,0) + coalesce(ecf.DescFinal,0))/100),2) as VAL_MAPA"),
                QStringLiteral("FROM ecf"),
                QStringLiteral("WHERE ecf.DataProc = :PDATA and"),
                QStringLiteral("ecf.nroloja  = :PLOJA"),
                QStringLiteral("GROUP BY ecf.Pdv")};
    case Firebird:
        return sotis(QStringLiteral("OUT_VAL_MR"), QStringLiteral("VAL_MAPA"), QStringLiteral("                    "));
    default: {
        // One row's value is M05AN - M05AM - M05AO - M05AP, so 1000, 400, 50 and 10 give 540. The
        // expression serves ZAN_M05 and ZAN_M051, which must therefore both have these columns. It
        // uses CAST, which both dialects understand, so paraOracle changes nothing in it.
        const QString mapa =
            QStringLiteral("CAST(CAST(COALESCE(M05AN,0) AS FLOAT) - CAST(COALESCE(M05AM,0) AS FLOAT) AS FLOAT) - "
                           "CAST(COALESCE(M05AO,0) AS FLOAT) - CAST(COALESCE(M05AP,0) AS FLOAT)");
        Texto t(motor);
        t << QStringLiteral("SELECT *") << QStringLiteral("FROM (SELECT M00ZA as LOJA,")
          << QStringLiteral("M00AF as DTA,") << QStringLiteral("M00AC as PDV,") << mapa + QStringLiteral(" as VAL_MAPA")
          << QStringLiteral("from ZAN_M05") << QStringLiteral("WHERE M00AF =:pDATA and")
          << QStringLiteral("M00ZA =:pLOJA") << QStringLiteral("union") << QStringLiteral("SELECT M00ZA as LOJA,")
          << QStringLiteral("M00AF as DTA,") << QStringLiteral("M00AC as PDV,")
          << mapa + QStringLiteral("  as VAL_MAPA") << QStringLiteral("from ZAN_M051")
          << QStringLiteral("where M00AF =:pDATA and") << QStringLiteral("M00ZA =:pLOJA") << QStringLiteral("union")
          << QStringLiteral("SELECT M00ZA AS LOJA,") << QStringLiteral("M00AF AS DTA,")
          << QStringLiteral("M00AC AS PDV,")
          << QStringLiteral("CAST(SUM(COALESCE(M45AK,0) + COALESCE(M45AM,0) + COALESCE(M45AP,0)) as FLOAT) - "
                            "CAST(SUM(COALESCE(M45AP,0)) AS FLOAT) - CAST(SUM(COALESCE(M45AM,0)) AS FLOAT) as VAL_MAPA")
          << QStringLiteral("FROM ZAN_M45") << QStringLiteral("WHERE M00AF = :pDATA AND")
          << QStringLiteral("M00ZA = :pLOJA") << QStringLiteral("GROUP BY M00ZA,") << QStringLiteral("M00AF,")
          << QStringLiteral("M00AC)");
        t.aliasDerivada(QStringLiteral("AS MAPA"));
        // The filter sits outside because VAL_MAPA is an alias and can't be used in the WHERE of
        // the SELECT that defines it. Rows with a result of 0 or below drop out.
        t << QStringLiteral("WHERE VAL_MAPA > 0");
        return t.linhas();
    }
    }
}

// NULL needs a test of its own, since a comparison with NULL is never true. The text ends in AND,
// as kSotisVenda does, so another condition must follow it in the statement.
const QString kSotisAtivo =
    QStringLiteral("(TB_PDV_MOVOUTRA.MOV_FLAG_C IS NULL OR TB_PDV_MOVOUTRA.MOV_FLAG_C = '') AND");
// COALESCE lets rows with a NULL MOV_TPO_PRODUTO pass; NULL <> 'F' is not true in SQL and would
// drop them.
const QString kSotisVenda = QStringLiteral("COALESCE(TB_PDV_MOVOUTRA.MOV_TPO_PRODUTO,'') <> 'F' AND");
// Net value of one row: 20 with a surcharge of 1 and a discount of 3 gives 18. qrCupomItemNegativo
// uses it both as a column and as a condition, since WHERE can't see the alias.
const QString kSotisValorItem =
    QStringLiteral("(COALESCE(TB_PDV_MOVOUTRA.MOV_VLR_TOTAL,0) + COALESCE(TB_PDV_MOVOUTRA.MOV_ACRESCIMO_CUPOM, 0)) - "
                   "COALESCE(TB_PDV_MOVOUTRA.MOV_DESCONTO_CUPOM, 0)");
const QString kSotisTotalTrib =
    QStringLiteral("ROUND(SUM(TB_PDV_MOVOUTRA.MOV_VLR_TOTAL) + SUM(COALESCE(TB_PDV_MOVOUTRA.MOV_ACRESCIMO_CUPOM, 0)) - "
                   "SUM(COALESCE(TB_PDV_MOVOUTRA.MOV_DESCONTO_CUPOM, 0)),2)");

// The coupon filter of the MySQL item statements of one PDV; `pdv` is that statement's PDV line.
QStringList itensMySqlFiltro(const QString& pdv) {
    // The first element is the FROM line on its own; two callers skip it with mid(1). The pdv
    // argument must end in "and", and the last line does so too, so the caller has to append at
    // least one more condition.
    return {QStringLiteral("FROM itens"),
            QStringLiteral("inner join cupom on (itens.DataProc = cupom.DataProc and"),
            QStringLiteral("itens.nroloja  = cupom.nroloja and"),
            QStringLiteral("itens.Pdv      = cupom.pdv and"),
            QStringLiteral("itens.NroCupom = cupom.NroCupom)"),
            QStringLiteral("where itens.Estornado    = 0 and"),
            QStringLiteral("itens.nroloja      = :PLOJA and"),
            QStringLiteral("itens.dataproc     = :PDATA and"),
            pdv,
            QStringLiteral("cupom.FlagFimCupom = 1 and"),
            QStringLiteral("cupom.nroloja      <> 100 and")};
}

QStringList qrTotItensCoo(int motor) {
    // The item total split by coupon within one PDV. Every engine returns CODLOJA, DATAPROC, PDV,
    // NROCUPOM and VAL_VENDA in the same order. :PPDV is bound in addition to :PDATA and :PLOJA.
    switch (motor) {
    case MySql: {
        QStringList t{QStringLiteral("SELECT itens.nroloja as CODLOJA,"), QStringLiteral("itens.dataproc as DATAPROC,"),
                      QStringLiteral("cast(itens.Pdv as unsigned) as PDV,"),
                      QStringLiteral("cast(itens.nrocupom as unsigned) as NROCUPOM,"),
                      QStringLiteral("sum(coalesce(itens.valor,0) + coalesce(itens.JuroCartao,0) + "
                                     "coalesce(itens.JuroCheque,0)) as VAL_VENDA")};
        t << itensMySqlFiltro(QStringLiteral("cast(itens.pdv as unsigned) = :PPDV and"));
        t << QStringLiteral("cupom.tipooperacao = 1") << QStringLiteral("GROUP BY itens.nroloja,")
          << QStringLiteral("itens.dataproc,") << QStringLiteral("itens.Pdv,") << QStringLiteral("itens.nrocupom");
        return t;
    }
    case Firebird:
        return {QStringLiteral("SELECT TB_PDV_MOVOUTRA.MOV_LOJA AS CODLOJA,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO AS DATAPROC,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_ECF AS PDV,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_COO AS NROCUPOM,"),
                QStringLiteral("SUM((COALESCE(TB_PDV_MOVOUTRA.MOV_VLR_TOTAL,0) + "
                               "COALESCE(TB_PDV_MOVOUTRA.MOV_ACRESCIMO_CUPOM, 0)) - "
                               "COALESCE(TB_PDV_MOVOUTRA.MOV_DESCONTO_CUPOM, 0)) AS VAL_VENDA"),
                QStringLiteral("FROM TB_PDV_MOVOUTRA"),
                QStringLiteral("WHERE TB_PDV_MOVOUTRA.MOV_TPO_REGISTRO IN('01','91') AND"),
                kSotisAtivo,
                kSotisVenda,
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO = :PDATA AND"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_ECF = :PPDV AND"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_LOJA = :PLOJA"),
                QStringLiteral("GROUP BY TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_LOJA,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_ECF,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_COO")};
    default: {
        Texto t(motor);
        t << QStringLiteral("SELECT") << QStringLiteral("CODLOJA,") << QStringLiteral("DATAPROC,")
          << QStringLiteral("PDV,") << QStringLiteral("NROCUPOM,")
          << QStringLiteral("(SUM(COALESCE(VALORVENDA,0)) - SUM(COALESCE(VALDESCONTO,0)) + "
                            "SUM(COALESCE(VALACRESCIMO,0))) as VAL_VENDA")
          << QStringLiteral("FROM(") << subSelectItens(motor, true) << QStringLiteral(")");
        t.aliasDerivada(QStringLiteral("AS TESTE"));
        // Lines with a value of 0 or below, or NULL, are left out before grouping;
        // qrCupomItemNegativo lists the negative ones.
        t << QStringLiteral("WHERE VALORVENDA > 0") << QStringLiteral("group by DATAPROC,")
          << QStringLiteral("CODLOJA,") << QStringLiteral("PDV,") << QStringLiteral("NROCUPOM");
        return t.linhas();
    }
    }
}

QStringList qrTotFinancCoo(int motor) {
    switch (motor) {
    case MySql:
        return {
            QStringLiteral("SELECT fpagtoCupom.dataproc as DTA,"),
            QStringLiteral("fpagtoCupom.nroloja as LOJA,"),
            QStringLiteral("cast(fpagtoCupom.pdv as unsigned) as PDV,"),
            QStringLiteral("cast(fpagtoCupom.nrocupom as unsigned) as COO,"),
            QStringLiteral("sum(coalesce(fpagtoCupom.Valor,0) - (coalesce(fpagtoCupom.Troco,0))/100) as VAL_FINANC"),
            QStringLiteral("FROM fpagtoCupom"),
            QStringLiteral("INNER JOIN cupom ON (fpagtoCupom.dataproc = cupom.dataproc and"),
            QStringLiteral("fpagtoCupom.nroloja  = cupom.nroloja and"),
            QStringLiteral("fpagtoCupom.pdv      = cupom.pdv and"),
            QStringLiteral("fpagtoCupom.nrocupom = cupom.nrocupom)"),
            QStringLiteral("WHERE fpagtoCupom.dataproc = :PDATA and"),
            QStringLiteral("cast(fpagtoCupom.pdv as unsigned) = :PPDV and"),
            QStringLiteral("fpagtoCupom.nroloja  = :PLOJA and"),
            QStringLiteral("cupom.FlagFimCupom   = 1 and"),
            QStringLiteral("cupom.nroloja        <> 100 and"),
            QStringLiteral("cupom.tipooperacao   = 1"),
            QStringLiteral("GROUP BY fpagtoCupom.dataproc,"),
            QStringLiteral("fpagtoCupom.nroloja,"),
            QStringLiteral("fpagtoCupom.pdv,"),
            QStringLiteral("fpagtoCupom.nrocupom")};
    case Firebird:
        // Seven placeholders must be bound: the inner SELECT uses :DTA_VENDA, :NUM_PDV,
        // :NUM_CUPOM_FISCAL and :COD_LOJA, the outer one :PDATA, :PPDV and :PLOJA. The total of
        // the '03' rows less change, less the inner amount, makes the result: 100 - 10 - 20 = 70.
        // The inner COALESCE is essential. Without it, finding no '60', '70' or '90' rows would
        // make the whole difference NULL, and the outer COALESCE would then report 0 instead of
        // 90.
        return {QStringLiteral("SELECT TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO AS DTA,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_LOJA AS LOJA,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_ECF AS PDV,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_COO AS COO,"),
                QStringLiteral("ROUND(COALESCE(SUM(COALESCE(TB_PDV_MOVOUTRA.MOV_VLR_TOTAL,0)) - "
                               "SUM(COALESCE(TB_PDV_MOVOUTRA.MOV_VLR_TROCO,0)) - (SELECT "
                               "COALESCE(SUM(COALESCE(TB_PDV_MOVOUTRA.MOV_VLR_TOTAL,0)) - "
                               "SUM(COALESCE(TB_PDV_MOVOUTRA.MOV_VLR_TROCO,0)),0)"),
                QStringLiteral("FROM TB_PDV_MOVOUTRA"),
                QStringLiteral("WHERE TB_PDV_MOVOUTRA.MOV_TPO_REGISTRO IN ('60','70','90') AND"),
                kSotisAtivo,
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO = :DTA_VENDA AND"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_ECF = :NUM_PDV AND"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_COO = :NUM_CUPOM_FISCAL AND"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_LOJA = :COD_LOJA),0),2) AS VAL_FINANC"),
                QStringLiteral("FROM TB_PDV_MOVOUTRA"),
                QStringLiteral("WHERE TB_PDV_MOVOUTRA.MOV_TPO_REGISTRO = '03' AND"),
                kSotisAtivo,
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO = :PDATA AND"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_ECF = :PPDV AND"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_LOJA = :PLOJA"),
                QStringLiteral("GROUP BY TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_LOJA,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_ECF,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_COO")};
    default: {
        Texto t(motor);
        t << QStringLiteral("SELECT DATAPROC  AS DTA,") << QStringLiteral("COD_LOJA  AS LOJA,")
          << QStringLiteral("NUM_PDV   AS PDV,") << QStringLiteral("NUM_CUPOM AS COO,")
          << QStringLiteral("SUM(COALESCE(VAL_RECEB_FIN,0)) as VAL_FINANC") << QStringLiteral("FROM(")
          << subSelectFinanceiro(motor, true) << QStringLiteral(")");
        t.aliasDerivada(QStringLiteral("as FINANC"));
        t << QStringLiteral("group by DATAPROC,") << QStringLiteral("COD_LOJA,") << QStringLiteral("NUM_PDV,")
          << QStringLiteral("NUM_CUPOM");
        return t.linhas();
    }
    }
}

// One half of the SQL Server/Oracle taxation totals, over ZAN_M43 or ZAN_M03.
void metadeTrib(Texto& t, bool m43, bool porTributacao) {
    // tab and pre build the column names: ZAN_M43 and M43 turn %1.%2AP into ZAN_M43.M43AP. This
    // relies on the columns ending alike in both tables.
    const QString tab = m43 ? QStringLiteral("ZAN_M43") : QStringLiteral("ZAN_M03");
    const QString pre = m43 ? QStringLiteral("M43") : QStringLiteral("M03");
    t << QStringLiteral("SELECT");
    // With porTributacao the half gives one row per description, through the join; without it, one
    // row for the items whose AJ column is NULL. The SELECT list, FROM and the last lines must
    // switch together, because a description in the SELECT needs both the join and the GROUP BY.
    if (porTributacao)
        t << QStringLiteral("TAB_TRIBUTACAO_PDV.descricao,");
    // Value plus surcharge less discount: 100, 3 and 10 give 93. The sum pattern of paraOracle
    // doesn't fit here, because coalesce stands between sum and convert; the three inner
    // conversions become casts one by one.
    t << QStringLiteral("sum((coalesce(convert(float,%1.%2AP),0) + coalesce(convert(float,%1.%2DJ),0)) - "
                        "coalesce(convert(float,%1.%2AQ),0)) as VAL_TRIB")
             .arg(tab, pre)
      << QStringLiteral("FROM");
    if (porTributacao)
        t << tab + QStringLiteral(" INNER JOIN tab_tributacao_pdv ON")
          << QStringLiteral("(%1.M00ZA = tab_tributacao_pdv.cod_loja").arg(tab) << QStringLiteral("AND")
          << QStringLiteral("%1.%2AJ = tab_tributacao_pdv.cod_tributacao_pdv)").arg(tab, pre);
    else
        t << tab;
    t << QStringLiteral("WHERE") << QStringLiteral("M00AF = :PDATA") << QStringLiteral("AND")
      << QStringLiteral("M00ZA = :PLOJA") << QStringLiteral("AND") << QStringLiteral("M00AC = :PPDV");
    if (porTributacao)
        t << QStringLiteral("group by  tab_tributacao_pdv.descricao");
    else
        t << QStringLiteral("AND") << pre + QStringLiteral("AJ IS NULL");
}

QStringList qrTotTribFrente(int motor) {
    // Total by taxation for one PDV, largest first: the 2 in ORDER BY is the position of VAL_TRIB.
    switch (motor) {
    case MySql: {
        QStringList t{QStringLiteral("select itens.tributaca as DESCRICAO,"),
                      QStringLiteral("round(sum(itens.valor + itens.JuroCartao + itens.JuroCheque),2) as VAL_TRIB"),
                      QStringLiteral("from itens")};
        // The SELECT above already ends in its own from line, so the first element of the filter
        // is dropped; otherwise the text would hold FROM twice.
        t << itensMySqlFiltro(QStringLiteral("itens.Pdv          = :PPDV and")).mid(1);
        t << QStringLiteral("cupom.tipooperacao = 1") << QStringLiteral("group by itens.tributaca")
          << QStringLiteral("order by 2 desc");
        return t;
    }
    case Firebird:
        // Grouped by code and legend, but only the legend is returned, so two codes with the same
        // legend show as two rows.
        return {QStringLiteral("SELECT TB_PDV_MOVOUTRA.MOV_LEG_TRIB AS DESCRICAO,"),
                kSotisTotalTrib + QStringLiteral(" AS VAL_TRIB"),
                QStringLiteral("FROM TB_PDV_MOVOUTRA"),
                QStringLiteral("WHERE TB_PDV_MOVOUTRA.MOV_TPO_REGISTRO IN('01') AND"),
                kSotisAtivo,
                kSotisVenda,
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO = :PDATA AND"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_ECF = :PPDV AND"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_LOJA = :PLOJA"),
                QStringLiteral("GROUP BY TB_PDV_MOVOUTRA.MOV_COD_TRIB,"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_LEG_TRIB"),
                QStringLiteral("ORDER BY 2 DESC")};
    default: {
        Texto t(motor);
        t << QStringLiteral("SELECT") << QStringLiteral("DESCRICAO,") << QStringLiteral("VAL_TRIB")
          << QStringLiteral("FROM(");
        metadeTrib(t, true, true);
        t << QStringLiteral("UNION");
        metadeTrib(t, false, true);
        t << QStringLiteral(")");
        t.aliasDerivada(QStringLiteral("AS TESTE"));
        t << QStringLiteral("order by VAL_TRIB DESC");
        return t.linhas();
    }
    }
}

QStringList qrTotSemTrib(int motor) {
    // Counterpart of qrTotTribFrente for items without a taxation code, as one row with the single
    // column VAL_TRIB. There is no GROUP BY, so a row comes back even when nothing matches: its
    // value is NULL on MySQL and Firebird, and 0 on SQL Server and Oracle through coalesce.
    switch (motor) {
    case MySql: {
        QStringList t{
            QStringLiteral("select round(sum(itens.valor + itens.JuroCartao + itens.JuroCheque),2) as VAL_TRIB"),
            QStringLiteral("from itens")};
        t << itensMySqlFiltro(QStringLiteral("itens.Pdv          = :PPDV and")).mid(1);
        t << QStringLiteral("cupom.tipooperacao = 1 and") << QStringLiteral("itens.tributaca is null");
        return t;
    }
    case Firebird:
        return {QStringLiteral("SELECT ") + kSotisTotalTrib + QStringLiteral(" AS VAL_TRIB"),
                QStringLiteral("FROM TB_PDV_MOVOUTRA"),
                QStringLiteral("WHERE TB_PDV_MOVOUTRA.MOV_TPO_REGISTRO IN('01') AND"),
                kSotisAtivo,
                kSotisVenda,
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO = :PDATA AND"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_ECF = :PPDV AND"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_LOJA = :PLOJA AND"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_COD_TRIB IS NULL")};
    default: {
        Texto t(motor);
        t << QStringLiteral("SELECT") << QStringLiteral("coalesce(SUM(VAL_TRIB),0) as VAL_TRIB")
          << QStringLiteral("FROM(");
        // The last argument must be false: with the join, items without a code could never appear.
        metadeTrib(t, true, false);
        t << QStringLiteral("UNION");
        metadeTrib(t, false, false);
        t << QStringLiteral(")");
        t.aliasDerivada(QStringLiteral("AS TESTE"));
        return t.linhas();
    }
    }
}

QStringList qrCupomItemNegativo(int motor) {
    // Lists single items of one PDV whose value is below 0, as CUPOM, EAN and VAL_VENDA. The
    // tested value differs by engine: itens.valor on MySQL, the net of surcharge and discount on
    // Firebird, and VALORVENDA before both on SQL Server and Oracle. A Firebird item of 5 with a
    // discount of 8 counts as -3 and is listed.
    switch (motor) {
    case MySql: {
        QStringList t{QStringLiteral("SELECT itens.NroCupom as CUPOM,"), QStringLiteral("itens.codigo   as EAN,"),
                      QStringLiteral("round(coalesce(itens.valor,0),2) as VAL_VENDA")};
        t << itensMySqlFiltro(QStringLiteral("cast(itens.Pdv as unsigned) = :PPDV and"));
        t << QStringLiteral("cupom.tipooperacao = 1 and") << QStringLiteral("itens.valor        < 0");
        return t;
    }
    case Firebird:
        return {QStringLiteral("SELECT TB_PDV_MOVOUTRA.MOV_COO AS CUPOM,"),
                QStringLiteral("TB_PDV_MOVOUTRA.PRO_ID AS EAN,"),
                kSotisValorItem + QStringLiteral(" AS VAL_VENDA"),
                QStringLiteral("FROM TB_PDV_MOVOUTRA"),
                QStringLiteral("WHERE TB_PDV_MOVOUTRA.MOV_TPO_REGISTRO IN('01','91') AND"),
                kSotisAtivo,
                kSotisVenda,
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_DT_MOVIMENTO = :PDATA AND"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_ECF = :PPDV AND"),
                QStringLiteral("TB_PDV_MOVOUTRA.MOV_LOJA = :PLOJA AND"),
                kSotisValorItem + QStringLiteral(" < 0")};
    default: {
        Texto t(motor);
        t << QStringLiteral("SELECT") << QStringLiteral("NROCUPOM as CUPOM,") << QStringLiteral("CODIGO as EAN,")
          << QStringLiteral("(VALORVENDA - VALDESCONTO) + VALACRESCIMO as VAL_VENDA") << QStringLiteral("FROM(")
          << subSelectItens(motor, true) << QStringLiteral(")");
        t.aliasDerivada(QStringLiteral("AS TESTE"));
        t << QStringLiteral("WHERE VALORVENDA < 0");
        return t.linhas();
    }
    }
}

QString junta(const QStringList& linhas) {
    return linhas.join(QLatin1Char('\n'));
}

} // namespace

QStringList CatalogoFrente::subSelectItens(int bdFrente, bool porPdv) {
    // The :: reaches the free function above; without it the member would call itself. MySQL,
    // Firebird and unknown numbers get an empty list, since the free function would answer them
    // with SQL Server text.
    return bdFrente == SqlServer || bdFrente == Oracle ? ::subSelectItens(bdFrente, porPdv) : QStringList();
}

QStringList CatalogoFrente::subSelectFinanceiro(int bdFrente, bool porPdv) {
    return bdFrente == SqlServer || bdFrente == Oracle ? ::subSelectFinanceiro(bdFrente, porPdv) : QStringList();
}

QString CatalogoFrente::FN_MontaQuerysFrente(int bdFrente) {
    engine = bdFrente;
    lojasPelaConexao2 = false;
    // Clearing comes before the range check, so an unknown engine leaves no statement from an
    // earlier call. A new text has to be added both to this list and to the assignments below.
    for (QString* texto : {&qrLojas, &qrPdvVendas, &qrTotalItens, &qrTotalFinanceiro, &qrTotalMapa, &qrTotItensCoo,
                           &qrTotFinancCoo, &qrTotTribFrente, &qrTotSemTrib, &qrCupomItemNegativo})
        texto->clear();
    if (bdFrente < MySql || bdFrente > Oracle)
        return {}; // unknown engine: every text stays empty and each screen reports its own failure
    lojasPelaConexao2 = bdFrente == MySql;
    // The :: matters here too: the plain name is the QString member being filled.
    qrLojas = junta(::qrLojas(bdFrente));
    qrPdvVendas = junta(::qrPdvVendas(bdFrente));
    qrTotalItens = junta(::qrTotalItens(bdFrente));
    qrTotalFinanceiro = junta(::qrTotalFinanceiro(bdFrente));
    qrTotalMapa = junta(::qrTotalMapa(bdFrente));
    qrTotItensCoo = junta(::qrTotItensCoo(bdFrente));
    qrTotFinancCoo = junta(::qrTotFinancCoo(bdFrente));
    qrTotTribFrente = junta(::qrTotTribFrente(bdFrente));
    qrTotSemTrib = junta(::qrTotSemTrib(bdFrente));
    qrCupomItemNegativo = junta(::qrCupomItemNegativo(bdFrente));
    // An empty text is returned for known and unknown engines alike; the texts themselves show
    // whether anything was built.
    return {};
}

// For stores 1, 2 and 5 the text in (&PLOJA) becomes in (1 , 2 , 5). The ampersand is part of the
// match, so :PLOJA placeholders stay. Only integers are inserted, hence no quoting. lojasFrente
// needs at least one store, because an empty list leaves in (), which these databases refuse.
QString CatalogoFrente::aplicaMacroLoja(const QString& texto, const QList<int>& lojasFrente) {
    QStringList numeros;
    for (int loja : lojasFrente)
        numeros << QString::number(loja);
    QString resultado = texto;
    resultado.replace(QStringLiteral("&PLOJA"), numeros.join(QStringLiteral(" , ")), Qt::CaseInsensitive);
    return resultado;
}
