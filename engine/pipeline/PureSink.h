#ifndef OSTREL_ENGINE_PIPELINE_PURESINK_H
#define OSTREL_ENGINE_PIPELINE_PURESINK_H

#include "engine/pipeline/Connectable.h"
#include "engine/pipeline/Sink.h"

// The end of a pipeline: consumes items and passes nothing on.
template <class T>
class PureSink : public Connectable, public Sink<T> {};

#endif
