#include "model/Process.h"

#include <algorithm>
#include <cstdint>
#include <ostream>

#include "model/Bug.h"
#include "model/ChannelInfo.h"
#include "model/ControlState.h"
#include "model/Expression.h"
#include "model/ModelVisitor.h"
#include "model/Transition.h"

namespace {

// Strongly connected components of the graph on the nodes with inGraph set and the edges
// u -> v (u != v) that edgeOk accepts; comp[v] is -1 for nodes outside the graph.
// Iterative Tarjan: location graphs can be deep chains.
template <class EdgeOk>
std::vector<int> components(int n, const std::vector<bool>& inGraph, EdgeOk edgeOk) {
    std::vector<int> comp(n, -1), order(n, -1), low(n, 0);
    std::vector<bool> onStack(n, false);
    std::vector<int> stack;
    std::vector<std::pair<int, int>> frames;  // (node, next successor to try)
    int counter = 0, compCount = 0;
    for (int root = 0; root < n; ++root) {
        if (!inGraph[root] || order[root] >= 0) continue;
        frames.push_back({root, 0});
        order[root] = low[root] = counter++;
        stack.push_back(root);
        onStack[root] = true;
        while (!frames.empty()) {
            auto& [u, next] = frames.back();
            int v = next;
            while (v < n && (v == u || !inGraph[v] || !edgeOk(u, v)))
                ++v;
            if (v < n) {
                next = v + 1;
                if (order[v] < 0) {
                    order[v] = low[v] = counter++;
                    stack.push_back(v);
                    onStack[v] = true;
                    frames.push_back({v, 0});
                } else if (onStack[v]) {
                    low[u] = std::min(low[u], order[v]);
                }
                continue;
            }
            int done = u;
            frames.pop_back();
            if (!frames.empty())
                low[frames.back().first] = std::min(low[frames.back().first], low[done]);
            if (low[done] == order[done]) {
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = false;
                    comp[w] = compCount;
                } while (w != done);
                ++compCount;
            }
        }
    }
    return comp;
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

    for (const Ref<ControlState>& location : locations)
        location->resizeChannelSets();
    for (const Ref<Transition>& t : transitions) {
        t->setProcess(this);
        addOutgoing(t->getSource(), t);
        addIncoming(t->getTarget(), t);
        addChannels(t);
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
// that is not exempt gets a covering location: first cycles through a sending pair (its
// target is marked), then cycles of internal pairs only (the smallest location of the
// component is marked). A cycle of internal and receive-only pairs alone is exempt.
void Process::coverRemainingCycles(const std::vector<uint8_t>& matrix,
                                   const std::vector<bool>& visited) {
    const int n = getLocationCount();
    auto entry = [&](int s, int d) { return matrix[static_cast<std::size_t>(s) * n + d]; };
    std::vector<bool> open(n);
    for (;;) {
        for (int v = 0; v < n; ++v)
            open[v] = visited[v] && !isCovering(v);

        std::vector<int> comp =
            components(n, open, [&](int u, int v) { return entry(u, v) != kNoEdge; });
        int mark = -1;
        for (int u = 0; u < n && mark < 0; ++u) {
            if (!open[u]) continue;
            for (int v = 0; v < n; ++v)
                if (v != u && open[v] && entry(u, v) == kSending && comp[u] == comp[v]) {
                    mark = v;
                    break;
                }
        }
        if (mark < 0) {
            comp = components(n, open, [&](int u, int v) { return entry(u, v) == kInternal; });
            std::vector<int> size(n, 0);
            for (int v = 0; v < n; ++v)
                if (comp[v] >= 0) ++size[comp[v]];
            for (int v = 0; v < n && mark < 0; ++v)
                if (comp[v] >= 0 && size[comp[v]] > 1) mark = v;
        }
        if (mark < 0) return;
        setCovering(mark);
    }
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
