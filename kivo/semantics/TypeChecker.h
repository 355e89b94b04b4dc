#ifndef OSTREL_KIVO_SEMANTICS_TYPE_CHECKER_H
#define OSTREL_KIVO_SEMANTICS_TYPE_CHECKER_H

#include <cstdint>

#include "kivo/semantics/ContextVisitor.h"
#include "kivo/semantics/Expression.h"
#include "kivo/semantics/Interpreter.h"
#include "kivo/semantics/PersistentVariables.h"
#include "kivo/semantics/StatementVisitor.h"
#include "kivo/semantics/Type.h"

namespace KIVO {

class ErrorHandler;
class TimedAutomataSystem;
class BlockStatement;
struct declarations_t;

// Checks a parsed system: types of declarations, initialisers, labels of locations and
// edges, instance arguments, function bodies and queries. Every expression it accepts gets
// its type written into its nodes. It reports every problem with the element path and the
// expression's position and never stops at one; an expression whose check failed is not
// judged further by what holds it.
class TypeChecker : public ContextVisitor, public StatementVisitor {
public:
    // Collects the persistent symbols and checks the before- and after-update
    // expressions; the caller then lets the checker visit the system.
    TypeChecker(TimedAutomataSystem* system, ErrorHandler* handler);
    ~TypeChecker() override;
    TypeChecker(const TypeChecker&) = delete;
    TypeChecker& operator=(const TypeChecker&) = delete;

    void visitSystemBefore(TimedAutomataSystem* system) override;
    void visitVariable(variable_t& variable) override;
    bool visitTemplateBefore(template_t& templ) override;
    void visitLocation(location_t& location) override;
    void visitTransition(transition_t& edge) override;
    void visitInstance(instance_t& instance) override;
    void visitFunction(function_t& function) override;
    virtual void visitProperty(expression_t e);

    int visitEmptyStatement(EmptyStatement* s) override;
    int visitExprStatement(ExprStatement* s) override;
    int visitForStatement(ForStatement* s) override;
    int visitIterationStatement(IterationStatement* s) override;
    int visitWhileStatement(WhileStatement* s) override;
    int visitDoWhileStatement(DoWhileStatement* s) override;
    int visitBlockStatement(BlockStatement* s) override;
    int visitSwitchStatement(SwitchStatement* s) override;
    int visitCaseStatement(CaseStatement* s) override;
    int visitDefaultStatement(DefaultStatement* s) override;
    int visitIfStatement(IfStatement* s) override;
    int visitBreakStatement(BreakStatement* s) override;
    int visitContinueStatement(ContinueStatement* s) override;
    int visitReturnStatement(ReturnStatement* s) override;

    // One parsed expression on its own.
    void check(expression_t e);

    // False when an error was reported in e or below. Children are checked first, all of
    // them; a node with a failed child is not judged.
    bool checkExpression(expression_t e);
    void checkConstantExpression(expression_t e);
    void checkType(type_t type, bool inRecord);
    // Throws InitialiserException; problems of record initialisers are partly reported
    // directly and the check goes on.
    expression_t checkInitialiser(type_t type, expression_t e);

    bool isSideEffectFree(const expression_t& e) const;
    bool isLValue(const expression_t& e) const;
    bool isUniqueReference(const expression_t& e) const;
    static bool isAssignmentCompatible(const type_t& left, const type_t& right);
    static bool areEquivalent(const type_t& a, const type_t& b);
    // Used only for operands that are not both integer; empty when they do not fit.
    static type_t binaryResultType(int32_t kind, const expression_t& left, const expression_t& right);
    void checkFunctionCallArguments(expression_t call);
    void checkParameterCompatible(const Interpreter& interpreter, type_t parameter, expression_t argument);
    static int channelRank(const type_t& channel);

    const SymbolSet& getPersistentVariables() const { return persistent.getVariables(); }

private:
    void checkVariable(variable_t& variable);
    void checkVariableInitialiser(variable_t& variable);
    void checkFunctionExpression(const expression_t& e);
    void checkCondition(const expression_t& e);
    void checkLocals(BlockStatement* block);
    // Collects the changes of the functions of one declaration block before its variables
    // are checked, so that an initialiser calling one of them sees its writes.
    void collectChanges(declarations_t& declarations);
    // The one evaluator of the system's constants for every check of the document.
    const Interpreter& constants() const;

    TimedAutomataSystem* system;
    PersistentVariables persistent;
    Interpreter evaluator;
};

} // namespace KIVO

#endif
