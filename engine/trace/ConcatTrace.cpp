/*
 * Steps through the first trace, then the second, keeping the one in progress.
 */
#include "engine/trace/ConcatTrace.h"

ConcatTrace::ConcatTrace(Ref<Trace> first, Ref<Trace> second)
    : first(first), second(second), inProgress(first) {}

void ConcatTrace::reset() {
    first->reset();
    second->reset();
    inProgress = first;
}

void ConcatTrace::next() {
    if (!inProgress) return;
    inProgress->next();
    // Finishing the first moves on to the second; finishing the second leaves a null cursor, which
    // atEnd and current treat as the end.
    if (inProgress->atEnd()) inProgress = inProgress == first ? second : Ref<Trace>();
}

int ConcatTrace::length() { return first->length() + second->length(); }

Transition const* const* ConcatTrace::current() {
    return inProgress ? inProgress->current() : nullptr;
}

bool ConcatTrace::atEnd() { return !inProgress; }

Ref<Trace> concatTraces(Ref<Trace> first, Ref<Trace> second) {
    if (first->length() == 0) return second;
    if (second->length() == 0) return first;
    return new ConcatTrace(first, second);
}
