#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

class QTime;

// The service manager's notify protocol (systemd, Type=notify) for the headless integrator: READY once it
// is serving, a STATUS line after every run, WATCHDOG pings while the engine is alive, STOPPING at the
// closing sequence. Inactive (every call does nothing) when the process was not started with NOTIFY_SOCKET.
//
// Messages go through libsystemd's sd_notify where the build found it (Debian: libsystemd-dev); elsewhere
// the calls do nothing. Callable from any thread.
class ServiceNotifier {
public:
    // `log` receives the one line written when the socket cannot be reached.
    explicit ServiceNotifier(std::function<void(const QString&)> log);

    bool active() const { return m_active; }
    // Half the watchdog timeout the manager asked for (WATCHDOG_USEC), 0 when it asked for none.
    int watchdogIntervalMs() const { return m_watchdogIntervalMs; }

    void ready(const QString& status);
    void status(const QString& status);
    void watchdog();
    void stopping();

    // "N cupons lançados, M pendentes, último ciclo HH:MM:SS"; `maisPendentes` when more than M may wait.
    static QString statusText(qint64 lancados, int pendentes, bool maisPendentes, const QTime& ultimoCiclo);

private:
    void send(const QByteArray& message);

    std::function<void(const QString&)> m_log;
    bool m_active = false;
    int m_watchdogIntervalMs = 0;
    std::atomic<bool> m_failureLogged{false};
};
