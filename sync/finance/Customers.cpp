/*
 * Finds the ERP customer behind a sale line's code or document, and registers one automatically
 * for a cheque whose issuer is unknown. The lookup leaves its row in CliCodCliTavarix and gives 0
 * when nothing is found. CadastroAutomatico copies the current row of the reader's CliSelFinc into
 * a Linha, creates the customer, its store link and the next code when StatusCli asks for it, and
 * then writes the receivable through insereFluxo. CliEntidade, the payment method, must be set
 * before that call. Writes go through executaNoCadastro, which joins a transaction already open or
 * starts one.
 */
#include "finance/Customers.h"

#include "context/SyncContext.h"
#include "cycle/CouponReader.h"
#include "cycle/StepOutcome.h"
#include "data/TDMTabGST.h"
#include "db/DbConnection.h"
#include "db/DbFailure.h"
#include "db/ErpRefusal.h"
#include "db/PlainDateTime.h"
#include "finance/FluxoStatements.h"
#include "rules/ReceivableRules.h"
#include "util/DateText.h"
#include "util/xProcs.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <stdexcept>

namespace {

// Marks a customer as registered by a cheque. The lookup compares names with it and
// QryCodCliTavarix repeats it as literal SQL text, so a change must reach both; rows already
// stored under the old text would then count as registered by people.
const QString kCadastroAutomatico = QStringLiteral("CADASTRO AUTOMATICO");

// The point of sale writes the line's day as "dd/mm/yyyy"; a date column is taken as it comes.
QDateTime diaDaLinha(const ClientDataset& linha) {
    const QVariant v = linha.value(QStringLiteral("DATAPROC"));
    // Both branches keep the date alone, so a time of day in DATAPROC never reaches the
    // receivable's dates or the occurrence keys.
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return PlainDateTime::at(linha.asDate(QStringLiteral("DATAPROC")));
    bool ok = false;
    const QDateTime dia = DateText::StrToDateTime(v.toString(), &ok);
    // Thrown before anything is written: CadastroAutomatico reads the day while filling its Linha,
    // ahead of the first insert, and its handler records the text.
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' não é uma data válida").arg(v.toString()).toStdString());
    return PlainDateTime::at(dia.date());
}

// A cheque's own due date counts only when it names a real day: a null, and the zero date some tills
// write for "none", leave the due date to the payment condition.
bool temVencimentoDoCheque(const QVariant& v) {
    // A null variant gives an invalid QDate here, so null and unusable dates are turned down by
    // the same rule.
    return ReceivableRules::vencimentoDoCheque(v.toDate()).has_value();
}

// Serves the debug trace only; the values bound to the insert keep their own types.
QString valorComoTexto(const QVariant& v) {
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return DateText::DateToStr(v.toDate());
    case QMetaType::QDateTime:
        return DateText::DateTimeToStr(v.toDateTime());
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return v.toString();
    }
}

// The receivable's columns in the order the insert names them; an empty value marks a literal column.
const QList<FluxoStatements::Coluna> kColunasFluxo = {
    {"COD_LOJA", nullptr},
    {"TIPO_CONTA", "1"},
    {"TIPO_PARCEIRO", "0"},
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
    {"COD_BANCO", nullptr},
    {"COD_BARRA", nullptr},
    {"FLG_ACEITE", nullptr},
    {"TIPO_ACEITE", nullptr},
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
    {"VAL_TOTAL_NF", nullptr},
    {"NUM_PARCELA", nullptr},
    {"QTD_PARCELA", nullptr},
    {"FLG_LEITURA_VDA", "'S'"},
    {"VAL_TESOURARIA", nullptr},
    {"COD_TIPO", nullptr},
    {"HRA_MOV", nullptr},
    {"COD_SUPERVISOR", nullptr},
    {"NUM_SEQ_FIN", nullptr},
    {"COD_CHAVE_CTB", nullptr},
    {"COD_OPERADOR", nullptr},
};

} // namespace

// The values of the cheque line being registered, read once.
Customers::Customers(SyncContext* ctx) : m_ctx(ctx), m_dueDates(ctx) {}

// ---------------------------------------------------------------------------------- statements

QStringList Customers::QryCodCliTavarix() {
    // One list feeds the outer SELECT and both halves of the union, because a union needs the same
    // columns in the same order on each side. A column added here reaches all three.
    const QStringList colunas{QStringLiteral("  COD_CLIENTE,"),  QStringLiteral("  COD_CONVENIO,"),
                              QStringLiteral("  DES_CLIENTE,"),  QStringLiteral("  NUM_CGC,"),
                              QStringLiteral("  NUM_CONDICAO,"), QStringLiteral("  COD_CONDICAO,"),
                              QStringLiteral("  NUM_DIA_FECHA")};
    QStringList sql{QStringLiteral("SELECT")};
    sql << colunas << QStringLiteral("FROM") << QStringLiteral("(SELECT");
    sql << colunas;
    // A customer registered by people matches both halves, and UNION, unlike UNION ALL, drops the
    // repeated row. The placeholders come out in the order text, code, text, code, which
    // buscaCliente relies on when it binds by position.
    sql << QStringLiteral("FROM") << QStringLiteral("  TAB_CLIENTE") << QStringLiteral("WHERE")
        << QStringLiteral("((NUM_CGC LIKE :STR_CGC_CPF_COD") << QStringLiteral(" OR")
        << QStringLiteral(" COD_CLIENTE =  :INT_CGC_CPF_COD)") << QStringLiteral(" AND")
        << QStringLiteral(" DES_CLIENTE <> 'CADASTRO AUTOMATICO')") << QStringLiteral("UNION")
        << QStringLiteral("SELECT");
    sql << colunas;
    // The last two brackets close the OR group and then the derived table opened by "(SELECT"
    // above.
    sql << QStringLiteral("FROM") << QStringLiteral("  TAB_CLIENTE") << QStringLiteral("WHERE")
        << QStringLiteral("(NUM_CGC LIKE :STR_CGC_CPF_COD") << QStringLiteral(" OR")
        << QStringLiteral(" COD_CLIENTE =  :INT_CGC_CPF_COD))");
    return sql;
}

// May return a row per store for this one counter; proximoCodigo picks among them.
QStringList Customers::QryProxCod() {
    return {QStringLiteral("SELECT"),
            QStringLiteral("COD_LOJA,"),
            QStringLiteral("PROXIMO_VALOR"),
            QStringLiteral("FROM"),
            QStringLiteral("TAB_PROXIMO_CODIGO"),
            QStringLiteral("WHERE"),
            QStringLiteral("CAMPO = 'CLI_CPREF_LNEGRA'")};
}

// The placeholder names are the keys of the map built in CadastroAutomatico and must change
// together with it.
QStringList Customers::SQLIBCadCli() {
    return {QStringLiteral("INSERT INTO TAB_CLIENTE"),
            QStringLiteral("(COD_CLIENTE,"),
            QStringLiteral("DES_CLIENTE,"),
            QStringLiteral("NUM_CGC,"),
            QStringLiteral("FLG_EST_CIVIL,"),
            QStringLiteral("VAL_LIMITE_CREDITO,"),
            QStringLiteral("FLG_PROFISSAO,"),
            QStringLiteral("FLG_RESIDENCIA,"),
            QStringLiteral("FLG_SEXO,"),
            QStringLiteral("FLG_EMPRESA,"),
            QStringLiteral("COD_CIDADE, "),
            QStringLiteral("DES_SIGLA, "),
            QStringLiteral("COD_STATUS_PDV) "),
            QStringLiteral("VALUES("),
            QStringLiteral(":CodCli,"),
            QStringLiteral(":DESCLI,"),
            QStringLiteral(":NUMCPF,"),
            QStringLiteral(":FlgEstC,"),
            QStringLiteral(":LimCRD,"),
            QStringLiteral(":FlgProf,"),
            QStringLiteral(":FlgRes,"),
            QStringLiteral(":FlgSex,"),
            QStringLiteral(":FlgEmpresa,"),
            QStringLiteral(":CodCid,"),
            QStringLiteral(":DES_SIGLA, "),
            QStringLiteral(":CodStPDV)")};
}

// Links the new customer to the coupon's store. A link that exists already is accepted by
// CadastroAutomatico, unlike a customer code that is already taken.
QStringList Customers::SQLINSCLILOJA() {
    return {QStringLiteral("INSERT INTO TAB_LOJA_CLIENTE"),
            QStringLiteral("(COD_CLIENTE, "),
            QStringLiteral(" COD_LOJA) "),
            QStringLiteral("VALUES "),
            QStringLiteral("(:NEdtCod,"),
            QStringLiteral(" :CodLoja) ")};
}

// The database does the addition, so no value read earlier is written back over a newer one. The
// WHERE names the counter but no store, so the rows of all stores move together: 500 and 900
// become 501 and 901.
QStringList Customers::SQLUpdProxCod() {
    return {QStringLiteral("UPDATE TAB_PROXIMO_CODIGO "), QStringLiteral("SET PROXIMO_VALOR = PROXIMO_VALOR+1 "),
            QStringLiteral("WHERE "), QStringLiteral("CAMPO = 'CLI_CPREF_LNEGRA' ")};
}

// Built from the same list that insereFluxo walks for its trace, so statement and trace name the
// columns in one order.
QStringList Customers::QryInsereFluxoCadastro() {
    return FluxoStatements::insert(kColunasFluxo);
}

// Selects the coupon's receivables whose cod_parceiro differs from cod_parceiro_online; a row
// without the second value does not count. The date is compared for equality, which fits
// insereFluxo writing DTA_ENTRADA without a time.
QStringList Customers::qrValidaTransTit() {
    return {QStringLiteral("select tab_fluxo.cod_chave"),
            QStringLiteral("from   tab_fluxo "),
            QStringLiteral("where  tab_fluxo.dta_entrada  =:pData"),
            QStringLiteral("and    tab_fluxo.cod_loja     =:pLoja"),
            QStringLiteral("and    tab_fluxo.num_pdv      =:pPdv"),
            QStringLiteral("and    tab_fluxo.num_cupom_fiscal      =:pCupom"),
            QStringLiteral("and    tab_fluxo.cod_parceiro <> tab_fluxo.cod_parceiro_online"),
            QStringLiteral("and    tab_fluxo.cod_parceiro_online IS NOT NULL")};
}

QStringList Customers::QryRetornaCodConv() {
    return {QStringLiteral("SELECT"),       QStringLiteral(" COD_CONVENIO"), QStringLiteral("FROM"),
            QStringLiteral(" TAB_CLIENTE"), QStringLiteral("WHERE"),         QStringLiteral(" COD_CLIENTE = :CodCli")};
}

// ------------------------------------------------------------------------------------ documents

QString Customers::documento(const QString& id, int largura) {
    // Cuts to the last digits first and then fills with zeros on the left, so the result has the
    // asked width. With width 11, "123" becomes "00000000123"; "00012345678901" becomes
    // "12345678901".
    return xProcs::strRight(xProcs::strPadZeroL(xProcs::strRight(id, largura).trimmed(), largura), largura);
}

// The length of numCgcCnpj chooses between the 11 and 14 digit forms, while the digits themselves
// come from codCliente. The caller therefore passes the document in both places when the line has
// no customer code.
QString Customers::CNPJCPF(const QString& codCliente, const QString& numCgcCnpj) {
    // Going through a number drops leading zeros and the padding puts them back: "1234567890"
    // becomes "01234567890". Text that is no number has no place in this branch, which is for the
    // 11 digit form.
    if (numCgcCnpj.size() <= 11)
        return xProcs::strPadZeroL(QString::number(xProcs::StrToInt64(codCliente)), 11);
    // Written as the lookup compares it, so that the issuer's next cheque finds this registration.
    return xProcs::strPadZeroL(xProcs::cnpjForComparison(codCliente), 14);
}

// -------------------------------------------------------------------------------------- lookup

// The lookup statement names each value twice and both halves of its union get it: the first half finds
// customers registered by people, the second any customer with that document or code, automatic
// registrations included. The row is chosen here, never by the union's order: a customer registered by
// people first, and an automatic one only when asked for.
void Customers::buscaCliente(const QString& strCgcCpfCod, const QVariant& intCgcCpfCod, bool aceitaAutomatico) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    // An empty CliCodCliTavarix is how the callers see "not found", so the row of an earlier
    // search must be gone before this one can fail.
    CliCodCliTavarix.close();
    QSqlQuery q = erp.newQuery();
    if (!erp.prepare(q, QryCodCliTavarix()))
        throw DbFailure(DbConnection::errorText(q.lastError()));
    // Bound by position because each named placeholder occurs twice; the order must follow the
    // statement's text, code, text, code.
    q.bindValue(0, strCgcCpfCod);
    q.bindValue(1, intCgcCpfCod);
    q.bindValue(2, strCgcCpfCod);
    q.bindValue(3, intCgcCpfCod);
    if (!CliCodCliTavarix.open(erp, q)) {
        const QString erro = CliCodCliTavarix.lastError();
        CliCodCliTavarix.close();
        throw DbFailure(erro);
    }
    const QList<QSqlRecord>& linhas = CliCodCliTavarix.rows();
    // An index into the rows, with -1 for none acceptable so far.
    int escolhida = -1;
    for (int i = 0; i < linhas.size(); ++i) {
        const bool automatico =
            linhas[i].value(QStringLiteral("DES_CLIENTE")).toString().trimmed() == kCadastroAutomatico;
        if (automatico && !aceitaAutomatico)
            continue;
        const qint64 codigo = linhas[i].value(QStringLiteral("COD_CLIENTE")).toLongLong();
        // Among the acceptable rows the lowest code wins, which makes the choice the same on each
        // run. With 12 automatic and 31 and 50 registered by people, the result is 31 while
        // automatic rows are refused, and 12 once they are accepted.
        if (escolhida < 0 || codigo < linhas[escolhida].value(QStringLiteral("COD_CLIENTE")).toLongLong())
            escolhida = i;
    }
    // Rows may have come back and all been refused as automatic. Closing the dataset turns that
    // into the same empty state as no rows at all.
    if (escolhida < 0) {
        CliCodCliTavarix.close();
        return;
    }
    // Puts the dataset's cursor on the chosen row, since callers read fields from the current row
    // and not by index.
    CliCodCliTavarix.first();
    for (int i = 0; i < escolhida; ++i)
        CliCodCliTavarix.next();
}

void Customers::procuraCliente(const QString& CodCliente, bool aceitaAutomatico) {
    // An alphanumeric CNPJ is neither a code nor a number: its digits padded or matched at the end would be
    // another customer's document. It is looked up whole, as the ERP keeps it.
    const QString cnpj = xProcs::cnpjForComparison(CodCliente);
    // The code is bound as 0, so the search rests on the document. Returning here keeps this form
    // away from the numeric conversions and the suffix search below.
    if (xProcs::isAlphanumericCnpj(cnpj)) {
        buscaCliente(cnpj, 0, aceitaAutomatico);
        return;
    }

    QString CodInterno = QStringLiteral("0");
    QString id = CodCliente;
    // First try: the reference as a customer code. The longer references are left to the document
    // search, as a code here has ten characters at most.
    if (!id.isEmpty() && id != QLatin1String("0") && id.size() <= 10) {
        // A reference that is no number simply is no customer code.
        try {
            // "-1" takes the document's place so that only the code comparison can match.
            // Otherwise a short code could also be taken for somebody's document.
            buscaCliente(QStringLiteral("-1"), xProcs::StrToInt(id), aceitaAutomatico);
        } catch (const std::exception&) {
            CliCodCliTavarix.close();
        }
    }

    // Second try: the reference as a document. An empty reference becomes the cash customer's code
    // here, so a line without a customer resolves to that customer if it is registered.
    if (CliCodCliTavarix.isEmpty()) {
        if (CodCliente.isEmpty())
            id = QString::number(m_ctx->CliCliAvista.codParceiro);
        // Up to eight characters the reference is still searched as a code beside the document; a
        // longer one leaves CodInterno at "0".
        if (id.size() <= 8)
            CodInterno = id;
        // The width follows the length of the reference: up to 11 characters it is padded as a
        // CPF, above that as a CNPJ.
        QString doc = documento(id, id.size() <= 11 ? 11 : 14);
        if (id != QLatin1String("0")) {
            const int codigo = xProcs::StrToInt(CodInterno);
            buscaCliente(doc, codigo, aceitaAutomatico);
            if (CliCodCliTavarix.isEmpty()) {
                // Tries the other width, because the same number may be stored in the other form.
                // "12345678901" is searched first as it is and then as "00012345678901"; a
                // reference of 14 characters is searched the second time by its last 11.
                doc = documento(id, doc.size() == 11 ? 14 : 11);
                buscaCliente(doc, codigo, aceitaAutomatico);
            }
            if (CliCodCliTavarix.isEmpty()) {
                bool ok = false;
                // Last try: the number without its leading zeros, matched against the end of the
                // stored documents. "00012345678901" gives the pattern "%12345678901", which finds
                // the document however many zeros precede it.
                const qint64 numero = doc.toLongLong(&ok);
                const QString digits = QString::number(ok ? numero : 0);
                // A short number would match the end of many unrelated documents. Below seven
                // digits it must therefore pass the check as a CNPJ or CPF once padded: 123456 has
                // six digits and is tested, 1234567 goes straight on.
                bool segue = digits.size() >= 7;
                if (!segue) {
                    const int n = doc.toInt(&ok);
                    const QString texto = QString::number(ok ? n : 0);
                    segue = xProcs::ValidaCGC(xProcs::strPadZeroL(texto, 14)) ||
                            xProcs::ValidaCPF(xProcs::strPadZeroL(texto, 11));
                }
                if (segue)
                    buscaCliente(QStringLiteral("%") + digits, codigo, aceitaAutomatico);
            }
        }
    }
}

// The whole search is made for customers registered by people first; only when it finds none is it made
// again for an automatic registration, so that an issuer registered by an earlier cheque is found instead
// of being registered once more, and never taken before a real customer of the same document.
int Customers::BuscaCodCliTavarixNOVO(const QString& CodCliente) {
    CliCodCliTavarix.close();
    try {
        // The order of the two passes matters. If a document belongs to automatic customer 95 and
        // to customer 812 registered by people, the first pass skips 95 and returns 812, although
        // 95 is the lower code.
        for (const bool aceitaAutomatico : {false, true}) {
            procuraCliente(CodCliente, aceitaAutomatico);
            if (!CliCodCliTavarix.isEmpty())
                break;
        }
        // The dataset stays open on the row found, so its other columns, such as the payment
        // condition, can be read after the return.
        return CliCodCliTavarix.isEmpty() ? 0 : CliCodCliTavarix.asInteger(QStringLiteral("COD_CLIENTE"));
    } catch (const std::exception& e) {
        // A failed search is recorded and gives 0 like an unknown customer; the log is what tells
        // the two apart.
        m_ctx->log.recordRoutineFailure(Routine::function(QStringLiteral("BuscaCodCliTavarixNOVO")), exceptionText(e));
        return 0;
    }
}

int Customers::RetornaCodConv(int CodCli) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    ClientDataset conv;
    // A customer without a row gives 0 quietly, while a failed query gives 0 and an occurrence.
    if (conv.open(erp, QryRetornaCodConv(), {{QStringLiteral(":CodCli"), CodCli}}))
        return conv.isEmpty() ? 0 : conv.asInteger(QStringLiteral("COD_CONVENIO"));
    m_ctx->log.recordRoutineFailure(Routine::function(QStringLiteral("RetornaCodConv")), conv.lastError());
    return 0;
}

// ------------------------------------------------------------------------- automatic registration

bool Customers::executaNoCadastro(const QStringList& sql, const QVariantMap& valores, QString* erro, bool confirma) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    // Joins a transaction that is already open, which lets several calls form one unit of work.
    erp.startTransactionIfNone();
    QSqlQuery q = erp.newQuery();
    bool ok = erp.prepare(q, sql);
    if (ok) {
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            q.bindValue(it.key(), it.value());
        ok = erp.execWrite(q);
    }
    // The commit is attempted only after a successful statement and only when confirma is set.
    // With confirma false the work stays open for the caller's next statement.
    if (ok && (!confirma || erp.commitIfActive()))
        return true;
    *erro = DbConnection::errorText(q.lastError());
    // When the statement worked but the commit failed, the query carries no error, so the text is
    // taken from the connection instead.
    if (erro->isEmpty())
        *erro = DbConnection::errorText(erp.database().lastError());
    q.finish();
    // Without confirma the transaction is left as it stands. The caller decides from the error
    // text, and may accept the refusal and carry on with the same transaction.
    if (confirma)
        erp.rollbackIfActive();
    return false;
}

// Reads the next code without reserving it; SQLUpdProxCod moves the counter once the customer and
// its store link have been inserted.
int Customers::proximoCodigo(const Linha& linha) {
    ClientDataset CliProxCod;
    if (!CliProxCod.open(m_ctx->gst->SQLConnGST, QryProxCod()))
        throw DbFailure(CliProxCod.lastError());
    if (CliProxCod.isEmpty()) {
        m_ctx->log.record({linha.loja, linha.dia, linha.pdv, linha.cupom}, OccurrenceKind::Aviso,
                          QStringLiteral("Valor Próx.Código não encontrado."), m_ctx->Processo,
                          QStringLiteral("Nr.Cheque ") + linha.codBarra);
        return 0;
    }
    // The store's own row is preferred, and the first row serves a store that has none. With 500
    // for store 1 and 900 for store 2, store 2 gets 900 and store 3 gets 500.
    for (CliProxCod.first(); !CliProxCod.eof(); CliProxCod.next())
        if (CliProxCod.asInteger(QStringLiteral("COD_LOJA")) == linha.loja)
            return CliProxCod.asInteger(QStringLiteral("PROXIMO_VALOR"));
    CliProxCod.first();
    return CliProxCod.asInteger(QStringLiteral("PROXIMO_VALOR"));
}

int Customers::bancoDoErp(int codBanco) {
    ClientDataset banco;
    // The query checks that the bank exists in the ERP. An unknown bank is passed to the rule as
    // nullopt, so the rule chooses the code to write; a failed query is thrown and not mistaken
    // for an unknown bank.
    if (!banco.open(m_ctx->gst->SQLConnGST, FluxoStatements::QryBuscaBanco(),
                    {{QStringLiteral(":Cod_Banco"), codBanco}}))
        throw DbFailure(banco.lastError());
    return ReceivableRules::codigoDoBanco(banco.isEmpty() ? std::nullopt : std::optional(codBanco));
}

// The movement type as the financial posting gives it.
int Customers::codTipoDoCupom() {
    QString erro;
    int tipo = 0;
    // A failure is thrown, so insereFluxo stops before its insert and CadastroAutomatico records
    // it.
    if (!m_tipoMovimento.de(m_ctx->gst->SQLConnGST, m_ctx->reader.numFuncao(), &tipo, &erro))
        throw DbFailure(erro);
    return tipo;
}

void Customers::insereFluxo(const Linha& linha, int CodProxValor, const QString& cnpjCpf) {
    // Dereferenced without a test here; CadastroAutomatico has already checked that the payment
    // method is set.
    const ClientDataset& entidade = *CliEntidade;
    QVariantMap v;
    // Keys get the colon of the placeholders, so the map can be bound by name and looked up again
    // for the trace.
    auto poe = [&v](const char* coluna, const QVariant& valor) {
        v.insert(QStringLiteral(":") + QLatin1String(coluna), valor);
    };
    poe("COD_LOJA", linha.loja);
    poe("COD_PARCEIRO", CodProxValor);
    poe("DES_PARCEIRO", kCadastroAutomatico);
    // The customer just registered is the holder, as a lookup finds it on the next posting of the same
    // line: a coupon posted again must give the same receivable as its first posting.
    const QString documento = ReceivableRules::documentoDoCliente(cnpjCpf);
    poe("NUM_CGC_CPF", documento);
    poe("NUM_CGC_CPF_TITULAR", documento);
    poe("DES_TITULAR", kCadastroAutomatico);
    poe("COD_CHAVE_CTB", codChaveCtb);
    poe("COD_ENTIDADE", entidade.value(QStringLiteral("COD_ENTIDADE")));
    poe("DTA_EMISSAO", linha.dia.date());
    poe("DTA_ENTRADA", linha.dia.date());
    poe("NUM_PEDIDO", linha.cupom);

    // Cheque rules: a CMC-7 line names bank and cheque number; a typed cheque only its bank.
    QString numDocto = QStringLiteral("");
    const bool lido = !linha.codBarra.isEmpty();
    // Without a code line and without a bank the line is treated as no cheque: bank, bar code,
    // acceptance type, instalment value and due date are not put into the map, and NUM_DOCTO stays
    // empty.
    if (lido || linha.codBanco != 0) {
        int banco = linha.codBanco;
        const QString digitos = xProcs::SoNumero(linha.codBarra);
        if (lido) {
            // The code line outranks the bank typed at the till: with a code line present,
            // linha.codBanco is not used.
            banco = xProcs::StrToInt(ReceivableRules::bancoDoCmc7(linha.codBarra));
            numDocto = ReceivableRules::chequeDoCmc7(linha.codBarra);
        } else {
            // A typed cheque keeps the number the till typed, as the financial posting writes it.
            const QString typed = xProcs::SoNumero(linha.numDocto);
            // A lone "0" means that no number was typed and leaves NUM_DOCTO empty. Other
            // characters are dropped, so "A-12" is written as "12".
            if (!linha.numDocto.isEmpty() && typed != QLatin1String("0"))
                numDocto = typed;
        }
        poe("COD_BANCO", bancoDoErp(banco));
        poe("COD_BARRA", digitos);
        poe("TIPO_ACEITE", 4);
        poe("VAL_PARCELA", linha.valRecebido);
        QDateTime vencimento;
        // The cheque's own date comes first. Otherwise the payment method's condition is applied,
        // counting from the day of the sale.
        if (temVencimentoDoCheque(linha.vencimentoCheque))
            vencimento = PlainDateTime::at(linha.vencimentoCheque.toDate());
        else
            vencimento = m_dueDates.CalcDataCondicao(
                linha.dia, linha.dia, entidade.asInteger(QStringLiteral("NUM_CONDICAO")),
                entidade.asInteger(QStringLiteral("COD_CONDICAO")), entidade.asInteger(QStringLiteral("NUM_DIA_BASE")));
        poe("DTA_VENCIMENTO", vencimento.date());
    }
    poe("NUM_DOCTO", numDocto);
    // "S" needs a code line; a typed cheque gets "N" even when its bank and number are known.
    poe("FLG_ACEITE", lido ? QStringLiteral("S") : QStringLiteral("N"));
    poe("NUM_PDV", linha.pdv);
    poe("NUM_CUPOM_FISCAL", linha.cupom);
    poe("NUM_CONDICAO", entidade.value(QStringLiteral("NUM_CONDICAO")));
    poe("COD_CONDICAO", entidade.value(QStringLiteral("COD_CONDICAO")));
    poe("COD_CATEGORIA", entidade.value(QStringLiteral("COD_CATEGORIA")));
    poe("COD_SUBCATEGORIA", entidade.value(QStringLiteral("COD_SUBCATEGORIA")));
    poe("COD_BANCO_PGTO", entidade.value(QStringLiteral("COD_BANCO")));
    poe("DES_CC", entidade.value(QStringLiteral("DES_CC")));
    poe("VAL_TOTAL_NF", linha.valRecebido);
    poe("NUM_PARCELA", 1);
    poe("QTD_PARCELA", 1);
    poe("VAL_TESOURARIA", linha.valRecebido);
    poe("COD_TIPO", codTipoDoCupom());
    // An hour that could not be read is written as a null of type time, not as an invalid time.
    poe("HRA_MOV", linha.hora.isValid() ? QVariant(linha.hora) : QVariant(QMetaType(QMetaType::QTime)));
    poe("COD_SUPERVISOR", linha.codSupervisor);
    poe("NUM_SEQ_FIN", linha.numSeqFin);
    poe("COD_OPERADOR", linha.codOperador);

    QString dump;
    // Columns with a literal in the list have no entry in the map and are skipped; the rest are
    // traced in the order of the insert.
    for (const FluxoStatements::Coluna& c : kColunasFluxo) {
        if (c.literal)
            continue;
        const QString nome = QLatin1String(c.nome);
        dump += QStringLiteral("\r\n Param : ") + nome + QStringLiteral(" - Valor : ") +
                valorComoTexto(v.value(QStringLiteral(":") + nome));
    }
    m_ctx->trace.ModoDepuracao(QStringLiteral("Cadastro Automatico Valores :") + dump);

    QString erro;
    // A refused insert is recorded here and not thrown, so it does not reach the handler of
    // CadastroAutomatico.
    if (!executaNoCadastro(QryInsereFluxoCadastro(), v, &erro)) {
        const QString valor = QLocale().toString(linha.valRecebido.toDouble(), 'f', 2);
        m_ctx->log.record({linha.loja, linha.dia, linha.pdv, linha.cupom}, OccurrenceKind::Erro,
                          QStringLiteral("ERRO AO INCLUIR FINANCEIRO ") + DbFailure::sqlClass(),
                          m_ctx->Processo + QStringLiteral(" CPF/CNPJ: ") + xProcs::FormataCPF(linha.codCliente) +
                              QStringLiteral(" - Nr.Cheque: ") + linha.codBarra + QStringLiteral(" - VALOR: ") + valor,
                          erro);
    }
}

void Customers::CadastroAutomatico() {
    const ClientDataset& sel = m_ctx->reader.CliSelFinc;
    TDMTabGST& gst = *m_ctx->gst;
    try {
        // Thrown inside the try, so a missing payment method ends as a recorded failure before any
        // line is read.
        if (!CliEntidade)
            throw std::logic_error("forma de pagamento do cheque não informada");
        Linha linha;
        linha.loja = sel.asInteger(QStringLiteral("NUMERO_LOJA"));
        linha.pdv = sel.asInteger(QStringLiteral("PDV"));
        linha.cupom = sel.asLargeInt(QStringLiteral("CUPOM"));
        linha.codCliente = sel.asString(QStringLiteral("COD_CLIENTE"));
        linha.numCgcCnpj = sel.asString(QStringLiteral("NUM_CGC_CNPJ"));
        // Trimmed so that a field of blanks does not count as a cheque's code line in insereFluxo.
        linha.codBarra = sel.asString(QStringLiteral("COD_BARRA")).trimmed();
        // Null becomes 0, which insereFluxo reads as no bank typed.
        linha.codBanco = sel.isNull(QStringLiteral("COD_BANCO")) ? 0 : sel.asInteger(QStringLiteral("COD_BANCO"));
        linha.vencimentoCheque = sel.value(QStringLiteral("DTA_VENCIMENTO_CHEQUE"));
        linha.valRecebido = sel.asString(QStringLiteral("VAL_RECEBIDO"));
        // Text in another format gives an invalid QTime, which insereFluxo turns into a null.
        linha.hora = QTime::fromString(sel.asString(QStringLiteral("DES_HORA")), QStringLiteral("HH:mm:ss"));
        linha.codSupervisor = sel.value(QStringLiteral("COD_SUPERVISOR"));
        linha.numSeqFin = sel.value(QStringLiteral("NUM_SEQ_FIN"));
        linha.codOperador = sel.value(QStringLiteral("COD_OPERADOR"));
        linha.numDocto = sel.asString(QStringLiteral("NUM_DOCTO")).trimmed();
        linha.dia = diaDaLinha(sel);

        // The issuer as the lookup searched for it: a line without a customer code names it by its document.
        // Registered under a zero document, it would never be found again and every later cheque of the
        // same issuer would register it once more.
        const QString codigo = linha.codCliente.trimmed();
        // With customer code "0" and document "12345678901" the issuer becomes "12345678901". Any
        // other code is used itself, and the document then decides only the width.
        const QString cnpjCpf =
            CNPJCPF(codigo.isEmpty() || codigo == QLatin1String("0") ? linha.numCgcCnpj : codigo, linha.numCgcCnpj);
        int CodProxValor = 0;
        // With any other status no customer is created, and the receivable below is written with
        // partner code 0.
        if (gst.StatusCli == 1) {
            CodProxValor = proximoCodigo(linha);

            const QString T = m_ctx->Processo + QStringLiteral(" Cliente ") + linha.codCliente +
                              QStringLiteral(" não cadastrado no Conc. ") + QStringLiteral(" Nr.Cheque ") +
                              linha.codBarra + QStringLiteral(" Cod Status PDV: ") + QString::number(gst.CodStPdv) +
                              QStringLiteral(" não incluído.");
            // City and state sign of the new customer come from the first store in the list, or
            // from an empty LojaErp when the list is empty.
            const LojaErp loja = m_ctx->CliLoja.isEmpty() ? LojaErp() : m_ctx->CliLoja.first();
            // Judged by length alone: a document of 14 characters gives "S", one of 11 gives "N".
            const bool empresa = linha.numCgcCnpj.size() > 11;
            QString erro;
            // The customer, its store link and the counter commit together: stopped after the customer alone,
            // the counter would stay behind, and the next registration would take a code already in use.
            m_ctx->gst->SQLConnGST.startTransactionIfNone();
            // A store link already there costs nothing: inside the coupon's transaction that refusal is
            // accepted and the coupon goes on. A customer code already taken is not accepted: another
            // coupon's registration (another store's integrator, say) took it, perhaps for another
            // document, and this coupon's receivable would name that customer. The coupon fails without an
            // occurrence of the step and is posted again on the next run, which finds the customer or takes
            // the next code.
            const auto jaCadastrado = [this](const QString& texto) {
                if (!ErpRefusal(texto).hasAny(ErpRefusal::kJaRegistrada))
                    return false;
                m_ctx->gst->SQLConnGST.acceptRefusal();
                return true;
            };
            // Called with confirma false to keep the transaction open for the next two statements.
            // A code already registered is left without an occurrence here and, unlike the store
            // link below, without acceptRefusal; other errors are recorded.
            if (!executaNoCadastro(
                    SQLIBCadCli(),
                    {{QStringLiteral(":CodCli"), CodProxValor},
                     {QStringLiteral(":DESCLI"), kCadastroAutomatico},
                     {QStringLiteral(":NUMCPF"), cnpjCpf},
                     {QStringLiteral(":FlgEstC"), 4},
                     {QStringLiteral(":LimCRD"), gst.CrPadrao},
                     {QStringLiteral(":FlgProf"), 6},
                     {QStringLiteral(":FlgRes"), 5},
                     {QStringLiteral(":FlgSex"), 0},
                     {QStringLiteral(":FlgEmpresa"), empresa ? QStringLiteral("S") : QStringLiteral("N")},
                     {QStringLiteral(":CodCid"), loja.codCidade},
                     {QStringLiteral(":DES_SIGLA"), loja.desSigla},
                     {QStringLiteral(":CodStPDV"), gst.CodStPdv}},
                    &erro, false) &&
                !ErpRefusal(erro).hasAny(ErpRefusal::kJaRegistrada))
                m_ctx->log.record({linha.loja, linha.dia, linha.pdv, linha.cupom}, OccurrenceKind::Erro,
                                  QStringLiteral("Erro ao incluir CAD.AUTOMATICO. ") + DbFailure::sqlClass(), T, erro);

            // The coupon's store as its items name it; a coupon without items falls back to its header.
            const ClientDataset& itens = m_ctx->reader.CliItens;
            const QVariant lojaDoCupom = itens.isOpen() && !itens.eof() ? itens.value(QStringLiteral("CodLoja"))
                                                                        : QVariant(m_ctx->reader.codLoja());
            // The order of the conditions matters: jaCadastrado runs only after a failure, and it
            // changes the transaction's state by accepting the refusal when the link already
            // exists.
            if (!executaNoCadastro(
                    SQLINSCLILOJA(),
                    {{QStringLiteral(":NEdtCod"), CodProxValor}, {QStringLiteral(":CodLoja"), lojaDoCupom}}, &erro,
                    false) &&
                !jaCadastrado(erro))
                m_ctx->log.record({linha.loja, linha.dia, linha.pdv, linha.cupom}, OccurrenceKind::Erro,
                                  QStringLiteral("Erro ao incluir CAD.CLIENTE-LOJA. ") + DbFailure::sqlClass(), T,
                                  erro);

            // The last of the three statements leaves confirma out, so this call closes the unit
            // of work that the two before it left open. It must stay last.
            if (!executaNoCadastro(SQLUpdProxCod(), {}, &erro))
                m_ctx->log.record({linha.loja, linha.dia, linha.pdv, linha.cupom}, OccurrenceKind::Erro,
                                  QStringLiteral("CadastroAutomatico"),
                                  QStringLiteral("Erro na execução da procedure CadastroAutomatico - SQLUpdProxCod"),
                                  erro);
        }

        // Runs with or without a new customer, and after the registration, because the receivable
        // names the code chosen above.
        insereFluxo(linha, CodProxValor, cnpjCpf);
    } catch (const std::exception& e) {
        // Exceptions end here: the open work is rolled back and the failure is recorded, so the
        // caller sees a normal return.
        rollBackAndRecord(*m_ctx, Routine::procedure(QStringLiteral("cadastroAutomatico")), exceptionText(e));
    }
}

// ------------------------------------------------------------------------------ ownership transfer

void Customers::CriaLogTransfTitularidade(const QDateTime& pData, int pLoja, int pPDV, qint64 pCupom) {
    // Only reads and records; whether the financial part is posted again is decided by the caller.
    // The four values together identify one coupon.
    ClientDataset transferidos;
    if (!transferidos.open(m_ctx->gst->SQLConnGST, qrValidaTransTit(),
                           {{QStringLiteral(":pData"), pData.date()},
                            {QStringLiteral(":pLoja"), pLoja},
                            {QStringLiteral(":pPdv"), pPDV},
                            {QStringLiteral(":pCupom"), pCupom}})) {
        m_ctx->log.record({pLoja, pData, pPDV, pCupom}, OccurrenceKind::Erro,
                          QStringLiteral("Rotina de Log de Transferência de Titularidade"),
                          QStringLiteral("Erro na Rotina de Log de Transferência de Titularidade"),
                          QStringLiteral("Erro: ") + transferidos.lastError());
        // A failed query has its own occurrence, so it is not taken for a coupon without
        // transfers.
        return;
    }
    // Writes one occurrence per transferred receivable, each with its cod_chave; a coupon without
    // transfers leaves no trace in the log.
    for (transferidos.first(); !transferidos.eof(); transferidos.next())
        m_ctx->log.record(
            {pLoja, pData, pPDV, pCupom}, OccurrenceKind::ErroFrente, QStringLiteral("Transferência de Titularidade"),
            QStringLiteral(
                "Existe Transferência de Titularidade nesse cupom. O Financeiro do mesmo não sera reprocessado."),
            QStringLiteral("COD_CHAVE : ") + transferidos.asString(QStringLiteral("cod_chave")));
}
