#include "model/Constant.h"

#include "model/ExpressionVisitor.h"

void Constant::accept(ExpressionVisitor* visitor) { visitor->visitConstant(this); }

void Constant::eval(PublicState*, int32_t* out) { out[0] = value; }
