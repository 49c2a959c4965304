#pragma once

#include <QString>

// Path helpers of the integrator: the folder of the running executable, always with one trailing separator.
namespace InstallDir {
QString GPathSep();                 // "\\" on Windows, "/" elsewhere
QString slash(const QString& path); // path with exactly one trailing separator added when missing
QString getinstalldir();            // slash(folder of the executable)
} // namespace InstallDir
