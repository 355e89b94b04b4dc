#ifndef OSTREL_MODEL_EXPRESSIONS_EVAL_SCRATCH_H
#define OSTREL_MODEL_EXPRESSIONS_EVAL_SCRATCH_H

#include <cstdint>
#include <vector>

#include "model/expressions/Expression.h"

// Evaluates an expression whose value only the first int matters of (guards,
// synchronisations) or none at all (updates). Compiled code always writes one int; a tree
// expression may write more (a Range over several values), and gets a buffer of its size
// so that it cannot write past the scratch int.
inline int32_t evalScratch(Expression& expression, PublicState* state) {
    int32_t size = expression.getSize();
    if (size <= 1) {
        int32_t value = 0;
        expression.eval(state, &value);
        return value;
    }
    std::vector<int32_t> buffer(static_cast<std::size_t>(size));
    expression.eval(state, buffer.data());
    return buffer[0];
}

#endif
