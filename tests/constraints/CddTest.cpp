#include "constraints/Cdd.h"

#include "tests/constraints/CddOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace cdd_oracle;
using cdd_store::checkStore;

namespace {

constexpr int DIM = 4;  // clock 0 and three clocks
constexpr int MAX = 4;  // constants in [-MAX, MAX]; the grid reaches MAX + 1/2

cdd orOf(const cdd& a, const cdd& b) { return cdd_neg(cdd_apply(cdd_neg(a), cdd_neg(b), CDD_AND)); }
cdd andOf(const cdd& a, const cdd& b) { return cdd_apply(a, b, CDD_AND); }
cdd minus(const cdd& a, const cdd& b) { return cdd_apply(a, cdd_neg(b), CDD_AND); }

class CddTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(cdd_init(64, 10000, 10000), 0);
    cdd_set_gc_handler(nullptr);
    cdd_set_rehash_handler(nullptr);
    cdd_add_clocks(DIM);
    points = grid(DIM, MAX);
  }
  void TearDown() override { cdd_done(); }

  cdd zoneCdd(const Zone& z) {
    Record r(DIM);
    toDbm(z, r.get(), DIM);
    return cdd_from_dbm(r.get());
  }

  // Membership of every grid point.
  std::vector<bool> sample(cdd_edge e) {
    std::vector<bool> in;
    for (const auto& p : points) in.push_back(evaluate(e, p));
    return in;
  }
  std::vector<bool> sample(const Zone& z) {
    std::vector<bool> in;
    for (const auto& p : points) in.push_back(z.contains(p));
    return in;
  }

  std::vector<std::vector<int64_t>> points;
};

TEST_F(CddTest, ConstraintsAndIntervalsHoldExactlyWhereTheirBoundsDo) {
  const int32_t raws[] = {CDD_NO_LOWER, -9, -8, -1, 0, 1, 2, 3, 6, 7, 10, CDD_NO_UPPER};
  for (int i = 0; i < DIM; i++) {
    for (int j = 0; j < DIM; j++) {
      for (int32_t raw : raws) {
        cdd c = cdd_constraint(i, j, raw);
        for (const auto& p : points) {
          const bool expected = raw != CDD_NO_LOWER && satisfies(p[i] - p[j], raw);
          ASSERT_EQ(evaluate(c, p), expected) << i << " " << j << " " << raw;
        }
        for (int32_t upper : raws) {
          if (upper == CDD_NO_LOWER) continue;  // not an upper bound
          cdd iv = cdd_clock_interval(i, j, raw, upper);
          for (const auto& p : points) {
            const int64_t d = p[i] - p[j];
            const bool expected = upper != CDD_NO_LOWER && satisfies(d, upper) &&
                                  (raw == CDD_NO_LOWER || !satisfies(d, raw));
            ASSERT_EQ(evaluate(iv, p), expected) << i << " " << j << " (" << raw << ", " << upper << "]";
          }
        }
      }
    }
  }
  EXPECT_EQ(cdd_upper_bound(0, CDD_NO_UPPER), cdd_true);
  EXPECT_EQ(cdd_upper_bound(0, CDD_NO_LOWER), cdd_false);
}

TEST_F(CddTest, ZonesConvertExactly) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; round++) {
    const Zone z = randomZone(rng, DIM, MAX, round % 7);
    cdd d = zoneCdd(z);
    ASSERT_EQ(sample(d), sample(z)) << "round " << round;
    // Canonical: the same zone given with redundant constraints is the same edge.
    Zone redundant = z;
    redundant.constraints.insert(redundant.constraints.end(), z.constraints.begin(), z.constraints.end());
    EXPECT_EQ(zoneCdd(redundant).edge(), d.edge());
  }
}

TEST_F(CddTest, EmptyRecordIsFalse) {
  Record r(DIM);
  dbm_init(r.get());
  dbm_constrain(r.get(), 1, 0, dbm_raw_le(2));
  dbm_constrain(r.get(), 0, 1, dbm_raw_le(-3));
  EXPECT_EQ(cdd_from_dbm(r.get()), cdd_false);
}

TEST_F(CddTest, InitialZoneIsOneLowerBoundPerClock) {
  Record r(3);
  dbm_init(r.get());
  cdd d = cdd_from_dbm(r.get());
  // Root: x_1 - x_0 < 0 is false, the rest continues with x_2 - x_0.
  const cdd_edge x2 = cdd_interval(cdd_pair_level(2, 0), CDD_NO_LOWER, 0);
  cdd below = cdd_neg(x2);
  const cdd_pair list[2] = {{cdd_false, 0}, {below, CDD_NO_UPPER}};
  EXPECT_EQ(d.edge(), cdd_make_interval_node(cdd_pair_level(1, 0), list, 2));
  EXPECT_EQ(d.edge(), cdd_apply(cdd_constraint(0, 1, 1), cdd_constraint(0, 2, 1), CDD_AND));
}

TEST_F(CddTest, ApplyWithNegation) {
  std::mt19937 rng(3);
  for (int round = 0; round < 20; round++) {
    cdd a = orOf(zoneCdd(randomZone(rng, DIM, MAX, 3)), zoneCdd(randomZone(rng, DIM, MAX, 4)));
    EXPECT_EQ(cdd_apply(a, cdd_neg(a), CDD_AND), cdd_false);
    EXPECT_EQ(cdd_apply(a, cdd_neg(a), CDD_XOR), cdd_true);
    EXPECT_EQ(cdd_apply(a, a, CDD_XOR), cdd_false);
    EXPECT_EQ(cdd_apply(a, cdd_true, CDD_XOR), cdd_neg(a));
  }
}

// Random set expressions over random zones, against the same expression over point
// membership.
TEST_F(CddTest, SetExpressionsMatchPointMembership) {
  std::mt19937 rng(11);
  for (int round = 0; round < 60; round++) {
    std::vector<Zone> zones;
    std::vector<cdd> diagrams;
    for (int k = 0; k < 5; k++) {
      zones.push_back(randomZone(rng, DIM, MAX, 1 + static_cast<int>(rng() % 5)));
      diagrams.push_back(zoneCdd(zones.back()));
    }
    std::function<std::pair<cdd, std::vector<bool>>(int)> build = [&](int depth) {
      if (depth == 0 || rng() % 4 == 0) {
        const size_t k = rng() % zones.size();
        return std::make_pair(diagrams[k], sample(zones[k]));
      }
      auto [a, sa] = build(depth - 1);
      auto [b, sb] = build(depth - 1);
      std::vector<bool> s(sa.size());
      cdd r;
      switch (rng() % 5) {
        case 0:
          r = andOf(a, b);
          for (size_t p = 0; p < s.size(); p++) s[p] = sa[p] && sb[p];
          break;
        case 1:
          r = orOf(a, b);
          for (size_t p = 0; p < s.size(); p++) s[p] = sa[p] || sb[p];
          break;
        case 2:
          r = cdd_apply(a, b, CDD_XOR);
          for (size_t p = 0; p < s.size(); p++) s[p] = sa[p] != sb[p];
          break;
        case 3:
          r = minus(a, b);
          for (size_t p = 0; p < s.size(); p++) s[p] = sa[p] && !sb[p];
          break;
        default:
          r = cdd_neg(a);
          for (size_t p = 0; p < s.size(); p++) s[p] = !sa[p];
      }
      return std::make_pair(r, s);
    };
    auto [d, expected] = build(5);
    ASSERT_EQ(sample(d), expected) << "round " << round;
    cdd reduced = cdd_reduce(d);
    ASSERT_EQ(sample(reduced), expected) << "round " << round;
    // Reduction keeps the set: nothing of the difference is feasible.
    EXPECT_EQ(cdd_reduce(cdd_apply(d, reduced, CDD_XOR)), cdd_false);
    std::vector<cdd_edge> roots(diagrams.begin(), diagrams.end());
    roots.push_back(d);
    roots.push_back(reduced);
    ASSERT_EQ(checkStore(roots), "");
  }
}

TEST_F(CddTest, SameSetInAnyOrderIsTheSameEdge) {
  std::mt19937 rng(5);
  for (int round = 0; round < 50; round++) {
    cdd a = zoneCdd(randomZone(rng, DIM, MAX, 3));
    cdd b = zoneCdd(randomZone(rng, DIM, MAX, 3));
    cdd c = zoneCdd(randomZone(rng, DIM, MAX, 4));
    EXPECT_EQ(orOf(orOf(a, b), c).edge(), orOf(a, orOf(c, b)).edge());
    EXPECT_EQ(andOf(a, orOf(b, c)).edge(), orOf(andOf(a, b), andOf(c, a)).edge());
    EXPECT_EQ(minus(a, orOf(b, c)).edge(), minus(minus(a, c), b).edge());
    EXPECT_EQ(cdd_apply(cdd_apply(a, b, CDD_XOR), c, CDD_XOR), cdd_apply(a, cdd_apply(c, b, CDD_XOR), CDD_XOR));
    EXPECT_EQ(cdd_neg(andOf(a, b)), orOf(cdd_neg(a), cdd_neg(b)).edge());
  }
}

TEST_F(CddTest, ReductionDropsIntervalsNoValuationReaches) {
  // x_2 <= 3 and x_1 >= 0 leave no room for 5 < x_2 - x_1 <= 10.
  cdd path = andOf(cdd_constraint(2, 0, dbm_raw_le(3)), cdd_constraint(0, 1, dbm_raw_le(0)));
  cdd far = cdd_clock_interval(2, 1, dbm_raw_le(5), dbm_raw_le(10));
  cdd near = cdd_constraint(2, 1, dbm_raw_le(1));
  EXPECT_NE(andOf(path, far).edge(), cdd_false);
  EXPECT_EQ(cdd_reduce(andOf(path, far)), cdd_false);
  cdd d = andOf(path, orOf(far, near));
  cdd r = cdd_reduce(d);
  EXPECT_EQ(r.edge(), cdd_reduce(andOf(path, near)));
  EXPECT_NE(r.edge(), d.edge());
  EXPECT_EQ(cdd_reduce(cdd_true), cdd_true);
  EXPECT_EQ(cdd_reduce(cdd_false), cdd_false);
}

// Extraction lists disjoint zones whose union is the diagram.
TEST_F(CddTest, ExtractedZonesPartitionTheDiagram) {
  std::mt19937 rng(21);
  for (int round = 0; round < 40; round++) {
    cdd d;
    d = cdd_false;
    for (int k = 0; k < 4; k++) d = orOf(d, zoneCdd(randomZone(rng, DIM, MAX, 2 + k)));
    if (round % 3 == 0) d = minus(d, zoneCdd(randomZone(rng, DIM, MAX, 3)));
    const std::vector<bool> expected = sample(d);
    std::vector<int> hits(points.size(), 0);
    cdd rest = cdd_reduce(d);
    int zones = 0;
    Record r(DIM);
    while (rest.edge() != cdd_false) {
      ASSERT_LT(++zones, 1000);
      rest = cdd_reduce(cdd_extract_dbm(rest, r.get()));
      ASSERT_FALSE(dbm_is_empty(r.get()));
      for (size_t p = 0; p < points.size(); p++) {
        bool in = true;
        for (int i = 0; i < DIM && in; i++)
          for (int j = 0; j < DIM && in; j++)
            if (i != j) in = satisfies(points[p][i] - points[p][j], dbm_get_raw(r.get(), i, j));
        hits[p] += in;
      }
      ASSERT_EQ(checkStore({d, rest}), "");
    }
    for (size_t p = 0; p < points.size(); p++) {
      ASSERT_LE(hits[p], 1) << "zones overlap, round " << round;
      ASSERT_EQ(hits[p] == 1, expected[p]) << "round " << round;
    }
  }
}

TEST_F(CddTest, TwoDisjointZonesComeBackInTwoExtractions) {
  Zone low{{{1, 0, dbm_raw_le(2)}, {2, 0, dbm_raw_le(1)}}};
  Zone high{{{0, 1, dbm_raw_le(-4)}, {1, 0, dbm_raw_le(6)}, {2, 1, dbm_raw_lt(0)}}};
  cdd d = orOf(zoneCdd(low), zoneCdd(high));
  Record r(DIM);
  std::vector<cdd> found;
  cdd rest = cdd_reduce(d);
  rest = cdd_reduce(cdd_extract_dbm(rest, r.get()));
  found.push_back(cdd_from_dbm(r.get()));
  ASSERT_NE(rest.edge(), cdd_false);
  rest = cdd_reduce(cdd_extract_dbm(rest, r.get()));
  found.push_back(cdd_from_dbm(r.get()));
  EXPECT_EQ(rest.edge(), cdd_false);
  cdd lowCdd = zoneCdd(low), highCdd = zoneCdd(high);
  EXPECT_EQ(std::set<cdd_edge>(found.begin(), found.end()), (std::set<cdd_edge>{lowCdd, highCdd}));
}

// Whether the closure of the zone, computed in 64 bits, has a finite bound outside the
// range closed under complement (constants within 2^30 - 2).
bool closesBeyondTheExactRange(const Zone& z, int dim) {
  const int64_t none = INT64_MAX;
  std::vector<int64_t> m(dim * dim, none);
  for (int k = 0; k < dim; k++) m[k * dim + k] = m[k] = 1;  // diagonal and clocks >= 0
  for (const Constraint& c : z.constraints) m[c.i * dim + c.j] = std::min<int64_t>(m[c.i * dim + c.j], c.raw);
  for (int p = 0; p < dim; p++)
    for (int a = 0; a < dim; a++)
      for (int b = 0; b < dim; b++) {
        const int64_t x = m[a * dim + p], y = m[p * dim + b];
        if (x != none && y != none) m[a * dim + b] = std::min(m[a * dim + b], x + y - ((x | y) & 1));
      }
  for (int k = 0; k < dim; k++)
    if (m[k * dim + k] < 1) return false;  // empty
  for (int64_t v : m)
    if (v != none && !dbm_within_range(v)) return true;
  return false;
}

// Bounds at the ends of the int range, alone or beside a small one, on an upper and a
// lower side and on a difference: the diagram of the zone and the zones extracted from
// it hold exactly the zone's valuations, or the overflow flag is raised, and only for a
// zone whose closure needs a bound beyond the range closed under complement. A bound
// given beyond the range that raises no flag is loosened to the range's end: the diagram
// then holds exactly the zone so loosened. The points lie around 0 and around 2^30, where
// these bounds cut.
TEST_F(CddTest, BoundsAtTheEndsOfTheRangeConvertExactlyOrRaiseTheFlag) {
  const int32_t raws[] = {INT32_MIN,          INT32_MIN + 1,          INT32_MIN + 2,     INT32_MIN + 3,
                          DBM_RANGE_BOTTOM, DBM_RANGE_BOTTOM + 1, -7,                6,
                          DBM_RANGE_TOP - 1, DBM_RANGE_TOP,   DBM_INFINITY - 1};
  const std::pair<int, int> sides[] = {{1, 0}, {0, 1}, {1, 2}, {2, 1}};
  const std::vector<Constraint> besides[] = {{}, {{2, 0, dbm_raw_le(3)}}, {{0, 2, dbm_raw_lt(-1)}}};
  std::vector<int64_t> values;  // doubled
  for (int64_t x : {int64_t(0), int64_t(1), int64_t(2), int64_t(3)}) values.insert(values.end(), {2 * x, 2 * x + 1});
  for (int64_t x = (int64_t(1) << 30) - 4; x <= (int64_t(1) << 30) + 4; x++) values.insert(values.end(), {2 * x, 2 * x + 1});
  std::vector<std::vector<int64_t>> near;
  for (int64_t a : values)
    for (int64_t b : values) near.push_back({0, a, b, 0});

  for (const auto& [i, j] : sides)
    for (int32_t raw : raws)
      for (const auto& beside : besides) {
        SCOPED_TRACE(::testing::Message() << "x" << i << " - x" << j << " raw " << raw << ", "
                                          << beside.size() << " beside");
        Zone z{beside};
        z.constraints.push_back({i, j, raw});
        Record r(DIM);
        dbm_clear_overflow();
        // A bound beyond the range is noted already as the record takes it.
        toDbm(z, r.get(), DIM);
        cdd d = cdd_from_dbm(r.get());
        // The zones of the diagram and of its complement, as matrices.
        auto extractAll = [](const cdd& diagram) {
          std::vector<std::vector<int32_t>> parts;
          cdd rest = cdd_reduce(diagram);
          Record part(DIM);
          while (rest.edge() != cdd_false && parts.size() < 20) {
            rest = cdd_reduce(cdd_extract_dbm(rest, part.get()));
            std::vector<int32_t> bounds;
            for (int a = 0; a < DIM; a++)
              for (int b = 0; b < DIM; b++) bounds.push_back(a == b ? DBM_INFINITY : dbm_get_raw(part.get(), a, b));
            parts.push_back(bounds);
          }
          return parts;
        };
        const auto inside = extractAll(d);
        // Extraction must not need a bound the diagram cannot hold.
        const bool flagged = dbm_overflowed();
        dbm_clear_overflow();
        if (!closesBeyondTheExactRange(z, DIM)) {
          EXPECT_FALSE(flagged);
        }
        if (flagged) continue;
        // A bound given beyond the range: the diagram holds the zone as it can, its closed
        // form (the record's, closed without a flag) with a bound above the range as none
        // and one below it at the range's end.
        Zone held = z;
        if (!dbm_within_range(raw) && !dbm_is_empty(r.get())) {
          held.constraints.clear();
          for (int a = 0; a < DIM; a++)
            for (int b = 0; b < DIM; b++) {
              const int32_t bound = dbm_get_raw(r.get(), a, b);
              if (a == b || bound > DBM_RANGE_TOP) continue;
              held.constraints.push_back({a, b, std::max(bound, DBM_RANGE_BOTTOM)});
            }
        }
        // Zones of the complement may close beyond the range (x_2 <= 3 and x_1 - x_2 <=
        // 2^30 - 2 give x_1 <= 2^30 + 1): then only the flag is asked for.
        const auto outside = extractAll(cdd_neg(d));
        const bool outsideFlagged = dbm_overflowed();
        dbm_clear_overflow();
        auto hits = [](const std::vector<std::vector<int32_t>>& parts, const std::vector<int64_t>& p) {
          int n = 0;
          for (const auto& bounds : parts) {
            bool in = true;
            for (int a = 0; a < DIM && in; a++)
              for (int b = 0; b < DIM && in; b++) in = satisfies(p[a] - p[b], bounds[a * DIM + b]);
            n += in;
          }
          return n;
        };
        for (const auto& p : near) {
          const bool expected = held.contains(p);
          ASSERT_EQ(evaluate(d, p), expected) << p[1] << " " << p[2];
          ASSERT_EQ(hits(inside, p), expected ? 1 : 0) << p[1] << " " << p[2];
          if (!outsideFlagged) {
            ASSERT_EQ(hits(outside, p), expected ? 0 : 1) << p[1] << " " << p[2];
          }
        }
      }
}

// A record filled by hand as closed may hold a bound below the range, whose complement no
// interval can hold: the diagram takes the range's end instead (looser, and beyond every
// constant a model compares with). The end itself is held as it is. Each record is closed
// as filled; the diagram must hold the set of the record with the range's end in place of
// each bound below it.
TEST_F(CddTest, AHandFilledBoundBelowTheRangeBecomesTheRangesEnd) {
  struct Case {
    const char* what;
    std::vector<Constraint> bounds;
    std::vector<int64_t> beyond;  // a point (doubled) beyond the range's end, in the diagram
  };
  const int32_t below = DBM_RANGE_BOTTOM - 1;
  const int64_t top = (int64_t(1) << 31) - 2;  // 2^30 - 1
  const Case cases[] = {
      {"a lower bound at the end", {{0, 1, DBM_RANGE_BOTTOM}}, {0, top, 0, 0}},
      {"a lower bound just below it", {{0, 1, below}}, {0, top, 0, 0}},
      {"the smallest lower bound", {{0, 1, INT32_MIN}}, {0, top, 0, 0}},
      {"a difference below it", {{0, 1, below}, {2, 1, below}}, {0, top, 0, 0}},
      // x_1 >= 2^30 and x_1 - x_2 <= 2^29 give x_2 >= 2^29: that bound is kept, since the
      // one it follows from is loosened.
      {"a bound implied through one below it",
       {{0, 1, INT32_MIN + 1}, {1, 2, dbm_raw_le(1 << 29)}, {0, 2, dbm_raw_le(-(1 << 29))}},
       {0, top, top, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record given(DIM), atTheEnd(DIM);
    dbm_init(given.get());
    dbm_init(atTheEnd.get());
    for (const Constraint& b : c.bounds) {
      dbm_put_raw(given.get(), b.i, b.j, b.raw);
      dbm_put_raw(atTheEnd.get(), b.i, b.j, std::max(b.raw, DBM_RANGE_BOTTOM));
    }
    dbm_clear_overflow();
    cdd d = cdd_from_dbm(given.get());
    EXPECT_FALSE(dbm_overflowed());
    cdd expected = cdd_from_dbm(atTheEnd.get());
    EXPECT_EQ(cdd_reduce(cdd_apply(d, expected, CDD_XOR)), cdd_false);
    EXPECT_TRUE(evaluate(d, c.beyond));
  }
}

// The constructors hold a bound on x_i - x_j with i < j as its complement on x_j - x_i.
// The complement of a bound below the range lies beyond it (1 - INT32_MIN is no int at
// all): it becomes the range's end, so the diagram is that of the range's smallest bound,
// looser, and the overflow flag is raised. The end itself is held exactly.
TEST_F(CddTest, ABoundBelowTheRangeOnAReversedPairBecomesTheRangesEnd) {
  cdd atTheEnd = cdd_constraint(1, 2, DBM_RANGE_BOTTOM);
  // x_1 - x_2 < -(2^30 - 2) (doubled values): x_2 = 2^30 - 1 is in, x_2 = 2^30 - 2 is not.
  EXPECT_TRUE(evaluate(atTheEnd, {0, 0, (int64_t(1) << 31) - 2, 0}));
  EXPECT_FALSE(evaluate(atTheEnd, {0, 0, (int64_t(1) << 31) - 4, 0}));
  for (int32_t raw : {DBM_RANGE_BOTTOM, DBM_RANGE_BOTTOM - 1, INT32_MIN + 2}) {
    SCOPED_TRACE(raw);
    dbm_clear_overflow();
    cdd constraint = cdd_constraint(1, 2, raw);
    cdd interval = cdd_clock_interval(1, 2, CDD_NO_LOWER, raw);
    EXPECT_EQ(dbm_overflowed(), raw != DBM_RANGE_BOTTOM);
    dbm_clear_overflow();
    EXPECT_EQ(cdd_reduce(cdd_apply(constraint, atTheEnd, CDD_XOR)), cdd_false);
    EXPECT_EQ(cdd_reduce(cdd_apply(interval, atTheEnd, CDD_XOR)), cdd_false);
  }
}

// Tiny pages and a collector that runs whenever a table runs dry and holds any dead
// node: collections happen in the middle of operations.
class CddStressTest : public CddTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(CddStressTest, CollectionsInsideOperationsKeepTheStoreConsistent) {
  cdd_store::pkg.pageNodeLimit = 3;
  cdd_store::pkg.deadPercent = 0;
  std::mt19937 rng(GetParam());
  std::vector<Zone> zones;
  std::vector<std::vector<bool>> truth;
  std::vector<cdd> held(8);
  std::vector<std::vector<bool>> heldTruth(8);
  while (zones.size() < 24) {
    const Zone z = randomZone(rng, DIM, MAX, 2 + static_cast<int>(zones.size() % 4));
    if (zoneCdd(z).edge() == cdd_false) continue;
    zones.push_back(z);
    truth.push_back(sample(z));
  }
  for (int k = 0; k < 8; k++) {
    held[k] = zoneCdd(zones[k]);
    heldTruth[k] = truth[k];
  }
  uint32_t collections = 0;
  for (int step = 0; step < 400; step++) {
    const size_t a = rng() % 8, b = rng() % 8, to = rng() % 8;
    std::vector<bool> s(points.size());
    switch (rng() % 10) {
      case 7:
        held[to] = cdd_merge_intervals(held[a]);
        s = heldTruth[a];
        break;
      case 8: {
        const int swap[DIM] = {0, 3, 2, 1};
        held[to] = cdd_replace(cdd_replace(held[a], nullptr, swap), nullptr, swap);
        s = heldTruth[a];
        break;
      }
      case 9: {
        int clocks[DIM] = {0, 0, 0, 0};
        clocks[1 + rng() % (DIM - 1)] = 1;
        held[to] = cdd_exist(held[a], nullptr, clocks);
        s = sample(held[to]);  // checked against the oracle elsewhere; here the store counts
        break;
      }
      case 5:
        held[to] = cdd_apply_reduce(held[a], held[b], CDD_AND);
        for (size_t p = 0; p < s.size(); p++) s[p] = heldTruth[a][p] && heldTruth[b][p];
        break;
      case 6: {
        const size_t c = rng() % 8;
        held[to] = cdd_ite(held[a], held[b], held[c]);
        for (size_t p = 0; p < s.size(); p++) s[p] = heldTruth[a][p] ? heldTruth[b][p] : heldTruth[c][p];
        break;
      }
      case 0:
        held[to] = andOf(held[a], held[b]);
        for (size_t p = 0; p < s.size(); p++) s[p] = heldTruth[a][p] && heldTruth[b][p];
        break;
      case 1:
        held[to] = orOf(held[a], held[b]);
        for (size_t p = 0; p < s.size(); p++) s[p] = heldTruth[a][p] || heldTruth[b][p];
        break;
      case 2:
        held[to] = cdd_reduce(minus(held[a], held[b]));
        for (size_t p = 0; p < s.size(); p++) s[p] = heldTruth[a][p] && !heldTruth[b][p];
        break;
      case 3: {
        const size_t z = rng() % zones.size();
        held[to] = zoneCdd(zones[z]);
        s = truth[z];
        break;
      }
      default: {
        if (cdd_reduce(held[a]) == cdd_false) continue;
        Record r(DIM);
        held[to] = cdd_reduce(cdd_extract_dbm(cdd_reduce(held[a]), r.get()));
        for (size_t p = 0; p < s.size(); p++) {
          bool in = true;
          for (int i = 0; i < DIM && in; i++)
            for (int j = 0; j < DIM && in; j++)
              if (i != j) in = satisfies(points[p][i] - points[p][j], dbm_get_raw(r.get(), i, j));
          s[p] = heldTruth[a][p] && !in;
        }
      }
    }
    heldTruth[to] = s;
    ASSERT_EQ(sample(held[to]), heldTruth[to]) << "step " << step;
    // Keep the diagrams from collapsing to constants.
    while (cdd_is_terminal(held[to])) {
      const size_t z = rng() % zones.size();
      held[to] = cdd_apply(held[to], zoneCdd(zones[z]), CDD_XOR);
      for (size_t p = 0; p < s.size(); p++) heldTruth[to][p] = heldTruth[to][p] != truth[z][p];
    }
    std::vector<cdd_edge> roots(held.begin(), held.end());
    ASSERT_EQ(checkStore(roots), "") << "step " << step;
    cdd_table_stats st;
    collections = 0;
    for (int w = 0; w <= 64; w++)
      if (cdd_table_statistics(w, &st)) collections += st.collections;
  }
  EXPECT_GT(collections, 50u);
  for (size_t k = 0; k < held.size(); k++) EXPECT_EQ(sample(held[k]), heldTruth[k]);
}

INSTANTIATE_TEST_SUITE_P(Seeds, CddStressTest, ::testing::Values(99u, 1234u, 5u));

TEST_F(CddTest, HandlesCountReferences) {
  cdd a = cdd_constraint(1, 0, 5);
  {
    cdd b = a;
    cdd c;
    c = b;
    EXPECT_EQ(checkStore({a, b, c}), "");
  }
  EXPECT_EQ(checkStore({a}), "");
  a = a.edge();
  EXPECT_EQ(checkStore({a}), "");
}


// Operations outside the server's road, each against the oracle or an identity.
TEST_F(CddTest, IteApplyReduceMergeAndIntervalAgreeWithTheOracle) {
  std::mt19937 rng(17);
  for (int round = 0; round < 30; round++) {
    cdd a = orOf(zoneCdd(randomZone(rng, DIM, MAX, 3)), zoneCdd(randomZone(rng, DIM, MAX, 2)));
    cdd b = zoneCdd(randomZone(rng, DIM, MAX, 4));
    cdd c = minus(zoneCdd(randomZone(rng, DIM, MAX, 2)), b);
    const auto sa = sample(a), sb = sample(b), sc = sample(c);
    std::vector<bool> ite(sa.size()), conj(sa.size());
    for (size_t p = 0; p < sa.size(); p++) {
      ite[p] = sa[p] ? sb[p] : sc[p];
      conj[p] = sa[p] && sb[p];
    }
    EXPECT_EQ(sample(cdd_ite(a, b, c)), ite);
    cdd ar = cdd_apply_reduce(a, b, CDD_AND);
    EXPECT_EQ(sample(ar), conj);
    EXPECT_EQ(cdd_reduce(cdd_apply(ar, cdd_apply(a, b, CDD_AND), CDD_XOR)), cdd_false);
    EXPECT_EQ(sample(cdd_merge_intervals(orOf(a, c))), sample(orOf(a, c)));
    EXPECT_EQ(cdd_and_interval(a, 0, CDD_NO_LOWER, CDD_NO_UPPER), a.edge());
    cdd iv = cdd_interval(1, dbm_raw_le(1), dbm_raw_lt(3));
    EXPECT_EQ(cdd_and_interval(a, 1, dbm_raw_le(1), dbm_raw_lt(3)), cdd_apply(a, iv, CDD_AND));
    std::vector<cdd_edge> roots{a, b, c, ar, iv};
    ASSERT_EQ(checkStore(roots), "");
  }
}

TEST_F(CddTest, ContainmentEmptinessAndTautology) {
  std::mt19937 rng(23);
  for (int round = 0; round < 40; round++) {
    const Zone za = randomZone(rng, DIM, MAX, 3);
    cdd a = zoneCdd(za);
    cdd b = zoneCdd(randomZone(rng, DIM, MAX, 3));
    cdd both = orOf(a, b);
    EXPECT_TRUE(cdd_contains(both, a));
    EXPECT_TRUE(cdd_contains(both, b));
    EXPECT_EQ(cdd_contains(a, both), cdd_reduce(minus(b, a)) == cdd_false);
    EXPECT_EQ(cdd_is_empty(andOf(a, b)), cdd_reduce(andOf(a, b)) == cdd_false);
    Record r(DIM);
    toDbm(za, r.get(), DIM);
    EXPECT_TRUE(cdd_is_tautology(both, r.get()));
    if (!dbm_is_empty(r.get())) {
      EXPECT_EQ(cdd_is_tautology(b, r.get()), cdd_reduce(minus(a, b)) == cdd_false);
    }
  }
}

TEST_F(CddTest, CountsMarksChecksAndLevelsOfAClock) {
  cdd iv = cdd_interval(0, 1, 3);
  EXPECT_EQ(cdd_node_count(iv), 2);  // the node and the terminal
  EXPECT_EQ(cdd_edge_count(iv), 3);
  cdd bound = cdd_constraint(3, 2, 5);
  cdd two = andOf(iv, bound);
  EXPECT_EQ(cdd_node_count(two), 3);
  EXPECT_EQ(cdd_edge_count(two), 5);
  EXPECT_EQ(cdd_mark(two), 3);
  EXPECT_EQ(cdd_mark(bound), 0);  // already marked through two
  cdd_unmark(two);
  EXPECT_EQ(cdd_node_count(bound), 2);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(cdd_node_count(cdd_null), CDD_ERR_NULL_COUNT);
  cdd_check(two);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "CDD Error: -18\n");
  int levels[6] = {0, 0, 0, 0, 0, 0};
  cdd_clock_levels(levels, 2);
  EXPECT_EQ(std::vector<int>(levels, levels + 6), (std::vector<int>{0, 1, 1, 0, 0, 1}));
}

TEST_F(CddTest, ExistentialQuantificationOfClocksAndBooleans) {
  std::mt19937 rng(31);
  for (int round = 0; round < 30; round++) {
    // Non-strict bounds only, so that a witness lies on the half grid.
    Zone z = randomZone(rng, DIM, MAX, 4);
    for (Constraint& c : z.constraints) c.raw |= 1;
    cdd d = zoneCdd(z);
    const int clock = 1 + static_cast<int>(rng() % (DIM - 1));
    int clocks[DIM] = {0, 0, 0, 0};
    clocks[clock] = 1;
    cdd e = cdd_exist(d, nullptr, clocks);
    for (const auto& p : points) {
      bool witness = false;
      auto q = p;
      for (int64_t v = 0; v <= 4 * MAX + 4 && !witness; v++) {
        q[clock] = v;
        witness = z.contains(q);
      }
      ASSERT_EQ(evaluate(e, p), witness) << "round " << round;
    }
  }
  const int v = cdd_add_bddvars(1);
  cdd z1 = zoneCdd(randomZone(rng, DIM, MAX, 3));
  cdd z2 = zoneCdd(randomZone(rng, DIM, MAX, 3));
  cdd var = cdd_bdd_var(v);
  cdd mixed = orOf(andOf(var, z1), andOf(cdd_neg(var), z2));
  std::vector<int> levels(cdd_level_count(), 0);
  levels[v] = 1;
  EXPECT_EQ(cdd_exist(mixed, levels.data(), nullptr), orOf(z1, z2).edge());
}

TEST_F(CddTest, ReplacementRenamesClocksAndBooleans) {
  std::mt19937 rng(41);
  const int swap[DIM] = {0, 2, 1, 3};
  for (int round = 0; round < 30; round++) {
    const Zone z = randomZone(rng, DIM, MAX, 4);
    Zone swapped = z;
    for (Constraint& c : swapped.constraints) c.i = swap[c.i], c.j = swap[c.j];
    cdd d = orOf(zoneCdd(z), zoneCdd(randomZone(rng, DIM, MAX, 2)));
    cdd renamed = cdd_replace(zoneCdd(z), nullptr, swap);
    EXPECT_EQ(renamed.edge(), zoneCdd(swapped).edge());
    EXPECT_EQ(cdd_replace(cdd_replace(d, nullptr, swap), nullptr, swap), d.edge());
  }
  const int v = cdd_add_bddvars(2);
  std::vector<int> map(cdd_level_count());
  for (size_t l = 0; l < map.size(); l++) map[l] = static_cast<int>(l);
  map[v] = v + 1;
  map[v + 1] = v;
  cdd z = zoneCdd(randomZone(rng, DIM, MAX, 3));
  cdd d = andOf(cdd_bdd_var(v), orOf(z, cdd_neg(cdd_bdd_var(v + 1))));
  cdd expected = andOf(cdd_bdd_var(v + 1), orOf(z, cdd_neg(cdd_bdd_var(v))));
  EXPECT_EQ(cdd_replace(d, map.data(), nullptr), expected.edge());
}

// Quantifying boolean levels of diagrams that reach shared nodes both regular and
// complemented: the result matches the oracle and nothing is left unheld afterwards.
TEST_F(CddTest, BooleanQuantificationOverComplementedSharingLeavesACleanStore) {
  const int v = cdd_add_bddvars(3);
  std::mt19937 rng(57);
  for (int round = 0; round < 40; round++) {
    cdd a = cdd_bdd_var(v), b = cdd_bdd_var(v + 1), c = cdd_bdd_var(v + 2);
    cdd z1 = zoneCdd(randomZone(rng, DIM, MAX, 3));
    cdd z2 = zoneCdd(randomZone(rng, DIM, MAX, 2));
    cdd inner = cdd_apply(orOf(z1, c), b, CDD_XOR);
    cdd d = orOf(andOf(a, inner), andOf(cdd_neg(a), cdd_neg(andOf(inner, orOf(z2, b)))));
    std::vector<int> levels(cdd_level_count(), 0);
    const int quantified = v + static_cast<int>(rng() % 3);
    levels[quantified] = 1;
    cdd e = cdd_exist(d, levels.data(), nullptr);
    std::vector<bool> vars(cdd_level_count(), false);
    for (int bits = 0; bits < 8; bits++) {
      for (int k = 0; k < 3; k++) vars[v + k] = (bits >> k) & 1;
      for (const auto& p : points) {
        auto w = vars;
        w[quantified] = false;
        bool some = evaluate(d, p, w);
        w[quantified] = true;
        some = some || evaluate(d, p, w);
        ASSERT_EQ(evaluate(e, p, vars), some) << "round " << round;
      }
    }
    ASSERT_EQ(checkStore({a, b, c, z1, z2, inner, d, e}), "") << "round " << round;
  }
  cdd_store::collectAll();
  EXPECT_EQ(checkStore({}), "");
}

// Every store allocation in turn (nodes, pages, subtables, scratch) fails in the middle
// of an operation: the operation reports -1 and throws std::bad_alloc, and the store is
// as clean as before the call (work stack unwound, every protection released).
TEST_F(CddTest, OutOfMemoryInsideAnOperationLeavesACleanStore) {
  cdd_store::pkg.pageNodeLimit = 2;
  const int v = cdd_add_bddvars(2);
  std::mt19937 rng(71);
  std::vector<Zone> zones;
  while (zones.size() < 6) {
    const Zone z = randomZone(rng, DIM, MAX, 3);
    if (zoneCdd(z).edge() != cdd_false) zones.push_back(z);
  }
  cdd a = orOf(zoneCdd(zones[0]), zoneCdd(zones[1]));
  cdd b = orOf(zoneCdd(zones[2]), minus(zoneCdd(zones[3]), zoneCdd(zones[4])));
  cdd var = cdd_bdd_var(v), var2 = cdd_bdd_var(v + 1);
  const std::vector<bool> sa = sample(a), sb = sample(b);
  const int clocks[DIM] = {0, 1, 0, 1};
  const int swap[DIM] = {0, 3, 2, 1};
  std::vector<int> levels(cdd_level_count(), 0);
  levels[v] = 1;
  const std::pair<const char*, std::function<cdd()>> operations[] = {
      {"and", [&] { return andOf(a, b); }},
      {"xor", [&] { return cdd_apply(a, b, CDD_XOR); }},
      {"reduce", [&] { return cdd_reduce(minus(a, b)); }},
      {"from dbm", [&] { return zoneCdd(zones[5]); }},
      {"extract", [&] {
         Record r(DIM);
         return cdd(cdd_extract_dbm(cdd_reduce(a), r.get()));
       }},
      {"apply reduce", [&] { return cdd_apply_reduce(a, cdd_neg(b), CDD_AND); }},
      {"ite", [&] { return cdd_ite(a, b, cdd_neg(a)); }},
      {"boolean", [&] { return cdd_apply(a, cdd_apply(var, cdd_neg(var2), CDD_XOR), CDD_AND); }},
      {"exist", [&] { return cdd_exist(orOf(andOf(var, a), b), levels.data(), clocks); }},
      {"replace", [&] { return cdd_replace(orOf(a, b), nullptr, swap); }},
      {"merge", [&] { return cdd_merge_intervals(orOf(a, b)); }},
      {"contains", [&] { return cdd_contains(a, b) ? cdd(cdd_true) : cdd(cdd_false); }},
      {"interval", [&] { return cdd(cdd_clock_interval(1, 3, dbm_raw_le(-2), dbm_raw_lt(4))); }},
  };
  for (const auto& [name, run] : operations) {
    // Nothing of an earlier result can be revived: the operation has to make its nodes.
    cdd_store::collectAll();
    int failures = 0;
    for (int64_t budget = 0;; budget++) {
      ASSERT_LT(budget, 2000) << name;
      cdd_store::pkg.allocationBudget = budget;
      bool failed = false;
      ::testing::internal::CaptureStderr();
      try {
        cdd result = run();
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      const std::string errors = ::testing::internal::GetCapturedStderr();
      cdd_store::pkg.allocationBudget = -1;
      EXPECT_EQ(errors, failed ? "CDD Error: -1\n" : "") << name << " budget " << budget;
      ASSERT_EQ(checkStore({a, b, var, var2}), "") << name << " budget " << budget;
      ASSERT_EQ(sample(a), sa);
      ASSERT_EQ(sample(b), sb);
      if (!failed) break;
      failures++;
      // Drop what the failed attempts left unheld, so that the next attempt allocates again.
      cdd_store::collectAll();
    }
    EXPECT_GT(failures, 0) << name;
  }
  a = b = var = var2 = cdd_null;
  cdd_store::collectAll();
  cdd_table_stats st;
  for (int w = 0; w <= 64; w++)
    if (cdd_table_statistics(w, &st)) {
      EXPECT_EQ(st.live_nodes, 0) << "width " << w;
    }
  EXPECT_EQ(checkStore({}), "");
  // And the package goes on working.
  cdd again = orOf(zoneCdd(zones[0]), zoneCdd(zones[1]));
  EXPECT_EQ(sample(again), sa);
  EXPECT_EQ(checkStore({again}), "");
}

// Eliminating clocks, several at once and call after call on diagrams that share their
// parts: the cached result is the very edge computed without the cache, and it holds
// exactly where some values of the eliminated clocks satisfy the diagram.
TEST_F(CddTest, ClockEliminationCacheAgreesWithTheUncachedResult) {
  std::mt19937 rng(83);
  std::vector<Zone> zones;
  std::vector<cdd> parts;
  while (zones.size() < 8) {
    Zone z = randomZone(rng, DIM, MAX, 3);
    for (Constraint& c : z.constraints) c.raw |= 1;  // witnesses on the half grid
    cdd part = zoneCdd(z);
    if (part.edge() == cdd_false) continue;
    zones.push_back(z);
    parts.push_back(part);
  }
  for (int round = 0; round < 40; round++) {
    const size_t first = rng() % zones.size(), second = rng() % zones.size();
    cdd d = orOf(parts[first], parts[second]);
    int clocks[DIM] = {0, 0, 0, 0};
    const unsigned mask = 1 + rng() % 7;
    for (int k = 1; k < DIM; k++) clocks[k] = (mask >> (k - 1)) & 1;
    cdd cached = cdd_exist(d, nullptr, clocks);
    cdd_store::pkg.elimCacheOff = true;
    cdd fresh = cdd_exist(d, nullptr, clocks);
    cdd_store::pkg.elimCacheOff = false;
    ASSERT_EQ(cached.edge(), fresh.edge()) << "round " << round;
    std::vector<cdd_edge> roots(parts.begin(), parts.end());
    roots.insert(roots.end(), {d, cached, fresh});
    ASSERT_EQ(checkStore(roots), "");
    if (round % 4 != 0) continue;
    for (const auto& p : points) {
      // Some values of the eliminated clocks (each in 0..2*MAX+2, halves included).
      bool witness = false;
      auto q = p;
      const int64_t top = 4 * MAX + 4;
      std::vector<int> eliminated;
      for (int k = 1; k < DIM; k++)
        if (clocks[k]) eliminated.push_back(k), q[k] = 0;
      for (;;) {
        witness = zones[first].contains(q) || zones[second].contains(q);
        if (witness) break;
        size_t k = 0;
        while (k < eliminated.size() && q[eliminated[k]] == top) q[eliminated[k++]] = 0;
        if (k == eliminated.size()) break;
        q[eliminated[k]]++;
      }
      ASSERT_EQ(evaluate(cached, p), witness) << "round " << round;
    }
  }
}

// The same node under contexts that two calls number alike: x1 <= 2 in the first call,
// x1 <= 4 in the second, both above x3 <= x1. Entries of the first call must not answer
// the second.
TEST_F(CddTest, EliminationCacheEntriesBelongToTheirCall) {
  cdd below = cdd_constraint(3, 1, dbm_raw_le(0));
  const int clocks[DIM] = {0, 1, 0, 0};
  for (int bound : {2, 4}) {
    cdd d = andOf(cdd_constraint(1, 0, dbm_raw_le(bound)), below);
    cdd e = cdd_exist(d, nullptr, clocks);
    EXPECT_EQ(sample(e), sample(Zone{{{3, 0, dbm_raw_le(bound)}}})) << bound;
  }
}

}  // namespace
