/*
 * Expands one stored state into its successors by enumerating enabled edge combinations. These are
 * internal edges alone, binary pairs of a sender and a receiver on one channel, and broadcasts of
 * one sender with one enabled receiver from every other process that has one. put copies the state
 * into a private block and groups synchronising edges per channel in a per-depth scratch. It hands
 * each combination to offer, which holds it back one step so the final combination can reuse the
 * block itself. system and allocator must both be set before put; computeCounts sizes everything
 * from them.
 */
#include "engine/stages/NewTransitionFilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "model/base/Bug.h"
#include "model/base/CannotEvaluateExpression.h"
#include "model/base/Warnings.h"
#include "model/runtime/ControlState.h"
#include "model/runtime/Process.h"
#include "model/runtime/Transition.h"
#include "model/states/GlobalState.h"
#include "model/tables/ChannelInfo.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/IntegerInfo.h"

NewTransitionFilter::~NewTransitionFilter() {
    if (spare != nullptr && allocator) allocator->deallocate(spare);
}

void NewTransitionFilter::setProperty(const char* name, const PropertyValue& value) {
    if (std::strcmp(name, "system") == 0) {
        System* s = value.get<System>();
        // system and allocator are set once: the same pointer again is accepted, a different one
        // throws, and null is ignored.
        if (system && system.get() != s) throw Bug("Multiple initialisations");
        if (!system && s != nullptr) {
            system = s;
            // computeCounts does nothing until the second of the two arrives.
            computeCounts();
        }
    } else if (std::strcmp(name, "allocator") == 0) {
        Allocator* a = value.get<Allocator>();
        if (allocator && allocator.get() != a) throw Bug("Multiple initialisations");
        if (!allocator && a != nullptr) {
            allocator = a;
            computeCounts();
        }
    } else if (std::strcmp(name, "minCost") == 0) {
        if (const int* c = value.get<int>()) minCost = *c;
    } else if (std::strcmp(name, "discreteCost") == 0) {
        discreteCost = value.costFunction();
    } else if (std::strcmp(name, "realCost") == 0) {
        realCost = value.costFunction();
    }
}

void NewTransitionFilter::computeCounts() {
    if (!system || !allocator) return;
    processCount = static_cast<unsigned>(system->getProcessCount());
    channelCount = static_cast<unsigned>(ChannelInfo::size());
    variableCount = IntegerInfo::size();
    clockCount = ClockInfo::size();
    channelCapacity = 0;
    maxOutDegree = 0;
    for (unsigned p = 0; p < processCount; ++p) {
        Process* process = system->getProcess(static_cast<int>(p));
        unsigned largest = 0;
        for (int l = 0; l < process->getLocationCount(); ++l)
            largest = std::max(largest, static_cast<unsigned>(process->getOutgoing(l).size()));
        // channelCapacity sums each process's largest out-degree, bounding how many edges one
        // state can offer; maxOutDegree bounds one process's row in groups. Example: largest
        // out-degrees 2 and 3 give capacity 5 and maxOutDegree 3.
        channelCapacity += largest;
        maxOutDegree = std::max(maxOutDegree, largest);
    }
    scratch.clear();
}

NewTransitionFilter::Scratch& NewTransitionFilter::scratchAt(unsigned level) {
    // Depths are entered one at a time, so a new level always equals the size and one push
    // suffices.
    if (level >= scratch.size()) {
        // Made on first use of a nesting depth and kept: later calls allocate nothing.
        auto s = std::make_unique<Scratch>();
        // A broadcast list holds the sender, one receiver per other process and a null end, so
        // processCount + 1; binary lists need 3.
        const std::size_t listLength = std::max(processCount + 1, 3u);
        // A state has one location per process, so at most channelCapacity edges.
        s->senderCount.assign(channelCount, 0);
        s->receiverCount.assign(channelCount, 0);
        s->senderEnd.assign(channelCount, 0);
        s->receiverEnd.assign(channelCount, 0);
        s->touched.assign(channelCapacity, 0);
        s->sendKeys.assign(channelCapacity, 0);
        s->receiveKeys.assign(channelCapacity, 0);
        s->sendEdges.assign(channelCapacity, nullptr);
        s->receiveEdges.assign(channelCapacity, nullptr);
        s->senders.assign(channelCapacity, nullptr);
        s->receivers.assign(channelCapacity, nullptr);
        s->current.assign(listLength, nullptr);
        s->pending.assign(listLength, nullptr);
        s->groupCount.assign(processCount, 0);
        s->choice.assign(processCount, 0);
        // Row p of groups holds process p's receivers, at most maxOutDegree since a process has
        // one location.
        s->groups.assign(std::size_t(processCount) * maxOutDegree, nullptr);
        scratch.push_back(std::move(s));
    }
    return *scratch[level];
}

GlobalState* NewTransitionFilter::obtainBlock() {
    if (spare != nullptr) {
        GlobalState* s = spare;
        spare = nullptr;
        return s;
    }
    return GlobalState::placeCompact(static_cast<int>(processCount), variableCount, clockCount,
                                     allocator->allocate());
}

void NewTransitionFilter::keepSpare(GlobalState* state) {
    // Only one spare is held; a second goes straight back to the allocator.
    if (spare == nullptr)
        spare = state;
    else
        allocator->deallocate(state);
}

bool NewTransitionFilter::inCommitted(const GlobalState* state, int process) const {
    return system->getProcess(process)->getControlState(state->location(process))->isCommitted();
}

void NewTransitionFilter::offer(Scratch& s, GlobalState* state, const Transition* const* list) {
    // The list held from the previous offer goes out now with a copy of the state, since the state
    // itself is reserved for the last list. So n successors cost n-1 copies: three lists make two
    // copies and the third uses the original block.
    if (s.pending[0] != nullptr) {
        GlobalState* copy = state->copyInto(allocator->allocate());
        Successor item(copy, s.pending.data());
        output->put(&item);
    }
    std::size_t i = 0;
    // Copies the list including its null end; current is free for the next combination at once.
    do {
        s.pending[i] = list[i];
    } while (list[i++] != nullptr);
}

namespace {

// The edge's integer guard; a guard that cannot be evaluated is false.
bool enabled(const Transition* t, GlobalState* state) { return t->evaluateGuard(state); }

// Removes the disabled edges of a row, each replaced by the last one (which is tested
// next at the same position).
void removeDisabled(const Transition** row, uint32_t& count, GlobalState* state) {
    uint32_t i = 0;
    while (i < count) {
        if (!enabled(row[i], state)) {
            // Order is not kept: for row [a,b,c] with a disabled, b and c remain as [c,b].
            row[i] = row[count - 1];
            --count;
        } else {
            ++i;
        }
    }
}

}  // namespace

void NewTransitionFilter::meet(Scratch& s, unsigned k, const Transition* edge, bool send) {
    // A channel is listed in touched when its first edge is met, so forgetChannels can reset just
    // those counts.
    if (s.senderCount[k] == 0 && s.receiverCount[k] == 0) s.touched[s.touchedCount++] = k;
    if (send) {
        ++s.senderCount[k];
        s.sendKeys[s.sendCount] = k;
        s.sendEdges[s.sendCount++] = edge;
    } else {
        ++s.receiverCount[k];
        s.receiveKeys[s.receiveCount] = k;
        s.receiveEdges[s.receiveCount++] = edge;
    }
}

void NewTransitionFilter::forgetChannels(Scratch& s) {
    for (std::size_t i = 0; i < s.touchedCount; ++i) {
        s.senderCount[s.touched[i]] = 0;
        s.receiverCount[s.touched[i]] = 0;
    }
    s.touchedCount = 0;
    s.sendCount = 0;
    s.receiveCount = 0;
}

void NewTransitionFilter::placeRows(Scratch& s) {
    std::sort(s.touched.begin(), s.touched.begin() + static_cast<std::ptrdiff_t>(s.touchedCount));
    uint32_t sent = 0, received = 0;
    for (std::size_t i = 0; i < s.touchedCount; ++i) {
        const unsigned k = s.touched[i];
        // Prefix sums give each row's start: channel 2 with 2 senders and channel 5 with 1 start
        // at 0 and 2, and end at 2 and 3 after placement.
        s.senderEnd[k] = sent;
        s.receiverEnd[k] = received;
        sent += s.senderCount[k];
        received += s.receiverCount[k];
    }
    // Each edge goes to the end of its channel's row, so a row keeps the order met; the
    // ends then stand one past each row.
    for (std::size_t i = 0; i < s.sendCount; ++i) s.senders[s.senderEnd[s.sendKeys[i]]++] = s.sendEdges[i];
    for (std::size_t i = 0; i < s.receiveCount; ++i)
        s.receivers[s.receiverEnd[s.receiveKeys[i]]++] = s.receiveEdges[i];
}

void NewTransitionFilter::emitBinary(Scratch& s, GlobalState* state, const Transition* const* senders,
                                     uint32_t senderCount, const Transition* const* receivers,
                                     uint32_t receiverCount, bool committed) {
    for (uint32_t a = 0; a < senderCount; ++a) {
        const Transition* sender = senders[a];
        const int sp = sender->getProcessIndex();
        for (uint32_t b = 0; b < receiverCount; ++b) {
            const Transition* receiver = receivers[b];
            const int rp = receiver->getProcessIndex();
            if (rp == sp) continue;
            // In a committed state, a pair is taken only when the sender or the receiver is in a
            // committed location.
            if (committed && !inCommitted(state, sp) && !inCommitted(state, rp)) continue;
            s.current[0] = sender;
            s.current[1] = receiver;
            s.current[2] = nullptr;
            offer(s, state, s.current.data());
        }
    }
}

void NewTransitionFilter::emitBroadcast(Scratch& s, GlobalState* state, const Transition* const* senders,
                                        uint32_t senderCount, const Transition* const* receivers,
                                        uint32_t receiverCount, bool committed) {
    for (uint32_t a = 0; a < senderCount; ++a) {
        const Transition* sender = senders[a];
        const unsigned sp = static_cast<unsigned>(sender->getProcessIndex());
        std::fill(s.groupCount.begin(), s.groupCount.end(), 0u);
        std::fill(s.choice.begin(), s.choice.end(), 0u);
        for (uint32_t b = 0; b < receiverCount; ++b) {
            const Transition* receiver = receivers[b];
            const unsigned rp = static_cast<unsigned>(receiver->getProcessIndex());
            if (rp == sp) continue;
            s.groups[std::size_t(rp) * maxOutDegree + s.groupCount[rp]++] = receiver;
        }
        for (;;) {
            std::size_t n = 0;
            s.current[n++] = sender;
            bool committedTaking = committed && inCommitted(state, static_cast<int>(sp));
            for (unsigned p = 0; p < processCount; ++p) {
                if (s.groupCount[p] == 0) continue;
                // Every process with an enabled receiver joins, with one of its receivers chosen
                // by choice[p].
                s.current[n++] = s.groups[std::size_t(p) * maxOutDegree + s.choice[p]];
                if (committed && !committedTaking) committedTaking = inCommitted(state, static_cast<int>(p));
            }
            s.current[n] = nullptr;
            // In a committed state the combination needs at least one participant in a committed
            // location.
            if (!committed || committedTaking) offer(s, state, s.current.data());
            // Odometer: process 0 varies fastest; empty groups carry at once.
            unsigned p = 0;
            // Example: group sizes {2, 0, 3} give choices (0,0,0), (1,0,0), (0,0,1) and so on, six
            // lists; with all sizes 0 the sender goes alone once.
            ++s.choice[0];
            while (s.choice[p] >= s.groupCount[p]) {
                s.choice[p] = 0;
                if (++p == processCount) break;
                ++s.choice[p];
            }
            if (p == processCount) break;
        }
    }
}

bool NewTransitionFilter::put(GlobalStateReference* reference) {
    GlobalState* state = obtainBlock();
    // The block is filled before release, so it holds its own copy of the discrete part and zone.
    reference->copyDiscrete(state);
    reference->copyZone(state);
    const bool store = reference->storeFlag();
    reference->release(!store);

    // Equal cost is cut: bound 10 drops a state whose discrete or real cost is 10; the block stays
    // as the spare and put answers false.
    if ((discreteCost != nullptr && discreteCost(state) >= minCost) ||
        (realCost != nullptr && realCost(state) >= minCost)) {
        keepSpare(state);
        return false;
    }

    bool committed = false;
    for (unsigned p = 0; p < processCount && !committed; ++p)
        committed = inCommitted(state, static_cast<int>(p));

    // The guard gives each active call of put its own scratch, so a call reached again through
    // output before this one returns does not overwrite these rows. Its destructor undoes the
    // depth even on a throw.
    struct DepthGuard {
        unsigned& depth;
        explicit DepthGuard(unsigned& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(depth);
    Scratch& s = scratchAt(depth - 1);

    try {
        forgetChannels(s);
        s.pending[0] = nullptr;

        for (unsigned p = 0; p < processCount; ++p) {
            const Process* process = system->getProcess(static_cast<int>(p));
            const int location = state->location(static_cast<int>(p));
            const bool here = process->getControlState(location)->isCommitted();
            for (const Ref<Transition>& edge : process->getOutgoing(location)) {
                const Transition* t = edge.get();
                int32_t value;
                try {
                    // Positive values send, negative values receive, and zero marks an internal
                    // edge.
                    value = t->evaluateSync(state);
                } catch (const CannotEvaluateExpression& e) {
                    if (Warnings::enabled())
                        std::cerr << "Cannot evaluate synchronisation: " << e.what() << '\n';
                    // An edge whose synchronisation cannot be evaluated is skipped; other edges
                    // still run.
                    continue;
                }
                // Ids come from ChannelInfo; anything else cannot synchronise.
                const int64_t magnitude = std::llabs(int64_t(value));
                // int64 and llabs keep INT32_MIN from overflowing. Example: -3 with 4 channels is
                // a receive on slot 2; 7 is skipped.
                if (magnitude > int64_t(channelCount)) continue;
                if (value != 0) {
                    meet(s, static_cast<unsigned>(magnitude - 1), t, value > 0);
                } else {
                    // In a committed state, internal edges are taken only from processes in
                    // committed locations.
                    if (committed && !here) continue;
                    if (enabled(t, state)) {
                        s.current[0] = t;
                        s.current[1] = nullptr;
                        offer(s, state, s.current.data());
                    }
                }
            }
        }

        placeRows(s);
        for (std::size_t i = 0; i < s.touchedCount; ++i) {
            const unsigned k = s.touched[i];
            if (s.senderCount[k] == 0) continue;
            const Transition** senders = s.senders.data() + (s.senderEnd[k] - s.senderCount[k]);
            const Transition** receivers = s.receivers.data() + (s.receiverEnd[k] - s.receiverCount[k]);
            uint32_t senderCount = s.senderCount[k];
            uint32_t receiverCount = s.receiverCount[k];
            removeDisabled(receivers, receiverCount, state);
            const bool broadcast = ChannelInfo::get(static_cast<int>(k + 1)).broadcast;
            // A binary channel without enabled receivers is skipped before its senders' guards are
            // evaluated.
            if (!broadcast && receiverCount == 0) continue;
            removeDisabled(senders, senderCount, state);
            if (broadcast)
                emitBroadcast(s, state, senders, senderCount, receivers, receiverCount, committed);
            else
                emitBinary(s, state, senders, senderCount, receivers, receiverCount, committed);
        }
    } catch (...) {
        allocator->deallocate(state);
        throw;
    }

    if (s.pending[0] == nullptr) {
        // No combination was enabled: the block is kept for the next put.
        keepSpare(state);
    } else {
        // The last list goes out with the original block rather than a copy.
        Successor item(state, s.pending.data());
        output->put(&item);
    }
    return true;
}
