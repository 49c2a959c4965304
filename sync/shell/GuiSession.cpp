#include "shell/GuiSession.h"

#include "context/SettingsFile.h"
#include "engine/SyncEngine.h"
#include "engine/SyncEngineHost.h"
#include "shell/QueuedSyncView.h"
#include "shell/TFrmPrincipal.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

static void initShellResources() {
    // The resources live in a static library: without this the linker may leave them out.
    Q_INIT_RESOURCE(shell);
}

GuiSession::GuiSession(const QString& configFolder, const QString& iniPath) {
    initShellResources();
    m_window = std::make_unique<TFrmPrincipal>(iniPath.isEmpty() ? SettingsFile::caminhoPadrao() : iniPath);
    m_view = std::make_unique<QueuedSyncView>(m_window.get());
    m_host = std::make_unique<SyncEngineHost>(m_view.get(), configFolder);
    m_window->setEngine(m_host->engine());
}

GuiSession::~GuiSession() {
    // Engine first: a message box it waits for is abandoned, queued calls to the window are dropped with it.
    if (m_view)
        m_view->encerrar();
    m_host.reset();
    m_view.reset();
    m_window.reset();
}

SyncEngine* GuiSession::engine() const {
    return m_host->engine();
}

void GuiSession::start(const QStringList& args) {
    m_window->FormCreate(args);
}

bool GuiSession::aplicaEstilo(QApplication& app, QString* error) {
    initShellResources();
    QIcon icon;
    for (int size : {16, 32, 64, 256})
        icon.addFile(QStringLiteral(":/varno/icons/varno-sync-%1.png").arg(size), QSize(size, size));
    app.setWindowIcon(icon);

    QFile qss(QStringLiteral(":/varno/style/slategray.qss"));
    if (!qss.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = qss.errorString();
        return false;
    }
    // Fusion draws every control from the style sheet's colours the same way on every platform.
    app.setStyle(QStringLiteral("Fusion"));
    app.setStyleSheet(QString::fromUtf8(qss.readAll()));
    return true;
}
