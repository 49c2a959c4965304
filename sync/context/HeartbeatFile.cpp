/*
 * Builds the path of the heartbeat file and refreshes its three keys. GravaINIServico() resolves
 * the folder, creates it, loads the present file, overwrites the keys and saves; a failure to
 * create or save ends in a message in error, which must not be null.
 */
#include "context/HeartbeatFile.h"

#include "config/InstallDir.h"
#include "context/IniFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace HeartbeatFile {

QString pastaPadrao() {
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Users\\Public\\ServicoVarno");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/ServicoVarno");
#endif
}

static QString executavel() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString caminho(const QString& pasta) {
    const QString folder = pasta.isEmpty() ? pastaPadrao() : pasta;
    QString nome = executavel();
    // Drops the four characters of ".exe" whatever their case: app.EXE leads to
    // SERVICEVARNO_app.ini, and a name without the extension is kept whole.
    if (nome.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        nome.chop(4);
    return InstallDir::slash(QDir::toNativeSeparators(folder)) + QStringLiteral("SERVICEVARNO_") + nome +
           QStringLiteral(".ini");
}

bool GravaINIServico(const QString& pasta, QString* error) {
    const QString folder = pasta.isEmpty() ? pastaPadrao() : pasta;
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("Não foi possível criar a pasta %1").arg(folder);
        return false;
    }
    const QString path = caminho(folder);
    IniFile ini;
    // The result is ignored on purpose of a first run: a missing file leaves ini empty and
    // writeString() then adds the section. Other lines of an existing file are kept.
    ini.load(path);
    const QLocale locale;
    const QDateTime agora = QDateTime::currentDateTime();
    ini.writeString(QStringLiteral("VARNO"), QStringLiteral("NOME"), executavel());
    ini.writeString(QStringLiteral("VARNO"), QStringLiteral("CAMINHO"), InstallDir::getinstalldir());
    // The date follows the default locale while the time is fixed, so the text changes with the
    // locale settings.
    ini.writeString(QStringLiteral("VARNO"), QStringLiteral("DATA"),
                    locale.toString(agora.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                        agora.time().toString(QStringLiteral("HH:mm:ss")));
    QString saveError;
    if (!ini.save(path, &saveError)) {
        *error = QStringLiteral("Não foi possível gravar %1: %2").arg(path, saveError);
        return false;
    }
    return true;
}

} // namespace HeartbeatFile
