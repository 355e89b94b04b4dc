/*
 * Keeps the channel table in a function-local static vector, so it exists from first use. A
 * channel's id is its position plus one.
 */
#include "model/tables/ChannelInfo.h"

#include <ostream>
#include <vector>

namespace {
std::vector<ChannelInfo::Entry>& channels() {
    static std::vector<ChannelInfo::Entry> table;
    return table;
}
}  // namespace

int ChannelInfo::add(bool urgent, bool broadcast, const char* name) {
    // Ids follow the count: after clear the next add returns 1, and a third add returns 3, which
    // get maps back to entry 2.
    int id = size() + 1;
    channels().push_back({id, urgent, broadcast, name ? name : ""});
    return id;
}

void ChannelInfo::clear() { channels().clear(); }

int ChannelInfo::size() { return static_cast<int>(channels().size()); }

const ChannelInfo::Entry& ChannelInfo::get(int id) { return channels()[id - 1]; }

void ChannelInfo::print(std::ostream& out) {
    out << "Number of channels: " << size() << "\n  ";
    for (const Entry& e : channels())
        out << e.name << " (" << (e.urgent ? "true" : "false") << ", " << e.id << ")" << "\n  ";
}
