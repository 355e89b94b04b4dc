#ifndef OSTREL_SERVER_MODEL_CHECKER_H
#define OSTREL_SERVER_MODEL_CHECKER_H

#include "server/ModelCheckerOptions.h"
#include "server/OstrelSystem.h"

// The verification driver: owns the runtime model of the current document (through its
// base) and runs queries on it. At most one exists at a time. The runtime model gets the
// hidden clock "#tau" for fastest traces and the hidden counter "#depth" for shortest.
class ModelChecker : public OstrelSystem {
public:
    ModelChecker(KIVO::TimedAutomataSystem* document, const ModelCheckerOptions& options)
        : OstrelSystem(document, options.trace == 3, options.trace == 2), options(options) {}

    const ModelCheckerOptions& getOptions() const { return options; }

private:
    ModelCheckerOptions options;
};

#endif
