/*
 * Puts sales that were already read back in line for posting: the ERP side is taken down and the
 * LV mark at the point of sale goes back to 0. The work starts from the ERP's schedule, from a
 * daily step, or from an operator's run or maintenance, which follow the choices in tela and
 * report through memo and the view. Methods taking pLoja expect the point of sale's store number
 * and translate it with lojaErp for the ERP. Day and PDV runs commit piece by piece, so a failure
 * leaves earlier pieces done; a single coupon is handled as one ERP unit.
 */
#include "reproc/Reprocessamento.h"

#include "config/Scrambling.h"
#include "context/SyncContext.h"
#include "cycle/DayGates.h"
#include "cycle/StepOutcome.h"
#include "data/TDMTabFRENTE.h"
#include "data/TDMTabGST.h"
#include "db/ClientDataset.h"
#include "db/ConnectionErrorText.h"
#include "db/DbFailure.h"
#include "db/PlainDateTime.h"
#include "finance/Treasury.h"
#include "posting/Cancellations.h"
#include "posting/CouponFlags.h"
#include "summary/DailySummary.h"
#include "view/SyncView.h"

#include <QLocale>
#include <QSqlQuery>

#include <exception>
#include <stdexcept>

namespace {

const QString kConcluido = QStringLiteral("Processo Concluído com Sucesso.");

// A fixed format for the memo and message boxes; dataCurta follows the machine's regional settings
// and goes into the log texts.
QString textoData(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QString dataCurta(const QDate& d) {
    return QLocale().toString(d, QLocale::ShortFormat);
}

// The modules called here take a timestamp for a day, so the day is passed as its midnight.
QDateTime meiaNoite(const QDate& d) {
    return PlainDateTime::at(d);
}

// The summary check of the operator's runs: true when the run stops at this PDV's day, because its
// summary is conferred (the box `conferido`) or because the check failed (recorded; the box says so).
bool mapaImpedeReprocesso(DailySummary& mapa, SyncView& view, const QDate& dia, int loja, int pdv,
                          const QString& conferido) {
    QString falha;
    // One return value covers both "conferred" and "check failed"; falha is empty in the first
    // case and filled in the second, and that picks the message.
    if (!mapa.verificaMapaConferido(dia, loja, pdv, &falha))
        return false;
    view.mensagemAlerta(falha.isEmpty() ? conferido
                                        : QStringLiteral("Não foi possível verificar se o Mapa Resumo do PDV %1 de "
                                                         "%2 está conferido. Reprocesso abortado.")
                                              .arg(pdv, 3, 10, QLatin1Char('0'))
                                              .arg(textoData(dia)));
    return true;
}

QString simNao(bool b) {
    return b ? QStringLiteral("Sim") : QStringLiteral("Não");
}

// The screen state that the shared cancellation and summary modules obey, set for one run and put back
// afterwards: the cycle uses the same modules with no screen at all.
class TelaDaExecucao {
public:
    // The initialiser list saves the old values before the body overwrites them. Moving an
    // assignment up, or adding a field to the body without saving it, would leave the screen's
    // choice behind for the cycle.
    TelaDaExecucao(Cancellations* canc, DailySummary* mapa, const ReprocTela& tela,
                   const std::function<void(const QString&)>& memo)
        : m_canc(canc), m_mapa(mapa), m_deletaFinanc(canc->Flg_DeletaFinanc), m_memoCanc(canc->memoLogRep),
          m_telaMapa(mapa->tela) {
        canc->Flg_DeletaFinanc = tela.deletaFinanc;
        canc->memoLogRep = memo;
        // "Deleta Mapa Resumo?" counts only while enabled: the coupon run keeps it, the others too.
        mapa->tela.deletaMapa = tela.deletaMapa;
        mapa->tela.totalPorEcf = tela.totalEcf;
        mapa->tela.memo = memo;
    }
    // Runs however the block is left, by a return or by an exception, so the old state comes back
    // in either case.
    ~TelaDaExecucao() {
        m_canc->Flg_DeletaFinanc = m_deletaFinanc;
        m_canc->memoLogRep = m_memoCanc;
        // The whole structure is put back, which also undoes changes made to its other fields
        // during the run.
        m_mapa->tela = m_telaMapa;
    }
    // A copy would restore the saved state a second time, at its own end, possibly in the middle
    // of a run.
    TelaDaExecucao(const TelaDaExecucao&) = delete;
    TelaDaExecucao& operator=(const TelaDaExecucao&) = delete;

private:
    Cancellations* m_canc;
    DailySummary* m_mapa;
    bool m_deletaFinanc;
    std::function<void(const QString&)> m_memoCanc;
    DailySummary::TelaReprocesso m_telaMapa;
};

} // namespace

// The cancellation, flag and summary modules are the caller's and must outlive this object; they
// are not deleted here. The day gates and the treasury belong to it.
Reprocessamento::Reprocessamento(SyncContext* ctx, Cancellations* cancelamentos, CouponFlags* flags, DailySummary* mapa)
    : m_ctx(ctx), m_cancelamentos(cancelamentos), m_flags(flags), m_mapa(mapa),
      m_gates(std::make_unique<DayGates>(ctx)), m_tesouraria(std::make_unique<Treasury>(ctx)) {}

// Defined here and not in the class because deleting the two owned modules needs their complete
// types, which are included above.
Reprocessamento::~Reprocessamento() = default;

// ----------------------------------------------------------------------------------------- statements

QStringList Reprocessamento::ZQryCancMR(bool porPdv) {
    // Both sides are formatted as day, month and year, so the time of day does not count. Without
    // porPdv the update covers every PDV of the store, and :NUM_PDV must then not be bound.
    QStringList sql{QStringLiteral("UPDATE mapa_resumo"),
                    QStringLiteral("SET"),
                    QStringLiteral("LV = :LV"),
                    QStringLiteral("WHERE"),
                    QStringLiteral("Date_Format(DTA_LANCAMENTO,'%d/%m/%Y') =Date_Format(:DataProc ,'%d/%m/%Y')"),
                    QStringLiteral("AND"),
                    QStringLiteral("NUMERO_LOJA    =:CodLoja")};
    if (porPdv)
        sql << QStringLiteral("AND") << QStringLiteral("NUM_PDV        =:NUM_PDV");
    return sql;
}

// Sets the LV mark for every coupon of one PDV and day. NUMERO_LOJA is the point of sale's store
// number, so binding the ERP's number would hit another store or no row.
QStringList Reprocessamento::ZQryCancVda() {
    return {QStringLiteral("UPDATE CUPOM"),
            QStringLiteral("SET"),
            QStringLiteral("LV = :LV"),
            QStringLiteral("WHERE"),
            QStringLiteral("Date_Format(DATA,'%d/%m/%Y')  =Date_Format(:DataProc ,'%d/%m/%Y')"),
            QStringLiteral("AND"),
            QStringLiteral("NUMERO_LOJA =:CodLoja"),
            QStringLiteral("AND"),
            QStringLiteral("PDV =:NUM_PDV")};
}

// LV and LV_FECHAMENTO take the same parameter, so one bound value resets both and they cannot
// differ after the update.
QStringList Reprocessamento::ZQryCancNaoFiscal() {
    return {QStringLiteral("UPDATE CUPOM_NAO_FISCAL"),
            QStringLiteral("SET"),
            QStringLiteral("LV = :LV"),
            QStringLiteral(",LV_FECHAMENTO = :LV"),
            QStringLiteral("WHERE"),
            QStringLiteral("Date_Format(DATA,'%d/%m/%Y')  =Date_Format(:DataProc ,'%d/%m/%Y')"),
            QStringLiteral("AND"),
            QStringLiteral("NUMERO_LOJA =:CodLoja"),
            QStringLiteral("AND"),
            QStringLiteral("PDV =:NUM_PDV")};
}

// The range takes its start and leaves out its end, so the end has to be midnight after the last
// day wanted. The grouping gives each PDV once, in ascending order.
QStringList Reprocessamento::QryBuscaPDVs() {
    return {QStringLiteral("SELECT PDV as NUM_PDV"),
            QStringLiteral("FROM   cupom"),
            QStringLiteral("WHERE  NUMERO_LOJA =:COD_LOJA"),
            QStringLiteral("AND"),
            QStringLiteral("DATA >= :DTA_SAIDA AND DATA < :DTA_SAIDA_ATE"),
            QStringLiteral("GROUP"),
            QStringLiteral("BY PDV"),
            QStringLiteral("ORDER"),
            QStringLiteral("BY PDV")};
}

// The aliases are the field names buscaCupons reads into CupomRep; renaming one here means
// changing it there.
QStringList Reprocessamento::QryCuponsRep() {
    return {QStringLiteral("SELECT NUMERO_LOJA                  as COD_LOJA"),
            QStringLiteral(", CUPOM                        as NUM_CUPOM"),
            QStringLiteral(", PDV                          as NUM_PDV"),
            QStringLiteral(",  DATA as DATAPROC"),
            QStringLiteral("FROM   cupom"),
            QStringLiteral("WHERE  Date_Format(Cupom.DATA,'%d/%m/%Y') = Date_Format(:DATAPROC,'%d/%m/%Y')"),
            QStringLiteral("AND    NUMERO_LOJA                        =:COD_LOJA"),
            QStringLiteral("AND    PDV                                =:NUM_PDV"),
            QStringLiteral("order"),
            QStringLiteral("BY CUPOM")};
}

// Gives the store's entries still marked 'N'. There is no ORDER BY, so nothing may rely on the
// order in which they come.
QStringList Reprocessamento::QryReprocCupAgendado() {
    return {QStringLiteral("SELECT TAB_FRENTE_REPROC.COD_REPROC,"),
            QStringLiteral("TAB_FRENTE_REPROC.DTA_CUPOM,"),
            QStringLiteral("TAB_FRENTE_REPROC.COD_LOJA,"),
            QStringLiteral("TAB_FRENTE_REPROC.NUM_PDV,"),
            QStringLiteral("TAB_FRENTE_REPROC.NUM_CUPOM,"),
            QStringLiteral("TAB_FRENTE_REPROC.TIPO_REPROC"),
            QStringLiteral("FROM TAB_FRENTE_REPROC"),
            QStringLiteral("WHERE TAB_FRENTE_REPROC.COD_LOJA      = :COD_LOJA AND"),
            QStringLiteral("TAB_FRENTE_REPROC.FLG_CONCLUIDO = 'N'")};
}

// 'S' takes the entry out of QryReprocCupAgendado for good. It is written both for a coupon that
// was reopened and for one given up, and DES_MOTIVO tells them apart.
QStringList Reprocessamento::QryUpdReprocCupAgendado() {
    return {QStringLiteral("UPDATE TAB_FRENTE_REPROC"), QStringLiteral("SET TAB_FRENTE_REPROC.FLG_CONCLUIDO = 'S',"),
            QStringLiteral("TAB_FRENTE_REPROC.DES_MOTIVO =  :DES_MOTIVO,"),
            QStringLiteral("TAB_FRENTE_REPROC.DTA_CONCLUSAO = :DTA_CONCLUSAO"),
            QStringLiteral("WHERE TAB_FRENTE_REPROC.COD_REPROC = :COD_REPROC")};
}

// Counts the day's markers of a store. The daily step looks for the kind of marker that it writes
// itself.
QStringList Reprocessamento::QryVerificaRepAutomatico() {
    return {QStringLiteral("SELECT COUNT(*) AS QTD_REG"), QStringLiteral("FROM TAB_LOG_ONLINE"),
            QStringLiteral("WHERE TAB_LOG_ONLINE.DTA_MR = :DTA_LOG AND"),
            QStringLiteral("TAB_LOG_ONLINE.COD_LOJA = :COD_LOJA AND"),
            QStringLiteral("TAB_LOG_ONLINE.NUM_TIPO_LOG = :NUM_TIPO_LOG")};
}

// ----------------------------------------------------------------------------------------- helpers

void Reprocessamento::linhaMemo(const QString& texto) {
    // memo is optional, and calling an empty std::function would throw.
    if (memo)
        memo(texto);
}

// Leaves an open connection alone and otherwise tries once to connect. It shows its own error box,
// so a caller has only to stop.
bool Reprocessamento::conectaFrente() {
    TDMTabFRENTE& frente = *m_ctx->frente;
    // Both must hold: the flag alone could outlast a connection that has since been closed.
    if (frente.BD_FRENTEConnected && frente.ZConnectFrtRtg.isOpen())
        return true;
    if (frente.ConectaBD())
        return true;
    m_ctx->view->mensagemErro(
        QStringLiteral("Falha na conexão com o banco de dados do Sync") + QLatin1Char('\n') +
        withAdvice(QStringLiteral("Erro Frente :"), frente.vOrientacaoFrente, frente.vErroFrente));
    return false;
}

// Runs one point-of-sale statement inside the transaction in hand (begun here when none is); the caller
// commits. Throws on failure.
void Reprocessamento::executaFrente(const QStringList& sql, const QVariantMap& valores) {
    DbConnection& frente = m_ctx->frente->ZConnectFrtRtg;
    if (!frente.startTransactionIfNone())
        throw DbFailure(DbConnection::errorText(frente.database().lastError()));
    QSqlQuery q = frente.newQuery();
    bool ok = frente.prepare(q, sql);
    if (ok) {
        // The keys of valores must be the parameter names as the SQL spells them, colon included.
        // The map's order does not matter because binding is by name.
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            q.bindValue(it.key(), it.value());
        ok = frente.execWrite(q);
    }
    // The transaction is left open on a throw. The handler in executaReprocesso rolls it back,
    // together with earlier statements that were not yet committed.
    if (!ok)
        throw DbFailure(DbConnection::errorText(q.lastError()));
}

// If till store 12 is paired with ERP store 3, the result is 3. With no pair, or a pair whose ERP
// number is 0, it is 12 itself, so the caller gets no sign that the translation was missing.
int Reprocessamento::lojaErp(int pLojaFrente) const {
    for (const LojaAtiva& loja : m_ctx->CliVerifCGC)
        if (loja.codLojaFrente == pLojaFrente && loja.codLojaErp != 0)
            return loja.codLojaErp;
    return pLojaFrente;
}

// Tests the choices in the same order as executaReprocesso, so the log names the run that takes
// place when more than one is set.
QString Reprocessamento::tipoReprocesso() const {
    if (tela.mapa)
        return QStringLiteral("Mapa Resumo");
    if (tela.totalEcf)
        return QStringLiteral("Total por ECF");
    if (tela.cupom)
        return QStringLiteral("Cupom");
    return QStringLiteral("Nenhum");
}

// ----------------------------------------------------------------------------------------- control log

void Reprocessamento::PR_InsereLogReproc(const QString& pDescricao, int pPDV, int pLoja) {
    // The automatic run writes the caller's description; an operator's run ignores it and builds
    // the text from the screen. Another page writes nothing. An exception is recorded and goes no
    // further, so a log that cannot be written does not stop the reprocessing.
    try {
        const QDate hoje = QDate::currentDate();
        if (vbReprocAutomat) {
            m_ctx->log.registraLogOnline(pLoja, 1, TipoLog::Reprocessamento, pPDV,
                                         QStringLiteral("Reprocessamento automático"), pDescricao, hoje);
        } else if (tela.pagina == ReprocTela::Pagina::Reprocessamento) {
            const QString mensagem = QStringLiteral("Período: ") + dataCurta(tela.de) + QStringLiteral(" a ") +
                                     dataCurta(tela.ate) + QStringLiteral(" | Tipo de Reprocessamento: ") +
                                     tipoReprocesso() + QStringLiteral(" | Deleta Mapa: ") + simNao(tela.deletaMapa) +
                                     QStringLiteral(" | Deleta Financeiro: ") + simNao(tela.deletaFinanc);
            m_ctx->log.registraLogOnline(pLoja, 1, TipoLog::Reprocessamento, pPDV, QStringLiteral("Reprocessamento"),
                                         mensagem, hoje);
        } else if (tela.pagina == ReprocTela::Pagina::Manutencao) {
            const QString tipo = tela.tipoManutencao.isEmpty() ? QStringLiteral("Nenhum") : tela.tipoManutencao;
            const QString mensagem = QStringLiteral("Data Informada: ") + dataCurta(tela.dataManutencao) +
                                     QStringLiteral(" | Tipo de Manutenção: ") + tipo;
            m_ctx->log.registraLogOnline(pLoja, 1, TipoLog::Manutencao, pPDV, QStringLiteral("Manutenção"), mensagem,
                                         hoje);
        }
    } catch (const std::exception& e) {
        m_ctx->log.record(CouponKey::now(pLoja, pPDV), OccurrenceKind::Erro,
                          QStringLiteral("1- Erro Rotina de Log PR_InsereLogReproc."), QString(),
                          QStringLiteral("1- Erro : ") + exceptionText(e));
    }
}

// ----------------------------------------------------------------------------------------- schedule

void Reprocessamento::executaReprocessoCupomAgendado() {
    // Makes PR_InsereLogReproc write the automatic text instead of the screen's. It has to be
    // cleared at the end, or a later operator's run would be logged as automatic.
    vbReprocAutomat = true;
    // Declared outside the try so that the handler can name the store and PDV in hand.
    int loja = 0;
    int pdv = 0;
    try {
        for (const LojaAtiva& lojaAtiva : std::as_const(m_ctx->CliVerifCGC)) {
            // A point-of-sale store without an ERP store has nothing scheduled.
            if (lojaAtiva.codLojaErp == 0)
                continue;
            loja = lojaAtiva.codLojaErp;
            // Cleared for each store, so a failure to read its list is not recorded under the last
            // PDV of the store before.
            pdv = 0;
            ClientDataset agendados;
            if (!agendados.open(m_ctx->gst->SQLConnGST, QryReprocCupAgendado(),
                                {{QStringLiteral(":COD_LOJA"), lojaAtiva.codLojaErp}}))
                throw DbFailure(agendados.lastError());
            for (agendados.first(); !agendados.eof(); agendados.next()) {
                const int codReproc = agendados.asInteger(QStringLiteral("COD_REPROC"));
                const QDate dia = agendados.asDate(QStringLiteral("DTA_CUPOM"));
                loja = agendados.asInteger(QStringLiteral("COD_LOJA"));
                pdv = agendados.asInteger(QStringLiteral("NUM_PDV"));
                const qint64 cupom = agendados.asLargeInt(QStringLiteral("NUM_CUPOM"));
                const int tipo = agendados.asInteger(QStringLiteral("TIPO_REPROC"));
                const QString titulo = QStringLiteral("Reprocesso de cupom agendado");

                m_ctx->view->setInformacoes(QStringLiteral("Executando reprocesso de cupom agendado"));
                m_ctx->view->processEvents();
                // Written before the checks, so the log row tells of an attempt and not of a
                // success.
                PR_InsereLogReproc(QStringLiteral("Reprocesso de cupom agendado - Cupom: ") + QString::number(cupom) +
                                       QStringLiteral(", Data: ") + dataCurta(dia),
                                   pdv, loja);

                QString falhaMapa;
                if (m_mapa->verificaMapaConferido(dia, loja, pdv, &falhaMapa)) {
                    // A check that failed (recorded) leaves the entry for a pass whose check answers.
                    if (!falhaMapa.isEmpty())
                        continue;
                    m_ctx->log.record({loja, meiaNoite(dia), pdv, cupom}, OccurrenceKind::Aviso, titulo,
                                      QStringLiteral("Mapa resumo do PDV e data conferido"),
                                      QStringLiteral("Reprocesso abortado"));
                    // A conferred summary closes the entry with its reason, so it is not tried and
                    // refused again on each pass.
                    atualizaFlagReprocCupomAgendado(
                        codReproc, QStringLiteral("Mapa resumo do PDV e data conferido, reprocesso abortado"));
                    continue;
                }

                bool tesourariaConferida = false;
                // The treasury is asked only for type 1, the type that also wants the financial
                // side deleted. The answer picks the closing reason further down.
                if (tipo == 1 && m_tesouraria->verificaTesourariaConferida(loja, pdv, meiaNoite(dia))) {
                    tesourariaConferida = true;
                    m_ctx->log.record({loja, meiaNoite(dia), pdv, cupom}, OccurrenceKind::Aviso, titulo,
                                      QStringLiteral("Tesouraria já conferida para esta data e PDV"),
                                      QStringLiteral("Somente os itens serão reprocessados"));
                }

                // The point of sale numbers the store its own way. An entry that could not be done stays
                // open for a later run (reported once a day).
                QString motivo;
                if (!reprocessaUmCupom(dia, loja, lojaAtiva.codLojaFrente, pdv, cupom, tipo == 1, &motivo)) {
                    if (m_avisos.firstToday(QStringLiteral("agendado|%1").arg(codReproc)))
                        m_ctx->log.record({loja, meiaNoite(dia), pdv, cupom}, OccurrenceKind::Erro, titulo,
                                          QStringLiteral("Reprocesso do cupom não realizado; o agendamento continua "
                                                         "pendente e o cupom continua lançado no ERP."),
                                          motivo);
                    continue;
                }

                // Counts coupons that really went back to pending; entries given up or left open
                // skip it. This method adds to the counter and does not reset it.
                ++reabertosNoCiclo;
                // By now the coupon's own unit has ended. If this update fails, the entry stays
                // 'N' and a later run takes the coupon again.
                atualizaFlagReprocCupomAgendado(
                    codReproc, tesourariaConferida
                                   ? QStringLiteral("Tesouraria já conferida para esta data e PDV, somente os itens "
                                                    "foram reprocessados")
                                   : QStringLiteral("Cupom reprocessado com sucesso"));
            }
        }
    } catch (const std::exception& e) {
        // The point of sale's transaction is rolled back separately from the ERP's. The try
        // surrounds both loops, so an exception also ends the pass for the stores not yet reached.
        m_ctx->frente->ZConnectFrtRtg.rollbackIfActive();
        rollBackAndRecord(*m_ctx, Routine::procedure(QStringLiteral("executaReprocessoCupomAgendado")),
                          CouponKey::now(loja, pdv), exceptionText(e));
    }
    m_ctx->view->setInformacoes(QString());
    // The handler does not rethrow, so this line is reached after a failed pass too.
    vbReprocAutomat = false;
    m_ctx->view->processEvents();
}

// Closes one entry in a transaction of its own. Nothing is returned: on failure the change is
// rolled back and recorded, and the entry stays open.
void Reprocessamento::atualizaFlagReprocCupomAgendado(int pCodReproc, const QString& pMotivo) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QString erro;
    bool ok = erp.startTransactionIfNone();
    if (!ok)
        erro = DbConnection::errorText(erp.database().lastError());
    if (ok) {
        // Prepared inside the transaction: on Firebird a statement belongs to the transaction it was
        // prepared in.
        QSqlQuery q = erp.newQuery();
        ok = erp.prepare(q, QryUpdReprocCupAgendado());
        if (ok) {
            q.bindValue(QStringLiteral(":DES_MOTIVO"), pMotivo);
            q.bindValue(QStringLiteral(":DTA_CONCLUSAO"), QDateTime::currentDateTime());
            q.bindValue(QStringLiteral(":COD_REPROC"), pCodReproc);
            ok = erp.execWrite(q);
        }
        // Read here because the statement, and its error with it, ends with this block.
        if (!ok)
            erro = DbConnection::errorText(q.lastError());
    }
    if (ok) {
        ok = erp.commitIfActive();
        if (!ok)
            erro = DbConnection::errorText(erp.database().lastError());
    }
    if (ok)
        return;
    // The connection is shared, so a transaction left open would pull the next caller's work into
    // this failed one.
    erp.rollbackIfActive();
    m_ctx->log.recordRoutineFailure(Routine::execution(QStringLiteral("atualizaFlagReprocCupomAgendado")),
                                    CouponKey::now(), erro, QryUpdReprocCupAgendado().join(QLatin1Char('\n')));
}

// ----------------------------------------------------------------------------------------- daily

void Reprocessamento::executaReprocessosDiarios() {
    // A day takes two passes. The first finds no marker for a store, checks the debited tax of
    // yesterday and writes the marker. A later one finds it, creates yesterday's summary
    // information and sets the flag, after which further passes of the day return at once.
    const QDate hoje = QDate::currentDate();
    // Done for today; a program that runs across midnight does it again for the new day.
    if (vbExecVendaNSubiu && diaExecVendaNSubiu == hoje)
        return;
    // Still true from yesterday when midnight has passed; cleared so that the new day starts its
    // two passes again.
    vbExecVendaNSubiu = false;
    m_ctx->view->setOnlineSwitchEnabled(false);
    int loja = 0;
    try {
        const QDate ontem = hoje.addDays(-1);
        for (const LojaAtiva& lojaAtiva : std::as_const(m_ctx->CliVerifCGC)) {
            if (lojaAtiva.codLojaErp == 0)
                continue;
            loja = lojaAtiva.codLojaErp;
            ClientDataset marcas;
            // A count gives one row, so an empty result is treated like a failed query. Reading it
            // as 0 would repeat the work on every pass.
            if (!marcas.open(m_ctx->gst->SQLConnGST, QryVerificaRepAutomatico(),
                             {{QStringLiteral(":DTA_LOG"), hoje},
                              {QStringLiteral(":COD_LOJA"), loja},
                              {QStringLiteral(":NUM_TIPO_LOG"), TipoLog::ReprocDiario}}) ||
                !marcas.first())
                throw DbFailure(marcas.lastError());
            if (marcas.asInteger(QStringLiteral("QTD_REG")) == 0) {
                m_ctx->view->setInformacoes(QStringLiteral("Verificando Imposto debitado de MR SAT/NFCe  ") +
                                            dataCurta(ontem));
                // The check comes before the marker: if it throws, the store has no marker and the
                // next pass tries again.
                m_mapa->PR_VerificaImpostoDebitadoMapa(loja, ontem);
                // This copy's identity: the marker must carry the store even where no instance row exists.
                m_ctx->log.registraLogOnline(
                    loja, 1, TipoLog::ReprocDiario, 0, QStringLiteral("Rep. Automatico"),
                    QStringLiteral("Reprocesso automático de cupons que nao subiram no periodo de 5 dias realizado."),
                    hoje);
            } else {
                // Set inside the loop, so one store with a marker is enough to close the day. The
                // stores after it are still handled in this pass.
                vbExecVendaNSubiu = true;
                diaExecVendaNSubiu = hoje;
                m_mapa->CriaMapaInfTavarix(ontem);
            }
        }
        m_ctx->view->setOnlineSwitchEnabled(true);
        m_ctx->view->setInformacoes(QString());
    } catch (const std::exception& e) {
        m_ctx->gst->SQLConnGST.rollbackIfActive();
        m_ctx->log.record(CouponKey::now(loja), OccurrenceKind::Erro, QStringLiteral("Falha na reprocesso automatico"),
                          QStringLiteral("Falha na reprocesso automatico."),
                          QStringLiteral("Erro: ") + exceptionText(e));
    }
}

// ----------------------------------------------------------------------------------------- lists

QList<int> Reprocessamento::buscaPDVs(int pLoja, const QDate& de, const QDate& ate, QString* erro) {
    // An empty list can mean no sales or a failure; erro tells them apart, being cleared on
    // success and filled otherwise. It may be null when the caller does not care.
    QList<int> pdvs;
    QString falha;
    // The arguments are tested before the connection, because connecting takes time and may show
    // an error box of its own.
    if (pLoja <= 0)
        falha = QStringLiteral("Loja deve ser selecionada!");
    else if (!de.isValid())
        falha = QStringLiteral("Data deve ser informada!");
    else if (ate.isValid() && ate < de)
        falha = QStringLiteral("A data final do período é anterior à data inicial!");
    else if (!conectaFrente())
        falha = QStringLiteral("Falha na conexão com o banco de dados do Sync");
    if (!falha.isEmpty()) {
        if (erro)
            *erro = falha;
        return pdvs;
    }
    ClientDataset CdsBuscaPDVs;
    // Without a final date the period is the single day de.
    const QDate fim = ate.isValid() ? ate : de;
    // The end is midnight after the last day: for the 1st to the 3rd, sales from the 1st at 00:00
    // up to but not including the 4th at 00:00 are read, so the whole 3rd counts.
    if (!CdsBuscaPDVs.open(m_ctx->frente->ZConnectFrtRtg, QryBuscaPDVs(),
                           {{QStringLiteral(":COD_LOJA"), pLoja},
                            {QStringLiteral(":DTA_SAIDA"), meiaNoite(de)},
                            {QStringLiteral(":DTA_SAIDA_ATE"), meiaNoite(fim.addDays(1))}})) {
        m_ctx->log.record(CouponKey::now(pLoja), OccurrenceKind::Erro, QStringLiteral("Reprocesso por ECF"),
                          QStringLiteral("Erro ao buscar os PDVs"), QStringLiteral("Erro: ") + CdsBuscaPDVs.lastError(),
                          QryBuscaPDVs().join(QLatin1Char('\n')));
        if (erro)
            *erro = QStringLiteral("Erro ao buscar os PDVs: ") + CdsBuscaPDVs.lastError();
        return pdvs;
    }
    for (CdsBuscaPDVs.first(); !CdsBuscaPDVs.eof(); CdsBuscaPDVs.next())
        pdvs << CdsBuscaPDVs.asInteger(QStringLiteral("NUM_PDV"));
    if (erro)
        erro->clear();
    return pdvs;
}

// Follows the same pattern as buscaPDVs for the result and erro, but covers one day and one PDV.
// The date is bound as a plain day because the statement formats both sides of the comparison.
QList<CupomRep> Reprocessamento::buscaCupons(int pLoja, int pPDV, const QDate& data, QString* erro) {
    QList<CupomRep> cupons;
    QString falha;
    if (pLoja <= 0)
        falha = QStringLiteral("Loja deve ser selecionada!");
    else if (!data.isValid())
        falha = QStringLiteral("Data deve ser informada!");
    else if (pPDV <= 0)
        falha = QStringLiteral("Nenhum PDV Selecionado.");
    else if (!conectaFrente())
        falha = QStringLiteral("Falha na conexão com o banco de dados do Sync");
    if (!falha.isEmpty()) {
        if (erro)
            *erro = falha;
        return cupons;
    }
    ClientDataset CdsCuponsRep;
    if (!CdsCuponsRep.open(m_ctx->frente->ZConnectFrtRtg, QryCuponsRep(),
                           {{QStringLiteral(":DATAPROC"), data},
                            {QStringLiteral(":COD_LOJA"), pLoja},
                            {QStringLiteral(":NUM_PDV"), pPDV}})) {
        m_ctx->log.record(CouponKey::now(pLoja, pPDV), OccurrenceKind::Erro, QStringLiteral("Reprocesso por cupom"),
                          QStringLiteral("Erro ao buscar os cupons"),
                          QStringLiteral("Erro: ") + CdsCuponsRep.lastError(), QryCuponsRep().join(QLatin1Char('\n')));
        if (erro)
            *erro = QStringLiteral("Erro ao buscar os cupons: ") + CdsCuponsRep.lastError();
        return cupons;
    }
    // The rows are copied out, so the list stays usable after the dataset is gone.
    for (CdsCuponsRep.first(); !CdsCuponsRep.eof(); CdsCuponsRep.next()) {
        CupomRep c;
        c.COD_LOJA = CdsCuponsRep.asInteger(QStringLiteral("COD_LOJA"));
        c.NUM_CUPOM = CdsCuponsRep.asLargeInt(QStringLiteral("NUM_CUPOM"));
        c.NUM_PDV = CdsCuponsRep.asInteger(QStringLiteral("NUM_PDV"));
        c.DATAPROC = CdsCuponsRep.asDateTime(QStringLiteral("DATAPROC"));
        cupons << c;
    }
    if (erro)
        erro->clear();
    return cupons;
}

// ----------------------------------------------------------------------------------------- operator runs

bool Reprocessamento::validaReprocesso(int pLoja) {
    // Screen choices are tested first, then the point of sale's connection, then the ERP's gates,
    // so a simple slip is answered without touching a database. Refusals come with their own box;
    // the caller has only to stop.
    SyncView& view = *m_ctx->view;
    // A run borrows the cancellation and summary modules that the cycle also uses and changes
    // their settings meanwhile, so the two must not overlap.
    if (m_ctx->online) {
        view.mensagemAlerta(QStringLiteral("Aplicação é preciso estar OFF!"));
        return false;
    }
    if (!tela.mapa && !tela.totalEcf && !tela.cupom) {
        view.mensagemErro(QStringLiteral("Tipo reprocessamento deve ser informado"));
        return false;
    }

    linhaMemo(QStringLiteral("Validando loja e período informado para o reprocesso."));
    if (!tela.de.isValid()) {
        view.mensagemErro(QStringLiteral("Data Reprocessamento deve ser informada!"));
        return false;
    }
    if (pLoja <= 0) {
        view.mensagemErro(QStringLiteral("Código da Loja deve ser informado"));
        return false;
    }
    if (tela.ate.isValid() && tela.ate < tela.de) {
        view.mensagemErro(QStringLiteral("A data final do período é anterior à data inicial!"));
        return false;
    }
    if (!conectaFrente())
        return false;
    const QDate ultimo = tela.ate.isValid() ? tela.ate : tela.de;
    // The gates and TAB_LOJA know the ERP's store number, while the operator chose the point of
    // sale's.
    const int loja = lojaErp(pLoja);

    linhaMemo(QStringLiteral("Validando fechamento de estoque."));
    // A coupon run does not pass through this gate, nor through the financial one below, which is
    // for the ECF total alone.
    if ((tela.mapa || tela.totalEcf) && m_gates->BloqueiaFech(0, loja, meiaNoite(ultimo))) {
        view.mensagemErro(QStringLiteral("Registro Bloqueado.") + QLatin1Char('\n') +
                          QStringLiteral("Data Venda anterior ao último Fechamento de Estoque."));
        return false;
    }

    linhaMemo(QStringLiteral("Validando fechamento financeiro."));
    // The financial closing goes by month, so the month's last day is tested: a period ending on
    // 10 April is checked as 30 April.
    if (tela.totalEcf &&
        m_gates->BloqueiaFechMensal(2, loja, QDate(ultimo.year(), ultimo.month(), ultimo.daysInMonth()))) {
        view.mensagemErro(QStringLiteral("Registro Bloqueado.") + QLatin1Char('\n') +
                          QStringLiteral("Data Venda anterior ao último Fechamento Financeiro."));
        return false;
    }

    // The store's start of operation, scrambled in TAB_LOJA.
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    ClientDataset QryCGCLoja;
    if (!QryCGCLoja.open(erp,
                         {QStringLiteral("SELECT TAB_LOJA.COD_LOJA,"), QStringLiteral("TAB_LOJA.NUM_CGC,"),
                          QStringLiteral("TAB_LOJA.DES_LOJA,"), QStringLiteral("TAB_LOJA.DES_FANTASIA,"),
                          QStringLiteral("TAB_LOJA.NUM_VER_BD_R,"), QStringLiteral("TAB_LOJA.DTA_INI_OPER"),
                          QStringLiteral("FROM TAB_LOJA"), QStringLiteral("WHERE TAB_LOJA.COD_LOJA =:PCOD_LOJA")},
                         {{QStringLiteral(":PCOD_LOJA"), loja}})) {
        m_ctx->log.record(CouponKey::now(loja), OccurrenceKind::Erro, QStringLiteral("Reprocesso"),
                          QStringLiteral("Erro ao ler a data de início de operação da loja"),
                          QStringLiteral("Erro: ") + QryCGCLoja.lastError());
        view.mensagemErro(QStringLiteral("Erro ao ler a data de início de operação da loja: ") +
                          QryCGCLoja.lastError());
        return false;
    }
    // A store without a row and a store with a blank date give the same empty text and are refused
    // in the same way.
    const QString iniOper =
        QryCGCLoja.first() ? QryCGCLoja.asString(QStringLiteral("DTA_INI_OPER")).trimmed() : QString();
    if (iniOper.isEmpty()) {
        view.mensagemInformacao(QStringLiteral("DTA_INI_OPER não informado para essa loja. "));
        return false;
    }
    // The earliest day of the period is the one tested, since later days can only be further from
    // the start of operation.
    if (m_gates->ValidaDtaIniOper(loja, tela.de)) {
        QString decodificada;
        // Decoded just for the message. When decoding fails the stored text is shown instead, and
        // the refusal stands either way.
        if (!Scrambling::DecryptDate(iniOper, &decodificada))
            decodificada = iniOper;
        view.mensagemErro(QStringLiteral("Data do reprocesso menor que a data de início de operação. DTA_INI_OPER:") +
                          decodificada);
        return false;
    }
    return true;
}

bool Reprocessamento::executaReprocesso(int pLoja, const QList<int>& pdvsMarcados, int pdvCupom,
                                        const QList<qint64>& cuponsMarcados) {
    // The validation stays outside the screen state set below, so a refused run changes nothing in
    // the shared modules.
    if (!validaReprocesso(pLoja))
        return false;

    SyncView& view = *m_ctx->view;
    view.setInformacoes(QStringLiteral("Executando reprocesso"));
    view.processEvents();
    bool ok = false;
    {
        // Declared before the try, so the run's settings are still in force while the handler
        // rolls back, and are put back at the end of this inner block.
        TelaDaExecucao telaDaExecucao(m_cancelamentos, m_mapa, tela, memo);
        try {
            // One kind runs even if several are set: summary before ECF total before coupons. The
            // validation made sure that at least one is, so the last branch needs no test.
            if (tela.mapa)
                ok = reprocessaMapa(pLoja);
            else if (tela.totalEcf)
                ok = reprocessaTotalEcf(pLoja, pdvsMarcados);
            else
                ok = reprocessaCupons(pLoja, pdvCupom, cuponsMarcados);
        } catch (const std::exception& e) {
            // Both databases are rolled back because a run can have work open in each. Days and
            // PDVs committed earlier stay reprocessed, so the operator can start again from the
            // one that failed.
            ok = false;
            m_ctx->frente->ZConnectFrtRtg.rollbackIfActive();
            m_ctx->gst->SQLConnGST.rollbackIfActive();
            const QString mensagem = exceptionText(e);
            m_ctx->trace.ModoDepuracao(QStringLiteral("Reprocesso: Bloco except, erro: ") + mensagem +
                                       QLatin1Char(' ') + exceptionClassName(e));
            view.mensagemErro(mensagem);
        }
    }
    m_ctx->trace.ModoDepuracao(QStringLiteral("Reprocesso: Bloco Finally"));
    view.setInformacoes(QString());
    return ok;
}

bool Reprocessamento::reprocessaMapa(int pLoja) {
    // For each day the summaries' LV mark is reset at the point of sale, the ERP's summary is
    // deleted, and only then is the mark committed. If the deletion throws, the mark is rolled
    // back and the day stays as read.
    const int loja = lojaErp(pLoja);
    const QDate ultimo = tela.ate.isValid() ? tela.ate : tela.de;
    linhaMemo(QStringLiteral("\nReprocessando Mapa Resumo(Somente Mapas não Conferidos):\n"));
    PR_InsereLogReproc(QString(), 0, loja);
    DbConnection& frente = m_ctx->frente->ZConnectFrtRtg;
    for (QDate dia = tela.de; dia <= ultimo; dia = dia.addDays(1)) {
        executaFrente(
            ZQryCancMR(false),
            {{QStringLiteral(":LV"), 0}, {QStringLiteral(":DataProc"), dia}, {QStringLiteral(":CodLoja"), pLoja}});
        // PDV 0 stands for the whole store here, matching the statement above, which has no PDV
        // condition.
        m_mapa->ExcluirMapa(loja, 0, meiaNoite(dia));
        // Committed day by day: if the 3rd of three days fails, the first two are done.
        if (!frente.commitIfActive())
            throw DbFailure(DbConnection::errorText(frente.database().lastError()));
        linhaMemo(QStringLiteral("Data: ") + textoData(dia) + QStringLiteral(" Concluída."));
    }
    linhaMemo(QStringLiteral("\nReprocesso finalizado."));
    m_ctx->view->mensagemInformacao(kConcluido);
    return true;
}

bool Reprocessamento::reprocessaTotalEcf(int pLoja, const QList<int>& pdvs) {
    // Works through each day and, within it, each chosen PDV. A PDV's day ends as done, as skipped
    // with the run going on, or as a stop of the whole run.
    const int loja = lojaErp(pLoja);
    SyncView& view = *m_ctx->view;
    if (pdvs.isEmpty()) {
        view.mensagemAlerta(QStringLiteral("Nenhum PDV Selecionado."));
        return false;
    }
    // Without a confirmation callback the question is left out and the run goes ahead.
    if (confirma &&
        !confirma(QStringLiteral("Confirmação"), QStringLiteral("Confirma cancelamento da Leitura de Vendas?")))
        return false;
    linhaMemo(QStringLiteral("\nReprocessando Movimento (Total por ECF):"));
    const QDate ultimo = tela.ate.isValid() ? tela.ate : tela.de;
    DbConnection& frente = m_ctx->frente->ZConnectFrtRtg;
    for (QDate dia = tela.de; dia <= ultimo; dia = dia.addDays(1)) {
        linhaMemo(QStringLiteral("\nData: ") + textoData(dia));
        for (int pdv : pdvs) {
            PR_InsereLogReproc(QString(), pdv, loja);
            // Ends the run and not just this PDV. The PDVs and days handled before it were
            // committed and stay reprocessed.
            if (mapaImpedeReprocesso(
                    *m_mapa, view, dia, loja, pdv,
                    QStringLiteral("Não é possível reprocessar vendas de ECF com Mapa Resumo Conferido!")))
                return false;
            // The summary deletion would set a conferred treasury day back to 0 and let the financial
            // deletion take its movements: the conference of the ERP's users stays, and so does the day.
            if ((tela.deletaMapa || tela.deletaFinanc) &&
                m_tesouraria->verificaTesourariaConferida(loja, pdv, meiaNoite(dia))) {
                m_ctx->log.record({loja, meiaNoite(dia), pdv, 0}, OccurrenceKind::Aviso,
                                  QStringLiteral("Reprocesso Total por ECF"),
                                  QStringLiteral("Tesouraria já conferida para esta data e PDV"),
                                  QStringLiteral("Dia do PDV não reprocessado"));
                linhaMemo(QStringLiteral("PDV: ") + QString::number(pdv).rightJustified(3, QLatin1Char('0')) +
                          QStringLiteral(" Data: ") + textoData(dia) +
                          QStringLiteral(" Tesouraria já conferida para esta data e PDV, dia não reprocessado."));
                continue;
            }
            // The summary goes before the sales it adds up. Both calls take the ERP's store
            // number, unlike the statements below.
            m_mapa->ExcluirMapa(loja, pdv, meiaNoite(dia));
            bool cancelado = false;
            m_cancelamentos->CancelamentoVenda(QString::number(pdv), cancelado, meiaNoite(dia), loja);
            // A day whose ERP side is still there must not be posted again on top of it.
            if (!cancelado)
                continue;
            // One set of values serves the three statements, whose parameters have the same names.
            // CodLoja is the point of sale's number.
            const QVariantMap chave{{QStringLiteral(":LV"), 0},
                                    {QStringLiteral(":DataProc"), dia},
                                    {QStringLiteral(":CodLoja"), pLoja},
                                    {QStringLiteral(":NUM_PDV"), pdv}};
            // The three updates share one transaction, begun by the first, so sales, summary and
            // non-fiscal coupons of the PDV's day become pending together or not at all.
            executaFrente(ZQryCancVda(), chave);
            executaFrente(ZQryCancMR(true), chave);
            executaFrente(ZQryCancNaoFiscal(), chave);
            if (!frente.commitIfActive())
                throw DbFailure(DbConnection::errorText(frente.database().lastError()));
            linhaMemo(QStringLiteral("PDV: ") + QString::number(pdv).rightJustified(3, QLatin1Char('0')) +
                      QStringLiteral(" Concluído."));
        }
    }
    linhaMemo(QStringLiteral("\nReprocesso finalizado."));
    view.mensagemInformacao(kConcluido);
    return true;
}

bool Reprocessamento::reprocessaCupons(int pLoja, int pPdv, const QList<qint64>& cupons) {
    SyncView& view = *m_ctx->view;
    if (pPdv <= 0) {
        view.mensagemAlerta(QStringLiteral("Nenhum PDV Selecionado."));
        return false;
    }
    if (cupons.isEmpty()) {
        view.mensagemAlerta(QStringLiteral("Nenhum cupom selecionado."));
        return false;
    }
    // A coupon run covers a single day, the first of the period; the final date is not used.
    const QDate dia = tela.de;
    const int loja = lojaErp(pLoja);
    if (mapaImpedeReprocesso(*m_mapa, view, dia, loja, pPdv,
                             QStringLiteral("PDV com mapa resumo conferido nesta data e loja. Reprocesso abortado.")))
        return false;
    // Asked only when the financial side is to be deleted and the treasury is conferred. The order
    // of the tests spares the ERP lookup when no financial deletion was chosen.
    if (tela.deletaFinanc && m_tesouraria->verificaTesourariaConferida(loja, pPdv, meiaNoite(dia)) && confirma &&
        !confirma(QStringLiteral("Confirmação"),
                  QStringLiteral("A tesouraria deste caixa já se encontra conferida e somente os itens serão "
                                 "reprocessados. Deseja continuar?")))
        return false;

    PR_InsereLogReproc(QString(), pPdv, loja);
    QStringList falhas;
    for (qint64 cupom : cupons) {
        QString motivo;
        // A coupon that fails does not stop the others. Its reason is kept and listed at the end,
        // so the operator knows which ones to repeat.
        if (!reprocessaUmCupom(dia, loja, pLoja, pPdv, cupom, tela.deletaFinanc, &motivo))
            falhas << QStringLiteral("Cupom %1: %2").arg(cupom).arg(motivo);
    }
    // Done once after the loop because the summary belongs to the PDV's day and not to a coupon.
    if (tela.deletaMapa) {
        m_mapa->ExcluirMapa(loja, pPdv, meiaNoite(dia));
        // The mark is reset after the ERP's summary is deleted; if the deletion throws, the mark
        // has not been touched.
        executaFrente(ZQryCancMR(true), {{QStringLiteral(":LV"), 0},
                                         {QStringLiteral(":DataProc"), dia},
                                         {QStringLiteral(":CodLoja"), pLoja},
                                         {QStringLiteral(":NUM_PDV"), pPdv}});
        DbConnection& frente = m_ctx->frente->ZConnectFrtRtg;
        if (!frente.commitIfActive())
            throw DbFailure(DbConnection::errorText(frente.database().lastError()));
    }
    if (!falhas.isEmpty()) {
        view.mensagemErro(QStringLiteral("Reprocesso não realizado para %1 de %2 cupom(ns). Esses cupons continuam "
                                         "lançados no ERP e lidos na frente de caixa; verifique a conexão com os "
                                         "bancos de dados e execute o reprocesso deles novamente.\n\n")
                              .arg(falhas.size())
                              .arg(cupons.size()) +
                          falhas.join(QLatin1Char('\n')));
        return false;
    }
    view.mensagemTitulada(QStringLiteral("iTavarix VARNO"), kConcluido);
    return true;
}

// Takes one sale, and its cancellation if there is one, out of the ERP and makes both pending at
// the point of sale. The ERP work waits in an open unit while the point of sale commits, and is
// committed last. The other way round, a failure at the point of sale would leave a sale gone from
// the ERP but still marked read, and so lost. On false, motivo holds the reason.
bool Reprocessamento::reprocessaUmCupom(const QDate& dia, int lojaErp, int lojaFrente, int pdv, qint64 cupom,
                                        bool deletaFinanceiro, QString* motivo) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    DbConnection& frente = m_ctx->frente->ZConnectFrtRtg;
    // The cancellation of the sale, on the sale's day or the next (a sale cancelled after midnight).
    ClientDataset cancelamento;
    // For a sale on the 10th the window runs from the 10th at 00:00 up to but not including the
    // 12th at 00:00. The earliest match is taken.
    if (!cancelamento.open(
            frente,
            {QStringLiteral("SELECT CUPOM, DATE(DATA) AS DIA"), QStringLiteral("FROM   cupom"),
             QStringLiteral("WHERE  CUPOM_CANCELADO = :pCUPOM"), QStringLiteral("AND    NUMERO_LOJA     = :pLOJA"),
             QStringLiteral("AND    PDV             = :pPDV"),
             QStringLiteral("AND    TIPO_OPERACAO   = 'CANCELAMENTO'"), QStringLiteral("AND    DATA           >= :pDE"),
             QStringLiteral("AND    DATA            < :pATE"), QStringLiteral("ORDER  BY DATA"),
             QStringLiteral("LIMIT  1")},
            {{QStringLiteral(":pCUPOM"), cupom},
             {QStringLiteral(":pLOJA"), lojaFrente},
             {QStringLiteral(":pPDV"), pdv},
             {QStringLiteral(":pDE"), dia},
             {QStringLiteral(":pATE"), dia.addDays(2)}})) {
        *motivo = QStringLiteral("Leitura na frente de caixa falhou: ") + cancelamento.lastError();
        // Nothing has been changed yet. Going on without an answer could reopen the sale and leave
        // its cancellation posted.
        return false;
    }
    const bool cancelada = !cancelamento.isEmpty();
    const qint64 cupomCancelamento = cancelada ? cancelamento.asLargeInt(QStringLiteral("CUPOM")) : 0;
    QDate diaCancelamento = cancelada ? cancelamento.asDate(QStringLiteral("DIA")) : QDate();
    // A cancellation whose day cannot be read is looked for on the sale's day. Without a
    // cancellation the value is not used.
    if (!diaCancelamento.isValid())
        diaCancelamento = dia;

    QString erro;
    if (!erp.beginUnit(&erro)) {
        *motivo = QStringLiteral("Transação não iniciada no ERP: ") + erro;
        return false;
    }
    // The calls' own results are not looked at here: a failure inside them is read from unitFailed
    // below. The financial deletion is requested for the sale alone, and the cancellation passes
    // false.
    m_cancelamentos->cancelamentoVendaCOO(meiaNoite(dia), lojaErp, pdv, cupom, deletaFinanceiro);
    if (cancelada)
        m_cancelamentos->cancelamentoVendaCOO(meiaNoite(diaCancelamento), lojaErp, pdv, cupomCancelamento, false);
    bool ok = !erp.unitFailed();
    if (!ok) {
        *motivo = erp.unitFailure();
    } else {
        // Both coupons pending in one transaction of the point of sale, before the ERP commits.
        ok = frente.startTransactionIfNone() && m_flags->atualizaFlagCupomParam(dia, lojaFrente, pdv, cupom, 0) &&
             (!cancelada || m_flags->atualizaFlagCupomParam(diaCancelamento, lojaFrente, pdv, cupomCancelamento, 0)) &&
             frente.commitIfActive();
        // The steps above stop at the first failure. The rollback leaves both marks as they were,
        // and ok, now false, keeps the ERP unit from being committed.
        if (!ok) {
            frente.rollbackIfActive();
            *motivo = QStringLiteral("A frente de caixa não aceitou o cupom como pendente.");
        }
    }
    // Called on both outcomes, since a unit left open would take in whatever is written next on
    // this connection.
    const DbConnection::UnitEnd fim = erp.endUnit(ok, &erro);
    m_ctx->log.writeHeld();
    // The point of sale has committed by now, so the coupon is pending although the ERP kept it.
    // Its register row then still tells the cycle that it is posted, and the caller is told to
    // repeat the run.
    if (ok && fim != DbConnection::UnitEnd::Committed) {
        *motivo = QStringLiteral("O ERP não confirmou o reprocesso do cupom: ") + erro;
        return false;
    }
    return ok;
}

// Marks a day as processed instead of reopening it, and deletes nothing from the ERP. It makes its
// own checks because it reads the maintenance page's fields and not the period.
bool Reprocessamento::executaManutencao(int pLoja) {
    SyncView& view = *m_ctx->view;
    if (m_ctx->online) {
        view.mensagemErro(QStringLiteral("Botão Movimento deve estar OFF"));
        return false;
    }
    // The kind arrives as text and must match one of these two words exactly; anything else, empty
    // text included, is refused.
    const bool soMapa = tela.tipoManutencao == QLatin1String("Mapa-Resumo");
    const bool total = tela.tipoManutencao == QLatin1String("Total");
    if (!soMapa && !total) {
        view.mensagemErro(QStringLiteral("Tipo reprocessamento deve ser informado"));
        return false;
    }
    if (!tela.dataManutencao.isValid()) {
        view.mensagemErro(QStringLiteral("Data deve ser informada"));
        return false;
    }
    if (pLoja <= 0) {
        view.mensagemErro(QStringLiteral("Loja deve ser informada"));
        return false;
    }
    if (!conectaFrente())
        return false;

    view.setInformacoes(QStringLiteral("Executando Manutenção"));
    view.processEvents();
    // The log takes the ERP's store number, while the two marking calls below take the point of
    // sale's.
    PR_InsereLogReproc(QString(), 0, lojaErp(pLoja));
    bool ok = m_mapa->MarcaProcessadoMR(tela.dataManutencao, pLoja);
    // The call stands before ok in the test, so the coupons are marked even when the summaries
    // failed, and the result still ends up false.
    if (total)
        ok = m_flags->MarcaProcessadoCP(tela.dataManutencao, pLoja) && ok;
    view.mensagemTitulada(QStringLiteral("Varno Sync"), kConcluido);
    view.setInformacoes(QString());
    return ok;
}
