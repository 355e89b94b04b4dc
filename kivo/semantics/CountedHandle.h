#ifndef OSTREL_KIVO_SEMANTICS_COUNTED_HANDLE_H
#define OSTREL_KIVO_SEMANTICS_COUNTED_HANDLE_H

#include <cstddef>

namespace KIVO {

// A handle on a shared record that counts its handles, or the empty handle. The record
// holds the count itself (an int32_t member named count) and is deleted with the last
// handle that counts it. A copy adds a count, a move takes the count over, an assignment
// takes the new record before it releases the old one: assigning a handle to itself, or
// a handle that only the old record holds (a child of an expression node), is safe.
//
// Counting needs the complete record, which each owner defines in its source file. The
// owner's copy, assignments and destructor are defined there (= default), and since its
// inline constructors name the destructor, release is instantiated only there: the
// owner's header declares `extern template class CountedHandle<Owner::Record>;` and its
// source `template class CountedHandle<Owner::Record>;` after the record.
template <class Record>
class CountedHandle {
public:
    constexpr CountedHandle() noexcept = default;
    // Takes over one count of the record: a new record comes with one, a record of static
    // storage with one more that is never released.
    constexpr explicit CountedHandle(Record* adopted) noexcept : record(adopted) {}
    // Adds a count to a record known by a pointer that holds none.
    static CountedHandle share(Record* r) noexcept {
        if (r != nullptr) ++r->count;
        return CountedHandle(r);
    }

    CountedHandle(const CountedHandle& other) noexcept : record(other.record) {
        if (record != nullptr) ++record->count;
    }
    CountedHandle(CountedHandle&& other) noexcept : record(other.record) { other.record = nullptr; }
    CountedHandle& operator=(const CountedHandle& other) noexcept {
        if (other.record != nullptr) ++other.record->count;
        Record* old = record;
        record = other.record;
        release(old);
        return *this;
    }
    CountedHandle& operator=(CountedHandle&& other) noexcept {
        if (this != &other) {
            Record* old = record;
            record = other.record;
            other.record = nullptr;
            release(old);
        }
        return *this;
    }
    ~CountedHandle() { release(record); }

    Record* get() const noexcept { return record; }
    Record* operator->() const noexcept { return record; }
    explicit operator bool() const noexcept { return record != nullptr; }

    // Identity of records.
    friend bool operator==(const CountedHandle& a, const CountedHandle& b) noexcept {
        return a.record == b.record;
    }
    friend bool operator==(const CountedHandle& a, std::nullptr_t) noexcept { return a.record == nullptr; }

private:
    static void release(Record* r) noexcept;

    Record* record = nullptr;
};

template <class Record>
void CountedHandle<Record>::release(Record* r) noexcept {
    if (r != nullptr && --r->count == 0) delete r;
}

} // namespace KIVO

#endif
