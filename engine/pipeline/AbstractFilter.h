#ifndef OSTREL_ENGINE_PIPELINE_ABSTRACTFILTER_H
#define OSTREL_ENGINE_PIPELINE_ABSTRACTFILTER_H

#include "engine/pipeline/Filter.h"

// A filter with one output. The output is not owned: whoever builds the pipeline keeps
// every stage alive for as long as it runs.
template <class In, class Out>
class AbstractFilter : public Filter<In, Out> {
public:
    void connect(Sink<Out>* next) override { output = next; }

protected:
    Sink<Out>* output = nullptr;
};

#endif
