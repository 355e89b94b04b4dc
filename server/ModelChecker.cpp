#include "server/ModelChecker.h"

#include <array>
#include <utility>

#include "engine/stages/FormulaError.h"
#include "engine/liveness/LeadsToChecker.h"
#include "engine/liveness/LivenessChecker.h"
#include "engine/trace/MemoryTraceStore.h"
#include "engine/trace/NullTraceStore.h"
#include "engine/stages/ReductionMode.h"
#include "engine/sinks/ResultSinks.h"
#include "engine/sinks/StopSink.h"
#include "engine/pw/PWListFactory.h"
#include "loading/PropertyBuilder.h"
#include "model/base/Bug.h"
#include "model/runtime/ClockAssign.h"
#include "model/tables/ClockInfo.h"
#include "model/base/DiagramError.h"
#include "model/states/GlobalState.h"
#include "model/tables/IntegerInfo.h"
#include "model/states/IntegerVector.h"
#include "model/formulas/OrExpr.h"
#include "model/zones/PackedRegion.h"
#include "model/zones/RawBound.h"
#include "model/zones/UnpackedRegion.h"
#include "model/base/Warnings.h"
#include "engine/stages/JobProgressFilter.h"
#include "server/ProtocolError.h"

namespace {

int depthVariable = -1;

constexpr const char* kUnderApproximationRefused =
    "Cannot use under-approximation for system with expressions over clock differences and "
    "non-zero assignments to clocks.";

std::array<int32_t, 9> optionWords(const ModelCheckerOptions& o) {
    return {o.representation, o.order, o.trace, o.exactRelation, o.reduction,
            o.hashTableSize, o.bitStateTableSize, o.reserved, o.flags};
}

}  // namespace

void ModelChecker::setDepthVariable(int index) { depthVariable = index; }

int ModelChecker::depthCost(const GlobalState* state) {
    return (*state->getValuation())[depthVariable];
}

int ModelChecker::timeCost(const GlobalState* state) {
    const int tau = ClockInfo::getTauIndex();
    if (tau < 0) return 0;
    const Region* zone = state->getZone();
    int32_t raw;
    if (zone->isPacked()) {
        // Passed states may be held packed; read the bound from an unpacked copy.
        UnpackedRegion* unpacked = zone->unpack();
        raw = unpacked->get(0, tau);
        Region::free(unpacked);
    } else {
        raw = static_cast<const UnpackedRegion*>(zone)->get(0, tau);
    }
    // The lower bound of "#tau" is stored negated as the bound of 0 - "#tau"; the state's
    // own time counter is always 0. Unsigned so that no bound wraps instead of trapping.
    // Beyond 2^30 - 2 the bound is no longer the time itself: closures clamp it, and
    // the normalisation takes every time beyond 2^30 - 1 for one.
    if (raw <= kSmallestBound) return kTimeBeyondRange;
    return static_cast<int>(0u - static_cast<uint32_t>(rawConstant(raw)));
}

ModelChecker::ModelChecker(KIVO::TimedAutomataSystem* document, const ModelCheckerOptions& options)
    : OstrelSystem(document, options.trace == 3, options.trace == 2), options(options) {
    Warnings::setEnabled(options.warnings());
    ReductionMode::set(options.reduction);
    PackedRegion::setExactRelation(options.exactRelation);

    if (options.trace == 2) {
        setDepthVariable(IntegerInfo::find("#depth"));
        cost = &ModelChecker::depthCost;
        GlobalState::setRelationKey(&ModelChecker::depthCost);
    } else if (options.trace == 3) {
        cost = &ModelChecker::timeCost;
    }

    registry.set("progress-filter", &JobProgressFilter<AbstractJob>::create);

    storedInitial = getInitialState();

    setPWListOptions(optionWords(options));
    // The factory takes the sizes of the model (hidden clock and counter included, which
    // the base has added by now), not a handle to it; the destructor clears them.
    const PWListShape shape{getSystem()->getProcessCount(), IntegerInfo::size(), ClockInfo::size()};
    setPWListShape(&shape);
}

ModelChecker::~ModelChecker() {
    setPWListShape(nullptr);
    traceStore = nullptr;
    pipeline = nullptr;
    // The stored initial state lives in the base's allocator and goes with it.
}

void ModelChecker::modelCheck(AbstractJob& query) {
    Ref<AbstractTCTLExpression> formula = makeFormula(query);
    NormalisationInfo queryInfo;
    queryInfo.collect(*formula);
    check(queryInfo, query, std::move(formula));
}

Ref<AbstractTCTLExpression> ModelChecker::makeFormula(AbstractJob& query) {
    const int type = query.getType();
    if (type < AbstractJob::kAlways || type > AbstractJob::kLeadsTo) throw Bug("Invalid property type");
    KIVO::expression_t expression = query.getExpression();
    Ref<ExpressionBuilder> builder = makeQueryExpressionBuilder(expression);
    if (type != AbstractJob::kLeadsTo) return builder->buildFormula(expression);
    // The disjunction only carries p and q to the leads-to checker.
    return Ref<AbstractTCTLExpression>(
        new OrExpr(builder->buildFormula(expression[0]), builder->buildFormula(expression[1])));
}

Ref<ExpressionBuilder> ModelChecker::makeQueryExpressionBuilder(const KIVO::expression_t& query) {
    // Names resolve globally, with the arguments of the processes the query names: the
    // scope in which the query builder built the formula.
    return getBuilder()->makeExpressionBuilder(PropertyBuilder::queryScope(query));
}

void ModelChecker::check(const NormalisationInfo& queryInfo, AbstractJob& query,
                         Ref<AbstractTCTLExpression> formula) {
    job = &query;
    query.setResult(AbstractJob::kRunning);
    const int type = query.getType();
    if (type >= 5) throw Bug("Unsupported property type.");
    // A[] phi is answered by looking for a state with not phi, A<> phi by looking for a
    // run that keeps not phi.
    if (type == AbstractJob::kAlways || type == AbstractJob::kEventually) formula = formula->negate();

    GlobalState* initial = allocateState();
    try {
        query.getInitialState(initial);
    } catch (...) {
        freeState(initial);
        throw;
    }

    Outcome outcome;
    bool approx = false;
    bool underApprox = false;
    try {
        prepare(initial, queryInfo);
        // A reused list never overflowed nor clamped: a run that did drops its pipeline
        // below, so every note read after the run is this search's own.
        OutOfRangeBounds::beginScope();
        underApprox = options.representation == 2;
        const bool diffReset = lastHadDifferences && ClockAssign::hasNonZeroReset();
        approx = options.representation == 3 || diffReset;
        if (underApprox && diffReset) query.error(kUnderApproximationRefused);

        switch (type) {
            case AbstractJob::kAlways:
            case AbstractJob::kPossibly:
                outcome = checkReachability(formula);
                break;
            case AbstractJob::kPotentially:
            case AbstractJob::kEventually:
                outcome = checkLiveness(formula);
                break;
            default:
                outcome = checkLeadsTo(formula);
                break;
        }
    } catch (const DiagramError& e) {
        // No verdict without the diagram: the query fails and the session goes on.
        dropPipeline();
        query.error(e.what());
    } catch (const FormulaError& e) {
        dropPipeline();
        query.error(e.what());
    } catch (...) {
        // A run cut short leaves its list half updated: no later query may reuse it.
        dropPipeline();
        throw;
    }
    // A closure clamps a bound beyond the range only where extrapolation relaxes it at
    // least as far (every maximal constant lies within the range), so without clock
    // differences every zone stays within the regions of the exact one. With them,
    // extrapolation itself is no such bound, and the clamped zone may hold valuations
    // that a difference constraint tells apart.
    const bool untrusted = OutOfRangeBounds::saturated() || outcome.costBeyondRange ||
                           (lastHadDifferences && OutOfRangeBounds::clampedBetweenClocks);
    if (untrusted) {
        // A saturated bound made some zone larger than it is: nothing found or missed
        // in it can be trusted, nor can the list for a later query.
        dropPipeline();
        query.error(kBoundOverflow);
    }
    // Clamped zones are not closed, and only closures that know it handle them: the list
    // of this search is not left to a later one, whose closures start on the fast path.
    if (OutOfRangeBounds::clamped) dropPipeline();

    // The liveness searches treat a merged convex hull as passed without exploring it, so
    // under that representation they can miss a witness: finding none proves nothing.
    bool hullLiveness = options.representation == 3 && (type == AbstractJob::kPotentially ||
                                                         type == AbstractJob::kEventually ||
                                                         type == AbstractJob::kLeadsTo);
    int v = outcome.found ? (approx ? 1 : 0) : (underApprox || hullLiveness || outcome.undecided ? 1 : 2);
    // These are answered through a counterexample: finding one refutes the property.
    if (type == AbstractJob::kAlways || type == AbstractJob::kEventually || type == AbstractJob::kLeadsTo)
        v = 2 - v;

    if (outcome.found && !approx && options.trace != 0) {
        query.setTraces(traceStore->createTrace(outcome.first),
                        traceStore->createTrace(outcome.first, outcome.second));
    }
    static constexpr int kResults[3] = {AbstractJob::kSatisfied, AbstractJob::kMaybe,
                                        AbstractJob::kNotSatisfied};
    query.setResult(kResults[v]);
}

void ModelChecker::prepare(GlobalState* initial, const NormalisationInfo& queryInfo) {
    try {
        info = queryInfo;
        info.collect(*getSystem());

        const bool reuse = pipeline && !lastHadDifferences && info.getConstraints().empty() &&
                           queryInfo == lastInfo && initial->sameLocations(*storedInitial) &&
                           cost == nullptr && options.representation != 2 && options.reuse();
        if (reuse) {
            freeState(initial);
            reused = true;
            return;
        }
        reused = false;

        Ref<TraceStore> store;
        if (options.trace != 0) {
            store = Ref<TraceStore>(new MemoryTraceStore());
        } else {
            store = Ref<TraceStore>(new NullTraceStore());
        }
        initial->recordIndex = store->add(nullptr, -1);
        traceStore = store;
    } catch (...) {
        freeState(initial);
        throw;
    }
    freeState(storedInitial);
    storedInitial = initial;
    lastInfo = queryInfo;

    lastHadDifferences = registry.chooseNormalisation(info);
    // The next reachability or leads-to run builds a new pipeline over a new list.
    dropPipeline();
}

void ModelChecker::dropPipeline() {
    pipeline = nullptr;
    reused = false;
}

void ModelChecker::configurePipeline(ReachabilityFilter::ListFactory factory) {
    if (!pipeline) {
        pipeline = Ref<ReachabilityFilter>(
            ReachabilityFilter::create(getSystem(), factory, traceStore, &registry));
        // The option itself, not whether this run reuses: a pipeline made now must be
        // wired for the later queries that will re-examine its passed list.
        bool reuse = options.reuse();
        pipeline->setProperty("reuse", &reuse);
    }
    pipeline->setProperty("normalisation_info", &info);
    pipeline->setProperty("expression_info", &lastInfo);
    bool silent = !options.verbose();
    pipeline->setProperty("silent", &silent);
    pipeline->setProperty("job", job);
}

ReachabilityFilter::ListFactory ModelChecker::reachabilityLists() const {
    // With a cost, the depth key (or "#tau", which is never extrapolated) keeps a state
    // met again more cheaply apart from the one stored, so it is searched again with all
    // it leads to; depth first meets states at their largest depths and times first and
    // does so over and over. A least-cost search runs until no state is left in any
    // order, and oldest first meets states nearly in order of cost; leads-to finds its
    // left side with the same pipeline. A run with a cost never reuses, so its pipeline
    // is always new. Bit-state hashing keeps no cost (its bits drop a state met again)
    // and its answer depends on the order, so it keeps the order asked for.
    const bool byCost = cost != nullptr && options.representation != 2;
    return byCost ? &createBreadthFirstPWList : &createPWList;
}

ModelChecker::Outcome ModelChecker::checkReachability(const Ref<AbstractTCTLExpression>& formula) {
    configurePipeline(reachabilityLists());
    Ref<StopSink> sink;
    if (options.trace == 2) {
        pipeline->setProperty("realCost", PropertyValue(cost));
        pipeline->setProperty("discreteCost", PropertyValue(cost));
        sink = Ref<StopSink>(new MinCostSink(pipeline, cost));
    } else if (options.trace == 3) {
        pipeline->setProperty("realCost", PropertyValue(cost));
        sink = Ref<StopSink>(new MinCostSink(pipeline, cost));
    } else {
        sink = Ref<StopSink>(new StopSink(pipeline, cost));
    }
    pipeline->setProperty("expression", formula.get());
    pipeline->init();
    pipeline->put(reused ? nullptr : storedInitial);
    pipeline->finish();

    Outcome outcome;
    if (const GlobalState* found = sink->getState()) {
        outcome.found = true;
        outcome.first = found->recordIndex;
        outcome.costBeyondRange = cost == &ModelChecker::timeCost && timeCost(found) == kTimeBeyondRange;
    }
    return outcome;
}

ModelChecker::Outcome ModelChecker::checkLiveness(const Ref<AbstractTCTLExpression>& formula) {
    Ref<LivenessChecker> checker(createLivenessChecker(options.bitStateTableSize, createPWList(), &registry));
    // Liveness never reuses: it always searches from the stored initial state.
    return searchWitness(checker.get(), formula, storedInitial);
}

ModelChecker::Outcome ModelChecker::checkLeadsTo(const Ref<AbstractTCTLExpression>& formula) {
    configurePipeline(reachabilityLists());
    Ref<LeadsToChecker> checker(
        createLeadsToChecker(options.bitStateTableSize, pipeline.get(), createPWList(), &registry));
    return searchWitness(checker.get(), formula, reused ? nullptr : storedInitial);
}

namespace {
LivenessChecker* livenessOf(LivenessChecker* checker) { return checker; }
LivenessChecker* livenessOf(LeadsToChecker* checker) { return checker->getLivenessChecker(); }
}  // namespace

template <class Checker>
ModelChecker::Outcome ModelChecker::searchWitness(Checker* checker, const Ref<AbstractTCTLExpression>& formula,
                                                  GlobalState* start) {
    Ref<TraceStopSink> sink(new TraceStopSink(checker));
    checker->setProperty("system", getSystem().get());
    checker->setProperty("traceStore", traceStore.get());
    checker->setProperty("normalisation_info", &info);
    checker->setProperty("expression_info", &lastInfo);
    checker->setProperty("expression", formula.get());
    checker->init();
    checker->put(start);
    checker->finish();

    Outcome outcome;
    if (sink->isFound()) {
        outcome.found = true;
        outcome.first = sink->getWitness().first;
        outcome.second = sink->getWitness().second;
    } else {
        outcome.undecided = livenessOf(checker)->undecided();
    }
    return outcome;
}
