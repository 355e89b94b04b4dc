#ifndef OSTREL_KIVO_SEMANTICS_SYSTEM_VISITOR_H
#define OSTREL_KIVO_SEMANTICS_SYSTEM_VISITOR_H

namespace KIVO {

class TimedAutomataSystem;
struct variable_t;
struct function_t;
struct template_t;
struct location_t;
struct transition_t;
struct instance_t;
struct process_t;

// Walks a parsed system in a fixed order (TimedAutomataSystem::accept): globals, global
// functions, each template (variables, functions, locations, edges), instances,
// processes. Every visit defaults to doing nothing. The order of the operations is part
// of the interface.
class SystemVisitor {
public:
    virtual ~SystemVisitor() = default;
    virtual void visitSystemBefore(TimedAutomataSystem*) {}
    virtual void visitSystemAfter(TimedAutomataSystem*) {}
    virtual void visitVariable(variable_t&) {}
    // Answering false skips the template's contents and its visitTemplateAfter.
    virtual bool visitTemplateBefore(template_t&) { return true; }
    virtual void visitTemplateAfter(template_t&) {}
    virtual void visitLocation(location_t&) {}
    virtual void visitTransition(transition_t&) {}
    virtual void visitInstance(instance_t&) {}
    virtual void visitProcess(process_t&) {}
    virtual void visitFunction(function_t&) {}
};

} // namespace KIVO

#endif
