/*
 * Holds the process-wide syntax mask, which starts at the old model syntax, and writes scanner
 * spans for messages.
 */
#include "kivo/input/Scanner.h"

#include <ostream>

namespace KIVO
{
    int32_t syntaxMask = syntaxModel | syntaxOld;

    std::ostream& operator<<(std::ostream& out, const position_t& position)
    {
        int32_t lastShown = position.last_column - 1;
        out << position.first_line << '.' << position.first_column;
        if (position.first_line != position.last_line) {
            out << '-' << position.last_line << '.' << lastShown;
        } else if (lastShown > position.first_column) {
            out << '-' << lastShown;
        }
        return out;
    }
}
