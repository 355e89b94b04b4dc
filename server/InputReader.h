#ifndef OSTREL_SERVER_INPUT_READER_H
#define OSTREL_SERVER_INPUT_READER_H

#include <cstddef>
#include <istream>
#include <string>

// Every byte of the request stream goes through this one buffered reader: command lines,
// request lines and documents. Lines are always read whole, so an overlong line is
// refused as one line and never split into several commands.
class InputReader {
public:
    // Longest command line and longest request line the protocol allows.
    static constexpr std::size_t kCommandLineLimit = 18;
    static constexpr std::size_t kRequestLineLimit = 98;

    explicit InputReader(std::istream& in) : buf(in.rdbuf()) {}

    // True when no character is left.
    bool atEnd();
    // Reads one whole line; the newline is consumed and not kept. False at end of input
    // when no character was read; a last line without newline is still a line.
    bool readLine(std::string& line);
    // Reads one request line: ProtocolError when it is longer than kRequestLineLimit,
    // EndOfInput when the input ends first.
    std::string readRequestLine();
    // Reads a document or query text up to the terminating "\n.\n" (carriage returns are
    // dropped). The text keeps everything before the newline that precedes the "." line,
    // plus one newline. False when the input ends first.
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
