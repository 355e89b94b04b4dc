// Entry into the generated grammar parser (prefix kivo_).
#pragma once

#include <cstdint>

namespace KIVO
{
    class ParserBuilder;
    class ErrorHandler;

    // What one call of the parser reads.
    enum ParsePart : int32_t
    {
        partFile = 0,
        partDeclaration = 1,
        partLocalDeclaration = 2,
        partInstantiation = 3,
        partSystem = 4,
        partParameters = 5,
        partInvariant = 6,
        partGuard = 7,
        partSync = 8,
        partAssign = 9,
        partExpression = 10,
        partProperty = 11
    };

    // Parses the current scanner buffer as the given part of model text and drives the
    // builder. Returns -1 when the parse was aborted (unrecoverable syntax error, stack
    // overflow), else the parameter count for partParameters and 0 otherwise. Syntax
    // errors are recorded in the error handler. Exceptions of the builder other than
    // TypeException, and the scanner's fatal faults, pass through. Builder and error
    // handler must not be null; a scanner buffer must be current (ScanBuffer).
    int32_t runParser(ParserBuilder* builder, ErrorHandler* errors, bool newSyntax, int32_t part);

    // Parses the current scanner buffer as query text (one query per line). Returns 0,
    // or -1 when the parse was aborted. Leaves the builder and error handler current.
    int32_t runPropertyParser(ParserBuilder* builder, ErrorHandler* errors);

    // Stores the start token of the part for the next parse; other part numbers store
    // nothing, so the parse fails on its first token.
    void setStartToken(int32_t part, bool newSyntax);

    // The builder and error list of the current parse (null when none is set). The
    // scanner asks the builder for type names and reports to the error list.
    ParserBuilder* parserBuilder();
    ErrorHandler* parserErrorHandler();

    // Makes a builder and error list current and puts the scanner location at line 1,
    // column 1, as the parse set-up does; for reading tokens without a parse.
    void beginScan(ParserBuilder* builder, ErrorHandler* errors, int32_t mask);
}

// Error hook of the parser and the scanner: records the message in the current error
// list at the scanner's current location and remembers that location.
void kivo_error(const char* message);
