/*
 * Appends each record as words in two parallel vectors, cells and parents; parents holds the
 * parent index at a record's first word and kNoRecord everywhere else. createTrace follows parent
 * links back from a record, prepending each one to an MTSTrace so the steps replay root-first.
 */
#include "engine/trace/MemoryTraceStore.h"

#include <new>

#include "engine/trace/MTSTrace.h"
#include "engine/trace/NullTrace.h"
#include "model/base/Bug.h"

namespace {

const char kInvalidArguments[] = "Invalid arguments in call to MemoryTraceStore::createTrace";
Transition const* const kEmptyStep = nullptr;

}  // namespace

MemoryTraceStore::MemoryTraceStore(size_t wordLimit)
    : wordLimit(wordLimit < kMaxWords ? wordLimit : kMaxWords) {}

int MemoryTraceStore::add(Transition const* const* transitions, int parent) {
    // A list of two transitions takes 4 words (parent placeholder, two transitions, null
    // terminator); a root record takes 1.
    size_t words = 1;
    if (transitions) {
        for (Transition const* const* t = transitions; *t; ++t) ++words;
        ++words;
    }
    // Written as a difference so it cannot overflow; this check keeps cells within wordLimit.
    if (words > wordLimit - cells.size()) throw std::bad_alloc();
    int index = int(cells.size());
    cells.push_back(nullptr);
    parents.push_back(parent);
    if (transitions) {
        for (Transition const* const* t = transitions; *t; ++t) {
            cells.push_back(*t);
            parents.push_back(kNoRecord);
        }
        cells.push_back(nullptr);
        parents.push_back(kNoRecord);
    }
    return index;
}

Transition const* const* MemoryTraceStore::stepAt(int index) const {
    size_t first = size_t(index) + 1;
    // A root record has no transition words, so the next word either starts another record or lies
    // past the end: both give the empty list.
    if (first >= cells.size() || parents[first] != kNoRecord) return &kEmptyStep;
    return &cells[first];
}

int MemoryTraceStore::parentOf(int e) const {
    // Parents are always earlier records, so a walk that checks this ends.
    int32_t parent = parents[size_t(e)];
    if (parent == kNoRecord || parent < -1 || parent >= e ||
        (parent >= 0 && parents[size_t(parent)] == kNoRecord)) {
        throw Bug("%s", kInvalidArguments);
    }
    return parent;
}

Ref<Trace> MemoryTraceStore::createTrace(int to) {
    if (to < 0 || to >= wordCount()) return new NullTrace;
    Ref<MTSTrace> trace = new MTSTrace(this);
    // The root, whose parent is -1, is not prepended: a trace to the root has no steps.
    for (int e = to; parentOf(e) != -1; e = parentOf(e)) trace->prepend(e);
    trace->reset();
    return trace;
}

Ref<Trace> MemoryTraceStore::createTrace(int from, int to) {
    if (from == to || to == -1 || from >= wordCount() || to >= wordCount()) return new NullTrace;
    if (from < 0 || to < 0) throw Bug("%s", kInvalidArguments);
    Ref<MTSTrace> trace = new MTSTrace(this);
    for (int e = to; e != from;) {
        int parent = parentOf(e);
        if (parent == -1) throw Bug("%s", kInvalidArguments);
        trace->prepend(e);
        e = parent;
    }
    trace->reset();
    return trace;
}
