#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <sstream>
#include <string>

#include "server/EndOfInput.h"
#include "server/InputReader.h"
#include "server/ProtocolError.h"

namespace {

struct DocumentCase {
    const char* input;
    bool ok;
    const char* text;
    const char* rest;  // what the reader leaves for the next command
};

TEST(InputReaderTest, ReadsDocuments) {
    const DocumentCase cases[] = {
        {"a\n.\n", true, "a\n", ""},
        {"a\r\nb\r\n.\r\nquit\n", true, "a\nb\n", "quit"},
        // A "." line right after the command line does not end the document.
        {".\nx\n.\nversion\n", true, ".\nx\n", "version"},
        {"<nta/>\n\n.\n", true, "<nta/>\n\n", ""},
        {"a\n.", false, "", ""},
        {"", false, "", ""},
        {"a\n..\n.\n", true, "a\n..\n", ""},
    };
    for (const DocumentCase& c : cases) {
        std::istringstream in(c.input);
        InputReader reader(in);
        std::string text;
        EXPECT_EQ(reader.readDocument(text), c.ok) << c.input;
        if (!c.ok) continue;
        EXPECT_EQ(text, c.text) << c.input;
        std::string rest;
        reader.readLine(rest, 98);
        EXPECT_EQ(rest, c.rest) << c.input;
    }
}

TEST(InputReaderTest, ConsumesLinesWholeAndKeepsOnlyWhatTheLimitAllows) {
    std::istringstream in("first\n\n" + std::string(200, 'y') + "\n" + std::string(11, 'z') + "\nlast");
    InputReader reader(in);
    std::string line;
    ASSERT_TRUE(reader.readLine(line, 10));
    EXPECT_EQ(line, "first");
    ASSERT_TRUE(reader.readLine(line, 10));
    EXPECT_EQ(line, "");
    // One character past the limit marks the line overlong; the rest is skipped, not kept.
    ASSERT_TRUE(reader.readLine(line, 10));
    EXPECT_EQ(line, std::string(11, 'y'));
    ASSERT_TRUE(reader.readLine(line, 10));
    EXPECT_EQ(line, std::string(11, 'z'));
    ASSERT_TRUE(reader.readLine(line, 10));
    EXPECT_EQ(line, "last");
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(reader.readLine(line, 10));
}

// A stream of one long run of a character, then a tail, made as it is read: nothing of
// the size of the run is ever held by the test.
class RunStream : public std::streambuf {
public:
    RunStream(std::size_t length, char c, std::string tail) : left(length), tail(std::move(tail)) {
        chunk.assign(4096, c);
    }

protected:
    int_type underflow() override {
        if (left > 0) {
            const std::size_t n = std::min(left, chunk.size());
            left -= n;
            setg(chunk.data(), chunk.data(), chunk.data() + n);
            return traits_type::to_int_type(chunk[0]);
        }
        if (!tailGiven) {
            tailGiven = true;
            setg(tail.data(), tail.data(), tail.data() + tail.size());
            if (!tail.empty()) return traits_type::to_int_type(tail[0]);
        }
        return traits_type::eof();
    }

private:
    std::size_t left;
    std::string tail;
    std::string chunk;
    bool tailGiven = false;
};

TEST(InputReaderTest, AHugeLineCostsNoMemoryAndIsOneLine) {
    // 64 MiB without a newline, then the next request.
    RunStream source(std::size_t(64) << 20, 'a', "\nnext\n");
    std::istream in(&source);
    InputReader reader(in);
    std::string line;
    ASSERT_TRUE(reader.readLine(line, InputReader::kCommandLineLimit));
    EXPECT_EQ(line.size(), InputReader::kCommandLineLimit + 1);
    EXPECT_LE(line.capacity(), std::size_t(64));
    EXPECT_EQ(reader.readRequestLine(), "next");
}

TEST(InputReaderTest, RequestLinesHaveALimitAndAnEnd) {
    std::istringstream in(std::string(98, 'a') + "\n" + std::string(99, 'b') + "\n" + std::string(5000, 'c') +
                          "\nnext\n");
    InputReader reader(in);
    EXPECT_EQ(reader.readRequestLine().size(), 98u);
    EXPECT_THROW(reader.readRequestLine(), ProtocolError);
    EXPECT_THROW(reader.readRequestLine(), ProtocolError);
    // The overlong line was consumed whole.
    EXPECT_EQ(reader.readRequestLine(), "next");
    EXPECT_THROW(reader.readRequestLine(), EndOfInput);
}

// Values are read from the line as C strings: a NUL byte anywhere must refuse the line, not
// end it early ("1" + NUL + "7" would read as 1).
TEST(InputReaderTest, RequestLinesWithANulByteAreRefusedWhole) {
    using namespace std::string_literals;
    std::istringstream in("1\0" "7\n\0\n.\0\ntrace 1\0\n"s + std::string(97, 'a') + "\0\nnext\n"s);
    InputReader reader(in);
    for (int i = 0; i < 5; ++i) {
        try {
            reader.readRequestLine();
            ADD_FAILURE() << "line " << i << " was taken";
        } catch (const ProtocolError& e) {
            EXPECT_STREQ(e.what(), "Request line holds a NUL byte");
        }
    }
    EXPECT_EQ(reader.readRequestLine(), "next");
}

TEST(InputReaderTest, ParsesIntegersAsScanDoes) {
    struct {
        const char* line;
        int value;
    } good[] = {{"12abc", 12}, {" -3", -3}, {"+7", 7}, {"0", 0}, {"\t42 43", 42}, {"-2147483648", -2147483647 - 1},
                   // Out-of-range values saturate.
                   {"2147483648", 2147483647}, {"99999999999999999999", 2147483647},
                   {"-99999999999", -2147483647 - 1}};
    for (auto& c : good) EXPECT_EQ(parseInt(c.line), c.value) << c.line;
    for (const char* bad : {"", "abc", " ", "-", "x12"}) {
        try {
            parseInt(bad);
            ADD_FAILURE() << bad;
        } catch (const ProtocolError& e) {
            EXPECT_STREQ(e.what(), "Bad integer value");
        }
    }
}

TEST(InputReaderTest, ParsesFlags) {
    EXPECT_TRUE(parseFlag('T'));
    EXPECT_TRUE(parseFlag('1'));
    EXPECT_FALSE(parseFlag('F'));
    EXPECT_FALSE(parseFlag('0'));
    for (char c : {'t', 'f', 'x', '\0', '2'}) {
        try {
            parseFlag(c);
            ADD_FAILURE() << int(c);
        } catch (const ProtocolError& e) {
            EXPECT_STREQ(e.what(), "Protocol violation: T, F, 0 or 1 expected");
        }
    }
}

TEST(InputReaderTest, DotLines) {
    EXPECT_TRUE(isDotLine("."));
    EXPECT_FALSE(isDotLine(". "));
    EXPECT_FALSE(isDotLine(""));
    EXPECT_FALSE(isDotLine(".."));
}

}  // namespace
