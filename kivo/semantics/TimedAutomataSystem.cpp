/*
 * Builds the parsed model: the constructor seeds the global scope, and the builder then adds
 * variables, templates with their locations and edges, instances and processes. Each is a record
 * in a list plus a symbol whose data points at it; lists keep records in place, so those pointers
 * stay valid. Duplicates are detected before the symbol is added but thrown after, so the new
 * record stays and hides the old one. accept then walks everything in a fixed order.
 */
#include "kivo/semantics/TimedAutomataSystem.h"

#include "kivo/semantics/TypeException.h"

namespace KIVO {

TimedAutomataSystem::TimedAutomataSystem() {
    globals.frame = scope_t::createScope();
    globals.frame.addSymbol("bool", type_t::createTypeName(type_t::kindBool));
    globals.frame.addSymbol("int", type_t::createTypeName(type_t::kindInt));
    globals.frame.addSymbol("chan", type_t::createTypeName(type_t::kindChannel));
    globals.frame.addSymbol("clock", type_t::createTypeName(type_t::kindClock));
    globals.frame.addSymbol("void", type_t::createTypeName(type_t::kindVoid));
    // The clock base kind carries no const prefix, so this variable skips the constant
    // bookkeeping.
    addVariable(globals, type_t::kindClock, "t(0)", expression_t());
}

namespace {

// Appends a record and its symbol, noting first whether the name was taken.
variable_t& appendVariable(std::list<variable_t>& list, scope_t& scope, type_t type, const std::string& name,
                           bool& duplicate) {
    // Must run before addSymbol, after which the name is always found.
    duplicate = scope.getIndexOf(name) != -1;
    variable_t& v = list.emplace_back();
    // The address of v stays valid because std::list never moves its elements.
    v.symbol = scope.addSymbol(name, std::move(type), &v);
    return v;
}

} // namespace

variable_t& TimedAutomataSystem::addVariable(declarations_t& declarations, type_t type,
                                             const std::string& name, expression_t init) {
    bool duplicate;
    // Read before the type is moved into the record.
    bool constant = type.hasPrefix(prefixConst);
    variable_t& v =
        appendVariable(declarations.variables, declarations.frame, std::move(type), name, duplicate);
    // Thrown after the record and symbol are in place; the new symbol, being latest, is the one
    // getIndexOf and resolve find.
    if (duplicate) throw TypeException("Duplicate definition of identifier %s", name.c_str());
    // Copied, not moved: a constant still needs init for the valuation below.
    v.init = init;
    if (constant) {
        constants.insert(v.symbol);
        constantValuation[v.symbol] = std::move(init);
    }
    return v;
}

variable_t& TimedAutomataSystem::addLocalVariable(function_t& function, scope_t scope, type_t type,
                                                  const std::string& name, expression_t init) {
    bool duplicate;
    variable_t& v = appendVariable(function.locals, scope, std::move(type), name, duplicate);
    if (duplicate) throw TypeException("Duplicate definition of identifier %s", name.c_str());
    v.init = std::move(init);
    return v;
}

void TimedAutomataSystem::addProgressMeasure(declarations_t& declarations, expression_t guard,
                                             expression_t measure) {
    declarations.progress.push_back({std::move(guard), std::move(measure)});
}

template_t& TimedAutomataSystem::addTemplate(const std::string& name, scope_t parameters) {
    // One above the last template's index, 0 for the first.
    int32_t index = templates.empty() ? 0 : templates.back().index + 1;
    template_t& t = templates.emplace_back();
    t.index = index;
    t.symbol = globals.frame.addSymbol(name, type_t::createTemplate(parameters), &t);
    t.parameters = parameters;
    // The body sees its parameters first, then the globals.
    t.frame = scope_t::createScope(globals.frame);
    // Parameter symbols are shared into the frame, still owned by the parameters scope, so a name
    // in the body resolves to a parameter before a global.
    t.frame.add(parameters);
    return t;
}

location_t& template_t::addLocation(const std::string& name, expression_t invariant) {
    bool duplicate = frame.getIndexOf(name) != -1;
    location_t& l = locations.emplace_back();
    l.symbol = frame.addSymbol(name, type_t::kindLocation, &l);
    // Taken from the list size after the insertion: the first location gets 0, the third 2.
    l.index = static_cast<int32_t>(locations.size()) - 1;
    l.invariant = std::move(invariant);
    if (duplicate) throw TypeException("Duplicate definition of %s", name.c_str());
    return l;
}

transition_t& template_t::addTransition(const symbol_t& source, const symbol_t& target) {
    int32_t index = transitions.empty() ? 0 : transitions.back().index + 1;
    transition_t& t = transitions.emplace_back();
    t.index = index;
    // getData answers null when the symbol's data is not a location, leaving that end null.
    t.source = source.getData<location_t>();
    t.target = target.getData<location_t>();
    return t;
}

instance_t& TimedAutomataSystem::addInstance(const std::string& name, template_t& templ) {
    // The one taken name an instance may have is its own template's ("P = P(1);"): the
    // arguments were bound to the template before, and from here on the name stands for
    // the instance, as a later declaration hides an earlier one. Nothing can mean both,
    // so the system line's P is the instance and a later "Q = P();" is no instantiation.
    const int32_t taken = globals.frame.getIndexOf(name);
    // For "P = P(1);" the taken index holds P's template symbol, so this is no duplicate; for the
    // name of a variable or of another template it is.
    const bool duplicate = taken != -1 && globals.frame[taken] != templ.symbol;
    instance_t& i = instances.emplace_back();
    i.symbol = globals.frame.addSymbol(name, type_t::kindInstance, &i);
    i.templ = &templ;
    if (duplicate) throw TypeException("Duplicate definition of identifier %s", name.c_str());
    return i;
}

process_t& TimedAutomataSystem::addProcess(symbol_t& symbol) {
    int32_t index = processes.empty() ? 0 : processes.back().index + 1;
    type_t base = symbol.getType().getBase();
    template_t* templ = nullptr;
    const instance_t* instance = nullptr;
    // instance is assigned inside the test; a symbol of instance base whose data is not an
    // instance falls through to "Not a template".
    if (base == type_t::kindInstance && (instance = symbol.getData<instance_t>()) != nullptr) {
        templ = instance->templ;
    } else if (base == type_t::kindTemplate && (templ = symbol.getData<template_t>()) != nullptr) {
        if (templ->parameters.getSize() > 0) {
            throw TypeException("Invalid use of parameterised template: %s", symbol.getName().c_str());
        }
    } else if (base == type_t::kindProcess) {
        // The name already stands for a process of the system line.
        throw TypeException("Duplicate definition of identifier %s", symbol.getName().c_str());
    } else {
        throw TypeException("Not a template: %s", symbol.getName().c_str());
    }
    process_t& p = processes.emplace_back();
    p.index = index;
    p.templ = templ;
    // Only an instance carries bindings; a parameterless template leaves the mapping empty.
    if (instance != nullptr) p.mapping = instance->mapping;
    // Copied before the caller's handle is overwritten with the process symbol.
    std::string name = symbol.getName();
    // The process type holds the template's frame; the new symbol, latest in the global scope,
    // hides the instance or template name for later lookups.
    symbol = globals.frame.addSymbol(name, type_t::createProcess(templ->frame), &p);
    p.symbol = symbol;
    return p;
}

void TimedAutomataSystem::accept(SystemVisitor& visitor) {
    visitor.visitSystemBefore(this);
    for (variable_t& v : globals.variables) visitor.visitVariable(v);
    for (function_t& f : globals.functions) visitor.visitFunction(f);
    for (template_t& t : templates) {
        // A false answer moves straight on to the next template.
        if (!visitor.visitTemplateBefore(t)) continue;
        for (variable_t& v : t.variables) visitor.visitVariable(v);
        for (function_t& f : t.functions) visitor.visitFunction(f);
        for (location_t& l : t.locations) visitor.visitLocation(l);
        for (transition_t& e : t.transitions) visitor.visitTransition(e);
        visitor.visitTemplateAfter(t);
    }
    for (instance_t& i : instances) visitor.visitInstance(i);
    for (process_t& p : processes) visitor.visitProcess(p);
    visitor.visitSystemAfter(this);
}

} // namespace KIVO
