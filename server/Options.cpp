/*
 * Parses the client's option lines into the one process-wide Options record, whose model-checker
 * part a new model checker copies. handleSetOptions reads lines until a dot line, and
 * applyOptionLine splits each line into name and value, looks the name up and updates one field.
 * Any change that passes its range test discards the current model checker first, so the next
 * query builds one from the new values.
 */
#include "server/Options.h"

#include <cstring>
#include <string>

#include "server/Handlers.h"
#include "server/InputReader.h"
#include "server/ProtocolError.h"
#include "server/ServerState.h"

namespace {

enum OptionId { kOrder, kReduction, kRepresentation, kReuse, kTrace, kNormalise, kZoneFormat, kStoreFlag };

const OptionEntry kOptions[] = {
    {"order", kOrder},   {"reduction", kReduction},   {"representation", kRepresentation},
    {"reuse", kReuse},   {"trace", kTrace},           {"normalise", kNormalise},
    {"zoneFormat", kZoneFormat}, {"storeFlag", kStoreFlag},
};

// Range tests see the value as unsigned, so every negative value is out of range.
void checkRange(int value, unsigned limit, const char* message) {
    // A negative value wraps to a huge unsigned one, so checkRange(-1, 3, ...) throws just as
    // checkRange(4, 3, ...) does.
    if (static_cast<unsigned>(value) > limit) throw ProtocolError("%s", message);
}

// Stores value into slot unless it is already there; a change discards the model checker
// after the range test passed.
template <class T>
void update(T& slot, T value, void (*rangeTest)(T)) {
    // Sending the stored value again returns before the range test, so it never throws and keeps
    // the model checker and its passed list.
    if (slot == value) return;
    if (rangeTest) rangeTest(value);
    // This runs after the range test and before the store, so a rejected value leaves both the
    // slot and the model checker as they were.
    resetModelChecker();
    slot = value;
}

}  // namespace

Options& serverOptions() {
    static Options options;
    return options;
}

const OptionEntry* lookupOption(const char* name, std::size_t length) {
    // "order" has 5 characters and "representation" has 14, so no name outside that length range
    // can match an entry.
    if (length < 5 || length > 14) return nullptr;
    for (const OptionEntry& entry : kOptions) {
        if (std::strlen(entry.name) == length && std::memcmp(entry.name, name, length) == 0)
            return &entry;
    }
    return nullptr;
}

void applyOptionLine(const char* line) {
    std::size_t nameLength = std::strcspn(line, " ");
    const char* value = line + nameLength;
    while (*value == ' ') ++value;
    // The value is checked before the lookup, so "foo" with no value throws even though an unknown
    // name would otherwise be ignored.
    if (*value == '\0') throw ProtocolError("Syntax error");

    const OptionEntry* entry = lookupOption(line, nameLength);
    if (entry == nullptr) return;

    Options& o = serverOptions();
    ModelCheckerOptions& r = o.record;
    switch (entry->id) {
    case kOrder:
        // Any value not starting with '1' selects breadth first; for example, "2" stores 0.
        update<int32_t>(r.order, value[0] == '1' ? 1 : 0, nullptr);
        break;
    case kReduction:
        update<int32_t>(r.reduction, parseInt(value), [](int32_t v) { checkRange(v, 2, "Invalid reduction"); });
        break;
    case kRepresentation:
        // Checked here so that no value can make a later search fail fatally.
        update<int32_t>(r.representation, parseInt(value),
                        [](int32_t v) { checkRange(v, 3, "Invalid representation"); });
        break;
    case kReuse: {
        bool on = parseFlag(value[0]);
        // Only the reuse byte is compared and replaced, so the warnings and verbose bytes of flags
        // are kept.
        if (on != r.reuse()) {
            resetModelChecker();
            r.setReuse(on);
        }
        break;
    }
    case kTrace:
        update<int32_t>(r.trace, parseInt(value),
                        [](int32_t v) { checkRange(v, 3, "Invalid setting for trace option"); });
        break;
    case kNormalise:
        update<bool>(o.normalise, parseFlag(value[0]), nullptr);
        break;
    case kZoneFormat:
        update<int>(o.zoneFormat, parseInt(value), [](int v) { checkRange(v, 1, "Invalid zone format"); });
        break;
    case kStoreFlag:
        update<bool>(o.storeFlag, parseFlag(value[0]), nullptr);
        break;
    }
}

void handleSetOptions() {
    for (;;) {
        std::string line = serverInput().readRequestLine();
        if (isDotLine(line)) break;
        applyOptionLine(line.c_str());
    }
    serverOutput() << "ok\n.\n";
}
