#include "cycle/DayGates.h"

#include "config/Scrambling.h"
#include "core/SyncContext.h"
#include "core/SyncView.h"
#include "data/TDMTabGST.h"
#include "util/DateText.h"

#include <QSqlQuery>

bool DayGates::ValidaIniciodeDia()
{
    bool result = true;
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QSqlQuery QryDtaAbreDia = erp.newQuery();
    QString erro;
    m_lida = false;
    if (erp.prepare(QryDtaAbreDia, QStringList{QStringLiteral("SELECT"), QStringLiteral("DTA_ABRE_DIA"),
                                               QStringLiteral("FROM "), QStringLiteral("TAB_LOJA "),
                                               QStringLiteral("WHERE "), QStringLiteral("COD_LOJA = :COD_LOJA")})) {
        QryDtaAbreDia.bindValue(QStringLiteral(":COD_LOJA"),
                                m_ctx->CliLoja.isEmpty() ? 0 : m_ctx->CliLoja.first().codLoja);
        if (erp.exec(QryDtaAbreDia)) {
            const QString texto =
                QryDtaAbreDia.next() ? Scrambling::Decrypt2(QryDtaAbreDia.value(0).toString()) : QString();
            bool ok = false;
            const QDateTime abertura = DateText::StrToDateTime(texto, &ok);
            if (ok) {
                m_dtaAbreDia = abertura;
                m_lida = true;
                result = abertura.date() >= QDate::currentDate();
                m_ctx->view->setIniDiaVisivel(!result);
                return result;
            }
            erro = QStringLiteral("'%1' não é uma data e hora válida").arg(texto);
        } else {
            erro = DbConnection::errorText(QryDtaAbreDia.lastError());
        }
    } else {
        erro = DbConnection::errorText(QryDtaAbreDia.lastError());
    }
    m_ctx->log.HandleError(0, QDateTime::currentDateTime(), 0, 0, QStringLiteral("ValidaIniciodeDia"),
                           QStringLiteral("Erro na function ValidaIniciodeDia"), QStringLiteral("Erro: ") + erro,
                           QString(), 2, true);
    return result;
}

QString DayGates::textoIniDia() const
{
    if (!m_lida)
        return {};
    return QStringLiteral("Data atual: ") + DateText::DateToStr(QDate::currentDate()) +
           QStringLiteral("\nData do ultimo inicio de dia: ") + DateText::DateTimeToStr(m_dtaAbreDia) +
           QStringLiteral(" \n");
}

void DayGates::VerificaRegraIntegraFrente(int pLoja)
{
    DbConnection& erp = m_ctx->gst->SQLConnGST;
    QSqlQuery ler = erp.newQuery();
    QString erro;
    if (erp.prepare(ler, QStringList{QStringLiteral("select TIPO_INTEGRA_FRENTE"),
                                     QStringLiteral("from  tab_parametro_LOJA "),
                                     QStringLiteral("where cod_loja =:pLOJA")})) {
        ler.bindValue(QStringLiteral(":pLOJA"), pLoja);
        if (erp.exec(ler)) {
            const int tipo = ler.next() ? ler.value(0).toInt() : 0;
            ler.finish();
            if (tipo == 2)
                return;
            QSqlQuery gravar = erp.newQuery();
            if (erp.prepare(gravar, QStringList{QStringLiteral("update tab_parametro_LOJA "),
                                                QStringLiteral("set      TIPO_INTEGRA_FRENTE =:pFRENTE"),
                                                QStringLiteral("where cod_loja =:pLOJA")})) {
                gravar.bindValue(QStringLiteral(":pFRENTE"), 2);
                gravar.bindValue(QStringLiteral(":pLOJA"), pLoja);
                if (erp.execWrite(gravar))
                    return;
            }
            erro = DbConnection::errorText(gravar.lastError());
        } else {
            erro = DbConnection::errorText(ler.lastError());
        }
    } else {
        erro = DbConnection::errorText(ler.lastError());
    }
    m_ctx->log.HandleError(pLoja, QDateTime::currentDateTime(), 0, 0,
                           QStringLiteral("Erro Verificar Tipo Integração Frente"), QString(),
                           QStringLiteral("Erro:") + erro, QString(), 2, false);
}
