#include "engine/LoopDetector.h"

#include <string_view>

#include "model/GlobalState.h"
#include "model/RawBound.h"
#include "model/ScratchZone.h"
#include "model/UnpackedRegion.h"

LoopDetector::~LoopDetector() {
    for (UnpackedRegion* z : spareZones) Region::free(z);
}

void LoopDetector::setProperty(const char* name, const PropertyValue& value) {
    if (std::string_view(name) == "system") system = Ref<System>(value.get<System>());
}

bool LoopDetector::put(Successor* successor) {
    current = *successor;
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

bool LoopDetector::closesCycle(FrontStack::Entry* entry) {
    GlobalState* q = current.first;
    const UnpackedRegion* entryZone = entry->step.state->getUnpackedZone();
    if (q->getZone()->relation(*entryZone) == 1) return true;

    // The cycle list runs Q, top, ..., the entry just above E; each node's zone is cut down
    // to the valuations that lead into the node before it.
    nodes.clear();
    UnpackedRegion* first = takeZone();
    q->getZone()->copyTo(first);
    nodes.push_back(Node{current.second, q, first});
    // A node that empties means no valuation goes around; the passes below rely on every
    // node staying non-empty (the zone operations are not defined on empty zones).
    bool result = false;
    bool open = true;
    for (FrontStack::Entry* f = path->top(); f && f != entry; f = f->next) {
        const Node& n = nodes.back();
        UnpackedRegion* w = takeZone();
        n.zone->copyTo(w);
        if (system->mayDelay(n.state)) w->wp();
        system->predecessor(f->step.state, n.transitions, w);
        if (!w->isEmpty()) w->intersect(*f->step.state->getUnpackedZone());
        nodes.push_back(Node{f->step.transitions(), f->step.state, w});
        if (w->isEmpty()) {
            open = false;
            break;
        }
    }

    ScratchZone w(first->getDimension(), false);
    auto contains = [&](const UnpackedRegion* zone) {
        if (w->isEmpty()) return false;
        int r = w->relation(*zone);
        return r == 1 || r == 4;
    };
    // Every pass that goes on shrinks the first zone strictly. When that zone is bounded in
    // every direction its integer bounds can shrink only finitely often, so the fixpoint
    // ends by itself. Only a zone unbounded in some direction can shrink for ever (a bound
    // such as x >= k that grows with every pass); the cap ends that case, answering false.
    bool bounded = true;
    const int d = first->getDimension();
    for (int k = 0; k < d * d; ++k) bounded = bounded && first->getBounds()[k] != kNoBound;
    for (int pass = 0; open && (bounded || pass < kMaxPasses); ++pass) {
        const Node& last = nodes.back();
        last.zone->copyTo(w.get());
        if (system->mayDelay(last.state)) w->wp();
        system->predecessor(q, last.transitions, w.get());
        if (contains(first)) {
            result = true;
            break;
        }
        if (w->isEmpty()) break;
        first->intersect(*w.get());
        if (first->isEmpty()) break;
        bool stable = false;
        for (std::size_t k = 1; k < nodes.size(); ++k) {
            const Node& p = nodes[k - 1];
            const Node& node = nodes[k];
            p.zone->copyTo(w.get());
            if (system->mayDelay(p.state)) w->wp();
            system->predecessor(node.state, p.transitions, w.get());
            if (contains(node.zone)) {
                stable = true;
                break;
            }
            if (w->isEmpty()) {
                open = false;
                break;
            }
            node.zone->intersect(*w.get());
            if (node.zone->isEmpty()) {
                open = false;
                break;
            }
        }
        if (stable) {
            result = true;
            break;
        }
    }
    for (const Node& n : nodes) spareZones.push_back(n.zone);
    nodes.clear();
    return result;
}
