#ifndef OSTREL_MODEL_STATES_POISON_MEMORY_H
#define OSTREL_MODEL_STATES_POISON_MEMORY_H

#include <cstddef>

// Marks memory that a pool holds but nobody may touch (returned blocks, uncarved chunk
// space), so that the address sanitizer reports a use after deallocate. Nothing otherwise.
#if defined(OSTREL_SANITIZE) && defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#define OSTREL_POISON_MEMORY 1
#endif
#endif

inline void poisonMemory(const void* p, std::size_t n) {
#ifdef OSTREL_POISON_MEMORY
    ASAN_POISON_MEMORY_REGION(p, n);
#else
    (void)p, (void)n;
#endif
}

inline void unpoisonMemory(const void* p, std::size_t n) {
#ifdef OSTREL_POISON_MEMORY
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p, (void)n;
#endif
}

#endif
