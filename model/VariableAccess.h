#ifndef OSTREL_MODEL_VARIABLE_ACCESS_H
#define OSTREL_MODEL_VARIABLE_ACCESS_H

#include <cstdint>

#include "model/Expression.h"

// Checked access to the value array and the constant table for the expression classes that
// index them: an index outside the table throws CannotEvaluateExpression instead of reading
// or writing outside the array.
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

}  // namespace VariableAccess

#endif
