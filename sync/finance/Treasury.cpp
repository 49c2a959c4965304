/*
 * Posts the payment line in hand to the ERP's TAB_CAIXA_MOV_TEMP as treasury movements. The public
 * entry points settle fin.X, which picks the reader's dataset, and hand over to processa. That
 * stops on a conferred day, reads the line and the movement type, lets TreasuryRules decide the
 * rows, then writes them one by one. Each row commits on its own, so a refused row does not undo
 * an earlier one. Refusals are sorted by message text into silent, warning or error. The reader
 * must stand on the line, and the caller must supply its entity, before a call.
 */
#include "finance/Treasury.h"

#include "finance/MovementType.h"
#include "rules/ExactDecimal.h"
#include "rules/TreasuryRules.h"

#include "context/SyncContext.h"
#include "cycle/CouponReader.h"
#include "cycle/StepOutcome.h"
#include "data/TDMTabGST.h"
#include "db/DbFailure.h"
#include "db/ErpRefusal.h"
#include "db/PlainDateTime.h"
#include "util/DateText.h"

#include <QLocale>
#include <QSqlError>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// Ten-thousandths of a real: the ledger's VALOR_MOV has four places.
constexpr int kCasas = 4;
// Has to stay ten to the power of kCasas: amounts are parsed and written with kCasas but displayed
// by dividing by kEscala, so changing one alone would misplace the decimal point in traces and
// logs.
constexpr qint64 kEscala = 10000;

// An amount as the point of sale gives it ("50.00", "-10.00", empty for none) in ten-thousandths; places
// past the fourth are rounded half up. False for a text that is not a plain decimal.
bool paraDezMilesimos(const QVariant& valor, qint64* out) {
    // On a refused text the caller's variable keeps its former value, so the result has to be
    // tested before the amount is used. "50.00" gives 500000.
    const std::optional<qint64> lido = ExactDecimal::ler(valor, kCasas, ExactDecimal::SeNaoDecimal::Recusa);
    if (lido)
        *out = *lido;
    return lido.has_value();
}

// An amount in a trace line, as the user's locale writes a number: "7,5", "50".
QString textoValor(qint64 valor) {
    // Grouping is switched off, so 12345000 shows as "1234,5" in a comma locale. The double serves
    // the trace text only; the amount written to the ledger is formatted from the integer.
    QLocale local;
    local.setNumberOptions(QLocale::OmitGroupSeparator);
    return local.toString(double(valor) / double(kEscala), 'f', QLocale::FloatingPointShortest);
}

// "#,###,##0.00" in the user's locale ("1.234,50"), the cents rounded half away from zero.
QString formataValor(qint64 valor) {
    // Rounding works on the absolute value so that both signs round alike: 12350 becomes (12350 +
    // 50) / 100 = 124 cents, "1,24", and -12350 becomes "-1,24". Rounding the negative number
    // directly would add the 50 in the wrong direction.
    const qint64 absoluto = valor < 0 ? -valor : valor;
    const qint64 centavos = (absoluto + 50) / 100;
    const QLocale local;
    // The whole part goes through the locale for its group separators, while the cents are padded
    // by hand to two digits: 123405 cents give "1.234", the decimal point and "05".
    return (valor < 0 ? QStringLiteral("-") : QString()) + local.toString(centavos / 100) + local.decimalPoint() +
           QStringLiteral("%1").arg(centavos % 100, 2, 10, QLatin1Char('0'));
}

// The day of a line: the reader writes it as "dd/mm/yyyy".
std::optional<QDate> diaDaLinha(const QVariant& valor) {
    // A value that is already typed as a date is taken directly; only other types go through the
    // text parser. A time of day in the value is dropped in either case.
    if (valor.typeId() == QMetaType::QDate)
        return valor.toDate();
    if (valor.typeId() == QMetaType::QDateTime)
        return valor.toDateTime().date();
    bool ok = false;
    const QDateTime dia = DateText::StrToDateTime(valor.toString().trimmed(), &ok);
    // No day is guessed for an unreadable text: the empty result makes leLinha refuse the whole
    // line.
    if (!ok)
        return std::nullopt;
    return dia.date();
}

std::optional<QTime> horaDaLinha(const QString& texto) {
    // Seconds are required, so "10:15" gives no time and leLinha refuses the line, just as it does
    // for an empty text.
    const QTime hora = QTime::fromString(texto.trimmed(), QStringLiteral("H:mm:ss"));
    if (!hora.isValid())
        return std::nullopt;
    return hora;
}

// Placeholder name with its leading colon, as QSqlQuery::bindValue expects for named binding:
// "CODLOJA" becomes ":CODLOJA".
QString p(const char* nome) {
    return QLatin1Char(':') + QLatin1String(nome);
}

} // namespace

// The working values of one call: the payment line (or the movement line) and what the ledger adds to it.
struct Treasury::Linha : LinhaDePagamento {
    QString DesHora;
    int CodOperador = 0;
    // Stays 1 for a non-fiscal line; a fiscal line brings its own number from NUM_SEQ_FIN.
    int Num_SEQ = 1;
    // Empty for a non-fiscal line, which has no such column read.
    QString TipoTroco;
    // What the customer handed over, before change: VAL_RECEBIDO of a fiscal line or VALOR_MOV of
    // a non-fiscal one. "50.00" is held as 500000.
    qint64 ValRecebidoFin = 0; // ten-thousandths
    qint64 Troco = 0;
    qint64 ValLiquido = 0;
    int CodEntidade = 0;
    // Kind of the entity, one of the inputs by which TreasuryRules chooses the rows; CodEntidade
    // is what the row itself stores.
    int TipoEntid = 0;
    // Zero is a valid code here and not a sign of a missing type: leTipoMov reports a missing type
    // through its return value.
    int CodTMov = 0;
    QString STATUS;
};

// A failure of a row, and whether the database refused the row itself (rather than the statement failing
// to be prepared or a value failing to be read).
struct Treasury::Falha : DbFailure {
    explicit Falha(const QString& mensagem = QString(), bool naInsercao = false)
        : DbFailure(mensagem), naInsercao(naInsercao) {}
    // Lets processa choose the handler for the principal and TrocoCV rows: registraFalhaInsert
    // when true, registraFalhaEtapa7 when false.
    bool naInsercao;
};

// The two insert statements share one SQL text. m_tesourariaTemp serves the received, principal
// and card-change rows, while m_tesourariaTempCV is kept for the TrocoCV row.
Treasury::Treasury(SyncContext* ctx)
    : m_ctx(ctx), m_verificaConfTes(QryVerificaConfTes(), ReusableQuery::Leitura::Transacao),
      m_verificaTesConferida(QryVerificaTesConferida()),
      m_tipoMov(MovementType::SQLQryTipoMov(), ReusableQuery::Leitura::Cadastro), m_tesourariaTemp(QryTesourariaTemp()),
      m_tesourariaTempCV(QryTesourariaTemp()) {}

// The count always yields one row, so an unconferred day reads as zero and not as an empty result.
// Only statuses of 1 or more count here, whereas QryVerificaTesConferida counts every status other
// than zero.
QStringList Treasury::QryVerificaConfTes() {
    return {QStringLiteral("select Count(*) as QUANT"), QStringLiteral("from   tab_tesouraria_status"),
            QStringLiteral("where  cod_loja = :PLoja"), QStringLiteral("and    num_pdv  = :PPdv"),
            QStringLiteral("and    dta_mov  =:PData"),  QStringLiteral("and    tipo_status >= 1")};
}

QStringList Treasury::QryVerificaTesConferida() {
    return {QStringLiteral("SELECT COUNT(*) AS REG"),
            QStringLiteral("FROM TAB_TESOURARIA_STATUS"),
            QStringLiteral("WHERE TAB_TESOURARIA_STATUS.COD_LOJA = :COD_LOJA AND"),
            QStringLiteral("      TAB_TESOURARIA_STATUS.DTA_MOV  = :DTA_MOV AND"),
            QStringLiteral("      TAB_TESOURARIA_STATUS.NUM_PDV  = :NUM_PDV AND"),
            QStringLiteral("      TAB_TESOURARIA_STATUS.TIPO_STATUS <> 0")};
}

// The column list and the value list must keep the same order. STATUS_ONLINE is the fixed 'S'; the
// other twelve values are bound by name in insere, so renaming a placeholder means changing it
// there too.
QStringList Treasury::QryTesourariaTemp() {
    return {QStringLiteral("INSERT INTO TAB_CAIXA_MOV_TEMP"),
            QStringLiteral("    (COD_LOJA,"),
            QStringLiteral("    COD_CAIXA,"),
            QStringLiteral("    DTA_MOV,"),
            QStringLiteral("    HRA_MOV,"),
            QStringLiteral("    COD_OPERADOR,"),
            QStringLiteral("    COD_ENTIDADE,"),
            QStringLiteral("    COD_TIPO,"),
            QStringLiteral("    STATUS_MOV, "),
            QStringLiteral("    VALOR_MOV,"),
            QStringLiteral("    STATUS_ONLINE,"),
            QStringLiteral("    NUM_SEQ,"),
            QStringLiteral("    NUM_CUPOM_FISCAL,"),
            QStringLiteral("    NUM_TIPO_TROCO)"),
            QStringLiteral("VALUES"),
            QStringLiteral("    (:CODLOJA,"),
            QStringLiteral("    :CODCAIXA,"),
            QStringLiteral("    :DTAMOV,"),
            QStringLiteral("    :HRAMOV,"),
            QStringLiteral("    :CODOPER,"),
            QStringLiteral("    :CODENT,"),
            QStringLiteral("    :CODTPO,"),
            QStringLiteral("    :STATUS,"),
            QStringLiteral("    :VALORMOV,"),
            QStringLiteral("    'S',"),
            QStringLiteral("    :NUM_SEQ,"),
            QStringLiteral("    :NUM_CUPOM_FISCAL,"),
            QStringLiteral("    :NUM_TIPO_TROCO)")};
}

QString Treasury::chaveTesConf(int pdv, int loja, const QDate& dia) {
    return QString::number(pdv) + QString::number(loja) + DateText::DateToStr(dia);
}

// Relies on fin.X as it was last left, so a caller using this entry directly must have set it for
// the line in hand.
void Treasury::ProcessaTesouraria(const ClientDataset& CliEntidade) {
    processa(m_ctx->fin.X, CliEntidade);
}

void Treasury::ProcessaTesourariaFinanceiro(const ClientDataset& CliEntidade) {
    // Mode 1 reads the fiscal line from CliSelFinc. The value is not restored afterwards, so a
    // later direct call of ProcessaTesouraria would read the same dataset.
    m_ctx->fin.X = 1;
    ProcessaTesouraria(CliEntidade);
}

void Treasury::ProcessaTesourariaNaoFiscal(int x, const ClientDataset& entidade) {
    // Mode 0 reads CliSelFinc2 and mode 1 reads CliSelFinc; leLinha refuses any other number, and
    // the refusal is recorded as a failure of the routine.
    m_ctx->fin.X = x;
    ProcessaTesouraria(entidade);
}

// Answers for an explicit store, PDV and day instead of the coupon in hand. Only the date of pData
// takes part in the query; its full value goes to the log on a failure.
bool Treasury::verificaTesourariaConferida(int pLoja, int pPdv, const QDateTime& pData) {
    QString erro;
    ClientDataset resultado;
    if (m_verificaTesConferida.read(m_ctx->gst->SQLConnGST,
                                    {{QStringLiteral(":COD_LOJA"), pLoja},
                                     {QStringLiteral(":DTA_MOV"), pData.date()},
                                     {QStringLiteral(":NUM_PDV"), pPdv}},
                                    resultado, &erro))
        return resultado.asInteger(QStringLiteral("REG")) != 0;
    m_ctx->log.record({pLoja, pData, pPdv, 0}, OccurrenceKind::Erro,
                      QStringLiteral("Verificação de tesouraria conferida"),
                      QStringLiteral("Erro na verificação de tesouraria conferida"), QStringLiteral("Erro: ") + erro);
    // A failed query answers the same as a conferred day, so a caller cannot tell the two apart
    // from the result; the difference is only in the log.
    return true;
}

// The gate on the coupon in hand. A conferred day is warned about once per group of consecutive coupons of
// the same PDV, store and day (the key is shared with the financial posting). The coupon is not marked read
// here: its read flag stays its last write, set by the cycle once the coupon is complete.
bool Treasury::tesourariaJaConferida() {
    // Unlike verificaTesourariaConferida, a failed query throws here, and processa records it and
    // gives up the line.
    const CouponReader& reader = m_ctx->reader;
    QString erro;
    ClientDataset conferida;
    if (!m_verificaConfTes.read(m_ctx->gst->SQLConnGST,
                                {{QStringLiteral(":PLoja"), reader.codLoja()},
                                 {QStringLiteral(":PPdv"), reader.pdv()},
                                 {QStringLiteral(":PData"), reader.dataProc().date()}},
                                conferida, &erro))
        throw DbFailure(erro);
    if (conferida.asInteger(QStringLiteral("QUANT")) < 1)
        return false;
    const QString chave = chaveTesConf(reader.pdv(), reader.codLoja(), reader.dataProc().date());
    // Only the last key is remembered. Coupons of PDV 1, PDV 1, PDV 2, PDV 1 on one conferred day
    // therefore warn three times: at the first, the third and the fourth.
    if (m_ctx->fin.vsTesConf.isEmpty() || m_ctx->fin.vsTesConf != chave) {
        m_ctx->log.record({reader.codLoja(), reader.dataProc(), reader.pdv(), 0}, OccurrenceKind::Aviso,
                          QStringLiteral("Aviso: Tesouraria Já Conferida "),
                          QStringLiteral("Somente o Financeiro não será incluído."));
        m_ctx->fin.vsTesConf = chave;
    }
    return true;
}

// Copies the row under the dataset's cursor without moving it; walking the lines is left to the
// caller. Any value that cannot be read throws, so a half-filled line never reaches the inserts.
Treasury::Linha Treasury::leLinha(int modo, const ClientDataset& entidade) const {
    const QString conversao = QStringLiteral("ConversionError");
    if (modo != 0 && modo != 1)
        throw DbFailure::ofClass(conversao,
                                 QStringLiteral("Origem da linha de pagamento desconhecida (X = %1).").arg(modo));
    const ClientDataset& ds = modo == 1 ? m_ctx->reader.CliSelFinc : m_ctx->reader.CliSelFinc2;
    // Checked before any field is read, so that a closed or exhausted dataset is reported as such
    // and not taken for a line full of zeros.
    if (!ds.isOpen() || ds.eof())
        throw DbFailure::ofClass(conversao, QStringLiteral("Nenhuma linha de pagamento em mãos para a tesouraria."));
    // The entity gives the row its COD_ENTIDADE and the rules their kind, so a line without one
    // cannot be posted.
    if (!entidade.isOpen() || entidade.isEmpty())
        throw DbFailure::ofClass(conversao, QStringLiteral("A linha de pagamento não tem entidade no ERP."));

    Linha linha;
    linha.loja = ds.asInteger(QStringLiteral("NUMERO_LOJA"));
    linha.pdv = ds.asInteger(QStringLiteral("PDV"));
    const std::optional<QDate> dia = diaDaLinha(ds.value(QStringLiteral("DATAPROC")));
    if (!dia)
        throw DbFailure::ofClass(
            conversao, QStringLiteral("'%1' não é uma data válida.").arg(ds.asString(QStringLiteral("DATAPROC"))));
    linha.dia = PlainDateTime::at(*dia);
    linha.DesHora = ds.asString(QStringLiteral("DES_HORA"));
    const std::optional<QTime> hora = horaDaLinha(linha.DesHora);
    if (!hora)
        throw DbFailure::ofClass(conversao, QStringLiteral("'%1' não é um horário válido.").arg(linha.DesHora));
    linha.hora = *hora;
    linha.CodOperador = ds.asInteger(QStringLiteral("COD_OPERADOR"));
    linha.cupom = ds.asLargeInt(QStringLiteral("CUPOM"));

    // Reads one amount and names both the text and the column when it is not a decimal. An empty
    // amount is not an error; it means none.
    const auto valor = [&](const char* campo, qint64* destino) {
        const QString nome = QLatin1String(campo);
        if (!paraDezMilesimos(ds.value(nome), destino))
            throw DbFailure::ofClass(conversao,
                                     QStringLiteral("'%1' não é um valor válido em %2.").arg(ds.asString(nome), nome));
    };
    // The two datasets name their columns differently: a fiscal line has its own sequence, change
    // type, change and net value, while a non-fiscal line has just VALOR_MOV.
    if (modo == 1) {
        linha.Num_SEQ = ds.asInteger(QStringLiteral("NUM_SEQ_FIN"));
        linha.TipoTroco = ds.asString(QStringLiteral("TIPO_TROCO")).trimmed();
        valor("VAL_RECEBIDO", &linha.ValRecebidoFin);
        valor("VAL_TROCO", &linha.Troco);
        valor("VAL_LIQUIDO", &linha.ValLiquido);
    } else {
        linha.Num_SEQ = 1;
        valor("VALOR_MOV", &linha.ValRecebidoFin);
        // With zero change and an empty TipoTroco, the rules see a non-fiscal line as paid
        // exactly.
        linha.Troco = 0;
    }
    linha.CodEntidade = entidade.asInteger(QStringLiteral("COD_ENTIDADE"));
    linha.TipoEntid = entidade.asInteger(QStringLiteral("NUM_TIPO"));
    return linha;
}

// The ERP movement type of the coupon's function; false when the ERP has none (nothing is posted then).
bool Treasury::leTipoMov(Linha& linha) {
    DebugTrace& trace = m_ctx->trace;
    const QString funcao = QString::number(m_ctx->reader.numFuncao());
    trace.ModoDepuracao(QStringLiteral("5 - ProcessaTesouraria Funcao") + funcao);
    QString erro;
    // The coupon's function number is itself the key of the movement type. The result stays open
    // in the member CliTipoMov until processa closes it.
    if (!m_tipoMov.read(m_ctx->gst->SQLConnGST, {{QStringLiteral(":COD_TIPO"), m_ctx->reader.numFuncao()}}, CliTipoMov,
                        &erro))
        throw DbFailure(erro);
    trace.ModoDepuracao(QStringLiteral("6 - ProcessaTesouraria Funcao") + funcao);
    if (CliTipoMov.isEmpty())
        return false;
    linha.CodTMov = CliTipoMov.asInteger(QStringLiteral("COD_TIPO"));
    // The registered status counts only for a nonzero code; a type with code 0 is posted as "S"
    // whatever its STATUS_TIPO says.
    linha.STATUS = linha.CodTMov != 0 ? CliTipoMov.asString(QStringLiteral("STATUS_TIPO")) : QStringLiteral("S");
    trace.ModoDepuracao(QStringLiteral("7 - ProcessaTesouraria Funcao") + funcao);
    return true;
}

// One row in a transaction of its own: begun when none is active, committed, rolled back on failure.
bool Treasury::insere(ReusableQuery& statement, const Linha& linha, const Movimento& mov, Falha* falha) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QString erro;
    QSqlQuery* q = statement.get(erp, &erro);
    if (!q) {
        // Nothing was written for this row, but a transaction may still be open on the connection;
        // it is ended here so that the next row does not start inside it.
        erp.rollbackIfActive();
        *falha = Falha(erro, false);
        return false;
    }
    q->bindValue(p("CODLOJA"), linha.loja);
    q->bindValue(p("CODCAIXA"), linha.pdv);
    q->bindValue(p("DTAMOV"), linha.dia.date());
    q->bindValue(p("HRAMOV"), linha.hora);
    q->bindValue(p("CODOPER"), linha.CodOperador);
    q->bindValue(p("CODENT"), linha.CodEntidade);
    // A movement may come without a type. registraCadastroAusente makes the same validity test
    // when it names the type in its warning.
    if (mov.codTipo.isValid())
        q->bindValue(p("CODTPO"), mov.codTipo);
    q->bindValue(p("STATUS"), mov.status);
    // Sent as decimal text made from the integer, so the ledger value does not pass through a
    // double and pick up a binary rounding error.
    q->bindValue(p("VALORMOV"), ExactDecimal::texto(mov.valor, kCasas));
    q->bindValue(p("NUM_SEQ"), mov.numSeq);
    q->bindValue(p("NUM_CUPOM_FISCAL"), linha.cupom);
    if (mov.numTipoTroco.isValid())
        q->bindValue(p("NUM_TIPO_TROCO"), mov.numTipoTroco);
    // From here on a failure is marked as the row's own, which sends a principal or TrocoCV row to
    // registraFalhaInsert.
    if (writeAndCommit(erp, *q, &erro))
        return true;
    *falha = Falha(erro, true);
    return false;
}

// A row the ERP refused for an operator or a movement type it does not know: a warning naming what is
// missing, so that someone registers it; the connection is fine and is not checked.
bool Treasury::registraCadastroAusente(const QString& textoOperador, const QString& textoTipo, const Linha& linha,
                                       const Movimento& mov, const Falha& falha) {
    const CouponReader& reader = m_ctx->reader;
    QString texto, cadastro;
    // The cause is recognised from the text of the ERP's message. The operator is tested first, so
    // a message matching both is reported as a missing operator.
    const ErpRefusal recusa(falha.mensagem);
    if (recusa.has(ErpRefusal::FkOperador)) {
        texto = textoOperador;
        cadastro = QStringLiteral("OPERADOR:  (%1) NÃO CADASTRADO NO I-TAVARIX").arg(linha.CodOperador);
    } else if (recusa.has(ErpRefusal::FkTipoMovimento)) {
        // The type the row carried: the coupon's own type exists (it was read), so a refusal names 3, 95 or 99.
        const int tipo = mov.codTipo.isValid() ? mov.codTipo.toInt() : linha.CodTMov;
        texto = textoTipo;
        cadastro = QStringLiteral("TIPO DE MOVIMENTO:  (%1) NÃO CADASTRADO NO I-TAVARIX").arg(tipo);
    } else {
        // Tells the caller that the refusal is of another sort and still has to be recorded as an
        // error.
        return false;
    }
    m_ctx->log.record({reader.codLoja(), reader.dataProc(), reader.pdv(), reader.nroCupom()}, OccurrenceKind::Aviso,
                      QStringLiteral("ERRO AO INCLUIR TESOURARIA ") + falha.classe, texto + m_ctx->Processo,
                      falha.mensagem, cadastro);
    return true;
}

// A row the database refused. A movement already posted (the coupon posted again) and a day conferred in
// the meantime are no failure; an unknown operator or movement type is a warning; anything else an error.
void Treasury::registraFalhaInsert(Destino destino, const Linha& linha, const Movimento& mov, const Falha& falha) {
    DebugTrace& trace = m_ctx->trace;
    const QString& msg = falha.mensagem;
    // The card-change row is judged by the Conferida refusal, the other rows by TesConferida; its
    // log texts carry numbers of their own too.
    const bool cartao = destino == Destino::TrocoCartao;
    trace.ModoDepuracao((destino == Destino::TrocoCV ? QStringLiteral("154 - ProcessaTesouraria ")
                         : cartao                    ? QStringLiteral("155 - ProcessaTesouraria ")
                                                     : QStringLiteral("151 - ProcessaTesouraria ")) +
                        msg);
    // Tested before anything is logged, so that posting a coupon a second time leaves only the
    // trace line above and no error per row.
    if (ErpRefusal(msg).hasAny(ErpRefusal::ExisteCupom | ErpRefusal::Existe |
                               (cartao ? ErpRefusal::Conferida : ErpRefusal::TesConferida))) {
        m_ctx->gst->SQLConnGST.acceptRefusal();
        return;
    }
    if (registraCadastroAusente(
            cartao ? QStringLiteral("7 - ProcessaTesouraria : ") : QStringLiteral("4 - ProcessaTesouraria : "),
            cartao ? QStringLiteral("8 - ProcessaTesouraria : ") : QStringLiteral("5 - ProcessaTesouraria : "), linha,
            mov, falha))
        return;
    // Shows the amount received on the line, not the amount of the refused row: for a refused
    // change row of 10 on a payment of 50, the log says 50,00.
    const QString valor = QStringLiteral(" - VALOR: ") + formataValor(linha.ValRecebidoFin);
    const QString classe = falha.classe;
    // The number in the texts tells which row failed: none for the received row, 1 and 2 for the
    // principal, 3 for TrocoCV and 9 for the card change.
    switch (destino) {
    case Destino::Recebido:
        m_ctx->log.record({linha.loja, linha.dia, linha.pdv, linha.cupom}, OccurrenceKind::Erro,
                          QStringLiteral("ERRO AO INCLUIR TESOURARIA ") + classe,
                          QStringLiteral("ProcessaTesouraria : ") + m_ctx->Processo + valor, msg);
        break;
    case Destino::Principal:
        m_ctx->log.record({linha.loja, linha.dia, linha.pdv, linha.cupom}, OccurrenceKind::Erro,
                          QStringLiteral("1 - ERRO AO INCLUIR TESOURARIA ") + classe,
                          QStringLiteral("2 - ProcessaTesouraria : ") + m_ctx->Processo + valor, msg);
        break;
    case Destino::TrocoCV:
        m_ctx->log.record({linha.loja, linha.dia, linha.pdv, linha.cupom}, OccurrenceKind::Erro,
                          QStringLiteral("ERRO AO INCLUIR TESOURARIA ") + classe,
                          QStringLiteral("3 - ProcessaTesouraria : ") + m_ctx->Processo + valor, msg);
        break;
    case Destino::TrocoCartao: {
        const CouponReader& reader = m_ctx->reader;
        m_ctx->log.record({reader.codLoja(), reader.dataProc(), reader.pdv(), reader.nroCupom()}, OccurrenceKind::Erro,
                          QStringLiteral("ERRO AO INCLUIR TESOURARIA ") + classe,
                          QStringLiteral("9 - ProcessaTesouraria : ") + m_ctx->Processo, msg);
        break;
    }
    }
}

// A failure in the posting of the pending rows that is not the database refusing a row.
void Treasury::registraFalhaEtapa7(const Linha& linha, const Movimento& mov, const Falha& falha) {
    // Reached from lanca when insere failed before executing the row. The message is still checked
    // for known refusals, but ExisteCupom is not among those accepted here.
    const QString& msg = falha.mensagem;
    m_ctx->trace.ModoDepuracao(QStringLiteral("156 - ProcessaTesouraria ") + msg);
    if (ErpRefusal(msg).hasAny(ErpRefusal::Existe | ErpRefusal::TesConferida)) {
        m_ctx->gst->SQLConnGST.acceptRefusal();
        return;
    }
    if (registraCadastroAusente(QStringLiteral("4 - ProcessaTesouraria : "),
                                QStringLiteral("5 - ProcessaTesouraria : "), linha, mov, falha))
        return;
    const CouponReader& reader = m_ctx->reader;
    m_ctx->log.record({reader.codLoja(), reader.dataProc(), reader.pdv(), reader.nroCupom()}, OccurrenceKind::Erro,
                      QStringLiteral("ERRO AO INCLUIR TESOURARIA ") + falha.classe,
                      QStringLiteral("6 - ProcessaTesouraria : ") + m_ctx->Processo, msg);
}

void Treasury::processa(int modo, const ClientDataset& entidade) {
    DebugTrace& trace = m_ctx->trace;
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    const CouponReader& reader = m_ctx->reader;

    // Declared outside both try blocks because the last handler needs the line's store, day, PDV,
    // coupon and value for its log entry.
    Linha linha;
    try {
        trace.ModoDepuracao(QStringLiteral("1 - TAB_CAIXA_MOV_TEMP"));
        // The gate comes before the line is read, so on a conferred day a malformed line is
        // neither read nor reported.
        if (tesourariaJaConferida())
            return;
        trace.ModoDepuracao(QStringLiteral("2 - TAB_CAIXA_MOV_TEMP"));
        trace.ModoDepuracao(QStringLiteral("2 - ProcessaTesouraria X") + QString::number(modo));
        linha = leLinha(modo, entidade);
    } catch (const DbFailure& falha) {
        trace.ModoDepuracao(QStringLiteral("156 - ProcessaTesouraria ") + falha.mensagem);
        m_ctx->log.recordRoutineFailure(Routine::procedure(QStringLiteral("processaTesouraria")), falha.mensagem);
        // There is no complete line to post or to name in the log, so this failure is recorded
        // against the routine and ends the call.
        return;
    }

    try {
        // A function without a movement type in the ERP is an ordinary case: nothing is posted and
        // nothing is logged.
        if (!leTipoMov(linha)) {
            CliTipoMov.close();
            return;
        }
        const int tipo = linha.TipoEntid;
        const int funcao = reader.numFuncao();
        const QString kind = QString::number(tipo);
        const QString recebido = textoValor(linha.ValRecebidoFin);
        const QString tmov = QString::number(linha.CodTMov);
        trace.ModoDepuracao(QStringLiteral("8 - ProcessaTesouraria"));
        trace.ModoDepuracao(QStringLiteral("9 - ProcessaTesouraria TipoEntid ") + kind + QStringLiteral(" Funcao ") +
                            QString::number(funcao));

        // All rows are decided before the first one is written, so a refused insert cannot change
        // which other rows are tried.
        const TreasuryRules::Movimentos movs =
            TreasuryRules::movimentos({tipo, funcao, linha.CodTMov, linha.STATUS, linha.Num_SEQ, linha.TipoTroco,
                                       linha.ValRecebidoFin, linha.Troco});
        if (movs.entrada != TreasuryRules::Entrada::Nenhuma)
            trace.ModoDepuracao(QStringLiteral("10 - ProcessaTesouraria TipoEntid ") + kind +
                                QStringLiteral(" Troco ") + textoValor(linha.Troco));
        // The row is dereferenced without a test below, so the rules must supply recebidoVale
        // whenever they answer ValeComTroco.
        if (movs.entrada == TreasuryRules::Entrada::ValeComTroco) {
            trace.ModoDepuracao(QStringLiteral("11 - ProcessaTesouraria "));
            trace.ModoDepuracao(QStringLiteral("12 - ProcessaTesouraria TipoEntid ") + kind +
                                QStringLiteral(" ValRecebidoFin ") + recebido);
            Falha falha;
            // Both kinds of failure go to registraFalhaInsert here and for the card change;
            // naInsercao is consulted only in lanca.
            if (!insere(m_tesourariaTemp, linha, *movs.recebidoVale, &falha))
                registraFalhaInsert(Destino::Recebido, linha, *movs.recebidoVale, falha);
        } else if (movs.entrada == TreasuryRules::Entrada::Simples) {
            trace.ModoDepuracao(QStringLiteral("13 - ProcessaTesouraria TipoEntid ") + kind +
                                QStringLiteral(" ValRecebidoFin ") + recebido);
            if (movs.principal) {
                const QString tres =
                    kind + QStringLiteral(" ValRecebidoFin ") + recebido + QStringLiteral(" CodTMov ") + tmov;
                trace.ModoDepuracao(QStringLiteral("14 - ProcessaTesouraria TipoEntid ") + tres);
                // The value was already worked out by the rules; these branches only trace which
                // formula was used. With 50 received and 10 of change, RecebidoMenosTroco stands
                // for 40.
                if (movs.valorPrincipal == TreasuryRules::ValorPrincipal::RecebidoMenosTroco)
                    trace.ModoDepuracao(QStringLiteral("141 - ProcessaTesouraria TipoEntid ") + tres);
                else if (movs.valorPrincipal == TreasuryRules::ValorPrincipal::Recebido)
                    trace.ModoDepuracao(QStringLiteral("142 - ProcessaTesouraria TipoEntid ") + tres);
                trace.ModoDepuracao(QStringLiteral("143 - ProcessaTesouraria"));
                trace.ModoDepuracao(QStringLiteral("144 - ProcessaTesouraria"));
                trace.ModoDepuracao(linha.CodTMov != 0 ? QStringLiteral("145 - ProcessaTesouraria")
                                                       : QStringLiteral("146 - ProcessaTesouraria"));
                trace.ModoDepuracao(QStringLiteral("147 - ProcessaTesouraria"));
            }
        }
        const std::optional<Movimento>& principal = movs.principal;
        const std::optional<Movimento>& trocoCV = movs.trocoCV;

        // Ranges from 0 to 2 and serves the trace only; the received row of a ValeComTroco entry
        // and the card change are not counted.
        const int cont2 = (principal ? 1 : 0) + (trocoCV ? 1 : 0);
        trace.ModoDepuracao(QStringLiteral("148 - ProcessaTesouraria Cont2 ") + QString::number(cont2));
        // One of the two rows: trace points before and after, a failure recorded as where it happened.
        const auto lanca = [&](ReusableQuery& statement, Destino destino, const Movimento& mov, const QString& antes,
                               const QString& depois) {
            trace.ModoDepuracao(antes);
            Falha falha;
            if (insere(statement, linha, mov, &falha))
                trace.ModoDepuracao(depois);
            else if (falha.naInsercao)
                registraFalhaInsert(destino, linha, mov, falha);
            else
                registraFalhaEtapa7(linha, mov, falha);
        };
        // The principal goes first, but the change row does not depend on it: lanca handles a
        // failed insert itself and returns, so trocoCV is still attempted.
        if (principal)
            lanca(m_tesourariaTemp, Destino::Principal, *principal, QStringLiteral("149 - ProcessaTesouraria"),
                  QStringLiteral("150 - ProcessaTesouraria"));
        if (trocoCV)
            lanca(m_tesourariaTempCV, Destino::TrocoCV, *trocoCV, QStringLiteral("152 - ProcessaTesouraria"),
                  QStringLiteral("153 - ProcessaTesouraria"));

        // Change handed back in money for a card or a cheque paid above the bill.
        trace.ModoDepuracao(QStringLiteral("15 - ProcessaTesouraria TipoEntid ") + kind +
                            QStringLiteral(" ValRecebidoFin ") + recebido + QStringLiteral(" CodTMov ") + tmov +
                            QStringLiteral(" Troco ") + textoValor(linha.Troco));
        if (movs.trocoCartao) {
            Falha falha;
            if (!insere(m_tesourariaTemp, linha, *movs.trocoCartao, &falha))
                registraFalhaInsert(Destino::TrocoCartao, linha, *movs.trocoCartao, falha);
        }
    } catch (const DbFailure& falha) {
        // Inserts report through their Falha argument, so what mainly arrives here is a failed
        // read of the movement type. The rollback keeps an open transaction from reaching the next
        // line.
        erp.rollbackIfActive();
        trace.ModoDepuracao(QStringLiteral("156 - ProcessaTesouraria ") + falha.mensagem);
        // A refusal saying that the coupon is already there is traced but not logged as an error.
        if (!ErpRefusal(falha.mensagem).has(ErpRefusal::ExcExisteCupom))
            m_ctx->log.record({linha.loja, linha.dia, linha.pdv, linha.cupom}, OccurrenceKind::Erro,
                              QStringLiteral("ERRO AO INCLUIR TESOURARIA ") + falha.classe,
                              QStringLiteral(" 13 - ProcessaTesouraria : ") + m_ctx->Processo +
                                  QStringLiteral(" - VALOR: ") + formataValor(linha.ValRecebidoFin),
                              falha.mensagem);
    }
    // Reached after success and after a handled failure alike, so one coupon's movement type does
    // not stay open for the next call.
    CliTipoMov.close();
}
