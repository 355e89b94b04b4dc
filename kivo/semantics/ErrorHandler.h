#ifndef OSTREL_KIVO_SEMANTICS_ERROR_HANDLER_H
#define OSTREL_KIVO_SEMANTICS_ERROR_HANDLER_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "kivo/semantics/Position.h"
#include "kivo/semantics/XPath.h"

namespace KIVO {

// One error or warning: the position and path current when it was reported.
struct error_t {
    int32_t fline;
    int32_t fcolumn;
    int32_t lline;
    int32_t lcolumn;
    std::string path;    // empty when no path object was set
    std::string message; // at most 255 characters

    position_t position() const { return {fline, fcolumn, lline, lcolumn}; }
};

// One line: message " at " path " " and the position ("line 3 pos 5-8").
std::ostream& operator<<(std::ostream& out, const error_t& error);

// The positioned list of errors and warnings of one parse and check. Never throws on
// recording and has no limit on the number of records.
class ErrorHandler {
public:
    ErrorHandler() = default;

    // The path object is not owned and must stay alive while it is current. Setting a
    // path resets the current position to -1 in all four fields.
    void setCurrentPath(const XPath* path);
    const XPath* getCurrentPath() const { return path; }

    // The position stays current until the next call: records made in between share it.
    void setCurrentPosition(int32_t fline, int32_t fcolumn, int32_t lline, int32_t lcolumn);
    void setCurrentPosition(const position_t& position);
    position_t getCurrentPosition() const;

    // printf-style; the text is cut to 255 characters. Text that comes from the client
    // must be passed as an argument of a fixed format ("%s"), never as the format.
    void handleError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void handleWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const std::vector<error_t>& getErrors() const { return errors; }
    const std::vector<error_t>& getWarnings() const { return warnings; }
    bool hasErrors() const { return !errors.empty(); }
    bool hasWarnings() const { return !warnings.empty(); }
    void clear();

private:
    void record(std::vector<error_t>& list, const char* text);

    std::vector<error_t> errors;
    std::vector<error_t> warnings;
    const XPath* path = nullptr;
    int32_t fline = -1;
    int32_t fcolumn = -1;
    int32_t lline = -1;
    int32_t lcolumn = -1;
};

} // namespace KIVO

#endif
