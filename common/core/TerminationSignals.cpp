/*
 * Carries a signal out of the signal handler, where very few calls are allowed, into the Qt event
 * loop. onSignal() writes the signal number as one byte to g_pipe[1]; the notifier wakes on
 * g_pipe[0], reads it back and calls m_handler. Signals are caught only after install().
 */
#include "core/TerminationSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Global because a signal handler gets no object pointer.
int g_pipe[2] = {-1, -1};

void onSignal(int signalNumber) {
    const char c = char(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &c, 1);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> handler) : m_handler(std::move(handler)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        char c = 0;
        if (::read(g_pipe[0], &c, 1) == 1 && m_handler)
            m_handler(int(c));
    });
}

TerminationSignals::~TerminationSignals() {
    if (!m_notifier)
        return;
    // The default actions return before the sockets close, so a late signal does not write to a
    // closed descriptor.
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

bool TerminationSignals::install() {
    if (!m_notifier)
        return false;
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // Interrupted system calls that can be restarted then resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    return true;
}

#else

TerminationSignals::TerminationSignals(std::function<void(int)> handler) : m_handler(std::move(handler)) {}
TerminationSignals::~TerminationSignals() = default;
bool TerminationSignals::install() {
    return false;
}

#endif
