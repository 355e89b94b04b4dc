#ifndef OSTREL_MODEL_RUNTIME_GUARD_H
#define OSTREL_MODEL_RUNTIME_GUARD_H

#include "model/expressions/Expression.h"

// An expression used as a condition, with a kind code.
class Guard : public Expression {
public:
    virtual int32_t getType() const = 0;
};

#endif
