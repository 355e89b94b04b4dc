#pragma once

// Clock difference diagrams: unions of zones as shared, reduced decision diagrams.
//
// One process-wide package instance, not reentrant: cdd_init before use, cdd_done
// after; the pair may be repeated any number of times. Inner nodes test a clock
// difference x_i - x_j against a sorted list of intervals (or a boolean variable).
//
// An edge is a 32-bit node handle whose bit 0 is the complement bit, so negation is
// free. Handles are values (page number and offset), not addresses: the node layout,
// the hashes and the statistics are the same on every host.
//
// Ownership: every operation returns an edge that nothing holds yet. Keep it in a
// `cdd` handle before the next operation, which may collect unheld nodes. Operands
// are protected for the duration of the call, so a fresh result may be passed on
// directly (cdd_reduce(cdd_extract_dbm(d, z))).
//
// Failures are reported on standard error as "CDD Error: %d" through cdd_error and
// end the operation with a negative code or the null edge.

#include "constraints/Dbm.h"

#include <cstdint>

enum class cdd_edge : uint32_t {};

inline constexpr cdd_edge cdd_null{0u};
// The terminal node; the regular edge is false, the complemented one true.
inline constexpr cdd_edge cdd_false{0x8000u};
inline constexpr cdd_edge cdd_true{0x8001u};

constexpr cdd_edge cdd_neg(cdd_edge e) { return cdd_edge(static_cast<uint32_t>(e) ^ 1u); }
constexpr bool cdd_is_terminal(cdd_edge e) { return (static_cast<uint32_t>(e) & ~1u) == 0x8000u; }

// Operation codes of cdd_apply. Disjunction is cdd_neg(cdd_apply(cdd_neg(a), cdd_neg(b), CDD_AND)).
inline constexpr int CDD_AND = 0;
inline constexpr int CDD_XOR = 1;

// Raw bounds as in the dbm module.
inline constexpr int32_t CDD_NO_UPPER = 0x7fffffff;
inline constexpr int32_t CDD_NO_LOWER = -0x7fffffff;  // 0x80000001 and below

// The widest interval node the store can hold; cdd_init takes any maximal width up to it.
inline constexpr int CDD_MAX_WIDTH = 4095;

// Level kinds.
inline constexpr int CDD_LEVEL_CLOCKS = 0;
inline constexpr int CDD_LEVEL_BOOLEAN = 1;

// Error codes.
inline constexpr int CDD_ERR_MEMORY = -1;
inline constexpr int CDD_ERR_DEREF_ZERO = -4;
inline constexpr int CDD_ERR_INITIALISED = -5;
inline constexpr int CDD_ERR_NULL_COUNT = -18;
inline constexpr int CDD_ERR_WIDTH = -21;

// One entry of the level table. For boolean levels clocks and pair are -1.
struct cdd_level_info {
  int32_t kind;
  int32_t clock_i;
  int32_t clock_j;  // j < i
  int32_t pair;     // i*(i-1)/2 + j
};

// One interval of an interval node: values above the previous upper bound (above no
// lower bound for the first) and up to this one.
struct cdd_pair {
  cdd_edge child;
  int32_t upper;
};

struct cdd_gc_stats {
  int32_t total_nodes;
  int32_t free_nodes;
  double time;        // microseconds of processor time
  double total_time;  // microseconds
  int32_t collection;
};

struct cdd_rehash_stats {
  int32_t level;
  int32_t buckets;
  int32_t keys;
  int32_t capacity;
  int32_t rehash;
  double time;        // microseconds
  double total_time;  // microseconds
};

// Store counters of one unique table, for statistics and tests.
struct cdd_table_stats {
  int32_t node_size;
  int32_t free_nodes;
  int32_t pages;
  int32_t total_nodes;
  int32_t dead_nodes;
  int32_t live_nodes;
  int32_t collections;
};

using cdd_pre_gc_handler = void (*)();
using cdd_gc_handler = void (*)(const cdd_gc_stats*);
using cdd_rehash_handler = void (*)(const cdd_rehash_stats*);

// ---- Package life cycle and node store ----

// 0, or -5 when already initialised (nothing changes), or -1 when out of memory.
int cdd_init(int max_width, int cache_size, int stack_size);
// Releases everything; every edge and handle of the package becomes invalid (handles
// become harmless: releasing them does nothing). Does nothing when not initialised.
void cdd_done();
bool cdd_is_initialised();

void cdd_set_pre_gc_handler(cdd_pre_gc_handler handler);
void cdd_set_gc_handler(cdd_gc_handler handler);
void cdd_set_rehash_handler(cdd_rehash_handler handler);
// Stores a pointer that nothing reads.
void cdd_set_user_data(void* data);

const char* cdd_version_string();
int cdd_version();
// Prints "CDD Error: %d\n" on standard error and returns code.
int cdd_error(int code);

// Adds n clocks (counted from 0 over all calls): one level per new clock pair.
void cdd_add_clocks(int n);
// Adds n boolean levels and returns the first.
int cdd_add_bddvars(int n);
const cdd_level_info* cdd_level(int level);
int cdd_level_count();
int cdd_clock_count();
// The level of clock pair (i, j), j < i.
int cdd_pair_level(int i, int j);

cdd_edge cdd_make_bdd_node(int level, cdd_edge low, cdd_edge high);
// The caller has made the first child regular and merged equal neighbours.
cdd_edge cdd_make_interval_node(int level, const cdd_pair* pairs, int width);

// Adds one reference (reviving a dead node); a count of 1023 stays.
void cdd_ref(cdd_edge e);
// Drops one reference; a node whose count reaches 0 dies (and releases its children).
void cdd_deref(cdd_edge e);

int cdd_cache_init_all(int size);
void cdd_cache_done_all();
void cdd_cache_reset_all();
void cdd_cache_flush_all();
// Flushes the caches and collects every table with at most 5% free and over 20% dead nodes.
void cdd_gc();

// Statistics of the boolean table (width 0) or the interval table of a width; false
// when that table does not exist.
bool cdd_table_statistics(int width, cdd_table_stats* out);

// ---- Operations ----

cdd_edge cdd_apply(cdd_edge a, cdd_edge b, int op);
// The same set without intervals that no clock valuation can take on their path.
cdd_edge cdd_reduce(cdd_edge e);
// The diagram of a zone; an empty record gives cdd_false.
cdd_edge cdd_from_dbm(_dbm_* dbm);
// Writes one zone of the diagram into dbm (dimension set by the caller; only the
// path's constraints, not closed) and returns the diagram minus that zone. Call it on
// a reduced diagram other than cdd_false whose levels are all clock levels.
cdd_edge cdd_extract_dbm(cdd_edge e, _dbm_* dbm);

cdd_edge cdd_bdd_var(int level);
// lower < x_i - x_j <= upper on a clock level, in raw terms.
cdd_edge cdd_interval(int level, int32_t lower, int32_t upper);
cdd_edge cdd_upper_bound(int level, int32_t raw);
cdd_edge cdd_clock_interval(int i, int j, int32_t lower, int32_t upper);
cdd_edge cdd_constraint(int i, int j, int32_t raw);

// Operations the server does not call.
cdd_edge cdd_apply_reduce(cdd_edge a, cdd_edge b, int op);
cdd_edge cdd_ite(cdd_edge a, cdd_edge b, cdd_edge c);
bool cdd_is_tautology(cdd_edge e, _dbm_* dbm);
bool cdd_is_empty(cdd_edge e);
int cdd_edge_count(cdd_edge e);
int cdd_node_count(cdd_edge e);
// Marks every reachable node and returns the number of nodes newly marked; clear with cdd_unmark.
int cdd_mark(cdd_edge e);
void cdd_unmark(cdd_edge e);
// levels[l] != 0 quantifies boolean level l; clocks[c] != 0 quantifies clock c.
cdd_edge cdd_exist(cdd_edge e, const int* levels, const int* clocks);
// level_map[l] is the new level of boolean level l, clock_map[c] the new index of clock c.
cdd_edge cdd_replace(cdd_edge e, const int* level_map, const int* clock_map);
// Writes "Invalid CDD\n" on standard error when a reachable child is dead or freed.
void cdd_check(cdd_edge e);
// Sets levels[l] = 1 for every level that involves clock.
void cdd_clock_levels(int* levels, int clock);
cdd_edge cdd_and_interval(cdd_edge e, int level, int32_t lower, int32_t upper);
// Every point of b lies in a.
bool cdd_contains(cdd_edge a, cdd_edge b);
cdd_edge cdd_merge_intervals(cdd_edge e);

// ---- The handle ----

// Holds one reference to its diagram. A handle that outlives cdd_done behaves as null.
class cdd {
 public:
  cdd() = default;
  cdd(cdd_edge e);  // NOLINT: edges convert implicitly, as results are kept in handles
  cdd(const cdd& other);
  cdd(cdd&& other) noexcept;
  ~cdd();

  cdd& operator=(const cdd& other);
  cdd& operator=(cdd&& other) noexcept;
  cdd& operator=(cdd_edge e);

  // The held edge, or cdd_null (also when the package was released since).
  cdd_edge edge() const;
  operator cdd_edge() const { return edge(); }  // NOLINT

 private:
  void take(cdd_edge e);
  void release();

  cdd_edge edge_ = cdd_null;
  uint32_t generation_ = 0;  // the package generation the reference belongs to
};
