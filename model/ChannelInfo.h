#ifndef OSTREL_MODEL_CHANNEL_INFO_H
#define OSTREL_MODEL_CHANNEL_INFO_H

#include <cstdint>
#include <iosfwd>
#include <string>

// The process-wide table of channels. Ids start at 1: the channel with id k is entry k - 1.
// A synchronisation evaluates to +k for a send and -k for a receive on channel k.
class ChannelInfo {
public:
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
