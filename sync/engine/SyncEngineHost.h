#pragma once

#include <QString>

class QThread;
class SyncEngine;
class SyncView;

// Runs a SyncEngine on a thread of its own and takes it down again on that thread, so that the database
// connections are opened, used and closed by one thread only.
class SyncEngineHost {
public:
    SyncEngineHost(SyncView* view, const QString& configFolder);
    ~SyncEngineHost(); // ends the thread's loop after the engine has been destroyed there

    SyncEngine* engine() const { return m_engine; }
    QThread* thread() const { return m_thread; }

private:
    QThread* m_thread;
    SyncEngine* m_engine;
};
