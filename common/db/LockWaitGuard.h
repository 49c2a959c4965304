#pragma once

#include <QString>

#include <memory>

class QSqlDatabase;

// Bounds how long a statement on a Firebird connection may wait for a row that another transaction holds.
// QIBASE starts its transactions in wait mode with no limit, so a row that an ERP user keeps locked would
// hold the integrator for as long as the user likes. Around each statement the guard is armed with the
// limit; when the statement is still running once it passes, the guard cancels it from its own thread
// (fb_cancel_operation), and the statement fails with the server's "operation was cancelled". Other drivers,
// or a build without the Firebird client API, are left alone.
class LockWaitGuard {
public:
    LockWaitGuard();
    ~LockWaitGuard();
    LockWaitGuard(const LockWaitGuard&) = delete;
    LockWaitGuard& operator=(const LockWaitGuard&) = delete;

    // Arms the guard for a statement about to run on db; nothing when the limit is 0 or db is not Firebird.
    void arm(const QSqlDatabase& db, int limitMs);
    // The statement ended; true when the guard cancelled it.
    bool disarm();

private:
    struct State;
    std::unique_ptr<State> d;
};
