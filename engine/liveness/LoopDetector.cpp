#include "engine/liveness/LoopDetector.h"

#include <string_view>

#include "model/base/Bug.h"
#include "model/states/GlobalState.h"
#include "model/zones/ScratchZone.h"
#include "model/zones/UnpackedRegion.h"
#include "model/zones/Zone.h"

void LoopDetector::setProperty(const char* name, const PropertyValue& value) {
    const std::string_view key(name);
    if (key == "system") {
        system = Ref<System>(value.get<System>());
        stays.setSystem(system);
        rounds.setSystem(system);
        list.setSystem(system);
        fixpoint.setSystem(system);
    }
    if (key == "allocator") stays.setAllocator(Ref<Allocator>(value.get<Allocator>()));
    // What the stays and facts hold depends on the formula and the model.
    if (key == "system" || key == "expression") {
        stays.forget();
        rounds.forget();
        list.forget();
    }
    if (key == "expression") fixpoint.forgetGivingUp();
}

bool LoopDetector::put(Successor* successor) {
    current = *successor;
    // The list and the facts belong to one successor (its block may come back for another).
    list.forget();
    refutedEntry = nullptr;
    rounds.startSuccessor(current.first, current.second, path->top());
    Step closing = path->find(successor->first, *this);
    if (closing.state) {
        Witness w{closing.state->recordIndex, successor->first->recordIndex};
        output->put(&w);
    }
    return true;
}

bool LoopDetector::closesOnlyByRepeating(const FrontStack::Entry* entry) {
    if (!current.first) return false;
    if (refutedEntry != entry) {
        refuted = rounds.refutedAt(entry);
        refutedEntry = entry;
    }
    return refuted;
}

bool LoopDetector::closesCycle(FrontStack::Entry* entry) {
    // A successor that contains or equals a path state repeats it: the zone graph has a
    // cycle there, and every such cycle is followed by some run.
    const Region* successor = current.first->getZone();
    if (Zone::containsOrEquals(successor->relation(*entry->step.state->getUnpackedZone()))) return true;
    const FrontStack::Entry* top = path->top();
    if (!top || entry->depth > top->depth) throw Bug("Cycle test against an entry off the search path");
    if (closesOnlyByRepeating(entry)) return false;
    try {
        return test(entry);
    } catch (...) {
        list.forget();
        throw;
    }
}

bool LoopDetector::test(FrontStack::Entry* entry) {
    GlobalState* q = current.first;
    const int count = path->top()->depth - entry->depth;
    list.start(q, current.second, path);
    // The list runs Q, top, ..., the entry just above E.
    if (!list.extendTo(count)) return false;
    const std::size_t last = static_cast<std::size_t>(count);
    const bool unions = list.unionUpTo(last);

    // The first pass's closing step: the valuations of Q that lead into the last node (over
    // its universe where its stay is a union, which holds the exact set).
    const UnpackedRegion* zone0 = list[0].zone;
    ScratchZone w(zone0->getDimension(), false);
    list[last].zone->copyTo(w.get());
    if (!stays.coveringPast(list.stayAt(last), w.get())) return false;
    system->predecessor(q, list[last].transitions, w.get());
    if (w->isEmpty()) return false;
    // When every stay is convex the list was built by the same exact pre-images, so a
    // closing step that keeps all of Q's zone makes the cycle stable.
    if (!unions && Zone::containsOrEquals(w->relation(*zone0))) return true;
    UnpackedRegion* first = list.spareZone();
    zone0->copyTo(first);
    first->intersect(*w.get());
    bool result = false;
    try {
        // The time test sees Q's zone as the round leaves it, whatever the stays' shapes.
        if (!first->isEmpty()) {
            roundSum.assign(list[last].facts);
            roundSum.addZone(first);
            if (!roundSum.runsOut()) result = unions ? fixpoint.overUnions(last) : fixpoint.overZones(last, first);
        }
    } catch (...) {
        list.giveBack(first);
        throw;
    }
    list.giveBack(first);
    return result;
}
