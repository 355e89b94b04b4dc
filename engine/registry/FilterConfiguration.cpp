/*
 * Maps stage keys to creator functions that build a fresh pipeline stage on every call. The
 * constructor fills the table with the built-in stages. set replaces an entry, and alias copies
 * another key's creator as it stands at the time of the call. chooseNormalisation uses alias to
 * point the generic normalisation key at one of two variants. createAs builds through create and
 * discards a stage of the wrong type with deleteStage.
 */
#include "engine/registry/FilterConfiguration.h"

#include "engine/normalisation/LocalNormalisationFilter.h"
#include "engine/normalisation/NormalisationFilter.h"
#include "engine/normalisation/NormalisationInfo.h"
#include "engine/sinks/DeallocationSink.h"
#include "engine/stages/DelayFilter.h"
#include "engine/stages/NewProgress.h"
#include "engine/stages/NewSuccessorFilter.h"
#include "engine/stages/NewSuccessorToWaitingStateFilter.h"
#include "engine/stages/NewTransitionFilter.h"
#include "engine/trace/TraceStoreFilter.h"
#include "model/base/Ref.h"

namespace {

// One instantiation per stage type yields a plain function pointer of the Creator type.
template <class T>
Connectable* make() {
    return new T();
}

}  // namespace

// Until chooseNormalisation runs, the generic normalisation key builds the same type as the
// difference variant.
FilterConfiguration::FilterConfiguration() {
    set("normalisation-filter", &make<NormalisationFilter>);
    set("difference-normalisation-filter", &make<NormalisationFilter>);
    set("local-normalisation-filter", &make<LocalNormalisationFilter>);
    set("delay-filter", &make<DelayFilter>);
    set("deallocation-sink", &make<DeallocationSink>);
    set("new-successor-filter", &make<NewSuccessorFilter>);
    set("new-transition-filter", &make<NewTransitionFilter>);
    set("tracestore-filter", &make<TraceStoreFilter>);
    set("new-successor-to-waitingstate-filter", &make<NewSuccessorToWaitingStateFilter>);
    set("progress-filter", &make<NewProgress>);
}

FilterConfiguration::~FilterConfiguration() { creators.clear(); }

void FilterConfiguration::set(const char* key, Creator creator) {
    // Erasing first makes the map store this call's key pointer; assigning through operator[]
    // alone would keep the pointer of the earlier entry.
    creators.erase(key);
    creators[key] = creator;
}

void FilterConfiguration::alias(const char* key, const char* target) {
    auto found = creators.find(target);
    if (found == creators.end()) throw Bug("Alias of the unregistered stage %s", target);
    const Creator creator = found->second;
    creators.erase(key);  // the map keeps the caller's key pointer
    creators[key] = creator;
}

bool FilterConfiguration::chooseNormalisation(const NormalisationInfo& info) {
    const bool differences = !info.getConstraints().empty();
    alias("normalisation-filter", differences ? "difference-normalisation-filter" : "local-normalisation-filter");
    return differences;
}

Connectable* FilterConfiguration::create(const char* key) const {
    auto found = creators.find(key);
    return found == creators.end() ? nullptr : found->second();
}

void FilterConfiguration::deleteStage(Connectable* stage) {
    // A stage no handle holds yet: taking and dropping a handle deletes it.
    Ref<Connectable> handle(stage);
}
