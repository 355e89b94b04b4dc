#include "kivo/semantics/CollectChangesVisitor.h"

#include <algorithm>

#include "kivo/semantics/Scope.h"
#include "kivo/semantics/Statement.h"

namespace KIVO {

namespace {

bool isWriteKind(int32_t kind) {
    return isAssignmentKind(kind) || (kind >= nodePostIncrement && kind <= nodePreDecrement);
}

// A target that goes through a member (r.f, a[i].f) designates the field's symbol, which no
// one else holds; the record variable at the root is what changes.
void addRecordRoot(const expression_t& target, SymbolSet& changes) {
    bool member = false;
    expression_t t = target;
    while (!t.empty() && (t.getKind() == nodeMember || t.getKind() == nodeIndex)) {
        member = member || t.getKind() == nodeMember;
        t = t[0];
    }
    if (!member || t.getKind() != nodeIdentifier) return;
    symbol_t root = t.getSymbol();
    if (!root.empty()) changes.insert(root);
}

void collectRecordRoots(const expression_t& e, SymbolSet& changes) {
    if (e.empty()) return;
    for (int32_t i = 0; i < e.getSize(); ++i) collectRecordRoots(e[i], changes);
    int32_t kind = e.getKind();
    if (isWriteKind(kind)) {
        addRecordRoot(e[0], changes);
    } else if (kind == nodeCall) {
        type_t callee = e[0].getType();
        if (callee.getBase() != type_t::kindFunction) return;
        scope_t parameters = callee.getParameters();
        int32_t n = std::min(e.getSize() - 1, parameters.empty() ? 0 : parameters.getSize());
        for (int32_t i = 0; i < n; ++i) {
            type_t p = parameters[i].getType();
            if (p.hasPrefix(prefixReference) && !p.hasPrefix(prefixConst)) addRecordRoot(e[i + 1], changes);
        }
    }
}

} // namespace

// The walk over the children and the rule for the node itself are those of
// collectPossibleWrites: write targets, and for a call the callee's changes (only when the
// callee is a function) and the arguments bound to non-constant reference parameters.
// Besides, a write through a record member adds the record variable itself, so that a
// call of the function counts as changing it.
void CollectChangesVisitor::collect(const expression_t& e) {
    e.collectPossibleWrites(changes);
    collectRecordRoots(e, changes);
}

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
