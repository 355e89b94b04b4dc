/*
 * Appends variable entries to a function-local static vector, where an entry's position is also
 * its valuation index. Model variables are counted separately in nonHidden, and hidden ones never
 * enter that count.
 */
#include "model/tables/IntegerInfo.h"

#include <climits>
#include <cstring>
#include <ostream>
#include <vector>

namespace {
std::vector<IntegerInfo::Entry>& variables() {
    static std::vector<IntegerInfo::Entry> table;
    return table;
}
}  // namespace

void IntegerInfo::addVariable(const char* name, int32_t lower, int32_t upper, int32_t initial) {
    int index = size();
    variables().push_back({lower, upper, initial, index, name ? name : "", false});
    ++nonHidden;
}

// Leaves nonHidden unchanged: a caller comparing only the first nonHiddenCount values skips hidden
// entries only while they come after every model variable.
int IntegerInfo::addHiddenVariable(const char* name, int32_t initial) {
    int index = size();
    variables().push_back({INT32_MIN, INT32_MAX, initial, index, name ? name : "", true});
    return index;
}

// A linear scan that returns the stored index of the first matching name.
int IntegerInfo::find(const char* name) {
    for (const Entry& e : variables())
        if (e.name == name) return e.index;
    return -1;
}

// Resets the counter together with the table, so a model loaded afterwards counts its variables
// from zero.
void IntegerInfo::clear() {
    variables().clear();
    nonHidden = 0;
}

int IntegerInfo::size() { return static_cast<int>(variables().size()); }

const IntegerInfo::Entry& IntegerInfo::get(int index) { return variables()[index]; }

void IntegerInfo::print(std::ostream& out) {
    for (const Entry& e : variables()) {
        out << "Integer " << e.name << " (" << e.index << ")" << '\n';
        out << "  Domain: [" << e.lower << ", " << e.upper << "] = " << e.initial << '\n';
        out << "\n";
    }
}
