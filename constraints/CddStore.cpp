/*
 * Implements the node store for decision diagrams: Boolean nodes with a low and high child, and
 * interval nodes holding a list of (upper bound, child) pairs, each kept unique by a hash table
 * per width and per level. Nodes live in pages and are named by an Edge that packs a 16-bit page
 * number with a byte offset; page 0 holds a shared all-zero sentinel and the terminal. Counts in
 * each node's info word drive its life: deref marks nodes dead, revive restores a dead node a
 * lookup finds again, and tableGc moves dead nodes onto the free list, which allocNode triggers
 * only when that list runs dry. Fresh results whose last protection is dropped wait on the pending
 * list until allocation pressure or a collection kills them. The C entry points at the end build,
 * tear down and expose this state, and cdd_init must run before any node is made.
 */
#include "constraints/CddStore.h"

#include "constraints/Hash.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <unordered_map>

namespace cdd_store {

// The single store every function here reads and writes; cdd_init and cdd_done destroy and rebuild
// it in place rather than assigning a new one.
Package pkg;

namespace {

// Page 0: the sentinel (all zero, as wide as the widest node) and the terminal.
alignas(64) uint8_t pageZero[PAGE_SIZE];
// An edge to the terminal is page 0 at this offset; the zeroed bytes below it form the sentinel.
constexpr uint32_t TERMINAL_OFFSET = 0x8000;
// The sentinel must cover a node of the maximal width without reaching the terminal.
constexpr int MAX_SUPPORTED_WIDTH = (TERMINAL_OFFSET - sizeof(NodeHead)) / sizeof(Pair);
static_assert(MAX_SUPPORTED_WIDTH == CDD_MAX_WIDTH, "the published maximal width is the store's");

// std::clock counts processor time, not wall time; the result is in microseconds, which the
// printers divide back into seconds.
double processorMicroseconds() { return static_cast<double>(std::clock()) * 1e6 / CLOCKS_PER_SEC; }

// Installed by cdd_init as the default collection report; cdd_set_gc_handler replaces or clears
// it.
void defaultGcPrinter(const cdd_gc_stats* s) {
  std::fprintf(stderr, "Garbage collection #%d: %d nodes / %d free", s->collection, s->total_nodes,
               s->free_nodes);
  std::fprintf(stderr, " / %.1fs / %.1fs total\n", s->time / 1e6, s->total_time / 1e6);
}

void defaultRehashPrinter(const cdd_rehash_stats* s) {
  std::fprintf(stderr, "Rehash #%d: level %d / %d buckets / %d keys / %d max / %.1fs / %.1fs total\n",
               s->rehash, s->level, s->buckets, s->keys, s->capacity, s->time / 1e6, s->total_time / 1e6);
}

// Allocation failures inside an operation cannot be unwound through the recursion
// with result codes; they are reported and surface as std::bad_alloc, which the
// server answers and survives.
[[noreturn]] void outOfMemory() {
  // The code is reported before throwing, so it reaches stderr even when the exception is caught
  // far up.
  cdd_error(CDD_ERR_MEMORY);
  throw std::bad_alloc();
}

// Unsigned arithmetic wraps modulo 2^32; buckets are taken from the top bits (hash >> shift), so
// the final multiply is what spreads both children into those bits.
inline uint32_t boolHash(Edge low, Edge high) { return (high + low * 0xc00005u) * 4256249u; }

// Must agree with the hash each make function computes from its key, since growSubtable and
// checkStore recompute a stored node's bucket with it: Boolean nodes hash their two children,
// interval nodes all width pairs as raw bytes.
inline uint32_t nodeHash(const Table& t, Edge n) {
  if (t.width == 0) return boolHash(boolNode(n)->low, boolNode(n)->high);
  return hash_bytes(pairs(n), sizeof(Pair) * t.width, t.width);
}

// The bucket count comes from the Subtable default; calloc leaves every bucket as an empty chain.
// On failure the half-built subtable is deleted before outOfMemory throws.
Subtable* makeSubtable(uint32_t level) {
  Subtable* s = new (std::nothrow) Subtable;
  if (!s) outOfMemory();
  s->level = level;
  s->bucket = static_cast<Edge*>(std::calloc(s->buckets, sizeof(Edge)));
  if (!s->bucket) {
    delete s;
    outOfMemory();
  }
  return s;
}

// Subtables are made on first use of a level, so a level never touched in a table costs only a
// null pointer.
inline Subtable* subtable(Table& t, uint32_t level) {
  Subtable*& s = t.levels[level];
  if (!s) s = makeSubtable(level);
  return s;
}

// Unlike the other allocators this returns null on failure so cdd_init can unwind itself;
// intervalTable turns null into outOfMemory. The level vector starts at the current level count
// and is grown by cdd_add_clocks and cdd_add_bddvars.
Table* makeTable(uint32_t width) {
  Table* t = new (std::nothrow) Table;
  if (!t) return nullptr;
  t->width = width;
  t->nodeSize = width == 0 ? sizeof(BoolNode) : sizeof(NodeHead) + sizeof(Pair) * width;
  t->levels.assign(pkg.levels.size(), nullptr);
  return t;
}

void freeTable(Table* t) {
  if (!t) return;
  for (Subtable* s : t->levels) {
    if (s) {
      std::free(s->bucket);
      delete s;
    }
  }
  // A table's pages are linked backwards through their headers from lastPage; page number 0 ends
  // the walk, so the static page zero is never freed. Freed slots in pkg.pages become null but
  // keep their numbers.
  for (uint32_t p = t->lastPage; p != 0;) {
    uint8_t* page = pkg.pages[p];
    const uint32_t previous = reinterpret_cast<PageHeader*>(page)->previous;
    std::free(page);
    pkg.pages[p] = nullptr;
    p = previous;
  }
  delete t;
}

// Number 0 is the Boolean table and any other number an interval width, matching the width addPage
// writes into each page header.
Table& tableByNumber(uint32_t number) { return number == 0 ? *pkg.boolTable : *pkg.intervalTables[number]; }

// An interval table is made with its first node; width must index the vector cdd_init sized to
// max_width + 1 slots.
Table& intervalTable(uint32_t width) {
  Table*& t = pkg.intervalTables[width];
  if (!t) {
    t = makeTable(width);
    if (!t) outOfMemory();
  }
  return *t;
}

void addPage(Table& t) {
  if (pkg.pages.size() >= 65536) outOfMemory();  // the handle has 16 bits of page number
  uint32_t count = (PAGE_SIZE - PAGE_HEADER) / t.nodeSize;
  uint8_t* page;
  // A nonzero pageNodeLimit caps the nodes per page, and such short pages come from plain malloc
  // at their exact size instead of a full aligned page.
  if (pkg.pageNodeLimit != 0 && pkg.pageNodeLimit < count) {
    count = pkg.pageNodeLimit;
    page = static_cast<uint8_t*>(std::malloc(PAGE_HEADER + count * t.nodeSize));
  } else {
    page = static_cast<uint8_t*>(std::aligned_alloc(PAGE_SIZE, PAGE_SIZE));
  }
  if (!page) outOfMemory();
  // The page's index in pkg.pages is its number, which becomes the high 16 bits of every handle
  // carved from it.
  const uint32_t number = static_cast<uint32_t>(pkg.pages.size());
  pkg.pages.push_back(page);
  auto* header = reinterpret_cast<PageHeader*>(page);
  // Links the page into the table's backward chain that freeTable walks.
  header->previous = t.lastPage;
  header->table = t.width;
  t.lastPage = number;
  // Carved back to front so that the free list hands out nodes in address order.
  for (uint32_t k = count; k-- > 0;) {
    // Page number in the high 16 bits, the node's byte offset in the low bits; e.g. page 3 and k =
    // 2 give (3 << 16) | (PAGE_HEADER + 2 * nodeSize).
    const Edge n = (number << 16) | (PAGE_HEADER + k * t.nodeSize);
    NodeHead* h = head(n);
    // FREED_LEVEL in the level field marks a node as on the free list; killPending and checkStore
    // tell free nodes apart by it.
    h->info = FREED_LEVEL;
    h->next = t.freeList;
    t.freeList = n;
  }
  t.pages++;
  t.totalNodes += count;
  t.freeNodes += count;
}

// Reclaims a table's dead nodes. Only levels with a nonzero dead count are scanned; chains are
// walked by link pointer so dead nodes are unlinked in place without disturbing the sort order,
// and each goes onto the free list marked FREED_LEVEL. Their children were already released when
// they died, so nothing else is touched; dead nodes simply become free ones.
void tableGc(Table& t) {
  const double start = processorMicroseconds();
  // The pre-collection hook runs before any node is unlinked.
  if (pkg.preGc) pkg.preGc();
  for (Subtable* s : t.levels) {
    if (!s || s->dead == 0) continue;
    for (uint32_t b = 0; b < s->buckets; b++) {
      Edge* link = &s->bucket[b];
      while (*link != SENTINEL) {
        const Edge n = *link;
        NodeHead* h = head(n);
        if (h->info & DEAD_BIT) {
          *link = h->next;
          h->info = FREED_LEVEL;
          h->next = t.freeList;
          t.freeList = n;
        } else {
          link = &h->next;
        }
      }
    }
    s->keys -= s->dead;
    s->dead = 0;
  }
  t.freeNodes += t.deadNodes;
  t.deadNodes = 0;
  t.collections++;
  const double spent = processorMicroseconds() - start;
  t.gcTime += spent;
  if (pkg.gcHandler) {
    const cdd_gc_stats stats{static_cast<int32_t>(t.totalNodes), static_cast<int32_t>(t.freeNodes), spent,
                             t.gcTime, static_cast<int32_t>(t.collections)};
    pkg.gcHandler(&stats);
  }
}

// Pending fresh results that are still unheld die now, so that the collection and
// the cache flush see them as garbage.
void killPending() {
  // The list is taken out while walked and handed back empty, keeping its storage for reuse.
  std::vector<Edge> pending;
  pending.swap(pkg.pending);
  for (Edge n : pending) {
    NodeHead* h = head(n);
    // Only nodes still unheld, not dead and not freed are killed; entries taken by a parent or
    // root since, or already collected, are simply dropped.
    if ((h->info & (COUNT_MASK | DEAD_BIT)) == 0 && (h->info & LEVEL_MASK) < FREED_LEVEL) kill(n);
  }
  pending.clear();
  pkg.pending.swap(pending);
}

// Widened to 64 bits so neither product can overflow; e.g. with deadPercent 20 and 1000 nodes,
// collection is wanted once more than 200 are dead.
bool tooManyDead(const Table& t) {
  return static_cast<uint64_t>(t.deadNodes) * 100u > static_cast<uint64_t>(t.totalNodes) * pkg.deadPercent;
}

// Pops the head of the free list. When it is empty, pending results die first, then a cache flush
// and collection run only if enough nodes are dead; the flush precedes tableGc so no cache entry
// names a node about to be reused. The caller fills the node's fields, and it counts as live from
// here.
Edge allocNode(Table& t) {
  if (t.freeList == SENTINEL) {
    killPending();
    if (tooManyDead(t)) {
      cdd_cache_flush_all();
      tableGc(t);
    }
    // A collection that freed nothing must not leave allocation stranded.
    if (t.freeList == SENTINEL) addPage(t);
  }
  const Edge n = t.freeList;
  t.freeList = head(n)->next;
  t.liveNodes++;
  t.freeNodes--;
  return n;
}

// Doubles one level's bucket array. A bucket is the hash's top bits (hash >> shift), so lowering
// shift by one exposes one more bit and old bucket i splits into 2i and 2i+1 by it. E.g. with
// shift 28 a hash of 0x38000000 is in bucket 3; at shift 27 its bit 27 is set, so it moves to
// bucket 7. Nodes keep their relative order, so each new chain stays sorted.
void growSubtable(const Table& t, Subtable& s) {
  const double start = processorMicroseconds();
  const uint32_t oldBuckets = s.buckets;
  Edge* old = s.bucket;
  Edge* fresh = static_cast<Edge*>(std::calloc(static_cast<size_t>(oldBuckets) * 2, sizeof(Edge)));
  if (!fresh) outOfMemory();
  // Capacity is the key count past which the level grows; doubling it with the buckets keeps the
  // load bound the same.
  s.capacity *= 2;
  s.shift -= 1;
  s.buckets = oldBuckets * 2;
  const uint32_t bit = s.shift;
  for (uint32_t i = 0; i < oldBuckets; i++) {
    Edge* tail0 = &fresh[2 * i];
    Edge* tail1 = &fresh[2 * i + 1];
    for (Edge n = old[i]; n != SENTINEL;) {
      NodeHead* h = head(n);
      const Edge next = h->next;
      // A reference to the chosen chain's tail pointer, so appending through it advances that
      // chain.
      Edge*& tail = ((nodeHash(t, n) >> bit) & 1u) ? tail1 : tail0;
      *tail = n;
      tail = &h->next;
      n = next;
    }
    *tail0 = SENTINEL;
    *tail1 = SENTINEL;
  }
  std::free(old);
  s.bucket = fresh;
  pkg.rehashes++;
  const double spent = processorMicroseconds() - start;
  pkg.rehashTime += spent;
  if (pkg.rehashHandler) {
    const cdd_rehash_stats stats{static_cast<int32_t>(s.level), static_cast<int32_t>(s.buckets),
                                 static_cast<int32_t>(s.keys), static_cast<int32_t>(s.capacity),
                                 static_cast<int32_t>(pkg.rehashes), spent, pkg.rehashTime};
    pkg.rehashHandler(&stats);
  }
}

// Chains are sorted in decreasing key order; the zero sentinel is below every key.
inline Edge* findBool(Subtable& s, uint32_t hash, Edge low, Edge high) {
  Edge* link = &s.bucket[hash >> s.shift];
  for (;;) {
    const BoolNode* n = boolNode(*link);
    // Skips nodes whose (low, high) compares greater; the returned link points at the match or at
    // the place a new node goes to keep the order. The sentinel, with both children zero, stops
    // every search.
    if (n->low > low || (n->low == low && n->high > high)) {
      link = &boolNode(*link)->head.next;
    } else {
      return link;
    }
  }
}

// Byte order, not numeric order: lookup and insertion need only the same total order, under which
// the zero sentinel is never greater than a key.
inline int comparePairs(const Pair* a, const Pair* b, uint32_t width) {
  return std::memcmp(a, b, sizeof(Pair) * width);
}

// The same descending walk as findBool over the whole pair list; the sentinel's zero pairs, as
// wide as the widest node, end every chain.
inline Edge* findInterval(Subtable& s, uint32_t hash, const Pair* key, uint32_t width) {
  Edge* link = &s.bucket[hash >> s.shift];
  while (comparePairs(pairs(*link), key, width) > 0) link = &head(*link)->next;
  return link;
}

// Tears down what cdd_init built, including page zero's slot in the page vector. Works on a partly
// built package, since freeTable and free accept null.
void releaseAll() {
  freeTable(pkg.boolTable);
  pkg.boolTable = nullptr;
  for (Table* t : pkg.intervalTables) freeTable(t);
  pkg.intervalTables.clear();
  pkg.pages.clear();
  cdd_cache_done_all();
  std::free(pkg.stack.items);
  pkg.stack = WorkStack{};
  pkg.walk = {};
  pkg.pending = {};
  pkg.levels = {};
  pkg.pairLevel = {};
  pkg.matrix = {};
  pkg.records.clear();
}

}  // namespace

// Doubles the pair stack used to build interval lists, starting at 64 when empty; realloc keeps
// the pairs already pushed.
void growStack() {
  WorkStack& s = pkg.stack;
  const uint32_t capacity = s.capacity ? s.capacity * 2 : 64;
  Pair* items = static_cast<Pair*>(std::realloc(s.items, sizeof(Pair) * capacity));
  if (!items) outOfMemory();
  s.items = items;
  s.capacity = capacity;
}

// Kills a node whose count is zero: marks it dead, moves it from live to dead in its table and
// level, and releases one count on every child, which may cascade through deref.
void kill(Edge n) {
  NodeHead* h = head(n);
  h->info |= DEAD_BIT;
  Table& t = tableByNumber(tableOf(n));
  t.liveNodes--;
  t.deadNodes++;
  t.levels[h->info & LEVEL_MASK]->dead++;
  if (t.width == 0) {
    deref(boolNode(n)->low);
    deref(boolNode(n)->high);
  } else {
    for (uint32_t k = 0; k < t.width; k++) deref(pairs(n)[k].child);
  }
}

// Releases one count on e. Counts at MAX_COUNT are saturated and never change, so such nodes never
// die. A node reaching zero dies and its children are released in turn through the shared walk
// stack instead of recursion; base marks this call's part of that stack, and only that part is
// popped or discarded.
void deref(Edge e) {
  // Most releases leave the node alive: no walk needed.
  NodeHead* top = head(e);
  const uint32_t count = (top->info & COUNT_MASK) >> COUNT_SHIFT;
  if (count == MAX_COUNT) return;
  if (count > 1) {
    top->info -= 1u << COUNT_SHIFT;
    return;
  }
  std::vector<Edge>& walk = pkg.walk;
  const size_t base = walk.size();
  walk.push_back(regular(e));
  while (walk.size() > base) {
    const Edge n = walk.back();
    walk.pop_back();
    NodeHead* h = head(n);
    const uint32_t c = (h->info & COUNT_MASK) >> COUNT_SHIFT;
    // Releasing a node with no count is reported and the rest of this walk abandoned; counts
    // already lowered stay lowered.
    if (c == 0) {
      cdd_error(CDD_ERR_DEREF_ZERO);
      walk.resize(base);
      return;
    }
    if (c == MAX_COUNT) continue;
    h->info -= 1u << COUNT_SHIFT;
    if (c != 1) continue;
    h->info |= DEAD_BIT;
    Table& t = tableByNumber(tableOf(n));
    t.liveNodes--;
    t.deadNodes++;
    t.levels[h->info & LEVEL_MASK]->dead++;
    if (t.width == 0) {
      // Walk entries are regular edges; low children are stored uncomplemented, so only high and
      // interval children need regular().
      walk.push_back(boolNode(n)->low);
      walk.push_back(regular(boolNode(n)->high));
    } else {
      const Pair* p = pairs(n);
      for (uint32_t k = 0; k < t.width; k++) walk.push_back(regular(p[k].child));
    }
  }
}

// Restores a dead node and every dead descendant: each revived node counts its children again, and
// a child that is dead with zero count is revived too. The root's own count is left as it is.
void revive(Edge e) {
  std::vector<Edge>& walk = pkg.walk;
  const size_t base = walk.size();
  walk.push_back(regular(e));
  while (walk.size() > base) {
    const Edge n = walk.back();
    walk.pop_back();
    NodeHead* h = head(n);
    h->info &= ~DEAD_BIT;
    Table& t = tableByNumber(tableOf(n));
    t.liveNodes++;
    t.deadNodes--;
    t.levels[h->info & LEVEL_MASK]->dead--;
    auto count = [&](Edge child) {
      NodeHead* ch = head(child);
      const uint32_t c = (ch->info & COUNT_MASK) >> COUNT_SHIFT;
      if (c == MAX_COUNT) return;
      // Queuing before the increment means each dead child is queued once, since after its first
      // increment its count is no longer zero.
      if (c == 0 && (ch->info & DEAD_BIT)) walk.push_back(regular(child));
      ch->info += 1u << COUNT_SHIFT;
    };
    if (t.width == 0) {
      count(boolNode(n)->low);
      count(boolNode(n)->high);
    } else {
      const Pair* p = pairs(n);
      for (uint32_t k = 0; k < t.width; k++) count(p[k].child);
    }
  }
}

// Drops a protection without killing: a node whose count falls to zero stays alive as a fresh
// result on the pending list, until killPending kills it unless something takes it first.
void unprotect(Edge e) {
  NodeHead* h = head(e);
  const uint32_t c = (h->info & COUNT_MASK) >> COUNT_SHIFT;
  if (c == MAX_COUNT) return;
  if (c == 0) {
    cdd_error(CDD_ERR_DEREF_ZERO);
    return;
  }
  h->info -= 1u << COUNT_SHIFT;
  if (c == 1) {
    if (pkg.pending.size() >= pkg.pendingLimit) {
      // Drop the entries that were taken since; keep the list in proportion.
      std::erase_if(pkg.pending, [](Edge n) { return (head(n)->info & (COUNT_MASK | DEAD_BIT)) != 0; });
      // The limit becomes twice the survivors, at least 1024; e.g. 5000 survivors raise it to
      // 10000, so each prune is paid for by as many new entries.
      pkg.pendingLimit = std::max<size_t>(1024, pkg.pending.size() * 2);
    }
    pkg.pending.push_back(regular(e));
  }
}

// Finds or makes the unique Boolean node. Equal children need no test and yield the child. The
// complement mark of low is moved onto the result, so stored low children are always regular: both
// children and the result are XORed with the same mark.
Edge makeBoolNode(uint32_t level, Edge low, Edge high) {
  if (low == high) return low;
  const uint32_t c = complement(low);
  low ^= c;
  high ^= c;
  Table& t = *pkg.boolTable;
  Subtable& s = *subtable(t, level);
  const uint32_t hash = boolHash(low, high);
  Edge* link = findBool(s, hash, low, high);
  const BoolNode* found = boolNode(*link);
  // A match found dead is revived rather than made again, since dead nodes stay in their chain
  // until collection.
  if (found->low == low && found->high == high) {
    const Edge n = *link;
    if (isDead(n)) revive(n);
    return n | c;
  }
  // Children are counted before allocation, so killPending and the collection inside allocNode see
  // them held.
  ref(low);
  ref(high);
  const uint32_t collections = t.collections;
  const Edge n = allocNode(t);
  // A collection unlinks nodes from the chains, possibly the one link points into, so the
  // insertion point is searched again.
  if (t.collections != collections) link = findBool(s, hash, low, high);
  BoolNode* node = boolNode(n);
  // Info holds only the level: count zero and not dead, a fresh unheld node.
  node->head.info = level;
  node->low = low;
  node->high = high;
  node->head.next = *link;
  *link = n;
  // Growth runs after insertion, so the new node is redistributed with the rest.
  if (++s.keys > s.capacity) growSubtable(t, s);
  return n | c;
}

// Finds or makes the unique interval node of width pairs. One pair covers the whole range, so its
// child is the result. Widths over the configured maximum are rejected with SENTINEL. Complement
// normalisation is left to the caller, as finishIntervalList does.
Edge makeIntervalNode(uint32_t level, const Pair* list, uint32_t width) {
  if (width == 1) return list[0].child;
  if (width == 0 || width > static_cast<uint32_t>(pkg.maxWidth)) {
    cdd_error(CDD_ERR_WIDTH);
    return SENTINEL;
  }
  Table& t = intervalTable(width);
  Subtable& s = *subtable(t, level);
  const uint32_t hash = hash_bytes(list, sizeof(Pair) * width, width);
  Edge* link = findInterval(s, hash, list, width);
  if (comparePairs(pairs(*link), list, width) == 0) {
    const Edge n = *link;
    if (isDead(n)) revive(n);
    return n;
  }
  // As in makeBoolNode, children are counted before allocation and the search repeated if a
  // collection ran.
  for (uint32_t k = 0; k < width; k++) ref(list[k].child);
  const uint32_t collections = t.collections;
  const Edge n = allocNode(t);
  if (t.collections != collections) link = findInterval(s, hash, list, width);
  head(n)->info = level;
  // The pairs are copied verbatim so the node matches the key that was hashed, which growSubtable
  // and checkStore recompute from it.
  std::memcpy(pairs(n), list, sizeof(Pair) * width);
  head(n)->next = *link;
  *link = n;
  if (++s.keys > s.capacity) growSubtable(t, s);
  return n;
}

// Turns the pairs pushed on the work stack since frame into a node and pops them, releasing the
// protection each pushed child carries: a lone child is unprotected, so it survives as a pending
// fresh result; otherwise the node counts the children and the protections are then dereferenced.
// The first child's complement mark is moved onto the result, as makeBoolNode does for low.
Edge finishIntervalList(uint32_t level, uint32_t frame) {
  WorkStack& st = pkg.stack;
  const uint32_t width = st.top - frame;
  Pair* list = st.items + frame;
  if (width == 1) {
    const Edge only = list[0].child;
    st.top = frame;
    unprotect(only);
    return only;
  }
  const uint32_t c = complement(list[0].child);
  for (uint32_t k = 0; k < width; k++) list[k].child ^= c;
  const Edge n = makeIntervalNode(level, list, width);
  // The node, when made, counts its children, so the protections can go.
  for (uint32_t k = 0; k < width; k++) deref(st.items[frame + k].child);
  st.top = frame;
  // A failed make returns SENTINEL unflipped so callers can test for it; the pairs are popped and
  // released either way.
  return n == SENTINEL ? SENTINEL : n ^ c;
}

// Collects every table regardless of the dead ratio: pending results die, stale cache entries go,
// then each table is swept.
void collectAll() {
  killPending();
  cdd_cache_flush_all();
  if (pkg.boolTable) tableGc(*pkg.boolTable);
  for (Table* t : pkg.intervalTables)
    if (t) tableGc(*t);
}

// Audits the whole store and returns the first inconsistency as text, or an empty string. The
// first pass checks every chain node for level, bucket, dead count, child order and canonical
// form, tallying the count each node should have from live parents and the given roots; the second
// compares those tallies with stored counts. Saturated counts are exempt, and a live node with
// count zero must be pending.
std::string checkStore(const std::vector<cdd_edge>& roots) {
  char text[200];
  std::vector<Table*> tables;
  if (pkg.boolTable) tables.push_back(pkg.boolTable);
  for (Table* t : pkg.intervalTables)
    if (t) tables.push_back(t);
  // Expected counts: held by live or fresh parents and by the roots.
  std::unordered_map<Edge, uint32_t> expected;
  // operator[] creates a zero entry on first use, so a node nobody holds is expected to have count
  // zero.
  auto slot = [&expected](Edge n) -> uint32_t& { return expected[n]; };
  auto isFreed = [](Edge n) { return (head(n)->info & LEVEL_MASK) == FREED_LEVEL; };
  for (cdd_edge r : roots)
    if (!isTerminal(raw(r))) slot(regular(raw(r)))++;
  for (Table* t : tables) {
    uint32_t live = 0, dead = 0;
    for (Subtable* s : t->levels) {
      if (!s) continue;
      uint32_t keys = 0, levelDead = 0;
      for (uint32_t b = 0; b < s->buckets; b++) {
        for (Edge n = s->bucket[b]; n != SENTINEL; n = head(n)->next) {
          keys++;
          if (isFreed(n)) return "a freed node is in a chain";
          if ((head(n)->info & LEVEL_MASK) != s->level) return "a node is in the chain of another level";
          // The bucket must equal the hash's top bits, the rule findBool, findInterval and
          // growSubtable rely on.
          if ((nodeHash(*t, n) >> s->shift) != b) return "a node is in the wrong bucket";
          if (isDead(n)) {
            levelDead++;
            if (countOf(n) != 0) return "a dead node has a count";
            continue;
          }
          live++;
          auto child = [&](Edge ch) -> const char* {
            const Edge r = regular(ch);
            if (isTerminal(r)) return nullptr;
            if (isFreed(r)) return "a live node has a freed child";
            if (isDead(r)) return "a live node has a dead child";
            // Each child must sit at a strictly greater level than its parent; the terminal,
            // checked first, is exempt.
            if (levelOf(r) <= s->level) return "a child is not below its parent";
            slot(r)++;
            return nullptr;
          };
          const char* fault = nullptr;
          if (t->width == 0) {
            if (complement(boolNode(n)->low)) return "a low child is complemented";
            if (!(fault = child(boolNode(n)->low))) fault = child(boolNode(n)->high);
          } else {
            const Pair* p = pairs(n);
            if (complement(p[0].child)) return "a first child is complemented";
            for (uint32_t k = 0; k < t->width && !fault; k++) {
              // Canonical lists never repeat a child in neighbouring pairs, strictly increase
              // their bounds and end with CDD_NO_UPPER.
              if (k > 0 && p[k].child == p[k - 1].child) fault = "neighbouring pairs share a child";
              if (k > 0 && p[k].upper <= p[k - 1].upper) fault = "upper bounds do not increase";
              if (!fault) fault = child(p[k].child);
            }
            if (!fault && p[t->width - 1].upper != CDD_NO_UPPER) fault = "the last upper bound is bounded";
          }
          if (fault) return fault;
        }
      }
      if (keys != s->keys) return "a level's key count is wrong";
      if (levelDead != s->dead) return "a level's dead count is wrong";
      dead += levelDead;
    }
    if (live != t->liveNodes || dead != t->deadNodes) {
      std::snprintf(text, sizeof text, "table %u counts live %u dead %u, found %u %u", t->width, t->liveNodes,
                    t->deadNodes, live, dead);
      return text;
    }
    uint32_t free = 0;
    for (Edge n = t->freeList; n != SENTINEL; n = head(n)->next) {
      if (!isFreed(n)) return "a node on the free list is not marked free";
      free++;
    }
    // Every carved node is in one state, so live, dead and free must add up to the total.
    if (free != t->freeNodes || live + dead + free != t->totalNodes) return "free and total counts are wrong";
  }
  for (Table* t : tables) {
    for (Subtable* s : t->levels) {
      if (!s) continue;
      for (uint32_t b = 0; b < s->buckets; b++) {
        for (Edge n = s->bucket[b]; n != SENTINEL; n = head(n)->next) {
          if (isDead(n)) continue;
          const uint32_t c = countOf(n);
          if (c == MAX_COUNT) continue;
          if (c != slot(n)) {
            std::snprintf(text, sizeof text, "node %#x at level %u has count %u, expected %u", n, s->level, c,
                          slot(n));
            return text;
          }
          if (c == 0 && std::find(pkg.pending.begin(), pkg.pending.end(), n) == pkg.pending.end())
            return "an unheld fresh node is not pending";
        }
      }
    }
  }
  if (pkg.stack.top != 0) return "the work stack is not empty";
  return {};
}

}  // namespace cdd_store

using namespace cdd_store;

// Reports on stderr and hands the code back so callers can return it in one step.
int cdd_error(int code) {
  std::fprintf(stderr, "CDD Error: %d\n", code);
  return code;
}

const char* cdd_version_string() {
  // Each call rewrites and returns the same static buffer.
  static char text[64];
  std::snprintf(text, sizeof text, "VZ CDD package release %d.%d", 0, 2);
  return text;
}

int cdd_version() { return 2; }

// Starts a new run. Bad arguments are also reported as CDD_ERR_MEMORY. The generation survives the
// in-place rebuild and is bumped, skipping 0 on wrap-around. Page zero is cleared and the terminal
// given a saturated count, so deref and revive never change it; it becomes pages[0], so page-0
// handles reach it. On an allocation failure everything built is released and the package stays
// uninitialised.
int cdd_init(int max_width, int cache_size, int stack_size) {
  if (pkg.initialised) return cdd_error(CDD_ERR_INITIALISED);
  if (max_width < 1 || max_width > MAX_SUPPORTED_WIDTH || cache_size < 1 || stack_size < 0)
    return cdd_error(CDD_ERR_MEMORY);
  const uint32_t generation = pkg.generation + 1;
  pkg.~Package();
  new (&pkg) Package();
  pkg.generation = generation == 0 ? 1 : generation;
  std::memset(pageZero, 0, sizeof pageZero);
  NodeHead* terminal = reinterpret_cast<NodeHead*>(pageZero + TERMINAL_OFFSET);
  terminal->info = TERMINAL_LEVEL | (MAX_COUNT << COUNT_SHIFT);
  pkg.pages.push_back(pageZero);
  pkg.maxWidth = max_width;
  pkg.gcHandler = defaultGcPrinter;
  pkg.rehashHandler = defaultRehashPrinter;
  if (cdd_cache_init_all(cache_size) != 0) {
    // The cache allocation has reported the failure.
    releaseAll();
    return CDD_ERR_MEMORY;
  }
  bool ok = true;
  try {
    // A stack_size of 0 still gets one slot.
    pkg.stack.items = static_cast<Pair*>(std::malloc(sizeof(Pair) * std::max(stack_size, 1)));
    if (!pkg.stack.items) throw std::bad_alloc();
    pkg.stack.capacity = static_cast<uint32_t>(std::max(stack_size, 1));
    // Indexed by width; slot 0 stays null since width 0 is the Boolean table, and slot 1 since a
    // single pair never makes a node.
    pkg.intervalTables.assign(static_cast<size_t>(max_width) + 1, nullptr);
    pkg.boolTable = makeTable(0);
    if (!pkg.boolTable) throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) {
    releaseAll();
    return cdd_error(CDD_ERR_MEMORY);
  }
  pkg.initialised = true;
  return 0;
}

// Releases everything and resets the package to defaults except the generation; does nothing
// before cdd_init.
void cdd_done() {
  if (!pkg.initialised) return;
  releaseAll();
  const uint32_t generation = pkg.generation;
  pkg.~Package();
  new (&pkg) Package();
  // Kept so that handles of this run never match a later one.
  pkg.generation = generation;
}

bool cdd_is_initialised() { return pkg.initialised; }

void cdd_set_pre_gc_handler(cdd_pre_gc_handler handler) { pkg.preGc = handler; }
void cdd_set_gc_handler(cdd_gc_handler handler) { pkg.gcHandler = handler; }
void cdd_set_rehash_handler(cdd_rehash_handler handler) { pkg.rehashHandler = handler; }
void cdd_set_user_data(void* data) { pkg.userData = data; }

// Appends one level for each new pair (i, j) with j < i, in order of i then j; i(i-1)/2 + j packs
// the lower triangle. E.g. going from 0 to 3 clocks adds (1,0), (2,0), (2,1) as pairs 0, 1, 2,
// each mapped in pairLevel to its new level. Clock 0 pairs with nothing, so i starts at 1;
// existing tables get null slots for the new levels.
void cdd_add_clocks(int n) {
  const int first = pkg.clocks;
  pkg.clocks += n;
  for (int i = std::max(first, 1); i < pkg.clocks; i++) {
    for (int j = 0; j < i; j++) {
      const int32_t pair = i * (i - 1) / 2 + j;
      if (pkg.pairLevel.size() <= static_cast<size_t>(pair)) pkg.pairLevel.resize(pair + 1, -1);
      pkg.pairLevel[pair] = static_cast<int32_t>(pkg.levels.size());
      pkg.levels.push_back(cdd_level_info{CDD_LEVEL_CLOCKS, i, j, pair});
    }
  }
  if (pkg.boolTable) pkg.boolTable->levels.resize(pkg.levels.size(), nullptr);
  for (Table* t : pkg.intervalTables)
    if (t) t->levels.resize(pkg.levels.size(), nullptr);
}

// Appends n Boolean levels and returns the first one's index; existing tables grow to match.
int cdd_add_bddvars(int n) {
  const int first = static_cast<int>(pkg.levels.size());
  for (int k = 0; k < n; k++) pkg.levels.push_back(cdd_level_info{CDD_LEVEL_BOOLEAN, -1, -1, -1});
  if (pkg.boolTable) pkg.boolTable->levels.resize(pkg.levels.size(), nullptr);
  for (Table* t : pkg.intervalTables)
    if (t) t->levels.resize(pkg.levels.size(), nullptr);
  return first;
}

const cdd_level_info* cdd_level(int level) {
  if (level < 0 || static_cast<size_t>(level) >= pkg.levels.size()) return nullptr;
  return &pkg.levels[level];
}

int cdd_level_count() { return static_cast<int>(pkg.levels.size()); }
int cdd_clock_count() { return pkg.clocks; }

// Order-free: (i, j) and (j, i) give the same pair. A clock with itself, a negative clock or a
// pair not yet added gives -1.
int cdd_pair_level(int i, int j) {
  if (j > i) std::swap(i, j);
  if (j == i || j < 0) return -1;
  const size_t pair = static_cast<size_t>(i) * (i - 1) / 2 + j;
  return pair < pkg.pairLevel.size() ? pkg.pairLevel[pair] : -1;
}

cdd_edge cdd_make_bdd_node(int level, cdd_edge low, cdd_edge high) {
  return pub(makeBoolNode(static_cast<uint32_t>(level), raw(low), raw(high)));
}

cdd_edge cdd_make_interval_node(int level, const cdd_pair* list, int width) {
  // The comma operator reports the error, then yields cdd_null.
  if (width < 1) return cdd_error(CDD_ERR_WIDTH), cdd_null;
  return pub(makeIntervalNode(static_cast<uint32_t>(level), reinterpret_cast<const Pair*>(list),
                              static_cast<uint32_t>(width)));
}

// cdd_null is ignored, so a failed make can be passed on unchecked.
void cdd_ref(cdd_edge e) {
  if (e != cdd_null) ref(raw(e));
}

void cdd_deref(cdd_edge e) {
  if (e != cdd_null) deref(raw(e));
}

namespace {

// calloc zeroes every entry, so each starts with a and b at zero, which cdd_cache_flush_all treats
// as empty.
CacheEntry* allocCache(uint32_t size) {
  auto* c = static_cast<CacheEntry*>(std::calloc(size, sizeof(CacheEntry)));
  if (!c) cdd_error(CDD_ERR_MEMORY);
  return c;
}

}  // namespace

int cdd_cache_init(CacheEntry** cache, uint32_t size) {
  *cache = allocCache(size);
  return *cache ? 0 : CDD_ERR_MEMORY;
}

int cdd_elim_cache_init(ElimEntry** cache, uint32_t size) {
  *cache = static_cast<ElimEntry*>(std::calloc(size, sizeof(ElimEntry)));
  if (!*cache) return cdd_error(CDD_ERR_MEMORY);
  return 0;
}

// Frees any previous caches first, so it also resizes. Allocation stops at the first failure,
// since || short-circuits, and what was made is freed.
int cdd_cache_init_all(int size) {
  cdd_cache_done_all();
  pkg.cacheSize = static_cast<uint32_t>(size);
  if (cdd_cache_init(&pkg.applyCache, pkg.cacheSize) || cdd_cache_init(&pkg.existCache, pkg.cacheSize) ||
      cdd_cache_init(&pkg.replaceCache, pkg.cacheSize) || cdd_elim_cache_init(&pkg.elimCache, pkg.cacheSize)) {
    cdd_cache_done_all();
    return CDD_ERR_MEMORY;
  }
  return 0;
}

// free accepts null, so this also serves after a partial init.
void cdd_cache_done_all() {
  std::free(pkg.applyCache);
  std::free(pkg.existCache);
  std::free(pkg.replaceCache);
  std::free(pkg.elimCache);
  pkg.applyCache = pkg.existCache = pkg.replaceCache = nullptr;
  pkg.elimCache = nullptr;
}

// Empties every cache; does nothing before the caches exist.
void cdd_cache_reset_all() {
  if (!pkg.applyCache) return;
  std::memset(pkg.applyCache, 0, sizeof(CacheEntry) * pkg.cacheSize);
  std::memset(pkg.existCache, 0, sizeof(CacheEntry) * pkg.cacheSize);
  std::memset(pkg.replaceCache, 0, sizeof(CacheEntry) * pkg.cacheSize);
  std::memset(pkg.elimCache, 0, sizeof(ElimEntry) * pkg.cacheSize);
}

// Keeps entries whose operands and result are all live and clears the rest, so no entry hands back
// a node that collection is about to free. Elimination entries are not inspected, only cleared.
void cdd_cache_flush_all() {
  if (!pkg.applyCache) return;
  auto stale = [](Edge e) { return e != SENTINEL && isDead(regular(e)); };
  for (CacheEntry* cache : {pkg.applyCache, pkg.existCache, pkg.replaceCache}) {
    for (uint32_t k = 0; k < pkg.cacheSize; k++) {
      CacheEntry& entry = cache[k];
      if (entry.a == SENTINEL && entry.b == SENTINEL) continue;
      if (stale(entry.a) || stale(entry.result) || stale(entry.b)) entry = CacheEntry{};
    }
  }
  std::memset(pkg.elimCache, 0, sizeof(ElimEntry) * pkg.cacheSize);
}

// Sweeps only tables that are nearly full and hold enough dead nodes: at most 5% free and over
// deadPercent dead. E.g. a 10000-node table with 400 free qualifies if enough are dead; with 600
// free it is left alone. Pending results die and the caches are flushed first either way.
void cdd_gc() {
  if (!pkg.initialised) return;
  killPending();
  cdd_cache_flush_all();
  auto collect = [](Table* t) {
    if (t && static_cast<uint64_t>(t->freeNodes) * 100u <= static_cast<uint64_t>(t->totalNodes) * 5u &&
        tooManyDead(*t))
      tableGc(*t);
  };
  collect(pkg.boolTable);
  for (Table* t : pkg.intervalTables) collect(t);
}

// Width 0 selects the Boolean table; a width with no table gives false and leaves out untouched.
bool cdd_table_statistics(int width, cdd_table_stats* out) {
  Table* t = nullptr;
  if (width == 0) t = pkg.boolTable;
  else if (width > 0 && static_cast<size_t>(width) < pkg.intervalTables.size()) t = pkg.intervalTables[width];
  if (!t) return false;
  *out = cdd_table_stats{static_cast<int32_t>(t->nodeSize),   static_cast<int32_t>(t->freeNodes),
                         static_cast<int32_t>(t->pages),      static_cast<int32_t>(t->totalNodes),
                         static_cast<int32_t>(t->deadNodes),  static_cast<int32_t>(t->liveNodes),
                         static_cast<int32_t>(t->collections)};
  return true;
}
