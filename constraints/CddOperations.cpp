#include "constraints/CddStore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace cdd_store;

namespace {

// Protection discipline: a result of a recursive call has no count of its own and is
// protected (ref) before anything else can allocate; the node constructors count
// their children before they allocate. A failed sub-operation (an interval list wider
// than the package allows) returns SENTINEL, and every frame gives its protections
// back on the way out.

// The bound on x_j - x_i that complements a bound on x_i - x_j, in 64 bits so that
// the most negative bound does not overflow.
inline int32_t negateBound(int32_t raw) { return static_cast<int32_t>(1 - static_cast<int64_t>(raw)); }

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
  } else {
    return SENTINEL;
  }
  // The entry may have been overwritten by the recursion; store afresh.
  pkg.applyCache[applySlot(op, a, b)] = CacheEntry{result, a, b, op};
  return result;
}

// Hands a result to the caller: the count it has from the operation goes, and when
// nothing else holds it, it waits in the pending list for a handle to take it.
inline cdd_edge handBack(Edge r) {
  if (r == SENTINEL) return cdd_null;
  unprotect(r);
  return pub(r);
}

// Scratch records for the recursions over zones, one per depth, of the package's
// clock count.
_dbm_* record(uint32_t depth) {
  std::vector<std::unique_ptr<uint32_t[]>>& pool = pkg.records;
  while (pool.size() <= depth) {
    pool.emplace_back(new uint32_t[pkg.recordWords]);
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
    return r ^ c;
  }
  if (info.kind != CDD_LEVEL_CLOCKS) return SENTINEL;
  dbm_close(zone);
  _dbm_* copy = record(depth + 1);
  const Pair* list = pairs(n);
  const uint32_t width = widthOf(n);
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

Edge fromDbm(_dbm_* zone) {
  if (dbm_is_empty(zone)) return FALSE_EDGE;
  const int d = dbm_dimension(zone);
  pkg.matrix.resize(static_cast<size_t>(d) * d);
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
    const uint32_t frame = pkg.stack.top;
    ref(current);  // the frame's protection
    if (!lowerKept) {
      push(current, dbm_get_raw(zone, i, j));
      push(FALSE_EDGE, CDD_NO_UPPER);
    } else {
      push(FALSE_EDGE, negateBound(dbm_get_raw(zone, j, i)));
      if (upperKept) {
        push(current, dbm_get_raw(zone, i, j));
        push(FALSE_EDGE, CDD_NO_UPPER);
      } else {
        push(current, CDD_NO_UPPER);
      }
    }
    const Edge next = finishIntervalList(static_cast<uint32_t>(level), frame);
    ref(next);
    deref(current);
    current = next;
  }
  return current;  // holds one protection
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

cdd_edge cdd_reduce(cdd_edge e) {
  return guarded({e}, [&] {
    prepareRecords();
    dbm_unconstrained(record(0));
    return reduce(raw(e), record(0), 0);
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
    const Edge r = apply(raw(e), z ^ 1u, CDD_AND);
    if (r != SENTINEL) ref(r);
    deref(z);
    if (r != SENTINEL) unprotect(r);
    return r;
  });
}

cdd_edge cdd_bdd_var(int level) {
  if (!pkg.initialised) return cdd_null;
  const Edge r = makeBoolNode(static_cast<uint32_t>(level), FALSE_EDGE, TRUE_EDGE);
  ref(r);
  return handBack(r);
}

namespace {

Edge makeList(uint32_t level, std::initializer_list<Pair> list) {
  const uint32_t frame = pkg.stack.top;
  for (const Pair& p : list) {
    ref(p.child);
    push(p.child, p.upper);
  }
  return finishIntervalList(level, frame);
}

}  // namespace

cdd_edge cdd_interval(int level, int32_t lower, int32_t upper) {
  if (!pkg.initialised) return cdd_null;
  const bool noLower = lower <= CDD_NO_LOWER;
  if (!noLower && lower >= upper) return cdd_false;
  const auto l = static_cast<uint32_t>(level);
  Edge r;
  if (noLower && upper == CDD_NO_UPPER) return cdd_true;
  if (noLower) r = makeList(l, {{TRUE_EDGE, upper}, {FALSE_EDGE, CDD_NO_UPPER}});
  else if (upper == CDD_NO_UPPER) r = makeList(l, {{FALSE_EDGE, lower}, {TRUE_EDGE, CDD_NO_UPPER}});
  else r = makeList(l, {{FALSE_EDGE, lower}, {TRUE_EDGE, upper}, {FALSE_EDGE, CDD_NO_UPPER}});
  if (r == SENTINEL) return cdd_null;
  ref(r);
  return handBack(r);
}

cdd_edge cdd_upper_bound(int level, int32_t raw) {
  if (raw == CDD_NO_UPPER) return pkg.initialised ? cdd_true : cdd_null;
  if (raw <= CDD_NO_LOWER) return pkg.initialised ? cdd_false : cdd_null;
  return cdd_interval(level, CDD_NO_LOWER, raw);
}

cdd_edge cdd_clock_interval(int i, int j, int32_t lower, int32_t upper) {
  if (!pkg.initialised) return cdd_null;
  if (i == j) {
    // x_i - x_i is 0.
    const bool above = lower <= CDD_NO_LOWER || lower < 1;
    return above && upper >= 1 ? cdd_true : cdd_false;
  }
  if (i > j) return cdd_interval(cdd_pair_level(i, j), lower, upper);
  const int32_t l = upper == CDD_NO_UPPER ? CDD_NO_LOWER : negateBound(upper);
  const int32_t u = lower <= CDD_NO_LOWER ? CDD_NO_UPPER : negateBound(lower);
  return cdd_interval(cdd_pair_level(j, i), l, u);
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
    }
  } else {
    const uint32_t frame = pkg.stack.top;
    Edge previous = SENTINEL;
    const uint32_t width = widthOf(n);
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

// Clock elimination over the paths of a diagram: every path to true is a zone and a
// cube of boolean literals; the zone loses the clocks and the pieces are joined.
struct PathWalk {
  const int* clocks;
  Edge acc = FALSE_EDGE;  // protected
  std::vector<std::pair<uint32_t, bool>> literals;
  bool failed = false;

  void leaf(_dbm_* zone) {
    if (dbm_is_empty(zone)) return;
    for (int k = 1; k < pkg.clocks; k++)
      if (clocks[k]) dbm_free_clock(zone, k);
    Edge piece = fromDbm(zone);  // protected
    for (size_t k = literals.size(); k-- > 0 && piece != SENTINEL;) {
      const auto [level, value] = literals[k];
      const Edge var = makeBoolNode(level, FALSE_EDGE, TRUE_EDGE) ^ (value ? 0u : 1u);
      ref(var);
      const Edge next = apply(piece, var, CDD_AND);
      if (next != SENTINEL) ref(next);
      deref(var);
      deref(piece);
      piece = next;
    }
    if (piece == SENTINEL) {
      failed = true;
      return;
    }
    const Edge next = orEdges(acc, piece);
    if (next == SENTINEL) {
      failed = true;
      deref(piece);
      return;
    }
    ref(next);
    deref(piece);
    deref(acc);
    acc = next;
  }

  void walk(Edge e, _dbm_* zone, uint32_t depth) {
    if (failed || e == FALSE_EDGE) return;
    if (e == TRUE_EDGE) return leaf(zone);
    const uint32_t c = complement(e);
    const Edge n = regular(e);
    const uint32_t level = levelOf(n);
    const cdd_level_info& info = pkg.levels[level];
    if (info.kind == CDD_LEVEL_BOOLEAN) {
      // The zone is shared by both branches; each branch works on its own copy.
      for (int value = 0; value < 2; value++) {
        _dbm_* copy = record(depth + 1);
        dbm_copy(copy, zone);
        literals.emplace_back(level, value == 1);
        walk((value ? boolNode(n)->high : boolNode(n)->low) ^ c, copy, depth + 1);
        literals.pop_back();
      }
      return;
    }
    const Pair* list = pairs(n);
    int32_t lower = CDD_NO_LOWER;
    for (uint32_t k = 0; k < widthOf(n); lower = list[k].upper, k++) {
      _dbm_* copy = record(depth + 1);
      dbm_copy(copy, zone);
      dbm_constrain_interval(copy, info.clock_i, info.clock_j, lower, list[k].upper);
      if (dbm_is_empty(copy)) continue;
      walk(list[k].child ^ c, copy, depth + 1);
    }
  }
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
      const Edge test = raw(cdd_clock_interval(i, j, lower, list[k].upper));
      if (test != SENTINEL) ref(test), unprotect(test);
      ok = add(test, child);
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
    prepareRecords();
    dbm_unconstrained(record(0));
    return applyReduce(raw(a), raw(b), static_cast<uint32_t>(op), record(0), 0);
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
  if (!usable(e)) return false;
  prepareRecords();
  if (dbm_dimension(zone) != pkg.clocks) return false;
  dbm_copy(record(0), zone);
  return tautology(raw(e), record(0), 0);
}

bool cdd_is_empty(cdd_edge e) {
  if (!usable(e)) return false;
  prepareRecords();
  dbm_init(record(0));
  return tautology(raw(e) ^ 1u, record(0), 0);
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
    const Edge interval = raw(cdd_interval(level, lower, upper));
    if (interval == SENTINEL) return SENTINEL;
    ref(interval);
    const Edge r = apply(raw(e), interval, CDD_AND);
    if (r != SENTINEL) ref(r);
    deref(interval);
    if (r != SENTINEL) unprotect(r);
    return r;
  });
}

namespace {

// Disposes of an unheld intermediate result.
inline void discard(Edge r) {
  if (r == SENTINEL) return;
  ref(r);
  deref(r);
}

bool contains(Edge a, Edge b) {
  ref(a);
  ref(b);
  bool result = false;
  const Edge outside = apply(a ^ 1u, b, CDD_AND);
  if (outside != SENTINEL) {
    ref(outside);
    prepareRecords();
    dbm_unconstrained(record(0));
    const Edge r = reduce(outside ^ 1u, record(0), 0);
    result = r == TRUE_EDGE;
    discard(r);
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
  const uint32_t frame = pkg.stack.top;
  Edge previous = SENTINEL;
  for (uint32_t k = 0; k < widthOf(n); k++) {
    const Edge r = mergeIntervals(pairs(n)[k].child ^ c);
    if (r == SENTINEL) {
      dropFrame(frame);
      return SENTINEL;
    }
    ref(r);
    if (previous != SENTINEL && (r == previous || (contains(previous, r) && contains(r, previous)))) {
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
  return contains(raw(a), raw(b));
}

cdd_edge cdd_merge_intervals(cdd_edge e) {
  return guarded({e}, [&] { return mergeIntervals(raw(e)); });
}

cdd_edge cdd_exist(cdd_edge e, const int* levels, const int* clocks) {
  if (!usable(e)) return cdd_null;
  if (++pkg.existGeneration == 0) pkg.existGeneration = 1;
  return guarded({e}, [&] {
    Edge r = existLevels(raw(e), levels);
    if (r == SENTINEL || !clocks) return r;
    bool any = false;
    for (int k = 1; k < pkg.clocks; k++) any |= clocks[k] != 0;
    if (!any) return r;
    ref(r);
    prepareRecords();
    dbm_init(record(0));
    PathWalk walk{clocks, FALSE_EDGE, {}, false};
    walk.walk(r, record(0), 0);
    deref(r);
    if (walk.failed) {
      deref(walk.acc);
      return SENTINEL;
    }
    unprotect(walk.acc);
    return walk.acc;
  });
}

cdd_edge cdd_replace(cdd_edge e, const int* level_map, const int* clock_map) {
  if (!usable(e)) return cdd_null;
  if (++pkg.replaceGeneration == 0) pkg.replaceGeneration = 1;
  return guarded({e}, [&] { return replaceRec(raw(e), level_map, clock_map); });
}
