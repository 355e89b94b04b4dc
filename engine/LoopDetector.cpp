#include "engine/LoopDetector.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string_view>

#include "model/AbstractTCTLExpression.h"
#include "model/Bug.h"
#include "model/ClockInfo.h"
#include "model/GlobalState.h"
#include "model/RawBound.h"
#include "model/ResetIndicator.h"
#include "model/ScratchZone.h"
#include "model/Transition.h"
#include "model/UnpackedRegion.h"

namespace {

constexpr int kMaskClocks = 64;

// The clocks whose value is elapsed time since their last assignment: neither a reference
// clock nor "#tau".
uint64_t timeClocks(int dimension) {
    uint64_t mask = 0;
    for (int x = 1; x < dimension && x < kMaskClocks; ++x)
        if (!ClockInfo::isReference(x) && x != ClockInfo::getTauIndex()) mask |= uint64_t(1) << x;
    return mask;
}

// The largest integer that clock x is at least throughout a closed zone (x > c counts as
// c: it alone lets the rounds of a cycle take ever less time).
int32_t lowerBound(const UnpackedRegion* zone, int x) {
    const int32_t raw = zone->get(0, x);
    return raw == kNoBound ? INT32_MIN : -rawConstant(raw);
}

// Reset values arrive as floats; beyond 2^24 they may have been rounded.
constexpr float kExactFloat = 16777216.0f;

// Clocks with an upper bound in a closed zone.
uint64_t boundedAbove(const UnpackedRegion* zone) {
    uint64_t mask = 0;
    for (int x = 1; x < zone->getDimension() && x < kMaskClocks; ++x)
        if (zone->get(x, 0) != kNoBound) mask |= uint64_t(1) << x;
    return mask;
}

}  // namespace

LoopDetector::~LoopDetector() {
    for (const Node& n : nodes) Region::free(n.zone);
    for (UnpackedRegion* z : work) Region::free(z);
    for (UnpackedRegion* z : spareZones) Region::free(z);
}

void LoopDetector::setProperty(const char* name, const PropertyValue& value) {
    if (std::string_view(name) == "system") system = Ref<System>(value.get<System>());
    if (std::string_view(name) == "allocator") allocator = Ref<Allocator>(value.get<Allocator>());
    if (std::string_view(name) == "expression") {
        gaveUpOnce = false;
        AbstractTCTLExpression::DNF disjuncts;
        auto* formula = value.get<AbstractTCTLExpression>();
        if (formula) formula->toDNF(disjuncts);
        severalDisjuncts = disjuncts.size() > 1;
        negation = formula ? formula->negate() : Ref<AbstractTCTLExpression>();
    }
}

bool LoopDetector::put(Successor* successor) {
    current = *successor;
    // The cycle list belongs to one successor (its block may come back for another).
    builtFor = nullptr;
    runsOutBelowTop = -1;
    Step closing = path->find(successor->first, *this);
    if (closing.state) {
        Witness w{closing.state->recordIndex, successor->first->recordIndex};
        output->put(&w);
    }
    return true;
}

UnpackedRegion* LoopDetector::takeZone() {
    int d = current.first->getZone()->getDimension();
    while (!spareZones.empty()) {
        UnpackedRegion* z = spareZones.back();
        spareZones.pop_back();
        if (z->getDimension() == d) return z;
        Region::free(z);
    }
    return UnpackedRegion::create(d, false);
}

void LoopDetector::giveBack(std::vector<UnpackedRegion*>& zones) {
    spareZones.insert(spareZones.end(), zones.begin(), zones.end());
    zones.clear();
}

bool LoopDetector::extendTo(int count) {
    GlobalState* q = current.first;
    if (builtFor != q || builtTop != path->top()) {
        for (const Node& n : nodes) spareZones.push_back(n.zone);
        nodes.clear();
        builtFor = nullptr;
        UnpackedRegion* first = takeZone();
        nodes.push_back(Node{current.second, q, nullptr, path->top()->step.state, first, 0, 0, 0});
        q->getZone()->copyTo(first);
        builtTop = path->top();
        below = builtTop;
        emptied = false;
        masked = 0;
        unmaskable = false;
        clockCount = static_cast<std::size_t>(first->getDimension());
        builtFor = q;
    }
    // Each node's zone is cut down to the valuations that lead into the node before it.
    // The nodes rely on every zone before them being non-empty (the zone operations are
    // not defined on empty zones), so the list ends at the first empty one.
    while (!emptied && nodes.size() <= static_cast<std::size_t>(count)) {
        FrontStack::Entry* f = below;
        if (!f) throw Bug("Cycle test against an entry off the search path");
        UnpackedRegion* w = takeZone();
        nodes.push_back(Node{f->step.transitions(), f->step.state, f, f->next ? f->next->step.state : nullptr,
                             w, 0, 0, 0});
        const Node& p = nodes[nodes.size() - 2];
        p.zone->copyTo(w);
        if (system->mayDelay(p.state)) w->wp();
        system->predecessor(f->step.state, p.transitions, w);
        if (!w->isEmpty()) w->intersect(*f->step.state->getUnpackedZone());
        below = f->next;
        emptied = w->isEmpty();
    }
    return !emptied || nodes.size() - 1 > static_cast<std::size_t>(count);
}

const int32_t* LoopDetector::resetValues(const Node& node) const {
    const std::size_t row = node.entry ? static_cast<std::size_t>(node.entry->depth) : 0;
    return entryResets.data() + row * clockCount;
}

bool LoopDetector::assignedClocks(const Node& node, uint64_t& constant, uint64_t& other) {
    FrontStack::Entry* e = node.entry;
    if (e && e->resetsKnown != 0) {
        constant = e->constantResets;
        other = e->otherResets;
        return e->resetsKnown > 0;
    }
    bool known = false;
    constant = other = 0;
    const int d = node.state->getZone()->getDimension();
    const std::size_t row = e ? static_cast<std::size_t>(e->depth) : 0;
    if (entryResets.size() < (row + 1) * clockCount) entryResets.resize((row + 1) * clockCount);
    int32_t* resets = entryResets.data() + row * clockCount;
    // The system's update hooks run with the target locations, which a recording wrapper
    // over the source cannot show them.
    if (d <= kMaskClocks && node.source && !system->getBeforeUpdate() && !system->getAfterUpdate()) {
        float values[kMaskClocks];
        for (int x = 0; x < d; ++x) values[x] = std::numeric_limits<float>::quiet_NaN();
        try {
            ResetIndicator indicator(node.source, values);
            for (const Transition* const* t = node.transitions; *t; ++t) (*t)->apply(&indicator);
            known = true;
        } catch (const std::exception&) {
            // An assignment that cannot be replayed here only costs the shortcut.
        }
        for (int x = 1; known && x < d; ++x) {
            const float v = values[x];
            if (std::isnan(v)) continue;
            if (std::fabs(v) <= kExactFloat && static_cast<std::size_t>(x) < clockCount) {
                constant |= uint64_t(1) << x;
                resets[x] = static_cast<int32_t>(v);
            } else {
                other |= uint64_t(1) << x;
            }
        }
    }
    if (e) {
        e->resetsKnown = known ? 1 : -1;
        e->constantResets = constant;
        e->otherResets = other;
    }
    return known;
}

bool LoopDetector::masksUpTo(std::size_t last) {
    if (clockValues.size() < nodes.size() * 2 * clockCount) clockValues.resize(nodes.size() * 2 * clockCount);
    while (!unmaskable && masked <= last) {
        Node& n = nodes[masked];
        uint64_t constant, other;
        if (!assignedClocks(n, constant, other)) {
            unmaskable = true;
            break;
        }
        int32_t* resets = largestResets(masked);
        int32_t* lower = largestLowerBounds(masked);
        n.constantResets = constant;
        n.otherResets = other;
        n.boundedAbove = 0;
        if (masked > 0) {
            const Node& p = nodes[masked - 1];
            n.constantResets |= p.constantResets;
            n.otherResets |= p.otherResets;
            n.boundedAbove = p.boundedAbove | boundedAbove(n.zone);
            std::copy_n(largestResets(masked - 1), 2 * clockCount, resets);
            for (std::size_t x = 1; x < clockCount; ++x)
                lower[x] = std::max(lower[x], lowerBound(n.zone, static_cast<int>(x)));
        } else {
            std::fill_n(resets, 2 * clockCount, INT32_MIN);
        }
        const int32_t* own = resetValues(n);
        for (std::size_t x = 1; x < clockCount; ++x)
            if (constant >> x & 1) resets[x] = std::max(resets[x], own[x]);
        ++masked;
    }
    return masked > last;
}

uint64_t LoopDetector::progressClocks(std::size_t last, const UnpackedRegion* first) {
    // Every round assigns such a clock, each time a value at most r. Before a node is
    // left with the clock at least r + 1, a time unit has passed since its last
    // assignment, which came after that node was left in the round before (whether the
    // assignment comes before or after the node along the round): a time unit per round.
    const Node& n = nodes[last];
    const uint64_t candidates = n.constantResets & ~n.otherResets & timeClocks(first->getDimension());
    const int32_t* resets = largestResets(last);
    const int32_t* lower = largestLowerBounds(last);
    uint64_t progress = 0;
    for (std::size_t x = 1; x < clockCount; ++x) {
        if (!(candidates >> x & 1)) continue;
        const int64_t atLeast = std::max(lower[x], lowerBound(first, static_cast<int>(x)));
        if (atLeast >= int64_t(resets[x]) + 1) progress |= uint64_t(1) << x;
    }
    return progress;
}

bool LoopDetector::pathResetsUpTo(FrontStack::Entry* entry, uint64_t& constant, uint64_t& other,
                                  const int32_t*& largest) {
    // Entries are summed up once while they stay on the path, lowest first, each onto the
    // sum of the entries below it. The bottom entry's state was reached by no transition
    // of the path: its row is empty.
    unsummed.clear();
    for (FrontStack::Entry* e = entry; e && e->depth >= 2 && !e->pathResetsKnown; e = e->next) unsummed.push_back(e);
    const std::size_t rows = static_cast<std::size_t>(std::max(entry->depth, 1)) + 1;
    if (pathResets.size() < rows) {
        pathResets.resize(rows);
        pathLargest.resize(rows * clockCount);
    }
    pathResets[1] = PathResets{true, 0, 0};
    std::fill_n(pathLargest.data() + clockCount, clockCount, INT32_MIN);
    for (auto it = unsummed.rbegin(); it != unsummed.rend(); ++it) {
        FrontStack::Entry* e = *it;
        const std::size_t depth = static_cast<std::size_t>(e->depth);
        PathResets& row = pathResets[depth];
        row = pathResets[depth - 1];
        int32_t* values = pathLargest.data() + depth * clockCount;
        std::copy_n(values - clockCount, clockCount, values);
        const Node node{e->step.transitions(), e->step.state, e, e->next->step.state, nullptr, 0, 0, 0};
        uint64_t c, o;
        if (row.known && assignedClocks(node, c, o)) {
            row.constant |= c;
            row.other |= o;
            const int32_t* own = resetValues(node);
            for (std::size_t x = 1; x < clockCount; ++x)
                if (c >> x & 1) values[x] = std::max(values[x], own[x]);
        } else {
            row.known = false;
        }
        e->pathResetsKnown = 1;
    }
    const std::size_t depth = static_cast<std::size_t>(std::max(entry->depth, 1));
    constant = pathResets[depth].constant;
    other = pathResets[depth].other;
    largest = pathLargest.data() + depth * clockCount;
    return pathResets[depth].known;
}

bool LoopDetector::timeRunsOutBelowTop() {
    // Every cycle closing at an entry below the top goes through the successor (node 0)
    // and the top (node 1), and its other nodes are path entries of depth 2 or more. A
    // clock that node 0 or 1 assigns a known constant and no transition of the path
    // assigns anything larger than r, while node 0 or 1 is left with it at least r + 1,
    // makes each round of each of these cycles take a time unit (as in
    // roundsRunOutOfTime); a clock that node 0 or 1 bounds and no transition of the path
    // assigns then bounds their rounds. Without this, a path of n states with one
    // discrete part costs n cycle tests per successor, each a step of the list.
    if (runsOutBelowTop >= 0) return runsOutBelowTop > 0;
    runsOutBelowTop = 0;
    if (!extendTo(1) || nodes.size() < 2) return false;
    const Node& q = nodes[0];
    const Node& top = nodes[1];
    if (!top.entry || top.entry->depth < 2) return false;
    uint64_t c0, o0, c1, o1, c, o;
    const int32_t* largest = nullptr;
    if (!assignedClocks(q, c0, o0) || !assignedClocks(top, c1, o1) || !pathResetsUpTo(top.entry, c, o, largest))
        return false;
    const int32_t* own = resetValues(q);
    const uint64_t clocks = timeClocks(static_cast<int>(clockCount));
    const uint64_t limit = (boundedAbove(q.zone) | boundedAbove(top.zone)) & ~(c0 | o0 | c | o) & clocks;
    if (limit == 0) return false;
    const uint64_t candidates = (c0 | c1) & ~(o0 | o) & clocks;
    for (std::size_t x = 1; x < clockCount; ++x) {
        if (!(candidates >> x & 1)) continue;
        const int64_t r = std::max(c0 >> x & 1 ? own[x] : INT32_MIN, largest[x]);
        const int64_t atLeast = std::max(lowerBound(q.zone, static_cast<int>(x)), lowerBound(top.zone, static_cast<int>(x)));
        if (atLeast >= r + 1) {
            runsOutBelowTop = 1;
            return true;
        }
    }
    return false;
}

bool LoopDetector::closesOnlyByRepeating(const FrontStack::Entry* entry) {
    if (entry == path->top() || !current.first) return false;
    try {
        return timeRunsOutBelowTop();
    } catch (...) {
        builtFor = nullptr;
        throw;
    }
}

bool LoopDetector::roundsRunOutOfTime(std::size_t last, const UnpackedRegion* first) {
    // With a clock that makes each round take a time unit, a clock that no round assigns
    // but some node bounds above bounds the number of rounds. The node zones hold every
    // valuation that can go round for ever, so the fixpoint would empty too.
    if (!masksUpTo(last)) return false;
    const Node& n = nodes[last];
    const uint64_t clocks = timeClocks(first->getDimension());
    const uint64_t limit = (n.boundedAbove | boundedAbove(first)) & ~(n.constantResets | n.otherResets) & clocks;
    return limit != 0 && progressClocks(last, first) != 0;
}

bool LoopDetector::closingNeedsEntry(std::size_t last) {
    // The valuations of the last node came by delay inside the formula from the entry's
    // transitions. When these assign a clock, a valuation of Q that the unrestricted past
    // leads there starts from the same point after them, so on the same delay. When they
    // assign none, it may start earlier on the line, with a gap of the formula between;
    // from the entry's zone (convex, inside the formula) it can first wait in place.
    if (!severalDisjuncts) return false;
    uint64_t zero, other;
    if (!assignedClocks(nodes[last], zero, other)) return true;
    return ((zero | other) & timeClocks(nodes[0].zone->getDimension())) == 0;
}

bool LoopDetector::delayStays(const GlobalState* target, const UnpackedRegion* from, const UnpackedRegion* to) {
    // Every point between a valuation of from and one of to on its delay line.
    ScratchZone between(from->getDimension(), false);
    from->copyTo(between.get());
    between->sp();
    ScratchZone past(to->getDimension(), false);
    to->copyTo(past.get());
    past->wp();
    between->intersect(*past.get());
    if (between->isEmpty()) return true;
    if (!negation || !allocator) return false;
    GlobalState* g = target->copyDiscreteInto(allocator->allocate());
    g->getZone()->assign(*between.get());
    AbstractTCTLExpression::StateList outside{g};
    try {
        negation->constrain(outside, allocator.get());
    } catch (...) {
        // What a failed constrain leaves in the list is not known; the blocks go with
        // the allocator.
        return false;
    }
    bool stays = true;
    for (GlobalState* part : outside) {
        stays = stays && part->getZone()->isEmpty();
        allocator->deallocate(part);
    }
    return stays;
}

bool LoopDetector::undelayedStepsStay(std::size_t last, const std::vector<const UnpackedRegion*>& sets) {
    const uint64_t clocks = timeClocks(nodes[0].zone->getDimension());
    // Step k goes from node k (node 0 for k == last + 1) into the node before it (the last
    // node for the closing step).
    for (std::size_t k = 1; k <= last + 1; ++k) {
        const std::size_t from = k > last ? 0 : k;
        const std::size_t into = k > last ? last : k - 1;
        if (system->mayDelay(nodes[from].state) || !system->mayDelay(nodes[into].state)) continue;
        uint64_t zero, other;
        if (assignedClocks(nodes[into], zero, other) && ((zero | other) & clocks) != 0) continue;
        if (!delayStays(nodes[into].state, sets[from], sets[into])) return false;
    }
    return true;
}

bool LoopDetector::confirmed(std::size_t last, const std::vector<const UnpackedRegion*>& sets) {
    // Only a cycle found is checked, so at most once per witness.
    if (undelayedStepsStay(last, sets)) return true;
    gaveUpOnce = true;
    return false;
}

bool LoopDetector::closesCycle(FrontStack::Entry* entry) {
    GlobalState* q = current.first;
    const UnpackedRegion* entryZone = entry->step.state->getUnpackedZone();
    // A successor that contains or equals a path state repeats it: the zone graph has a
    // cycle there, and every such cycle is followed by some run.
    const int relation = q->getZone()->relation(*entryZone);
    if (relation == 1 || relation == 4) return true;

    const FrontStack::Entry* top = path->top();
    if (!top || entry->depth > top->depth) throw Bug("Cycle test against an entry off the search path");
    const int count = top->depth - entry->depth;
    try {
        if (count > 0 && timeRunsOutBelowTop()) return false;
        // The list runs Q, top, ..., the entry just above E.
        if (!extendTo(count)) return false;
        const std::size_t last = static_cast<std::size_t>(count);

        // The first pass's closing step: the valuations of Q that lead into the last node.
        ScratchZone w(nodes[0].zone->getDimension(), false);
        nodes[last].zone->copyTo(w.get());
        if (system->mayDelay(nodes[last].state)) w->wp();
        system->predecessor(q, nodes[last].transitions, w.get());
        if (w->isEmpty()) return false;
        giveBack(work);
        work.push_back(takeZone());
        UnpackedRegion* first = work.back();
        nodes[0].zone->copyTo(first);
        // Cut, the list's zones lead into more than the first zone: the fixpoint decides.
        const bool cut = closingNeedsEntry(last);
        if (cut) {
            first->intersect(*entryZone);
            if (first->isEmpty()) {
                giveBack(work);
                return false;
            }
        }
        const int r = w->relation(*first);
        if (!cut && (r == 1 || r == 4)) {
            std::vector<const UnpackedRegion*> sets;
            for (const Node& n : nodes) sets.push_back(n.zone);
            sets.resize(last + 1);
            const bool result = confirmed(last, sets);
            giveBack(work);
            return result;
        }
        first->intersect(*w.get());
        bool result = false;
        if (!first->isEmpty() && !roundsRunOutOfTime(last, first)) result = fixpoint(last);
        giveBack(work);
        return result;
    } catch (...) {
        builtFor = nullptr;
        giveBack(work);
        throw;
    }
}

bool LoopDetector::fixpoint(std::size_t last) {
    GlobalState* q = current.first;
    // Working copies: the first zone after the first pass's closing step, the others as
    // the list built them.
    for (std::size_t k = 1; k <= last; ++k) {
        work.push_back(takeZone());
        nodes[k].zone->copyTo(work.back());
    }
    ScratchZone w(nodes[0].zone->getDimension(), false);
    auto contains = [&](const UnpackedRegion* zone) {
        if (w->isEmpty()) return false;
        int r = w->relation(*zone);
        return r == 1 || r == 4;
    };
    auto stable = [&] {
        std::vector<const UnpackedRegion*> sets(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(last + 1));
        return confirmed(last, sets);
    };
    // Every pass that goes on shrinks the first zone strictly. When that zone is bounded in
    // every direction its integer bounds can shrink only finitely often, so the fixpoint
    // ends by itself. Only a zone unbounded in some direction can shrink for ever (a bound
    // such as x >= k that grows with every pass); the cap ends that case, answering false
    // and noting that it gave up, since a fixpoint might also become stable only later.
    bool bounded = true;
    const int d = nodes[0].zone->getDimension();
    for (int k = 0; k < d * d; ++k) bounded = bounded && nodes[0].zone->getBounds()[k] != kNoBound;
    for (int pass = 0;;) {
        // Down the list: each node's zone is cut to the valuations that lead into the node
        // before it; a node whose pre-image keeps its whole zone makes the cycle stable.
        for (std::size_t k = 1; k <= last; ++k) {
            work[k - 1]->copyTo(w.get());
            if (system->mayDelay(nodes[k - 1].state)) w->wp();
            system->predecessor(nodes[k].state, nodes[k - 1].transitions, w.get());
            if (contains(work[k])) return stable();
            if (w->isEmpty()) return false;
            work[k]->intersect(*w.get());
            if (work[k]->isEmpty()) return false;
        }
        ++pass;
        if (!bounded && pass >= passLimit) {
            gaveUpOnce = true;
            return false;
        }
        // Closing the cycle: the valuations of Q that lead into the last node.
        work[last]->copyTo(w.get());
        if (system->mayDelay(nodes[last].state)) w->wp();
        system->predecessor(q, nodes[last].transitions, w.get());
        if (contains(work[0])) return stable();
        if (w->isEmpty()) return false;
        work[0]->intersect(*w.get());
        if (work[0]->isEmpty()) return false;
    }
}
