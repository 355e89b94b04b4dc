#pragma once

// Inside the diagram package: node layout, unique tables, counts. Only the package's
// own sources and its tests include this.
//
// A node handle is (page number << 16) | byte offset in the page; bit 0 of an edge is
// the complement bit. Page 0 is static: at offset 0 the all-zero sentinel that ends
// every chain, at offset 0x8000 the terminal. Nodes are 8-byte aligned, so offsets
// keep bits 0..2 free.
//
// A node's state, from its info word:
//   count > 0             live, held by parents, handles or running operations;
//   count 0, not dead     fresh: its children are counted, but nothing holds it yet
//                         (a result just handed back); recorded in the pending list;
//   count 0, dead         its children are no longer counted by it; it stays in its
//                         unique table and is revived when found again, until a
//                         collection frees it.
// Only dead nodes are revived and only dead nodes are swept. Before a collection the
// pending fresh nodes that are still unheld die, so unheld results are reclaimed.

#include "constraints/Cdd.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace cdd_store {

using Edge = uint32_t;

inline constexpr Edge SENTINEL = 0;
inline constexpr Edge FALSE_EDGE = 0x8000;
inline constexpr Edge TRUE_EDGE = 0x8001;
inline constexpr uint32_t TERMINAL_LEVEL = 0xfffff;
// Level field of a node on a free list.
inline constexpr uint32_t FREED_LEVEL = 0xffffe;
inline constexpr uint32_t PAGE_SIZE = 65536;
inline constexpr uint32_t PAGE_HEADER = 8;
inline constexpr uint32_t MAX_COUNT = 1023;

inline constexpr uint32_t LEVEL_MASK = 0xfffff;
inline constexpr uint32_t COUNT_SHIFT = 20;
inline constexpr uint32_t COUNT_MASK = 0x3ffu << COUNT_SHIFT;
inline constexpr uint32_t MARK_BIT = 1u << 30;
inline constexpr uint32_t DEAD_BIT = 1u << 31;

struct NodeHead {
  Edge next;      // unique-table chain or free list
  uint32_t info;  // level 20 bits, count 10 bits, mark, dead
};

struct BoolNode {
  NodeHead head;
  Edge low;  // never complemented
  Edge high;
};

struct Pair {
  Edge child;
  int32_t upper;
};
static_assert(sizeof(Pair) == 8 && sizeof(cdd_pair) == 8, "pairs are two 32-bit words");
static_assert(sizeof(BoolNode) == 16, "boolean nodes are four 32-bit words");

struct PageHeader {
  uint32_t previous;  // page number of the table's previous page, 0 for none
  uint32_t table;     // 0 boolean table, w interval table of width w
};

struct Subtable {
  uint32_t level = 0;
  uint32_t dead = 0;
  uint32_t keys = 0;
  uint32_t shift = 24;
  uint32_t buckets = 256;
  uint32_t capacity = 1024;
  Edge* bucket = nullptr;
};

struct Table {
  uint32_t width = 0;  // 0 for the boolean table
  uint32_t nodeSize = 0;
  uint32_t freeNodes = 0;
  uint32_t pages = 0;
  uint32_t totalNodes = 0;
  uint32_t deadNodes = 0;
  uint32_t liveNodes = 0;
  uint32_t collections = 0;
  double gcTime = 0;  // microseconds
  Edge freeList = SENTINEL;
  uint32_t lastPage = 0;
  std::vector<Subtable*> levels;
};

struct CacheEntry {
  Edge result;
  Edge a;
  Edge b;
  uint32_t op;
};
static_assert(sizeof(CacheEntry) == 16, "cache entries are four words");

struct ElimEntry {
  Edge result;
  uint32_t key[6];
};
static_assert(sizeof(ElimEntry) == 28, "elimination entries are seven words");

// The work stack: interval lists are assembled here, frame by frame.
struct WorkStack {
  Pair* items = nullptr;
  uint32_t top = 0;
  uint32_t capacity = 0;
};

struct Package {
  // A handle released during static destruction, after the package itself, must
  // find it uninitialised.
  ~Package() { initialised = false; }
  bool initialised = false;
  uint32_t generation = 0;
  int maxWidth = 0;
  uint32_t cacheSize = 0;
  std::vector<uint8_t*> pages;  // page number -> page; pages[0] is the static page
  Table* boolTable = nullptr;
  std::vector<Table*> intervalTables;  // by width, maxWidth + 1 slots
  std::vector<cdd_level_info> levels;
  std::vector<int32_t> pairLevel;  // level by pair index
  int clocks = 0;
  CacheEntry* applyCache = nullptr;
  CacheEntry* existCache = nullptr;
  CacheEntry* replaceCache = nullptr;
  ElimEntry* elimCache = nullptr;
  uint32_t existGeneration = 0;
  // Scratch of clock elimination: contexts by depth, and the numbers of the contexts
  // seen in the running elimination.
  std::vector<int32_t> elimBounds;
  std::unordered_map<std::string, uint32_t> elimIds;
  uint32_t replaceGeneration = 0;
  WorkStack stack;
  std::vector<Edge> walk;     // explicit stack of dereference, revival and marking
  std::vector<Edge> pending;  // fresh results handed back unheld
  uint32_t rehashes = 0;
  double rehashTime = 0;
  cdd_pre_gc_handler preGc = nullptr;
  cdd_gc_handler gcHandler = nullptr;
  cdd_rehash_handler rehashHandler = nullptr;
  void* userData = nullptr;
  // Test settings that force collections: nodes per page (0 for a full page) and
  // the dead share, in percent, above which allocation collects.
  // Scratch of the operations, kept between calls so that they do not allocate.
  std::vector<int32_t> matrix;
  // Scratch records by recursion depth, made on first use; blocks never move.
  std::vector<std::unique_ptr<uint32_t[]>> records;
  uint32_t recordWords = 0;
  uint32_t pageNodeLimit = 0;
  uint32_t deadPercent = 20;
  // Test setting: clock elimination computes everything afresh.
  bool elimCacheOff = false;
  // Test setting: store allocations that may still succeed; negative for no limit.
  int64_t allocationBudget = -1;
  // An allocation failed in the running operation, which is unwinding.
  bool outOfMemory = false;
};

extern Package pkg;

inline uint8_t* address(Edge e) { return pkg.pages[e >> 16] + (e & 0xfff8u); }
inline NodeHead* head(Edge e) { return reinterpret_cast<NodeHead*>(address(e)); }
inline BoolNode* boolNode(Edge e) { return reinterpret_cast<BoolNode*>(address(e)); }
inline Pair* pairs(Edge e) { return reinterpret_cast<Pair*>(address(e) + sizeof(NodeHead)); }
inline uint32_t tableOf(Edge e) {
  return reinterpret_cast<PageHeader*>(pkg.pages[e >> 16])->table;
}
// Width of an interval node (0 for a boolean node).
inline uint32_t widthOf(Edge e) { return tableOf(e); }

inline Edge regular(Edge e) { return e & ~1u; }
inline uint32_t complement(Edge e) { return e & 1u; }
inline bool isTerminal(Edge e) { return regular(e) == FALSE_EDGE; }

inline uint32_t levelOf(Edge e) { return head(e)->info & LEVEL_MASK; }
inline uint32_t countOf(Edge e) { return (head(e)->info & COUNT_MASK) >> COUNT_SHIFT; }
inline bool isDead(Edge e) { return (head(e)->info & DEAD_BIT) != 0; }
inline int levelKind(uint32_t level) { return pkg.levels[level].kind; }

void revive(Edge e);
void deref(Edge e);
void kill(Edge e);

// +1 on the count; a dead node is revived first, a count of 1023 stays.
inline void ref(Edge e) {
  NodeHead* h = head(e);
  const uint32_t c = (h->info & COUNT_MASK) >> COUNT_SHIFT;
  if (c == MAX_COUNT) return;
  if (c == 0 && (h->info & DEAD_BIT)) revive(e);
  h->info += 1u << COUNT_SHIFT;
}

// Drops a protection from a node that is being handed on (as a result, or to a
// caller that takes it at once): the count goes down, but a node reaching 0 stays
// alive as a fresh node instead of releasing its children.
void unprotect(Edge e);

inline cdd_edge pub(Edge e) { return cdd_edge(e); }
inline Edge raw(cdd_edge e) { return static_cast<Edge>(e); }

Edge makeBoolNode(uint32_t level, Edge low, Edge high);
Edge makeIntervalNode(uint32_t level, const Pair* pairs, uint32_t width);

// Assembles the interval list in the work stack from frame to top: each child there
// holds one protection. Normalises the first child to regular, makes the node, drops
// the protections, pops the frame and returns the edge.
Edge finishIntervalList(uint32_t level, uint32_t frame);

// Out of memory. A store allocation that fails records the failure (reported once as
// -1) and its operation unwinds with SENTINEL, every frame releasing what it holds; the
// public entry then throws std::bad_alloc with the store as clean as before the call.
bool spendAllocation();
inline bool allocationAllowed() { return pkg.allocationBudget < 0 || spendAllocation(); }
void memoryFailure();
[[noreturn]] void raiseOutOfMemory();
inline void raiseIfOutOfMemory() {
  if (pkg.outOfMemory) raiseOutOfMemory();
}

// Room for n more pairs on the work stack; false (failure recorded) when it cannot grow.
// Every frame reserves what it will push before it protects anything.
bool growStack(uint32_t n);
inline bool reserveStack(uint32_t n) { return pkg.stack.capacity - pkg.stack.top >= n || growStack(n); }
// Room in the walk stack for diagrams over that many levels, so that dereferencing,
// revival and marking never allocate.
bool reserveWalk(size_t levels);

inline void push(Edge child, int32_t upper) {
  WorkStack& s = pkg.stack;
  assert(s.top < s.capacity && "frames reserve their pairs");
  s.items[s.top++] = Pair{child, upper};
}

// Disposes of a result nobody takes: it dies when nothing else holds it.
inline void discard(Edge e) {
  ref(e);
  deref(e);
}

// Apply cache.
inline uint32_t applySlot(uint32_t op, Edge a, Edge b) {
  return ((op + a) * 0xc00005u + b) * 4256249u % pkg.cacheSize;
}

// Consistency of the whole store, for tests and debugging: every count below 1023
// equals the number of live or fresh parents plus the external references given in
// roots (one per occurrence); no live or fresh node has a freed or dead child; every
// fresh node with count 0 is pending; the table and level counters add up. Returns
// an empty string or a description of the first fault.
std::string checkStore(const std::vector<cdd_edge>& roots);

// Runs the collector on every table now (after killing unheld pending results),
// whatever the thresholds say.
void collectAll();

}  // namespace cdd_store
