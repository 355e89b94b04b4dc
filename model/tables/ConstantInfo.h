#ifndef OSTREL_MODEL_TABLES_CONSTANT_INFO_H
#define OSTREL_MODEL_TABLES_CONSTANT_INFO_H

#include <cstddef>
#include <cstdint>

// The process-wide table of declared constant values, addressed by index.
class ConstantInfo {
public:
    ConstantInfo() = delete;

    // Appends one value; returns its index.
    static int add(int32_t value);
    // Appends count values in order; returns the index of the first.
    static int addRange(const int32_t* values, std::size_t count);
    static int32_t get(int index);
    static int size();
    static void clear();
};

#endif
