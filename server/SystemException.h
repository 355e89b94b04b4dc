#ifndef OSTREL_SERVER_SYSTEM_EXCEPTION_H
#define OSTREL_SERVER_SYSTEM_EXCEPTION_H

#include <exception>

#include "model/base/Message.h"

// The failure of a simulator step. The text is copied verbatim, never used as a format:
// it is the message of the exception that was caught.
class SystemException : public std::exception {
public:
    explicit SystemException(const char* text) { copyMessage(message, sizeof message, text); }
    const char* what() const noexcept override { return message; }

private:
    char message[kMessageSize];
};

#endif
