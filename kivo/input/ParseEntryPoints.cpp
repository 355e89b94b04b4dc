/*
 * Implements the parse entry points in two layers. Builder-level functions set up either a
 * ScanBuffer or a libxml2 text reader and hand it to runParser, runPropertyParser or XMLReader.
 * System-level functions wrap them through checked, which fills a TimedAutomataSystem with a
 * SystemBuilder and runs the TypeChecker only when no error has been recorded. Scoped guards undo
 * process-wide state on every exit: NoExternalEntities swaps the libxml2 entity loader, QueryParse
 * clears the parser's current builder and error list, and forgetPath unhooks the checker from the
 * error list. The ScanBuffer is declared before the parser call so that it stays current for the
 * whole parse.
 */
#include "kivo/input/ParseEntryPoints.h"

#include "kivo/input/MalformedDocumentException.h"
#include "kivo/input/Parser.h"
#include "kivo/input/ScanBuffer.h"
#include "kivo/input/Scanner.h"
#include "kivo/input/SystemBuilder.h"
#include "kivo/input/XMLReader.h"
#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/ExpressionBuilder.h"
#include "kivo/semantics/ParserBuilder.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "kivo/semantics/TypeChecker.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <climits>
#include <cstring>

namespace KIVO
{
    namespace
    {
        // Answering null gives libxml2 no input for any external entity or DTD it asks for.
        xmlParserInputPtr refuseEntity(const char*, const char*, xmlParserCtxtPtr)
        {
            return nullptr;
        }

        // While a document is read, libxml2 loads no external entity or DTD from anywhere.
        struct NoExternalEntities
        {
            xmlExternalEntityLoader previous;

            // The previous loader is saved so the destructor can put it back. Resetting the last
            // error clears any libxml2 error left over from earlier use.
            NoExternalEntities() : previous(xmlGetExternalEntityLoader())
            {
                xmlSetExternalEntityLoader(refuseEntity);
                xmlResetLastError();
            }
            // Runs during unwinding too, so the loader is restored when XMLReader throws
            // MalformedDocumentException.
            ~NoExternalEntities() { xmlSetExternalEntityLoader(previous); }
        };

        // CDATA sections arrive as text; nothing is fetched over the network. Entities
        // are not substituted and no DTD is loaded (those options stay off).
        // Big lines: node lines past 65535 would otherwise be reported as 65535.
        constexpr int bufferOptions = XML_PARSE_NOCDATA | XML_PARSE_NONET | XML_PARSE_BIG_LINES;
        // Files also drop whitespace-only text nodes (XML_PARSE_NOBLANKS); in-memory buffers keep
        // them.
        constexpr int fileOptions = bufferOptions | XML_PARSE_NOBLANKS;

        // A null reader means libxml2 could not create one. The answer is then -1 and nothing is
        // recorded. Otherwise the builder is given the error list before any element is read.
        int32_t readDocument(xmlTextReaderPtr reader, ParserBuilder* builder, ErrorHandler* errors, bool newSyntax)
        {
            if (reader == nullptr) {
                return -1;
            }
            builder->setErrorHandler(errors);
            XMLReader document(reader, builder, errors, newSyntax);
            document.nta();
            return 0;
        }

        // The query parse leaves its builder and error list current; nothing may reach
        // them through the parser once the call is over.
        struct QueryParse
        {
            // Runs both on return and during unwinding, so afterwards parserBuilder() and
            // parserErrorHandler() answer null.
            ~QueryParse() { beginScan(nullptr, nullptr, syntaxProperty); }
        };

        // The checker makes itself the error list's path when it reports; the list must
        // not point at it once it is gone.
        void forgetPath(ErrorHandler* errors, const XPath* path)
        {
            // The path is cleared only while it is still this checker. A path that was set by
            // other code stays in place.
            if (errors->getCurrentPath() == path) {
                errors->setCurrentPath(nullptr);
            }
        }

        // The SystemBuilder lives in its own block, so its destructor has run before the checker
        // starts. If parse throws, the builder is destroyed and no check runs.
        template <class Parse>
        bool checked(ErrorHandler* errors, TimedAutomataSystem* system, Parse parse)
        {
            {
                SystemBuilder builder(system);
                parse(&builder);
            }
            // Errors recorded before this call also suppress the type check, because the error
            // list is never cleared here.
            if (!errors->hasErrors()) {
                TypeChecker checker(system, errors);
                system->accept(checker);
                forgetPath(errors, &checker);
            }
            return !errors->hasErrors();
        }

        void requireReader(int32_t result)
        {
            if (result < 0) {
                // The system layer turns -1 into an exception. Path and line are unknown, so
                // what() is the bare reason.
                throw MalformedDocumentException("Cannot read the document", "", 0);
            }
        }
    }

    int32_t parseXTA(const char* text, ParserBuilder* builder, ErrorHandler* errors, bool newSyntax, int32_t part)
    {
        // The buffer is destroyed after runParser returns, so it stays current throughout the
        // parse.
        ScanBuffer input(text);
        return runParser(builder, errors, newSyntax, part);
    }

    int32_t parseXTA(FILE* file, ParserBuilder* builder, ErrorHandler* errors, bool newSyntax)
    {
        ScanBuffer input(file);
        return runParser(builder, errors, newSyntax, partFile);
    }

    int32_t parseProperty(const char* text, ParserBuilder* builder, ErrorHandler* errors)
    {
        ScanBuffer input(text);
        // QueryParse is declared after the ScanBuffer and is therefore destroyed first: the
        // builder and error list are cleared before the buffer is deleted.
        QueryParse current;
        return runPropertyParser(builder, errors);
    }

    int32_t parseProperty(const char* bytes, size_t length, ParserBuilder* builder, ErrorHandler* errors)
    {
        ScanBuffer input(bytes, length);
        QueryParse current;
        return runPropertyParser(builder, errors);
    }

    int32_t parseProperty(FILE* file, ParserBuilder* builder, ErrorHandler* errors)
    {
        ScanBuffer input(file);
        QueryParse current;
        return runPropertyParser(builder, errors);
    }

    int32_t parseXMLBuffer(const char* text, ParserBuilder* builder, ErrorHandler* errors, bool newSyntax)
    {
        return parseXMLBuffer(text, std::strlen(text), builder, errors, newSyntax);
    }

    int32_t parseXMLBuffer(const char* bytes, size_t length, ParserBuilder* builder, ErrorHandler* errors,
                           bool newSyntax)
    {
        // libxml2 takes the length as an int. A longer buffer answers -1, just like a reader that
        // could not be made.
        if (length > static_cast<size_t>(INT_MAX)) {
            return -1;
        }
        NoExternalEntities guard;
        // With no URL and no encoding given, libxml2 detects the encoding from the bytes.
        xmlTextReaderPtr reader = xmlReaderForMemory(bytes, static_cast<int>(length), nullptr, nullptr, bufferOptions);
        return readDocument(reader, builder, errors, newSyntax);
    }

    int32_t parseXMLFile(const char* fileName, ParserBuilder* builder, ErrorHandler* errors, bool newSyntax)
    {
        NoExternalEntities guard;
        xmlTextReaderPtr reader = xmlReaderForFile(fileName, nullptr, fileOptions);
        return readDocument(reader, builder, errors, newSyntax);
    }

    // The text ends at its first NUL byte.
    bool parseXMLBuffer(const char* text, ErrorHandler* errors, TimedAutomataSystem* system, bool newSyntax)
    {
        return parseXMLBuffer(text, std::strlen(text), errors, system, newSyntax);
    }

    bool parseXMLBuffer(const char* bytes, size_t length, ErrorHandler* errors, TimedAutomataSystem* system,
                        bool newSyntax)
    {
        // requireReader runs inside checked, so the exception leaves checked after the builder has
        // been destroyed and before any type check.
        return checked(errors, system, [&](ParserBuilder* builder) {
            requireReader(parseXMLBuffer(bytes, length, builder, errors, newSyntax));
        });
    }

    bool parseXMLFile(const char* fileName, ErrorHandler* errors, TimedAutomataSystem* system, bool newSyntax)
    {
        return checked(errors, system, [&](ParserBuilder* builder) {
            requireReader(parseXMLFile(fileName, builder, errors, newSyntax));
        });
    }

    bool parseXTA(const char* text, ErrorHandler* errors, TimedAutomataSystem* system, bool newSyntax)
    {
        return checked(errors, system, [&](ParserBuilder* builder) {
            // The count returned by the builder layer is not used; success is judged by the error
            // list alone.
            parseXTA(text, builder, errors, newSyntax, partFile);
        });
    }

    bool parseXTA(FILE* file, ErrorHandler* errors, TimedAutomataSystem* system, bool newSyntax)
    {
        return checked(errors, system, [&](ParserBuilder* builder) {
            parseXTA(file, builder, errors, newSyntax);
        });
    }

    // The ExpressionBuilder works over the system, so identifiers resolve in its global scope.
    // partExpression makes the parser read a single expression.
    expression_t parseExpression(const char* text, ErrorHandler* errors, TimedAutomataSystem* system, bool newSyntax)
    {
        ExpressionBuilder builder(system);
        parseXTA(text, &builder, errors, newSyntax, partExpression);
        std::vector<expression_t>& stack = builder.getExpressions();
        // An empty stack means nothing was built; the empty expression is then returned without a
        // check.
        if (stack.empty()) {
            return expression_t();
        }
        // Copied out of the builder's stack before the builder goes out of scope at return.
        expression_t e = stack.back();
        if (!errors->hasErrors()) {
            TypeChecker checker(system, errors);
            // Checks only this expression, not the rest of the system.
            checker.check(e);
            forgetPath(errors, &checker);
        }
        return e;
    }
}
