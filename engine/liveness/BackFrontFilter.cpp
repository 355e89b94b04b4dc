#include "engine/liveness/BackFrontFilter.h"

#include <string_view>

#include "engine/pw/DiscreteHash.h"
#include "model/states/GlobalState.h"

BackFrontFilter::BackFrontFilter(FrontStack* path, Ref<PWList> passed)
    : path(path), passed(std::move(passed)) {}

BackFrontFilter::~BackFrontFilter() {
    // The blocks belong to the allocator, which frees them all when it goes.
    for (Pending* list : {back, spare}) {
        while (list) {
            Pending* p = list;
            list = p->next;
            delete p;
        }
    }
}

void BackFrontFilter::setProperty(const char* name, const PropertyValue& value) {
    std::string_view key(name);
    if (key == "allocator") allocator = Ref<Allocator>(value.get<Allocator>());
}

bool BackFrontFilter::put(Successor* successor) {
    GlobalState* s = successor->first;
    // Every finished state is kept, whatever the reduction: a transient state left out
    // would be searched again on each path that meets it, and paths through branching
    // transient locations are exponentially many.
    Pending* p = spare;
    if (p) spare = p->next;
    else p = new Pending{Step(), nullptr};
    p->step = Step(s, true, discreteHash(*s), successor->second);
    p->next = back;
    back = p;
    return true;
}

bool BackFrontFilter::get(Step* out) {
    for (;;) {
        while (path->top() && path->top()->mark == back) {
            Step finished = path->pop();
            WaitingState w = finished.waitingState();
            passed->put(&w);
            GlobalStateReference* stored = nullptr;
            if (passed->get(&stored)) stored->release(false);
            allocator->deallocate(finished.state);
        }
        if (!back) return false;
        Pending* p = back;
        back = p->next;
        *out = std::move(p->step);
        p->step = Step();
        p->next = spare;
        spare = p;
        WaitingState w = out->waitingState();
        if (passed->lookup(&w)) {
            allocator->deallocate(out->state);
            continue;
        }
        path->push(*out, back);
        return true;
    }
}

void BackFrontFilter::discard() {
    while (!path->empty()) allocator->deallocate(path->pop().state);
    while (back) {
        Pending* p = back;
        back = p->next;
        allocator->deallocate(p->step.state);
        p->step = Step();
        p->next = spare;
        spare = p;
    }
}
