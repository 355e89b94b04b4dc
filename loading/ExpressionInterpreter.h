#ifndef OSTREL_LOADING_EXPRESSION_INTERPRETER_H
#define OSTREL_LOADING_EXPRESSION_INTERPRETER_H

#include <cstdint>
#include <set>
#include <vector>

#include "model/base/Ref.h"
#include "model/expressions/Expression.h"

// The opcodes of compiled code, one per line: name, number, operand words, entries the
// instruction needs on the stack, net change of the stack height. "a" is the entry below the
// top, "b" the top; binary operations pop b and a and push the result.
#define OSTREL_OPCODES(X)                                                                     \
    X(PUSH, 0, 1, 0, +1)       /* push the operand word                                  */ \
    X(LOAD, 1, 0, 1, 0)        /* top := value of table index top (bit 30: a constant)   */ \
    X(ADD, 2, 0, 2, -1)        /* a + b, wrapping                                        */ \
    X(MUL, 3, 0, 2, -1)        /* a * b, wrapping                                        */ \
    X(DIV, 4, 0, 2, -1)        /* a / b toward zero; b = 0 fails                         */ \
    X(MOD, 5, 0, 2, -1)        /* remainder with the sign of a; b = 0 fails              */ \
    X(AND, 6, 0, 2, -1)        /* bitwise and                                            */ \
    X(OR, 7, 0, 2, -1)         /* bitwise or                                             */ \
    X(XOR, 8, 0, 2, -1)        /* bitwise exclusive or                                   */ \
    X(SHL, 9, 0, 2, -1)        /* a << (b & 31); b < 0 fails                             */ \
    X(SHR, 10, 0, 2, -1)       /* a >> (b & 31), arithmetic; b < 0 fails                 */ \
    X(LAND, 11, 0, 2, -1)      /* a != 0 && b != 0                                       */ \
    X(LT, 12, 0, 2, -1)        /* a < b                                                  */ \
    X(LE, 13, 0, 2, -1)        /* a <= b                                                 */ \
    X(EQ, 14, 0, 2, -1)        /* a == b                                                 */ \
    X(MIN, 15, 0, 2, -1)       /* the smaller of a and b                                 */ \
    X(MAX, 16, 0, 2, -1)       /* the larger of a and b                                  */ \
    X(ASSIGN, 17, 0, 2, -1)    /* variable a := b within its range; pops b, keeps a      */ \
    X(CALL, 18, 1, 0, +1)      /* push 0, let embedded expression #operand write into it */ \
    X(LOCATION, 19, 0, 0, +1)  /* bits 8-15 process, 16-31 location: push "is there"     */ \
    X(NEG, 20, 0, 1, 0)        /* top := -top, wrapping                                  */ \
    X(NOT, 21, 0, 1, 0)        /* top := top == 0                                        */ \
    X(JZ, 22, 0, 1, 0)         /* bits 8-31 offset k: top == 0 skips k words; keeps top  */ \
    X(DUP, 23, 0, 1, +1)       /* push a copy of the top                                 */ \
    X(POP, 24, 0, 1, -1)       /* drop the top                                           */ \
    X(SWAP, 25, 0, 2, 0)       /* exchange the top two                                   */ \
    X(CONSTRAINT, 26, 0, 3, -2) /* pop raw r, j, i: push "zone has x_i - x_j ~ r"        */ \
    X(INDEX, 27, 2, 2, -1)     /* stride s, size n: pop i in [0, n), top += i * s        */

// A guard, update, synchronisation or integer condition of the loaded model, compiled into
// code for a stack machine. Filled once by the compiler and never changed afterwards.
//
// Every instruction is one word with the opcode in bits 0 to 7, followed by its operand
// words. Code must be closed with finish() before it is evaluated: finish checks its shape
// and its stack depth, so eval itself needs no checks and allocates nothing.
class ExpressionInterpreter : public Expression {
public:
    enum Opcode : int32_t {
#define OSTREL_OPCODE_ENUM(name, number, operands, needs, change) name = number,
        OSTREL_OPCODES(OSTREL_OPCODE_ENUM)
#undef OSTREL_OPCODE_ENUM
    };
    static constexpr int32_t kOpcodeCount = 28;

    // Entries of the evaluation stack; finish refuses code that could need more.
    static constexpr int32_t kStackSize = 1024;
    // A table index with this bit designates an entry of ConstantInfo.
    static constexpr int32_t kConstantBit = 0x40000000;

    // The instruction word of LOCATION and of a JZ over offset words. Values that the word
    // cannot hold throw RuntimeError: loading refuses the model rather than wrap them.
    static int32_t locationWord(int32_t process, int32_t location);
    static int32_t jumpWord(int32_t offset);

    ExpressionInterpreter() = default;

    // Expression. accept and collect reach only the embedded expressions (clock resets).
    void accept(ExpressionVisitor* visitor) override;
    void eval(PublicState* state, int32_t* out) override;
    bool isSimple() const override { return false; }
    Bounds getRange() const override { return {lo, hi}; }
    int32_t getSize() const override { return 1; }
    void collect(std::set<int32_t>& first, std::set<int32_t>& second,
                 std::set<int32_t>& third) override;

    // Building.
    void setLine(int32_t l) { line = l; }
    int32_t getLine() const { return line; }
    void setRange(int32_t low, int32_t high) {
        lo = low;
        hi = high;
    }
    void emit(int32_t word) {
        code.push_back(word);
        depth = -1;
    }
    // Keeps the expression alive with this code and emits CALL with its embedded index.
    void emitCall(Ref<Expression> expression);
    int32_t codeSize() const { return static_cast<int32_t>(code.size()); }
    void patch(int32_t index, int32_t word) {
        code.at(static_cast<std::size_t>(index)) = word;
        depth = -1;
    }
    const std::vector<int32_t>& getCode() const { return code; }
    const std::vector<Ref<Expression>>& getEmbedded() const { return embedded; }

    // Checks the code (known opcodes, whole operands, forward jumps onto instructions or the
    // end, no pops from an empty stack, one stack height wherever paths meet, a result at the
    // end) and computes its deepest stack. Throws Bug for malformed code and RuntimeError when
    // the stack would exceed kStackSize. Returns the depth.
    int32_t finish();
    // The deepest stack of finished code, -1 before finish.
    int32_t getStackDepth() const { return depth; }

    // Every value finished code gives while the variables it reads range over their
    // domains, sorted and each once, found by evaluating it for every combination of
    // them. False, with values cleared, where the code reads anything but variables and
    // constants at fixed indices (an element, a field, a location, an embedded
    // expression), assigns, has more than `limit` combinations, or fails on one.
    bool valuesOverDomains(std::vector<int32_t>& values, int64_t limit);

    // Every word as a decimal number on its own line on standard output (a debugging aid).
    void dump() const;

private:
    int32_t lo = 0;
    int32_t hi = 0;
    std::vector<Ref<Expression>> embedded;
    int32_t line = 0;
    std::vector<int32_t> code;
    int32_t depth = -1;
};

#endif
