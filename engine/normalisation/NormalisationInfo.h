#ifndef OSTREL_ENGINE_NORMALISATION_NORMALISATIONINFO_H
#define OSTREL_ENGINE_NORMALISATION_NORMALISATIONINFO_H

#include <cstdint>
#include <iosfwd>
#include <set>
#include <vector>

#include "engine/normalisation/DifferenceConstraints.h"
#include "model/expressions/ExpressionVisitor.h"
#include "model/formulas/TCTLVisitor.h"
#include "model/runtime/ModelVisitor.h"
#include "model/zones/Zone.h"

class AbstractTCTLExpression;

// The largest constant each clock is compared with, and the difference constraints, of a
// model or a formula, collected by visiting it. Entry 0 (the reference clock) and "#tau"
// are never extrapolated.
class NormalisationInfo : public ModelVisitor, public ExpressionVisitor, public TCTLVisitor {
public:
    // Never extrapolated.
    static constexpr int32_t kInfinite = 0x3fffffff;
    // Not compared at all: the clock is inactive.
    static constexpr int32_t kInactive = int32_t(0xc0000001);

    // Empty for the clocks now in ClockInfo.
    NormalisationInfo();

    // Collects from the model (invariants and clock guards) or from a formula.
    void collect(class System& system);
    void collect(AbstractTCTLExpression& formula);

    const std::vector<int32_t>& getMaxima() const { return maxima; }
    const DifferenceConstraints& getConstraints() const { return constraints; }
    // The clocks the information compares: every one with a maximum other than kInactive
    // and both clocks of every difference constraint.
    void addActiveClocks(std::set<int32_t>& clocks) const;

    bool operator==(const NormalisationInfo& other) const {
        return maxima == other.maxima && constraints == other.constraints;
    }
    bool operator!=(const NormalisationInfo& other) const { return !(*this == other); }

    // Debug print: the maxima, then the difference constraints by clock name.
    void print(std::ostream& out) const;

    // ModelVisitor.
    void visitSystem(System*) override;
    void visitControlState(ControlState* location) override;
    void visitTransition(Transition* transition) override;
    // TCTLVisitor: only clock constraints contribute.
    void visitClockExpr(ClockExpr* atom) override;

private:
    void raise(int64_t lo, int64_t hi, int64_t value);
    // Inserts (i, j, r) for the raw bounds r = lo, lo + 2, ..., hi, for every clock i in
    // [ilo, ihi] and j in [jlo, jhi] of the table with i != j.
    void insert(int64_t ilo, int64_t ihi, int64_t jlo, int64_t jhi, int64_t lo, int64_t hi);

    std::vector<int32_t> maxima;
    DifferenceConstraints constraints;
};

#endif
