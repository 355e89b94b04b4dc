/*
 * A literal ignores the state and writes its stored value to out[0].
 */
#include "model/expressions/Constant.h"

#include "model/expressions/ExpressionVisitor.h"

void Constant::accept(ExpressionVisitor* visitor) { visitor->visitConstant(this); }

void Constant::eval(PublicState*, int32_t* out) { out[0] = value; }
