#include "engine/SyncEngineHost.h"

#include "engine/SyncEngine.h"

#include <QThread>

SyncEngineHost::SyncEngineHost(SyncView* view, const QString& configFolder)
    : m_thread(new QThread), m_engine(new SyncEngine(view, configFolder)) {
    m_thread->setObjectName(QStringLiteral("SyncEngine"));
    m_engine->moveToThread(m_thread);
    m_thread->start();
}

SyncEngineHost::~SyncEngineHost() {
    // The engine owns QSqlDatabase connections of its thread: destroy it there, then stop the thread.
    QMetaObject::invokeMethod(
        m_engine, [engine = m_engine] { delete engine; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}
