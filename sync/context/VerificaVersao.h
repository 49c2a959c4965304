#pragma once

#include "data/StartupStop.h"

class DbConnection;

// Start-up check that the ERP database carries the script level this executable expects. Only the third
// number ("script") of both versions is compared; an executable whose script number is 0 passes always.
// Returns true when start-up may go on; otherwise *stop holds the box to show before the program ends.
bool VerificaVersao(DbConnection& erp, const QString& versaoTavarix, StartupStop* stop);

// The comparison alone, for a version text read elsewhere. NUM_VER_EXE_R only decides how much of the
// executable's version the message shows.
bool VerificaVersaoTextos(const QString& versaoTavarix, const QString& versaoBD, const QString& versaoExeBD,
                          StartupStop* stop);
