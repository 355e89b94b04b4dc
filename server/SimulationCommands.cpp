// The simulator's commands: startState, getInitialState, getTransitions, getSuccessor.
// Every state they read or make is a block of the model checker's allocator and goes
// back to it before the reply ends, failures included; only the start state stays.

#include <list>
#include <string>
#include <vector>

#include "engine/deadlock/CDDDeadlockExpr.h"
#include "engine/sinks/ResultSinks.h"
#include "engine/trace/OneStepTrace.h"
#include "model/base/DiagramError.h"
#include "model/runtime/System.h"
#include "model/states/GlobalState.h"
#include "model/zones/RawBound.h"
#include "server/Handlers.h"
#include "server/InputReader.h"
#include "server/ModelChecker.h"
#include "server/Options.h"
#include "server/Protocol.h"
#include "server/ProtocolError.h"
#include "server/ServerState.h"

namespace {

// Gives a state back to the model checker's allocator when the scope ends.
class StateBlock {
public:
    StateBlock(ModelChecker& owner, GlobalState* state) : owner(owner), state(state) {}
    ~StateBlock() {
        if (state != nullptr) owner.freeState(state);
    }
    StateBlock(const StateBlock&) = delete;
    StateBlock& operator=(const StateBlock&) = delete;

    GlobalState* get() const { return state; }
    GlobalState* release() {
        GlobalState* s = state;
        state = nullptr;
        return s;
    }

private:
    ModelChecker& owner;
    GlobalState* state;
};

// Frees whatever states a list still holds when the scope ends.
template <class Container, class Get>
class StateBlocks {
public:
    StateBlocks(ModelChecker& owner, Container& states, Get get) : owner(owner), states(states), get(get) {}
    ~StateBlocks() {
        for (auto& entry : states) {
            if (GlobalState* s = get(entry)) owner.freeState(s);
        }
    }
    StateBlocks(const StateBlocks&) = delete;
    StateBlocks& operator=(const StateBlocks&) = delete;

private:
    ModelChecker& owner;
    Container& states;
    Get get;
};

ModelChecker& checker() { return *serverState().modelChecker; }

GlobalState* readClientState(ModelChecker& model) {
    return readState(serverInput(), *model.getSystem(), *model.getAllocator());
}

// A bound the encoding cannot take (a diagram boundary beyond the complement range) makes
// a zone hold valuations it should not; no reply shows one. Each command is a scope of its
// own for the notes of bounds beyond the range: it begins it before it reads the client's
// state and calls this before its reply starts. Closures that clamp bounds beyond the range
// keep the zone's valuations and raise nothing: their zones are shown as they are.
void refuseSaturatedZones() {
    if (OutOfRangeBounds::saturated())
        throw ProtocolError("%s", ModelChecker::kStateBoundOverflow);
}

}  // namespace

void handleStartState() {
    resetModelChecker();
    ensureModelChecker();
    ServerState& server = serverState();
    ModelChecker& model = checker();
    // The fresh checker's start state is a copy of the initial state; it stays the start
    // state until the client's state has been read whole, so a request that fails to read
    // leaves a valid one.
    OutOfRangeBounds::beginScope();
    GlobalState* state = readClientState(model);
    if (OutOfRangeBounds::saturated()) {
        // Traces would be replayed from a zone larger than the one sent.
        model.freeState(state);
        refuseSaturatedZones();
    }
    GlobalState* previous = server.currentStartState;
    state->recordIndex = previous->recordIndex;
    server.currentStartState = state;
    model.freeState(previous);
    serverOutput() << "ok\n.\n";
}

void handleGetInitialState() {
    ensureModelChecker();
    std::ostream& out = serverOutput();
    ModelChecker& model = checker();
    OutOfRangeBounds::beginScope();
    StateBlock state(model, model.getInitialState());
    const bool holds = model.getSystem()->delayWithinInvariants(state.get());
    refuseSaturatedZones();
    out << "ok\n";
    if (holds) {
        printState(out, state.get(), serverOptions().zoneFormat);
    } else {
        out << ".\n";
    }
}

void handleGetTransitions() {
    ensureModelChecker();
    std::ostream& out = serverOutput();
    ModelChecker& model = checker();
    OutOfRangeBounds::beginScope();
    StateBlock source(model, readClientState(model));
    const int zoneFormat = serverOptions().zoneFormat;

    std::vector<CollectSuccessorSink::Entry> enabled;
    auto successorState = [](CollectSuccessorSink::Entry& e) { return e.state; };
    StateBlocks<decltype(enabled), decltype(successorState)> successorGuard(model, enabled, successorState);
    model.getTransitions(source.get(), enabled);

    // The deadlock atom replaces the state by the zones of its deadlocked part. It runs
    // before the reply starts, so a diagram that cannot be computed is an error reply.
    AbstractTCTLExpression::StateList parts{source.release()};
    auto stateOf = [](GlobalState*& s) { return s; };
    StateBlocks<decltype(parts), decltype(stateOf)> guard(model, parts, stateOf);
    Ref<CDDDeadlockExpr> deadlock(new CDDDeadlockExpr(model.getSystem()));
    try {
        deadlock->constrain(parts, model.getAllocator().get());
    } catch (const DiagramError& e) {
        // The deadlock atoms fail before they take a state out of the list, so the
        // guard gives every block back.
        throw ProtocolError("%s", e.what());
    } catch (...) {
        // What constrain leaves in the list on a failure is not known here; the blocks
        // go with the allocator instead.
        parts.clear();
        throw;
    }
    refuseSaturatedZones();

    out << "ok\n";
    for (auto& entry : enabled) {
        printSuccessor(out, entry.state, entry.transitions, zoneFormat);
        model.freeState(entry.state);
        entry.state = nullptr;
    }
    for (GlobalState*& part : parts) {
        printState(out, part, zoneFormat);
        out << ".\n";
        model.freeState(part);
        part = nullptr;
    }
    out << ".\n";
}

void handleGetSuccessor() {
    ensureModelChecker();
    std::ostream& out = serverOutput();
    ModelChecker& model = checker();
    InputReader& in = serverInput();
    OutOfRangeBounds::beginScope();
    StateBlock source(model, readClientState(model));

    const int count = parseInt(in.readRequestLine());
    if (count < 0) throw ProtocolError("Bad transition count");
    // Nothing is reserved from the client's count: each reference costs two lines of
    // input, so the list grows only as far as the client really sends.
    std::vector<const Transition*> transitions;
    for (int i = 0; i < count; ++i) transitions.push_back(readTransition(in, *model.getSystem()));
    transitions.push_back(nullptr);
    if (!isDotLine(in.readRequestLine())) throw ProtocolError("End of request expected");

    Ref<Trace> step(new OneStepTrace(transitions.data()));
    StateBlock successor(model, model.getSuccessor(source.get(), step));
    refuseSaturatedZones();
    out << "ok\n";
    if (successor.get() != nullptr) printState(out, successor.get(), serverOptions().zoneFormat);
    out << ".\n";
}
