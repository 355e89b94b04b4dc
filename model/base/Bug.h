#ifndef OSTREL_MODEL_BASE_BUG_H
#define OSTREL_MODEL_BASE_BUG_H

#include <exception>

#include "model/base/Message.h"

// Internal inconsistency, or an operation that a class offers but does not implement
// (by convention the format "NI: %s" with the operation's signature).
class Bug : public std::exception {
public:
    explicit Bug(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* what() const noexcept override { return message; }

private:
    char message[kMessageSize];
};

#endif
