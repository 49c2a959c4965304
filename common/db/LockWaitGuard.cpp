#include "db/LockWaitGuard.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef VARNO_HAS_FBCLIENT
#include <ibase.h>
#endif

struct LockWaitGuard::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
    bool stop = false;
    bool armed = false;
    bool cancelled = false;
    bool idle = false; // waiting for an arm, with no deadline
    unsigned handle = 0;
    std::chrono::steady_clock::time_point deadline;

    // Started on the first arm: a program that never limits a wait has no thread for it. While armed it
    // looks at the deadline every few milliseconds, sleeping in between, rather than waiting on the
    // condition with a deadline: a timed wait takes its deadline on a clock of the system's, which a
    // process whose clock is shifted (a test on a fixed date) does not share, and it would never end.
    void run() {
        std::unique_lock lock(mutex);
        while (!stop) {
            if (!armed) {
                idle = true;
                changed.wait(lock);
                idle = false;
                continue;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
#ifdef VARNO_HAS_FBCLIENT
                ISC_STATUS_ARRAY status{};
                isc_db_handle db = isc_db_handle(handle);
                fb_cancel_operation(status, &db, fb_cancel_raise);
#endif
                cancelled = true;
                armed = false;
                continue;
            }
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            lock.lock();
        }
    }
};

LockWaitGuard::LockWaitGuard() : d(std::make_unique<State>()) {}

LockWaitGuard::~LockWaitGuard() {
    {
        std::lock_guard lock(d->mutex);
        d->stop = true;
    }
    d->changed.notify_all();
    if (d->thread.joinable())
        d->thread.join();
}

void LockWaitGuard::arm(const QSqlDatabase& db, int limitMs) {
#ifdef VARNO_HAS_FBCLIENT
    if (limitMs <= 0 || db.driverName() != QLatin1String("QIBASE") || !db.isOpen())
        return;
    const QVariant handle = db.driver()->handle();
    if (handle.metaType() != QMetaType::fromType<uint>() || sizeof(isc_db_handle) != sizeof(uint) ||
        handle.toUInt() == 0)
        return;
    bool acorda = false;
    {
        std::lock_guard lock(d->mutex);
        d->handle = handle.toUInt();
        // A thread already watching a deadline takes the new one at its next look; it only needs a nudge
        // when it waits for an arm.
        d->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        d->armed = true;
        d->cancelled = false;
        acorda = d->idle;
        if (!d->thread.joinable())
            d->thread = std::thread([this] { d->run(); });
    }
    if (acorda)
        d->changed.notify_all();
#else
    Q_UNUSED(db);
    Q_UNUSED(limitMs);
#endif
}

bool LockWaitGuard::disarm() {
    std::lock_guard lock(d->mutex);
    const bool cancelled = d->cancelled;
    d->armed = false;
    d->cancelled = false;
    return cancelled;
}
