/*
 * Tests NewCompoundFilter through Chain, a compound of three Recorder stages a, b and c that log
 * into one shared log. A key given to the compound reaches each member in the order the members
 * were added, and init and finish reach them in that same order. Chain keeps the key "stop" for
 * itself. StopAt sits at the end of the chain and sends "stop" back into the compound from inside
 * put. This checks that a running loop sees the flag, and that each init rewires the chain toward
 * the current output.
 */
#include "engine/pipeline/NewCompoundFilter.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/pipeline/PureSink.h"
#include "model/base/Bug.h"

namespace {

using Log = std::vector<std::string>;

// A stage that logs what reaches it and passes items on unchanged.
class Recorder : public AbstractFilter<int, int> {
public:
    Recorder(std::string name, Log& log) : name(std::move(name)), log(log) {}
    using Connectable::setProperty;
    void setProperty(const char* key, const PropertyValue& value) override {
        if (std::strcmp(key, "count") == 0) {
            int* n = value.get<int>();
            // value.get<int>() yields null when the value holds no int, and the log shows that
            // case as "?".
            log.push_back(name + " count=" + (n ? std::to_string(*n) : "?"));
        } else {
            log.push_back(name + " ignores " + key);
        }
    }
    void init() override { log.push_back(name + " init"); }
    void finish() override { log.push_back(name + " finish"); }
    bool put(int* item) override {
        log.push_back(name + " put " + std::to_string(*item));
        // Passes the same pointer on unchanged to the stage given by connect. Its answer is this
        // stage's answer.
        return output->put(item);
    }

private:
    std::string name;
    Log& log;
};

// Runs a little search loop over 0..limit-1 that "stop" ends between items, like the
// reachability checker does with its waiting list.
class Chain : public NewCompoundFilter<int, int> {
public:
    explicit Chain(Log& log) {
        a = addMember(new Recorder("a", log));
        b = addMember(new Recorder("b", log));
        c = addMember(new Recorder("c", log));
    }
    using Connectable::setProperty;
    void setProperty(const char* key, const PropertyValue& value) override {
        if (std::strcmp(key, "stop") == 0) {
            stopped = true;
            return;  // kept to itself, as the reachability checker does
        }
        // Every other key goes to the base, which hands it to the members. The first test's log
        // shows each member receiving it.
        NewCompoundFilter::setProperty(key, value);
    }
    void init() override {
        // Wired in reverse on purpose: every init must rebuild the whole chain.
        c->connect(output);
        b->connect(c);
        a->connect(b);
        // The flag is reset before the base init so that a stop from the previous run cannot end
        // the next run at once. The second pass of the stop test depends on this.
        stopped = false;
        NewCompoundFilter::init();
    }
    bool put(int* limit) override {
        // stopped is checked before each item, so a stop raised while item i is handled ends the
        // loop after i. With the stop at 1 and limit 5, only items 0 and 1 pass through.
        for (int i = 0; i < *limit && !stopped; ++i) a->put(&i);
        return true;
    }

    Recorder* a;
    Recorder* b;
    Recorder* c;
    bool stopped = false;
};

// Collects results and sends "stop" to the pipeline it watches from inside put.
class StopAt : public PureSink<int> {
public:
    StopAt(Connectable* watched, int at) : watched(watched), at(at) {}
    bool put(int* item) override {
        seen.push_back(*item);
        // Chain returns early on "stop", so no Recorder ever logs this key.
        if (*item == at) watched->setProperty("stop", PropertyValue());
        return true;
    }
    Connectable* watched;
    int at;
    std::vector<int> seen;
};

TEST(NewCompoundFilterTest, KeysReachMembersInMemberOrderAndUnknownKeysChangeNothing) {
    Log log;
    Ref<Chain> chain = new Chain(log);
    int n = 7;
    chain->setProperty("count", &n);
    chain->setProperty("no such key", PropertyValue());
    // An empty value under a known key still reaches every member, and each member finds no int in
    // it.
    chain->setProperty("count", PropertyValue());  // a value of the wrong kind
    EXPECT_EQ(log, (Log{"a count=7", "b count=7", "c count=7", "a ignores no such key",
                        "b ignores no such key", "c ignores no such key", "a count=?",
                        "b count=?", "c count=?"}));
}

TEST(NewCompoundFilterTest, StopFromInsidePutEndsTheLoopAndFinishReachesEveryMember) {
    Log log;
    Ref<Chain> chain = new Chain(log);
    StopAt sink(chain.get(), 1);
    chain->connect(&sink);
    // Both passes reuse the same objects, so the second pass depends on init rewiring the chain
    // and clearing the stop flag.
    for (int run = 0; run < 2; ++run) {
        log.clear();
        sink.seen.clear();
        chain->init();
        int limit = 5;
        chain->put(&limit);
        chain->finish();
        EXPECT_EQ(sink.seen, (std::vector<int>{0, 1})) << "run " << run;
        EXPECT_EQ(log, (Log{"a init", "b init", "c init", "a put 0", "b put 0", "c put 0",
                            "a put 1", "b put 1", "c put 1", "a finish", "b finish",
                            "c finish"}))
            << "run " << run;
    }
}

TEST(NewCompoundFilterTest, RepeatedInitFollowsANewOutput) {
    Log log;
    Ref<Chain> chain = new Chain(log);
    StopAt first(chain.get(), -1), second(chain.get(), -1);
    int limit = 2;
    chain->connect(&first);
    chain->init();
    chain->put(&limit);
    chain->finish();
    // Chain passes its output on to c only inside init, so items reach second only after the
    // following init.
    chain->connect(&second);
    chain->init();
    chain->put(&limit);
    chain->finish();
    EXPECT_EQ(first.seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(second.seen, (std::vector<int>{0, 1}));
}

TEST(NewCompoundFilterTest, UntypedValuesAreRefused) {
    Log log;
    Ref<Chain> chain = new Chain(log);
    Object* asObject = chain.get();
    // Called through Object with an untyped null value, setProperty throws Bug before any member
    // logs a key.
    EXPECT_THROW(asObject->setProperty("count", nullptr), Bug);
    EXPECT_TRUE(log.empty());
}

}  // namespace
