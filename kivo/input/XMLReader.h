// Reads an XML model document through libxml2's text reader.
#pragma once

#include "kivo/input/Path.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct _xmlTextReader;

namespace KIVO
{
    class ErrorHandler;
    class ParserBuilder;

    // Pulls a model document (root nta) node by node, keeps the element path current in
    // the error list, makes the structural callbacks of the builder itself and hands every
    // text field to the grammar parser with its part. Elements are expected in one fixed
    // order; the first element that is not the one expected ends the current optional or
    // repeated item. An element that no item takes where it stands makes the document
    // malformed; whatever follows the system element is not read.
    //
    // A structurally malformed document throws MalformedDocumentException from nta();
    // errors of the text fields and of the builder's callbacks (TypeException) are
    // recorded in the error list and reading goes on. Other exceptions of the builder pass
    // through.
    class XMLReader
    {
    public:
        // Takes the text reader over (it is freed with this object), makes the path the
        // error list's current path and moves the text reader to the first node.
        XMLReader(_xmlTextReader* reader, ParserBuilder* builder, ErrorHandler* errors, bool newSyntax);
        // Leaves the error list without a path when the path is still current there, so
        // that it never points at a path that is gone.
        ~XMLReader();

        XMLReader(const XMLReader&) = delete;
        XMLReader& operator=(const XMLReader&) = delete;

        // Reads the document; call once.
        void nta();

        // Parses a text field as the part with the builder; the result of parseXTA.
        int32_t parse(const char* text, int32_t part);

        // The text without white space at both ends when that is an identifier (a letter
        // or "_", then letters, digits, "_", "$" and "#"); else throws TypeException
        // "Identifier expected" (nothing but white space) or "Invalid identifier".
        static std::string checkIdentifier(const char* text);
        // No text, or white space only.
        static bool isBlank(const char* text);

    private:
        [[noreturn]] void fail(const std::string& reason);
        [[noreturn]] void failXml();
        void step();
        void advance();
        bool find(int32_t tag, bool skipEmpty);
        int nodeType() const;
        const char* nodeName() const;
        [[noreturn]] void unexpected();
        bool isEmptyElement() const;
        const char* readText();
        std::optional<std::string> attribute(const char* name) const;
        const std::string& location(const std::optional<std::string>& ref);

        void readTemplate();
        std::optional<std::string> readName();
        void readLocation();
        bool readLabel(bool inLocation, uint32_t& kinds);
        void readInit();
        void readEdge();
        void skipElement();
        void skipRest(int depth);

        _xmlTextReader* reader;
        ParserBuilder* builder;
        ErrorHandler* errors;
        bool newSyntax;
        // The result of the first move, kept for nta(): the constructor does not throw.
        int started;
        // Location ids of the whole document to location names.
        std::map<std::string, std::string> names;
        // The text of the last text field read.
        std::string fieldText;
        Path path;
    };
}
