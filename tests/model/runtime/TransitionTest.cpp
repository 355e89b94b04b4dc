/*
 * Exercises transitions built by the fixture's edge helper: plain and clock guard evaluation
 * against a State, apply and findResets on the update, the ResetIndicator and RegionRecorder
 * visitors, and the text printers of edges and location invariants. Tests that touch clocks or
 * variables first register them through ClockInfo and IntegerInfo, because guards and updates
 * index into those tables. Warnings are switched globally and stderr is captured, so a failing
 * guard can be checked for printing its message only when warnings are on.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ModelFixture.h"
#include "model/base/Bug.h"
#include "model/expressions/CommaExpression.h"
#include "model/expressions/Dereference.h"
#include "model/formulas/ClockExpr.h"
#include "model/runtime/ClockAssign.h"
#include "model/runtime/IntegerAssign.h"
#include "model/states/RegionRecorder.h"
#include "model/states/ResetIndicator.h"

namespace {

using namespace fixture;

class TransitionTest : public ModelTest {};

TEST_F(TransitionTest, GuardFailureIsFalseWithOneWarningOnlyWhenWarningsAreOn) {
    // Each setting reruns the same failing probes, so one pass checks a printed message and the
    // other checks silence, with a false result both times.
    for (bool warnings : {false, true}) {
        Warnings::setEnabled(warnings);
        State state({0});
        Ref<Transition> failing = edge(0, 0, sync(0), new Probe(7, 7, 7, true));
        testing::internal::CaptureStderr();
        // evaluateGuard turns the probe's failure into false instead of letting it escape, unlike
        // apply further down.
        EXPECT_FALSE(failing->evaluateGuard(state));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, warnings ? "Cannot evaluate guard: probe 7 fails\n" : "");

        // The clock guard reports its failure the same way.
        Ref<Transition> failingClock =
            edge(0, 0, sync(0), constant(1), new TCTLExpressionAdaptor(new Probe(8, 8, 8, true)));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(failingClock->evaluateClockGuard(state));
        err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, warnings ? "Cannot evaluate guard: probe 8 fails\n" : "");
    }
}

TEST_F(TransitionTest, GuardsAndUpdatesEvaluateOnTheState) {
    // t(0) is added first so that x does not take index 0, which the clock expressions below use
    // as the other side of each bound.
    ClockInfo::addClock("t(0)");
    int x = ClockInfo::addClock("x");
    IntegerInfo::addVariable("v", 0, 10, 0);
    State state({0});

    EXPECT_TRUE(edge(0, 0, sync(0), constant(2))->evaluateGuard(state));
    EXPECT_FALSE(edge(0, 0, sync(0), constant(0))->evaluateGuard(state));

    // x <= 3 constrains the zone and holds; then x >= 5 empties it.
    Ref<Transition> upper = edge(0, 0, sync(0), constant(1),
                                 new ClockExpr(constant(x), constant(0), constant(3), false));
    EXPECT_TRUE(upper->evaluateClockGuard(state));
    // The zone stores bounds in raw form, so the check compares against rawBound(3, false), not
    // the plain 3.
    EXPECT_EQ(state.zone()->get(x, 0), rawBound(3, false));
    Ref<Transition> lower = edge(0, 0, sync(0), constant(1),
                                 new ClockExpr(constant(0), constant(x), constant(-5), false));
    // This reads 0 - x <= -5, that is x >= 5, which contradicts the x <= 3 already stored in the
    // same zone, so the clock guard fails.
    EXPECT_FALSE(lower->evaluateClockGuard(state));

    // apply runs the assignment for its effect; without one it does nothing.
    Ref<Transition> assign =
        edge(0, 0, sync(0), constant(1), alwaysTrue(), new IntegerAssign(constant(0), constant(4)));
    assign->apply(state);
    // v is index 0 in the valuation; its initial 0 is now 4.
    EXPECT_EQ((*state->getValuation())[0], 4);
    // edge(0, 0) carries no assignment, so the valuation keeps 4.
    edge(0, 0)->apply(state);
    EXPECT_EQ((*state->getValuation())[0], 4);

    // An assignment that cannot be evaluated lets its exception through.
    Ref<Transition> failing =
        edge(0, 0, sync(0), constant(1), alwaysTrue(), new Probe(1, 1, 1, true));
    EXPECT_THROW(failing->apply(state), CannotEvaluateExpression);
}

TEST_F(TransitionTest, FindResetsReportsClockValuesAndLeavesTheStateAlone) {
    ClockInfo::addClock("t(0)");
    ClockInfo::addClock("x");
    ClockInfo::addClock("y");
    IntegerInfo::addVariable("v", 0, 10, 1);
    State state({0});

    // v := 5, then y := v: the reset sees the updated copy of the values.
    Ref<Expression> update =
        new CommaExpression(new IntegerAssign(constant(0), constant(5)),
                            new ClockAssign(constant(2), new Dereference(constant(0))));
    Ref<Transition> t = edge(0, 0, sync(0), constant(1), alwaysTrue(), update);
    // Every slot starts at -1, so the checks can tell which clocks findResets wrote: only clock 2,
    // y, gets 5.
    float out[3] = {-1, -1, -1};
    t->findResets(state, out);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[2], 5.0f);
    // v still holds its initial 1 and y keeps no bound, so the update ran on copies and not on the
    // state.
    EXPECT_EQ((*state->getValuation())[0], 1);
    EXPECT_EQ(state.zone()->get(2, 0), kNoBound);

    // ResetIndicator writes resets into the float array; its constrain accepts without narrowing
    // the zone, and getCost reports the 3 just added.
    ResetIndicator indicator(state, out);
    indicator.reset(2, 7);
    EXPECT_EQ(out[2], 7.0f);
    EXPECT_TRUE(indicator.constrain(1, 0, 1));
    EXPECT_EQ(state.zone()->get(1, 0), kNoBound);
    indicator.addCost(3);
    EXPECT_EQ(indicator.getCost(), 3);
    EXPECT_EQ(indicator.getLocation(0), 0);
    try {
        indicator.getGlobalState();
        FAIL();
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "ResetIndicator cannot return GlobalState");
    }

    // The exact output keeps what a float rounds (2^24 + 1 is no float).
    int32_t exact[3] = {-1, -1, -1};
    ResetIndicator exactIndicator(state, out, exact);
    // Clock 2 is not reset here, so its exact slot keeps -1.
    exactIndicator.reset(1, 16777217);
    EXPECT_EQ(exact[1], 16777217);
    EXPECT_EQ(exact[2], -1);
    EXPECT_NE(static_cast<int64_t>(out[1]), 16777217);

    // RegionRecorder refuses getGlobalState with a Bug, just as ResetIndicator does.
    RegionRecorder recorder(state);
    try {
        recorder.getGlobalState();
        FAIL();
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "RegionRecorder cannot return GlobalState");
    }
}

TEST_F(TransitionTest, Printers) {
    Ref<Transition> a = edge(0, 1);
    Ref<Transition> b = edge(1, 0);
    Ref<Transition> c = edge(0, 0);
    Ref<Process> p = process("P", 2, {a, b, c});
    Ref<System> s = system({process("Q", 1, {}), p});
    p->analyse();

    std::ostringstream ref;
    c->printRef(ref);
    // P sits at index 1 after Q, and c is the third edge handed to it; the reference prints as 1
    // 3.
    EXPECT_EQ(ref.str(), "1 3\n");

    struct Case {
        const char* guard;
        const char* sync;
        const char* assign;
        int indent;
        const char* expected;
    };
    // Null and empty guard texts both print true. An empty or null assign text adds nothing, a
    // null sync leaves an empty field between commas, and indent puts that many tabs before the
    // edge and before the guard.
    const Case cases[] = {
        {nullptr, "c!", "", 1, "\tP.L0->P.L1 { \ttrue, c! }"},
        {"", "c!", nullptr, 0, "P.L0->P.L1 { true, c! }"},
        {"x > 2", nullptr, "x = 0", 2, "\t\tP.L0->P.L1 { \t\tx > 2, , x = 0 }"},
        {"v == 1", "tau", "v = 2", 0, "P.L0->P.L1 { v == 1, tau, v = 2 }"},
    };
    for (const Case& k : cases) {
        a->setGuard(constant(1), alwaysTrue(), k.guard);
        a->setSync(sync(0), k.sync);
        a->setAssign(Ref<Expression>(), k.assign);
        std::ostringstream out;
        a->printEdge(out, k.indent);
        EXPECT_EQ(out.str(), k.expected);
    }
    // The last case left tau as the sync text; passing nullptr clears it instead of keeping the
    // old text.
    EXPECT_STREQ(a->getSyncText(), "tau");
    a->setSync(sync(0), nullptr);
    EXPECT_EQ(a->getSyncText(), nullptr);

    std::ostringstream ignored;
    try {
        // Edges print through printEdge and printRef; print throws a Bug.
        a->print(ignored);
        FAIL();
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Transition::print() should NOT be used !!");
    }
}

TEST_F(TransitionTest, InvariantPrinter) {
    ControlState l(0, "idle", false, false);
    std::ostringstream none;
    l.printInvariant(none);
    // With no invariant text the braces hold only a space; with text there is no space before the
    // closing brace.
    EXPECT_EQ(none.str(), "{ }\n");

    l.setInvariant(alwaysTrue(), "x <= 3");
    std::ostringstream some;
    l.printInvariant(some);
    EXPECT_EQ(some.str(), "{ x <= 3}\n");
    EXPECT_STREQ(l.getInvariantText(), "x <= 3");

    l.setInvariant(alwaysTrue(), "");
    std::ostringstream empty;
    l.printInvariant(empty);
    EXPECT_EQ(empty.str(), "{ }\n");

    // A null expression and null text leave getInvariant false and the text null.
    l.setInvariant(Ref<AbstractTCTLExpression>(), nullptr);
    EXPECT_EQ(l.getInvariantText(), nullptr);
    EXPECT_FALSE(l.getInvariant());
}

}  // namespace
