#ifndef OSTREL_KIVO_SEMANTICS_COLLECT_CHANGES_VISITOR_H
#define OSTREL_KIVO_SEMANTICS_COLLECT_CHANGES_VISITOR_H

#include "kivo/semantics/Expression.h"
#include "kivo/semantics/StatementVisitor.h"

namespace KIVO {

// Adds to a function's set of changes every symbol its body may write: targets of
// assignments and increments, reference arguments of calls and the changes of the called
// functions as they stand at that moment. Initialisers of block locals are not looked at.
class CollectChangesVisitor : public StatementVisitor {
public:
    explicit CollectChangesVisitor(SymbolSet& changes) : changes(changes) {}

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

    // The writes of one expression; nothing for the empty expression.
    void collect(const expression_t& e);

private:
    int visitStatements(BlockStatement* s);

    SymbolSet& changes;
};

} // namespace KIVO

#endif
