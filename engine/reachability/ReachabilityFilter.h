#ifndef OSTREL_ENGINE_REACHABILITY_REACHABILITYFILTER_H
#define OSTREL_ENGINE_REACHABILITY_REACHABILITYFILTER_H

#include "engine/registry/FilterConfiguration.h"
#include "engine/stages/Successor.h"
#include "engine/trace/TraceStore.h"
#include "engine/pipeline/Fork.h"
#include "engine/pw/GlobalStateReference.h"
#include "engine/pipeline/NewCompoundFilter.h"
#include "engine/pw/PWList.h"
#include "engine/pipeline/PureSink.h"
#include "engine/pw/WaitingState.h"
#include "model/states/Allocator.h"
#include "model/states/GlobalState.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

class ExpansionFilter;
class QueryFilter;
class WaitingStateToGlobalStateFilter;

// The reachability search: pushes the initial state through delay, normalisation and the
// passed/waiting list, then expands waiting states until none is left or the result sink
// says "stop". Every state the list stores as new goes to the query; the satisfying parts
// go to the output (a result sink). With "reuse" and a null input, the stored passed list
// of the last run is offered to the current query instead of a new search.
class ReachabilityFilter : public NewCompoundFilter<GlobalState, GlobalState> {
public:
    using ListFactory = Ref<PWList> (*)();

    ReachabilityFilter(Ref<System> system, Ref<PWList> list, Ref<TraceStore> traceStore,
                       const FilterConfiguration& registry);
    static ReachabilityFilter* create(Ref<System> system, ListFactory factory,
                                      Ref<TraceStore> traceStore,
                                      const FilterConfiguration* registry);

    using Connectable::setProperty;
    // "stop" (kept here), "silent", "reuse"; every other key reaches every member.
    void setProperty(const char* name, const PropertyValue& value) override;
    // "allocator", "pwlist".
    void* getProperty(const char* name) override;
    void init() override;
    // The initial state (copied; the caller keeps it), or null to reuse the passed list.
    bool put(GlobalState* initial) override;

    Allocator* getAllocator() const { return allocator.get(); }
    PWList* getPWList() const { return pwlist.get(); }

private:
    using SuccessorFilter = Filter<Successor, Successor>;

    Ref<TraceStore> traceStore;
    Ref<PWList> pwlist;
    Ref<Allocator> allocator;
    bool silent = true;
    bool reuse = false;
    Sink<GlobalStateReference>* entry = nullptr;
    Sink<GlobalStateReference>* expansionEntry = nullptr;
    bool stop = false;

    SuccessorFilter* normalisation;
    WaitingStateToGlobalStateFilter* toQuery;
    WaitingStateToGlobalStateFilter* toDeallocation;
    ExpansionFilter* expansion;
    SuccessorFilter* delay;
    QueryFilter* query;
    SuccessorFilter* successor;
    Filter<GlobalStateReference, Successor>* transition;
    SuccessorFilter* progress;
    SuccessorFilter* traceStoreFilter;
    Filter<Successor, WaitingState>* toWaiting;
    Fork<WaitingState>* fork;
    PureSink<GlobalState>* deallocation;
};

#endif
