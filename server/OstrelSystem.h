#ifndef OSTREL_SERVER_OSTREL_SYSTEM_H
#define OSTREL_SERVER_OSTREL_SYSTEM_H

#include <vector>

#include "engine/sinks/ResultSinks.h"
#include "loading/CommonBuilder.h"
#include "loading/PropertyBuilder.h"
#include "model/base/Object.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"
#include "model/states/Allocator.h"

namespace KIVO {
class TimedAutomataSystem;
}
class GlobalState;
class Trace;
class Transition;

// The runtime model of the current document as the server and the verifier see it: it
// builds the model into the process-wide tables and loadedSystem, owns the allocator of
// every state the server hands around, and computes simulator steps. Exactly one exists
// at a time (it is the base of the model checker); creating a second one is a Bug.
//
// A load that fails part way leaves nothing behind: the global tables, "#tau", the
// diagram package and loadedSystem are cleared again before the exception leaves the
// constructor, so the next load starts from scratch. A model the runtime cannot hold
// throws ModelLoadError; running out of memory throws std::bad_alloc.
class OstrelSystem : public Object {
public:
    // Builds the runtime model of document (which the caller keeps alive), with the hidden
    // clock "#tau" when tau is set and the hidden step counter "#depth" when depth is.
    OstrelSystem(KIVO::TimedAutomataSystem* document, bool tau, bool depth);
    ~OstrelSystem() override;
    OstrelSystem(const OstrelSystem&) = delete;
    OstrelSystem& operator=(const OstrelSystem&) = delete;

    Ref<System> getSystem() const { return loadedSystem; }
    Ref<Allocator> getAllocator() const { return allocator; }
    KIVO::TimedAutomataSystem* getDocument() const { return document; }

    // A compact state in a fresh block, laid out for the model; nothing in it is set.
    GlobalState* allocateState();
    void freeState(GlobalState* state);
    // The model's initial state (not delayed) in a fresh block.
    GlobalState* getInitialState();
    // A query parser over this model's names.
    Ref<PropertyBuilder> makePropertyBuilder();
    // The model builder, through which query formulas are built.
    Ref<CommonBuilder> getBuilder() const { return builder; }

    // Appends one entry per transition combination enabled in state: a copy of state
    // restricted to where the combination's clock guards hold (a block the caller gives
    // back with freeState) and its transitions, sender first. No move or update is
    // applied, and state itself is not changed. An empty zone, or a state whose
    // invariants cannot be evaluated, has no entry.
    void getTransitions(GlobalState* state, std::vector<CollectSuccessorSink::Entry>& out);
    // The state reached from state along trace (time passes before and after each step),
    // in a fresh block, or null when a step cannot be taken (its transitions are no move
    // of the network there, or a guard or invariant fails) or state's zone is empty. A
    // failure inside the replay becomes SystemException.
    GlobalState* getSuccessor(GlobalState* state, Ref<Trace> trace);

protected:
    void load(bool tau, bool depth);
    // Unloads the model: diagram package, loadedSystem, "#tau", the global tables, the
    // relation key and the non-zero-reset flag. Idempotent, and a no-op for an object that
    // never got as far as owning the process-wide state.
    void cleanup();

private:
    Ref<Allocator> allocator;
    KIVO::TimedAutomataSystem* document;
    Ref<CommonBuilder> builder;
    bool ownsGlobals = false;
    bool diagramsStarted = false;
};

#endif
