#ifndef OSTREL_ENGINE_PIPELINE_CONNECTABLE_H
#define OSTREL_ENGINE_PIPELINE_CONNECTABLE_H

#include <type_traits>

#include "engine/pipeline/PropertyValue.h"
#include "model/base/Object.h"

// Base of every pipeline stage, sink, source and buffer. A pipeline is configured with
// setProperty, connected, then run between init and finish; a stage may be initialised,
// run and finished again on the same objects, so init must re-establish what a run needs.
class Connectable : public Object {
public:
    // Settings are typed: the untyped hook of Object is closed for stages, so a call that
    // forgot to wrap its value fails loudly instead of being ignored.
    void setProperty(const char* name, void* value) final;

    // Stages compare the name byte for byte with the keys they know and ignore any other.
    virtual void setProperty(const char* name, const PropertyValue& value);

    // Lets callers pass a plain typed pointer. A subclass that overrides setProperty
    // should say `using Connectable::setProperty;` to keep this and the trap above.
    template <class T>
        requires std::is_object_v<T>
    void setProperty(const char* name, T* value) {
        setProperty(name, PropertyValue(value));
    }

    virtual void init() {}
    virtual void finish() {}
};

#endif
