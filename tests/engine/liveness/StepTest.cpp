#include "engine/liveness/Step.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Transitions are only compared by address here, so fake distinct addresses suffice.
const Transition* fake(int i) {
    static const char storage[8] = {};
    return reinterpret_cast<const Transition*>(storage + i);
}

std::vector<const Transition*> listOf(const Step& step) {
    std::vector<const Transition*> out;
    for (const Transition* const* t = step.transitions(); *t; ++t) out.push_back(*t);
    return out;
}

// Lists up to two are kept inline, longer ones on the heap: every length on both sides
// of that edge must survive construction, copies and moves unchanged.
TEST(StepTest, TransitionListsSurviveCopiesAndMovesAtEveryLength) {
    for (int n = 0; n <= 4; ++n) {
        SCOPED_TRACE(n);
        std::vector<const Transition*> list;
        for (int i = 0; i < n; ++i) list.push_back(fake(i + 1));
        std::vector<const Transition*> terminated = list;
        terminated.push_back(nullptr);

        Step original(nullptr, true, 7, terminated.data());
        EXPECT_EQ(listOf(original), list);

        Step copied(original);
        EXPECT_EQ(listOf(copied), list);
        EXPECT_NE(copied.transitions(), original.transitions());

        Step assigned(nullptr, false, 0, nullptr);
        assigned = original;
        EXPECT_EQ(listOf(assigned), list);
        EXPECT_EQ(assigned.hash, 7u);

        Step moved(std::move(copied));
        EXPECT_EQ(listOf(moved), list);

        // Moving a short list over a long one (and back) drops the old heap list cleanly.
        const Transition* longList[] = {fake(5), fake(6), fake(7), nullptr};
        Step target(nullptr, true, 0, longList);
        target = std::move(moved);
        EXPECT_EQ(listOf(target), list);
        Step longStep(nullptr, true, 0, longList);
        target = std::move(longStep);
        EXPECT_EQ(listOf(target), (std::vector<const Transition*>{fake(5), fake(6), fake(7)}));
    }
}

TEST(StepTest, NullListIsEmpty) {
    Step step(nullptr, true, 0, nullptr);
    EXPECT_EQ(step.transitions()[0], nullptr);
}

}  // namespace
