#ifndef OSTREL_ENGINE_PIPELINE_BUFFER_H
#define OSTREL_ENGINE_PIPELINE_BUFFER_H

#include "engine/pipeline/Connectable.h"
#include "engine/pipeline/Sink.h"
#include "engine/pipeline/Source.h"

// Holds items between a producer and a consumer: the only place where a pipeline
// queues anything.
template <class In, class Out>
class Buffer : public Connectable, public Sink<In>, public Source<Out> {
public:
    // The number of items held, as the buffer counts them.
    virtual int size() = 0;
};

#endif
