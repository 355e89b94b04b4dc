#ifndef OSTREL_MODEL_BASE_DIAGRAM_ERROR_H
#define OSTREL_MODEL_BASE_DIAGRAM_ERROR_H

#include "constraints/Cdd.h"
#include "model/base/RuntimeError.h"

// A clock difference diagram operation that failed: the package has reported it on
// standard error and handed back the null diagram. The null diagram holds no valuations
// at all, so it must never be read as a result; the query that needed it fails instead.
class DiagramError : public RuntimeError {
public:
    DiagramError();

    // The edge itself; throws when it is the null diagram.
    static cdd_edge check(cdd_edge e);
};

#endif
