/*
 * Walks a statement tree through its nested statements, answering the result of the last statement
 * visited, or 0 when none is visited.
 */
#include "kivo/semantics/AbstractStatementVisitor.h"

namespace KIVO {

namespace {

// A body given later may still be missing while a statement is being built.
int visitBody(Statement* body, StatementVisitor* v) { return body != nullptr ? body->accept(v) : 0; }

} // namespace

int AbstractStatementVisitor::visitEmptyStatement(EmptyStatement* s) { return visitStatement(s); }
int AbstractStatementVisitor::visitExprStatement(ExprStatement* s) { return visitStatement(s); }
// Loops answer their body's result, or 0 while the body is still missing; the loop's own
// expressions are not visited.
int AbstractStatementVisitor::visitForStatement(ForStatement* s) { return visitBody(s->body.get(), this); }
int AbstractStatementVisitor::visitIterationStatement(IterationStatement* s) {
    return visitBody(s->body.get(), this);
}
int AbstractStatementVisitor::visitWhileStatement(WhileStatement* s) {
    return visitBody(s->body.get(), this);
}
int AbstractStatementVisitor::visitDoWhileStatement(DoWhileStatement* s) {
    return visitBody(s->body.get(), this);
}

// The last statement's result wins: a block holding a then b answers what b's accept gives, and an
// empty block answers 0.
int AbstractStatementVisitor::visitBlockStatement(BlockStatement* s) {
    int result = 0;
    for (const auto& statement : *s) result = statement->accept(this);
    return result;
}

// These go through the virtual visitBlockStatement, so a visitor that overrides only that method
// changes switch, case and default too.
int AbstractStatementVisitor::visitSwitchStatement(SwitchStatement* s) { return visitBlockStatement(s); }
int AbstractStatementVisitor::visitCaseStatement(CaseStatement* s) { return visitBlockStatement(s); }
int AbstractStatementVisitor::visitDefaultStatement(DefaultStatement* s) { return visitBlockStatement(s); }

// With both branches present the else result wins; with no else the then-branch result is kept,
// and that is 0 when the then-branch is missing too.
int AbstractStatementVisitor::visitIfStatement(IfStatement* s) {
    int result = visitBody(s->trueCase.get(), this);
    if (s->falseCase != nullptr) result = s->falseCase->accept(this);
    return result;
}

int AbstractStatementVisitor::visitBreakStatement(BreakStatement* s) { return visitStatement(s); }
int AbstractStatementVisitor::visitContinueStatement(ContinueStatement* s) { return visitStatement(s); }
int AbstractStatementVisitor::visitReturnStatement(ReturnStatement* s) { return visitStatement(s); }
int AbstractStatementVisitor::visitStatement(Statement*) { return 0; }

} // namespace KIVO
