#ifndef OSTREL_ENGINE_REGISTRY_FILTERCONFIGURATION_H
#define OSTREL_ENGINE_REGISTRY_FILTERCONFIGURATION_H

#include <cstring>
#include <map>

#include "engine/pipeline/Connectable.h"
#include "model/base/Bug.h"
#include "model/base/Object.h"

class NormalisationInfo;

// The stage registry: checkers ask it for their stages by key, so the driver can exchange
// one stage for every pipeline at once. Keys are not copied: they must outlive the
// registry (string literals in practice).
class FilterConfiguration : public Object {
public:
    using Creator = Connectable* (*)();

    // Registers "normalisation-filter", "difference-normalisation-filter",
    // "local-normalisation-filter", "delay-filter", "deallocation-sink",
    // "new-successor-filter", "new-transition-filter", "tracestore-filter",
    // "new-successor-to-waitingstate-filter" and "progress-filter".
    FilterConfiguration();
    ~FilterConfiguration() override;

    // The key now maps to the creator (added or replaced).
    void set(const char* key, Creator creator);
    // The key now maps to what target maps to at this moment; later sets of target do not
    // follow. An unregistered target throws Bug.
    void alias(const char* key, const char* target);
    // Points "normalisation-filter" at the normalisation for the model and query that info
    // was collected from: "difference-normalisation-filter" where they have difference
    // constraints (the answer is then true), else "local-normalisation-filter".
    bool chooseNormalisation(const NormalisationInfo& info);
    // A new stage; null for an unregistered key.
    Connectable* create(const char* key) const;
    // A new stage of the expected kind; Bug when the key is unregistered or makes another
    // kind of stage.
    template <class T>
    T* createAs(const char* key) const {
        Connectable* stage = create(key);
        if (stage == nullptr) throw Bug("No stage registered for %s", key);
        T* typed = dynamic_cast<T*>(stage);
        if (typed == nullptr) {
            deleteStage(stage);
            throw Bug("Stage %s has the wrong type", key);
        }
        return typed;
    }

private:
    static void deleteStage(Connectable* stage);

    struct Less {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    std::map<const char*, Creator, Less> creators;
};

#endif
