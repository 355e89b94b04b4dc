#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ParsedModel.h"
#include "loading/PropertyBuilder.h"
#include "kivo/input/ParseEntryPoints.h"
#include "model/tables/ClockInfo.h"
#include "model/states/GlobalState.h"
#include "model/zones/UnpackedRegion.h"
#include "model/tables/IntegerInfo.h"
#include "model/runtime/Process.h"
#include "model/runtime/Transition.h"

// From model text to verdicts inside one process: the text is parsed, checked, flattened,
// and the zone graph of the runtime model (binary channels, no committed locations) is
// explored by a plain breadth-first search that uses only the runtime edges' guards,
// synchronisations, updates and the locations' invariants. Queries are built by the query
// builder and evaluated on every reachable symbolic state (queries over locations and
// variables only).
namespace {

struct StateDeleter {
    void operator()(GlobalState* s) const { s->destroy(); }
};
using State = std::unique_ptr<GlobalState, StateDeleter>;

class Explorer {
public:
    explicit Explorer(Ref<System> system) : system(std::move(system)) {
        // Above every constant of the test models: extrapolation keeps the search finite
        // and decides nothing differently.
        maxConstants.assign(static_cast<std::size_t>(ClockInfo::size()), kMaxConstant);
    }

    // Every reachable symbolic state that no earlier one covers, the initial one first.
    const std::vector<State>& explore() {
        State initial(system->initialState());
        if (settle(initial.get())) push(std::move(initial));
        for (std::size_t next = 0; next < states.size(); ++next) successors(states[next].get());
        return states;
    }

private:
    static constexpr int32_t kMaxConstant = 20;

    std::vector<int32_t> key(GlobalState* s) const {
        std::vector<int32_t> k;
        for (int p = 0; p < system->getProcessCount(); ++p) k.push_back(s->getLocation(p));
        for (int v = 0; v < IntegerInfo::size(); ++v) k.push_back(s->getVariables()[v]);
        return k;
    }
    // Invariants, delay where time may pass, invariants again, extrapolation.
    bool settle(GlobalState* s) const {
        if (!system->checkInvariants(s)) return false;
        if (system->mayDelay(s)) s->delay();
        if (!system->checkInvariants(s)) return false;
        s->getUnpackedZone()->extrapolateMaxBounds(maxConstants.data());
        return s->closeNonEmpty();
    }
    void push(State s) {
        std::vector<std::size_t>& same = passed[key(s.get())];
        for (std::size_t i : same) {
            if (Zone::containsOrEquals(states[i]->relation(*s))) return;
        }
        same.push_back(states.size());
        states.push_back(std::move(s));
    }
    // Takes the edges (one, or a sender then a receiver) on a copy of s.
    void take(GlobalState* s, const Transition* a, const Transition* b) {
        State t(s->clone());
        if (!a->evaluateClockGuard(t.get()) || (b != nullptr && !b->evaluateClockGuard(t.get()))) return;
        // Resets need a closed zone.
        if (!t->closeNonEmpty()) return;
        try {
            a->apply(t.get());
            if (b != nullptr) b->apply(t.get());
        } catch (const std::exception&) {
            return; // an update out of range: no successor
        }
        t->setLocation(a->getProcessIndex(), a->getTarget());
        if (b != nullptr) t->setLocation(b->getProcessIndex(), b->getTarget());
        if (settle(t.get())) push(std::move(t));
    }
    void successors(GlobalState* s) {
        const int n = system->getProcessCount();
        for (int p = 0; p < n; ++p) {
            for (const auto& e : system->getProcess(p)->getTransitions()) {
                if (e->getSource() != s->getLocation(p) || !e->evaluateGuard(s)) continue;
                const int32_t sync = e->evaluateSync(s);
                if (sync == 0) take(s, e.get(), nullptr);
                if (sync <= 0) continue;
                for (int q = 0; q < n; ++q) {
                    if (q == p) continue;
                    for (const auto& f : system->getProcess(q)->getTransitions()) {
                        if (f->getSource() == s->getLocation(q) && f->evaluateGuard(s) &&
                            f->evaluateSync(s) == -sync) {
                            take(s, e.get(), f.get());
                        }
                    }
                }
            }
        }
    }

    Ref<System> system;
    std::vector<int32_t> maxConstants;
    std::vector<State> states;
    std::map<std::vector<int32_t>, std::vector<std::size_t>> passed;
};

// "T" or "F" per query of the text, for E<> and A[] queries.
std::string verdicts(ParsedModel& m, const char* queries) {
    Ref<System> system = m.build();
    system->analyse();
    Ref<PropertyBuilder> builder(new PropertyBuilder(Ref<CommonBuilder>(m.builder)));
    builder->parse(queries);
    EXPECT_FALSE(builder->hasErrors());
    Explorer explorer(system);
    const std::vector<State>& states = explorer.explore();
    std::string out;
    for (const QueryRecord& q : builder->getProperties()) {
        bool some = false, all = true;
        for (const State& s : states) {
            const bool holds = q.formula->evaluate(s.get());
            some = some || holds;
            all = all && holds;
        }
        if (q.type == queryExistsEventually) out += some ? "T" : "F";
        else if (q.type == queryAlwaysGlobally) out += all ? "T" : "F";
        else out += "?";
    }
    return out;
}

// Mutual exclusion by two flags and a turn, in the old syntax; the broken variant enters
// without looking at the turn.
std::string peterson(bool broken) {
    return std::string(
               "int[0,1] flag[2];\n"
               "int[0,1] turn;\n"
               "process P(const id) {\n"
               "  state idle, want, wait, cs;\n"
               "  init idle;\n"
               "  trans idle -> want { assign flag[id] := 1; },\n"
               "        want -> wait { assign turn := 1 - id; },\n"
               "        wait -> cs { guard flag[1 - id] == 0; },\n") +
           (broken ? "        wait -> cs { guard turn == 1 - id; },\n"
                   : "        wait -> cs { guard turn == id; },\n") +
           "        cs -> idle { assign flag[id] := 0; };\n"
           "}\n"
           "P0 := P(0);\n"
           "P1 := P(1);\n"
           "system P0, P1;\n";
}

TEST(InternalBuilder, MutualExclusionVerdicts) {
    const char* queries =
        "A[] not (P0.cs and P1.cs)\n"
        "E<> P0.cs\n"
        "E<> P1.cs and flag[0] == 0\n"
        "E<> P0.wait and P1.wait and turn == 1\n";
    {
        ParsedModel m(peterson(false), false);
        EXPECT_EQ(verdicts(m, queries), "TTTT");
    }
    {
        ParsedModel m(peterson(true), false);
        EXPECT_EQ(verdicts(m, queries), "FTTT");
    }
}

// A dispatcher hands jobs to workers over an array of channels; a worker's parameter picks
// its channel, and a counter bounds the jobs.
TEST(InternalBuilder, SynchronisationOverChannelArrays) {
    ParsedModel m(
        "const N 2;\n"
        "chan go[N], done;\n"
        "int[0,3] jobs;\n"
        "process Dispatcher {\n"
        "  state ready;\n"
        "  init ready;\n"
        "  trans ready -> ready { guard jobs < 3; sync go[0]!; assign jobs := jobs + 1; },\n"
        "        ready -> ready { guard jobs < 3; sync go[1]!; assign jobs := jobs + 1; },\n"
        "        ready -> ready { sync done?; };\n"
        "}\n"
        "process Worker(const id) {\n"
        "  int[0,3] count;\n"
        "  state idle, busy;\n"
        "  init idle;\n"
        "  trans idle -> busy { sync go[id]?; assign count := count + 1; },\n"
        "        busy -> idle { sync done!; };\n"
        "}\n"
        "W0 := Worker(0);\n"
        "W1 := Worker(1);\n"
        "system Dispatcher, W0, W1;\n",
        false);
    EXPECT_EQ(verdicts(m,
                       "E<> W0.busy and W1.busy\n"
                       "A[] W0.count + W1.count == jobs\n"
                       "E<> W1.count == 3\n"
                       "E<> jobs == 3 and W0.idle and W1.idle\n"
                       "A[] jobs <= 3\n"
                       "E<> W0.count == 2 and W1.count == 2\n"),
              "TTTTTF");
}

} // namespace

namespace {

std::string readData(const std::string& name) {
    std::ifstream in(std::string(OSTREL_TEST_DATA) + "/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(InternalBuilder, XmlModelsGiveTheirKnownVerdicts) {
    struct Case {
        const char* file;
        const char* queries;
        const char* verdicts;
    };
    const Case cases[] = {
        {"fischer-2.xml", "A[] not (P1.cs and P2.cs)\nE<> P1.cs\nE<> P1.cs and P2.cs\nE<> P2.wait and id == 1", "TTFT"},
        {"fischer-broken-2.xml", "A[] not (P1.cs and P2.cs)\nE<> P1.cs\nE<> P1.cs and P2.cs", "FTT"},
        {"fischer-4.xml", "A[] not (P1.cs and P4.cs)\nE<> P3.cs\nA[] id <= 4", "TTT"},
        {"train-gate-2.xml",
         "A[] not ((T1.cross and not Gate.down) or (T2.cross and not Gate.down))\nE<> T1.cross",
         "TT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ParsedModel m(readData(c.file), ParsedModel::Xml{});
        EXPECT_EQ(verdicts(m, c.queries), c.verdicts);
    }
}
