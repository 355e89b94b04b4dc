/*
 * Tests three pipeline sinks using Answer, a sink that logs its name with the item and returns a
 * fixed answer. Fork gives each item to a test sink first and then to one of two branch sinks.
 * Repeater hands the item to every connected sink in connection order. FunctionToSinkAdapter turns
 * a bound member function into a sink. Each test checks both the shared log and the value returned
 * by put.
 */
#include "engine/pipeline/Filter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/pipeline/Fork.h"
#include "engine/pipeline/FunctionToSinkAdapter.h"
#include "engine/pipeline/PureSink.h"
#include "engine/pipeline/Repeater.h"
#include "model/base/Ref.h"

namespace {

using Log = std::vector<std::string>;

// Logs name plus item, for example "test5". It returns its fixed answer, so the log records which
// sinks saw an item and in what order.
class Answer : public PureSink<int> {
public:
    Answer(std::string name, bool answer, Log& log) : name(std::move(name)), answer(answer), log(log) {}
    bool put(int* item) override {
        log.push_back(name + std::to_string(*item));
        return answer;
    }
    std::string name;
    bool answer;
    Log& log;
};

TEST(ForkTest, TestSeesTheItemFirstThenExactlyOneBranch) {
    struct Case {
        bool test, branch;
        Log expected;
        bool result;
    };
    // Both branches answer c.branch, so the expected result follows the branch and not the test.
    // For example, with test true and branch false, put returns false.
    const Case cases[] = {
        {true, true, {"test5", "yes5"}, true},
        {true, false, {"test5", "yes5"}, false},
        {false, true, {"test5", "no5"}, true},
        {false, false, {"test5", "no5"}, false},
    };
    for (const Case& c : cases) {
        Log log;
        Ref<Answer> test = new Answer("test", c.test, log);
        Ref<Answer> yes = new Answer("yes", c.branch, log);
        Ref<Answer> no = new Answer("no", c.branch, log);
        Ref<Fork<int>> fork = new Fork<int>;
        fork->connect(test.get());
        fork->setTrueOutput(yes.get());
        fork->setFalseOutput(no.get());
        int x = 5;
        EXPECT_EQ(fork->put(&x), c.result);
        EXPECT_EQ(log, c.expected);
    }
}

TEST(RepeaterTest, EverySinkIsCalledInOrderAndAllMustAccept) {
    struct Case {
        std::vector<bool> answers;
        bool result;
    };
    // The first case shows that a refusal does not stop later sinks. Sink a refuses, b and c still
    // log 9, and put answers false. With no sinks at all, put answers true.
    const Case cases[] = {
        {{false, true, true}, false},
        {{true, true, false}, false},
        {{true, true, true}, true},
        {{}, true},
    };
    for (const Case& c : cases) {
        Log log, expected;
        std::vector<Ref<Answer>> sinks;
        Ref<Repeater<int>> repeater = new Repeater<int>;
        for (size_t i = 0; i < c.answers.size(); ++i) {
            sinks.push_back(new Answer(std::string(1, char('a' + i)), c.answers[i], log));
            repeater->connect(sinks.back().get());
            expected.push_back(std::string(1, char('a' + i)) + "9");
        }
        // Init is called only after every connect and before the first put.
        repeater->init();
        int x = 9;
        EXPECT_EQ(repeater->put(&x), c.result);
        EXPECT_EQ(log, expected);
    }
}

TEST(RepeaterTest, ASinkConnectedTwiceGetsEachItemTwice) {
    Log log;
    Ref<Answer> a = new Answer("a", true, log);
    Ref<Repeater<int>> repeater = new Repeater<int>;
    repeater->connect(a.get());
    // The repeater does not merge a repeated connection.
    repeater->connect(a.get());
    repeater->init();
    int x = 1;
    EXPECT_TRUE(repeater->put(&x));
    EXPECT_EQ(log, (Log{"a1", "a1"}));
}

class Detector {
public:
    bool look(int* item) {
        seen.push_back(*item);
        return *item > 0;
    }
    std::vector<int> seen;
};

TEST(FunctionToSinkAdapterTest, CallsTheBoundMemberAndAnswersItsResult) {
    Detector d;
    using Adapter = FunctionToSinkAdapter<BoundMember<Detector, int>, int>;
    // bindMember pairs d with Detector::look. Each put calls look, so the answer follows the
    // item's sign and d.seen records every call.
    Ref<Adapter> adapter = new Adapter(bindMember(&d, &Detector::look));
    Sink<int>* sink = adapter.get();
    int plus = 3, minus = -3;
    EXPECT_TRUE(sink->put(&plus));
    EXPECT_FALSE(sink->put(&minus));
    EXPECT_EQ(d.seen, (std::vector<int>{3, -3}));
}

}  // namespace
