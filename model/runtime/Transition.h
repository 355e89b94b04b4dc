#ifndef OSTREL_MODEL_RUNTIME_TRANSITION_H
#define OSTREL_MODEL_RUNTIME_TRANSITION_H

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>

#include "model/base/Object.h"
#include "model/base/Ref.h"
#include "model/runtime/ModelElement.h"

class AbstractTCTLExpression;
class Expression;
class GlobalState;
class Process;
class PublicState;

// One edge of a process. Model loading gives every edge a synchronisation, an integer guard
// and a clock guard (constants where the label is empty), so the evaluations below do not
// test them for null; the assignment may be null.
//
// The synchronisation evaluates to +k for a send on the channel with ChannelInfo id k, -k
// for a receive and 0 for none; its getRange bounds the signed ids it can take.
class Transition : public Object, public ModelElement {
public:
    Transition();
    ~Transition() override;
    Transition(const Transition&) = delete;
    Transition& operator=(const Transition&) = delete;

    // Label texts: null until set.
    const char* getGuardText() const { return text(guardText); }
    const char* getSyncText() const { return text(syncText); }
    const char* getAssignText() const { return text(assignText); }

    // Location indices within the owning process, -1 until set.
    int16_t getSource() const { return source; }
    int16_t getTarget() const { return target; }
    void setSource(int16_t location) { source = location; }
    void setTarget(int16_t location) { target = location; }

    // Index of the owning process in the system, -1 until set.
    int32_t getProcessIndex() const { return processIndex; }
    void setProcessIndex(int32_t index) { processIndex = index; }
    // The owning process (not a handle: the process owns its edges). Null until the
    // process is analysed.
    Process* getProcess() const { return process; }
    void setProcess(Process* owner) { process = owner; }
    // Position in the process's transition list.
    int32_t getIndex() const { return index; }
    void setIndex(int32_t position) { index = position; }

    const Ref<Expression>& getSync() const { return sync; }
    const Ref<AbstractTCTLExpression>& getClockGuard() const { return clockGuard; }
    const Ref<Expression>& getIntegerGuard() const { return integerGuard; }
    const Ref<Expression>& getAssign() const { return assign; }

    // Store the handles and a copy of the text (null text gives null).
    void setSync(Ref<Expression> expression, const char* text);
    void setGuard(Ref<Expression> integer, Ref<AbstractTCTLExpression> clock, const char* text);
    void setAssign(Ref<Expression> expression, const char* text);

    // The clocks the clock guard mentions and those the assignment may reset (read by the
    // active-clock analysis).
    void setClockSets(const std::set<int32_t>& guard, const std::set<int32_t>& reset);
    const std::set<int32_t>& getGuardClocks() const { return guardClocks; }
    const std::set<int32_t>& getResetClocks() const { return resetClocks; }

    // The integer guard is not 0 on the state. A guard that cannot be evaluated is false
    // (with a warning line when warnings are on).
    bool evaluateGuard(PublicState* state) const;
    // Constrains the state's zone by the clock guard; false when it became empty or the
    // guard cannot be evaluated.
    bool evaluateClockGuard(PublicState* state) const;
    // The synchronisation value on the state. Throws CannotEvaluateExpression.
    int32_t evaluateSync(PublicState* state) const;
    // Runs the assignment, when there is one, for its effect on the state's values and
    // clocks. Lets CannotEvaluateExpression through.
    void apply(PublicState* state) const;
    // out[x] receives the value each clock x is reset to; the state stays unchanged.
    void findResets(GlobalState* state, float* out) const;

    // The protocol reference: process index, space, index + 1, line end.
    void printRef(std::ostream& out) const;
    // Debugging aid: "P.a->P.b { guard, sync, assign }" with indent tabs.
    void printEdge(std::ostream& out, int indent) const;
    // Not implemented: throws Bug.
    void print(std::ostream& out) const;

    void accept(ModelVisitor* visitor) override;

private:
    static const char* text(const std::optional<std::string>& t) {
        return t ? t->c_str() : nullptr;
    }

    std::optional<std::string> guardText;
    std::optional<std::string> syncText;
    std::optional<std::string> assignText;
    int16_t source = -1;
    int16_t target = -1;
    int32_t processIndex = -1;
    Process* process = nullptr;
    int32_t index = 0;
    Ref<Expression> sync;
    Ref<AbstractTCTLExpression> clockGuard;
    Ref<Expression> integerGuard;
    Ref<Expression> assign;
    std::set<int32_t> guardClocks;
    std::set<int32_t> resetClocks;
};

#endif
