/*
 * Records a parse of an XML model document for tests. Each overridden callback forwards to the
 * recording base, then mark tags the call the base just logged with the element path that the
 * stored error handler reports. For the template, location, initial and transition callbacks, the
 * mark is also made when the base throws, before the exception is rethrown. readXml runs
 * parseXMLBuffer with a fresh error handler and gathers the result, both logs, the formatted
 * errors and warnings and any malformed reason into an XmlRead.
 */
#include "XmlRecorder.h"

#include "kivo/input/MalformedDocumentException.h"
#include "kivo/input/ParseEntryPoints.h"

namespace KIVO
{
    void XmlRecorder::setErrorHandler(ErrorHandler* errors)
    {
        handler = errors;
    }

    void XmlRecorder::mark()
    {
        // The path stays empty when no handler is set or it has no current path, so such marks end
        // in a bare "@".
        std::string path;
        if (handler != nullptr && handler->getCurrentPath() != nullptr) {
            path = handler->getCurrentPath()->get();
        }
        // Depends on the base having already appended the forwarded call, so calls.back() is that
        // call and not an earlier one.
        marked.push_back(calls.back().text + "@" + path);
    }

    // The base records a call before it throws one of its test exceptions; the call is
    // marked either way.
    void XmlRecorder::templateBegin(const char* name, int32_t parameters)
    {
        try {
            // A null name is replaced before forwarding, so the logs show "-" instead of receiving
            // a null pointer.
            RecordingBuilder::templateBegin(name != nullptr ? name : "-", parameters);
        } catch (...) {
            mark();
            throw;
        }
        mark();
    }

    void XmlRecorder::templateEnd()
    {
        try {
            RecordingBuilder::templateEnd();
        } catch (...) {
            mark();
            throw;
        }
        mark();
    }

    void XmlRecorder::locationDecl(const char* name, bool hasInvariant)
    {
        try {
            RecordingBuilder::locationDecl(name, hasInvariant);
        } catch (...) {
            mark();
            throw;
        }
        mark();
    }

    void XmlRecorder::committedLocation(const char* name)
    {
        // Committed, urgent and document-end calls are marked only when the base returns normally.
        RecordingBuilder::committedLocation(name);
        mark();
    }

    void XmlRecorder::urgentLocation(const char* name)
    {
        RecordingBuilder::urgentLocation(name);
        mark();
    }

    void XmlRecorder::initialLocation(const char* name)
    {
        try {
            RecordingBuilder::initialLocation(name);
        } catch (...) {
            mark();
            throw;
        }
        mark();
    }

    void XmlRecorder::transitionDecl(const char* source, const char* target)
    {
        try {
            RecordingBuilder::transitionDecl(source, target);
        } catch (...) {
            mark();
            throw;
        }
        mark();
    }

    void XmlRecorder::documentEnd()
    {
        RecordingBuilder::documentEnd();
        mark();
    }

    std::string XmlRecorder::structure() const
    {
        std::string text;
        // Joins the marks with single spaces and no trailing separator.
        for (const std::string& call : marked) {
            if (!text.empty()) {
                text += ' ';
            }
            text += call;
        }
        return text;
    }

    std::string describeWithPath(const error_t& error)
    {
        return error.message + " @" + error.path + " " + std::to_string(error.fline) + ":" +
               std::to_string(error.fcolumn) + "-" + std::to_string(error.lline) + ":" +
               std::to_string(error.lcolumn);
    }

    XmlRead readXml(XmlRecorder& builder, const std::string& document, bool newSyntax)
    {
        ErrorHandler errors;
        XmlRead read;
        try {
            read.result = parseXMLBuffer(document.c_str(), &builder, &errors, newSyntax);
        } catch (const MalformedDocumentException& e) {
            // On a structural failure the result keeps its default 0, and the logs gathered below
            // still hold every call made before the throw.
            read.malformed = e.getReason() + " @" + e.getPath();
        }
        // Checked after the parse on both normal and thrown exit.
        read.pathCleared = errors.getCurrentPath() == nullptr;
        read.structure = builder.structure();
        read.calls = builder.joined();
        for (const error_t& error : errors.getErrors()) {
            read.errors.push_back(describeWithPath(error));
        }
        for (const error_t& warning : errors.getWarnings()) {
            read.warnings.push_back(describeWithPath(warning));
        }
        return read;
    }

    XmlRead readXml(const std::string& document, bool newSyntax)
    {
        XmlRecorder builder;
        return readXml(builder, document, newSyntax);
    }
}
