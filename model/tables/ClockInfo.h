#ifndef OSTREL_MODEL_TABLES_CLOCK_INFO_H
#define OSTREL_MODEL_TABLES_CLOCK_INFO_H

#include <cstdint>
#include <iosfwd>
#include <string>

// The process-wide table of the loaded model's clocks. Index 0 is the reference clock
// ("t(0)" in a loaded model). The id of a clock is its index at the time it was added.
// Cleared with the runtime model.
class ClockInfo {
public:
    // A zone holds at most this many clocks, the reference clock included. Model loading
    // must refuse a model with more; the zone code only asserts it.
    static constexpr int kMaxClocks = 255;

    struct Entry {
        int32_t id;
        std::string name;
    };

    ClockInfo() = delete;

    // Appends a clock and returns its index.
    static int addClock(const char* name);
    // Not implemented: throws Bug.
    static void removeClock(int index);
    static void clear();

    static int size();
    static const char* getName(int index);
    static int getId(int index);
    // Whether the clock is the reference clock (id 0). Clocks beyond the table (zones
    // built without a model) count by index.
    static bool isReference(int index) { return index == 0 || (index < size() && getId(index) == 0); }

    // Index of the internal clock "#tau", -1 when the model has none. Not touched by clear:
    // the loaded model sets and resets it.
    static int getTauIndex();
    static void setTauIndex(int index);

    // Debug listing: "ClockInfo:" then one "  Clock #i  name (id)" line per clock.
    static void print(std::ostream& out);
};

#endif
