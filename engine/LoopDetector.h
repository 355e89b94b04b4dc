#ifndef OSTREL_ENGINE_LOOPDETECTOR_H
#define OSTREL_ENGINE_LOOPDETECTOR_H

#include <vector>

#include "engine/FrontStack.h"
#include "engine/Successor.h"
#include "engine/Witness.h"
#include "engine/pw/AbstractFilter.h"
#include "model/Ref.h"
#include "model/Expression.h"
#include "model/System.h"

class UnpackedRegion;

// Reports a successor that closes a cycle on the search path which clock valuations can
// really follow. The witness is (e, c): e the record index of the path state where the
// cycle closes, c that of the successor.
class LoopDetector : public AbstractFilter<Successor, Witness> {
public:
    // When the successor's zone is unbounded in some direction, the backward fixpoint of
    // closesCycle gives up after this many passes and answers that the cycle cannot be
    // followed; over bounded zones it always ends by itself.
    static constexpr int kMaxPasses = 1 << 16;

    explicit LoopDetector(FrontStack* path) : path(path) {}
    ~LoopDetector() override;

    using Connectable::setProperty;
    void setProperty(const char* name, const PropertyValue& value) override;
    bool put(Successor* successor) override;

    // Whether valuations can go around the cycle from entry (which has the successor's
    // discrete part) up the path to the top and through the successor back to the entry's
    // discrete part: the successor's zone contains the entry's, or the backward fixpoint
    // over the cycle stays non-empty.
    bool closesCycle(FrontStack::Entry* entry);

private:
    struct Node {
        const Transition* const* transitions;
        GlobalState* state;
        UnpackedRegion* zone;
    };

    UnpackedRegion* takeZone();

    Ref<System> system;
    FrontStack* path;
    Successor current{nullptr, nullptr};
    // The cycle list of closesCycle and zones kept for the next call (one dimension).
    std::vector<Node> nodes;
    std::vector<UnpackedRegion*> spareZones;
};

#endif
