#include "engine/normalisation/ActiveClockReductionFilter.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "model/formulas/AbstractTCTLExpression.h"
#include "model/runtime/ControlState.h"
#include "model/runtime/Process.h"
#include "model/runtime/Transition.h"
#include "model/states/GlobalState.h"
#include "model/tables/ClockInfo.h"
#include "model/zones/UnpackedRegion.h"

void ActiveClockReductionFilter::setProperty(const char* name, const PropertyValue& value) {
    if (std::strcmp(name, "system") == 0) {
        system = value.get<System>();
    } else if (std::strcmp(name, "expression_info") == 0) {
        if (const NormalisationInfo* info = value.get<NormalisationInfo>()) query = *info;
    }
}

namespace {

void mark(std::vector<uint8_t>& row, const std::set<int32_t>& clocks) {
    for (int32_t k : clocks)
        if (k >= 0 && k < static_cast<int32_t>(row.size())) row[std::size_t(k)] = 1;
}

void markFormula(std::vector<uint8_t>& row, const Ref<AbstractTCTLExpression>& formula) {
    if (!formula) return;
    NormalisationInfo info;
    info.collect(*formula);
    std::set<int32_t> clocks;
    info.addActiveClocks(clocks);
    mark(row, clocks);
}

}  // namespace

void ActiveClockReductionFilter::init() {
    clockCount = std::max(ClockInfo::size(), 1);
    active.clear();
    if (!system) return;
    std::set<int32_t> queryClocks;
    query.addActiveClocks(queryClocks);
    active.resize(std::size_t(system->getProcessCount()));
    for (int p = 0; p < system->getProcessCount(); ++p) {
        const Process* process = system->getProcess(p);
        auto& locations = active[std::size_t(p)];
        locations.assign(std::size_t(process->getLocationCount()),
                         std::vector<uint8_t>(std::size_t(clockCount), 0));
        for (int l = 0; l < process->getLocationCount(); ++l) {
            auto& row = locations[std::size_t(l)];
            mark(row, queryClocks);
            markFormula(row, process->getControlState(l)->getInvariant());
            for (const Ref<Transition>& t : process->getOutgoing(l)) markFormula(row, t->getClockGuard());
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (const Ref<Transition>& t : process->getTransitions()) {
                auto& source = locations[std::size_t(t->getSource())];
                const auto& target = locations[std::size_t(t->getTarget())];
                const std::set<int32_t>& resets = t->getResetClocks();
                for (int k = 0; k < clockCount; ++k) {
                    if (!target[std::size_t(k)] || source[std::size_t(k)] || resets.count(k) > 0)
                        continue;
                    source[std::size_t(k)] = 1;
                    changed = true;
                }
            }
        }
    }
}

bool ActiveClockReductionFilter::isActive(int process, int location, int clock) const {
    return active[std::size_t(process)][std::size_t(location)][std::size_t(clock)] != 0;
}

void ActiveClockReductionFilter::freedIn(const GlobalState* state, ClockSet& freed) const {
    freed.reset();
    if (!system) return;
    for (int k = 1; k < clockCount; ++k) freed.set(std::size_t(k));
    for (int p = 0; p < system->getProcessCount(); ++p) {
        const auto& row = active[std::size_t(p)][std::size_t(state->location(p))];
        for (int k = 1; k < clockCount; ++k)
            if (row[std::size_t(k)]) freed.reset(std::size_t(k));
    }
    const int tau = ClockInfo::getTauIndex();
    if (tau >= 0 && tau < clockCount) freed.reset(std::size_t(tau));
}

bool ActiveClockReductionFilter::put(Successor* successor) {
    GlobalState* state = successor->first;
    ClockSet freed;
    freedIn(state, freed);
    UnpackedRegion* zone = state->getUnpackedZone();
    for (int k = 1; k < clockCount; ++k)
        if (freed.test(std::size_t(k))) zone->freeClock(k);
    return output->put(successor);
}
