#ifndef OSTREL_SERVER_PROTOCOL_H
#define OSTREL_SERVER_PROTOCOL_H

#include <ostream>
#include <span>
#include <vector>

#include "model/base/Ref.h"

namespace KIVO {
struct error_t;
}
class Allocator;
class GlobalState;
class InputReader;
class System;
class Trace;
class Transition;

// The protocol's blocks, and where each of their line formats lives:
// - request lines, integers, flags and documents: InputReader (server/InputReader.h);
// - client text echoed on a line: framedText (server/FramedText.h);
// - the state block: written by the state's printer (GlobalState::print), read here by
//   readState; a bound on its lines, both ways: lineBound and rawOfLineBound
//   (model/zones/RawBound.h);
// - the transition reference: written by Transition::printRef (one line "p n"), read
//   here by readTransition (two lines);
// - successor, error and warning records and trace blocks: here.
// Framing of whole replies ("ok", the final ".") belongs to the handlers.

// Reads a state block into a fresh block of allocator, laid out for system and the
// global tables; clock 0 is the reference clock and "#tau", when present, can be
// constrained like any clock. Values of hidden variables get their initial values.
// Every read failure is a ProtocolError, and the block goes back to the allocator.
// The zone is closed but may be empty. A bound beyond the range, sent or met while
// closing, raises no overflow flag: the zone is closed in 64 bits and then clamped into
// the range, which OutOfRangeBounds::clamped notes. The caller begins the scope of those
// notes (OutOfRangeBounds::beginScope) before it reads.
GlobalState* readState(InputReader& in, const System& system, Allocator& allocator);

// Writes a state block: zone format 0 every bound, 1 the minimal constraints ("#tau"
// left out either way); another format is a Bug.
void printState(std::ostream& out, const GlobalState* state, int zoneFormat);

// Reads a transition reference (process index, then number from 1, one line each) and
// checks it against the model: a reference to nothing is a ProtocolError.
const Transition* readTransition(InputReader& in, const System& system);

// A state block, one reference line per transition, ".": the simulator's successors and
// every step of a trace.
void printSuccessor(std::ostream& out, const GlobalState* state, std::span<const Transition* const> transitions,
                    int zoneFormat);

// One block per record: the kind word, the element path, the four position numbers,
// the message, ".". Paths and messages hold document text and are framed.
void printErrors(std::ostream& out, const char* kind, const std::vector<KIVO::error_t>& records);

// The trace block of a verdict: the step counts of both traces, then the steps of first
// followed by second replayed from start (which is not changed), each step a successor
// block in minimal form, then a final ".". A step the replay rejects ends the steps; its
// state is not written.
void printTrace(std::ostream& out, const Ref<Trace>& first, const Ref<Trace>& second,
                const GlobalState* start, const Ref<System>& system, const Ref<Allocator>& allocator);

#endif
