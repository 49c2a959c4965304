#include "db/RunCache.h"

namespace {
thread_local quint64 tRun = 0;
thread_local quint64 tLastRun = 0;
thread_local int tDepth = 0;
} // namespace

RunCache::Scope::Scope() {
    // A scope opened inside another (a re-post started from the run) shares its cache.
    if (tDepth++ == 0)
        tRun = ++tLastRun;
}

RunCache::Scope::~Scope() {
    if (--tDepth == 0)
        tRun = 0;
}

quint64 RunCache::current() {
    return tRun;
}
