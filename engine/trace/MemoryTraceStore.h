#ifndef OSTREL_ENGINE_TRACE_MEMORYTRACESTORE_H
#define OSTREL_ENGINE_TRACE_MEMORYTRACESTORE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/trace/TraceStore.h"

// Keeps every record in one growing sequence of words: the parent's index, then the
// step's transitions and a null word (a root record is the parent word alone). A
// record's index is the position of its first word, so indices grow with the records
// and stay valid while the store lives.
class MemoryTraceStore : public TraceStore {
public:
    // Indices are ints: the store refuses to grow past kMaxWords words (or past a smaller
    // limit given here) with the standard out-of-memory exception.
    static constexpr size_t kMaxWords = INT32_MAX;
    explicit MemoryTraceStore(size_t wordLimit = kMaxWords);

    int add(Transition const* const* transitions, int parent) override;
    Ref<Trace> createTrace(int to) override;
    Ref<Trace> createTrace(int from, int to) override;

    // The transitions of the record at index (an empty list for a root record); the
    // record must exist.
    Transition const* const* stepAt(int index) const;

    int wordCount() const { return int(cells.size()); }

private:
    // The parent of the record starting at e, checked to be an earlier record (or -1).
    int parentOf(int e) const;

    // Transition words; a record's first word is a null placeholder here, its parent is
    // in parents. parents holds kNoRecord at every word that does not start a record.
    static constexpr int32_t kNoRecord = INT32_MIN;
    std::vector<Transition const*> cells;
    std::vector<int32_t> parents;
    size_t wordLimit;
};

#endif
