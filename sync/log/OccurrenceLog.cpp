#include "log/OccurrenceLog.h"

#include "core/SyncContext.h"
#include "core/SyncView.h"
#include "data/TDMTabGST.h"
#include "log/DebugTrace.h"

#include <QSqlQuery>

// The occurrence's text columns hold 4000 characters; a longer text would make the database refuse the
// whole occurrence, so it is cut instead.
static QString cabe(const QString& text)
{
    constexpr qsizetype kMax = 4000;
    return text.size() > kMax ? text.left(kMax) : text;
}

QString OccurrenceLog::semQuebras(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return result;
}

int OccurrenceLog::HandleError(int LojaErro, const QDateTime& DataProc, int NumPDV, qint64 NumCupom,
                               const QString& AStmtTitulo, const QString& AStmtText, const QString& AErrMessage,
                               const QString& InstrucaoSQL, int numTipo, bool verifConexao)
{
    m_ctx->view->processEvents();
    if (verifConexao)
        m_ctx->keeper.ChecaConexao();

    DbConnection& erp = m_ctx->gst->SQLConnGST;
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
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":COD_LOJA"), LojaErro);
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":DTA_OCORRENCIA"), agora);
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":DTA_CUPOM"),
                                         (DataProc.isValid() ? DataProc : agora).date());
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":NUM_PDV"), NumPDV);
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":NUM_CUPOM_FISCAL"), NumCupom);
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":DES_TITULO"), cabe(AStmtTitulo));
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":DES_EXCECAO"), cabe(semQuebras(AErrMessage)));
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":DES_TEXTO"), cabe(semQuebras(AStmtText)));
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":DES_SQL"), cabe(QStringLiteral("Ultimo ponto depuração: ") +
                                                                              m_ctx->trace.ultModoDepuracao +
                                                                              QStringLiteral(" - ") + InstrucaoSQL));
        QryInsOcorrenciaOnline.bindValue(QStringLiteral(":NUM_TIPO"), numTipo);
        ok = erp.execWrite(QryInsOcorrenciaOnline);
    }
    if (!ok) {
        erp.rollbackIfActive();
        m_ctx->trace.ModoDepuracao(QStringLiteral("Erro no registro de LOG.") +
                                   DbConnection::errorText(QryInsOcorrenciaOnline.lastError()));
        return 0;
    }
    if (m_ctx->pesquisaLogOnline)
        m_ctx->pesquisaLogOnline();
    return 0;
}
