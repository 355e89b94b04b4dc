/*
 * Checks lookupCommand, which finds a CommandEntry from a name given as a pointer and a length.
 * Each of the ten names is found, with its position in the list as its id. Only quit, id 7, has no
 * handler. Near misses return nullptr.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "server/CommandTable.h"

namespace {

// Passes the string's own size, so the match uses the given length.
const CommandEntry* find(const std::string& s) { return lookupCommand(s.data(), s.size()); }

TEST(CommandTableTest, FindsEveryNameWithItsId) {
    const char* names[] = {"newXMLSystem2", "syntaxCheck", "getInitialState", "getTransitions",
                           "modelCheck",    "setOptions",  "startState",      "quit",
                           "version",       "getSuccessor"};
    for (int id = 0; id < 10; ++id) {
        const CommandEntry* e = find(names[id]);
        ASSERT_NE(e, nullptr) << names[id];
        EXPECT_EQ(e->id, id);
        EXPECT_STREQ(e->name, names[id]);
        EXPECT_EQ(e->handler == nullptr, id == 7) << names[id];
    }
}

// Case changes, added spaces or "\r", prefixes and longer names all miss.
TEST(CommandTableTest, MatchesExactlyOnly) {
    for (const char* text : {"Version", " version", "version\r", "versio", "versions", "", "qui",
                             "newXMLSystem", "newXMLSystem22", "GETSUCCESSOR"}) {
        EXPECT_EQ(find(text), nullptr) << '"' << text << '"';
    }
    // The length is the text's, not the C string's.
    EXPECT_EQ(lookupCommand("quitx", 4)->id, 7);
}

}  // namespace
