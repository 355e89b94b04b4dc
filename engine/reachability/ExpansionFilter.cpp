#include "engine/reachability/ExpansionFilter.h"

#include <algorithm>
#include <cstring>

#include "engine/pw/DiscreteHash.h"
#include "engine/pw/GlobalStateReferenceWrapper.h"
#include "engine/stages/ReductionMode.h"
#include "model/runtime/Transition.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/IntegerInfo.h"
#include "model/zones/Zone.h"

ExpansionFilter::ExpansionFilter() {
    transitions = addMember(new NewTransitionFilter());
    successors = addMember(new NewSuccessorFilter());
    delay = addMember(new DelayFilter());
    selection = addMember(new MemberAdapter(bindMember(this, &ExpansionFilter::select)));
    collector = addMember(new MemberAdapter(bindMember(this, &ExpansionFilter::collect)));
    traceStore = addMember(new TraceStoreFilter());
}

void ExpansionFilter::setProperty(const char* name, const PropertyValue& value) {
    NewCompoundFilter::setProperty(name, value);
    if (std::strcmp(name, "system") == 0)
        system = value.get<System>();
    else if (std::strcmp(name, "traceStore") == 0)
        hasTraceStore = value.get<TraceStore>() != nullptr;
    else if (std::strcmp(name, "allocator") == 0)
        allocator = value.get<Allocator>();
}

void ExpansionFilter::init() {
    NewCompoundFilter::init();
    transitions->connect(selection);
    successors->connect(delay);
    if (hasTraceStore) {
        delay->connect(traceStore);
        traceStore->connect(collector);
    } else {
        delay->connect(collector);
    }
}

bool ExpansionFilter::drop(GlobalState* state) {
    allocator->deallocate(state);
    return false;
}

// The regenerated successors are followed with explicit stacks instead of recursion, so
// long chains of unkept states cannot exhaust the native stack. Each frame is a state whose
// successors have been collected; its successors are followed one by one (each fully)
// before the state itself goes to the output, as a recursive walk would. A successor that
// a finished state covers is dropped when its turn comes: only finished states prune, so
// the output meets the states it would have met first in the same order.
bool ExpansionFilter::put(GlobalStateReference* reference) {
    GlobalState* copy = GlobalState::placeCompact(system->getProcessCount(), IntegerInfo::size(),
                                                  ClockInfo::size(), allocator->allocate());
    reference->copyDiscrete(copy);
    reference->copyZone(copy);
    // Reduction 0 keeps every state (ReductionMode::keeps): nothing to regenerate.
    if (ReductionMode::get() == 0) return output->put(copy);

    const std::size_t baseFrames = frames.size();
    const std::size_t basePending = pending.size();
    const std::size_t baseFinished = finished.size();
    try {
        transitions->put(reference);
        frames.push_back(Frame{copy, basePending, pending.size(), basePending});
        copy = nullptr;
        bool result = true;
        while (frames.size() > baseFrames) {
            Frame& top = frames.back();
            if (top.next < top.end) {
                GlobalState* child = pending[top.next];
                pending[top.next++] = nullptr;
                if (coveredByFinished(*child)) {
                    allocator->deallocate(child);
                    continue;
                }
                const std::size_t begin = pending.size();
                frames.push_back(Frame{child, begin, begin, begin});
                GlobalStateReferenceWrapper wrapper(child);
                transitions->put(&wrapper);
                frames.back().end = pending.size();
            } else {
                GlobalState* state = top.state;
                // The stored state itself is never met again in its own walk.
                if (frames.size() > baseFrames + 1) addFinished(*state);
                pending.resize(top.begin);
                frames.pop_back();
                result = output->put(state);
            }
        }
        dropFinishedFrom(baseFinished);
        return result;
    } catch (...) {
        if (copy != nullptr) allocator->deallocate(copy);
        for (std::size_t i = baseFrames; i < frames.size(); ++i) allocator->deallocate(frames[i].state);
        for (std::size_t i = basePending; i < pending.size(); ++i)
            if (pending[i] != nullptr) allocator->deallocate(pending[i]);
        frames.resize(baseFrames);
        pending.resize(basePending);
        dropFinishedFrom(baseFinished);
        throw;
    }
}

bool ExpansionFilter::coveredByFinished(const GlobalState& state) const {
    if (finished.empty()) return false;
    const uint32_t hash = discreteHash(state);
    for (std::ptrdiff_t i = heads[hash & (heads.size() - 1)]; i >= 0; i = finished[std::size_t(i)].next) {
        const Finished& f = finished[std::size_t(i)];
        if (f.hash != hash) continue;
        if (Zone::containsOrEquals(f.state->relation(state))) return true;
    }
    return false;
}

void ExpansionFilter::addFinished(const GlobalState& state) {
    if (2 * (finished.size() + 1) > heads.size()) {
        finished.reserve(finished.size() + 1);
        std::vector<std::ptrdiff_t> grown(std::max<std::size_t>(64, 2 * heads.size()), -1);
        const std::size_t mask = grown.size() - 1;
        for (std::size_t i = 0; i < finished.size(); ++i) {
            finished[i].next = grown[finished[i].hash & mask];
            grown[finished[i].hash & mask] = std::ptrdiff_t(i);
        }
        heads.swap(grown);
    }
    finished.reserve(finished.size() + 1);
    GlobalState* kept = state.copyInto(allocator->allocate());
    const uint32_t hash = discreteHash(state);
    const std::size_t bucket = hash & (heads.size() - 1);
    finished.push_back(Finished{kept, hash, heads[bucket]});  // capacity reserved: no throw
    heads[bucket] = std::ptrdiff_t(finished.size() - 1);
}

void ExpansionFilter::dropFinishedFrom(std::size_t base) {
    while (finished.size() > base) {
        const Finished& f = finished.back();
        heads[f.hash & (heads.size() - 1)] = f.next;
        allocator->deallocate(f.state);
        finished.pop_back();
    }
}

bool ExpansionFilter::select(Successor* successor) {
    GlobalState* state = successor->first;
    for (const Transition* const* t = successor->second; *t != nullptr; ++t)
        state->setLocation((*t)->getProcessIndex(), (*t)->getTarget());
    // Only what the search left out of the list is regenerated: the rest is stored.
    if (ReductionMode::keeps(ReductionMode::get(), *system, successor->second, state))
        return drop(state);
    return successors->put(successor);
}

bool ExpansionFilter::collect(Successor* successor) {
    pending.push_back(successor->first);
    return true;
}
