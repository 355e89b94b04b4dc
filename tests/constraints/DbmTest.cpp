#include "constraints/Dbm.h"

#include "constraints/Cdd.h"
#include "tests/constraints/CddOracle.h"
#include "tests/constraints/EdgeBounds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t INF = DBM_INFINITY;

struct DbmDeleter {
  void operator()(_dbm_* dbm) const { dbm_free(dbm); }
};
using DbmPtr = std::unique_ptr<_dbm_, DbmDeleter>;

DbmPtr makeInit(int dim) {
  DbmPtr dbm(dbm_alloc(dim));
  dbm_init(dbm.get());
  return dbm;
}

DbmPtr makeUnconstrained(int dim) {
  DbmPtr dbm(dbm_alloc(dim));
  dbm_unconstrained(dbm.get());
  return dbm;
}

DbmPtr copyOf(const _dbm_* src) {
  DbmPtr dbm(dbm_alloc(dbm_dimension(src)));
  dbm_copy(dbm.get(), src);
  return dbm;
}

const uint32_t* touchedWordsOf(const _dbm_* dbm) {
  return reinterpret_cast<const uint32_t*>(dbm->raw + dbm->dim * dbm->dim);
}

// Independent reference: a full row-major matrix with diagonal <= 0, closed by plain
// Floyd-Warshall; empty exactly when a diagonal entry becomes negative.
struct Reference {
  int d;
  std::vector<int32_t> m;

  Reference(int dim, bool nonNegative) : d(dim), m(static_cast<size_t>(dim) * dim, INF) {
    for (int i = 0; i < d; ++i) {
      at(i, i) = 1;
      if (nonNegative) at(0, i) = 1;
    }
  }
  int32_t& at(int i, int j) { return m[static_cast<size_t>(i) * d + j]; }

  static int32_t add(int32_t a, int32_t b) {
    if (a == INF || b == INF) return INF;
    const int32_t c = (a >> 1) + (b >> 1);
    const bool strict = (a & 1) == 0 || (b & 1) == 0;
    return 2 * c + (strict ? 0 : 1);
  }
  void constrain(int i, int j, int32_t raw) { at(i, j) = std::min(at(i, j), raw); }
  void close() {
    for (int k = 0; k < d; ++k)
      for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j) at(i, j) = std::min(at(i, j), add(at(i, k), at(k, j)));
  }
  bool empty() {
    close();
    for (int i = 0; i < d; ++i)
      if (at(i, i) < 1) return true;
    return false;
  }
};

// A zone given as its list of constraints; membership of points whose coordinates are
// integers scaled by `scale` (clock 0 is 0).
struct Constraint {
  int i, j;
  int32_t raw;
};

bool satisfies(int32_t raw, int64_t difference, int64_t scale) {
  if (raw == INF) return true;
  const int64_t c = static_cast<int64_t>(raw >> 1) * scale;
  return (raw & 1) ? difference <= c : difference < c;
}

bool inConstraints(const std::vector<Constraint>& cs, const std::vector<int64_t>& p, int64_t scale) {
  for (const Constraint& c : cs)
    if (!satisfies(c.raw, p[c.i] - p[c.j], scale)) return false;
  return true;
}

bool inDbm(const _dbm_* dbm, const std::vector<int64_t>& p, int64_t scale) {
  const int d = dbm_dimension(dbm);
  for (int i = 0; i < d; ++i)
    for (int j = 0; j < d; ++j)
      if (i != j && !satisfies(dbm_get_raw(dbm, i, j), p[i] - p[j], scale)) return false;
  return true;
}

// Calls f on every point with clock 0 at 0 and the others in {0, 1/q, ..., limit}.
void forEachPoint(int d, int64_t q, int64_t limit, const std::function<void(const std::vector<int64_t>&)>& f) {
  std::vector<int64_t> p(d, 0);
  const int64_t top = limit * q;
  for (;;) {
    f(p);
    int k = 1;
    while (k < d && p[k] == top) p[k++] = 0;
    if (k >= d) return;
    ++p[k];
  }
}

int32_t randomRaw(std::mt19937& rng, int lo, int hi) {
  return 2 * std::uniform_int_distribution<int>(lo, hi)(rng) + std::uniform_int_distribution<int>(0, 1)(rng);
}

std::vector<Constraint> randomConstraints(std::mt19937& rng, int d, int count, int lo, int hi) {
  std::vector<Constraint> cs;
  std::uniform_int_distribution<int> clock(0, d - 1);
  for (int n = 0; n < count; ++n) {
    int i = clock(rng), j = clock(rng);
    if (i == j) j = (i + 1) % d;
    cs.push_back({i, j, randomRaw(rng, lo, hi)});
  }
  return cs;
}

// The non-negativity of dbm_init as constraints.
std::vector<Constraint> withNonNegative(std::vector<Constraint> cs, int d) {
  for (int i = 1; i < d; ++i) cs.push_back({0, i, 1});
  return cs;
}

DbmPtr build(int d, const std::vector<Constraint>& cs, std::mt19937& rng) {
  DbmPtr dbm = makeInit(d);
  for (const Constraint& c : cs) {
    dbm_constrain(dbm.get(), c.i, c.j, c.raw);
    if (rng() % 4 == 0) dbm_close(dbm.get());
  }
  return dbm;
}

void expectMatchesReference(_dbm_* dbm, Reference& ref, bool checkDiagonal, const std::string& where) {
  const int d = ref.d;
  for (int i = 0; i < d; ++i)
    for (int j = 0; j < d; ++j)
      if (i != j || checkDiagonal) {
        ASSERT_EQ(dbm_get_raw(dbm, i, j), ref.at(i, j)) << where << " at " << i << "," << j;
      }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Record layout and initial forms.

TEST(DbmTest, SizeCountsTouchedWords) {
  EXPECT_EQ(dbm_size(1), 12u);
  EXPECT_EQ(dbm_size(32), 4104u);
  EXPECT_EQ(dbm_size(33), 4368u);
  EXPECT_EQ(dbm_size(65), 4 + 4 * 65 * 65 + 4 * 3u);
}

TEST(DbmTest, ShellOrderNeverMovesEntriesWhenGrowing) {
  std::vector<bool> seen(36, false);
  for (int k = 0; k < 6; ++k) {
    // Shell k: (k,0)..(k,k-1), then (0,k)..(k,k), at k^2..k^2+2k.
    size_t expected = static_cast<size_t>(k) * k;
    for (int j = 0; j < k; ++j) EXPECT_EQ(dbm_index(k, j), expected++);
    for (int i = 0; i <= k; ++i) EXPECT_EQ(dbm_index(i, k), expected++);
  }
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      ASSERT_FALSE(seen[dbm_index(i, j)]);
      seen[dbm_index(i, j)] = true;
    }
}

TEST(DbmTest, InitAndUnconstrained) {
  DbmPtr one = makeInit(1);
  EXPECT_EQ(dbm_get_raw(one.get(), 0, 0), DBM_LE_ZERO);
  EXPECT_FALSE(dbm_is_empty(one.get()));

  DbmPtr init = makeInit(3);
  DbmPtr free = makeUnconstrained(3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(dbm_get_raw(init.get(), i, j), i == j || i == 0 ? DBM_LE_ZERO : INF);
      EXPECT_EQ(dbm_get_raw(free.get(), i, j), INF);
    }
  for (const _dbm_* dbm : {init.get(), free.get()}) {
    EXPECT_EQ(dbm->closure, DBM_CLOSED);
    EXPECT_EQ(dbm->status, DBM_EMPTINESS_DECIDED);
    EXPECT_EQ(touchedWordsOf(dbm)[0], 0u);
  }
}

TEST(DbmTest, CopyChecksDimension) {
  DbmPtr src = makeInit(3);
  dbm_constrain(src.get(), 1, 2, dbm_raw_le(4));
  DbmPtr same = makeUnconstrained(3);
  dbm_copy(same.get(), src.get());
  EXPECT_EQ(std::memcmp(same.get(), src.get(), dbm_size(3)), 0);

  DbmPtr small = makeUnconstrained(2);
  dbm_copy(small.get(), src.get());
  EXPECT_EQ(dbm_dimension(small.get()), 2);
  EXPECT_TRUE(dbm_is_empty(small.get()));
}

TEST(DbmTest, RawSumSaturates) {
  EXPECT_EQ(dbm_raw_sum(dbm_raw_le(3), dbm_raw_le(-5)), dbm_raw_le(-2));
  EXPECT_EQ(dbm_raw_sum(dbm_raw_le(3), dbm_raw_lt(-5)), dbm_raw_lt(-2));
  EXPECT_EQ(dbm_raw_sum(INF, dbm_raw_lt(-5)), INF);
  EXPECT_EQ(dbm_raw_sum(dbm_raw_le(1 << 29), dbm_raw_le(1 << 29)), INF);
  EXPECT_EQ(dbm_raw_sum(dbm_raw_le(-(1 << 30)), dbm_raw_le(-(1 << 30))), INT32_MIN | 1);
  EXPECT_EQ(dbm_raw_sum(dbm_raw_lt(-(1 << 30)), dbm_raw_le(-5)), INT32_MIN);
}

TEST(DbmTest, SaturationRaisesTheOverflowFlag) {
  dbm_clear_overflow();
  dbm_raw_sum(dbm_raw_le((1 << 29) - 1), dbm_raw_le(1 << 29));
  dbm_raw_sum(dbm_raw_le(-(1 << 29)), dbm_raw_le(-(1 << 29)));
  dbm_raw_sum(INF, dbm_raw_le(-(1 << 30)));
  EXPECT_FALSE(dbm_overflowed());
  dbm_raw_sum(dbm_raw_le(1 << 29), dbm_raw_le(1 << 29));
  EXPECT_TRUE(dbm_overflowed());
  dbm_clear_overflow();
  dbm_raw_sum(dbm_raw_lt(-(1 << 30)), dbm_raw_le(-5));
  EXPECT_TRUE(dbm_overflowed());
  dbm_clear_overflow();
  DbmPtr dbm = makeInit(3);
  dbm_update_value(dbm.get(), 1, 1 << 30);
  EXPECT_TRUE(dbm_overflowed());
  dbm_clear_overflow();
}

// A closure whose sums pass the range where they would be the tighter bound closes in 64
// bits and stores what the range cannot hold clamped (DBM_CLAMPED), raising no flag: the
// record keeps exactly its valuations, checked at points around the clamped bound, and
// its minimal set keeps bounds that imply the lost one. Where the slot is tighter already
// nothing is clamped; a negative cycle beyond the range is empty.
TEST(DbmTest, ClosuresBeyondTheRangeClampAndKeepTheValuations) {
  const int64_t c = 0x3ffffff0;
  const int32_t big = dbm_raw_le(int32_t(c));
  struct Case {
    const char* what;
    std::vector<std::pair<std::pair<int, int>, int32_t>> bounds;
    bool clamped;
    bool empty;
    // Points (x1, x2) with whether the zone holds them.
    std::vector<std::pair<std::pair<int64_t, int64_t>, bool>> points;
  };
  const Case cases[] = {
      {"x1 - x2 and x2 bounded: x1 <= 2^31 - 32 is clamped",
       {{{1, 2}, big}, {{2, 0}, big}},
       true, false,
       {{{2 * c, c}, true}, {{2 * c + 1, c}, false}, {{c + 1, 0}, false}, {{c, 0}, true}}},
      {"the same with x1 <= 2^30 - 16 given", {{{1, 0}, big}, {{1, 2}, big}, {{2, 0}, big}}, false, false,
       {{{c, c}, true}, {{c + 1, c}, false}}},
      {"x1 - x2 and x2 bounded below: x1 >= 2^31 - 32 is clamped",
       {{{0, 2}, dbm_raw_le(-int32_t(c))}, {{2, 1}, dbm_raw_le(-int32_t(c))}},
       true, false,
       {{{2 * c, c}, true}, {{2 * c - 1, c}, false}, {{2 * c, c - 1}, false}}},
      {"a negative cycle", {{{1, 2}, dbm_raw_le(-int32_t(c))}, {{2, 1}, dbm_raw_le(-int32_t(c))}}, false, true, {}},
  };
  auto holds = [](_dbm_* dbm, int64_t x1, int64_t x2) {
    const int64_t v[3] = {0, x1, x2};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const int32_t raw = dbm_get_raw(dbm, i, j);
        if (raw == DBM_INFINITY) continue;
        const int64_t diff = v[i] - v[j];
        const int64_t k = dbm_raw_constant(raw);
        if (dbm_raw_is_strict(raw) ? diff >= k : diff > k) return false;
      }
    return true;
  };
  for (const Case& t : cases) {
    for (bool oneByOne : {false, true}) {
      SCOPED_TRACE(std::string(t.what) + (oneByOne ? ", closed after each" : ""));
      DbmPtr dbm = makeInit(3);
      dbm_clear_overflow();
      for (const auto& [pair, raw] : t.bounds) {
        dbm_constrain(dbm.get(), pair.first, pair.second, raw);
        if (oneByOne) dbm_close(dbm.get());
      }
      dbm_close(dbm.get());
      EXPECT_FALSE(dbm_overflowed());
      EXPECT_EQ(dbm_is_empty(dbm.get()) != 0, t.empty);
      if (t.empty) continue;
      EXPECT_EQ((dbm->status & DBM_CLAMPED) != 0, t.clamped);
      for (const auto& [point, inside] : t.points)
        EXPECT_EQ(holds(dbm.get(), point.first, point.second), inside) << point.first << " " << point.second;
      // The minimal set alone gives the same points.
      int keep[9];
      dbm_minimal_graph(dbm.get(), keep);
      DbmPtr kept = makeInit(3);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          if (keep[i * 3 + j]) dbm_constrain(kept.get(), i, j, dbm_get_raw(dbm.get(), i, j));
      dbm_close(kept.get());
      for (const auto& [point, inside] : t.points)
        EXPECT_EQ(holds(kept.get(), point.first, point.second), inside) << "minimal " << point.first << " " << point.second;
    }
  }
}

// The table of implied bounds at the edge of the range (tests/constraints/EdgeBounds.h)
// through every closure of a record: all constraints at once (several clocks), one group
// closed before the other (one bound, or one pair where x - y is fixed), the 64-bit
// closure of a record marked clamped, and an update to 1, 2^29 or 2^30 - 2; then its
// diagram and its minimal graph read back. Each result is the exact closed form with what
// lies beyond the range clamped, entry by entry; it holds every point the constraints
// allow and adds only points beyond 2^30 - 2; DBM_CLAMPED is set exactly when a bound was
// clamped.
TEST(DbmTest, ImpliedBoundsAtTheEdgeOfTheRange) {
  namespace eb = edge_bounds;
  const int d = 5, w = 4;
  const int64_t resetValues[] = {1, int64_t(1) << 29, eb::kLoadable};
  ASSERT_EQ(cdd_init(64, 10000, 10000), 0);
  cdd_add_clocks(d);
  auto wideOf = [&](const _dbm_* r) {
    eb::Wide m(d * d);
    for (int i = 0; i < d; ++i)
      for (int j = 0; j < d; ++j) {
        const int32_t raw = dbm_get_raw(r, i, j);
        m[i * d + j] = raw == INF ? eb::kOpen : raw;
      }
    return m;
  };
  auto expectRecord = [&](const char* op, const _dbm_* r, const eb::Wide& closedForm, const eb::Wide& exact,
                          const std::vector<eb::Point>& points) {
    SCOPED_TRACE(op);
    ASSERT_EQ(r->status & DBM_EMPTY, 0);
    ASSERT_EQ(r->closure, DBM_CLOSED);
    ASSERT_TRUE(eb::isClampedClosure(wideOf(r), d, closedForm, exact, points));
    EXPECT_FALSE(dbm_overflowed());
  };
  auto constrain = [](_dbm_* r, const std::vector<eb::Bound>& bounds) {
    for (const eb::Bound& b : bounds) dbm_constrain(r, b.i, b.j, int32_t(b.raw));
  };

  int clamping = 0;
  for (const eb::Case& k : eb::cases(1, 2, 3)) {
    SCOPED_TRACE(k.name);
    const eb::Wide exact = eb::given(d, k.all());
    eb::Wide closedForm = exact;
    ASSERT_TRUE(eb::close(closedForm, d));
    clamping += k.clamps;
    const std::vector<eb::Point> points = eb::points(k, d);
    dbm_clear_overflow();

    DbmPtr r = makeInit(d);
    constrain(r.get(), k.all());
    ASSERT_EQ(r->closure, DBM_SEVERAL);
    dbm_close(r.get());
    EXPECT_EQ((r->status & DBM_CLAMPED) != 0, k.clamps) << "several";
    expectRecord("several", r.get(), closedForm, exact, points);

    for (bool firstGroupFirst : {true, false}) {
      const std::vector<eb::Bound>& before = firstGroupFirst ? k.first : k.second;
      const std::vector<eb::Bound>& after = firstGroupFirst ? k.second : k.first;
      DbmPtr step = makeInit(d);
      constrain(step.get(), before);
      dbm_close(step.get());
      constrain(step.get(), after);
      ASSERT_EQ(step->closure, after.size() == 1 ? DBM_ONE_BOUND : DBM_ONE_PAIR);
      const char* op = after.size() == 1 ? "one bound" : "one pair";
      dbm_close(step.get());
      EXPECT_EQ((step->status & DBM_CLAMPED) != 0, k.clamps) << op;
      expectRecord(op, step.get(), closedForm, exact, points);
    }

    // A record made in a scope that clamped (UnpackedRegion::asDBM) closes in 64 bits.
    DbmPtr wide = makeInit(d);
    wide->status |= DBM_CLAMPED;
    constrain(wide.get(), k.all());
    dbm_close(wide.get());
    expectRecord("marked clamped", wide.get(), closedForm, exact, points);

    // w := v bounds w - x (or x - w) again where a bound of x was clamped.
    std::vector<DbmPtr> updated;
    for (int64_t value : resetValues) {
      SCOPED_TRACE(::testing::Message() << "w := " << value);
      updated.push_back(copyOf(r.get()));
      dbm_update_value(updated.back().get(), w, int32_t(value));
      eb::Wide resetForm = closedForm;
      eb::reset(resetForm, d, w, value);
      expectRecord("update", updated.back().get(), resetForm, resetForm, eb::points(k, d, w, value));
    }

    // The diagram holds the record's points; the minimal graph gives the record again.
    {
      cdd diagram = cdd_from_dbm(r.get());
      const eb::Wide m = wideOf(r.get());
      for (const eb::Point& p : points)
        ASSERT_EQ(cdd_oracle::evaluate(diagram.edge(), p), eb::holds(m, d, p))
            << "diagram at x " << p[1] << ", y " << p[2] << ", z " << p[3];
    }
    std::vector<_dbm_*> sources{r.get()};
    for (const DbmPtr& u : updated) sources.push_back(u.get());
    for (_dbm_* source : sources) {
      SCOPED_TRACE(source == r.get() ? "minimal graph" : "minimal graph after an update");
      std::vector<int> keep(d * d);
      dbm_minimal_graph(source, keep.data());
      DbmPtr back = makeInit(d);
      for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j)
          if (i != j && keep[i * d + j]) dbm_constrain(back.get(), i, j, dbm_get_raw(source, i, j));
      dbm_close(back.get());
      EXPECT_EQ(wideOf(back.get()), wideOf(source));
      EXPECT_EQ(back->status & DBM_CLAMPED, source->status & DBM_CLAMPED);
    }
  }
  EXPECT_EQ(clamping, 48);  // every case with c of 2^30 - 1 or more
  cdd_done();
  dbm_clear_overflow();
}

// Clocks whose fixed differences spread wider than the range: x - y = y - z = 2^30 - 2,
// so x - z = 2^31 - 4, clamped. Their class cannot be kept as one cycle (its closing step
// is beyond the range); the minimal set keeps it as a chain of neighbours, and it alone
// gives the record's points again.
TEST(DbmTest, MinimalSetOfAClassWiderThanTheRange) {
  const int64_t c = (int64_t(1) << 30) - 2;
  DbmPtr dbm = makeInit(4);
  dbm_constrain(dbm.get(), 1, 2, dbm_raw_le(int32_t(c)));
  dbm_constrain(dbm.get(), 2, 1, dbm_raw_le(-int32_t(c)));
  dbm_constrain(dbm.get(), 2, 3, dbm_raw_le(int32_t(c)));
  dbm_constrain(dbm.get(), 3, 2, dbm_raw_le(-int32_t(c)));
  dbm_constrain(dbm.get(), 3, 0, dbm_raw_le(5));
  dbm_close(dbm.get());
  ASSERT_FALSE(dbm_is_empty(dbm.get()));
  EXPECT_NE(dbm->status & DBM_CLAMPED, 0);
  int keep[16];
  dbm_minimal_graph(dbm.get(), keep);
  DbmPtr kept = makeInit(4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (keep[i * 4 + j]) {
        const int32_t raw = dbm_get_raw(dbm.get(), i, j);
        EXPECT_TRUE(dbm_within_range(raw)) << i << " " << j;
        dbm_constrain(kept.get(), i, j, raw);
      }
  dbm_close(kept.get());
  auto holds = [](_dbm_* d, int64_t x, int64_t y, int64_t z) {
    const int64_t v[4] = {0, x, y, z};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const int32_t raw = dbm_get_raw(d, i, j);
        if (i == j || raw == DBM_INFINITY) continue;
        const int64_t diff = v[i] - v[j], k = dbm_raw_constant(raw);
        if (dbm_raw_is_strict(raw) ? diff >= k : diff > k) return false;
      }
    return true;
  };
  for (int64_t t : {0, 3, 5, 6})
    for (int64_t dx : {-1, 0, 1})
      for (int64_t dy : {-1, 0, 1}) {
        const int64_t x = 2 * c + t + dx, y = c + t + dy, z = t;
        const bool inside = t <= 5 && dx == 0 && dy == 0;
        EXPECT_EQ(holds(dbm.get(), x, y, z), inside) << t << " " << dx << " " << dy;
        EXPECT_EQ(holds(kept.get(), x, y, z), inside) << "minimal " << t << " " << dx << " " << dy;
      }
}

// ---------------------------------------------------------------------------------------
// Constraining and the closure-state machine.

TEST(DbmTest, ConstrainDetectsTheOppositeCycle) {
  DbmPtr dbm = makeInit(2);
  dbm_constrain(dbm.get(), 1, 0, dbm_raw_le(3));
  dbm_constrain(dbm.get(), 0, 1, dbm_raw_lt(-3));
  EXPECT_EQ(dbm_nonempty_flag(dbm.get()), 0);
  EXPECT_EQ(dbm_get_raw(dbm.get(), 0, 1), DBM_LE_ZERO) << "the emptying bound is not stored";
  // Once empty, nothing more is stored.
  dbm_constrain(dbm.get(), 1, 0, dbm_raw_le(1));
  EXPECT_EQ(dbm_get_raw(dbm.get(), 1, 0), dbm_raw_le(3));

  DbmPtr point = makeInit(2);
  dbm_constrain(point.get(), 1, 0, dbm_raw_le(3));
  dbm_constrain(point.get(), 0, 1, dbm_raw_le(-3));
  EXPECT_FALSE(dbm_is_empty(point.get()));
  EXPECT_EQ(dbm_get_raw(point.get(), 0, 1), dbm_raw_le(-3));
}

TEST(DbmTest, ConstrainIgnoresLooserBounds) {
  DbmPtr dbm = makeInit(3);
  dbm_constrain(dbm.get(), 1, 2, dbm_raw_lt(2));
  dbm_constrain(dbm.get(), 1, 2, dbm_raw_le(2));
  EXPECT_EQ(dbm_get_raw(dbm.get(), 1, 2), dbm_raw_lt(2));
  dbm_constrain(dbm.get(), 0, 1, dbm_raw_le(1));  // looser than x_1 >= 0
  EXPECT_EQ(dbm_get_raw(dbm.get(), 0, 1), DBM_LE_ZERO);
}

TEST(DbmTest, ClosureStateMachine) {
  DbmPtr dbm = makeInit(4);
  dbm_constrain(dbm.get(), 2, 1, dbm_raw_le(5));
  EXPECT_EQ(dbm->closure, DBM_ONE_BOUND);
  EXPECT_EQ(touchedWordsOf(dbm.get())[0], 2u * 65536u + 1u);
  dbm_constrain(dbm.get(), 2, 1, dbm_raw_le(4));
  EXPECT_EQ(dbm->closure, DBM_ONE_BOUND);
  dbm_constrain(dbm.get(), 1, 2, dbm_raw_le(-1));
  EXPECT_EQ(dbm->closure, DBM_ONE_PAIR);
  dbm_constrain(dbm.get(), 2, 1, dbm_raw_le(3));
  dbm_constrain(dbm.get(), 1, 2, dbm_raw_lt(-1));
  EXPECT_EQ(dbm->closure, DBM_ONE_PAIR);
  EXPECT_EQ(dbm->status, DBM_EMPTINESS_DECIDED);

  // A third pair marks both recorded clocks and the new ones.
  dbm_constrain(dbm.get(), 3, 0, dbm_raw_le(7));
  EXPECT_EQ(dbm->closure, DBM_SEVERAL);
  EXPECT_EQ(touchedWordsOf(dbm.get())[0], 0b1111u);
  EXPECT_EQ(dbm->status, 0) << "emptiness is no longer decided";
  dbm_close(dbm.get());
  EXPECT_EQ(dbm->closure, DBM_CLOSED);
  EXPECT_EQ(dbm->status, DBM_EMPTINESS_DECIDED);
  EXPECT_EQ(touchedWordsOf(dbm.get())[0], 0u);

  // From state 1 a different pair goes straight to state 3.
  dbm_constrain(dbm.get(), 3, 1, dbm_raw_le(2));
  dbm_constrain(dbm.get(), 0, 2, dbm_raw_le(-2));
  EXPECT_EQ(dbm->closure, DBM_SEVERAL);
  EXPECT_EQ(touchedWordsOf(dbm.get())[0], 0b1111u);
}

TEST(DbmTest, TouchedWordsBeyondTheFirst) {
  DbmPtr dbm = makeInit(40);
  dbm_constrain(dbm.get(), 35, 0, dbm_raw_le(9));
  dbm_constrain(dbm.get(), 2, 0, dbm_raw_le(9));
  ASSERT_EQ(dbm->closure, DBM_SEVERAL);
  EXPECT_EQ(touchedWordsOf(dbm.get())[0], 0b101u);
  EXPECT_EQ(touchedWordsOf(dbm.get())[1], 1u << 3);
  dbm_close(dbm.get());
  EXPECT_EQ(touchedWordsOf(dbm.get())[1], 0u);
}

TEST(DbmTest, IsEmptyAnswersWithoutClosingInStatesOneAndTwo) {
  DbmPtr dbm = makeInit(3);
  dbm_constrain(dbm.get(), 1, 0, dbm_raw_le(4));
  EXPECT_FALSE(dbm_is_empty(dbm.get()));
  EXPECT_EQ(dbm->closure, DBM_ONE_BOUND);
  dbm_constrain(dbm.get(), 0, 1, dbm_raw_le(-2));
  EXPECT_FALSE(dbm_is_empty(dbm.get()));
  EXPECT_EQ(dbm->closure, DBM_ONE_PAIR);
  // In state 3 the answer needs the closure: x1 <= 4, x2 - x1 <= -6 is empty only by a path.
  dbm_constrain(dbm.get(), 2, 1, dbm_raw_le(-6));
  ASSERT_EQ(dbm->closure, DBM_SEVERAL);
  EXPECT_EQ(dbm_nonempty_flag(dbm.get()), 1);
  EXPECT_TRUE(dbm_is_empty(dbm.get()));
  EXPECT_EQ(dbm->closure, DBM_SEVERAL) << "a closure stopped by a negative cycle keeps its state";
}

// States 1 and 2 update the diagonal; state 3 never does. A record without the
// diagonal bounds shows the difference.
TEST(DbmTest, DiagonalAfterClosureByState) {
  DbmPtr one = makeUnconstrained(2);
  dbm_constrain(one.get(), 1, 0, dbm_raw_le(3));
  dbm_constrain(one.get(), 0, 1, dbm_raw_le(2));
  ASSERT_EQ(one->closure, DBM_ONE_PAIR);
  dbm_close(one.get());
  EXPECT_EQ(dbm_get_raw(one.get(), 0, 0), dbm_raw_le(5));
  EXPECT_EQ(dbm_get_raw(one.get(), 1, 1), dbm_raw_le(5));

  DbmPtr several = makeUnconstrained(3);
  dbm_constrain(several.get(), 1, 0, dbm_raw_le(3));
  dbm_constrain(several.get(), 0, 1, dbm_raw_le(2));
  dbm_constrain(several.get(), 2, 1, dbm_raw_le(1));
  ASSERT_EQ(several->closure, DBM_SEVERAL);
  dbm_close(several.get());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dbm_get_raw(several.get(), i, i), INF);
  EXPECT_EQ(dbm_get_raw(several.get(), 2, 0), dbm_raw_le(4));
}

// Only marked clocks serve as pivots: on a record filled unclosed with dbm_put_raw, the
// path through the unmarked clock 2 is not taken.
TEST(DbmTest, SeveralClocksPivotOnMarkedClocksOnly) {
  DbmPtr dbm = makeInit(5);
  dbm_put_raw(dbm.get(), 1, 2, dbm_raw_le(1));
  dbm_put_raw(dbm.get(), 2, 3, dbm_raw_le(1));
  dbm_constrain(dbm.get(), 4, 0, dbm_raw_le(6));
  dbm_constrain(dbm.get(), 1, 0, dbm_raw_le(6));
  ASSERT_EQ(dbm->closure, DBM_SEVERAL);
  dbm_close(dbm.get());
  EXPECT_EQ(dbm_get_raw(dbm.get(), 1, 3), dbm_raw_le(6));  // through pivot 0, not through 2

  dbm_touch_all(dbm.get());
  dbm_close(dbm.get());
  EXPECT_EQ(dbm_get_raw(dbm.get(), 1, 3), dbm_raw_le(2));
}

TEST(DbmTest, ConstrainInterval) {
  DbmPtr dbm = makeInit(3);
  // 1 < x1 - x2 <= 4
  dbm_constrain_interval(dbm.get(), 1, 2, dbm_raw_le(1), dbm_raw_le(4));
  EXPECT_EQ(dbm_get_raw(dbm.get(), 1, 2), dbm_raw_le(4));
  EXPECT_EQ(dbm_get_raw(dbm.get(), 2, 1), dbm_raw_lt(-1));
  dbm_constrain_interval(dbm.get(), 2, 0, DBM_NO_LOWER, dbm_raw_lt(6));
  EXPECT_EQ(dbm_get_raw(dbm.get(), 2, 0), dbm_raw_lt(6));
  EXPECT_EQ(dbm_get_raw(dbm.get(), 0, 2), DBM_LE_ZERO);
  dbm_constrain_interval(dbm.get(), 1, 0, INT32_MIN, INF);  // no overflow on 1 - lower
  EXPECT_EQ(dbm_get_raw(dbm.get(), 0, 1), DBM_LE_ZERO);
}

// Random constraint sequences with closes and emptiness queries in between, against the
// Floyd-Warshall reference. Bounds are constants in -4..5, both strict and not.
TEST(DbmTest, RandomSequencesAgreeWithReference) {
  std::mt19937 rng(20261215);
  int closedFrom[4] = {0, 0, 0, 0};
  int emptyCount = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const int d = 1 + trial % 6;
    const bool init = trial % 3 != 0;
    DbmPtr dbm = init ? makeInit(d) : makeUnconstrained(d);
    Reference ref(d, init);
    std::uniform_int_distribution<int> clock(0, d - 1);
    const int steps = 1 + static_cast<int>(rng() % 12);
    bool refEmpty = false;
    std::string log = init ? "init" : "unconstrained";
    for (int s = 0; s < steps; ++s) {
      const std::string where = "trial " + std::to_string(trial) + ": " + log;
      const unsigned op = rng() % 10;
      if (op < 6 || op == 9) {
        int i = clock(rng), j = clock(rng);
        // Diagonal bounds only where x_i - x_i <= 0 is stored: constrain tests a new bound
        // against its opposite only, which on a missing diagonal is no bound.
        if (i == j && (!init || rng() % 8 != 0)) j = (i + 1) % d;
        if (i == j && !init) continue;
        const int32_t raw = randomRaw(rng, -4, 5);
        dbm_constrain(dbm.get(), i, j, raw);
        ref.constrain(i, j, raw);
        log += " (" + std::to_string(i) + "," + std::to_string(j) + ")" + std::to_string(raw);
        if (op == 9) {
          const int32_t back = randomRaw(rng, -4, 5);
          dbm_constrain(dbm.get(), j, i, back);
          ref.constrain(j, i, back);
          log += " (" + std::to_string(j) + "," + std::to_string(i) + ")" + std::to_string(back);
        }
        // Once empty, the reference stops: further passes over a negative cycle would overflow.
        refEmpty = refEmpty || ref.empty();
        // The empty bit is never set on a zone that has points.
        if (!dbm_nonempty_flag(dbm.get())) {
          ASSERT_TRUE(refEmpty) << where;
        }
      } else if (op < 8) {
        const uint8_t before = dbm->closure;
        dbm_close(dbm.get());
        log += " close";
        ASSERT_EQ(dbm_nonempty_flag(dbm.get()) == 0, refEmpty) << where;
        if (refEmpty) break;
        ++closedFrom[before];
        ASSERT_EQ(dbm->closure, DBM_CLOSED);
        expectMatchesReference(dbm.get(), ref, init, where);
      } else {
        ASSERT_EQ(dbm_is_empty(dbm.get()) != 0, refEmpty) << where;
        log += " is_empty";
        if (refEmpty) break;
      }
    }
    dbm_close(dbm.get());
    ASSERT_EQ(dbm_is_empty(dbm.get()) != 0, refEmpty) << "trial " << trial;
    if (refEmpty) {
      ++emptyCount;
      continue;
    }
    ASSERT_EQ(dbm->closure, DBM_CLOSED);
    // From dbm_init every diagonal stays <= 0; from dbm_unconstrained only the off-diagonal
    // bounds are those of the reference.
    expectMatchesReference(dbm.get(), ref, init, "trial " + std::to_string(trial));
  }
  // The sequences must reach every closure path and both outcomes.
  EXPECT_GT(closedFrom[DBM_ONE_BOUND], 100);
  EXPECT_GT(closedFrom[DBM_ONE_PAIR], 50);
  EXPECT_GT(closedFrom[DBM_SEVERAL], 100);
  EXPECT_GT(emptyCount, 100);
}

// Point sampling over a grid of step 1/(clocks+1) decides emptiness and inclusion
// exactly for these small constants: every region has a point on such a grid.
TEST(DbmTest, SamplingAgreesOnEmptinessAndInclusion) {
  std::mt19937 rng(7);
  int relationsSeen[4] = {0, 0, 0, 0};
  for (int trial = 0; trial < 120; ++trial) {
    const int d = 2 + trial % 3;
    const int lo = d == 4 ? -2 : -3, hi = d == 4 ? 3 : 4;
    const int64_t q = d;
    const int64_t limit = (d - 1) * std::max(-lo, hi) + 1;
    const std::vector<Constraint> ca = randomConstraints(rng, d, 1 + static_cast<int>(rng() % 4), lo, hi);
    std::vector<Constraint> cb;
    switch (trial % 4) {
      case 0: cb = randomConstraints(rng, d, 1 + static_cast<int>(rng() % 4), lo, hi); break;
      case 1: cb = ca; for (const Constraint& c : randomConstraints(rng, d, 1, lo, hi)) cb.push_back(c); break;
      case 2: cb = ca; std::shuffle(cb.begin(), cb.end(), rng); break;
      default: cb = {ca.begin(), ca.begin() + ca.size() / 2}; break;
    }
    DbmPtr a = build(d, ca, rng);
    DbmPtr b = build(d, cb, rng);
    const auto za = withNonNegative(ca, d), zb = withNonNegative(cb, d);
    bool anyA = false, anyB = false, aInB = true, bInA = true;
    forEachPoint(d, q, limit, [&](const std::vector<int64_t>& p) {
      const bool inA = inConstraints(za, p, q), inB = inConstraints(zb, p, q);
      anyA |= inA;
      anyB |= inB;
      if (inA && !inB) aInB = false;
      if (inB && !inA) bInA = false;
    });
    const std::string where = "trial " + std::to_string(trial);
    ASSERT_EQ(dbm_is_empty(a.get()) == 0, anyA) << where;
    ASSERT_EQ(dbm_is_empty(b.get()) == 0, anyB) << where;
    const int expected = anyA && anyB ? (aInB ? 1 : 0) | (bInA ? 2 : 0) : 0;
    ASSERT_EQ(dbm_relation(a.get(), b.get()), expected) << where;
    ++relationsSeen[expected];
    // The closed records describe exactly the sampled sets.
    if (anyA)
      forEachPoint(d, q, limit, [&](const std::vector<int64_t>& p) {
        ASSERT_EQ(inDbm(a.get(), p, q), inConstraints(za, p, q)) << where;
      });
  }
  for (int r = 0; r < 4; ++r) EXPECT_GT(relationsSeen[r], 0) << "relation " << r;
}

TEST(DbmTest, RelationEdgeCases) {
  DbmPtr a = makeInit(3);
  dbm_constrain(a.get(), 1, 0, dbm_raw_le(4));
  EXPECT_EQ(dbm_relation(a.get(), a.get()), 3);
  DbmPtr init = makeInit(3), free = makeUnconstrained(3);
  EXPECT_EQ(dbm_relation(init.get(), free.get()), 1);
  EXPECT_EQ(dbm_relation(free.get(), init.get()), 2);
  DbmPtr zero1 = makeInit(0), zero2 = makeUnconstrained(0);
  EXPECT_EQ(dbm_relation(zero1.get(), zero2.get()), 3);
  DbmPtr other = makeInit(2);
  EXPECT_EQ(dbm_relation(init.get(), other.get()), 0);
  DbmPtr empty = makeInit(3);
  dbm_constrain(empty.get(), 0, 1, dbm_raw_lt(-5));
  dbm_constrain(empty.get(), 1, 0, dbm_raw_le(5));
  EXPECT_EQ(dbm_relation(empty.get(), empty.get()), 0);
  EXPECT_EQ(dbm_relation(empty.get(), free.get()), 0);
}

// ---------------------------------------------------------------------------------------
// Minimal graph.

TEST(DbmTest, MinimalGraphOfOneZeroCycleClass) {
  // x1 = x2 = 5
  DbmPtr dbm = makeInit(3);
  dbm_constrain_interval(dbm.get(), 1, 0, dbm_raw_lt(5), dbm_raw_le(5));
  dbm_constrain_interval(dbm.get(), 2, 1, dbm_raw_lt(0), dbm_raw_le(0));
  int matrix[9];
  std::fill(std::begin(matrix), std::end(matrix), 7);
  dbm_minimal_graph(dbm.get(), matrix);
  const int expected[9] = {0, 1, 0,   // x0 - x1 <= -5
                           0, 0, 1,   // x1 - x2 <= 0
                           1, 0, 0};  // x2 - x0 <= 5
  for (int k = 0; k < 9; ++k) EXPECT_EQ(matrix[k], expected[k]) << k;
  EXPECT_EQ(dbm_get_raw(dbm.get(), 0, 1), dbm_raw_le(-5));
  EXPECT_EQ(dbm_get_raw(dbm.get(), 2, 0), dbm_raw_le(5));
}

TEST(DbmTest, MinimalGraphDropsImpliedDifferences) {
  // 1 <= x1 <= 2, 3 <= x2 <= 4
  DbmPtr dbm = makeInit(3);
  dbm_constrain_interval(dbm.get(), 1, 0, dbm_raw_lt(1), dbm_raw_le(2));
  dbm_constrain_interval(dbm.get(), 2, 0, dbm_raw_lt(3), dbm_raw_le(4));
  int matrix[9];
  dbm_minimal_graph(dbm.get(), matrix);
  const int expected[9] = {0, 1, 1, 1, 0, 0, 1, 0, 0};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(matrix[k], expected[k]) << k;
  EXPECT_EQ(dbm_get_raw(dbm.get(), 1, 2), dbm_raw_le(-1)) << "closed first";
}

// On random closed zones: closing the kept set gives the zone back, and dropping any one
// kept bound changes it.
TEST(DbmTest, MinimalGraphIsMinimalAndComplete) {
  std::mt19937 rng(99);
  int keptTotal = 0;
  for (int trial = 0; trial < 600; ++trial) {
    const int d = 1 + trial % 6;
    std::vector<Constraint> cs = randomConstraints(rng, d, static_cast<int>(rng() % 8), -4, 5);
    // Equalities make zero-cycle classes.
    if (d > 2 && trial % 3 == 0) {
      const int i = 1 + static_cast<int>(rng() % (d - 1)), j = static_cast<int>(rng() % d);
      if (i != j) {
        const int c = static_cast<int>(rng() % 5) - 2;
        cs.push_back({i, j, dbm_raw_le(c)});
        cs.push_back({j, i, dbm_raw_le(-c)});
      }
    }
    DbmPtr dbm = build(d, cs, rng);
    if (dbm_is_empty(dbm.get())) continue;
    std::vector<int> matrix(static_cast<size_t>(d) * d, 0);
    dbm_minimal_graph(dbm.get(), matrix.data());

    auto closeKept = [&](int dropped) {
      Reference r(d, false);
      for (int k = 0; k < d * d; ++k)
        if (matrix[k] && k != dropped) r.constrain(k / d, k % d, dbm_get_raw(dbm.get(), k / d, k % d));
      r.close();
      return r;
    };
    auto sameAsZone = [&](Reference& r) {
      for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j)
          if (i != j && r.at(i, j) != dbm_get_raw(dbm.get(), i, j)) return false;
      return true;
    };
    Reference all = closeKept(-1);
    ASSERT_TRUE(sameAsZone(all)) << "trial " << trial;
    for (int k = 0; k < d * d; ++k) {
      if (!matrix[k]) continue;
      ++keptTotal;
      ASSERT_NE(k / d, k % d) << "no diagonal entries";
      Reference without = closeKept(k);
      ASSERT_FALSE(sameAsZone(without)) << "trial " << trial << " bound " << k / d << "," << k % d;
    }
  }
  EXPECT_GT(keptTotal, 500);
}

// ---------------------------------------------------------------------------------------
// Zone operations, checked by sampling on a grid fine enough for their witnesses.

TEST(DbmTest, ZoneOperationsAgreeWithSampling) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 90; ++trial) {
    const int d = 2 + trial % 2;
    const int64_t q = 2 * d;  // operation witnesses lie on a grid twice as fine
    const int64_t limit = (d - 1) * 4 + 2;
    const std::vector<Constraint> cs = randomConstraints(rng, d, 1 + static_cast<int>(rng() % 4), -3, 4);
    const auto zone = withNonNegative(cs, d);
    DbmPtr base = build(d, cs, rng);
    if (dbm_is_empty(base.get())) continue;
    const int x = 1 + static_cast<int>(rng() % (d - 1));
    const int32_t value = static_cast<int32_t>(rng() % 4);

    DbmPtr up = copyOf(base.get()), down = copyOf(base.get()), freed = copyOf(base.get()),
           reset = copyOf(base.get());
    dbm_up(up.get());
    dbm_down(down.get());
    dbm_free_clock(freed.get(), x);
    dbm_update_value(reset.get(), x, value);

    const std::string where = "trial " + std::to_string(trial);
    forEachPoint(d, q, limit, [&](const std::vector<int64_t>& p) {
      std::vector<int64_t> w = p;
      bool past = false, future = false;
      for (int64_t t = 0; t <= limit * q && !(past && future); ++t) {
        for (int k = 1; k < d; ++k) w[k] = p[k] - t;
        bool valid = true;
        for (int k = 1; k < d; ++k) valid &= w[k] >= 0;
        past |= valid && inConstraints(zone, w, q);
        for (int k = 1; k < d; ++k) w[k] = p[k] + t;
        future |= inConstraints(zone, w, q);
      }
      ASSERT_EQ(inDbm(up.get(), p, q), past) << where;
      ASSERT_EQ(inDbm(down.get(), p, q), future) << where;
      bool anyValue = false;
      w = p;
      // A witness for the freed clock may lie beyond the sampled box.
      for (int64_t v = 0; v <= 2 * limit * q && !anyValue; ++v) {
        w[x] = v;
        anyValue = inConstraints(zone, w, q);
      }
      ASSERT_EQ(inDbm(freed.get(), p, q), anyValue) << where;
      ASSERT_EQ(inDbm(reset.get(), p, q), anyValue && p[x] == value * q) << where;
    });
    for (const DbmPtr* r : {&up, &down, &freed, &reset}) {
      DbmPtr closed = copyOf(r->get());
      dbm_touch_all(closed.get());
      dbm_close(closed.get());
      for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j)
          ASSERT_EQ(dbm_get_raw(closed.get(), i, j), dbm_get_raw(r->get(), i, j)) << where << " result is closed";
    }
  }
}

TEST(DbmTest, IntersectAndConvexHull) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 150; ++trial) {
    const int d = 2 + trial % 2;
    const int64_t q = d, limit = (d - 1) * 4 + 1;
    const auto ca = randomConstraints(rng, d, 1 + static_cast<int>(rng() % 3), -3, 4);
    const auto cb = randomConstraints(rng, d, 1 + static_cast<int>(rng() % 3), -3, 4);
    DbmPtr a = build(d, ca, rng), b = build(d, cb, rng);
    DbmPtr meet = copyOf(a.get()), hull = copyOf(a.get());
    dbm_intersect(meet.get(), b.get());
    dbm_convex_hull(hull.get(), b.get());
    const auto za = withNonNegative(ca, d), zb = withNonNegative(cb, d);
    const bool aEmpty = dbm_is_empty(a.get()), bEmpty = dbm_is_empty(b.get());
    bool anyMeet = false;
    const std::string where = "trial " + std::to_string(trial);
    forEachPoint(d, q, limit, [&](const std::vector<int64_t>& p) {
      const bool inA = inConstraints(za, p, q), inB = inConstraints(zb, p, q);
      anyMeet |= inA && inB;
      if (!dbm_is_empty(meet.get())) {
        ASSERT_EQ(inDbm(meet.get(), p, q), inA && inB) << where;
      }
      if (inA || inB) {
        ASSERT_TRUE(inDbm(hull.get(), p, q)) << where;
      }
    });
    ASSERT_EQ(dbm_is_empty(meet.get()) == 0, anyMeet) << where;
    ASSERT_EQ(dbm_is_empty(hull.get()) != 0, aEmpty && bEmpty) << where;
    if (!aEmpty && !bEmpty) {
      EXPECT_EQ(dbm_relation(a.get(), hull.get()) & 1, 1) << where;
      EXPECT_EQ(dbm_relation(b.get(), hull.get()) & 1, 1) << where;
      // The hull is the tightest record containing both: each bound is attained by one side.
      for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j)
          EXPECT_EQ(dbm_get_raw(hull.get(), i, j), std::max(dbm_get_raw(a.get(), i, j), dbm_get_raw(b.get(), i, j)));
    }
  }
  DbmPtr a = makeInit(3), b = makeInit(2);
  dbm_intersect(a.get(), b.get());
  EXPECT_TRUE(dbm_is_empty(a.get())) << "dimensions differ";
}

TEST(DbmTest, ExtrapolateWidensBeyondMaximalConstants) {
  DbmPtr dbm = makeInit(3);
  dbm_constrain_interval(dbm.get(), 1, 0, dbm_raw_lt(7), dbm_raw_le(9));  // 7 <= x1 <= 9
  dbm_constrain_interval(dbm.get(), 2, 0, dbm_raw_lt(1), dbm_raw_le(2));  // 1 <= x2 <= 2
  DbmPtr original = copyOf(dbm.get());
  const int32_t max[3] = {0, 5, 3};
  dbm_extrapolate(dbm.get(), max);
  EXPECT_EQ(dbm->closure, DBM_SEVERAL);
  EXPECT_EQ(dbm_get_raw(dbm.get(), 1, 0), INF);
  EXPECT_EQ(dbm_get_raw(dbm.get(), 0, 1), dbm_raw_lt(-5));
  EXPECT_EQ(dbm_get_raw(dbm.get(), 2, 0), dbm_raw_le(2));
  EXPECT_EQ(dbm_get_raw(dbm.get(), 0, 2), dbm_raw_le(-1));
  EXPECT_EQ(dbm_get_raw(dbm.get(), 1, 2), INF);              // x1 - x2 <= 8 > 5
  EXPECT_EQ(dbm_get_raw(dbm.get(), 2, 1), dbm_raw_le(-5));   // not below -m1: kept
  dbm_close(dbm.get());
  EXPECT_EQ(dbm_relation(original.get(), dbm.get()), 1);

  DbmPtr same = copyOf(original.get());
  const int32_t large[3] = {0, 20, 20};
  dbm_extrapolate(same.get(), large);
  EXPECT_EQ(same->closure, DBM_CLOSED) << "nothing changed";
}

TEST(DbmTest, SetRawAndTouchAll) {
  DbmPtr dbm = makeInit(3);
  dbm_set_raw(dbm.get(), 1, 0, dbm_raw_le(3));
  EXPECT_EQ(dbm->closure, DBM_ONE_BOUND);
  dbm_close(dbm.get());
  dbm_set_raw(dbm.get(), 1, 0, dbm_raw_le(6));
  EXPECT_EQ(dbm->closure, DBM_SEVERAL);
  EXPECT_EQ(dbm_get_raw(dbm.get(), 1, 0), dbm_raw_le(6));
  EXPECT_EQ(touchedWordsOf(dbm.get())[0], ~0u);
  dbm_close(dbm.get());
  EXPECT_EQ(dbm_get_raw(dbm.get(), 1, 0), dbm_raw_le(6));
}

TEST(DbmTest, HashSeesOnlyClosedBounds) {
  // Reference values: lookup2 over the shell-ordered bounds of dbm_init, little-endian,
  // initial value 23235, from an independent implementation.
  const unsigned expected[3] = {0x24f2ab03u, 0xb3f6442bu, 0x9ef60db9u};
  for (int d = 1; d <= 3; ++d) {
    DbmPtr dbm = makeInit(d);
    EXPECT_EQ(dbm_hash(dbm.get()), expected[d - 1]) << d;
  }
  // The same zone reached along different closure paths hashes alike.
  std::mt19937 rng(3);
  DbmPtr a = makeInit(4), b = makeInit(4);
  dbm_constrain(a.get(), 1, 0, dbm_raw_le(5));
  dbm_constrain(a.get(), 2, 1, dbm_raw_le(-1));
  dbm_constrain(b.get(), 2, 1, dbm_raw_le(-1));
  dbm_close(b.get());
  dbm_constrain(b.get(), 1, 0, dbm_raw_le(5));
  EXPECT_EQ(dbm_hash(a.get()), dbm_hash(b.get()));
  EXPECT_EQ(a->closure, DBM_CLOSED);
}

TEST(DbmTest, Print) {
  DbmPtr dbm = makeInit(2);
  dbm_constrain(dbm.get(), 1, 0, dbm_raw_lt(3));
  char* text = nullptr;
  size_t length = 0;
  FILE* out = open_memstream(&text, &length);
  dbm_print(out, dbm.get());
  std::fclose(out);
  EXPECT_EQ(std::string(text, length),
            "Size   : 2\n"
            "Status : 2\n"
            "       0    1\n"
            " 0:    0   3s\n"
            " 1:    0    0\n");
  std::free(text);
}

// The message is the bare text; two calls run together on one line.
TEST(DbmTest, NotImplementedWritesTheBareMessage) {
  ::testing::internal::CaptureStderr();
  dbm_not_implemented();
  dbm_not_implemented();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Not implementedNot implemented");
}
