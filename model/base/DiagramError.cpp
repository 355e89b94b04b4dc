/*
 * Raises the diagram failure error whenever a diagram edge comes back null.
 */
#include "model/base/DiagramError.h"

DiagramError::DiagramError() : RuntimeError("%s", "Clock difference diagram operation failed") {}

cdd_edge DiagramError::check(cdd_edge e) {
    // The check leaves a non-null edge unchanged.
    if (e == cdd_null) throw DiagramError();
    return e;
}
