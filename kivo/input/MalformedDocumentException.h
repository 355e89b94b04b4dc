// The failure of a model document as a whole.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace KIVO
{
    // Thrown by the XML entry points when a document cannot be read as a model at all:
    // it is not well-formed XML, its root is not nta, it holds an element that the format
    // does not know, an edge lacks its source or target, a reference names no location,
    // or the document ends while an element is still expected. Nothing of such a document
    // may be used: what the builder received until then is incomplete. Distinct from a
    // document whose text fields have errors, which is read to its end with the errors
    // in the error list.
    class MalformedDocumentException : public std::exception
    {
    public:
        // line: the line of the document where reading stopped, 0 when unknown.
        MalformedDocumentException(std::string reason, std::string path, int32_t line)
            : reason(std::move(reason)), path(std::move(path)), line(line)
        {
            text = this->reason;
            if (!this->path.empty()) {
                text += " at " + this->path;
            }
            if (line > 0) {
                text += " line " + std::to_string(line);
            }
        }

        // One line: the reason, then " at " and the element path, then " line " and the
        // line, each when known.
        const char* what() const noexcept override { return text.c_str(); }
        const std::string& getReason() const { return reason; }
        const std::string& getPath() const { return path; }
        int32_t getLine() const { return line; }

    private:
        std::string reason;
        std::string path;
        int32_t line;
        std::string text;
    };
}
