/*
 * Builds the reachability search from registry-made stages and local filters, and drives it. The
 * constructor makes every stage, adds each as a member and passes the shared properties. init then
 * connects the stages, so "silent" and "reuse" must be set before init. put either seeds a new
 * search from a copy of the initial state or, with reuse, replays the stored list through
 * expansion. It then feeds waiting states to the transition stage until the list yields none or
 * stop is set.
 */
#include "engine/reachability/ReachabilityFilter.h"

#include <cstring>

#include "engine/reachability/ExpansionFilter.h"
#include "engine/reachability/QueryFilter.h"
#include "engine/stages/WaitingStateToGlobalStateFilter.h"
#include "model/states/NewChunkAllocator.h"

ReachabilityFilter::ReachabilityFilter(Ref<System> system, Ref<PWList> list,
                                       Ref<TraceStore> traceStore,
                                       const FilterConfiguration& registry)
    : traceStore(traceStore), pwlist(list) {
    // A single allocator, sized by the system's state size, serves every stage; the properties
    // below hand it to each of them.
    allocator = NewChunkAllocator::create(std::size_t(system->stateSize()));
    // Handles keep the stages made so far when a later one cannot be made.
    Ref<Connectable> n(normalisation = registry.createAs<SuccessorFilter>("normalisation-filter"));
    Ref<Connectable> q1(toQuery = new WaitingStateToGlobalStateFilter());
    Ref<Connectable> q2(toDeallocation = new WaitingStateToGlobalStateFilter());
    Ref<Connectable> x(expansion = new ExpansionFilter());
    Ref<Connectable> d(delay = registry.createAs<SuccessorFilter>("delay-filter"));
    Ref<Connectable> q(query = new QueryFilter());
    Ref<Connectable> s(successor = registry.createAs<SuccessorFilter>("new-successor-filter"));
    Ref<Connectable> t(transition = registry.createAs<Filter<GlobalStateReference, Successor>>(
                           "new-transition-filter"));
    Ref<Connectable> p(progress = registry.createAs<SuccessorFilter>("progress-filter"));
    Ref<Connectable> r(traceStoreFilter = registry.createAs<SuccessorFilter>("tracestore-filter"));
    Ref<Connectable> w(toWaiting = registry.createAs<Filter<Successor, WaitingState>>(
                           "new-successor-to-waitingstate-filter"));
    Ref<Connectable> f(fork = new Fork<WaitingState>());
    Ref<Connectable> a(deallocation = registry.createAs<PureSink<GlobalState>>("deallocation-sink"));

    addMember(pwlist.get());
    addMember(normalisation);
    addMember(toQuery);
    addMember(toDeallocation);
    addMember(expansion);
    addMember(delay);
    addMember(query);
    addMember(successor);
    addMember(transition);
    addMember(progress);
    addMember(traceStoreFilter);
    addMember(toWaiting);
    addMember(fork);
    addMember(deallocation);

    // These keys are not "stop", "silent" or "reuse", so they fall through to NewCompoundFilter
    // and reach every member.
    setProperty("allocator", allocator.get());
    setProperty("system", system.get());
    setProperty("traceStore", traceStore.get());
    setProperty("pwlist", pwlist.get());
}

ReachabilityFilter* ReachabilityFilter::create(Ref<System> system, ListFactory factory,
                                               Ref<TraceStore> traceStore,
                                               const FilterConfiguration* registry) {
    // The factory runs here, so each filter gets a new list. The registry is dereferenced, so it
    // must not be null.
    return new ReachabilityFilter(system, factory(), traceStore, *registry);
}

void ReachabilityFilter::setProperty(const char* name, const PropertyValue& value) {
    if (std::strcmp(name, "stop") == 0) {
        // Any value sets stop. put clears it at its start, so a stop ends only the run in
        // progress.
        stop = true;
    } else if (std::strcmp(name, "silent") == 0) {
        // When the value holds no bool, the flag is left as it was.
        if (const bool* b = value.get<bool>()) silent = *b;
    } else if (std::strcmp(name, "reuse") == 0) {
        if (const bool* b = value.get<bool>()) reuse = *b;
    } else {
        NewCompoundFilter::setProperty(name, value);
    }
}

void* ReachabilityFilter::getProperty(const char* name) {
    if (std::strcmp(name, "allocator") == 0) return allocator.get();
    if (std::strcmp(name, "pwlist") == 0) return pwlist.get();
    return nullptr;
}

void ReachabilityFilter::init() {
    entry = transition;
    // Silent mode skips the progress stage.
    if (silent) {
        transition->connect(successor);
    } else {
        transition->connect(progress);
        progress->connect(successor);
    }
    // The trace store stage is linked in only when a trace store exists.
    if (traceStore) {
        successor->connect(traceStoreFilter);
        traceStoreFilter->connect(delay);
    } else {
        successor->connect(delay);
    }
    delay->connect(normalisation);
    normalisation->connect(toWaiting);
    toWaiting->connect(fork);
    // Each waiting state goes to the list. The list's answer picks the true output (the query) or
    // the false output (deallocation).
    fork->connect(pwlist.get());
    fork->setTrueOutput(toQuery);
    toQuery->connect(query);
    query->connect(output);
    fork->setFalseOutput(toDeallocation);
    toDeallocation->connect(deallocation);
    // With reuse, expansion feeds the query directly and bypasses the list. Without it,
    // expansionEntry is null and put skips the replay.
    if (reuse) {
        expansionEntry = expansion;
        expansion->connect(query);
    } else {
        expansionEntry = nullptr;
    }
    NewCompoundFilter::init();
}

bool ReachabilityFilter::put(GlobalState* initial) {
    // Stop is cleared first, so a stop from the previous run does not end this one.
    stop = false;
    if (initial != nullptr) {
        // A new search first drops everything the list held.
        pwlist->clear();
        GlobalState* copy = initial->copyInto(allocator->allocate());
        // The transition array is null-terminated, and here it is empty: the initial state has no
        // incoming transition.
        const Transition* const none[1] = {nullptr};
        Successor item(copy, none);
        // The initial copy enters at delay, skipping the transition and successor stages. It then
        // passes through normalisation into the list like any successor.
        delay->put(&item);
    } else if (expansionEntry != nullptr) {
        // enumerate may return null, and the replay is then skipped.
        Ref<PureSource<GlobalStateReference*>> stored = pwlist->enumerate();
        GlobalStateReference* reference = nullptr;
        while (stored && !stop && stored->get(&reference)) expansionEntry->put(reference);
    }
    // Both paths end here, taking waiting states one by one until the list yields none or the
    // output sets stop.
    GlobalStateReference* reference = nullptr;
    while (!stop && pwlist->get(&reference)) entry->put(reference);
    return true;
}
