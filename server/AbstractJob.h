#ifndef OSTREL_SERVER_ABSTRACT_JOB_H
#define OSTREL_SERVER_ABSTRACT_JOB_H

#include "kivo/semantics/Expression.h"
#include "model/base/Ref.h"

class GlobalState;
class Trace;

// What a query carries into the model checker and how its verdict comes back. Not
// reference counted: the caller owns the job and keeps it alive for the whole run.
class AbstractJob {
public:
    // Result codes.
    static constexpr int kNotRun = 0;
    static constexpr int kRunning = 1;
    static constexpr int kSatisfied = 2;
    static constexpr int kNotSatisfied = 3;
    static constexpr int kMaybe = 4;

    // Query types.
    static constexpr int kAlways = 0;      // A[]
    static constexpr int kPossibly = 1;    // E<>
    static constexpr int kPotentially = 2; // E[]
    static constexpr int kEventually = 3;  // A<>
    static constexpr int kLeadsTo = 4;     // p --> q

    AbstractJob() = default;
    AbstractJob(const AbstractJob&) = delete;
    AbstractJob& operator=(const AbstractJob&) = delete;
    virtual ~AbstractJob() = default;

    // The prefix and the loop of the verdict's trace.
    virtual void setTraces(Ref<Trace> first, Ref<Trace> second) = 0;
    virtual void setResult(int code) = 0;
    virtual int getType() = 0;
    // For leads-to a node of two children, p and q.
    virtual KIVO::expression_t getExpression() = 0;
    // Progress hooks; the server's pipelines are silent, so nothing calls them.
    virtual void reportProgress() = 0;
    virtual void setExploredStates(int count) = 0;
    virtual void setStoredStates(int count) = 0;
    // Fills out (a compact state of the model's layout) with the state verification
    // starts from.
    virtual void getInitialState(GlobalState* out) = 0;
    // A problem that ends the query; never returns.
    [[noreturn]] virtual void error(const char* message) = 0;
};

#endif
