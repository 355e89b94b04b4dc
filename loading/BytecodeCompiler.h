#ifndef OSTREL_LOADING_BYTECODE_COMPILER_H
#define OSTREL_LOADING_BYTECODE_COMPILER_H

#include <cstdint>

#include "kivo/semantics/Expression.h"
#include "kivo/semantics/Interpreter.h"
#include "kivo/semantics/Range.h"
#include "kivo/semantics/RangeChecker.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "loading/ExpressionInterpreter.h"
#include "model/Ref.h"

class InternalExpressionBuilder;

// Compiles one checked expression of one process into ExpressionInterpreter code. Value
// context leaves the expression's value; effect context performs its assignments and leaves
// the table index of what it designates (for a synchronisation the signed channel id).
// Constants and template parameters are resolved here, so code reads only state variables.
// One compiler per top-level compilation; it is discarded afterwards.
//
// Failures are faults of the checked input or of the tables and are thrown as Bug; values
// that compiled code cannot hold (clock bounds near 2^30, indices, locations, processes)
// are refused with RuntimeError.
class BytecodeCompiler {
public:
    BytecodeCompiler(InternalExpressionBuilder& builder, const KIVO::process_t& process);
    // Compiles into an existing interpreter (a member of another process).
    BytecodeCompiler(InternalExpressionBuilder& builder, const KIVO::process_t& process,
                     Ref<ExpressionInterpreter> target);

    // New finished interpreters: the value with the estimated value range, or the effect
    // with the interval of table indices it can designate.
    Ref<ExpressionInterpreter> makeValueInterpreter(const KIVO::expression_t& e);
    Ref<ExpressionInterpreter> makeEffectInterpreter(const KIVO::expression_t& e);
    // Value for an integer-typed expression, effect otherwise.
    Ref<ExpressionInterpreter> makeInterpreter(const KIVO::expression_t& e);

    // The recursive steps, emitting into the target.
    void compileValue(const KIVO::expression_t& e);
    KIVO::range_t compileEffect(const KIVO::expression_t& e);
    void compileStatement(const KIVO::expression_t& e);
    void compileLoad(const KIVO::symbol_t& symbol);
    KIVO::range_t compileAddress(const KIVO::symbol_t& symbol);
    // x - y bounded by c (or -c when negated); empty clocks are the reference clock, an
    // empty c is 0.
    void compileConstraint(const KIVO::expression_t& x, const KIVO::expression_t& y,
                           bool negated, const KIVO::expression_t& c, bool strict);
    int32_t fieldOffset(const KIVO::type_t& record, int32_t member) const;

    static bool isIntegerValued(const KIVO::expression_t& e);

private:
    void emit(int32_t word) { target->emit(word); }
    void emitPush(int32_t value) {
        emit(ExpressionInterpreter::PUSH);
        emit(value);
    }
    // A JZ with offset 0, to be landed once its target is known.
    int32_t emitJump();
    // Points the jump at the next word to be emitted.
    void land(int32_t jump);
    void compileClockComparison(const KIVO::expression_t& e);
    KIVO::range_t compileClockAssignment(const KIVO::expression_t& e);
    void compileBooleanStore();
    // The process record of the process-typed operand of a.m.
    const KIVO::process_t& memberProcess(const KIVO::expression_t& a) const;
    int32_t indexOf(const KIVO::symbol_t& symbol) const;
    void start(const KIVO::expression_t& e);

    InternalExpressionBuilder& builder;
    const KIVO::process_t& process;
    KIVO::RangeChecker ranges;
    Ref<ExpressionInterpreter> target;
    KIVO::Interpreter constants;
};

#endif
