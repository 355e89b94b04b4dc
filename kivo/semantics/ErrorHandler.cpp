/*
 * Collects errors and warnings, each stamped with the position set last and with the text its path
 * object gives at the moment of recording. Prints each record as one line.
 */
#include "kivo/semantics/ErrorHandler.h"

#include <cstdarg>
#include <ostream>

#include "kivo/semantics/Format.h"

namespace KIVO {

void ErrorHandler::setCurrentPath(const XPath* p) {
    path = p;
    // A new path starts without a position until setCurrentPosition is called.
    fline = fcolumn = lline = lcolumn = -1;
}

void ErrorHandler::setCurrentPosition(int32_t fl, int32_t fc, int32_t ll, int32_t lc) {
    fline = fl;
    fcolumn = fc;
    lline = ll;
    lcolumn = lc;
}

void ErrorHandler::setCurrentPosition(const position_t& p) {
    setCurrentPosition(p.first_line, p.first_column, p.last_line, p.last_column);
}

position_t ErrorHandler::getCurrentPosition() const { return {fline, fcolumn, lline, lcolumn}; }

void ErrorHandler::record(std::vector<error_t>& list, const char* text) {
    error_t e{fline, fcolumn, lline, lcolumn, std::string(), text};
    // The path is taken now: the path object changes as reading goes on.
    if (path != nullptr) e.path = path->get();
    list.push_back(std::move(e));
}

void ErrorHandler::handleError(const char* format, ...) {
    char buf[256];
    va_list args;
    va_start(args, format);
    // The 256-byte buffer bounds each message at 255 characters plus the terminator.
    formatInto(buf, sizeof buf, format, args);
    va_end(args);
    record(errors, buf);
}

void ErrorHandler::handleWarning(const char* format, ...) {
    char buf[256];
    va_list args;
    va_start(args, format);
    formatInto(buf, sizeof buf, format, args);
    va_end(args);
    record(warnings, buf);
}

// Path and position stay as they are.
void ErrorHandler::clear() {
    errors.clear();
    warnings.clear();
}

std::ostream& operator<<(std::ostream& out, const error_t& e) {
    out << e.message << " at " << e.path << " ";
    if (e.fline != e.lline) {
        out << "line " << e.fline << " pos " << e.fcolumn << " to line " << e.lline << " pos "
            << (e.lcolumn - 1);
    } else if (e.fcolumn < e.lcolumn - 1) {
        out << "line " << e.fline << " pos " << e.fcolumn << "-" << (e.lcolumn - 1);
    } else {
        out << "line " << e.fline << " pos " << e.fcolumn;
    }
    return out;
}

} // namespace KIVO
