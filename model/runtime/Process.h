#ifndef OSTREL_MODEL_RUNTIME_PROCESS_H
#define OSTREL_MODEL_RUNTIME_PROCESS_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "model/base/Object.h"
#include "model/base/Ref.h"
#include "model/runtime/ModelElement.h"

class ControlState;
class Transition;

// One automaton of the network: its locations, its edges in declaration order, and what
// the load-time analysis derives from them (outgoing and incoming lists, the channel sets
// and urgent lists of the locations, the covering locations).
class Process : public Object, public ModelElement {
public:
    // Kinds of the edges from one location to another, the entries of the edge-kind
    // matrix of the analysis.
    enum EdgeKind : uint8_t {
        kNoEdge = 0,
        kSending = 1,      // some edge may send
        kReceiveOnly = 2,  // every edge only receives
        kInternal = 3,     // none sends and some edge has no synchronisation
    };

    Process(int16_t locationCount, const char* name);
    ~Process() override;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    const char* getName() const { return name.c_str(); }
    int16_t getLocationCount() const { return static_cast<int16_t>(locations.size()); }

    int16_t getInitial() const { return initial; }
    void setInitial(int16_t location) { initial = location; }

    const Ref<ControlState>& getControlState(int location) const { return locations[location]; }
    void setControlState(int location, Ref<ControlState> state);

    // The edges in declaration order; an edge's index is its position here.
    void setTransitions(const std::vector<Ref<Transition>>& edges);
    const std::vector<Ref<Transition>>& getTransitions() const { return transitions; }

    const std::vector<Ref<Transition>>& getOutgoing(int location) const {
        return outgoing[location];
    }
    const std::vector<Ref<Transition>>& getIncoming(int location) const {
        return incoming[location];
    }
    void addOutgoing(int location, Ref<Transition> edge);
    void addIncoming(int location, Ref<Transition> edge);

    // Gives every edge its process index p and its position in the transition list.
    void setIndex(int32_t p);

    // The load-time analysis: edge lists, channel sets, urgent lists and covering
    // locations. Runs once; a second call does nothing.
    void analyse();
    bool isAnalysed() const { return analysed; }

    // States are kept for the passed list where some moved process stands in a covering
    // location; every cycle of the location graph that the process can run on its own
    // contains one.
    bool isCovering(int location) const;

    // The n-by-n edge-kind matrix of the transition list, row-major (entry s * n + d for
    // the edges from s to d).
    std::vector<uint8_t> edgeKindMatrix() const;

    // Debugging output: locations (covering ones marked "+") and edges.
    void print(std::ostream& out) const;

    void accept(ModelVisitor* visitor) override;

protected:
    // The two steps of the covering search, open to subclasses so that each can be run
    // alone. visited marks the locations reachable from the initial location.
    void setCovering(int location);
    // The depth-first search of the covering locations from the initial location.
    void findCoveringLocations(const std::vector<uint8_t>& matrix, std::vector<bool>& visited);
    // Marks further locations where the search left a cycle that is not exempt (one that
    // needs a receive and offers no send) without a covering location.
    void coverRemainingCycles(const std::vector<uint8_t>& matrix, const std::vector<bool>& visited);

private:
    void addChannels(const Ref<Transition>& edge);

    int16_t initial = -1;
    std::vector<Ref<ControlState>> locations;
    std::vector<std::vector<Ref<Transition>>> outgoing;
    std::vector<std::vector<Ref<Transition>>> incoming;
    std::vector<Ref<Transition>> transitions;
    std::vector<uint32_t> covering;
    std::string name;
    bool analysed = false;
};

#endif
