/*
 * Checks the types in a timed automata system and reports each problem through the error handler,
 * with the position and path that ContextVisitor keeps. The constructor first runs the persistent
 * visitor over the whole system, so its variable set exists before any check; every constant,
 * side-effect and reference rule below reads that set. Declarations are then visited in order, and
 * each constant is bound into the evaluator as it passes, so later ranges, array sizes and
 * initialisers can be evaluated from it. checkExpression types each tree bottom-up and stores the
 * result on the node. checkInitialiser rebuilds list initialisers into nodes of the declared type.
 */
#include "kivo/semantics/TypeChecker.h"

#include <vector>

#include "kivo/semantics/CollectChangesVisitor.h"
#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/InitialiserException.h"
#include "kivo/semantics/EvaluationLimitException.h"
#include "kivo/semantics/InterpreterException.h"
#include "kivo/semantics/Range.h"
#include "kivo/semantics/Statement.h"
#include "kivo/semantics/TimedAutomataSystem.h"

namespace KIVO {

namespace {

// An int without a range has an empty lower bound, so only the first end is tested.
bool hasRange(const type_t& type) { return !type.getRange().first.empty(); }

// Takes a base kind: handles compare by identity, so a ranged int type equals kindInt only after
// getBase.
bool isIntOrBool(const type_t& base) { return base == type_t::kindInt || base == type_t::kindBool; }

// The kinds a statement, assignment or comma operand may have; invariants, guards, constraints and
// channels are refused.
bool isFunctionValue(const expression_t& e) { return isInteger(e) || isClock(e) || isRecord(e) || isVoid(e); }

// A value that a check needs lies beyond the evaluator's nesting limit: the check cannot be
// made, which is an error of the element rather than a pass.
const char* const tooDeep = "Expression is nested too deeply";

// Peels every array level, so for int[0,3] a[2][4] the result is the int[0,3] element type.
type_t stripArrays(type_t type) {
    while (type.getBase() == type_t::kindArray) type = type.getSub();
    return type;
}

// The name the list's record type gives element i; empty for an unnamed element.
std::string elementName(const expression_t& list, int32_t i) {
    // Element names come from the fields of the list's own type, not from the type being
    // initialised.
    scope_t fields = list.getType().getFields();
    // A list whose type is not a record, or an index past its named fields, yields the empty name,
    // which callers read as a positional element.
    if (list.getType().getBase() != type_t::kindRecord || fields.empty() || i >= fields.getSize()) return {};
    return fields[i].getName();
}

} // namespace

// The evaluator starts from the system's constant valuation; constants found during the walk are
// added to it by visitVariable.
TypeChecker::TypeChecker(TimedAutomataSystem* system, ErrorHandler* handler)
    : ContextVisitor(handler), system(system), evaluator(system->getConstantValuation()) {
    // Must run before the two update checks below and before any visit, since isSideEffectFree and
    // every dependsOn test read persistent.getVariables().
    system->accept(persistent);
    checkExpression(system->getBeforeUpdate());
    checkExpression(system->getAfterUpdate());
}

TypeChecker::~TypeChecker() {
    // The error list must not keep asking a destroyed checker for its path.
    if (errorHandler != nullptr && errorHandler->getCurrentPath() == this) errorHandler->setCurrentPath(nullptr);
}

// Returned by reference; visitInstance copies it when it needs extra bindings that must not
// outlive one instance.
const Interpreter& TypeChecker::constants() const { return evaluator; }

// Only writes to persistent variables count, so assigning to a function's local leaves an
// expression side-effect free.
bool TypeChecker::isSideEffectFree(const expression_t& e) const {
    return !e.changesVariable(persistent.getVariables());
}

// Public entry point; the success flag is dropped because failures are already reported.
void TypeChecker::check(expression_t e) { checkExpression(std::move(e)); }

// ---------------------------------------------------------------------------------------
// Declarations

void TypeChecker::collectChanges(declarations_t& declarations) {
    // Fills each function's changes set with what its body writes, before any element of the scope
    // is visited; functions without a body are skipped.
    for (function_t& f : declarations.functions) {
        if (!f.body) continue;
        CollectChangesVisitor collector(f.changes);
        f.body->accept(&collector);
    }
}

// The globals are handled here because the system is visited before any template.
void TypeChecker::visitSystemBefore(TimedAutomataSystem*) { collectChanges(system->getGlobals()); }

// The base visitor decides whether the template is descended into; its changes are collected
// either way.
bool TypeChecker::visitTemplateBefore(template_t& templ) {
    bool visit = ContextVisitor::visitTemplateBefore(templ);
    collectChanges(templ);
    return visit;
}

// Nothing more is reported when the expression itself failed to type. Any dependence on a
// persistent variable makes it non-constant: int[0,N] passes when N is a constant and fails when N
// is a plain global.
void TypeChecker::checkConstantExpression(expression_t e) {
    if (!checkExpression(e)) return;
    if (!isInteger(e)) {
        handleError(e, "Integer expression expected");
    } else if (e.dependsOn(persistent.getVariables())) {
        handleError(e, "Constant expression expected");
    }
}

// Checks ranges and array sizes for constancy and sanity, recursing through array elements and
// record fields. An InterpreterException means a value is not known yet, such as a template
// parameter; that is accepted, except inside records where inRecord is true.
void TypeChecker::checkType(type_t type, bool inRecord) {
    type_t base = type.getBase();
    if (base == type_t::kindInt) {
        // An unranged int has nothing further to check.
        if (!hasRange(type)) return;
        auto range = type.getRange();
        checkConstantExpression(range.first);
        checkConstantExpression(range.second);
        try {
            auto bounds = constants().evaluateRange(range);
            // Equal ends pass: int[3,3] holds one value. For int[0,-1] the upper end is below the
            // lower, so both ends are reported.
            if (bounds.second < bounds.first) {
                handleError(range.first, "Invalid integer range");
                handleError(range.second, "Invalid integer range");
            }
        } catch (const EvaluationLimitException&) {
            handleError(range.first, tooDeep);
        } catch (const InterpreterException&) {
            if (inRecord) {
                handleError(range.first, "Parameterised types not allowed in records.");
                handleError(range.second, "Parameterised types not allowed in records.");
            }
        }
    } else if (base == type_t::kindArray) {
        expression_t size = type.getArraySize();
        checkConstantExpression(size);
        // The element type is checked before the size is evaluated, and keeps the record flag so a
        // record's nested arrays follow the record rule.
        checkType(type.getSub(), inRecord);
        try {
            // Sizes 0 and below are refused; an unknown size falls to the handler below.
            if (constants().evaluate(size) < 1) handleError(size, "Invalid array size");
        } catch (const EvaluationLimitException&) {
            handleError(size, tooDeep);
        } catch (const InterpreterException&) {
            if (inRecord) handleError(size, "Parameterised types not allowed in records.");
        }
    } else if (base == type_t::kindRecord) {
        scope_t fields = type.getFields();
        // Every field is checked with inRecord true, so each bound inside a record must be
        // computable now.
        for (int32_t i = 0; !fields.empty() && i < fields.getSize(); ++i) checkType(fields[i].getType(), true);
    }
}

// Binds the constant after checking, so later declarations can evaluate it; the bound value is
// whatever init holds afterwards, the rebuilt list when the check succeeded.
void TypeChecker::visitVariable(variable_t& variable) {
    checkVariable(variable);
    if (variable.symbol.getType().hasPrefix(prefixConst)) {
        system->getConstantValuation()[variable.symbol] = variable.init;
        evaluator.bind(variable.symbol, variable.init);
    }
}

void TypeChecker::checkVariable(variable_t& variable) {
    // The path is set first so that type and initialiser errors are attributed to this
    // declaration.
    setDeclarationPath();
    checkType(variable.symbol.getType(), false);
    checkVariableInitialiser(variable);
}

// Reports at most one problem in this order: non-constant, side effects, then shape or range. The
// rebuilt initialiser replaces the original only when checkInitialiser returns.
void TypeChecker::checkVariableInitialiser(variable_t& variable) {
    expression_t init = variable.init;
    if (init.empty() || !checkExpression(init)) return;
    if (init.dependsOn(persistent.getVariables())) {
        handleError(init, "Constant expression expected");
    } else if (!isSideEffectFree(init)) {
        handleError(init, "Initialiser must not have side effects");
    } else {
        try {
            variable.init = checkInitialiser(variable.symbol.getType(), init);
        } catch (const InitialiserException& e) {
            handleError(e.getExpression(), e.what());
        }
    }
}

// Returns e checked against the declared type, with lists rebuilt as nodes typed by it. The first
// fatal mismatch is thrown as an InitialiserException; some record problems are reported directly
// and the walk goes on.
expression_t TypeChecker::checkInitialiser(type_t type, expression_t e) {
    type_t base = type.getBase();
    if (base == type_t::kindArray) {
        // An array may be initialised only by a brace list; a single value is refused.
        if (e.getKind() != nodeList) throw InitialiserException(e, "Invalid array initialiser");
        int32_t size;
        try {
            size = constants().evaluate(type.getArraySize());
        } catch (const InterpreterException&) {
            throw InitialiserException(e, "Arrays with parameterized size cannot have an initialiser");
        }
        // Extra elements are refused before any element is checked. For int a[3], {1,2,3,4} fails
        // here, while {1,2} checks both elements and then fails below with missing fields.
        if (e.getSize() > size) throw InitialiserException(e, "Excess elements in array initialiser");
        std::vector<expression_t> elements;
        for (int32_t i = 0; i < e.getSize(); ++i) {
            // Named elements make no sense for an array, so any name is rejected at the element.
            if (!elementName(e, i).empty()) throw InitialiserException(e[i], "Unknown field specified in initialiser");
            elements.push_back(checkInitialiser(type.getSub(), e[i]));
        }
        if (e.getSize() < size) throw InitialiserException(e, "Missing fields in initialiser");
        return expression_t::createNary(e.getPosition(), nodeList, elements, type);
    }
    // Any integer expression fits a bool; no range applies.
    if (base == type_t::kindBool) {
        if (!isInteger(e)) throw InitialiserException(e, "Invalid initialiser");
        return e;
    }
    if (base == type_t::kindInt) {
        if (!isInteger(e)) throw InitialiserException(e, "Invalid initialiser");
        if (!hasRange(type)) return e;
        bool inside = true;
        try {
            const Interpreter& interpreter = constants();
            int32_t value = interpreter.evaluate(e);
            auto bounds = interpreter.evaluateRange(type.getRange());
            // For int[0,5] x = 7 the value 7 lies outside [0,5], which is thrown below; a value
            // that cannot be computed yet is returned unchanged.
            inside = range_t(bounds.first, bounds.second).contains(value);
        } catch (const EvaluationLimitException&) {
            throw InitialiserException(e, tooDeep);
        } catch (const InterpreterException&) {
            return e;
        }
        if (!inside) throw InitialiserException(e, "Initialiser is out of range");
        return e;
    }
    if (base == type_t::kindRecord) {
        scope_t fields = type.getFields();
        // An expression already of this record type, such as another struct variable, is taken as
        // is; fields compare by scope identity.
        if (e.getType().getBase() == type_t::kindRecord && e.getType().getFields() == fields) return e;
        if (e.getKind() != nodeList) throw InitialiserException(e, "Invalid initialiser for struct");
        // An empty field scope is read as zero fields, so no scope call is made on it.
        int32_t count = fields.empty() ? 0 : fields.getSize();
        std::vector<expression_t> slots(static_cast<size_t>(count));
        int32_t at = 0;
        // at follows i, but a named element moves at to its field and later unnamed elements
        // continue from there. With fields {a,b,c}, {b: 1, 2} fills b and c and then fails as
        // incomplete for a; {c: 1, 2} reports excess at the 2.
        for (int32_t i = 0; i < e.getSize(); ++i, ++at) {
            std::string name = elementName(e, i);
            if (!name.empty()) {
                // With no fields any name is unknown, and getIndexOf is not called on the empty
                // scope.
                at = count == 0 ? -1 : fields.getIndexOf(name);
                if (at == -1) {
                    handleError(e[i], "Unknown field");
                    // Unknown and excess elements stop the walk; the remaining empty slots then
                    // make the completeness test below throw.
                    break;
                }
            }
            if (at >= count) {
                handleError(e[i], "Excess elements in intialiser");
                break;
            }
            if (!slots[static_cast<size_t>(at)].empty()) {
                handleError(e[i], "Multiple initialisers for field");
                // A second value for a field is reported and skipped; the first is kept.
                continue;
            }
            slots[static_cast<size_t>(at)] = checkInitialiser(fields[at].getType(), e[i]);
        }
        // Every field must receive a value, so a partial record initialiser is always refused.
        for (const expression_t& slot : slots) {
            if (slot.empty()) throw InitialiserException(e, "Incomplete initialiser");
        }
        return expression_t::createNary(e.getPosition(), nodeList, slots, type);
    }
    // Other bases, such as clocks and channels, are returned without checks.
    return e;
}

// ---------------------------------------------------------------------------------------
// Model elements

void TypeChecker::visitLocation(location_t& location) {
    // Locations without an invariant are skipped, and the path is set only when there is one.
    expression_t invariant = location.invariant;
    if (invariant.empty()) return;
    setInvariantPath(location);
    if (checkExpression(invariant)) {
        // Both tests run, so an invariant can draw two errors.
        if (!isInvariant(invariant)) handleError(invariant, "Invalid invariant expression");
        if (!isSideEffectFree(invariant)) handleError(invariant, "Invariant must be side effect free");
    }
}

// Guard, synchronisation and assignment are checked in turn, each under its own path; the path is
// cleared at the end so later errors are not pinned to this edge.
void TypeChecker::visitTransition(transition_t& edge) {
    setGuardPath(edge);
    if (checkExpression(edge.guard)) {
        if (!isGuard(edge.guard)) {
            handleError(edge.guard, "Invalid guard");
        } else if (!isSideEffectFree(edge.guard)) {
            handleError(edge.guard, "Guard must be side effect free");
        }
    }

    if (!edge.sync.empty()) {
        setSyncPath(edge);
        if (checkExpression(edge.sync)) {
            // The first child of the synchronisation is the channel expression.
            expression_t channel = edge.sync[0];
            type_t type = channel.getType();
            // A guard that is not plain integer constrains clocks.
            bool clockGuard = !edge.guard.empty() && !isInteger(edge.guard);
            // The tests form one chain, so only the first failing rule is reported.
            if (type.getBase() != type_t::kindChannel) {
                handleError(channel, "Channel expected");
            } else if (!isSideEffectFree(edge.sync)) {
                handleError(edge.sync, "Synchronisation must be side effect free");
            } else if (type.hasPrefix(prefixUrgent) && clockGuard) {
                handleError(edge.sync, "Clock guards are not allowed on urgent edges.");
            } else if (type.hasPrefix(prefixBroadcast) && edge.sync.getValue() == 0 && clockGuard) {
                handleError(edge.sync, "Clock guards are not allowed on broadcast receivers.");
            }
        }
    }

    setAssignmentPath(edge);
    if (checkExpression(edge.assign)) {
        // An assignment without any effect is only a warning, except for the marker constant 1.
        if (!isFunctionValue(edge.assign)) handleError(edge.assign, "Invalid assignment expression");
        // The constant 1 stands for an edge without assignment.
        bool none = edge.assign.getKind() == nodeConstant && edge.assign.getValue() == 1;
        if (!none && isSideEffectFree(edge.assign)) handleWarning(edge.assign, "Expression does not have any effect");
    }
    clearPath();
}

void TypeChecker::visitInstance(instance_t& instance) {
    // A copy, so the parameter-to-argument bindings added here serve this instance alone. They let
    // parameter types whose sizes or ranges mention other parameters be evaluated.
    Interpreter interpreter = constants();
    interpreter.addValuation(instance.mapping);
    setInstantiationPath();
    const SymbolSet& persistentSymbols = persistent.getVariables();
    for (auto& [parameter, argument] : instance.mapping) {
        if (!checkExpression(argument)) continue;
        if (!isSideEffectFree(argument)) {
            handleError(argument, "Argument must be side effect free");
            continue;
        }
        type_t type = parameter.getType();
        bool reference = type.hasPrefix(prefixReference);
        bool constant = type.hasPrefix(prefixConst);
        // A const reference with a constant argument skips the fit test, so a literal may be
        // passed to const int &x. Otherwise a reference needs a single writable variable and a
        // value parameter needs a constant: int &x given 5, or int x given a global, is
        // incompatible.
        if (!(reference && constant && !argument.dependsOn(persistentSymbols))) {
            bool fits = reference ? isUniqueReference(argument) : !argument.dependsOn(persistentSymbols);
            if (!fits) {
                handleError(argument, "Incompatible argument");
                continue;
            }
        }
        // Array sizes, ranges and channel kinds are then compared with the instance's bindings in
        // force.
        checkParameterCompatible(interpreter, type, argument);
    }
}

void TypeChecker::visitFunction(function_t& function) {
    setDeclarationPath();
    if (function.body) {
        // The cast selects the statement-visitor overloads of accept, so the body's statements
        // reach the visit methods below.
        function.body->accept(static_cast<StatementVisitor*>(this));
        // Changes are collected again after the body is checked, into the same set collectChanges
        // filled.
        CollectChangesVisitor collector(function.changes);
        function.body->accept(&collector);
    }
    clearPath();
}

void TypeChecker::visitProperty(expression_t e) {
    // The path is cleared so property errors are not pinned to the last visited element.
    clearPath();
    if (!checkExpression(e)) return;
    if (!isSideEffectFree(e)) handleError(e, "Property must be side effect free");
    // For a leads-to property each side must be a constraint on its own.
    bool constraint = e.getKind() == opLeadsTo ? isConstraint(e[0]) && isConstraint(e[1]) : isConstraint(e);
    if (!constraint) handleError(e, "Property must be a constraint");
}

// ---------------------------------------------------------------------------------------
// Statements

void TypeChecker::checkFunctionExpression(const expression_t& e) {
    if (!isFunctionValue(e)) handleError(e, "Invalid expression in function");
}

void TypeChecker::checkCondition(const expression_t& e) {
    if (!isInteger(e)) handleError(e, "Boolean expected here");
}

// Statement visitors return 0; the value carries nothing here.
int TypeChecker::visitEmptyStatement(EmptyStatement*) { return 0; }
int TypeChecker::visitBreakStatement(BreakStatement*) { return 0; }
int TypeChecker::visitContinueStatement(ContinueStatement*) { return 0; }

int TypeChecker::visitExprStatement(ExprStatement* s) {
    // The expression is rated only when it typed, so a failed subexpression is not reported twice.
    if (checkExpression(s->expr)) checkFunctionExpression(s->expr);
    return 0;
}

// Each of the three parts is checked on its own; a failure in one still lets the others and the
// body be visited.
int TypeChecker::visitForStatement(ForStatement* s) {
    if (checkExpression(s->init)) checkFunctionExpression(s->init);
    if (checkExpression(s->cond)) checkCondition(s->cond);
    if (checkExpression(s->step)) checkFunctionExpression(s->step);
    if (s->body) s->body->accept(this);
    return 0;
}

int TypeChecker::visitIterationStatement(IterationStatement* s) {
    // Only the loop variable's type, such as its range, is checked; the body follows.
    if (!s->symbol.empty()) checkType(s->symbol.getType(), false);
    if (s->body) s->body->accept(this);
    return 0;
}

int TypeChecker::visitWhileStatement(WhileStatement* s) {
    if (checkExpression(s->cond)) checkCondition(s->cond);
    if (s->body) s->body->accept(this);
    return 0;
}

int TypeChecker::visitDoWhileStatement(DoWhileStatement* s) {
    if (checkExpression(s->cond)) checkCondition(s->cond);
    if (s->body) s->body->accept(this);
    return 0;
}

// Each local in the block's frame gets its type and initialiser checked before any statement is
// visited. Switch, case and default bodies are blocks too and come through here.
void TypeChecker::checkLocals(BlockStatement* block) {
    const scope_t& frame = block->getFrame();
    for (int32_t i = 0; !frame.empty() && i < frame.getSize(); ++i) {
        symbol_t symbol = frame[i];
        checkType(symbol.getType(), false);
        variable_t* variable = symbol.getData<variable_t>();
        if (variable == nullptr || variable->init.empty()) continue;
        // Locals may be initialised from anything the function can read; only the type
        // of the value is checked.
        if (!checkExpression(variable->init)) continue;
        try {
            variable->init = checkInitialiser(symbol.getType(), variable->init);
        } catch (const InitialiserException& e) {
            handleError(e.getExpression(), e.what());
        }
    }
    for (const auto& statement : *block) {
        // Null entries in the block are skipped.
        if (statement) statement->accept(this);
    }
}

int TypeChecker::visitBlockStatement(BlockStatement* s) {
    checkLocals(s);
    return 0;
}

int TypeChecker::visitSwitchStatement(SwitchStatement* s) {
    // The condition is typed, but no rule is placed on its kind.
    checkExpression(s->cond);
    checkLocals(s);
    return 0;
}

int TypeChecker::visitCaseStatement(CaseStatement* s) {
    checkExpression(s->cond);
    checkLocals(s);
    return 0;
}

int TypeChecker::visitDefaultStatement(DefaultStatement* s) {
    checkLocals(s);
    return 0;
}

int TypeChecker::visitIfStatement(IfStatement* s) {
    if (checkExpression(s->cond)) checkCondition(s->cond);
    if (s->trueCase) s->trueCase->accept(this);
    if (s->falseCase) s->falseCase->accept(this);
    return 0;
}

int TypeChecker::visitReturnStatement(ReturnStatement* s) {
    // The value is typed alone; the function's result type is not consulted here.
    checkExpression(s->value);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Expressions

type_t TypeChecker::binaryResultType(int32_t kind, const expression_t& l, const expression_t& r) {
    // Gives the kind of a mixed clock, difference or constraint operation, or the empty handle
    // when no rule fits. Two integer operands are handled by checkExpression before this is
    // called. For clocks x and y: x - y is a difference, x - y <= 3 an invariant, 5 < x a guard.
    switch (kind) {
    case opAdd:
        if ((isInteger(l) && isClock(r)) || (isClock(l) && isInteger(r))) return type_t::kindClock;
        if ((isDiff(l) && isInteger(r)) || (isInteger(l) && isDiff(r))) return type_t::kindDiff;
        break;
    case opSubtract:
        if (isClock(l) && isInteger(r)) return type_t::kindClock;
        if ((isDiff(l) && isInteger(r)) || (isInteger(l) && isDiff(r)) || (isClock(l) && isClock(r))) {
            return type_t::kindDiff;
        }
        break;
    // The rules go from the narrowest kind to the widest, so two invariants stay an invariant and
    // only otherwise widen to guard or constraint.
    case opAnd:
        if (isInvariant(l) && isInvariant(r)) return type_t::kindInvariant;
        if (isGuard(l) && isGuard(r)) return type_t::kindGuard;
        if (isConstraint(l) && isConstraint(r)) return type_t::kindConstraint;
        break;
    case opOr:
        // A disjunction stays a guard only when the left side is plain integer.
        if (isInteger(l) && isGuard(r)) return type_t::kindGuard;
        if (isConstraint(l) && isConstraint(r)) return type_t::kindConstraint;
        break;
    case opLess:
    case opLessEqual:
        if ((isClock(l) && isClock(r)) || (isClock(l) && isInteger(r)) || (isDiff(l) && isInteger(r)) ||
            (isInteger(l) && isDiff(r))) {
            return type_t::kindInvariant;
        }
        if (isInteger(l) && isClock(r)) return type_t::kindGuard;
        break;
    case opEqual:
    case opNotEqual:
        if ((isClock(l) && isClock(r)) || (isClock(l) && isInteger(r)) || (isInteger(l) && isClock(r)) ||
            (isDiff(l) && isInteger(r)) || (isInteger(l) && isDiff(r))) {
            // Equality on clocks yields a guard, inequality only a constraint.
            return kind == opEqual ? type_t::kindGuard : type_t::kindConstraint;
        }
        break;
    case opGreaterEqual:
    case opGreater:
        if ((isClock(l) && isClock(r)) || (isInteger(l) && isClock(r)) || (isDiff(l) && isInteger(r)) ||
            (isInteger(l) && isDiff(r))) {
            return type_t::kindInvariant;
        }
        // Only an integer bound: a guard operand on the right (x > (y < 3)) is refused
        // here rather than left for model loading to trip over.
        if (isClock(l) && isInteger(r)) return type_t::kindGuard;
        break;
    default:
        break;
    }
    return type_t();
}

// Clocks, ints and bools accept any int or bool value, and records need the same field scope.
// Every other base yields false, so arrays and channels can never be assigned whole.
bool TypeChecker::isAssignmentCompatible(const type_t& left, const type_t& right) {
    type_t l = left.getBase();
    type_t r = right.getBase();
    if (l == type_t::kindClock || isIntOrBool(l)) return isIntOrBool(r);
    if (l == type_t::kindRecord) return r == type_t::kindRecord && left.getFields() == right.getFields();
    return false;
}

// Inline-if branches must be equivalent: int and bool mix freely, channels must agree on urgency
// and broadcast, and arrays need textually equal sizes and equivalent elements.
bool TypeChecker::areEquivalent(const type_t& a, const type_t& b) {
    type_t x = a.getBase();
    type_t y = b.getBase();
    if (isIntOrBool(x)) return isIntOrBool(y);
    if (x == type_t::kindClock) return y == type_t::kindClock;
    if (x == type_t::kindChannel) {
        return y == type_t::kindChannel && a.hasPrefix(prefixUrgent) == b.hasPrefix(prefixUrgent) &&
               a.hasPrefix(prefixBroadcast) == b.hasPrefix(prefixBroadcast);
    }
    if (x == type_t::kindArray) {
        return y == type_t::kindArray && a.getArraySize().equal(b.getArraySize()) &&
               areEquivalent(a.getSub(), b.getSub());
    }
    if (x == type_t::kindRecord) return y == type_t::kindRecord && a.getFields() == b.getFields();
    return false;
}

// Follows the operand that names storage: assignments and pre-increments yield their target, a
// comma its right side, member and index access their base. Identifiers are writable unless
// declared const.
bool TypeChecker::isLValue(const expression_t& e) const {
    if (e.empty()) return false;
    int32_t k = e.getKind();
    // A process's location reads as an integer condition, but it is no variable: nothing
    // can be assigned to it (the code generator has no place to store it).
    if (k == nodeMember && e[0].getType().getBase() == type_t::kindProcess) {
        symbol_t member = e.getSymbol();
        if (!member.empty() && member.getType().getBase() == type_t::kindLocation) return false;
    }
    // A member access reaches this only when the location test above did not refuse it.
    if (isAssignmentKind(k) || k == nodePreIncrement || k == nodePreDecrement || k == nodeIndex || k == nodeMember) {
        return isLValue(e[0]);
    }
    switch (k) {
    case nodeIdentifier:
        return !e.getSymbol().getType().hasPrefix(prefixConst);
    case nodeComma:
        return isLValue(e[1]);
    case nodeInlineIf: {
        if (!isLValue(e[1]) || !isLValue(e[2])) return false;
        // Both branches must be writable. For int arrays or ints, their ranges must also match
        // textually, or the result is not assignable.
        type_t a = stripArrays(e[1].getSymbol().getType());
        type_t b = stripArrays(e[2].getSymbol().getType());
        if (a.getBase() == type_t::kindInt && b.getBase() == type_t::kindInt) {
            return a.getRange().first.equal(b.getRange().first) && a.getRange().second.equal(b.getRange().second);
        }
        return true;
    }
    default:
        return false;
    }
}

// Like isLValue, but an inline if is never a unique variable, and an index must not depend on
// persistent variables: a[2] passes, a[i] with i a global fails.
bool TypeChecker::isUniqueReference(const expression_t& e) const {
    if (e.empty()) return false;
    int32_t k = e.getKind();
    if (isAssignmentKind(k) || k == nodePreIncrement || k == nodePreDecrement || k == nodeMember) {
        return isUniqueReference(e[0]);
    }
    switch (k) {
    case nodeIdentifier:
        return !e.getSymbol().getType().hasPrefix(prefixConst);
    case nodeIndex:
        return isUniqueReference(e[0]) && !e[1].dependsOn(persistent.getVariables());
    case nodeComma:
        return isUniqueReference(e[1]);
    default:
        return false;
    }
}

// Urgent ranks 0, broadcast 1, plain 2, and a channel with both prefixes ranks as urgent. An
// argument may not rank below its parameter: urgent into a plain parameter is refused, plain into
// an urgent parameter passes.
int TypeChecker::channelRank(const type_t& channel) {
    if (channel.hasPrefix(prefixUrgent)) return 0;
    if (channel.hasPrefix(prefixBroadcast)) return 1;
    return 2;
}

// Checks every child first, even after one fails, so each error is reported, then types this node
// only if all children passed, which avoids cascading errors. Returns false after any error;
// leaves such as identifiers and constants keep their existing type.
bool TypeChecker::checkExpression(expression_t e) {
    if (e.empty()) return true;
    bool children = true;
    for (int32_t i = 0; i < e.getSize(); ++i) {
        if (!checkExpression(e[i])) children = false;
    }
    if (!children) return false;

    int32_t kind = e.getKind();
    const int32_t n = e.getSize();
    expression_t c0 = n > 0 ? e[0] : expression_t();
    expression_t c1 = n > 1 ? e[1] : expression_t();
    expression_t c2 = n > 2 ? e[2] : expression_t();

    // Rate expressions are refused before any other rule is tried.
    if (kind == opRate) {
        handleError(e, "Rate expressions are not supported");
        return false;
    }
    if (isBinaryOperatorKind(kind)) {
        // Any binary operator over two integers yields an int, whichever operator it is.
        if (isInteger(c0) && isInteger(c1)) {
            e.setType(type_t::kindInt);
            return true;
        }
        // Records may be compared only for equality or inequality, and only with the same field
        // scope.
        if ((kind == opEqual || kind == opNotEqual) && isRecord(c0) && isRecord(c1) &&
            c0.getType().getFields() == c1.getType().getFields()) {
            e.setType(type_t::kindInt);
            return true;
        }
        type_t result = binaryResultType(kind, c0, c1);
        if (result.empty()) {
            handleError(e, "Invalid operands to binary operator");
            return false;
        }
        e.setType(result);
        return true;
    }
    // Relies on the compound assignment kinds lying in one unbroken range of the enum.
    if (kind >= opAddAssign && kind <= opShiftRightAssign) {
        if (!isInteger(c0) || !isInteger(c1)) {
            handleError(e, "Non-integer types must use regular assignment operator.");
            return false;
        }
        if (!isLValue(c0)) {
            handleError(c0, "Left hand side value expected");
            return false;
        }
        e.setType(c0.getType());
        return true;
    }
    switch (kind) {
    case opNot:
        if (isInteger(c0)) {
            e.setType(type_t::kindInt);
        } else if (isConstraint(c0)) {
            e.setType(type_t::kindConstraint);
        } else {
            handleError(e, "Invalid operation for type");
            return false;
        }
        return true;
    case nodeNegate:
        if (!isInteger(c0)) {
            handleError(e, "Invalid operation for type");
            return false;
        }
        e.setType(type_t::kindInt);
        return true;
    case nodePostIncrement:
    case nodePreIncrement:
    case nodePostDecrement:
    case nodePreDecrement:
        // The base must be kindInt itself, so a bool variable cannot be incremented.
        if (c0.getType().getBase() != type_t::kindInt) {
            handleError(e, "Argument must be an integer value");
            return false;
        }
        if (!isLValue(c0)) {
            handleError(c0, "Left hand side value expected");
            return false;
        }
        e.setType(type_t::kindInt);
        return true;
    // A bad index is reported but the array test still runs, so both errors can appear.
    case nodeIndex: {
        bool ok = true;
        if (!isInteger(c1)) {
            handleError(c1, "Integer expected here");
            ok = false;
        }
        type_t array = c0.getType();
        if (array.getBase() != type_t::kindArray) {
            handleError(c0, "Array expected here");
            return false;
        }
        if (ok) {
            // Only indices known now are checked; a variable index is left to run time.
            try {
                const Interpreter& interpreter = constants();
                int32_t index = interpreter.evaluate(c1);
                if (index < 0) {
                    handleError(c1, "Array index out of range");
                    ok = false;
                } else {
                    int32_t size = interpreter.evaluate(array.getArraySize());
                    // Sizes below 1 were already reported by checkType. For int a[4], a[4] fails
                    // because 4 >= 4; a[-1] fails before the size is evaluated.
                    if (size >= 1 && index >= size) {
                        handleError(c1, "Array index out of range");
                        ok = false;
                    }
                }
            } catch (const EvaluationLimitException&) {
                handleError(c1, tooDeep);
            } catch (const InterpreterException&) {
            }
        }
        if (ok) e.setType(array.getSub());
        return ok;
    }
    case opAssign:
        // Type compatibility is tested before writability, so only the first problem is reported.
        if (!isAssignmentCompatible(c0.getType(), c1.getType())) {
            handleError(e, "Incompatible types");
            return false;
        }
        if (!isLValue(c0)) {
            handleError(c0, "Left hand side value expected");
            return false;
        }
        e.setType(c0.getType());
        return true;
    case nodeInlineIf:
        if (!isInteger(c0)) {
            handleError(e, "First argument of inline if must be an integer");
            return false;
        }
        if (!areEquivalent(c1.getType(), c2.getType())) {
            handleError(e, "Incompatible arguments to inline if");
            return false;
        }
        // The result takes the type of the first branch.
        e.setType(c1.getType());
        return true;
    case nodeComma:
        if (!isFunctionValue(c0) || !isFunctionValue(c1)) {
            handleError(e, "Arguments must be of integer, clock or record type");
            return false;
        }
        e.setType(c1.getType());
        return true;
    case nodeCall:
        // The callee must have function base before its arguments are compared with its
        // parameters.
        if (c0.getType().getBase() != type_t::kindFunction) {
            handleError(c0, "A function name was expected here");
            return false;
        }
        // Argument problems are reported but leave the call its type.
        checkFunctionCallArguments(e);
        return true;
    default:
        return true;
    }
}

// Counts the arguments after the callee. Each argument is compared only when the counts match; too
// many arguments are each reported, so f(int a) called as f(1,2,3) draws errors at 2 and 3.
void TypeChecker::checkFunctionCallArguments(expression_t call) {
    scope_t parameters = call[0].getType().getParameters();
    int32_t expected = parameters.empty() ? 0 : parameters.getSize();
    int32_t given = call.getSize() - 1;
    if (given < expected) {
        handleError(call, "Too few arguments");
    } else if (given > expected) {
        for (int32_t i = expected; i < given; ++i) handleError(call[i + 1], "Too many arguments");
    } else {
        const Interpreter& interpreter = constants();
        for (int32_t i = 0; i < expected; ++i) {
            checkParameterCompatible(interpreter, parameters[i].getType(), call[i + 1]);
        }
    }
}

// Value parameters convert bool to int[0,1] and int to bool; converted values are no longer
// lvalues. Then array dimensions are compared one by one, and finally ranges, record fields or
// channel kinds, depending on the shared base.
void TypeChecker::checkParameterCompatible(const Interpreter& interpreter, type_t parameter, expression_t argument) {
    const bool reference = parameter.hasPrefix(prefixReference);
    const bool constant = parameter.hasPrefix(prefixConst);
    bool left = isLValue(argument);
    type_t type = argument.getType();

    if (!reference) {
        if (parameter.getBase() == type_t::kindInt && type.getBase() == type_t::kindBool) {
            type = type_t::createInteger(expression_t::createConstant(argument.getPosition(), 0),
                                         expression_t::createConstant(argument.getPosition(), 1));
            left = false;
        } else if (parameter.getBase() == type_t::kindBool && type.getBase() == type_t::kindInt) {
            type = type_t::kindBool;
            left = false;
        }
    }
    // A const reference accepts any argument; a plain reference needs something writable.
    if (reference && !constant && !left) {
        handleError(argument, "Reference parameter requires left value argument");
        return;
    }
    while (parameter.getBase() == type_t::kindArray) {
        if (type.getBase() != type_t::kindArray) {
            handleError(argument, "Incompatible argument to array parameter");
            return;
        }
        // Sizes are compared by value, and a size not known yet is skipped.
        try {
            if (interpreter.evaluate(parameter.getArraySize()) != interpreter.evaluate(type.getArraySize())) {
                handleError(argument, "Parameter array size does not match argument array size");
            }
        } catch (const EvaluationLimitException&) {
            handleError(argument, tooDeep);
        } catch (const InterpreterException&) {
        }
        parameter = parameter.getSub();
        type = type.getSub();
    }
    // After array levels are peeled, the bases must be identical.
    if (parameter.getBase() != type.getBase()) {
        handleError(argument, "Incompatible argument");
        return;
    }

    type_t base = parameter.getBase();
    if (base == type_t::kindInt) {
        if (!hasRange(parameter)) return;
        // A writable argument is judged by its declared range. For formal int[0,10] and actual
        // int[5,20]: by value, the overlap 5..10 suffices; a plain reference needs equal ranges; a
        // const reference needs the formal range to contain the actual one, so both reference
        // forms fail here.
        if (left) {
            try {
                auto p = interpreter.evaluateRange(parameter.getRange());
                auto r = interpreter.evaluateRange(type.getRange());
                range_t formal(p.first, p.second);
                range_t actual(r.first, r.second);
                if (!reference) {
                    if (formal.intersect(actual).isEmpty()) {
                        handleError(argument, "Range of argument is outside of the range of the formal parameter");
                    }
                } else if (!constant) {
                    if (formal != actual) {
                        handleError(argument, "Range of argument does not match range of formal parameter");
                    }
                } else if (!formal.contains(actual)) {
                    handleError(argument, "Range of argument is outside of the range of the formal parameter");
                }
            } catch (const EvaluationLimitException&) {
                handleError(argument, tooDeep);
            } catch (const InterpreterException&) {
                // When the ranges cannot be computed, a reference still needs textually identical
                // bounds; a value parameter passes.
                if (reference && !(parameter.getRange().first.equal(type.getRange().first) &&
                                   parameter.getRange().second.equal(type.getRange().second))) {
                    handleError(argument, "Range of argument does not match range of formal parameter");
                }
            }
        } else {
            try {
                auto p = interpreter.evaluateRange(parameter.getRange());
                std::vector<int32_t> cells;
                // A value argument is evaluated and its values joined into one range: 3 passed to
                // int[0,2] fails, 1 passes.
                interpreter.evaluate(argument, cells);
                range_t values;
                for (int32_t v : cells) values = values.join(range_t(v));
                if (!range_t(p.first, p.second).contains(values)) {
                    handleError(argument, "Range of argument is outside of the range of the formal parameter");
                }
            } catch (const EvaluationLimitException&) {
                handleError(argument, tooDeep);
            } catch (const InterpreterException&) {
            }
        }
    } else if (base == type_t::kindRecord) {
        // Record parameters need the same field scope as the argument.
        if (parameter.getFields() != type.getFields()) handleError(argument, "Argument has incompatible type");
    } else if (base == type_t::kindChannel) {
        if (channelRank(type) < channelRank(parameter)) handleError(argument, "Incompatible channel type");
    }
}

} // namespace KIVO
