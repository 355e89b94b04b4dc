#include "server/InputReader.h"

#include <cstdio>

#include "server/EndOfInput.h"
#include "server/ProtocolError.h"

namespace {
constexpr int kEof = std::char_traits<char>::eof();
}

bool InputReader::atEnd() { return buf == nullptr || buf->sgetc() == kEof; }

bool InputReader::readLine(std::string& line) {
    line.clear();
    if (atEnd()) return false;
    for (;;) {
        int c = buf->sbumpc();
        if (c == kEof || c == '\n') return true;
        line.push_back(static_cast<char>(c));
    }
}

std::string InputReader::readRequestLine() {
    std::string line;
    if (!readLine(line)) throw EndOfInput();
    if (line.size() > kRequestLineLimit)
        throw ProtocolError("Request line too long (more than %zu characters)", kRequestLineLimit);
    return line;
}

bool InputReader::readDocument(std::string& text) {
    text.clear();
    // Three-character window; the text ends where it holds "\n.\n". The first window is
    // the first three characters, so a "." line right after the command never ends it.
    char window[3];
    int filled = 0;
    for (;;) {
        int c = buf ? buf->sbumpc() : kEof;
        if (c == kEof) return false;
        if (c == '\r') continue;
        if (filled < 3) {
            window[filled++] = static_cast<char>(c);
        } else {
            text.push_back(window[0]);
            window[0] = window[1];
            window[1] = window[2];
            window[2] = static_cast<char>(c);
        }
        if (filled == 3 && window[0] == '\n' && window[1] == '.' && window[2] == '\n') {
            text.push_back('\n');
            return true;
        }
    }
}

bool isDotLine(const std::string& line) { return line.size() == 1 && line[0] == '.'; }

int parseInt(const std::string& line) {
    int value = 0;
    if (std::sscanf(line.c_str(), "%d", &value) != 1) throw ProtocolError("Bad integer value");
    return value;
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
