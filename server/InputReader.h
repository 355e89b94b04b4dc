#ifndef OSTREL_SERVER_INPUT_READER_H
#define OSTREL_SERVER_INPUT_READER_H

#include <cstddef>
#include <istream>
#include <string>

// Every byte of the request stream goes through this one buffered reader: command lines,
// request lines and documents. Lines are always consumed whole, so an overlong line is
// refused as one line and never split into several commands; of a line only as much as
// its limit allows is kept, so a line of any length costs no memory.
class InputReader {
public:
    // Longest command line and longest request line the protocol allows.
    static constexpr std::size_t kCommandLineLimit = 18;
    static constexpr std::size_t kRequestLineLimit = 98;

    explicit InputReader(std::istream& in) : buf(in.rdbuf()) {}

    // True when no character is left.
    bool atEnd();
    // Consumes one whole line, the newline included, and keeps at most limit + 1 of its
    // characters (so a kept text longer than limit marks an overlong line). False at end
    // of input when no character was read; a last line without newline is still a line.
    bool readLine(std::string& line, std::size_t limit);
    // Reads one request line: ProtocolError when it is longer than kRequestLineLimit or
    // holds a NUL byte, EndOfInput when the input ends first.
    std::string readRequestLine();
    // Reads a document or query text up to the terminating "\n.\n" (carriage returns are
    // dropped). The text keeps everything before the newline that precedes the "." line,
    // plus one newline. False when the input ends first. When the text cannot be held,
    // the rest of the document is still consumed up to its terminator, and only then
    // std::bad_alloc is thrown, so the client hears of it once.
    bool readDocument(std::string& text);

private:
    std::streambuf* buf;
};

// A request line holding "." and nothing else.
bool isDotLine(const std::string& line);
// Optionally signed decimal at the start of the line after optional white space, read as
// "%d" reads it; ProtocolError "Bad integer value" when there is none.
int parseInt(const std::string& line);
// 'T' or '1' true, 'F' or '0' false; anything else is a protocol violation.
bool parseFlag(char c);

#endif
