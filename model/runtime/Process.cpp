#include "model/runtime/Process.h"

#include <algorithm>
#include <cstdint>
#include <ostream>

#include "model/base/Bug.h"
#include "model/expressions/Expression.h"
#include "model/runtime/ControlState.h"
#include "model/runtime/ModelVisitor.h"
#include "model/runtime/Transition.h"
#include "model/tables/ChannelInfo.h"

namespace {

// Splits a group of locations into the strongly connected parts of the graph on its members
// and the edges u -> w (w a member, w != u) that edgeOk accepts. label[v] names the group
// of v (-1 for none); the members are relabelled by part, from firstLabel on, and the
// parts come back with their members in increasing order. Iterative Tarjan over successor
// lists: location graphs can be deep chains, and the work is linear in the group and its
// edges.
template <class EdgeOk>
std::vector<std::vector<int>> splitGroup(const std::vector<int>& members,
                                         const std::vector<std::vector<int>>& successors,
                                         std::vector<int>& label, int& firstLabel,
                                         EdgeOk edgeOk) {
    if (members.empty()) return {};
    const int group = label[members.front()];
    std::vector<std::vector<int>> parts;
    std::vector<int> order, low, stack;
    std::vector<bool> onStack;
    // Positions in the sorted member list keep the working arrays as small as the group.
    auto slot = [&](int v) {
        return static_cast<std::size_t>(std::lower_bound(members.begin(), members.end(), v) -
                                        members.begin());
    };
    order.assign(members.size(), -1);
    low.assign(members.size(), 0);
    onStack.assign(members.size(), false);
    std::vector<std::pair<int, std::size_t>> frames;  // (location, next successor position)
    int counter = 0;
    for (int root : members) {
        if (order[slot(root)] >= 0) continue;
        frames.push_back({root, 0});
        order[slot(root)] = low[slot(root)] = counter++;
        stack.push_back(root);
        onStack[slot(root)] = true;
        while (!frames.empty()) {
            auto& [u, next] = frames.back();
            const std::vector<int>& out = successors[static_cast<std::size_t>(u)];
            while (next < out.size() &&
                   (label[static_cast<std::size_t>(out[next])] != group || !edgeOk(u, out[next])))
                ++next;
            if (next < out.size()) {
                const int v = out[next++];
                const std::size_t sv = slot(v);
                if (order[sv] < 0) {
                    order[sv] = low[sv] = counter++;
                    stack.push_back(v);
                    onStack[sv] = true;
                    frames.push_back({v, 0});
                } else if (onStack[sv]) {
                    low[slot(u)] = std::min(low[slot(u)], order[sv]);
                }
                continue;
            }
            const int done = u;
            frames.pop_back();
            if (!frames.empty()) {
                const std::size_t parent = slot(frames.back().first);
                low[parent] = std::min(low[parent], low[slot(done)]);
            }
            if (low[slot(done)] == order[slot(done)]) {
                std::vector<int> part;
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[slot(w)] = false;
                    part.push_back(w);
                } while (w != done);
                std::sort(part.begin(), part.end());
                parts.push_back(std::move(part));
            }
        }
    }
    for (const std::vector<int>& part : parts) {
        for (int v : part) label[static_cast<std::size_t>(v)] = firstLabel;
        ++firstLabel;
    }
    return parts;
}

}  // namespace

Process::Process(int16_t locationCount, const char* name)
    : locations(std::max<int16_t>(locationCount, 0)),
      outgoing(locations.size()),
      incoming(locations.size()),
      covering((locations.size() + 31) / 32, 0),
      name(name ? name : "") {}

Process::~Process() = default;

void Process::setControlState(int location, Ref<ControlState> state) {
    locations[location] = std::move(state);
}

void Process::setTransitions(const std::vector<Ref<Transition>>& edges) {
    transitions = edges;
}

void Process::addOutgoing(int location, Ref<Transition> edge) {
    outgoing[location].push_back(std::move(edge));
}

void Process::addIncoming(int location, Ref<Transition> edge) {
    incoming[location].push_back(std::move(edge));
}

void Process::setIndex(int32_t p) {
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        transitions[i]->setProcessIndex(p);
        transitions[i]->setIndex(static_cast<int32_t>(i));
    }
}

bool Process::isCovering(int location) const {
    return (covering[location / 32] >> (location % 32) & 1) != 0;
}

void Process::setCovering(int location) {
    covering[location / 32] |= uint32_t{1} << (location % 32);
}

std::vector<uint8_t> Process::edgeKindMatrix() const {
    const std::size_t n = locations.size();
    std::vector<uint8_t> matrix(n * n, kNoEdge);
    for (const Ref<Transition>& t : transitions) {
        int s = t->getSource(), d = t->getTarget();
        if (s < 0 || d < 0 || static_cast<std::size_t>(s) >= n || static_cast<std::size_t>(d) >= n)
            throw Bug("Edge %d of process %s has no valid source or target", t->getIndex(),
                      getName());
        uint8_t& entry = matrix[static_cast<std::size_t>(s) * n + static_cast<std::size_t>(d)];
        int32_t hi = t->getSync()->getRange().second;
        if (hi >= 1)
            entry = kSending;
        else if (hi < 0) {
            if (entry == kNoEdge) entry = kReceiveOnly;
        } else if (entry != kSending) {
            entry = kInternal;
        }
    }
    return matrix;
}

void Process::addChannels(const Ref<Transition>& edge) {
    ControlState& source = *locations[edge->getSource()];
    const auto [lo, hi] = edge->getSync()->getRange();
    // Only the ids of the channel table are looked at: a range reaching beyond it cannot
    // designate a channel there, and a huge range must not make the walk endless.
    const int64_t count = ChannelInfo::size();
    const int64_t first = std::max<int64_t>(lo, -count);
    const int64_t last = std::min<int64_t>(hi, count);
    bool anyUrgent = false, anyBroadcast = false;
    for (int64_t c = first; c <= last; ++c) {
        if (c == 0) continue;
        const int k = static_cast<int>(c < 0 ? -c : c);
        const ChannelInfo::Entry& channel = ChannelInfo::get(k);
        anyUrgent = anyUrgent || channel.urgent;
        anyBroadcast = anyBroadcast || channel.broadcast;
        if (channel.broadcast) continue;
        if (c < 0) {
            if (channel.urgent) source.getUrgentChannelSets().setReceive(k);
            source.getChannelSets().setReceive(k);
        } else {
            if (channel.urgent) source.getUrgentChannelSets().setSend(k);
            source.getChannelSets().setSend(k);
        }
    }
    if (!anyUrgent) return;
    if (!anyBroadcast)
        source.addUrgentBinary(edge);
    else if (hi > 0)
        source.addUrgentBroadcast(edge);  // a receive on a broadcast never forces time
}

void Process::analyse() {
    if (analysed) return;
    const int n = getLocationCount();
    for (int i = 0; i < n; ++i)
        if (!locations[i]) throw Bug("Process %s has no location %d", getName(), i);
    if (initial < 0 || initial >= n)
        throw Bug("Process %s has no valid initial location", getName());
    // Built first: it refuses edges outside the process before anything is changed.
    const std::vector<uint8_t> matrix = edgeKindMatrix();
    analysed = true;

    // Each location's sets reach only the highest id its edges may name, and lose the
    // empty words after the bits are set, so their size and every test against them
    // follow the channels used there, not the size of the channel table.
    std::vector<int> highest(static_cast<std::size_t>(n), 0);
    for (const Ref<Transition>& t : transitions) {
        const auto [lo, hi] = t->getSync()->getRange();
        const int64_t reach = std::min<int64_t>(std::max(-int64_t(lo), int64_t(hi)), ChannelInfo::size());
        int& h = highest[static_cast<std::size_t>(t->getSource())];
        h = std::max(h, static_cast<int>(reach));
    }
    for (int i = 0; i < n; ++i) locations[i]->resizeChannelSets(highest[static_cast<std::size_t>(i)]);
    for (const Ref<Transition>& t : transitions) {
        t->setProcess(this);
        addOutgoing(t->getSource(), t);
        addIncoming(t->getTarget(), t);
        addChannels(t);
    }
    for (const Ref<ControlState>& location : locations) {
        location->getChannelSets().trim();
        location->getUrgentChannelSets().trim();
    }

    std::vector<bool> visited(static_cast<std::size_t>(n), false);
    findCoveringLocations(matrix, visited);
    coverRemainingCycles(matrix, visited);
}

// Depth-first from the initial location. An edge cur -> j back to a location j on the
// current path closes a cycle; j becomes covering unless the cycle already has a covering
// location or it needs a receive and offers no send (it cannot run on its own). A
// self-loop that may send or is internal makes its location covering.
//
// The walk keeps an explicit stack instead of recursing, so that a long chain of locations
// cannot exhaust the call stack.
void Process::findCoveringLocations(const std::vector<uint8_t>& matrix,
                                    std::vector<bool>& visited) {
    const int n = getLocationCount();
    auto entry = [&](int s, int d) { return matrix[static_cast<std::size_t>(s) * n + d]; };
    std::vector<int> path;                    // back is the front of the path
    std::vector<int> position(n, -1);         // where a location stands on the path
    std::vector<std::pair<int, int>> frames;  // (location, next j to try)

    auto enter = [&](int cur) {
        if (visited[cur]) return false;
        visited[cur] = true;
        if (entry(cur, cur) == kSending || entry(cur, cur) == kInternal) setCovering(cur);
        frames.push_back({cur, 0});
        return true;
    };

    path.push_back(initial);
    position[initial] = 0;
    enter(initial);
    while (!frames.empty()) {
        auto& [cur, next] = frames.back();
        int j = next;
        while (j < n && (j == cur || entry(cur, j) == kNoEdge))
            ++j;
        if (j == n) {
            position[cur] = -1;
            path.pop_back();
            frames.pop_back();
            continue;
        }
        next = j + 1;
        if (position[j] < 0) {
            position[j] = static_cast<int>(path.size());
            path.push_back(j);
            if (!enter(j)) {
                position[j] = -1;
                path.pop_back();
            }
            continue;
        }
        // cur -> j closes the cycle path[position[j]] ... cur -> j.
        bool sends = false, receives = false, covered = false;
        const int from = position[j];
        const int size = static_cast<int>(path.size());
        for (int k = from; k < size; ++k) {
            const int a = path[k];
            const int b = k + 1 < size ? path[k + 1] : j;
            sends = sends || entry(a, b) == kSending;
            receives = receives || entry(a, b) == kReceiveOnly;
            covered = covered || isCovering(b);
        }
        if (!covered && !(receives && !sends)) setCovering(j);
    }
}

// The search above judges a cycle by the path it was found on, so a cycle that shares its
// closing edge with an already covered one can stay uncovered (and exploration under
// reduction would then never end). Here every cycle among reachable uncovered locations
// that is not exempt gets a covering location: first cycles through a sending pair, then
// cycles of internal pairs only. A cycle of internal and receive-only pairs alone is
// exempt.
//
// Marking a location only removes it from the graph, so strongly connected parts split but
// never merge, and each part can be finished on its own: in a part with a sending pair the
// target of its smallest one (by source, then target) is marked and the rest of the part is
// split again; once no part has such a pair, in each part of the internal edges with more
// than one location its smallest location is marked, and so on. This marks exactly what
// marking one location per round over the whole graph would.
void Process::coverRemainingCycles(const std::vector<uint8_t>& matrix,
                                   const std::vector<bool>& visited) {
    const int n = getLocationCount();
    auto entry = [&](int s, int d) { return matrix[static_cast<std::size_t>(s) * n + d]; };
    std::vector<std::vector<int>> successors(static_cast<std::size_t>(n));
    for (const Ref<Transition>& t : transitions)
        if (t->getSource() != t->getTarget())
            successors[static_cast<std::size_t>(t->getSource())].push_back(t->getTarget());
    for (std::vector<int>& out : successors) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

    std::vector<int> label(static_cast<std::size_t>(n), -1);
    int nextLabel = 0;
    auto openGroup = [&] {
        std::vector<int> members;
        for (int v = 0; v < n; ++v) {
            const bool open = visited[static_cast<std::size_t>(v)] && !isCovering(v);
            label[static_cast<std::size_t>(v)] = open ? nextLabel : -1;
            if (open) members.push_back(v);
        }
        ++nextLabel;
        return members;
    };
    // Marks pick(part) in every part of more than one location until none offers a mark.
    auto coverParts = [&](auto edgeOk, auto pick) {
        std::vector<std::vector<int>> work =
            splitGroup(openGroup(), successors, label, nextLabel, edgeOk);
        while (!work.empty()) {
            std::vector<int> part = std::move(work.back());
            work.pop_back();
            if (part.size() < 2) continue;
            const int mark = pick(part);
            if (mark < 0) continue;
            setCovering(mark);
            label[static_cast<std::size_t>(mark)] = -1;
            part.erase(std::find(part.begin(), part.end(), mark));
            for (std::vector<int>& rest : splitGroup(part, successors, label, nextLabel, edgeOk))
                work.push_back(std::move(rest));
        }
    };

    coverParts([](int, int) { return true; },
               [&](const std::vector<int>& part) {
                   for (int u : part)
                       for (int v : successors[static_cast<std::size_t>(u)])
                           if (label[static_cast<std::size_t>(v)] == label[static_cast<std::size_t>(u)] &&
                               entry(u, v) == kSending)
                               return v;
                   return -1;
               });
    coverParts([&](int u, int v) { return entry(u, v) == kInternal; },
               [](const std::vector<int>& part) { return part.front(); });
}

void Process::print(std::ostream& out) const {
    out << "Process: " << name << '\n';
    out << "  Process with " << locations.size() << " states." << '\n';
    out << "States:" << '\n';
    for (std::size_t i = 0; i < locations.size(); ++i) {
        const bool cover = isCovering(static_cast<int>(i));
        out << (cover ? "  +" : "  ") << locations[i]->getName() << (cover ? "+ " : " ");
        locations[i]->printInvariant(out);
        out << '\n';
    }
    out << "Transitions: " << '\n';
    for (const Ref<Transition>& t : transitions) {
        out << "  ";
        t->printEdge(out, 0);
        out << '\n';
    }
    out << '\n';
}

void Process::accept(ModelVisitor* visitor) {
    for (const Ref<ControlState>& location : locations)
        if (location) location->accept(visitor);
    for (const Ref<Transition>& t : transitions)
        t->accept(visitor);
    visitor->visitProcess(this);
}
