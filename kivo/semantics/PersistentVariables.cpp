/*
 * Visitor callbacks that fill one symbol set with what is persistent: variables that are not
 * constant, and template parameters that are references or not constant.
 */
#include "kivo/semantics/PersistentVariables.h"

#include "kivo/semantics/TimedAutomataSystem.h"

namespace KIVO {

void PersistentVariables::visitVariable(variable_t& variable) {
    if (!variable.symbol.getType().hasPrefix(prefixConst)) variables.insert(variable.symbol);
}

void PersistentVariables::visitTemplateAfter(template_t& templ) {
    for (int32_t i = 0; i < templ.parameters.getSize(); ++i) {
        symbol_t parameter = templ.parameters[i];
        type_t type = parameter.getType();
        // A reference parameter counts even when its type is constant; only constant value
        // parameters are left out.
        if (type.hasPrefix(prefixReference) || !type.hasPrefix(prefixConst)) variables.insert(parameter);
    }
}

} // namespace KIVO
