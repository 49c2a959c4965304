/*
 * Loads the mail settings from their ini file and names the required keys without a usable value;
 * le reports no error itself, so a caller needs chavesFaltando before sending.
 */
#include "mail/MailSettings.h"

#include "config/SecretFile.h"
#include "context/IniFile.h"

#include <QDir>
#include <QFileInfo>

QString MailSettings::caminhoAoLadoDe(const QString& settingsIniPath) {
    return QFileInfo(settingsIniPath).absoluteDir().filePath(kArquivo);
}

MailSettings MailSettings::le(const QString& path) {
    MailSettings s;
    IniFile ini;
    // The defaults remain, port 465 included, so for a missing file chavesFaltando names server,
    // user, password and recipients but not the port.
    if (!ini.load(path))
        return s;
    SecretFile::warnIfOpenToOthers(path);
    s.servidor = ini.readString(kSecao, QStringLiteral("Servidor"), QString()).trimmed();
    const QString porta = ini.readString(kSecao, QStringLiteral("Porta"), QString());
    if (!porta.isEmpty()) {
        bool ok = false;
        const int n = porta.toInt(&ok);
        // 0 marks a bad port: "70000" and "abc" both end as 0 and are then reported as missing.
        s.porta = ok && n >= 1 && n <= 65535 ? n : 0;
    }
    s.usuario = ini.readString(kSecao, QStringLiteral("Usuario"), QString()).trimmed();
    // Not trimmed like its neighbours, since blanks at either end may belong to the password.
    s.senha = ini.readString(kSecao, QStringLiteral("Senha"), QString());
    s.remetente = ini.readString(kSecao, QStringLiteral("Remetente"), QString()).trimmed();
    const QStringList lista =
        ini.readString(kSecao, QStringLiteral("Destinatarios"), QString()).split(QLatin1Char(';'));
    for (const QString& d : lista)
        if (!d.trimmed().isEmpty())
            s.destinatarios << d.trimmed();
    s.arquivoCA = ini.readString(kSecao, QStringLiteral("ArquivoCA"), QString()).trimmed();
    return s;
}

QStringList MailSettings::chavesFaltando() const {
    // Remetente and ArquivoCA are not checked, because both have a fallback when empty.
    QStringList faltando;
    if (servidor.isEmpty())
        faltando << QStringLiteral("Servidor");
    if (porta == 0)
        faltando << QStringLiteral("Porta");
    if (usuario.isEmpty())
        faltando << QStringLiteral("Usuario");
    if (senha.isEmpty())
        faltando << QStringLiteral("Senha");
    if (destinatarios.isEmpty())
        faltando << QStringLiteral("Destinatarios");
    return faltando;
}
