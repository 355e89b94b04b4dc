#ifndef OSTREL_ENGINE_NORMALISATIONINFO_H
#define OSTREL_ENGINE_NORMALISATIONINFO_H

#include <cstdint>
#include <iosfwd>
#include <set>
#include <vector>

#include "model/ExpressionVisitor.h"
#include "model/ModelVisitor.h"
#include "model/TCTLVisitor.h"
#include "model/Zone.h"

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
    // A clock constraint whose clock and bound ranges would add more difference
    // constraints than this is refused (RuntimeError) instead of exhausting memory.
    static constexpr int64_t kMaxConstraintsPerAtom = 1 << 16;

    // Empty for the clocks now in ClockInfo.
    NormalisationInfo();

    // Collects from the model (invariants and clock guards) or from a formula.
    void collect(class System& system);
    void collect(AbstractTCTLExpression& formula);

    const std::vector<int32_t>& getMaxima() const { return maxima; }
    const std::set<Zone::Constraint>& getConstraints() const { return constraints; }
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
    void insert(int64_t i, int64_t j, int64_t raw);

    std::vector<int32_t> maxima;
    std::set<Zone::Constraint> constraints;
};

#endif
