/*
 * Stores an edge's synchronisation, guards and assignment with their label texts, and evaluates
 * them on states through evalScratch or the clock guard's own evaluate. The two guard evaluations
 * turn CannotEvaluateExpression into false, with an optional warning line. evaluateSync, apply and
 * findResets let the exception through to their callers. findResets runs the assignment on a
 * ResetIndicator wrapped around the state, so the reset values go to an output array instead of
 * into the state. The remaining methods print protocol references and debugging text.
 */
#include "model/runtime/Transition.h"

#include <cstdio>
#include <ostream>

#include "model/base/Bug.h"
#include "model/base/CannotEvaluateExpression.h"
#include "model/base/Warnings.h"
#include "model/expressions/EvalScratch.h"
#include "model/expressions/Expression.h"
#include "model/formulas/AbstractTCTLExpression.h"
#include "model/runtime/ControlState.h"
#include "model/runtime/ModelVisitor.h"
#include "model/runtime/Process.h"
#include "model/states/GlobalState.h"
#include "model/states/ResetIndicator.h"

namespace {

// Keeps null apart from empty: null gives nullopt, so the getter returns null, while "" gives an
// empty string.
std::optional<std::string> copyText(const char* text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

void warn(const char* prefix, const CannotEvaluateExpression& e) {
    if (Warnings::enabled()) std::fprintf(stderr, "%s%s\n", prefix, e.what());
}

void printLocation(std::ostream& out, const Process* process, int16_t location) {
    out << process->getName() << '.' << process->getControlState(location)->getName();
}

}  // namespace

Transition::Transition() = default;
Transition::~Transition() = default;

void Transition::setSync(Ref<Expression> expression, const char* text) {
    sync = std::move(expression);
    syncText = copyText(text);
}

void Transition::setGuard(Ref<Expression> integer, Ref<AbstractTCTLExpression> clock,
                          const char* text) {
    integerGuard = std::move(integer);
    clockGuard = std::move(clock);
    guardText = copyText(text);
}

void Transition::setAssign(Ref<Expression> expression, const char* text) {
    assign = std::move(expression);
    assignText = copyText(text);
}

void Transition::setClockSets(const std::set<int32_t>& guard, const std::set<int32_t>& reset) {
    guardClocks = guard;
    resetClocks = reset;
}

bool Transition::evaluateGuard(PublicState* state) const {
    try {
        // Any nonzero value is true, so a guard that evaluates to 2 enables the edge.
        return evalScratch(*integerGuard, state) != 0;
    } catch (const CannotEvaluateExpression& e) {
        warn("Cannot evaluate guard: ", e);
        return false;
    }
}

bool Transition::evaluateClockGuard(PublicState* state) const {
    try {
        // Evaluation constrains the state's zone. A failure counts like an empty zone, and the
        // zone may already be partly constrained.
        return clockGuard->evaluate(state);
    } catch (const CannotEvaluateExpression& e) {
        warn("Cannot evaluate guard: ", e);
        return false;
    }
}

int32_t Transition::evaluateSync(PublicState* state) const {
    return evalScratch(*sync, state);
}

void Transition::apply(PublicState* state) const {
    // With no assignment, the state is left unchanged.
    if (assign) evalScratch(*assign, state);
}

void Transition::findResets(GlobalState* state, float* out) const {
    // With no assignment, out is not written, so whatever the caller put there remains.
    if (!assign) return;
    ResetIndicator indicator(state, out);
    evalScratch(*assign, &indicator);
}

void Transition::printRef(std::ostream& out) const {
    // The position is 0-based but printed 1-based, so the first edge of process 2 prints "2 1".
    out << processIndex << ' ' << index + 1 << '\n';
}

void Transition::printEdge(std::ostream& out, int indent) const {
    for (int i = 0; i < indent; ++i)
        out << '\t';
    printLocation(out, process, source);
    out << "->";
    printLocation(out, process, target);
    out << " { ";
    for (int i = 0; i < indent; ++i)
        out << '\t';
    // A null or empty guard text prints as "true". The synchronisation text is printed whenever it
    // is set, and the assignment only when it is non-empty. With indent 0, no guard text,
    // synchronisation text "c!" and no assignment, the output is "P.a->P.b { true, c! }".
    out << (guardText && !guardText->empty() ? guardText->c_str() : "true") << ", ";
    if (syncText) out << *syncText;
    if (assignText && !assignText->empty()) out << ", " << *assignText;
    out << " }";
}

void Transition::print(std::ostream&) const {
    // Every call throws; printEdge and printRef are the outputs for edges.
    throw Bug("Transition::print() should NOT be used !!");
}

void Transition::accept(ModelVisitor* visitor) {
    visitor->visitTransition(this);
}
