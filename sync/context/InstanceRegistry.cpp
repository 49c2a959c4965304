/*
 * Guards a store with a row in TAB_INSTANCIA_ONLINE of the ERP database. verificaInstanciaAberta
 * is the way in: option 0 reads the row, deletes a stale or own one and inserts a new one, while
 * other options only read it and may end the program. atualizaVerificacao then moves the heartbeat
 * forward, which is what the start-up check of another copy measures, and removeInstancia deletes
 * the row at closing. The private steps hand back a failure with an error text, and the public
 * calls either turn it into an occurrence or pass it on. Connection, identity and log come from
 * the shared SyncContext.
 */
#include "context/InstanceRegistry.h"

#include "context/SyncContext.h"
#include "data/TDMTabGST.h"

#include <QSqlQuery>

namespace {

// Taking a row over removes it and checks again; a store whose row keeps coming back (another copy
// registering at the same moment) is not fought over for ever.
constexpr int kMaxRodadas = 5;

} // namespace

// Keeps a plain pointer that is not owned here, so the context must outlive the registry.
InstanceRegistry::InstanceRegistry(SyncContext* ctx) : m_ctx(ctx) {}

// The column order is a contract: leInstancia reads the result by position (0, 1, 2, 5, 6 and 7),
// so a new column belongs at the end and a moved one must be moved there too.
QStringList InstanceRegistry::sqlLeitura() {
    return {QStringLiteral("SELECT tab_instancia_online.cod_loja,"),
            QStringLiteral("       tab_instancia_online.des_maquina,"),
            QStringLiteral("       tab_instancia_online.hra_ult_verificacao,"),
            QStringLiteral("       tab_instancia_online.dta_cadastro,"),
            QStringLiteral("       tab_instancia_online.des_path_aplicacao,"),
            QStringLiteral("       tab_instancia_online.num_ip,"),
            QStringLiteral("       tab_instancia_online.des_usuario_so,"),
            QStringLiteral("       tab_instancia_online.num_tipo_frente"),
            QStringLiteral("FROM tab_instancia_online"),
            QStringLiteral("WHERE tab_instancia_online.cod_loja = :COD_LOJA AND"),
            QStringLiteral("      tab_instancia_online.num_tipo_frente = :NUM_TIPO_FRENTE")};
}

// Two results must be kept apart: false means the query failed and *erro is set, while true with
// an empty *registro means the store has no row. The reset at the top makes sure that a value from
// an earlier call cannot pass for a row that was just read.
bool InstanceRegistry::leInstancia(int pLoja, std::optional<Registro>* registro, QString* erro) {
    registro->reset();
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QSqlQuery QryInstancia = erp.newQuery();
    bool ok = erp.prepare(QryInstancia, sqlLeitura());
    if (ok) {
        QryInstancia.bindValue(QStringLiteral(":COD_LOJA"), pLoja);
        QryInstancia.bindValue(QStringLiteral(":NUM_TIPO_FRENTE"), SyncContext::vNumTipoFrente);
        ok = erp.exec(QryInstancia);
    }
    if (!ok) {
        *erro = DbConnection::errorText(QryInstancia.lastError());
        return false;
    }
    // Only the first row is taken. Positions 3 and 4, the registration date and the application
    // path, are skipped because no check uses them.
    if (QryInstancia.next()) {
        Registro r;
        r.codLoja = QryInstancia.value(0).toInt();
        r.maquina = QryInstancia.value(1).toString();
        // A NULL heartbeat becomes an invalid QDateTime, which verificaAbertura relies on to
        // recognise a row without one.
        r.ultVerificacao = QryInstancia.value(2).toDateTime();
        r.ip = QryInstancia.value(5).toString();
        r.usuario = QryInstancia.value(6).toString();
        r.tipoFrente = QryInstancia.value(7).toInt();
        *registro = r;
    }
    return true;
}

// Inserts without looking for an existing row, so verificaAbertura calls it only after leInstancia
// found none.
bool InstanceRegistry::registraInstancia(int pLoja, QString* erro) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    const MachineIdentity& eu = m_ctx->identidade;
    QSqlQuery QryInstancia = erp.newQuery();
    const QStringList sql{QStringLiteral("INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA,"),
                          QStringLiteral("\t\t\t\t  DES_MAQUINA,"),
                          QStringLiteral("\t\t\t\t  HRA_ULT_VERIFICACAO,"),
                          QStringLiteral("\t\t\t\t  DTA_CADASTRO,"),
                          QStringLiteral("\t\t\t\t  DES_PATH_APLICACAO,"),
                          QStringLiteral("\t\t\t\t  NUM_IP,"),
                          QStringLiteral("\t\t\t\t  DES_USUARIO_SO,"),
                          QStringLiteral("\t\t\t\t  NUM_TIPO_FRENTE)"),
                          QStringLiteral("         VALUES (:COD_LOJA,"),
                          QStringLiteral("\t\t\t\t  :DES_MAQUINA,"),
                          QStringLiteral("\t\t\t\t  :HRA_ULT_VERIFICACAO,"),
                          QStringLiteral("\t\t\t\t  :DTA_CADASTRO,"),
                          QStringLiteral("\t\t\t\t  :DES_PATH_APLICACAO,"),
                          QStringLiteral("\t\t\t\t  :NUM_IP,"),
                          QStringLiteral("\t\t\t\t  :DES_USUARIO_SO,"),
                          QStringLiteral("\t\t\t\t  :NUM_TIPO_FRENTE)")};
    bool ok = erp.prepare(QryInstancia, sql);
    if (ok) {
        // One reading of the clock serves both columns, so heartbeat and registration date cannot
        // fall on different days around midnight. The time is this machine's, not the database
        // server's.
        const QDateTime agora = QDateTime::currentDateTime();
        QryInstancia.bindValue(QStringLiteral(":COD_LOJA"), pLoja);
        QryInstancia.bindValue(QStringLiteral(":DES_MAQUINA"), eu.maquina);
        QryInstancia.bindValue(QStringLiteral(":HRA_ULT_VERIFICACAO"), agora);
        QryInstancia.bindValue(QStringLiteral(":DTA_CADASTRO"), agora.date());
        QryInstancia.bindValue(QStringLiteral(":DES_PATH_APLICACAO"), eu.pathAplicacao);
        QryInstancia.bindValue(QStringLiteral(":NUM_IP"), eu.ip);
        QryInstancia.bindValue(QStringLiteral(":DES_USUARIO_SO"), eu.usuario);
        QryInstancia.bindValue(QStringLiteral(":NUM_TIPO_FRENTE"), SyncContext::vNumTipoFrente);
        ok = erp.execWrite(QryInstancia);
    }
    if (!ok)
        *erro = DbConnection::errorText(QryInstancia.lastError());
    return ok;
}

// Matches on store and NUM_TIPO_FRENTE alone, whichever machine wrote the row. That is what lets a
// start-up clear a stale row left by another machine, and it means the caller must have decided
// beforehand that the row may go.
bool InstanceRegistry::apagaInstancia(int pLoja, QString* erro) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QSqlQuery QryInstancia = erp.newQuery();
    const QStringList sql{QStringLiteral("DELETE FROM TAB_INSTANCIA_ONLINE"),
                          QStringLiteral("WHERE TAB_INSTANCIA_ONLINE.cod_loja = :COD_LOJA AND"),
                          QStringLiteral("      TAB_INSTANCIA_ONLINE.NUM_TIPO_FRENTE = :NUM_TIPO_FRENTE")};
    bool ok = erp.prepare(QryInstancia, sql);
    if (ok) {
        QryInstancia.bindValue(QStringLiteral(":COD_LOJA"), pLoja);
        QryInstancia.bindValue(QStringLiteral(":NUM_TIPO_FRENTE"), SyncContext::vNumTipoFrente);
        ok = erp.execWrite(QryInstancia);
    }
    if (!ok)
        *erro = DbConnection::errorText(QryInstancia.lastError());
    return ok;
}

void InstanceRegistry::registraErro(int pLoja, const QString& erro) {
    m_ctx->log.record(CouponKey::now(pLoja), OccurrenceKind::Erro, QStringLiteral("verificaInstanciaAberta"),
                      QStringLiteral("Erro na procedure verificaInstanciaAberta"), QStringLiteral("Erro : ") + erro);
}

// Both a clean result and a failed check return true; false is kept for Resultado::Encerra. A
// caller that needs to know about a database error finds it only in the occurrence log. Any pOpcao
// other than 0 takes the reconnection path, where stop is not used.
bool InstanceRegistry::verificaInstanciaAberta(int pOpcao, int pLoja, StartupStop* stop) {
    QString erro;
    const Resultado resultado =
        pOpcao == 0 ? verificaAbertura(pLoja, stop, &erro) : verificaAposReconexao(pLoja, &erro);
    if (resultado == Resultado::Falhou)
        registraErro(pLoja, erro);
    return resultado != Resultado::Encerra;
}

// Each round ends in one of three ways: no row, so this copy registers and goes on; a row that may
// be taken over, so it is deleted and the next round reads again; or a live row of someone else,
// so the program must end. Reading again after the delete, instead of inserting at once, shows
// whether another copy registered in between.
InstanceRegistry::Resultado InstanceRegistry::verificaAbertura(int pLoja, StartupStop* stop, QString* erro) {
    for (int rodada = 0; rodada < kMaxRodadas; ++rodada) {
        // Set again in every round, so a value assigned from outside does not survive a start-up
        // check.
        tempoInstancia = 10;
        m_ctx->trace.ModoDepuracao(QStringLiteral("3 - verificaInstanciaAberta"));
        m_ctx->trace.ModoDepuracao(QStringLiteral("4 - verificaInstanciaAberta: CodLoja") + QString::number(pLoja) +
                                   QStringLiteral("NUM_TIPO_FRENTE:") + QString::number(SyncContext::vNumTipoFrente));

        std::optional<Registro> registro;
        if (!leInstancia(pLoja, &registro, erro))
            return Resultado::Falhou;
        const QDate hoje = QDate::currentDate();
        // The row is inserted before the opening event is recorded, because the event log reads
        // its machine data from that row.
        if (!registro) {
            if (!registraInstancia(pLoja, erro))
                return Resultado::Falhou;
            m_ctx->log.registraLogOnline(pLoja, 0, 0, 0, QStringLiteral("-"), QStringLiteral("Abertura do VARNO."),
                                         hoje);
            return Resultado::Continua;
        }

        const Registro& r = *registro;
        // With a heartbeat of 12:00 and 10 minutes, vence is 12:10: at 12:05 the row is live, at
        // 12:15 it is stale. At exactly 12:10 both tests below hold, and the row can be taken
        // over.
        const QDateTime agora = QDateTime::currentDateTime();
        // A row without a heartbeat has never been renewed: it counts as stale.
        const QDateTime vence =
            r.ultVerificacao.isValid() ? r.ultVerificacao.addSecs(qint64(tempoInstancia) * 60) : QDateTime();
        const bool viva = vence.isValid() && vence >= agora;
        const MachineIdentity& eu = m_ctx->identidade;
        // The query already filtered on store and NUM_TIPO_FRENTE, so address and user decide
        // here; the machine name is not compared. This lets a copy restarted a few minutes after
        // it was cut off reclaim its row without waiting for the 10 minutes to pass.
        const bool minha = viva && r.codLoja == pLoja && r.tipoFrente == SyncContext::vNumTipoFrente && r.ip == eu.ip &&
                           r.usuario == eu.usuario;
        const bool vencida = !vence.isValid() || vence <= agora;

        if (minha || vencida) {
            const QString mensagem = (minha ? QStringLiteral("Instancia encerrada por inatividade a menos de ")
                                            : QStringLiteral("Instancia encerrada por inatividade a mais de ")) +
                                     QString::number(tempoInstancia) + QStringLiteral(" minutos.");
            // Recorded before the delete, while the event log can still find the row it reads the
            // machine data from.
            m_ctx->log.registraLogOnline(pLoja, 0, 0, 0, QStringLiteral("Varno"), mensagem, hoje);
            if (!apagaInstancia(pLoja, erro))
                return Resultado::Falhou;
            // Back to the read: normally the next round finds no row and registers this copy.
            continue;
        }

        // stop may be null, as it is by default; the result is the same, only the warning text is
        // lost.
        if (stop)
            stop->set(StartupStop::Box::Alerta,
                      QStringLiteral("Já existe um VARNO aberto para esta loja.\n\nNome da máquina: \"") + r.maquina +
                          QStringLiteral("\"\nUsuário do SO: ") + r.usuario + QStringLiteral("\nIP: ") + r.ip);
        return Resultado::Encerra;
    }
    *erro = QStringLiteral("o registro da loja %1 em TAB_INSTANCIA_ONLINE foi retomado %2 vezes e outra cópia "
                           "continua a registrá-lo")
                .arg(pLoja)
                .arg(kMaxRodadas);
    // Reached only when all 5 rounds deleted a row. This counts as a failure and not as Encerra,
    // so the program goes on, without a registration made by this check.
    return Resultado::Falhou;
}

// Changes nothing in the table: it neither registers this copy nor deletes a row, and the age of
// the heartbeat plays no part. A store without a row lets the program go on.
InstanceRegistry::Resultado InstanceRegistry::verificaAposReconexao(int pLoja, QString* erro) {
    std::optional<Registro> registro;
    if (!leInstancia(pLoja, &registro, erro))
        return Resultado::Falhou;
    if (!registro)
        return Resultado::Continua;
    const Registro& r = *registro;
    const MachineIdentity& eu = m_ctx->identidade;
    if (r.codLoja != pLoja || r.tipoFrente != SyncContext::vNumTipoFrente || r.ip == eu.ip || r.usuario == eu.usuario)
        return Resultado::Continua;

    m_ctx->log.registraLogOnline(pLoja, 0, 0, 0, QString(),
                                 QStringLiteral("Fechamento da aplicação após perda de conexão e abertura de outra "
                                                "instancia"),
                                 QDate::currentDate());
    // This check may run inside the cycle, on the engine thread: the cycle sees the switch at its next
    // look, nothing waits for it here.
    m_ctx->online.store(false);
    // The hook may be unset, so it is tested first. The empty StartupStop carries no message; the
    // result is Encerra whether or not the hook ran.
    if (m_ctx->encerrarPrograma)
        m_ctx->encerrarPrograma(StartupStop{});
    return Resultado::Encerra;
}

bool InstanceRegistry::atualizaVerificacao(const QList<int>& lojasErp,
                                           const std::function<bool(QString*)>& gravaINIServico) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    // Remembers the store being renewed so that the occurrence can name it. With an empty list it
    // stays 0, and a failure of the file is then recorded under store 0.
    int lojaEmMaos = 0;
    QString erro;
    bool ok = true;
    const QStringList sql{QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE"),
                          QStringLiteral("SET TAB_INSTANCIA_ONLINE.hra_ult_verificacao = :DTA_ULT_VERIFICACAO"),
                          QStringLiteral("WHERE TAB_INSTANCIA_ONLINE.cod_loja = :COD_LOJA AND"),
                          QStringLiteral("      TAB_INSTANCIA_ONLINE.NUM_TIPO_FRENTE = :NUM_TIPO_FRENTE")};
    // Stops at the first store that fails: the stores after it are not renewed in this call. With
    // stores 1, 2 and 3 and a failure at 2, store 3 keeps its earlier heartbeat.
    for (int loja : lojasErp) {
        lojaEmMaos = loja;
        QSqlQuery QryInstancia = erp.newQuery();
        ok = erp.prepare(QryInstancia, sql);
        if (ok) {
            QryInstancia.bindValue(QStringLiteral(":DTA_ULT_VERIFICACAO"), QDateTime::currentDateTime());
            QryInstancia.bindValue(QStringLiteral(":COD_LOJA"), loja);
            QryInstancia.bindValue(QStringLiteral(":NUM_TIPO_FRENTE"), SyncContext::vNumTipoFrente);
            ok = erp.execWrite(QryInstancia);
        }
        if (!ok) {
            erro = DbConnection::errorText(QryInstancia.lastError());
            break;
        }
    }
    // The file is written only after every store was renewed, so a database failure leaves it
    // untouched. An empty function skips this step and counts as success; an empty store list
    // still reaches it.
    if (ok && gravaINIServico) {
        ok = gravaINIServico(&erro);
        // gravaINIServico may fail without a text, and the occurrence would then give no cause.
        if (!ok && erro.isEmpty())
            erro = QStringLiteral("falha ao gravar o arquivo de verificação do serviço");
    }
    if (!ok) {
        m_ctx->log.record(CouponKey::now(lojaEmMaos), OccurrenceKind::Erro,
                          QStringLiteral("Atualizando verificação de funcionamento."),
                          QStringLiteral("Falha na atualização de verificação de funcionamento"),
                          QStringLiteral("Erro : ") + erro);
        return false;
    }
    return true;
}

// Unlike the checks, this one records nothing: the error goes back to the caller in *erro.
bool InstanceRegistry::removeInstancia(int pLoja, QString* erro) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    // Prepared after the transaction began, as Firebird needs.
    bool ok = erp.startTransactionIfNone();
    if (!ok)
        *erro = DbConnection::errorText(erp.database().lastError());
    if (ok)
        ok = apagaInstancia(pLoja, erro);
    // The delete counts only once the commit succeeded; a failed commit turns the result to false
    // and leads to the rollback below.
    if (ok && !erp.commitIfActive()) {
        ok = false;
        *erro = DbConnection::errorText(erp.database().lastError());
    }
    // Runs after a failure of any step, including the start, so that no transaction stays open on
    // the shared connection.
    if (!ok)
        erp.rollbackIfActive();
    return ok;
}
