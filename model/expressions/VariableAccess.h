#ifndef OSTREL_MODEL_EXPRESSIONS_VARIABLE_ACCESS_H
#define OSTREL_MODEL_EXPRESSIONS_VARIABLE_ACCESS_H

#include <cstdint>
#include <set>

#include "model/expressions/Expression.h"

// Checked access to the value array, the constant table and the clocks for the expression
// and formula classes that index them: an index outside its table throws
// CannotEvaluateExpression instead of reading or writing outside an array.
namespace VariableAccess {

// Checks that count variables from index exist; returns index.
int32_t checkVariables(int32_t index, int32_t count);
// Checks that count constants from index exist; returns index.
int32_t checkConstants(int32_t index, int32_t count);

// The declared bounds of every variable whose index lies in indices, joined (the whole int
// range when no such variable exists).
Expression::Bounds variableBounds(Expression::Bounds indices);
// The smallest and largest constant whose index lies in indices (the whole int range when
// there is none).
Expression::Bounds constantBounds(Expression::Bounds indices);

// Checks that a clock index names a clock of ClockInfo; returns it.
int32_t checkClock(int32_t clock);
// Adds every clock of ClockInfo whose index lies in indices.
void addClocks(Expression::Bounds indices, std::set<int32_t>& clocks);

}  // namespace VariableAccess

#endif
