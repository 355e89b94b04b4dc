#ifndef OSTREL_MODEL_EXPRESSIONS_EXPRESSION_H
#define OSTREL_MODEL_EXPRESSIONS_EXPRESSION_H

#include <cstdint>
#include <set>
#include <utility>

#include "model/base/Object.h"
#include "model/base/Ref.h"

class ExpressionVisitor;
class PublicState;

// A runtime integer expression, evaluated on the discrete part of a state. Model guards,
// updates and synchronisations are compiled bytecode implementing this interface; the tree
// classes derived from it complete the family.
//
// Integers are 32-bit two's complement: sums, differences and products wrap, shift counts are
// taken modulo 32 and right shifts are arithmetic.
class Expression : public Object {
public:
    // (min, max): an interval holding every value eval can produce.
    using Bounds = std::pair<int32_t, int32_t>;

    // Reports the node to the visitor (some classes pass the visitor to their operands first).
    virtual void accept(ExpressionVisitor* visitor) = 0;
    // Evaluates on the state and writes getSize() ints from out. May change the state's
    // values (assignments, increments).
    virtual void eval(PublicState* state, int32_t* out) = 0;
    virtual bool isSimple() const = 0;
    virtual Bounds getRange() const = 0;
    // Number of ints eval writes.
    virtual int32_t getSize() const = 0;
    // Passes three sets down the tree. Only clock resets add to them (to the third set, the
    // clocks that every evaluation resets); conditionally evaluated operands get a fresh third
    // set of their own, which is then discarded.
    virtual void collect(std::set<int32_t>& first, std::set<int32_t>& second,
                         std::set<int32_t>& third) = 0;
};

#endif
