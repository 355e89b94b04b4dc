#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "constraints/Cdd.h"
#include "model/tables/ClockInfo.h"
#include "server/CommandTable.h"
#include "server/Options.h"
#include "server/Server.h"
#include "server/ServerState.h"
#include "tests/server/ServerTestSupport.h"

namespace {

// Starts the diagram package again with a width too small for the loaded model's
// deadlock diagrams, so that the next operation that needs a wider node fails.
void handleNarrowDiagrams() {
    cdd_done();
    if (cdd_init(64, 10000, 10000) != 0) throw std::runtime_error("cdd_init");
    cdd_add_clocks(ClockInfo::size());
    serverOutput() << "ok\n.\n";
}

const CommandEntry kNarrow{"narrowDiagrams", 100, handleNarrowDiagrams};

using SimulationCommandsTest = server_test::ServerStateTest;

// The urgent location U of deadlock-wide with 0 <= x <= 60: the 33 guards x == k split the
// clock into more intervals than 64, so with the narrowed package every deadlock diagram
// of U fails. Each request that needs one gets an error block of its own, nothing of a
// reply is written before it, and the session goes on.
TEST_F(SimulationCommandsTest, AFailedDiagramIsAnErrorReplyAndTheSessionGoesOn) {
    const std::string stateU = "1\n.\n1\n0\n120\n.\n.\n.\n";
    const std::string error = "error\nClock difference diagram operation failed\n.\n";
    std::istringstream in("newXMLSystem2\n" + server_test::readData("deadlock-wide.xml") + ".\n" +
                          "narrowDiagrams\n" + "getTransitions\n" + stateU +
                          "modelCheck\nE<> deadlock\n.\n" + "modelCheck\nA[] not deadlock\n.\n" +
                          "modelCheck\nE<> P.U\n.\n");
    std::ostringstream out;
    EXPECT_EQ(runServer(in, out, server_test::lookupWith<&kNarrow>), 0);
    const std::string text = out.str();
    std::size_t at = text.find("ok\n.\nerror\n");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at + 5), error + error + error + "ok\nT\n.\n")
        << text;
}

}  // namespace
