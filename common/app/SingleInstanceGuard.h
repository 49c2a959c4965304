#pragma once

#include <QString>

#include <memory>

class QLockFile;

// One running copy per executable file name on this machine: a named mutex on Windows, a lock file in the
// temporary folder elsewhere (released by the system when the process dies, so a crash never blocks the
// next start). A copy under another file name is not stopped.
class SingleInstanceGuard {
public:
    explicit SingleInstanceGuard(const QString& name); // usually the executable's file name with extension
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // false when another copy holds the guard.
    bool tryAcquire();

private:
    QString m_name;
#ifdef Q_OS_WIN
    void* m_mutex = nullptr;
#else
    std::unique_ptr<QLockFile> m_lock;
#endif
};
