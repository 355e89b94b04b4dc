#include "server/InputReader.h"

#include <cctype>
#include <cstdint>
#include <new>

#include "server/EndOfInput.h"
#include "server/ProtocolError.h"

namespace {
constexpr int kEof = std::char_traits<char>::eof();
}

bool InputReader::atEnd() { return buf == nullptr || buf->sgetc() == kEof; }

bool InputReader::readLine(std::string& line, std::size_t limit) {
    line.clear();
    if (atEnd()) return false;
    for (;;) {
        int c = buf->sbumpc();
        if (c == kEof || c == '\n') return true;
        if (line.size() <= limit) line.push_back(static_cast<char>(c));
    }
}

std::string InputReader::readRequestLine() {
    std::string line;
    if (!readLine(line, kRequestLineLimit)) throw EndOfInput();
    if (line.size() > kRequestLineLimit)
        throw ProtocolError("Request line too long (more than %zu characters)", kRequestLineLimit);
    // Values are read as C strings, which a NUL byte would end.
    if (line.find('\0') != std::string::npos) throw ProtocolError("Request line holds a NUL byte");
    return line;
}

bool InputReader::readDocument(std::string& text) {
    text.clear();
    // Three-character window; the text ends where it holds "\n.\n". The first window is
    // the first three characters, so a "." line right after the command never ends it.
    char window[3];
    int filled = 0;
    bool tooLarge = false;
    for (;;) {
        int c = buf ? buf->sbumpc() : kEof;
        if (c == kEof) return false;
        if (c == '\r') continue;
        if (filled < 3) {
            window[filled++] = static_cast<char>(c);
        } else {
            if (!tooLarge) {
                try {
                    text.push_back(window[0]);
                } catch (const std::bad_alloc&) {
                    // Reading on lets the rest of the document go by instead of being
                    // answered line by line as commands.
                    std::string().swap(text);
                    tooLarge = true;
                }
            }
            window[0] = window[1];
            window[1] = window[2];
            window[2] = static_cast<char>(c);
        }
        if (filled == 3 && window[0] == '\n' && window[1] == '.' && window[2] == '\n') {
            if (tooLarge) throw std::bad_alloc();
            text.push_back('\n');
            return true;
        }
    }
}

bool isDotLine(const std::string& line) { return line.size() == 1 && line[0] == '.'; }

int parseInt(const std::string& line) {
    // Reads as "%d" does, but saturates out-of-range values so that every platform gives
    // the same result.
    const char* p = line.c_str();
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p))) throw ProtocolError("Bad integer value");
    const int64_t limit = negative ? -int64_t(INT32_MIN) : int64_t(INT32_MAX);
    int64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + (*p - '0');
        if (value > limit) value = limit;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

bool parseFlag(char c) {
    switch (c) {
    case 'T':
    case '1':
        return true;
    case 'F':
    case '0':
        return false;
    default:
        throw ProtocolError("Protocol violation: T, F, 0 or 1 expected");
    }
}
