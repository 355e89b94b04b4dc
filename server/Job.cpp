/*
 * Stores one query record, keeps the traces and result the checker sets, copies the model's
 * initial state into the caller's state, and turns errors into ProtocolError.
 */
#include "server/Job.h"

#include <utility>

#include "model/states/GlobalState.h"
#include "server/ProtocolError.h"

Job::Job(Ref<System> system, int line, int number, int type, KIVO::expression_t expression,
         Ref<AbstractTCTLExpression> formula)
    : system(std::move(system)),
      line(line),
      number(number),
      type(type),
      expression(std::move(expression)),
      formula(std::move(formula)) {}

void Job::setTraces(Ref<Trace> prefix, Ref<Trace> loop) {
    first = std::move(prefix);
    second = std::move(loop);
}

// The state from the system is destroyed on both paths, before rethrowing when the copy fails, so
// it is released exactly once.
void Job::getInitialState(GlobalState* out) {
    GlobalState* initial = system->initialState();
    try {
        *out = *initial;
    } catch (...) {
        initial->destroy();
        throw;
    }
    initial->destroy();
}

void Job::error(const char* message) {
    // The text may come from anywhere; it is never a format.
    throw ProtocolError("%s", message);
}
