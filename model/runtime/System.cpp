/*
 * Implements the runtime network of processes. Assembly stores each process and tags its edges
 * with the process index, and analyse runs every process's load-time analysis once. The state
 * queries read each process's current location through location() to decide urgency, committed
 * counts, urgent synchronisation and invariants. initialState and checkInvariants build states and
 * constrain them forward, while predecessor replays an edge list on a RegionRecorder and then
 * undoes resets and adds the recorded constraints backwards on an unpacked zone. The recorder is
 * mutable state shared by canEvaluateInvariants and predecessor, and it is rebound to the given
 * state on each call.
 */
#include "model/runtime/System.h"

#include <cstdio>
#include <iostream>
#include <ostream>

#include "model/base/Bug.h"
#include "model/base/CannotEvaluateExpression.h"
#include "model/base/Warnings.h"
#include "model/expressions/CommaExpression.h"
#include "model/expressions/Constant.h"
#include "model/expressions/PreIncrement.h"
#include "model/formulas/AbstractTCTLExpression.h"
#include "model/runtime/ChannelSet.h"
#include "model/runtime/ControlState.h"
#include "model/runtime/ModelVisitor.h"
#include "model/runtime/Process.h"
#include "model/runtime/Transition.h"
#include "model/states/GlobalState.h"
#include "model/states/IntegerVector.h"
#include "model/states/RegionRecorder.h"
#include "model/tables/ChannelInfo.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/IntegerInfo.h"
#include "model/zones/UnpackedRegion.h"

// Default-constructed, so the handle is null until a model sets it.
Ref<System> loadedSystem;

namespace {

// Evaluation failures print the prefix and the exception text on standard error only when warnings
// are on; otherwise they pass silently.
void warn(const char* prefix, const CannotEvaluateExpression& e) {
    if (Warnings::enabled()) std::fprintf(stderr, "%s%s\n", prefix, e.what());
}

// An empty slot takes the expression itself; otherwise the old chain becomes the left operand of a
// new comma expression. Adding a, then b, then c gives ((a, b), c), which is evaluated left to
// right.
void chain(Ref<Expression>& field, Ref<Expression> expression) {
    if (!field)
        field = std::move(expression);
    else
        field = new CommaExpression(field, std::move(expression));
}

}  // namespace

// A zero or negative count gives an empty process list instead of a vector size error, so
// System(-3) has no processes.
System::System(int processCount) : processes(processCount > 0 ? processCount : 0) {}

System::~System() = default;

void System::setProcess(int i, Ref<Process> process) {
    // There is no bounds check on i. A process stored again under another index gets its edges
    // retagged by setIndex.
    processes[i] = std::move(process);
    processes[i]->setIndex(i);
}

void System::analyse() {
    // The flag is set only after every slot has been checked, so a call that throws Bug can be
    // repeated once the missing process is set.
    if (analysed) return;
    for (std::size_t i = 0; i < processes.size(); ++i)
        if (!processes[i]) throw Bug("System has no process %d", static_cast<int>(i));
    analysed = true;
    for (const Ref<Process>& p : processes)
        p->analyse();
}

bool System::isTransient(const Transition* const* transitions, const GlobalState* state) const {
    // A null list, or one whose first entry is the terminator, is not transient, so the state is
    // stored.
    if (!transitions || !*transitions) return false;
    for (; *transitions; ++transitions) {
        const int p = (*transitions)->getProcessIndex();
        // One moved process standing in a covering location is enough to keep the state.
        if (processes[p]->isCovering(state->location(p))) return false;
    }
    return true;
}

void System::addBeforeUpdate(Ref<Expression> expression) {
    chain(beforeUpdate, std::move(expression));
}

void System::addAfterUpdate(Ref<Expression> expression) {
    chain(afterUpdate, std::move(expression));
}

const ControlState& System::location(PublicState* state, int i) const {
    return *processes[i]->getControlState(state->getLocation(i));
}

bool System::isUrgent(PublicState* state) const {
    for (int i = 0; i < getProcessCount(); ++i)
        if (location(state, i).isUrgent()) return true;
    return false;
}

int System::countCommitted(PublicState* state) const {
    int count = 0;
    for (int i = 0; i < getProcessCount(); ++i)
        if (location(state, i).isCommitted()) ++count;
    return count;
}

bool System::hasUrgentSync(PublicState* state) const {
    // With no channels in the global table, no edge can synchronise.
    if (ChannelInfo::size() == 0) return false;
    const int n = getProcessCount();
    for (int i = 0; i < n; ++i) {
        const ControlState& li = location(state, i);
        // A broadcast send never waits for receivers.
        for (const Ref<Transition>& t : li.getUrgentBroadcast())
            if (t->evaluateGuard(state)) return true;
        // Each unordered pair of processes is taken once (j > i). The channel-set test filters out
        // pairs before any synchronisation is evaluated.
        for (int j = i + 1; j < n; ++j) {
            const ControlState& lj = location(state, j);
            if (!ChannelSet::complements(li.getUrgentChannelSets(), lj.getUrgentChannelSets()))
                continue;
            for (const Ref<Transition>& t : li.getUrgentBinary()) {
                try {
                    // The sum test is symmetric, so t may be the receiver and u the sender. A send
                    // on channel 3 gives s = 3, and its receive gives r = -3 (0xFFFFFFFD as an
                    // unsigned value), which sums to 0. If t's synchronisation cannot be
                    // evaluated, the catch below skips only t.
                    const uint32_t s = static_cast<uint32_t>(t->evaluateSync(state));
                    if (!t->evaluateGuard(state)) continue;
                    for (const Ref<Transition>& u : lj.getUrgentBinary()) {
                        // A partner that cannot be evaluated is not enabled, as in the
                        // transition stage; the partners after it still count.
                        uint32_t r = 0;
                        try {
                            r = static_cast<uint32_t>(u->evaluateSync(state));
                        } catch (const CannotEvaluateExpression& e) {
                            warn("Cannot evaluate synchronisation: ", e);
                            continue;
                        }
                        // s + r == 0 in wrapping arithmetic: a send matched by its receive.
                        if (s + r == 0 && u->evaluateGuard(state)) return true;
                    }
                } catch (const CannotEvaluateExpression& e) {
                    warn("Cannot evaluate synchronisation: ", e);
                }
            }
        }
    }
    return false;
}

bool System::mayDelay(PublicState* state) const {
    // Short-circuit evaluation means the guards in hasUrgentSync, and their warnings, are
    // evaluated only when no process is urgent or committed.
    return !isUrgent(state) && countCommitted(state) == 0 && !hasUrgentSync(state);
}

GlobalState* System::initialState() const {
    GlobalState* state = GlobalState::create(getProcessCount());
    // If anything throws while the state is filled, the partial state is destroyed before
    // rethrowing, so the caller never receives it.
    try {
        for (int i = 0; i < getProcessCount(); ++i)
            state->setLocation(i, processes[i]->getInitial());
        UnpackedRegion* zone = UnpackedRegion::create(ClockInfo::size(), false);
        zone->makeInitial();
        state->setZone(zone);
        state->setValuation(IntegerVector::create(IntegerInfo::size(), true));
    } catch (...) {
        state->destroy();
        throw;
    }
    return state;
}

bool System::checkInvariants(GlobalState* state) const {
    try {
        for (int i = 0; i < getProcessCount(); ++i) {
            const Ref<AbstractTCTLExpression>& invariant = location(state, i).getInvariant();
            if (!invariant) continue;
            // The invariants constrain the zone process by process. The check after each one
            // returns false at the first invariant that empties the zone.
            if (!invariant->evaluate(state)) return false;
            if (!state->closeNonEmpty()) return false;
        }
    } catch (const CannotEvaluateExpression& e) {
        warn("Cannot evaluate invariant: ", e);
        return false;
    }
    Region* zone = state->getZone();
    // This final close also covers states where no location has an invariant.
    zone->close();
    return !zone->isEmpty();
}

bool System::delayWithinInvariants(GlobalState* state) const {
    // When time may not pass, only the invariants are applied to the undelayed zone.
    if (mayDelay(state)) state->delay();
    return checkInvariants(state);
}

bool System::canEvaluateInvariants(GlobalState* state) const {
    // The recorder takes the constraints, so the zone stays as it is; it is predecessor's,
    // which rebinds it before every use.
    if (recorder) recorder->rebind(state);
    else recorder = std::make_unique<RegionRecorder>(state);
    try {
        for (int i = 0; i < getProcessCount(); ++i) {
            const Ref<AbstractTCTLExpression>& invariant = location(recorder.get(), i).getInvariant();
            // The answer only says whether evaluation throws; an invariant that is false on the
            // state still gives true.
            if (invariant) invariant->evaluate(recorder.get());
        }
    } catch (const CannotEvaluateExpression& e) {
        warn("Cannot evaluate invariant: ", e);
        return false;
    }
    return true;
}

void System::predecessor(GlobalState* state, const Transition* const* transitions,
                         UnpackedRegion* zone) const {
    // The recorder of the last call is reused (the deadlock search calls this for every
    // state), so its lists allocate only while they grow.
    if (recorder) recorder->rebind(state);
    else recorder = std::make_unique<RegionRecorder>(state);
    RegionRecorder& recording = *recorder;
    // The forward replay records the constraints of the invariants of the state's locations and of
    // every clock guard, then every assignment's resets; nothing is applied to the zone yet. The
    // return values of the clock guards are ignored because only the recording counts.
    for (int i = 0; i < getProcessCount(); ++i) {
        const Ref<AbstractTCTLExpression>& invariant = location(&recording, i).getInvariant();
        if (invariant) invariant->evaluate(&recording);
    }
    for (const Transition* const* t = transitions; *t; ++t)
        (*t)->evaluateClockGuard(&recording);
    for (const Transition* const* t = transitions; *t; ++t)
        (*t)->apply(&recording);

    // Backwards: undo the resets, last first, then add the constraints of the source.
    const int dimension = zone->getDimension();
    auto checkClock = [dimension](int32_t clock) {
        if (clock < 0 || clock >= dimension)
            throw Bug("Clock %d outside a zone of dimension %d", clock, dimension);
    };
    const auto& resets = recording.getResets();
    // Undoing a reset first intersects the zone with clock == value, then frees the clock. For a
    // reset x := 0, the zone keeps only x == 0, and then x becomes unconstrained.
    for (auto r = resets.rbegin(); r != resets.rend(); ++r) {
        checkClock(r->clock);
        zone->setClock(r->clock, r->value);
        zone->freeClock(r->clock);
    }
    const auto& constraints = recording.getConstraints();
    for (auto c = constraints.rbegin(); c != constraints.rend(); ++c) {
        checkClock(c->i);
        checkClock(c->j);
        // Recorded constraints are applied in reverse order of recording. Each constraint has its
        // clock indices checked against the zone dimension before it is applied.
        zone->tightenRaw(c->i, c->j, c->raw);
    }
    zone->close();
}

bool System::canSynchronise(PublicState* state, int a, int b) const {
    // A process can always synchronise with itself; for two distinct processes, no channels means
    // false.
    if (a == b) return true;
    if (ChannelInfo::size() == 0) return false;
    return ChannelSet::complements(location(state, a).getChannelSets(),
                                   location(state, b).getChannelSets());
}

int System::stateSize() const {
    // The size depends only on the process count and the sizes of the integer and clock tables.
    return static_cast<int>(
        GlobalState::compactBytes(getProcessCount(), IntegerInfo::size(), ClockInfo::size()));
}

void System::addDepthCounter() {
    // The lookup by name makes repeated calls add neither a second variable nor a second
    // increment.
    if (IntegerInfo::find("#depth") != -1) return;
    const int index = IntegerInfo::addHiddenVariable("#depth", 0);
    // The increment is chained behind any existing after-updates, so it runs after them.
    addAfterUpdate(new PreIncrement(new Constant(index)));
}

// Writes one line such as "( P.a Q.b )": each process name with its current location name.
void System::printLocations(std::ostream& out, PublicState* state) const {
    out << "( ";
    for (int i = 0; i < getProcessCount(); ++i)
        out << processes[i]->getName() << '.' << location(state, i).getName() << ' ';
    out << ")\n";
}

void System::printState(std::ostream& out, GlobalState* state) const {
    out << '\n';
    printLocations(out, state);
    state->getZone()->print(out);
    out << ' ';
    state->getValuation()->print(out);
    out << '\n';
}

void System::print(std::ostream& out) const {
    out << "The system has " << getProcessCount() << " processes."
        << "\n\n";
    for (const Ref<Process>& p : processes)
        p->print(out);
}

void System::printClockName(int clock) {
    std::cerr << ' ' << ClockInfo::getName(clock);
}

// Null process slots are skipped, so a partly assembled system can be visited. The processes are
// visited before the system itself.
void System::accept(ModelVisitor* visitor) {
    for (const Ref<Process>& p : processes)
        if (p) p->accept(visitor);
    visitor->visitSystem(this);
}
