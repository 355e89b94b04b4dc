#ifndef OSTREL_TESTS_MODEL_STATES_STATE_FIXTURE_H
#define OSTREL_TESTS_MODEL_STATES_STATE_FIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "model/states/GlobalState.h"
#include "model/states/IntegerVector.h"
#include "model/states/NewChunkAllocator.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/IntegerInfo.h"
#include "model/zones/RawBound.h"
#include "model/zones/UnpackedRegion.h"

// A model of two processes, the variables i [0, 5] and j [-2, 2] and the clocks x and y
// (plus "#tau" on request and the hidden counter "#depth"), with compact states from one
// allocator.
class StateFixture : public ::testing::Test {
protected:
    static constexpr int kProcesses = 2;

    void SetUp() override { setUpModel(false); }
    void TearDown() override {
        allocator = nullptr;
        ClockInfo::clear();
        ClockInfo::setTauIndex(-1);
        IntegerInfo::clear();
        GlobalState::setRelationKey(nullptr);
    }

    void setUpModel(bool withTau) {
        allocator = nullptr;
        ClockInfo::clear();
        IntegerInfo::clear();
        ClockInfo::setTauIndex(-1);
        ClockInfo::addClock("t(0)");
        ClockInfo::addClock("x");
        ClockInfo::addClock("y");
        if (withTau) ClockInfo::setTauIndex(ClockInfo::addClock("#tau"));
        IntegerInfo::addVariable("i", 0, 5, 1);
        IntegerInfo::addVariable("j", -2, 2, 0);
        depth = IntegerInfo::addHiddenVariable("#depth", 0);
        allocator = NewChunkAllocator::create(stateBytes());
    }

    static int clocks() { return ClockInfo::size(); }
    static std::size_t stateBytes() {
        return GlobalState::compactBytes(kProcesses, IntegerInfo::size(), clocks());
    }

    // A compact state with every clock >= 0 and nothing else.
    GlobalState* state(std::vector<int32_t> locations, std::vector<int32_t> values) {
        GlobalState* s = GlobalState::placeCompact(kProcesses, IntegerInfo::size(), clocks(),
                                                   allocator->allocate());
        for (int p = 0; p < kProcesses; ++p) s->setLocation(p, locations[p]);
        for (int v = 0; v < IntegerInfo::size(); ++v) {
            s->getVariables()[v] = v < int(values.size()) ? values[v] : 0;
        }
        UnpackedRegion* z = s->getUnpackedZone();
        for (int i = 0; i < clocks(); ++i)
            for (int j = 0; j < clocks(); ++j)
                z->set(i, j, i == 0 || i == j ? kLessEqualZero : kNoBound);
        return s;
    }

    // Tightens x_i - x_j <= c (< c when strict) and closes.
    static void bound(GlobalState* s, int i, int j, int c, bool strict = false) {
        s->getZone()->tighten(i, j, c, strict);
        s->getZone()->close();
    }

    Ref<NewChunkAllocator> allocator;
    int depth = -1;
};

#endif
