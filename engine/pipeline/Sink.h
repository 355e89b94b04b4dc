#ifndef OSTREL_ENGINE_PIPELINE_SINK_H
#define OSTREL_ENGINE_PIPELINE_SINK_H

// Accepts one item at a time. The result says whether the item was taken on further
// down; each stage fixes what that means (the passed/waiting list: stored as new).
template <class T>
class Sink {
public:
    virtual bool put(T* item) = 0;

protected:
    virtual ~Sink() = default;
};

#endif
