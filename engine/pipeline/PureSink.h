#ifndef OSTREL_ENGINE_PW_PURESINK_H
#define OSTREL_ENGINE_PW_PURESINK_H

#include "engine/pw/Connectable.h"
#include "engine/pw/Sink.h"

// The end of a pipeline: consumes items and passes nothing on.
template <class T>
class PureSink : public Connectable, public Sink<T> {};

#endif
