#ifndef OSTREL_MODEL_STATES_GLOBAL_STATE_H
#define OSTREL_MODEL_STATES_GLOBAL_STATE_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "model/expressions/PublicState.h"
#include "model/states/StateInfo_t.h"
#include "model/zones/Zone.h"

class IntegerVector;
class Region;
class UnpackedRegion;

// The symbolic state: one location per process, the integer valuation and a zone. States are
// not reference counted and come in two forms:
// - heap form (create): the header alone; the creator attaches a heap valuation and a heap
//   zone, which destroy() releases with it;
// - compact form (placeCompact, copyInto, copyDiscreteInto): header, valuation and an
//   unpacked zone in one caller block of compactBytes(...) bytes, usually from an Allocator.
//   It is never destroyed: the block goes back to its allocator.
// The 16-bit locations follow the object in the same block, so a GlobalState cannot be
// declared or made with new. A compact block holds pointers into itself: copy it with
// copyInto, never with memcpy. The destructor is private, so a plain delete does not compile.
class GlobalState final : public PublicState, public StateInfo_t {
public:
    // The optional refinement of relation: a function of the state (the depth counter when
    // shortest traces are asked for).
    using RelationKey = int32_t (*)(const GlobalState*);

    // Blocks start at this alignment; every size below is a multiple of it.
    static constexpr std::size_t kAlignment = 8;

    // Header with the locations of n processes.
    static std::size_t headerBytes(int processes);
    // Header and a valuation of v variables (placeDiscrete).
    static std::size_t discreteBytes(int processes, int variables);
    // Header, a valuation of v variables and an unpacked zone of d clocks (the reference
    // clock included): the model's state size.
    static std::size_t compactBytes(int processes, int variables, int clocks);

    // New heap state: record index -1, no zone, no valuation, every location 0.
    static GlobalState* create(int processes);
    // Releases a heap state with its zone and valuation.
    void destroy();
    // A compact state in block: the valuation (not filled) and an unpacked zone of dimension
    // d (bounds undefined, touched words cleared) follow the header.
    static GlobalState* placeCompact(int processes, int variables, int clocks, void* block);
    // Header and valuation in block, no zone.
    static GlobalState* placeDiscrete(int processes, int variables, void* block);

    // New heap states with this state's locations, values and record index: without a zone,
    // or with a copy of it as it is, packed or unpacked.
    GlobalState* cloneDiscrete() const;
    GlobalState* clone() const;
    GlobalState* clonePacked() const;
    GlobalState* cloneUnpacked() const;
    // New heap state with the locations and record index only.
    GlobalState* cloneLocations() const;
    // A compact state in block with this state's locations, values and record index; its
    // zone bounds are left for the caller.
    GlobalState* copyDiscreteInto(void* block) const;
    // A full compact copy in block.
    GlobalState* copyInto(void* block) const;
    // Copies locations, values and record index into target.
    void assignDiscrete(GlobalState* target) const;
    // Copies locations, zone, values and record index; sizes must match.
    GlobalState& operator=(const GlobalState& other);
    GlobalState(const GlobalState&) = delete;

    int getProcessCount() const { return processCount; }
    int16_t* getLocations() { return reinterpret_cast<int16_t*>(this + 1); }
    const int16_t* getLocations() const { return reinterpret_cast<const int16_t*>(this + 1); }
    int32_t location(int process) const { return getLocations()[process]; }
    void setLocation(int process, int32_t location) {
        getLocations()[process] = static_cast<int16_t>(location);
    }

    Region* getZone() { return zone; }
    const Region* getZone() const { return zone; }
    // The zone as unpacked; it must not be packed.
    UnpackedRegion* getUnpackedZone();
    const UnpackedRegion* getUnpackedZone() const;
    // Attaches a zone; the previous one is not released.
    void setZone(Region* region) { zone = region; }
    IntegerVector* getValuation() { return valuation; }
    const IntegerVector* getValuation() const { return valuation; }
    void setValuation(IntegerVector* values) { valuation = values; }

    bool sameLocations(const GlobalState& other) const;
    // Same locations and equal non-hidden values.
    bool sameDiscrete(const GlobalState& other) const;
    // Closes the zone; true when it is not empty.
    bool closeNonEmpty();
    // Lets time pass without bound.
    void delay();
    bool isUnbounded() const;
    bool isPacked() const;
    // How this state stands to other (Zone::Relation): Different for other discrete parts,
    // else the zones' relation, refined by the relation key when one is installed.
    Zone::Relation relation(const GlobalState& other) const;

    static void setRelationKey(RelationKey key);
    static RelationKey getRelationKey();

    // The protocol's state block: locations, ".", the zone's bounds (every bound with zone
    // format 0, the minimal ones otherwise; the hidden "#tau" left out) as i, j, the bound
    // (lineBound, RawBound.h), "." each, then ".", the visible values, ".". The server's
    // readState reads it back.
    void print(std::ostream& out, int zoneFormat) const;

    // PublicState.
    int32_t* getVariables() override;
    bool constrain(int32_t i, int32_t j, int32_t raw) override;
    void reset(int32_t clock, int32_t value) override;
    int32_t getCounterA() override { return 0; }
    void setCounterA(int32_t) override {}
    // The time elapsed since the start, the lower bound of "#tau"; 0 without "#tau".
    int32_t getCost() override;
    void setCounterB(int32_t) override {}
    int32_t getCounterB() override { return 0; }
    void addCost(int32_t) override {}
    int32_t getLocation(int32_t process) override { return location(process); }
    GlobalState* getGlobalState() override { return this; }

private:
    explicit GlobalState(int processes);
    ~GlobalState() override;

    int32_t processCount;
    Region* zone = nullptr;
    IntegerVector* valuation = nullptr;
};

#endif
