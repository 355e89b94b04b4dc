#ifndef OSTREL_KIVO_SEMANTICS_STATEMENT_H
#define OSTREL_KIVO_SEMANTICS_STATEMENT_H

#include <memory>
#include <vector>

#include "kivo/semantics/Declarations.h"
#include "kivo/semantics/Expression.h"
#include "kivo/semantics/Scope.h"
#include "kivo/semantics/StatementVisitor.h"
#include "kivo/semantics/Symbol.h"

namespace KIVO {

// Statements of function bodies. Every statement owns the statements it holds (a block
// its list, the compound statements their bodies and branches); none is shared.
class Statement {
public:
    virtual ~Statement() = default;
    // Calls the visit of the statement's own class and returns its result.
    virtual int accept(StatementVisitor* visitor) = 0;
};

class EmptyStatement : public Statement {
public:
    int accept(StatementVisitor* visitor) override;
};

class ExprStatement : public Statement {
public:
    explicit ExprStatement(expression_t expr) : expr(std::move(expr)) {}
    int accept(StatementVisitor* visitor) override;

    expression_t expr;
};

class ForStatement : public Statement {
public:
    // Takes ownership of the body.
    ForStatement(expression_t init, expression_t cond, expression_t step, Statement* body)
        : init(std::move(init)), cond(std::move(cond)), step(std::move(step)), body(body) {}
    int accept(StatementVisitor* visitor) override;

    expression_t init;
    expression_t cond;
    expression_t step;
    std::unique_ptr<Statement> body;
};

// for (i : type) body: the frame holds the iterator.
class IterationStatement : public Statement {
public:
    // Note the order: the iterator comes before its frame. Takes ownership of the body,
    // which may be given later (null until then).
    IterationStatement(symbol_t symbol, scope_t frame, Statement* body)
        : frame(std::move(frame)), symbol(std::move(symbol)), body(body) {}
    int accept(StatementVisitor* visitor) override;

    scope_t frame;
    symbol_t symbol;
    std::unique_ptr<Statement> body;
};

class WhileStatement : public Statement {
public:
    WhileStatement(expression_t cond, Statement* body) : cond(std::move(cond)), body(body) {}
    int accept(StatementVisitor* visitor) override;

    expression_t cond;
    std::unique_ptr<Statement> body;
};

class DoWhileStatement : public Statement {
public:
    DoWhileStatement(Statement* body, expression_t cond) : body(body), cond(std::move(cond)) {}
    int accept(StatementVisitor* visitor) override;

    std::unique_ptr<Statement> body;
    expression_t cond;
};

// A block: its statements in order, owned, and its scope (the frame of the declarations
// part). Its local variables are records in the function's locals.
class BlockStatement : public Statement, public declarations_t {
public:
    using iterator = std::vector<std::unique_ptr<Statement>>::const_iterator;

    explicit BlockStatement(scope_t frame);
    ~BlockStatement() override;
    int accept(StatementVisitor* visitor) override;

    // Takes ownership.
    void push(Statement* statement);
    // Removes the last statement and hands it to the caller (null for an empty block).
    Statement* popBack();
    iterator begin() const { return statements.begin(); }
    iterator end() const { return statements.end(); }
    bool isEmpty() const { return statements.empty(); }
    size_t size() const { return statements.size(); }
    const scope_t& getFrame() const { return frame; }

private:
    std::vector<std::unique_ptr<Statement>> statements;
};

class SwitchStatement : public BlockStatement {
public:
    SwitchStatement(scope_t frame, expression_t cond)
        : BlockStatement(std::move(frame)), cond(std::move(cond)) {}
    int accept(StatementVisitor* visitor) override;

    expression_t cond;
};

class CaseStatement : public BlockStatement {
public:
    CaseStatement(scope_t frame, expression_t cond)
        : BlockStatement(std::move(frame)), cond(std::move(cond)) {}
    int accept(StatementVisitor* visitor) override;

    expression_t cond;
};

class DefaultStatement : public BlockStatement {
public:
    explicit DefaultStatement(scope_t frame) : BlockStatement(std::move(frame)) {}
    int accept(StatementVisitor* visitor) override;
};

class IfStatement : public Statement {
public:
    // Takes ownership of both branches; the else branch is null when absent.
    IfStatement(expression_t cond, Statement* thenStatement, Statement* elseStatement = nullptr)
        : cond(std::move(cond)), trueCase(thenStatement), falseCase(elseStatement) {}
    int accept(StatementVisitor* visitor) override;

    expression_t cond;
    std::unique_ptr<Statement> trueCase;
    std::unique_ptr<Statement> falseCase;
};

class BreakStatement : public Statement {
public:
    int accept(StatementVisitor* visitor) override;
};

class ContinueStatement : public Statement {
public:
    int accept(StatementVisitor* visitor) override;
};

class ReturnStatement : public Statement {
public:
    ReturnStatement() = default; // returns nothing: the value is empty
    explicit ReturnStatement(expression_t value) : value(std::move(value)) {}
    int accept(StatementVisitor* visitor) override;

    expression_t value;
};

} // namespace KIVO

#endif
