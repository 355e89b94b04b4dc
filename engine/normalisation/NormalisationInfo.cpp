/*
 * Gathers, by visiting a model or a formula, the largest constant each clock is compared with and
 * the difference constraints between clock pairs. The model walk reaches invariants and clock
 * guards, and their clock atoms arrive in visitClockExpr. An atom against the reference clock only
 * raises a maximum; any other atom raises maxima and records raw-bound constraints in both
 * directions. Both raise and insert clip clock index ranges to the table, so indices outside it
 * are dropped.
 */
#include "engine/normalisation/NormalisationInfo.h"

#include <algorithm>
#include <climits>
#include <ostream>

#include "model/formulas/AbstractTCTLExpression.h"
#include "model/formulas/ClockExpr.h"
#include "model/runtime/ControlState.h"
#include "model/runtime/System.h"
#include "model/runtime/Transition.h"
#include "model/tables/ClockInfo.h"
#include "model/zones/RawBound.h"

// Sized for at least one clock so entry 0 always exists; every other clock stays kInactive until a
// comparison raises it.
NormalisationInfo::NormalisationInfo() : maxima(std::max(ClockInfo::size(), 1), kInactive) {
    maxima[0] = kInfinite;
    const int tau = ClockInfo::getTauIndex();
    // Tau is marked only when it lies inside the table; entry 0 is already infinite.
    if (tau > 0 && tau < static_cast<int>(maxima.size())) maxima[tau] = kInfinite;
}

void NormalisationInfo::collect(System& system) { system.accept(this); }

void NormalisationInfo::collect(AbstractTCTLExpression& formula) { formula.accept(this); }

void NormalisationInfo::addActiveClocks(std::set<int32_t>& clocks) const {
    // Entry 0 and an in-table tau start at kInfinite, so they are always counted here.
    for (std::size_t k = 0; k < maxima.size(); ++k)
        if (maxima[k] != kInactive) clocks.insert(static_cast<int32_t>(k));
    for (const DifferenceConstraints::Pair& p : constraints.getPairs()) {
        clocks.insert(p.i);
        clocks.insert(p.j);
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
    // Worked example: raise(1, 3, 5) sets clocks 1, 2 and 3 each to the larger of their old
    // maximum and 5.
    value = std::clamp<int64_t>(value, kInactive, kInfinite);
    lo = std::max<int64_t>(lo, 0);
    hi = std::min<int64_t>(hi, int64_t(maxima.size()) - 1);
    for (int64_t k = lo; k <= hi; ++k)
        maxima[std::size_t(k)] = std::max(maxima[std::size_t(k)], static_cast<int32_t>(value));
}

// A clock paired with itself is left out: x - x is 0 in every zone, so such a constraint
// never splits one (an element with a variable index, c[i] - c[2], meets it at i = 2).
void NormalisationInfo::insert(int64_t ilo, int64_t ihi, int64_t jlo, int64_t jhi, int64_t lo,
                               int64_t hi) {
    const int64_t last = int64_t(maxima.size()) - 1;
    for (int64_t i = std::max<int64_t>(ilo, 0); i <= std::min(ihi, last); ++i)
        for (int64_t j = std::max<int64_t>(jlo, 0); j <= std::min(jhi, last); ++j)
            if (i != j) constraints.add(static_cast<int32_t>(i), static_cast<int32_t>(j), lo, hi);
}

void NormalisationInfo::visitClockExpr(ClockExpr* atom) {
    const Expression::Bounds x = atom->getFirst()->getRange();
    const Expression::Bounds y = atom->getSecond()->getRange();
    const Expression::Bounds c = atom->getBound()->getRange();
    const int64_t xlo = x.first, xhi = x.second, ylo = y.first, yhi = y.second;
    const int64_t clo = c.first, chi = c.second;
    // The bound's range may come in either order; for example a range of 5 to 2 gives cmax 5 and
    // cmin 2.
    const int64_t cmax = std::max(clo, chi), cmin = std::min(clo, chi);
    const bool strict = atom->isStrict();

    // Only the lower end of each clock range is tested for the reference clock.
    const auto reference = [](int64_t clock) {
        return clock >= 0 && clock <= INT32_MAX && ClockInfo::isReference(static_cast<int>(clock));
    };
    // 0 - y compared with c bounds y from below by -c, so y's maximum becomes -cmin.
    if (reference(xlo)) {
        raise(ylo, yhi, -cmin);
        return;
    }
    if (reference(ylo)) {
        raise(xlo, xhi, cmax);
        return;
    }
    // One constraint per clock pair and value of the bound: each value where they are
    // known, else every value of the range.
    const std::vector<int32_t>& values = atom->getBoundValues();
    // Raw bounds are 2c + 1 for <= and 2c for <. For example, x - y <= 3 is stored as 7 and x - y
    // < 3 as 6.
    if (cmax >= 0) {
        raise(xlo, xhi, cmax);
        const int64_t s = strict ? 0 : 1;
        if (values.empty()) insert(xlo, xhi, ylo, yhi, 2 * clo + s, 2 * chi + s);
        for (int64_t v : values) insert(xlo, xhi, ylo, yhi, 2 * v + s, 2 * v + s);
    }
    // The opposite side: x - y <= c is complemented as y - x < -c. For example, x - y <= 3 adds y
    // - x < -3, with raw bound -6.
    if (cmin <= 0) {
        raise(ylo, yhi, -cmin);
        const int64_t s = strict ? 1 : 0;
        // The range is reversed here: the smallest raw bound comes from the largest bound value
        // chi.
        if (values.empty()) insert(ylo, yhi, xlo, xhi, -2 * chi + s, -2 * clo + s);
        for (int64_t v : values) insert(ylo, yhi, xlo, xhi, -2 * v + s, -2 * v + s);
    }
}

void NormalisationInfo::print(std::ostream& out) const {
    out << "Maximum constants: ";
    for (int32_t m : maxima) out << m << ' ';
    out << '\n' << "Difference constraints: ";
    constraints.forEach([&](const Zone::Constraint& c) {
        // The low bit of a raw bound marks <= and the remaining bits hold the constant.
        out << ClockInfo::getName(c.i) << '-' << ClockInfo::getName(c.j)
            << ((c.bound & 1) != 0 ? "<=" : "<") << (c.bound >> 1) << ' ';
    });
    out << '\n';
}
