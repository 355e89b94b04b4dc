/*
 * Builds the node list of one successor and extends it down the path. start resets the list,
 * giving its zones back to the spare pool, unless it is already built for the same successor and
 * top. extendTo adds path entries one at a time and stops at the first empty node. unionUpTo scans
 * the nodes' stays lazily.
 */
#include "engine/liveness/CycleList.h"

#include "engine/liveness/PathRounds.h"
#include "model/base/Bug.h"
#include "model/states/GlobalState.h"
#include "model/zones/UnpackedRegion.h"

CycleList::~CycleList() {
    for (std::size_t k = 0; k < used; ++k) Region::free(nodes[k].zone);
}

CycleList::Node& CycleList::add() {
    if (nodes.size() <= used) nodes.emplace_back();
    Node& n = nodes[used++];
    n.zone = spareZone();
    return n;
}

void CycleList::start(GlobalState* q, const Transition* const* transitions, FrontStack* path) {
    // With the same successor and top the nodes already built stay valid, so a deeper entry of the
    // bucket extends this list instead of rebuilding it.
    if (builtFor == q && builtTop == path->top()) return;
    // The old zones go back to the pool; the node vector keeps its storage.
    for (std::size_t k = 0; k < used; ++k) giveBack(nodes[k].zone);
    used = 0;
    builtFor = nullptr;
    stays.forgetSuccessor();
    dimension = q->getZone()->getDimension();
    Node& first = add();
    first.transitions = transitions;
    first.state = q;
    first.entry = nullptr;
    first.source = path->top() ? path->top()->step.state : nullptr;
    q->getZone()->copyTo(first.zone);
    first.facts.assign(rounds.successorSteps());
    builtTop = path->top();
    below = builtTop;
    emptied = false;
    stayScanned = 0;
    // SIZE_MAX means no union stay has been found among the nodes scanned so far.
    firstUnion = SIZE_MAX;
    // Set last, so an exception thrown earlier leaves the list marked unbuilt.
    builtFor = q;
}

const StayCache::Stay& CycleList::stayAt(std::size_t k) {
    return k == 0 ? stays.ofSuccessor(nodes[0].state) : stays.ofEntry(nodes[k].entry);
}

bool CycleList::unionUpTo(std::size_t last) {
    // stayScanned and firstUnion carry over between calls. With node 2 a union and last 3, nodes
    // 0, 1 and 2 are scanned and firstUnion becomes 2; a later call with last 1 scans nothing and
    // answers false.
    for (; firstUnion == SIZE_MAX && stayScanned <= last; ++stayScanned)
        if (!stayAt(stayScanned).convex) firstUnion = stayScanned;
    return firstUnion <= last;
}

bool CycleList::extendTo(int count) {
    // Each node's zone is cut down to the valuations that lead into the node before it.
    // The nodes rely on every zone before them being non-empty (the zone operations are
    // not defined on empty zones), so the list ends at the first empty one.
    while (!emptied && used <= static_cast<std::size_t>(count)) {
        FrontStack::Entry* f = below;
        if (!f) throw Bug("Cycle test against an entry off the search path");
        Node& n = add();
        n.transitions = f->step.transitions();
        n.state = f->step.state;
        n.entry = f;
        n.source = f->next ? f->next->step.state : nullptr;
        // p is the node before the new one: after node 1 is added, used is 2 and p is 0.
        const std::size_t p = used - 2;
        UnpackedRegion* w = n.zone;
        nodes[p].zone->copyTo(w);
        // When the past cannot be taken within the stay, the node counts as empty, which ends the
        // list.
        if (stays.coveringPast(stayAt(p), w)) {
            system->predecessor(f->step.state, nodes[p].transitions, w);
            if (!w->isEmpty()) w->intersect(*f->step.state->getUnpackedZone());
            emptied = w->isEmpty();
        } else {
            emptied = true;
        }
        if (!emptied) {
            n.facts.assign(nodes[p].facts);
            n.facts.add(rounds.stepsOf(f));
            n.facts.addZone(w);
        }
        below = f->next;
    }
    // Node k emptied means nodes 0..k-1 are usable. With count 2, an empty node 3 still answers
    // true (3 > 2); an empty node 2 answers false.
    return !emptied || used - 1 > static_cast<std::size_t>(count);
}
