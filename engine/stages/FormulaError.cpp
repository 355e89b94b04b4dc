/*
 * Passing the message through "%s" keeps its percent signs literal.
 */
#include "engine/stages/FormulaError.h"

FormulaError::FormulaError(const char* message) : RuntimeError("%s", message) {}
