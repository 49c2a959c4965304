#include "util/URotinasUtilitariasSistema.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

#include <functional>

#ifdef Q_OS_WIN
// winsock2.h has to come before windows.h, which would otherwise pull in the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#endif

namespace {

constexpr qsizetype kMaxComputerName = 255;
constexpr qsizetype kMaxUserName = 50;
constexpr int kMaxHostName = 255;

// People type "5/3/2024" as often as "05/03/2024"; the two-digit forms of the locale would
// reject the first, so day and month may have one digit. The year keeps the locale's width.
QString lenientShortDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // The lookarounds match exactly two letters, so "dd/MM/yyyy" becomes "d/M/yyyy" while a day
    // name "dddd" stays whole. The single-letter forms still accept two digits.
    static const QRegularExpression twoDigitDay(QStringLiteral("(?<!d)dd(?!d)"));
    static const QRegularExpression twoDigitMonth(QStringLiteral("(?<!M)MM(?!M)"));
    format.replace(twoDigitDay, QStringLiteral("d"));
    format.replace(twoDigitMonth, QStringLiteral("M"));
    return format;
}

// Strips only the space character; tabs and line breaks stay, unlike with QString::trimmed().
QString trimBlanks(const QString& s) {
    qsizetype first = 0;
    qsizetype end = s.size();
    while (first < end && s.at(first) == QLatin1Char(' '))
        ++first;
    while (end > first && s.at(end - 1) == QLatin1Char(' '))
        --end;
    return s.mid(first, end - first);
}

QString formatIPv4(const unsigned char* bytes) {
    return QString::asprintf("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

QString firstIPv4Of(const char* hostName) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &result) != 0 || result == nullptr)
        return QString();
    QString ip;
    if (result->ai_family == AF_INET && result->ai_addr != nullptr) {
        const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
        // sin_addr is in network byte order, so its bytes in memory already follow the dotted
        // order on any processor.
        ip = formatIPv4(reinterpret_cast<const unsigned char*>(&address->sin_addr));
    }
    freeaddrinfo(result);
    return ip;
}

// The source address of a route to an IPv4 address: a datagram socket "connected" to it sends nothing,
// the system only picks the route. Empty when there is none.
QString sourceAddressToward(const in_addr& destino) {
    QString ip;
#ifdef Q_OS_WIN
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return ip;
#else
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return ip;
#endif
    sockaddr_in remoto{};
    remoto.sin_family = AF_INET;
    remoto.sin_port = htons(3050);
    remoto.sin_addr = destino;
    sockaddr_in local{};
    socklen_t tamanho = sizeof local;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&remoto), sizeof remoto) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&local), &tamanho) == 0 && local.sin_family == AF_INET)
        ip = formatIPv4(reinterpret_cast<const unsigned char*>(&local.sin_addr));
#ifdef Q_OS_WIN
    closesocket(s);
#else
    close(s);
#endif
    return ip;
}

bool isLoopback(const QString& ip) {
    return ip.startsWith(QLatin1String("127."));
}

// f's answer, run between the start (asking for version 2) and the release of the sockets library; empty
// when the library does not start.
QString comSockets(const std::function<QString()>& f) {
#ifdef Q_OS_WIN
    WSADATA wsaData;
    if (WSAStartup(MAKEWORD(2, 0), &wsaData) != 0)
        return QString();
#endif
    const QString resposta = f();
#ifdef Q_OS_WIN
    WSACleanup();
#endif
    return resposta;
}

QString routeAddress(const QString& servidor);

} // namespace

bool tbStrIsDate(const QString& S) {
    try {
        const QLocale locale;
        return locale.toDate(trimBlanks(S), lenientShortDateFormat(locale)).isValid();
    } catch (...) {
        return false;
    }
}

void ProcessoLimpaMemoria() {
#ifdef Q_OS_WIN
    if (HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId())) {
        SetProcessWorkingSetSize(process, static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
        CloseHandle(process);
    }
#elif defined(__GLIBC__)
    malloc_trim(0);
#endif
    // Only on the application's own thread. On the engine's thread the queue holds the calls that must wait
    // for the run in hand (the switch-off, the closing sequence, the engine's own deletion): running them
    // here would run them in the middle of the run, under its stack.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

QString GetComputerNameFunc() {
    return QSysInfo::machineHostName().left(kMaxComputerName);
}

QString GetNetUserName() {
#ifdef Q_OS_WIN
    wchar_t buffer[kMaxUserName + 1];
    DWORD size = kMaxUserName + 1;
    // A name longer than the buffer makes the call fail and gives an empty string, whereas the
    // other branch cuts it to kMaxUserName.
    if (!GetUserNameW(buffer, &size) || size == 0)
        return QString();
    // size counts the terminating null.
    return QString::fromWCharArray(buffer, static_cast<qsizetype>(size) - 1).left(kMaxUserName);
#else
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit.
    if (bufferSize <= 0)
        bufferSize = 16384;
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    passwd entry{};
    passwd* found = nullptr;
    // A uid without an entry returns 0 with found null, so both are tested. pw_name points into
    // buffer and must be copied before returning.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr)
        return QString::fromLocal8Bit(found->pw_name).left(kMaxUserName);
    // Containers often run under a uid without a passwd entry.
    return qEnvironmentVariable("USER").left(kMaxUserName);
#endif
}

QString GetIP() {
    return comSockets([] {
        QString ip;
        char hostName[kMaxHostName + 1] = {};
        if (gethostname(hostName, kMaxHostName) == 0) {
            hostName[kMaxHostName] = '\0';
            ip = firstIPv4Of(hostName);
        }
        return ip;
    });
}

QString GetIPRumoA(const QString& servidor) {
    const QString ip = comSockets([&servidor] { return routeAddress(servidor); });
    return ip.isEmpty() ? GetIP() : ip;
}

namespace {

QString routeAddress(const QString& servidor) {
    QString ip;
    // "host/3050" or "host": the port does not change the route.
    const QString host = servidor.section(QLatin1Char('/'), 0, 0).trimmed();
    if (!host.isEmpty()) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* result = nullptr;
        if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &result) == 0) {
            for (const addrinfo* a = result; a != nullptr && ip.isEmpty(); a = a->ai_next)
                if (a->ai_family == AF_INET && a->ai_addr != nullptr)
                    ip = sourceAddressToward(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr);
            freeaddrinfo(result);
        }
    }
    if (ip.isEmpty() || isLoopback(ip)) {
        // A documentation address (TEST-NET-1): no packet goes there, it only picks the default route.
        in_addr qualquer{};
        qualquer.s_addr = htonl(0xC0000201u);
        const QString padrao = sourceAddressToward(qualquer);
        if (!padrao.isEmpty() && !isLoopback(padrao))
            ip = padrao;
    }
    return ip;
}

} // namespace
