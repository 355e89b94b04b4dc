#ifndef OSTREL_MODEL_RUNTIME_CHANNEL_SET_H
#define OSTREL_MODEL_RUNTIME_CHANNEL_SET_H

#include <cstdint>
#include <vector>

// The channels a location may receive and send on: two bit vectors over channel ids,
// bit k - 1 standing for the channel with id k (ids are 1-based). Ids past the vectors'
// end are not in the set, so sets of different sizes compare.
class ChannelSet {
public:
    ChannelSet() = default;
    // All bits clear, sized for channelCount channels.
    explicit ChannelSet(int channelCount);

    void setReceive(int k) { setBit(receive, k); }
    void setSend(int k) { setBit(send, k); }
    void clearReceive(int k) { clearBit(receive, k); }
    void clearSend(int k) { clearBit(send, k); }
    bool hasReceive(int k) const { return testBit(receive, k); }
    bool hasSend(int k) const { return testBit(send, k); }

    // Drops the words past the last set bit: a set is then as large as the highest id
    // it holds, and tests against it stop there.
    void trim();

    // Number of 32-bit words of each vector.
    int wordCount() const { return static_cast<int>(receive.size()); }
    bool isEmpty() const;

    // True when a's receive bits meet b's send bits or a's send bits meet b's receive
    // bits: the two locations can synchronise on some channel.
    static bool complements(const ChannelSet& a, const ChannelSet& b);

private:
    // Ids outside the sized range are ignored rather than written past the vector.
    static void setBit(std::vector<uint32_t>& bits, int k);
    static void clearBit(std::vector<uint32_t>& bits, int k);
    static bool testBit(const std::vector<uint32_t>& bits, int k);

    std::vector<uint32_t> receive;
    std::vector<uint32_t> send;
};

#endif
