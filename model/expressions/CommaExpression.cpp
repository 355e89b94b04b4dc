#include "model/expressions/CommaExpression.h"

#include <cstddef>
#include <vector>

#include "model/expressions/ExpressionVisitor.h"

void CommaExpression::accept(ExpressionVisitor* visitor) {
    left->accept(visitor);
    right->accept(visitor);
    visitor->visitCommaExpression(this);
}

void CommaExpression::eval(PublicState* state, int32_t* out) {
    // The left value is discarded; a small stack buffer covers every scalar update, which is
    // what runs after each transition.
    int32_t size = left->getSize();
    if (size <= 8) {
        int32_t scratch[8];
        left->eval(state, scratch);
    } else {
        std::vector<int32_t> scratch(static_cast<std::size_t>(size));
        left->eval(state, scratch.data());
    }
    right->eval(state, out);
}

void CommaExpression::collect(std::set<int32_t>& first, std::set<int32_t>& second,
                              std::set<int32_t>& third) {
    left->collect(first, second, third);
    right->collect(first, second, third);
}
