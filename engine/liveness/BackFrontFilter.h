#ifndef OSTREL_ENGINE_LIVENESS_BACKFRONTFILTER_H
#define OSTREL_ENGINE_LIVENESS_BACKFRONTFILTER_H

#include "engine/liveness/FrontStack.h"
#include "engine/stages/Successor.h"
#include "engine/stages/Witness.h"
#include "engine/liveness/Step.h"
#include "engine/pipeline/Buffer.h"
#include "engine/pw/PWList.h"
#include "model/states/Allocator.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"
#include "model/runtime/System.h"

// The depth-first buffer of the liveness search. put pushes a successor on the pending
// (back) list; get pops the finished entries off the path into the passed list (every one,
// whatever the reduction) and moves the next pending Step onto the path, skipping Steps
// that a finished state covers. The path thus always holds the current search path. Owns
// the state blocks of its pending Steps and of the path entries.
class BackFrontFilter : public Buffer<Successor, Step> {
public:
    BackFrontFilter(FrontStack* path, Ref<PWList> passed);
    ~BackFrontFilter() override;

    using Connectable::setProperty;
    void setProperty(const char* name, const PropertyValue& value) override;
    // Nothing is counted.
    int size() override { return 0; }
    bool put(Successor* successor) override;
    bool get(Step* out) override;

    bool pendingEmpty() const { return back == nullptr; }
    // Drops the path and the pending Steps of a stopped search, returning their blocks.
    void discard();

private:
    struct Pending {
        Step step;
        Pending* next;
    };

    FrontStack* path;
    Pending* back = nullptr;
    // Taken pending nodes kept for the next puts.
    Pending* spare = nullptr;
    Ref<PWList> passed;
    Ref<Allocator> allocator;
};

#endif
