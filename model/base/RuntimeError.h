/*
 * RuntimeError is an exception whose message is formatted once, at construction.
 */
#ifndef OSTREL_MODEL_BASE_RUNTIME_ERROR_H
#define OSTREL_MODEL_BASE_RUNTIME_ERROR_H

#include <exception>

#include "model/base/Message.h"

// Failure of a resource.
class RuntimeError : public std::exception {
public:
    explicit RuntimeError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* what() const noexcept override { return message; }

private:
    // Filled at construction, so what() never allocates; the text is cut to kMessageSize - 1
    // characters.
    char message[kMessageSize];
};

#endif
