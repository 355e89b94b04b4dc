#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kivo/semantics/Expression.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "loading/BytecodeCompiler.h"
#include "loading/IndexMap.h"
#include "loading/InternalExpressionBuilder.h"
#include "model/states/GlobalState.h"
#include "model/states/NewChunkAllocator.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/ConstantInfo.h"
#include "model/tables/IntegerInfo.h"
#include "model/zones/RawBound.h"
#include "model/zones/UnpackedRegion.h"

namespace {

using namespace KIVO;

// A model with int i[0, 10], j[-5, 5], a[4] in [0, 9], const N = 3 and the clocks x and y;
// guards and updates of the shapes models contain, compiled once.
struct Model {
    TimedAutomataSystem system;
    IndexMap indices;
    process_t global;
    Ref<InternalExpressionBuilder> builder;
    Ref<NewChunkAllocator> allocator;
    symbol_t i, j, a, n, x, y;
    // The position given to every expression the helpers create.
    const position_t at{1, 1, 1, 2};

    // The clock "t(0)" is added first, so x and y come after it.
    Model() {
        ClockInfo::clear();
        IntegerInfo::clear();
        ConstantInfo::clear();
        ClockInfo::addClock("t(0)");
        indices.setIndex(IndexMap::kGlobal, system.getGlobals().frame[0], 0);
        // Each variable takes its slot from IntegerInfo::size() before its entries are added, so i
        // gets slot 0, j slot 1 and the four elements of a slots 2 to 5.
        i = variable("i", 0, 10, 1);
        j = variable("j", -5, 5, 1);
        a = variable("a", 0, 9, 4);
        n = system.addVariable(system.getGlobals(), type_t::kindInt.setPrefix(true, prefixConst), "N", num(3)).symbol;
        indices.setIndex(IndexMap::kGlobal, n, ConstantInfo::add(3));
        x = clock("x");
        y = clock("y");
        global.index = -1;
        builder = new InternalExpressionBuilder(global, indices, system, Ref<System>());
        allocator = NewChunkAllocator::create(GlobalState::compactBytes(1, IntegerInfo::size(), ClockInfo::size()));
    }
    // Builder and allocator are released before the tables they were built against are cleared.
    ~Model() {
        builder = nullptr;
        allocator = nullptr;
        ClockInfo::clear();
        IntegerInfo::clear();
        ConstantInfo::clear();
    }

    expression_t num(int32_t v) const { return expression_t::createConstant(at, v); }
    expression_t id(const symbol_t& s) const { return expression_t::createIdentifier(at, s); }
    expression_t bin(int32_t k, expression_t l, expression_t r, type_t t = type_t::kindInt) const {
        return expression_t::createBinary(at, k, l, r, t);
    }
    // Indexes a, and the result takes a's element type.
    expression_t element(expression_t index) const { return bin(nodeIndex, id(a), index, a.getType().getSub()); }

    // The symbol maps to its first slot; an array adds one IntegerInfo entry per element, each
    // with the bounds lo and hi.
    symbol_t variable(const std::string& name, int32_t lo, int32_t hi, int32_t size) {
        type_t t = type_t::createInteger(num(lo), num(hi));
        if (size > 1) t = type_t::createArray(num(size), t);
        symbol_t s = system.addVariable(system.getGlobals(), t, name, {}).symbol;
        indices.setIndex(IndexMap::kGlobal, s, IntegerInfo::size());
        for (int32_t k = 0; k < size; ++k) IntegerInfo::addVariable(name.c_str(), lo, hi, 0);
        return s;
    }
    symbol_t clock(const std::string& name) {
        symbol_t s = system.addVariable(system.getGlobals(), type_t::kindClock, name, {}).symbol;
        indices.setIndex(IndexMap::kGlobal, s, ClockInfo::addClock(name.c_str()));
        return s;
    }

    // Every variable is set to 1, so i = 1, j = 1 and every element of a is 1. The zone bounds the
    // reference row and the diagonal by kLessEqualZero and leaves every other entry at kNoBound.
    GlobalState* state() {
        GlobalState* s = GlobalState::placeCompact(1, IntegerInfo::size(), ClockInfo::size(), allocator->allocate());
        s->setLocation(0, 0);
        for (int v = 0; v < IntegerInfo::size(); ++v) s->getVariables()[v] = 1;
        UnpackedRegion* z = s->getUnpackedZone();
        for (int r = 0; r < ClockInfo::size(); ++r)
            for (int c = 0; c < ClockInfo::size(); ++c) z->set(r, c, r == 0 || r == c ? kLessEqualZero : kNoBound);
        return s;
    }
};

// The same state is used across all iterations, so an update changes what the next iteration
// reads.
void run(benchmark::State& bench, const Ref<Expression>& code, GlobalState* s) {
    int32_t out = 0;
    for (auto _ : bench) {
        code->eval(s, &out);
        benchmark::DoNotOptimize(out);
    }
    bench.SetItemsProcessed(bench.iterations());
}

// i == 1 && j < N
void BM_IntegerGuard(benchmark::State& bench) {
    Model m;
    // With i = 1, j = 1 and N = 3, both sides of the conjunction hold.
    Ref<Expression> code = m.builder->buildExpression(
        m.bin(opAnd, m.bin(opEqual, m.id(m.i), m.num(1), type_t::kindBool),
              m.bin(opLess, m.id(m.j), m.id(m.n), type_t::kindBool), type_t::kindBool));
    run(bench, code, m.state());
}
BENCHMARK(BM_IntegerGuard);

// a[i] > 0 || j == 0
void BM_ArrayGuard(benchmark::State& bench) {
    Model m;
    Ref<Expression> code = m.builder->buildExpression(
        m.bin(opOr, m.bin(opGreater, m.element(m.id(m.i)), m.num(0), type_t::kindBool),
              m.bin(opEqual, m.id(m.j), m.num(0), type_t::kindBool), type_t::kindBool));
    run(bench, code, m.state());
}
BENCHMARK(BM_ArrayGuard);

// i := (i + 1) % N, a[j] := 0: stays within the ranges on every evaluation.
void BM_Update(benchmark::State& bench) {
    Model m;
    // The state is never reset, so i cycles 1 -> 2 -> 0 -> 1 under % 3, staying inside [0, 10],
    // while j stays 1, so a[1] is written each time.
    expression_t step = m.bin(opAssign, m.id(m.i), m.bin(opModulo, m.bin(opAdd, m.id(m.i), m.num(1)), m.id(m.n)),
                              m.i.getType());
    expression_t clear = m.bin(opAssign, m.element(m.id(m.j)), m.num(0), m.a.getType().getSub());
    Ref<Expression> code = m.builder->buildUpdate(m.bin(nodeComma, step, clear, m.a.getType().getSub()));
    run(bench, code, m.state());
}
BENCHMARK(BM_Update);

// x - y <= 5 inside integer code: a zone query.
void BM_ClockCondition(benchmark::State& bench) {
    Model m;
    // The difference has type kindDiff, and the comparison is typed as a guard; it goes through
    // makeValueInterpreter rather than buildExpression.
    expression_t diff = m.bin(opSubtract, m.id(m.x), m.id(m.y), type_t::kindDiff);
    Ref<Expression> code = BytecodeCompiler(*m.builder, m.global)
                               .makeValueInterpreter(m.bin(opLessEqual, diff, m.num(5), type_t::kindGuard));
    run(bench, code, m.state());
}
BENCHMARK(BM_ClockCondition);

}  // namespace
