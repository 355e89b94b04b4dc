/*
 * Parses model text into a TimedAutomataSystem for tests and renders the recorded errors and
 * warnings as strings. The constructor and parseMore each put a new SystemBuilder over the same
 * system and a ScanBuffer over the text, which stays alive while runParser reads it. check then
 * runs the TypeChecker over that system, and diagnose chains these steps.
 */
#include "ModelText.h"

#include <gtest/gtest.h>

#include "kivo/input/ScanBuffer.h"
#include "kivo/input/SystemBuilder.h"
#include "kivo/semantics/TypeChecker.h"

namespace KIVO::test {

// For example, message m with path /a and span 1,1 to 1,6 gives "m @/a 1:1-1:6"; an empty path
// adds nothing, not even the "@".
std::string describe(const error_t& e) {
    std::string text = e.message;
    if (!e.path.empty()) text += " @" + e.path;
    text += " " + std::to_string(e.fline) + ":" + std::to_string(e.fcolumn) + "-" + std::to_string(e.lline) +
            ":" + std::to_string(e.lcolumn);
    return text;
}

// stackLeft and typesLeft are taken before the builder is destroyed, so tests can see what the
// parse left unconsumed.
Model::Model(const std::string& text, bool newSyntax, int32_t part) {
    SystemBuilder builder(&system);
    ScanBuffer buffer(text.c_str());
    parseResult = runParser(&builder, &errors, newSyntax, part);
    stackLeft = builder.getExpressions().size();
    typesLeft = builder.typeStackSize();
}

void Model::check() {
    TypeChecker checker(&system, &errors);
    system.accept(checker);
}

std::vector<expression_t> Model::parseMore(const std::string& text, int32_t part, bool newSyntax) {
    SystemBuilder builder(&system);
    ScanBuffer buffer(text.c_str());
    parseResult = runParser(&builder, &errors, newSyntax, part);
    return builder.getExpressions();
}

std::vector<std::string> Model::errorLines() const {
    std::vector<std::string> lines;
    for (const error_t& e : errors.getErrors()) lines.push_back(describe(e));
    return lines;
}

std::vector<std::string> Model::warningLines() const {
    std::vector<std::string> lines;
    for (const error_t& e : errors.getWarnings()) lines.push_back(describe(e));
    return lines;
}

// A failed lookup records a non-fatal failure naming the symbol and still returns the default
// symbol.
symbol_t Model::global(const std::string& name) const {
    symbol_t s;
    EXPECT_TRUE(const_cast<TimedAutomataSystem&>(system).getGlobals().frame.resolve(name, s)) << name;
    return s;
}

// index must be below the number of templates; the list is walked from its start.
template_t& Model::templ(int32_t index) {
    auto it = system.getTemplates().begin();
    std::advance(it, index);
    return *it;
}

// Globals are searched first, so a global hides a template variable of the same name.
variable_t* Model::variable(const std::string& name) {
    for (variable_t& v : system.getGlobals().variables) {
        if (v.symbol.getName() == name) return &v;
    }
    for (template_t& t : system.getTemplates()) {
        for (variable_t& v : t.variables) {
            if (v.symbol.getName() == name) return &v;
        }
    }
    ADD_FAILURE() << "no variable " << name;
    return nullptr;
}

std::vector<std::string> diagnose(const std::string& text, bool newSyntax, int32_t part) {
    Model model(text, newSyntax, part);
    if (!model.errors.hasErrors()) model.check();
    std::vector<std::string> lines = model.errorLines();
    for (const std::string& w : model.warningLines()) lines.push_back("warning: " + w);
    return lines;
}

} // namespace KIVO::test
