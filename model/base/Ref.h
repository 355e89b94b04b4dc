#ifndef OSTREL_MODEL_BASE_REF_H
#define OSTREL_MODEL_BASE_REF_H

#include "model/base/Object.h"

// Intrusive reference-counting handle over an Object-derived class. The count and destroy
// are reached through the Object part, so classes with several bases work too.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : ptr(p) { acquire(ptr); }
    Ref(const Ref& other) : ptr(other.ptr) { acquire(ptr); }
    template <class U>
    Ref(const Ref<U>& other) : ptr(other.get()) { acquire(ptr); }
    ~Ref() { release(ptr); }

    Ref& operator=(const Ref& other) {
        if (this != &other) reset(other.ptr);
        return *this;
    }
    template <class U>
    Ref& operator=(const Ref<U>& other) {
        reset(other.get());
        return *this;
    }
    // Increment before release: assigning the pointer already held is safe.
    Ref& operator=(T* p) {
        reset(p);
        return *this;
    }

    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    T* get() const { return ptr; }
    bool isNull() const { return ptr == nullptr; }
    explicit operator bool() const { return ptr != nullptr; }

private:
    void reset(T* p) {
        acquire(p);
        T* old = ptr;
        ptr = p;
        release(old);
    }
    static void acquire(T* p) {
        if (p) static_cast<Object*>(p)->refCount++;
    }
    static void release(T* p) {
        if (p) {
            Object* o = static_cast<Object*>(p);
            if (o->refCount-- == 1) o->destroy();
        }
    }

    T* ptr = nullptr;
};

template <class T, class U>
bool operator==(const Ref<T>& a, const Ref<U>& b) { return a.get() == b.get(); }

#endif
