/*
 * Parses query text through parser callbacks that push expressions onto a stack. On each
 * property() callback, it type-checks the query, builds a QueryRecord with a formula in a scope
 * made for that query, and pops the operands. Errors from the TypeChecker and from formula
 * building share one ErrorHandler, which parse() empties first.
 */
#include "loading/PropertyBuilder.h"

#include <set>

#include "kivo/input/ParseEntryPoints.h"
#include "kivo/semantics/InterpreterException.h"
#include "kivo/semantics/UndefinedRangeException.h"
#include "model/base/Bug.h"
#include "model/base/RuntimeError.h"
#include "model/formulas/OrExpr.h"

using namespace KIVO;

namespace {

// Adds the arguments of every process whose members e names. The types of process-local
// variables are written with their template's parameters, so the query's ranges and sizes
// need them; a parameter that two named processes bind differently goes to conflicts.
void addMemberArguments(const expression_t& e, valuation_t& mapping, std::set<symbol_t>& conflicts) {
    if (e.empty()) return;
    // Only members of a process are examined; the process_t is the data attached to the symbol of
    // the member's object.
    if (e.getKind() == nodeMember && e[0].getType().getBase() == type_t::kindProcess) {
        const process_t* p = e[0].getSymbol().empty() ? nullptr : e[0].getSymbol().getData<process_t>();
        if (p != nullptr) {
            for (const auto& [parameter, argument] : p->mapping) {
                // emplace keeps the first binding; a later argument that differs marks the
                // parameter as a conflict, while an equal one is ignored.
                auto bound = mapping.emplace(parameter, argument);
                if (!bound.second && !bound.first->second.equal(argument)) conflicts.insert(parameter);
            }
        }
    }
    // Recurses into every child, so processes named deep inside the query, or inside a member's
    // own operands, are found too.
    for (int32_t i = 0; i < e.getSize(); ++i) addMemberArguments(e[i], mapping, conflicts);
}

}  // namespace

process_t PropertyBuilder::queryScope(const expression_t& query) {
    process_t scope;
    // With index kGlobal, every IndexMap lookup made for the query reads the global entries.
    scope.index = IndexMap::kGlobal;
    std::set<symbol_t> conflicts;
    addMemberArguments(query, scope.mapping, conflicts);
    // What needs one of these cannot be evaluated, and is never evaluated with another
    // process's value.
    for (const symbol_t& s : conflicts) scope.mapping.erase(s);
    return scope;
}

PropertyBuilder::PropertyBuilder(Ref<CommonBuilder> model)
    : KIVO::ExpressionBuilder(model->getDocument()), builder(std::move(model)),
      checker(builder->getDocument(), &errors) {}

PropertyBuilder::~PropertyBuilder() = default;

// The expression stack is not touched here; parse() empties it itself.
void PropertyBuilder::clear() {
    properties.clear();
    errors.clear();
}

int32_t PropertyBuilder::parse(const char* text) {
    clear();
    expressions.clear();
    return parseProperty(text, this, &errors);
}

int32_t PropertyBuilder::parse(const std::string& text) {
    clear();
    expressions.clear();
    return parseProperty(text.data(), text.size(), this, &errors);
}

void PropertyBuilder::property(int32_t kind, int32_t line) {
    const int32_t operands = kind == opLeadsTo ? 2 : 1;
    // top(0) is the last expression pushed, so a leads-to query p --> q has p at top(1) and q at
    // top(0).
    if (expressions.size() < static_cast<std::size_t>(operands)) throw Bug("Query without expression");
    if (kind == opLeadsTo) {
        checker.visitProperty(top(1));
        checker.visitProperty(top(0));
    } else {
        checker.visitProperty(top(0));
    }
    // An error of this query or of an earlier one of the same text stops every record.
    if (errors.hasErrors()) {
        // The operands are still popped so that the stack stays in step with the parser.
        popExpressions(operands);
        return;
    }
    QueryRecord record;
    record.line = line;
    record.number = static_cast<int32_t>(properties.size());
    // The expression is taken while its operands are still on the stack.
    record.expression = kind == opLeadsTo
                            ? expression_t::createBinary(position, opLeadsTo, top(1), top(0), type_t::kindUnknown)
                            : top(0);
    Ref<::ExpressionBuilder> formulas = builder->makeExpressionBuilder(queryScope(record.expression));
    try {
        switch (kind) {
            case opExistsEventually:
            case opExistsGlobally:
            case opAlwaysEventually:
            case opAlwaysGlobally:
                record.formula = formulas->buildFormula(record.expression);
                record.type = kind == opExistsEventually  ? queryExistsEventually
                              : kind == opExistsGlobally  ? queryExistsGlobally
                              : kind == opAlwaysEventually ? queryAlwaysEventually
                                                           : queryAlwaysGlobally;
                break;
            case opLeadsTo:
                record.formula = new OrExpr(formulas->buildFormula(top(1)), formulas->buildFormula(top(0)));
                record.type = queryLeadsTo;
                break;
            default: throw Bug("Invalid property type");
        }
    } catch (const Bug&) {
        throw;
    } catch (const InterpreterException&) {
        // Failures that the query's content causes are the query's errors.
        errors.setCurrentPosition(top(0).getPosition());
        errors.handleError("Cannot evaluate the property");
    } catch (const UndefinedRangeException&) {
        errors.setCurrentPosition(top(0).getPosition());
        errors.handleError("Cannot compute the range of the property");
    } catch (const RuntimeError& e) {
        // Handlers are tried in order, so this one only sees a RuntimeError not caught above; its
        // text is passed as an argument, not as a format.
        errors.setCurrentPosition(top(0).getPosition());
        errors.handleError("%s", e.what());
    }
    popExpressions(operands);
    // A formula that was built for a query whose building then reported an error is dropped here.
    if (!errors.hasErrors()) properties.push_back(record);
}
