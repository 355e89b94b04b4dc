#ifndef OSTREL_KIVO_SEMANTICS_PERSISTENT_VARIABLES_H
#define OSTREL_KIVO_SEMANTICS_PERSISTENT_VARIABLES_H

#include "kivo/semantics/Expression.h"
#include "kivo/semantics/SystemVisitor.h"

namespace KIVO {

// Collects the symbols whose value can change or is unknown when the model is
// instantiated: every variable that is not constant and every template parameter except
// constant value parameters. Function locals are never visited, so never persistent.
class PersistentVariables : public SystemVisitor {
public:
    void visitVariable(variable_t& variable) override;
    void visitTemplateAfter(template_t& templ) override;

    const SymbolSet& getVariables() const { return variables; }

private:
    SymbolSet variables;
};

} // namespace KIVO

#endif
