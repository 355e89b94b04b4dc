#ifndef OSTREL_SERVER_COMMAND_TABLE_H
#define OSTREL_SERVER_COMMAND_TABLE_H

#include <cstddef>

using CommandHandler = void (*)();

// One protocol command. "quit" is the only entry without a handler.
struct CommandEntry {
    const char* name;
    int id;
    CommandHandler handler;
};

// The entry whose name equals the text exactly (case-sensitive, whole text), or null.
const CommandEntry* lookupCommand(const char* name, std::size_t length);

using CommandLookup = const CommandEntry* (*)(const char* name, std::size_t length);

#endif
