/*
 * Tests the Trace variants and how they are walked: NullTrace, OneStepTrace, a trace from
 * MemoryTraceStore, and ConcatTrace built by concatTraces. A walk calls reset(), then reads
 * current() until atEnd() and advances with next(). current() yields a null-terminated list of
 * transitions. concatTraces drops empty operands instead of wrapping them, and a ConcatTrace may
 * nest inside another.
 */
#include "engine/trace/Trace.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/trace/ConcatTrace.h"
#include "engine/trace/MemoryTraceStore.h"
#include "engine/trace/NullTrace.h"
#include "engine/trace/OneStepTrace.h"

namespace {

// These are distinct addresses that serve as transitions. The traces only compare and return the
// pointers, never dereferencing them.
char storage[8];
Transition const* t(int i) { return reinterpret_cast<Transition const*>(&storage[i]); }

// The first transition of every step, walked once with next.
std::vector<Transition const*> firsts(Ref<Trace> trace) {
    std::vector<Transition const*> out;
    trace->reset();
    // The bound of 100 steps makes a trace that never reaches its end fail the comparison instead
    // of hanging.
    for (int guard = 0; !trace->atEnd() && guard < 100; ++guard, trace->next()) {
        out.push_back(*trace->current());
    }
    return out;
}

TEST(TraceTest, NullTraceHasNoStep) {
    Ref<Trace> trace = new NullTrace;
    EXPECT_EQ(trace->length(), 0);
    EXPECT_TRUE(trace->atEnd());
    ASSERT_NE(trace->current(), nullptr);
    // A NullTrace's current() is a valid pointer to an empty list, not nullptr.
    EXPECT_EQ(*trace->current(), nullptr);
    trace->next();
    EXPECT_TRUE(trace->atEnd());
}

TEST(TraceTest, OneStepTraceHasOneStep) {
    Transition const* step[] = {t(1), t(2), nullptr};
    Ref<Trace> trace = new OneStepTrace(step);
    EXPECT_EQ(trace->length(), 1);
    EXPECT_FALSE(trace->atEnd());
    // The caller's array itself is returned, not a copy. Past the end, current() becomes nullptr,
    // unlike NullTrace.
    EXPECT_EQ(trace->current(), step);
    trace->next();
    EXPECT_TRUE(trace->atEnd());
    EXPECT_EQ(trace->current(), nullptr);
    trace->reset();
    EXPECT_EQ(firsts(trace), (std::vector<Transition const*>{t(1)}));
}

TEST(TraceTest, ConcatTracesLeavesEmptyTracesOut) {
    Transition const* step[] = {t(0), nullptr};
    Ref<Trace> empty = new NullTrace;
    Ref<Trace> one = new OneStepTrace(step);
    // When one operand is empty, the other operand itself is returned.
    EXPECT_EQ(concatTraces(empty, one).get(), one.get());
    EXPECT_EQ(concatTraces(one, empty).get(), one.get());
    // When both operands are empty, the first one is returned.
    EXPECT_EQ(concatTraces(empty, empty).get(), empty.get());
}

TEST(TraceTest, ConcatTraceWalksTheFirstThenTheSecond) {
    Ref<MemoryTraceStore> store = new MemoryTraceStore;
    Transition const* s0[] = {t(0), nullptr};
    Transition const* s1[] = {t(1), nullptr};
    Transition const* s2[] = {t(2), nullptr};
    int root = store->add(nullptr, -1);
    int a = store->add(s0, root);
    int b = store->add(s1, a);
    // The prefix holds two steps: {t0} and then {t1}.
    Ref<Trace> prefix = store->createTrace(b);
    Ref<Trace> loop = new OneStepTrace(s2);
    Ref<Trace> both = concatTraces(prefix, loop);
    ASSERT_NE(dynamic_cast<ConcatTrace*>(both.get()), nullptr);
    EXPECT_EQ(both->length(), 3);
    std::vector<Transition const*> expected{t(0), t(1), t(2)};
    EXPECT_EQ(firsts(both), expected);
    EXPECT_TRUE(both->atEnd());
    EXPECT_EQ(both->current(), nullptr);
    // Calling next() past the end keeps the trace at its end.
    both->next();  // past the end stays at the end
    EXPECT_TRUE(both->atEnd());
    EXPECT_EQ(firsts(both), expected);  // reset starts over

    // Nested: the second part may itself be a concatenation.
    Ref<Trace> nested = concatTraces(new OneStepTrace(s2), both);
    // Lengths add up across nesting: 1 + 3 = 4.
    EXPECT_EQ(nested->length(), 4);
    EXPECT_EQ(firsts(nested), (std::vector<Transition const*>{t(2), t(0), t(1), t(2)}));
}

}  // namespace
