#ifndef OSTREL_TESTS_ENGINE_PW_PWLISTTESTSUPPORT_H
#define OSTREL_TESTS_ENGINE_PW_PWLISTTESTSUPPORT_H

// A small model (two processes, one visible and one hidden variable, clocks x and y),
// states written from plain snapshots, and an independent reference store: plain lists
// per bucket and a plain waiting order, with inclusion decided by comparing closed
// matrices entry by entry.

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <ostream>
#include <random>
#include <vector>

#include "engine/pw/PWList.h"
#include "model/states/GlobalState.h"
#include "model/zones/Zone.h"
#include "model/states/NewChunkAllocator.h"

namespace pwtest {

constexpr int kProcesses = 2;
constexpr int kVariables = 2;  // one visible, one hidden ("#depth")
constexpr int kClocks = 3;     // the reference clock, x and y
constexpr int kEntries = kClocks * kClocks;

struct Snap {
    std::array<int16_t, kProcesses> locations{};
    std::array<int32_t, kVariables> values{};
    std::array<int32_t, kEntries> bounds{};
    int32_t record = -1;

    int32_t& at(int i, int j) { return bounds[size_t(i * kClocks + j)]; }
    int32_t at(int i, int j) const { return bounds[size_t(i * kClocks + j)]; }
    bool sameDiscrete(const Snap& o) const { return locations == o.locations && values[0] == o.values[0]; }
    bool operator==(const Snap& o) const {
        return locations == o.locations && values == o.values && bounds == o.bounds && record == o.record;
    }
};

// Sets up the tables and the list shape; clears them again.
class ModelTables {
public:
    ModelTables();
    ~ModelTables();
};

// Closes a matrix of raw bounds; false when it is empty.
bool closeMatrix(Snap& s);
// A random closed non-empty zone over small constants, with a random discrete part.
Snap randomSnap(std::mt19937& rng, int locationRange, int valueRange);
// The zone relation alone.
Zone::Relation zoneRelation(const Snap& a, const Snap& b);

// Readable failure messages.
void PrintTo(const Snap& s, std::ostream* out);
// The hash of the discrete part, spelled out independently of the store.
uint32_t referenceHash(const Snap& s);
// Whether the doubled point (2x, 2y) lies in the zone.
bool containsPoint(const Snap& s, int x2, int y2);

// States in blocks of the model's size.
class States {
public:
    States();
    GlobalState* make(const Snap& s);
    GlobalState* fresh();
    void free(GlobalState* s) { allocator->deallocate(s); }
    static Snap read(const GlobalState* s);

private:
    Ref<NewChunkAllocator> allocator;
};

enum class Rep { Hashing = 0, Constred = 1, BitState = 2, ConvexHull = 3 };
void PrintTo(Rep rep, std::ostream* out);

// The priority the tests give a state: small ranges of location and value give ties.
int snapPriority(const Snap& s);
int statePriority(const GlobalState* s);

// The store as the naive reference sees it. Order 0 is a queue, 1 a stack, 2 smallest
// snapPriority first (newest last among equal ones).
class ReferenceStore {
public:
    ReferenceStore(Rep rep, int order, unsigned buckets, unsigned bits, bool keyed = false);
    bool put(Snap& s, bool flag);
    std::optional<Snap> get(bool* flag);
    void release(bool discard);
    bool lookup(Snap& s);
    int size() const { return int(order.size()); }
    std::vector<Snap> enumerate() const;
    void clear();
    uint32_t bitOf(const Snap& s) const;

private:
    struct Elem {
        Snap s;
        int entry;  // -1 for a passed record
        bool packed;
    };
    Zone::Relation storedRelation(const Elem& e, const Snap& s) const;
    struct Entry {
        bool alive;
        bool flag;
        int priority;
        unsigned bucket;
        std::list<Elem>::iterator it;
    };
    void push(unsigned b, std::list<Elem>::iterator it, bool flag);
    void kill(int entry) { entries[size_t(entry)].alive = false; }

    Rep rep;
    bool keyed;
    int orderKind;
    unsigned bucketCount;
    unsigned bitCount;
    std::vector<std::list<Elem>> chains;
    std::vector<Entry> entries;
    std::deque<int> order;
    std::vector<bool> bits;
    int handed = -1;
};

// The real list driven with snapshots.
class ListDriver {
public:
    ListDriver(Ref<PWList> list, States& states) : list(list), states(states) {}
    bool put(Snap& s, bool flag);
    std::optional<Snap> get(bool* flag);
    void release(bool discard) { handed->release(discard); }
    bool lookup(Snap& s);
    std::vector<Snap> enumerate();

    Ref<PWList> list;

private:
    States& states;
    GlobalStateReference* handed = nullptr;
};

}  // namespace pwtest

#endif
