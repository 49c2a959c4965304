// Quentara: the sales-analysis window; "--resumo ..." runs the sales summary and "--monitor ..." the
// integration monitor on the console instead.

#include "app/QtTranslations.h"
#include "compare/MonitorCli.h"
#include "compare/ResumoCli.h"
#include "db/FirebirdShutdown.h"
#include "screens/QuentaraApplication.h"
#include "screens/QuentaraMain.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    // The users work with the Brazilian formats: day/month/year and the decimal comma.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    // The whole command line, the program itself first, as the summary's reader expects it.
    QStringList argumentos;
    for (int i = 0; i < argc; ++i)
        argumentos.append(QString::fromLocal8Bit(argv[i]));
    // Help and wrong options are answered before anything needs a display.
    QString opcao;
    switch (modoDaLinhaDeComando(argumentos, &opcao)) {
    case ModoQuentara::Ajuda:
        QTextStream(stdout) << usoQuentara();
        return 0;
    case ModoQuentara::OpcaoInvalida:
        QTextStream(stderr) << QStringLiteral("Opção desconhecida: %1\n").arg(opcao) << usoQuentara();
        return 2;
    case ModoQuentara::Resumo: {
        // No window and no single-instance guard: it runs beside an open window and without a display.
        QCoreApplication app(argc, argv);
        QTextStream saida(stdout);
        QTextStream erros(stderr);
        const int rc = executaResumoCli(app.arguments(), saida, erros);
        saida.flush();
        erros.flush();
        shutdownFirebirdClient();
        return rc;
    }
    case ModoQuentara::Monitor: {
        QCoreApplication app(argc, argv);
        QTextStream saida(stdout);
        QTextStream erros(stderr);
        const int rc =
            executaMonitorCli(app.arguments(), QDir::currentPath(), QDateTime::currentDateTime(), saida, erros);
        saida.flush();
        erros.flush();
        shutdownFirebirdClient();
        return rc;
    }
    case ModoQuentara::Janela:
        break;
    }

    int rc = 0;
    {
        QuentaraApplication app(argc, argv);
        // Qt's own buttons and dialogs in Portuguese; without the translations they stay in English.
        if (const QString semTraducao = installQtTranslations(app); !semTraducao.isEmpty())
            QTextStream(stderr) << semTraducao << '\n';
        rc = executaJanela(app, QDir::currentPath());
    }
    shutdownFirebirdClient();
    return rc;
}
