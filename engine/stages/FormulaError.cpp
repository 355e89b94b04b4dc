#include "engine/FormulaError.h"

FormulaError::FormulaError(const char* message) : RuntimeError("%s", message) {}
