#include "kivo/input/XMLReader.h"

#include "kivo/input/Keywords.h"
#include "kivo/input/MalformedDocumentException.h"
#include "kivo/input/ParseEntryPoints.h"
#include "kivo/input/Parser.h"
#include "kivo/input/Scanner.h"
#include "kivo/input/SyntaxCheckBuilder.h"
#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/ParserBuilder.h"
#include "kivo/semantics/TypeException.h"

#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>
#include <libxml/xmlreader.h>

#include <cstring>

namespace KIVO
{
    namespace
    {
        // Strings that libxml2 hands over for the caller to free.
        struct XmlString
        {
            xmlChar* text;

            explicit XmlString(xmlChar* text) : text(text) {}
            ~XmlString()
            {
                if (text != nullptr) {
                    xmlFree(text);
                }
            }
            XmlString(const XmlString&) = delete;
            XmlString& operator=(const XmlString&) = delete;
        };

        bool isSpace(char c)
        {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        }

        bool isLetter(char c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        }

        bool isDigit(char c)
        {
            return c >= '0' && c <= '9';
        }

        // Names from the document go into messages; keep them short and on one line.
        std::string quoted(const char* name)
        {
            std::string text;
            for (const char* c = name; *c != '\0' && text.size() < 64; ++c) {
                text += static_cast<unsigned char>(*c) < 0x20 ? '?' : *c;
            }
            return "\"" + text + "\"";
        }

        // The message of libxml2's last error, on one line.
        std::string lastXmlError()
        {
            const xmlError* error = xmlGetLastError();
            std::string text = "XML error";
            if (error != nullptr && error->message != nullptr) {
                std::string message = error->message;
                while (!message.empty() && isSpace(message.back())) {
                    message.pop_back();
                }
                for (char& c : message) {
                    if (static_cast<unsigned char>(c) < 0x20) {
                        c = ' ';
                    }
                }
                if (message.size() > 160) {
                    message.resize(160);
                }
                text += ": " + message;
            }
            return text;
        }
    }

    XMLReader::XMLReader(_xmlTextReader* reader, ParserBuilder* builder, ErrorHandler* errors, bool newSyntax)
        : reader(reader), builder(builder), errors(errors), newSyntax(newSyntax)
    {
        errors->setCurrentPath(&path);
        started = xmlTextReaderRead(reader);
    }

    XMLReader::~XMLReader()
    {
        if (errors->getCurrentPath() == &path) {
            errors->setCurrentPath(nullptr);
        }
        xmlFreeTextReader(reader);
    }

    // The line is that of the node the reader stands on, or of libxml2's own error: the
    // parser's line runs ahead of the node by what it has already buffered (often to the
    // end of the document). Only at the end of the document is the parser's line taken.
    void XMLReader::fail(const std::string& reason)
    {
        long line = 0;
        if (xmlNodePtr node = started > 0 ? xmlTextReaderCurrentNode(reader) : nullptr) {
            line = xmlGetLineNo(node);
        }
        if (line <= 0) {
            line = xmlTextReaderGetParserLineNumber(reader);
        }
        throw MalformedDocumentException(reason, path.get(), line > 0 ? static_cast<int32_t>(line) : 0);
    }

    // libxml2 refused the document: its error knows the line, the reader's node does not.
    void XMLReader::failXml()
    {
        const xmlError* error = xmlGetLastError();
        int line = error != nullptr ? error->line : 0;
        if (line <= 0) {
            line = xmlTextReaderGetParserLineNumber(reader);
        }
        throw MalformedDocumentException(lastXmlError(), path.get(), line > 0 ? line : 0);
    }

    int XMLReader::nodeType() const
    {
        return xmlTextReaderNodeType(reader);
    }

    bool XMLReader::isEmptyElement() const
    {
        return xmlTextReaderIsEmptyElement(reader) == 1;
    }

    const char* XMLReader::nodeName() const
    {
        const xmlChar* name = xmlTextReaderConstName(reader);
        return name != nullptr ? reinterpret_cast<const char*>(name) : "";
    }

    // The reader has just moved to a new node: an element start joins the path. Entities
    // are not substituted, so a reference to one would drop its text: it is refused.
    void XMLReader::step()
    {
        int type = nodeType();
        if (type == XML_READER_TYPE_ELEMENT) {
            int32_t tag = tagOf(nodeName());
            if (tag < 0) {
                fail("Unknown element " + quoted(nodeName()));
            }
            path.enter(tag);
        } else if (type == XML_READER_TYPE_ENTITY_REFERENCE) {
            fail("Entity reference " + quoted((std::string("&") + nodeName() + ";").c_str()) + " is not supported");
        }
    }

    void XMLReader::unexpected()
    {
        fail("Element " + quoted(nodeName()) + " is not expected here");
    }

    void XMLReader::advance()
    {
        int type = nodeType();
        if (type == XML_READER_TYPE_END_ELEMENT || (type == XML_READER_TYPE_ELEMENT && isEmptyElement())) {
            const xmlChar* name = xmlTextReaderConstName(reader);
            int32_t closed = path.leave();
            if (name == nullptr || closed != tagOf(reinterpret_cast<const char*>(name))) {
                fail("End tag does not match");
            }
        }
        int moved = xmlTextReaderRead(reader);
        if (moved < 0) {
            failXml();
        }
        if (moved == 0) {
            fail("Unexpected end of document");
        }
        step();
    }

    // Passes over everything up to the next element start; answers whether that is an
    // element of the tag, and leaves the reader on it either way.
    bool XMLReader::find(int32_t tag, bool skipEmpty)
    {
        for (;;) {
            while (nodeType() != XML_READER_TYPE_ELEMENT) {
                advance();
            }
            const xmlChar* name = xmlTextReaderConstName(reader);
            if (name == nullptr || tagOf(reinterpret_cast<const char*>(name)) != tag) {
                return false;
            }
            if (!skipEmpty || !isEmptyElement()) {
                return true;
            }
            advance();
        }
    }

    // Reads the element the reader stands on up to its end tag and answers its text: all
    // of its character data, with comments and processing instructions left out; null when
    // it has none (white space alone is none). Text fields hold no elements. The text
    // stays valid until the next call.
    const char* XMLReader::readText()
    {
        if (isEmptyElement()) {
            advance();
            return nullptr;
        }
        size_t depth = path.depth();
        bool found = false;
        fieldText.clear();
        advance();
        while (nodeType() != XML_READER_TYPE_END_ELEMENT || path.depth() != depth) {
            switch (nodeType()) {
            case XML_READER_TYPE_ELEMENT:
                unexpected();
            case XML_READER_TYPE_TEXT:
            case XML_READER_TYPE_CDATA:
                found = true;
                [[fallthrough]];
            case XML_READER_TYPE_WHITESPACE:
            case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
                if (const xmlChar* value = xmlTextReaderConstValue(reader)) {
                    fieldText += reinterpret_cast<const char*>(value);
                }
                break;
            default:
                break;
            }
            advance();
        }
        return found ? fieldText.c_str() : nullptr;
    }

    std::optional<std::string> XMLReader::attribute(const char* name) const
    {
        XmlString value(xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name)));
        if (value.text == nullptr) {
            return std::nullopt;
        }
        return std::string(reinterpret_cast<const char*>(value.text));
    }

    const std::string& XMLReader::location(const std::optional<std::string>& ref)
    {
        if (!ref) {
            fail("Missing location reference");
        }
        auto found = names.find(*ref);
        if (found == names.end()) {
            fail("Unknown location reference " + quoted(ref->c_str()));
        }
        return found->second;
    }

    int32_t XMLReader::parse(const char* text, int32_t part)
    {
        return parseXTA(text, builder, errors, newSyntax, part);
    }

    std::string XMLReader::checkIdentifier(const char* text)
    {
        const char* begin = text != nullptr ? text : "";
        while (isSpace(*begin)) {
            ++begin;
        }
        const char* end = begin + std::strlen(begin);
        while (end > begin && isSpace(end[-1])) {
            --end;
        }
        if (begin == end) {
            throw TypeException("Identifier expected");
        }
        if (!isLetter(*begin) && *begin != '_') {
            throw TypeException("Invalid identifier");
        }
        for (const char* c = begin + 1; c < end; ++c) {
            if (!isLetter(*c) && !isDigit(*c) && *c != '_' && *c != '$' && *c != '#') {
                throw TypeException("Invalid identifier");
            }
        }
        return std::string(begin, end);
    }

    bool XMLReader::isBlank(const char* text)
    {
        if (text == nullptr) {
            return true;
        }
        for (const char* c = text; *c != '\0'; ++c) {
            if (!isSpace(*c)) {
                return false;
            }
        }
        return true;
    }

    void XMLReader::nta()
    {
        if (started < 0) {
            failXml();
        }
        if (started == 0) {
            fail("Unexpected end of document");
        }
        step();
        if (!find(tagNta, true)) {
            fail("Element nta expected");
        }
        advance();
        if (find(tagDeclaration, true)) {
            if (const char* text = readText()) {
                parse(text, partDeclaration);
            }
        }
        while (find(tagTemplate, true)) {
            readTemplate();
        }
        if (find(tagInstantiation, false)) {
            const char* text = readText();
            parse(text != nullptr ? text : "", partInstantiation);
        }
        if (!find(tagSystem, false)) {
            // The items come in one order; an element out of it would end the reading
            // here and drop the rest of the document.
            unexpected();
        }
        const char* text = readText();
        parse(text != nullptr ? text : "", partSystem);
        builder->documentEnd();
    }

    // A failure in a template gives up the rest of it; reading goes on after it.
    void XMLReader::readTemplate()
    {
        int depth = xmlTextReaderDepth(reader);
        // The type checker names the template by its place, as the path does here.
        int32_t place = path.place() - 1;
        advance();
        try {
            std::optional<std::string> name = readName();
            int32_t parameters = 0;
            if (find(tagParameter, true)) {
                if (const char* text = readText()) {
                    parameters = parse(text, partParameters);
                }
            }
            builder->elementPlace(place);
            builder->templateBegin(name ? name->c_str() : nullptr, parameters);
            // A template declares what a process body may: no processes of its own.
            if (find(tagDeclaration, true)) {
                if (const char* text = readText()) {
                    parse(text, partLocalDeclaration);
                }
            }
            while (find(tagLocation, false)) {
                readLocation();
            }
            readInit();
            while (find(tagTransition, true)) {
                readEdge();
            }
            builder->templateEnd();
        } catch (const TypeException& exception) {
            errors->handleError("%s", exception.what());
            skipRest(depth);
        }
    }

    // Passes over what is left of the element that starts at the depth, when the reader
    // is still inside it.
    void XMLReader::skipRest(int depth)
    {
        while (xmlTextReaderDepth(reader) > depth) {
            advance();
        }
        if (nodeType() == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(reader) == depth) {
            advance();
        }
    }

    std::optional<std::string> XMLReader::readName()
    {
        if (!find(tagName, true)) {
            return std::nullopt;
        }
        const char* text = readText();
        if (text == nullptr) {
            return std::nullopt;
        }
        try {
            std::string name = checkIdentifier(text);
            if (isKeyword(name.c_str(), syntaxOld | syntaxProperty)) {
                errors->handleError("Keywords are not allowed here");
                return std::nullopt;
            }
            return name;
        } catch (const TypeException& exception) {
            errors->handleError("%s", exception.what());
            return std::nullopt;
        }
    }

    void XMLReader::readLocation()
    {
        // Every location needs its id: edges and the init refer to it, and it names the
        // location when the document gives no name.
        std::optional<std::string> id = attribute("id");
        if (!id) {
            fail("Location without id");
        }
        int32_t place = path.place() - 1;
        advance();
        try {
            std::optional<std::string> name = readName();
            bool hasInvariant = false;
            uint32_t kinds = 0;
            while (find(tagLabel, true)) {
                hasInvariant = readLabel(true, kinds) || hasInvariant;
            }
            bool urgent = find(tagUrgent, false);
            if (urgent) {
                advance();
            }
            bool committed = find(tagCommitted, false);
            if (committed) {
                advance();
            }
            std::string declared = name && !isBlank(name->c_str()) ? *name : "_" + *id;
            names[*id] = declared;
            builder->elementPlace(place);
            builder->locationDecl(declared.c_str(), hasInvariant);
            if (committed) {
                builder->committedLocation(declared.c_str());
            }
            if (urgent) {
                builder->urgentLocation(declared.c_str());
            }
        } catch (const TypeException& exception) {
            errors->handleError("%s", exception.what());
        }
    }

    // Parses a label that belongs to the element: an invariant in a location; a guard,
    // synchronisation or assignment in an edge, each once (kinds: the parts read so far).
    // The builder is never left an expression that no element takes: a label of the other
    // element's kinds is only checked for its syntax and reported as ignored, a second one
    // of a kind is checked and refused, and one of a kind the format does not know is
    // passed over. Answers whether an invariant was left on the builder's stack: only a
    // parse that was not aborted leaves its expression there.
    bool XMLReader::readLabel(bool inLocation, uint32_t& kinds)
    {
        std::optional<std::string> kind = attribute("kind");
        const char* text = readText();
        if (text == nullptr || !kind) {
            return false;
        }
        int32_t part = -1;
        if (*kind == "invariant") {
            part = partInvariant;
        } else if (*kind == "guard") {
            part = partGuard;
        } else if (*kind == "synchronisation") {
            part = partSync;
        } else if (*kind == "assignment") {
            part = partAssign;
        }
        if (part < 0) {
            return false;
        }
        bool misplaced = inLocation != (part == partInvariant);
        uint32_t bit = uint32_t{1} << part;
        if (misplaced || (kinds & bit) != 0) {
            SyntaxCheckBuilder check(builder);
            size_t before = errors->getErrors().size();
            parseXTA(text, &check, errors, newSyntax, part);
            if (!misplaced) {
                errors->handleError("Duplicate %s label", kind->c_str());
            } else if (errors->getErrors().size() == before) {
                errors->handleWarning(inLocation ? "Label ignored: a location takes only an invariant"
                                                 : "Label ignored: an edge takes no invariant");
            }
            return false;
        }
        kinds |= bit;
        int32_t result = parse(text, part);
        return part == partInvariant && result >= 0;
    }

    void XMLReader::readInit()
    {
        if (!find(tagInit, false)) {
            errors->handleError("Missing initial state");
            return;
        }
        std::optional<std::string> ref = attribute("ref");
        if (!ref) {
            errors->handleError("Missing initial state");
        } else {
            std::string initial = location(ref);
            try {
                builder->initialLocation(initial.c_str());
            } catch (const TypeException& exception) {
                errors->handleError("%s", exception.what());
            }
        }
        advance();
    }

    void XMLReader::readEdge()
    {
        int32_t place = path.place() - 1;
        advance();
        if (!find(tagSource, false)) {
            fail("Element source expected");
        }
        std::string source = location(attribute("ref"));
        advance();
        if (!find(tagTarget, false)) {
            fail("Element target expected");
        }
        std::string target = location(attribute("ref"));
        advance();
        try {
            uint32_t kinds = 0;
            while (find(tagLabel, true)) {
                readLabel(false, kinds);
            }
            while (find(tagNail, false)) {
                skipElement();
            }
            builder->elementPlace(place);
            builder->transitionDecl(source.c_str(), target.c_str());
        } catch (const TypeException& exception) {
            errors->handleError("%s", exception.what());
        }
    }

    // Passes over the element the reader stands on with all it holds; the reader ends on
    // its end tag (or moves off it when it is empty).
    void XMLReader::skipElement()
    {
        if (isEmptyElement()) {
            advance();
            return;
        }
        int depth = xmlTextReaderDepth(reader);
        do {
            advance();
        } while (nodeType() != XML_READER_TYPE_END_ELEMENT || xmlTextReaderDepth(reader) != depth);
    }
}
