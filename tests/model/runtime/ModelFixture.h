#ifndef OSTREL_TESTS_MODEL_RUNTIME_MODEL_FIXTURE_H
#define OSTREL_TESTS_MODEL_RUNTIME_MODEL_FIXTURE_H

// Hand-built runtime models for the model tests: edges with constant or test-only
// expressions standing in for compiled code, processes with named locations, and the
// global tables reset around every test.

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "model/base/CannotEvaluateExpression.h"
#include "model/base/Warnings.h"
#include "model/expressions/Constant.h"
#include "model/expressions/Expression.h"
#include "model/expressions/ExpressionVisitor.h"
#include "model/expressions/PublicState.h"
#include "model/formulas/AbstractTCTLExpression.h"
#include "model/formulas/TCTLExpressionAdaptor.h"
#include "model/runtime/ControlState.h"
#include "model/runtime/Process.h"
#include "model/runtime/System.h"
#include "model/runtime/Transition.h"
#include "model/states/GlobalState.h"
#include "model/states/IntegerVector.h"
#include "model/tables/ChannelInfo.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/ConstantInfo.h"
#include "model/tables/IntegerInfo.h"
#include "model/zones/UnpackedRegion.h"

namespace fixture {

// A value with a chosen range (a synchronisation on a channel array, say), counting its
// evaluations; with fail set it throws CannotEvaluateExpression instead.
class Probe : public Expression {
public:
    Probe(int32_t value, int32_t lo, int32_t hi, bool fail = false)
        : value(value), lo(lo), hi(hi), fail(fail) {}
    void accept(ExpressionVisitor*) override {}
    void eval(PublicState*, int32_t* out) override {
        ++evaluations;
        if (fail) throw CannotEvaluateExpression("probe %d fails", value);
        *out = value;
    }
    bool isSimple() const override { return true; }
    Bounds getRange() const override { return {lo, hi}; }
    int32_t getSize() const override { return 1; }
    void collect(std::set<int32_t>&, std::set<int32_t>&, std::set<int32_t>&) override {}

    int32_t value, lo, hi;
    bool fail;
    int evaluations = 0;
};

// Appends its tag to a log when evaluated (order of system-level updates).
class Logger : public Expression {
public:
    Logger(std::string* log, char tag) : log(log), tag(tag) {}
    void accept(ExpressionVisitor*) override {}
    void eval(PublicState*, int32_t* out) override {
        *log += tag;
        *out = 0;
    }
    bool isSimple() const override { return true; }
    Bounds getRange() const override { return {0, 0}; }
    int32_t getSize() const override { return 1; }
    void collect(std::set<int32_t>&, std::set<int32_t>&, std::set<int32_t>&) override {}

    std::string* log;
    char tag;
};

inline Ref<Expression> constant(int32_t v) {
    return Ref<Expression>(new Constant(v));
}
inline Ref<AbstractTCTLExpression> alwaysTrue() {
    return Ref<AbstractTCTLExpression>(new TCTLExpressionAdaptor(constant(1)));
}
// Synchronisation on channel k: +k send, -k receive, 0 none.
inline Ref<Expression> sync(int32_t value) {
    return constant(value);
}

// An edge with the constants model loading uses for empty labels.
inline Ref<Transition> edge(int from, int to, Ref<Expression> synchronisation = sync(0),
                            Ref<Expression> guard = constant(1),
                            Ref<AbstractTCTLExpression> clockGuard = alwaysTrue(),
                            Ref<Expression> assign = Ref<Expression>()) {
    Ref<Transition> t(new Transition());
    t->setSource(static_cast<int16_t>(from));
    t->setTarget(static_cast<int16_t>(to));
    t->setSync(synchronisation, nullptr);
    t->setGuard(guard, clockGuard, nullptr);
    t->setAssign(assign, nullptr);
    return t;
}

// Locations L0, L1, ...; committed and urgent list location indices.
inline Ref<Process> process(const char* name, int locations,
                            const std::vector<Ref<Transition>>& edges, int initial = 0,
                            const std::set<int>& committed = {}, const std::set<int>& urgent = {}) {
    Ref<Process> p(new Process(static_cast<int16_t>(locations), name));
    for (int i = 0; i < locations; ++i) {
        std::string n = "L" + std::to_string(i);
        p->setControlState(i, new ControlState(static_cast<int16_t>(i), n.c_str(),
                                               committed.count(i) > 0, urgent.count(i) > 0));
    }
    p->setTransitions(edges);
    p->setInitial(static_cast<int16_t>(initial));
    return p;
}

inline Ref<System> system(const std::vector<Ref<Process>>& processes) {
    Ref<System> s(new System(static_cast<int>(processes.size())));
    for (std::size_t i = 0; i < processes.size(); ++i)
        s->setProcess(static_cast<int>(i), processes[i]);
    return s;
}

// A heap state of the system with the given locations, a fresh zone over the ClockInfo
// clocks and the initial values. Released by the holder.
struct State {
    explicit State(const std::vector<int>& locations)
        : state(GlobalState::create(static_cast<int>(locations.size()))) {
        for (std::size_t i = 0; i < locations.size(); ++i)
            state->setLocation(static_cast<int>(i), locations[i]);
        state->setZone(UnpackedRegion::create(ClockInfo::size(), true));
        state->setValuation(IntegerVector::create(IntegerInfo::size(), true));
    }
    ~State() { state->destroy(); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    GlobalState* operator->() const { return state; }
    operator GlobalState*() const { return state; }
    UnpackedRegion* zone() const { return state->getUnpackedZone(); }
    GlobalState* state;
};

// Empty global tables before and after every test; warnings off.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        ClockInfo::clear();
        ClockInfo::setTauIndex(-1);
        IntegerInfo::clear();
        ChannelInfo::clear();
        ConstantInfo::clear();
        Warnings::setEnabled(false);
    }
};

}  // namespace fixture

#endif
