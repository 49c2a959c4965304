/*
 * Compares a day's point-of-sale totals with the posted ones through ERP procedures, turns the
 * differences into a text report and mails it. envioAnaliseCriticas drives the daily job: it looks
 * for the day's marker, finds the last day with sales, runs analiseVendas and then writes the
 * marker. analiseVendas fills m_relatorio store by store and hands the joined lines to enviaEmail.
 * An ERP failure is logged and ends the job before the marker; a mail failure is only logged, so
 * the marker is still written.
 */
#include "mail/CriticalAnalysis.h"

#include "app/Version.h"
#include "context/SyncContext.h"
#include "data/TDMTabGST.h"
#include "db/ClientDataset.h"
#include "db/Engine.h"
#include "db/PlainDateTime.h"
#include "log/OccurrenceLog.h"
#include "mail/MailSettings.h"
#include "mail/SmtpMailer.h"
#include "posting/Cancellations.h"

#include <QDateTime>
#include <QSqlQuery>

namespace {

const QString kTituloEnvio = QStringLiteral("Encaminhamento de análise");
const QString kFalhaConexao = QStringLiteral("Falha ao se conectar com o host SMTP");
const QString kPrefixoErroEnvio = QStringLiteral("Erro no encaminhamento de análise de críticas PDV. Erro: ");

// The work table keeps its rows per connection, but only committed ones reach the next statement: the
// driver commits a procedure call when its query is released, so each statement lives in this scope.
bool executa(DbConnection& erp, const QString& sql, const QVariantMap& valores, QString* erro) {
    QSqlQuery query = erp.newQuery();
    bool ok = erp.prepare(query, sql);
    if (ok) {
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            query.bindValue(it.key(), it.value());
        ok = erp.execWrite(query);
    }
    // The error text has to be taken here, while the query still exists. On success erro is left
    // untouched; it must not be null.
    if (!ok)
        *erro = DbConnection::errorText(query.lastError());
    return ok;
}

QString textoData(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

const QString CriticalAnalysis::kSeparador(119, QLatin1Char('-'));

// ------------------------------------------------------------------ statements

QStringList CriticalAnalysis::QryVerificaEnvio() {
    return {QStringLiteral("SELECT COUNT(*) AS QTD_REG"), QStringLiteral("FROM TAB_LOG_ONLINE"),
            QStringLiteral("WHERE TAB_LOG_ONLINE.DTA_MR = :DTA_LOG AND"),
            QStringLiteral("             TAB_LOG_ONLINE.COD_LOJA = :COD_LOJA AND"),
            QStringLiteral("             TAB_LOG_ONLINE.NUM_TIPO_LOG = :NUM_TIPO_LOG")};
}

// Both limits are strict: with whole dates and today = 31 March the window runs from 2 March to 30
// March, so today's sales do not count. MAX without GROUP BY returns one row even when nothing
// matches, with a null DTA_ULT_VDA.
QStringList CriticalAnalysis::QryVerifUltDtaVda() {
    return {QStringLiteral("SELECT MAX(DTA_SAIDA) AS DTA_ULT_VDA"),
            QStringLiteral("FROM TAB_PRODUTO_PDV "),
            QStringLiteral("INNER JOIN TAB_PDV ON (TAB_PRODUTO_PDV.NUM_PDV = TAB_PDV.COD_PDVINT)"),
            QStringLiteral("WHERE TAB_PRODUTO_PDV.dta_saida < :DTA_ATUAL AND "),
            QStringLiteral("             TAB_PRODUTO_PDV.dta_saida > :DTA_ATUAL - 30 AND"),
            QStringLiteral("             TAB_PDV.TIPO_PDV = 0")};
}

// The inner join drops a store that has no row in TAB_PARAMETRO_LOJA, just as the filter drops one
// whose TIPO_INTEGRA_FRENTE is null. The sort order becomes the order of the report's sections.
QStringList CriticalAnalysis::QryLojaCritica() {
    return {QStringLiteral("SELECT TAB_LOJA.COD_LOJA,"),
            QStringLiteral("       TAB_LOJA.DES_FANTASIA"),
            QStringLiteral("FROM TAB_LOJA"),
            QStringLiteral("     INNER JOIN TAB_PARAMETRO_LOJA ON (TAB_LOJA.COD_LOJA = TAB_PARAMETRO_LOJA.COD_LOJA)"),
            QStringLiteral("WHERE TAB_PARAMETRO_LOJA.TIPO_INTEGRA_FRENTE IS NOT NULL AND"),
            QStringLiteral("      TAB_LOJA.TIPO_LOJA = 1"),
            QStringLiteral("ORDER BY TAB_LOJA.COD_LOJA ASC")};
}

// Kept in the EXECUTE PROCEDURE form because analiseVendas passes it through AcertProc, which
// makes it a BEGIN ... END; block for Oracle and an EXEC without parentheses for SQL Server.
QStringList CriticalAnalysis::QryRelTesVda() {
    return {QStringLiteral("EXECUTE PROCEDURE STP_REL_TES_VDA(:pLOJA, :pDATA,0)")};
}

// The Oracle form is spelled out here because analiseVendas opens this text as it is, without
// AcertProc. Both forms must keep the column names, which the report loop reads by name.
QStringList CriticalAnalysis::QryResumoVendas(int BD) {
    return {QStringLiteral("SELECT OUT_DES_DIFERENCA, "), QStringLiteral(" OUT_PDV "),
            BD == Engine::Oracle ? QStringLiteral("FROM TABLE(VESTRIMOND.STP_RESUMO_VENDAS(:pLOJA, :pDATA))")
                                 : QStringLiteral("FROM STP_RESUMO_VENDAS(:pLOJA, :pDATA) ")};
}

// ------------------------------------------------------------------ the daily job

void CriticalAnalysis::envioAnaliseCriticas() {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    const QDate hoje = QDate::currentDate();
    // Cleared before the marker is looked up, so relatorio() is also empty after a call that stops
    // because the day was already done.
    m_relatorio.clear();
    auto falha = [this](const QString& mensagem) {
        m_ctx->log.record(CouponKey::now(), OccurrenceKind::Erro, QStringLiteral("Análises Varno."),
                          QStringLiteral("Erro na análise do movimento"), QStringLiteral("Erro : ") + mensagem);
    };

    ClientDataset verificaEnvio;
    if (!verificaEnvio.open(erp, QryVerificaEnvio(),
                            {{QStringLiteral(":DTA_LOG"), hoje},
                             {QStringLiteral(":COD_LOJA"), 0},
                             {QStringLiteral(":NUM_TIPO_LOG"), TipoLog::AnaliseCritica}})) {
        falha(verificaEnvio.lastError());
        return;
    }
    if (verificaEnvio.asInteger(QStringLiteral("QTD_REG")) != 0)
        return;

    ClientDataset ultimaVenda;
    if (!ultimaVenda.open(erp, QryVerifUltDtaVda(), {{QStringLiteral(":DTA_ATUAL"), hoje}})) {
        falha(ultimaVenda.lastError());
        return;
    }
    // An invalid date stands for no sale in the window: the analysis is skipped but the marker
    // below is still written, so the job does not look again today.
    const QDate dia = ultimaVenda.asDate(QStringLiteral("DTA_ULT_VDA"));
    // analiseVendas records its own failure; the day keeps no marker so that the next run repeats it.
    if (dia.isValid() && !analiseVendas(true, dia))
        return;

    // Must agree with what QryVerificaEnvio searches for (today, store 0, the same log type);
    // otherwise the next run would not find it and would mail the report again.
    m_ctx->log.registraLogOnline(0, 1, TipoLog::AnaliseCritica, 0, QStringLiteral("Varno"),
                                 QStringLiteral("Analise de críticas efetuada."), hoje);
}

// ------------------------------------------------------------------ the report

void CriticalAnalysis::registraFalhaAnalise(const QString& mensagem) {
    m_ctx->log.record({0, PlainDateTime::at(QDate::currentDate()), 0, 0}, OccurrenceKind::Erro,
                      QStringLiteral("Validação de Movimentos"), QString(),
                      QStringLiteral("Erro ao na validação da crítica de movimentos. Erro: ") + mensagem);
}

// Stops at the first ERP failure of any store and returns false, leaving the lines gathered so far
// in m_relatorio. The outcome of the mail does not change the result.
bool CriticalAnalysis::analiseVendas(bool pEnvioEmail, const QDate& pData) {
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    const int BD = m_ctx->gst->BD;
    // Read once, so that the date and the time in the heading belong to the same instant even
    // around midnight.
    const QDateTime agora = QDateTime::currentDateTime();

    m_relatorio.clear();
    m_relatorio << QStringLiteral("Analise do movimento do dia: ") + textoData(pData) + QStringLiteral(", Em ") +
                       textoData(agora.date()) + QStringLiteral(" as ") +
                       agora.time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" Varno Zanthus versao ") +
                       FN_BuscaVersaoExe();
    m_relatorio << kSeparador << QString();

    ClientDataset CdsLojaCritica;
    if (!CdsLojaCritica.open(erp, QryLojaCritica())) {
        registraFalhaAnalise(CdsLojaCritica.lastError());
        return false;
    }
    const QString fantasia = CdsLojaCritica.asString(QStringLiteral("DES_FANTASIA"));

    // The text does not depend on the store, so it is converted once and only the bound values
    // change in the loop.
    const QString relTesVda = Cancellations::AcertProc(QryRelTesVda(), BD);
    for (CdsLojaCritica.first(); !CdsLojaCritica.eof(); CdsLojaCritica.next()) {
        const int loja = CdsLojaCritica.asInteger(QStringLiteral("COD_LOJA"));
        m_relatorio << QStringLiteral("Loja ") + QString::number(loja) + QStringLiteral(" - ") +
                           CdsLojaCritica.asString(QStringLiteral("DES_FANTASIA"))
                    << QString();

        // The work table may still hold the previous store's rows, so it is emptied before the
        // procedure runs for this one. The || skips the procedure when the DELETE fails, and erro
        // then carries the message of the statement that failed.
        QString erro;
        if (!executa(erp, QStringLiteral("DELETE FROM TMP_STP_REL_CONF_CAIXA"), {}, &erro) ||
            !executa(erp, relTesVda, {{QStringLiteral(":pLOJA"), loja}, {QStringLiteral(":pDATA"), pData}}, &erro)) {
            registraFalhaAnalise(erro);
            return false;
        }

        ClientDataset diferencas;
        if (!diferencas.open(erp, QryResumoVendas(BD),
                             {{QStringLiteral(":pLOJA"), loja}, {QStringLiteral(":pDATA"), pData}})) {
            registraFalhaAnalise(diferencas.lastError());
            return false;
        }
        if (diferencas.isEmpty())
            m_relatorio << QStringLiteral("Sem movimentacao.");
        for (diferencas.first(); !diferencas.eof(); diferencas.next())
            m_relatorio << QStringLiteral("PDV ") + diferencas.asString(QStringLiteral("OUT_PDV")) +
                               QStringLiteral(" - Diferenca: ") +
                               diferencas.asString(QStringLiteral("OUT_DES_DIFERENCA"));
        m_relatorio << QString();
    }
    m_relatorio << kSeparador;

    // With no store selected the report is only the heading and the separators, and it is still
    // mailed.
    if (pEnvioEmail)
        enviaEmail(QStringLiteral("Acompanhamento de Vendas - Critica, ") + fantasia,
                   m_relatorio.join(QLatin1Char('\n')));
    return true;
}

// ------------------------------------------------------------------ sending

void CriticalAnalysis::enviaEmail(const QString& pAssunto, const QString& pMensagem) {
    // Switched off, the call leaves no trace in the occurrence log either.
    if (!enviaEmailAtivo)
        return;

    const MailSettings config = MailSettings::le(arquivoEmail);
    // An incomplete file never reaches the mailer and is recorded under the same text as a failed
    // connection.
    const QStringList faltando = config.chavesFaltando();
    if (!faltando.isEmpty()) {
        // Only the names of the keys: the values may hold the password.
        m_ctx->log.record(CouponKey::now(), OccurrenceKind::ErroSemVerificacao, kTituloEnvio, kFalhaConexao,
                          kPrefixoErroEnvio + QStringLiteral("Configuração de e-mail incompleta (") +
                              faltando.join(QStringLiteral(", ")) + QLatin1Char(')'));
        return;
    }

    const SmtpMailer::Resultado r = SmtpMailer::envia(config, pAssunto, pMensagem);
    // The outcome is only logged, since the method returns nothing; callers cannot tell a sent
    // message from a failed one. There is no default branch, so compilers that check enum switches
    // can point out a new Falha value.
    switch (r.falha) {
    case SmtpMailer::Falha::Nenhuma:
        m_ctx->log.record(CouponKey::now(), OccurrenceKind::Aviso, kTituloEnvio, pAssunto,
                          QStringLiteral("Analise de críticas PDV enviada com sucesso!"));
        break;
    case SmtpMailer::Falha::Conexao:
        m_ctx->log.record(CouponKey::now(), OccurrenceKind::ErroSemVerificacao, kTituloEnvio, kFalhaConexao,
                          kPrefixoErroEnvio + r.mensagem);
        break;
    case SmtpMailer::Falha::Envio:
        m_ctx->log.record(CouponKey::now(), OccurrenceKind::ErroSemVerificacao, kTituloEnvio,
                          QStringLiteral("Falha no envio da análise. ") + pAssunto, kPrefixoErroEnvio + r.mensagem);
        break;
    }
}
