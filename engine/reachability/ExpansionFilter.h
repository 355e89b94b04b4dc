#ifndef OSTREL_ENGINE_REACHABILITY_EXPANSIONFILTER_H
#define OSTREL_ENGINE_REACHABILITY_EXPANSIONFILTER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/stages/DelayFilter.h"
#include "engine/stages/NewSuccessorFilter.h"
#include "engine/stages/NewTransitionFilter.h"
#include "engine/stages/Successor.h"
#include "engine/trace/TraceStoreFilter.h"
#include "engine/pipeline/FunctionToSinkAdapter.h"
#include "engine/pw/GlobalStateReference.h"
#include "engine/pipeline/NewCompoundFilter.h"
#include "model/states/Allocator.h"
#include "model/states/GlobalState.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

// Offers a stored passed list to a new query: every stored state, and, under a reduction
// mode, the successors that were never stored (regenerated from the stored states and
// followed through chains of unkept states). Unkept successors reach the output before
// the state they come from. No normalisation on this path.
//
// Within the walk from one stored state, an unkept state that a finished one covers (same
// discrete part, zone within; its own subtree fully walked and sent on) is not walked
// again: every run from it is a run from the finished state, which the output has seen.
// Without this, chains that fork and join (k committed diamonds) cost 2^k paths where a
// fresh search meets each state once.
class ExpansionFilter : public NewCompoundFilter<GlobalStateReference, GlobalState> {
public:
    ExpansionFilter();
    using Connectable::setProperty;
    // Every key reaches the members first; then "system", "traceStore", "allocator".
    void setProperty(const char* name, const PropertyValue& value) override;
    void init() override;
    bool put(GlobalStateReference* reference) override;

private:
    bool select(Successor* successor);
    // Queues a delayed successor among the children of the state being expanded; put
    // walks them.
    bool collect(Successor* successor);
    bool drop(GlobalState* state);
    // The finished unkept states of the walks in progress, by discrete hash.
    bool coveredByFinished(const GlobalState& state) const;
    void addFinished(const GlobalState& state);
    void dropFinishedFrom(std::size_t base);

    // A sink of successors that hands each to a member of this filter (select, collect).
    using MemberAdapter = FunctionToSinkAdapter<BoundMember<ExpansionFilter, Successor>, Successor>;

    Ref<System> system;
    Ref<Allocator> allocator;
    bool hasTraceStore = false;
    NewTransitionFilter* transitions;
    NewSuccessorFilter* successors;
    DelayFilter* delay;
    MemberAdapter* selection;
    MemberAdapter* collector;
    TraceStoreFilter* traceStore;

    struct Frame {
        GlobalState* state;
        std::size_t begin;  // its collected successors: pending[next..end)
        std::size_t end;
        std::size_t next;
    };
    std::vector<Frame> frames;
    std::vector<GlobalState*> pending;

    // Copies of finished states, chained per bucket (heads indexed by hash & mask, -1 ends
    // a chain); a nested walk's entries lie past its base and are popped in reverse.
    struct Finished {
        GlobalState* state;
        uint32_t hash;
        std::ptrdiff_t next;
    };
    std::vector<Finished> finished;
    std::vector<std::ptrdiff_t> heads;
};

#endif
