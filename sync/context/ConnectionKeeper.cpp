/*
 * Closes and reopens the ERP and point-of-sale connections, and blocks in a retry loop when one
 * does not open. ChecaConexao tests each with verificaConexaoBD and passes a failure to
 * tentativaReconexaoBD, which keeps the view's online switch disabled while ReconectarBase
 * retries. Tipo counts from 0, but ReconectarBase and the error prefixes use 1 for the ERP and 2
 * for the point of sale.
 */
#include "context/ConnectionKeeper.h"

#include "context/SyncContext.h"
#include "data/TDMTabFRENTE.h"
#include "data/TDMTabGST.h"
#include "log/OccurrenceLog.h"
#include "view/SyncView.h"

#include <QDateTime>
#include <QThread>

bool ConnectionKeeper::conecta(int pTipo) {
    return pTipo == ERP ? m_ctx->gst->ConectaBD(0) : m_ctx->frente->ConectaBD();
}

bool ConnectionKeeper::estaAberta(int pTipo) const {
    return pTipo == ERP ? m_ctx->gst->SQLConnGST.isOpen() : m_ctx->frente->ZConnectFrtRtg.isOpen();
}

bool ConnectionKeeper::verificaConexaoBD(int pTipo) {
    if (pTipo == ERP)
        m_ctx->gst->SQLConnGST.close();
    else
        m_ctx->frente->ZConnectFrtRtg.close();
    if (conecta(pTipo))
        return true;
    // A later successful check leaves this text in place, so the return value tells the current
    // state.
    vErroteste = (pTipo == ERP ? QStringLiteral("1 - ") + m_ctx->gst->vErro
                               : QStringLiteral("2 - ") + m_ctx->frente->vErroFrente);
    return false;
}

void ConnectionKeeper::tentativaReconexaoBD(int pTipo) {
    m_ctx->view->setOnlineSwitchEnabled(false);
    // ReconectarBase retries only while the connection is closed, hence the close before it.
    if (pTipo == ERP)
        m_ctx->gst->SQLConnGST.close();
    else
        m_ctx->frente->ZConnectFrtRtg.close();
    ReconectarBase(pTipo == ERP ? 1 : 2);
    m_ctx->view->setOnlineSwitchEnabled(true);
}

void ConnectionKeeper::ReconectarBase(int PBD) {
    const int tipo = PBD == 1 ? ERP : Frente;
    if (m_ctx->setTimerInstancia)
        m_ctx->setTimerInstancia(false);
    int tentativa = 0;
    // Each round pauses before it connects: at 2000 ms that is twenty sleeps of 100 ms, at 250 ms
    // sleeps of 100, 100 and 50.
    while (!estaAberta(tipo) && !m_ctx->encerrando) {
        if (aCadaTentativa)
            aCadaTentativa();
        // The pause in short steps: a closing asked for meanwhile ends the wait within a tenth of a second.
        for (int esperado = 0; esperado < intervaloReconexaoMs && !m_ctx->encerrando; esperado += 100)
            QThread::msleep(ulong(qMin(100, intervaloReconexaoMs - esperado)));
        if (m_ctx->encerrando) {
            m_ctx->view->setInformacoes(QString());
            break;
        }
        // If the connection was opened during the pause, no attempt is counted or logged.
        if (estaAberta(tipo))
            break;
        ++tentativa;
        if (conecta(tipo)) {
            if (tipo == ERP)
                m_ctx->log.record(CouponKey::now(), OccurrenceKind::Aviso,
                                  QStringLiteral("Conexão Banco de Dados Tavarix."),
                                  QStringLiteral("Sucesso ao Conectar no Banco de Dados tavarix após perda de "
                                                 "conexão."));
            else
                m_ctx->log.record(CouponKey::now(), OccurrenceKind::Aviso,
                                  QStringLiteral("Conexão Banco de Dados Sync."),
                                  QStringLiteral("Sucesso ao Conectar no Banco de Dados Sync."));
            m_ctx->view->setInformacoes(QString());
        } else {
            m_ctx->view->setInformacoes(
                (tipo == ERP ? QStringLiteral("Tentando reconectar-se ao banco de dados do Tavarix (")
                             : QStringLiteral("Tentando reconectar-se ao banco de dados do Zanthus (")) +
                QString::number(tentativa) + QStringLiteral(")."));
        }
        m_ctx->view->processEvents();
    }
    // The loop also ends on closing, so the connection is tested again; one already open on entry
    // runs the callback too.
    if (aposReconexao && estaAberta(tipo))
        aposReconexao();
}

void ConnectionKeeper::ChecaConexao() {
    // This call can block for as long as the ERP is away, and the point of sale is checked only
    // afterwards.
    if (!verificaConexaoBD(ERP))
        tentativaReconexaoBD(ERP);
    if (!verificaConexaoBD(Frente))
        tentativaReconexaoBD(Frente);
}
