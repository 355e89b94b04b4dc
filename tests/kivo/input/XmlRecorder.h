// Reads XML model documents for tests with a builder that records every callback, and
// the element path current at each structural callback.
#pragma once

#include "RecordingBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KIVO
{
    class XmlRecorder : public RecordingBuilder
    {
    public:
        ErrorHandler* handler = nullptr;

        void setErrorHandler(ErrorHandler* errors) override;
        // A template without name is recorded as templateBegin(-,count).
        void templateBegin(const char* name, int32_t parameters) override;
        void templateEnd() override;
        void locationDecl(const char* name, bool hasInvariant) override;
        void committedLocation(const char* name) override;
        void urgentLocation(const char* name) override;
        void initialLocation(const char* name) override;
        void transitionDecl(const char* source, const char* target) override;
        void documentEnd() override;

        // The structural calls only, each followed by "@" and the path current when it
        // was made.
        std::string structure() const;

    private:
        void mark();
        std::vector<std::string> marked;
    };

    struct XmlRead
    {
        int32_t result = 0;
        std::string structure;   // XmlRecorder::structure
        std::string calls;       // every callback
        // "message @path first line:first column-last line:last column"
        std::vector<std::string> errors;
        std::vector<std::string> warnings;  // in the same form
        // The reason and path of a structural failure, empty when the document was read.
        std::string malformed;
        bool pathCleared = false;  // the error list no longer points at the reader's path
    };

    // The document through the builder-layer XML entry point.
    XmlRead readXml(const std::string& document, bool newSyntax = false);
    XmlRead readXml(XmlRecorder& builder, const std::string& document, bool newSyntax = false);

    std::string describeWithPath(const error_t& error);
}
