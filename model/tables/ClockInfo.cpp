/*
 * Holds the clock table in a function-local static vector, and the tau index in a separate
 * variable that clear leaves alone. addClock gives each clock its append position as both its
 * index and its id.
 */
#include "model/tables/ClockInfo.h"

#include <ostream>
#include <vector>

#include "model/base/Bug.h"

namespace {
std::vector<ClockInfo::Entry>& clocks() {
    static std::vector<ClockInfo::Entry> table;
    return table;
}
int tauIndex = -1;
}  // namespace

int ClockInfo::addClock(const char* name) {
    int index = static_cast<int>(clocks().size());
    clocks().push_back({index, name ? name : ""});
    return index;
}

void ClockInfo::removeClock(int) { throw Bug("NI: %s", "static void ClockInfo::removeClock(int)"); }

void ClockInfo::clear() { clocks().clear(); }

int ClockInfo::size() { return static_cast<int>(clocks().size()); }

// The pointer comes from the stored string, so a later addClock or clear may leave it invalid.
const char* ClockInfo::getName(int index) { return clocks()[index].name.c_str(); }

int ClockInfo::getId(int index) { return clocks()[index].id; }

int ClockInfo::getTauIndex() { return tauIndex; }

void ClockInfo::setTauIndex(int index) { tauIndex = index; }

void ClockInfo::print(std::ostream& out) {
    out << "ClockInfo:" << '\n';
    int i = 0;
    // The running counter i equals the entry's index, so each line shows the index next to the
    // stored id.
    for (const Entry& e : clocks()) out << "  Clock #" << i++ << "  " << e.name << " (" << e.id << ")" << '\n';
}
