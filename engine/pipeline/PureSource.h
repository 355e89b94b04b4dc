#ifndef OSTREL_ENGINE_PIPELINE_PURESOURCE_H
#define OSTREL_ENGINE_PIPELINE_PURESOURCE_H

#include "engine/pipeline/Connectable.h"
#include "engine/pipeline/Source.h"

// A stage that only hands items out on request.
template <class T>
class PureSource : public Connectable, public Source<T> {};

#endif
