#ifndef OSTREL_KIVO_SEMANTICS_ABSTRACT_STATEMENT_VISITOR_H
#define OSTREL_KIVO_SEMANTICS_ABSTRACT_STATEMENT_VISITOR_H

#include "kivo/semantics/Statement.h"
#include "kivo/semantics/StatementVisitor.h"

namespace KIVO {

// The default walk: compound statements visit their bodies (a block each statement in
// order, answering the last result or 0; an if its then- and else-branch); switch, case
// and default visit as blocks; the leaf statements (empty, expression, break, continue,
// return) go to visitStatement. Derived visitors override what they need.
class AbstractStatementVisitor : public StatementVisitor {
public:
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

    // The common fallback of the leaf statements; answers 0.
    virtual int visitStatement(Statement* s);
};

} // namespace KIVO

#endif
