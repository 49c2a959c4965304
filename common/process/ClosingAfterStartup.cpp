/*
 * A closing request is held until startupSucceeded or startupFailed is called; from then on it
 * goes straight to m_close or to the abandon callback.
 */
#include "process/ClosingAfterStartup.h"

#include "process/ClosingSignals.h"

ClosingAfterStartup::ClosingAfterStartup(ClosingSignals& closingSignals, std::function<void()> close,
                                         std::function<void()> held, QObject* parent)
    : QObject(parent), m_close(std::move(close)), m_held(std::move(held)) {
    connect(&closingSignals, &ClosingSignals::closingRequested, this, &ClosingAfterStartup::onClosingRequested);
}

bool ClosingAfterStartup::startupSucceeded() {
    m_started = true;
    if (!m_pending)
        return false;
    m_close();
    return true;
}

void ClosingAfterStartup::startupFailed(std::function<void()> abandon) {
    m_abandon = std::move(abandon);
    if (m_pending)
        m_abandon();
}

void ClosingAfterStartup::onClosingRequested() {
    // A stored abandon callback marks a failed start-up and takes precedence over m_close.
    if (m_abandon) {
        m_abandon();
    } else if (m_started) {
        m_close();
    } else if (!m_pending) {
        // Set once and not cleared, so further requests during start-up change nothing and m_held
        // runs a single time.
        m_pending = true;
        if (m_held)
            m_held();
    }
}
