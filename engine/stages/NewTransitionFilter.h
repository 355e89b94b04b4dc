#ifndef OSTREL_ENGINE_STAGES_NEWTRANSITIONFILTER_H
#define OSTREL_ENGINE_STAGES_NEWTRANSITIONFILTER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/stages/Successor.h"
#include "engine/pipeline/AbstractFilter.h"
#include "engine/pw/GlobalStateReference.h"
#include "model/states/Allocator.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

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
    // Working tables of one put call. The synchronising edges met are kept in the order
    // met, with their channel index, then placed channel by channel into one row each of
    // senders and receivers (a channel's edges stay in the order met). Only the channels
    // met are touched, so the work per state and the tables of channel-sized rows do not
    // grow with the number of channels: per channel the tables hold four words.
    struct Scratch {
        std::vector<uint32_t> senderCount, receiverCount;  // per channel, 0 outside a put
        std::vector<uint32_t> senderEnd, receiverEnd;      // per channel: where its row ends
        std::vector<unsigned> touched;                     // the channels met
        std::size_t touchedCount = 0;
        std::vector<unsigned> sendKeys, receiveKeys;       // channel of each edge met
        std::vector<const Transition*> sendEdges, receiveEdges;
        std::size_t sendCount = 0, receiveCount = 0;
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
    // Collects one synchronising edge of channel index k.
    static void meet(Scratch& s, unsigned k, const Transition* edge, bool send);
    // Forgets the channels the previous put met.
    static void forgetChannels(Scratch& s);
    // Sorts the channels met and lays out their rows.
    static void placeRows(Scratch& s);
    void emitBinary(Scratch& s, GlobalState* state, const Transition* const* senders, uint32_t senderCount,
                    const Transition* const* receivers, uint32_t receiverCount, bool committed);
    void emitBroadcast(Scratch& s, GlobalState* state, const Transition* const* senders, uint32_t senderCount,
                       const Transition* const* receivers, uint32_t receiverCount, bool committed);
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
