/*
 * Checks that query text turns into query records, each with a type, a number, a line, an
 * expression and a formula, against a small flattened model. Each fixture parses its model through
 * ParsedModel, builds and analyses the runtime System, and then creates a PropertyBuilder over
 * that model's InternalBuilder, so queries resolve names against the same tables. One
 * PropertyBuilder is reused for several parse calls in each test, and each call replaces the
 * records of the last one. The second fixture sizes process-local arrays by a template argument.
 * It checks that each instance's members are read at that instance's own offsets and that ranges
 * use that instance's own argument.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParsedModel.h"
#include "loading/PropertyBuilder.h"
#include "model/states/GlobalState.h"
#include "model/tables/IntegerInfo.h"
#include "model/formulas/TCTLExpressionAdaptor.h"
#include "model/runtime/Process.h"
#include "model/runtime/Transition.h"

namespace {

// One bounded integer, one clock and a single edge from A to B that sets i to 1; the queries below
// name P1.A, P1.B, i and x.
const char* const kModel =
    "clock x;\n"
    "int[0,5] i;\n"
    "process P() {\n"
    "  state A, B;\n"
    "  init A;\n"
    "  trans A -> B { assign i = 1; };\n"
    "}\n"
    "P1 = P();\n"
    "system P1;\n";

class PropertyBuilderTest : public ::testing::Test {
protected:
    // The model is flattened and analysed before the PropertyBuilder is made. The builder is
    // handed the model's own builder, seen as its CommonBuilder base, rather than a fresh one.
    void SetUp() override {
        system = model.build();
        system->analyse();
        queries = new PropertyBuilder(Ref<CommonBuilder>(model.builder));
    }

    // "type/number/line" per record.
    std::vector<std::string> records() const {
        std::vector<std::string> out;
        for (const QueryRecord& r : queries->getProperties()) {
            out.push_back(std::to_string(r.type) + "/" + std::to_string(r.number) + "/" + std::to_string(r.line));
        }
        return out;
    }

    // Members are destroyed in reverse order, so queries and system are released before the
    // model's destructor clears the global tables.
    ParsedModel model{kModel};
    Ref<System> system;
    Ref<PropertyBuilder> queries;
};

using Lines = std::vector<std::string>;

TEST_F(PropertyBuilderTest, QueryKindsBecomeQueryTypes) {
    struct Case {
        const char* text;
        Lines records;
    };
    const Case cases[] = {
        {"E<> P1.B", {"1/0/1"}},
        {"A[] i <= 5", {"0/0/1"}},
        {"E[] x >= 0", {"2/0/1"}},
        {"A<> P1.B and i == 1", {"3/0/1"}},
        {"P1.A --> P1.B", {"4/0/1"}},
        {"E<> P1.B\nA[] i < 3\n\nP1.A --> x > 2", {"1/0/1", "0/1/2", "4/2/4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The fixture's builder is reused across cases, yet each list must match exactly, so each
        // parse drops the records of the case before it.
        EXPECT_EQ(queries->parse(c.text), 0);
        EXPECT_FALSE(queries->hasErrors());
        EXPECT_EQ(records(), c.records);
        for (const QueryRecord& r : queries->getProperties()) {
            EXPECT_FALSE(r.expression.empty());
            EXPECT_TRUE(r.formula);
        }
    }
    // Every query's expression has been taken off the builder's stack.
    EXPECT_TRUE(queries->getExpressions().empty());
}

TEST_F(PropertyBuilderTest, AnErrorSuppressesItsRecordAndEveryLaterOne) {
    struct Case {
        const char* text;
        Lines records;
    };
    const Case cases[] = {
        {"E<> i = 1\nE<> P1.B", {}},       // side effect in the first query
        {"E<> P1.B\nA[] x + 1\nE<> P1.A", {"1/0/1"}}, // not a constraint
        {"E<> P1.B\nE<> (", {"1/0/1"}},    // syntax error
        {"E<> nothing", {}},               // unknown name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        queries->parse(c.text);
        EXPECT_TRUE(queries->hasErrors());
        EXPECT_EQ(records(), c.records);
    }
}

// A leads-to query stays one opLeadsTo expression whose two children are the left side and the
// whole right-hand conjunction.
TEST_F(PropertyBuilderTest, LeadsToCarriesBothSides) {
    queries->parse("P1.A --> i == 1 && x > 2");
    ASSERT_EQ(queries->getProperties().size(), 1u);
    const QueryRecord& r = queries->getProperties()[0];
    EXPECT_EQ(r.type, queryLeadsTo);
    ASSERT_EQ(r.expression.getKind(), KIVO::opLeadsTo);
    // These ASSERTs stop the test before children are indexed that might not exist.
    ASSERT_EQ(r.expression.getSize(), 2);
    EXPECT_EQ(r.expression[0].toString(), "P1.A");
    EXPECT_EQ(r.expression[1].toString(), "i == 1 && x > 2");
}

TEST_F(PropertyBuilderTest, QuitAndRepeatedParses) {
    // "quit" is accepted: it returns 0 and yields no error and no record.
    EXPECT_EQ(queries->parse("quit"), 0);
    EXPECT_FALSE(queries->hasErrors());
    EXPECT_TRUE(queries->getProperties().empty());

    queries->parse("E<> i = 1");
    EXPECT_TRUE(queries->hasErrors());
    // Each parse starts afresh: the earlier error does not suppress this record.
    queries->parse("E<> P1.B");
    EXPECT_FALSE(queries->hasErrors());
    EXPECT_EQ(records(), Lines{"1/0/1"});
}

// A string is parsed whole: the query after a NUL byte is not dropped unseen.
TEST_F(PropertyBuilderTest, StringsAreParsedPastNulBytes) {
    // The length 19 is the 8 characters of "E<> P1.B", the NUL, and the 10 characters of " && i ==
    // 7", so the parser gets the text after the NUL as well and must report an error.
    queries->parse(std::string("E<> P1.B\0 && i == 7", 19));
    EXPECT_TRUE(queries->hasErrors());
    // The length 11 takes in the literal's own terminating NUL as well, so the text ends in two
    // NUL bytes after the newline.
    queries->parse(std::string("E<> P1.B\n\0", 11));
    EXPECT_TRUE(queries->hasErrors());
}

// In the initial state P1 is in A and i is 0. The third query is parsed but never evaluated.
TEST_F(PropertyBuilderTest, FormulasEvaluateOnStates) {
    queries->parse("E<> P1.B\nA[] i == 0\nE<> x > 2\nE<> P1.A && i == 0");
    ASSERT_EQ(queries->getProperties().size(), 4u);
    GlobalState* s = system->initialState();
    // The lambda holds s by reference, so each call sees the changes made to the state below.
    auto holds = [&](int q) { return queries->getProperties()[q].formula->evaluate(s); };
    EXPECT_FALSE(holds(0));
    EXPECT_TRUE(holds(1));
    EXPECT_TRUE(holds(3));
    system->getProcess(0)->getTransitions()[0]->apply(s);
    // After the edge's update, location 0 is set to B by hand, so the state is in B with i = 1
    // when the formulas are evaluated again.
    s->setLocation(0, 1);
    EXPECT_TRUE(holds(0));
    EXPECT_FALSE(holds(1));
    EXPECT_FALSE(holds(3));
    s->destroy();
}

} // namespace

namespace {

// Process-local arrays and ranges sized by a template parameter, in three processes of
// which two agree on the argument.
const char* const kSizedModel =
    "clock x;\n"
    "process P(const int n) {\n"
    "  int a[n]; int[0,n] b; int m[n][n+1]; struct { int f[2]; int g; } r[n];\n"
    "  state A, B;\n"
    "  init A;\n"
    "  trans A -> B { };\n"
    "}\n"
    "P1 = P(2); P2 = P(3); P3 = P(2);\n"
    "system P1, P2, P3;\n";

class SizedPropertyBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops before build if the sized declarations failed to parse or type-check.
        ASSERT_FALSE(model.errors.hasErrors());
        system = model.build();
        system->analyse();
        queries = new PropertyBuilder(Ref<CommonBuilder>(model.builder));
    }
    // Looks a flattened name up in IntegerInfo. A miss records a failure and yields index 0, so
    // the caller still writes inside the variable array.
    static int32_t variable(const char* name) {
        const int32_t i = IntegerInfo::find(name);
        EXPECT_GE(i, 0) << name;
        return i < 0 ? 0 : i;
    }

    ParsedModel model{kSizedModel};
    Ref<System> system;
    Ref<PropertyBuilder> queries;
};

// P1 and P3 have n = 2 and P2 has n = 3. So P1.m is 2 by 3 and P1.m[1][2] is its last element,
// while P2.m is 3 by 4 and P2.m[2][3] is its last. Setting a neighbouring element such as
// P1.m[1][1] must leave the query false.
TEST_F(SizedPropertyBuilderTest, MembersAreSizedByTheirOwnProcess) {
    GlobalState* s = system->initialState();
    struct Case {
        const char* query;
        const char* set;  // variable set to 1 first, or null
        bool holds;
    };
    // Each element is found at its own process's offsets: a wrong size or stride reads a
    // neighbour, and an index past the wrong size is refused at run time.
    const std::vector<Case> cases = {
        {"E<> P1.a[1] == 1", "P1.a[1]", true},
        {"E<> P1.a[1] == 1", "P1.a[0]", false},
        {"E<> P2.a[2] == 1", "P2.a[2]", true},
        {"E<> P2.a[2] == 1", "P2.b", false},
        {"E<> P1.m[1][2] == 1", "P1.m[1][2]", true},
        {"E<> P1.m[1][2] == 1", "P1.m[1][1]", false},
        {"E<> P2.m[2][3] == 1 and P1.m[0][2] == 0", "P2.m[2][3]", true},
        {"E<> P2.m[1][0] == 1", "P2.m[1][0]", true},
        {"E<> P3.a[1] == 1 and P2.a[2] == 0", "P3.a[1]", true},
        {"E<> P2.r[2].g == 1 and P1.r[1].g == 0", "P2.r[2].g", true},
        {"E<> P2.r[2].g == 1 and P1.r[1].g == 0", "P2.r[2].f[1]", false},
        {"E<> P2.r[2].f[1] == 1 and P1.b == 0", "P2.r[2].f[1]", true},
    };
    for (const Case& c : cases) {
        // Every variable of every process is zeroed between cases, so only the one set to 1 can
        // make a query hold.
        for (int32_t i = 0; i < IntegerInfo::size(); ++i) s->getVariables()[i] = 0;
        if (c.set != nullptr) s->getVariables()[variable(c.set)] = 1;
        queries->parse(c.query);
        ASSERT_FALSE(queries->hasErrors()) << c.query;
        ASSERT_EQ(queries->getProperties().size(), 1u) << c.query;
        EXPECT_EQ(queries->getProperties()[0].formula->evaluate(s), c.holds) << c.query << " with " << c.set;
    }
    s->destroy();
}

// b is declared int[0,n], so P1.b ranges over [0, 2] and P2.b over [0, 3]. P1.b + P3.b, with n = 2
// twice, gives [0, 4].
TEST_F(SizedPropertyBuilderTest, RangesOfMembersUseTheArgumentsOfTheProcessesNamed) {
    struct Case {
        const char* query;
        Expression::Bounds range;  // of the integer formula's code
    };
    const std::vector<Case> cases = {
        {"E<> P1.b", {0, 2}},
        {"E<> P2.b", {0, 3}},
        {"E<> P1.b + P3.b", {0, 4}},  // the same argument twice
    };
    for (const Case& c : cases) {
        queries->parse(c.query);
        ASSERT_FALSE(queries->hasErrors()) << c.query;
        ASSERT_EQ(queries->getProperties().size(), 1u) << c.query;
        // An integer query's formula is expected to be a TCTLExpressionAdaptor. Any other kind
        // casts to null, and the ASSERT stops before it is dereferenced.
        auto* adaptor = dynamic_cast<TCTLExpressionAdaptor*>(queries->getProperties()[0].formula.get());
        ASSERT_NE(adaptor, nullptr) << c.query;
        EXPECT_EQ(adaptor->getExpression()->getRange(), c.range) << c.query;
    }
    // Two processes that bind n differently leave it unbound: no range rather than the
    // range of the wrong process.
    queries->parse("E<> P1.b + P2.b");
    EXPECT_TRUE(queries->hasErrors());
    EXPECT_TRUE(queries->getProperties().empty());
}

} // namespace
