/*
 * Turns the parser's callbacks into a TimedAutomataSystem. Types travel on typeStack: a type
 * callback pushes an entry, declaration callbacks read the top, and the matching End callback pops
 * it; struct fields are inserted below their type entry so that structType can gather them.
 * Expressions come from the inherited ExpressionBuilder stack and are consumed in the order the
 * grammar pushed them. Function bodies are built on blockStack, whose bottom block belongs to the
 * function and whose upper blocks belong to this builder until they are closed into their parent.
 * currentTemplate and currentFunction decide where declarations go, and scope follows the nested
 * frames. TypeException is recorded by the parser; other exceptions pass out.
 */
#include "kivo/input/SystemBuilder.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/Statement.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "kivo/semantics/TypeException.h"

namespace KIVO {

namespace {

// A type has a range when its lower bound expression is non-empty.
bool hasRange(const type_t& type) { return !type.getRange().first.empty(); }

// A copy of target carrying the given prefix bits besides its own.
type_t withPrefix(type_t target, int32_t bits) {
    // Zero bits returns the type unchanged instead of calling setPrefix.
    return bits == 0 ? target : target.setPrefix(true, bits);
}

// A strictly earlier start; an equal start does not count as before.
bool before(const position_t& a, const position_t& b) {
    return a.first_line < b.first_line || (a.first_line == b.first_line && a.first_column < b.first_column);
}

} // namespace

SystemBuilder::SystemBuilder(TimedAutomataSystem* system)
    : ExpressionBuilder(system), parameters(scope_t::createScope()) {}

// Index 0 is the function's own body, owned through function->body, so deletion starts at 1.
SystemBuilder::~SystemBuilder() {
    // A parse that ended inside a function leaves nested blocks that no statement owns.
    for (size_t i = 1; i < blockStack.size(); ++i) delete blockStack[i];
}

type_t& SystemBuilder::topType() {
    // logic_error rather than TypeException, so the parser does not record it and it passes out.
    if (typeStack.empty()) throw std::logic_error("type stack is empty");
    return typeStack.back().type;
}

void SystemBuilder::popType() {
    // Error productions of the grammar may end a declaration whose type never came.
    if (!typeStack.empty()) typeStack.pop_back();
}

// Lets switch and case accept a missing expression that error recovery left behind.
expression_t SystemBuilder::popOrEmpty() { return expressions.empty() ? expression_t() : pop(); }

type_t SystemBuilder::withDefaultRange(const type_t& type) const {
    // The type's prefix bits are copied onto the default range, so a meta int keeps meta.
    type_t ranged = type_t::createInteger(expression_t::createConstant(position, defaultLower),
                                          expression_t::createConstant(position, defaultUpper));
    return withPrefix(ranged, type.getPrefix());
}

BlockStatement* SystemBuilder::topBlock() {
    if (blockStack.empty()) throw std::logic_error("statement outside a function body");
    return blockStack.back();
}

declarations_t& SystemBuilder::currentDeclarations() {
    // Inside a template, declarations go to that template; otherwise they go to the globals.
    if (currentTemplate != nullptr) return *currentTemplate;
    return system->getGlobals();
}

type_t SystemBuilder::applyPrefix(int32_t code, type_t type) {
    if (code == codeNone) return type;
    type_t base = type.getBase();
    int32_t bits = 0;
    // const and meta apply only to int, bool, array and record types; urgent and broadcast apply
    // only to channels.
    if (base == type_t::kindInt || base == type_t::kindBool || base == type_t::kindArray ||
        base == type_t::kindRecord) {
        if (code == codeConst) bits = prefixConst;
        else if (code == codeMeta) bits = prefixMeta;
    } else if (base == type_t::kindChannel) {
        if (code == codeUrgent) bits = prefixUrgent;
        else if (code == codeBroadcast) bits = prefixBroadcast;
        else if (code == codeUrgentBroadcast) bits = prefixUrgent | prefixBroadcast;
    }
    if (bits == 0) {
        // An invalid pair such as urgent on an int is recorded, and the type is returned without
        // the prefix. With no error list set, nothing is recorded.
        if (errorHandler != nullptr) errorHandler->handleError("Invalid prefix");
        return type;
    }
    return type.setPrefix(true, bits);
}

type_t SystemBuilder::makeArrayType(type_t type, int32_t dimensions) {
    // Only const and meta are carried onto each array layer; channel prefixes stay on the element
    // type.
    int32_t carried = type.getPrefix() & (prefixConst | prefixMeta);
    for (int32_t i = 0; i < dimensions; ++i) {
        // Dimension sizes are popped from the top. For x[3][4], the 4 is popped first and becomes
        // the inner array, then 3 wraps it, giving array[3] of array[4].
        type = withPrefix(type_t::createArray(pop(), type), carried);
    }
    return type;
}

type_t SystemBuilder::stripArrays(type_t type) {
    while (type.getBase() == type_t::kindArray) type = type.getSub();
    return type;
}

void SystemBuilder::namedType(int32_t prefix, const char* name, int32_t ranges) {
    symbol_t s;
    // A void entry is pushed before the throw so that the End callback's pop still balances.
    if (!scope.resolve(name, s) || s.getType().getBase() != type_t::kindTypeName) {
        // The range expressions go too, so the stack keeps its shape.
        popExpressions(ranges);
        typeStack.push_back({type_t::kindVoid, std::string(), position});
        throw TypeException("Identifier is undeclared or not a type name");
    }
    type_t type = s.getType().getSub();
    // Only int type names take a range pair: top(1) is the lower bound (pushed first) and top(0)
    // is the upper. Any other count records an error.
    if (ranges == 2 && type.getBase() == type_t::kindInt) {
        type = withPrefix(type_t::createInteger(top(1), top(0)), type.getPrefix());
    } else if (ranges != 0 && errorHandler != nullptr) {
        errorHandler->handleError("Invalid number of arguments for this type.");
    }
    popExpressions(ranges);
    // The declared prefix is applied after any range.
    typeStack.push_back({applyPrefix(prefix, type), std::string(), position});
}

void SystemBuilder::structType(int32_t prefix, int32_t fields) {
    // Only the named entries made inside this structure's span are its fields: a field
    // refused before its entry was made leaves the count too high, and the entries below
    // belong to enclosing declarations. Unnamed entries inside the span are leftovers of
    // fields that failed to parse.
    const bool spanned = position.first_line != -1;
    size_t first = typeStack.size();
    int32_t named = 0;
    // The walk stops after fields named entries, or at the first entry outside the struct's span;
    // without a span it stops at the first unnamed entry instead.
    while (first > 0 && named < fields) {
        const TypeEntry& entry = typeStack[first - 1];
        if (spanned ? before(entry.position, position) : entry.name.empty()) break;
        if (!entry.name.empty()) ++named;
        --first;
    }
    scope_t scope = scope_t::createScope();
    for (size_t i = first; i < typeStack.size(); ++i) {
        // Unnamed leftovers inside the span are dropped and do not become fields.
        if (!typeStack[i].name.empty()) scope.addSymbol(typeStack[i].name, typeStack[i].type);
    }
    // Everything from the first field up is removed and replaced by a single entry holding the
    // record type.
    typeStack.resize(first);
    typeStack.push_back({applyPrefix(prefix, type_t::createRecord(scope)), std::string(), position});
}

void SystemBuilder::structField(const char* name, int32_t dimensions) {
    type_t type = topType();
    if (type.hasPrefix(prefixConst)) {
        // The dimension sizes are popped so the expression stack keeps its shape when the field is
        // refused.
        popExpressions(dimensions);
        throw TypeException("Constant fields not allowed in struct");
    }
    // A plain int field without a range gets the default range.
    if (type.getBase() == type_t::kindInt && !hasRange(type)) type = withDefaultRange(type);
    type_t field = makeArrayType(type, dimensions);
    // The field is inserted below its type entry, which structFieldEnd pops next; the next field
    // of the same declaration reuses that type.
    typeStack.insert(typeStack.end() - 1, {field, name, position});
    type_t element = stripArrays(field).getBase();
    if (element != type_t::kindInt && element != type_t::kindBool && element != type_t::kindRecord) {
        // The field is already inserted, so it stays in the record even though this error is
        // thrown.
        throw TypeException("Invalid type in structure");
    }
}

void SystemBuilder::structFieldEnd() { popType(); }
void SystemBuilder::typedefDeclEnd() { popType(); }
void SystemBuilder::variableDeclEnd() { popType(); }
void SystemBuilder::parameterDeclEnd() { popType(); }

void SystemBuilder::typedefDecl(const char* name, int32_t dimensions) {
    type_t type = makeArrayType(topType(), dimensions);
    // Stored as a type-name symbol in the current scope; namedType resolves it and unwraps it with
    // getSub.
    scope.addSymbol(name, type_t::createTypeName(type));
}

void SystemBuilder::variableDecl(const char* name, int32_t dimensions, bool hasInitialiser) {
    expression_t init;
    // The initialiser was pushed after the dimension sizes, so it is popped first and
    // makeArrayType then pops the sizes.
    if (hasInitialiser) init = pop();
    type_t type = topType();
    if (type.getBase() == type_t::kindInt) {
        bool constant = type.hasPrefix(prefixConst);
        // A non-constant int without a range gets the default range. A constant int with a range
        // records an error, and the range is dropped while the prefix is kept.
        if (!constant && !hasRange(type)) {
            type = withDefaultRange(type);
        } else if (constant && hasRange(type)) {
            if (errorHandler != nullptr) errorHandler->handleError("Constant must not have a range specification");
            type = withPrefix(type_t::kindInt, type.getPrefix());
        }
    }
    type = makeArrayType(type, dimensions);
    type_t element = stripArrays(type).getBase();
    auto report = [this](const char* message) {
        if (errorHandler != nullptr) errorHandler->handleError("%s", message);
    };
    if (element == type_t::kindClock) {
        if (currentFunction != nullptr) report("Clock declarations are not allowed inside functions");
        if (hasInitialiser) report("Clocks cannot have initialisers");
    } else if (element == type_t::kindInt || element == type_t::kindBool || element == type_t::kindRecord) {
        if (type.hasPrefix(prefixConst) && !hasInitialiser) report("Constants must have an initialiser");
    } else if (element == type_t::kindChannel) {
        if (hasInitialiser) report("Channels cannot have initialisers");
    } else {
        // For other element kinds, such as the void entry a failed namedType leaves, an error is
        // recorded and nothing is declared.
        report("Cannot declare variable of this type");
        return;
    }
    // Inside a function, the variable becomes a local in the innermost block scope.
    if (currentFunction != nullptr) {
        system->addLocalVariable(*currentFunction, scope, type, name, init);
    } else {
        system->addVariable(currentDeclarations(), type, name, init);
    }
}

void SystemBuilder::initialiserList(int32_t elements) {
    if (elements < 0 || static_cast<size_t>(elements) > expressions.size()) {
        throw std::logic_error("initialiser list longer than the stack");
    }
    // Copies the top elements in the order they were pushed.
    std::vector<expression_t> children(expressions.end() - elements, expressions.end());
    popExpressions(elements);
    scope_t fields = scope_t::createScope();
    for (expression_t& child : children) {
        type_t wrapper = child.getType();
        // A child that fieldInitialiser wrapped carries a one-field record. For {a: 1, 2}, the
        // list type gets the field names "a" and "".
        if (wrapper.getBase() == type_t::kindRecord && !wrapper.getFields().empty() &&
            wrapper.getFields().getSize() == 1) {
            symbol_t field = wrapper.getFields()[0];
            fields.addSymbol(field.getName(), field.getType());
            child.setType(field.getType());
        } else {
            fields.addSymbol(std::string(), wrapper);
        }
    }
    push(expression_t::createNary(position, nodeList, children, type_t::createRecord(fields)));
}

void SystemBuilder::fieldInitialiser(const char* name) {
    expression_t& e = top();
    scope_t field = scope_t::createScope();
    // A null name becomes an empty field name.
    field.addSymbol(name != nullptr ? name : "", e.getType());
    e.setType(type_t::createRecord(field));
}

void SystemBuilder::progressDecl(bool hasGuard) {
    // The measure is on top and the optional guard is below it.
    expression_t measure = top(0);
    expression_t guard = hasGuard ? top(1) : expression_t();
    system->addProgressMeasure(currentDeclarations(), guard, measure);
    popExpressions(hasGuard ? 2 : 1);
}

void SystemBuilder::parameterDecl(const char* name, bool byReference, int32_t dimensions) {
    type_t type = topType();
    // Array parameters are always passed by reference; writing & on them as well records an error.
    if (type.getBase() == type_t::kindArray || dimensions > 0) {
        if (byReference && errorHandler != nullptr) errorHandler->handleError("declaration of array of references");
        byReference = true;
    }
    // Only plain, non-constant value ints get the default range.
    if (!byReference && type.getBase() == type_t::kindInt && !type.hasPrefix(prefixConst) && !hasRange(type)) {
        type = withDefaultRange(type);
    }
    type = makeArrayType(type, dimensions);
    if (byReference) type = type.setPrefix(true, prefixReference);
    parameters.addSymbol(name, type);
    type_t element = stripArrays(type).getBase();
    // The symbol is already in parameters when this throws, so the function or template still
    // receives it.
    if (!byReference && (element == type_t::kindClock || element == type_t::kindChannel)) {
        throw TypeException("Value parameters of this type are not allowed");
    }
}

void SystemBuilder::functionBegin(const char* name, int32_t) {
    // A function the parser abandoned in error recovery is closed first, so that the
    // declarations after it are not taken for its locals.
    if (currentFunction != nullptr) closeFunction();
    type_t result = topType();
    // The result type is popped here because no End callback follows functionBegin.
    popType();
    type_t type = type_t::createFunction(parameters, result);
    function_t* function = nullptr;
    bool fresh = currentDeclarations().addFunction(type, name, function);
    currentFunction = function;
    // The parameters go into a new frame under the current scope. The set is then reset for the
    // next declaration.
    scope = scope_t::createScope(scope);
    scope.add(parameters);
    parameters = scope_t::createScope();
    function->body = std::make_unique<BlockStatement>(scope);
    blockStack.push_back(function->body.get());
    // fresh is false when the name already existed; the error is recorded after the body has been
    // set up.
    if (!fresh && errorHandler != nullptr) errorHandler->handleError("Duplicate definition");
}

void SystemBuilder::closeFunction() {
    // Deletes the nested blocks this builder owns; clear then detaches the function's own body
    // without deleting it.
    while (blockStack.size() > 1) {
        delete blockStack.back();
        blockStack.pop_back();
    }
    blockStack.clear();
    // The body frame's parent is the scope that was current before functionBegin.
    scope = currentFunction->body->getFrame().getParent();
    currentFunction = nullptr;
}

void SystemBuilder::functionEnd() {
    if (currentFunction != nullptr) closeFunction();
}

void SystemBuilder::templateBegin(const char* name, int32_t) {
    if (currentFunction != nullptr) closeFunction();
    if (currentTemplate != nullptr) templateEnd();
    std::string text = name != nullptr ? name : "";
    // Only the current scope's own entries are checked. The duplicate is recorded, and the
    // template is still added.
    if (scope.getIndexOf(text) != -1 && errorHandler != nullptr) {
        errorHandler->handleError("Identifier defined multiple times");
    }
    template_t& t = system->addTemplate(text, parameters);
    // Takes the number that elementPlace set, or -1 when none was set.
    t.element = takePlace();
    currentTemplate = &t;
    // Declarations that follow resolve in the template's frame.
    scope = t.frame;
    parameters = scope_t::createScope();
}

void SystemBuilder::templateEnd() {
    if (currentFunction != nullptr) closeFunction();
    if (currentTemplate == nullptr) return;
    scope = currentTemplate->frame.getParent();
    currentTemplate = nullptr;
}

void SystemBuilder::locationDecl(const char* name, bool hasInvariant) {
    expression_t invariant = hasInvariant ? pop() : expression_t();
    if (currentTemplate == nullptr) throw std::logic_error("location outside a template");
    int32_t place = takePlace();
    currentTemplate->addLocation(name, invariant).element = place;
}

symbol_t SystemBuilder::resolveLocation(const char* name) {
    symbol_t s;
    // Any name that is not a location answers the empty symbol.
    if (!scope.resolve(name, s) || s.getType().getBase() != type_t::kindLocation) return symbol_t();
    return s;
}

void SystemBuilder::committedLocation(const char* name) {
    symbol_t s = resolveLocation(name);
    if (s.empty()) {
        if (errorHandler != nullptr) errorHandler->handleError("Location expected here");
    } else if (s.getType().hasPrefix(prefixUrgent)) {
        if (errorHandler != nullptr) errorHandler->handleError("States cannot be committed and urgent at the same time.");
    } else {
        s.setType(s.getType().setPrefix(true, prefixCommitted));
    }
}

void SystemBuilder::urgentLocation(const char* name) {
    symbol_t s = resolveLocation(name);
    if (s.empty()) {
        if (errorHandler != nullptr) errorHandler->handleError("Location expected here");
    } else if (s.getType().hasPrefix(prefixCommitted)) {
        if (errorHandler != nullptr) errorHandler->handleError("States cannot be committed and urgent at the same time.");
    } else {
        s.setType(s.getType().setPrefix(true, prefixUrgent));
    }
}

void SystemBuilder::initialLocation(const char* name) {
    symbol_t s = resolveLocation(name);
    if (s.empty()) throw TypeException("Location expected here");
    if (currentTemplate == nullptr) throw std::logic_error("initial location outside a template");
    currentTemplate->init = s;
}

void SystemBuilder::discardLabels() {
    // Recorded positions are stack sizes taken just after a label was pushed, so the lowest label
    // sits at index lowest - 1.
    int32_t lowest = static_cast<int32_t>(expressions.size()) + 1;
    for (int32_t p : {guardPosition, syncPosition, assignPosition}) {
        if (p != -1) lowest = std::min(lowest, p);
    }
    int32_t keep = lowest - 1;
    if (keep >= 0 && keep < static_cast<int32_t>(expressions.size())) {
        // With the stack at size 4 and guard, sync and assign at 5, 6 and 7, keep is 4 and three
        // expressions are popped. With no label recorded, keep equals the size and nothing is
        // popped.
        popExpressions(static_cast<int32_t>(expressions.size()) - keep);
    }
    guardPosition = syncPosition = assignPosition = -1;
}

void SystemBuilder::transitionDecl(const char* source, const char* target) {
    // The number is taken first, so a refused edge does not leave it for the next element.
    int32_t place = takePlace();
    symbol_t from = resolveLocation(source);
    symbol_t to = resolveLocation(target);
    if (from.empty() || to.empty()) {
        // The labels of the refused edge leave the stack, so the next edge does not find
        // them at its recorded positions.
        discardLabels();
        throw TypeException(from.empty() ? "No such location (source)" : "No such location (destination)");
    }
    if (currentTemplate == nullptr) throw std::logic_error("edge outside a template");
    // Missing labels get a true placeholder: assign first, then guard. Positions are therefore
    // assigned even though the text has no such labels.
    if (assignPosition == -1) {
        pushTrue();
        transitionAssign();
    }
    if (guardPosition == -1) {
        pushTrue();
        transitionGuard();
    }
    transition_t& edge = currentTemplate->addTransition(from, to);
    edge.element = place;
    // Indexes by the recorded positions; at() throws out_of_range if a position does not lie on
    // the stack.
    edge.assign = expressions.at(static_cast<size_t>(assignPosition - 1));
    if (syncPosition != -1) edge.sync = expressions.at(static_cast<size_t>(syncPosition - 1));
    edge.guard = expressions.at(static_cast<size_t>(guardPosition - 1));
    // Pops two or three expressions from the top, relying on the labels being the topmost entries.
    popExpressions(syncPosition != -1 ? 3 : 2);
    guardPosition = syncPosition = assignPosition = -1;
}

// The size is taken just after the guard's expression was pushed, making it a 1-based position.
void SystemBuilder::transitionGuard() { guardPosition = static_cast<int32_t>(expressions.size()); }

void SystemBuilder::transitionSync(int32_t direction) {
    expression_t channel = pop();
    // The channel is replaced by a sync expression, so syncPosition points at the sync.
    push(expression_t::createSync(position, channel, direction));
    syncPosition = static_cast<int32_t>(expressions.size());
}

void SystemBuilder::transitionAssign() { assignPosition = static_cast<int32_t>(expressions.size()); }

void SystemBuilder::blockBegin() {
    // Throws logic_error when called outside a function body.
    topBlock(); // only inside a function body
    scope = scope_t::createScope(scope);
    // Owned by this builder until closeBlock hands it to its parent or the destructor deletes it.
    blockStack.push_back(new BlockStatement(scope));
}

BlockStatement* SystemBuilder::closeBlock() {
    // The function's own body at the bottom cannot be closed this way.
    if (blockStack.size() < 2) throw std::logic_error("block end without block");
    BlockStatement* block = blockStack.back();
    blockStack.pop_back();
    // The parent block takes the closed block as one of its statements.
    blockStack.back()->push(block);
    return block;
}

void SystemBuilder::blockEnd() { scope = closeBlock()->getFrame().getParent(); }

void SystemBuilder::emptyStatement() { topBlock()->push(new EmptyStatement()); }
void SystemBuilder::breakStatement() { topBlock()->push(new BreakStatement()); }
void SystemBuilder::continueStatement() { topBlock()->push(new ContinueStatement()); }

void SystemBuilder::forBegin() {}
void SystemBuilder::whileBegin() {}
void SystemBuilder::doWhileBegin() {}
void SystemBuilder::ifBegin() {}
void SystemBuilder::ifElse() {}

void SystemBuilder::forEnd() {
    BlockStatement* block = topBlock();
    // The loop body is the last statement pushed. The init, condition and step expressions are
    // top(2), top(1) and top(0).
    Statement* body = block->popBack();
    block->push(new ForStatement(top(2), top(1), top(0), body));
    popExpressions(3);
}

void SystemBuilder::iterationBegin(const char* name) {
    BlockStatement* block = topBlock();
    scope = scope_t::createScope(scope);
    try {
        // variableDecl needs the iterator type on typeStack; variableDeclEnd pops it whether or
        // not the declaration throws.
        variableDecl(name, 0, false);
    } catch (...) {
        variableDeclEnd();
        throw;
    }
    variableDeclEnd();
    // Only the new frame counts: a refused declaration must not find an outer namesake.
    int32_t index = scope.getIndexOf(name);
    symbol_t s = index != -1 ? scope[index] : symbol_t();
    // Pushed even with an empty symbol, so that iterationEnd finds the statement to attach its
    // body to.
    block->push(new IterationStatement(s, scope, nullptr));
    if (s.empty()) return; // the refusal has been reported
    type_t type = s.getType();
    if (type.getBase() != type_t::kindInt || !hasRange(type)) {
        // Thrown after the push, so iterationEnd still attaches the body.
        throw TypeException("Iterator is limited to integer types with a specified range.");
    }
}

void SystemBuilder::iterationEnd(const char*) {
    BlockStatement* block = topBlock();
    Statement* body = block->popBack();
    Statement* last = block->isEmpty() ? nullptr : (block->end() - 1)->get();
    auto* iteration = dynamic_cast<IterationStatement*>(last);
    // If the previous statement is not a bodyless iteration, the body is pushed back and the scope
    // is left as it is.
    if (iteration == nullptr || iteration->body != nullptr) {
        if (body != nullptr) block->push(body);
        return;
    }
    iteration->body.reset(body);
    // The scope returns to the frame that enclosed the iterator.
    scope = iteration->frame.getParent();
}

void SystemBuilder::whileEnd() {
    BlockStatement* block = topBlock();
    Statement* body = block->popBack();
    // The condition is the top expression; it is popped after the statement has copied it.
    block->push(new WhileStatement(top(), body));
    pop();
}

void SystemBuilder::doWhileEnd() {
    BlockStatement* block = topBlock();
    Statement* body = block->popBack();
    block->push(new DoWhileStatement(body, top()));
    pop();
}

void SystemBuilder::ifEnd(bool hasElse) {
    BlockStatement* block = topBlock();
    // The else branch was pushed last, so it is popped first.
    Statement* otherwise = hasElse ? block->popBack() : nullptr;
    Statement* then = block->popBack();
    block->push(new IfStatement(top(), then, otherwise));
    pop();
}

void SystemBuilder::switchBegin() {
    topBlock();
    // The switch goes on blockStack like a block, so its cases close into it.
    blockStack.push_back(new SwitchStatement(scope, popOrEmpty()));
}

void SystemBuilder::caseBegin() {
    topBlock();
    blockStack.push_back(new CaseStatement(scope, popOrEmpty()));
}

void SystemBuilder::defaultBegin() {
    topBlock();
    blockStack.push_back(new DefaultStatement(scope));
}

// Switch, case and default statements share the enclosing scope: no scope to leave.
void SystemBuilder::switchEnd() { closeBlock(); }
// Closes into the enclosing switch, which is the block below it on blockStack.
void SystemBuilder::caseEnd() { closeBlock(); }
void SystemBuilder::defaultEnd() { closeBlock(); }

void SystemBuilder::expressionStatement() {
    topBlock()->push(new ExprStatement(top()));
    pop();
}

void SystemBuilder::returnStatement(bool hasValue) {
    BlockStatement* block = topBlock();
    if (hasValue) {
        block->push(new ReturnStatement(top()));
        pop();
    } else {
        block->push(new ReturnStatement());
    }
}

void SystemBuilder::pushCallee(const char* name) {
    ExpressionBuilder::pushCallee(name);
    // Only a call to the function currently being built is refused; calls through other functions
    // are not traced.
    if (currentFunction != nullptr && top().getSymbol() == currentFunction->symbol) {
        throw TypeException("recursion is not allowed");
    }
}

void SystemBuilder::instanceBegin(const char*, const char*) {}

void SystemBuilder::instanceEnd(const char* name, const char* templateName, int32_t arguments) {
    symbol_t s;
    if (!scope.resolve(templateName, s)) {
        // The arguments are popped on both throw paths so the stack keeps its shape.
        popExpressions(arguments);
        throw TypeException("Unknown identifier");
    }
    template_t* templ = s.getData<template_t>();
    if (s.getType().getBase() != type_t::kindTemplate || templ == nullptr) {
        popExpressions(arguments);
        throw TypeException("Not a template: %s", templateName);
    }
    int32_t n = templ->parameters.getSize();
    // With too few arguments, an error is recorded and the unmatched parameters get no mapping.
    if (arguments < n) {
        if (errorHandler != nullptr) errorHandler->handleError("Too few arguments");
    } else if (arguments > n) {
        if (errorHandler != nullptr) errorHandler->handleError("Too many arguments");
        // The extra arguments are the last ones pushed and leave from the top.
        popExpressions(arguments - n);
        arguments = n;
    }
    // The arguments leave the stack before the instance is added, which throws for a name
    // already defined.
    std::vector<expression_t> kept(static_cast<size_t>(arguments));
    // Filled from the back, so kept holds the arguments in call order.
    for (int32_t i = arguments - 1; i >= 0; --i) {
        kept[static_cast<size_t>(i)] = top();
        pop();
    }
    instance_t& instance = system->addInstance(name, *templ);
    for (int32_t i = 0; i < arguments; ++i) instance.mapping[templ->parameters[i]] = kept[static_cast<size_t>(i)];
}

void SystemBuilder::systemProcess(const char* name) {
    symbol_t s;
    if (!scope.resolve(name, s)) throw TypeException("No such template: %s", name);
    // The resolved symbol is added without checking its kind.
    system->addProcess(s);
}

void SystemBuilder::documentEnd() {}

void SystemBuilder::beforeUpdateDecl() {
    system->setBeforeUpdate(top());
    pop();
}

void SystemBuilder::afterUpdateDecl() {
    system->setAfterUpdate(top());
    pop();
}

// All three priority forms are refused, so any priority declaration is recorded as an error.
void SystemBuilder::priorityFirst(const char*) { throw TypeException("Priority syntax disabled"); }
void SystemBuilder::priorityEqual(const char*) { throw TypeException("Priority syntax disabled"); }
void SystemBuilder::priorityLess(const char*) { throw TypeException("Priority syntax disabled"); }

// Sets the element number for the next template, location or edge.
void SystemBuilder::elementPlace(int32_t place) { nextPlace = place; }

int32_t SystemBuilder::takePlace() {
    int32_t place = nextPlace;
    // One-shot: an element that takes no number leaves -1 for the next one.
    nextPlace = -1;
    return place;
}

} // namespace KIVO
