#ifndef OSTREL_LOADING_BYTECODE_COMPILER_H
#define OSTREL_LOADING_BYTECODE_COMPILER_H

#include <cstdint>
#include <map>

#include "kivo/semantics/Expression.h"
#include "kivo/semantics/Interpreter.h"
#include "kivo/semantics/Range.h"
#include "kivo/semantics/RangeChecker.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "loading/ExpressionInterpreter.h"
#include "model/base/Ref.h"
#include "model/zones/RawBound.h"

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
    // Field sizes evaluated with this compiler's process.
    int32_t fieldOffset(const KIVO::type_t& record, int32_t member) const;

    static bool isIntegerValued(const KIVO::expression_t& e);

    // The largest magnitude of a clock bound or reset value: the constant of the range's
    // largest bound (2^30 - 2), so that x <= c, x < -c and their complements all lie within
    // the range, below "no bound", and c stays apart from the maximal constants that mean
    // "never extrapolate" and "inactive".
    static constexpr int32_t kLargestClockConstant = rawConstant(kLargestBound);
    // Refuses with RuntimeError a clock bound or reset value ("bound", "reset") whose
    // interval [low, high] reaches beyond kLargestClockConstant either way.
    static void checkClockConstant(int64_t low, int64_t high, const char* what, int32_t line);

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
    // The table indices a[i] can designate, given a's interval r: the elements whose index
    // lies in the range of i (the whole of r where that range is unknown).
    KIVO::range_t elementInterval(KIVO::range_t r, int32_t stride, int32_t size,
                                  const KIVO::expression_t& index) const;
    // The process record of the process-typed operand of a.m.
    const KIVO::process_t& memberProcess(const KIVO::expression_t& a) const;
    int32_t indexOf(const KIVO::symbol_t& symbol) const;
    // The process whose template declares the type of e: sizes in that type are written
    // with that template's parameters (a query's P.a[i] is sized by P's arguments).
    const KIVO::process_t& owningProcess(const KIVO::expression_t& e) const;
    // The constant evaluator with the arguments of the process that owns e's type.
    const KIVO::Interpreter& constantsFor(const KIVO::expression_t& e);
    // The offset of member m of the record value e, sized with e's owner.
    int32_t fieldOffset(const KIVO::expression_t& record, int32_t member);
    static int32_t fieldOffset(const KIVO::Interpreter& sizes, const KIVO::type_t& record, int32_t member);
    void start(const KIVO::expression_t& e);

    InternalExpressionBuilder& builder;
    const KIVO::process_t& process;
    KIVO::RangeChecker ranges;
    Ref<ExpressionInterpreter> target;
    KIVO::Interpreter constants;
    // Evaluators of other processes (by process index), made when first needed.
    std::map<int32_t, KIVO::Interpreter> otherConstants;
};

#endif
