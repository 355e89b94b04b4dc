#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "constraints/Cdd.h"
#include "kivo/input/ParseEntryPoints.h"
#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "loading/PropertyBuilder.h"
#include "model/tables/ClockInfo.h"
#include "model/states/GlobalState.h"
#include "model/tables/IntegerInfo.h"
#include "model/states/IntegerVector.h"
#include "model/zones/RawBound.h"
#include "model/zones/Region.h"
#include "model/base/Ref.h"
#include "server/Job.h"
#include "server/ModelChecker.h"
#include "server/ProtocolError.h"
#include "tests/server/ServerTestSupport.h"

namespace {

using server_test::readData;

// A job whose progress hook fails after a number of successors, as a run that runs out
// of memory part way would.
class FailingJob : public Job {
public:
    using Job::Job;
    void setExploredStates(int count) override {
        if (count >= failAt) throw std::bad_alloc();
    }
    int failAt = 1 << 30;
};

// A job that keeps the number of successors the progress stage counted.
class CountingJob : public Job {
public:
    using Job::Job;
    void setExploredStates(int count) override { explored = count; }
    int explored = 0;
};

// A job whose progress hook notes, part way through its search, what a closure of that
// search could: a bound stored saturated, or a bound clamped.
class NotingJob : public Job {
public:
    using Job::Job;
    void setExploredStates(int) override {
        if (saturate) dbm_note_overflow();
        OutOfRangeBounds::note(clampedBits);
    }
    bool saturate = false;
    int clampedBits = 0;
};

class ModelCheckerTest : public ::testing::Test {
protected:
    void load(const std::string& model, const ModelCheckerOptions& options) { loadText(readData(model), options); }
    void loadText(const std::string& text, const ModelCheckerOptions& options) {
        document = std::make_unique<KIVO::TimedAutomataSystem>();
        KIVO::ErrorHandler errors;
        KIVO::parseXMLBuffer(text.c_str(), &errors, document.get(), false);
        ASSERT_FALSE(errors.hasErrors()) << errors.getErrors().front().message;
        checker = Ref<ModelChecker>(new ModelChecker(document.get(), options));
    }
    void TearDown() override { checker = nullptr; }

    template <class J = Job>
    std::unique_ptr<J> job(const std::string& query) {
        Ref<PropertyBuilder> properties = checker->makePropertyBuilder();
        properties->parse((query + "\n").c_str());
        EXPECT_FALSE(properties->hasErrors()) << query;
        EXPECT_EQ(properties->getProperties().size(), 1u) << query;
        const QueryRecord& r = properties->getProperties().front();
        return std::make_unique<J>(checker->getSystem(), r.line, r.number, r.type, r.expression, r.formula);
    }

    // The result code of one query, and whether its run answered from stored states.
    std::pair<int, bool> run(const std::string& query) {
        auto j = job(query);
        checker->modelCheck(*j);
        return {j->getResult(), checker->lastRunReused()};
    }

    std::unique_ptr<KIVO::TimedAutomataSystem> document;
    Ref<ModelChecker> checker;
};

constexpr int T = AbstractJob::kSatisfied;
constexpr int F = AbstractJob::kNotSatisfied;

ModelCheckerOptions reusing() {
    ModelCheckerOptions options;
    options.setReuse(true);
    return options;
}

TEST_F(ModelCheckerTest, ReachabilityQueriesReuseThePassedListWhenNothingDiffers) {
    load("sim-delay.xml", reusing());
    EXPECT_EQ(run("E<> P.A"), std::make_pair(T, false));
    // The first run stopped at the initial state; the second goes on from the stored
    // states and must still find what the first never expanded.
    EXPECT_EQ(run("E<> P.B"), std::make_pair(T, true));
    EXPECT_EQ(run("E<> v == 2"), std::make_pair(F, true));
    EXPECT_EQ(run("A[] not P.C"), std::make_pair(T, true));
    EXPECT_EQ(run("P.A --> P.A"), std::make_pair(T, true));
    // A clock constant the model does not have changes the normalisation.
    EXPECT_EQ(run("E<> P.B and P.x > 7"), std::make_pair(T, false));
    EXPECT_EQ(run("E<> P.B and P.x > 7"), std::make_pair(T, true));
    // Liveness searches on its own list, but its preparation may keep the pipeline.
    EXPECT_EQ(run("E[] P.A"), std::make_pair(T, false));
    EXPECT_EQ(run("E<> P.B"), std::make_pair(T, false));
}

TEST_F(ModelCheckerTest, NoReuseWithoutTheOptionOrWithCostsOrBitStates) {
    struct Case {
        const char* what;
        ModelCheckerOptions options;
    };
    ModelCheckerOptions off;
    ModelCheckerOptions shortest = reusing();
    shortest.trace = 2;
    ModelCheckerOptions fastest = reusing();
    fastest.trace = 3;
    ModelCheckerOptions bits = reusing();
    bits.representation = 2;
    for (const Case& c : {Case{"reuse off", off}, Case{"shortest", shortest}, Case{"fastest", fastest},
                          Case{"bit-state", bits}}) {
        SCOPED_TRACE(c.what);
        load("sim-delay.xml", c.options);
        EXPECT_EQ(run("E<> P.A"), std::make_pair(T, false));
        EXPECT_EQ(run("E<> P.B"), std::make_pair(T, false));
        checker = nullptr;
    }
}

TEST_F(ModelCheckerTest, ARunCutShortIsNeverReused) {
    ModelCheckerOptions options = reusing();
    options.flags |= ModelCheckerOptions::kVerboseFlag;  // the progress stage reports to the job
    load("sim-delay.xml", options);
    auto failing = job<FailingJob>("E<> v == 2");
    failing->failAt = 1;
    EXPECT_THROW(checker->modelCheck(*failing), std::bad_alloc);
    EXPECT_EQ(failing->getResult(), AbstractJob::kRunning);
    // The half-explored list is gone: the next query searches afresh and finds B.
    EXPECT_EQ(run("E<> P.B"), std::make_pair(T, false));
}

// A search reads the notes of its own scope alone: those an earlier scope left (a
// simulation request or a replay) neither refuse it nor drop its list, and what it noted
// itself decides its reply and whether the next query may reuse its list.
TEST_F(ModelCheckerTest, ASearchReadsTheNotesOfItsOwnScope) {
    struct Case {
        const char* what;
        bool saturate;
        int clampedBits;
        bool refused;
        bool listKept;
    };
    const Case cases[] = {
        {"nothing noted", false, 0, false, true},
        {"a saturated bound", true, 0, true, false},
        {"a bound clamped between clocks", false, DBM_CLAMPED_UPPER, false, false},
        {"a clamped lower bound of a clock unbounded above", false, DBM_CLAMPED_UNBOUNDED, false, false},
    };
    ModelCheckerOptions options = reusing();
    options.flags |= ModelCheckerOptions::kVerboseFlag;  // the progress stage reports to the job
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load("sim-delay.xml", options);
        dbm_note_overflow();
        OutOfRangeBounds::note(DBM_CLAMPED_UPPER | DBM_CLAMPED_LOWER);
        auto noting = job<NotingJob>("E<> P.B");
        noting->saturate = c.saturate;
        noting->clampedBits = c.clampedBits;
        if (c.refused) {
            try {
                checker->modelCheck(*noting);
                ADD_FAILURE() << "no refusal";
            } catch (const ProtocolError& e) {
                EXPECT_STREQ(e.what(), ModelChecker::kBoundOverflow);
            }
        } else {
            checker->modelCheck(*noting);
            EXPECT_EQ(noting->getResult(), T);
        }
        EXPECT_EQ(run("E<> P.A"), std::make_pair(T, c.listKept));
        checker = nullptr;
    }
    OutOfRangeBounds::beginScope();
}

TEST_F(ModelCheckerTest, UnderApproximationIsRefusedWithDifferencesAndNonZeroResets) {
    ModelCheckerOptions options;
    options.representation = 2;
    load("sim-diff.xml", options);
    auto j = job("E<> P.B");
    try {
        checker->modelCheck(*j);
        FAIL() << "bit-state hashing ran on a model it cannot answer";
    } catch (const ProtocolError& e) {
        EXPECT_STREQ(e.what(),
                     "Cannot use under-approximation for system with expressions over clock "
                     "differences and non-zero assignments to clocks.");
    }
    EXPECT_EQ(j->getResult(), AbstractJob::kRunning);
}

TEST_F(ModelCheckerTest, CostFunctionsReadTheHiddenCounterAndClock) {
    ModelCheckerOptions options;
    options.trace = 3;
    load("sim-delay.xml", options);
    GlobalState* s = checker->getInitialState();
    EXPECT_EQ(ModelChecker::timeCost(s), 0);
    s->getZone()->tighten(0, ClockInfo::getTauIndex(), -4, false);  // #tau >= 4
    s->getZone()->close();
    EXPECT_EQ(ModelChecker::timeCost(s), 4);
    checker->freeState(s);

    options.trace = 2;
    checker = nullptr;
    load("sim-delay.xml", options);
    s = checker->getInitialState();
    EXPECT_EQ(ModelChecker::depthCost(s), 0);
    (*s->getValuation())[IntegerInfo::find("#depth")] = 3;
    EXPECT_EQ(ModelChecker::depthCost(s), 3);
    checker->freeState(s);
}

// Under a cost function the depth key (or "#tau") keeps a state met again more cheaply
// apart from the stored one, so depth first would search it again with all it leads to:
// here 68 successors for shortest traces and 72 for fastest ones against 50 and 58 in
// breadth-first order, for safety and for the left side of leads-to alike. Bit-state
// hashing keeps the order asked for.
TEST_F(ModelCheckerTest, CostSearchesExploreAsBreadthFirstInEitherOrder) {
    auto explored = [this](const char* query, int representation, int order, int trace) {
        ModelCheckerOptions options;
        options.representation = representation;
        options.order = order;
        options.trace = trace;
        options.flags |= ModelCheckerOptions::kVerboseFlag;  // the progress stage reports to the job
        load("fischer-broken-2.xml", options);
        auto j = job<CountingJob>(query);
        checker->modelCheck(*j);
        // Neither search finds anything; the approximations cannot prove that.
        const bool approximate = representation == 2 || (representation == 3 && query[0] != 'A');
        EXPECT_EQ(j->getResult(), approximate ? AbstractJob::kMaybe : T);
        checker = nullptr;
        return j->explored;
    };
    for (const char* query : {"A[] true", "P1.req --> P1.wait"}) {
        for (int trace : {2, 3}) {
            for (int representation : {0, 1, 3}) {
                SCOPED_TRACE(testing::Message() << query << ", trace " << trace << ", representation "
                                                << representation);
                EXPECT_EQ(explored(query, representation, 1, trace), explored(query, representation, 0, trace));
            }
        }
        EXPECT_EQ(explored(query, 1, 0, 2), 50);
        EXPECT_EQ(explored(query, 1, 0, 3), 58);
        EXPECT_NE(explored(query, 2, 1, 3), explored(query, 2, 0, 3));
    }
}

// Every clock constant of the model times F, the query's too: the zone graph is the
// unscaled one with its bounds scaled, so as many states are explored at every F. The
// query's bound j * F takes two values; split at every integer of its range [0, F], the
// zones made about 6 F states.
std::string scaledModel(int f) {
    auto c = [f](int k) { return std::to_string(k * f); };
    auto edge = [](const char* from, const char* to, const std::string& guard, const std::string& assign) {
        return std::string("<transition><source ref=\"") + from + "\"/><target ref=\"" + to +
               "\"/><label kind=\"guard\">" + guard + "</label><label kind=\"assignment\">" + assign +
               "</label></transition>";
    };
    return "<nta><declaration>clock x; int[-1,3] i; int[0,1] j; int[-1,3] k;</declaration>"
           "<template><name>P0</name>"
           "<location id=\"a\"><name>L0</name><label kind=\"invariant\">x &lt;= " + c(786432) + "</label></location>"
           "<location id=\"b\"><name>L1</name></location>"
           "<location id=\"c\"><name>L2</name><urgent/></location><init ref=\"a\"/>" +
           edge("a", "b", "x == " + c(1) + " &amp;&amp; k != 2", "x := 0") + edge("b", "a", "", "x := " + c(1)) +
           edge("c", "a", "x &lt;= (i + 0) * " + c(1) + " &amp;&amp; k &gt;= (-1)", "") +
           "</template><template><name>P1</name><declaration>clock y;</declaration>"
           "<location id=\"a\"><name>L0</name><label kind=\"invariant\">x - y &lt; " + c(262144) + "</label></location>"
           "<location id=\"b\"><name>L1</name><label kind=\"invariant\">x &lt;= " + c(786432) + "</label></location>"
           "<init ref=\"a\"/>" +
           edge("a", "a", "(i &gt; 3) &amp;&amp; (i &lt;= 1)", "i := i + 2") +
           edge("b", "a", "x == " + c(393216) + " &amp;&amp; j &gt; 0", "") +
           edge("a", "a", "y &gt;= ((k + 1) * " + c(1) + ") &amp;&amp; y &gt; ((j + 0) * " + c(1) + ")", "y := 0") +
           edge("a", "a", "x &gt;= ((k + 0) * " + c(1) + ")", "") +
           "</template><system>system P0, P1;</system></nta>";
}

TEST_F(ModelCheckerTest, ScaledTwinsExploreAsManyStates) {
    auto explored = [this](int f) {
        ModelCheckerOptions options;
        options.flags |= ModelCheckerOptions::kVerboseFlag;  // the progress stage reports to the job
        loadText(scaledModel(f), options);
        auto j = job<CountingJob>("A[] (!(P0.L2) || (P1.y - x == (j * " + std::to_string(f) + ")))");
        checker->modelCheck(*j);
        EXPECT_EQ(j->getResult(), T) << f;
        checker = nullptr;
        return j->explored;
    };
    const int unscaled = explored(1);
    EXPECT_GT(unscaled, 0);
    // 1365 is the largest F whose constants load (786432 F within 2^30 - 2).
    for (int f : {2, 64, 1024, 1365}) EXPECT_EQ(explored(f), unscaled) << "F = " << f;
}

// One urgent location whose 33 guards x == 0 ... x == 32 split the clock into 67 intervals
// before its unguarded loop enables everything again: nothing ever deadlocks. The package
// must be wide enough for that, and where it is not, a query that needs the diagram fails
// with an error of its own and leaves the checker fit for the next query.
TEST_F(ModelCheckerTest, WideDeadlockDiagramsAnswerOrFail) {
    const char* const deadlockQueries[][2] = {
        {"E<> deadlock", "F"}, {"A[] not deadlock", "T"}, {"E[] not deadlock", "T"},
        {"A<> deadlock", "F"}, {"deadlock --> P.I", "T"}, {"E<> P.U and not deadlock", "T"},
    };
    load("deadlock-wide.xml", ModelCheckerOptions());
    for (const auto& q : deadlockQueries) {
        SCOPED_TRACE(q[0]);
        EXPECT_EQ(run(q[0]).first, q[1][0] == 'T' ? T : F);
    }

    cdd_done();
    ASSERT_EQ(cdd_init(64, 10000, 10000), 0);
    cdd_add_clocks(ClockInfo::size());
    for (const auto& q : deadlockQueries) {
        SCOPED_TRACE(q[0]);
        auto j = job(q[0]);
        try {
            checker->modelCheck(*j);
            FAIL() << "a verdict without its diagram";
        } catch (const ProtocolError& e) {
            EXPECT_STREQ(e.what(), "Clock difference diagram operation failed");
        }
        EXPECT_EQ(j->getResult(), AbstractJob::kRunning);
    }
    EXPECT_EQ(run("E<> P.U").first, T);
}

}  // namespace
