#ifndef OSTREL_ENGINE_LIVENESS_ROUNDSUM_H
#define OSTREL_ENGINE_LIVENESS_ROUNDSUM_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/liveness/ClockSet.h"

class UnpackedRegion;

// The refutation of a cycle by time. Sums what the rounds of a cycle do to clocks: the
// clocks its steps assign constants (with the largest per clock; a step whose assignments
// cannot be told makes the sum untold), and, over the zones in which the
// round's nodes are left, the clocks bounded above and the largest lower bound per clock.
// The cycle list's exact zones and the coarser zones of path entries feed the same sums
// and the same test, whatever the shape of the formula's set.
class RoundSum {
public:
    // An empty round over clocks 0..clocks-1: nothing assigned, nothing bounded, told.
    void clear(std::size_t clocks);
    // A step whose assignments cannot be told: the test can no longer refute.
    void markUntold() { told = false; }
    void assignConstant(std::size_t x, int64_t value);
    // A zone (closed, of the same dimension) in which a node of the round is left.
    void addZone(const UnpackedRegion* zone);
    // Adds everything the other sum holds (a step or zone met on every round).
    void add(const RoundSum& sum);
    // Replaces this sum by a copy of sum, reusing this one's storage.
    void assign(const RoundSum& sum);

    // Whether no run goes round for ever: some clock x that every round assigns only
    // constants, the largest r, is at least r + 1 where some node is left, and some clock
    // that no round assigns is bounded above at a node. Then each round takes a time unit
    // (before that node is left, a unit has passed since x's last assignment, which came
    // after the node was left in the round before), and the bounded clock runs out.
    // x > r is not enough: rounds may take ever less time.
    bool runsOut() const { return runsOutWithin(*this); }
    // The same for the rounds of several cycles that all run through what this sum holds
    // (steps and zones), where any sums the steps of every round of any of them: a clock
    // counts as assigned, and its largest constant as r, over any of them.
    bool runsOutWithin(const RoundSum& any) const;

private:
    bool told = true;
    std::size_t clocks = 0;
    ClockSet constant, bounded;
    // Per clock; INT64_MIN where nothing is known.
    std::vector<int64_t> largestReset, largestLower;
};

#endif
