#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "constraints/Cdd.h"
#include "engine/trace/OneStepTrace.h"
#include "model/runtime/Process.h"
#include "model/runtime/Transition.h"
#include "model/states/GlobalState.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/IntegerInfo.h"
#include "model/zones/RawBound.h"
#include "model/zones/UnpackedRegion.h"
#include "server/CommandTable.h"
#include "server/InputReader.h"
#include "server/Options.h"
#include "server/Protocol.h"
#include "server/Server.h"
#include "server/ServerState.h"
#include "tests/server/ServerTestSupport.h"

namespace {

// Clocks t(0), x, y; variables a, c[0], c[1], P1.b; P1 sends on go from idle (x <= 5) to
// busy when x >= 2 and resets x, Q receives on go in its only location.
const char* const kModel =
    "<nta>\n"
    "<declaration>int a, c[2]; clock x, y; chan go;</declaration>\n"
    "<template><name>P</name><parameter>int v; const N</parameter><declaration>int b;</declaration>\n"
    "<location id=\"id0\"><name>idle</name><label kind=\"invariant\">x &lt;= 5</label></location>\n"
    "<location id=\"id1\"><name>busy</name></location>\n"
    "<init ref=\"id0\"/>\n"
    "<transition><source ref=\"id0\"/><target ref=\"id1\"/><label kind=\"guard\">x &gt;= 2</label>"
    "<label kind=\"synchronisation\">go!</label><label kind=\"assignment\">x := 0</label></transition>\n"
    "<transition><source ref=\"id1\"/><target ref=\"id0\"/><label kind=\"guard\">a &gt; 7</label></transition>\n"
    "</template>\n"
    "<template><name>Q</name>\n"
    "<location id=\"id2\"><name>q0</name></location>\n"
    "<init ref=\"id2\"/>\n"
    "<transition><source ref=\"id2\"/><target ref=\"id2\"/><label kind=\"synchronisation\">go?</label></transition>\n"
    "</template>\n"
    "<instantiation>P1 := P(a, 3);</instantiation>\n"
    "<system>system P1, Q;</system>\n"
    "</nta>\n.\n";

// Reads a state block with the loaded model and writes it back in the current zone format.
void handleEchoState() {
    ensureModelChecker();
    ModelChecker& checker = *serverState().modelChecker;
    GlobalState* state = readState(serverInput(), *checker.getSystem(), *checker.getAllocator());
    serverOutput() << "ok\n";
    printState(serverOutput(), state, serverOptions().zoneFormat);
    checker.freeState(state);
}

const CommandEntry kEcho{"echoState", 100, handleEchoState};

constexpr auto lookupWithEcho = server_test::lookupWith<&kEcho>;

class ModelCommandsTest : public server_test::ServerStateTest {
protected:

    // The replies after the greeting.
    static std::string session(const std::string& input) {
        std::istringstream in(input);
        std::ostringstream out;
        EXPECT_EQ(runServer(in, out, lookupWithEcho), 0);
        std::string text = out.str();
        EXPECT_EQ(text.substr(0, 5), "ok\n.\n");
        return text.substr(5);
    }
    static void load() {
        std::string reply = session(std::string("newXMLSystem2\n") + kModel);
        ASSERT_EQ(reply.substr(0, 5), "ok\n.\n") << reply;
    }
    static ModelChecker& checker() {
        ensureModelChecker();
        return *serverState().modelChecker;
    }
    static const Transition* edge(int process, int index) {
        return loadedSystem->getProcess(process)->getTransitions()[index].get();
    }
    static std::string print(const GlobalState* state) {
        std::ostringstream out;
        printState(out, state, 1);
        return out.str();
    }
    // A state of the model read from a block.
    static GlobalState* state(const std::string& block) {
        std::istringstream in(block);
        InputReader reader(in);
        return readState(reader, *checker().getSystem(), *checker().getAllocator());
    }
};

TEST_F(ModelCommandsTest, HiddenClockAndCounterAreInTheTablesButNotInTheReply) {
    serverOptions().record.trace = 3;
    load();
    EXPECT_EQ(ClockInfo::size(), 4);
    EXPECT_STREQ(ClockInfo::getName(3), "#tau");
    EXPECT_EQ(ClockInfo::getTauIndex(), 3);
    EXPECT_EQ(cdd_clock_count(), 4);
    EXPECT_EQ(IntegerInfo::find("#depth"), -1);

    session("setOptions\ntrace 2\n.\n");
    EXPECT_FALSE(serverState().modelChecker);
    EXPECT_EQ(ClockInfo::size(), 0);  // discarding the checker unloaded the model
    EXPECT_EQ(ClockInfo::getTauIndex(), -1);
    checker();
    EXPECT_EQ(ClockInfo::size(), 3);
    EXPECT_EQ(IntegerInfo::size(), 5);
    EXPECT_EQ(IntegerInfo::nonHiddenCount(), 4);
    EXPECT_EQ(IntegerInfo::find("#depth"), 4);
    EXPECT_EQ(cdd_clock_count(), 3);

    // Reloading after every discard keeps working: nothing of a load survives it.
    for (int round = 0; round < 3; ++round) {
        resetModelChecker();
        EXPECT_FALSE(loadedSystem);
        EXPECT_EQ(IntegerInfo::size(), 0);
        checker();
        EXPECT_EQ(IntegerInfo::size(), 5);
    }
}

TEST_F(ModelCommandsTest, FailedLoadsLeaveNoModelBehind) {
    load();
    // A document with errors keeps the previous one; its checker is rebuilt on demand.
    KIVO::TimedAutomataSystem* previous = serverState().currentSystem;
    std::string reply = session("newXMLSystem2\n<nta><declaration>int a</declaration><system>system;</system></nta>\n.\n");
    EXPECT_EQ(reply.substr(0, 9), "ok\nerror\n") << reply;
    EXPECT_EQ(serverState().currentSystem, previous);
    EXPECT_FALSE(loadedSystem);
    EXPECT_EQ(checker().getSystem()->getProcessCount(), 2);

    // A model the runtime cannot hold: an error block after the description's "." line,
    // the tables empty again, and the next document loads.
    reply = session(
        "newXMLSystem2\n<nta><declaration>clock x[300];</declaration><template><name>P</name>"
        "<location id=\"i0\"/><init ref=\"i0\"/></template><system>system P;</system></nta>\n.\n");
    EXPECT_EQ(reply, "ok\n.\nerror\nToo many clocks: at most 255 are supported, the reference clock included\n.\n");
    EXPECT_FALSE(loadedSystem);
    EXPECT_EQ(ClockInfo::size(), 0);
    EXPECT_FALSE(cdd_is_initialised());
    load();
    EXPECT_EQ(ClockInfo::size(), 3);
}

TEST_F(ModelCommandsTest, StatesOfTheLoadedModelRoundTripInBothZoneFormats) {
    load();
    // P1 busy, Q q0; 1 <= x <= 4, y < 7, x - y <= 0; values.
    const std::string block = "1\n0\n.\n1\n0\n8\n.\n0\n1\n-2\n.\n2\n0\n15\n.\n1\n2\n0\n.\n.\n5\n-1\n2\n9\n.\n";
    std::string minimal = session("echoState\n" + block);
    EXPECT_EQ(minimal, "ok\n1\n0\n.\n0\n1\n-2\n.\n1\n0\n8\n.\n1\n2\n0\n.\n2\n0\n15\n.\n.\n5\n-1\n2\n9\n.\n");
    // Reading the minimal form back gives the same form again.
    EXPECT_EQ(session("echoState\n" + minimal.substr(3)), minimal);

    session("setOptions\nzoneFormat 0\n.\n");
    std::string all = session("echoState\n" + block);
    // Every bound of the closed zone, the diagonal included.
    for (const char* diagonal : {"\n0\n0\n0\n.\n", "\n1\n1\n0\n.\n", "\n2\n2\n0\n.\n"})
        EXPECT_NE(all.find(diagonal), std::string::npos) << all;
    EXPECT_EQ(session("echoState\n" + all.substr(3)), all);
    // And the minimal form of what format 0 wrote is the minimal form of the original.
    session("setOptions\nzoneFormat 1\n.\n");
    EXPECT_EQ(session("echoState\n" + all.substr(3)), minimal);
}

TEST_F(ModelCommandsTest, StateReadErrorsAreErrorRepliesAndTheRestIsReadAsCommands) {
    load();
    EXPECT_EQ(session("echoState\n2\n0\n.\n.\n0\n0\n0\n0\n.\nversion\n").substr(0, 50),
              "error\nState inconsistent with current system\n.\nerr");
    EXPECT_EQ(session("echoState\n0\n0\n.\n3\n0\n1\n.\n.\n0\n0\n0\n0\n.\n").substr(0, 47),
              "error\nState inconsistent with current system\n.\n");
    EXPECT_EQ(session("echoState\n0\n0\n.\n.\n0\n0\n0\n0\n0\n").substr(0, 52),
              "error\nNo terminating . after integer assignment\n.\n");
}

TEST_F(ModelCommandsTest, EnabledTransitionsAreTheSourceRestrictedByTheClockGuards) {
    load();
    ModelChecker& mc = checker();
    std::vector<CollectSuccessorSink::Entry> entries;

    // x = y = 0: the guard x >= 2 needs time first, so nothing is enabled as given.
    GlobalState* initial = mc.getInitialState();
    mc.getTransitions(initial, entries);
    EXPECT_TRUE(entries.empty());

    // 0 <= x <= 4: the synchronisation, sender first, restricted to 2 <= x <= 4, nothing moved.
    GlobalState* s = state("0\n0\n.\n1\n0\n8\n.\n.\n0\n0\n0\n0\n.\n");
    mc.getTransitions(s, entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].transitions, (std::vector<const Transition*>{edge(0, 0), edge(1, 0)}));
    EXPECT_EQ(print(entries[0].state), "0\n0\n.\n0\n1\n-4\n.\n1\n0\n8\n.\n.\n0\n0\n0\n0\n.\n");
    EXPECT_EQ(print(s), "0\n0\n.\n1\n0\n8\n.\n.\n0\n0\n0\n0\n.\n");
    mc.freeState(entries[0].state);
    entries.clear();

    // An empty zone has no transition.
    GlobalState* empty = state("0\n0\n.\n1\n0\n2\n.\n0\n1\n-4\n.\n.\n0\n0\n0\n0\n.\n");
    ASSERT_TRUE(empty->getZone()->isEmpty());
    mc.getTransitions(empty, entries);
    EXPECT_TRUE(entries.empty());
    for (GlobalState* g : {initial, s, empty}) mc.freeState(g);
}

TEST_F(ModelCommandsTest, SuccessorFollowsTheStepWithDelaysOrAnswersNull) {
    load();
    ModelChecker& mc = checker();
    GlobalState* initial = mc.getInitialState();

    // From x = y = 0: delay (up to the invariant x <= 5), take the synchronisation (x >= 2,
    // x := 0), delay again: busy, y - x in [2, 5], x unbounded.
    const Transition* sync[] = {edge(0, 0), edge(1, 0), nullptr};
    GlobalState* next = mc.getSuccessor(initial, Ref<Trace>(new OneStepTrace(sync)));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(print(next), "1\n0\n.\n1\n2\n-4\n.\n2\n1\n10\n.\n.\n0\n0\n0\n0\n.\n");

    // busy -> idle with x >= 6 breaks the invariant x <= 5 of idle.
    const Transition* back[] = {edge(0, 1), nullptr};
    GlobalState* late = state("1\n0\n.\n0\n1\n-12\n.\n.\n8\n0\n0\n0\n.\n");
    EXPECT_EQ(mc.getSuccessor(late, Ref<Trace>(new OneStepTrace(back))), nullptr);

    // No step: the delayed state itself. An empty zone: none.
    const Transition* none[] = {nullptr};
    GlobalState* delayed = mc.getSuccessor(initial, Ref<Trace>(new OneStepTrace(none)));
    ASSERT_NE(delayed, nullptr);
    EXPECT_EQ(print(delayed), "0\n0\n.\n1\n0\n10\n.\n1\n2\n0\n.\n2\n1\n0\n.\n.\n0\n0\n0\n0\n.\n");
    GlobalState* empty = state("0\n0\n.\n1\n1\n1\n.\n.\n0\n0\n0\n0\n.\n");
    EXPECT_EQ(mc.getSuccessor(empty, Ref<Trace>(new OneStepTrace(none))), nullptr);
    for (GlobalState* g : {initial, next, late, delayed, empty}) mc.freeState(g);
}

TEST_F(ModelCommandsTest, TraceBlockReplaysFromTheStartStateAndStopsAtARejectedStep) {
    load();
    ModelChecker& mc = checker();
    GlobalState* start = serverState().currentStartState;
    const Transition* sync[] = {edge(0, 0), edge(1, 0), nullptr};
    std::ostringstream out;
    // The replay is a scope of its own: what the search before it noted is not its notes,
    // which the driver reads after a replay to refuse a trace.
    dbm_note_overflow();
    OutOfRangeBounds::note(DBM_CLAMPED_UPPER);
    printTrace(out, Ref<Trace>(new OneStepTrace(sync)), Ref<Trace>(), start, mc.getSystem(), mc.getAllocator());
    EXPECT_EQ(out.str(), "1\n0\n1\n0\n.\n1\n2\n-4\n.\n2\n1\n10\n.\n.\n0\n0\n0\n0\n.\n0 1\n1 1\n.\n.\n");
    EXPECT_FALSE(OutOfRangeBounds::saturated());
    EXPECT_FALSE(OutOfRangeBounds::clamped);

    // A step the model rejects from the start state (busy with x >= 6, back into idle where
    // x <= 5): no state and no references, but the block is complete.
    const Transition* back[] = {edge(0, 1), nullptr};
    GlobalState* late = state("1\n0\n.\n0\n1\n-12\n.\n.\n8\n0\n0\n0\n.\n");
    std::ostringstream rejected;
    printTrace(rejected, Ref<Trace>(new OneStepTrace(back)), Ref<Trace>(), late, mc.getSystem(),
               mc.getAllocator());
    EXPECT_EQ(rejected.str(), "1\n0\n.\n");
    mc.freeState(late);

    // No trace at all: lengths 0 and 0.
    std::ostringstream empty;
    printTrace(empty, Ref<Trace>(), Ref<Trace>(), start, mc.getSystem(), mc.getAllocator());
    EXPECT_EQ(empty.str(), "0\n0\n.\n");
}

}  // namespace
