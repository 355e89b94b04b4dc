#ifndef OSTREL_SERVER_OPTIONS_H
#define OSTREL_SERVER_OPTIONS_H

#include <cstddef>

#include "server/ModelCheckerOptions.h"

// Every option the client can set, process-wide and never reset.
struct Options {
    ModelCheckerOptions record;
    int zoneFormat = 1;  // 0 every bound, 1 minimal constraints
    bool normalise = false;  // stored only
    bool storeFlag = false;  // stored only
};

Options& serverOptions();

struct OptionEntry {
    const char* name;
    int id;
};

// The option whose name equals the text exactly, or null.
const OptionEntry* lookupOption(const char* name, std::size_t length);

// Applies one option line "name value". Unknown names are ignored; an unchanged value
// discards nothing; a changed one discards the model checker, then is stored.
void applyOptionLine(const char* line);

#endif
