/*
 * Detects a lost connection by comparing failure counts, so a connection that has since recovered
 * still counts as lost.
 */
#include "context/SyncContext.h"

#include "data/TDMTabFRENTE.h"
#include "data/TDMTabGST.h"

quint64 SyncContext::falhasDeConexao() const {
    return gst->SQLConnGST.connectionFailures() + frente->ZConnectFrtRtg.connectionFailures();
}

void SyncContext::exigeConexaoIntactaNoCupom() const {
    // With 3 failures noted at the start and 4 now, it throws; without a noted count it does
    // nothing.
    if (falhasDeConexaoNoCupom && *falhasDeConexaoNoCupom != falhasDeConexao())
        throw ConexaoPerdida();
}
