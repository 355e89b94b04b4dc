#ifndef OSTREL_KIVO_SEMANTICS_INTERPRETER_H
#define OSTREL_KIVO_SEMANTICS_INTERPRETER_H

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "kivo/semantics/Expression.h"
#include "kivo/semantics/Symbol.h"
#include "kivo/semantics/Type.h"

namespace KIVO {

// Symbols bound to the expressions that define them.
using valuation_t = std::map<symbol_t, expression_t>;

// Computes constant expressions from a valuation. A value is a sequence of int cells:
// scalars one cell, arrays element by element, records field by field. Arithmetic wraps
// in 32 bits; whatever cannot be computed throws InterpreterException.
class Interpreter {
public:
    Interpreter() = default;
    explicit Interpreter(const valuation_t& valuation) : valuation(valuation) {}

    // Inserts every entry of another valuation; a symbol already bound keeps its binding.
    void addValuation(const valuation_t& other);
    // Binds the symbol to the expression, replacing an earlier binding. Values computed
    // before stay where they cannot have changed.
    void bind(const symbol_t& symbol, const expression_t& e);
    const valuation_t& getValuation() const { return valuation; }

    // Appends the cells of the value. On failure the vector keeps what was appended.
    void evaluate(const expression_t& e, std::vector<int32_t>& cells) const;
    // The first cell of the value (the value of a scalar expression).
    int32_t evaluate(const expression_t& e) const;
    // The upper bound is evaluated first, then the lower; answers (lower, upper).
    std::pair<int32_t, int32_t> evaluateRange(const std::pair<expression_t, expression_t>& range) const;
    // Number of cells of a value of the type.
    int32_t sizeOfType(const type_t& type) const;

    static int32_t binop(int32_t left, int32_t op, int32_t right);

    // Evaluations nest at most this deep; deeper ones throw EvaluationLimitException
    // instead of exhausting the native stack. Chains of constants defined from each other
    // do not nest (see resolve).
    static constexpr int32_t maxNesting = 2500;

private:
    // Computes the value of a bound symbol, first those of the unevaluated bound symbols
    // it reads, deepest first, so that a long chain of constants defined from each other
    // nests no deeper than one definition.
    void resolve(const symbol_t& symbol) const;
    void forgetFailures(const symbol_t& newlyBound);
    int32_t evaluateScalar(const expression_t& e) const;
    void evaluateIdentifier(const expression_t& e, std::vector<int32_t>& cells) const;
    void evaluateIndex(const expression_t& e, std::vector<int32_t>& cells) const;
    void evaluateMember(const expression_t& e, std::vector<int32_t>& cells) const;

    valuation_t valuation;
    // Values of bound symbols already computed: constants defined from each other are
    // computed once each, not once per use. Bound symbols that cannot be computed are
    // kept too, until a binding appears that they may have lacked (an unbound symbol
    // that was asked for, or a new binding of a failed one).
    mutable std::map<symbol_t, std::vector<int32_t>> memo;
    // Failed symbols, with whether the nesting limit was the cause.
    mutable std::map<symbol_t, bool> failed;
    mutable std::set<symbol_t> missing;
    // Symbols whose value is being computed: met again, they are a cycle without value.
    mutable std::set<symbol_t> inProgress;
    mutable int32_t nesting = 0;
};

} // namespace KIVO

#endif
