#ifndef OSTREL_MODEL_STATES_INTEGER_VECTOR_H
#define OSTREL_MODEL_STATES_INTEGER_VECTOR_H

#include <cstdint>
#include <iosfwd>

#include "model/tables/IntegerInfo.h"

// The integer valuation of a state: one block of n + 1 ints, the count n and then the
// values in IntegerInfo order (hidden variables last). The object is only the count; the
// values follow it in the same block, so an IntegerVector is never built on its own:
// use create (heap) or createAt (caller memory of wordCount(n) words, int-aligned).
class IntegerVector {
public:
    static int wordCount(int n) { return n + 1; }

    // New heap block of n values; with fill, every IntegerInfo entry's initial value is
    // written at its index (callers pass the table's size as n).
    static IntegerVector* create(int n, bool fill);
    // The same in caller memory; null memory gives null.
    static IntegerVector* createAt(int n, bool fill, void* memory);
    // Releases a block from create or clone; null allowed.
    static void free(IntegerVector* vector);

    int size() const { return count; }
    int32_t* values() { return reinterpret_cast<int32_t*>(this) + 1; }
    const int32_t* values() const { return reinterpret_cast<const int32_t*>(this) + 1; }
    int32_t& operator[](int i) { return values()[i]; }
    int32_t operator[](int i) const { return values()[i]; }

    // Copies this block's count of values from other.
    void copyFrom(const IntegerVector& other);
    // Equal on the non-hidden variables (IntegerInfo::nonHiddenCount); hidden ones never
    // make two valuations differ.
    // Inline with a plain loop: the store runs it for every stored state of a chain, and
    // models have few variables.
    bool equals(const IntegerVector& other) const {
        const int32_t* a = values();
        const int32_t* b = other.values();
        for (int i = 0, k = IntegerInfo::nonHiddenCount(); i < k; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    static bool equals(const IntegerVector* a, const IntegerVector* b) { return a->equals(*b); }
    // New heap block with the same count and values.
    IntegerVector* clone() const;

    // "name=value " for every IntegerInfo entry, hidden ones included.
    void print(std::ostream& out) const;
    // " and name==value" for every IntegerInfo entry.
    void printAsFormula(std::ostream& out) const;

private:
    explicit IntegerVector(int n) : count(n) {}
    IntegerVector(const IntegerVector&) = delete;
    IntegerVector& operator=(const IntegerVector&) = delete;

    int32_t count;
};

#endif
