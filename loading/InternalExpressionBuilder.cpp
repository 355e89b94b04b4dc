#include "loading/InternalExpressionBuilder.h"

#include "engine/CDDDeadlockExpr.h"
#include "loading/BytecodeCompiler.h"
#include "loading/LinearTerms.h"
#include "loading/SharedConstants.h"
#include "model/AndExpr.h"
#include "model/Bug.h"
#include "model/ClockExpr.h"
#include "model/Constant.h"
#include "model/OrExpr.h"
#include "model/Product.h"
#include "model/TCTLExpressionAdaptor.h"

using namespace KIVO;

InternalExpressionBuilder::InternalExpressionBuilder(const process_t& process,
                                                     const IndexMap& indices,
                                                     TimedAutomataSystem& model,
                                                     Ref<System> system)
    : process(process), model(model), indices(indices), system(std::move(system)) {}

int32_t InternalExpressionBuilder::getIndex(const symbol_t& symbol) const {
    return indices.getIndex(process.index, symbol);
}

Ref<Expression> InternalExpressionBuilder::buildUpdate(const expression_t& e) {
    return BytecodeCompiler::isIntegerValued(e) ? buildExpression(e) : buildEffect(e);
}

Ref<Expression> InternalExpressionBuilder::buildEffect(const expression_t& e) {
    return BytecodeCompiler(*this, process).makeEffectInterpreter(e);
}

Ref<Expression> InternalExpressionBuilder::buildExpression(const expression_t& e) {
    if (e.getKind() == nodeConstant) {
        if (e.getValue() == 0) return sharedFalse;
        if (e.getValue() == 1) return sharedTrue;
        return Ref<Expression>(new Constant(e.getValue()));
    }
    return BytecodeCompiler(*this, process).makeValueInterpreter(e);
}

Ref<AbstractTCTLExpression> InternalExpressionBuilder::buildFormula(const expression_t& e) {
    if (BytecodeCompiler::isIntegerValued(e)) {
        return Ref<AbstractTCTLExpression>(new TCTLExpressionAdaptor(buildExpression(e)));
    }
    const int32_t kind = e.getKind();
    switch (kind) {
        case opNot: return buildFormula(e[0])->negate();
        case opLess:
        case opLessEqual:
        case opEqual:
        case opNotEqual:
        case opGreaterEqual:
        case opGreater: return makeClockExpr(e);
        case opAnd:
            return Ref<AbstractTCTLExpression>(new AndExpr(buildFormula(e[0]), buildFormula(e[1])));
        case opOr:
            return Ref<AbstractTCTLExpression>(new OrExpr(buildFormula(e[0]), buildFormula(e[1])));
        case nodeDeadlock: return Ref<AbstractTCTLExpression>(new CDDDeadlockExpr(system));
        default: throw Bug("Operation %d not supported.", kind);
    }
}

Ref<AbstractTCTLExpression> InternalExpressionBuilder::makeClockExpr(const expression_t& comparison) {
    // Only comparisons have the two operands to decompose.
    const int32_t kind = comparison.getKind();
    if (kind < opLess || kind > opGreater) throw Bug("Cannot normalise constraint of this kind");
    LinearTerms t(comparison);
    Ref<Expression> x = t.x.empty() ? Ref<Expression>(sharedFalse) : buildEffect(t.x);
    Ref<Expression> y = t.y.empty() ? Ref<Expression>(sharedFalse) : buildEffect(t.y);
    Ref<Expression> k = t.c.empty() ? Ref<Expression>(sharedFalse) : buildExpression(t.c);
    // The atom's raw bound is formed at run time and saturates, so what it cannot hold is
    // refused here; the limits are symmetric, so the negated atoms are covered too.
    const Expression::Bounds bound = k->getRange();
    BytecodeCompiler::checkClockConstant(bound.first, bound.second, "bound",
                                         comparison.getPosition().first_line);
    auto atom = [](Ref<Expression> first, Ref<Expression> second, Ref<Expression> bound, bool strict) {
        return Ref<AbstractTCTLExpression>(new ClockExpr(first, second, bound, strict));
    };
    auto negated = [&] { return Ref<Expression>(new Product(new Constant(-1), k)); };
    switch (kind) {
        case opLess: return atom(x, y, k, true);
        case opLessEqual: return atom(x, y, k, false);
        case opEqual:
            return Ref<AbstractTCTLExpression>(new AndExpr(atom(x, y, k, false), atom(y, x, negated(), false)));
        case opNotEqual:
            return Ref<AbstractTCTLExpression>(new OrExpr(atom(x, y, k, true), atom(y, x, negated(), true)));
        case opGreaterEqual: return atom(y, x, negated(), false);
        default: return atom(y, x, negated(), true);
    }
}
