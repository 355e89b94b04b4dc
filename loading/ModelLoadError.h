#ifndef OSTREL_LOADING_MODEL_LOAD_ERROR_H
#define OSTREL_LOADING_MODEL_LOAD_ERROR_H

#include "model/base/RuntimeError.h"

// A model that the runtime cannot hold or whose declarations cannot be evaluated (array
// sizes, bounds, initialisers, too many clocks or locations). The loader throws it after
// undoing what it had entered into the global tables, so the caller can report the message
// and go on; internal faults stay Bug.
class ModelLoadError : public RuntimeError {
public:
    // The text is copied, never used as a format.
    explicit ModelLoadError(const char* text) : RuntimeError("%s", text) {}
};

#endif
