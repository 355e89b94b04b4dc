#ifndef OSTREL_MODEL_FORMULAS_TCTL_EXPRESSION_H
#define OSTREL_MODEL_FORMULAS_TCTL_EXPRESSION_H

#include "model/base/Object.h"

// Root of the formula classes.
class TCTLExpression : public Object {};

#endif
