/*
 * Copies the payment lines of the current coupon, fiscal or non-fiscal, from the reader's datasets
 * into TAB_CUPOM_FINALIZADORA, and holds the payment method lookups that other steps use too. For
 * a line that is to be posted, the movement type is checked first, then insertDaLinha prepares the
 * shared insert in m_insert and binds the common columns, the loop binds the rest, and insere runs
 * and commits it. A line the ERP already holds is passed over, while another failure is logged and
 * ends the loop. The fiscal loop also leaves the method key and payment kind of its latest line in
 * ZFinaliz and TipoFinCupom.
 */
#include "finance/PaymentMethods.h"

#include "context/SyncContext.h"
#include "cycle/CouponReader.h"
#include "cycle/StepOutcome.h"
#include "data/TDMTabGST.h"
#include "db/DbFailure.h"
#include "db/ErpRefusal.h"
#include "rules/ReceivableRules.h"
#include "rules/TreasuryRules.h"
#include "util/DateText.h"
#include "util/xProcs.h"

#include <QSqlError>

#include <cmath>

namespace {

// Gives both the column list and the parameter names of the insert, so the two cannot drift apart.
// The loops bind by these names, so a column added or renamed here needs its bindValue in both of
// them.
const char* const kColunas[] = {
    "COD_LOJA",      "DTA_VENDA",    "NUM_CUPOM_FISCAL",      "NUM_PDV",      "COD_OPERADOR",
    "COD_CLIENTE",   "NUM_CPF_CNPJ", "VAL_RECEBIDO",          "VAL_TROCO",    "COD_TIPO",
    "HORA_MOV",      "NUM_SEQ_FIN",  "COD_FINALIZADORA",      "VAL_LIQUIDO",  "NUM_DOCTO",
    "COD_BANCO",     "COD_BARRA",    "NUM_PARCELA",           "QTD_PARCELA",  "COD_SUPERVISOR",
    "NUM_NSU_SITEF", "NUM_BIN_TEF",  "DTA_VENCIMENTO_CHEQUE", "COD_VENDEDOR", "NUM_CPF_NFX",
    "NUM_TIPO_TROCO"};

// Compared with the ERP movement type that buscaTipoPdv returns, not with the till's own function
// number; lines of these two types get no row.
constexpr int kTipoSangria = 16;
constexpr int kTipoReforco = 21;

QString param(const char* coluna) {
    return QLatin1Char(':') + QLatin1String(coluna);
}

// The point of sale's day and time texts of a line ("dd/mm/yyyy", "hh:mm:ss").
QDate diaDaLinha(const ClientDataset& linha) {
    // A text that does not parse gives an invalid QDate, not the current day; registraFalha, by
    // contrast, falls back to the current time for its log entry.
    bool ok = false;
    const QDateTime d = DateText::StrToDateTime(linha.asString(QStringLiteral("DataProc")), &ok);
    return ok ? d.date() : QDate();
}

// QTime::fromString gives an invalid time, without throwing, when the text does not fit the
// format.
QTime horaDaLinha(const ClientDataset& linha) {
    return QTime::fromString(linha.asString(QStringLiteral("DES_HORA")), QStringLiteral("HH:mm:ss"));
}

// A text column's value: the ERP gets an empty text, not a null, for what the point of sale left empty.
QString texto(const QString& valor) {
    return valor.isNull() ? QStringLiteral("") : valor;
}

// Two places, a tie going to the even cent.
double duasCasasPar(double valor) {
    // std::nearbyint follows the current rounding mode, which by default sends ties to even: 0.125
    // becomes 12.5, then 12, so 0.12, while 0.375 becomes 37.5, then 38, so 0.38. Using std::round
    // here would turn the first into 0.13.
    return std::nearbyint(valor * 100.0) / 100.0;
}

} // namespace

// The two lookups are read as master data (Cadastro), the insert is not. DISTINCT in the kind
// lookup folds methods that share a key, a store and a NUM_TIPO into one row.
PaymentMethods::PaymentMethods(SyncContext* ctx)
    : m_ctx(ctx), m_insereCupomFin(QryInsereCupomFin()),
      m_buscaTipoPdv(QryBuscaTipoPDV(), ReusableQuery::Leitura::Cadastro),
      m_tipoFin(QStringList{QStringLiteral("SELECT DISTINCT"), QStringLiteral(" TAB_ENTIDADE.NUM_TIPO"),
                            QStringLiteral("FROM"), QStringLiteral("TAB_ENTIDADE INNER JOIN TAB_ENTIDADE_LOJA ON"),
                            QStringLiteral("(TAB_ENTIDADE.cod_entidade = TAB_ENTIDADE_LOJA.COD_ENTIDADE)"),
                            QStringLiteral("WHERE"), QStringLiteral(" TAB_ENTIDADE_LOJA.DES_TECLA = :DES_TECLA"),
                            QStringLiteral("AND"), QStringLiteral(" TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA")},
                ReusableQuery::Leitura::Cadastro) {}

// Writes the names and then the parameters from kColunas in the same order, with the comma or
// closing parenthesis chosen by position: the last column gets the parenthesis.
QStringList PaymentMethods::QryInsereCupomFin() {
    QStringList sql{QStringLiteral("INSERT INTO TAB_CUPOM_FINALIZADORA")};
    const int n = int(std::size(kColunas));
    for (int i = 0; i < n; ++i)
        sql << QStringLiteral("  ") + (i == 0 ? QStringLiteral("(") : QString()) + QLatin1String(kColunas[i]) +
                   (i + 1 < n ? QStringLiteral(",") : QStringLiteral(")"));
    sql << QStringLiteral("VALUES");
    for (int i = 0; i < n; ++i)
        sql << QStringLiteral("  ") + (i == 0 ? QStringLiteral("(") : QString()) + param(kColunas[i]) +
                   (i + 1 < n ? QStringLiteral(",") : QStringLiteral(")"));
    return sql;
}

// The inner join demands a store row, so a method not set up for the store is not found. The left
// joins keep the method when its condition, supplier or BIN is missing. A method with several
// TAB_ENTIDADE_BIN rows comes back once per BIN, so a reader must not take the row count as the
// number of methods.
QStringList PaymentMethods::QryEntidade() {
    return {QStringLiteral("SELECT"),
            QStringLiteral("TAB_ENTIDADE.COD_ENTIDADE,"),
            QStringLiteral("TAB_ENTIDADE.DES_ENTIDADE,"),
            QStringLiteral("TAB_ENTIDADE.FLG_PGTO_BCO,"),
            QStringLiteral("TAB_ENTIDADE.FLG_FINANC_LIQ,"),
            QStringLiteral("TAB_ENTIDADE.NUM_TIPO,"),
            QStringLiteral("TAB_ENTIDADE_LOJA.COD_CONDICAO,"),
            QStringLiteral("TAB_ENTIDADE_LOJA.NUM_CONDICAO,"),
            QStringLiteral("TAB_ENTIDADE.COD_CATEGORIA,"),
            QStringLiteral("TAB_ENTIDADE.COD_SUBCATEGORIA,"),
            QStringLiteral("TAB_ENTIDADE.COD_CATEGORIA_RECEB,"),
            QStringLiteral("TAB_ENTIDADE.COD_SUBCATEGORIA_RECEB,"),
            QStringLiteral("TAB_CONDICAO.DES_DEFINICAO,"),
            QStringLiteral("TAB_ENTIDADE_LOJA.FLG_SINTETICO,"),
            QStringLiteral("TAB_ENTIDADE.VAL_DESCONTO,"),
            QStringLiteral("TAB_ENTIDADE_LOJA.COD_BANCO,"),
            QStringLiteral("TAB_ENTIDADE_LOJA.DES_CC,"),
            QStringLiteral("TAB_ENTIDADE.FLG_CALC_VENCTO,"),
            QStringLiteral("TAB_ENTIDADE.FLG_QUIT_AUT,"),
            QStringLiteral("TAB_ENTIDADE_LOJA.DES_TECLA,"),
            QStringLiteral("TAB_ENTIDADE.DES_BANDEIRA,"),
            QStringLiteral("TAB_FORNECEDOR.DES_REDE_TEF,"),
            QStringLiteral("TAB_ENTIDADE_LOJA.COD_LOJA,"),
            QStringLiteral("TAB_ENTIDADE_LOJA.PER_TAXA,"),
            QStringLiteral("TAB_ENTIDADE_BIN.COD_BIN,"),
            QStringLiteral("TAB_ENTIDADE_LOJA.COD_FORNECEDOR,"),
            QStringLiteral("TAB_ENTIDADE_LOJA.NUM_DIA_BASE"),
            QStringLiteral("FROM"),
            QStringLiteral("TAB_ENTIDADE INNER JOIN TAB_ENTIDADE_LOJA ON"),
            QStringLiteral("(TAB_ENTIDADE_LOJA.COD_ENTIDADE = TAB_ENTIDADE.COD_ENTIDADE)"),
            QStringLiteral("LEFT JOIN TAB_CONDICAO ON"),
            QStringLiteral("(TAB_CONDICAO.COD_CONDICAO = TAB_ENTIDADE_LOJA.COD_CONDICAO)"),
            QStringLiteral("LEFT JOIN TAB_FORNECEDOR ON"),
            QStringLiteral(" (TAB_FORNECEDOR.COD_FORNECEDOR = TAB_ENTIDADE_LOJA.COD_FORNECEDOR)"),
            QStringLiteral("LEFT JOIN TAB_ENTIDADE_BIN ON"),
            QStringLiteral("(TAB_ENTIDADE_BIN.COD_ENTIDADE = TAB_ENTIDADE.COD_ENTIDADE)"),
            QStringLiteral("WHERE"),
            QStringLiteral("TAB_ENTIDADE_LOJA.DES_TECLA = :DES_TECLA"),
            QStringLiteral("AND"),
            QStringLiteral("TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA")};
}

// The parameter is called :COD_TIPO but is matched against COD_TIPO_PDV: callers pass the till
// function and get the ERP type back. MovementType runs this same statement, so its parameter name
// is shared.
QStringList PaymentMethods::QryBuscaTipoPDV() {
    return {QStringLiteral("SELECT"),       QStringLiteral("COD_TIPO"), QStringLiteral("FROM"),
            QStringLiteral("TAB_TIPO_MOV"), QStringLiteral("WHERE"),    QStringLiteral("COD_TIPO_PDV = :COD_TIPO")};
}

// A failed read is logged and answered with 0, which is also TipoFin::Dinheiro; the caller's loop
// goes on with the line instead of stopping.
int PaymentMethods::RetornaTipoFin(const QString& ZFinaliz, int ZLoja) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QString erro;
    ClientDataset resultado;
    if (m_tipoFin.read(erp, {{QStringLiteral(":DES_TECLA"), ZFinaliz}, {QStringLiteral(":COD_LOJA"), ZLoja}}, resultado,
                       &erro))
        return resultado.asInteger(QStringLiteral("NUM_TIPO"));
    m_ctx->log.recordRoutineFailure(Routine::function(QStringLiteral("RetornaTipoFin")), erro);
    return 0;
}

// COD_TIPO of the ERP movement type that stands for a till function; 0 when none does.
int PaymentMethods::buscaTipoPdv(int numFuncao) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QString erro;
    ClientDataset resultado;
    // Throws instead of answering 0, because 0 would pass the callers' test for the two skipped
    // types and let a line through whose type was never established.
    if (!m_buscaTipoPdv.read(erp, {{QStringLiteral(":COD_TIPO"), numFuncao}}, resultado, &erro))
        throw DbFailure(erro);
    return resultado.asInteger(QStringLiteral("COD_TIPO"));
}

// Must run before insere, which executes whatever statement m_insert holds. Binds the five columns
// that the fiscal and non-fiscal datasets supply under the same field names; the caller adds the
// others through the returned reference.
QSqlQuery& PaymentMethods::insertDaLinha(const ClientDataset& linha) {
    QString erro;
    m_insert = m_insereCupomFin.get(m_ctx->gst->SQLConnGST, &erro);
    if (!m_insert)
        throw DbFailure(erro);
    QSqlQuery& q = *m_insert;
    q.bindValue(param("COD_LOJA"), linha.asInteger(QStringLiteral("NUMERO_LOJA")));
    q.bindValue(param("DTA_VENDA"), diaDaLinha(linha));
    q.bindValue(param("NUM_CUPOM_FISCAL"), linha.asLargeInt(QStringLiteral("CUPOM")));
    q.bindValue(param("NUM_PDV"), linha.asInteger(QStringLiteral("PDV")));
    q.bindValue(param("COD_OPERADOR"), linha.asInteger(QStringLiteral("COD_OPERADOR")));
    return q;
}

// Commits line by line, so the lines posted before a failure stay in the ERP when the loop stops
// at a later one.
void PaymentMethods::insere() {
    QString erro;
    if (!writeAndCommit(m_ctx->gst->SQLConnGST, *m_insert, &erro))
        throw DbFailure(erro);
}

// Tells a repeat from a real failure: true means the ERP refused the row on its primary key, so
// the line was posted earlier and the loop may go on. This makes running the same coupon again
// harmless to the lines that follow. Any other failure is logged and gives false, on which the
// callers stop.
bool PaymentMethods::jaPostada(const ClientDataset& linha, const DbFailure& falha) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    // The failed transaction is ended first, whichever way the failure is then judged.
    erp.rollbackIfActive();
    if (ErpRefusal(falha.mensagem).has(ErpRefusal::PkCupomFinalizadora)) {
        erp.acceptRefusal();
        return true;
    }
    registraFalha(linha, falha);
    return false;
}

// Files the failure under the line's store, day, till and coupon. The log entry needs a day, so an
// unreadable one is replaced by the current time and the failure is still recorded.
void PaymentMethods::registraFalha(const ClientDataset& linha, const DbFailure& falha) {
    bool ok = false;
    const QDateTime dia = DateText::StrToDateTime(linha.asString(QStringLiteral("DATAPROC")), &ok);
    m_ctx->log.record({linha.asInteger(QStringLiteral("NUMERO_LOJA")), ok ? dia : QDateTime::currentDateTime(),
                       linha.asInteger(QStringLiteral("PDV")), linha.asLargeInt(QStringLiteral("CUPOM"))},
                      OccurrenceKind::Erro, QStringLiteral("ERRO AO INCLUIR TAB_CUPOM_FINALIZADORA ") + falha.classe,
                      m_ctx->Processo, falha.mensagem);
}

// Posts the fiscal lines in dataset order. Leaving a line with continue still moves the dataset
// on, since next() sits in the loop header; return abandons the lines that remain.
void PaymentMethods::ProcessaCupomFinalizadora() {
    ClientDataset& linhas = m_ctx->reader.CliCupomFinalizadoras;
    if (!linhas.isOpen() || linhas.isEmpty())
        return;
    const CouponReader& reader = m_ctx->reader;
    DebugTrace& trace = m_ctx->trace;
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    trace.ModoDepuracao(QStringLiteral("Inicio Cupom Finalizadora"));
    m_ctx->Processo = QStringLiteral("PROCESSANDO CUPOM FINALIZADORA!");
    for (linhas.first(); !linhas.eof(); linhas.next()) {
        trace.ModoDepuracao(QStringLiteral("2 - Cupom Finalizadora"));
        try {
            const double recebido = linhas.asFloat(QStringLiteral("VAL_RECEBIDO"));
            // Only an exact zero is left out; a negative amount goes on to be posted.
            if (recebido == 0.0)
                continue;
            trace.ModoDepuracao(QStringLiteral("4 - Cupom Finalizadora"));
            // The method key DES_TECLA is searched as a text of two digits, so code 5 is looked up
            // as "05".
            ZFinaliz = xProcs::strPadZeroL(QString::number(linhas.asInteger(QStringLiteral("COD_FINALIZADORA"))), 2);
            TipoFinCupom = RetornaTipoFin(ZFinaliz, reader.codLoja());
            trace.ModoDepuracao(QStringLiteral("7 - Cupom Finalizadora"));
            const int tipoMov = buscaTipoPdv(reader.numFuncao());
            if (tipoMov == kTipoSangria || tipoMov == kTipoReforco)
                continue;

            QSqlQuery& q = insertDaLinha(linhas);
            // With a contra-vale the change is not deducted: 50.00 received with 8.00 of change is
            // posted as change 0, net 50.00 and NUM_TIPO_TROCO 0. Otherwise the change goes in as
            // 8.00 with NUM_TIPO_TROCO 2, and the net is the line's own VAL_LIQUIDO rounded to
            // cents.
            const bool contraVale = linhas.asString(QStringLiteral("TIPO_TROCO")) == TreasuryRules::kTrocoContraVale;
            const double troco = linhas.asFloat(QStringLiteral("VAL_TROCO"));
            const QString codCliente = linhas.asString(QStringLiteral("COD_CLIENTE"));
            // Only a code of one to five characters counts as a customer: "12345" is posted as
            // 12345, while an empty or six-character text is posted as 0.
            q.bindValue(param("COD_CLIENTE"),
                        codCliente.size() >= 1 && codCliente.size() <= 5 ? xProcs::StrToInt64(codCliente) : qint64(0));
            q.bindValue(param("NUM_CPF_CNPJ"), texto(linhas.asString(QStringLiteral("NUM_CGC_CNPJ"))));
            q.bindValue(param("VAL_RECEBIDO"), recebido);
            q.bindValue(param("VAL_TROCO"), contraVale ? 0.0 : troco);
            // Stores the till function itself; tipoMov serves just the skip above. The non-fiscal
            // loop stores the translated type in this column.
            q.bindValue(param("COD_TIPO"), reader.numFuncao());
            q.bindValue(param("HORA_MOV"), horaDaLinha(linhas));
            q.bindValue(param("NUM_SEQ_FIN"), linhas.asInteger(QStringLiteral("NUM_SEQ_FIN")));
            q.bindValue(param("COD_FINALIZADORA"), linhas.asInteger(QStringLiteral("COD_FINALIZADORA")));
            q.bindValue(param("VAL_LIQUIDO"),
                        contraVale ? recebido : duasCasasPar(linhas.asFloat(QStringLiteral("VAL_LIQUIDO"))));
            const QString cmc7 = linhas.asString(QStringLiteral("COD_BARRA")).trimmed();
            const QString banco = linhas.asString(QStringLiteral("COD_BANCO"));
            // For a cheque the CMC-7 line takes precedence, giving both bank and cheque number;
            // the separate bank and document fields are used when it is blank.
            if (TipoFinCupom == TipoFin::Cheque) {
                if (!cmc7.isEmpty()) {
                    q.bindValue(param("COD_BANCO"), xProcs::StrToInt64(ReceivableRules::bancoDoCmc7(cmc7)));
                    q.bindValue(param("NUM_DOCTO"), ReceivableRules::chequeDoCmc7(cmc7));
                } else if (!banco.trimmed().isEmpty()) {
                    q.bindValue(param("NUM_DOCTO"), texto(linhas.asString(QStringLiteral("NUM_DOCTO"))));
                    // Keeps the first three digits once other characters are dropped, so "123-4"
                    // gives bank 123.
                    q.bindValue(param("COD_BANCO"), xProcs::StrToInt64(xProcs::SoNumero(banco).left(3)));
                }
            } else {
                // Other payment kinds carry the coupon number as their document.
                q.bindValue(param("NUM_DOCTO"), linhas.asString(QStringLiteral("CUPOM")));
                q.bindValue(param("COD_BANCO"), linhas.asInteger(QStringLiteral("COD_BANCO")));
            }
            q.bindValue(param("COD_BARRA"), texto(linhas.asString(QStringLiteral("COD_BARRA"))));
            // One row stands for the whole payment line, even a sale in instalments; the split
            // into instalments is made in the TAB_FLUXO receivables.
            q.bindValue(param("NUM_PARCELA"), 1);
            q.bindValue(param("QTD_PARCELA"), 1);
            q.bindValue(param("COD_SUPERVISOR"), linhas.asInteger(QStringLiteral("COD_SUPERVISOR")));
            q.bindValue(param("NUM_NSU_SITEF"), texto(linhas.asString(QStringLiteral("NUM_NSU_SITEF"))));
            q.bindValue(param("NUM_BIN_TEF"), linhas.asInteger(QStringLiteral("NUM_BIN_TEF")));
            const QDate vencimento = linhas.asDate(QStringLiteral("DTA_VENCIMENTO_CHEQUE"));
            if (ReceivableRules::vencimentoDoCheque(vencimento))
                q.bindValue(param("DTA_VENCIMENTO_CHEQUE"), vencimento);
            q.bindValue(param("COD_VENDEDOR"), linhas.asInteger(QStringLiteral("COD_VENDEDOR")));
            q.bindValue(param("NUM_CPF_NFX"), texto(reader.numCpfNfx()));
            q.bindValue(param("NUM_TIPO_TROCO"), !contraVale && troco > 0 ? 2 : 0);
            insere();
        } catch (const DbFailure& falha) {
            // The lines after one already in the ERP are not lost.
            if (jaPostada(linhas, falha))
                continue;
            return;
        } catch (const std::exception& e) {
            // This path does not go through jaPostada, so it rolls back itself. The error is
            // wrapped as a DbFailure of class ConversionError so that it is logged in the same
            // form as a database one.
            erp.rollbackIfActive();
            registraFalha(linhas, DbFailure::ofClass(QStringLiteral("ConversionError"), exceptionText(e)));
            return;
        }
    }
}

// Posts the non-fiscal lines with the same skip and the same handling of repeats, but without a
// test for a zero amount. It looks up no payment kind and leaves ZFinaliz and TipoFinCupom as they
// were.
void PaymentMethods::ProcessaCupomFinalizadoraNF() {
    ClientDataset& linhas = m_ctx->reader.CliCupomFinalizadorasNF;
    if (!linhas.isOpen() || linhas.isEmpty())
        return;
    const CouponReader& reader = m_ctx->reader;
    m_ctx->Processo = QStringLiteral("PROCESSANDO CUPOM FINALIZADORA Op. Não Fiscal!");
    for (linhas.first(); !linhas.eof(); linhas.next()) {
        try {
            const int tipoMov = buscaTipoPdv(reader.numFuncao());
            if (tipoMov == kTipoSangria || tipoMov == kTipoReforco)
                continue;
            QSqlQuery& q = insertDaLinha(linhas);
            // One amount fills both VAL_RECEBIDO and VAL_LIQUIDO, as no change is taken into
            // account here.
            const double valor = linhas.asFloat(QStringLiteral("VALOR_MOV"));
            q.bindValue(param("COD_CLIENTE"), 0);
            q.bindValue(param("NUM_CPF_CNPJ"), texto(QString()));
            q.bindValue(param("VAL_RECEBIDO"), valor);
            q.bindValue(param("VAL_TROCO"), 0.0);
            q.bindValue(param("COD_TIPO"), tipoMov);
            q.bindValue(param("HORA_MOV"), horaDaLinha(linhas));
            q.bindValue(param("NUM_SEQ_FIN"), 1);
            // In this dataset the method's code comes from the field ENTIDADE, not
            // COD_FINALIZADORA.
            q.bindValue(param("COD_FINALIZADORA"), linhas.asInteger(QStringLiteral("ENTIDADE")));
            q.bindValue(param("VAL_LIQUIDO"), valor);
            q.bindValue(param("NUM_DOCTO"), linhas.asString(QStringLiteral("CUPOM")));
            q.bindValue(param("COD_BANCO"), 0);
            q.bindValue(param("COD_BARRA"), texto(QString()));
            q.bindValue(param("NUM_PARCELA"), 1);
            q.bindValue(param("QTD_PARCELA"), 1);
            q.bindValue(param("COD_SUPERVISOR"), 0);
            q.bindValue(param("NUM_NSU_SITEF"), texto(QString()));
            q.bindValue(param("NUM_BIN_TEF"), 0);
            q.bindValue(param("COD_VENDEDOR"), 0);
            q.bindValue(param("NUM_CPF_NFX"), QStringLiteral("0"));
            q.bindValue(param("NUM_TIPO_TROCO"), 0);
            insere();
        } catch (const DbFailure& falha) {
            // As in the fiscal loop, a repeat lets the remaining lines through and any other
            // database failure, already logged by jaPostada, ends the run.
            if (jaPostada(linhas, falha))
                continue;
            return;
        }
    }
}
