#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ParsedModel.h"
#include "loading/ModelLoadError.h"
#include "model/expressions/Expression.h"
#include "model/formulas/AbstractTCTLExpression.h"
#include "model/runtime/ControlState.h"
#include "model/runtime/Process.h"
#include "model/runtime/Transition.h"
#include "model/states/GlobalState.h"

namespace {

using Names = std::vector<std::string>;

Names clockNames() {
    Names names;
    for (int i = 0; i < ClockInfo::size(); ++i) names.push_back(ClockInfo::getName(i));
    return names;
}

// "name [lo,hi]=initial" per integer variable.
Names integerEntries() {
    Names entries;
    for (int i = 0; i < IntegerInfo::size(); ++i) {
        const IntegerInfo::Entry& e = IntegerInfo::get(i);
        entries.push_back(e.name + " [" + std::to_string(e.lower) + "," + std::to_string(e.upper) +
                          "]=" + std::to_string(e.initial));
    }
    return entries;
}

// "id name" with " urgent" and " broadcast" as they apply.
Names channelEntries() {
    Names entries;
    for (int id = 1; id <= ChannelInfo::size(); ++id) {
        const ChannelInfo::Entry& e = ChannelInfo::get(id);
        entries.push_back(std::to_string(e.id) + " " + e.name + (e.urgent ? " urgent" : "") +
                          (e.broadcast ? " broadcast" : ""));
    }
    return entries;
}

std::vector<int32_t> constants() {
    std::vector<int32_t> values;
    for (int i = 0; i < ConstantInfo::size(); ++i) values.push_back(ConstantInfo::get(i));
    return values;
}

const char* const kNetwork =
    "const int N = 3;\n"
    "int[1,5] x[N];\n"
    "int[-2,5] y[2];\n"
    "int[0,10] v = 10;\n"
    "int[-5,-1] w;\n"
    "bool b = true;\n"
    "int z[2] = {4, -7};\n"
    "const int K[2] = {8, 9};\n"
    "chan d;\n"
    "chan ch[2];\n"
    "urgent broadcast chan u;\n"
    "clock c;\n"
    "clock g;\n"
    "process P(const int k) {\n"
    "  clock c;\n"
    "  int[0,3] m = k;\n"
    "  state A { c <= 4 }, B, C;\n"
    "  commit B;\n"
    "  urgent C;\n"
    "  init A;\n"
    "  trans A -> B { guard c > 1 && m == k; sync ch[1]!; assign c = 0, m = m + 1; },\n"
    "        B -> C { sync d?; },\n"
    "        C -> A { guard m < N; };\n"
    "}\n"
    "P1 = P(1);\n"
    "Q = P(2);\n"
    "system P1, Q;\n";

TEST(CommonBuilder, FillsTheGlobalTablesInDeclarationOrder) {
    ParsedModel m(kNetwork);
    Ref<System> system = m.build();

    // Locals follow every global, process by process; the local c hides the global one.
    EXPECT_EQ(clockNames(), (Names{"t(0)", "c", "g", "P1.c", "Q.c"}));
    EXPECT_EQ(integerEntries(), (Names{
                                    "x[0] [1,5]=1", "x[1] [1,5]=1", "x[2] [1,5]=1",       // no 0 in range
                                    "y[0] [-2,5]=0", "y[1] [-2,5]=0",                     // 0 in range
                                    "v [0,10]=10",                                        // initialiser
                                    "w [-5,-1]=-5",                                       // lower bound
                                    "b [0,1]=1",                                          //
                                    "z[0] [-32767,32767]=4", "z[1] [-32767,32767]=-7",    // list
                                    "P1.m [0,3]=1", "Q.m [0,3]=2",                        // parameter
                                }));
    EXPECT_EQ(channelEntries(), (Names{"1 d", "2 ch[0]", "3 ch[1]", "4 u urgent broadcast"}));
    EXPECT_EQ(constants(), (std::vector<int32_t>{3, 8, 9}));

    const auto& globals = m.document.getGlobals().frame;
    KIVO::symbol_t n, x, ch, k, c;
    ASSERT_TRUE(globals.resolve("N", n));
    ASSERT_TRUE(globals.resolve("x", x));
    ASSERT_TRUE(globals.resolve("ch", ch));
    ASSERT_TRUE(globals.resolve("K", k));
    ASSERT_TRUE(globals.resolve("c", c));
    EXPECT_EQ(m.builder->getIndex(-1, n), 0);  // a ConstantInfo index
    EXPECT_EQ(m.builder->getIndex(-1, k), 1);
    EXPECT_EQ(m.builder->getIndex(-1, x), 0);  // an IntegerInfo index
    EXPECT_EQ(m.builder->getIndex(-1, ch), 1); // a ChannelInfo index: ids start at 1
    EXPECT_EQ(m.builder->getIndex(-1, c), 1);
    KIVO::symbol_t local = m.process(0).templ->variables.front().symbol;
    EXPECT_EQ(m.builder->getIndex(0, local), 3);
    EXPECT_EQ(m.builder->getIndex(1, local), 4);
    EXPECT_EQ(m.builder->getIndex(1, x), 0); // globals are seen from every process
}

TEST(CommonBuilder, InitialValuesAreClampedIntoTheirRange) {
    // The type checker refuses such initialisers; the loader clamps what reaches it.
    ParsedModel m("int[0,10] v = 15;\nint[-3,-1] w = 0;\nint[2,1] e;\n"
                  "process P() { state S; init S; }\nsystem P;\n",
                  true, false);
    m.build();
    EXPECT_EQ(integerEntries(), (Names{"v [0,10]=10", "w [-3,-1]=-1", "e [2,2]=2"}));
}

TEST(CommonBuilder, BuildsProcessesLocationsAndEdges) {
    ParsedModel m(kNetwork);
    Ref<System> system = m.build();
    ASSERT_EQ(system->getProcessCount(), 2);
    for (int p = 0; p < 2; ++p) {
        Process* process = system->getProcess(p);
        SCOPED_TRACE(process->getName());
        EXPECT_STREQ(process->getName(), p == 0 ? "P1" : "Q");
        ASSERT_EQ(process->getLocationCount(), 3);
        EXPECT_EQ(process->getInitial(), 0);
        const ControlState& a = *process->getControlState(0);
        const ControlState& b = *process->getControlState(1);
        const ControlState& cc = *process->getControlState(2);
        EXPECT_STREQ(a.getName(), "A");
        EXPECT_FALSE(a.isCommitted() || a.isUrgent());
        EXPECT_TRUE(b.isCommitted() && !b.isUrgent());
        EXPECT_TRUE(cc.isUrgent() && !cc.isCommitted());
        EXPECT_STREQ(a.getInvariantText(), "c <= 4");
        ASSERT_TRUE(b.getInvariant()); // an invariant that always holds, never null
        std::set<int32_t> none;
        b.getInvariant()->collectClocks(none);
        EXPECT_TRUE(none.empty());

        const auto& edges = process->getTransitions();
        ASSERT_EQ(edges.size(), 3u);
        const int32_t localClock = 3 + p;
        EXPECT_EQ(edges[0]->getSource(), 0);
        EXPECT_EQ(edges[0]->getTarget(), 1);
        EXPECT_EQ(edges[0]->getProcessIndex(), p);
        EXPECT_EQ(edges[2]->getIndex(), 2);
        // A bound against a constant mentions the reference clock.
        EXPECT_EQ(edges[0]->getGuardClocks(), (std::set<int32_t>{0, localClock}));
        EXPECT_EQ(edges[0]->getResetClocks(), std::set<int32_t>{localClock});
        EXPECT_STREQ(edges[0]->getSyncText(), "ch[1]!");
        EXPECT_STREQ(edges[1]->getSyncText(), "d?");
        EXPECT_STREQ(edges[2]->getSyncText(), "tau");
        EXPECT_EQ(edges[2]->getSync()->getRange(), std::make_pair(0, 0));
        EXPECT_TRUE(edges[1]->getGuardClocks().empty());
        EXPECT_TRUE(edges[1]->getResetClocks().empty());
    }
}

TEST(CommonBuilder, RuntimeModelEvaluatesAsTheText) {
    ParsedModel m(kNetwork);
    Ref<System> system = m.build();
    system->analyse();
    GlobalState* s = system->initialState();
    std::vector<int32_t> values(s->getVariables(), s->getVariables() + IntegerInfo::size());
    EXPECT_EQ(values, (std::vector<int32_t>{1, 1, 1, 0, 0, 10, -5, 1, 4, -7, 1, 2}));

    const Transition& send = *system->getProcess(0)->getTransitions()[0];
    const Transition& receive = *system->getProcess(0)->getTransitions()[1];
    const Transition& back = *system->getProcess(1)->getTransitions()[2];
    EXPECT_TRUE(send.evaluateGuard(s)); // m == k with m = k = 1
    EXPECT_EQ(send.evaluateSync(s), 3); // ch[1] has id 3
    EXPECT_EQ(receive.evaluateSync(s), -1);
    EXPECT_EQ(back.evaluateSync(s), 0);
    EXPECT_TRUE(back.evaluateGuard(s)); // Q.m = 2 < N
    send.apply(s);
    EXPECT_EQ(s->getVariables()[10], 2);   // P1.m
    EXPECT_FALSE(send.evaluateGuard(s));   // m == k no longer holds
    s->getVariables()[11] = 3;
    EXPECT_FALSE(back.evaluateGuard(s));   // 3 < N fails
    s->destroy();
}

} // namespace

namespace {

struct WriteCase {
    const char* update;
    Names ints;
    Names clocks;
};

// Definite writes of updates, in the context of process P1 = P(j, cs[1], 2).
const WriteCase kWriteCases[] = {
    {"x = 0, i = i + 1", {"i"}, {"x"}},
    {"f ? (x = 0) : (y = 0)", {}, {}},              // each branch resets another clock
    {"f ? (x = 0) : (x = 3)", {}, {"x"}},             // reset on both branches
    {"f ? (i = 1) : ((i = 2) + (j = 2))", {"i"}, {}}, // only the common part is certain
    {"(f = true) ? i = 1 : i = 2", {"i", "f"}, {}}, // the condition is always evaluated
    {"(i = 1) && (j = 2)", {"i"}, {}},               // the right operand may be skipped
    {"(i = 0) || (j = 2)", {"i"}, {}},
    {"a[1] = 1", {"a[1]"}, {}},
    {"a[N] = 1", {"a[2]"}, {}},                      // a constant index
    {"a[n] = 1", {}, {}},                            // n may be 0, 1 or 2
    {"m[1][2] = 1", {"m[1][2]"}, {}},
    {"cs[2] = 0", {}, {"cs[2]"}},
    {"r = 5", {"j"}, {}},                            // a reference parameter
    {"rc = 0", {}, {"cs[1]"}},
    {"cs[id] = 0", {}, {"cs[2]"}},                    // a parameter: constant per process
    {"cs[n] = 0", {}, {}},
    {"i++, --j", {"i", "j"}, {}},
    {"i = (j = 3)", {"i", "j"}, {}},
    {"(f ? i : j) = 4", {}, {}},
    {"(f ? i : i) = 4", {"i"}, {}},
    {"(i = 1) = 2", {"i"}, {}},
    {"rec.q = 1", {"rec.q"}, {}},
    {"a[i = 1] = 0", {"i"}, {}},                     // the index is evaluated; the element is not certain
    {"1", {}, {}},
};

std::string writeModel() {
    std::string text =
        "const int N = 2;\n"
        "clock x, y;\n"
        "int[0,100] i, j;\n"
        "int a[3];\n"
        "int m[2][3];\n"
        "clock cs[3];\n"
        "bool f;\n"
        "int[0,2] n;\n"
        "struct { int p; int q; } rec;\n"
        "process P(int &r, clock &rc, const int id) {\n"
        "  state S; init S;\n"
        "  trans ";
    bool first = true;
    for (const WriteCase& c : kWriteCases) {
        if (!first) text += ",\n    ";
        first = false;
        text += std::string("S -> S { assign ") + c.update + "; }";
    }
    text += ";\n}\nP1 = P(j, cs[1], 2);\nsystem P1;\n";
    return text;
}

} // namespace

TEST(CommonBuilder, CollectWritesFindsOnlyDefiniteWrites) {
    ParsedModel m(writeModel());
    Ref<System> system = m.build();
    KIVO::process_t& p = m.process(0);
    auto edge = p.templ->transitions.begin();
    const auto& runtimeEdges = system->getProcess(0)->getTransitions();
    for (std::size_t k = 0; k < std::size(kWriteCases); ++k, ++edge) {
        const WriteCase& c = kWriteCases[k];
        SCOPED_TRACE(c.update);
        std::set<int32_t> ints, clocks;
        m.builder->collectWrites(p, edge->assign, ints, clocks);
        Names intNames, clockNames;
        for (int32_t v : ints) intNames.push_back(IntegerInfo::get(v).name);
        for (int32_t v : clocks) clockNames.push_back(ClockInfo::getName(v));
        EXPECT_EQ(intNames, c.ints);
        EXPECT_EQ(clockNames, c.clocks);
        // The edge's reset set is the clock part.
        EXPECT_EQ(runtimeEdges[k]->getResetClocks(), clocks);
    }
}

namespace {

std::string oneProcess(const std::string& declarations, const std::string& instance = "P1 = P();") {
    return declarations + "process P() { state S; init S; }\n" + instance + "\nsystem P1;\n";
}

// The message of the ModelLoadError that building throws, "" when none is thrown; the
// tables are empty afterwards either way a refusal went.
std::string refusal(ParsedModel& m, int spareClocks = 0) {
    try {
        m.build(spareClocks);
    } catch (const ModelLoadError& e) {
        EXPECT_EQ(ClockInfo::size() + IntegerInfo::size() + ChannelInfo::size() + ConstantInfo::size(), 0);
        return e.what();
    }
    return "";
}

} // namespace

TEST(CommonBuilder, RefusesModelsTheRuntimeCannotHold) {
    {
        // With the reference clock exactly the most a zone holds.
        ParsedModel m(oneProcess("clock c[254];\n"));
        EXPECT_EQ(refusal(m), "");
        EXPECT_EQ(ClockInfo::size(), ClockInfo::kMaxClocks);
    }
    {
        ParsedModel m(oneProcess("clock c[254];\n"));
        EXPECT_EQ(refusal(m, 1), "Too many clocks: at most 254 are supported, the reference clock included");
    }
    {
        ParsedModel m(oneProcess("int i; clock c[1000000];\n"));
        EXPECT_EQ(refusal(m), "Too many clocks: at most 255 are supported, the reference clock included");
    }
    {
        // Location indices are 16-bit in states and compiled code.
        std::string text = "process P() { state s0";
        for (int i = 1; i <= 32767; ++i) text += ", s" + std::to_string(i);
        text += "; init s0; }\nP1 = P();\nsystem P1;\n";
        ParsedModel m(text);
        EXPECT_EQ(refusal(m), "Too many locations in process P1: at most 32767 are supported");
    }
    {
        // Process-local clocks count too.
        ParsedModel m("process P() { clock c[200]; state S; init S; }\nP1 = P(); P2 = P();\nsystem P1, P2;\n");
        EXPECT_NE(refusal(m), "");
    }
}

TEST(CommonBuilder, RefusesStatesTooLargeBeforeBuildingAnyOfThem) {
    struct Case {
        std::string text;
        std::string prefix;  // of the message
    };
    const std::string needs = "State too large: ";
    const Case cases[] = {
        {oneProcess("int a[100000000];\n"), needs + "a needs 400000000 bytes in every state, and "},
        // Sizes multiply in 64 bits, beyond the int range, and saturate.
        {oneProcess("int a[100000][100000];\n"), needs + "a needs 40000000000 bytes in every state, and "},
        {oneProcess("bool a[2000000000][2000000000][2000000000];\n"), needs + "a needs more than 4398046511104 bytes"},
        // Earlier declarations, process-local ones and the clocks so far count.
        {oneProcess("int a[200000];\nint b[100000];\n"), needs + "b needs 400000 bytes in every state, and "},
        {"process P() { int b[300000]; state S; init S; }\nP1 = P();\nsystem P1;\n",
         needs + "P1.b needs 1200000 bytes in every state, and "},
        {oneProcess("clock c[250];\nint a[250000];\n"), needs + "a needs 1000000 bytes in every state, and "},
    };
    for (const Case& c : cases) {
        ParsedModel m(c.text);
        ASSERT_FALSE(m.errors.hasErrors()) << c.text;
        const std::string message = refusal(m);
        EXPECT_EQ(message.substr(0, c.prefix.size()), c.prefix) << message;
        EXPECT_NE(message.find("of the 1048576 bytes a state may take are left"), std::string::npos) << message;
    }
    // Constants are not part of the state.
    {
        ParsedModel m(oneProcess("const int k[3] = {1, 2, 3};\nint a[1000];\n"));
        EXPECT_EQ(refusal(m), "");
    }
}

TEST(CommonBuilder, RefusesChannelsBeyondTheLimitBeforeBuildingAny) {
    const std::string needs = "Too many channels: ";
    const std::string limit = "; at most 65536 are supported";
    struct Case {
        std::string text;
        std::string message;  // "" when the model loads
    };
    const Case cases[] = {
        {oneProcess("chan c[65536];\n"), ""},
        {oneProcess("chan c[65537];\n"), needs + "c needs 65537 and 0 are declared before it" + limit},
        // Earlier channels count, urgent and broadcast ones alike.
        {oneProcess("chan d;\nurgent broadcast chan c[65536];\n"),
         needs + "c needs 65536 and 1 are declared before it" + limit},
        // Sizes multiply in 64 bits, beyond the int range, and saturate.
        {oneProcess("chan c[65536][65536];\n"), needs + "c needs 4294967296 and 0 are declared before it" + limit},
        {oneProcess("urgent chan c[2000000000][2000000000][2000000000];\n"),
         needs + "c needs more than 1099511627776 and 0 are declared before it" + limit},
        // Process-local channels count once per process.
        {"process P() { chan c[40000]; state S; init S; }\nP1 = P(); P2 = P();\nsystem P1, P2;\n",
         needs + "P2.c needs 40000 and 40000 are declared before it" + limit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParsedModel m(c.text);
        ASSERT_FALSE(m.errors.hasErrors());
        EXPECT_EQ(refusal(m), c.message);
        if (c.message.empty()) {
            EXPECT_EQ(ChannelInfo::size(), ChannelInfo::kMaxChannels);
        }
        clearLoadingTables();
    }
}

TEST(CommonBuilder, TheLargestStateThatFitsIsBuilt) {
    for (int spare : {0, 1}) {
        // One process, the reference clock, one clock and the spare ones: the most
        // integers whose state fits, found from the state layout alone.
        int most = 0;
        while (GlobalState::compactBytes(1, most + 1, 2 + spare) <= std::size_t(CommonBuilder::kMaxStateBytes)) ++most;
        ParsedModel fits(oneProcess("clock x;\nint a[" + std::to_string(most) + "];\n"));
        EXPECT_EQ(refusal(fits, spare), "") << spare;
        clearLoadingTables();
        ParsedModel over(oneProcess("clock x;\nint a[" + std::to_string(most + 1) + "];\n"));
        EXPECT_NE(refusal(over, spare), "") << spare;
    }
}

TEST(CommonBuilder, RefusesDeclarationsThatCannotBeEvaluated) {
    struct Case {
        std::string text;
        bool typeCheck;
        std::string message;
    };
    const Case cases[] = {
        // A size given by a parameter is known only per process.
        {"process P(const int n) { int a[n]; state S; init S; }\nP1 = P(0);\nsystem P1;\n", true,
         "Array size 0 in the declaration of P1.a is not positive"},
        {"process P(const int n) { clock a[n]; state S; init S; }\nP1 = P(-2);\nsystem P1;\n", true,
         "Array size -2 in the declaration of P1.a is not positive"},
        {oneProcess("int a[2] = {1, 2, 3};\n"), false, "Initialiser of the declaration of a does not match the array size"},
        {oneProcess("int i;\nint a[i];\n"), false, "Cannot evaluate the declaration of a"},
        {oneProcess("int i;\nint[0,i] k;\n"), false, "Cannot evaluate the declaration of k"},
        {oneProcess("const int N = 1 / 0;\n"), false, "Cannot evaluate the declaration of N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParsedModel m(c.text, true, c.typeCheck);
        EXPECT_EQ(refusal(m), c.message);
    }
    // A refused model leaves nothing behind: the next one loads from empty tables.
    ParsedModel good(oneProcess("int[0,3] k = 2;\n"));
    good.build();
    EXPECT_EQ(integerEntries(), Names{"k [0,3]=2"});
    EXPECT_EQ(clockNames(), Names{"t(0)"});
}
