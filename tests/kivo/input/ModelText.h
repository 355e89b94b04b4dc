// Reads model text into a parsed system for tests: the grammar drives a SystemBuilder,
// and the type checker runs when the parse recorded no error.
#ifndef OSTREL_TESTS_KIVO_INPUT_MODEL_TEXT_H
#define OSTREL_TESTS_KIVO_INPUT_MODEL_TEXT_H

#include <cstdint>
#include <string>
#include <vector>

#include "kivo/input/Parser.h"
#include "kivo/semantics/ErrorHandler.h"
#include "kivo/semantics/Expression.h"
#include "kivo/semantics/TimedAutomataSystem.h"

namespace KIVO::test {

// A parsed system with its error list.
struct Model {
    TimedAutomataSystem system;
    ErrorHandler errors;
    int32_t parseResult = 0;
    size_t stackLeft = 0; // expressions the builder still holds after the parse
    size_t typesLeft = 0; // open type entries after the parse

    // Parses the text as the part (a whole new-syntax file by default).
    explicit Model(const std::string& text, bool newSyntax = true, int32_t part = partFile);
    // Runs the type checker over the system, as the parse entry points do.
    void check();
    // Parses more text into the same system (names resolve in the global scope) and
    // answers the expressions the builder was left with, such as the one of part 10.
    std::vector<expression_t> parseMore(const std::string& text, int32_t part = partExpression,
                                        bool newSyntax = true);

    // "message @path line:column-line:column" per error or warning, in order.
    std::vector<std::string> errorLines() const;
    std::vector<std::string> warningLines() const;

    // The global symbol of the name (fails the test when there is none).
    symbol_t global(const std::string& name) const;
    template_t& templ(int32_t index);
    // The first variable of the name among the globals and the templates' variables.
    variable_t* variable(const std::string& name);
};

// Parses and checks; answers the errors, then the warnings (marked "warning: ").
std::vector<std::string> diagnose(const std::string& text, bool newSyntax = true, int32_t part = partDeclaration);

std::string describe(const error_t& error);

} // namespace KIVO::test

#endif
