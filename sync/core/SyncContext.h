#pragma once

#include "core/ConnectionKeeper.h"
#include "log/DebugTrace.h"
#include "log/OccurrenceLog.h"

class SyncView;
class TDMTabGST;
class TDMTabFRENTE;

// The integrator's process-wide state, owned by the engine and handed to every module: the two data
// modules, the view the core reports to, the trace, the occurrence log and the connection keeper.
class SyncContext {
public:
    SyncContext(TDMTabGST* gstModule, TDMTabFRENTE* frenteModule, SyncView* syncView)
        : gst(gstModule), frente(frenteModule), view(syncView), trace(syncView), log(this), keeper(this)
    {
    }

    TDMTabGST* gst;
    TDMTabFRENTE* frente;
    SyncView* view;
    DebugTrace trace;
    OccurrenceLog log;
    ConnectionKeeper keeper;
};
