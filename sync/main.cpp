// TAV_VARNO_SYNC: the window by default; --headless runs the same engine on the console.

#include "app/QtTranslations.h"
#include "app/SingleInstanceGuard.h"
#include "db/FirebirdShutdown.h"
#include "shell/GuiMain.h"
#include "shell/HeadlessRunner.h"
#include "ui/TMensagemSistema.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            QTextStream(stdout) << helpText();
            return 0;
        }
        if (std::strcmp(argv[i], "--headless") == 0)
            headless = true;
    }
    // The users work with the Brazilian formats: day/month/year and the decimal comma.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    // The command line is checked before any application object exists: a wrong option is answered on the
    // console, with or without a display, in both modes.
    HeadlessOptions options;
    {
        QStringList args;
        for (int i = 1; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        QString error;
        if (!parseHeadlessOptions(args, &options, &error)) {
            QTextStream(stderr) << error << '\n';
            return 2;
        }
    }

    const QString mensagemJaAberto = QStringLiteral("Varno já está em execução, Verifique no gerenciador de tarefas!");
    if (headless) {
        QCoreApplication app(argc, argv);
        SingleInstanceGuard guard(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        if (!guard.tryAcquire()) {
            QTextStream(stderr) << mensagemJaAberto << '\n';
            if (!guard.holder().isEmpty())
                QTextStream(stderr) << QStringLiteral("Cópia em execução: ") << guard.holder() << '\n';
            return 3;
        }
        const int rc = runHeadless(app, options);
        shutdownFirebirdClient();
        return rc;
    }

    QApplication app(argc, argv);
    // Qt's own buttons and dialogs in Portuguese; without the translations they stay in English.
    if (const QString semTraducao = installQtTranslations(app); !semTraducao.isEmpty())
        QTextStream(stderr) << semTraducao << '\n';
    SingleInstanceGuard guard(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (!guard.tryAcquire()) {
        TMensagemSistema::MensagemInformacao(mensagemJaAberto);
        return 0;
    }
    const int rc = runGui(app, app.arguments().mid(1));
    shutdownFirebirdClient();
    return rc;
}
