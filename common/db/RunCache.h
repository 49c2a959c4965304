#pragma once

#include <QHash>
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

// Values kept for the run in progress on this thread: found again within the run, forgotten when it ends.
template <typename Key, typename Value> class Memo {
public:
    // The value kept for the key in this run; nullptr when there is none or no run is in progress.
    const Value* find(const Key& key) {
        follow();
        const auto it = m_values.constFind(key);
        return it == m_values.cend() ? nullptr : &*it;
    }
    void insert(const Key& key, const Value& value) {
        follow();
        if (m_run != 0)
            m_values.insert(key, value);
    }

private:
    void follow() {
        if (m_run != current()) {
            m_values.clear();
            m_run = current();
        }
    }

    QHash<Key, Value> m_values;
    quint64 m_run = 0;
};

} // namespace RunCache
