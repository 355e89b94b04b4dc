#include "server/Protocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/trace/ConcatTrace.h"
#include "engine/trace/Trace.h"
#include "engine/trace/TraceSimulation.h"
#include "kivo/semantics/ErrorHandler.h"
#include "model/states/Allocator.h"
#include "model/base/Bug.h"
#include "model/expressions/Expression.h"
#include "model/formulas/AbstractTCTLExpression.h"
#include "model/tables/ClockInfo.h"
#include "model/states/GlobalState.h"
#include "model/tables/IntegerInfo.h"
#include "model/states/IntegerVector.h"
#include "model/runtime/Process.h"
#include "model/zones/RawBound.h"
#include "model/runtime/System.h"
#include "model/runtime/Transition.h"
#include "model/zones/UnpackedRegion.h"
#include "server/FramedText.h"
#include "server/InputReader.h"
#include "server/ProtocolError.h"

namespace {

void expectDotLine(InputReader& in, const char* message) {
    if (!isDotLine(in.readRequestLine())) throw ProtocolError("%s", message);
}

int readClockIndex(InputReader& in, int clocks) {
    int clock = parseInt(in.readRequestLine());
    if (clock < 0) throw ProtocolError("Bad constraint");
    if (clock >= clocks) throw ProtocolError("State inconsistent with current system");
    return clock;
}

// The zone's raw bound of a line bound (rawOfLineBound); 2147483647 is no bound. Any
// other value is the client's bound, within the range or not: readInto closes the
// client's bounds in 64 bits before it clamps what lies beyond the range, so that no
// bound within the range that they imply is lost. Two cuts leave the valuations as they
// are: a diagonal entry looser than <= 0 (a matrix no zone operation expects) and a bound
// of row 0 looser than x_j >= 0 (clocks are never negative; the minimal form drops such a
// bound, so the zone would not survive a round trip) become <= 0.
int32_t clientBound(int i, int j, int32_t b) {
    const int32_t raw = rawOfLineBound(b);
    if ((i == j || i == 0) && raw > kLessEqualZero) return kLessEqualZero;
    return raw;
}

void readInto(InputReader& in, const System& system, GlobalState* state) {
    const int clocks = ClockInfo::size();
    UnpackedRegion* zone = state->getUnpackedZone();
    for (int i = 0; i < clocks; ++i)
        for (int j = 0; j < clocks; ++j) zone->set(i, j, i == 0 || i == j ? kLessEqualZero : kNoBound);
    zone->touchAll();
    bool beyondRange = false;

    // Hidden variables are never sent; they start from their initial values.
    int32_t* values = state->getValuation()->values();
    for (int v = 0, n = IntegerInfo::size(); v < n; ++v) values[v] = IntegerInfo::get(v).initial;

    for (int p = 0, n = system.getProcessCount(); p < n; ++p) {
        int location = parseInt(in.readRequestLine());
        if (location < 0) throw ProtocolError("Bad control state");
        if (location >= system.getProcess(p)->getLocationCount())
            throw ProtocolError("State inconsistent with current system");
        state->setLocation(p, location);
    }
    expectDotLine(in, "No terminating . after control state");

    for (;;) {
        std::string line = in.readRequestLine();
        if (isDotLine(line)) break;
        int i = parseInt(line);
        if (i < 0) throw ProtocolError("Bad constraint");
        if (i >= clocks) throw ProtocolError("State inconsistent with current system");
        int j = readClockIndex(in, clocks);
        int32_t b = parseInt(in.readRequestLine());
        const int32_t raw = clientBound(i, j, b);
        beyondRange = beyondRange || (raw != kNoBound && !dbm_within_range(raw));
        zone->set(i, j, raw);
        zone->touch(i);
        zone->touch(j);
        expectDotLine(in, "No terminating . after constraint");
    }
    if (beyondRange)
        zone->closeExactly();
    else
        zone->close();

    for (int v = 0, n = IntegerInfo::nonHiddenCount(); v < n; ++v) values[v] = parseInt(in.readRequestLine());
    expectDotLine(in, "No terminating . after integer assignment");
}

// A step's transitions: a null-terminated list, or null for none.
std::span<const Transition* const> untilNull(const Transition* const* list) {
    std::size_t n = 0;
    if (list != nullptr)
        while (list[n] != nullptr) ++n;
    return {list, n};
}

}  // namespace

GlobalState* readState(InputReader& in, const System& system, Allocator& allocator) {
    void* block = allocator.allocate();
    GlobalState* state =
        GlobalState::placeCompact(system.getProcessCount(), IntegerInfo::size(), ClockInfo::size(), block);
    try {
        readInto(in, system, state);
    } catch (...) {
        // Also the end of input, which is no std::exception.
        allocator.deallocate(block);
        throw;
    }
    return state;
}

void printState(std::ostream& out, const GlobalState* state, int zoneFormat) {
    if (zoneFormat != 0 && zoneFormat != 1) throw Bug("Invalid zone format");
    state->print(out, zoneFormat);
}

const Transition* readTransition(InputReader& in, const System& system) {
    int p = parseInt(in.readRequestLine());
    int n = parseInt(in.readRequestLine());
    if (p < 0 || p >= system.getProcessCount()) throw ProtocolError("Transition inconsistent with current system");
    const auto& transitions = system.getProcess(p)->getTransitions();
    if (n < 1 || static_cast<std::size_t>(n) > transitions.size())
        throw ProtocolError("Transition inconsistent with current system");
    return transitions[static_cast<std::size_t>(n) - 1].get();
}

void printSuccessor(std::ostream& out, const GlobalState* state, std::span<const Transition* const> transitions,
                    int zoneFormat) {
    printState(out, state, zoneFormat);
    for (const Transition* t : transitions) t->printRef(out);
    out << ".\n";
}

void printErrors(std::ostream& out, const char* kind, const std::vector<KIVO::error_t>& records) {
    for (const KIVO::error_t& e : records) {
        out << kind << '\n'
            << framedText(e.path) << '\n'
            << e.fline << ' ' << e.fcolumn << ' ' << e.lline << ' ' << e.lcolumn << '\n'
            << framedText(e.message) << "\n.\n";
    }
}

void printTrace(std::ostream& out, const Ref<Trace>& first, const Ref<Trace>& second, const GlobalState* start,
                const Ref<System>& system, const Ref<Allocator>& allocator) {
    out << (first ? first->length() : 0) << '\n' << (second ? second->length() : 0) << '\n';
    Ref<Trace> steps = second ? (first ? concatTraces(first, second) : second) : first;
    if (steps) {
        // The replay is a scope of its own, which takes the start state in: a client's
        // start state may have been clamped when it was read.
        OutOfRangeBounds::beginScope();
        OutOfRangeBounds::note(start->getUnpackedZone()->clampedBits());
        // The replay copies the start state; the copy's block is its own.
        TraceSimulation simulation(steps, system, allocator, const_cast<GlobalState*>(start));
        while (!simulation.atEnd()) {
            const Transition* const* transitions = simulation.step();
            const GlobalState* state = simulation.getState();
            // A rejected step (the start state was set to one the trace does not fit)
            // ends the steps: there is no state to write.
            if (state == nullptr) break;
            printSuccessor(out, state, untilNull(transitions), 1);
        }
    }
    out << ".\n";
}
