/*
 * Writes occurrences and program events to the ERP database. The recording methods reduce their
 * arguments to one HandleError call, which adds the last trace point and either inserts the row at
 * once or, inside a coupon's unit of work, queues it until writeHeld is called after the unit.
 * Program events take a separate path with a transaction and an error box of their own. A failed
 * occurrence insert ends in the debug trace, and successful writes of both sorts call the same
 * notification.
 */
#include "log/OccurrenceLog.h"

#include "log/DebugTrace.h"
#include "view/SyncView.h"

#include "db/ClientDataset.h"
#include "db/DbConnection.h"

#include <QSqlQuery>

#include <utility>

// The occurrence's text columns hold 4000 characters; a longer text would make the database refuse the
// whole occurrence, so it is cut instead.
static QString cabe(const QString& text) {
    constexpr qsizetype kMax = 4000;
    return text.size() > kMax ? text.left(kMax) : text;
}

QString OccurrenceLog::semQuebras(const QString& text) {
    QString result = text;
    // The pair goes first so that a Windows line break becomes one blank; replaced singly, its two
    // characters would leave two. Consecutive breaks still give one blank each.
    result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return result;
}

void OccurrenceLog::record(const CouponKey& chave, OccurrenceKind tipo, const QString& titulo, const QString& texto,
                           const QString& mensagem, const QString& sql) {
    // Erro and ErroSemVerificacao both fall to the last branch and are stored as type 2. They
    // differ only in the flag passed below, which is true for Erro alone.
    const int numTipo = tipo == OccurrenceKind::Aviso        ? TipoOcorrencia::AvisoVarno
                        : tipo == OccurrenceKind::ErroFrente ? TipoOcorrencia::ErroFrente
                                                             : TipoOcorrencia::ErroVarno;
    HandleError(chave.loja, chave.data, chave.pdv, chave.cupom, titulo, texto, mensagem, sql, numTipo,
                tipo == OccurrenceKind::Erro);
}

QString Routine::failureText() const {
    switch (kind) {
    case Kind::Function:
        return QStringLiteral("Erro na function ") + name;
    case Kind::Procedure:
        return QStringLiteral("Erro na procedure ") + name;
    case Kind::Execution:
        break;
    }
    return QStringLiteral("Erro na execução da procedure ") + name;
}

// The key from now() has store, PDV and coupon 0, which is how a failure outside a coupon is
// stored.
void OccurrenceLog::recordRoutineFailure(const QString& rotina, const QString& texto, const QString& mensagem) {
    record(CouponKey::now(), OccurrenceKind::Erro, rotina, texto, QStringLiteral("Erro: ") + mensagem);
}

void OccurrenceLog::recordRoutineFailure(const Routine& rotina, const QString& mensagem) {
    recordRoutineFailure(rotina.name, rotina.failureText(), mensagem);
}

// Unlike the overloads without a coupon, this one puts no "Erro: " before the exception text.
void OccurrenceLog::recordRoutineFailure(const Routine& rotina, const CouponKey& chave, const QString& excecao,
                                         const QString& sql) {
    record(chave, OccurrenceKind::Erro, rotina.name, rotina.failureText(), excecao, sql);
}

int OccurrenceLog::HandleError(int LojaErro, const QDateTime& DataProc, int NumPDV, qint64 NumCupom,
                               const QString& AStmtTitulo, const QString& AStmtText, const QString& AErrMessage,
                               const QString& InstrucaoSQL, int numTipo, bool verifConexao) {
    // The trace point is taken now, not when the row is written: by the time a held occurrence is
    // stored, later points would have replaced it. Asking for it also runs any text still waiting
    // to be built, while the values it refers to should still exist.
    const Held o{LojaErro,    DataProc,     NumPDV,
                 NumCupom,    AStmtTitulo,  AStmtText,
                 AErrMessage, InstrucaoSQL, m_with.trace.ultModoDepuracao(),
                 numTipo,     verifConexao};
    if (m_with.erp.inUnit()) {
        m_held.append(o);
        return 0;
    }
    return grava(o);
}

void OccurrenceLog::writeHeld() {
    // The member list is emptied before the loop, because grava runs window messages and the
    // connection check. An occurrence reported from there while a unit is open goes into the fresh
    // list and doesn't disturb this iteration. grava doesn't test inUnit again, so call this only
    // once the unit has ended.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held& o : held)
        grava(o);
}

// Returns 0 for success and failure alike, so callers can't learn the outcome from it.
int OccurrenceLog::grava(const Held& o) {
    m_with.view->processEvents();
    // The check runs before the query is created, so the query is made on the connection as the
    // check leaves it.
    if (o.verifConexao && m_with.checaConexao)
        m_with.checaConexao();

    DbConnection& erp = m_with.erp;
    // The time of writing: a held occurrence is dated when it is stored, not when it was reported.
    const QDateTime agora = QDateTime::currentDateTime();
    QSqlQuery QryInsOcorrenciaOnline = erp.newQuery();
    bool ok = erp.prepare(QryInsOcorrenciaOnline,
                          QStringList{QStringLiteral("INSERT INTO TAB_OCORRENCIA_ONLINE (COD_LOJA, DTA_OCORRENCIA, "
                                                     "DTA_CUPOM, NUM_PDV, NUM_CUPOM_FISCAL, DES_TITULO, DES_EXCECAO, "
                                                     "DES_TEXTO, DES_SQL, NUM_TIPO)"),
                                      QStringLiteral("VALUES (:COD_LOJA, :DTA_OCORRENCIA, :DTA_CUPOM, :NUM_PDV, "
                                                     ":NUM_CUPOM_FISCAL, :DES_TITULO, :DES_EXCECAO, :DES_TEXTO, "
                                                     ":DES_SQL, :NUM_TIPO)")});
    if (ok) {
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":COD_LOJA"), o.loja);
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":DTA_OCORRENCIA"), agora);
        // Only the day is kept, and a coupon without a valid date gets today's.
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":DTA_CUPOM"), (o.data.isValid() ? o.data : agora).date());
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":NUM_PDV"), o.pdv);
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":NUM_CUPOM_FISCAL"), o.cupom);
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":DES_TITULO"), cabe(o.titulo));
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":DES_EXCECAO"), cabe(semQuebras(o.mensagem)));
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":DES_TEXTO"), cabe(semQuebras(o.texto)));
        // The statement comes last, so it is what the cut shortens. With a 50-character trace
        // point, the label takes 24 and the separator 3, which leaves 4000 - 77 = 3923 characters
        // of SQL.
        QryInsOcorrenciaOnline.bindValue(
            QStringLiteral(":DES_SQL"),
            cabe(QStringLiteral("Ultimo ponto depuração: ") + o.ultimoPonto + QStringLiteral(" - ") + o.sql));
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":NUM_TIPO"), o.numTipo);
        ok = erp.execWrite(QryInsOcorrenciaOnline);
    }
    if (!ok) {
        erp.rollbackIfActive();
        // Traced and not passed to HandleError, which would attempt another insert into the same
        // table and could repeat without end.
        m_with.trace.ModoDepuracao(QStringLiteral("Erro no registro de LOG.") +
                                   DbConnection::errorText(QryInsOcorrenciaOnline.lastError()));
        return 0;
    }
    if (m_with.gravado)
        m_with.gravado();
    return 0;
}

bool OccurrenceLog::registradaHoje(const CouponKey& chave, const QString& titulo, const QString& texto) {
    const QDate hoje = QDate::currentDate();
    ClientDataset ocorrencias;
    // The range is half-open, from midnight today up to but excluding midnight tomorrow, so it
    // covers the whole day without depending on the time precision of the column. Title and text
    // pass through the same cutting and line-break steps as in grava; a 4,100-character text
    // compared uncut would never equal the 4,000 stored. The exception text isn't compared, so the
    // same failure with another message still counts as reported.
    const bool lida = ocorrencias.open(
        m_with.erp,
        {QStringLiteral("SELECT COUNT(*) AS QTD FROM TAB_OCORRENCIA_ONLINE"),
         QStringLiteral("WHERE DTA_OCORRENCIA >= :DE AND DTA_OCORRENCIA < :ATE"),
         QStringLiteral("AND COD_LOJA = :COD_LOJA AND NUM_PDV = :NUM_PDV AND NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL"),
         QStringLiteral("AND DES_TITULO = :DES_TITULO AND DES_TEXTO = :DES_TEXTO")},
        {{QStringLiteral(":DE"), QDateTime(hoje, QTime(0, 0))},
         {QStringLiteral(":ATE"), QDateTime(hoje.addDays(1), QTime(0, 0))},
         {QStringLiteral(":COD_LOJA"), chave.loja},
         {QStringLiteral(":NUM_PDV"), chave.pdv},
         {QStringLiteral(":NUM_CUPOM_FISCAL"), chave.cupom},
         {QStringLiteral(":DES_TITULO"), cabe(titulo)},
         {QStringLiteral(":DES_TEXTO"), cabe(semQuebras(texto))}});
    // COUNT(*) gives one row even when nothing matches, so having no row is treated as a failed
    // read and not as zero.
    if (!lida || !ocorrencias.first()) {
        m_with.trace.ModoDepuracao(QStringLiteral("Leitura das ocorrências do dia falhou: ") + ocorrencias.lastError());
        return false;
    }
    return ocorrencias.asInteger(QStringLiteral("QTD")) > 0;
}

// Call this outside a coupon's unit of work: it doesn't hold events back as HandleError does, and
// it ends by committing or rolling back on the shared ERP connection. Each step runs only if those
// before it succeeded, and the first failure leaves its reason in erro for the single exit at the
// end.
bool OccurrenceLog::registraLogOnline(int pLoja, int pIndice, int pTipoLog, int pPDV, const QString& pUsuario,
                                      const QString& pMensagem, const QDate& pDataMR) {
    DbConnection& erp = m_with.erp;
    QString erro;
    // Statements of one transaction on Firebird must be prepared after it began (see DbConnection).
    bool ok = erp.startTransactionIfNone();
    if (!ok)
        erro = DbConnection::errorText(erp.database().lastError());

    MaquinaDoEvento origem;
    if (ok && pIndice == 0) {
        ok = m_with.maquinaDaLoja(pLoja, &origem, &erro);
    } else if (ok) {
        // Any mode other than 0 lands here. The store is set from the argument afterwards, since
        // the identity's own codLoja has no meaning for the event.
        origem = m_with.estaMaquina();
        origem.codLoja = pLoja;
    }

    if (ok) {
        QSqlQuery QryLogOnline = erp.newQuery();
        const QStringList sql{QStringLiteral("INSERT INTO TAB_LOG_ONLINE (DTA_LOG, "),
                              QStringLiteral("\t\t\t\tCOD_LOJA, "),
                              QStringLiteral("\t\t\t\tDES_USUARIO, "),
                              QStringLiteral("\t\t\t\tDES_MAQUINA, "),
                              QStringLiteral("\t\t\t\tDES_PATH_APLICACAO, "),
                              QStringLiteral("\t\t\t\tNUM_IP, "),
                              QStringLiteral("\t\t\t\tDES_LOG,"),
                              QStringLiteral("\t\t\t\tNUM_TIPO_LOG,"),
                              QStringLiteral("\t\t\t\tNUM_PDV,"),
                              QStringLiteral("\t\t\t\tDTA_MR)"),
                              QStringLiteral("\t\t\tVALUES (:DTA_LOG, "),
                              QStringLiteral("\t\t\t\t\t:COD_LOJA, "),
                              QStringLiteral("\t\t\t\t\t:DES_USUARIO, "),
                              QStringLiteral("\t\t\t\t\t:DES_MAQUINA, "),
                              QStringLiteral("\t\t\t\t\t:DES_PATH_APLICACAO, "),
                              QStringLiteral("\t\t\t\t\t:NUM_IP, "),
                              QStringLiteral("\t\t\t\t\t:DES_LOG,"),
                              QStringLiteral("\t\t\t\t\t:NUM_TIPO_LOG,"),
                              QStringLiteral("\t\t\t\t\t:NUM_PDV,"),
                              QStringLiteral("\t\t\t\t\t:DTA_MR)")};
        ok = erp.prepare(QryLogOnline, sql);
        if (ok) {
            QryLogOnline.bindValue(QStringLiteral(":DTA_LOG"), QDateTime::currentDateTime());
            QryLogOnline.bindValue(QStringLiteral(":COD_LOJA"), origem.codLoja);
            QryLogOnline.bindValue(QStringLiteral(":DES_USUARIO"), pUsuario);
            QryLogOnline.bindValue(QStringLiteral(":DES_MAQUINA"), origem.maquina);
            QryLogOnline.bindValue(QStringLiteral(":DES_PATH_APLICACAO"), origem.pathAplicacao);
            QryLogOnline.bindValue(QStringLiteral(":NUM_IP"), origem.ip);
            QryLogOnline.bindValue(QStringLiteral(":DES_LOG"), pMensagem);
            QryLogOnline.bindValue(QStringLiteral(":NUM_TIPO_LOG"), pTipoLog);
            QryLogOnline.bindValue(QStringLiteral(":NUM_PDV"), pPDV);
            QryLogOnline.bindValue(QStringLiteral(":DTA_MR"), pDataMR);
            ok = erp.execWrite(QryLogOnline);
        }
        // Read here because the query, and its error with it, is gone once this block ends.
        if (!ok)
            erro = DbConnection::errorText(QryLogOnline.lastError());
    }

    // The event counts as recorded only after the commit; a failure here takes the same rollback
    // and error box as a failed insert.
    if (ok && !erp.commitIfActive()) {
        ok = false;
        erro = DbConnection::errorText(erp.database().lastError());
    }
    if (!ok) {
        erp.rollbackIfActive();
        // A failure that left no text still gets a message, built from the event's own text, so
        // the box isn't empty.
        m_with.view->mensagemErro(erro.isEmpty() ? QStringLiteral("Falha ao registrar o evento: ") + pMensagem : erro);
        return false;
    }
    // Called after the commit, so a reload of the log can find the new row.
    if (m_with.gravado)
        m_with.gravado();
    return true;
}
