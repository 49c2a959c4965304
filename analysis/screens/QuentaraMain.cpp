#include "screens/QuentaraMain.h"

#include "app/SingleInstanceGuard.h"
#include "compare/AnaliseSessao.h"
#include "process/ClosingSignals.h"
#include "screens/QuentaraApplication.h"
#include "screens/TfrmPrincipal.h"
#include "ui/TMensagemSistema.h"

#include <QApplication>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcQuentara, "varno.quentara")

bool ProgramaEstaRodando(const QString& naoUsado) {
    Q_UNUSED(naoUsado);
    static SingleInstanceGuard* guarda = nullptr;
    if (guarda)
        return false;
    auto* nova = new SingleInstanceGuard(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (!nova->tryAcquire()) {
        delete nova;
        return true;
    }
    guarda = nova; // held for the life of the process
    return false;
}

InicioQuentara::~InicioQuentara() {
    // The window's screens use the session's connections until they are gone.
    janela.reset();
    sessao.reset();
}

int InicioQuentara::inicia(QApplication& app, const QString& pastaTrabalho) {
    if (ProgramaEstaRodando(QStringLiteral("TFrmMain"))) {
        TMensagemSistema::MensagemInformacao(QStringLiteral("Aplicativo Quentara já se encontra em execução"));
        return 0;
    }
    app.setApplicationName(QStringLiteral("Quentara"));
    QuentaraApplication::aplicaEstilo(app);
    sessao = std::make_unique<AnaliseSessao>();
    janela = std::make_unique<TfrmPrincipal>(*sessao);
    if (!janela->FormCreate(pastaTrabalho))
        return 1;
    return 0;
}

int executaJanela(QApplication& app, const QString& pastaTrabalho) {
    // Before the start-up opens the connections; a signal that comes during it is answered once the
    // window is up. Declared first, so that the handlers stay until the connections are closed.
    ClosingSignals sinais;
    InicioQuentara inicio;
    const int rc = inicio.inicia(app, pastaTrabalho);
    if (rc != 0 || !inicio.janela)
        return rc;
    // SIGTERM/SIGINT close the window as its close button does, and end the program even when another of
    // its windows (or a box) is open.
    TfrmPrincipal* janela = inicio.janela.get();
    QObject::connect(&sinais, &ClosingSignals::closingRequested, janela, [janela, &app] {
        if (janela->close())
            app.quit();
    });
    janela->showMaximized();
    // For a supervisor or a session log: the connections are open and the window is up.
    qCInfo(lcQuentara) << "Quentara iniciado.";
    return app.exec();
}
