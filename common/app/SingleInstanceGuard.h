#pragma once

#include <QString>

// One running copy per executable file name on this machine, whatever the user and whatever temporary
// folder it sees: a named mutex on Windows; elsewhere a kernel lock (flock) on a file in the machine's
// lock folder (/run/lock, which a service's private /tmp does not hide). The kernel drops the lock when
// the holder dies, so a crash never blocks the next start, and a file left by another user is locked
// through a read-only descriptor. A copy under another file name is not stopped.
//
// VARNO_LOCK_DIR, when set, names the folder instead (tests keep their runs apart with it).
class SingleInstanceGuard {
public:
    explicit SingleInstanceGuard(const QString& name); // usually the executable's file name with extension
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // false when another copy holds the guard.
    bool tryAcquire();

    // After a refusal: what the holder wrote about itself ("PID 123, usuário ana, desde dd/MM/yyyy
    // HH:mm:ss"), empty when unknown.
    QString holder() const { return m_holder; }

    // The file that holds the lock (empty on Windows).
    QString lockPath() const { return m_path; }

private:
    QString m_name;
    QString m_holder;
    QString m_path;
#ifdef Q_OS_WIN
    void* m_mutex = nullptr;
#else
    int m_fd = -1;
#endif
};
