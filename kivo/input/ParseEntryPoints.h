// The parse entry points: models, queries and single expressions from text, files and
// XML documents.
//
// Builder layer: any ParserBuilder; answers a count or -1. System layer: fills a
// TimedAutomataSystem through a SystemBuilder and type-checks it when parsing recorded no
// error; answers true when the error list then holds no error (warnings do not count, and
// errors recorded before the call count too). No entry point clears the error list.
//
// A structurally malformed XML document (see MalformedDocumentException) makes the XML
// entry points throw MalformedDocumentException: no type check runs and the caller must
// discard the system or builder, which received an incomplete document. At the system
// layer the same exception also reports a document that could not be opened at all.
// Every other exception that the parser does not record (the scanner's fatal faults,
// exceptions other than TypeException from the builder) passes through unchanged.
//
// The scanner and the parser keep process-wide state: one call at a time.
#pragma once

#include "kivo/semantics/Expression.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace KIVO
{
    class ErrorHandler;
    class ParserBuilder;
    class TimedAutomataSystem;

    // Builder layer.

    // Parses the text as the part (ParsePart). Answers -1 when the parse was aborted, else
    // the parameter count for partParameters and 0 otherwise.
    int32_t parseXTA(const char* text, ParserBuilder* builder, ErrorHandler* errors, bool newSyntax, int32_t part);
    // Parses a whole model file (partFile).
    int32_t parseXTA(FILE* file, ParserBuilder* builder, ErrorHandler* errors, bool newSyntax);
    // Parses queries, one per line. Answers 0, or -1 when the parse was aborted.
    int32_t parseProperty(const char* text, ParserBuilder* builder, ErrorHandler* errors);
    // The same over length bytes, all of them read: a NUL byte is a character of the text
    // (which no token holds), never its end.
    int32_t parseProperty(const char* bytes, size_t length, ParserBuilder* builder, ErrorHandler* errors);
    int32_t parseProperty(FILE* file, ParserBuilder* builder, ErrorHandler* errors);
    // Reads an XML model document from the text or the named file. Answers 0, or -1 when
    // no XML reader could be made (nothing is recorded then). Throws
    // MalformedDocumentException. The reader loads nothing from files or the network (no
    // DTD, no external entities, no XInclude).
    int32_t parseXMLBuffer(const char* text, ParserBuilder* builder, ErrorHandler* errors, bool newSyntax);
    // The same over length bytes: libxml2 reads them all, so a NUL byte is the XML error
    // it is, never the end of the document.
    int32_t parseXMLBuffer(const char* bytes, size_t length, ParserBuilder* builder, ErrorHandler* errors,
                           bool newSyntax);
    int32_t parseXMLFile(const char* fileName, ParserBuilder* builder, ErrorHandler* errors, bool newSyntax);

    // System layer.

    // The document into the system. Throws MalformedDocumentException for a structurally
    // malformed document and for one that cannot be read at all.
    bool parseXMLBuffer(const char* text, ErrorHandler* errors, TimedAutomataSystem* system, bool newSyntax);
    bool parseXMLBuffer(const char* bytes, size_t length, ErrorHandler* errors, TimedAutomataSystem* system,
                        bool newSyntax);
    bool parseXMLFile(const char* fileName, ErrorHandler* errors, TimedAutomataSystem* system, bool newSyntax);
    // A whole model file in the chosen syntax.
    bool parseXTA(const char* text, ErrorHandler* errors, TimedAutomataSystem* system, bool newSyntax);
    bool parseXTA(FILE* file, ErrorHandler* errors, TimedAutomataSystem* system, bool newSyntax);
    // One expression; names resolve in the system's global scope. Answers the expression,
    // type-checked when parsing recorded no error, or the empty expression when the parse
    // left none.
    expression_t parseExpression(const char* text, ErrorHandler* errors, TimedAutomataSystem* system, bool newSyntax);
}
