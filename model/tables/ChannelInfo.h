#ifndef OSTREL_MODEL_TABLES_CHANNEL_INFO_H
#define OSTREL_MODEL_TABLES_CHANNEL_INFO_H

#include <cstdint>
#include <iosfwd>
#include <string>

// The process-wide table of channels. Ids start at 1: the channel with id k is entry k - 1.
// A synchronisation evaluates to +k for a send and -k for a receive on channel k.
class ChannelInfo {
public:
    // The most channels a model may have. Ids up to 2^30 would fit compiled code and the
    // synchronisation value, but every channel costs memory in the runtime model: an entry
    // here (about 50 bytes), four words per search depth in the transition selection, and
    // a location's four channel bit sets reach the highest id its edges name (8 KiB each
    // at this limit). Model loading must refuse a model with more.
    static constexpr int kMaxChannels = 1 << 16;

    struct Entry {
        int32_t id;
        bool urgent;
        bool broadcast;
        std::string name;
    };

    ChannelInfo() = delete;

    // Appends a channel and returns its id (the new size).
    static int add(bool urgent, bool broadcast, const char* name);
    static void clear();

    static int size();
    // The channel with id k (1 <= k <= size()).
    static const Entry& get(int id);

    // Debug listing: "Number of channels: N" then "name (urgent, id)" per channel.
    static void print(std::ostream& out);
};

#endif
