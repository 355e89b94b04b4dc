#ifndef OSTREL_ENGINE_PIPELINE_NEWCOMPOUNDFILTER_H
#define OSTREL_ENGINE_PIPELINE_NEWCOMPOUNDFILTER_H

#include <vector>

#include "engine/pipeline/AbstractFilter.h"
#include "model/base/Ref.h"

// A filter made of member stages. Settings, init and finish reach every member in the
// order the members were added. A subclass creates its members in its constructor,
// wires them to one another and to its own output in init before calling this init
// (so every run re-establishes the connections), and hands items to its first member.
template <class In, class Out>
class NewCompoundFilter : public AbstractFilter<In, Out> {
public:
    using Connectable::setProperty;

    void setProperty(const char* name, const PropertyValue& value) override {
        for (auto& member : members) member->setProperty(name, value);
    }

    void init() override {
        for (auto& member : members) member->init();
    }

    void finish() override {
        for (auto& member : members) member->finish();
    }

protected:
    // Takes a reference; returns the member for wiring.
    template <class T>
    T* addMember(T* member) {
        members.push_back(Ref<Connectable>(member));
        return member;
    }

    std::vector<Ref<Connectable>> members;
};

#endif
