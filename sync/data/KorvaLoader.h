#pragma once

#include "config/KorvaConfig.h"
#include "data/StartupStop.h"

// Opens KORVA.XML from the integrator's folder for one connection operation. On failure records the
// message that ends the program (box kind chosen by the caller) and returns false.
bool loadKorvaForConnection(KorvaConfig& cfg, const QString& folder, StartupStop::Box box, StartupStop* stop,
                            QString* detail = nullptr);
