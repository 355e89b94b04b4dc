#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ParsedModel.h"
#include "loading/PropertyBuilder.h"
#include "model/GlobalState.h"
#include "model/IntegerInfo.h"
#include "model/Process.h"
#include "model/Transition.h"

// From model text to verdicts inside one process: the text is parsed, checked, flattened,
// and the discrete state space of the runtime model (clock-free models, binary channels) is
// explored by a plain breadth-first search that uses only the runtime edges' guards,
// synchronisations and updates. Queries are built by the query builder and evaluated on
// every reachable state.
namespace {

struct StateDeleter {
    void operator()(GlobalState* s) const { s->destroy(); }
};
using State = std::unique_ptr<GlobalState, StateDeleter>;

class Explorer {
public:
    explicit Explorer(Ref<System> system) : system(std::move(system)) {}

    // Every reachable state, the initial one first.
    const std::vector<State>& explore() {
        push(State(system->initialState()));
        for (std::size_t next = 0; next < states.size(); ++next) successors(states[next].get());
        return states;
    }

private:
    std::vector<int32_t> key(GlobalState* s) const {
        std::vector<int32_t> k;
        for (int p = 0; p < system->getProcessCount(); ++p) k.push_back(s->getLocation(p));
        for (int v = 0; v < IntegerInfo::size(); ++v) k.push_back(s->getVariables()[v]);
        return k;
    }
    void push(State s) {
        if (seen.emplace(key(s.get()), states.size()).second) states.push_back(std::move(s));
    }
    // Takes the edges (one, or a sender then a receiver) on a copy of s.
    void take(GlobalState* s, const Transition* a, const Transition* b) {
        State t(s->clone());
        try {
            a->apply(t.get());
            t->setLocation(a->getProcessIndex(), a->getTarget());
            if (b != nullptr) {
                b->apply(t.get());
                t->setLocation(b->getProcessIndex(), b->getTarget());
            }
        } catch (const std::exception&) {
            return; // an update out of range: no successor
        }
        push(std::move(t));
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
    std::vector<State> states;
    std::map<std::vector<int32_t>, std::size_t> seen;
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
