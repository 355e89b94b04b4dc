#include "kivo/semantics/ContextVisitor.h"

#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/TimedAutomataSystem.h"

namespace KIVO {

ContextVisitor::ContextVisitor(ErrorHandler* handler) : errorHandler(handler) {}

bool ContextVisitor::visitTemplateBefore(template_t& t) {
    currentTemplate = t.index;
    return true;
}

void ContextVisitor::visitTemplateAfter(template_t&) { currentTemplate = -1; }

std::string ContextVisitor::templatePath() const {
    return "/nta/template[" + std::to_string(currentTemplate + 1) + "]";
}

void ContextVisitor::clearPath() { path.clear(); }

void ContextVisitor::setDeclarationPath() {
    path = currentTemplate == -1 ? "/nta/declaration" : templatePath() + "/declaration";
}

void ContextVisitor::setParameterPath() { path = templatePath() + "/parameter"; }

void ContextVisitor::setLabelPath(const char* element, int32_t index, const char* kind) {
    path =
        templatePath() + "/" + element + "[" + std::to_string(index + 1) + "]/label[@kind=\"" + kind + "\"]";
}

void ContextVisitor::setInvariantPath(const location_t& l) { setLabelPath("location", l.index, "invariant"); }
void ContextVisitor::setGuardPath(const transition_t& e) { setLabelPath("transition", e.index, "guard"); }
void ContextVisitor::setSyncPath(const transition_t& e) {
    setLabelPath("transition", e.index, "synchronisation");
}
void ContextVisitor::setAssignmentPath(const transition_t& e) {
    setLabelPath("transition", e.index, "assignment");
}

void ContextVisitor::setInstantiationPath() { path = "/nta/instantiation"; }

void ContextVisitor::handleError(const expression_t& e, const std::string& message) {
    if (errorHandler == nullptr) return;
    errorHandler->setCurrentPath(this);
    errorHandler->setCurrentPosition(e.getPosition());
    errorHandler->handleError("%s", message.c_str());
}

void ContextVisitor::handleWarning(const expression_t& e, const std::string& message) {
    if (errorHandler == nullptr) return;
    errorHandler->setCurrentPath(this);
    errorHandler->setCurrentPosition(e.getPosition());
    errorHandler->handleWarning("%s", message.c_str());
}

} // namespace KIVO
