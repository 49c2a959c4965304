#pragma once

#include <QString>

// The executable's version, "major.minor.release.build", compiled in from the build's project version
// (on Windows the same four numbers go into the file-version resource).
QString FN_BuscaVersaoExe();
