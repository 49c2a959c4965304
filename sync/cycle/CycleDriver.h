#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class SyncContext;

// The cycle entry and what the engine needs of the reader around it.
namespace CycleDriver {
// Builds the reader's statement texts and reports each reading text to the debug trace.
void SetSQL(SyncContext& ctx);
// The SQL catalogue of the "SQL" tab: (description, statement) in the catalogue's order.
QList<QPair<QString, QString>> catalogoSql(SyncContext& ctx);
// One run over the pending work of the point of sale. `fechamentoAutomatico` tells whether the configured
// shutdown time has been reached (checked before each coupon).
void ExecutaFrenteRetaguarda(SyncContext& ctx, const std::function<bool()>& fechamentoAutomatico);
} // namespace CycleDriver
