/*
 * Checks a leads-to property by chaining two filters. Reachability finds states where the left
 * operand holds. A liveness checker then searches from them for a path on which the negated right
 * operand holds. The formula arrives as an or or and expression whose two operands are the sides.
 */
#include "engine/liveness/LeadsToChecker.h"

#include <string_view>

#include "engine/liveness/LivenessChecker.h"
#include "model/base/Bug.h"
#include "model/formulas/AndExpr.h"
#include "model/formulas/OrExpr.h"

LeadsToChecker::LeadsToChecker(int bucketCount, Reachability* reachability, Ref<PWList> passed,
                               FilterConfiguration* registry)
    : reachability(reachability) {
    addMember(reachability);
    // The liveness checker is created here over the shared passed list and held as a member of the
    // compound.
    liveness = addMember(createLivenessChecker(bucketCount, std::move(passed), registry));
}

void LeadsToChecker::setProperty(const char* name, const PropertyValue& value) {
    // Every property other than "expression" goes to the compound filter.
    if (std::string_view(name) != "expression") {
        NewCompoundFilter::setProperty(name, value);
        return;
    }
    auto* formula = value.get<AbstractTCTLExpression>();
    if (!formula) throw Bug("Leads-to without a formula");
    Ref<AbstractTCTLExpression> right;
    // For both connectives left is the first operand and right the second.
    if (auto* either = dynamic_cast<OrExpr*>(formula)) {
        left = either->getLeft();
        right = either->getRight();
    } else if (auto* both = dynamic_cast<AndExpr*>(formula)) {
        left = both->getLeft();
        right = both->getRight();
    } else {
        throw Bug("Leads-to formula without two operands");
    }
    // left and notRight are kept as members, so the formulas passed by pointer below outlive this
    // call.
    notRight = right->negate();
    reachability->setProperty("expression", left.get());
    liveness->setProperty("expression", notRight.get());
}

void LeadsToChecker::init() {
    // Reachability feeds liveness and liveness feeds the output; the wiring comes before the base
    // init.
    reachability->connect(liveness);
    liveness->connect(output);
    NewCompoundFilter::init();
}

// Each start state enters at the reachability stage.
bool LeadsToChecker::put(GlobalState* start) { return reachability->put(start); }

LeadsToChecker* createLeadsToChecker(int bucketCount, Filter<GlobalState, GlobalState>* reachability,
                                     Ref<PWList> passed, FilterConfiguration* registry) {
    return new LeadsToChecker(bucketCount, reachability, std::move(passed), registry);
}
