#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

// SIGTERM and SIGINT as a request to close the program the way its window's close button does. The
// handler runs in the event loop of the thread that created this object, never inside the signal handler
// itself (the signal only writes a byte to a socket pair).
//
// The Firebird client library puts its own SIGINT/SIGTERM handlers in when it attaches, and they shut the
// embedded engine down and swallow the signal: install() must run again once the connections are open.
// Only one object lives at a time. On systems without these signals it does nothing.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void(int signalNumber)> handler);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // (Re)installs the handlers for SIGINT and SIGTERM. False when the socket pair could not be made.
    bool install();

private:
    std::function<void(int)> m_handler;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
