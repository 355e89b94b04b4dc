/*
 * Checks how ContextVisitor builds the element path that errors and warnings carry, for
 * declaration, parameter and instantiation places and for labels under a template's locations and
 * transitions. A small checker subclass sets the path for each label and then reports it, so each
 * recorded entry pairs that path with the expression's position. visitTemplateBefore and
 * visitTemplateAfter switch paths between the /nta and /nta/template[n] prefixes. Indices are
 * one-based, and the last test shows that they follow a record's element field rather than its
 * place in the list.
 */
#include "kivo/semantics/ContextVisitor.h"

#include <gtest/gtest.h>

#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/TimedAutomataSystem.h"

namespace KIVO {
namespace {

// Reports one problem per label it meets, as a checker would.
class LabelChecker : public ContextVisitor {
public:
    using ContextVisitor::ContextVisitor;

    void visitVariable(variable_t& v) override {
        // Each set call comes before its report because handleError takes the path from the
        // visitor's current state; reporting first would attach the previous place's path.
        setDeclarationPath();
        if (!v.init.empty()) handleError(v.init, "declaration");
    }
    void visitLocation(location_t& l) override {
        setInvariantPath(l);
        // Only non-empty labels are reported, so l0 and the first transition add nothing in the
        // first test.
        if (!l.invariant.empty()) handleWarning(l.invariant, "invariant");
    }
    void visitTransition(transition_t& e) override {
        setGuardPath(e);
        if (!e.guard.empty()) handleError(e.guard, "guard");
        setSyncPath(e);
        // The message holds a format directive on purpose; the first test expects it stored
        // verbatim.
        if (!e.sync.empty()) handleError(e.sync, "sync %s");
        setAssignmentPath(e);
        if (!e.assign.empty()) handleError(e.assign, "assign");
    }
    void visitProcess(process_t&) override {
        setInstantiationPath();
        // An empty expression has no position, so this entry carries -1 for all four coordinates.
        handleError(expression_t(), "process");
    }
};

TEST(ContextVisitorTest, ErrorsCarryTheElementPathAndTheExpressionsPosition) {
    TimedAutomataSystem system;
    system.addVariable(system.getGlobals(), type_t::kindInt, "g",
                       expression_t::createConstant({1, 9, 1, 10}, 0));
    system.addTemplate("A", scope_t::createScope());
    // B is the second template, hence template[2] in every path below; A adds nothing but that
    // offset.
    template_t& t = system.addTemplate("B", scope_t::createScope());
    system.addVariable(t, type_t::kindInt, "l", expression_t::createConstant({2, 1, 2, 2}, 0));
    location_t& l0 = t.addLocation("l0", expression_t());
    location_t& l1 = t.addLocation("l1", expression_t::createConstant({3, 5, 3, 9}, 1));
    t.addTransition(l0.symbol, l1.symbol);
    // Only this second transition has labels, so all three label errors name transition[2].
    transition_t& e = t.addTransition(l1.symbol, l0.symbol);
    e.guard = expression_t::createConstant({4, 1, 4, 3}, 1);
    e.sync = expression_t::createConstant({5, 1, 5, 3}, 1);
    e.assign = expression_t::createConstant({6, 1, 7, 3}, 1);
    symbol_t s = t.symbol;
    // The process gives the sixth and last error, at /nta/instantiation.
    system.addProcess(s);

    ErrorHandler handler;
    LabelChecker checker(&handler);
    system.accept(checker);

    const auto& errors = handler.getErrors();
    // The six errors come in visiting order: g, l, guard, sync, assign, process. The invariant of
    // l1 is the only warning.
    ASSERT_EQ(errors.size(), 6u);
    EXPECT_EQ(errors[0].path, "/nta/declaration");
    EXPECT_EQ(errors[0].position(), (position_t{1, 9, 1, 10}));
    EXPECT_EQ(errors[1].path, "/nta/template[2]/declaration");
    EXPECT_EQ(errors[2].path, "/nta/template[2]/transition[2]/label[@kind=\"guard\"]");
    EXPECT_EQ(errors[2].position(), (position_t{4, 1, 4, 3}));
    EXPECT_EQ(errors[3].path, "/nta/template[2]/transition[2]/label[@kind=\"synchronisation\"]");
    EXPECT_EQ(errors[3].message, "sync %s"); // recorded as text, never as a format
    EXPECT_EQ(errors[4].path, "/nta/template[2]/transition[2]/label[@kind=\"assignment\"]");
    EXPECT_EQ(errors[4].position(), (position_t{6, 1, 7, 3}));
    EXPECT_EQ(errors[5].path, "/nta/instantiation");
    EXPECT_EQ(errors[5].position(), (position_t{-1, -1, -1, -1}));
    ASSERT_EQ(handler.getWarnings().size(), 1u);
    EXPECT_EQ(handler.getWarnings()[0].path, "/nta/template[2]/location[2]/label[@kind=\"invariant\"]");
    EXPECT_EQ(handler.getWarnings()[0].position(), (position_t{3, 5, 3, 9}));
}

TEST(ContextVisitorTest, PathsOutsideAndInsideTemplates) {
    TimedAutomataSystem system;
    template_t& t = system.addTemplate("A", scope_t::createScope());
    // A null handler is accepted; paths can still be built and read.
    ContextVisitor v(nullptr);
    EXPECT_EQ(v.get(), "");
    v.setDeclarationPath();
    EXPECT_EQ(v.get(), "/nta/declaration");
    // Entering the template switches later declaration and parameter paths to the template[1]
    // prefix.
    EXPECT_TRUE(v.visitTemplateBefore(t));
    v.setDeclarationPath();
    EXPECT_EQ(v.get(), "/nta/template[1]/declaration");
    v.setParameterPath();
    EXPECT_EQ(v.get(), "/nta/template[1]/parameter");
    location_t& l = t.addLocation("x", expression_t());
    for (int i = 0; i < 3; ++i) t.addLocation("y" + std::to_string(i), expression_t());
    // The fourth location added gives location[4].
    v.setInvariantPath(t.locations.back());
    EXPECT_EQ(v.get(), "/nta/template[1]/location[4]/label[@kind=\"invariant\"]");
    v.setGuardPath(t.addTransition(l.symbol, l.symbol));
    // Each set call replaces the whole path, so only the second transition's guard remains.
    v.setGuardPath(t.addTransition(l.symbol, l.symbol));
    EXPECT_EQ(v.get(), "/nta/template[1]/transition[2]/label[@kind=\"guard\"]");
    // Leaving the template drops the prefix again.
    v.visitTemplateAfter(t);
    v.setDeclarationPath();
    EXPECT_EQ(v.get(), "/nta/declaration");
    v.clearPath();
    EXPECT_EQ(v.get(), "");
    // Without an error handler nothing is recorded and nothing fails.
    v.handleError(expression_t(), "ignored");
    v.handleWarning(expression_t(), "ignored");
}

// Records read from a document carry their place in it, which differs from their index
// after empty elements that declared nothing.
TEST(ContextVisitorTest, RecordsAreNamedByTheirPlaceInTheDocument) {
    TimedAutomataSystem system;
    template_t& t = system.addTemplate("A", scope_t::createScope());
    // Element numbers are zero-based: 2 gives template[3], 4 gives location[5] and 1 gives
    // transition[2], even though each record is the first in its list.
    t.element = 2;
    location_t& l = t.addLocation("l", expression_t());
    l.element = 4;
    transition_t& e = t.addTransition(l.symbol, l.symbol);
    e.element = 1;
    ContextVisitor v(nullptr);
    v.visitTemplateBefore(t);
    v.setDeclarationPath();
    EXPECT_EQ(v.get(), "/nta/template[3]/declaration");
    v.setParameterPath();
    EXPECT_EQ(v.get(), "/nta/template[3]/parameter");
    v.setInvariantPath(l);
    EXPECT_EQ(v.get(), "/nta/template[3]/location[5]/label[@kind=\"invariant\"]");
    v.setGuardPath(e);
    EXPECT_EQ(v.get(), "/nta/template[3]/transition[2]/label[@kind=\"guard\"]");
    v.setSyncPath(e);
    EXPECT_EQ(v.get(), "/nta/template[3]/transition[2]/label[@kind=\"synchronisation\"]");
    v.setAssignmentPath(e);
    EXPECT_EQ(v.get(), "/nta/template[3]/transition[2]/label[@kind=\"assignment\"]");
}

} // namespace
} // namespace KIVO
