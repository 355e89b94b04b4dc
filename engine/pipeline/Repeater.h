#ifndef OSTREL_ENGINE_PIPELINE_REPEATER_H
#define OSTREL_ENGINE_PIPELINE_REPEATER_H

#include <vector>

#include "engine/pipeline/Filter.h"

// Hands every item to each connected sink in connection order (a sink connected twice
// gets it twice). Every sink is called even after one refused, and the answer is true
// only when all accepted.
template <class T>
class Repeater : public Filter<T, T> {
public:
    void connect(Sink<T>* next) override { sinks.push_back(next); }

    bool put(T* item) override {
        bool all = true;
        // Indexed walk: a sink may connect another one from inside its put.
        for (size_t i = 0; i < sinks.size(); ++i) {
            if (!sinks[i]->put(item)) all = false;
        }
        return all;
    }

private:
    std::vector<Sink<T>*> sinks;
};

#endif
