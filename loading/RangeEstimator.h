#ifndef OSTREL_LOADING_RANGE_ESTIMATOR_H
#define OSTREL_LOADING_RANGE_ESTIMATOR_H

#include <cstdint>
#include <exception>

#include "kivo/semantics/Expression.h"
#include "kivo/semantics/Interpreter.h"
#include "kivo/semantics/Range.h"
#include "kivo/semantics/TimedAutomataSystem.h"

// Thrown when an expression has no value interval (a kind or type without a rule).
class UndefinedRange : public std::exception {
public:
    const char* what() const noexcept override { return "UndefinedRangeException"; }
};

// The value interval of an integer expression of one process, from the declared ranges of
// the variables it reads, the constants and the intervals of its parts. The intervals are
// estimates, not enclosures: wrapping arithmetic, divisors around 0 and bitwise operations on
// negative operands can leave them. Loading uses them for the range of compiled values and
// for the candidate indices of writes.
class RangeEstimator {
public:
    // For the model's global scope.
    explicit RangeEstimator(KIVO::TimedAutomataSystem& model);
    // For one process: its arguments join the model's constants (constants win).
    RangeEstimator(KIVO::TimedAutomataSystem& model, const KIVO::process_t& process);

    KIVO::range_t getRange(const KIVO::expression_t& e) const;
    KIVO::range_t getBinaryRange(const KIVO::expression_t& left, int32_t op,
                                 const KIVO::expression_t& right) const;
    // The declared interval of the variable the expression designates.
    KIVO::range_t getLValueRange(const KIVO::expression_t& e) const;
    KIVO::range_t getSymbolRange(const KIVO::symbol_t& symbol) const;
    KIVO::range_t getTypeRange(const KIVO::type_t& type) const;

    static KIVO::range_t binaryRange(KIVO::range_t l, int32_t op, KIVO::range_t r);

private:
    // The single value of a constant expression, or false.
    bool constantValue(const KIVO::expression_t& e, int32_t& value) const;

    KIVO::Interpreter constants;
};

#endif
