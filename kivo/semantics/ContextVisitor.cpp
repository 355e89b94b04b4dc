/*
 * Keeps track of the template being visited and turns it into element paths, which the error
 * handler reads back through get() each time it records a message. A check sets the path of the
 * label it looks at, then reports through handleError or handleWarning, which tie the message to
 * the expression's position.
 */
#include "kivo/semantics/ContextVisitor.h"

#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/TimedAutomataSystem.h"

namespace KIVO {

ContextVisitor::ContextVisitor(ErrorHandler* handler) : errorHandler(handler) {}

namespace {

// Records read from a document are named by their place in it, which differs from their
// index when empty elements were passed over.
int32_t placeOf(int32_t index, int32_t element) { return element >= 0 ? element : index; }

} // namespace

bool ContextVisitor::visitTemplateBefore(template_t& t) {
    currentTemplate = t.index;
    templatePlace = placeOf(t.index, t.element);
    return true;
}

// Only the index is reset, so setDeclarationPath falls back to the global declaration.
void ContextVisitor::visitTemplateAfter(template_t&) { currentTemplate = -1; }

std::string ContextVisitor::templatePath() const {
    // Places count from 0 and paths from 1, so place 0 gives /nta/template[1].
    return "/nta/template[" + std::to_string(templatePlace + 1) + "]";
}

void ContextVisitor::clearPath() { path.clear(); }

void ContextVisitor::setDeclarationPath() {
    path = currentTemplate == -1 ? "/nta/declaration" : templatePath() + "/declaration";
}

void ContextVisitor::setParameterPath() { path = templatePath() + "/parameter"; }

void ContextVisitor::setLabelPath(const char* element, int32_t index, const char* kind) {
    // Example: template place 0 and edge place 2 give
    // /nta/template[1]/transition[3]/label[@kind="guard"].
    path =
        templatePath() + "/" + element + "[" + std::to_string(index + 1) + "]/label[@kind=\"" + kind + "\"]";
}

void ContextVisitor::setInvariantPath(const location_t& l) {
    setLabelPath("location", placeOf(l.index, l.element), "invariant");
}
void ContextVisitor::setGuardPath(const transition_t& e) {
    setLabelPath("transition", placeOf(e.index, e.element), "guard");
}
void ContextVisitor::setSyncPath(const transition_t& e) {
    setLabelPath("transition", placeOf(e.index, e.element), "synchronisation");
}
void ContextVisitor::setAssignmentPath(const transition_t& e) {
    setLabelPath("transition", placeOf(e.index, e.element), "assignment");
}

void ContextVisitor::setInstantiationPath() { path = "/nta/instantiation"; }

void ContextVisitor::handleError(const expression_t& e, const std::string& message) {
    if (errorHandler == nullptr) return;
    // Setting the path resets the position, so the position must be set after it; the handler
    // keeps this visitor as its path object.
    errorHandler->setCurrentPath(this);
    errorHandler->setCurrentPosition(e.getPosition());
    // The fixed "%s" keeps a % in the message from being read as a conversion.
    errorHandler->handleError("%s", message.c_str());
}

void ContextVisitor::handleWarning(const expression_t& e, const std::string& message) {
    if (errorHandler == nullptr) return;
    errorHandler->setCurrentPath(this);
    errorHandler->setCurrentPosition(e.getPosition());
    errorHandler->handleWarning("%s", message.c_str());
}

} // namespace KIVO
