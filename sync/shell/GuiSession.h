#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QApplication;
class QueuedSyncView;
class SyncEngine;
class SyncEngineHost;
class TFrmPrincipal;

// The window wired to an engine on its own thread: what the program runs and what the GUI tests drive.
// Destroying the session takes the engine down on its thread before the window goes.
class GuiSession {
public:
    // `configFolder` holds KORVA.XML and `iniPath` is TAV_VARNO_SYNC.ini; empty means beside the executable.
    GuiSession(const QString& configFolder, const QString& iniPath);
    ~GuiSession();

    TFrmPrincipal* window() const { return m_window.get(); }
    SyncEngine* engine() const;

    // FormCreate: the window's start-up, then the engine's against the databases.
    void start(const QStringList& args);

    // The program's look: the slate-grey style sheet and the icon. A style that cannot be loaded is
    // reported and the platform's look stays.
    static bool aplicaEstilo(QApplication& app, QString* error);

private:
    std::unique_ptr<TFrmPrincipal> m_window;
    std::unique_ptr<QueuedSyncView> m_view;
    std::unique_ptr<SyncEngineHost> m_host;
};
