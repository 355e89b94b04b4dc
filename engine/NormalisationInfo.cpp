/*
 * Gathers the largest constant each clock is compared with, and the difference constraints between
 * clocks, by visiting a model's invariants and clock guards or a formula's clock constraints.
 * visitClockExpr turns each atom into raised maxima through raise and encoded constraints through
 * insert. Both clip clock indices to the maxima table, whose size is fixed when the object is
 * built. addActiveClocks and print read the result back.
 */
#include "engine/NormalisationInfo.h"

#include <algorithm>
#include <climits>
#include <ostream>

#include "model/AbstractTCTLExpression.h"
#include "model/ClockExpr.h"
#include "model/ClockInfo.h"
#include "model/ControlState.h"
#include "model/RawBound.h"
#include "model/RuntimeError.h"
#include "model/System.h"
#include "model/Transition.h"

NormalisationInfo::NormalisationInfo() : maxima(std::max(ClockInfo::size(), 1), kInactive) {
    // Entry 0 and tau start at kInfinite, the clamp's upper end, so raise can never lower them.
    maxima[0] = kInfinite;
    const int tau = ClockInfo::getTauIndex();
    if (tau > 0 && tau < static_cast<int>(maxima.size())) maxima[tau] = kInfinite;
}

void NormalisationInfo::collect(System& system) { system.accept(this); }

void NormalisationInfo::collect(AbstractTCTLExpression& formula) { formula.accept(this); }

void NormalisationInfo::addActiveClocks(std::set<int32_t>& clocks) const {
    for (std::size_t k = 0; k < maxima.size(); ++k)
        if (maxima[k] != kInactive) clocks.insert(static_cast<int32_t>(k));
    for (const Zone::Constraint& c : constraints) {
        clocks.insert(c.i);
        clocks.insert(c.j);
    }
}

void NormalisationInfo::visitSystem(System*) {
    const int tau = ClockInfo::getTauIndex();
    if (tau >= 0 && tau < static_cast<int>(maxima.size())) maxima[tau] = kInfinite;
}

void NormalisationInfo::visitControlState(ControlState* location) {
    if (location->getInvariant()) location->getInvariant()->accept(this);
}

void NormalisationInfo::visitTransition(Transition* transition) {
    if (transition->getClockGuard()) transition->getClockGuard()->accept(this);
}

// Maxima are computed in 64 bits and clamped to [kInactive, kInfinite]; clock ranges are
// clipped to the table (an index outside it cannot be evaluated anyway).
void NormalisationInfo::raise(int64_t lo, int64_t hi, int64_t value) {
    // Example: raise(-3, 9, 5000000000) on a table of four clocks clamps the value to kInfinite
    // and updates only entries 0 to 3.
    value = std::clamp<int64_t>(value, kInactive, kInfinite);
    lo = std::max<int64_t>(lo, 0);
    hi = std::min<int64_t>(hi, int64_t(maxima.size()) - 1);
    for (int64_t k = lo; k <= hi; ++k)
        maxima[std::size_t(k)] = std::max(maxima[std::size_t(k)], static_cast<int32_t>(value));
}

void NormalisationInfo::insert(int64_t i, int64_t j, int64_t raw) {
    // Constraints on clocks outside the table are dropped rather than stored.
    if (i < 0 || j < 0 || i >= int64_t(maxima.size()) || j >= int64_t(maxima.size())) return;
    // A bound beyond the raw range constrains nothing.
    if (raw > kLargestBound) return;
    // Clamping here keeps the narrowing cast below from wrapping.
    raw = std::max<int64_t>(raw, INT32_MIN);
    constraints.insert(Zone::Constraint{static_cast<int32_t>(i), static_cast<int32_t>(j),
                                        static_cast<int32_t>(raw)});
}

void NormalisationInfo::visitClockExpr(ClockExpr* atom) {
    const Expression::Bounds x = atom->getFirst()->getRange();
    const Expression::Bounds y = atom->getSecond()->getRange();
    const Expression::Bounds c = atom->getBound()->getRange();
    const int64_t xlo = x.first, xhi = x.second, ylo = y.first, yhi = y.second;
    const int64_t clo = c.first, chi = c.second;
    const int64_t cmax = std::max(clo, chi), cmin = std::min(clo, chi);
    const bool strict = atom->isStrict();

    const auto reference = [](int64_t clock) {
        return clock >= 0 && clock <= INT32_MAX && ClockInfo::isReference(static_cast<int>(clock));
    };
    // When the first clock is the reference, the atom compares the second clock with minus the
    // bound. Its maximum then grows by -cmin and no difference constraint is kept. Only the low
    // end of the range is tested.
    if (reference(xlo)) {
        raise(ylo, yhi, -cmin);
        return;
    }
    if (reference(ylo)) {
        raise(xlo, xhi, cmax);
        return;
    }
    // The check divides instead of multiplying count by bounds, so it cannot overflow. Example:
    // ranges of four clocks each give 16 pairs, and bounds [0,5000] give 5001 > 65536/16 = 4096,
    // which throws.
    const int64_t count = std::max<int64_t>(xhi - xlo + 1, 0) * std::max<int64_t>(yhi - ylo + 1, 0);
    const int64_t bounds = std::max<int64_t>(chi - clo + 1, 0);
    if (count > 0 && bounds > kMaxConstraintsPerAtom / count)
        throw RuntimeError("Too many difference constraints: clock ranges [%lld,%lld] and "
                           "[%lld,%lld] with bounds [%lld,%lld]",
                           static_cast<long long>(xlo), static_cast<long long>(xhi),
                           static_cast<long long>(ylo), static_cast<long long>(yhi),
                           static_cast<long long>(clo), static_cast<long long>(chi));
    // A raw bound is twice the constant, plus 1 when non-strict: x-y<=3 is stored as 7 and x-y<3
    // as 6.
    if (cmax >= 0) {
        raise(xlo, xhi, cmax);
        for (int64_t i = xlo; i <= xhi; ++i)
            for (int64_t j = ylo; j <= yhi; ++j)
                for (int64_t k = clo; k <= chi; ++k) insert(i, j, 2 * k + (strict ? 0 : 1));
    }
    // The reversed entry is the negation. For x-y<3 it stores y-x at -6+1 = -5, which print shows
    // as y-x<=-3, that is x-y>=3.
    if (cmin <= 0) {
        raise(ylo, yhi, -cmin);
        for (int64_t i = xlo; i <= xhi; ++i)
            for (int64_t j = ylo; j <= yhi; ++j)
                for (int64_t k = clo; k <= chi; ++k) insert(j, i, -2 * k + (strict ? 1 : 0));
    }
}

void NormalisationInfo::print(std::ostream& out) const {
    out << "Maximum constants: ";
    for (int32_t m : maxima) out << m << ' ';
    out << '\n' << "Difference constraints: ";
    // The low bit picks the operator and the arithmetic shift recovers the constant, negative ones
    // included.
    for (const Zone::Constraint& c : constraints)
        out << ClockInfo::getName(c.i) << '-' << ClockInfo::getName(c.j)
            << ((c.bound & 1) != 0 ? "<=" : "<") << (c.bound >> 1) << ' ';
    out << '\n';
}
