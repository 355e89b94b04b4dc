#ifndef OSTREL_ENGINE_SINKS_STOPSINK_H
#define OSTREL_ENGINE_SINKS_STOPSINK_H

#include "engine/pipeline/Filter.h"
#include "engine/pipeline/PureSink.h"
#include "engine/stages/Successor.h"
#include "model/base/Ref.h"
#include "model/states/GlobalState.h"

// The result sink of a reachability search that stops at the first state found: keeps a
// copy of the last state received and tells the pipeline to stop. Puts after "stop" (the
// rest of the expansion in progress) are taken; the last state is kept.
class StopSink : public PureSink<GlobalState> {
public:
    using Pipeline = Filter<GlobalState, GlobalState>;

    // Connects itself as the pipeline's output and gives it "minCost" (the best cost).
    StopSink(Ref<Pipeline> pipeline, CostFunction cost);
    ~StopSink() override;
    StopSink(const StopSink&) = delete;
    StopSink& operator=(const StopSink&) = delete;

    bool put(GlobalState* state) override;

    // The kept copy (heap form, unpacked zone, record index kept); null when none.
    GlobalState* getState() const { return kept; }
    int getBestCost() const { return bestCost; }

protected:
    void keep(const GlobalState* state);

    GlobalState* kept = nullptr;
    int bestCost = kNoCostBound;
    Ref<Pipeline> pipeline;
    CostFunction cost;
};

// Keeps a state of least cost: never stops the search, lowers the pipeline's cost bound
// with every better state.
class MinCostSink : public StopSink {
public:
    MinCostSink(Ref<Pipeline> pipeline, CostFunction cost) : StopSink(pipeline, cost) {}
    bool put(GlobalState* state) override;
};

#endif
