/*
 * Tests the statement tree and its visitors. LeafRecorder extends AbstractStatementVisitor and
 * overrides only the leaf visits, so the walk through blocks, ifs, loops and switches comes from
 * the base class, and the log shows the order that walk takes. A second visitor overrides every
 * visit with a distinct number to check that each statement class calls its own visit method.
 * Counted counts destructor runs to show which deletions a block performs and which it leaves to
 * the caller.
 */
#include "kivo/semantics/Statement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/semantics/AbstractStatementVisitor.h"

namespace KIVO {
namespace {

// One source position shared by every constant these tests build; the checks never depend on its
// value.
const position_t at{1, 1, 1, 2};

// Makes an integer constant at that position, so each leaf carries a value that the recorder can
// log and return.
expression_t num(int32_t v) { return expression_t::createConstant(at, v); }

// Records the leaves it reaches and answers a number per leaf kind.
class LeafRecorder : public AbstractStatementVisitor {
public:
    std::vector<std::string> log;
    // Logs the expression text and answers its constant value, so a test can see which leaf a
    // composite statement's result came from.
    int visitExprStatement(ExprStatement* s) override {
        log.push_back("expr " + s->expr.toString());
        return s->expr.getValue();
    }
    int visitReturnStatement(ReturnStatement* s) override {
        // An empty value marks a bare return; both forms answer -1, so a block ending in a return
        // answers -1.
        log.push_back(s->value.empty() ? "return" : "return " + s->value.toString());
        return -1;
    }
    // Catches every statement that has no override here, such as break, continue and the empty
    // statement, and answers 100.
    int visitStatement(Statement*) override {
        log.push_back("leaf");
        return 100;
    }
};

// Counts destructions, to check ownership.
class Counted : public EmptyStatement {
public:
    // Keeps a pointer to a counter owned by the test, so the count outlives the statement it
    // counts.
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};

TEST(StatementTest, DefaultWalkVisitsInOrder) {
    scope_t scope = scope_t::createScope();
    auto* body = new BlockStatement(scope);
    body->push(new ExprStatement(num(1)));
    auto* thenBlock = new BlockStatement(scope);
    thenBlock->push(new ExprStatement(num(2)));
    body->push(new IfStatement(num(1), thenBlock)); // no else
    // Both branches are walked whatever the condition: a condition of 0 does not keep expr 3 out
    // of the log.
    body->push(new IfStatement(num(0), new ExprStatement(num(3)), new ExprStatement(num(4))));
    // The walk reaches statements only, so loop conditions and for headers never appear in the
    // log; the three "leaf" entries come from break, continue and the empty for body.
    body->push(new WhileStatement(num(1), new BreakStatement()));
    body->push(new DoWhileStatement(new ContinueStatement(), num(1)));
    body->push(new ForStatement(num(0), num(1), num(2), new EmptyStatement()));
    symbol_t i = scope.addSymbol("i", type_t::kindInt);
    body->push(new IterationStatement(i, scope_t::createScope(scope), new ExprStatement(num(5))));
    // The case and default are pushed into the switch like block members and are walked in push
    // order.
    auto* sw = new SwitchStatement(scope, num(1));
    auto* cs = new CaseStatement(scope, num(1));
    cs->push(new ExprStatement(num(6)));
    sw->push(cs);
    auto* df = new DefaultStatement(scope);
    df->push(new ReturnStatement());
    sw->push(df);
    body->push(sw);
    body->push(new ReturnStatement(num(7)));

    LeafRecorder v;
    EXPECT_EQ(body->accept(&v), -1); // the block answers its last statement's result
    std::vector<std::string> expected = {"expr 1", "expr 2", "expr 3", "expr 4", "leaf",    "leaf",
                                         "leaf",   "expr 5", "expr 6", "return", "return 7"};
    EXPECT_EQ(v.log, expected);
    // Deleting the root block frees the whole tree, because blocks own their statements.
    delete body;

    BlockStatement empty(scope);
    // An empty block answers 0, since it has no last statement to take a result from.
    EXPECT_EQ(empty.accept(&v), 0);
    EXPECT_TRUE(ReturnStatement().value.empty());
}

TEST(StatementTest, IfWithoutElseAnswersTheThenBranch) {
    LeafRecorder v;
    IfStatement s(num(1), new ExprStatement(num(9)));
    EXPECT_EQ(s.accept(&v), 9);
    // With no else the false branch stays null, and the if answers the result of its only branch,
    // 9.
    EXPECT_EQ(s.falseCase, nullptr);
    EXPECT_EQ(v.log, (std::vector<std::string>{"expr 9"}));
}

TEST(StatementTest, AcceptCallsTheVisitOfItsOwnClass) {
    struct Which : StatementVisitor {
        int visitEmptyStatement(EmptyStatement*) override { return 1; }
        int visitExprStatement(ExprStatement*) override { return 2; }
        int visitForStatement(ForStatement*) override { return 3; }
        int visitIterationStatement(IterationStatement*) override { return 4; }
        int visitWhileStatement(WhileStatement*) override { return 5; }
        int visitDoWhileStatement(DoWhileStatement*) override { return 6; }
        int visitBlockStatement(BlockStatement*) override { return 7; }
        int visitSwitchStatement(SwitchStatement*) override { return 8; }
        int visitCaseStatement(CaseStatement*) override { return 9; }
        int visitDefaultStatement(DefaultStatement*) override { return 10; }
        int visitIfStatement(IfStatement*) override { return 11; }
        int visitBreakStatement(BreakStatement*) override { return 12; }
        int visitContinueStatement(ContinueStatement*) override { return 13; }
        int visitReturnStatement(ReturnStatement*) override { return 14; }
    } which;
    scope_t scope = scope_t::createScope();
    std::vector<std::unique_ptr<Statement>> all;
    all.emplace_back(new EmptyStatement());
    all.emplace_back(new ExprStatement(num(1)));
    all.emplace_back(new ForStatement(num(0), num(1), num(2), new EmptyStatement()));
    // An empty symbol and a null body are enough here, because Which answers at once and never
    // descends.
    all.emplace_back(new IterationStatement(symbol_t(), scope, nullptr));
    all.emplace_back(new WhileStatement(num(1), new EmptyStatement()));
    all.emplace_back(new DoWhileStatement(new EmptyStatement(), num(1)));
    all.emplace_back(new BlockStatement(scope));
    all.emplace_back(new SwitchStatement(scope, num(1)));
    all.emplace_back(new CaseStatement(scope, num(1)));
    all.emplace_back(new DefaultStatement(scope));
    all.emplace_back(new IfStatement(num(1), new EmptyStatement()));
    all.emplace_back(new BreakStatement());
    all.emplace_back(new ContinueStatement());
    all.emplace_back(new ReturnStatement());
    // Statements were added in the order of Which's numbers, so statement i must answer i + 1.
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->accept(&which), static_cast<int>(i) + 1);
}

TEST(StatementTest, BlocksOwnTheirStatements) {
    int deaths = 0;
    scope_t scope = scope_t::createScope();
    {
        BlockStatement block(scope);
        EXPECT_EQ(block.getFrame(), scope);
        // Popping from an empty block answers null instead of failing.
        EXPECT_EQ(block.popBack(), nullptr);
        block.push(new Counted(&deaths));
        // popBack hands the statement back to the caller, so the block no longer owns it and
        // nothing is destroyed yet.
        Statement* taken = block.popBack();
        EXPECT_TRUE(block.isEmpty());
        EXPECT_EQ(deaths, 0);
        block.push(new Counted(&deaths));
        block.push(new IfStatement(num(1), new Counted(&deaths), new Counted(&deaths)));
        block.push(new WhileStatement(num(1), new Counted(&deaths)));
        EXPECT_EQ(block.size(), 3u);
        // The popped statement is destroyed only by this delete, which brings the count to 1.
        delete taken;
        EXPECT_EQ(deaths, 1);
    }
    // Leaving the scope destroys the block and everything it still holds: one Counted, the if's
    // two branches and the while body, so the count goes from 1 + 4 to 5.
    EXPECT_EQ(deaths, 5);
}

} // namespace
} // namespace KIVO
