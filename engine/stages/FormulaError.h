#ifndef OSTREL_ENGINE_STAGES_FORMULAERROR_H
#define OSTREL_ENGINE_STAGES_FORMULAERROR_H

#include "model/base/RuntimeError.h"

// A formula that a search cannot answer exactly: the query fails with the message rather
// than get a verdict that may be wrong, and the session goes on.
class FormulaError : public RuntimeError {
public:
    explicit FormulaError(const char* message);
};

#endif
