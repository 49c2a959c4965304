#pragma once

#include <QtGlobal>

// Master data (taxations, payment methods, movement types, store and PDV registrations, closings) that a
// posting run reads over and over for every coupon is read once per run. A run opens a RunCache::Scope on
// the thread that posts; lookups marked as master data keep their rows while that scope lasts and read
// the database again in the next run, so a change in the ERP is seen at most one run later (a run handles
// at most a hundred coupons). Outside a scope nothing is kept: every lookup reads the database.
namespace RunCache {

class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// The number of the run in progress on this thread, 0 when there is none. Whatever was kept under
// another number is stale.
quint64 current();

} // namespace RunCache
