#ifndef OSTREL_ENGINE_PIPELINE_NULLSOURCE_H
#define OSTREL_ENGINE_PIPELINE_NULLSOURCE_H

#include "engine/pipeline/PureSource.h"

// A source that has nothing to give.
class NullSource : public PureSource<void> {
public:
    bool get(void*) override { return false; }
};

#endif
