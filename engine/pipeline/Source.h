#ifndef OSTREL_ENGINE_PIPELINE_SOURCE_H
#define OSTREL_ENGINE_PIPELINE_SOURCE_H

// Delivers the next item into the slot; false when nothing is left, and the slot then
// holds nothing meaningful.
template <class T>
class Source {
public:
    virtual bool get(T* slot) = 0;

protected:
    virtual ~Source() = default;
};

#endif
