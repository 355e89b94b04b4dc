#ifndef OSTREL_TESTS_ENGINE_LIVENESS_LIVENESS_FIXTURE_H
#define OSTREL_TESTS_ENGINE_LIVENESS_LIVENESS_FIXTURE_H

// Hand-built timed automata for the deadlock, replay and liveness tests: clocks in the
// global tables, the diagram package sized for them, clock atoms, resets, a location atom,
// an identity normalisation stage and a witness sink that records every witness.

#include <gtest/gtest.h>

#include <vector>

#include "constraints/Cdd.h"
#include "engine/deadlock/DiagramZones.h"
#include "engine/pipeline/AbstractFilter.h"
#include "engine/pipeline/PureSink.h"
#include "engine/pw/PWListFactory.h"
#include "engine/registry/FilterConfiguration.h"
#include "engine/stages/ReductionMode.h"
#include "engine/stages/Successor.h"
#include "engine/stages/Witness.h"
#include "model/formulas/AndExpr.h"
#include "model/formulas/ClockExpr.h"
#include "model/formulas/OrExpr.h"
#include "model/runtime/ClockAssign.h"
#include "model/zones/DbmScratch.h"
#include "model/zones/RawBound.h"
#include "model/zones/UnpackedRegion.h"
#include "tests/model/runtime/ModelFixture.h"

namespace liveness {

using fixture::constant;
using Formula = Ref<AbstractTCTLExpression>;

// x_i - x_j < c (strict) or <= c.
inline Formula bound(int i, int j, int c, bool strict = false) {
    return Formula(new ClockExpr(constant(i), constant(j), constant(c), strict));
}
inline Formula upper(int x, int c, bool strict = false) { return bound(x, 0, c, strict); }
// x >= c (x > c when strict).
inline Formula lower(int x, int c, bool strict = false) { return bound(0, x, -c, strict); }
inline Formula both(Formula a, Formula b) { return Formula(new AndExpr(a, b)); }
inline Formula either(Formula a, Formula b) { return Formula(new OrExpr(a, b)); }
inline Ref<Expression> resetClock(int x) { return Ref<Expression>(new ClockAssign(constant(x), 0)); }

// k diamonds D_i -> A_i -> D_i+1 and D_i -> B_i -> D_i+1 (D_i is location 3i, A_i and B_i
// the two after it), then D_k -> END (location 3k + 1).
inline std::vector<Ref<Transition>> diamondChain(int k) {
    std::vector<Ref<Transition>> edges;
    for (int i = 0; i < k; ++i)
        for (int m : {3 * i + 1, 3 * i + 2}) {
            edges.push_back(fixture::edge(3 * i, m));
            edges.push_back(fixture::edge(m, 3 * i + 3));
        }
    edges.push_back(fixture::edge(3 * k, 3 * k + 1));
    return edges;
}

// Process p stands in location l.
class AtLocation : public Expression {
public:
    AtLocation(int process, int location) : process(process), location(location) {}
    void accept(ExpressionVisitor*) override {}
    void eval(PublicState* state, int32_t* out) override {
        *out = state->getLocation(process) == location ? 1 : 0;
    }
    bool isSimple() const override { return true; }
    Bounds getRange() const override { return {0, 1}; }
    int32_t getSize() const override { return 1; }
    void collect(std::set<int32_t>&, std::set<int32_t>&, std::set<int32_t>&) override {}

    int process, location;
};
inline Formula at(int process, int location) {
    return Formula(new TCTLExpressionAdaptor(Ref<Expression>(new AtLocation(process, location))));
}
inline Formula truth() { return fixture::alwaysTrue(); }

// A normalisation stage that changes nothing, so zones stay exact in the tests.
class PassFilter : public AbstractFilter<Successor, Successor> {
public:
    bool put(Successor* s) override { return output->put(s); }
    static Connectable* create() { return new PassFilter(); }
};

// Records every witness; like the driver's sink it stops the checker at the first.
class RecordingSink : public PureSink<Witness> {
public:
    explicit RecordingSink(Connectable* checker = nullptr) : checker(checker) {}
    bool put(Witness* w) override {
        witnesses.push_back(*w);
        if (checker) checker->setProperty("stop", PropertyValue());
        return true;
    }
    std::vector<Witness> witnesses;
    Connectable* checker;
};

// Global tables with the reference clock and the given clocks, the diagram package and
// the passed/waiting shape, reset around every test.
class EngineTest : public fixture::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ReductionMode::set(0);
    }
    void TearDown() override {
        cdd_done();
        setPWListShape(nullptr);
        ReductionMode::set(1);
        ModelTest::TearDown();
    }
    // Clocks x1..xn after the reference clock; call before building guards.
    void clocks(int n) {
        ClockInfo::addClock("t(0)");
        for (int i = 1; i <= n; ++i) ClockInfo::addClock(("x" + std::to_string(i)).c_str());
        ASSERT_EQ(cdd_init(64, 10000, 10000), 0);
        cdd_add_clocks(ClockInfo::size());
    }
    // Finishes the model: analysis and the list shape.
    Ref<System> finish(Ref<System> s) {
        s->analyse();
        PWListShape shape{s->getProcessCount(), IntegerInfo::size(), ClockInfo::size()};
        setPWListShape(&shape);
        return s;
    }
    // The system's registry with the identity normalisation.
    FilterConfiguration* registry() {
        stages.set("normalisation-filter", &PassFilter::create);
        return &stages;
    }

    FilterConfiguration stages;
};

// Whether the diagram over clocks x (1) and y (2) holds the valuation (x, y): some zone of
// it holds every bound at that point.
inline bool diagramHolds(const cdd& diagram, double x, double y) {
    DbmScratch record(3);
    UnpackedRegion* z = UnpackedRegion::create(3, false);
    cdd rest = diagramReduce(diagram);
    bool inside = false;
    const double v[3] = {0, x, y};
    while (!inside && DiagramZones::take(rest, record.get(), z)) {
        bool all = true;
        for (int a = 0; a < 3 && all; ++a)
            for (int b = 0; b < 3 && all; ++b) {
                const int32_t raw = z->get(a, b);
                if (a == b || raw == kNoBound) continue;
                const double diff = v[a] - v[b], c = rawConstant(raw);
                all = diff < c || (diff == c && !rawIsStrict(raw));
            }
        inside = all;
    }
    Region::free(z);
    return inside;
}

}  // namespace liveness

#endif
