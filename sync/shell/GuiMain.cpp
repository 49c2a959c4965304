#include "shell/GuiMain.h"

#include "engine/SyncEngine.h"
#include "process/ClosingAfterStartup.h"
#include "process/ClosingSignals.h"
#include "shell/GuiSession.h"
#include "shell/TFrmPrincipal.h"
#include "ui/TMensagemSistema.h"

#include <QApplication>

int runGui(QApplication& app, const QStringList& args) {
    QString configFolder;
    QString iniPath;
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--config"))
            configFolder = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--settings"))
            iniPath = args.at(i + 1);
    }

    QApplication::setApplicationDisplayName(QString());
    app.setApplicationName(QStringLiteral("Varno Sync"));
    QString erroEstilo;
    if (!GuiSession::aplicaEstilo(app, &erroEstilo))
        TMensagemSistema::Mensagem(QStringLiteral("Erro"),
                                   QStringLiteral("Não foi possível aplicar o estilo visual: ") + erroEstilo,
                                   TMensagemSistema::IconError);
    // The program lives in the tray while hidden; only the closing sequence ends it.
    app.setQuitOnLastWindowClosed(false);

    // Before the engine's start-up opens the connections: from then on a signal closes the window.
    ClosingSignals sinais;
    GuiSession session(configFolder, iniPath);
    int exitCode = 0;
    QObject::connect(session.window(), &TFrmPrincipal::encerrarPrograma, &app, [&app, &exitCode](int code) {
        exitCode = code;
        app.exit(code);
    });
    // SIGTERM/SIGINT close the window as its close button does, also while it sits in the tray. During the
    // start-up the request waits for its end (the window's own slot runs first), so that the closing
    // sequence removes the instance rows the start-up registered.
    TFrmPrincipal* janela = session.window();
    ClosingAfterStartup fechamento(sinais, [janela] { janela->FormClose(); });
    QObject::connect(session.engine(), &SyncEngine::startupFinished, &fechamento, [&fechamento](bool ok) {
        if (ok)
            fechamento.startupSucceeded();
    });
    // A failed start-up shows its boxes and ends: a signal meanwhile ends it without waiting for a click.
    QObject::connect(janela, &TFrmPrincipal::inicioFalhou, &fechamento,
                     [&fechamento, janela] { fechamento.startupFailed([janela] { janela->abandonaInicio(); }); });
    session.start(args);
    const int rc = app.exec();
    return rc != 0 ? rc : exitCode;
}
