#ifndef OSTREL_ENGINE_PIPELINE_FORK_H
#define OSTREL_ENGINE_PIPELINE_FORK_H

#include "engine/pipeline/Filter.h"

// Sends each item to a test sink first, then to the true or the false output by the
// test's answer. connect sets the test; the owner sets the two outputs.
template <class T>
class Fork : public Filter<T, T> {
public:
    void connect(Sink<T>* test) override { testOutput = test; }
    void setTrueOutput(Sink<T>* sink) { trueOutput = sink; }
    void setFalseOutput(Sink<T>* sink) { falseOutput = sink; }

    bool put(T* item) override {
        if (testOutput->put(item)) return trueOutput->put(item);
        return falseOutput->put(item);
    }

private:
    Sink<T>* testOutput = nullptr;
    Sink<T>* trueOutput = nullptr;
    Sink<T>* falseOutput = nullptr;
};

#endif
