#ifndef OSTREL_LOADING_LINEAR_TERMS_H
#define OSTREL_LOADING_LINEAR_TERMS_H

#include "kivo/semantics/Expression.h"

// A clock comparison l ~ r rewritten as x - y ~ c: x the clock with positive sign, y the clock
// with negative sign, c the integer rest. Empty slots stand for the reference clock (x, y) and
// for the bound 0 (c). A second clock of the same sign replaces the first; the type checker
// admits at most one of each.
struct LinearTerms {
    KIVO::expression_t x;
    KIVO::expression_t y;
    KIVO::expression_t c;

    LinearTerms() = default;
    // Decomposes both operands of a comparison: l with positive, r with negative sign.
    explicit LinearTerms(const KIVO::expression_t& comparison);

    // Adds e with the sign. New nodes for c are typed int.
    void add(const KIVO::expression_t& e, bool positive);
};

#endif
