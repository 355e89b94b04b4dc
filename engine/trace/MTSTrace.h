#ifndef OSTREL_ENGINE_TRACE_MTSTRACE_H
#define OSTREL_ENGINE_TRACE_MTSTRACE_H

#include <cstddef>
#include <vector>

#include "engine/trace/MemoryTraceStore.h"
#include "engine/trace/Trace.h"
#include "model/base/Ref.h"

// A trace over the records of a MemoryTraceStore, in step order. It holds the store, so
// it outlives the store's replacement.
class MTSTrace : public Trace {
public:
    explicit MTSTrace(Ref<MemoryTraceStore> store) : store(store) {}

    // Puts a record before the steps already listed.
    void prepend(int record) { reversed.push_back(record); }

    void reset() override { cursor = 0; }
    void next() override {
        if (cursor < reversed.size()) ++cursor;
    }
    int length() override { return int(reversed.size()); }
    Transition const* const* current() override {
        if (cursor >= reversed.size()) return &none;
        return store->stepAt(reversed[reversed.size() - 1 - cursor]);
    }
    bool atEnd() override { return cursor >= reversed.size(); }

private:
    Ref<MemoryTraceStore> store;
    // Built from the last step backwards, so the list is kept reversed.
    std::vector<int> reversed;
    size_t cursor = 0;
    Transition const* none = nullptr;
};

#endif
