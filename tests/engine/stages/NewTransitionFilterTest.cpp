// Emission order, the committed filter and the one-behind emission of transition selection.

#include "engine/stages/NewTransitionFilter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/pw/GlobalStateReferenceWrapper.h"
#include "model/base/Bug.h"
#include "model/states/NewChunkAllocator.h"
#include "tests/model/runtime/ModelFixture.h"

using namespace fixture;

namespace {

// Records every successor as its edge names joined by blanks and frees its state.
class Recorder : public Sink<Successor> {
public:
    bool put(Successor* s) override {
        std::string text;
        for (const Transition* const* t = s->second; *t != nullptr; ++t) {
            if (!text.empty()) text += ' ';
            text += (*names)[*t];
        }
        lists.push_back(text);
        states.push_back(s->first);
        if (onPut) onPut(s);
        allocator->deallocate(s->first);
        return true;
    }
    std::map<const Transition*, std::string>* names = nullptr;
    Allocator* allocator = nullptr;
    std::vector<std::string> lists;
    std::vector<GlobalState*> states;
    std::function<void(Successor*)> onPut;
};

class Harness {
public:
    // processes: the edges of each process as (name, edge); all start in L0.
    explicit Harness(const std::vector<std::vector<std::pair<std::string, Ref<Transition>>>>& edges,
                     int locations = 2, const std::vector<std::set<int>>& committed = {}) {
        std::vector<Ref<Process>> processes;
        for (std::size_t p = 0; p < edges.size(); ++p) {
            std::vector<Ref<Transition>> list;
            for (auto& [name, t] : edges[p]) {
                names[t.get()] = name;
                list.push_back(t);
            }
            std::string n = "P" + std::to_string(p);
            processes.push_back(process(n.c_str(), locations, list, 0,
                                        p < committed.size() ? committed[p] : std::set<int>{}));
        }
        system = fixture::system(processes);
        system->analyse();
        allocator = NewChunkAllocator::create(std::size_t(system->stateSize()));
        filter = new NewTransitionFilter();
        filter->setProperty("system", system.get());
        filter->setProperty("allocator", allocator.get());
        recorder.names = &names;
        recorder.allocator = allocator.get();
        filter->connect(&recorder);
    }
    ~Harness() { filter = nullptr; }

    std::vector<std::string> run(const std::vector<int>& locations) {
        recorder.lists.clear();
        recorder.states.clear();
        State state(locations);
        GlobalStateReferenceWrapper reference(state);
        lastResult = filter->put(&reference);
        return recorder.lists;
    }

    std::map<const Transition*, std::string> names;
    Ref<System> system;
    Ref<NewChunkAllocator> allocator;
    Ref<NewTransitionFilter> filter;
    Recorder recorder;
    bool lastResult = false;
};

using Strings = std::vector<std::string>;

class NewTransitionFilterTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ClockInfo::addClock("t(0)");
        ClockInfo::addClock("x");
        IntegerInfo::addVariable("v", 0, 10, 0);
    }
};

Ref<Transition> internal(int to = 1, int guard = 1) { return edge(0, to, sync(0), constant(guard)); }
Ref<Transition> send(int k, int guard = 1) { return edge(0, 1, sync(k), constant(guard)); }
Ref<Transition> receive(int k, int guard = 1) { return edge(0, 1, sync(-k), constant(guard)); }

TEST_F(NewTransitionFilterTest, InternalEdgesFirstThenChannelsById) {
    ChannelInfo::add(false, false, "c1");
    ChannelInfo::add(false, false, "c2");
    Harness h({{{"a", internal()}, {"s2", send(2)}, {"s1", send(1)}, {"b", internal()}},
               {{"r1", receive(1)}, {"c", internal()}, {"r2", receive(2)}, {"off", internal(1, 0)}}});
    EXPECT_EQ(h.run({0, 0}), (Strings{"a", "b", "c", "s1 r1", "s2 r2"}));
    EXPECT_TRUE(h.lastResult);
}

TEST_F(NewTransitionFilterTest, BinaryPairsInRowOrderAfterSwapWithLastRemoval) {
    ChannelInfo::add(false, false, "c1");
    // Row [r0, r1, r2, r3]: r1 is disabled and replaced by r3, which is tested next.
    Harness h({{{"s", send(1)}, {"r0", receive(1)}},
               {{"r1", receive(1, 0)}, {"r2", receive(1)}},
               {{"r3", receive(1)}, {"t", send(1)}}});
    // r0 never pairs with s (same process); t pairs with r0 and r2 but not with r3.
    EXPECT_EQ(h.run({0, 0, 0}), (Strings{"s r3", "s r2", "t r0", "t r2"}));
}

// Edges of channels far apart, met alternately: each channel's pairs come in the order
// its edges were met, the channels by id, whatever the size of the table.
TEST_F(NewTransitionFilterTest, InterleavedChannelsKeepTheirOwnOrder) {
    for (int k = 1; k <= 5000; ++k) ChannelInfo::add(false, false, ("c" + std::to_string(k)).c_str());
    Harness h({{{"s4999a", send(4999)}, {"s2a", send(2)}, {"s4999b", send(4999)}, {"s2b", send(2)}},
               {{"r2a", receive(2)}, {"r4999a", receive(4999)}, {"r2b", receive(2)}, {"r4999b", receive(4999)}}});
    EXPECT_EQ(h.run({0, 0}), (Strings{"s2a r2a", "s2a r2b", "s2b r2a", "s2b r2b", "s4999a r4999a",
                                      "s4999a r4999b", "s4999b r4999a", "s4999b r4999b"}));
    // A second state at the same depth starts from clean tables.
    EXPECT_EQ(h.run({0, 1}), (Strings{}));
    EXPECT_EQ(h.run({0, 0}).size(), 8u);
}

TEST_F(NewTransitionFilterTest, BinarySendWithoutReceiverIsNotEvaluated) {
    ChannelInfo::add(false, false, "c1");
    Ref<Probe> guard(new Probe(1, 0, 1));
    Harness h({{{"s", edge(0, 1, sync(1), guard)}}, {{"a", internal()}}});
    EXPECT_EQ(h.run({0, 0}), (Strings{"a"}));
    EXPECT_EQ(guard->evaluations, 0);
}

// An edge whose synchronisation cannot be evaluated is left out alone: the other
// receivers of its process and the other senders still pair, on binary and broadcast
// channels alike.
TEST_F(NewTransitionFilterTest, ASynchronisationThatCannotBeEvaluatedSkipsOnlyItsEdge) {
    ChannelInfo::add(false, false, "c1");
    ChannelInfo::add(false, true, "b2");
    auto failing = [] { return edge(0, 1, new Probe(-1, -2, -1, true), constant(1)); };
    Harness h({{{"s", send(1)}, {"sx", failing()}, {"sb", send(2)}},
               {{"rx", failing()}, {"r", receive(1)}, {"rbx", failing()}, {"rb", receive(2)}},
               {{"a", internal()}}});
    EXPECT_EQ(h.run({0, 0, 0}), (Strings{"a", "s r", "sb rb"}));
}

TEST_F(NewTransitionFilterTest, BroadcastOdometerVariesTheFirstProcessFastest) {
    ChannelInfo::add(false, true, "b");
    Harness h({{{"s", send(1)}, {"own", receive(1)}},
               {{"x1", receive(1)}, {"x2", receive(1)}},
               {{"none", receive(1, 0)}},
               {{"y1", receive(1)}, {"y2", receive(1)}}});
    // Removing the disabled "none" moved y2 (the last receiver) into its place, so P3's
    // group is [y2, y1].
    EXPECT_EQ(h.run({0, 0, 0, 0}),
              (Strings{"s x1 y2", "s x2 y2", "s x1 y1", "s x2 y1"}));
}

TEST_F(NewTransitionFilterTest, BroadcastOdometerOverThreeGroups) {
    ChannelInfo::add(false, true, "b");
    Harness h({{{"x1", receive(1)}, {"x2", receive(1)}},
               {{"s", send(1)}, {"t", send(1)}},
               {{"y1", receive(1)}},
               {{"z1", receive(1)}, {"z2", receive(1)}}});
    EXPECT_EQ(h.run({0, 0, 0, 0}),
              (Strings{"s x1 y1 z1", "s x2 y1 z1", "s x1 y1 z2", "s x2 y1 z2", "t x1 y1 z1",
                       "t x2 y1 z1", "t x1 y1 z2", "t x2 y1 z2"}));
}

TEST_F(NewTransitionFilterTest, BroadcastWithoutReceiversGoesAlone) {
    ChannelInfo::add(false, true, "b");
    Harness h({{{"s", send(1)}}, {{"off", receive(1, 0)}}});
    EXPECT_EQ(h.run({0, 0}), (Strings{"s"}));
}

TEST_F(NewTransitionFilterTest, CommittedProcessesRestrictTheMoves) {
    ChannelInfo::add(false, false, "c1");
    ChannelInfo::add(false, false, "c2");
    ChannelInfo::add(false, true, "b");
    // P0 is committed in L0. P1 and P2 are not.
    Harness h({{{"a", internal()}, {"s", send(1)}, {"r", receive(3)}},
               {{"b", internal()}, {"r1", receive(1)}, {"u", receive(2)}, {"q", send(3)}},
               {{"t", send(2)}, {"w", send(3)}, {"r3", receive(3)}}},
              2, {{0}, {}, {}});
    // Committed P0 takes part in: a, s-r1; broadcasts q (P0's r joins) and w (P0's r joins).
    EXPECT_EQ(h.run({0, 0, 0}), (Strings{"a", "s r1", "q r r3", "w r"}));
    // Out of the committed location nothing is filtered.
    EXPECT_EQ(h.run({1, 0, 0}), (Strings{"b", "t u", "q r3", "w"}));
}

// Relies on the allocator handing back the block returned last.
TEST_F(NewTransitionFilterTest, TheLastSuccessorTakesTheInputBlockAndDeadEndsKeepIt) {
    Harness h({{{"a", internal()}, {"b", internal()}, {"c", internal()}, {"back", edge(1, 0)}}}, 3);
    // One move: it goes out in the input's own block X.
    EXPECT_EQ(h.run({1}), (Strings{"back"}));
    GlobalState* x = h.recorder.states[0];
    EXPECT_FALSE(h.filter->hasSpare());
    // A dead end (L2 has no edge) takes X again and keeps it as the spare.
    EXPECT_EQ(h.run({2}), Strings{});
    EXPECT_TRUE(h.lastResult);
    EXPECT_TRUE(h.filter->hasSpare());
    // Three moves: two fresh copies, then the spare X itself.
    EXPECT_EQ(h.run({0}), (Strings{"a", "b", "c"}));
    ASSERT_EQ(h.recorder.states.size(), 3u);
    EXPECT_NE(h.recorder.states[0], x);
    EXPECT_NE(h.recorder.states[1], x);
    EXPECT_EQ(h.recorder.states[2], x);
    EXPECT_FALSE(h.filter->hasSpare());
}

// A reference that records its release.
class CountingReference : public GlobalStateReferenceWrapper {
public:
    using GlobalStateReferenceWrapper::GlobalStateReferenceWrapper;
    bool storeFlag() override { return false; }
    void release(bool discard) override {
        ++releases;
        discarded = discard;
    }
    int releases = 0;
    bool discarded = false;
};

int costFive(const GlobalState*) { return 5; }

TEST_F(NewTransitionFilterTest, ACostAtTheBoundPrunesTheState) {
    Harness h({{{"a", internal()}}});
    int bound = 5;
    h.filter->setProperty("minCost", &bound);
    h.filter->setProperty("discreteCost", PropertyValue(&costFive));
    State state({0});
    CountingReference reference(state);
    EXPECT_FALSE(h.filter->put(&reference));
    EXPECT_TRUE(h.recorder.lists.empty());
    EXPECT_EQ(reference.releases, 1);
    EXPECT_TRUE(reference.discarded);
    bound = 6;
    h.filter->setProperty("minCost", &bound);
    CountingReference again(state);
    EXPECT_TRUE(h.filter->put(&again));
    EXPECT_EQ(h.recorder.lists, (Strings{"a"}));
}

TEST_F(NewTransitionFilterTest, ReentryWhileEmittingKeepsTheOuterTables) {
    ChannelInfo::add(false, false, "c1");
    Harness h({{{"a", internal()}, {"s", send(1)}, {"b", internal()}, {"d", edge(1, 0)}},
               {{"r", receive(1)}, {"e", edge(1, 0)}}});
    bool nested = false;
    h.recorder.onPut = [&](Successor*) {
        if (nested) return;
        nested = true;
        State inner({1, 1});
        GlobalStateReferenceWrapper reference(inner);
        h.filter->put(&reference);
    };
    EXPECT_EQ(h.run({0, 0}), (Strings{"a", "d", "e", "b", "s r"}));
}

TEST_F(NewTransitionFilterTest, ASecondModelIsABug) {
    Harness h({{{"a", internal()}}});
    Ref<System> other = fixture::system({process("Q", 1, {})});
    EXPECT_NO_THROW(h.filter->setProperty("system", h.system.get()));
    EXPECT_THROW(h.filter->setProperty("system", other.get()), Bug);
    Ref<NewChunkAllocator> second = NewChunkAllocator::create(64);
    EXPECT_THROW(h.filter->setProperty("allocator", second.get()), Bug);
}

}  // namespace
