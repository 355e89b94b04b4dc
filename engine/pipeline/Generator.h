#ifndef OSTREL_ENGINE_PIPELINE_GENERATOR_H
#define OSTREL_ENGINE_PIPELINE_GENERATOR_H

#include "engine/pipeline/Sink.h"

// Something that pushes items into a next stage.
template <class T>
class Generator {
public:
    virtual void connect(Sink<T>* next) = 0;

protected:
    virtual ~Generator() = default;
};

#endif
