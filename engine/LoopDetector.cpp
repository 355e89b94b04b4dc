#include "engine/LoopDetector.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <set>
#include <string_view>

#include "engine/RestrictedDelayFilter.h"
#include "model/AbstractTCTLExpression.h"
#include "model/DbmScratch.h"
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

// Whether evaluating the expression may reset a clock: only clock assignments add to
// the sets collect passes down.
bool assignsClocks(const Ref<Expression>& expression) {
    if (!expression) return false;
    std::set<int32_t> first, second, third;
    expression->collect(first, second, third);
    return !first.empty() || !second.empty() || !third.empty();
}

}  // namespace

LoopDetector::~LoopDetector() {
    for (const Node& n : nodes) {
        Region::free(n.zone);
        Region::free(n.stay.zone);
    }
    for (const EntryStay& e : entryStays) Region::free(e.stay.zone);
    for (UnpackedRegion* z : work) Region::free(z);
    for (UnpackedRegion* z : spareZones) Region::free(z);
}

void LoopDetector::setProperty(const char* name, const PropertyValue& value) {
    if (std::string_view(name) == "system") {
        system = Ref<System>(value.get<System>());
        hooksTellAssignments = system && !system->getBeforeUpdate() && !assignsClocks(system->getAfterUpdate());
    }
    if (std::string_view(name) == "allocator") allocator = Ref<Allocator>(value.get<Allocator>());
    // What the stays hold depends on the formula and the model.
    if (std::string_view(name) == "system") dropEntryStays();
    if (std::string_view(name) == "expression") {
        gaveUpOnce = false;
        dropEntryStays();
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

UnpackedRegion* LoopDetector::spareZone() {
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

void LoopDetector::dropNodes() {
    for (Node& n : nodes) {
        spareZones.push_back(n.zone);
        dropStay(n.stay);
    }
    nodes.clear();
}

bool LoopDetector::extendTo(int count) {
    GlobalState* q = current.first;
    if (builtFor != q || builtTop != path->top()) {
        dropNodes();
        builtFor = nullptr;
        UnpackedRegion* first = spareZone();
        nodes.push_back(Node{current.second, q, nullptr, path->top()->step.state, first, 0, 0, 0});
        q->getZone()->copyTo(first);
        builtTop = path->top();
        below = builtTop;
        emptied = false;
        stayScanned = 0;
        firstUnion = SIZE_MAX;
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
        UnpackedRegion* w = spareZone();
        nodes.push_back(Node{f->step.transitions(), f->step.state, f, f->next ? f->next->step.state : nullptr,
                             w, 0, 0, 0});
        const std::size_t p = nodes.size() - 2;
        nodes[p].zone->copyTo(w);
        // Where the stay of p is a union, its convex universe: the list then holds every
        // valuation of the exact sets, and the fixpoint over unions starts from it.
        if (restrictedPast(p, w)) {
            system->predecessor(f->step.state, nodes[p].transitions, w);
            if (!w->isEmpty()) w->intersect(*f->step.state->getUnpackedZone());
            emptied = w->isEmpty();
        } else {
            emptied = true;
        }
        below = f->next;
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
    // over the source cannot show them; an after-update hook that resets no clock (the
    // step counter of shortest traces) changes nothing the transitions assign to clocks.
    if (d <= kMaskClocks && node.source && hooksTellAssignments) {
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

void LoopDetector::dropStay(Stay& st) {
    if (st.zone) spareZones.push_back(st.zone);
    st = Stay{};
}

void LoopDetector::dropEntryStays() {
    for (EntryStay& e : entryStays) dropStay(e.stay);
    entryStays.clear();
}

LoopDetector::Stay& LoopDetector::stayAt(std::size_t k) {
    if (k == 0) {
        Stay& st = nodes[0].stay;
        if (!st.known) computeStay(st, nodes[0].state, nodes[0].zone);
        return st;
    }
    // A path entry's stay depends on its state only (the past of its zone holds that of
    // every list zone cut from it), so it serves every successor tested against the path.
    const FrontStack::Entry* e = nodes[k].entry;
    const std::size_t at = static_cast<std::size_t>(e->depth);
    if (entryStays.size() <= at) entryStays.resize(at + 1);
    EntryStay& kept = entryStays[at];
    if (kept.entry != e || kept.serial != e->pushSerial || !kept.stay.known) {
        dropStay(kept.stay);
        kept.entry = e;
        kept.serial = e->pushSerial;
        computeStay(kept.stay, e->step.state, e->step.state->getUnpackedZone());
    }
    return kept.stay;
}

void LoopDetector::computeStay(Stay& st, GlobalState* state, const UnpackedRegion* zone) {
    const int d = zone->getDimension();
    GlobalState* g = state->copyInto(allocator->allocate());
    GlobalState* e = nullptr;
    try {
        UnpackedRegion* z = g->getUnpackedZone();
        zone->copyTo(z);
        st.delays = system->mayDelay(g);
        if (st.delays) z->wp();
        ScratchZone before(d, false);
        z->copyTo(before.get());
        const RestrictedDelayFilter::Shape shape =
            system->checkInvariants(g) ? formula->shapeIn(g) : RestrictedDelayFilter::Shape::kNone;
        st.convex = shape != RestrictedDelayFilter::Shape::kUnion;
        if (shape == RestrictedDelayFilter::Shape::kNone || (st.convex && !formula->cutToFormula(g))) {
            st.empty = true;
        } else {
            st.zone = spareZone();
            g->getUnpackedZone()->copyTo(st.zone);
            st.covers = st.convex && st.zone->relation(*before.get()) == 4;
            st.universe = st.zone->asCDD();
            st.inside = st.universe;
            if (!st.convex) {
                // The deadlocked part of a zone closed under delay within the invariants is
                // that of each of its valuations; the universe's future is such a zone.
                e = g->copyInto(allocator->allocate());
                if (st.delays) e->delay();
                if (system->checkInvariants(e))
                    st.inside = diagramReduce(diagramAnd(formula->formulaSetIn(e), st.universe));
                else
                    st.inside = cdd(cdd_false);
                if (st.delays) diagrams.split(diagramMinus(st.universe, st.inside), d, st.blocked);
            }
        }
    } catch (...) {
        allocator->deallocate(g);
        if (e) allocator->deallocate(e);
        throw;
    }
    allocator->deallocate(g);
    if (e) allocator->deallocate(e);
    st.known = true;
}

bool LoopDetector::restrictedPast(std::size_t k, UnpackedRegion* w) {
    const Stay& st = stayAt(k);
    if (st.empty) return false;
    if (st.delays) w->wp();
    if (!st.covers) w->intersect(*st.zone);
    return !w->isEmpty();
}

cdd LoopDetector::restrictedPast(std::size_t k, const cdd& w) {
    const Stay& st = stayAt(k);
    if (st.empty) return cdd(cdd_false);
    const int d = nodes[k].zone->getDimension();
    // Without delay a run stays at its point, which must lie inside.
    if (!st.delays) return diagramReduce(diagramAnd(w, st.inside));
    if (st.convex) return diagramReduce(diagramAnd(diagrams.past(w, d), st.inside));
    // Every delay into w from the universe stays in it (a convex set closed under going
    // back within the invariants), so it stays in the formula exactly when it avoids the
    // universe minus the formula's set.
    return diagramReduce(diagramAnd(diagrams.reachingAvoiding(w, st.blocked, d), st.universe));
}

cdd LoopDetector::stepBack(GlobalState* source, const Transition* const* transitions, const cdd& w) {
    const int d = nodes[0].zone->getDimension();
    DbmScratch record(d);
    UnpackedRegion* zone = spareZone();
    cdd result(cdd_false);
    try {
        cdd rest = diagramReduce(w);
        while (DiagramZones::take(rest, record.get(), zone)) {
            system->predecessor(source, transitions, zone);
            if (!zone->isEmpty()) result = diagramOr(result, zone->asCDD());
        }
    } catch (...) {
        spareZones.push_back(zone);
        throw;
    }
    spareZones.push_back(zone);
    return diagramReduce(result);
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
        // The nodes are tried further down the list for each deeper entry: look at each once.
        for (; firstUnion == SIZE_MAX && stayScanned <= last; ++stayScanned)
            if (!stayAt(stayScanned).convex) firstUnion = stayScanned;
        if (firstUnion <= last) {
            const bool result = !roundsRunOutOfTime(last, nodes[0].zone) && unionFixpoint(last);
            sets.clear();
            return result;
        }

        // The first pass's closing step: the valuations of Q that lead into the last node.
        ScratchZone w(nodes[0].zone->getDimension(), false);
        nodes[last].zone->copyTo(w.get());
        if (!restrictedPast(last, w.get())) return false;
        system->predecessor(q, nodes[last].transitions, w.get());
        if (w->isEmpty()) return false;
        // The list was built by the same exact pre-images, so a closing step that keeps
        // all of Q's zone makes the cycle stable.
        const int r = w->relation(*nodes[0].zone);
        if (r == 1 || r == 4) return true;
        giveBack(work);
        work.push_back(spareZone());
        UnpackedRegion* first = work.back();
        nodes[0].zone->copyTo(first);
        first->intersect(*w.get());
        bool result = false;
        if (!first->isEmpty() && !roundsRunOutOfTime(last, first)) result = fixpoint(last);
        giveBack(work);
        return result;
    } catch (...) {
        builtFor = nullptr;
        giveBack(work);
        sets.clear();
        throw;
    }
}

bool LoopDetector::boundedFirst() const {
    const int d = nodes[0].zone->getDimension();
    for (int k = 0; k < d * d; ++k)
        if (nodes[0].zone->getBounds()[k] == kNoBound) return false;
    return true;
}

bool LoopDetector::fixpoint(std::size_t last) {
    GlobalState* q = current.first;
    // Working copies: the first zone after the first pass's closing step, the others as
    // the list built them.
    for (std::size_t k = 1; k <= last; ++k) {
        work.push_back(spareZone());
        nodes[k].zone->copyTo(work.back());
    }
    ScratchZone w(nodes[0].zone->getDimension(), false);
    auto contains = [&](const UnpackedRegion* zone) {
        if (w->isEmpty()) return false;
        int r = w->relation(*zone);
        return r == 1 || r == 4;
    };
    // Every pass that goes on shrinks the first zone strictly. When that zone is bounded in
    // every direction its integer bounds can shrink only finitely often, so the fixpoint
    // ends by itself. Only a zone unbounded in some direction can shrink for ever (a bound
    // such as x >= k that grows with every pass); the cap ends that case, answering false
    // and noting that it gave up, since a fixpoint might also become stable only later.
    const bool bounded = boundedFirst();
    for (int pass = 0;;) {
        // Down the list: each node's zone is cut to the valuations that lead into the node
        // before it; a node whose pre-image keeps its whole zone makes the cycle stable
        // (the nodes after it were computed from that same zone).
        for (std::size_t k = 1; k <= last; ++k) {
            work[k - 1]->copyTo(w.get());
            if (!restrictedPast(k - 1, w.get())) return false;
            system->predecessor(nodes[k].state, nodes[k - 1].transitions, w.get());
            if (contains(work[k])) return true;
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
        if (!restrictedPast(last, w.get())) return false;
        system->predecessor(q, nodes[last].transitions, w.get());
        if (contains(work[0])) return true;
        if (w->isEmpty()) return false;
        work[0]->intersect(*w.get());
        if (work[0]->isEmpty()) return false;
    }
}

bool LoopDetector::unionFixpoint(std::size_t last) {
    GlobalState* q = current.first;
    // The list's zones hold every valuation of the exact sets (their pasts were taken over
    // convex universes), so the greatest fixpoint below them is the exact one. The sets are
    // unions of zones; a pass that removes nothing from any of them leaves every set inside
    // its restricted pre-image: then every valuation kept goes round for ever.
    sets.assign(last + 1, cdd(cdd_false));
    for (std::size_t k = 0; k <= last; ++k) sets[k] = nodes[k].zone->asCDD();
    auto cut = [&](std::size_t k, GlobalState* source, std::size_t into, bool& shrank) {
        const cdd pre = diagramReduce(
            diagramAnd(sets[k], stepBack(source, nodes[into].transitions, restrictedPast(into, sets[into]))));
        if (pre.edge() == cdd_false) return false;
        if (!diagramEmpty(diagramMinus(sets[k], pre))) {
            shrank = true;
            sets[k] = pre;
        }
        return true;
    };
    bool shrank = false;
    if (!cut(0, q, last, shrank)) return false;
    // As over zones, each pass that goes on shrinks the first set (a pass after one that
    // left it alone removes nothing). Over a bounded zone the sets are unions of zones of
    // integer bounds inside it, finitely many, so the passes end by themselves.
    const bool bounded = boundedFirst();
    for (int pass = 0;;) {
        shrank = false;
        for (std::size_t k = 1; k <= last; ++k)
            if (!cut(k, nodes[k].state, k - 1, shrank)) return false;
        ++pass;
        if (!bounded && pass >= passLimit) {
            gaveUpOnce = true;
            return false;
        }
        if (!cut(0, q, last, shrank)) return false;
        if (!shrank) return true;
    }
}
