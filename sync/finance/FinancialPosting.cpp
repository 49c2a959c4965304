/*
 * Posts the payment lines of the current coupon to the ERP as receivables. ProcessaFinanceiro
 * walks the lines in order, puts the payment method and its entity into the shared fin state, and
 * sends each line either to ProcessaFinAnalitico, which writes one receivable per instalment, or
 * to ProcessaFinSintetico, which adds the line to one receivable per store, partner, day and
 * entity. Both routines read the current line and that state, so they depend on being called from
 * the loop. The statements are built from column lists and filled through Parametros. The posting
 * routines catch and record their own failures, so one bad line does not stop the next.
 */
#include "finance/FinancialPosting.h"

#include "context/SyncContext.h"
#include "cycle/CouponReader.h"
#include "cycle/StepOutcome.h"
#include "data/TDMTabGST.h"
#include "db/DbFailure.h"
#include "db/Engine.h"
#include "db/ErpRefusal.h"
#include "db/PlainDateTime.h"
#include "db/SqlPlaceholders.h"
#include "finance/FluxoStatements.h"
#include "rules/ExactDecimal.h"
#include "rules/InstalmentRules.h"
#include "rules/ReceivableRules.h"
#include "util/DateText.h"
#include "util/xProcs.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <stdexcept>

namespace {

using InstalmentRules::RegraVencimento;

using FluxoStatements::Coluna;
using ReceivableRules::Insercao;
// Attempts after the first when a card instalment meets a lock conflict; shared by the line's instalments.
constexpr int kMaxNovasTentativas = 2;

// Amounts are carried in cents. A text that is not a plain decimal is read as a number, and one that is no
// number at all ends the routine.
qint64 centavos(const QVariant& valor) {
    const std::optional<qint64> c = ExactDecimal::ler(valor, 2, ExactDecimal::SeNaoDecimal::LeComoDouble);
    if (!c)
        throw DbFailure(
            QStringLiteral("'%1' não é um valor válido").arg(valor.isNull() ? QString() : valor.toString().trimmed()));
    return *c;
}

// Amounts are bound as text built from whole cents, so no binary rounding enters between the
// arithmetic and the statement.
QString decimal(qint64 cents) {
    return ExactDecimal::texto(cents, 2);
}

// The line's day, from the point of sale's "dd/mm/yyyy" text.
QDateTime diaDaLinha(const ClientDataset& linha) {
    // A time of day in the text is dropped, since the lookups and keys built from this value go by
    // the day alone.
    const QString texto = linha.asString(QStringLiteral("DATAPROC"));
    bool ok = false;
    const QDateTime dia = DateText::StrToDateTime(texto, &ok);
    if (!ok)
        throw DbFailure(QStringLiteral("'%1' não é uma data válida").arg(texto));
    return PlainDateTime::at(dia.date());
}

QTime horaDaLinha(const ClientDataset& linha) {
    const QString texto = linha.asString(QStringLiteral("DES_HORA")).trimmed();
    // The text needs hour, minutes and seconds: 9:05:00 is read, while 9:05 is no valid time and
    // ends the line's posting through the exception.
    const QTime hora = QTime::fromString(texto, QStringLiteral("H:mm:ss"));
    if (!hora.isValid())
        throw DbFailure(QStringLiteral("'%1' não é uma hora válida").arg(texto));
    return hora;
}

// The line's cheque due date, when it names a day.
std::optional<QDate> vencimentoDoCheque(const ClientDataset& linha) {
    return ReceivableRules::vencimentoDoCheque(linha.asDate(QStringLiteral("DTA_VENCIMENTO_CHEQUE")));
}

// Qt binds a null QString as SQL NULL and an empty one as empty text. This keeps the text columns
// filled with an empty text when the source has none.
QString texto(const QString& valor) {
    return valor.isNull() ? QStringLiteral("") : valor;
}

// Columns of the analytic receivable in the order the insert names them; the kind-dependent ones are
// added by QryUptTabFluxoAnalitico at their places.
const Coluna kInicio[] = {
    {"COD_LOJA", nullptr},     {"TIPO_CONTA", "1"},      {"TIPO_PARCEIRO", nullptr},       {"COD_PARCEIRO", nullptr},
    {"DES_PARCEIRO", nullptr}, {"NUM_CGC_CPF", nullptr}, {"NUM_CGC_CPF_TITULAR", nullptr}, {"DES_TITULAR", nullptr},
    {"COD_ENTIDADE", nullptr}, {"DTA_EMISSAO", nullptr}, {"DTA_ENTRADA", nullptr},         {"NUM_PEDIDO", nullptr},
    {"NUM_DOCTO", nullptr}};
// In these lists nullptr leaves the value to a placeholder named after the column, the same name
// param() builds. A literal such as "1" or "'S'" is written into the statement text, so nothing is
// bound for it.
const Coluna kChequeCols[] = {
    {"COD_BANCO", nullptr}, {"COD_BARRA", nullptr}, {"FLG_ACEITE", nullptr}, {"TIPO_ACEITE", nullptr}};
const Coluna kConvenioCols[] = {{"COD_CONVENIO", nullptr}};
const Coluna kMeio[] = {{"NUM_PDV", nullptr},        {"NUM_CUPOM_FISCAL", nullptr}, {"NUM_CONDICAO", nullptr},
                        {"COD_CONDICAO", nullptr},   {"COD_CATEGORIA", nullptr},    {"COD_SUBCATEGORIA", nullptr},
                        {"COD_BANCO_PGTO", nullptr}, {"DES_CC", nullptr},           {"DTA_VENCIMENTO", nullptr},
                        {"VAL_PARCELA", nullptr},    {"NUM_PARCELA", nullptr},      {"QTD_PARCELA", nullptr},
                        {"FLG_LEITURA_VDA", "'S'"},  {"COD_SUPERVISOR", nullptr}};
const Coluna kCartaoCols[] = {
    {"COD_BANDEIRA_TEF", nullptr},        {"COD_AUTORIZACAO_TEF", nullptr}, {"NUM_BIN_TEF", nullptr},
    {"NUM_NSU_HOST_TEF", nullptr},        {"NUM_NSU_SITEF", nullptr},       {"COD_INSTITUICAO_TEF", nullptr},
    {"COD_ESTABELECIMENTO_TEF", nullptr}, {"COD_TRANSACAO_TEF", nullptr},   {"COD_ADMINISTRADORA_TEF", nullptr}};
const Coluna kFim[] = {{"HRA_MOV", nullptr},      {"COD_OPERADOR", nullptr}, {"VAL_TOTAL_NF", nullptr},
                       {"VAL_TAXA_ADM", nullptr}, {"COD_TIPO", nullptr},     {"VAL_TESOURARIA", nullptr},
                       {"NUM_SEQ_FIN", nullptr},  {"FLG_IMPORT", nullptr},   {"COD_CHAVE_CTB", nullptr}};

// The partner kind is a fixed 3 here, the value QryExisteLanc and QryAtualizaFluxo search by. The
// list has no NUM_SEQ_FIN, because the row gathers many lines: its PDV and coupon are those of the
// line that created it, and later lines are known only by their marks in TAB_CUPOM_PDV.
const Coluna kSintetico[] = {{"COD_LOJA", nullptr},
                             {"TIPO_CONTA", "1"},
                             {"TIPO_PARCEIRO", "3"},
                             {"COD_PARCEIRO", nullptr},
                             {"DES_PARCEIRO", nullptr},
                             {"NUM_CGC_CPF", nullptr},
                             {"NUM_CGC_CPF_TITULAR", nullptr},
                             {"DES_TITULAR", nullptr},
                             {"COD_ENTIDADE", nullptr},
                             {"DTA_EMISSAO", nullptr},
                             {"DTA_ENTRADA", nullptr},
                             {"NUM_PEDIDO", nullptr},
                             {"NUM_DOCTO", nullptr},
                             {"NUM_PDV", nullptr},
                             {"NUM_CUPOM_FISCAL", nullptr},
                             {"NUM_CONDICAO", nullptr},
                             {"COD_CONDICAO", nullptr},
                             {"COD_CATEGORIA", nullptr},
                             {"COD_SUBCATEGORIA", nullptr},
                             {"COD_BANCO_PGTO", nullptr},
                             {"DES_CC", nullptr},
                             {"DTA_VENCIMENTO", nullptr},
                             {"VAL_PARCELA", nullptr},
                             {"NUM_PARCELA", nullptr},
                             {"QTD_PARCELA", nullptr},
                             {"FLG_LEITURA_VDA", "'S'"},
                             {"VAL_TESOURARIA", nullptr},
                             {"COD_SUPERVISOR", nullptr}};

template <std::size_t N> void acrescenta(QList<Coluna>& lista, const Coluna (&colunas)[N]) {
    for (const Coluna& c : colunas)
        lista << c;
}

// The column must be spelled as in the lists above, since the result has to match a placeholder of
// the statement.
QString param(const char* coluna) {
    return QLatin1Char(':') + QLatin1String(coluna);
}

} // namespace

// The values of one write, by placeholder name, bound just before it runs.
struct FinancialPosting::Parametros {
    // Kept in the order of the first set. m_indices holds positions in this list, so entries may
    // be replaced in place or appended, but removing or reordering them would make the index point
    // at the wrong values.
    QList<std::pair<QString, QVariant>> valores;

    // Setting a name a second time replaces its value, also when the case differs, so a statement
    // gets one value per placeholder.
    void set(const QString& nome, const QVariant& valor) {
        if (const qsizetype i = indice(nome); i >= 0) {
            valores[i].second = valor;
        } else {
            // The size is taken before the append, which makes it the position the new entry is
            // about to get.
            m_indices.insert(nome.toCaseFolded(), valores.size());
            valores.append({nome, valor});
        }
    }
    // A name that was not set gives an invalid QVariant. Its toInt() is 0, and dumpParametros
    // prints it with an empty value.
    QVariant valor(const QString& nome) const {
        const qsizetype i = indice(nome);
        return i >= 0 ? valores.at(i).second : QVariant();
    }

private:
    // Names compare without regard to case; a line sets some forty of them, so they are found by hash.
    qsizetype indice(const QString& nome) const { return m_indices.value(nome.toCaseFolded(), -1); }

    QHash<QString, qsizetype> m_indices;
};

// The payment condition chosen for an instalment: the customer's own for this method, else the method's.
struct FinancialPosting::Condicao {
    // The two codes stay variants so that a null condition reaches the receivable as null, while
    // the due date calculation reads them with toInt(), where null counts as 0.
    QVariant numCond;
    QVariant codCond;
    // Stays 0 for a customer's own condition; only the payment method's condition brings a base
    // day.
    int diaBase = 0;
    // Tells regraDeVencimento which of the two sources the condition came from, since the due date
    // rule depends on it.
    bool CondPgtoCli = false;
};

// Each statement is a member, so one text serves all lines. There are four analytic inserts
// because the column list depends on the kind of payment; ProcessaFinAnalitico has to choose the
// insert and set the values by the same kind, or it would bind names the statement does not have.
FinancialPosting::FinancialPosting(SyncContext* ctx)
    : m_ctx(ctx), m_formas(ctx), m_clientes(ctx), m_vencimentos(ctx),
      m_entidade(PaymentMethods::QryEntidade(), ReusableQuery::Leitura::Cadastro),
      m_lojaFinanc(QryLojaFinanc(), ReusableQuery::Leitura::Cadastro),
      m_verificaConfTes(QryVerificaConfTes(), ReusableQuery::Leitura::Transacao),
      m_verifDPF(QryVerifDPF(), ReusableQuery::Leitura::Cadastro),
      m_dadosDaLoja(QryDadosdaLoja(), ReusableQuery::Leitura::Cadastro),
      m_buscaBanco(FluxoStatements::QryBuscaBanco(), ReusableQuery::Leitura::Cadastro),
      m_verifExistFinanceiro(QryVerifExistFinanceiro()), m_existeLanc(QryExisteLanc()),
      m_atualizaFluxo(QryAtualizaFluxo()), m_insereSintetico(QryUptTabFluxoSintetico()),
      m_marcaSintetico(QryMarcaSintetico()), m_insereMarcaSintetico(QryInsereMarcaSintetico()),
      m_insereCartao(QryUptTabFluxoAnalitico(TipoFin::Cartao)),
      m_insereCheque(QryUptTabFluxoAnalitico(TipoFin::Cheque)),
      m_insereConvenio(QryUptTabFluxoAnalitico(TipoFin::Convenio)), m_insereOutros(QryUptTabFluxoAnalitico(0)) {}

// ------------------------------------------------------------------ statements

QString FinancialPosting::sqlProxChaveCtb(int BD) {
    // Firebird and Oracle take the key from a generator or sequence, which a rollback does not
    // turn back, so a line that fails leaves a gap in the numbers.
    if (Engine::isFirebird(BD))
        return QStringLiteral("select gen_id(GEN_CHAVE_CTB, 1) AS PROX_COD from rdb$database;");
    // Here the key is the highest one stored plus one: with 500 in the table the answer is 501. On
    // an empty TAB_FLUXO the result is null, which the caller reads as 0.
    if (BD == Engine::SqlServer)
        return QStringLiteral("SELECT MAX(COD_CHAVE_CTB) + 1 AS PROX_COD  FROM TAB_FLUXO;");
    if (BD == Engine::Oracle)
        return QStringLiteral("select GEN_CHAVE_CTB.NEXTVAL AS PROX_COD FROM DUAL");
    // An engine not listed above gets an empty text, which RetornaProxCOD_CHAVE_CTB answers with
    // key 0 without going to the database.
    return QString();
}

// Joins the common columns with those of the kind, each group at its fixed place. The tipo passed
// in goes through insercaoDoTipo, the same mapping ProcessaFinAnalitico uses to pick the
// statement, so text and values agree.
QStringList FinancialPosting::QryUptTabFluxoAnalitico(int tipo) {
    QList<Coluna> colunas;
    acrescenta(colunas, kInicio);
    const Insercao insercao = ReceivableRules::insercaoDoTipo(tipo);
    // Index 2 is TIPO_PARCEIRO in kInicio: 3 when the store is the partner, as for cards, and 0
    // when it is a customer. A column inserted ahead of it in kInicio would receive this literal
    // in its place, so the index must move along with the list.
    colunas[2].literal = insercao == Insercao::Cartao ? "3" : "0";
    if (insercao == Insercao::Cheque)
        acrescenta(colunas, kChequeCols);
    if (insercao == Insercao::Convenio)
        acrescenta(colunas, kConvenioCols);
    acrescenta(colunas, kMeio);
    if (insercao == Insercao::Cartao)
        acrescenta(colunas, kCartaoCols);
    acrescenta(colunas, kFim);
    return FluxoStatements::insert(colunas);
}

QStringList FinancialPosting::QryUptTabFluxoSintetico() {
    QList<Coluna> colunas;
    acrescenta(colunas, kSintetico);
    return FluxoStatements::insert(colunas);
}

QStringList FinancialPosting::QryVerificaConfTes() {
    return {QStringLiteral("select Count(*) as QUANT"), QStringLiteral("from   tab_tesouraria_status"),
            QStringLiteral("where  cod_loja = :PLoja"), QStringLiteral("and    num_pdv  = :PPdv"),
            QStringLiteral("and    dta_mov  =:PData"),  QStringLiteral("and    tipo_status >= 1")};
}

QStringList FinancialPosting::QryVerifDPF() {
    return {QStringLiteral("SELECT * FROM VW_CONDICAO_CLIENTE"), QStringLiteral("      WHERE"),
            QStringLiteral("      COD_CLIENTE = :COD_CLIENTE")};
}

QStringList FinancialPosting::QryDadosdaLoja() {
    return {QStringLiteral("SELECT"),
            QStringLiteral("  TAB_LOJA.des_loja,"),
            QStringLiteral("  TAB_LOJA.num_cgc"),
            QStringLiteral("from TAB_LOJA"),
            QStringLiteral("WHERE"),
            QStringLiteral("COD_LOJA = :COD_LOJA")};
}

QStringList FinancialPosting::QryLojaFinanc() {
    return {QStringLiteral("SELECT"),
            QStringLiteral("  TAB_LOJA.COD_LOJA,"),
            QStringLiteral("  TAB_LOJA.DES_LOJA,"),
            QStringLiteral("  TAB_LOJA.NUM_CGC"),
            QStringLiteral("FROM TAB_LOJA"),
            QStringLiteral("WHERE TAB_LOJA.COD_LOJA = :CodLoja")};
}

// Counts flagged rows only: a row of the same line with another flag gives 0. The answer serves
// two callers, the retry check of the card instalments and the search for a line's mark in
// somaUmaVez.
QStringList FinancialPosting::QryVerifExistFinanceiro() {
    return {QStringLiteral("SELECT COUNT(*) AS QTD_REG"),
            QStringLiteral("FROM TAB_CUPOM_PDV"),
            QStringLiteral("WHERE TAB_CUPOM_PDV.DTA_VENDA = :DTA_ENTRADA AND"),
            QStringLiteral("      TAB_CUPOM_PDV.COD_LOJA = :COD_LOJA AND"),
            QStringLiteral("      TAB_CUPOM_PDV.NUM_PDV = :NUM_PDV AND"),
            QStringLiteral("      TAB_CUPOM_PDV.NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND"),
            QStringLiteral("      TAB_CUPOM_PDV.NUM_SEQ_FIN = :NUM_SEQ_FIN AND"),
            QStringLiteral("      TAB_CUPOM_PDV.FLG_FINANCEIRO = 'S'")};
}

// The count decides between inserting the day's receivable and adding to it. Its conditions must
// stay the same as those of QryAtualizaFluxo, otherwise a row found here could be missed by the
// update.
QStringList FinancialPosting::QryExisteLanc() {
    return {QStringLiteral("SELECT COUNT(NUM_REGISTRO) AS NUM_REGISTRO FROM"),
            QStringLiteral("TAB_FLUXO"),
            QStringLiteral("WHERE"),
            QStringLiteral("COD_LOJA = :CODLOJA"),
            QStringLiteral("AND"),
            QStringLiteral("TIPO_CONTA = 1"),
            QStringLiteral("AND"),
            QStringLiteral("TIPO_PARCEIRO = 3"),
            QStringLiteral("AND"),
            QStringLiteral("COD_PARCEIRO = :CODPARC"),
            QStringLiteral("AND"),
            QStringLiteral("DTA_EMISSAO = :DTAEMISS"),
            QStringLiteral("AND"),
            QStringLiteral("COD_ENTIDADE = :CodEntidade")};
}

// The sum is done by the database on the stored value, so nothing read earlier is written back: a
// row at 100.00 that receives a line of 25.50 ends at 125.50.
QStringList FinancialPosting::QryAtualizaFluxo() {
    return {QStringLiteral("UPDATE TAB_FLUXO"),
            QStringLiteral("SET"),
            QStringLiteral("VAL_PARCELA = VAL_PARCELA + :VALPAR,"),
            QStringLiteral("VAL_TOTAL_NF = VAL_TOTAL_NF + :VALTOTAL"),
            QStringLiteral("WHERE"),
            QStringLiteral("COD_LOJA = :CODLOJA"),
            QStringLiteral("AND"),
            QStringLiteral("TIPO_CONTA = 1"),
            QStringLiteral("AND"),
            QStringLiteral("TIPO_PARCEIRO = 3"),
            QStringLiteral("AND"),
            QStringLiteral("COD_PARCEIRO = :CODPARC"),
            QStringLiteral("AND"),
            QStringLiteral("DTA_EMISSAO = :DTAEMISS"),
            QStringLiteral("AND"),
            QStringLiteral("COD_ENTIDADE = :CodEntidade")};
}

// The last condition turns the affected row count into an answer. One row means this run set the
// flag; none means there was no row left to flag, and somaUmaVez must then find out why.
QStringList FinancialPosting::QryMarcaSintetico() {
    return {QStringLiteral("UPDATE TAB_CUPOM_PDV"),
            QStringLiteral("SET FLG_FINANCEIRO = 'S'"),
            QStringLiteral("WHERE COD_LOJA = :COD_LOJA AND"),
            QStringLiteral("      DTA_VENDA = :DTA_VENDA AND"),
            QStringLiteral("      NUM_PDV = :NUM_PDV AND"),
            QStringLiteral("      NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND"),
            QStringLiteral("      NUM_SEQ_FIN = :NUM_SEQ_FIN AND"),
            QStringLiteral("      FLG_FINANCEIRO <> 'S'")};
}

// For a line that has no row yet. It goes in already flagged, so one statement creates the row and
// marks it.
QStringList FinancialPosting::QryInsereMarcaSintetico() {
    return {QStringLiteral("INSERT INTO TAB_CUPOM_PDV"),
            QStringLiteral("(COD_LOJA, DTA_VENDA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_FIN, FLG_FINANCEIRO)"),
            QStringLiteral("VALUES"),
            QStringLiteral("(:COD_LOJA, :DTA_VENDA, :NUM_PDV, :NUM_CUPOM_FISCAL, :NUM_SEQ_FIN, 'S')")};
}

// ------------------------------------------------------------------ small lookups

int FinancialPosting::RetornaProxCOD_CHAVE_CTB() {
    const QString sql = sqlProxChaveCtb(m_ctx->gst->BD);
    if (sql.isEmpty())
        return 0;
    // A failed read throws and so ends the posting of the line, whereas an empty or null answer
    // gives key 0.
    ClientDataset prox;
    if (!prox.open(m_ctx->gst->SQLConnGST, QStringList{sql}))
        throw DbFailure(prox.lastError());
    return prox.isEmpty() ? 0 : prox.rows().first().value(0).toInt();
}

int FinancialPosting::RetornaCodConv(int CodCli) {
    return m_clientes.RetornaCodConv(CodCli);
}

// Asks whether the ERP already holds this instalment as financed. It is called after a refused
// insert, to tell a receivable that is really there from a conflict worth another attempt.
bool FinancialPosting::verificaExistenciaFinanceiro(const QDateTime& pData, int pLoja, int pPdv, qint64 pCupom,
                                                    int pSeqFin) {
    QString erro;
    ClientDataset resultado;
    if (m_verifExistFinanceiro.read(m_ctx->gst->SQLConnGST,
                                    {{QStringLiteral(":DTA_ENTRADA"), pData.date()},
                                     {QStringLiteral(":COD_LOJA"), pLoja},
                                     {QStringLiteral(":NUM_PDV"), pPdv},
                                     {QStringLiteral(":NUM_CUPOM_FISCAL"), pCupom},
                                     {QStringLiteral(":NUM_SEQ_FIN"), pSeqFin}},
                                    resultado, &erro))
        return resultado.asInteger(QStringLiteral("QTD_REG")) > 0;
    m_ctx->log.recordRoutineFailure(Routine::function(QStringLiteral("verificaExistenciaFinanceiro")),
                                    {pLoja, pData, pPdv, pCupom}, QStringLiteral("Erro : ") + erro);
    // With the read failed, the state of the instalment is unknown. Answering true stops the
    // caller from inserting again, which it does only on a clear no.
    return true;
}

bool FinancialPosting::tesourariaConferida(const Linha& l) {
    QString erro;
    ClientDataset resultado;
    // A failed read throws, so a day whose state could not be read is not taken for an open one.
    if (!m_verificaConfTes.read(m_ctx->gst->SQLConnGST,
                                {{QStringLiteral(":PLoja"), l.loja},
                                 {QStringLiteral(":PPdv"), l.pdv},
                                 {QStringLiteral(":PData"), l.dia.date()}},
                                resultado, &erro))
        throw DbFailure(erro);
    return resultado.asInteger(QStringLiteral("QUANT")) >= 1;
}

FinancialPosting::Condicao FinancialPosting::condicaoDePagamento(int codCliente) {
    QString erro;
    ClientDataset QryVerifDPF;
    if (!m_verifDPF.read(m_ctx->gst->SQLConnGST, {{QStringLiteral(":COD_CLIENTE"), codCliente}}, QryVerifDPF, &erro))
        throw DbFailure(erro);
    Condicao c;
    // The customer's condition counts only when it was agreed for the payment method in hand.
    // CodEntTavarix therefore has to be set for the current line before this is called, as
    // ProcessaFinanceiro does.
    if (!QryVerifDPF.isEmpty() && !QryVerifDPF.isNull(QStringLiteral("COD_ENTIDADE")) &&
        QryVerifDPF.asInteger(QStringLiteral("COD_ENTIDADE")) == m_ctx->fin.CodEntTavarix) {
        c.numCond = QryVerifDPF.value(QStringLiteral("NUM_CONDICAO"));
        c.codCond = QryVerifDPF.value(QStringLiteral("COD_CONDICAO"));
        c.diaBase = 0;
        c.CondPgtoCli = true;
        return c;
    }
    // Without a matching agreement the condition comes from the current row of CliEntidade, this
    // time with its base day.
    c.numCond = CliEntidade.value(QStringLiteral("NUM_CONDICAO"));
    c.codCond = CliEntidade.value(QStringLiteral("COD_CONDICAO"));
    c.diaBase = CliEntidade.asInteger(QStringLiteral("NUM_DIA_BASE"));
    return c;
}

// The ERP's code of a bank number, 999 when the ERP does not know it (or the number is none).
int FinancialPosting::bancoDoErp(const QString& banco) {
    bool ok = false;
    const int numero = banco.toInt(&ok);
    // A text that is not a number, the empty one included, is settled without a query. A number
    // the ERP does not list ends the same way, as an absent value given to codigoDoBanco.
    if (!ok)
        return ReceivableRules::codigoDoBanco(std::nullopt);
    QString erro;
    ClientDataset resultado;
    if (!m_buscaBanco.read(m_ctx->gst->SQLConnGST, {{QStringLiteral(":Cod_Banco"), numero}}, resultado, &erro))
        throw DbFailure(erro);
    return ReceivableRules::codigoDoBanco(
        resultado.isEmpty() ? std::nullopt : std::optional(resultado.asInteger(QStringLiteral("cod_banco"))));
}

// The ERP movement type of the coupon: its point-of-sale function, translated when the ERP maps it.
int FinancialPosting::tipoMovimento() {
    QString erro;
    int tipo = 0;
    if (!m_tipoMovimento.de(m_ctx->gst->SQLConnGST, m_ctx->reader.numFuncao(), &tipo, &erro))
        throw DbFailure(erro);
    return tipo;
}

// For each parameter of the statement, in order, its name and value as text.
QString FinancialPosting::dumpParametros(const QStringList& linhas, const Parametros& p) {
    QString dump;
    // Goes by the placeholders of the statement and not by the values set. A parameter that nobody
    // filled therefore still appears, with an empty value, which is what one looks for after a
    // refused insert.
    for (const QString& nome : SqlPlaceholders::distinct(linhas.join(QLatin1Char('\n')), Qt::CaseInsensitive)) {
        // Null is tested first, so a missing value is printed as empty and only a filled value
        // that has no text form is reported as an error.
        const QVariant v = p.valor(nome);
        if (!v.isNull() && !v.canConvert<QString>())
            dump += QStringLiteral("\r\n ERRO : O valor do parâmetro %1 não pode ser lido como texto.").arg(nome);
        else
            dump += QStringLiteral("\r\n Param : ") + nome.mid(1) + QStringLiteral(" - Valor : ") + v.toString();
    }
    return dump;
}

// Runs a write with the values given, in a transaction of its own; a failure is rolled back. Every call
// starts from a statement whose values were all cleared, so nothing of an earlier run carries over.
bool FinancialPosting::executaInsercao(ReusableQuery& statement, const Parametros& p, QString* erro) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QSqlQuery* q = statement.get(erp, erro);
    if (!q) {
        // Without a prepared statement nothing can be written, and a transaction left open would
        // hold its locks into the next line.
        erp.rollbackIfActive();
        return false;
    }
    // Only the names in p are bound, and the rest stay null. ProcessaFinAnalitico relies on this
    // for columns it sets under a condition, such as VAL_PARCELA or the bank of an unfilled
    // cheque.
    for (const auto& [nome, valor] : p.valores)
        q->bindValue(nome, valor);
    return writeAndCommit(erp, *q, erro);
}

// The synthetic receivable has no key that refuses a line added twice, and a coupon left pending after its
// receivables were committed is posted again. So the line's mark (its TAB_CUPOM_PDV row, flagged financed)
// and its amount go in one transaction: a line found marked adds nothing, and a process stopped between the
// two leaves neither. The ERP flags that table for every analytic receivable too, instalments included, so
// the mark goes under the line's own number only when no other line's instalment carries it (seqFin, from
// sequenciaNoErp). True when the amount is there, added now or before.
bool FinancialPosting::somaUmaVez(ReusableQuery& statement, const Parametros& p, const Linha& l, const QDate& dia,
                                  int seqFin, QString* erro) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    // Every failure leaves through here, so the mark is never kept without its amount. Some calls
    // pass *erro itself as the text; assigning a QString to itself changes nothing.
    const auto falha = [&](const QString& texto) {
        *erro = texto;
        erp.rollbackIfActive();
        return false;
    };
    // The update and the insert of the mark use the same placeholder names, so one function binds
    // both. The check in between has its own name for the day, DTA_ENTRADA, and is bound apart.
    const auto liga = [&](QSqlQuery& q) {
        q.bindValue(QStringLiteral(":COD_LOJA"), l.loja);
        q.bindValue(QStringLiteral(":DTA_VENDA"), dia);
        q.bindValue(QStringLiteral(":NUM_PDV"), l.pdv);
        q.bindValue(QStringLiteral(":NUM_CUPOM_FISCAL"), l.cupom);
        q.bindValue(QStringLiteral(":NUM_SEQ_FIN"), seqFin);
    };
    // One of the mark's statements inside the transaction: the query run, or nullptr and the reason.
    const auto executaMarca = [&](ReusableQuery& marca) -> QSqlQuery* {
        QSqlQuery* q = marca.get(erp, erro);
        if (!q)
            return nullptr;
        liga(*q);
        if (erp.execWrite(*q))
            return q;
        *erro = DbConnection::errorText(q->lastError());
        return nullptr;
    };
    // The transaction must be open before the mark is written, because mark and amount have to be
    // committed or undone together.
    if (!erp.startTransactionIfNone())
        return falha(DbConnection::errorText(erp.database().lastError()));
    // The mark goes first and decides the rest. With an unflagged row, one row is affected and the
    // amount follows. With no row, none is affected, the count is 0, the mark is inserted and the
    // amount follows. On a second run of the same line, none is affected, the count is 1 and
    // nothing is added.
    const QSqlQuery* marca = executaMarca(m_marcaSintetico);
    if (!marca)
        return falha(*erro);
    if (marca->numRowsAffected() < 1) {
        // No unmarked row of the line: either it is marked already, or the line has no row yet.
        ClientDataset marcada;
        if (!m_verifExistFinanceiro.read(erp,
                                         {{QStringLiteral(":DTA_ENTRADA"), dia},
                                          {QStringLiteral(":COD_LOJA"), l.loja},
                                          {QStringLiteral(":NUM_PDV"), l.pdv},
                                          {QStringLiteral(":NUM_CUPOM_FISCAL"), l.cupom},
                                          {QStringLiteral(":NUM_SEQ_FIN"), seqFin}},
                                         marcada, erro))
            return falha(*erro);
        // Nothing has been written by this call so far, since the update touched no row. Leaving
        // here is what keeps a line of 50.00 from being counted as 100.00 when its coupon is
        // posted again.
        if (marcada.asInteger(QStringLiteral("QTD_REG")) > 0) {
            erp.rollbackIfActive();
            erp.acceptRefusal(); // nothing failed: the line is there already
            m_ctx->trace.ModoDepuracao(QStringLiteral("ProcessaFinSintetico - linha já somada ao sintético"));
            return true;
        }
        if (!executaMarca(m_insereMarcaSintetico))
            return falha(*erro);
    }
    // Reached only when this call has set or inserted the mark. The statement is either the insert
    // of the day's receivable or the addition to it; both take their values from p in the same
    // way.
    QSqlQuery* q = statement.get(erp, erro);
    if (!q)
        return falha(*erro);
    for (const auto& [nome, valor] : p.valores)
        q->bindValue(nome, valor);
    if (!erp.execWrite(*q))
        return falha(DbConnection::errorText(q->lastError()));
    // A commit that fails counts as a failure of the whole line: the caller gets false and the
    // reason, and neither mark nor amount is taken as stored.
    if (!erp.commitIfActive())
        return falha(DbConnection::errorText(erp.database().lastError()));
    return true;
}

// ------------------------------------------------------------------ the coupon

void FinancialPosting::numeraLinhas() {
    QList<InstalmentRules::SequenciaDaLinha> linhas;
    // Goes through rows() and not through first() and next(), because the numbers are needed for
    // all lines together before the posting loop starts. The lists that result follow the order of
    // the rows.
    for (const QSqlRecord& r : m_ctx->reader.CliSelFinc.rows()) {
        // Every column but the point of sale's key: a line written twice reads alike.
        QStringList colunas;
        // Null gets a text of its own so that a null column and an empty one do not make two lines
        // look alike.
        for (int i = 0; i < r.count(); ++i)
            if (r.fieldName(i).compare(QLatin1String("PK_FINANCEIRO"), Qt::CaseInsensitive) != 0)
                colunas << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
        // The columns are joined with a control character as separator, so that "ab" next to "c"
        // does not read the same as "a" next to "bc".
        linhas << InstalmentRules::SequenciaDaLinha{
            r.value(QStringLiteral("PK_FINANCEIRO")).toLongLong(), r.value(QStringLiteral("NUM_SEQ_FIN")).toInt(),
            r.value(QStringLiteral("QTD_PARCELA")).toInt(), colunas.join(QChar(0x1f))};
    }
    m_sequencias = InstalmentRules::sequenciasNoErp(linhas);
}

// Gives the number of the current line from the lists numeraLinhas made. The mark of a synthetic
// line and the number of an analytic receivable come from different lists, so each routine asks
// with its own value of marca: ProcessaFinSintetico with true, ProcessaFinAnalitico with false.
int FinancialPosting::sequenciaNoErp(bool marca) const {
    const ClientDataset& l = m_ctx->reader.CliSelFinc;
    const QList<int>& numeros = marca ? m_sequencias.marca : m_sequencias.recebivel;
    // recNo() counts from 1 and the lists from 0: the third line is record 3 and index 2.
    const int i = l.recNo() - 1;
    // Numbered for another coupon's lines (or not at all): the line's own number.
    if (numeros.size() != l.recordCount() || i < 0 || i >= numeros.size())
        return l.asInteger(QStringLiteral("NUM_SEQ_FIN"));
    return numeros.at(i);
}

void FinancialPosting::ProcessaFinanceiro() {
    ClientDataset& linhas = m_ctx->reader.CliSelFinc;
    auto& fin = m_ctx->fin;
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    if (!linhas.isOpen())
        return;
    try {
        // Must come before the loop, since sequenciaNoErp finds the numbers by the position of the
        // line in this same dataset.
        numeraLinhas();
        for (linhas.first(); !linhas.eof(); linhas.next()) {
            // fin outlives the line, and a card line looks up no customer. Without this reset the
            // customer of an earlier line would still stand there.
            fin.vFIN_NUMCGC.clear();
            fin.vFIN_NOME.clear();
            fin.vFIN_Codcli_Tavarix = 0;
            fin.ZFinaliz = xProcs::strPadZeroL(linhas.asString(QStringLiteral("COD_FINALIZADORA")).trimmed(), 2);

            fin.TipoFinCupom = m_formas.RetornaTipoFin(fin.ZFinaliz, m_ctx->reader.codLoja());

            const int loja = linhas.asInteger(QStringLiteral("NUMERO_LOJA"));
            QString erro;
            if (!m_entidade.read(erp,
                                 {{QStringLiteral(":DES_TECLA"), fin.ZFinaliz}, {QStringLiteral(":COD_LOJA"), loja}},
                                 CliEntidade, &erro))
                throw DbFailure(erro);
            // A key without an entity is a warning and does not end the line: the steps below go
            // on with the empty row.
            if (CliEntidade.isEmpty()) {
                const QString aviso = QStringLiteral(" TECLA PDV ") + fin.ZFinaliz +
                                      QStringLiteral(" NAO VINCULADA A NENHUMA ENTIDADE  ");
                bool ok = false;
                // The warning needs a day even when the line's text holds none that can be read;
                // the current time then stands in for it.
                const QDateTime dia = DateText::StrToDateTime(linhas.asString(QStringLiteral("DATAPROC")), &ok);
                m_ctx->log.record({loja, ok ? dia : QDateTime::currentDateTime(),
                                   linhas.asInteger(QStringLiteral("PDV")), linhas.asLargeInt(QStringLiteral("CUPOM"))},
                                  OccurrenceKind::Aviso, aviso, aviso);
            }

            // These fields pass the payment method on: condicaoDePagamento compares CodEntTavarix
            // with the customer's agreement, and both posting routines write it as COD_ENTIDADE.
            // They must be filled before either routine is called.
            fin.DesFinalizadora = CliEntidade.asString(QStringLiteral("DES_ENTIDADE"));
            fin.CodEntTavarix = CliEntidade.asInteger(QStringLiteral("COD_ENTIDADE"));
            fin.FlgMovSint = CliEntidade.asString(QStringLiteral("FLG_SINTETICO"));
            // ProcessaFinSintetico takes its partner, name and document from this row, so it has
            // to be read for each line's own store.
            if (!m_lojaFinanc.read(erp, {{QStringLiteral(":CodLoja"), loja}}, CliLojaFinanc, &erro))
                throw DbFailure(erro);

            // The kind of payment decides whether there is a receivable at all, and the entity's
            // FLG_SINTETICO which form it takes. Any value other than S leads to one receivable
            // per instalment.
            if (TipoFin::geraRecebivel(fin.TipoFinCupom)) {
                if (fin.FlgMovSint == QLatin1String("S"))
                    ProcessaFinSintetico();
                else
                    ProcessaFinAnalitico();
            }
            // ProcessaTesouraria is a callable that may be empty, hence the test before the call.
            // The step does not depend on the branch above: a payment that makes no receivable
            // still reaches it, provided its entity is known.
            if (fin.CodEntTavarix != 0 && ProcessaTesouraria)
                ProcessaTesouraria();
        }
    } catch (const std::exception& e) {
        // The try block encloses the whole loop, so an exception that arrives here also ends the
        // lines still to come. Failures inside the two posting routines do not arrive here, as
        // each catches its own.
        rollBackAndRecord(*m_ctx, Routine::procedure(QStringLiteral("processaFinanceiro")), exceptionText(e));
    }
}

// ------------------------------------------------------------------ analytic

void FinancialPosting::ProcessaFinAnalitico() {
    // Posts the current line as one receivable per instalment. The amounts of all instalments and
    // the accounting key are settled first; then each round finds the customer, picks the
    // condition, fills the values, works out the due date and runs the insert. An exception at any
    // point ends the line, while a refused insert ends only its own instalment.
    const ClientDataset& l = m_ctx->reader.CliSelFinc;
    auto& fin = m_ctx->fin;
    DebugTrace& trace = m_ctx->trace;
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    try {
        trace.ModoDepuracao(QStringLiteral("1"));
        m_ctx->Processo = QStringLiteral("1 - INCLUINDO FINANCEIRO: ");
        Linha linha;
        linha.loja = l.asInteger(QStringLiteral("NUMERO_LOJA"));
        linha.pdv = l.asInteger(QStringLiteral("PDV"));
        linha.cupom = l.asLargeInt(QStringLiteral("CUPOM"));
        linha.dia = diaDaLinha(l);

        // Tested before an accounting key is drawn or a customer registered, so that a closed day
        // takes nothing from the ERP but this read.
        if (tesourariaConferida(linha)) {
            // One warning per run of consecutive coupons of the same PDV, store and day.
            const QString chave =
                QString::number(linha.pdv) + QString::number(linha.loja) + DateText::DateTimeToStr(linha.dia);
            if (fin.vsTesConf.isEmpty() || fin.vsTesConf != chave) {
                // Recorded with coupon 0, since the warning stands for the whole run and not for
                // the coupon that met it first.
                m_ctx->log.record({linha.loja, linha.dia, linha.pdv, 0}, OccurrenceKind::Aviso,
                                  QStringLiteral("Aviso: Tesouraria Já Conferida "),
                                  QStringLiteral("Somente o Financeiro não será incluído."));
                // Only the last key is kept. Coupons from PDV 1, 2 and 1 again on the same day
                // give three warnings, while three in a row from PDV 1 give one.
                fin.vsTesConf = chave;
            }
            // The coupon is not marked read here: its read flag is its last write, set by the cycle once
            // every step of it is done. Marked now, a coupon cut off later would stay read and half posted.
            return;
        }

        trace.ModoDepuracao(QStringLiteral("2"));
        const int tipo = fin.TipoFinCupom;
        const Insercao insercao = ReceivableRules::insercaoDoTipo(tipo);
        const int numParcela = l.asInteger(QStringLiteral("NUM_PARCELA"));
        const int qtdParcela = l.asInteger(QStringLiteral("QTD_PARCELA"));
        const qint64 liquido = centavos(l.value(QStringLiteral("VAL_LIQUIDO")));
        const qint64 recebido = centavos(l.value(QStringLiteral("VAL_RECEBIDO")));
        const int seqFin = sequenciaNoErp(false);
        int vCodChaveCtb = 0;
        const QString banco = l.asString(QStringLiteral("COD_BANCO")).trimmed();
        const QString cmc7 = l.asString(QStringLiteral("COD_BARRA")).trimmed();
        // Either the bank or the barcode is enough. The answer affects both the amounts of the
        // instalments and the choice of the due date rule, so it is worked out once for both.
        const bool chequePreenchido = !banco.isEmpty() || !cmc7.isEmpty();
        // The length of this list is the number of receivables the loop writes; an empty list
        // writes none. Splitting the line at once lets the amounts be settled in cents before
        // anything is posted.
        const QList<InstalmentRules::Valores> valoresDasParcelas =
            InstalmentRules::valoresDasParcelas(tipo, liquido, recebido, numParcela, qtdParcela, chequePreenchido);
        // The key is drawn once, so all instalments of the line share it. A line without
        // instalments keeps key 0 and uses up no number.
        if (numParcela > 0) {
            vCodChaveCtb = RetornaProxCOD_CHAVE_CTB();
            trace.ModoDepuracao(QStringLiteral("2 - ProcessaFinAnalitico vf_val_parcela") +
                                decimal(InstalmentRules::valorDaParcela(liquido, numParcela)));
        }

        // Declared outside the loop on purpose: the instalments of a line draw on the same number
        // of new attempts. If the first needs one attempt more and then succeeds, the second has
        // one left and not two.
        int vQtdTentativaIns = 0;
        // k counts from 1 because it is also posted as NUM_PARCELA and used for the document
        // number; the list of amounts is read at k - 1.
        for (int k = 1; k <= valoresDasParcelas.size(); ++k) {
            trace.ModoDepuracao(QStringLiteral("3"));
            trace.ModoDepuracao(QStringLiteral("4"));

            // The customer who paid; card receivables belong to the store.
            const bool cartao = insercao == Insercao::Cartao;
            QString referencia;
            if (!cartao) {
                referencia = ReceivableRules::referenciaDoCliente(l.asString(QStringLiteral("COD_CLIENTE")),
                                                                  l.asString(QStringLiteral("NUM_CGC_CNPJ")));
                // The lookup has to run before the next two statements, which read the name and
                // the document from the row it leaves in CliCodCliTavarix.
                fin.vFIN_Codcli_Tavarix = m_clientes.BuscaCodCliTavarixNOVO(referencia);
                fin.vFIN_NOME = m_clientes.CliCodCliTavarix.asString(QStringLiteral("DES_CLIENTE"));
                fin.vFIN_NUMCGC = ReceivableRules::documentoDoCliente(
                    m_clientes.CliCodCliTavarix.asString(QStringLiteral("NUM_CGC")));
            }
            if (fin.vFIN_Codcli_Tavarix == 0 && !cartao) {
                trace.ModoDepuracao(QStringLiteral("6"));
                if (insercao == Insercao::Cheque && m_ctx->gst->StatusCli == 1) {
                    // CadastroAutomatico posts the cheque's receivable itself and takes the
                    // payment method and the accounting key from these two members. Both must be
                    // set before the call, or the receivable would use what an earlier line left
                    // there.
                    m_clientes.CliEntidade = &CliEntidade;
                    m_clientes.codChaveCtb = vCodChaveCtb;
                    m_clientes.CadastroAutomatico();
                }
                const QString texto = QStringLiteral("KORVA não habilitado para permitir Cadastro Automático.");
                m_ctx->log.record({linha.loja, linha.dia, linha.pdv, linha.cupom}, OccurrenceKind::ErroSemVerificacao,
                                  QStringLiteral("Cliente ") + referencia +
                                      QStringLiteral(" Não encontrado no tavarix"),
                                  texto, texto);
                // Ends the line and not just this round: the next instalment would look up the
                // same reference.
                return;
            }

            trace.ModoDepuracao(QStringLiteral("7"));
            const int codCliente = cartao ? 0 : fin.vFIN_Codcli_Tavarix;
            const Condicao cond = condicaoDePagamento(codCliente);
            trace.ModoDepuracao(QStringLiteral("8"));
            trace.ModoDepuracao(QStringLiteral("9"));
            const QDateTime DtaMov = linha.dia;

            trace.ModoDepuracao(QStringLiteral("10"));
            // The choice follows the same insercao as the blocks below that set the cheque,
            // agreement and card columns. A new kind needs its insert here and its values there,
            // or its columns stay null.
            ReusableQuery& statement = insercao == Insercao::Cartao     ? m_insereCartao
                                       : insercao == Insercao::Cheque   ? m_insereCheque
                                       : insercao == Insercao::Convenio ? m_insereConvenio
                                                                        : m_insereOutros;
            trace.ModoDepuracao(QStringLiteral("11") + statement.sql());
            QString erro;
            // Every instalment starts from no values at all: nothing of an earlier insert carries over.
            Parametros q;

            // Partner columns.
            if (cartao) {
                trace.ModoDepuracao(QStringLiteral("12"));
                ClientDataset loja;
                if (!m_dadosDaLoja.read(erp, {{QStringLiteral(":COD_LOJA"), linha.loja}}, loja, &erro))
                    throw DbFailure(erro);
                // For a card the partner is the store itself, which goes with the partner kind 3
                // written into this insert. There is no separate holder, so both holder columns
                // get an empty text and not null.
                q.set(param("COD_PARCEIRO"), linha.loja);
                q.set(param("DES_PARCEIRO"), loja.value(QStringLiteral("des_loja")));
                q.set(param("NUM_CGC_CPF"), loja.value(QStringLiteral("num_cgc")));
                q.set(param("NUM_CGC_CPF_TITULAR"), QStringLiteral(""));
                q.set(param("DES_TITULAR"), QStringLiteral(""));
            } else {
                trace.ModoDepuracao(QStringLiteral("13"));
                q.set(param("COD_PARCEIRO"), fin.vFIN_Codcli_Tavarix);
                q.set(param("DES_PARCEIRO"), texto(fin.vFIN_NOME));
                q.set(param("NUM_CGC_CPF"), texto(fin.vFIN_NUMCGC));
                q.set(param("NUM_CGC_CPF_TITULAR"), texto(fin.vFIN_NUMCGC));
                q.set(param("DES_TITULAR"), texto(fin.vFIN_NOME));
            }
            q.set(param("COD_LOJA"), linha.loja);
            trace.ModoDepuracao(QStringLiteral("4"));
            q.set(param("COD_ENTIDADE"), fin.CodEntTavarix);
            q.set(param("DTA_EMISSAO"), DtaMov.date());
            q.set(param("DTA_ENTRADA"), DtaMov.date());
            q.set(param("NUM_PEDIDO"), linha.cupom);

            const std::optional<QString> numDocto = ReceivableRules::numeroDoDocumento(
                {tipo, linha.cupom, banco, cmc7, l.asString(QStringLiteral("NUM_DOCTO")), numParcela, qtdParcela}, k);
            // The column exists only in the insert for agreements; set for another kind, it would
            // name a placeholder that statement does not have.
            if (insercao == Insercao::Convenio)
                q.set(param("COD_CONVENIO"), RetornaCodConv(codCliente));
            q.set(param("NUM_PDV"), linha.pdv);
            q.set(param("NUM_CUPOM_FISCAL"), linha.cupom);
            q.set(param("NUM_CONDICAO"), cond.numCond);
            q.set(param("COD_CONDICAO"), cond.codCond);
            q.set(param("COD_CATEGORIA"), CliEntidade.value(QStringLiteral("COD_CATEGORIA")));
            q.set(param("COD_SUBCATEGORIA"), CliEntidade.value(QStringLiteral("COD_SUBCATEGORIA")));
            q.set(param("COD_BANCO_PGTO"), CliEntidade.value(QStringLiteral("COD_BANCO")));
            q.set(param("DES_CC"), CliEntidade.value(QStringLiteral("DES_CC")));
            trace.ModoDepuracao(QStringLiteral("15"));

            // A null condition becomes 0 for the calculation, although the columns above still
            // receive the null.
            const int numCond = cond.numCond.toInt();
            const int codCond = cond.codCond.toInt();
            const std::optional<QDate> vencCheque = vencimentoDoCheque(l);
            // Settles which date applies before any is computed, from the kind of payment, the
            // source of the condition, the cheque's own date and whether the cheque is filled in.
            const RegraVencimento regra = InstalmentRules::regraDeVencimento(tipo, cond.CondPgtoCli, codCond,
                                                                             vencCheque.has_value(), chequePreenchido);
            // Only defines the calculation. It can throw and can read holidays and grace days, so
            // it runs once, at one of the three places below that suits the rule.
            const auto vencimento = [&]() -> QDate {
                switch (regra) {
                case RegraVencimento::DataDoCheque:
                    // Needs a date in vencCheque, so regraDeVencimento may choose this rule only
                    // when it was told that there is one.
                    return *vencCheque;
                case RegraVencimento::CondicaoDoCliente:
                    return m_vencimentos.CalcDataCondicao(DtaMov, DtaMov, numCond, codCond, 0).date();
                case RegraVencimento::CondicaoDoClienteComCarencia: {
                    // The grace rule corrects a finished due date and so needs the condition
                    // worked out first. The entity asked for its grace days is the payment
                    // method's, also when the condition is the customer's.
                    const QDateTime venc = m_vencimentos.CalcDataCondicao(DtaMov, DtaMov, numCond, codCond, 0);
                    return m_vencimentos.CalculaCarencia(venc, DtaMov, numCond, fin.CodEntTavarix).date();
                }
                case RegraVencimento::CondicaoComCarencia: {
                    // As in the case above, except that the method's condition brings its base
                    // day, where a customer's own condition passes 0.
                    const QDateTime venc =
                        m_vencimentos.CalcDataCondicao(DtaMov, DtaMov, numCond, codCond, cond.diaBase);
                    return m_vencimentos.CalculaCarencia(venc, DtaMov, numCond, fin.CodEntTavarix).date();
                }
                // These two rules share the plain calculation after the switch. They differ only
                // in when it runs: with the cheque columns for the first, after all other columns
                // for the second.
                case RegraVencimento::CondicaoDoCheque:
                case RegraVencimento::Condicao:
                    break;
                }
                return m_vencimentos.CalcDataCondicao(DtaMov, DtaMov, numCond, codCond, cond.diaBase).date();
            };
            // A cheque's date is taken with its columns, and the rule of the last resort after all other
            // columns, as they always were.
            std::optional<QDate> vDataVencimento;
            // Covers the rules that are neither the last resort nor tied to a cheque. For the
            // others vDataVencimento stays empty, and the test further down fills it.
            if (regra != RegraVencimento::Condicao && insercao != Insercao::Cheque)
                vDataVencimento = vencimento();

            // Cheque columns.
            if (insercao == Insercao::Cheque) {
                trace.ModoDepuracao(QStringLiteral("16"));
                const ReceivableRules::Cheque cheque = ReceivableRules::chequeDaLinha(banco, cmc7);
                // An unfilled cheque leaves barcode, acceptance type and bank null, and its due
                // date to the last resort below. FLG_ACEITE is set in both cases.
                if (cheque.preenchido) {
                    trace.ModoDepuracao(cheque.digitado ? QStringLiteral("17") : QStringLiteral("19"));
                    q.set(param("COD_BARRA"), cheque.codBarra);
                    q.set(param("TIPO_ACEITE"), 4);
                    vDataVencimento = vencimento();
                    trace.ModoDepuracao(cheque.digitado ? QStringLiteral("18") : QStringLiteral("20"));
                    q.set(param("COD_BANCO"), bancoDoErp(cheque.numeroDoBanco));
                }
                trace.ModoDepuracao(QStringLiteral("24"));
                q.set(param("FLG_ACEITE"), cheque.flgAceite);
            }

            // Values.
            trace.ModoDepuracao(QStringLiteral("25"));
            const InstalmentRules::Valores& valores = valoresDasParcelas.at(k - 1);
            // The rules may give no instalment amount. The column then stays null, which differs
            // from posting 0.00, while VAL_TESOURARIA is set every time.
            if (valores.valParcela)
                q.set(param("VAL_PARCELA"), decimal(*valores.valParcela));
            q.set(param("VAL_TESOURARIA"), decimal(valores.valTesouraria));

            trace.ModoDepuracao(QStringLiteral("27"));
            q.set(param("NUM_PARCELA"), k);
            trace.ModoDepuracao(QStringLiteral("28"));
            q.set(param("QTD_PARCELA"), ReceivableRules::qtdParcelaPostada(qtdParcela));
            trace.ModoDepuracao(QStringLiteral("29"));
            q.set(param("COD_SUPERVISOR"), l.value(QStringLiteral("COD_SUPERVISOR")));
            if (cartao) {
                q.set(param("COD_BANDEIRA_TEF"), l.asInteger(QStringLiteral("COD_BANDEIRA_TEF")));
                // This column, COD_TRANSACAO_TEF and COD_ADMINISTRADORA_TEF get fixed values; the
                // other card columns come from the line.
                q.set(param("COD_AUTORIZACAO_TEF"), 0);
                q.set(param("NUM_BIN_TEF"), l.asInteger(QStringLiteral("NUM_BIN_TEF")));
                q.set(param("NUM_NSU_HOST_TEF"), texto(l.asString(QStringLiteral("NUM_NSU_HOST_TEF"))));
                q.set(param("NUM_NSU_SITEF"), texto(l.asString(QStringLiteral("NUM_NSU_SITEF"))));
                q.set(param("COD_INSTITUICAO_TEF"), texto(l.asString(QStringLiteral("COD_INSTITUICAO_TEF"))));
                q.set(param("COD_ESTABELECIMENTO_TEF"), texto(l.asString(QStringLiteral("COD_ESTABELECIMENTO_TEF"))));
                q.set(param("COD_TRANSACAO_TEF"), 0);
                q.set(param("COD_ADMINISTRADORA_TEF"), QStringLiteral(""));
            }
            trace.ModoDepuracao(QStringLiteral("33"));
            q.set(param("HRA_MOV"), horaDaLinha(l));
            q.set(param("COD_OPERADOR"), l.value(QStringLiteral("COD_OPERADOR")));
            trace.ModoDepuracao(QStringLiteral("34"));
            // The total comes from the amounts of the whole line and not from this instalment, so
            // every instalment of the line carries the same figure.
            q.set(param("VAL_TOTAL_NF"), decimal(ReceivableRules::valorTotalNf(tipo, liquido, recebido)));
            q.set(param("VAL_TAXA_ADM"), 0);

            trace.ModoDepuracao(QStringLiteral("35"));
            q.set(param("COD_TIPO"), tipoMovimento());

            // Gives the instalment its number from the line's number and k.
            // verificaExistenciaFinanceiro later searches by this same value, taken back out of q,
            // so the two cannot drift apart.
            q.set(param("NUM_SEQ_FIN"), ReceivableRules::numSeqFinDaParcela(seqFin, k));
            trace.ModoDepuracao(QStringLiteral("36"));
            q.set(param("FLG_IMPORT"), QStringLiteral("N"));
            // Fills the date for the last resort rule and for a cheque that is not filled in.
            // After this the date is present for every kind, which the dereference below relies
            // on.
            if (!vDataVencimento) {
                trace.ModoDepuracao(QStringLiteral("38"));
                vDataVencimento = vencimento();
            }
            trace.ModoDepuracao(QStringLiteral("39"));
            q.set(param("NUM_DOCTO"), numDocto.value_or(QStringLiteral("")));
            trace.ModoDepuracao(QStringLiteral("40"));
            q.set(param("DTA_VENCIMENTO"), *vDataVencimento);
            q.set(param("COD_CHAVE_CTB"), vCodChaveCtb);

            // Execution, with new attempts for a card instalment that met a lock conflict.
            for (;;) {
                // The values are copied (shared, not duplicated) so that the text can still be built once
                // they have changed.
                trace.ModoDepuracao(QStringLiteral("41 - ProcessaFinAnalitico vMSG:"),
                                    [linhas = statement.lines(), q] { return dumpParametros(linhas, q); });
                // Taken anew before each attempt, so that accepting a refusal later covers this
                // attempt alone and not an earlier failure in the coupon.
                const qsizetype marca = erp.unitMark();
                if (executaInsercao(statement, q, &erro)) {
                    trace.ModoDepuracao(QStringLiteral("42"));
                    break;
                }
                const ErpRefusal recusa(erro);
                bool novaTentativa = false;
                // Only cards get new attempts. The words about an existing row are included
                // because they do not settle whether this very instalment is there; the check that
                // follows does.
                if (cartao && recusa.hasAny(ErpRefusal::Existe | ErpRefusal::Existente | ErpRefusal::PkFluxo |
                                            ErpRefusal::Conflito | ErpRefusal::Deadlock)) {
                    trace.ModoDepuracao(QStringLiteral(
                        "ProcessaFinAnalitico - Falha na inserção do financeiro e verificacao de titulo existente 1"));
                    // The key is read back from the bound values, so the search is for exactly
                    // what was refused. Found, or not readable, means no new attempt; only a clear
                    // no leads to one.
                    if (!verificaExistenciaFinanceiro(
                            q.valor(param("DTA_ENTRADA")).toDateTime(), q.valor(param("COD_LOJA")).toInt(),
                            q.valor(param("NUM_PDV")).toInt(), q.valor(param("NUM_CUPOM_FISCAL")).toLongLong(),
                            q.valor(param("NUM_SEQ_FIN")).toInt())) {
                        trace.ModoDepuracao(QStringLiteral("ProcessaFinAnalitico - Falha na inserção do financeiro e "
                                                           "verificacao de titulo existente 2"));
                        novaTentativa = true;
                    }
                }
                trace.ModoDepuracao(QStringLiteral("43 - ProcessaFinAnalitico , ERRO :") + erro);
                // A receivable already there or a conferred treasury day is no error: the instalment is
                // posted, or the ERP's users have closed the day. Anything else is recorded, also a
                // conflict that outlasted its attempts, so that no instalment goes missing unnoticed.
                const bool esgotou = novaTentativa && vQtdTentativaIns + 1 > kMaxNovasTentativas;
                // Inside the coupon's transaction those two are refusals that cost nothing: the rest goes on.
                const bool jaRegistrada = recusa.hasAny(ErpRefusal::kJaRegistrada);
                if (!novaTentativa && jaRegistrada)
                    erp.acceptRefusalsSince(marca);
                // Traced for a conflict that persists: the first failure finds the counter at 0
                // and the second at 1, and both go on without a record. The third finds it at 2,
                // so 2 + 1 exceeds the limit and the failure is recorded. The insert has then run
                // three times.
                if (esgotou || (!novaTentativa && !jaRegistrada))
                    m_ctx->log.record({linha.loja, linha.dia, linha.pdv, linha.cupom}, OccurrenceKind::Erro,
                                      QStringLiteral("Erro na inclusão do financeiro. ") + DbFailure::sqlClass(),
                                      QStringLiteral("6 - ProcessaFinAnalitico : ") + m_ctx->Processo, erro);
                if (!novaTentativa)
                    break;
                ++vQtdTentativaIns;
                if (vQtdTentativaIns > kMaxNovasTentativas) {
                    // Giving up restores the full number of attempts for the next instalment. A
                    // success does not, so the counter then keeps what was used.
                    vQtdTentativaIns = 0;
                    break;
                }
                trace.ModoDepuracao(QStringLiteral("ProcessaFinAnalitico - goto novaTentativaInsercao. Tentativa ") +
                                    QString::number(vQtdTentativaIns) + QStringLiteral(" de 2"));
            }
        }
    } catch (const std::exception& e) {
        // Caught inside the routine so that ProcessaFinanceiro can go on with the treasury step
        // and the next line.
        rollBackAndRecord(*m_ctx, Routine::procedure(QStringLiteral("ProcessaFinAnalitico")), exceptionText(e));
    }
}

// ------------------------------------------------------------------ synthetic

void FinancialPosting::registraFalhaSintetico(const Linha& l, const QString& titulo, const QString& texto,
                                              const QString& erro) {
    m_ctx->log.record({l.loja, l.dia, l.pdv, l.cupom}, OccurrenceKind::Erro, titulo, texto, erro);
}

void FinancialPosting::ProcessaFinSintetico() {
    // Adds the line to the day's receivable of its store, partner and entity, and creates that
    // receivable when there is none. A first line of 40.00 inserts a row with 40.00; a second of
    // 60.00 finds it and brings VAL_PARCELA to 100.00. Everything that can throw is worked out in
    // the try block, before the single write through somaUmaVez.
    const ClientDataset& l = m_ctx->reader.CliSelFinc;
    auto& fin = m_ctx->fin;
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    m_ctx->Processo = QStringLiteral("2 - INCLUINDO FINANCEIRO: ");

    // Declared ahead of the try block because the write after it needs them.
    Linha linha;
    int CodCliCompra = 0;
    int seqFin = 0;
    qint64 liquido = 0;
    QDate DtaMov;
    QDate vencimento;
    bool existe = false;
    try {
        linha.loja = l.asInteger(QStringLiteral("NUMERO_LOJA"));
        linha.pdv = l.asInteger(QStringLiteral("PDV"));
        linha.cupom = l.asLargeInt(QStringLiteral("CUPOM"));
        linha.dia = diaDaLinha(l);
        liquido = centavos(l.value(QStringLiteral("VAL_LIQUIDO")));
        // Asks for the number of the mark and not of the receivable, as it goes to somaUmaVez to
        // tell whether this line was added before.
        seqFin = sequenciaNoErp(true);

        const std::optional<int> parceiro = ReceivableRules::parceiroSintetico(
            CliLojaFinanc.asInteger(QStringLiteral("COD_LOJA")), fin.TipoFinCupom, m_ctx->CliCliAvista.codParceiro);
        // Without a partner the line makes no synthetic receivable, and the routine ends without
        // an occurrence.
        if (!parceiro)
            return;
        CodCliCompra = *parceiro;

        DtaMov = linha.dia.date();
        // The condition is always the payment method's here: the receivable joins many customers,
        // so no customer's own agreement is looked up.
        const int NumCond = CliEntidade.asInteger(QStringLiteral("NUM_CONDICAO"));
        const int CodCond = CliEntidade.asInteger(QStringLiteral("COD_CONDICAO"));
        const int DiaBase = CliEntidade.asInteger(QStringLiteral("NUM_DIA_BASE"));

        QString erro;
        ClientDataset CliExisteLanc;
        if (!m_existeLanc.read(erp,
                               {{QStringLiteral(":CODLOJA"), linha.loja},
                                {QStringLiteral(":CODPARC"), CodCliCompra},
                                {QStringLiteral(":DTAEMISS"), DtaMov},
                                {QStringLiteral(":CodEntidade"), fin.CodEntTavarix}},
                               CliExisteLanc, &erro))
            throw DbFailure(erro);
        // Decides between the update and the insert below. The due date is needed only for the
        // insert, as an update leaves the date of the existing row alone.
        existe = CliExisteLanc.asInteger(QStringLiteral("NUM_REGISTRO")) != 0;
        // Worked out before the write: a condition that cannot give a date is reported, not lost.
        if (!existe)
            vencimento = m_vencimentos.CalcDataCondicao(linha.dia, linha.dia, NumCond, CodCond, DiaBase).date();
    } catch (const std::exception& e) {
        rollBackAndRecord(*m_ctx, Routine::procedure(QStringLiteral("ProcessaFinSintetico")), exceptionText(e));
        // Nothing has been written yet, and the values below would be incomplete, so the line ends
        // here once its failure is recorded.
        return;
    }

    QString erro;
    Parametros q;
    if (existe) {
        // The update has placeholder names of its own, such as :CODLOJA where the insert has
        // :COD_LOJA. The two sets of values therefore cannot be exchanged and must follow the same
        // test as the choice of statement.
        q.set(QStringLiteral(":VALPAR"), decimal(liquido));
        q.set(QStringLiteral(":VALTOTAL"), decimal(liquido));
        q.set(QStringLiteral(":CODLOJA"), linha.loja);
        q.set(QStringLiteral(":CODPARC"), CodCliCompra);
        q.set(QStringLiteral(":DTAEMISS"), DtaMov);
        q.set(QStringLiteral(":CodEntidade"), fin.CodEntTavarix);
    } else {
        const QString desLoja = texto(CliLojaFinanc.asString(QStringLiteral("DES_LOJA")));
        const QString cgcLoja = texto(CliLojaFinanc.asString(QStringLiteral("NUM_CGC")));
        // Partner and holder both carry the store's name and document, whatever the customer of
        // the line.
        q.set(param("COD_LOJA"), linha.loja);
        q.set(param("COD_PARCEIRO"), CodCliCompra);
        q.set(param("DES_PARCEIRO"), desLoja);
        q.set(param("NUM_CGC_CPF"), cgcLoja);
        q.set(param("NUM_CGC_CPF_TITULAR"), cgcLoja);
        q.set(param("DES_TITULAR"), desLoja);
        q.set(param("COD_ENTIDADE"), fin.CodEntTavarix);
        q.set(param("DTA_EMISSAO"), DtaMov);
        q.set(param("DTA_ENTRADA"), DtaMov);
        // The coupon, PDV, barcode and supervisor come from the line that opens the day's
        // receivable; the update does not touch them when later lines are added.
        q.set(param("NUM_PEDIDO"), linha.cupom);
        q.set(param("NUM_DOCTO"), texto(l.asString(QStringLiteral("COD_BARRA"))));
        q.set(param("NUM_PDV"), linha.pdv);
        q.set(param("NUM_CUPOM_FISCAL"), linha.cupom);
        q.set(param("NUM_CONDICAO"), CliEntidade.value(QStringLiteral("NUM_CONDICAO")));
        q.set(param("COD_CONDICAO"), CliEntidade.value(QStringLiteral("COD_CONDICAO")));
        q.set(param("COD_CATEGORIA"), CliEntidade.value(QStringLiteral("COD_CATEGORIA")));
        q.set(param("COD_SUBCATEGORIA"), CliEntidade.value(QStringLiteral("COD_SUBCATEGORIA")));
        q.set(param("COD_BANCO_PGTO"), CliEntidade.value(QStringLiteral("COD_BANCO")));
        q.set(param("DES_CC"), CliEntidade.value(QStringLiteral("DES_CC")));
        q.set(param("DTA_VENCIMENTO"), vencimento);
        q.set(param("VAL_PARCELA"), decimal(liquido));
        // One instalment of one, because the row holds the day's sum and is not split; a line's
        // own instalment count is not used here.
        q.set(param("NUM_PARCELA"), 1);
        q.set(param("QTD_PARCELA"), 1);
        q.set(param("VAL_TESOURARIA"), decimal(liquido));
        q.set(param("COD_SUPERVISOR"), l.value(QStringLiteral("COD_SUPERVISOR")));
    }
    // Must be taken before the write, so that a refusal accepted below is the one from this line.
    const qsizetype marca = erp.unitMark();
    // The choice uses the same flag as the values above. A true answer also covers a line that an
    // earlier run had already added, so both cases end here without a record.
    const bool ok = somaUmaVez(existe ? m_atualizaFluxo : m_insereSintetico, q, linha, DtaMov, seqFin, &erro);
    if (ok)
        return;
    if (ErpRefusal(erro).has(ErpRefusal::Existe)) {
        erp.acceptRefusalsSince(marca);
        return;
    }
    // A refusal is reported whatever its words, conferred day or not: a line that did not reach the
    // day's receivable must not go missing without a trace.
    if (existe)
        registraFalhaSintetico(linha, QStringLiteral("2 - ERRO AO INCLUIR FINANCEIRO ") + DbFailure::sqlClass(),
                               QStringLiteral("4 - ProcessaFinSintetico : ") + m_ctx->Processo, erro);
    else
        registraFalhaSintetico(linha, QStringLiteral("ERRO AO INCLUIR FINANCEIRO ") + DbFailure::sqlClass(),
                               QStringLiteral("2 - ProcessaFinSintetico : ") + m_ctx->Processo, erro);
}
