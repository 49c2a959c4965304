/*
 * Builds the program's folder path in the platform's notation.
 */
#include "config/InstallDir.h"

#include <QCoreApplication>
#include <QDir>

namespace InstallDir {

QString GPathSep() {
#ifdef Q_OS_WIN
    return QStringLiteral("\\");
#else
    return QStringLiteral("/");
#endif
}

QString slash(const QString& path) {
    if (path.endsWith(GPathSep()))
        return path;
    return path + GPathSep();
}

QString getinstalldir() {
    // Qt returns forward slashes, so the conversion comes first: slash() looks only for the native
    // separator.
    return slash(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

} // namespace InstallDir
