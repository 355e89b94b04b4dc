#pragma once

// An independent reading of diagrams and zones at exact clock valuations.
//
// Valuations are doubled integers (v[k] = 2 * x_k), so half points are exact. The
// diagram is walked through the node layout, not through any operation of the
// package; zones are plain constraint lists, not DBMs.

#include "constraints/CddStore.h"

#include <cstdint>
#include <random>
#include <vector>

namespace cdd_oracle {

// Does doubled value x2 satisfy the raw bound?
inline bool satisfies(int64_t x2, int32_t raw) {
  if (raw == CDD_NO_UPPER) return true;
  return (raw & 1) ? x2 <= static_cast<int64_t>(raw) - 1 : x2 < static_cast<int64_t>(raw);
}

// Value of the diagram at a valuation (doubled clocks, clock 0 first) and boolean
// variable values indexed by level.
inline bool evaluate(cdd_edge e, const std::vector<int64_t>& v, const std::vector<bool>& vars = {}) {
  using namespace cdd_store;
  Edge n = static_cast<Edge>(e);
  uint32_t c = 0;
  while (!isTerminal(n)) {
    c ^= complement(n);
    const Edge r = regular(n);
    const cdd_level_info* info = cdd_level(static_cast<int>(levelOf(r)));
    if (info->kind == CDD_LEVEL_BOOLEAN) {
      n = vars.at(levelOf(r)) ? boolNode(r)->high : boolNode(r)->low;
      continue;
    }
    const int64_t d = v[info->clock_i] - v[info->clock_j];
    const Pair* p = pairs(r);
    uint32_t k = 0;
    while (!satisfies(d, p[k].upper)) k++;
    n = p[k].child;
  }
  return (n ^ c) == TRUE_EDGE;
}

struct Constraint {
  int i, j;
  int32_t raw;  // x_i - x_j <= / < raw
};

// A zone as a conjunction of constraints, always including every clock >= 0.
struct Zone {
  std::vector<Constraint> constraints;
  bool contains(const std::vector<int64_t>& v) const {
    for (size_t k = 1; k < v.size(); k++)
      if (v[k] < 0) return false;
    for (const Constraint& c : constraints)
      if (!satisfies(v[c.i] - v[c.j], c.raw)) return false;
    return true;
  }
};

// Every valuation of clocks 1..n-1 with doubled values 0..2*max+1.
inline std::vector<std::vector<int64_t>> grid(int dim, int max) {
  std::vector<std::vector<int64_t>> points;
  std::vector<int64_t> v(dim, 0);
  const int64_t top = 2 * max + 1;
  for (;;) {
    points.push_back(v);
    int k = 1;
    while (k < dim && v[k] == top) v[k++] = 0;
    if (k >= dim) break;
    v[k]++;
  }
  return points;
}

inline Zone randomZone(std::mt19937& rng, int dim, int max, int constraints) {
  Zone z;
  std::uniform_int_distribution<int> clock(0, dim - 1);
  std::uniform_int_distribution<int> constant(-max, max);
  std::uniform_int_distribution<int> strict(0, 1);
  for (int k = 0; k < constraints; k++) {
    int i = clock(rng), j = clock(rng);
    if (i == j) continue;
    int c = constant(rng);
    if (j == 0 && c < 0) c = -c;  // keep upper bounds of single clocks meaningful
    z.constraints.push_back({i, j, 2 * c + (strict(rng) ? 0 : 1)});
  }
  return z;
}

// Fills a record of dimension dim with the zone (through dbm_init and dbm_constrain).
inline void toDbm(const Zone& z, _dbm_* dbm, int dim) {
  dbm_set_dim(dbm, dim);
  dbm_init(dbm);
  for (const Constraint& c : z.constraints) dbm_constrain(dbm, c.i, c.j, c.raw);
}

// A record on the heap of the right size.
struct Record {
  std::vector<uint32_t> words;
  explicit Record(int dim) : words((dbm_size(dim) + 3) / 4) { dbm_set_dim(get(), dim); }
  _dbm_* get() { return reinterpret_cast<_dbm_*>(words.data()); }
};

}  // namespace cdd_oracle
