/*
 * Runs the server's request loop through runServer with a small command table of its own, whose
 * handlers each fail in a different way. Each run feeds a whole session from a string and keeps
 * the exit status and all the text written. Every output starts with the greeting block. The tests
 * check which failures give an error block and keep the loop going with status 0, and which end it
 * with status 1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <sstream>
#include <string>

#include "model/base/Bug.h"
#include "server/InputError.h"
#include "server/ProtocolError.h"
#include "server/Server.h"
#include "server/ServerState.h"

namespace {

// Handlers that fail in each way the loop must map.
void okThenBug() {
    // The partial reply stays in the output, and the error block follows it rather than replacing
    // it.
    serverOutput() << "ok\npartial\n";
    throw Bug("NI: %s", "virtual void Thing::run()");
}
void outOfMemory() { throw std::bad_alloc(); }
void inputError() { throw InputError("syntax error: unexpected 100% here"); }
void foreignException() { throw 42; }
void readsTwoLines() {
    std::string a = serverInput().readRequestLine();
    std::string b = serverInput().readRequestLine();
    serverOutput() << "ok\n" << a << '+' << b << "\n.\n";
}
void standardException() { throw std::out_of_range("vector index"); }

// Entries are name, number and handler, and the lookup below compares only the names.
const CommandEntry kTestCommands[] = {
    {"bug", 0, okThenBug},   {"oom", 1, outOfMemory},        {"input", 2, inputError},
    {"foreign", 3, foreignException}, {"two", 4, readsTwoLines}, {"std", 5, standardException},
    {"quit", 7, nullptr},
};

// Matches by explicit length with memcmp, so a name holding a NUL byte never matches a shorter
// entry. A nullptr result makes the loop answer "Unknown command".
const CommandEntry* testLookup(const char* name, std::size_t length) {
    for (const CommandEntry& e : kTestCommands)
        if (std::strlen(e.name) == length && std::memcmp(e.name, name, length) == 0) return &e;
    return nullptr;
}

struct Session {
    int status;
    std::string output;
};

Session run(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    int status = runServer(in, out, testLookup);
    return {status, out.str()};
}

const std::string kGreeting = "ok\n.\n";

TEST(ServerLoopTest, BugAfterPartialReplyEndsWithStatusOne) {
    // The Bug ends the session, so "two" is never run.
    Session r = run("bug\ntwo\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, kGreeting + "ok\npartial\nerror\nCAUGHT EXCEPTION: NI: virtual void Thing::run()\n.\n");
}

TEST(ServerLoopTest, RecoverableFailuresKeepTheLoopGoing) {
    // "unknown" has no entry, and "two" then consumes the lines a and b.
    Session r = run("oom\ninput\nunknown\ntwo\na\nb\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, kGreeting +
                            "error\nOut of memory. See \n" + kOutOfMemoryPage + "\nfor more information.\n.\n"
                            "error\nsyntax error: unexpected 100% here\n.\n"
                            "error\nunknown: Unknown command\n.\n"
                            "ok\na+b\n.\n");
}

TEST(ServerLoopTest, UnexpectedExceptionsEndWithStatusOne) {
    Session r = run("std\nquit\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, kGreeting + "error\nCAUGHT EXCEPTION: vector index\n.\n");
    r = run("foreign\nquit\n");
    EXPECT_EQ(r.status, 1);
    // The message of a non-standard exception is not checked; only the first 24 characters after
    // the greeting are compared.
    EXPECT_EQ(r.output.substr(0, kGreeting.size() + 24), kGreeting + "error\nCAUGHT EXCEPTION: ");
}

TEST(ServerLoopTest, EndOfInputInsideARequestEndsCleanly) {
    // "two" reaches the end of input on its second read before writing anything, so only the
    // greeting appears and the status stays 0.
    Session r = run("two\nonly-one\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, kGreeting);
}

TEST(ServerLoopTest, OverlongLinesAreRefusedWhole) {
    // 40 characters: never split into several command lookups.
    Session r = run(std::string(20, 'q') + "quit" + std::string(16, 'x') + "\nquit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, kGreeting + "error\nCommand line too long (more than 18 characters)\n.\n");
    // The 120-character line is the first "two"'s request line and is refused whole, and the
    // second "two" then reads c and d.
    r = run("two\n" + std::string(120, 'z') + "\ntwo\nc\nd\n");
    EXPECT_EQ(r.output, kGreeting + "error\nRequest line too long (more than 98 characters)\n.\n"
                                    "ok\nc+d\n.\n");
}

TEST(ServerLoopTest, ClientTextIsNeverAFormat) {
    Session r = run("%s%n%x\n");
    EXPECT_EQ(r.output, kGreeting + "error\n%s%n%x: Unknown command\n.\n");
}

// A NUL byte must not cut the name in the reply: "quit" + NUL is not quit.
TEST(ServerLoopTest, UnknownNamesAreEchoedWhole) {
    using namespace std::string_literals;
    // Each NUL byte comes back as '?' in the echoed name.
    Session r = run("quit\0x\n\0\nquit\n"s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, kGreeting + "error\nquit?x: Unknown command\n.\nerror\n?: Unknown command\n.\n");
}

}  // namespace
