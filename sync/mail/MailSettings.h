#pragma once

#include <QString>
#include <QStringList>

// The mailbox the daily analysis is sent from and the addresses it goes to. They live in
// TAV_VARNO_SYNC_EMAIL.ini, section [Email], beside TAV_VARNO_SYNC.ini: the operator or the installer
// writes that file and the program only reads it, so the password is never part of the executable and
// never rewritten by the closing sequence. On Unix the file should be readable by the program's user only
// (mode 0600).
struct MailSettings {
    QString servidor;          // "Servidor": SMTP host, reached with implicit TLS
    int porta = 465;           // "Porta"
    QString usuario;           // "Usuario"
    QString senha;             // "Senha": no default, never logged
    QString remetente;         // "Remetente": sender and reply-to; the user name when empty
    QStringList destinatarios; // "Destinatarios": addresses separated by ";"
    QString arquivoCA;         // "ArquivoCA": CA bundle that signs the server; the system's when empty

    static inline const QString kArquivo = QStringLiteral("TAV_VARNO_SYNC_EMAIL.ini");
    static inline const QString kSecao = QStringLiteral("Email");

    // The mail file of the folder that holds the given TAV_VARNO_SYNC.ini.
    static QString caminhoAoLadoDe(const QString& settingsIniPath);

    // Reads the file; a missing file leaves everything empty (and the check below names what is missing).
    // An empty port is 465; one that is not a number between 1 and 65535 counts as missing.
    static MailSettings le(const QString& path);

    // Keys without a usable value, in the file's order; empty when the settings can send.
    QStringList chavesFaltando() const;

    QString enderecoRemetente() const { return remetente.isEmpty() ? usuario : remetente; }
};
