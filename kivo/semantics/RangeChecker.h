#ifndef OSTREL_KIVO_SEMANTICS_RANGE_CHECKER_H
#define OSTREL_KIVO_SEMANTICS_RANGE_CHECKER_H

#include <cstdint>

#include "kivo/semantics/Expression.h"
#include "kivo/semantics/Interpreter.h"
#include "kivo/semantics/Range.h"
#include "kivo/semantics/Symbol.h"
#include "kivo/semantics/Type.h"

namespace KIVO {

class TimedAutomataSystem;
struct process_t;

// Computes an interval that holds every value an integer expression of the parsed model
// can take, from the declared ranges of what it reads, the values of constants and the
// intervals of its parts. The intervals become maximal constants of clocks, so each must
// enclose the values as the evaluators compute them (32-bit wrap, truncating division,
// shift counts modulo 32); where a tight one is not cheap it is wider, up to the whole int
// range. Nothing here traps on any input.
class RangeChecker {
public:
    // For the model as a whole: the constants of the system.
    explicit RangeChecker(TimedAutomataSystem& system);
    // For one process: the constants, and the template parameters bound to its arguments.
    RangeChecker(TimedAutomataSystem& system, const process_t& process);

    // Throw UndefinedRangeException where no interval is defined.
    range_t getRange(const expression_t& e) const;
    // op: an operator code 0 to 13.
    range_t getBinaryRange(const expression_t& left, int32_t op, const expression_t& right) const;
    range_t getLValueRange(const expression_t& e) const;
    range_t getSymbolRange(const symbol_t& symbol) const;
    range_t getTypeRange(type_t type) const;

    // The interval of a binary operator on operands from two intervals.
    static range_t binaryRange(const range_t& left, int32_t op, const range_t& right);

private:
    // True with the value when the evaluator computes e to a single value.
    bool constantValue(const expression_t& e, int32_t& value) const;
    range_t constantArrayRange(const expression_t& index) const;

    Interpreter interpreter;
    mutable int32_t nesting = 0;
};

} // namespace KIVO

#endif
