#ifndef OSTREL_ENGINE_PW_FILTER_H
#define OSTREL_ENGINE_PW_FILTER_H

#include "engine/pw/Connectable.h"
#include "engine/pw/Generator.h"
#include "engine/pw/Sink.h"

// A stage that takes In items and pushes Out items to the next stage.
template <class In, class Out>
class Filter : public Connectable, public Sink<In>, public Generator<Out> {};

#endif
