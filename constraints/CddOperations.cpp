#include "constraints/CddStore.h"

#include "constraints/Hash.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

using namespace cdd_store;

namespace {

// Protection discipline: a result of a recursive call has no count of its own and is
// protected (ref) before anything else can allocate; the node constructors count
// their children before they allocate. A failed sub-operation (an interval list wider
// than the package allows, or a store allocation that failed) returns SENTINEL, and
// every frame gives its protections back on the way out; a frame reserves its room
// on the work stack before it protects anything.

// An interval boundary: a bound of the range closed under complement. Beyond it the
// bound is loosened to the range's end and the overflow flag raised: the next interval
// starts at a boundary, and its complement (1 - raw) must be a boundary again when the
// diagram is read back into a zone.
inline int32_t boundary(int64_t raw) {
  if (dbm_within_range(raw)) return static_cast<int32_t>(raw);
  dbm_note_overflow();
  return raw < DBM_RANGE_BOTTOM ? DBM_RANGE_BOTTOM : DBM_RANGE_TOP;
}

// The boundary on x_j - x_i that complements a bound on x_i - x_j, computed in 64 bits
// (1 - INT32_MIN is beyond the int range).
inline int32_t negateBound(int32_t raw) { return boundary(1 - static_cast<int64_t>(raw)); }

void dropFrame(uint32_t frame) {
  WorkStack& st = pkg.stack;
  for (uint32_t k = frame; k < st.top; k++) deref(st.items[k].child);
  st.top = frame;
}

// A sub-result that is handed upwards: its protection goes without releasing children
// when it was the only hold (t == v in a boolean node).
inline void releaseBelow(Edge result, Edge protectedChild) {
  if (result == protectedChild) unprotect(protectedChild);
  else deref(protectedChild);
}

inline bool terminalCase(Edge a, Edge b, uint32_t op, Edge& out) {
  if (op == CDD_AND) {
    if (a == b || b == TRUE_EDGE) return out = a, true;
    if (a == FALSE_EDGE || b == FALSE_EDGE || a == (b ^ 1u)) return out = FALSE_EDGE, true;
    if (a == TRUE_EDGE) return out = b, true;
  } else {
    if (a == b) return out = FALSE_EDGE, true;
    if (a == (b ^ 1u)) return out = TRUE_EDGE, true;
    if (a == FALSE_EDGE) return out = b, true;
    if (b == FALSE_EDGE) return out = a, true;
    if (a == TRUE_EDGE) return out = b ^ 1u, true;
    if (b == TRUE_EDGE) return out = a ^ 1u, true;
  }
  return false;
}

// One operand of an interval merge: either a node at the top level or a constant
// that covers every value.
struct Cursor {
  const Pair* list;  // null for an operand below the top level
  Edge whole;
  uint32_t c;
  uint32_t k = 0;
  Edge child() const { return list ? list[k].child ^ c : whole; }
  int32_t upper() const { return list ? list[k].upper : CDD_NO_UPPER; }
};

inline Cursor cursorAt(Edge e, uint32_t top) {
  if (levelOf(e) == top) return Cursor{pairs(e), 0, complement(e)};
  return Cursor{nullptr, e, 0};
}

inline void cofactors(Edge e, uint32_t top, Edge& low, Edge& high) {
  if (levelOf(e) != top) {
    low = high = e;
    return;
  }
  const BoolNode* n = boolNode(e);
  low = n->low ^ complement(e);
  high = n->high ^ complement(e);
}

Edge apply(Edge a, Edge b, uint32_t op) {
  Edge out;
  if (terminalCase(a, b, op, out)) return out;
  if (a > b) std::swap(a, b);
  CacheEntry& entry = pkg.applyCache[applySlot(op, a, b)];
  if (entry.a == a && entry.b == b && entry.op == op) {
    if (isDead(entry.result)) revive(entry.result);
    return entry.result;
  }
  const uint32_t top = std::min(levelOf(a), levelOf(b));
  Edge result;
  if (levelKind(top) == CDD_LEVEL_CLOCKS) {
    Cursor x = cursorAt(a, top);
    Cursor y = cursorAt(b, top);
    if (!reserveStack((x.list ? widthOf(a) : 1) + (y.list ? widthOf(b) : 1))) return SENTINEL;
    const uint32_t frame = pkg.stack.top;
    Edge previous = apply(x.child(), y.child(), op);
    if (previous == SENTINEL) return SENTINEL;
    ref(previous);
    for (;;) {
      const int32_t u = std::min(x.upper(), y.upper());
      if (u == CDD_NO_UPPER) break;
      if (x.upper() == u) x.k++;
      if (y.upper() == u) y.k++;
      const Edge r = apply(x.child(), y.child(), op);
      if (r == SENTINEL) {
        dropFrame(frame);
        deref(previous);
        return SENTINEL;
      }
      if (r != previous) {
        push(previous, u);
        ref(r);
        previous = r;
      }
    }
    push(previous, CDD_NO_UPPER);
    result = finishIntervalList(top, frame);
    if (result == SENTINEL) return SENTINEL;
  } else if (levelKind(top) == CDD_LEVEL_BOOLEAN) {
    Edge al, ah, bl, bh;
    cofactors(a, top, al, ah);
    cofactors(b, top, bl, bh);
    const Edge t = apply(al, bl, op);
    if (t == SENTINEL) return SENTINEL;
    ref(t);
    const Edge v = apply(ah, bh, op);
    if (v == SENTINEL) {
      deref(t);
      return SENTINEL;
    }
    result = makeBoolNode(top, t, v);
    releaseBelow(result, t);
    if (result == SENTINEL) return SENTINEL;
  } else {
    return SENTINEL;
  }
  // The entry may have been overwritten by the recursion; store afresh.
  pkg.applyCache[applySlot(op, a, b)] = CacheEntry{result, a, b, op};
  return result;
}

// Hands a result to the caller: the count it has from the operation goes, and when
// nothing else holds it, it waits in the pending list for a handle to take it.
// After a failed allocation everything is released by now, and the failure surfaces
// as std::bad_alloc.
inline cdd_edge handBack(Edge r) {
  if (r != SENTINEL) unprotect(r);
  raiseIfOutOfMemory();
  return r == SENTINEL ? cdd_null : pub(r);
}

// Scratch records for the recursions over zones, one per depth, of the package's
// clock count; null (the failure recorded) when one cannot be made.
_dbm_* record(uint32_t depth) {
  std::vector<std::unique_ptr<uint32_t[]>>& pool = pkg.records;
  while (pool.size() <= depth) {
    uint32_t* words = allocationAllowed() ? new (std::nothrow) uint32_t[pkg.recordWords] : nullptr;
    if (!words) return memoryFailure(), nullptr;
    try {
      pool.emplace_back(words);
    } catch (const std::bad_alloc&) {
      delete[] words;
      return memoryFailure(), nullptr;
    }
    dbm_set_dim(reinterpret_cast<_dbm_*>(pool.back().get()), pkg.clocks);
  }
  return reinterpret_cast<_dbm_*>(pool[depth].get());
}

// Drops the pool when the clock count changed since it was made.
void prepareRecords() {
  const uint32_t words = static_cast<uint32_t>((dbm_size(pkg.clocks) + 3) / 4);
  if (pkg.recordWords != words) {
    pkg.records.clear();
    pkg.recordWords = words;
  }
}

Edge reduce(Edge e, _dbm_* zone, uint32_t depth) {
  if (isTerminal(e)) return e;
  const uint32_t c = complement(e);
  const Edge n = regular(e);
  const uint32_t level = levelOf(n);
  const cdd_level_info& info = pkg.levels[level];
  if (info.kind == CDD_LEVEL_BOOLEAN) {
    const Edge t = reduce(boolNode(n)->low, zone, depth);
    if (t == SENTINEL) return SENTINEL;
    ref(t);
    const Edge v = reduce(boolNode(n)->high, zone, depth);
    if (v == SENTINEL) {
      deref(t);
      return SENTINEL;
    }
    const Edge r = makeBoolNode(level, t, v);
    releaseBelow(r, t);
    return r == SENTINEL ? SENTINEL : r ^ c;
  }
  if (info.kind != CDD_LEVEL_CLOCKS) return SENTINEL;
  dbm_close(zone);
  _dbm_* copy = record(depth + 1);
  const Pair* list = pairs(n);
  const uint32_t width = widthOf(n);
  if (!copy || !reserveStack(width)) return SENTINEL;
  const uint32_t frame = pkg.stack.top;
  Edge previous = SENTINEL;
  int32_t lower = CDD_NO_LOWER;
  for (uint32_t k = 0; k < width; lower = list[k].upper, k++) {
    dbm_copy(copy, zone);
    dbm_constrain_interval(copy, info.clock_i, info.clock_j, lower, list[k].upper);
    if (dbm_is_empty(copy)) {
      // The feasible values of x_i - x_j form one interval.
      if (previous != SENTINEL) break;
      continue;
    }
    const Edge r = reduce(list[k].child ^ c, copy, depth + 1);
    if (r == SENTINEL) {
      dropFrame(frame);
      return SENTINEL;
    }
    if (r == previous) {
      pkg.stack.items[pkg.stack.top - 1].upper = list[k].upper;
    } else {
      ref(r);
      push(r, list[k].upper);
      previous = r;
    }
  }
  // A path that no valuation takes (only possible below an empty zone).
  if (previous == SENTINEL) return FALSE_EDGE;
  pkg.stack.items[pkg.stack.top - 1].upper = CDD_NO_UPPER;
  return finishIntervalList(level, frame);
}

// A kept bound beyond the range lies below it (the minimal set keeps none above) and is
// loosened to its end, with no flag: x_j - x_i > 2^30 - 2 lies beyond every constant.
inline int32_t keptBound(int32_t raw) {
  if (dbm_within_range(raw)) return raw;
  return DBM_RANGE_BOTTOM;
}

// The diagram of the zone, holding one protection (or SENTINEL).
Edge fromDbm(_dbm_* zone) {
  if (dbm_is_empty(zone)) return FALSE_EDGE;
  const int d = dbm_dimension(zone);
  const size_t entries = static_cast<size_t>(d) * d;
  if (pkg.matrix.size() < entries) {
    if (!allocationAllowed()) return memoryFailure(), SENTINEL;
    try {
      pkg.matrix.resize(entries);
    } catch (const std::bad_alloc&) {
      return memoryFailure(), SENTINEL;
    }
  }
  int32_t* m = pkg.matrix.data();
  dbm_minimal_graph(zone, m);
  Edge current = TRUE_EDGE;
  for (size_t level = pkg.levels.size(); level-- > 0;) {
    const cdd_level_info& info = pkg.levels[level];
    if (info.kind != CDD_LEVEL_CLOCKS || info.clock_i >= d) continue;
    const int i = info.clock_i;
    const int j = info.clock_j;
    const bool upperKept = m[i * d + j] != 0;
    const bool lowerKept = m[j * d + i] != 0;
    if (!upperKept && !lowerKept) continue;
    if (!reserveStack(3)) {
      deref(current);
      return SENTINEL;
    }
    const uint32_t frame = pkg.stack.top;
    ref(current);  // the frame's protection
    // Kept bounds are finite and at most DBM_RANGE_TOP (the minimal set drops those
    // beyond); one below DBM_RANGE_BOTTOM, whose complement no interval holds, is
    // loosened to it (x_j - x_i > 2^30 - 2).
    const int32_t upper = upperKept ? keptBound(dbm_get_raw(zone, i, j)) : CDD_NO_UPPER;
    if (!lowerKept) {
      push(current, upper);
      push(FALSE_EDGE, CDD_NO_UPPER);
    } else {
      const int32_t lower = negateBound(keptBound(dbm_get_raw(zone, j, i)));
      push(FALSE_EDGE, lower);
      // Two loosened ends may meet; the upper one goes.
      if (upper != CDD_NO_UPPER && lower < upper) {
        push(current, upper);
        push(FALSE_EDGE, CDD_NO_UPPER);
      } else {
        push(current, CDD_NO_UPPER);
      }
    }
    const Edge next = finishIntervalList(static_cast<uint32_t>(level), frame);
    if (next == SENTINEL) {
      deref(current);
      return SENTINEL;
    }
    ref(next);
    deref(current);
    current = next;
  }
  return current;
}

inline bool usable(cdd_edge e) { return pkg.initialised && e != cdd_null; }

// Runs body with the operands guarded and hands its result back.
template <typename Body>
cdd_edge guarded(std::initializer_list<cdd_edge> operands, Body body) {
  for (cdd_edge e : operands)
    if (!usable(e)) return cdd_null;
  Edge r;
  {
    Edge held[3];
    size_t n = 0;
    for (cdd_edge e : operands) ref(held[n++] = raw(e));
    r = body();
    if (r != SENTINEL) ref(r);
    while (n > 0) deref(held[--n]);
  }
  return handBack(r);
}

}  // namespace

cdd_edge cdd_apply(cdd_edge a, cdd_edge b, int op) {
  if (op != CDD_AND && op != CDD_XOR) return cdd_null;
  return guarded({a, b}, [&] { return apply(raw(a), raw(b), static_cast<uint32_t>(op)); });
}

namespace {

// The record at depth 0, initialised as asked (dbm_init or dbm_unconstrained); null
// (the failure recorded) when it cannot be made.
_dbm_* rootRecord(bool init) {
  prepareRecords();
  _dbm_* zone = record(0);
  if (zone) init ? dbm_init(zone) : dbm_unconstrained(zone);
  return zone;
}

}  // namespace

cdd_edge cdd_reduce(cdd_edge e) {
  return guarded({e}, [&] {
    _dbm_* zone = rootRecord(false);
    return zone ? reduce(raw(e), zone, 0) : SENTINEL;
  });
}

cdd_edge cdd_from_dbm(_dbm_* zone) {
  if (!pkg.initialised) return cdd_null;
  return handBack(fromDbm(zone));
}

cdd_edge cdd_extract_dbm(cdd_edge e, _dbm_* zone) {
  if (!usable(e)) return cdd_null;
  dbm_unconstrained(zone);
  Edge n = raw(e);
  while (!isTerminal(n)) {
    const uint32_t c = complement(n);
    const cdd_level_info& info = pkg.levels[levelOf(n)];
    if (info.kind == CDD_LEVEL_BOOLEAN) {
      const Edge low = boolNode(n)->low ^ c;
      n = low != FALSE_EDGE ? low : boolNode(n)->high ^ c;
      continue;
    }
    const Pair* list = pairs(n);
    const uint32_t width = widthOf(n);
    int32_t lower = CDD_NO_LOWER;
    uint32_t k = 0;
    while (k + 1 < width && (list[k].child ^ c) == FALSE_EDGE) lower = list[k++].upper;
    dbm_constrain_interval(zone, info.clock_i, info.clock_j, lower, list[k].upper);
    n = list[k].child ^ c;
  }
  return guarded({e}, [&] {
    const Edge z = fromDbm(zone);
    if (z == SENTINEL) return SENTINEL;
    const Edge r = apply(raw(e), z ^ 1u, CDD_AND);
    if (r != SENTINEL) ref(r);
    deref(z);
    if (r != SENTINEL) unprotect(r);
    return r;
  });
}

namespace {

// An unheld result handed to a public caller.
inline cdd_edge handOver(Edge r) {
  if (r != SENTINEL) ref(r);
  return handBack(r);
}

Edge makeList(uint32_t level, std::initializer_list<Pair> list) {
  if (!reserveStack(static_cast<uint32_t>(list.size()))) return SENTINEL;
  const uint32_t frame = pkg.stack.top;
  for (const Pair& p : list) {
    ref(p.child);
    push(p.child, p.upper);
  }
  return finishIntervalList(level, frame);
}

// lower < x_i - x_j <= upper on a clock level, unheld.
Edge interval(uint32_t level, int32_t lower, int32_t upper) {
  const bool noLower = lower <= CDD_NO_LOWER;
  if (!noLower && lower >= upper) return FALSE_EDGE;
  if (noLower && upper == CDD_NO_UPPER) return TRUE_EDGE;
  if (noLower) return makeList(level, {{TRUE_EDGE, upper}, {FALSE_EDGE, CDD_NO_UPPER}});
  if (upper == CDD_NO_UPPER) return makeList(level, {{FALSE_EDGE, lower}, {TRUE_EDGE, CDD_NO_UPPER}});
  return makeList(level, {{FALSE_EDGE, lower}, {TRUE_EDGE, upper}, {FALSE_EDGE, CDD_NO_UPPER}});
}

// The same for any two clocks, unheld.
Edge clockInterval(int i, int j, int32_t lower, int32_t upper) {
  if (i == j) {
    // x_i - x_i is 0.
    const bool above = lower <= CDD_NO_LOWER || lower < 1;
    return above && upper >= 1 ? TRUE_EDGE : FALSE_EDGE;
  }
  if (i > j) return interval(static_cast<uint32_t>(cdd_pair_level(i, j)), lower, upper);
  const int32_t l = upper == CDD_NO_UPPER ? CDD_NO_LOWER : negateBound(upper);
  const int32_t u = lower <= CDD_NO_LOWER ? CDD_NO_UPPER : negateBound(lower);
  return interval(static_cast<uint32_t>(cdd_pair_level(j, i)), l, u);
}

}  // namespace

cdd_edge cdd_bdd_var(int level) {
  if (!pkg.initialised) return cdd_null;
  return handOver(makeBoolNode(static_cast<uint32_t>(level), FALSE_EDGE, TRUE_EDGE));
}

cdd_edge cdd_interval(int level, int32_t lower, int32_t upper) {
  if (!pkg.initialised) return cdd_null;
  return handOver(interval(static_cast<uint32_t>(level), lower, upper));
}

cdd_edge cdd_upper_bound(int level, int32_t raw) {
  if (raw == CDD_NO_UPPER) return pkg.initialised ? cdd_true : cdd_null;
  if (raw <= CDD_NO_LOWER) return pkg.initialised ? cdd_false : cdd_null;
  return cdd_interval(level, CDD_NO_LOWER, raw);
}

cdd_edge cdd_clock_interval(int i, int j, int32_t lower, int32_t upper) {
  if (!pkg.initialised) return cdd_null;
  return handOver(clockInterval(i, j, lower, upper));
}

cdd_edge cdd_constraint(int i, int j, int32_t raw) {
  if (!pkg.initialised) return cdd_null;
  if (raw == CDD_NO_UPPER) return cdd_true;
  if (i == j) return raw >= 1 ? cdd_true : cdd_false;
  if (raw <= CDD_NO_LOWER) return cdd_false;
  if (i > j) return cdd_upper_bound(cdd_pair_level(i, j), raw);
  return cdd_neg(cdd_upper_bound(cdd_pair_level(j, i), negateBound(raw)));
}

// ---- Operations the server does not call ----

namespace {

Edge applyReduce(Edge a, Edge b, uint32_t op, _dbm_* zone, uint32_t depth) {
  Edge out;
  if (terminalCase(a, b, op, out)) {
    ref(out);
    const Edge r = reduce(out, zone, depth);
    if (r != SENTINEL) ref(r);
    deref(out);
    if (r != SENTINEL) unprotect(r);
    return r;
  }
  const uint32_t top = std::min(levelOf(a), levelOf(b));
  const cdd_level_info& info = pkg.levels[top];
  if (info.kind == CDD_LEVEL_BOOLEAN) {
    Edge al, ah, bl, bh;
    cofactors(a, top, al, ah);
    cofactors(b, top, bl, bh);
    const Edge t = applyReduce(al, bl, op, zone, depth);
    if (t == SENTINEL) return SENTINEL;
    ref(t);
    const Edge v = applyReduce(ah, bh, op, zone, depth);
    if (v == SENTINEL) {
      deref(t);
      return SENTINEL;
    }
    const Edge r = makeBoolNode(top, t, v);
    releaseBelow(r, t);
    return r;
  }
  if (info.kind != CDD_LEVEL_CLOCKS) return SENTINEL;
  dbm_close(zone);
  _dbm_* copy = record(depth + 1);
  Cursor x = cursorAt(a, top);
  Cursor y = cursorAt(b, top);
  if (!copy || !reserveStack((x.list ? widthOf(a) : 1) + (y.list ? widthOf(b) : 1))) return SENTINEL;
  const uint32_t frame = pkg.stack.top;
  Edge previous = SENTINEL;
  int32_t lower = CDD_NO_LOWER;
  for (;;) {
    const int32_t u = std::min(x.upper(), y.upper());
    dbm_copy(copy, zone);
    dbm_constrain_interval(copy, info.clock_i, info.clock_j, lower, u);
    if (!dbm_is_empty(copy)) {
      const Edge r = applyReduce(x.child(), y.child(), op, copy, depth + 1);
      if (r == SENTINEL) {
        dropFrame(frame);
        return SENTINEL;
      }
      if (r == previous) {
        pkg.stack.items[pkg.stack.top - 1].upper = u;
      } else {
        ref(r);
        push(r, u);
        previous = r;
      }
    } else if (previous != SENTINEL) {
      break;
    }
    if (u == CDD_NO_UPPER) break;
    if (x.upper() == u) x.k++;
    if (y.upper() == u) y.k++;
    lower = u;
  }
  if (previous == SENTINEL) return FALSE_EDGE;
  pkg.stack.items[pkg.stack.top - 1].upper = CDD_NO_UPPER;
  return finishIntervalList(top, frame);
}

// Holds the diagram at every point of zone? Scratch records come from depth + 1 on.
bool tautology(Edge e, _dbm_* zone, uint32_t depth) {
  if (e == TRUE_EDGE) return true;
  if (e == FALSE_EDGE) return dbm_is_empty(zone);
  const uint32_t c = complement(e);
  const Edge n = regular(e);
  const cdd_level_info& info = pkg.levels[levelOf(n)];
  if (info.kind == CDD_LEVEL_BOOLEAN)
    return tautology(boolNode(n)->low ^ c, zone, depth) && tautology(boolNode(n)->high ^ c, zone, depth);
  _dbm_* copy = record(depth + 1);
  if (!copy) return false;  // the failure is raised by the caller
  const Pair* list = pairs(n);
  int32_t lower = CDD_NO_LOWER;
  for (uint32_t k = 0; k < widthOf(n); lower = list[k].upper, k++) {
    dbm_copy(copy, zone);
    dbm_constrain_interval(copy, info.clock_i, info.clock_j, lower, list[k].upper);
    if (dbm_is_empty(copy)) continue;
    if (!tautology(list[k].child ^ c, copy, depth + 1)) return false;
  }
  return true;
}

// Reachable nodes in depth-first order through the mark bits; visit sees every node
// the first time. Returns the number of nodes newly marked.
template <typename Visit>
int markFrom(Edge root, Visit visit) {
  std::vector<Edge>& walk = pkg.walk;
  const size_t base = walk.size();
  int marked = 0;
  walk.push_back(regular(root));
  while (walk.size() > base) {
    const Edge n = walk.back();
    walk.pop_back();
    NodeHead* h = head(n);
    if (h->info & MARK_BIT) continue;
    h->info |= MARK_BIT;
    marked++;
    visit(n);
    if (isTerminal(n)) continue;
    if (widthOf(n) == 0) {
      walk.push_back(regular(boolNode(n)->low));
      walk.push_back(regular(boolNode(n)->high));
    } else {
      for (uint32_t k = 0; k < widthOf(n); k++) walk.push_back(regular(pairs(n)[k].child));
    }
  }
  return marked;
}

void unmarkFrom(Edge root) {
  std::vector<Edge>& walk = pkg.walk;
  const size_t base = walk.size();
  walk.push_back(regular(root));
  while (walk.size() > base) {
    const Edge n = walk.back();
    walk.pop_back();
    NodeHead* h = head(n);
    if (!(h->info & MARK_BIT)) continue;
    h->info &= ~MARK_BIT;
    if (isTerminal(n)) continue;
    if (widthOf(n) == 0) {
      walk.push_back(regular(boolNode(n)->low));
      walk.push_back(regular(boolNode(n)->high));
    } else {
      for (uint32_t k = 0; k < widthOf(n); k++) walk.push_back(regular(pairs(n)[k].child));
    }
  }
}

inline Edge orEdges(Edge a, Edge b) {
  const Edge r = apply(a ^ 1u, b ^ 1u, CDD_AND);
  return r == SENTINEL ? SENTINEL : r ^ 1u;
}

// Existential quantification of boolean levels, memoised per call.
Edge existLevels(Edge e, const int* levels) {
  if (isTerminal(e)) return e;
  const uint32_t c = complement(e);
  const Edge n = regular(e);
  CacheEntry& entry = pkg.existCache[applySlot(pkg.existGeneration, n, 0)];
  // Only regular nodes are cached; the complement does not commute with quantification,
  // so a complemented edge must not even revive the entry it does not use.
  if (c == 0 && entry.a == n && entry.b == 0 && entry.op == pkg.existGeneration) {
    if (isDead(entry.result)) revive(entry.result);
    return entry.result;
  }
  const uint32_t level = levelOf(n);
  Edge result;
  if (pkg.levels[level].kind == CDD_LEVEL_BOOLEAN) {
    const Edge low = boolNode(n)->low ^ c, high = boolNode(n)->high ^ c;
    const Edge t = existLevels(low, levels);
    if (t == SENTINEL) return SENTINEL;
    ref(t);
    const Edge v = existLevels(high, levels);
    if (v == SENTINEL) {
      deref(t);
      return SENTINEL;
    }
    if (levels && levels[level]) {
      ref(v);
      result = orEdges(t, v);
      if (result != SENTINEL) ref(result);
      deref(t);
      deref(v);
      if (result == SENTINEL) return SENTINEL;
      unprotect(result);
    } else {
      result = makeBoolNode(level, t, v);
      releaseBelow(result, t);
      if (result == SENTINEL) return SENTINEL;
    }
  } else {
    const uint32_t width = widthOf(n);
    if (!reserveStack(width)) return SENTINEL;
    const uint32_t frame = pkg.stack.top;
    Edge previous = SENTINEL;
    for (uint32_t k = 0; k < width; k++) {
      const Edge r = existLevels(pairs(n)[k].child ^ c, levels);
      if (r == SENTINEL) {
        dropFrame(frame);
        return SENTINEL;
      }
      if (r == previous) {
        pkg.stack.items[pkg.stack.top - 1].upper = pairs(n)[k].upper;
      } else {
        ref(r);
        push(r, pairs(n)[k].upper);
        previous = r;
      }
    }
    result = finishIntervalList(level, frame);
    if (result == SENTINEL) return SENTINEL;
  }
  if (c == 0) pkg.existCache[applySlot(pkg.existGeneration, n, 0)] = CacheEntry{result, n, 0, pkg.existGeneration};
  return result;
}

// Clock elimination, one clock x at a time. Along a path the bounds on x are gathered
// in a context (for every other clock y: the bound on x - y and the bound on y - x).
// A test that does not involve x stays as it is; at the true terminal x is dropped by
// pairing every lower bound of x with every upper bound, which is exact for difference
// constraints. The contexts of one elimination are numbered, so that (generation, node,
// clock, context) keys the elimination cache.
class Elimination {
 public:
  // Results hold no count; SENTINEL on failure.
  static Edge eliminate(Edge e, int clock) {
    Elimination run(clock);
    if (!run.prepare()) return SENTINEL;
    return run.elim(e, 0, 0);
  }

 private:
  explicit Elimination(int clock) : x(clock), d(pkg.clocks), words(2 * static_cast<size_t>(pkg.clocks)) {}

  // Context of depth k: up[y] bounds x - y, down[y] bounds y - x.
  int32_t* up(uint32_t depth) { return pkg.elimBounds.data() + depth * words; }
  int32_t* down(uint32_t depth) { return up(depth) + d; }

  bool prepare() {
    prepareRecords();
    // One context per level that involves x, and the root.
    const size_t need = static_cast<size_t>(d + 1) * words;
    try {
      pkg.elimIds.clear();
      if (pkg.elimBounds.size() < need) {
        if (!allocationAllowed()) throw std::bad_alloc();
        pkg.elimBounds.resize(need);
      }
    } catch (const std::bad_alloc&) {
      memoryFailure();
      return false;
    }
    std::fill(up(0), up(0) + words, CDD_NO_UPPER);
    down(0)[0] = DBM_LE_ZERO;  // x is a clock: x >= 0
    return intern(0) == 0;
  }

  // The number of the context at depth, a new one when it was not seen in this
  // elimination; UINT32_MAX (the failure recorded) when it cannot be stored.
  uint32_t intern(uint32_t depth) {
    try {
      std::string key(reinterpret_cast<const char*>(up(depth)), words * sizeof(int32_t));
      auto found = pkg.elimIds.find(key);
      if (found != pkg.elimIds.end()) return found->second;
      if (!allocationAllowed()) throw std::bad_alloc();
      const auto id = static_cast<uint32_t>(pkg.elimIds.size());
      pkg.elimIds.emplace(std::move(key), id);
      return id;
    } catch (const std::bad_alloc&) {
      memoryFailure();
      return UINT32_MAX;
    }
  }

  ElimEntry& slot(const uint32_t key[6]) { return pkg.elimCache[hash_words(key, 6, 0) % pkg.cacheSize]; }

  // x removed from the context at depth: every clock >= 0 and every pair of a lower and
  // an upper bound of x. Holds no count.
  Edge leaf(uint32_t depth) {
    _dbm_* zone = record(depth);
    if (!zone) return SENTINEL;
    dbm_init(zone);
    const int32_t* u = up(depth);
    const int32_t* v = down(depth);
    for (int a = 0; a < d; a++) {
      if (a == x || u[a] == CDD_NO_UPPER) continue;
      for (int b = 0; b < d; b++) {
        if (b == x || v[b] == CDD_NO_UPPER) continue;
        // x - a <= u[a] and b - x <= v[b] give b - a <= u[a] + v[b]; a == b holds, as
        // contexts are only made when the two bounds against one clock meet.
        if (a != b) dbm_constrain(zone, b, a, dbm_raw_sum(u[a], v[b]));
      }
    }
    const Edge r = fromDbm(zone);
    if (r != SENTINEL) unprotect(r);
    return r;
  }

  // acc (protected) becomes acc or part (protected, released here; SENTINEL when it
  // failed); false on failure, acc then still held.
  static bool join(Edge& acc, Edge part) {
    if (part == SENTINEL) return false;
    const Edge next = orEdges(acc, part);
    if (next != SENTINEL) ref(next);
    deref(part);
    if (next == SENTINEL) return false;
    deref(acc);
    acc = next;
    return true;
  }

  // test (held by nothing) and child (protected, released here), as a protected edge.
  static Edge meet(Edge test, Edge child) {
    if (test == SENTINEL) {
      deref(child);
      return SENTINEL;
    }
    ref(test);
    const Edge r = apply(test, child, CDD_AND);
    if (r != SENTINEL) ref(r);
    deref(test);
    deref(child);
    return r;
  }

  Edge elim(Edge e, uint32_t depth, uint32_t id) {
    if (e == FALSE_EDGE) return FALSE_EDGE;
    if (e == TRUE_EDGE) return leaf(depth);
    const uint32_t key[6] = {pkg.existGeneration, e, static_cast<uint32_t>(x), id, 0, 0};
    ElimEntry& hit = slot(key);
    if (!pkg.elimCacheOff && std::equal(key, key + 6, hit.key)) {
      if (isDead(hit.result)) revive(hit.result);
      return hit.result;
    }
    const uint32_t c = complement(e);
    const Edge n = regular(e);
    const uint32_t level = levelOf(n);
    const cdd_level_info& info = pkg.levels[level];
    Edge acc = FALSE_EDGE;  // protected
    bool ok = true;
    auto sub = [&](Edge child, uint32_t at, uint32_t context) {
      const Edge r = elim(child, at, context);
      if (r == SENTINEL) ok = false;
      else ref(r);
      return r;
    };
    if (info.kind == CDD_LEVEL_BOOLEAN) {
      // (not var and low) or (var and high): the eliminated parts may test levels above.
      const Edge var = makeBoolNode(level, FALSE_EDGE, TRUE_EDGE);
      if (var == SENTINEL) ok = false;
      else ref(var);
      for (int branch = 0; branch < 2 && ok; branch++) {
        const Edge r = sub((branch ? boolNode(n)->high : boolNode(n)->low) ^ c, depth, id);
        if (ok) ok = join(acc, meet(var ^ (branch ? 0u : 1u), r));
      }
      if (var != SENTINEL) deref(var);
    } else if (info.clock_i != x && info.clock_j != x) {
      const Pair* list = pairs(n);
      int32_t lower = CDD_NO_LOWER;
      for (uint32_t k = 0; k < widthOf(n) && ok; lower = list[k].upper, k++) {
        const Edge r = sub(list[k].child ^ c, depth, id);
        if (ok) ok = join(acc, meet(interval(level, lower, list[k].upper), r));
      }
    } else {
      // The test bounds x - y (x is clock i) or y - x (x is clock j).
      const bool xFirst = info.clock_i == x;
      const int y = xFirst ? info.clock_j : info.clock_i;
      const Pair* list = pairs(n);
      int32_t lower = CDD_NO_LOWER;
      for (uint32_t k = 0; k < widthOf(n) && ok; lower = list[k].upper, k++) {
        std::copy(up(depth), up(depth) + words, up(depth + 1));
        int32_t* above = xFirst ? up(depth + 1) : down(depth + 1);  // bounds the tested difference
        int32_t* below = xFirst ? down(depth + 1) : up(depth + 1);  // bounds its negation
        above[y] = std::min(above[y], list[k].upper);
        if (lower > CDD_NO_LOWER) below[y] = std::min(below[y], negateBound(lower));
        if (dbm_raw_sum(above[y], below[y]) < DBM_LE_ZERO) continue;
        const uint32_t context = intern(depth + 1);
        if (context == UINT32_MAX) {
          ok = false;
          break;
        }
        const Edge r = sub(list[k].child ^ c, depth + 1, context);
        if (ok) ok = join(acc, r);
      }
    }
    if (!ok) {
      deref(acc);
      return SENTINEL;
    }
    unprotect(acc);
    ElimEntry& entry = slot(key);  // the recursion may have used the slot
    entry.result = acc;
    std::copy(key, key + 6, entry.key);
    return acc;
  }

  const int x;
  const int d;
  const size_t words;
};

Edge replaceRec(Edge e, const int* levelMap, const int* clockMap) {
  if (isTerminal(e)) return e;
  const uint32_t c = complement(e);
  const Edge n = regular(e);
  CacheEntry& entry = pkg.replaceCache[applySlot(pkg.replaceGeneration, n, 0)];
  if (entry.a == n && entry.b == 0 && entry.op == pkg.replaceGeneration) {
    if (isDead(entry.result)) revive(entry.result);
    return entry.result ^ c;
  }
  const uint32_t level = levelOf(n);
  const cdd_level_info& info = pkg.levels[level];
  // The renamed node is the disjunction over its branches of (renamed test and
  // renamed child), so that the new levels may come in any order.
  Edge acc = FALSE_EDGE;
  auto add = [&acc](Edge test, Edge child) -> bool {
    if (test == SENTINEL) return false;
    ref(test);
    const Edge part = apply(test, child, CDD_AND);
    deref(test);
    if (part == SENTINEL) return false;
    ref(part);
    const Edge next = orEdges(acc, part);
    deref(part);
    if (next == SENTINEL) return false;
    ref(next);
    deref(acc);
    acc = next;
    return true;
  };
  bool ok = true;
  auto renamed = [&](Edge child) {
    const Edge r = replaceRec(child, levelMap, clockMap);
    if (r == SENTINEL) ok = false;
    else ref(r);
    return r;
  };
  if (info.kind == CDD_LEVEL_BOOLEAN) {
    const uint32_t to = levelMap ? static_cast<uint32_t>(levelMap[level]) : level;
    const Edge var = makeBoolNode(to, FALSE_EDGE, TRUE_EDGE);
    if (var == SENTINEL) return SENTINEL;
    ref(var);
    const Edge low = renamed(boolNode(n)->low);
    if (ok) {
      ok = add(var ^ 1u, low);
      deref(low);
    }
    const Edge high = ok ? renamed(boolNode(n)->high) : SENTINEL;
    if (ok) {
      ok = add(var, high);
      deref(high);
    }
    deref(var);
  } else {
    const int i = clockMap ? clockMap[info.clock_i] : info.clock_i;
    const int j = clockMap ? clockMap[info.clock_j] : info.clock_j;
    const Pair* list = pairs(n);
    int32_t lower = CDD_NO_LOWER;
    for (uint32_t k = 0; k < widthOf(n) && ok; lower = list[k].upper, k++) {
      const Edge child = renamed(list[k].child);
      if (!ok) break;
      ok = add(clockInterval(i, j, lower, list[k].upper), child);
      deref(child);
    }
  }
  if (!ok) {
    deref(acc);
    return SENTINEL;
  }
  unprotect(acc);
  pkg.replaceCache[applySlot(pkg.replaceGeneration, n, 0)] = CacheEntry{acc, n, 0, pkg.replaceGeneration};
  return acc ^ c;
}

}  // namespace

cdd_edge cdd_apply_reduce(cdd_edge a, cdd_edge b, int op) {
  if (op != CDD_AND && op != CDD_XOR) return cdd_null;
  return guarded({a, b}, [&] {
    _dbm_* zone = rootRecord(false);
    return zone ? applyReduce(raw(a), raw(b), static_cast<uint32_t>(op), zone, 0) : SENTINEL;
  });
}

cdd_edge cdd_ite(cdd_edge a, cdd_edge b, cdd_edge c) {
  return guarded({a, b, c}, [&] {
    const Edge t = apply(raw(a), raw(b), CDD_AND);
    if (t == SENTINEL) return SENTINEL;
    ref(t);
    const Edge f = apply(raw(a) ^ 1u, raw(c), CDD_AND);
    if (f == SENTINEL) {
      deref(t);
      return SENTINEL;
    }
    ref(f);
    const Edge r = orEdges(t, f);
    if (r != SENTINEL) ref(r);
    deref(t);
    deref(f);
    if (r != SENTINEL) unprotect(r);
    return r;
  });
}

bool cdd_is_tautology(cdd_edge e, _dbm_* zone) {
  if (!usable(e) || dbm_dimension(zone) != pkg.clocks) return false;
  _dbm_* copy = rootRecord(false);
  if (copy) dbm_copy(copy, zone);
  const bool result = copy && tautology(raw(e), copy, 0);
  raiseIfOutOfMemory();
  return result;
}

bool cdd_is_empty(cdd_edge e) {
  if (!usable(e)) return false;
  _dbm_* zone = rootRecord(true);
  const bool result = zone && tautology(raw(e) ^ 1u, zone, 0);
  raiseIfOutOfMemory();
  return result;
}

int cdd_mark(cdd_edge e) {
  if (!usable(e)) return cdd_error(CDD_ERR_NULL_COUNT);
  return markFrom(raw(e), [](Edge) {});
}

void cdd_unmark(cdd_edge e) {
  if (usable(e)) unmarkFrom(raw(e));
}

int cdd_node_count(cdd_edge e) {
  if (!usable(e)) return cdd_error(CDD_ERR_NULL_COUNT);
  const int n = markFrom(raw(e), [](Edge) {});
  unmarkFrom(raw(e));
  return n;
}

int cdd_edge_count(cdd_edge e) {
  if (!usable(e)) return cdd_error(CDD_ERR_NULL_COUNT);
  int edges = 0;
  markFrom(raw(e), [&edges](Edge n) {
    if (!isTerminal(n)) edges += widthOf(n) == 0 ? 2 : static_cast<int>(widthOf(n));
  });
  unmarkFrom(raw(e));
  return edges;
}

void cdd_check(cdd_edge e) {
  if (!usable(e)) return;
  bool invalid = false;
  auto bad = [](Edge child) {
    const Edge r = regular(child);
    return !isTerminal(r) && (isDead(r) || levelOf(r) == FREED_LEVEL);
  };
  markFrom(raw(e), [&](Edge n) {
    if (isTerminal(n) || invalid) return;
    if (widthOf(n) == 0) {
      invalid = bad(boolNode(n)->low) || bad(boolNode(n)->high);
    } else {
      for (uint32_t k = 0; k < widthOf(n) && !invalid; k++) invalid = bad(pairs(n)[k].child);
    }
  });
  unmarkFrom(raw(e));
  if (invalid) std::fputs("Invalid CDD\n", stderr);
}

void cdd_clock_levels(int* levels, int clock) {
  for (size_t l = 0; l < pkg.levels.size(); l++) {
    const cdd_level_info& info = pkg.levels[l];
    if (info.kind == CDD_LEVEL_CLOCKS && (info.clock_i == clock || info.clock_j == clock)) levels[l] = 1;
  }
}

cdd_edge cdd_and_interval(cdd_edge e, int level, int32_t lower, int32_t upper) {
  if (!usable(e)) return cdd_null;
  if (lower <= CDD_NO_LOWER && upper == CDD_NO_UPPER) return e;
  return guarded({e}, [&] {
    const Edge test = interval(static_cast<uint32_t>(level), lower, upper);
    if (test == SENTINEL) return SENTINEL;
    ref(test);
    const Edge r = apply(raw(e), test, CDD_AND);
    if (r != SENTINEL) ref(r);
    deref(test);
    if (r != SENTINEL) unprotect(r);
    return r;
  });
}

namespace {

// False also when an allocation failed (recorded for the caller to raise).
bool contains(Edge a, Edge b) {
  ref(a);
  ref(b);
  bool result = false;
  const Edge outside = apply(a ^ 1u, b, CDD_AND);
  if (outside != SENTINEL) {
    ref(outside);
    _dbm_* zone = rootRecord(false);
    const Edge r = zone ? reduce(outside ^ 1u, zone, 0) : SENTINEL;
    result = r == TRUE_EDGE;
    if (r != SENTINEL) discard(r);
    deref(outside);
  }
  deref(a);
  deref(b);
  return result;
}

Edge mergeIntervals(Edge e) {
  if (isTerminal(e)) return e;
  const uint32_t c = complement(e);
  const Edge n = regular(e);
  const uint32_t level = levelOf(n);
  if (pkg.levels[level].kind == CDD_LEVEL_BOOLEAN) {
    const Edge t = mergeIntervals(boolNode(n)->low ^ c);
    if (t == SENTINEL) return SENTINEL;
    ref(t);
    const Edge v = mergeIntervals(boolNode(n)->high ^ c);
    if (v == SENTINEL) {
      deref(t);
      return SENTINEL;
    }
    const Edge r = makeBoolNode(level, t, v);
    releaseBelow(r, t);
    return r;
  }
  if (!reserveStack(widthOf(n))) return SENTINEL;
  const uint32_t frame = pkg.stack.top;
  Edge previous = SENTINEL;
  for (uint32_t k = 0; k < widthOf(n); k++) {
    const Edge r = mergeIntervals(pairs(n)[k].child ^ c);
    if (r == SENTINEL) {
      dropFrame(frame);
      return SENTINEL;
    }
    ref(r);
    const bool same = previous != SENTINEL && (r == previous || (contains(previous, r) && contains(r, previous)));
    if (pkg.outOfMemory) {
      deref(r);
      dropFrame(frame);
      return SENTINEL;
    }
    if (same) {
      pkg.stack.items[pkg.stack.top - 1].upper = pairs(n)[k].upper;
      deref(r);
      continue;
    }
    push(r, pairs(n)[k].upper);
    previous = r;
  }
  return finishIntervalList(level, frame);
}

}  // namespace

bool cdd_contains(cdd_edge a, cdd_edge b) {
  if (!usable(a) || !usable(b)) return false;
  const bool result = contains(raw(a), raw(b));
  raiseIfOutOfMemory();
  return result;
}

cdd_edge cdd_merge_intervals(cdd_edge e) {
  return guarded({e}, [&] { return mergeIntervals(raw(e)); });
}

cdd_edge cdd_exist(cdd_edge e, const int* levels, const int* clocks) {
  if (!usable(e)) return cdd_null;
  if (++pkg.existGeneration == 0) pkg.existGeneration = 1;
  return guarded({e}, [&] {
    Edge r = existLevels(raw(e), levels);
    for (int k = 1; clocks && k < pkg.clocks && r != SENTINEL; k++) {
      if (!clocks[k]) continue;
      ref(r);
      const Edge next = Elimination::eliminate(r, k);
      if (next != SENTINEL) ref(next);
      deref(r);
      if (next != SENTINEL) unprotect(next);
      r = next;
    }
    return r;
  });
}

cdd_edge cdd_replace(cdd_edge e, const int* level_map, const int* clock_map) {
  if (!usable(e)) return cdd_null;
  if (++pkg.replaceGeneration == 0) pkg.replaceGeneration = 1;
  return guarded({e}, [&] { return replaceRec(raw(e), level_map, clock_map); });
}
