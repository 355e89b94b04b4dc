/*
 * Runs the server on standard input and output, then exits with the status it returns.
 */
#include <iostream>

#include "server/MemoryLimit.h"
#include "server/Server.h"
#include "server/ServerState.h"

int main() {
    limitAddressSpace();
    std::ios::sync_with_stdio(false);
    int status = runServer(std::cin, std::cout);
    releaseServerState();
    return status;
}
