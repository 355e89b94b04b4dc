#ifndef OSTREL_SERVER_MODEL_CHECKER_H
#define OSTREL_SERVER_MODEL_CHECKER_H

#include "model/Object.h"

// The verification driver: owns the runtime model of the current document and runs
// queries on it. At most one exists at a time.
class ModelChecker : public Object {};

#endif
