#ifndef OSTREL_SERVER_MODEL_CHECKER_H
#define OSTREL_SERVER_MODEL_CHECKER_H

#include "engine/normalisation/NormalisationInfo.h"
#include "engine/reachability/ReachabilityFilter.h"
#include "engine/registry/FilterConfiguration.h"
#include "engine/trace/TraceStore.h"
#include "loading/ExpressionBuilder.h"
#include "model/base/Ref.h"
#include "model/formulas/AbstractTCTLExpression.h"
#include "server/AbstractJob.h"
#include "server/ModelCheckerOptions.h"
#include "server/OstrelSystem.h"

class GlobalState;

// The verification driver: owns the runtime model of the current document (through its
// base) and runs one query at a time on it, delivering the verdict and traces through the
// job. At most one exists at a time; it sets the process-wide settings that the model and
// the engine read from its copy of the option record.
//
// Across queries it keeps the reachability pipeline with its passed list, the trace store
// and the stored initial state, so that a later reachability or leads-to query can answer
// from the states already stored (the reuse option) instead of searching again.
class ModelChecker : public OstrelSystem {
public:
    // The runtime model gets the hidden clock "#tau" for fastest traces (trace option 3)
    // and the hidden counter "#depth" for shortest ones (trace option 2).
    ModelChecker(KIVO::TimedAutomataSystem* document, const ModelCheckerOptions& options);
    ~ModelChecker() override;

    // The error of a query in which a zone bound saturated.
    static constexpr const char* kBoundOverflow =
        "Clock bounds of this search are beyond the range zones can hold; no verdict.";
    // The error of a simulation command whose state or step needs such a bound.
    static constexpr const char* kStateBoundOverflow =
        "Clock bounds of this state are beyond the range zones can hold.";

    // Runs the job's query; the verdict (and traces when asked for, exact and found) go
    // to the job. Failures are thrown; after one, no later query reuses this run's list.
    void modelCheck(AbstractJob& job);

    const ModelCheckerOptions& getOptions() const { return options; }
    // Whether the last run answered from the passed list of an earlier one.
    bool lastRunReused() const { return reused; }

    // Cost of a state for shortest traces: the hidden counter "#depth".
    static int depthCost(const GlobalState* state);
    // Cost for fastest traces: the least value of the hidden clock "#tau" in the zone.
    static int timeCost(const GlobalState* state);
    // timeCost of a state whose elapsed time passed 2^30 - 2 (beyond it the bound is
    // clamped or normalised): above every exact time, the same for all such states.
    static constexpr int kTimeBeyondRange = (1 << 30) + 1;
    // The index of "#depth" in IntegerInfo that depthCost reads.
    static void setDepthVariable(int index);

private:
    struct Outcome {
        bool found = false;
        // No witness, but a cycle test gave up: the answer is not known.
        bool undecided = false;
        int first = -1;
        int second = -1;
        // The least-cost state found has an elapsed time beyond the range zones hold, so
        // its cost told it from no other such state: it may not be the fastest.
        bool costBeyondRange = false;
    };

    Ref<AbstractTCTLExpression> makeFormula(AbstractJob& job);
    // An expression builder of the query's scope (no process) over the loaded model.
    Ref<ExpressionBuilder> makeQueryExpressionBuilder(const KIVO::expression_t& query);
    void check(const NormalisationInfo& queryInfo, AbstractJob& job,
               Ref<AbstractTCTLExpression> formula);
    void prepare(GlobalState* initial, const NormalisationInfo& queryInfo);
    // The lists of the reachability pipeline: breadth first under a cost function.
    ReachabilityFilter::ListFactory reachabilityLists() const;
    // Makes the reachability pipeline over a list from factory unless one is kept.
    void configurePipeline(ReachabilityFilter::ListFactory factory);
    Outcome checkReachability(const Ref<AbstractTCTLExpression>& formula);
    Outcome checkLiveness(const Ref<AbstractTCTLExpression>& formula);
    Outcome checkLeadsTo(const Ref<AbstractTCTLExpression>& formula);
    // Runs a liveness or leads-to checker from start and takes the witness it reports.
    template <class Checker>
    Outcome searchWitness(Checker* checker, const Ref<AbstractTCTLExpression>& formula, GlobalState* start);
    // Forgets the reachability pipeline and its passed list.
    void dropPipeline();

    ModelCheckerOptions options;
    CostFunction cost = nullptr;
    FilterConfiguration registry;
    AbstractJob* job = nullptr;
    Ref<ReachabilityFilter> pipeline;
    GlobalState* storedInitial = nullptr;
    NormalisationInfo info;
    NormalisationInfo lastInfo;
    bool lastHadDifferences = false;
    bool reused = false;
    Ref<TraceStore> traceStore;
};

#endif
