#include "db/FirebirdShutdown.h"

#include "process/ClosingSignals.h"

#include <QLibrary>

#include <atomic>
#include <cstdint>

namespace {

QLibrary& fbclient() {
#ifdef Q_OS_WIN
    static QLibrary lib(QStringLiteral("fbclient"));
#else
    static QLibrary lib(QStringLiteral("fbclient"), 2);
#endif
    return lib;
}

// Values of the client's public header: the mask of the confirmation call and the reason of a signal.
constexpr int kShutConfirmation = 1;
constexpr int kShutReasonSignal = -5;

// Runs on the client's own shutdown thread; a non-zero answer to the confirmation call cancels the shutdown.
int declineSignalShutdown(const int reason, const int mask, void*) {
    return mask == kShutConfirmation && reason == kShutReasonSignal && ClosingSignals::active() ? 1 : 0;
}

} // namespace

void shutdownFirebirdClient() {
    using FbShutdown = int (*)(unsigned int timeout, int reason);
    if (auto fn = reinterpret_cast<FbShutdown>(fbclient().resolve("fb_shutdown")))
        fn(10000, 0); // wait up to 10 s for the engine's own threads
}

bool declineFirebirdShutdownOnSignals() {
    static std::atomic<bool> registered{false};
    if (registered.load())
        return true;
    using Callback = int (*)(const int reason, const int mask, void* arg);
    using FbShutdownCallback = std::intptr_t (*)(std::intptr_t * status, Callback callback, const int mask, void* arg);
    auto fn = reinterpret_cast<FbShutdownCallback>(fbclient().resolve("fb_shutdown_callback"));
    if (!fn)
        return false;
    std::intptr_t status[20] = {};
    fn(status, declineSignalShutdown, kShutConfirmation, nullptr);
    const bool ok = status[0] != 1 || status[1] == 0; // {1, 0, ...}: no error
    registered.store(ok);
    return ok;
}
