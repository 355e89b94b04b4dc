#ifndef OSTREL_KIVO_SEMANTICS_EXPRESSION_BUILDER_H
#define OSTREL_KIVO_SEMANTICS_EXPRESSION_BUILDER_H

#include <cstdint>
#include <vector>

#include "kivo/semantics/AbstractBuilder.h"
#include "kivo/semantics/Expression.h"
#include "kivo/semantics/Scope.h"

namespace KIVO {

class TimedAutomataSystem;

// Turns the expression callbacks into expression trees on a stack (top at the end). Every
// callback takes its operands from the top and pushes exactly one result, also when it
// reports an error, so that the stack stays in step with the grammar. Names resolve in the
// current scope, which starts as the system's global scope; derived builders move it.
class ExpressionBuilder : public AbstractBuilder {
public:
    // Trees deeper than this are refused with a positioned error, so that no recursive
    // walker over them (printing, checking, compiling) can exhaust the native stack.
    static constexpr int32_t maxExpressionDepth = 1000;

    explicit ExpressionBuilder(TimedAutomataSystem* system);

    bool isTypeName(const char* name) override;

    void pushFalse() override;
    void pushTrue() override;
    void pushIdentifier(const char* name) override;
    void pushNat(int32_t value) override;
    void pushCallee(const char* name) override;
    void pushCall(int32_t arguments) override;
    void callArgument(int32_t before) override;
    void pushArrayIndex() override;
    void pushPostIncrement() override;
    void pushPreIncrement() override;
    void pushPostDecrement() override;
    void pushPreDecrement() override;
    void pushAssignment(int32_t kind) override;
    void pushUnary(int32_t code) override;
    void pushBinary(int32_t code) override;
    void pushInlineIf() override;
    void pushComma() override;
    void pushDot(const char* member) override;
    void pushDeadlock() override;

    bool isLocationName(const char* name) override;
    virtual bool inPropertyMode();

    std::vector<expression_t>& getExpressions() { return expressions; }
    // Releases and removes the top n entries.
    void popExpressions(int32_t n);

protected:
    // Pushes e; a tree deeper than maxExpressionDepth is replaced by the constant 0 and
    // refused with a TypeException (thrown after the push, so the stack keeps its shape).
    void push(expression_t e);
    // Removes and returns the top entry.
    expression_t pop();
    // The entry i places below the top.
    expression_t& top(int32_t i = 0);

    std::vector<expression_t> expressions;
    TimedAutomataSystem* system; // not owned
    scope_t scope;
};

} // namespace KIVO

#endif
