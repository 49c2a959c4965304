#pragma once

#include <QtGlobal>

#include <initializer_list>
#include <random>

// The generator's only source of chance. The standard distributions are left out on purpose: their
// algorithms differ between library implementations, and the same seed must give the same rows on
// every build. A modulo over a 64-bit draw is biased by less than one part in 10^12 here.
class Rng {
public:
    explicit Rng(std::initializer_list<quint64> parts) : m_engine(mix(parts)) {}

    quint64 next() { return m_engine(); }
    // Uniform in [lo, hi].
    qint64 between(qint64 lo, qint64 hi) { return lo + qint64(next() % quint64(hi - lo + 1)); }
    // True with the given chance in percent.
    bool percent(int chance) { return between(0, 99) < chance; }

private:
    // SplitMix64 over the parts, so that neighbouring stores, PDVs and days get unrelated streams.
    static quint64 mix(std::initializer_list<quint64> parts) {
        quint64 h = 0x9E3779B97F4A7C15ULL;
        for (quint64 p : parts) {
            h ^= p + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
            quint64 z = h;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            h = z ^ (z >> 31);
        }
        return h;
    }

    std::mt19937_64 m_engine;
};
