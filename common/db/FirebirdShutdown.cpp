#include "db/FirebirdShutdown.h"

#include <QLibrary>

void shutdownFirebirdClient() {
#ifdef Q_OS_WIN
    QLibrary lib(QStringLiteral("fbclient"));
#else
    QLibrary lib(QStringLiteral("fbclient"), 2);
#endif
    using FbShutdown = int (*)(unsigned int timeout, int reason);
    if (auto fn = reinterpret_cast<FbShutdown>(lib.resolve("fb_shutdown")))
        fn(10000, 0); // wait up to 10 s for the engine's own threads
}
