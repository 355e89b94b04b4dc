#include "loading/InternalExpressionBuilder.h"

#include "engine/deadlock/CDDDeadlockExpr.h"
#include "loading/BytecodeCompiler.h"
#include "loading/ExpressionInterpreter.h"
#include "loading/LinearTerms.h"
#include "loading/SharedConstants.h"
#include "model/base/Bug.h"
#include "model/expressions/Constant.h"
#include "model/expressions/IntegerOps.h"
#include "model/expressions/Product.h"
#include "model/formulas/AndExpr.h"
#include "model/formulas/ClockExpr.h"
#include "model/formulas/OrExpr.h"
#include "model/formulas/TCTLExpressionAdaptor.h"

using namespace KIVO;

InternalExpressionBuilder::InternalExpressionBuilder(const process_t& process,
                                                     const IndexMap& indices,
                                                     TimedAutomataSystem& model,
                                                     Ref<System> system)
    : process(process), model(model), indices(indices), system(std::move(system)) {}

// Passes the process's own index as the scope, so a local name shadows a global one; a query scope
// has index kGlobal and reads only the globals.
int32_t InternalExpressionBuilder::getIndex(const symbol_t& symbol) const {
    return indices.getIndex(process.index, symbol);
}

Ref<Expression> InternalExpressionBuilder::buildUpdate(const expression_t& e) {
    // The choice is made once for the whole update by isIntegerValued, not separately for each
    // part.
    return BytecodeCompiler::isIntegerValued(e) ? buildExpression(e) : buildEffect(e);
}

Ref<Expression> InternalExpressionBuilder::buildEffect(const expression_t& e) {
    return BytecodeCompiler(*this, process).makeEffectInterpreter(e);
}

Ref<Expression> InternalExpressionBuilder::buildExpression(const expression_t& e) {
    // Literals skip the bytecode compiler, and 0 and 1 reuse the shared instances, so no new
    // object is made for them.
    if (e.getKind() == nodeConstant) {
        if (e.getValue() == 0) return sharedFalse;
        if (e.getValue() == 1) return sharedTrue;
        return Ref<Expression>(new Constant(e.getValue()));
    }
    return BytecodeCompiler(*this, process).makeValueInterpreter(e);
}

Ref<AbstractTCTLExpression> InternalExpressionBuilder::buildFormula(const expression_t& e) {
    // An integer-valued subtree becomes one compiled value inside an adaptor, so an all-integer
    // conjunction is not split into AndExpr nodes.
    if (BytecodeCompiler::isIntegerValued(e)) {
        return Ref<AbstractTCTLExpression>(new TCTLExpressionAdaptor(buildExpression(e)));
    }
    const int32_t kind = e.getKind();
    switch (kind) {
        // Negation is not kept as a node; the result is the negate() of the built operand.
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
        // Any other kind is an internal fault, thrown as Bug rather than reported as a query
        // error.
        default: throw Bug("Operation %d not supported.", kind);
    }
}

Ref<AbstractTCTLExpression> InternalExpressionBuilder::makeClockExpr(const expression_t& comparison) {
    // Only comparisons have the two operands to decompose.
    const int32_t kind = comparison.getKind();
    // Every kind from opLess to opGreater passes this check; the switch below treats any of them
    // that it does not list as opGreater.
    if (kind < opLess || kind > opGreater) throw Bug("Cannot normalise constraint of this kind");
    LinearTerms t(comparison);
    // An empty slot gets the shared expression that buildExpression returns for the literal 0.
    // Clock terms are compiled as effects, the same way buildUpdate handles any expression that is
    // not integer-valued.
    Ref<Expression> x = t.x.empty() ? Ref<Expression>(sharedFalse) : buildEffect(t.x);
    Ref<Expression> y = t.y.empty() ? Ref<Expression>(sharedFalse) : buildEffect(t.y);
    Ref<Expression> k = t.c.empty() ? Ref<Expression>(sharedFalse) : buildExpression(t.c);
    // The atom's raw bound is formed at run time and saturates, so what it cannot hold is
    // refused here; the limits are symmetric, so the negated atoms are covered too.
    const Expression::Bounds bound = k->getRange();
    BytecodeCompiler::checkClockConstant(bound.first, bound.second, "bound",
                                         comparison.getPosition().first_line);
    // A bound over variables of small domains gets its values: its range alone would split
    // zones at every integer in it (j * 1024 over int[0,1] at 1025 places, not 2).
    std::vector<int32_t> values, negatedValues;
    // Only a bound compiled to bytecode can list its values; a Constant or a shared constant
    // leaves values empty.
    if (auto* code = dynamic_cast<ExpressionInterpreter*>(k.get()))
        code->valuesOverDomains(values, kBoundValuations);
    // Negating in reverse order keeps the order: an ascending {0, 1024} becomes {-1024, 0}.
    for (auto v = values.rbegin(); v != values.rend(); ++v) negatedValues.push_back(IntegerOps::neg(*v));
    auto atom = [&](Ref<Expression> first, Ref<Expression> second, bool strict) {
        Ref<ClockExpr> made(new ClockExpr(first, second, k, strict));
        made->setBoundValues(values);
        return Ref<AbstractTCTLExpression>(made);
    };
    // first - second bounded by -k.
    auto negatedAtom = [&](Ref<Expression> first, Ref<Expression> second, bool strict) {
        Ref<ClockExpr> made(new ClockExpr(first, second, new Product(new Constant(-1), k), strict));
        made->setBoundValues(negatedValues);
        return Ref<AbstractTCTLExpression>(made);
    };
    switch (kind) {
        case opLess: return atom(x, y, true);
        case opLessEqual: return atom(x, y, false);
        case opEqual:
            // x == k is built as x - y <= k and y - x <= -k; != uses the strict forms of the same
            // two atoms under OrExpr.
            return Ref<AbstractTCTLExpression>(new AndExpr(atom(x, y, false), negatedAtom(y, x, false)));
        case opNotEqual:
            return Ref<AbstractTCTLExpression>(new OrExpr(atom(x, y, true), negatedAtom(y, x, true)));
        // For x >= 5, LinearTerms puts x in t.x, leaves t.y empty and puts 5 in t.c, so this
        // builds y - x <= -5 with the empty slot as y.
        case opGreaterEqual: return negatedAtom(y, x, false);
        default: return negatedAtom(y, x, true);
    }
}
