#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT (a session logout, a service manager, Ctrl+C) as a Qt signal on the thread that
// created the object, so that the program ends through its own closing sequence. The handler only writes
// a byte to a socket pair; everything else happens in the event loop.
//
// One object per process, created before the first database connection opens. Libraries that install
// their own handlers (the Firebird client does at its first attach) are overridden by reinstall(), which
// DbConnection calls after every connection it opens.
class ClosingSignals : public QObject {
    Q_OBJECT
public:
    explicit ClosingSignals(QObject* parent = nullptr);
    ~ClosingSignals() override;

    // True while an object is alive and its handlers are meant to be in place.
    static bool active();
    // Puts the handlers back when something replaced them; no-op without an active object. Any thread.
    static void reinstall();

    // Signals received so far (each one is also reported by closingRequested).
    int received() const { return m_received; }

signals:
    void closingRequested(int signalNumber);

private:
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
    int m_received = 0;
};
