#ifndef OSTREL_MODEL_RUNTIME_SYSTEM_H
#define OSTREL_MODEL_RUNTIME_SYSTEM_H

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "model/base/Object.h"
#include "model/base/Ref.h"
#include "model/runtime/ModelElement.h"

class ControlState;
class Expression;
class GlobalState;
class Process;
class PublicState;
class RegionRecorder;
class Transition;
class UnpackedRegion;

// The network of processes of a loaded model, in system-line order, with the system-level
// updates run on every successor before and after the edges' assignments.
//
// Assembly: System(n); per process its locations, its edges (Process::setTransitions) and
// its initial location; setProcess; once every clock, variable (hidden ones included) and
// channel is in the global tables, analyse() — exactly once.
class System : public Object, public ModelElement {
public:
    explicit System(int processCount);
    ~System() override;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    int getProcessCount() const { return static_cast<int>(processes.size()); }
    // Stores process i and gives its edges the process index i.
    void setProcess(int i, Ref<Process> process);
    // Process i; no bounds check.
    Process* getProcess(int i) const { return processes[i].get(); }

    // The load-time analysis of every process. Runs once; later calls do nothing.
    void analyse();
    bool isAnalysed() const { return analysed; }

    // The state-storage test for a state reached by the null-terminated edge list: true
    // when the list is not empty and no moved process stands in a covering location.
    bool isTransient(const Transition* const* transitions, const GlobalState* state) const;

    // System-level updates: null or one expression; adding to one chains the new
    // expression behind the old one, so evaluation follows the order of adding.
    void addBeforeUpdate(Ref<Expression> expression);
    void addAfterUpdate(Ref<Expression> expression);
    Ref<Expression> getBeforeUpdate() const { return beforeUpdate; }
    Ref<Expression> getAfterUpdate() const { return afterUpdate; }

    // Some process is in an urgent location.
    bool isUrgent(PublicState* state) const;
    // The number of processes in committed locations.
    int countCommitted(PublicState* state) const;
    // Some urgent synchronisation is enabled by the integer guards (clock guards do not
    // count): a broadcast send, or a sender and a receiver in two processes.
    bool hasUrgentSync(PublicState* state) const;
    // Time may pass: no urgent location, then no committed location, then no urgent
    // synchronisation, tested in this order.
    bool mayDelay(PublicState* state) const;

    // New heap state: every process in its initial location, every clock 0 (but "#tau"),
    // the initial values. Neither delayed nor constrained by the invariants.
    GlobalState* initialState() const;
    // Constrains the zone by the invariants of the current locations; false when it
    // became empty or an invariant cannot be evaluated.
    bool checkInvariants(GlobalState* state) const;
    // Lets time pass where mayDelay allows it, then constrains the zone by the invariants;
    // answers as checkInvariants.
    bool delayWithinInvariants(GlobalState* state) const;
    // Every invariant of the current locations can be evaluated on the state's values
    // (the zone is left as it is). A state where one cannot is no state of the model:
    // checkInvariants empties it, so the search never holds one, but a client can send
    // one, and predecessor would throw on it.
    bool canEvaluateInvariants(GlobalState* state) const;
    // Turns zone (an unpacked zone of the system's dimension) into the valuations, with
    // the discrete part of state, from which taking the null-terminated edge list leads
    // into zone as given. Not delayed backwards. Exceptions of the updates pass through.
    void predecessor(GlobalState* state, const Transition* const* transitions,
                     UnpackedRegion* zone) const;
    // Processes a and b stand in locations whose channel sets complement each other
    // (true when a == b).
    bool canSynchronise(PublicState* state, int a, int b) const;

    // Bytes of a compact state of this system (the model's state allocator's block size).
    int stateSize() const;

    // Adds the hidden step counter "#depth" and its increment after every successor,
    // unless it is there already.
    void addDepthCounter();

    // Debugging output.
    void printLocations(std::ostream& out, PublicState* state) const;
    void printState(std::ostream& out, GlobalState* state) const;
    void print(std::ostream& out) const;
    // A space and the clock's name, on standard error.
    static void printClockName(int clock);

    void accept(ModelVisitor* visitor) override;

private:
    // The current location of process i in the state.
    const ControlState& location(PublicState* state, int i) const;

    std::vector<Ref<Process>> processes;
    Ref<Expression> beforeUpdate;
    Ref<Expression> afterUpdate;
    bool analysed = false;
    // predecessor's recorder, kept between calls so that its lists keep their room.
    mutable std::unique_ptr<RegionRecorder> recorder;
};

// The one runtime model, null while none is loaded. Set and cleared by the loaded model.
extern Ref<System> loadedSystem;

#endif
