/*
 * Declares the visitor that statements dispatch to: each concrete statement's accept calls the
 * matching pure visit here and passes its int result back. Every visit is pure, so every concrete
 * visitor must implement all of them, and a new statement class needs a visit here as well as its
 * accept.
 */
#ifndef OSTREL_KIVO_SEMANTICS_STATEMENT_VISITOR_H
#define OSTREL_KIVO_SEMANTICS_STATEMENT_VISITOR_H

namespace KIVO {

// Declarations suffice, since every visit takes a pointer.
class EmptyStatement;
class ExprStatement;
class ForStatement;
class IterationStatement;
class WhileStatement;
class DoWhileStatement;
class BlockStatement;
class SwitchStatement;
class CaseStatement;
class DefaultStatement;
class IfStatement;
class BreakStatement;
class ContinueStatement;
class ReturnStatement;

// One visit per statement class; Statement::accept calls the visit of its own class. The
// order of the operations is part of the interface.
class StatementVisitor {
public:
    virtual ~StatementVisitor() = default;
    virtual int visitEmptyStatement(EmptyStatement* s) = 0;
    virtual int visitExprStatement(ExprStatement* s) = 0;
    virtual int visitForStatement(ForStatement* s) = 0;
    virtual int visitIterationStatement(IterationStatement* s) = 0;
    virtual int visitWhileStatement(WhileStatement* s) = 0;
    virtual int visitDoWhileStatement(DoWhileStatement* s) = 0;
    virtual int visitBlockStatement(BlockStatement* s) = 0;
    // Switch, case and default statements are blocks too, but visitBlockStatement is not called
    // for them; these visits must walk their statements themselves.
    virtual int visitSwitchStatement(SwitchStatement* s) = 0;
    virtual int visitCaseStatement(CaseStatement* s) = 0;
    virtual int visitDefaultStatement(DefaultStatement* s) = 0;
    virtual int visitIfStatement(IfStatement* s) = 0;
    virtual int visitBreakStatement(BreakStatement* s) = 0;
    virtual int visitContinueStatement(ContinueStatement* s) = 0;
    virtual int visitReturnStatement(ReturnStatement* s) = 0;
};

} // namespace KIVO

#endif
