/*
 * StopSink keeps an unpacked clone of each received state and asks the pipeline to stop;
 * MinCostSink keeps only strictly cheaper states and republishes the bound.
 */
#include "engine/sinks/StopSink.h"

StopSink::StopSink(Ref<Pipeline> pipeline, CostFunction cost) : pipeline(pipeline), cost(cost) {
    pipeline->connect(this);
    pipeline->setProperty("minCost", &bestCost);
}

StopSink::~StopSink() {
    if (kept != nullptr) kept->destroy();
}

void StopSink::keep(const GlobalState* state) {
    GlobalState* copy = state->cloneUnpacked();
    if (kept != nullptr) kept->destroy();
    kept = copy;
}

bool StopSink::put(GlobalState* state) {
    keep(state);
    if (cost != nullptr) bestCost = cost(state);
    bool yes = true;
    pipeline->setProperty("stop", &yes);
    return true;
}

bool MinCostSink::put(GlobalState* state) {
    const int c = cost(state);
    // Ties keep the earlier state: with bestCost 7, a state of cost 7 is ignored.
    if (c >= bestCost) return true;
    bestCost = c;
    pipeline->setProperty("minCost", &bestCost);
    keep(state);
    return true;
}
