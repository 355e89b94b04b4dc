#ifndef OSTREL_ENGINE_PIPELINE_FILTER_H
#define OSTREL_ENGINE_PIPELINE_FILTER_H

#include "engine/pipeline/Connectable.h"
#include "engine/pipeline/Generator.h"
#include "engine/pipeline/Sink.h"

// A stage that takes In items and pushes Out items to the next stage.
template <class In, class Out>
class Filter : public Connectable, public Sink<In>, public Generator<Out> {};

#endif
