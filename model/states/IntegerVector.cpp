/*
 * Builds valuations as one block of ints, a count followed by the values, either on the heap or in
 * caller memory. clone and copyFrom move values by count, while the print routines walk the
 * IntegerInfo table.
 */
#include "model/states/IntegerVector.h"

#include <cstring>
#include <new>
#include <ostream>

#include "model/tables/IntegerInfo.h"

namespace {
void fillInitial(IntegerVector* v, int n) {
    int count = IntegerInfo::size();
    // Stops at the table's size or at n, whichever is smaller.
    for (int i = 0; i < count && i < n; ++i) (*v)[IntegerInfo::get(i).index] = IntegerInfo::get(i).initial;
}
}  // namespace

IntegerVector* IntegerVector::create(int n, bool fill) {
    // Plain global new, matched by the global delete in free.
    void* memory = ::operator new(sizeof(int32_t) * std::size_t(wordCount(n)));
    return createAt(n, fill, memory);
}

IntegerVector* IntegerVector::createAt(int n, bool fill, void* memory) {
    if (!memory) return nullptr;
    IntegerVector* v = new (memory) IntegerVector(n);
    if (fill) fillInitial(v, n);
    return v;
}

void IntegerVector::free(IntegerVector* vector) {
    if (vector) ::operator delete(vector);
}

void IntegerVector::copyFrom(const IntegerVector& other) {
    // Copies this vector's count of values, so other must hold at least as many.
    std::memcpy(values(), other.values(), sizeof(int32_t) * std::size_t(count));
}

IntegerVector* IntegerVector::clone() const {
    IntegerVector* v = create(count, false);
    v->copyFrom(*this);
    return v;
}

void IntegerVector::print(std::ostream& out) const {
    int n = IntegerInfo::size();
    for (int i = 0; i < n; ++i) out << IntegerInfo::get(i).name << "=" << (*this)[i] << " ";
}

void IntegerVector::printAsFormula(std::ostream& out) const {
    int n = IntegerInfo::size();
    for (int i = 0; i < n; ++i) out << " and " << IntegerInfo::get(i).name << "==" << (*this)[i];
}
