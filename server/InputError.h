#ifndef OSTREL_SERVER_INPUT_ERROR_H
#define OSTREL_SERVER_INPUT_ERROR_H

#include <exception>

#include "model/base/Message.h"

// The first error of a query that does not parse or type-check. The parser's text is
// copied verbatim: it may hold '%' and is never a format.
class InputError : public std::exception {
public:
    explicit InputError(const char* text) { copyMessage(message, sizeof message, text); }
    const char* what() const noexcept override { return message; }

private:
    char message[kMessageSize];
};

#endif
