#ifndef OSTREL_SERVER_JOB_H
#define OSTREL_SERVER_JOB_H

#include "engine/trace/Trace.h"
#include "kivo/semantics/Expression.h"
#include "model/base/Ref.h"
#include "model/expressions/Expression.h"  // System.h needs it whole
#include "model/formulas/AbstractTCTLExpression.h"
#include "model/runtime/System.h"
#include "server/AbstractJob.h"

// The server's job: one query record on the loaded model. Verification starts from the
// model's initial state; errors become ProtocolError with the text as it stands.
class Job : public AbstractJob {
public:
    Job(Ref<System> system, int line, int number, int type, KIVO::expression_t expression,
        Ref<AbstractTCTLExpression> formula);

    void setTraces(Ref<Trace> first, Ref<Trace> second) override;
    void setResult(int code) override { result = code; }
    int getType() override { return type; }
    KIVO::expression_t getExpression() override { return expression; }
    void reportProgress() override {}
    void setExploredStates(int) override {}
    void setStoredStates(int) override {}
    void getInitialState(GlobalState* out) override;
    [[noreturn]] void error(const char* message) override;

    int getResult() const { return result; }
    Ref<Trace> getFirstTrace() const { return first; }
    Ref<Trace> getSecondTrace() const { return second; }
    int getLine() const { return line; }
    int getNumber() const { return number; }

private:
    Ref<System> system;
    int line;
    int number;
    int type;
    KIVO::expression_t expression;
    Ref<AbstractTCTLExpression> formula;
    Ref<Trace> first;
    Ref<Trace> second;
    int result = kNotRun;
};

#endif
