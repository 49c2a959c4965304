#include "context/InstanceRegistry.h"

#include "context/SyncContext.h"
#include "data/TDMTabGST.h"
#include "db/Engine.h"
#include "log/OccurrenceLog.h"

#include <QLocale>
#include <QSqlQuery>

namespace {

// A fault switch for the tests of two copies on one store: with VARNO_FAULT_IGNORE_INSTANCES=1 the
// register is neither read nor written, so that only the ERP's own guards keep the copies apart. Off (and
// read once) in normal use.
bool registroIgnorado() {
    static const bool ignorado = qEnvironmentVariableIntValue("VARNO_FAULT_IGNORE_INSTANCES") == 1;
    return ignorado;
}

// Taking a row over removes it and checks again; a store whose row keeps coming back (another copy
// registering at the same moment) is not fought over for ever.
constexpr int kMaxRodadas = 5;

// Seconds from one reading of the server's clock to another, as the server wrote them: plain readings
// without a zone (the local zone of this copy has nothing to do with them).
qint64 segundosEntre(const QDateTime& de, const QDateTime& ate) {
    return QDateTime(de.date(), de.time(), Qt::UTC).secsTo(QDateTime(ate.date(), ate.time(), Qt::UTC));
}

// a is a later reading than b (plain readings, as segundosEntre).
bool posterior(const QDateTime& a, const QDateTime& b) {
    return a.isValid() && b.isValid() &&
           QDateTime(b.date(), b.time(), Qt::UTC) < QDateTime(a.date(), a.time(), Qt::UTC);
}

QString textoHora(const QDateTime& t) {
    return t.isValid() ? QLocale().toString(t.date(), QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
                             t.time().toString(QStringLiteral("HH:mm:ss"))
                       : QStringLiteral("nunca");
}

// The conditions that pick one copy's row: its machine, address and user, and a heartbeat not later than
// the one it wrote last. Heartbeats come from the server's clock: a later one was written by another copy.
QStringList condicoesDaCopia(bool semVerificacao) {
    return {QStringLiteral("      AND COALESCE(TAB_INSTANCIA_ONLINE.DES_MAQUINA, '') = :DES_MAQUINA"),
            QStringLiteral("      AND COALESCE(TAB_INSTANCIA_ONLINE.NUM_IP, '') = :NUM_IP"),
            QStringLiteral("      AND COALESCE(TAB_INSTANCIA_ONLINE.DES_USUARIO_SO, '') = :DES_USUARIO_SO"),
            semVerificacao ? QStringLiteral("      AND TAB_INSTANCIA_ONLINE.hra_ult_verificacao IS NULL")
                           : QStringLiteral("      AND (TAB_INSTANCIA_ONLINE.hra_ult_verificacao IS NULL OR "
                                            "TAB_INSTANCIA_ONLINE.hra_ult_verificacao <= :MARCA)")};
}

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

bool InstanceRegistry::leInstancia(int pLoja, std::optional<Registro>* registro, QString* erro) {
    return leRegistro(m_ctx->gst->SQLConnGST, pLoja, registro, erro);
}

bool InstanceRegistry::maquinaDaLoja(DbConnection& erp, int pLoja, MaquinaDoEvento* maquina, QString* erro) {
    std::optional<Registro> registro;
    if (!leRegistro(erp, pLoja, &registro, erro))
        return false;
    *maquina = registro ? MaquinaDoEvento{registro->codLoja, registro->maquina, registro->pathAplicacao, registro->ip}
                        : MaquinaDoEvento{};
    return true;
}

bool InstanceRegistry::leRegistro(DbConnection& erp, int pLoja, std::optional<Registro>* registro, QString* erro) {
    registro->reset();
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
    if (QryInstancia.next()) {
        Registro r;
        r.codLoja = QryInstancia.value(0).toInt();
        r.maquina = QryInstancia.value(1).toString();
        r.ultVerificacao = QryInstancia.value(2).toDateTime();
        r.pathAplicacao = QryInstancia.value(4).toString();
        r.ip = QryInstancia.value(5).toString();
        r.usuario = QryInstancia.value(6).toString();
        r.tipoFrente = QryInstancia.value(7).toInt();
        *registro = r;
    }
    return true;
}

// The server's time as its TIMESTAMP columns hold it (a server with time zones gives CURRENT_TIMESTAMP
// with the zone, which the driver would turn into this copy's zone).
bool InstanceRegistry::horaDoServidor(QDateTime* agora, QString* erro) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    const int bd = m_ctx->gst->BD;
    const QString sql = bd == Engine::SqlServer ? QStringLiteral("SELECT CURRENT_TIMESTAMP")
                        : bd == Engine::Oracle  ? QStringLiteral("SELECT SYSDATE FROM DUAL")
                                                : QStringLiteral("SELECT CAST(CURRENT_TIMESTAMP AS TIMESTAMP) "
                                                                  "FROM RDB$DATABASE");
    QSqlQuery q = erp.newQuery();
    if (!erp.prepare(q, sql) || !erp.exec(q) || !q.next()) {
        *erro = DbConnection::errorText(q.lastError());
        return false;
    }
    *agora = q.value(0).toDateTime();
    return true;
}

bool InstanceRegistry::registraInstancia(int pLoja, const QDateTime& agora, QString* erro) {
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
    if (ok)
        m_marcas.insert(pLoja, agora);
    else
        *erro = DbConnection::errorText(QryInstancia.lastError());
    return ok;
}

// Removes the row as it was read (or, without one, this copy's own row: its machine, user and the last
// heartbeat it wrote, when known): a row that another copy has written meanwhile is left alone.
bool InstanceRegistry::apagaInstancia(int pLoja, const std::optional<Registro>& registro, QString* erro) {
    Registro alvo;
    QStringList condicoes;
    if (registro) {
        alvo = *registro;
        condicoes = condicoesDaCopia(!alvo.ultVerificacao.isValid());
    } else {
        alvo.maquina = m_ctx->identidade.maquina;
        alvo.ip = m_ctx->identidade.ip;
        alvo.usuario = m_ctx->identidade.usuario;
        alvo.ultVerificacao = m_marcas.value(pLoja);
        condicoes = condicoesDaCopia(false);
        if (!alvo.ultVerificacao.isValid())
            condicoes.removeLast();
    }
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QSqlQuery QryInstancia = erp.newQuery();
    const QStringList sql =
        QStringList{QStringLiteral("DELETE FROM TAB_INSTANCIA_ONLINE"),
                    QStringLiteral("WHERE TAB_INSTANCIA_ONLINE.cod_loja = :COD_LOJA AND"),
                    QStringLiteral("      TAB_INSTANCIA_ONLINE.NUM_TIPO_FRENTE = :NUM_TIPO_FRENTE")} +
        condicoes;
    bool ok = erp.prepare(QryInstancia, sql);
    if (ok) {
        QryInstancia.bindValue(QStringLiteral(":COD_LOJA"), pLoja);
        QryInstancia.bindValue(QStringLiteral(":NUM_TIPO_FRENTE"), SyncContext::vNumTipoFrente);
        QryInstancia.bindValue(QStringLiteral(":DES_MAQUINA"), alvo.maquina);
        QryInstancia.bindValue(QStringLiteral(":NUM_IP"), alvo.ip);
        QryInstancia.bindValue(QStringLiteral(":DES_USUARIO_SO"), alvo.usuario);
        if (alvo.ultVerificacao.isValid())
            QryInstancia.bindValue(QStringLiteral(":MARCA"), alvo.ultVerificacao);
        ok = erp.execWrite(QryInstancia);
    }
    if (!ok)
        *erro = DbConnection::errorText(QryInstancia.lastError());
    else if (!registro)
        m_marcas.remove(pLoja);
    return ok;
}

// The heartbeat of this copy's own row, on the server's clock; *linhas is 0 when the row is no longer
// this copy's.
bool InstanceRegistry::renovaInstancia(int pLoja, int* linhas, QString* erro) {
    *linhas = 0;
    QDateTime agora;
    if (!horaDoServidor(&agora, erro))
        return false;
    const auto marca = m_marcas.constFind(pLoja);
    const bool marcaConhecida = marca != m_marcas.cend();
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    const MachineIdentity& eu = m_ctx->identidade;
    QStringList sql{QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE"),
                    QStringLiteral("SET TAB_INSTANCIA_ONLINE.hra_ult_verificacao = :DTA_ULT_VERIFICACAO"),
                    QStringLiteral("WHERE TAB_INSTANCIA_ONLINE.cod_loja = :COD_LOJA AND"),
                    QStringLiteral("      TAB_INSTANCIA_ONLINE.NUM_TIPO_FRENTE = :NUM_TIPO_FRENTE")};
    sql += condicoesDaCopia(false);
    if (!marcaConhecida)
        sql.removeLast(); // after a write whose outcome was lost: the row of this machine and user
    QSqlQuery QryInstancia = erp.newQuery();
    bool ok = erp.prepare(QryInstancia, sql);
    if (ok) {
        QryInstancia.bindValue(QStringLiteral(":DTA_ULT_VERIFICACAO"), agora);
        QryInstancia.bindValue(QStringLiteral(":COD_LOJA"), pLoja);
        QryInstancia.bindValue(QStringLiteral(":NUM_TIPO_FRENTE"), SyncContext::vNumTipoFrente);
        QryInstancia.bindValue(QStringLiteral(":DES_MAQUINA"), eu.maquina);
        QryInstancia.bindValue(QStringLiteral(":NUM_IP"), eu.ip);
        QryInstancia.bindValue(QStringLiteral(":DES_USUARIO_SO"), eu.usuario);
        if (marcaConhecida)
            QryInstancia.bindValue(QStringLiteral(":MARCA"), *marca);
        ok = erp.execWrite(QryInstancia);
    }
    if (!ok) {
        // Whether the row now holds the new heartbeat is not known.
        m_marcas.remove(pLoja);
        *erro = DbConnection::errorText(QryInstancia.lastError());
        return false;
    }
    *linhas = QryInstancia.numRowsAffected();
    if (*linhas > 0)
        m_marcas.insert(pLoja, agora);
    return true;
}

InstanceRegistry::Posse InstanceRegistry::posse(const std::optional<Registro>& registro) const {
    if (!registro)
        return Posse::Ausente;
    const Registro& r = *registro;
    const MachineIdentity& eu = m_ctx->identidade;
    if (!eu.mesmaMaquina(r.maquina, r.ip) || r.usuario != eu.usuario)
        return Posse::Tomada;
    // The same machine and user: another copy of it when the heartbeat is later than the one this copy
    // wrote last.
    const auto marca = m_marcas.constFind(r.codLoja);
    if (marca != m_marcas.cend() && posterior(r.ultVerificacao, *marca))
        return Posse::Tomada;
    return Posse::Minha;
}

QString InstanceRegistry::avisoTomada(int pLoja, const Registro& outra) const {
    return QStringLiteral("A loja %1 passou a ser atendida por outra cópia do VARNO: máquina \"%2\", usuário do SO "
                          "%3, IP %4, última verificação em %5 (horário do servidor do ERP). Esta cópia parou de "
                          "lançar e será encerrada.")
        .arg(pLoja)
        .arg(outra.maquina, outra.usuario, outra.ip, textoHora(outra.ultVerificacao));
}

void InstanceRegistry::paraPorTomada(int pLoja, const Registro& outra) {
    // Nothing more is posted: the run in hand sees the switch at its next look.
    m_ctx->online.store(false);
    const QString aviso = avisoTomada(pLoja, outra);
    m_ctx->log.record(CouponKey::now(pLoja), OccurrenceKind::Erro, QStringLiteral("verificaInstanciaAberta"),
                      QStringLiteral("Registro da loja tomado por outra instancia"), aviso);
    StartupStop stop;
    stop.set(StartupStop::Box::Alerta, aviso);
    if (m_ctx->encerrarPrograma)
        m_ctx->encerrarPrograma(stop);
}

bool InstanceRegistry::confereInstancias(const QList<int>& lojasErp) {
    if (registroIgnorado())
        return true;
    for (int loja : lojasErp) {
        std::optional<Registro> registro;
        QString erro;
        if (!leInstancia(loja, &registro, &erro))
            return true;
        if (posse(registro) == Posse::Tomada) {
            paraPorTomada(loja, *registro);
            return false;
        }
    }
    return true;
}

void InstanceRegistry::registraErro(int pLoja, const QString& erro) {
    m_ctx->log.recordRoutineFailure(Routine::procedure(QStringLiteral("verificaInstanciaAberta")),
                                    CouponKey::now(pLoja), QStringLiteral("Erro : ") + erro);
}

bool InstanceRegistry::verificaInstanciaAberta(int pOpcao, int pLoja, StartupStop* stop) {
    if (registroIgnorado())
        return true;
    QString erro;
    const Resultado resultado =
        pOpcao == 0 ? verificaAbertura(pLoja, stop, &erro) : verificaAposReconexao(pLoja, &erro);
    if (resultado == Resultado::Falhou)
        registraErro(pLoja, erro);
    return resultado != Resultado::Encerra;
}

InstanceRegistry::Resultado InstanceRegistry::verificaAbertura(int pLoja, StartupStop* stop, QString* erro) {
    // After an insert refused because another copy registered the store in the meantime, its row is
    // never taken as this copy's own leftover, even with the same machine and user.
    bool corrida = false;
    for (int rodada = 0; rodada < kMaxRodadas; ++rodada) {
        tempoInstancia = 10;
        m_ctx->trace.ModoDepuracao(QStringLiteral("3 - verificaInstanciaAberta"));
        m_ctx->trace.ModoDepuracao(QStringLiteral("4 - verificaInstanciaAberta: CodLoja") + QString::number(pLoja) +
                                   QStringLiteral("NUM_TIPO_FRENTE:") + QString::number(SyncContext::vNumTipoFrente));

        std::optional<Registro> registro;
        if (!leInstancia(pLoja, &registro, erro))
            return Resultado::Falhou;
        QDateTime agora;
        if (!horaDoServidor(&agora, erro))
            return Resultado::Falhou;
        const QDate hoje = QDate::currentDate();
        if (!registro) {
            if (!registraInstancia(pLoja, agora, erro)) {
                // Another copy may have registered the store between the read and the insert: the next
                // round reads its row and decides.
                corrida = true;
                continue;
            }
            m_ctx->log.registraLogOnline(pLoja, 0, 0, 0, QStringLiteral("-"), QStringLiteral("Abertura do VARNO."),
                                         hoje);
            return Resultado::Continua;
        }

        const Registro& r = *registro;
        // Age on the server's clock. A row without a heartbeat has never been renewed, and one that
        // claims a heartbeat more than tempoInstancia minutes ahead of the server was not written on
        // its clock: both count as stale.
        const qint64 limite = qint64(tempoInstancia) * 60;
        const qint64 idade = r.ultVerificacao.isValid() ? segundosEntre(r.ultVerificacao, agora) : limite;
        const bool viva = idade < limite && idade > -limite;
        const MachineIdentity& eu = m_ctx->identidade;
        const bool minha = viva && !corrida && r.codLoja == pLoja && r.tipoFrente == SyncContext::vNumTipoFrente &&
                           eu.mesmaMaquina(r.maquina, r.ip) && r.usuario == eu.usuario;

        if (minha || !viva) {
            const QString mensagem = (minha ? QStringLiteral("Instancia encerrada por inatividade a menos de ")
                                            : QStringLiteral("Instancia encerrada por inatividade a mais de ")) +
                                     QString::number(tempoInstancia) + QStringLiteral(" minutos.");
            m_ctx->log.registraLogOnline(pLoja, 0, 0, 0, QStringLiteral("Varno"), mensagem, hoje);
            if (!apagaInstancia(pLoja, registro, erro))
                return Resultado::Falhou;
            continue;
        }

        if (stop)
            stop->set(StartupStop::Box::Alerta,
                      QStringLiteral("Já existe um VARNO aberto para esta loja.\n\nNome da máquina: \"") + r.maquina +
                          QStringLiteral("\"\nUsuário do SO: ") + r.usuario + QStringLiteral("\nIP: ") + r.ip +
                          QStringLiteral("\nÚltima verificação: ") + textoHora(r.ultVerificacao) +
                          QStringLiteral(" (horário do servidor do ERP)"));
        return Resultado::Encerra;
    }
    if (erro->isEmpty())
        *erro = QStringLiteral("o registro da loja %1 em TAB_INSTANCIA_ONLINE foi retomado %2 vezes e outra cópia "
                               "continua a registrá-lo")
                    .arg(pLoja)
                    .arg(kMaxRodadas);
    return Resultado::Falhou;
}

InstanceRegistry::Resultado InstanceRegistry::verificaAposReconexao(int pLoja, QString* erro) {
    std::optional<Registro> registro;
    if (!leInstancia(pLoja, &registro, erro))
        return Resultado::Falhou;
    if (posse(registro) != Posse::Tomada)
        return Resultado::Continua;

    m_ctx->log.registraLogOnline(pLoja, 0, 0, 0, QString(),
                                 QStringLiteral("Fechamento da aplicação após perda de conexão e abertura de outra "
                                                "instancia"),
                                 QDate::currentDate());
    // This check may run inside the cycle, on the engine thread: the cycle sees the switch at its next
    // look, nothing waits for it here.
    m_ctx->online.store(false);
    if (m_ctx->encerrarPrograma) {
        StartupStop stop;
        stop.set(StartupStop::Box::Alerta, avisoTomada(pLoja, *registro));
        m_ctx->encerrarPrograma(stop);
    }
    return Resultado::Encerra;
}

bool InstanceRegistry::atualizaVerificacao(const QList<int>& lojasErp,
                                           const std::function<bool(QString*)>& gravaINIServico) {
    if (registroIgnorado())
        return true;
    int lojaEmMaos = 0;
    QString erro;
    bool ok = true;
    for (int loja : lojasErp) {
        lojaEmMaos = loja;
        int linhas = 0;
        ok = renovaInstancia(loja, &linhas, &erro);
        if (!ok)
            break;
        if (linhas > 0)
            continue;
        // The row is no longer this copy's: another copy holds it, or it is gone and is registered again.
        std::optional<Registro> registro;
        ok = leInstancia(loja, &registro, &erro);
        if (!ok)
            break;
        if (registro) {
            paraPorTomada(loja, *registro);
            return false;
        }
        StartupStop stop;
        if (!verificaInstanciaAberta(0, loja, &stop)) {
            m_ctx->online.store(false);
            if (m_ctx->encerrarPrograma)
                m_ctx->encerrarPrograma(stop);
            return false;
        }
    }
    if (ok && gravaINIServico) {
        ok = gravaINIServico(&erro);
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

bool InstanceRegistry::removeInstancia(int pLoja, QString* erro) {
    if (registroIgnorado())
        return true;
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    // Prepared after the transaction began, as Firebird needs.
    bool ok = erp.startTransactionIfNone();
    if (!ok)
        *erro = DbConnection::errorText(erp.database().lastError());
    if (ok)
        ok = apagaInstancia(pLoja, std::nullopt, erro);
    if (ok && !erp.commitIfActive()) {
        ok = false;
        *erro = DbConnection::errorText(erp.database().lastError());
    }
    if (!ok)
        erp.rollbackIfActive();
    return ok;
}
