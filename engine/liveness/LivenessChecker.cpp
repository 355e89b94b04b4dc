/*
 * Builds a depth-first liveness search as a chain of filter stages and drives it from a start
 * state. The constructor takes the transition, successor, trace-store and normalisation stages
 * from the registry and wires them, with its own delay, detector and pending-list stages, into one
 * chain. init connects the three detectors to the checker's output. put sends the start state in
 * after the transition and successor stages, then feeds each pending step back to the transition
 * stage until the list runs dry or "stop" is set. Setting "expression" clears the pending list and
 * the shared passed list.
 */
#include "engine/liveness/LivenessChecker.h"

#include <string_view>

#include "engine/deadlock/DeadlockDetector.h"
#include "engine/liveness/BackFrontFilter.h"
#include "engine/liveness/LoopDetector.h"
#include "engine/liveness/RestrictedDelayFilter.h"
#include "engine/liveness/Step.h"
#include "engine/liveness/UnboundednessDetector.h"
#include "engine/pw/GlobalStateReferenceWrapper.h"
#include "model/runtime/System.h"
#include "model/states/GlobalState.h"
#include "model/states/NewChunkAllocator.h"
#include "model/tables/ClockInfo.h"
#include "model/zones/UnpackedRegion.h"

namespace {

// Null-terminated list with no transitions, used for the start state, which no transition reached.
const Transition* const kNoTransitions[1] = {nullptr};

// The registry's stage for key as a T, or null when the key is missing or makes another
// kind of stage.
template <class T>
T* optionalStage(const FilterConfiguration* registry, const char* key) {
    if (!registry) return nullptr;
    Connectable* stage = registry->create(key);
    if (!stage) return nullptr;
    if (T* typed = dynamic_cast<T*>(stage)) return typed;
    // The stage of the wrong kind goes into a Ref that ends at once, so the registry's new stage
    // is not kept.
    Ref<Connectable> discard(stage);
    return nullptr;
}

}  // namespace

bool ElapsedTimeFilter::put(Successor* successor) {
    const int tau = ClockInfo::getTauIndex();
    UnpackedRegion* zone = successor->first->getUnpackedZone();
    // A tau index outside 1..dimension-1 means this zone has no such clock, and the successor
    // passes unchanged.
    if (tau > 0 && tau < zone->getDimension()) {
        // Freeing keeps the bounds it implies between other clocks only in a closed zone.
        zone->close();
        zone->freeClock(tau);
    }
    return output->put(successor);
}

LivenessChecker::LivenessChecker(int bucketCount, Ref<PWList> passedList,
                                 const FilterConfiguration* registry)
    : path(new FrontStack(bucketCount)), passed(std::move(passedList)) {
    using SuccessorStage = Filter<Successor, Successor>;
    backFront = new BackFrontFilter(path.get(), passed);
    transition = optionalStage<Filter<GlobalStateReference, Successor>>(registry, "new-transition-filter");
    successor = optionalStage<SuccessorStage>(registry, "new-successor-filter");
    traceStore = optionalStage<SuccessorStage>(registry, "tracestore-filter");
    normalisation = optionalStage<SuccessorStage>(registry, "normalisation-filter");
    restrictedDelay = new RestrictedDelayFilter();
    loops = new LoopDetector(path.get(), restrictedDelay);
    deadlocks = new DeadlockDetector();
    unbounded = new UnboundednessDetector();
    repeater = new Repeater<Successor>();
    elapsedTime = new ElapsedTimeFilter();

    addMember(backFront);
    if (transition) addMember(transition);
    addMember(restrictedDelay);
    addMember(loops);
    addMember(deadlocks);
    addMember(unbounded);
    if (successor) addMember(successor);
    if (traceStore) addMember(traceStore);
    addMember(repeater);
    if (normalisation) addMember(normalisation);
    // The wiring below calls through both pointers, so a missing one is a Bug, not an empty stage.
    if (!transition || !successor)
        throw Bug("Liveness checker without transition or successor stage");

    // transition -> successor -> trace store -> restricted delay -> normalisation ->
    // elapsed time -> repeater -> detectors, then the pending list.
    transition->connect(successor);
    // last is the end of the chain so far, so the optional trace store is spliced in only when it
    // exists.
    Filter<Successor, Successor>* last = successor;
    if (traceStore) {
        last->connect(traceStore);
        last = traceStore;
    }
    last->connect(restrictedDelay);
    if (normalisation) {
        restrictedDelay->connect(normalisation);
        normalisation->connect(elapsedTime.get());
    } else {
        restrictedDelay->connect(elapsedTime.get());
    }
    elapsedTime->connect(repeater);
    // The repeater hands each successor to the detectors in this order, and last to the pending
    // list.
    repeater->connect(unbounded);
    repeater->connect(deadlocks);
    repeater->connect(loops);
    repeater->connect(backFront);
}

void LivenessChecker::setProperty(const char* name, const PropertyValue& value) {
    NewCompoundFilter::setProperty(name, value);
    std::string_view key(name);
    if (key == "system") {
        System* system = value.get<System>();
        if (!system) return;
        allocator = Ref<Allocator>(
            NewChunkAllocator::create(static_cast<std::size_t>(system->stateSize())));
        // Sending the allocator on as a key lets every member allocate states of this system's
        // size from the same allocator.
        setProperty("allocator", allocator.get());
    } else if (key == "expression") {
        // A new query: what a stopped search left behind belongs to the old one.
        backFront->discard();
        passed->clear();
        stop = false;
    } else if (key == "stop") {
        stop = true;
    }
}

void LivenessChecker::init() {
    // The checker's output is known only after construction, so the detectors are wired to it
    // here, before the members init.
    unbounded->connect(output);
    deadlocks->connect(output);
    loops->connect(output);
    NewCompoundFilter::init();
}

bool LivenessChecker::undecided() const { return loops->gaveUp(); }

bool LivenessChecker::put(GlobalState* start) {
    if (stop) return true;
    // The allocator exists only once "system" has been set, so that key must come before any put.
    GlobalState* copy = start->copyInto(allocator->allocate());
    Successor first{copy, kNoTransitions};
    // The start skips the transition and successor stages: it is first delayed within the formula,
    // then checked by the detectors and pushed on the pending list.
    restrictedDelay->put(&first);
    Step step;
    // stop is checked on every pop, so a witness found mid-expansion ends the search before the
    // next pending step.
    while (!stop && backFront->get(&step)) {
        GlobalStateReferenceWrapper reference(step.state);
        transition->put(&reference);
    }
    return true;
}

LivenessChecker* createLivenessChecker(int bucketCount, Ref<PWList> passed,
                                       FilterConfiguration* registry) {
    return new LivenessChecker(bucketCount, std::move(passed), registry);
}
