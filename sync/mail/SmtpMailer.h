#pragma once

#include "mail/MailSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// One plain-text message over SMTP with implicit TLS (smtps://), through libcurl. The server's
// certificate and host name are always verified. The exchange blocks the calling thread: at most 15 s to
// connect and 60 s in all.
class SmtpMailer {
public:
    static inline const QString kNomeRemetente = QStringLiteral("Análises Varno - Vestrimond Software");

    enum class Falha {
        Nenhuma,
        Conexao, // the server could not be reached, the TLS handshake failed or the login was refused
        Envio,   // connected and logged in, but the message was not accepted
    };
    struct Resultado {
        Falha falha = Falha::Nenhuma;
        QString mensagem; // why it failed; never carries the password
        bool ok() const { return falha == Falha::Nenhuma; }
    };

    static Resultado envia(const MailSettings& config, const QString& assunto, const QString& corpo);

    // The message as it goes on the wire: headers, a blank line and the body in base64, CRLF line ends.
    static QByteArray montaMensagem(const MailSettings& config, const QString& assunto, const QString& corpo,
                                    const QDateTime& agora);
    // A header value as RFC 2047 encoded words when it is not plain ASCII (folded to short lines).
    static QByteArray codificaCabecalho(const QString& texto);
};
