#include "app/SingleInstanceGuard.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

SingleInstanceGuard::SingleInstanceGuard(const QString& name) : m_name(name) {}

SingleInstanceGuard::~SingleInstanceGuard() {
#ifdef Q_OS_WIN
    if (m_mutex)
        CloseHandle(static_cast<HANDLE>(m_mutex));
#else
    if (m_fd >= 0)
        ::close(m_fd); // the kernel releases the lock; the file stays for the next copy
#endif
}

#ifndef Q_OS_WIN
namespace {

// Folders where every copy on this machine looks, in order. The temporary folder comes last: it is only
// for a system without a lock folder, and a service with a private /tmp does not share it.
QStringList lockFolders() {
    const QString forced = qEnvironmentVariable("VARNO_LOCK_DIR");
    if (!forced.isEmpty())
        return {forced};
    return {QStringLiteral("/run/lock"), QStringLiteral("/var/lock"), QDir::tempPath()};
}

// Opens (creating when needed) the lock file for writing, or read-only when it belongs to another user:
// flock works on either. -1 when the folder does not allow either.
int openLockFile(const QByteArray& path, bool* writable) {
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // Readable by every user whatever the umask (a service runs with 0077), so that their copies can
        // lock it too.
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid())
            ::fchmod(fd, 0644);
        *writable = true;
        return fd;
    }
    *writable = false;
    return ::open(path.constData(), O_RDONLY | O_CLOEXEC);
}

QString readHolder(int fd) {
    char buffer[512];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return QString();
    return QString::fromUtf8(buffer, n).trimmed();
}

void writeHolder(int fd) {
    const passwd* pw = ::getpwuid(::geteuid());
    const QString user = pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
    const QByteArray text =
        QStringLiteral("PID %1, usuário %2, desde %3\n")
            .arg(::getpid())
            .arg(user, QLocale(QLocale::Portuguese, QLocale::Brazil)
                           .toString(QDateTime::currentDateTime(), QStringLiteral("dd/MM/yyyy HH:mm:ss")))
            .toUtf8();
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.constData(), size_t(text.size()), 0) < 0) {
        // What the holder says of itself is only for the refusal message: the lock is what counts.
    }
}

} // namespace
#endif

bool SingleInstanceGuard::tryAcquire() {
#ifdef Q_OS_WIN
    m_mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(m_name.utf16()));
    return m_mutex && GetLastError() != ERROR_ALREADY_EXISTS;
#else
    QString safe = m_name;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const QString& folder : lockFolders()) {
        const QString path = folder + QLatin1Char('/') + safe + QStringLiteral(".lock");
        bool writable = false;
        const int fd = openLockFile(QFile::encodeName(path), &writable);
        if (fd < 0)
            continue; // a folder this user may not use: the next one
        m_path = path;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            m_holder = readHolder(fd);
            ::close(fd);
            return false;
        }
        if (writable)
            writeHolder(fd);
        m_fd = fd;
        return true;
    }
    // No folder at all to lock in: nothing shows another copy, and the store register still keeps two
    // copies from serving one store.
    return true;
#endif
}
