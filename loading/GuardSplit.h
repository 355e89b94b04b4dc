#ifndef OSTREL_LOADING_GUARD_SPLIT_H
#define OSTREL_LOADING_GUARD_SPLIT_H

#include "kivo/semantics/Expression.h"

// Splits a guard into its integer part and its clock part along its top-level conjunctions;
// a part without conditions is left empty. A disjunction that mixes integer and clock
// conditions is not split: it goes whole into the clock part. Operands already in the out
// parameters are replaced.
void splitGuard(const KIVO::expression_t& guard, KIVO::expression_t& integerPart,
                KIVO::expression_t& clockPart);

#endif
