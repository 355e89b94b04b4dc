#ifndef OSTREL_LOADING_INTERNAL_EXPRESSION_BUILDER_H
#define OSTREL_LOADING_INTERNAL_EXPRESSION_BUILDER_H

#include <cstdint>

#include "kivo/semantics/TimedAutomataSystem.h"
#include "loading/ExpressionBuilder.h"
#include "loading/IndexMap.h"
#include "model/base/Ref.h"
#include "model/runtime/System.h"

// The expression builder of model loading, made for one process (or, for queries, for a
// process record with no symbol, no template, no arguments and index -1, so that names
// resolve globally). Integer parts become bytecode; clock parts become formulas of ClockExpr,
// AndExpr, OrExpr and TCTLExpressionAdaptor.
class InternalExpressionBuilder : public ExpressionBuilder {
public:
    // The index map and the model are not owned and must outlive the builder.
    InternalExpressionBuilder(const KIVO::process_t& process, const IndexMap& indices,
                              KIVO::TimedAutomataSystem& model, Ref<System> system);

    Ref<Expression> buildUpdate(const KIVO::expression_t& e) override;
    Ref<Expression> buildEffect(const KIVO::expression_t& e) override;
    // The literals 0 and 1 give the shared constants, other literals a new Constant.
    Ref<Expression> buildExpression(const KIVO::expression_t& e) override;
    Ref<AbstractTCTLExpression> buildFormula(const KIVO::expression_t& e) override;
    // The most combinations of variable values over which a clock bound is evaluated to
    // find the values it takes; a bound over more is taken as its whole range.
    static constexpr int64_t kBoundValuations = 4096;
    // A comparison over clocks as x - y ~ c atoms (x != c as a disjunction of two).
    Ref<AbstractTCTLExpression> makeClockExpr(const KIVO::expression_t& comparison);

    // The table index of a symbol seen from this builder's process.
    int32_t getIndex(const KIVO::symbol_t& symbol) const;
    const IndexMap& getIndexMap() const { return indices; }
    KIVO::TimedAutomataSystem& getDocument() { return model; }
    const KIVO::process_t& getProcess() const { return process; }
    const Ref<System>& getSystem() const { return system; }

private:
    KIVO::process_t process;
    KIVO::TimedAutomataSystem& model;
    const IndexMap& indices;
    Ref<System> system;
};

#endif
