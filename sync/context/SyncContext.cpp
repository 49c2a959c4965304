/*
 * Wires the shared state together: the log reaches the keeper, the grid hook and the machine data
 * through callbacks into this context, which must therefore outlive their use.
 */
#include "context/SyncContext.h"

#include "context/InstanceRegistry.h"
#include "cycle/CouponReader.h"
#include "data/TDMTabFRENTE.h"
#include "data/TDMTabGST.h"

SyncContext::SyncContext(TDMTabGST* gstModule, TDMTabFRENTE* frenteModule, SyncView* syncView)
    : gst(gstModule), frente(frenteModule), view(syncView), identidade(MachineIdentity::local()), trace(syncView),
      log({trace, syncView, gstModule->SQLConnGST, [this] { keeper.ChecaConexao(); },
           [this] {
               // Checked at each call, because the engine fills the hook in later and calling an
               // empty std::function throws.
               if (pesquisaLogOnline)
                   pesquisaLogOnline();
           },
           [this](int pLoja, MaquinaDoEvento* maquina, QString* erro) {
               return InstanceRegistry::maquinaDaLoja(gst->SQLConnGST, pLoja, maquina, erro);
           },
           [this] {
               return MaquinaDoEvento{0, identidade.maquina, identidade.pathAplicacao, identidade.ip};
           }}),
      keeper(this), m_reader(std::make_unique<CouponReader>()), reader(*m_reader) {}

// Defined here because unique_ptr needs the complete CouponReader to delete it.
SyncContext::~SyncContext() = default;

quint64 SyncContext::falhasDeConexao() const {
    return gst->SQLConnGST.connectionFailures() + frente->ZConnectFrtRtg.connectionFailures();
}

void SyncContext::exigeConexaoIntactaNoCupom() const {
    // A count of 3 at the coupon's start and 4 now throws; outside the cycle there is no count and
    // nothing happens.
    if (falhasDeConexaoNoCupom && *falhasDeConexaoNoCupom != falhasDeConexao())
        throw ConexaoPerdida();
}
