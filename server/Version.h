#ifndef OSTREL_SERVER_VERSION_H
#define OSTREL_SERVER_VERSION_H

// Release constants shown by the version command.
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 0;
constexpr int kVersionPatch = 0;
constexpr const char* kReleaseMonth = "December";
constexpr int kReleaseYear = 2026;

#endif
