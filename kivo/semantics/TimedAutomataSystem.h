#ifndef OSTREL_KIVO_SEMANTICS_TIMED_AUTOMATA_SYSTEM_H
#define OSTREL_KIVO_SEMANTICS_TIMED_AUTOMATA_SYSTEM_H

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

#include "kivo/semantics/Declarations.h"
#include "kivo/semantics/Expression.h"
#include "kivo/semantics/Interpreter.h"
#include "kivo/semantics/Scope.h"
#include "kivo/semantics/SystemVisitor.h"

namespace KIVO {

// A location; its symbol's data points to this record.
struct location_t {
    symbol_t symbol;        // type kindLocation until marked committed or urgent
    expression_t invariant; // empty when none
    int32_t index = 0;      // 0-based within its template, in declaration order
    // 0-based place among the location elements of its template in the XML document; -1
    // when it was not read from one.
    int32_t element = -1;
};

// An edge.
struct transition_t {
    int32_t index = 0;            // 0-based within its template
    // 0-based place among the transition elements of its template in the XML document,
    // empty ones included, which declare no edge; -1 when it was not read from one.
    int32_t element = -1;
    location_t* source = nullptr; // of the same template
    location_t* target = nullptr;
    expression_t guard;
    expression_t sync;
    expression_t assign;
};

// A template. Its frame is a child of the global scope and also holds the parameters.
struct template_t : declarations_t {
    symbol_t symbol; // type made by type_t::createTemplate
    int32_t index = 0;
    // 0-based place among the template elements of the XML document, empty ones included,
    // which declare no template; -1 when it was not read from one.
    int32_t element = -1;
    symbol_t init; // the initial location, empty until set
    scope_t parameters;
    std::list<location_t> locations;
    std::list<transition_t> transitions;

    // Adds a location of type kindLocation to the frame. Throws TypeException "Duplicate
    // definition of %s" when the name is taken; the location stays added.
    location_t& addLocation(const std::string& name, expression_t invariant);
    // Source and target are location symbols of this template.
    transition_t& addTransition(const symbol_t& source, const symbol_t& target);
};

// An instance of a template with (some of) its parameters bound.
struct instance_t {
    symbol_t symbol; // type kindInstance for instances, a process type for processes
    template_t* templ = nullptr;
    std::map<symbol_t, expression_t> mapping; // parameter -> argument
};

struct process_t : instance_t {
    int32_t index = 0; // 0-based in the order of the system line
};

// The parsed model. Records never move once added, so symbols may point at them.
class TimedAutomataSystem {
public:
    // Creates the global scope with the type names "bool", "int", "chan", "clock" and
    // "void", then the global clock "t(0)", which is therefore the first global variable.
    TimedAutomataSystem();
    virtual ~TimedAutomataSystem() = default;
    TimedAutomataSystem(const TimedAutomataSystem&) = delete;
    TimedAutomataSystem& operator=(const TimedAutomataSystem&) = delete;

    std::list<template_t>& getTemplates() { return templates; }
    std::list<process_t>& getProcesses() { return processes; }
    declarations_t& getGlobals() { return globals; }
    std::set<symbol_t>& getConstants() { return constants; }
    valuation_t& getConstantValuation() { return constantValuation; }

    void setBeforeUpdate(expression_t e) { beforeUpdate = std::move(e); }
    expression_t getBeforeUpdate() const { return beforeUpdate; }
    void setAfterUpdate(expression_t e) { afterUpdate = std::move(e); }
    expression_t getAfterUpdate() const { return afterUpdate; }

    // Throws TypeException "Duplicate definition of identifier %s" when the frame already
    // defines the name; the new record then answers for the name, without initialiser.
    // A constant goes into the constants and the constant valuation.
    variable_t& addVariable(declarations_t& declarations, type_t type, const std::string& name,
                            expression_t init);
    // A local variable of a function body: the record goes into the function's locals,
    // the symbol into the block scope. Same duplicate rule; no constant bookkeeping.
    variable_t& addLocalVariable(function_t& function, scope_t scope, type_t type, const std::string& name,
                                 expression_t init);
    void addProgressMeasure(declarations_t& declarations, expression_t guard, expression_t measure);
    // No duplicate test (the builder makes it).
    template_t& addTemplate(const std::string& name, scope_t parameters);
    // A name the global scope already defines (a variable, another template, an
    // instance...) throws TypeException "Duplicate definition of identifier %s" after the
    // record and its symbol were added, as addVariable does. The name of templ itself is
    // taken over: the instance hides the template from then on.
    instance_t& addInstance(const std::string& name, template_t& templ);
    // symbol names an instance or a template without parameters; it is replaced by the new
    // process symbol. Throws TypeException "Invalid use of parameterised template: %s",
    // "Duplicate definition of identifier %s" for a process named a second time, or
    // "Not a template: %s".
    process_t& addProcess(symbol_t& symbol);

    void accept(SystemVisitor& visitor);

private:
    // Released last to first: the update expressions, the globals (progress measures,
    // functions, variables, frame), the constant valuation, the constants, processes,
    // instances and templates.
    std::list<template_t> templates;
    std::list<instance_t> instances;
    std::list<process_t> processes;
    std::set<symbol_t> constants;
    valuation_t constantValuation;
    declarations_t globals;
    expression_t beforeUpdate;
    expression_t afterUpdate;
};

} // namespace KIVO

#endif
