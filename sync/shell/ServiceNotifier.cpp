/*
 * Reports the state of the service to systemd. Every message passes through send(), which does
 * nothing unless the constructor found NOTIFY_SOCKET set in a build with libsystemd.
 */
#include "shell/ServiceNotifier.h"

#include <QTime>

#include <cstring>
#include <utility>

#ifdef VARNO_HAS_LIBSYSTEMD
#include <systemd/sd-daemon.h>
#endif

ServiceNotifier::ServiceNotifier(std::function<void(const QString&)> log) : m_log(std::move(log)) {
#ifdef VARNO_HAS_LIBSYSTEMD
    m_active = !qEnvironmentVariableIsEmpty("NOTIFY_SOCKET");
    uint64_t usec = 0;
    // Microseconds to half the timeout in milliseconds: 30,000,000 gives 15,000. At least 1, since
    // 0 stands for no watchdog, and at most one day, which fits an int.
    if (m_active && sd_watchdog_enabled(0, &usec) > 0 && usec > 0)
        m_watchdogIntervalMs = int(qBound<uint64_t>(1, usec / 2000, 24u * 3600u * 1000u));
#endif
}

QString ServiceNotifier::statusText(qint64 lancados, int pendentes, bool maisPendentes, const QTime& ultimoCiclo) {
    return QStringLiteral("%1 cupons lançados, %2%3 pendentes, último ciclo %4")
        .arg(lancados)
        .arg(pendentes)
        .arg(maisPendentes ? QStringLiteral("+") : QString())
        .arg(ultimoCiclo.toString(QStringLiteral("HH:mm:ss")));
}

void ServiceNotifier::ready(const QString& status) {
    // Two assignments in one message, split by the line break; a line break inside the status
    // would start another assignment.
    send("READY=1\nSTATUS=" + status.toUtf8());
}

void ServiceNotifier::status(const QString& status) {
    send("STATUS=" + status.toUtf8());
}

void ServiceNotifier::watchdog() {
    send("WATCHDOG=1");
}

void ServiceNotifier::stopping() {
    send("STOPPING=1");
}

void ServiceNotifier::send(const QByteArray& message) {
    if (!m_active)
        return;
#ifdef VARNO_HAS_LIBSYSTEMD
    // A failure comes back as a negative errno, hence strerror(-rc) below.
    const int rc = sd_notify(0, message.constData());
    // A socket that is missing or refuses costs the service its supervision, not its work: one line in the
    // log, and the later messages are tried quietly.
    if (rc < 0 && !m_failureLogged.exchange(true) && m_log)
        m_log(QStringLiteral("Aviso ao gerenciador de serviços não entregue (NOTIFY_SOCKET=%1): %2. O integrador "
                             "continua sem supervisão.")
                  .arg(qEnvironmentVariable("NOTIFY_SOCKET"), QString::fromLocal8Bit(std::strerror(-rc))));
#else
    Q_UNUSED(message);
#endif
}
