/*
 * Every record gets index -1, and every trace is empty.
 */
#include "engine/trace/NullTraceStore.h"

#include "engine/trace/NullTrace.h"

int NullTraceStore::add(Transition const* const*, int) { return -1; }

Ref<Trace> NullTraceStore::createTrace(int) { return new NullTrace; }

Ref<Trace> NullTraceStore::createTrace(int, int) { return new NullTrace; }
