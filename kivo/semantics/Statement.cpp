/*
 * Gives each statement class an accept that calls the visit of its own class, and manages a
 * block's list of owned statements: push takes ownership of raw statements, and popBack hands the
 * last one back to the caller.
 */
#include "kivo/semantics/Statement.h"

namespace KIVO {

int EmptyStatement::accept(StatementVisitor* v) { return v->visitEmptyStatement(this); }
int ExprStatement::accept(StatementVisitor* v) { return v->visitExprStatement(this); }
int ForStatement::accept(StatementVisitor* v) { return v->visitForStatement(this); }
int IterationStatement::accept(StatementVisitor* v) { return v->visitIterationStatement(this); }
int WhileStatement::accept(StatementVisitor* v) { return v->visitWhileStatement(this); }
int DoWhileStatement::accept(StatementVisitor* v) { return v->visitDoWhileStatement(this); }
int BlockStatement::accept(StatementVisitor* v) { return v->visitBlockStatement(this); }
// Switch, case and default derive from BlockStatement but override accept, so they reach their own
// visit, not visitBlockStatement.
int SwitchStatement::accept(StatementVisitor* v) { return v->visitSwitchStatement(this); }
int CaseStatement::accept(StatementVisitor* v) { return v->visitCaseStatement(this); }
int DefaultStatement::accept(StatementVisitor* v) { return v->visitDefaultStatement(this); }
int IfStatement::accept(StatementVisitor* v) { return v->visitIfStatement(this); }
int BreakStatement::accept(StatementVisitor* v) { return v->visitBreakStatement(this); }
int ContinueStatement::accept(StatementVisitor* v) { return v->visitContinueStatement(this); }
int ReturnStatement::accept(StatementVisitor* v) { return v->visitReturnStatement(this); }

// frame is a member of the declarations base, so it is assigned here rather than in the
// initialiser list.
BlockStatement::BlockStatement(scope_t f) { frame = std::move(f); }

BlockStatement::~BlockStatement() {
    // From the back, one by one.
    while (!statements.empty()) statements.pop_back();
}

void BlockStatement::push(Statement* statement) { statements.emplace_back(statement); }

Statement* BlockStatement::popBack() {
    if (statements.empty()) return nullptr;
    // Released first, so that pop_back destroys an empty pointer and the statement survives for
    // the caller.
    Statement* last = statements.back().release();
    statements.pop_back();
    return last;
}

} // namespace KIVO
