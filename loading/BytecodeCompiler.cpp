/*
 * Turns checked expressions of one process into stack code for an ExpressionInterpreter.
 * compileValue leaves a value on the stack; compileEffect leaves a table address and returns the
 * interval of indices that address may designate. Each make method starts a fresh target, compiles
 * into it, sets its range and finishes it. A compiler built on a shared target writes into another
 * compiler's code: members of other processes are compiled this way, with that process's arguments
 * and table indices. Clock assignments become separate interpreters called through a ClockAssign,
 * and clock comparisons are split into linear terms and emitted as CONSTRAINT words.
 */
#include "loading/BytecodeCompiler.h"

#include "kivo/semantics/UndefinedRangeException.h"
#include "loading/InternalExpressionBuilder.h"
#include "loading/LinearTerms.h"
#include "model/base/Bug.h"
#include "model/base/RuntimeError.h"
#include "model/runtime/ClockAssign.h"
#include "model/tables/ConstantInfo.h"

using namespace KIVO;

namespace {

using Op = ExpressionInterpreter::Opcode;

// The operation of the compound assignments 41 to 50, in kind order; -= negates first.
constexpr int32_t kCompoundOp[] = {Op::ADD, Op::ADD, Op::DIV, Op::MOD, Op::MUL,
                                   Op::AND, Op::OR,  Op::XOR, Op::SHL, Op::SHR};

// Peels every array layer, so for an array of arrays of clocks it yields the clock type;
// compileAddress picks the storage kind and const-ness from it.
type_t elementType(type_t t) {
    while (t.getBase() == type_t::kindArray) t = t.getSub();
    return t;
}

}  // namespace

// With an empty target nothing may be emitted until one of the make methods has called start.
BytecodeCompiler::BytecodeCompiler(InternalExpressionBuilder& builder, const process_t& process)
    : BytecodeCompiler(builder, process, Ref<ExpressionInterpreter>()) {}

// The shared-target form lets a compiler for another process append to the code being built here.
BytecodeCompiler::BytecodeCompiler(InternalExpressionBuilder& builder, const process_t& process,
                                   Ref<ExpressionInterpreter> target)
    : builder(builder),
      process(process),
      ranges(builder.getDocument(), process),
      target(std::move(target)),
      constants(builder.getDocument().getConstantValuation()) {
    // Binds this process's template parameters to its arguments, so sizes and bounds written with
    // parameters evaluate for this instance.
    constants.addValuation(process.mapping);
}

void BytecodeCompiler::checkClockConstant(int64_t low, int64_t high, const char* what, int32_t line) {
    // The limit is applied symmetrically, so the same check also serves bounds that are negated
    // later.
    if (low < -int64_t(kLargestClockConstant) || high > kLargestClockConstant) {
        throw RuntimeError("Clock %s at line %d is out of range", what, line);
    }
}

// Decides between value and effect compilation; clocks, channels, processes and clock constraints
// fall on the effect side.
bool BytecodeCompiler::isIntegerValued(const expression_t& e) {
    type_t base = e.getType().getBase();
    return base == type_t::kindInt || base == type_t::kindBool;
}

void BytecodeCompiler::start(const expression_t& e) {
    // Replaces whatever target this compiler held, so each make call returns its own interpreter.
    target = new ExpressionInterpreter();
    target->setLine(e.getPosition().first_line);
}

Ref<ExpressionInterpreter> BytecodeCompiler::makeValueInterpreter(const expression_t& e) {
    start(e);
    // The range is asked for before any code is emitted, so an expression without a range lets
    // UndefinedRangeException out with nothing compiled.
    range_t r = ranges.getRange(e);
    target->setRange(r.lower, r.upper);
    compileValue(e);
    target->finish();
    return target;
}

Ref<ExpressionInterpreter> BytecodeCompiler::makeEffectInterpreter(const expression_t& e) {
    start(e);
    // Here the range is the interval of table indices the address can designate, not a value
    // range.
    range_t r = compileEffect(e);
    target->setRange(r.lower, r.upper);
    target->finish();
    return target;
}

Ref<ExpressionInterpreter> BytecodeCompiler::makeInterpreter(const expression_t& e) {
    return isIntegerValued(e) ? makeValueInterpreter(e) : makeEffectInterpreter(e);
}

int32_t BytecodeCompiler::emitJump() {
    int32_t at = target->codeSize();
    // Emits a placeholder offset that land patches later. The jump is taken when the top of the
    // stack is zero and leaves that word in place; the callers pop it themselves.
    emit(ExpressionInterpreter::jumpWord(0));
    return at;
}

void BytecodeCompiler::land(int32_t jump) {
    // The taken jump continues at the next word emitted: the offset counts the words after
    // the JZ up to and including the last one emitted so far.
    target->patch(jump, ExpressionInterpreter::jumpWord(target->codeSize() - 1 - jump));
}

int32_t BytecodeCompiler::indexOf(const symbol_t& symbol) const {
    // The lookup is in this compiler's process, so a.m on another process finds that
    // process's m.
    return builder.getIndexMap().getIndex(process.index, symbol);
}

const process_t& BytecodeCompiler::memberProcess(const expression_t& a) const {
    process_t* p = a.getSymbol().empty() ? nullptr : a.getSymbol().getData<process_t>();
    // A member access is only compiled on a symbol that carries a process record with a template.
    if (p == nullptr || p->templ == nullptr) throw Bug("Unsupported type in DOT operation");
    return *p;
}

// Follows member and index chains to the left to find the process whose declarations hold e:
// a.r[i].f on process a yields a; anything not reached through a process member yields this
// process.
const process_t& BytecodeCompiler::owningProcess(const expression_t& e) const {
    switch (e.getKind()) {
        case nodeMember:
            if (e[0].getType().getBase() == type_t::kindProcess) return memberProcess(e[0]);
            return owningProcess(e[0]);
        case nodeIndex: return owningProcess(e[0]);
        default: return process;
    }
}

const Interpreter& BytecodeCompiler::constantsFor(const expression_t& e) {
    const process_t& owner = owningProcess(e);
    // For this process's own expressions, the evaluator built in the constructor is used
    // unchanged.
    if (&owner == &process) return constants;
    auto known = otherConstants.find(owner.index);
    if (known != otherConstants.end()) return known->second;
    // Other processes get one evaluator each, cached by process index and bound to that process's
    // arguments, so array sizes and field offsets in its types use its own parameter values.
    Interpreter& made =
        otherConstants.emplace(owner.index, Interpreter(builder.getDocument().getConstantValuation()))
            .first->second;
    made.addValuation(owner.mapping);
    return made;
}

void BytecodeCompiler::compileValue(const expression_t& e) {
    const int32_t kind = e.getKind();
    // Conjunctions are taken before the type test because an and of clock constraints is not
    // integer valued; each side then compiles as a constraint, and a zero left side skips the
    // right one.
    if (kind == opAnd) {
        // A zero left operand stays as the result.
        compileValue(e[0]);
        int32_t skip = emitJump();
        compileValue(e[1]);
        emit(Op::LAND);
        land(skip);
        return;
    }
    // The remaining non-integer values are clock comparisons.
    if (!isIntegerValued(e)) {
        compileClockComparison(e);
        return;
    }
    auto binary = [&](std::initializer_list<int32_t> ops) {
        compileValue(e[0]);
        compileValue(e[1]);
        for (int32_t op : ops) emit(op);
    };
    switch (kind) {
        case opAdd: binary({Op::ADD}); return;
        // a - b is compiled as a + (-b): a, b, NEG, ADD.
        case opSubtract: binary({Op::NEG, Op::ADD}); return;
        case opMultiply: binary({Op::MUL}); return;
        case opDivide: binary({Op::DIV}); return;
        case opModulo: binary({Op::MOD}); return;
        case opBitAnd: binary({Op::AND}); return;
        case opBitOr: binary({Op::OR}); return;
        case opBitXor: binary({Op::XOR}); return;
        case opShiftLeft: binary({Op::SHL}); return;
        case opShiftRight: binary({Op::SHR}); return;
        case opOr: {
            // not (not a and not b): a non-zero a skips b and ends as NOT 0.
            compileValue(e[0]);
            emit(Op::NOT);
            // Trace with a = 0 and b = 0: NOT gives 1, no jump; b's NOT gives 1, LAND gives 1, and
            // the final NOT gives 0.
            int32_t skip = emitJump();
            compileValue(e[1]);
            emit(Op::NOT);
            emit(Op::LAND);
            land(skip);
            emit(Op::NOT);
            return;
        }
        case opMinimum: binary({Op::MIN}); return;
        case opMaximum: binary({Op::MAX}); return;
        case opLess: binary({Op::LT}); return;
        case opLessEqual: binary({Op::LE}); return;
        case opEqual: binary({Op::EQ}); return;
        // Only LT, LE and EQ are emitted; the other comparisons negate them. For 3 > 2, LE gives 0
        // and NOT turns it into 1.
        case opNotEqual: binary({Op::EQ, Op::NOT}); return;
        case opGreaterEqual: binary({Op::LT, Op::NOT}); return;
        case opGreater: binary({Op::LE, Op::NOT}); return;
        case opNot:
            compileValue(e[0]);
            emit(Op::NOT);
            return;
        case nodePreIncrement:
        case nodePreDecrement:
            // compileEffect performs the update and leaves the address, so the LOAD reads the new
            // value.
            compileEffect(e);
            emit(Op::LOAD);
            return;
        case nodePostIncrement:
        case nodePostDecrement:
            // address, old value kept below; the new value assigned, the address dropped.
            compileEffect(e[0]);
            emit(Op::DUP);
            emit(Op::LOAD);
            emit(Op::SWAP);
            emit(Op::DUP);
            emit(Op::LOAD);
            emitPush(kind == nodePostIncrement ? 1 : -1);
            emit(Op::ADD);
            emit(Op::ASSIGN);
            // ASSIGN leaves the address on the stack, as the LOAD after pre-increment relies on;
            // popping it leaves the old value on top.
            emit(Op::POP);
            return;
        case nodeIdentifier: compileLoad(e.getSymbol()); return;
        case nodeConstant: emitPush(e.getValue()); return;
        // The element address is computed with its bounds operands and then read.
        case nodeIndex:
            compileEffect(e);
            emit(Op::LOAD);
            return;
        case nodeNegate:
            compileValue(e[0]);
            emit(Op::NEG);
            return;
        case nodeMember: {
            type_t base = e[0].getType().getBase();
            if (base == type_t::kindProcess) {
                const process_t& other = memberProcess(e[0]);
                // The member is compiled by a compiler for the other process writing into this
                // target, so its arguments and table indices are those of that process.
                BytecodeCompiler(builder, other, target).compileLoad(other.templ->frame[e.getValue()]);
            } else if (base == type_t::kindRecord) {
                compileEffect(e[0]);
                // The field offset is evaluated with the owning process's constants.
                emitPush(fieldOffset(e[0], e.getValue()));
                emit(Op::ADD);
                emit(Op::LOAD);
            } else {
                throw Bug("Unsupported type in DOT operation");
            }
            return;
        }
        case nodeInlineIf: {
            // The condition stays on the stack across the first jump, and each branch pops it
            // first. The pushed 0 makes the jump to done always taken, and that 0 is popped after
            // landing.
            compileValue(e[0]);
            int32_t otherwise = emitJump();
            emit(Op::POP);
            compileValue(e[1]);
            emitPush(0);
            int32_t done = emitJump();
            land(otherwise);
            emit(Op::POP);
            compileValue(e[2]);
            emitPush(0);
            land(done);
            emit(Op::POP);
            return;
        }
        case nodeComma:
            // The left side is compiled only for its effect; whatever it leaves, value or address,
            // is dropped.
            compileStatement(e[0]);
            emit(Op::POP);
            compileValue(e[1]);
            return;
        default:
            // An assignment used as a value yields the stored value, read back through the address
            // the effect leaves.
            if (isAssignmentKind(kind)) {
                compileEffect(e);
                emit(Op::LOAD);
                return;
            }
            throw Bug("Operation %d not supported.", kind);
    }
}

void BytecodeCompiler::compileStatement(const expression_t& e) {
    // Value expressions leave a value and the rest leave an address; the comma cases pop either
    // one.
    if (isIntegerValued(e)) {
        compileValue(e);
    } else {
        compileEffect(e);
    }
}

void BytecodeCompiler::compileLoad(const symbol_t& symbol) {
    // A template parameter compiles as its argument expression from this process's mapping, before
    // any other rule applies.
    auto argument = process.mapping.find(symbol);
    if (argument != process.mapping.end()) {
        compileValue(argument->second);
        return;
    }
    type_t type = symbol.getType();
    if (type.hasPrefix(prefixConst)) {
        int32_t index = indexOf(symbol);
        // Constants are pushed as values from the ConstantInfo table, so the index has to lie
        // within it.
        if (index < 0 || index >= ConstantInfo::size()) {
            throw Bug("Constant %s has no value", symbol.getName().c_str());
        }
        emitPush(ConstantInfo::get(index));
        return;
    }
    if (type.getBase() == type_t::kindLocation) {
        location_t* location = symbol.getData<location_t>();
        if (location == nullptr) throw Bug("Location %s has no record", symbol.getName().c_str());
        // A location compiles to one word holding both the process index and the location index.
        emit(ExpressionInterpreter::locationWord(process.index, location->index));
        return;
    }
    int32_t index = indexOf(symbol);
    // compileAddress marks constant addresses with kConstantBit, so an index reaching that bit
    // would collide with the marking.
    if (index < 0 || index >= ExpressionInterpreter::kConstantBit) {
        throw RuntimeError("Table index %d of %s does not fit in compiled code", index,
                           symbol.getName().c_str());
    }
    emitPush(index);
    emit(Op::LOAD);
}

// Pushes the base address and returns the interval from it through its last word: an index of 10
// with a type of n = 6 words gives [10, 15].
range_t BytecodeCompiler::compileAddress(const symbol_t& symbol) {
    auto argument = process.mapping.find(symbol);
    if (argument != process.mapping.end()) return compileEffect(argument->second);

    type_t type = symbol.getType();
    type_t element = elementType(type);
    type_t base = element.getBase();
    int32_t index;
    if (base == type_t::kindInt || base == type_t::kindBool || base == type_t::kindRecord) {
        index = indexOf(symbol);
        if (index < 0 || index >= ExpressionInterpreter::kConstantBit) {
            throw RuntimeError("Table index %d of %s does not fit in compiled code", index,
                               symbol.getName().c_str());
        }
        // A constant array, or an array of constant elements, has the constant bit in its pushed
        // address, and therefore in the returned interval as well.
        if (type.hasPrefix(prefixConst) || element.hasPrefix(prefixConst)) {
            index |= ExpressionInterpreter::kConstantBit;
        }
    } else if (base == type_t::kindClock) {
        index = indexOf(symbol);
    } else if (base == type_t::kindChannel) {
        index = indexOf(symbol) + 1;
    } else if (base == type_t::kindProcess) {
        process_t* p = symbol.getData<process_t>();
        if (p == nullptr) throw Bug("Type is unsupported");
        index = p->index;
    } else {
        throw Bug("Type is unsupported");
    }
    emitPush(index);
    // The size is that of the whole type, so an array spans every one of its words.
    int32_t n = constants.sizeOfType(type);
    return {index, static_cast<int32_t>(int64_t(index) + n - 1)};
}

// Leaves an address on the stack and returns the table indices it may designate; assignments in
// here also perform their store.
range_t BytecodeCompiler::compileEffect(const expression_t& e) {
    const int32_t kind = e.getKind();
    switch (kind) {
        case nodeIdentifier: return compileAddress(e.getSymbol());
        case nodeIndex: {
            range_t r = compileEffect(e[0]);
            compileValue(e[1]);
            type_t array = e[0].getType();
            const Interpreter& sizes = constantsFor(e[0]);
            // Stride and size come from the evaluator of the process that owns the array, and they
            // follow INDEX as operand words.
            int32_t stride = sizes.sizeOfType(array.getSub());
            int32_t size = sizes.evaluate(array.getArraySize());
            emit(Op::INDEX);
            emit(stride);
            emit(size);
            return elementInterval(r, stride, size, e[1]);
        }
        case nodeMember: {
            type_t base = e[0].getType().getBase();
            if (base == type_t::kindProcess) {
                const process_t& other = memberProcess(e[0]);
                return BytecodeCompiler(builder, other, target)
                    .compileAddress(other.templ->frame[e.getValue()]);
            }
            if (base == type_t::kindRecord) {
                range_t r = compileEffect(e[0]);
                int32_t offset = fieldOffset(e[0], e.getValue());
                emitPush(offset);
                emit(Op::ADD);
                // A record field moves both ends of the interval by its offset.
                return {r.lower + offset, r.upper + offset};
            }
            throw Bug("Unsupported type in DOT operation");
        }
        case nodePreIncrement:
        case nodePreDecrement: {
            range_t r = compileEffect(e[0]);
            // The stack goes from address to address, value, value plus or minus 1, and ASSIGN
            // leaves the address again.
            emit(Op::DUP);
            emit(Op::LOAD);
            emitPush(kind == nodePreIncrement ? 1 : -1);
            emit(Op::ADD);
            emit(Op::ASSIGN);
            return r;
        }
        case opAssign: {
            type_t base = e[0].getType().getBase();
            // A clock target is compiled into a separate ClockAssign call, not into this stack
            // code.
            if (base == type_t::kindClock) return compileClockAssignment(e);
            if (base != type_t::kindInt && base != type_t::kindBool) throw Bug("Not supported");
            range_t r = compileEffect(e[0]);
            compileValue(e[1]);
            // A bool target never stores anything but 0 or 1.
            if (base == type_t::kindBool) compileBooleanStore();
            emit(Op::ASSIGN);
            return r;
        }
        case nodeInlineIf: {
            compileValue(e[0]);
            int32_t otherwise = emitJump();
            emit(Op::POP);
            range_t a = compileEffect(e[1]);
            emitPush(0);
            int32_t done = emitJump();
            land(otherwise);
            emit(Op::POP);
            range_t b = compileEffect(e[2]);
            emitPush(0);
            land(done);
            emit(Op::POP);
            // Either branch may run, so the interval covers both.
            return a.join(b);
        }
        case nodeComma:
            compileStatement(e[0]);
            emit(Op::POP);
            return compileEffect(e[1]);
        case nodeSync: {
            if (e.getValue() != 0 && e.getValue() != 1) throw Bug("Cannot build expression");
            range_t r = compileEffect(e[0]);
            // With value 1 the address passes through unchanged; with value 0 it is negated, and
            // so is the interval: [4, 6] becomes [-6, -4].
            if (e.getValue() == 1) return r;
            emit(Op::NEG);
            return {-r.upper, -r.lower};
        }
        default:
            // Compound assignments load the old value, combine it with the right side and store
            // the result. The table is indexed from opAddAssign, and -= adds the negated operand,
            // so x = 10 with x -= 3 stores 10 + (-3) = 7.
            if (kind > opAssign && kind <= opShiftRightAssign) {
                range_t r = compileEffect(e[0]);
                emit(Op::DUP);
                emit(Op::LOAD);
                compileValue(e[1]);
                if (kind == opSubtractAssign) emit(Op::NEG);
                emit(kCompoundOp[kind - opAddAssign]);
                if (e[0].getType().getBase() == type_t::kindBool) compileBooleanStore();
                emit(Op::ASSIGN);
                return r;
            }
            throw Bug("Cannot build expression");
    }
}

// The array value a[...] starts somewhere in [r.lower, r.upper - stride * size + 1]; its
// element i starts stride * i further on. Only the indices the range checker allows are
// kept: an index outside [0, size) fails at run time, so it designates nothing. An element
// with a constant index is thereby that one element, which normalisation and the
// active-clock analysis depend on (a difference over c[0] and c[1] must not compare every
// clock of c with every other). Where the index has no range, or the interval is not that
// of a whole array value, every element stays possible.
range_t BytecodeCompiler::elementInterval(range_t r, int32_t stride, int32_t size,
                                          const expression_t& index) const {
    const int64_t whole = int64_t(stride) * size;
    // A non-positive stride or size, or an interval narrower than one whole array value, leaves
    // the interval as it is.
    if (stride <= 0 || size <= 0 || int64_t(r.upper) - r.lower + 1 < whole) return r;
    range_t i;
    try {
        // Only the part of the index range inside [0, size) can designate an element.
        i = ranges.getRange(index).intersect(range_t(0, size - 1));
    } catch (const UndefinedRangeException&) {
        return r;
    }
    // When no allowed index remains, the interval is kept unchanged.
    if (i.isEmpty()) return r;
    // Example: stride 2, size 3 and r = [10, 15], so whole = 6, with index [1, 1] gives lower 10 +
    // 2 = 12 and upper 15 - 6 + 1 + 2 + 2 - 1 = 13, which is element 1. With r = [10, 17] and
    // index [0, 0] the result is [10, 13].
    const int64_t lower = int64_t(r.lower) + int64_t(stride) * i.lower;
    const int64_t upper = int64_t(r.upper) - whole + 1 + int64_t(stride) * i.upper + stride - 1;
    return {static_cast<int32_t>(lower), static_cast<int32_t>(upper)};
}

void BytecodeCompiler::compileBooleanStore() {
    // Any non-zero value is stored as 1.
    int32_t keep = emitJump();
    emit(Op::POP);
    emitPush(1);
    land(keep);
}

range_t BytecodeCompiler::compileClockAssignment(const expression_t& e) {
    // A separate compiler is needed because each make call runs start, which would replace this
    // compiler's target.
    BytecodeCompiler fresh(builder, process);
    Ref<ExpressionInterpreter> clock = fresh.makeEffectInterpreter(e[0]);
    // The range is the value's own, taken before MAX: the reset records from its upper end
    // whether some reset may set a clock above 0.
    Ref<ExpressionInterpreter> value = fresh.makeValueInterpreter(e[1]);
    // Negative values become 0 below; a value above the largest bound would reset the
    // clock to "no bound".
    checkClockConstant(0, value->getRange().second, "reset", value->getLine());
    // PUSH 0 followed by MAX turns a reset to -3 into a reset to 0.
    value->emit(Op::PUSH);
    value->emit(0);
    value->emit(Op::MAX);
    value->finish();
    // The target gets one call word, and the returned interval is that of the clock's address.
    target->emitCall(Ref<Expression>(new ClockAssign(clock, value)));
    Expression::Bounds r = clock->getRange();
    return {r.first, r.second};
}

void BytecodeCompiler::compileClockComparison(const expression_t& e) {
    // Only comparisons have the two operands to decompose.
    if (e.getKind() < opLess || e.getKind() > opGreater || e.getKind() == opNotEqual) {
        throw Bug("Cannot normalise constraint of this kind");
    }
    LinearTerms t(e);
    // < and <= use the terms as given; > and >= swap x and y and negate the bound. Equality is
    // both non-strict directions joined by LAND.
    switch (e.getKind()) {
        case opLess:
        case opLessEqual:
            compileConstraint(t.x, t.y, false, t.c, e.getKind() == opLess);
            return;
        case opEqual:
            compileConstraint(t.x, t.y, false, t.c, false);
            compileConstraint(t.y, t.x, true, t.c, false);
            emit(Op::LAND);
            return;
        case opGreaterEqual:
        case opGreater:
            compileConstraint(t.y, t.x, true, t.c, e.getKind() == opGreater);
            return;
        default: throw Bug("Cannot normalise constraint of this kind");
    }
}

void BytecodeCompiler::compileConstraint(const expression_t& x, const expression_t& y,
                                         bool negated, const expression_t& c, bool strict) {
    // A missing clock term pushes 0 in its place.
    if (x.empty()) {
        emitPush(0);
    } else {
        compileEffect(x);
    }
    if (y.empty()) {
        emitPush(0);
    } else {
        compileEffect(y);
    }
    if (c.empty()) {
        // Without a constant the bound is 0, encoded as 1 when non-strict and 0 when strict.
        emitPush(strict ? 0 : 1);
    } else {
        // 2c + 1 or 2c in one word: refuse bounds whose raw form would wrap or reach the
        // "no bound" encoding. The limits are symmetric, so negation keeps them.
        range_t r = ranges.getRange(c);
        checkClockConstant(r.lower, r.upper, "bound", target->getLine());
        compileValue(c);
        // Example: c = 5 gives 10 strict or 11 non-strict; negated and non-strict it gives -10 | 1
        // = -9.
        if (negated) emit(Op::NEG);
        emitPush(1);
        emit(Op::SHL);
        if (!strict) {
            emitPush(1);
            emit(Op::OR);
        }
    }
    emit(Op::CONSTRAINT);
}

// Field sizes here are evaluated with this process's constants.
int32_t BytecodeCompiler::fieldOffset(const type_t& record, int32_t member) const {
    return fieldOffset(constants, record, member);
}

// Field sizes here are evaluated with the constants of the process that owns the record, so fields
// sized by parameters use that process's arguments.
int32_t BytecodeCompiler::fieldOffset(const expression_t& record, int32_t member) {
    return fieldOffset(constantsFor(record), record.getType(), member);
}

int32_t BytecodeCompiler::fieldOffset(const Interpreter& sizes, const type_t& record, int32_t member) {
    scope_t fields = record.getFields();
    int32_t offset = 0;
    // The offset is the sum of the sizes of the preceding fields: with sizes 1 and 3 before it,
    // member 2 starts at 4, and member 0 always starts at 0.
    for (int32_t f = 0; f < member; ++f) offset += sizes.sizeOfType(fields[f].getType());
    return offset;
}
