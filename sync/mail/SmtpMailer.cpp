/*
 * Composes a plain-text mail and sends it through libcurl over SMTP with implicit TLS. envia
 * initialises the library once, has montaMensagem build the complete message in memory and lets
 * libcurl pull it through leMensagem, which keeps its place in a Leitura. The call blocks until
 * the transfer ends or a time limit strikes. Failures are sorted into connection and sending by
 * falhaDeConexao. The settings are taken as complete, so the caller must check them first.
 */
#include "mail/SmtpMailer.h"

#include <QLocale>
#include <QUuid>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace {

// The total includes the time for connecting, so a caller waits about 60 seconds at worst. Either
// limit ends in CURLE_OPERATION_TIMEDOUT, which counts as a connection failure even if data was
// already flowing.
constexpr long kConexaoSegundos = 15;
constexpr long kTotalSegundos = 60;
// Words of 39 bytes make 64 characters ("=?UTF-8?B?" and "?=" around 52 of base64), so that even the
// first line, after "Subject: ", stays under the 78 characters mail lines should keep to.
constexpr int kBytesPorPalavra = 39;

// Accepts only printable ASCII. Control characters count as not ASCII, so a subject with a line
// break is sent base64-encoded and cannot end its header line early.
bool ascii(const QString& texto) {
    for (const QChar c : texto)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

QByteArray endereco(const QString& email) {
    return "<" + email.toUtf8() + ">";
}

// Date header: "Mon, 14 Dec 2026 15:42:09 -0300", in English whatever the user's locale.
QByteArray dataRfc5322(const QDateTime& agora) {
    const QLocale c = QLocale::c();
    const int offset = agora.offsetFromUtc();
    // The sign is taken from offset and the digits from the absolute value, or a minus would show
    // up in both parts: -10800 seconds give 180 minutes and "-0300", -5400 give 90 and "-0130".
    const int minutos = qAbs(offset) / 60;
    const QString zona = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(minutos / 60, 2, 10, QLatin1Char('0'))
                             .arg(minutos % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(agora, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zona).toLatin1();
}

QByteArray dominio(const QString& email) {
    // A user name serves as sender when Remetente is empty and may hold no "@"; the fixed domain
    // keeps the Message-ID well formed then.
    const qsizetype arroba = email.lastIndexOf(QLatin1Char('@'));
    const QString d = arroba >= 0 ? email.mid(arroba + 1) : QString();
    return d.isEmpty() ? QByteArrayLiteral("varno.local") : d.toUtf8();
}

// Error texts of libcurl name hosts and codes, not credentials; the password is blanked out all the
// same in case a server echoes it back.
QString semSenha(QString texto, const QString& senha) {
    // An empty search text would make QString::replace insert the asterisks around every
    // character.
    if (!senha.isEmpty())
        texto.replace(senha, QStringLiteral("****"));
    return texto;
}

bool falhaDeConexao(CURLcode codigo) {
    // Besides network errors this takes in refused logins, certificate problems and unusable URLs,
    // which point to the settings or the server rather than to the message. Codes not listed count
    // as a sending failure.
    switch (codigo) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_LOGIN_DENIED:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
    case CURLE_AUTH_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return true;
    default:
        return false;
    }
}

// Read position in a message owned by envia, which must outlive the transfer.
struct Leitura {
    const QByteArray* dados;
    qsizetype posicao = 0;
};

size_t leMensagem(char* buffer, size_t tamanho, size_t quantidade, void* userdata) {
    auto* leitura = static_cast<Leitura*>(userdata);
    // libcurl calls this until it returns 0, which marks the end of the message. With 20000 bytes
    // and a buffer of 16384 the calls return 16384, 3616 and 0.
    const qsizetype resta = leitura->dados->size() - leitura->posicao;
    const qsizetype n = qMin<qsizetype>(resta, qsizetype(tamanho * quantidade));
    if (n <= 0)
        return 0;
    std::memcpy(buffer, leitura->dados->constData() + leitura->posicao, size_t(n));
    leitura->posicao += n;
    return size_t(n);
}

void iniciaCurl() {
    static std::once_flag uma;
    // curl_global_init may not be thread-safe, so call_once lets one thread run it and makes the
    // others wait for it.
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

QByteArray SmtpMailer::codificaCabecalho(const QString& texto) {
    if (ascii(texto))
        return texto.toLatin1();
    // Words are cut between characters, never inside one's UTF-8 bytes.
    QList<QByteArray> palavras;
    QByteArray atual;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        qsizetype fim = i + 1;
        // A character outside the basic plane takes two QChars; both are converted together,
        // because half a pair has no UTF-8 form.
        if (texto.at(i).isHighSurrogate() && fim < texto.size())
            ++fim;
        const QByteArray bytes = texto.mid(i, fim - i).toUtf8();
        // "Acompanhamento de Vendas - Critica, São" has 40 bytes in UTF-8: the first 39 end after
        // "ã" and fill one word, and the "o" opens the next. A character has at most 4 bytes, so
        // an empty word is never added.
        if (atual.size() + bytes.size() > kBytesPorPalavra) {
            palavras << atual;
            atual.clear();
        }
        atual += bytes;
        i = fim - 1;
    }
    if (!atual.isEmpty())
        palavras << atual;
    QByteArray resultado;
    for (const QByteArray& p : palavras) {
        // The line break and blank fold the header. Readers drop white space between encoded
        // words, so the text gains no blank.
        if (!resultado.isEmpty())
            resultado += "\r\n ";
        resultado += "=?UTF-8?B?" + p.toBase64() + "?=";
    }
    return resultado;
}

QByteArray SmtpMailer::montaMensagem(const MailSettings& config, const QString& assunto, const QString& corpo,
                                     const QDateTime& agora) {
    const QString remetente = config.enderecoRemetente();
    QByteArray para;
    for (const QString& d : config.destinatarios)
        para += (para.isEmpty() ? "" : ", ") + endereco(d);

    QByteArray m;
    m += "Date: " + dataRfc5322(agora) + "\r\n";
    m += "From: " + codificaCabecalho(kNomeRemetente) + " " + endereco(remetente) + "\r\n";
    m += "Reply-To: " + endereco(remetente) + "\r\n";
    m += "To: " + para + "\r\n";
    m += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@" + dominio(remetente) + ">\r\n";
    m += "Subject: " + codificaCabecalho(assunto) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: base64\r\n";
    m += "\r\n";
    QString texto = corpo;
    // Existing \r\n pairs are reduced to \n first; otherwise they would turn into \r\r\n.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray b64 = texto.toUtf8().toBase64();
    // MIME allows at most 76 characters in a base64 line: 100 characters become lines of 76 and
    // 24.
    for (qsizetype i = 0; i < b64.size(); i += 76)
        m += b64.mid(i, 76) + "\r\n";
    return m;
}

SmtpMailer::Resultado SmtpMailer::envia(const MailSettings& config, const QString& assunto, const QString& corpo) {
    iniciaCurl();
    Resultado resultado;
    CURL* curl = curl_easy_init();
    // Nothing else has been allocated yet, so this exit has nothing to free.
    if (curl == nullptr) {
        resultado.falha = Falha::Conexao;
        resultado.mensagem = QStringLiteral("Não foi possível iniciar o cliente SMTP.");
        return resultado;
    }

    const QByteArray mensagem = montaMensagem(config, assunto, corpo, QDateTime::currentDateTime());
    Leitura leitura{&mensagem};
    const QByteArray url = "smtps://" + config.servidor.toUtf8() + ":" + QByteArray::number(config.porta);
    const QByteArray usuario = config.usuario.toUtf8();
    QByteArray senha = config.senha.toUtf8();
    const QByteArray de = endereco(config.enderecoRemetente());
    const QByteArray ca = config.arquivoCA.toLocal8Bit();
    curl_slist* destinatarios = nullptr;
    for (const QString& d : config.destinatarios)
        destinatarios = curl_slist_append(destinatarios, endereco(d).constData());
    // libcurl keeps pointers to this buffer, to the recipient list and to leitura, so all three
    // must stay alive through the transfer. It starts empty because libcurl may fail without
    // writing to it.
    char erro[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtps");
    curl_easy_setopt(curl, CURLOPT_USERNAME, usuario.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, senha.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, de.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, destinatarios);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, leMensagem);
    curl_easy_setopt(curl, CURLOPT_READDATA, &leitura);
    // Upload mode is what makes libcurl send a message body and call leMensagem.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // The certificate must lead to a known CA and match the server's name. A server signed by a
    // private CA therefore needs ArquivoCA, or the transfer fails as a connection failure.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConexaoSegundos);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTotalSegundos);
    // The engine thread is not the main thread: no signals for timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erro);

    const CURLcode codigo = curl_easy_perform(curl);
    if (codigo != CURLE_OK) {
        const QString detalhe = QString::fromUtf8(erro).trimmed();
        QString texto = QString::fromUtf8(curl_easy_strerror(codigo));
        // The buffer often holds more detail than the general text; it is added only when it says
        // something different.
        if (!detalhe.isEmpty() && detalhe != texto)
            texto += QStringLiteral(" (") + detalhe + QLatin1Char(')');
        resultado.falha = falhaDeConexao(codigo) ? Falha::Conexao : Falha::Envio;
        resultado.mensagem = semSenha(texto, config.senha);
    }

    // Freed after the transfer only, since the handle uses the list without copying it.
    curl_slist_free_all(destinatarios);
    curl_easy_cleanup(curl);
    // Overwrites the UTF-8 copy made in this method; config keeps its own text.
    senha.fill('\0');
    return resultado;
}
