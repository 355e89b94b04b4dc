#ifndef OSTREL_ENGINE_LIVENESS_LEADSTOCHECKER_H
#define OSTREL_ENGINE_LIVENESS_LEADSTOCHECKER_H

#include "engine/pipeline/Filter.h"
#include "engine/pipeline/NewCompoundFilter.h"
#include "engine/pw/PWList.h"
#include "engine/registry/FilterConfiguration.h"
#include "engine/stages/Witness.h"
#include "model/base/Ref.h"
#include "model/formulas/AbstractTCTLExpression.h"

class GlobalState;
class LivenessChecker;

// Decides p --> q by looking for a counterexample: a reachability search for p hands every
// state it finds with p to one liveness checker for not q, whose searches share one passed
// list. A witness stops both searches.
class LeadsToChecker : public NewCompoundFilter<GlobalState, Witness> {
public:
    using Reachability = Filter<GlobalState, GlobalState>;

    LeadsToChecker(int bucketCount, Reachability* reachability, Ref<PWList> passed,
                   FilterConfiguration* registry);

    using Connectable::setProperty;
    // "expression": a two-operand formula (p, q); p goes to the reachability search and
    // not q to the liveness checker. Every other key reaches both, reachability first.
    void setProperty(const char* name, const PropertyValue& value) override;
    void init() override;
    // The reachability search from start (null: from its stored states).
    bool put(GlobalState* start) override;

    LivenessChecker* getLivenessChecker() const { return liveness; }

private:
    Reachability* reachability;
    LivenessChecker* liveness;
    Ref<AbstractTCTLExpression> left;
    Ref<AbstractTCTLExpression> notRight;
};

LeadsToChecker* createLeadsToChecker(int bucketCount, Filter<GlobalState, GlobalState>* reachability,
                                     Ref<PWList> passed, FilterConfiguration* registry);

#endif
