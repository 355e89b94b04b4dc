#ifndef OSTREL_KIVO_SEMANTICS_DECLARATIONS_H
#define OSTREL_KIVO_SEMANTICS_DECLARATIONS_H

#include <list>
#include <memory>
#include <set>
#include <string>

#include "kivo/semantics/Expression.h"
#include "kivo/semantics/Scope.h"
#include "kivo/semantics/Symbol.h"
#include "kivo/semantics/Type.h"

namespace KIVO {

class BlockStatement;

// The records below live in lists whose elements never move, because symbols point at
// them through their user data.

// A variable; its symbol's data points to this record.
struct variable_t {
    symbol_t symbol;
    expression_t init; // the initialiser, empty when none
};

// A function; its symbol's data points to this record.
struct function_t {
    symbol_t symbol;              // type of base kindFunction
    std::set<symbol_t> changes;   // the symbols the body may write
    std::list<variable_t> locals; // its local variables
    std::unique_ptr<BlockStatement> body;

    function_t();
    ~function_t();
    function_t(const function_t&) = delete;
    function_t& operator=(const function_t&) = delete;
};

struct progress_t {
    expression_t guard; // empty when none
    expression_t measure;
};

// One block of declarations.
struct declarations_t {
    scope_t frame;
    std::list<variable_t> variables;
    std::list<function_t> functions;
    std::list<progress_t> progress;

    // Adds an empty function of the type to the frame and returns its record through
    // out. Answers false (the function is added all the same) when the name was already
    // defined in the frame.
    bool addFunction(type_t type, const std::string& name, function_t*& out);
};

} // namespace KIVO

#endif
