#include "constraints/Dbm.h"

#include "constraints/Hash.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace {

// dbm_hash feeds the bounds to hash_bytes in memory order; the values it gives are
// those of a little-endian host.
static_assert(std::endian::native == std::endian::little, "dbm_hash assumes a little-endian host");

constexpr uint32_t DBM_HASH_SEED = 23235;

inline size_t boundCount(int dim) { return static_cast<size_t>(dim) * static_cast<size_t>(dim); }

// (dim-1)/32+1 in int arithmetic: dimension 0 still has one word.
inline int touchedWordCount(int dim) { return (dim - 1) / 32 + 1; }

inline uint32_t* touchedWords(_dbm_* dbm) {
  return reinterpret_cast<uint32_t*>(dbm->raw + boundCount(dbm->dim));
}

inline void clearTouched(_dbm_* dbm) {
  std::memset(touchedWords(dbm), 0, sizeof(uint32_t) * touchedWordCount(dbm->dim));
}

inline void mark(uint32_t* words, int clock) { words[clock >> 5] |= 1u << (clock & 31); }

inline bool isMarked(const uint32_t* words, int clock) { return (words[clock >> 5] >> (clock & 31)) & 1u; }

inline uint32_t pairCode(int i, int j) { return static_cast<uint32_t>(i) * 65536u + static_cast<uint32_t>(j); }

inline int pairFirst(uint32_t code) { return static_cast<int>(code >> 16); }

inline int pairSecond(uint32_t code) { return static_cast<int>(code & 0xffffu); }

// raw + delta for an even delta (so strictness is kept); no bound stays no bound. A value
// near the int32_t ends moves a bound by up to 2^32, which wrapped would change its sign:
// it saturates instead, to the ends beyond the range that dbm_raw_sum says are clamped.
inline int32_t shiftRaw(int32_t raw, int64_t delta) {
  if (raw == DBM_INFINITY) return DBM_INFINITY;
  int64_t r = static_cast<int64_t>(raw) + delta;
  if (r >= INT32_MAX || r < INT32_MIN) {
    dbm_note_overflow();
    return r >= INT32_MAX ? DBM_INFINITY : (INT32_MIN | (raw & 1));
  }
  return static_cast<int32_t>(r);
}

void toSeveral(_dbm_* dbm, uint32_t recorded, int i, int j) {
  uint32_t* words = touchedWords(dbm);
  clearTouched(dbm);
  mark(words, pairFirst(recorded));
  mark(words, pairSecond(recorded));
  mark(words, i);
  mark(words, j);
  dbm->closure = DBM_SEVERAL;
}

// Records that the bound on x_i - x_j changed.
void touch(_dbm_* dbm, int i, int j) {
  uint32_t* words = touchedWords(dbm);
  switch (dbm->closure) {
    case DBM_CLOSED:
      dbm->closure = DBM_ONE_BOUND;
      words[0] = pairCode(i, j);
      break;
    case DBM_ONE_BOUND:
      if (words[0] == pairCode(j, i)) {
        dbm->closure = DBM_ONE_PAIR;
      } else if (words[0] != pairCode(i, j)) {
        toSeveral(dbm, words[0], i, j);
      }
      break;
    case DBM_ONE_PAIR:
      if (words[0] != pairCode(i, j) && words[0] != pairCode(j, i)) toSeveral(dbm, words[0], i, j);
      break;
    default:
      mark(words, i);
      mark(words, j);
      break;
  }
}

// A copy of one row, so that the hot loops read it contiguously. Reused between calls.
const int32_t* loadRow(const _dbm_* dbm, int row) {
  thread_local std::vector<int32_t> buffer;
  const int d = dbm->dim;
  if (buffer.size() < static_cast<size_t>(d)) buffer.resize(d);
  const int32_t* raw = dbm->raw;
  // Row r is contiguous below the diagonal (r*r + k) and strided above it (k*k + k + r).
  for (int k = 0; k < row && k < d; ++k) buffer[k] = raw[static_cast<size_t>(row) * row + k];
  size_t index = dbm_index(row, row);
  for (int k = row; k < d; ++k) {
    buffer[k] = raw[index];
    index += 2 * static_cast<size_t>(k) + 2;
  }
  return buffer.data();
}

// Set by relax when a closure met a sum beyond the range; dbm_close then redoes the
// closure in 64 bits. Read and cleared by dbm_close alone.
bool sumLeftRange = false;

// slot := min(slot, via + step). A sum beyond the range matters only where it is the
// tighter bound: one above the range where the slot has no bound, one below it anywhere.
// Such a sum is noted and not stored (the slot keeps a looser bound the record implies);
// the closure is then redone in 64 bits and clamped, and finds any empty record the
// sum would have shown. Where the slot is finite, a larger sum changes nothing.
inline void relax(int32_t& slot, int32_t via, int32_t step) {
  if (via == DBM_INFINITY || step == DBM_INFINITY) return;
  const int64_t s = dbm_raw_sum_exact(via, step);
  if (s >= slot) {
    if (slot == DBM_INFINITY) [[unlikely]]
      sumLeftRange = true;
    return;
  }
  if (!dbm_within_range(s)) [[unlikely]] {
    sumLeftRange = true;
    return;
  }
  slot = static_cast<int32_t>(s);
}

// x_r - x_k := min(x_r - x_k, via + other[k]) for every k, in increasing k.
void relaxRow(_dbm_* dbm, int r, int32_t via, const int32_t* other) {
  const int d = dbm->dim;
  int32_t* below = dbm->raw + static_cast<size_t>(r) * r;
  for (int k = 0; k < r; ++k) relax(below[k], via, other[k]);
  size_t index = dbm_index(r, r);
  for (int k = r; k < d; ++k) {
    relax(dbm->raw[index], via, other[k]);
    index += 2 * static_cast<size_t>(k) + 2;
  }
}

// One new bound (i, j) on a record that was closed before it. Row j cannot change
// here: that would take a negative diagonal, and dbm_constrain excluded that cycle.
void closeOneBound(_dbm_* dbm, int i, int j) {
  const int d = dbm->dim;
  const int32_t b = dbm_get_raw(dbm, i, j);
  const int32_t* rowJ = loadRow(dbm, j);
  relaxRow(dbm, i, b, rowJ);
  for (int k = 0; k < d; ++k) {
    int32_t viaNew = dbm_get_raw(dbm, k, j);
    relax(viaNew, dbm_get_raw(dbm, k, i), b);
    if (viaNew < dbm_get_raw(dbm, k, j)) {
      dbm_put_raw(dbm, k, j, viaNew);
      relaxRow(dbm, k, viaNew, rowJ);
    }
  }
}

// Both bounds of the pair (i, j) changed on a record that was closed before.
void closeOnePair(_dbm_* dbm, int i, int j) {
  const int d = dbm->dim;
  const int32_t ij = dbm_get_raw(dbm, i, j);
  for (int k = 0; k < d; ++k) relax(dbm->raw[dbm_index(k, j)], dbm_get_raw(dbm, k, i), ij);
  relaxRow(dbm, j, dbm_get_raw(dbm, j, i), loadRow(dbm, i));
  // Full pivot on j. Neither row nor column j changes during it, so the order of the
  // updates does not matter; no bound on x_j - x_l leaves column l alone.
  const int32_t* rowJ = loadRow(dbm, j);
  for (int k = 0; k < d; ++k) {
    const int32_t kj = dbm_get_raw(dbm, k, j);
    if (kj != DBM_INFINITY) relaxRow(dbm, k, kj, rowJ);
  }
}

// Shortest paths through the marked clocks only. Returns false on a negative cycle,
// found when the row reaches its own column; the closure stops right there.
bool closeMarked(_dbm_* dbm) {
  const int d = dbm->dim;
  const uint32_t* words = touchedWords(dbm);
  int32_t* raw = dbm->raw;
  for (int p = 0; p < d; ++p) {
    if (!isMarked(words, p)) continue;
    // Row p does not change while p is the pivot (the pivot row is skipped).
    const int32_t* rowP = loadRow(dbm, p);
    for (int r = 0; r < d; ++r) {
      if (r == p) continue;
      const int32_t rp = raw[dbm_index(r, p)];
      if (rp == DBM_INFINITY) continue;
      int32_t* below = raw + static_cast<size_t>(r) * r;
      for (int k = 0; k < r; ++k) relax(below[k], rp, rowP[k]);
      if (rowP[r] != DBM_INFINITY && dbm_raw_sum_exact(rp, rowP[r]) <= 0) return false;
      size_t index = dbm_index(r, r + 1);
      for (int k = r + 1; k < d; ++k) {
        relax(raw[index], rp, rowP[k]);
        index += 2 * static_cast<size_t>(k) + 2;
      }
    }
  }
  return true;
}

void fill(_dbm_* dbm, bool lowerBounds) {
  const int d = dbm->dim;
  for (int i = 0; i < d; ++i)
    for (int j = 0; j < d; ++j)
      dbm_put_raw(dbm, i, j, lowerBounds && (i == j || i == 0) ? DBM_LE_ZERO : DBM_INFINITY);
  dbm->closure = DBM_CLOSED;
  dbm->status = DBM_EMPTINESS_DECIDED;
  clearTouched(dbm);
}

// Closes a record that is not closed; true when the record is then usable (not empty).
bool closeForOperation(_dbm_* dbm) {
  if (dbm->closure != DBM_CLOSED) dbm_close(dbm);
  return !(dbm->status & DBM_EMPTY);
}

// The sum of two finite raw bounds of a wide matrix.
inline int64_t wideSum(int64_t a, int64_t b) { return (a & ~int64_t(1)) + (b & ~int64_t(1)) + (a & b & 1); }

// The record's bounds as a wide row-major matrix.
void toWide(const _dbm_* dbm, int64_t* w) {
  const int d = dbm->dim;
  for (int i = 0; i < d; ++i)
    for (int j = 0; j < d; ++j) {
      const int32_t raw = dbm_get_raw(dbm, i, j);
      w[static_cast<size_t>(i) * d + j] = raw == DBM_INFINITY ? DBM_WIDE_INFINITY : raw;
    }
}

// The closed form of a record in 64 bits, stored back with what the range cannot hold
// clamped (DBM_CLAMPED). Every pivot: a clamped record is not closed, so the marked
// clocks alone do not reach every path.
void closeWide(_dbm_* dbm) {
  const int d = dbm->dim;
  thread_local std::vector<int64_t> scratch;
  if (scratch.size() < boundCount(d)) scratch.resize(boundCount(d));
  int64_t* w = scratch.data();
  toWide(dbm, w);
  // Closures keep every bound within the range; a record given one beyond it by hand
  // holds more than it was given once that bound is clamped.
  for (size_t e = 0; e < boundCount(d); ++e)
    if (w[e] != DBM_WIDE_INFINITY && !dbm_within_range(w[e])) [[unlikely]] {
      dbm_note_overflow();
      break;
    }
  clearTouched(dbm);
  dbm->closure = DBM_CLOSED;
  dbm->status |= DBM_EMPTINESS_DECIDED;
  const int clamped = dbm_close_and_clamp_wide(w, d);
  if (clamped < 0) {
    dbm->status |= DBM_EMPTY;
    return;
  }
  if (clamped) dbm->status |= DBM_CLAMPED;
  for (int i = 0; i < d; ++i)
    for (int j = 0; j < d; ++j) {
      const int64_t v = w[static_cast<size_t>(i) * d + j];
      dbm_put_raw(dbm, i, j, v == DBM_WIDE_INFINITY ? DBM_INFINITY : static_cast<int32_t>(v));
    }
}

// The closure by the record's closure state: only what changed since it was closed.
void closeNarrow(_dbm_* dbm) {
  const uint32_t recorded = touchedWords(dbm)[0];
  switch (dbm->closure) {
    case DBM_CLOSED:
      return;
    case DBM_ONE_BOUND:
      // dbm_constrain already tested the only cycle one new bound can close.
      closeOneBound(dbm, pairFirst(recorded), pairSecond(recorded));
      dbm->closure = DBM_CLOSED;
      return;
    case DBM_ONE_PAIR:
      closeOnePair(dbm, pairFirst(recorded), pairSecond(recorded));
      dbm->closure = DBM_CLOSED;
      return;
    default:
      if (!closeMarked(dbm)) {
        // The closure state stays as it is; the empty bit stops all further work.
        dbm->status |= DBM_EMPTY;
        return;
      }
      dbm->closure = DBM_CLOSED;
      dbm->status |= DBM_EMPTINESS_DECIDED;
      clearTouched(dbm);
      return;
  }
}

}  // namespace

size_t dbm_size(int dim) {
  return sizeof(_dbm_) + sizeof(int32_t) * boundCount(dim) + sizeof(uint32_t) * touchedWordCount(dim);
}

void dbm_set_dim(_dbm_* dbm, int dim) { dbm->dim = static_cast<uint16_t>(dim); }

// Out of memory surfaces as std::bad_alloc, which the server reports and survives.
_dbm_* dbm_alloc(int dim) {
  _dbm_* dbm = static_cast<_dbm_*>(::operator new(dbm_size(dim)));
  dbm_set_dim(dbm, dim);
  return dbm;
}

void dbm_free(_dbm_* dbm) { ::operator delete(dbm); }

void dbm_init(_dbm_* dbm) { fill(dbm, true); }

void dbm_unconstrained(_dbm_* dbm) { fill(dbm, false); }

void dbm_copy(_dbm_* dst, const _dbm_* src) {
  if (dst->dim != src->dim) {
    // Copying by either size would overrun one of the blocks.
    dst->status |= DBM_EMPTY | DBM_EMPTINESS_DECIDED;
    return;
  }
  if (dst != src) std::memcpy(dst, src, dbm_size(dst->dim));
}

void dbm_constrain(_dbm_* dbm, int i, int j, int32_t raw) {
  if (dbm->status & DBM_EMPTY) return;
  int32_t& slot = dbm->raw[dbm_index(i, j)];
  if (raw >= slot) return;
  const int32_t opposite = dbm_get_raw(dbm, j, i);
  if (opposite == DBM_INFINITY || dbm_raw_sum_exact(raw, opposite) > 0) {
    slot = raw;
    touch(dbm, i, j);
    if (dbm->closure == DBM_SEVERAL) dbm->status &= static_cast<uint8_t>(~DBM_EMPTINESS_DECIDED);
  } else {
    dbm->status |= DBM_EMPTY;
  }
}

void dbm_constrain_interval(_dbm_* dbm, int i, int j, int32_t lower, int32_t upper) {
  dbm_constrain(dbm, i, j, upper);
  // 1 - lower in 64 bits. At INT32_MIN it would wrap to a tight negative bound, at
  // INT32_MIN + 2 it is INT32_MAX, no bound's spelling: both are stored as no bound,
  // looser, with the flag. Diagrams pass only ends within the range or DBM_NO_LOWER.
  const int64_t negated = 1 - static_cast<int64_t>(lower);
  if (lower != DBM_NO_LOWER && negated >= INT32_MAX) dbm_note_overflow();
  dbm_constrain(dbm, j, i, lower == DBM_NO_LOWER || negated >= INT32_MAX ? DBM_INFINITY : static_cast<int32_t>(negated));
}


bool dbm_close_wide(int64_t* w, int dim) {
  const size_t d = static_cast<size_t>(dim);
  for (size_t p = 0; p < d; ++p) {
    const int64_t* row = w + p * d;
    for (size_t i = 0; i < d; ++i) {
      const int64_t ip = w[i * d + p];
      if (ip == DBM_WIDE_INFINITY) continue;
      int64_t* target = w + i * d;
      for (size_t k = 0; k < d; ++k) {
        if (row[k] == DBM_WIDE_INFINITY) continue;
        const int64_t s = wideSum(ip, row[k]);
        if (s < target[k]) target[k] = s;
      }
      if (target[i] < DBM_LE_ZERO) return false;
    }
  }
  return true;
}

int dbm_clamp_wide(int64_t* w, int dim) {
  const size_t d = static_cast<size_t>(dim);
  int clamped = 0;
  for (size_t i = 0; i < d; ++i)
    for (size_t j = 0; j < d; ++j) {
      int64_t& v = w[i * d + j];
      if (v > DBM_RANGE_TOP) {
        if (v != DBM_WIDE_INFINITY) clamped |= DBM_CLAMPED_UPPER;
        v = DBM_WIDE_INFINITY;
      } else if (v < DBM_RANGE_BOTTOM) {
        // A clock bounded from above by nothing is on no path between two other clocks.
        bool unbounded = true;
        for (size_t k = 0; k < d && unbounded; ++k) unbounded = k == j || w[j * d + k] == DBM_WIDE_INFINITY;
        clamped |= unbounded ? DBM_CLAMPED_UNBOUNDED : DBM_CLAMPED_LOWER;
        v = DBM_RANGE_BOTTOM;
      }
    }
  return clamped;
}

int dbm_close_and_clamp_wide(int64_t* w, int dim) { return dbm_close_wide(w, dim) ? dbm_clamp_wide(w, dim) : -1; }

void dbm_minimal_wide(const int64_t* w, int dim, uint8_t* keep, int* scratch) {
  const size_t d = static_cast<size_t>(dim);
  int* classOf = scratch;    // representative of each clock, -1 while unassigned
  int* next = scratch + d;   // next member of the same class, -1 at the end
  int* reps = next + d;
  int repCount = 0;
  std::fill(classOf, classOf + 2 * d, -1);

  // Zero-cycle classes: clocks whose differences with the representative are fixed.
  for (int r = 0; r < dim; ++r) {
    if (classOf[r] != -1) continue;
    classOf[r] = r;
    reps[repCount++] = r;
    int last = r;
    for (int i = r + 1; i < dim; ++i) {
      if (classOf[i] != -1) continue;
      const int64_t ir = w[i * d + r];
      const int64_t ri = w[r * d + i];
      if (ir == DBM_WIDE_INFINITY || ri == DBM_WIDE_INFINITY) continue;
      if ((ir >> 1) != -(ri >> 1)) continue;
      classOf[i] = r;
      next[last] = i;
      last = i;
    }
  }

  // Bounds between representatives that no path through a third one implies.
  for (int a = 0; a < repCount; ++a) {
    const int u = reps[a];
    for (int b = 0; b < repCount; ++b) {
      const int v = reps[b];
      if (u == v) continue;
      const int64_t uv = w[u * d + v];
      if (uv == DBM_WIDE_INFINITY) continue;
      bool implied = false;
      for (int c = 0; c < repCount && !implied; ++c) {
        const int x = reps[c];
        if (x == u || x == v) continue;
        const int64_t ux = w[u * d + x];
        const int64_t xv = w[x * d + v];
        implied = dbm_within_range(ux) && dbm_within_range(xv) && wideSum(ux, xv) <= uv;
      }
      if (implied) continue;
      if (dbm_within_range(uv)) {
        keep[u * d + v] = 1;
        continue;
      }
      // Beyond the range: one member pair's bound within it, if the classes have one.
      bool found = false;
      for (int i = u; i != -1 && !found; i = next[i])
        for (int j = v; j != -1 && !found; j = next[j])
          if (dbm_within_range(w[i * d + j])) {
            keep[i * d + j] = 1;
            found = true;
          }
      if (found) continue;
      // Beyond the range: one below it is kept, one above it dropped (stored, it is no
      // bound).
      if (uv < DBM_RANGE_BOTTOM) keep[u * d + v] = 1;
    }
  }

  // The equalities of a class are kept as one cycle through its members, in index order,
  // where each of its bounds is within the range. A class whose members spread wider
  // than the range (x - y = y - z = 2^30 - 2) has a step of that cycle beyond it; it is
  // kept as a chain in order of the members' offsets instead, both ways: the class's zero
  // cycle of loadable bounds crosses every gap between neighbours, so each step is within
  // the range.
  int* chain = reps + d;
  for (int a = 0; a < repCount; ++a) {
    const int r = reps[a];
    if (next[r] == -1) continue;
    bool inRange = true;
    int m = r;
    for (; next[m] != -1; m = next[m]) inRange = inRange && dbm_within_range(w[m * d + next[m]]);
    inRange = inRange && dbm_within_range(w[m * d + r]);
    if (inRange) {
      for (m = r; next[m] != -1; m = next[m]) keep[m * d + next[m]] = 1;
      keep[m * d + r] = 1;
      continue;
    }
    int n = 0;
    for (m = r; m != -1; m = next[m]) chain[n++] = m;
    // x_m - x_r is fixed: the offset of m.
    std::sort(chain, chain + n, [&](int p, int q) { return w[p * d + r] < w[q * d + r]; });
    for (int k = 0; k + 1 < n; ++k) {
      keep[chain[k] * d + chain[k + 1]] = 1;
      keep[chain[k + 1] * d + chain[k]] = 1;
    }
  }
}

void dbm_close(_dbm_* dbm) {
  if (dbm->status & DBM_EMPTY) return;
  if (dbm->status & DBM_CLAMPED) {
    if (dbm->closure != DBM_CLOSED) closeWide(dbm);
    return;
  }
  sumLeftRange = false;
  closeNarrow(dbm);
  if (sumLeftRange && !(dbm->status & DBM_EMPTY)) closeWide(dbm);
}

int dbm_is_empty(_dbm_* dbm) {
  if (!(dbm->status & (DBM_EMPTY | DBM_EMPTINESS_DECIDED)) && dbm->closure != DBM_CLOSED) dbm_close(dbm);
  return dbm->status & DBM_EMPTY;
}

void dbm_minimal_graph(_dbm_* dbm, int* matrix) {
  dbm_close(dbm);
  const int d = dbm->dim;
  const size_t n = boundCount(d);
  // Reused between calls so that the search does not allocate per state.
  thread_local std::vector<int64_t> wide;
  thread_local std::vector<uint8_t> keep;
  thread_local std::vector<int> scratch;
  if (wide.size() < n) wide.resize(n);
  if (keep.size() < n) keep.resize(n);
  if (scratch.size() < 4 * static_cast<size_t>(d)) scratch.resize(4 * static_cast<size_t>(d));
  toWide(dbm, wide.data());
  // A clamped record implies bounds it cannot hold; its minimal set is that of its
  // closed form.
  if (dbm->status & DBM_CLAMPED) dbm_close_wide(wide.data(), d);
  std::fill(keep.begin(), keep.begin() + static_cast<std::ptrdiff_t>(n), 0);
  dbm_minimal_wide(wide.data(), d, keep.data(), scratch.data());
  for (size_t e = 0; e < n; ++e) matrix[e] = keep[e];
}

void dbm_up(_dbm_* dbm) {
  if (!closeForOperation(dbm)) return;
  for (int i = 1; i < dbm->dim; ++i) dbm_put_raw(dbm, i, 0, DBM_INFINITY);
}

void dbm_down(_dbm_* dbm) {
  if (!closeForOperation(dbm)) return;
  const int d = dbm->dim;
  for (int i = 1; i < d; ++i) {
    if (dbm_get_raw(dbm, 0, i) >= DBM_LE_ZERO) continue;
    int32_t lower = DBM_LE_ZERO;
    for (int j = 1; j < d; ++j) lower = std::min(lower, dbm_get_raw(dbm, j, i));
    dbm_put_raw(dbm, 0, i, lower);
  }
}

void dbm_update_value(_dbm_* dbm, int clock, int32_t value) {
  if (!closeForOperation(dbm)) return;
  const int64_t twice = 2 * static_cast<int64_t>(value);
  dbm_put_raw(dbm, clock, 0, shiftRaw(DBM_LE_ZERO, twice));
  dbm_put_raw(dbm, 0, clock, shiftRaw(DBM_LE_ZERO, -twice));
  for (int i = 1; i < dbm->dim; ++i) {
    dbm_put_raw(dbm, clock, i, shiftRaw(dbm_get_raw(dbm, 0, i), twice));
    dbm_put_raw(dbm, i, clock, shiftRaw(dbm_get_raw(dbm, i, 0), -twice));
  }
  // A clamped bound shifted by the value may fall back into the range: derive it again.
  if ((dbm->status & DBM_CLAMPED) && value != 0) {
    dbm_touch_all(dbm);
    dbm_close(dbm);
  }
}

void dbm_free_clock(_dbm_* dbm, int clock) {
  if (!closeForOperation(dbm)) return;
  for (int i = 0; i < dbm->dim; ++i) {
    if (i == clock) continue;
    dbm_put_raw(dbm, clock, i, DBM_INFINITY);
    dbm_put_raw(dbm, i, clock, dbm_get_raw(dbm, i, 0));
  }
}

void dbm_extrapolate(_dbm_* dbm, const int32_t* max) {
  if (!closeForOperation(dbm)) return;
  const int d = dbm->dim;
  bool changed = false;
  for (int i = 0; i < d; ++i) {
    for (int j = 0; j < d; ++j) {
      const int32_t raw = dbm_get_raw(dbm, j, i);
      if (raw == DBM_INFINITY) continue;
      const int64_t upper = 2 * static_cast<int64_t>(max[j]) + 1;
      const int64_t lower = -2 * static_cast<int64_t>(max[i]);
      if (raw > upper) {
        dbm_put_raw(dbm, j, i, DBM_INFINITY);
        changed = true;
      } else if (raw < lower) {
        dbm_put_raw(dbm, j, i, static_cast<int32_t>(std::clamp<int64_t>(lower, INT32_MIN, INT32_MAX - 1)));
        changed = true;
      }
    }
  }
  if (changed) dbm_touch_all(dbm);
}

void dbm_intersect(_dbm_* dbm, const _dbm_* other) {
  if ((dbm->status & DBM_EMPTY) || (other->status & DBM_EMPTY) || dbm->dim != other->dim) {
    dbm->status |= DBM_EMPTY;
    return;
  }
  const int d = dbm->dim;
  for (int i = 0; i < d; ++i)
    for (int j = 0; j < d; ++j) dbm_constrain(dbm, i, j, dbm_get_raw(other, i, j));
}

void dbm_convex_hull(_dbm_* dbm, _dbm_* other) {
  if (dbm->dim != other->dim) {
    dbm->status |= DBM_EMPTY;
    return;
  }
  dbm_close(other);
  if (other->status & DBM_EMPTY) return;
  dbm_close(dbm);
  if (dbm->status & DBM_EMPTY) {
    dbm_copy(dbm, other);
    return;
  }
  const size_t n = boundCount(dbm->dim);
  for (size_t k = 0; k < n; ++k) dbm->raw[k] = std::max(dbm->raw[k], other->raw[k]);
  dbm_touch_all(dbm);
}

int dbm_relation(_dbm_* first, _dbm_* second) {
  dbm_close(first);
  dbm_close(second);
  if ((first->status & DBM_EMPTY) || (second->status & DBM_EMPTY) || first->dim != second->dim) return 0;
  bool within = true;
  bool contains = true;
  const size_t n = boundCount(first->dim);
  for (size_t k = 0; k < n; ++k) {
    if (first->raw[k] < second->raw[k]) contains = false;
    if (first->raw[k] > second->raw[k]) within = false;
    if (!within && !contains) return 0;
  }
  return (within ? 1 : 0) | (contains ? 2 : 0);
}

unsigned dbm_hash(_dbm_* dbm) {
  dbm_close(dbm);
  return hash_bytes(dbm->raw, sizeof(int32_t) * boundCount(dbm->dim), DBM_HASH_SEED);
}

void dbm_set_raw(_dbm_* dbm, int i, int j, int32_t raw) {
  const int32_t current = dbm_get_raw(dbm, i, j);
  if (raw < current) {
    dbm_constrain(dbm, i, j, raw);
  } else if (raw > current && !(dbm->status & DBM_EMPTY)) {
    dbm_put_raw(dbm, i, j, raw);
    dbm_touch_all(dbm);
  }
}

void dbm_touch_all(_dbm_* dbm) {
  dbm->closure = DBM_SEVERAL;
  std::memset(touchedWords(dbm), 0xff, sizeof(uint32_t) * touchedWordCount(dbm->dim));
}

int dbm_nonempty_flag(const _dbm_* dbm) { return (dbm->status & DBM_EMPTY) ? 0 : 1; }

void dbm_print(FILE* out, const _dbm_* dbm) {
  const int d = dbm->dim;
  std::fprintf(out, "Size   : %d\n", d);
  std::fprintf(out, "Status : %d\n", dbm->status);
  std::fprintf(out, "   ");
  for (int j = 0; j < d; ++j) std::fprintf(out, "%5d", j);
  std::fprintf(out, "\n");
  for (int i = 0; i < d; ++i) {
    std::fprintf(out, "%2d:", i);
    for (int j = 0; j < d; ++j) {
      const int32_t raw = dbm_get_raw(dbm, j, i);
      if (raw == DBM_INFINITY)
        std::fprintf(out, "  inf");
      else if (dbm_raw_is_strict(raw))
        std::fprintf(out, "%4ds", dbm_raw_constant(raw));
      else
        std::fprintf(out, "%5d", dbm_raw_constant(raw));
    }
    std::fprintf(out, "\n");
  }
}

void dbm_not_implemented() { std::fputs("Not implemented", stderr); }
