#include "cycle/StepOutcome.h"

#include "context/SyncContext.h"
#include "data/TDMTabGST.h"

void rollBackAndRecord(SyncContext& ctx, const Routine& rotina, const QString& mensagem) {
    ctx.gst->SQLConnGST.rollbackIfActive();
    ctx.log.recordRoutineFailure(rotina, mensagem);
}

void rollBackAndRecord(SyncContext& ctx, const Routine& rotina, const CouponKey& chave, const QString& excecao) {
    ctx.gst->SQLConnGST.rollbackIfActive();
    ctx.log.recordRoutineFailure(rotina, chave, excecao);
}
