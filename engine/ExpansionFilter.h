#ifndef OSTREL_ENGINE_EXPANSIONFILTER_H
#define OSTREL_ENGINE_EXPANSIONFILTER_H

#include <cstddef>
#include <vector>

#include "engine/DelayFilter.h"
#include "engine/NewSuccessorFilter.h"
#include "engine/NewTransitionFilter.h"
#include "engine/Successor.h"
#include "engine/TraceStoreFilter.h"
#include "engine/pw/FunctionToSinkAdapter.h"
#include "engine/pw/GlobalStateReference.h"
#include "engine/pw/NewCompoundFilter.h"
#include "model/Allocator.h"
#include "model/GlobalState.h"
#include "model/Ref.h"
#include "model/Expression.h"
#include "model/System.h"

// Offers a stored passed list to a new query: every stored state, and, under a reduction
// mode, the successors that were never stored (regenerated from the stored states and
// followed through chains of unkept states). Unkept successors reach the output before
// the state they come from. No normalisation on this path.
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
    bool reexpand(Successor* successor);
    bool drop(GlobalState* state);

    using SelectAdapter = FunctionToSinkAdapter<BoundMember<ExpansionFilter, Successor>, Successor>;

    Ref<System> system;
    Ref<Allocator> allocator;
    bool hasTraceStore = false;
    NewTransitionFilter* transitions;
    NewSuccessorFilter* successors;
    DelayFilter* delay;
    SelectAdapter* selection;
    SelectAdapter* reexpansion;
    TraceStoreFilter* traceStore;

    struct Frame {
        GlobalState* state;
        std::size_t begin;  // its collected successors: pending[next..end)
        std::size_t end;
        std::size_t next;
    };
    std::vector<Frame> frames;
    std::vector<GlobalState*> pending;
};

#endif
