#ifndef OSTREL_ENGINE_NORMALISATION_LOCALCLOCKTABLES_H
#define OSTREL_ENGINE_NORMALISATION_LOCALCLOCKTABLES_H

#include <cstddef>
#include <set>
#include <vector>

#include "engine/normalisation/NormalisationInfo.h"
#include "model/formulas/AbstractTCTLExpression.h"
#include "model/runtime/ControlState.h"
#include "model/runtime/Process.h"
#include "model/runtime/System.h"
#include "model/runtime/Transition.h"

// tables[process][location][clock], for clocks 0 .. clockCount - 1, joined by maximum: every
// location starts from none raised by the query, then by its invariant and its outgoing
// clock guards, and takes an edge target's value of every clock the edge does not reset,
// until nothing changes. raise(row, info) joins what info gives into row. The active
// clocks (a flag) and the local maxima (a constant) are such tables; built at load time.
template <class Value, class Raise>
void buildLocalClockTables(const System& system, const NormalisationInfo& query, int clockCount, Value none,
                           Raise raise, std::vector<std::vector<std::vector<Value>>>& tables) {
    std::vector<Value> start(std::size_t(clockCount), none);
    raise(start, query);
    auto raiseByFormula = [&raise](std::vector<Value>& row, const Ref<AbstractTCTLExpression>& formula) {
        if (!formula) return;
        NormalisationInfo info;
        info.collect(*formula);
        raise(row, info);
    };
    tables.assign(std::size_t(system.getProcessCount()), {});
    for (int p = 0; p < system.getProcessCount(); ++p) {
        const Process* process = system.getProcess(p);
        auto& locations = tables[std::size_t(p)];
        locations.assign(std::size_t(process->getLocationCount()), start);
        for (int l = 0; l < process->getLocationCount(); ++l) {
            auto& row = locations[std::size_t(l)];
            raiseByFormula(row, process->getControlState(l)->getInvariant());
            for (const Ref<Transition>& t : process->getOutgoing(l)) raiseByFormula(row, t->getClockGuard());
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (const Ref<Transition>& t : process->getTransitions()) {
                Value* source = locations[std::size_t(t->getSource())].data();
                const Value* target = locations[std::size_t(t->getTarget())].data();
                const std::set<int32_t>& resets = t->getResetClocks();
                for (int k = 0; k < clockCount; ++k) {
                    if (source[k] >= target[k] || resets.count(k) > 0) continue;
                    source[k] = target[k];
                    changed = true;
                }
            }
        }
    }
}

#endif
