#ifndef OSTREL_KIVO_SEMANTICS_CONTEXT_VISITOR_H
#define OSTREL_KIVO_SEMANTICS_CONTEXT_VISITOR_H

#include <cstdint>
#include <string>

#include "kivo/semantics/Expression.h"
#include "kivo/semantics/SystemVisitor.h"
#include "kivo/semantics/XPath.h"

namespace KIVO {

class ErrorHandler;

// A system visitor that knows which element of the document it is in, so that the
// problems it reports carry the same element paths the XML reader gives (templates,
// locations and edges numbered from 1 in document order, empty elements counted).
class ContextVisitor : public SystemVisitor, public XPath {
public:
    // The error handler is not owned and may be null (then nothing is recorded).
    explicit ContextVisitor(ErrorHandler* handler);

    bool visitTemplateBefore(template_t& t) override;
    void visitTemplateAfter(template_t& t) override;
    std::string get() const override { return path; }

    void clearPath();
    void setDeclarationPath();
    void setParameterPath();
    void setInvariantPath(const location_t& location);
    void setGuardPath(const transition_t& edge);
    void setSyncPath(const transition_t& edge);
    void setAssignmentPath(const transition_t& edge);
    void setInstantiationPath();

    // Records the message unchanged (never as a format) at the expression's position.
    void handleError(const expression_t& e, const std::string& message);
    void handleWarning(const expression_t& e, const std::string& message);

protected:
    int32_t currentTemplate = -1;
    std::string path;
    ErrorHandler* errorHandler;

private:
    std::string templatePath() const;

    // The visited template's place in the document (its index when not read from one).
    int32_t templatePlace = -1;
    void setLabelPath(const char* element, int32_t index, const char* kind);
};

} // namespace KIVO

#endif
