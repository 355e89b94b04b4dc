#ifndef OSTREL_ENGINE_LIVENESS_CLOCKSET_H
#define OSTREL_ENGINE_LIVENESS_CLOCKSET_H

#include <cstddef>
#include <cstdint>
#include <vector>

// A set of clock indices of any dimension, bit x for clock x. Resizing to a size it had
// before keeps its storage, so sets reused across states allocate nothing.
class ClockSet {
public:
    // Empties the set and makes room for clocks 0..clocks-1.
    void clear(std::size_t clocks) { words.assign((clocks + 63) / 64, 0); }
    void insert(std::size_t x) { words[x / 64] |= uint64_t(1) << (x % 64); }
    bool contains(std::size_t x) const { return words[x / 64] >> (x % 64) & 1; }
    void add(const ClockSet& other) {
        for (std::size_t i = 0; i < words.size() && i < other.words.size(); ++i) words[i] |= other.words[i];
    }
    // Calls f(x) for each clock x of the set.
    template <class F>
    void forEach(F f) const {
        for (std::size_t i = 0; i < words.size(); ++i)
            for (uint64_t w = words[i]; w; w &= w - 1) f(i * 64 + static_cast<std::size_t>(__builtin_ctzll(w)));
    }
    // Calls f(x) for each clock x of this set that is not in b.
    template <class F>
    void forEachOutside(const ClockSet& b, F f) const {
        for (std::size_t i = 0; i < words.size(); ++i)
            for (uint64_t w = words[i] & ~b.word(i); w; w &= w - 1)
                f(i * 64 + static_cast<std::size_t>(__builtin_ctzll(w)));
    }

private:
    uint64_t word(std::size_t i) const { return i < words.size() ? words[i] : 0; }

    std::vector<uint64_t> words;
};

#endif
