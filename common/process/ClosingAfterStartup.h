#pragma once

#include <QObject>

#include <functional>

class ClosingSignals;

// SIGTERM/SIGINT for a program whose start-up registers what its closing sequence removes again (the
// integrator's instance row per store): a signal while the start-up is still running is held, and the
// closing starts as soon as the start-up has succeeded. Closing in the middle of the start-up would leave
// behind what it registers after that point; a start-up that fails ends the program on its own.
class ClosingAfterStartup : public QObject {
    Q_OBJECT
public:
    // close starts the closing sequence: for a signal once the start-up has succeeded, or for one held
    // until then. held, when given, runs for the first signal that has to wait (to say so on a console).
    ClosingAfterStartup(ClosingSignals& closingSignals, std::function<void()> close, std::function<void()> held = {},
                        QObject* parent = nullptr);

    // To be called once the start-up has succeeded, after the program's own handling of it. True when a
    // signal was held and the closing has now been started: the caller then starts no work.
    bool startupSucceeded();
    // To be called once the start-up has failed, before its error boxes: nothing was left to remove, so a
    // signal from now on (or one held until now, at once) calls abandon, which ends the program.
    void startupFailed(std::function<void()> abandon);

private:
    void onClosingRequested();

    std::function<void()> m_close;
    std::function<void()> m_held;
    std::function<void()> m_abandon;
    bool m_started = false;
    bool m_pending = false;
};
