/*
 * Copies the items of the reader's current coupon into TAB_PRODUTO_PDV, one insert per item, after
 * checking that the item is not already there. ProcessaItens drives the pass: it prepares the
 * insert, checks the terminal's type, then walks CliItens, fills an Item from the row, adds the
 * taxation data and hands it to insereItem. The cursor of CliItens is shared state, since leItem
 * and AtribuiTributacao both read the row it stands on, and SelecionaTributacao leaves its answer
 * in CDSTributacao. The prepared insert is kept from item to item and replaced when its connection
 * or transaction changes. m_outcome tells how the pass ended.
 */
#include "posting/ItemPosting.h"

#include "context/SyncContext.h"
#include "cycle/CouponReader.h"
#include "data/TDMTabGST.h"
#include "db/ErpRefusal.h"
#include "rules/ExactDecimal.h"
#include "rules/ItemRules.h"
#include "util/xProcs.h"
#include "view/SyncView.h"

#include <QLocale>
#include <QScopeGuard>
#include <QSqlError>
#include <QTime>

#include <cmath>

namespace {

using ItemRules::emReais;

// Amounts and quantities are carried in ten-thousandths. A null or empty value reads as zero, as the point
// of sale's empty amounts always have; a text that is not a plain decimal is read as a number.
bool paraDezMilesimos(const QVariant& value, qint64* out) {
    // With ten-thousandths as the unit, a value of 12.34 arrives here as 123400, so sums and
    // comparisons are done on integers.
    const std::optional<qint64> lido =
        ExactDecimal::ler(value, ItemRules::kCasas, ExactDecimal::SeNaoDecimal::LeComoDouble);
    if (lido)
        *out = *lido;
    // On false, *out keeps what it held before, so a caller has to test the result unless the same
    // value has already been read successfully.
    return lido.has_value();
}

// A lock conflict passes once the other transaction ends, so the same item is tried again at once. An
// error that keeps coming back is not a conflict that passes (a trigger's message that merely names one,
// say), and trying it forever would hold the run and flood the occurrence log.
constexpr int kMaxTentativas = 10;

// Taxation codes are bound, never pasted: a text that is not a number cannot name any taxation row.
QVariant codigoTributacao(const QString& codigo) {
    // An empty text fails the conversion too and becomes a null parameter. COD_TRIBUTACAO = NULL
    // is never true in SQL, so the select then succeeds with no rows instead of failing on a bad
    // number.
    bool ok = false;
    codigo.trimmed().toLongLong(&ok);
    // The number serves as a check and the trimmed text itself is bound, so "07" keeps its leading
    // zero.
    return ok ? QVariant(codigo.trimmed()) : QVariant();
}

// Works on the row the cursor stands on. Both leItem and AtribuiTributacao go through here, so the
// amount that is posted and the amount that is taxed come from the same calculation. *liquido is
// written only on success.
bool liquidoDaLinha(const ClientDataset& itens, qint64* liquido, QString* erro) {
    qint64 total = 0, acrescimo = 0, desconto = 0;
    if (!paraDezMilesimos(itens.value(QStringLiteral("VAL_TOTAL_PRODUTO")), &total) ||
        !paraDezMilesimos(itens.value(QStringLiteral("VAL_ACRESCIMO")), &acrescimo) ||
        !paraDezMilesimos(itens.value(QStringLiteral("VAL_DESCONTO")), &desconto)) {
        *erro =
            QStringLiteral("Valor inválido no item %1: total \"%2\", acréscimo \"%3\", desconto \"%4\".")
                .arg(itens.asString(QStringLiteral("NUM_SEQ_ITEM")),
                     itens.asString(QStringLiteral("VAL_TOTAL_PRODUTO")),
                     itens.asString(QStringLiteral("VAL_ACRESCIMO")), itens.asString(QStringLiteral("VAL_DESCONTO")));
        // The message quotes the three raw texts rather than the parsed numbers, because whichever
        // one failed has no number to show.
        return false;
    }
    *liquido = ItemRules::liquido(total, acrescimo, desconto);
    return true;
}

} // namespace

// One item on its way from the coupon's list to the insert. The qint64 members hold
// ten-thousandths and are converted by emReais when they are bound; aliquota and base are plain
// doubles, rounded to two places at the same point.
struct ItemPosting::Item {
    // Together with store, date, terminal and coupon number this identifies the item in the ERP,
    // and it is the key of m_postadosNaPassagem.
    int seq = 0;
    QString codEan; // 13 characters, zero-padded
    QString codTributacao;
    qint64 quantidade = 0;
    qint64 liquido = 0;
    qint64 vendaPdv = 0;
    qint64 acrescimo = 0;
    qint64 desconto = 0;
    QString desHora;
    // Stays invalid when the source text is not a time; the insert then stores null.
    QTime timHora;
    QString situacao;
    double aliquota = 0;
    double base = 0;
    // Stays 0 when SelecionaTributacao finds no row or fails, and the item is posted with that 0.
    int codTributacaoErp = 0;
};

// The three lookups get their text here, while the insert is prepared on first use by comando,
// because it depends on the connection and transaction of that moment. The context is used by
// nearly every method and must outlive this object.
ItemPosting::ItemPosting(SyncContext* ctx)
    : m_ctx(ctx), m_validaPdv(sqlValidaPdv(), ReusableQuery::Leitura::Cadastro),
      m_consTrib(sqlConsTrib(), ReusableQuery::Leitura::Cadastro),
      m_tributacaoBcMr(sqlTributacao(true), ReusableQuery::Leitura::Cadastro),
      m_tributacao(sqlTributacao(false), ReusableQuery::Leitura::Cadastro) {}

ItemPosting::~ItemPosting() = default;

// Built once: the insert is prepared for every pass and its text handed over for every item.
const QStringList& ItemPosting::sqlInsert() {
    static const QStringList linhas = montaInsert();
    return linhas;
}

// Column names and parameter names come from the same list, so the two halves of the statement
// cannot drift apart. A column added here also needs a bind in bindInsert.
QStringList ItemPosting::montaInsert() {
    static const QStringList colunas{
        QStringLiteral("NUM_IDENT"),         QStringLiteral("COD_EAN"),       QStringLiteral("COD_LOJA"),
        QStringLiteral("COD_VENDEDOR"),      QStringLiteral("DES_HORA"),      QStringLiteral("DES_SITUACAO_TRIB"),
        QStringLiteral("DTA_MENSAL"),        QStringLiteral("DTA_SAIDA"),     QStringLiteral("FLG_ONLINE"),
        QStringLiteral("NUM_CUPOM_FISCAL"),  QStringLiteral("NUM_PDV"),       QStringLiteral("QTD_TOTAL_PRODUTO"),
        QStringLiteral("TIPO_IND"),          QStringLiteral("TIPO_IND_3_11"), QStringLiteral("TIPO_SAIDA"),
        QStringLiteral("VAL_BC_ICMS"),       QStringLiteral("VAL_ICMS"),      QStringLiteral("VAL_PRECO_VENDA"),
        QStringLiteral("VAL_TOTAL_PRODUTO"), QStringLiteral("VAL_VENDA_PDV"), QStringLiteral("VAL_DESCONTO"),
        QStringLiteral("TIM_HORA"),          QStringLiteral("VAL_ACRESCIMO"), QStringLiteral("NUM_PEDIDO"),
        QStringLiteral("COD_TRIBUTACAO"),    QStringLiteral("NUM_SEQ_ITEM")};
    QStringList lines{QStringLiteral("INSERT INTO TAB_PRODUTO_PDV")};
    // The first name carries the opening parenthesis and the last one the closing parenthesis in
    // place of a comma: "(NUM_IDENT,", "COD_EAN," and so on to "NUM_SEQ_ITEM)". The second loop
    // does the same with a colon before each name, starting with "(:NUM_IDENT,".
    for (qsizetype i = 0; i < colunas.size(); ++i) {
        const bool ultima = i == colunas.size() - 1;
        lines << (i == 0 ? QStringLiteral("(") : QString()) + colunas.at(i) +
                     (ultima ? QStringLiteral(")") : QStringLiteral(","));
    }
    lines << QStringLiteral("VALUES");
    for (qsizetype i = 0; i < colunas.size(); ++i) {
        const bool ultima = i == colunas.size() - 1;
        lines << (i == 0 ? QStringLiteral("(:") : QStringLiteral(":")) + colunas.at(i) +
                     (ultima ? QStringLiteral(")") : QStringLiteral(","));
    }
    return lines;
}

QStringList ItemPosting::sqlValidaPdv() {
    return {QStringLiteral("SELECT"),
            QStringLiteral("TAB_PDV.COD_LOJA,"),
            QStringLiteral("TAB_PDV.COD_PDVINT,"),
            QStringLiteral("TAB_PDV.FLG_EMUSO,"),
            QStringLiteral("TAB_PDV.FLG_CAIXA_RECEB,"),
            QStringLiteral("TAB_PDV.TIPO_PDV"),
            QStringLiteral("FROM TAB_PDV"),
            QStringLiteral("WHERE"),
            QStringLiteral("TAB_PDV.COD_LOJA   = :COD_LOJA"),
            QStringLiteral("AND"),
            QStringLiteral("TAB_PDV.COD_PDVINT = :NUM_PDV"),
            QStringLiteral("ORDER BY"),
            QStringLiteral("TAB_PDV.COD_PDVINT")};
}

// Counts instead of selecting rows, so a successful read has an answer row even when the item is
// absent. The five conditions must stay in step with the values bindInsert writes to the same
// columns, otherwise a posted item would not be recognised.
QStringList ItemPosting::sqlValidaItemCupom() {
    return {QStringLiteral("SELECT COUNT(NUM_SEQ_ITEM) AS QTD_REG"),
            QStringLiteral("FROM TAB_PRODUTO_PDV"),
            QStringLiteral("WHERE TAB_PRODUTO_PDV.COD_LOJA = :COD_LOJA AND"),
            QStringLiteral("TAB_PRODUTO_PDV.DTA_SAIDA = :DTA_SAIDA AND"),
            QStringLiteral("TAB_PRODUTO_PDV.NUM_PDV = :NUM_PDV AND"),
            QStringLiteral("TAB_PRODUTO_PDV.NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND"),
            QStringLiteral("TAB_PRODUTO_PDV.NUM_SEQ_ITEM = :NUM_SEQ_ITEM")};
}

// Whether the ERP holds any item of the coupon: when it holds none, which is every coupon's first posting,
// the item-by-item check has nothing to find and is skipped.
QStringList ItemPosting::sqlItensDoCupom() {
    return {QStringLiteral("SELECT COUNT(*) AS QTD_REG"),
            QStringLiteral("FROM TAB_PRODUTO_PDV"),
            QStringLiteral("WHERE TAB_PRODUTO_PDV.COD_LOJA = :COD_LOJA AND"),
            QStringLiteral("TAB_PRODUTO_PDV.DTA_SAIDA = :DTA_SAIDA AND"),
            QStringLiteral("TAB_PRODUTO_PDV.NUM_PDV = :NUM_PDV AND"),
            QStringLiteral("TAB_PRODUTO_PDV.NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL")};
}

// VAL_ICMS_CALC is the rate after the base reduction: a rate of 12 with a reduction of 25 gives 12
// - (25/100 * 12) = 9. If either column is null, the result is null as well.
QStringList ItemPosting::sqlConsTrib() {
    return {QStringLiteral("SELECT"),
            QStringLiteral("COD_SIT_TRIBUTARIA,"),
            QStringLiteral("TIPO_TRIBUTACAO,"),
            QStringLiteral("VAL_ICMS,"),
            QStringLiteral("VAL_REDUCAO_BASE_CALCULO,"),
            QStringLiteral("Round((VAL_ICMS - ((VAL_REDUCAO_BASE_CALCULO/100) * VAL_ICMS)),2) as VAL_ICMS_CALC"),
            QStringLiteral("FROM"),
            QStringLiteral("TAB_TRIBUTACAO"),
            QStringLiteral("WHERE "),
            QStringLiteral("COD_TRIBUTACAO =  :COD_TRIBUTACAO")};
}

// With true, rows whose COD_BC_MR is null drop out; with false the code alone decides.
// SelecionaTributacao tries the narrower form first and falls back to the wider one.
QStringList ItemPosting::sqlTributacao(bool comBaseMapaResumo) {
    QStringList lines{QStringLiteral("SELECT"),
                      QStringLiteral("COD_TRIBUTACAO,"),
                      QStringLiteral("VAL_ICMS,"),
                      QStringLiteral("TIPO_TRIBUTACAO,"),
                      QStringLiteral("COD_BC_MR,"),
                      QStringLiteral("COD_TRIBUTACAO_PDV,"),
                      QStringLiteral("VAL_REDUCAO_BASE_CALCULO"),
                      QStringLiteral("FROM"),
                      QStringLiteral("TAB_TRIBUTACAO"),
                      QStringLiteral(" where  COD_TRIBUTACAO = :COD_TRIBUTACAO ")};
    if (comBaseMapaResumo)
        lines << QStringLiteral("and( COD_BC_MR is not null or COD_BC_MR <> '' )");
    return lines;
}

// Returns the statement in the slot if it still belongs to the current connection and transaction,
// and prepares a new one otherwise. The pointer refers into the slot, so it dies with the next
// liberaComandos. Null means the prepare failed, and *erro is then never empty.
QSqlQuery* ItemPosting::comando(std::optional<QSqlQuery>& slot, const QStringList& lines, QString* erro) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    // Inside a coupon's unit of work the statement lives as long as the unit's transaction.
    const quint64 transacao = erp.inTransaction() ? erp.transactionSerial() : 0;
    // Both serials have to match: a reopened connection or another transaction leaves a statement
    // that can no longer be executed. Outside a transaction the second serial is 0, so a statement
    // prepared there is not reused once a transaction has begun.
    if (slot && m_insertSerial == erp.openSerial() && m_insertTransaction == transacao)
        return &*slot;
    // The old statement is released before the serials are overwritten, so they never describe a
    // query other than the one being prepared.
    liberaComandos();
    m_insertSerial = erp.openSerial();
    m_insertTransaction = transacao;
    QSqlQuery query = erp.newQuery();
    if (!erp.prepare(query, lines)) {
        *erro = DbConnection::errorText(query.lastError());
        if (erro->isEmpty())
            *erro = QStringLiteral("Falha ao preparar a instrução SQL.");
        return nullptr;
    }
    slot.emplace(std::move(query));
    return &*slot;
}

// Clearing the flag along with the statement matters: m_insertLivre left true would claim that an
// insert may be carried into the next pass when there is none. The taxation lookups are not
// touched.
void ItemPosting::liberaComandos() {
    m_insert.reset();
    m_insertLivre = false;
}

// Text for the occurrence log, not for SQL: it follows the default locale's decimal sign and
// leaves out thousands separators, so 1234.5 reads "1234,5" under a Brazilian locale.
QString ItemPosting::valorTexto(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', QLocale::FloatingPointShortest);
}

// Records the failure but does not set m_outcome, since callers differ: most stop the pass, while
// an unreadable item is just left out. After it the next insert is prepared again through comando.
void ItemPosting::registraErroDaPassagem(const QString& mensagem) {
    m_ctx->log.recordRoutineFailure(Routine::function(QStringLiteral("ProcessaItens")), mensagem);
    // The check reopened the connection: whatever was prepared on the old one is dead.
    liberaComandos();
}

// Three answers: true for a terminal with TIPO_PDV 0, false for another type, and no value when
// the lookup failed. The caller must keep the last two apart, because false ends the pass as a
// success and a failed read ends it as Stopped.
std::optional<bool> ItemPosting::pdvRecebeItens(QString* erro) {
    ClientDataset QryValidaPdv;
    const QVariantMap params{{QStringLiteral(":COD_LOJA"), m_ctx->reader.codLoja()},
                             {QStringLiteral(":NUM_PDV"), m_ctx->reader.pdv()}};
    if (!m_validaPdv.read(m_ctx->gst->SQLConnGST, params, QryValidaPdv, erro))
        return std::nullopt;
    QryValidaPdv.first();
    return QryValidaPdv.asInteger(QStringLiteral("TIPO_PDV")) == 0;
}

std::optional<bool> ItemPosting::itemJaPostado(const Item& item, QString* erro) {
    // Read through the connection's read path, which sees every row committed before it: a kept QIBASE
    // select would answer from the snapshot of its first run and miss the very rows this check looks for.
    ClientDataset QryValidaItemCupom;
    // The date is bound without its time, just as bindInsert stores DTA_SAIDA; a full timestamp
    // would not be the same key.
    const QVariantMap params{{QStringLiteral(":COD_LOJA"), m_ctx->reader.codLoja()},
                             {QStringLiteral(":DTA_SAIDA"), m_ctx->reader.dataProc().date()},
                             {QStringLiteral(":NUM_PDV"), m_ctx->reader.pdv()},
                             {QStringLiteral(":NUM_CUPOM_FISCAL"), m_ctx->reader.nroCupom()},
                             {QStringLiteral(":NUM_SEQ_ITEM"), item.seq}};
    if (!QryValidaItemCupom.open(m_ctx->gst->SQLConnGST, sqlValidaItemCupom(), params)) {
        *erro = QryValidaItemCupom.lastError();
        return std::nullopt;
    }
    QryValidaItemCupom.first();
    return QryValidaItemCupom.asInteger(QStringLiteral("QTD_REG")) >= 1;
}

// Asked once per pass, before the first insert. The answer decides whether duplicates are looked
// up in the ERP item by item or merely in the set of sequence numbers posted during this pass.
std::optional<bool> ItemPosting::cupomTemItens(QString* erro) {
    ClientDataset itens;
    const QVariantMap params{{QStringLiteral(":COD_LOJA"), m_ctx->reader.codLoja()},
                             {QStringLiteral(":DTA_SAIDA"), m_ctx->reader.dataProc().date()},
                             {QStringLiteral(":NUM_PDV"), m_ctx->reader.pdv()},
                             {QStringLiteral(":NUM_CUPOM_FISCAL"), m_ctx->reader.nroCupom()}};
    if (!itens.open(m_ctx->gst->SQLConnGST, sqlItensDoCupom(), params)) {
        *erro = itens.lastError();
        return std::nullopt;
    }
    itens.first();
    return itens.asInteger(QStringLiteral("QTD_REG")) > 0;
}

// Pads both numbers to three digits, so item 7 of 12 shows as "007/012". Handling events here lets
// the view repaint while the loop is busy.
void ItemPosting::mostraStatus(int contador, int total) {
    m_ctx->view->setInformacoes(QStringLiteral("%1/%2. Incluindo itens. Cupom: (%3)")
                                    .arg(contador, 3, 10, QLatin1Char('0'))
                                    .arg(total, 3, 10, QLatin1Char('0'))
                                    .arg(m_ctx->reader.nroCupom()));
    m_ctx->view->processEvents();
}

// Fills everything except the sequence number and the taxation results. item->seq has to be set
// beforehand, because the error messages name it. On false the item may be partly filled and must
// not be posted.
bool ItemPosting::leItem(Item* item, QString* erro) const {
    const ClientDataset& itens = m_ctx->reader.CliItens;
    // A code of 12345 becomes 0000000012345, the 13-character form that is both stored and shown
    // in the log entries.
    item->codEan = xProcs::strPadZeroL(itens.asString(QStringLiteral("COD_EAN")), 13);
    // Going through an integer normalises the text; AtribuiTributacao pads it again to two digits
    // for its own lookup.
    item->codTributacao = QString::number(itens.asLargeInt(QStringLiteral("COD_TRIBUTACAO")));
    if (!liquidoDaLinha(itens, &item->liquido, erro))
        return false;
    // The results can be ignored here: liquidoDaLinha has just read these same two fields and
    // would have returned false had either been unreadable.
    paraDezMilesimos(itens.value(QStringLiteral("VAL_ACRESCIMO")), &item->acrescimo);
    paraDezMilesimos(itens.value(QStringLiteral("VAL_DESCONTO")), &item->desconto);
    if (!paraDezMilesimos(itens.value(QStringLiteral("QTD_TOTAL_PRODUTO")), &item->quantidade) ||
        !paraDezMilesimos(itens.value(QStringLiteral("VAL_VENDA_PDV")), &item->vendaPdv)) {
        *erro = QStringLiteral("Valor inválido no item %1: quantidade \"%2\", valor de venda \"%3\".")
                    .arg(item->seq)
                    .arg(itens.asString(QStringLiteral("QTD_TOTAL_PRODUTO")),
                         itens.asString(QStringLiteral("VAL_VENDA_PDV")));
        return false;
    }
    // The quantity is the divisor of the unit price in bindInsert. An empty quantity reads as zero
    // and is therefore turned away here too.
    if (item->quantidade == 0) {
        *erro = QStringLiteral("Quantidade zero no item %1 do cupom %2: o preço unitário não pode ser calculado.")
                    .arg(item->seq)
                    .arg(m_ctx->reader.nroCupom());
        return false;
    }
    item->desHora = itens.asString(QStringLiteral("DES_HORA"));
    const QVariant hora = itens.value(QStringLiteral("TIM_HORA"));
    // The field may arrive as a time or as text. Text that does not match hours, minutes and
    // seconds gives an invalid QTime, which does not reject the item.
    item->timHora = hora.typeId() == QMetaType::QTime ? hora.toTime()
                                                      : QTime::fromString(hora.toString(), QStringLiteral("HH:mm:ss"));
    return true;
}

// Gives every parameter of montaInsert a value. The statement is reused from item to item and
// keeps its bindings, so a parameter skipped here would silently carry the previous item's value.
void ItemPosting::bindInsert(QSqlQuery& insert, const Item& item) {
    const CouponReader& cupom = m_ctx->reader;
    const QDateTime dataProc = cupom.dataProc();
    const auto bind = [&insert](const char* name, const QVariant& value) {
        insert.bindValue(QLatin1Char(':') + QLatin1String(name), value);
    };
    bind("NUM_IDENT", cupom.nroCupom());
    bind("COD_EAN", item.codEan);
    bind("COD_LOJA", cupom.codLoja());
    bind("COD_VENDEDOR", 0);
    bind("DES_HORA", item.desHora);
    bind("DES_SITUACAO_TRIB", item.situacao);
    bind("VAL_ICMS", xProcs::fltRound(item.aliquota, 2));
    bind("COD_TRIBUTACAO", item.codTributacaoErp);
    bind("VAL_BC_ICMS", xProcs::fltRound(item.base, 2));
    // The month comes before the four-digit year, so this text groups rows by month but does not
    // sort them in time order.
    bind("DTA_MENSAL", dataProc.toString(QStringLiteral("MMyyyy")));
    bind("DTA_SAIDA", dataProc.date());
    bind("FLG_ONLINE", QStringLiteral("S"));
    bind("NUM_CUPOM_FISCAL", cupom.nroCupom());
    bind("NUM_PDV", cupom.pdv());
    bind("QTD_TOTAL_PRODUTO", emReais(item.quantidade));
    bind("TIPO_IND", 0);
    bind("TIPO_IND_3_11", 0);
    bind("TIPO_SAIDA", 0);
    // One division of the two exact decimals: the unit price keeps every place the column takes.
    bind("VAL_PRECO_VENDA", ItemRules::precoDeVenda(item.liquido, item.quantidade));
    bind("VAL_TOTAL_PRODUTO", emReais(item.liquido));
    bind("VAL_VENDA_PDV", emReais(item.vendaPdv));
    bind("VAL_DESCONTO", emReais(item.desconto));
    bind("VAL_ACRESCIMO", emReais(item.acrescimo));
    bind("NUM_PEDIDO", 0);
    // The null is typed as a time, so the driver still learns the parameter's type when there is
    // no value.
    bind("TIM_HORA", item.timHora.isValid() ? QVariant(item.timHora) : QVariant(QMetaType::fromType<QTime>()));
    bind("NUM_SEQ_ITEM", item.seq);
}

// Makes one attempt and sorts its outcome: Posted, Refused by the company's rule, Retry for a lock
// conflict that may be tried again, or Failed. Everything but Posted is logged here, so the caller
// has nothing to record. A failed prepare takes the same path as a failed insert, with its text
// already in mensagem.
ItemPosting::InsertResult ItemPosting::insereItem(const Item& item, int contador, bool podeRepetir) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    const CouponReader& cupom = m_ctx->reader;
    m_ctx->trace.ModoDepuracao(QStringLiteral(" 12 - ProcessaItens"));

    QString mensagem;
    bool ok = false;
    if (QSqlQuery* insert = comando(m_insert, sqlInsert(), &mensagem)) {
        bindInsert(*insert, item);
        // A transaction of the cycle, when there is one, takes the insert and is committed with it; the
        // coupon's unit of work commits it at the coupon's end.
        const bool transacaoDoCiclo = erp.inTransaction() && !erp.inUnit();
        ok = erp.execWrite(*insert);
        if (ok) {
            m_ctx->trace.ModoDepuracao(QStringLiteral(" 13 - ProcessaItens"));
            if (transacaoDoCiclo) {
                // The item counts as posted only if this commit succeeds too; otherwise ok turns
                // false and the failure path below handles the commit's error text.
                ok = erp.commitIfActive();
                if (!ok)
                    mensagem = DbConnection::errorText(erp.database().lastError());
                // Statements prepared inside that transaction died with its commit.
                liberaComandos();
            } else {
                // Reached with true only when the write ran outside both a transaction and a unit.
                // Such a statement may outlive the pass; one prepared inside a unit is tied to it
                // and is released at the end of the pass.
                m_insertLivre = !erp.inUnit();
            }
        } else {
            // The text has to be copied before liberaComandos, which destroys the query that
            // insert points to.
            mensagem = DbConnection::errorText(insert->lastError());
            // A failed write keeps its own transaction, and with it the snapshot it conflicted in: the
            // next attempt needs a statement prepared afresh.
            liberaComandos();
        }
    }
    if (ok)
        return InsertResult::Posted;

    erp.rollbackIfActive();
    m_ctx->trace.ModoDepuracao(QStringLiteral(" 14 - ProcessaItens ") + mensagem);
    const QString prod = QStringLiteral(" Prod: ") + item.codEan;
    const ErpRefusal recusa(mensagem);
    // The refusal is tested before the lock conflict, so a message that carries it is never
    // retried.
    if (recusa.has(ErpRefusal::ProdDiversos)) {
        m_ctx->log.record({cupom.codLoja(), cupom.dataProc(), cupom.pdv(), cupom.nroCupom()}, OccurrenceKind::Aviso,
                          QStringLiteral("PRODUTO NÃO CADASTRADO."),
                          QStringLiteral("ProcessaItens : ") + m_ctx->Processo + prod,
                          QStringLiteral("Parametro na Regra da Empresa Marcado Para Não Inserir Produtos como "
                                         "Diversos"),
                          QStringLiteral("PRODUTO NÃO INSERIDO COMO DIVERSOS"));
        // The company's rule refuses the item for good, and the pass stops at it: the items after it are not
        // posted. The refusal is final, so the coupon itself goes on and is committed with what it holds.
        erp.acceptRefusal();
        return InsertResult::Refused;
    }
    // A conflict that may not be retried, because the attempts are used up or a unit is open,
    // falls through to the ordinary error record and ends as Failed.
    const bool conflito = recusa.isLockConflict();
    // Inside the coupon's transaction a conflict would repeat on its snapshot: the coupon fails and is
    // posted again on the next run.
    if (conflito && podeRepetir && !erp.inUnit()) {
        m_ctx->log.record({cupom.codLoja(), cupom.dataProc(), cupom.pdv(), cupom.nroCupom()},
                          OccurrenceKind::ErroSemVerificacao, QStringLiteral("Conflito na inclusão de itens."),
                          QStringLiteral("20 - REG ") + QString::number(contador) + QLatin1Char(' ') + m_ctx->Processo +
                              prod + QStringLiteral(", Valor Total: ") + valorTexto(emReais(item.liquido)),
                          mensagem, QStringLiteral("O item será processado novamente."));
        return InsertResult::Retry;
    }
    m_ctx->log.record({cupom.codLoja(), cupom.dataProc(), cupom.pdv(), cupom.nroCupom()}, OccurrenceKind::Erro,
                      QStringLiteral("Erro inclusão TAB_PRODUTO_PDV."),
                      QStringLiteral("2 - ProcessaItens : ") + m_ctx->Processo + prod, mensagem, QStringLiteral("BUG"));
    liberaComandos();
    return InsertResult::Failed;
}

// Returns true when nothing was left out: all items posted, already present, or none to post. On
// false, m_outcome separates ItemsRefused, where the coupon can go on with what it holds, from
// Stopped, where the pass broke off.
bool ItemPosting::ProcessaItens() {
    m_outcome = Outcome::AllPosted;
    // While this is set, AtribuiTributacao and SelecionaTributacao leave the prepared insert
    // alone. Without it each would release the statement on returning, and every item would need a
    // new prepare.
    m_inPass = true;
    if (!m_insertLivre)
        liberaComandos();
    // Runs on every return below, so no exit can leave m_inPass set or the taxation datasets open.
    const auto fimDaPassagem = qScopeGuard([this] {
        if (!m_insertLivre)
            liberaComandos();
        CliConsTrib.close();
        CDSTributacao.close();
        m_inPass = false;
    });
    CouponReader& cupom = m_ctx->reader;
    ClientDataset& itens = cupom.CliItens;

    m_ctx->trace.ModoDepuracao(QStringLiteral(" 1 - ProcessaItens"));
    QString erro;
    // Preparing before anything is read makes an insert that cannot be prepared stop the pass
    // before the first item.
    if (!comando(m_insert, sqlInsert(), &erro)) {
        registraErroDaPassagem(erro);
        m_outcome = Outcome::Stopped;
        return false;
    }
    const std::optional<bool> recebeItens = pdvRecebeItens(&erro);
    if (!recebeItens) {
        registraErroDaPassagem(erro);
        m_outcome = Outcome::Stopped;
        return false;
    }
    // A terminal of another type has nothing to post, so the outcome stays AllPosted.
    if (!*recebeItens)
        return true;

    m_ctx->trace.ModoDepuracao(QStringLiteral(" 2 - ProcessaItens"));
    // The reader records why it could not read the items; an unread list must not pass for an empty one.
    if (!itens.isOpen()) {
        m_outcome = Outcome::Stopped;
        return false;
    }
    itens.first();
    const int total = itens.recordCount();
    // The set belongs to one coupon. Sequence numbers left from the previous coupon would make
    // this one's items look like duplicates.
    m_postadosNaPassagem.clear();
    // An empty list needs no query: the loop does not run and the pass ends as a success.
    const std::optional<bool> temItens = total > 0 ? cupomTemItens(&erro) : std::optional<bool>(false);
    if (!temItens) {
        registraErroDaPassagem(erro);
        m_outcome = Outcome::Stopped;
        return false;
    }
    int contador = 1;
    bool novaTentativa = false;
    int tentativas = 0;
    // Declared outside the loop because the retry notice at the top of the next round still shows
    // the code and amount of the attempt that failed.
    Item item;
    m_ctx->trace.ModoDepuracao(QStringLiteral(" 3 - ProcessaItens"));
    // Contador and the dataset's cursor move together. Each branch that finishes with an item
    // advances both and resets tentativas; the retry branch advances neither, so the same row is
    // read and checked again.
    while (contador <= total) {
        if (novaTentativa) {
            novaTentativa = false;
            const QString aviso = QStringLiteral("O item será processado novamente agora.");
            m_ctx->log.record({cupom.codLoja(), cupom.dataProc(), cupom.pdv(), cupom.nroCupom()}, OccurrenceKind::Aviso,
                              QStringLiteral("Nova Tentativa de inserção."),
                              QStringLiteral("REG ") + QString::number(contador) + QLatin1Char(' ') + m_ctx->Processo +
                                  QStringLiteral(" Prod: ") + item.codEan + QStringLiteral(", Valor Total: ") +
                                  valorTexto(emReais(item.liquido)),
                              aviso, aviso);
        }
        // Starts from a blank item, so that a taxation code found for the previous one cannot stay
        // on when this one's lookup finds nothing.
        item = Item();
        item.seq = itens.asInteger(QStringLiteral("NUM_SEQ_ITEM"));

        // A coupon with nothing in the ERP can only repeat an item within its own list.
        const std::optional<bool> duplicado =
            *temItens ? itemJaPostado(item, &erro) : std::optional<bool>(m_postadosNaPassagem.contains(item.seq));
        if (!duplicado) {
            registraErroDaPassagem(erro);
            m_outcome = Outcome::Stopped;
            return false;
        }
        // A duplicate is noted and passed over without changing m_outcome, so a coupon that is
        // read a second time can still end as AllPosted.
        if (*duplicado) {
            m_ctx->log.record(
                {cupom.codLoja(), cupom.dataProc(), cupom.pdv(), cupom.nroCupom()}, OccurrenceKind::Aviso,
                QStringLiteral("Validação de itens do cupom"), QStringLiteral("Leitura duplicada desconsiderada."),
                QStringLiteral("Item duplicado na leitura do cupom. Sequencial: ") + QString::number(item.seq));
            tentativas = 0;
            ++contador;
            itens.next();
            continue;
        }

        mostraStatus(contador, total);
        // An item whose values cannot be posted is recorded and left out; the cycle marks the coupon read
        // whatever happens here, so stopping would lose every item after it as well.
        if (!leItem(&item, &erro)) {
            registraErroDaPassagem(erro);
            m_outcome = Outcome::ItemsRefused;
            tentativas = 0;
            ++contador;
            itens.next();
            continue;
        }

        // The cursor must still be on this item, since the rates and amounts are read from the
        // current row. A failure has already been recorded inside, so here the pass just stops.
        if (!AtribuiTributacao(item.codTributacao, item.aliquota, item.base, item.situacao)) {
            m_outcome = Outcome::Stopped;
            return false;
        }
        m_ctx->Processo = QStringLiteral("Incluindo item TAB_PRODUTO_PDV. EAN: ") + item.codEan;

        m_ctx->trace.ModoDepuracao(QStringLiteral(" 7 - ProcessaItens"));
        if (SelecionaTributacao(ItemRules::codigoDoPdv(item.codTributacao)) >= 1)
            item.codTributacaoErp = CDSTributacao.asInteger(QStringLiteral("COD_TRIBUTACAO"));

        // The counter is raised before the comparison: attempts 1 to 9 may ask for a retry, and
        // the tenth passes false, so a conflict that persists ends as Failed after ten inserts.
        switch (insereItem(item, contador, ++tentativas < kMaxTentativas)) {
        case InsertResult::Posted:
            m_postadosNaPassagem.insert(item.seq);
            tentativas = 0;
            ++contador;
            itens.next();
            break;
        case InsertResult::Refused:
            m_outcome = Outcome::ItemsRefused;
            return false;
        case InsertResult::Retry:
            novaTentativa = true;
            break;
        case InsertResult::Failed:
            m_outcome = Outcome::Stopped;
            return false;
        }
    }
    // The loop can run to its end with items left out by leItem, and that still counts as false.
    return m_outcome == Outcome::AllPosted;
}

// Finds the rate, base and situation code for the current row of CliItens. The outputs are cleared
// first, so after a failure they hold zeros and an empty text rather than the previous item's
// values. It may also be called outside a pass, in which case the guard releases the insert on
// return.
bool ItemPosting::AtribuiTributacao(const QString& Tribut, double& ValICMS, double& ValBCICMS, QString& DesSitTrib) {
    ValICMS = 0;
    ValBCICMS = 0;
    DesSitTrib.clear();
    const auto fim = qScopeGuard([this] {
        if (!m_inPass)
            liberaComandos();
    });

    DbConnection& erp = m_ctx->gst->SQLConnGST;
    const ClientDataset& itens = m_ctx->reader.CliItens;
    QString erro;
    qint64 liquido = 0;
    // The code is padded to two digits for this lookup, so "7" is searched as "07".
    bool ok =
        m_consTrib.read(erp, {{QStringLiteral(":COD_TRIBUTACAO"), codigoTributacao(xProcs::strPadZeroL(Tribut, 2))}},
                        CliConsTrib, &erro);
    if (ok)
        ok = liquidoDaLinha(itens, &liquido, &erro);
    if (!ok) {
        m_ctx->log.recordRoutineFailure(Routine::procedure(QStringLiteral("AtribuiTributacao")), erro);
        liberaComandos();
        return false;
    }

    CliConsTrib.first();
    // The choice between the rates is left to ItemRules: it receives the taxation type, the net
    // amount, the row's two rates and the reduced rate calculated by sqlConsTrib.
    const ItemRules::Tributacao t = ItemRules::tributacao(
        CliConsTrib.asInteger(QStringLiteral("TIPO_TRIBUTACAO")), liquido, itens.asFloat(QStringLiteral("VAL_ICMS")),
        itens.asFloat(QStringLiteral("VAL_ICMS_VENDA")), CliConsTrib.asFloat(QStringLiteral("VAL_ICMS_CALC")));
    DesSitTrib = t.situacao;
    ValICMS = t.aliquota;
    ValBCICMS = t.base;
    return true;
}

// Returns the number of rows found and leaves CDSTributacao on the first of them, where the caller
// reads the code. A failed read is logged and also returns 0, so the result alone does not tell it
// from a code that was not found. The argument is compared with COD_TRIBUTACAO.
int ItemPosting::SelecionaTributacao(const QString& pCOD_TRIBUTACAO_PDV) {
    const auto fim = qScopeGuard([this] {
        if (!m_inPass)
            liberaComandos();
    });
    // Closed first, so that rows from the previous item cannot be taken for this one's answer.
    CDSTributacao.close();
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    const QVariant codigo = codigoTributacao(pCOD_TRIBUTACAO_PDV);
    QString erro;

    const auto abre = [&](ReusableQuery& consulta) {
        return consulta.read(erp, {{QStringLiteral(":COD_TRIBUTACAO"), codigo}}, CDSTributacao, &erro);
    };
    bool ok = abre(m_tributacaoBcMr);
    // The wider select runs only when the first one succeeded without rows. After an error it is
    // skipped, which keeps the first error's text for the log.
    if (ok && CDSTributacao.isEmpty())
        ok = abre(m_tributacao);
    if (!ok) {
        CDSTributacao.close();
        m_ctx->log.recordRoutineFailure(Routine::function(QStringLiteral("SelecionaTributacao")), erro);
        liberaComandos();
        return 0;
    }
    CDSTributacao.first();
    return CDSTributacao.recordCount();
}
