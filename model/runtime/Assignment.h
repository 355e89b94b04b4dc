#ifndef OSTREL_MODEL_RUNTIME_ASSIGNMENT_H
#define OSTREL_MODEL_RUNTIME_ASSIGNMENT_H

#include "model/expressions/Expression.h"

// Base of the assignments evaluated for their effect only.
class Assignment : public Expression {
public:
    bool isSimple() const override { return false; }
    Bounds getRange() const override { return {0, 0}; }
    int32_t getSize() const override { return 1; }
};

#endif
