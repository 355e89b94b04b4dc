#ifndef OSTREL_ENGINE_PIPELINE_FUNCTIONTOSINKADAPTER_H
#define OSTREL_ENGINE_PIPELINE_FUNCTIONTOSINKADAPTER_H

#include "engine/pipeline/PureSink.h"

// A member function bound to its object: the function object of FunctionToSinkAdapter.
template <class C, class T>
struct BoundMember {
    C* object;
    bool (C::*function)(T*);

    bool operator()(T* item) const { return (object->*function)(item); }
};

template <class C, class T>
BoundMember<C, T> bindMember(C* object, bool (C::*function)(T*)) {
    return BoundMember<C, T>{object, function};
}

// A sink that calls a function object with each item and answers its result; lets a
// stage take a second input stream through one of its own members.
template <class F, class T>
class FunctionToSinkAdapter : public PureSink<T> {
public:
    explicit FunctionToSinkAdapter(F f) : function(f) {}

    bool put(T* item) override { return function(item); }

private:
    F function;
};

#endif
