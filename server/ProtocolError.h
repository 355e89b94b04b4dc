#ifndef OSTREL_SERVER_PROTOCOL_ERROR_H
#define OSTREL_SERVER_PROTOCOL_ERROR_H

#include <exception>

#include "model/base/Message.h"

// A request that cannot be served: unknown command, malformed request, no model loaded,
// not exactly one query, or a query the checker refuses. Answered with an error block.
class ProtocolError : public std::exception {
public:
    explicit ProtocolError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* what() const noexcept override { return message; }

private:
    char message[kMessageSize];
};

#endif
