/*
 * Builds typed expression trees bottom-up as the grammar reports each piece. Every push callback
 * pops its operands, newest first, combines them through an expression_t factory and pushes the
 * single result back. Node types come from the operands or the resolved symbol; plain unary and
 * binary operators get kindUnknown. Names are looked up in scope, which is the system's global
 * frame, or an empty scope_t when no system is given. On an error a placeholder is pushed before
 * the exception is thrown or the error is reported, so the number of entries matches what the
 * grammar expects.
 */
#include "kivo/semantics/ExpressionBuilder.h"

#include <stdexcept>

#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "kivo/semantics/TypeException.h"

namespace KIVO {

ExpressionBuilder::ExpressionBuilder(TimedAutomataSystem* system)
    : system(system), scope(system != nullptr ? system->getGlobals().frame : scope_t()) {}

// Example: a tree of depth 1001 pushes the constant 0 in its place and then throws; depth 1000 is
// accepted.
void ExpressionBuilder::push(expression_t e) {
    if (e.getDepth() > maxExpressionDepth) {
        expressions.push_back(expression_t::createConstant(position, 0));
        throw TypeException("Expression is nested too deeply");
    }
    expressions.push_back(std::move(e));
}

expression_t ExpressionBuilder::pop() {
    // The grammar keeps the stack in shape; an empty stack here is a fault of the caller.
    if (expressions.empty()) throw std::logic_error("expression stack is empty");
    expression_t e = std::move(expressions.back());
    expressions.pop_back();
    return e;
}

// Counts from the top: with the stack a, b, c (c on top), top(0) is c and top(2) is a; a negative
// or too large distance throws instead of reading outside the vector.
expression_t& ExpressionBuilder::top(int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= expressions.size())
        throw std::logic_error("expression stack is too short");
    return expressions[expressions.size() - 1 - static_cast<size_t>(i)];
}

// Each step pops, so asking for more entries than exist throws logic_error after emptying the
// stack; n of 0 or less removes nothing.
void ExpressionBuilder::popExpressions(int32_t n) {
    for (int32_t i = 0; i < n; ++i) pop();
}

// True only when the name resolves and its type's base is a type name; an unknown name gives false
// rather than an error.
bool ExpressionBuilder::isTypeName(const char* name) {
    symbol_t s;
    return scope.resolve(name, s) && s.getType().getBase() == type_t::kindTypeName;
}

bool ExpressionBuilder::isLocationName(const char* name) {
    symbol_t s;
    return scope.resolve(name, s) && s.getType() == type_t::kindLocation;
}

bool ExpressionBuilder::inPropertyMode() { return false; }

void ExpressionBuilder::pushFalse() { push(expression_t::createConstant(position, 0)); }
void ExpressionBuilder::pushTrue() { push(expression_t::createConstant(position, 1)); }
void ExpressionBuilder::pushNat(int32_t value) { push(expression_t::createConstant(position, value)); }

void ExpressionBuilder::pushIdentifier(const char* name) {
    symbol_t s;
    if (!scope.resolve(name, s)) {
        // Through the interface, so that a derived builder's placeholder is used.
        pushFalse();
        throw TypeException("Unknown identifier: %s", name);
    }
    // The identifier is pushed before its type is checked, so a refused type, such as a type name,
    // function or location, still leaves one entry.
    push(expression_t::createIdentifier(position, s));
    type_t base = s.getType().getBase();
    if (base != type_t::kindInt && base != type_t::kindBool && base != type_t::kindArray &&
        base != type_t::kindClock && base != type_t::kindChannel && base != type_t::kindRecord &&
        base != type_t::kindProcess && base != type_t::kindVoid) {
        throw TypeException("Identifier of this type cannot be referenced in an expression");
    }
}

// Any type is accepted here, functions included; an unknown name leaves an identifier with the
// empty symbol, typed kindUnknown, which pushCall recognises.
void ExpressionBuilder::pushCallee(const char* name) {
    symbol_t s;
    bool found = scope.resolve(name, s);
    push(expression_t::createIdentifier(position, found ? s : symbol_t()));
    if (!found) throw TypeException("Unknown identifier: %s", name);
}

// The callee lies arguments places below the top, its arguments above it in order: for f(x, y) the
// stack ends f, x, y and top(2) is f, so a stack too short for the count throws from top.
void ExpressionBuilder::pushCall(int32_t arguments) {
    if (arguments < 0) throw std::logic_error("negative argument count");
    expression_t callee = top(arguments);
    // An unknown callee was already reported by pushCallee, so the whole call collapses into one
    // false placeholder without a second error.
    if (callee.getSymbol().empty()) {
        popExpressions(arguments + 1);
        pushFalse();
        return;
    }
    type_t type = callee.getType();
    // A callee of function type yields its result type; any other callee gives a void-typed call.
    type_t result = type.getBase() == type_t::kindFunction ? type.getSub() : type_t::kindVoid;
    std::vector<expression_t> children(expressions.end() - arguments - 1, expressions.end());
    popExpressions(arguments + 1);
    push(expression_t::createNary(position, nodeCall, children, result));
}

void ExpressionBuilder::callArgument(int32_t) {}

void ExpressionBuilder::pushArrayIndex() {
    // The index was pushed last, so it comes off first; a non-array operand gives element type
    // kindUnknown without an error here.
    expression_t index = pop();
    expression_t array = pop();
    type_t type = array.getType();
    type_t element = type.getBase() == type_t::kindArray ? type.getSub() : type_t::kindUnknown;
    push(expression_t::createBinary(position, nodeIndex, array, index, element));
}

namespace {

// The type is read before a is moved into the node, which takes its operand's type.
expression_t sameTyped(const position_t& position, int32_t kind, expression_t a) {
    type_t type = a.getType();
    return expression_t::createUnary(position, kind, std::move(a), type);
}

} // namespace

void ExpressionBuilder::pushPostIncrement() { push(sameTyped(position, nodePostIncrement, pop())); }
void ExpressionBuilder::pushPreIncrement() { push(sameTyped(position, nodePreIncrement, pop())); }
void ExpressionBuilder::pushPostDecrement() { push(sameTyped(position, nodePostDecrement, pop())); }
void ExpressionBuilder::pushPreDecrement() { push(sameTyped(position, nodePreDecrement, pop())); }

void ExpressionBuilder::pushAssignment(int32_t kind) {
    expression_t right = pop();
    expression_t left = pop();
    type_t type = left.getType();
    // The assignment code (40 to 50) becomes the node kind, typed like its target.
    push(expression_t::createBinary(position, kind, left, right, type));
}

void ExpressionBuilder::pushUnary(int32_t code) {
    if (code == unaryPlus) return; // the operand stands for itself
    expression_t a = pop();
    // Minus becomes nodeNegate; any other code, such as opNot or opRate, is used as the node kind
    // itself.
    push(expression_t::createUnary(position, code == unaryMinus ? nodeNegate : code, a, type_t::kindUnknown));
}

void ExpressionBuilder::pushBinary(int32_t code) {
    expression_t right = pop();
    expression_t left = pop();
    push(expression_t::createBinary(position, code, left, right, type_t::kindUnknown));
}

void ExpressionBuilder::pushInlineIf() {
    // Popped in reverse of parsing order; the result takes the then-branch's type.
    expression_t otherwise = pop();
    expression_t then = pop();
    expression_t condition = pop();
    type_t type = then.getType();
    push(expression_t::createTernary(position, nodeInlineIf, condition, then, otherwise, type));
}

void ExpressionBuilder::pushComma() {
    expression_t right = pop();
    expression_t left = pop();
    type_t type = right.getType();
    push(expression_t::createBinary(position, nodeComma, left, right, type));
}

void ExpressionBuilder::pushDeadlock() { push(expression_t::createDeadlock(position)); }

void ExpressionBuilder::pushDot(const char* member) {
    expression_t e = pop();
    type_t type = e.getType();
    type_t base = type.getBase();
    // Unlike the other callbacks this one reports through the error handler, when one is set,
    // instead of throwing; the placeholder dot node has member -1 and type kindUnknown.
    if (base != type_t::kindRecord && base != type_t::kindProcess) {
        push(expression_t::createDot(position, e, -1, type_t::kindUnknown));
        if (errorHandler != nullptr) errorHandler->handleError("This is not a structure");
        return;
    }
    scope_t fields = type.getScope();
    int32_t index = fields.getIndexOf(member);
    if (index == -1) {
        std::string text = e.toString(true);
        push(expression_t::createDot(position, e, -1, type_t::kindUnknown));
        if (errorHandler != nullptr)
            errorHandler->handleError("%s has no member named %s", text.c_str(), member);
        return;
    }
    type_t memberType = fields[index].getType();
    // A process's location used as a condition is an integer.
    if (memberType.getBase() == type_t::kindLocation) memberType = type_t::kindInt;
    push(expression_t::createDot(position, e, index, memberType));
}

} // namespace KIVO
