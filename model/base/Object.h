#ifndef OSTREL_MODEL_BASE_OBJECT_H
#define OSTREL_MODEL_BASE_OBJECT_H

#include <cstdint>

// Base of every shared runtime object. The count starts at 0: the first Ref that takes
// the object brings it to 1, and the release that brings it back to 0 destroys it.
// One thread only, so the count is a plain integer.
class Object {
public:
    Object() = default;
    Object(const Object&) : refCount(0) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() = default;

    // Named configuration hook; the default ignores every name.
    virtual void setProperty(const char* name, void* value);
    // Named query; the default answers null for every name.
    virtual void* getProperty(const char* name);
    // Deletes the object. No class overrides it.
    virtual void destroy();

    int32_t getRefCount() const { return refCount; }

private:
    template <class T> friend class Ref;
    int32_t refCount = 0;
};

#endif
