#include "kivo/semantics/CollectChangesVisitor.h"

#include "kivo/semantics/Statement.h"

namespace KIVO {

// The walk over the children and the rule for the node itself are those of
// collectPossibleWrites: write targets, and for a call the callee's changes (only when the
// callee is a function) and the arguments bound to non-constant reference parameters.
void CollectChangesVisitor::collect(const expression_t& e) { e.collectPossibleWrites(changes); }

int CollectChangesVisitor::visitEmptyStatement(EmptyStatement*) { return 0; }
int CollectChangesVisitor::visitBreakStatement(BreakStatement*) { return 0; }
int CollectChangesVisitor::visitContinueStatement(ContinueStatement*) { return 0; }

int CollectChangesVisitor::visitExprStatement(ExprStatement* s) {
    collect(s->expr);
    return 0;
}

int CollectChangesVisitor::visitReturnStatement(ReturnStatement* s) {
    collect(s->value);
    return 0;
}

int CollectChangesVisitor::visitForStatement(ForStatement* s) {
    collect(s->init);
    collect(s->cond);
    collect(s->step);
    if (s->body) s->body->accept(this);
    return 0;
}

int CollectChangesVisitor::visitIterationStatement(IterationStatement* s) {
    if (s->body) s->body->accept(this);
    return 0;
}

int CollectChangesVisitor::visitWhileStatement(WhileStatement* s) {
    collect(s->cond);
    if (s->body) s->body->accept(this);
    return 0;
}

int CollectChangesVisitor::visitDoWhileStatement(DoWhileStatement* s) {
    collect(s->cond);
    if (s->body) s->body->accept(this);
    return 0;
}

int CollectChangesVisitor::visitStatements(BlockStatement* s) {
    for (const auto& statement : *s) {
        if (statement) statement->accept(this);
    }
    return 0;
}

int CollectChangesVisitor::visitBlockStatement(BlockStatement* s) { return visitStatements(s); }

int CollectChangesVisitor::visitSwitchStatement(SwitchStatement* s) {
    collect(s->cond);
    return visitStatements(s);
}

int CollectChangesVisitor::visitCaseStatement(CaseStatement* s) {
    collect(s->cond);
    return visitStatements(s);
}

int CollectChangesVisitor::visitDefaultStatement(DefaultStatement* s) { return visitStatements(s); }

int CollectChangesVisitor::visitIfStatement(IfStatement* s) {
    collect(s->cond);
    if (s->trueCase) s->trueCase->accept(this);
    if (s->falseCase) s->falseCase->accept(this);
    return 0;
}

} // namespace KIVO
