#ifndef OSTREL_ENGINE_PW_CONVEXHULLPWLIST_H
#define OSTREL_ENGINE_PW_CONVEXHULLPWLIST_H

#include "engine/pw/ChunkPWListBase.h"

// Over-approximation: at most one zone per discrete part, grown by convex hull. A state
// that grows a passed record queues that record again.
class ConvexHullPWList : public ChunkPWListBase {
public:
    ConvexHullPWList(unsigned bucketCount, Ref<Store> storePrototype, size_t stateBytes)
        : ChunkPWListBase(bucketCount, storePrototype, stateBytes) {}

    // A new zone that is neither covered nor covering becomes the hull of both, and the
    // offered state carries the hull on.
    bool put(WaitingState* state) override;
    // Whether the hull of the state's discrete part covers the queried zone. The queried
    // state is left as it is: the liveness search has already tested it against its path,
    // and a zone widened afterwards could repeat a path state unnoticed for ever.
    bool lookup(WaitingState* state) override;

private:
    // The slot pointing to the element of chain b with the same discrete part, or null.
    Link* findSameDiscrete(unsigned b, GlobalState* state);
};

#endif
