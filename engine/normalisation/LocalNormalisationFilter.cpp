#include "engine/normalisation/LocalNormalisationFilter.h"

#include <algorithm>
#include <cstring>

#include "model/formulas/AbstractTCTLExpression.h"
#include "model/runtime/ControlState.h"
#include "model/runtime/Process.h"
#include "model/runtime/Transition.h"
#include "model/states/GlobalState.h"
#include "model/tables/ClockInfo.h"
#include "model/zones/UnpackedRegion.h"

void LocalNormalisationFilter::setProperty(const char* name, const PropertyValue& value) {
    if (std::strcmp(name, "system") == 0) {
        system = value.get<System>();
    } else if (std::strcmp(name, "expression_info") == 0) {
        if (const NormalisationInfo* info = value.get<NormalisationInfo>()) query = *info;
    }
}

namespace {

void raiseTo(std::vector<int32_t>& row, const std::vector<int32_t>& maxima) {
    const std::size_t n = std::min(row.size(), maxima.size());
    for (std::size_t k = 0; k < n; ++k) row[k] = std::max(row[k], maxima[k]);
}

void raiseTo(std::vector<int32_t>& row, const Ref<AbstractTCTLExpression>& formula) {
    if (!formula) return;
    NormalisationInfo info;
    info.collect(*formula);
    raiseTo(row, info.getMaxima());
}

}  // namespace

void LocalNormalisationFilter::init() {
    clockCount = std::max(ClockInfo::size(), 1);
    local.clear();
    maxima.assign(std::size_t(clockCount), NormalisationInfo::kInactive);
    if (!system) return;
    local.resize(std::size_t(system->getProcessCount()));
    for (int p = 0; p < system->getProcessCount(); ++p) {
        const Process* process = system->getProcess(p);
        auto& locations = local[std::size_t(p)];
        locations.assign(std::size_t(process->getLocationCount()),
                         std::vector<int32_t>(std::size_t(clockCount), NormalisationInfo::kInactive));
        for (int l = 0; l < process->getLocationCount(); ++l) {
            auto& row = locations[std::size_t(l)];
            raiseTo(row, query.getMaxima());
            raiseTo(row, process->getControlState(l)->getInvariant());
            for (const Ref<Transition>& t : process->getOutgoing(l)) raiseTo(row, t->getClockGuard());
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (const Ref<Transition>& t : process->getTransitions()) {
                auto& source = locations[std::size_t(t->getSource())];
                const auto& target = locations[std::size_t(t->getTarget())];
                const std::set<int32_t>& resets = t->getResetClocks();
                for (int k = 0; k < clockCount; ++k) {
                    if (source[std::size_t(k)] >= target[std::size_t(k)] || resets.count(k) > 0)
                        continue;
                    source[std::size_t(k)] = target[std::size_t(k)];
                    changed = true;
                }
            }
        }
    }
}

bool LocalNormalisationFilter::put(Successor* successor) {
    GlobalState* state = successor->first;
    std::fill(maxima.begin(), maxima.end(), NormalisationInfo::kInactive);
    maxima[0] = NormalisationInfo::kInfinite;
    for (int p = 0; p < system->getProcessCount(); ++p) {
        const auto& row = local[std::size_t(p)][std::size_t(state->location(p))];
        for (int k = 0; k < clockCount; ++k)
            maxima[std::size_t(k)] = std::max(maxima[std::size_t(k)], row[std::size_t(k)]);
    }
    state->getUnpackedZone()->extrapolateActive(maxima.data());
    return output->put(successor);
}
