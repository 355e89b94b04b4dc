#ifndef OSTREL_ENGINE_PIPELINE_PROPERTYVALUE_H
#define OSTREL_ENGINE_PIPELINE_PROPERTYVALUE_H

#include <type_traits>

#include "model/base/Object.h"

class GlobalState;

// The value of a named pipeline setting. A stage asks for the type it expects and gets
// null when the value holds something else, so a key wired to the wrong kind of value is
// ignored instead of being reinterpreted. Cost functions are held as function pointers
// of their own type, never squeezed through a data pointer.
class PropertyValue {
public:
    using CostFunction = int (*)(const GlobalState*);

    // No value (keys such as "stop" that carry none).
    PropertyValue() = default;

    // A pointer to an Object-derived class is held as Object, so a stage that asks for a
    // base class of the real type still gets it. Any other pointee is matched exactly.
    template <class T>
        requires std::is_object_v<T>
    PropertyValue(T* pointer) {
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_base_of_v<Object, U>) {
            object = const_cast<U*>(pointer);
        } else {
            data = const_cast<U*>(pointer);
            tag = typeTag<U>();
        }
    }

    PropertyValue(CostFunction function) : cost(function) {}

    // The held pointer as T*, or null when the value is not a T.
    template <class T>
    T* get() const {
        if constexpr (std::is_base_of_v<Object, T>) {
            return dynamic_cast<T*>(object);
        } else {
            return tag == typeTag<T>() ? static_cast<T*>(data) : nullptr;
        }
    }

    CostFunction costFunction() const { return cost; }

    bool isEmpty() const { return object == nullptr && data == nullptr && cost == nullptr; }

private:
    template <class T>
    static const void* typeTag() {
        static const char tagOfType = 0;
        return &tagOfType;
    }

    Object* object = nullptr;
    void* data = nullptr;
    const void* tag = nullptr;
    CostFunction cost = nullptr;
};

#endif
