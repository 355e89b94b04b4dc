/*
 * Tests the system of timed automata: globals with built-in type names and a reference clock,
 * constants and their valuation, templates with locations and edges, instances and processes,
 * functions with locals, and the visitor walk. Each add method registers a symbol in a scope and
 * attaches its record, so a test can resolve a name and follow getData back to that record. When a
 * name is already taken, the add methods tested here throw TypeException, yet the record stays
 * appended and the name then resolves to it. RecordingVisitor logs every callback, which fixes the
 * order of the walk.
 */
#include "kivo/semantics/TimedAutomataSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/semantics/Statement.h"
#include "kivo/semantics/TypeException.h"

namespace KIVO {
namespace {

// A shared source position for constants; no check depends on its value.
const position_t at{1, 1, 1, 2};

expression_t num(int32_t v) { return expression_t::createConstant(at, v); }

// Runs f and answers the TypeException message, or a marker string if nothing is thrown, so
// messages can be compared with EXPECT_EQ; other exception types pass through.
template <class F> std::string thrownMessage(F f) {
    try {
        f();
    } catch (const TypeException& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST(TimedAutomataSystemTest, NewSystemHasTheBuiltInNames) {
    TimedAutomataSystem system;
    scope_t global = system.getGlobals().frame;
    // The global frame is the root of the scope tree and has no parent.
    EXPECT_FALSE(global.hasParent());
    struct Row {
        const char* name;
        type_t named;
    } rows[] = {{"bool", type_t::kindBool},
                {"int", type_t::kindInt},
                {"chan", type_t::kindChannel},
                {"clock", type_t::kindClock},
                {"void", type_t::kindVoid}};
    // The five built-in names take indices 0 to 4 in row order, and each is a type-name symbol
    // whose sub type is the kind it names.
    for (int i = 0; i < 5; ++i) {
        symbol_t s;
        ASSERT_TRUE(global.resolve(rows[i].name, s));
        EXPECT_EQ(global.getIndexOf(rows[i].name), i);
        EXPECT_EQ(s.getType().getBase(), type_t::kindTypeName);
        EXPECT_EQ(s.getType().getSub(), rows[i].named);
    }
    // Apart from the type names, a new system holds exactly one global variable: a clock named
    // t(0) with no initialiser.
    ASSERT_EQ(system.getGlobals().variables.size(), 1u);
    const variable_t& t0 = system.getGlobals().variables.front();
    EXPECT_EQ(t0.symbol.getName(), "t(0)");
    EXPECT_EQ(t0.symbol.getType(), type_t::kindClock);
    EXPECT_TRUE(t0.init.empty());
    // getData on the symbol answers the address of the stored record, which is how later tests get
    // from a name to its record.
    EXPECT_EQ(t0.symbol.getData<variable_t>(), &t0);
    EXPECT_TRUE(system.getConstants().empty());
    EXPECT_TRUE(system.getTemplates().empty());
    EXPECT_TRUE(system.getBeforeUpdate().empty());
}

TEST(TimedAutomataSystemTest, ConstantsEnterTheValuation) {
    TimedAutomataSystem system;
    // Only the const-prefixed N becomes a constant, and its initialiser 5 enters the constant
    // valuation; the plain x keeps its initialiser only on its record.
    variable_t& n =
        system.addVariable(system.getGlobals(), type_t::kindInt.setPrefix(true, prefixConst), "N", num(5));
    variable_t& x = system.addVariable(system.getGlobals(), type_t::kindInt, "x", num(1));
    EXPECT_EQ(system.getConstants().count(n.symbol), 1u);
    EXPECT_EQ(system.getConstants().count(x.symbol), 0u);
    ASSERT_EQ(system.getConstantValuation().count(n.symbol), 1u);
    EXPECT_EQ(system.getConstantValuation()[n.symbol].getValue(), 5);
    EXPECT_EQ(system.getConstantValuation().count(x.symbol), 0u);
    EXPECT_EQ(x.init.getValue(), 1);
    EXPECT_EQ(n.symbol.getData<variable_t>(), &n);
}

TEST(TimedAutomataSystemTest, DuplicateVariableThrowsAndTheLaterOneAnswers) {
    TimedAutomataSystem system;
    system.addVariable(system.getGlobals(), type_t::kindInt, "x", num(1));
    // The second x is a const bool; the throw comes after its symbol is bound, so x then resolves
    // to the bool.
    EXPECT_EQ(thrownMessage([&] {
                  system.addVariable(system.getGlobals(), type_t::kindBool.setPrefix(true, prefixConst), "x",
                                     num(2));
              }),
              "Duplicate definition of identifier x");
    symbol_t s;
    ASSERT_TRUE(system.getGlobals().frame.resolve("x", s));
    EXPECT_EQ(s.getType().getBase(), type_t::kindBool);
    // The duplicate's initialiser and constant bookkeeping are not done.
    EXPECT_TRUE(s.getData<variable_t>()->init.empty());
    EXPECT_TRUE(system.getConstants().empty());
    // The count is three, t(0), the first x and the refused duplicate, because the duplicate stays
    // in the list.
    EXPECT_EQ(system.getGlobals().variables.size(), 3u);
}

TEST(TimedAutomataSystemTest, TemplatesSeeParametersThenGlobals) {
    TimedAutomataSystem system;
    system.addVariable(system.getGlobals(), type_t::kindInt, "x", num(0));
    scope_t params = scope_t::createScope();
    symbol_t p = params.addSymbol("p", type_t::kindInt);
    template_t& t = system.addTemplate("P", params);
    // Template indices count up from 0 in the order the templates are added.
    EXPECT_EQ(t.index, 0);
    EXPECT_EQ(system.addTemplate("Q", scope_t::createScope()).index, 1);
    EXPECT_EQ(t.symbol.getType().getBase(), type_t::kindTemplate);
    EXPECT_EQ(t.symbol.getType().getParameters(), params);
    EXPECT_EQ(t.symbol.getData<template_t>(), &t);
    // A template's frame is a child of the global frame and resolves the parameters itself, so a
    // name is looked up among the parameters first and the globals second.
    EXPECT_EQ(t.frame.getParent(), system.getGlobals().frame);
    symbol_t s;
    ASSERT_TRUE(t.frame.resolve("p", s));
    EXPECT_EQ(s, p);
    // A local x is no duplicate of the global one; a local p is one of the parameter.
    EXPECT_NO_THROW(system.addVariable(t, type_t::kindInt, "x", num(0)));
    EXPECT_EQ(thrownMessage([&] { system.addVariable(t, type_t::kindInt, "p", num(0)); }),
              "Duplicate definition of identifier p");
}

TEST(TimedAutomataSystemTest, LocationsAndEdges) {
    TimedAutomataSystem system;
    template_t& t = system.addTemplate("P", scope_t::createScope());
    // An empty expression stands for no invariant; location indices count from 0 within each
    // template.
    location_t& idle = t.addLocation("idle", expression_t());
    location_t& busy = t.addLocation("busy", num(1));
    EXPECT_EQ(idle.index, 0);
    EXPECT_EQ(busy.index, 1);
    EXPECT_EQ(busy.invariant.getValue(), 1);
    EXPECT_EQ(idle.symbol.getType(), type_t::kindLocation);
    EXPECT_EQ(idle.symbol.getData<location_t>(), &idle);
    // A duplicate location throws with its own wording and is still appended, which makes three
    // locations.
    EXPECT_EQ(thrownMessage([&] { t.addLocation("idle", expression_t()); }), "Duplicate definition of idle");
    EXPECT_EQ(t.locations.size(), 3u);

    // Edges name their ends by location symbol; the transition stores pointers to the location
    // records and starts with an empty guard, sync and assignment.
    transition_t& e0 = t.addTransition(idle.symbol, busy.symbol);
    transition_t& e1 = t.addTransition(busy.symbol, idle.symbol);
    EXPECT_EQ(e0.index, 0);
    EXPECT_EQ(e1.index, 1);
    EXPECT_EQ(e0.source, &idle);
    EXPECT_EQ(e0.target, &busy);
    EXPECT_TRUE(e0.guard.empty());
    EXPECT_TRUE(e0.sync.empty());
    EXPECT_TRUE(e0.assign.empty());
}

TEST(TimedAutomataSystemTest, Processes) {
    TimedAutomataSystem system;
    scope_t params = scope_t::createScope();
    symbol_t p = params.addSymbol("p", type_t::kindInt);
    template_t& withParams = system.addTemplate("P", params);
    template_t& plain = system.addTemplate("R", scope_t::createScope());
    plain.addLocation("idle", expression_t());
    // An instance binds a template, and its mapping from parameter symbols to arguments is filled
    // in after the call.
    instance_t& a = system.addInstance("A", withParams);
    a.mapping[p] = num(1);
    instance_t& b = system.addInstance("B", withParams);
    b.mapping[p] = num(2);
    EXPECT_EQ(a.symbol.getType(), type_t::kindInstance);
    EXPECT_EQ(a.templ, &withParams);

    symbol_t sb = b.symbol, sa = a.symbol;
    // addProcess rewrites the symbol variable it is given into the process symbol, so the test
    // passes copies and checks afterwards that each copy equals its process symbol.
    process_t& pb = system.addProcess(sb);
    process_t& pa = system.addProcess(sa);
    // Process indices follow the order of the addProcess calls, not the order the instances were
    // made: B, added first, gets 0.
    EXPECT_EQ(pb.index, 0);
    EXPECT_EQ(pa.index, 1);
    EXPECT_EQ(pb.templ, &withParams);
    // The process carries the instance's mapping, so B's argument 2 is found under p.
    EXPECT_EQ(pb.mapping.at(p).getValue(), 2);
    // The name now resolves to the process, whose scope is the template's frame.
    EXPECT_EQ(sb, pb.symbol);
    EXPECT_EQ(sb.getType().getBase(), type_t::kindProcess);
    EXPECT_EQ(sb.getType().getScope(), withParams.frame);
    EXPECT_EQ(sb.getData<process_t>(), &pb);
    symbol_t resolved;
    ASSERT_TRUE(system.getGlobals().frame.resolve("B", resolved));
    EXPECT_EQ(resolved, pb.symbol);

    symbol_t sr = plain.symbol;
    // A template without parameters can become a process directly, with an empty mapping and the
    // template frame as its scope, where idle has index 0.
    process_t& pr = system.addProcess(sr);
    EXPECT_EQ(pr.index, 2);
    EXPECT_TRUE(pr.mapping.empty());
    EXPECT_EQ(sr.getType().getScope().getIndexOf("idle"), 0);

    symbol_t sp = withParams.symbol;
    // A parameterised template needs an instance first, and a symbol of any other kind is refused;
    // neither failure adds a process, so three remain.
    EXPECT_EQ(thrownMessage([&] { system.addProcess(sp); }), "Invalid use of parameterised template: P");
    variable_t& v = system.addVariable(system.getGlobals(), type_t::kindInt, "v", expression_t());
    symbol_t sv = v.symbol;
    EXPECT_EQ(thrownMessage([&] { system.addProcess(sv); }), "Not a template: v");
    EXPECT_EQ(system.getProcesses().size(), 3u);
}

TEST(TimedAutomataSystemTest, InstancesAndProcessesRefuseTakenNames) {
    TimedAutomataSystem system;
    template_t& t = system.addTemplate("T", scope_t::createScope());
    system.addTemplate("U", scope_t::createScope());
    system.addVariable(system.getGlobals(), type_t::kindInt, "g", expression_t());
    system.addInstance("A", t);
    // The names are taken in turn by a variable, a template, an instance, a built-in type name and
    // the reference clock, and each addInstance call throws the duplicate message.
    for (const char* name : {"g", "U", "A", "int", "t(0)"}) {
        EXPECT_EQ(thrownMessage([&] { system.addInstance(name, t); }),
                  std::string("Duplicate definition of identifier ") + name);
        // As with variables, the later record answers for the name.
        symbol_t resolved;
        ASSERT_TRUE(system.getGlobals().frame.resolve(name, resolved));
        EXPECT_EQ(resolved.getType().getBase(), type_t::kindInstance) << name;
    }
    // A process made from an instance takes the instance's name in the global scope, so a second
    // process for the same instance is a duplicate and is not kept.
    symbol_t b = system.addInstance("B", t).symbol;
    system.addProcess(b);
    symbol_t again = b;
    EXPECT_EQ(thrownMessage([&] { system.addProcess(again); }), "Duplicate definition of identifier B");
    EXPECT_EQ(system.getProcesses().size(), 1u);

    // An instance may take its own template's name, and then hides the template; a
    // second instance of that name meets the first instance, not the template.
    instance_t& named = system.addInstance("T", t);
    symbol_t resolved;
    ASSERT_TRUE(system.getGlobals().frame.resolve("T", resolved));
    EXPECT_EQ(resolved, named.symbol);
    EXPECT_EQ(named.templ, &t);
    EXPECT_EQ(thrownMessage([&] { system.addInstance("T", t); }), "Duplicate definition of identifier T");
    symbol_t listed = named.symbol;
    // The process made from the instance named T still reaches the template through the instance
    // record.
    EXPECT_EQ(system.addProcess(listed).templ, &t);
}

TEST(TimedAutomataSystemTest, FunctionsAndLocals) {
    TimedAutomataSystem system;
    function_t* f = nullptr;
    type_t ft = type_t::createFunction(scope_t::createScope(), type_t::kindInt);
    // addFunction answers whether the name was new and hands back the record through its out
    // parameter.
    EXPECT_TRUE(system.getGlobals().addFunction(ft, "f", f));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->symbol.getData<function_t>(), f);
    function_t* again = nullptr;
    // A second f answers false but still makes and keeps a new record, so the list holds two.
    EXPECT_FALSE(system.getGlobals().addFunction(ft, "f", again));
    EXPECT_NE(again, f);
    EXPECT_EQ(system.getGlobals().functions.size(), 2u);

    scope_t block = scope_t::createScope(system.getGlobals().frame);
    f->body = std::make_unique<BlockStatement>(block);
    // A local goes into the given block's scope and is also listed on the function; the first one
    // takes index 0.
    variable_t& local = system.addLocalVariable(*f, block, type_t::kindInt, "l", num(3));
    EXPECT_EQ(local.init.getValue(), 3);
    EXPECT_EQ(block.getIndexOf("l"), 0);
    EXPECT_EQ(f->locals.size(), 1u);
    // A duplicate local throws, stays listed without its initialiser, and raises the count to two.
    EXPECT_EQ(thrownMessage([&] { system.addLocalVariable(*f, block, type_t::kindInt, "l", num(4)); }),
              "Duplicate definition of identifier l");
    EXPECT_EQ(f->locals.size(), 2u);
    EXPECT_TRUE(f->locals.back().init.empty());
    // Locals are no constants, even when declared const.
    system.addLocalVariable(*f, block, type_t::kindInt.setPrefix(true, prefixConst), "k", num(1));
    EXPECT_TRUE(system.getConstants().empty());

    // A progress measure with an empty guard is stored as given.
    system.addProgressMeasure(system.getGlobals(), expression_t(), num(1));
    ASSERT_EQ(system.getGlobals().progress.size(), 1u);
    EXPECT_TRUE(system.getGlobals().progress.front().guard.empty());

    // The before and after update expressions are stored and handed back unchanged.
    system.setBeforeUpdate(num(7));
    system.setAfterUpdate(num(8));
    EXPECT_EQ(system.getBeforeUpdate().getValue(), 7);
    EXPECT_EQ(system.getAfterUpdate().getValue(), 8);
}

// Logs each callback by name; visitTemplateBefore answers false for the template named by skip.
class RecordingVisitor : public SystemVisitor {
public:
    std::vector<std::string> log;
    std::string skip;

    void visitSystemBefore(TimedAutomataSystem*) override { log.push_back("system-before"); }
    void visitSystemAfter(TimedAutomataSystem*) override { log.push_back("system-after"); }
    void visitVariable(variable_t& v) override { log.push_back("variable " + v.symbol.getName()); }
    bool visitTemplateBefore(template_t& t) override {
        log.push_back("template " + t.symbol.getName());
        // Answering false skips the template's contents and its end callback, as the second walk
        // shows.
        return t.symbol.getName() != skip;
    }
    void visitTemplateAfter(template_t& t) override { log.push_back("end " + t.symbol.getName()); }
    void visitLocation(location_t& l) override { log.push_back("location " + l.symbol.getName()); }
    void visitTransition(transition_t& e) override { log.push_back("edge " + std::to_string(e.index)); }
    void visitInstance(instance_t& i) override { log.push_back("instance " + i.symbol.getName()); }
    void visitProcess(process_t& p) override { log.push_back("process " + p.symbol.getName()); }
    void visitFunction(function_t& f) override { log.push_back("function " + f.symbol.getName()); }
};

TEST(TimedAutomataSystemTest, VisitingOrderIsFixed) {
    TimedAutomataSystem system;
    type_t ft = type_t::createFunction(scope_t::createScope(), type_t::kindVoid);
    function_t* f;
    system.getGlobals().addFunction(ft, "g", f);
    system.addVariable(system.getGlobals(), type_t::kindInt, "x", expression_t());
    for (const char* name : {"P", "Q"}) {
        // Inside each template a function, a location, a variable, a second location and two edges
        // are added in mixed order, so the log shows the walk's own order, not the order of
        // adding.
        template_t& t = system.addTemplate(name, scope_t::createScope());
        t.addFunction(ft, std::string("f") + name, f);
        location_t& a = t.addLocation(std::string("a") + name, expression_t());
        system.addVariable(t, type_t::kindInt, std::string("v") + name, expression_t());
        location_t& b = t.addLocation(std::string("b") + name, expression_t());
        t.addTransition(a.symbol, b.symbol);
        t.addTransition(b.symbol, a.symbol);
    }
    system.addInstance("I", system.getTemplates().front());
    symbol_t q = system.getTemplates().back().symbol;
    system.addProcess(q);

    RecordingVisitor all;
    // The walk runs: system start, global variables, global functions, then per template its
    // variables, functions, locations, edges and end, then instances, processes and system end;
    // edge numbers restart in each template.
    system.accept(all);
    std::vector<std::string> expected = {
        "system-before", "variable t(0)", "variable x",  "function g",  "template P",  "variable vP",
        "function fP",   "location aP",   "location bP", "edge 0",      "edge 1",      "end P",
        "template Q",    "variable vQ",   "function fQ", "location aQ", "location bQ", "edge 0",
        "edge 1",        "end Q",         "instance I",  "process Q",   "system-after"};
    EXPECT_EQ(all.log, expected);

    RecordingVisitor skipping;
    skipping.skip = "P";
    system.accept(skipping);
    expected = {"system-before", "variable t(0)", "variable x",  "function g",  "template P", "template Q",
                "variable vQ",   "function fQ",   "location aQ", "location bQ", "edge 0",     "edge 1",
                "end Q",         "instance I",    "process Q",   "system-after"};
    EXPECT_EQ(skipping.log, expected);

    SystemVisitor defaults; // every default does nothing and visits every template
    // Nothing is asserted; the walk with every default only has to complete.
    system.accept(defaults);
}

} // namespace
} // namespace KIVO
