/*
 * Defines function records where BlockStatement is complete, as the unique_ptr body requires, and
 * adds functions to a block.
 */
#include "kivo/semantics/Declarations.h"

#include "kivo/semantics/Statement.h"

namespace KIVO {

function_t::function_t() = default;
function_t::~function_t() = default;

bool declarations_t::addFunction(type_t type, const std::string& name, function_t*& out) {
    // Checked before the new symbol is added.
    bool duplicate = frame.getIndexOf(name) != -1;
    function_t& f = functions.emplace_back();
    f.symbol = frame.addSymbol(name, std::move(type), &f);
    out = &f;
    return !duplicate;
}

} // namespace KIVO
