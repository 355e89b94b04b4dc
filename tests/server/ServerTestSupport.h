#ifndef OSTREL_TESTS_SERVER_SERVERTESTSUPPORT_H
#define OSTREL_TESTS_SERVER_SERVERTESTSUPPORT_H

// Helpers shared by the server tests: model files of tests/data, a command table with one
// command of a test's own, and a fixture that starts and ends with a fresh server state.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "server/CommandTable.h"
#include "server/Options.h"
#include "server/ServerState.h"

namespace server_test {

inline std::string readData(const std::string& name) {
    std::ifstream in(std::string(OSTREL_TEST_DATA) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The server's command table with extra in front of it.
template <const CommandEntry* Extra>
const CommandEntry* lookupWith(const char* name, std::size_t length) {
    if (length == std::strlen(Extra->name) && std::memcmp(name, Extra->name, length) == 0) return Extra;
    return lookupCommand(name, length);
}

class ServerStateTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        releaseServerState();
        serverOptions() = Options();
    }
};

}  // namespace server_test

#endif
