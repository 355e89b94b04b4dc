/*
 * Fixed-width bit sets for the receive and send channels. Each id k maps to word (k - 1) / 32 and
 * bit (k - 1) % 32, and every access is bounds-checked. The two vectors are always sized and
 * trimmed together, so they keep one length.
 */
#include "model/runtime/ChannelSet.h"

#include <algorithm>
#include <cstddef>

namespace {

bool inRange(const std::vector<uint32_t>& bits, int k) {
    // Example: k = 33 is word 1, bit 0, and it needs at least 2 words. k = 0 or a negative k is
    // never in range.
    return k >= 1 && static_cast<std::size_t>(k - 1) / 32 < bits.size();
}

}  // namespace

ChannelSet::ChannelSet(int channelCount) {
    // Example: 40 channels need 2 words. A count of 0 or less gives empty vectors, so every later
    // set is ignored.
    std::size_t words = channelCount > 0 ? (static_cast<std::size_t>(channelCount) + 31) / 32 : 0;
    receive.assign(words, 0);
    send.assign(words, 0);
}

void ChannelSet::setBit(std::vector<uint32_t>& bits, int k) {
    if (inRange(bits, k)) bits[(k - 1) / 32] |= uint32_t{1} << ((k - 1) % 32);
}

void ChannelSet::clearBit(std::vector<uint32_t>& bits, int k) {
    if (inRange(bits, k)) bits[(k - 1) / 32] &= ~(uint32_t{1} << ((k - 1) % 32));
}

bool ChannelSet::testBit(const std::vector<uint32_t>& bits, int k) {
    return inRange(bits, k) && (bits[(k - 1) / 32] >> ((k - 1) % 32) & 1) != 0;
}

void ChannelSet::trim() {
    std::size_t words = receive.size();
    while (words > 0 && receive[words - 1] == 0 && send[words - 1] == 0) --words;
    receive.resize(words);
    send.resize(words);
    receive.shrink_to_fit();
    send.shrink_to_fit();
}

bool ChannelSet::isEmpty() const {
    for (std::size_t w = 0; w < receive.size(); ++w)
        if (receive[w] != 0 || send[w] != 0) return false;
    return true;
}

bool ChannelSet::complements(const ChannelSet& a, const ChannelSet& b) {
    // Ids past the shorter set are in neither, so it bounds the scan.
    std::size_t words = std::min(a.receive.size(), b.receive.size());
    for (std::size_t w = 0; w < words; ++w)
        if ((a.receive[w] & b.send[w]) != 0 || (a.send[w] & b.receive[w]) != 0) return true;
    return false;
}
