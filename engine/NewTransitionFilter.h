#ifndef OSTREL_ENGINE_NEWTRANSITIONFILTER_H
#define OSTREL_ENGINE_NEWTRANSITIONFILTER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Successor.h"
#include "engine/pw/AbstractFilter.h"
#include "engine/pw/GlobalStateReference.h"
#include "model/Allocator.h"
#include "model/Ref.h"
#include "model/Expression.h"
#include "model/System.h"

// The first stage of every exploration: copies a referenced state into a compact block and
// emits one successor per enabled way of moving, in this order: internal edges (by process,
// then edge order), then channels by increasing id (binary pairs in sender-row, then
// receiver-row order; broadcast combinations with the first process's choice varying
// fastest). Only integer guards and synchronisations are evaluated here.
//
// Emission runs one list behind, so the last successor takes the block filled for the
// input and a dead end keeps it as the spare for the next input.
//
// put may be re-entered from below while it emits (re-expansion): the working tables are
// kept per nesting depth, never shared between nested calls.
class NewTransitionFilter : public AbstractFilter<GlobalStateReference, Successor> {
public:
    NewTransitionFilter() = default;
    ~NewTransitionFilter() override;
    NewTransitionFilter(const NewTransitionFilter&) = delete;
    NewTransitionFilter& operator=(const NewTransitionFilter&) = delete;

    using Connectable::setProperty;
    // "system", "allocator" (each once; a different one throws Bug "Multiple
    // initialisations"), "minCost", "discreteCost", "realCost".
    void setProperty(const char* name, const PropertyValue& value) override;
    // False when a cost bound pruned the state; true otherwise.
    bool put(GlobalStateReference* reference) override;

    static NewTransitionFilter* create() { return new NewTransitionFilter(); }

    // Sizes fixed once both the model and the allocator are known.
    unsigned getChannelCapacity() const { return channelCapacity; }
    unsigned getMaxOutDegree() const { return maxOutDegree; }
    bool hasSpare() const { return spare != nullptr; }

private:
    // Working tables of one put call.
    struct Scratch {
        std::vector<uint32_t> senderCount, receiverCount;
        std::vector<const Transition*> senders, receivers;
        std::vector<const Transition*> current, pending;
        std::vector<uint32_t> groupCount, choice;
        std::vector<const Transition*> groups;
    };

    void computeCounts();
    GlobalState* obtainBlock();
    void keepSpare(GlobalState* state);
    Scratch& scratchAt(unsigned depth);
    // Emits the pending list with a fresh copy, then makes list the pending one.
    void offer(Scratch& s, GlobalState* state, const Transition* const* list);
    void emitBinary(Scratch& s, GlobalState* state, unsigned channel, bool committed);
    void emitBroadcast(Scratch& s, GlobalState* state, unsigned channel, bool committed);
    bool inCommitted(const GlobalState* state, int process) const;

    Ref<System> system;
    Ref<Allocator> allocator;
    GlobalState* spare = nullptr;
    unsigned channelCapacity = 0;
    int minCost = kNoCostBound;
    CostFunction discreteCost = nullptr;
    CostFunction realCost = nullptr;
    unsigned processCount = 0;
    unsigned channelCount = 0;
    unsigned maxOutDegree = 0;
    int variableCount = 0;
    int clockCount = 0;
    unsigned depth = 0;
    std::vector<std::unique_ptr<Scratch>> scratch;
};

#endif
