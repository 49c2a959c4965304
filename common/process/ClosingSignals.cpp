/*
 * Carries SIGTERM and SIGINT from a signal handler into the Qt event loop. The handler writes the
 * signal number as one byte to a socket pair; a notifier on the other end wakes onReadable(),
 * which emits closingRequested. The descriptors are file-level because the handler has no object
 * to reach them through.
 */
#include "process/ClosingSignals.h"

#include <QSocketNotifier>

#include <atomic>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

std::atomic<bool> g_active{false};

#ifdef Q_OS_UNIX
// [0] is read by the event loop, [1] written by the handler. Both non-blocking: a burst of signals never
// blocks the handler, and the reader drains whatever is there.
int g_fds[2] = {-1, -1};

void onSignal(int signalNumber) {
    // write() can change errno under the code that the signal interrupted, so the old value is put
    // back.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(g_fds[1], &byte, 1);
    errno = savedErrno;
}

void setHandlers(void (*handler)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
#endif

} // namespace

ClosingSignals::ClosingSignals(QObject* parent) : QObject(parent) {
#ifdef Q_OS_UNIX
    if (g_active.load())
        return; // one per process: a second object stays silent
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_fds) != 0)
        return;
    m_notifier = new QSocketNotifier(g_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ClosingSignals::onReadable);
    g_active.store(true);
    // Comes last, so that the first signal already finds an open descriptor to write to.
    setHandlers(onSignal);
#endif
}

ClosingSignals::~ClosingSignals() {
#ifdef Q_OS_UNIX
    // Null for an object that never took over the signals; it must not tear down the active one's
    // handlers.
    if (!m_notifier)
        return;
    g_active.store(false);
    // Precedes the closing of the descriptors, whose numbers the system may reuse for other files.
    setHandlers(SIG_DFL);
    delete m_notifier;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
#endif
}

bool ClosingSignals::active() {
    return g_active.load();
}

void ClosingSignals::reinstall() {
#ifdef Q_OS_UNIX
    if (!g_active.load())
        return;
    struct sigaction term = {};
    struct sigaction interrupt = {};
    sigaction(SIGTERM, nullptr, &term);
    sigaction(SIGINT, nullptr, &interrupt);
    if (term.sa_handler != onSignal || interrupt.sa_handler != onSignal)
        setHandlers(onSignal);
#endif
}

void ClosingSignals::onReadable() {
#ifdef Q_OS_UNIX
    unsigned char bytes[16];
    ssize_t n;
    // The non-blocking read returns -1 once the socket is empty, which ends the loop.
    while ((n = ::read(g_fds[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            ++m_received;
            emit closingRequested(bytes[i]);
        }
    }
#endif
}
