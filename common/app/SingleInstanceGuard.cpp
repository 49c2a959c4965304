/*
 * Detects a second running copy through a system-wide name. The object must live as long as the
 * program, since its destruction gives the name up.
 */
#include "app/SingleInstanceGuard.h"

#include <QDir>
#include <QLockFile>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

SingleInstanceGuard::SingleInstanceGuard(const QString& name) : m_name(name) {}

SingleInstanceGuard::~SingleInstanceGuard() {
#ifdef Q_OS_WIN
    if (m_mutex)
        CloseHandle(static_cast<HANDLE>(m_mutex));
#endif
}

bool SingleInstanceGuard::tryAcquire() {
#ifdef Q_OS_WIN
    m_mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(m_name.utf16()));
    // CreateMutexW also returns a valid handle when the mutex exists, so only the last error tells
    // the two cases apart.
    return m_mutex && GetLastError() != ERROR_ALREADY_EXISTS;
#else
    QString safe = m_name;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    m_lock = std::make_unique<QLockFile>(QDir::tempPath() + QLatin1Char('/') + safe + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0); // only a live process holds it
    return m_lock->tryLock(0);
#endif
}
