/*
 * Checks, runs and enumerates the stack-machine code that the loader compiles guards, updates and
 * conditions into. finish walks the code once in word order with the per-opcode shape table,
 * checking operands, jump targets and stack heights, and records the deepest stack. eval trusts
 * that result and runs the code on a fixed local stack with no further checks. valuesOverDomains
 * reuses eval over every combination of the variables the code reads, through a state that holds
 * values only. emit and patch reset the recorded depth to -1, so finish must follow the last
 * change before eval or valuesOverDomains will run.
 */
#include "loading/ExpressionInterpreter.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "model/base/Bug.h"
#include "model/base/CannotEvaluateExpression.h"
#include "model/base/RuntimeError.h"
#include "model/expressions/PublicState.h"
#include "model/expressions/VariableAccess.h"
#include "model/states/GlobalState.h"
#include "model/tables/ConstantInfo.h"
#include "model/tables/IntegerInfo.h"
#include "model/zones/Region.h"

namespace {

// Operand words after the opcode word, stack entries the instruction needs, and net change of the
// stack height; kShapes is indexed by opcode number because the opcode list gives the opcodes in
// number order.
struct OpcodeShape {
    int32_t operands;
    int32_t needs;
    int32_t change;
};

constexpr OpcodeShape kShapes[ExpressionInterpreter::kOpcodeCount] = {
#define OSTREL_OPCODE_SHAPE(name, number, operands, needs, change) {operands, needs, change},
    OSTREL_OPCODES(OSTREL_OPCODE_SHAPE)
#undef OSTREL_OPCODE_SHAPE
};

// The one dividend whose quotient by -1 has no 32-bit result.
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// Arithmetic is done on uint32_t, where overflow wraps modulo 2^32 instead of being undefined, and
// the result is read back as int32_t here.
int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }

// The values of a state and nothing else: the code valuesOverDomains evaluates reads only
// those.
class ValuesOnly : public PublicState {
public:
    // Holds the cells by reference, so the vector must outlive this state.
    explicit ValuesOnly(std::vector<int32_t>& cells) : cells(cells) {}
    int32_t* getVariables() override { return cells.data(); }
    // The members that throw serve zones, counters, costs and locations; valuesOverDomains refuses
    // code with LOCATION, CONSTRAINT or CALL before it evaluates, so these are only reached when
    // that check is bypassed.
    bool constrain(int32_t, int32_t, int32_t) override { throw Bug("Values only: no zone"); }
    void reset(int32_t, int32_t) override { throw Bug("Values only: no zone"); }
    int32_t getCounterA() override { throw Bug("Values only: no counter"); }
    void setCounterA(int32_t) override { throw Bug("Values only: no counter"); }
    int32_t getCost() override { throw Bug("Values only: no cost"); }
    void setCounterB(int32_t) override { throw Bug("Values only: no counter"); }
    int32_t getCounterB() override { throw Bug("Values only: no counter"); }
    void addCost(int32_t) override { throw Bug("Values only: no cost"); }
    int32_t getLocation(int32_t) override { throw Bug("Values only: no locations"); }
    GlobalState* getGlobalState() override { throw Bug("Values only: no state"); }

private:
    std::vector<int32_t>& cells;
};

}  // namespace

// The process takes 8 bits and the location a signed 16 bits in the top half; eval reads it back
// with an arithmetic shift, so negatives survive. Example: process 3, location 5 gives 19 + (3 <<
// 8) + (5 << 16) = 328467.
int32_t ExpressionInterpreter::locationWord(int32_t process, int32_t location) {
    if (process < 0 || process > 255) {
        throw RuntimeError("Process index %d does not fit in compiled code", process);
    }
    if (location < std::numeric_limits<int16_t>::min() ||
        location > std::numeric_limits<int16_t>::max()) {
        throw RuntimeError("Location index %d does not fit in compiled code", location);
    }
    return wrap(uint32_t(LOCATION) | uint32_t(process) << 8 | uint32_t(location) << 16);
}

// The offset takes the signed upper 24 bits; finish then refuses a negative one. Example: offset 5
// gives 22 + (5 << 8) = 1302.
int32_t ExpressionInterpreter::jumpWord(int32_t offset) {
    if (offset < -(1 << 23) || offset >= (1 << 23)) {
        throw RuntimeError("Jump over %d words does not fit in compiled code", offset);
    }
    return wrap(uint32_t(JZ) | uint32_t(offset) << 8);
}

void ExpressionInterpreter::accept(ExpressionVisitor* visitor) {
    for (const Ref<Expression>& e : embedded) e->accept(visitor);
}

void ExpressionInterpreter::collect(std::set<int32_t>& first, std::set<int32_t>& second,
                                    std::set<int32_t>& third) {
    for (const Ref<Expression>& e : embedded) e->collect(first, second, third);
}

// The operand is the position in embedded, which eval uses to find the expression; embedded only
// grows, so earlier indices stay valid.
void ExpressionInterpreter::emitCall(Ref<Expression> expression) {
    embedded.push_back(std::move(expression));
    emit(CALL);
    emit(static_cast<int32_t>(embedded.size()) - 1);
}

int32_t ExpressionInterpreter::finish() {
    const int32_t size = codeSize();
    if (size == 0) throw Bug("Empty code");
    // Height at each word reached by a live jump (-1: none). Jumps go forward only, so one
    // pass in code order sees every jump to a word before the word itself.
    std::vector<int32_t> joined(static_cast<std::size_t>(size) + 1, -1);
    std::vector<bool> starts(static_cast<std::size_t>(size) + 1, false);
    int32_t height = 0;
    int32_t deepest = 0;
    // live: the previous instruction runs and falls through to this one. The compiler's
    // unconditional jump is PUSH 0 then JZ; what it skips may be dead (a literal 0 as the
    // condition of ?: or the left operand of &&). Dead code is only walked over.
    bool live = true;
    bool pushedZero = false;
    int32_t pc = 0;
    // The loop runs to size inclusive, so a jump to the end is matched against the height there
    // like any other join.
    while (pc <= size) {
        starts[static_cast<std::size_t>(pc)] = true;
        const int32_t reached = joined[static_cast<std::size_t>(pc)];
        const bool jumpedTo = reached >= 0;
        // Dead code becomes live again where a jump lands, with the height that jump recorded.
        if (!live && jumpedTo) {
            live = true;
            height = reached;
        } else if (live && jumpedTo && reached != height) {
            throw Bug("Stack heights differ where paths meet at word %d", pc);
        }
        if (pc == size) break;
        const int32_t word = code[static_cast<std::size_t>(pc)];
        const int32_t op = word & 0xff;
        if (op >= kOpcodeCount) throw Bug("Unsupported operation");
        const OpcodeShape& shape = kShapes[op];
        // The last operand sits at pc + operands and must lie before the end.
        if (shape.operands > 0 && pc + shape.operands >= size) {
            throw Bug("Instruction at word %d lacks its operands", pc);
        }
        if (op == CALL) {
            int32_t index = code[static_cast<std::size_t>(pc) + 1];
            if (index < 0 || index >= static_cast<int32_t>(embedded.size())) {
                throw Bug("Call of a missing expression at word %d", pc);
            }
        }
        if (op == JZ) {
            // The arithmetic shift makes a negative offset show as negative; a target equal to
            // size is the end and allowed.
            int32_t k = word >> 8;
            if (k < 0 || pc + 1 + k > size) throw Bug("Jump out of the code at word %d", pc);
        }
        if (live) {
            if (height < shape.needs) throw Bug("Stack underflow at word %d", pc);
            height += shape.change;
            if (height > deepest) deepest = height;
            // JZ keeps the condition on the stack, so the height after it is also the height at
            // its target.
            if (op == JZ) {
                const int32_t to = pc + 1 + (word >> 8);
                int32_t& j = joined[static_cast<std::size_t>(to)];
                if (j >= 0 && j != height) {
                    throw Bug("Stack heights differ where paths meet at word %d", to);
                }
                j = height;
                // PUSH 0 then JZ always jumps, so the next word is dead, unless a jump lands on
                // the JZ itself, where the top may come from another path and need not be 0.
                if (pushedZero && !jumpedTo) live = false;
            }
        }
        // Recorded in dead code too; it is only read by the very next instruction.
        pushedZero = op == PUSH && code[static_cast<std::size_t>(pc) + 1] == 0;
        pc += 1 + shape.operands;
    }
    // A target that no instruction starts at lies inside some instruction's operand words.
    for (int32_t at = 0; at <= size; ++at) {
        if (joined[static_cast<std::size_t>(at)] >= 0 && !starts[static_cast<std::size_t>(at)]) {
            throw Bug("Jump into the operands of word %d", at);
        }
    }
    // eval returns the top entry, so the end must be reached with at least one entry.
    if (!live || height < 1) throw Bug("Code leaves no result");
    // Well-formed code that is too deep is a model limit, hence RuntimeError rather than Bug.
    if (deepest > kStackSize) {
        throw RuntimeError("Expression at line %d needs %d stack entries; at most %d are available",
                           line, deepest, kStackSize);
    }
    depth = deepest;
    return depth;
}

void ExpressionInterpreter::eval(PublicState* state, int32_t* out) {
    if (depth < 0) throw Bug("Evaluation of unfinished code");
    // stack[0] is never written: top points at the top entry, and an empty stack needs
    // a place for it to point (a pointer before the array would be undefined).
    int32_t stack[kStackSize + 1];
    int32_t* top = stack;
    const int32_t* pc = code.data();
    const int32_t* const end = pc + code.size();
    // finish has checked every bound, so the loop reads operands and the stack unchecked.
    while (pc < end) {
        const int32_t word = *pc;
        switch (word & 0xff) {
            // Instructions with operands advance pc themselves and continue, skipping the ++pc at
            // the loop's end.
            case PUSH:
                *++top = pc[1];
                pc += 2;
                continue;
            case LOAD: {
                // With kConstantBit set, the index with that bit cleared is looked up in
                // ConstantInfo; otherwise it is read from the state's variables.
                const int32_t t = *top;
                if (t & kConstantBit) {
                    *top = ConstantInfo::get(VariableAccess::checkConstants(t & ~kConstantBit, 1));
                } else {
                    *top = state->getVariables()[VariableAccess::checkVariables(t, 1)];
                }
                break;
            }
            case ADD:
                top[-1] = wrap(uint32_t(top[-1]) + uint32_t(top[0]));
                --top;
                break;
            case MUL:
                top[-1] = wrap(uint32_t(top[-1]) * uint32_t(top[0]));
                --top;
                break;
            case DIV:
            case MOD: {
                const int32_t a = top[-1], b = top[0];
                if (b == 0) throw CannotEvaluateExpression("Division by zero at line %d", line);
                // The one quotient without a 32-bit result wraps, as the product would.
                if (a == kIntMin && b == -1) {
                    // Example: -2147483648 / -1 gives -2147483648 and -2147483648 % -1 gives 0.
                    top[-1] = (word & 0xff) == DIV ? kIntMin : 0;
                } else {
                    top[-1] = (word & 0xff) == DIV ? a / b : a % b;
                }
                --top;
                break;
            }
            case AND:
                top[-1] &= top[0];
                --top;
                break;
            case OR:
                top[-1] |= top[0];
                --top;
                break;
            case XOR:
                top[-1] ^= top[0];
                --top;
                break;
            case SHL:
                if (top[0] < 0) {
                    throw CannotEvaluateExpression("Left shift count is negative at line %d", line);
                }
                // The count is masked to 0..31, so 1 << 33 gives 2.
                top[-1] = wrap(uint32_t(top[-1]) << (top[0] & 31));
                --top;
                break;
            case SHR:
                if (top[0] < 0) {
                    throw CannotEvaluateExpression("Right shift count is negative at line %d", line);
                }
                // Shifting a negative int32_t is arithmetic: -8 >> 1 gives -4.
                top[-1] >>= (top[0] & 31);
                --top;
                break;
            case LAND:
                // Both operands are already evaluated; the result is always 0 or 1.
                top[-1] = top[-1] != 0 && top[0] != 0;
                --top;
                break;
            case LT:
                top[-1] = top[-1] < top[0];
                --top;
                break;
            case LE:
                top[-1] = top[-1] <= top[0];
                --top;
                break;
            case EQ:
                top[-1] = top[-1] == top[0];
                --top;
                break;
            case MIN:
                if (top[0] < top[-1]) top[-1] = top[0];
                --top;
                break;
            case MAX:
                if (top[0] > top[-1]) top[-1] = top[0];
                --top;
                break;
            case ASSIGN: {
                const int32_t index = VariableAccess::checkVariables(top[-1], 1);
                const int32_t value = top[0];
                // The range is inclusive; an out-of-range value throws before the write, so the
                // state is left unchanged.
                const IntegerInfo::Entry& variable = IntegerInfo::get(index);
                if (value < variable.lower || value > variable.upper) {
                    throw CannotEvaluateExpression(
                        "Assignment to variable %s at line %d is out of range",
                        variable.name.c_str(), line);
                }
                state->getVariables()[index] = value;
                // Only the value is popped; the table index stays as the result.
                --top;
                break;
            }
            case CALL:
                *++top = 0;
                // The embedded expression writes its result into the 0 just pushed.
                embedded[static_cast<std::size_t>(pc[1])]->eval(state, top);
                pc += 2;
                continue;
            case LOCATION:
                *++top = state->getLocation((word >> 8) & 0xff) == (word >> 16);
                break;
            case NEG:
                *top = wrap(0u - uint32_t(*top));
                break;
            case NOT:
                *top = *top == 0;
                break;
            case JZ:
                // Skipping k words here plus the ++pc below continues at pc + 1 + k, the target
                // finish checked; example: JZ at word 10 with k 3 resumes at word 14.
                if (*top == 0) pc += word >> 8;
                break;
            case DUP:
                top[1] = top[0];
                ++top;
                break;
            case POP:
                --top;
                break;
            case SWAP: {
                const int32_t t = top[0];
                top[0] = top[-1];
                top[-1] = t;
                break;
            }
            case CONSTRAINT: {
                const int32_t raw = top[0];
                const int32_t j = VariableAccess::checkClock(top[-1]);
                const int32_t i = VariableAccess::checkClock(top[-2]);
                top -= 2;
                *top = state->getGlobalState()->getZone()->hasPoints({i, j, raw});
                break;
            }
            case INDEX: {
                const int32_t i = *top--;
                // pc[1] is the stride and pc[2] the size. Example: stride 2, size 4, base 10, i 3
                // gives 10 + 3 * 2 = 16.
                if (i < 0 || i >= pc[2]) {
                    throw CannotEvaluateExpression("Array index out of range at line %d", line);
                }
                *top = wrap(uint32_t(*top) + uint32_t(i) * uint32_t(pc[1]));
                pc += 3;
                continue;
            }
            default: throw Bug("Unsupported operation");
        }
        ++pc;
    }
    *out = *top;
}

bool ExpressionInterpreter::valuesOverDomains(std::vector<int32_t>& values, int64_t limit) {
    values.clear();
    // Unfinished code might be malformed, so it is not evaluated.
    if (depth < 0) return false;
    const int32_t size = codeSize();
    std::vector<bool> jumpedTo(static_cast<std::size_t>(size) + 1, false);
    // The first pass marks every jump target, which the second pass needs before it meets the
    // load.
    for (int32_t pc = 0; pc < size; pc += 1 + kShapes[code[static_cast<std::size_t>(pc)] & 0xff].operands)
        if ((code[static_cast<std::size_t>(pc)] & 0xff) == JZ)
            jumpedTo[static_cast<std::size_t>(pc + 1 + (code[static_cast<std::size_t>(pc)] >> 8))] = true;
    // The variables read: a load of a fixed place is the push of its index right before
    // it, with no jump landing in between (there the top could come from elsewhere).
    std::vector<int32_t> read;
    int32_t previous = -1;
    // previous is the start of the preceding instruction, so its operand is the pushed index.
    for (int32_t pc = 0; pc < size; previous = pc, pc += 1 + kShapes[code[static_cast<std::size_t>(pc)] & 0xff].operands) {
        const int32_t op = code[static_cast<std::size_t>(pc)] & 0xff;
        if (op == ASSIGN || op == CALL || op == LOCATION || op == CONSTRAINT || op == INDEX) return false;
        if (op != LOAD) continue;
        if (previous < 0 || (code[static_cast<std::size_t>(previous)] & 0xff) != PUSH ||
            jumpedTo[static_cast<std::size_t>(pc)])
            return false;
        const int32_t index = code[static_cast<std::size_t>(previous) + 1];
        // Constants have one value and are not enumerated.
        if (index & kConstantBit) continue;
        if (index < 0 || index >= IntegerInfo::size()) return false;
        read.push_back(index);
    }
    std::sort(read.begin(), read.end());
    read.erase(std::unique(read.begin(), read.end()), read.end());
    // Example: domains [0, 3] and [-1, 1] give 4 * 3 = 12 combinations; checking after each factor
    // keeps the product at most limit.
    int64_t combinations = 1;
    for (int32_t index : read) {
        const IntegerInfo::Entry& v = IntegerInfo::get(index);
        combinations *= int64_t(v.upper) - v.lower + 1;
        if (combinations <= 0 || combinations > limit) return false;
    }
    // Cells the code does not read stay 0; the read ones start at their lower bound.
    std::vector<int32_t> cells(static_cast<std::size_t>(IntegerInfo::size()), 0);
    for (int32_t index : read) cells[static_cast<std::size_t>(index)] = IntegerInfo::get(index).lower;
    ValuesOnly state(cells);
    for (;;) {
        int32_t v;
        try {
            eval(&state, &v);
        } catch (const CannotEvaluateExpression&) {
            values.clear();
            return false;
        }
        values.push_back(v);
        // Counts like an odometer: the first read variable steps fastest, and one at its upper
        // bound resets to its lower and carries. Example: [0, 1] and [0, 2] give (0,0), (1,0),
        // (0,1), (1,1), (0,2), (1,2), then k reaches the count and the loop ends. With no read
        // variable it runs once.
        std::size_t k = 0;
        for (; k < read.size(); ++k) {
            int32_t& cell = cells[static_cast<std::size_t>(read[k])];
            const IntegerInfo::Entry& domain = IntegerInfo::get(read[k]);
            if (cell < domain.upper) {
                ++cell;
                break;
            }
            cell = domain.lower;
        }
        if (k == read.size()) break;
    }
    // Many combinations can give the same value; duplicates are removed after sorting.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return true;
}

void ExpressionInterpreter::dump() const {
    for (int32_t word : code) std::printf("%d\n", word);
}
