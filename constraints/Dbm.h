#pragma once

// Difference-bound matrices stored whole in one flat record, with lazy closure.
//
// A raw bound on x_i - x_j is one int32_t: 2c+1 means x_i - x_j <= c, 2c means
// x_i - x_j < c. Ordered as integers, smaller raw values are tighter bounds.
// DBM_INFINITY means no bound. The functions here are plain free functions over
// plain records: no exceptions, no allocation except dbm_alloc.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// No bound at all. Zones spell it 0x7ffffffe instead (model/zones/RawBound.h): both
// spellings are fixed by their formats, both lie above the range below, and asDBM/fromDBM
// translate one into the other.
inline constexpr int32_t DBM_INFINITY = INT32_MAX;
// "No lower bound" for the lower argument of dbm_constrain_interval (raw -2147483647).
inline constexpr int32_t DBM_NO_LOWER = -INT32_MAX;
// x_i - x_j <= 0.
inline constexpr int32_t DBM_LE_ZERO = 1;
// The range of bounds: those whose complement (1 - raw) is a bound of the same range,
// constants within +-(2^30 - 2), strict or not. Every matrix, record or zone, holds only
// bounds of this range or no bound, so a diagram holds every bound of any matrix and its
// complement. A closure that derives a bound beyond it clamps that bound back: above the
// range to no bound, below it to DBM_RANGE_BOTTOM (x_j - x_i > 2^30 - 2). Both are
// looser than the exact bound and lie beyond every constant a model compares with.
inline constexpr int32_t DBM_RANGE_TOP = 0x7ffffffd;
inline constexpr int32_t DBM_RANGE_BOTTOM = 1 - DBM_RANGE_TOP;
// The one test of the range, for 32-bit and 64-bit bounds alike. No spelling of no bound
// (DBM_INFINITY, a zone's 0x7ffffffe, DBM_WIDE_INFINITY) lies within it.
constexpr bool dbm_within_range(int64_t raw) { return raw >= DBM_RANGE_BOTTOM && raw <= DBM_RANGE_TOP; }

// Status bits.
inline constexpr uint8_t DBM_EMPTY = 1;
// The empty bit is known to be right without closing.
inline constexpr uint8_t DBM_EMPTINESS_DECIDED = 2;
// Some closure met a bound beyond the range and clamped it back (dbm_clamp_wide). Every
// stored bound is the closed form's own or looser, and each looser one lies beyond every
// constant; but the record is not closed (the clamped bound no longer takes part in its
// paths), so from then on it closes in 64 bits over every pivot. Set by the record's own
// closure, or by whoever fills the record from a matrix that may have been clamped; it
// lives and ends with the record.
inline constexpr uint8_t DBM_CLAMPED = 4;

// Closure states.
inline constexpr uint8_t DBM_CLOSED = 0;
inline constexpr uint8_t DBM_ONE_BOUND = 1;  // one bound changed since the last closure
inline constexpr uint8_t DBM_ONE_PAIR = 2;   // both bounds of one clock pair changed
inline constexpr uint8_t DBM_SEVERAL = 3;    // several clocks touched, marked in the touched words

// One contiguous block of dbm_size(dim) bytes: this header, dim*dim raw bounds in
// shell order, then (dim-1)/32+1 touched-clock words. Shell k holds every entry whose
// larger clock index is k, so growing the dimension never moves an entry. While the
// closure state is 1 or 2 the first touched word holds the recorded pair as i*65536+j.
// Never declare one by value: reserve dbm_size bytes (aligned as _dbm_) or use dbm_alloc.
struct _dbm_ {
  uint8_t closure;  // DBM_CLOSED .. DBM_SEVERAL
  uint8_t status;   // DBM_EMPTY | DBM_EMPTINESS_DECIDED
  uint16_t dim;     // number of clocks including the reference clock 0
  int32_t raw[];    // bounds, then touched words
};

// Raised when a bound that the raw encoding cannot hold was stored saturated (as no bound,
// or as the most negative bound): the zone then holds valuations it should not. It stays
// raised until cleared; whoever needs exact zones clears it before a computation and reads
// it after (sums of finite bounds overflow only with constants near the end of the range).
inline bool dbm_overflow_raised = false;
inline void dbm_note_overflow() { dbm_overflow_raised = true; }
inline bool dbm_overflowed() { return dbm_overflow_raised; }
inline void dbm_clear_overflow() { dbm_overflow_raised = false; }

// Raw bound constructors and arithmetic.
constexpr int32_t dbm_raw_le(int32_t c) { return static_cast<int32_t>(2 * static_cast<int64_t>(c) + 1); }
constexpr int32_t dbm_raw_lt(int32_t c) { return static_cast<int32_t>(2 * static_cast<int64_t>(c)); }
constexpr int32_t dbm_raw_constant(int32_t raw) { return raw >> 1; }
constexpr bool dbm_raw_is_strict(int32_t raw) { return (raw & 1) == 0; }

// Sum of two bounds: constants add, non-strict only when both are. No bound absorbs;
// finite sums that leave the int32_t range saturate (to no bound above, to the most
// negative bound below) instead of wrapping.
constexpr int32_t dbm_raw_sum(int32_t a, int32_t b) {
  if (a == DBM_INFINITY || b == DBM_INFINITY) return DBM_INFINITY;
  int64_t s = static_cast<int64_t>(a & ~1) + static_cast<int64_t>(b & ~1);
  // Wrapped, a sum would change sign (a loose bound read as a negative cycle, or the
  // reverse); each end is looser than the sum and beyond the range: INT32_MAX is no bound,
  // and INT32_MIN fails dbm_within_range, so the 64-bit closure, a zone and a diagram
  // clamp it to DBM_RANGE_BOTTOM.
  if (s > INT32_MAX - 1) {
    dbm_note_overflow();
    return DBM_INFINITY;
  }
  if (s < INT32_MIN) {
    dbm_note_overflow();
    s = INT32_MIN;
  }
  return static_cast<int32_t>(s) | (a & b & 1);
}

// The sum of two finite bounds in 64 bits, never saturated: for comparisons, and for
// closures, which store a sum only where it is the tighter bound.
constexpr int64_t dbm_raw_sum_exact(int32_t a, int32_t b) {
  return static_cast<int64_t>(a & ~1) + static_cast<int64_t>(b & ~1) + (a & b & 1);
}

// Position of the bound on x_i - x_j in shell order.
// Computed in size_t: i*i overflows int for large 16-bit dimensions.
constexpr size_t dbm_index(int i, int j) {
  const size_t a = static_cast<size_t>(i);
  const size_t b = static_cast<size_t>(j);
  return a > b ? a * a + b : b * b + b + a;
}

size_t dbm_size(int dim);
void dbm_set_dim(_dbm_* dbm, int dim);
_dbm_* dbm_alloc(int dim);
void dbm_free(_dbm_* dbm);

// Every clock >= 0, nothing else; closed, not empty, emptiness decided.
void dbm_init(_dbm_* dbm);
// Every entry, the diagonal included, without bound; closed, not empty, decided.
void dbm_unconstrained(_dbm_* dbm);
// Copies header, bounds and touched words. A destination of another dimension is
// made empty instead (nothing is copied).
void dbm_copy(_dbm_* dst, const _dbm_* src);

inline int dbm_dimension(const _dbm_* dbm) { return dbm->dim; }
inline int32_t dbm_get_raw(const _dbm_* dbm, int i, int j) { return dbm->raw[dbm_index(i, j)]; }
// Stores without any bookkeeping: only for filling a record known to be closed.
inline void dbm_put_raw(_dbm_* dbm, int i, int j, int32_t raw) { dbm->raw[dbm_index(i, j)] = raw; }

// Tightens x_i - x_j to raw (nothing when not tighter or when empty).
void dbm_constrain(_dbm_* dbm, int i, int j, int32_t raw);
// lower < x_i - x_j <= upper in raw terms; lower DBM_NO_LOWER leaves the lower side open.
void dbm_constrain_interval(_dbm_* dbm, int i, int j, int32_t lower, int32_t upper);
void dbm_close(_dbm_* dbm);
int dbm_is_empty(_dbm_* dbm);
// Closes, then writes the minimal constraint set into matrix (dim*dim ints, row-major,
// entry u*dim+v for x_u - x_v): 1 kept, 0 dropped. A clamped record is read through
// its closed form in 64 bits (see dbm_minimal_wide); a bound above the range is never
// kept.
void dbm_minimal_graph(_dbm_* dbm, int* matrix);

// Matrices in 64 bits: dim*dim raw bounds, row-major, DBM_WIDE_INFINITY for no bound.
// Sums of bounds within the int32_t range never leave it, so closures of matrices whose
// sums pass the raw range are done here, and the records and zones store what their
// range holds (see DBM_CLAMPED).
inline constexpr int64_t DBM_WIDE_INFINITY = INT64_MAX;
// Closes w over every pivot; false when it finds a negative cycle (w is then left part
// closed).
bool dbm_close_wide(int64_t* w, int dim);

// What dbm_clamp_wide changed: an upper bound above the range became no bound, a lower
// bound below it DBM_RANGE_BOTTOM, on a clock that some other clock is bounded against
// from above (it lies on paths between clocks), or on a clock bounded from above by
// nothing ("#tau": its lower bounds reach no other bound).
inline constexpr int DBM_CLAMPED_UPPER = 1;
inline constexpr int DBM_CLAMPED_LOWER = 2;
inline constexpr int DBM_CLAMPED_UNBOUNDED = 4;
// Brings every bound of a closed wide matrix into the range (see DBM_RANGE_TOP), in
// place: the one clamp of every closure. Returns the DBM_CLAMPED_ bits of what it changed.
int dbm_clamp_wide(int64_t* w, int dim);
// dbm_close_wide, then dbm_clamp_wide: the closure of a matrix whose sums pass the range,
// for records and zones alike. -1 when w is empty, else the DBM_CLAMPED_ bits.
int dbm_close_and_clamp_wide(int64_t* w, int dim);

// The minimal constraint set of a closed, non-empty wide matrix: keep (dim*dim bytes,
// row-major, cleared by the caller) gets 1 for each bound kept. A bound is dropped when a
// path through a third zero-cycle class implies it, read only through bounds within the
// range closed under complement [DBM_RANGE_BOTTOM, DBM_RANGE_TOP], so every bound
// of that range stays implied by kept bounds of that range. Between two classes the bound
// kept is one of their members' within that range where any is (members differ by fixed
// amounts, so one gives them all); else a bound above the range is dropped and one below
// it kept. A zero-cycle class is kept as a cycle of its members, or where a step of
// that cycle is beyond the range, as a chain of neighbours by offset. scratch holds
// 4*dim ints.
void dbm_minimal_wide(const int64_t* w, int dim, uint8_t* keep, int* scratch);

// Zone operations; each closes first and does nothing more on an empty record.
void dbm_up(_dbm_* dbm);
void dbm_down(_dbm_* dbm);
void dbm_update_value(_dbm_* dbm, int clock, int32_t value);
void dbm_free_clock(_dbm_* dbm, int clock);
// max holds one maximal constant per clock.
void dbm_extrapolate(_dbm_* dbm, const int32_t* max);

void dbm_intersect(_dbm_* dbm, const _dbm_* other);
void dbm_convex_hull(_dbm_* dbm, _dbm_* other);
// 3 equal, 1 first within second, 2 first contains second, 0 otherwise (also when
// either is empty or the dimensions differ). Closes both.
int dbm_relation(_dbm_* first, _dbm_* second);
unsigned dbm_hash(_dbm_* dbm);
// Tighter bounds go through dbm_constrain; a looser bound is stored and every clock marked.
void dbm_set_raw(_dbm_* dbm, int i, int j, int32_t raw);
void dbm_touch_all(_dbm_* dbm);
int dbm_nonempty_flag(const _dbm_* dbm);
void dbm_print(FILE* out, const _dbm_* dbm);
void dbm_not_implemented();
