#include <iostream>

#include "server/MemoryLimit.h"
#include "server/Server.h"

int main() {
    limitAddressSpace();
    std::ios::sync_with_stdio(false);
    return runServer(std::cin, std::cout);
}
