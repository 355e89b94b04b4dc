#include "constraints/CddStore.h"

#include "tests/constraints/CddOracle.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

using namespace cdd_store;

namespace {

class CddStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(cdd_init(64, 10000, 10000), 0);
    cdd_set_gc_handler(nullptr);
    cdd_set_rehash_handler(nullptr);
    cdd_add_clocks(4);
  }
  void TearDown() override { cdd_done(); }
};

TEST_F(CddStoreTest, InitialisingTwiceReportsAndChangesNothing) {
  const int levels = cdd_level_count();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(cdd_init(8, 10, 10), CDD_ERR_INITIALISED);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "CDD Error: -5\n");
  EXPECT_EQ(cdd_level_count(), levels);
  cdd a = cdd_constraint(1, 0, 7);
  EXPECT_EQ(checkStore({a}), "");
}

TEST(CddLifecycle, DoneWithoutInitAndRepeatedInitDone) {
  cdd_done();  // nothing happens
  EXPECT_FALSE(cdd_is_initialised());
  cdd stale;
  for (int round = 0; round < 40; round++) {
    ASSERT_EQ(cdd_init(64, 1000, 100), 0);
    EXPECT_EQ(cdd_level_count(), 0);
    cdd_set_gc_handler(nullptr);
    cdd_add_clocks(3);
    ASSERT_EQ(cdd_level_count(), 3);
    // A handle from the previous run is harmless and empty.
    EXPECT_EQ(stale.edge(), cdd_null);
    cdd_table_stats stats;
    ASSERT_TRUE(cdd_table_statistics(0, &stats));
    EXPECT_EQ(stats.total_nodes, 0);
    EXPECT_FALSE(cdd_table_statistics(2, &stats));
    cdd x = cdd_constraint(1, 0, 2 * round + 1);
    cdd y = cdd_apply(x, cdd_constraint(2, 1, 3), CDD_AND);
    stale = y;
    EXPECT_EQ(checkStore({x, y, stale}), "");
    cdd_done();
    // Releasing handles after cdd_done does nothing.
  }
  stale = cdd_null;
}

TEST_F(CddStoreTest, LevelsFollowClockPairs) {
  cdd_done();
  ASSERT_EQ(cdd_init(64, 100, 100), 0);
  cdd_add_clocks(3);
  ASSERT_EQ(cdd_level_count(), 3);
  const int expected[3][2] = {{1, 0}, {2, 0}, {2, 1}};
  for (int l = 0; l < 3; l++) {
    EXPECT_EQ(cdd_level(l)->kind, CDD_LEVEL_CLOCKS);
    EXPECT_EQ(cdd_level(l)->clock_i, expected[l][0]);
    EXPECT_EQ(cdd_level(l)->clock_j, expected[l][1]);
    EXPECT_EQ(cdd_level(l)->pair, l);
    EXPECT_EQ(cdd_pair_level(expected[l][0], expected[l][1]), l);
  }
  // More clocks extend the pairs of existing tables; boolean levels follow.
  cdd before = cdd_constraint(1, 0, 3);
  cdd_add_clocks(1);
  cdd after = cdd_constraint(3, 2, 3);
  EXPECT_EQ(cdd_level_count(), 6);
  EXPECT_EQ(checkStore({before, after}), "");
  EXPECT_EQ(cdd_level_count(), 6);
  EXPECT_EQ(cdd_pair_level(3, 0), 3);
  EXPECT_EQ(cdd_pair_level(3, 2), 5);
  EXPECT_EQ(cdd_add_bddvars(2), 6);
  EXPECT_EQ(cdd_level(7)->kind, CDD_LEVEL_BOOLEAN);
}

TEST_F(CddStoreTest, BooleanNodesAreUniqueAndNormalised) {
  const int v = cdd_add_bddvars(3);
  cdd x = cdd_bdd_var(v + 2);
  EXPECT_EQ(cdd_make_bdd_node(v, x, x), x.edge());
  cdd a = cdd_make_bdd_node(v, cdd_false, x);
  cdd b = cdd_make_bdd_node(v, cdd_false, x);
  EXPECT_EQ(a.edge(), b.edge());
  // A complemented low child moves onto the edge.
  cdd c = cdd_make_bdd_node(v, cdd_true, cdd_neg(x));
  EXPECT_EQ(c.edge(), cdd_neg(a.edge()));
  EXPECT_EQ(checkStore({x, a, b, c}), "");
}

TEST_F(CddStoreTest, SaturatedCountsStayForever) {
  cdd_edge e = cdd_constraint(1, 0, 9);
  for (int k = 0; k < 1023; k++) cdd_ref(e);
  EXPECT_EQ(countOf(static_cast<Edge>(e)), 1023u);
  for (int k = 0; k < 5000; k++) cdd_deref(e);
  EXPECT_EQ(countOf(static_cast<Edge>(e)), 1023u);
  cdd_ref(e);
  EXPECT_EQ(countOf(static_cast<Edge>(e)), 1023u);
  collectAll();
  EXPECT_FALSE(isDead(static_cast<Edge>(e)));
  EXPECT_EQ(checkStore({}), "");
}

TEST_F(CddStoreTest, DereferencingAtZeroReports) {
  cdd_edge e = cdd_constraint(2, 0, 5);  // unheld: count 0
  ::testing::internal::CaptureStderr();
  cdd_deref(e);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "CDD Error: -4\n");
  EXPECT_EQ(cdd_error(-18), -18);
}

TEST_F(CddStoreTest, WidthAboveMaximumReports) {
  cdd_done();
  ASSERT_EQ(cdd_init(3, 100, 100), 0);
  cdd_add_clocks(2);
  const cdd_pair list[4] = {{cdd_false, 1}, {cdd_true, 3}, {cdd_false, 5}, {cdd_true, CDD_NO_UPPER}};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(cdd_make_interval_node(0, list, 4), cdd_null);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "CDD Error: -21\n");
  // An operation whose result would be too wide fails cleanly.
  cdd a = cdd_interval(0, 1, 3);
  cdd b = cdd_interval(0, 5, 7);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(cdd_apply(cdd_neg(a), cdd_neg(b), CDD_AND), cdd_null);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "CDD Error: -21\n");
  EXPECT_EQ(checkStore({a, b}), "");
  cdd c = cdd_apply(a, cdd_interval(0, 2, 9), CDD_AND);
  EXPECT_EQ(c.edge(), cdd_interval(0, 2, 3));
  EXPECT_EQ(checkStore({a, b, c}), "");
}

// A one-entry cache and a one-pair work stack: the stack grows, collisions only cost time.
TEST(CddSmallPackage, WorkStackGrowsAndTinyCacheStaysCorrect) {
  ASSERT_EQ(cdd_init(64, 1, 1), 0);
  cdd_add_clocks(3);
  cdd u = cdd_false;
  for (int k = 0; k < 20; k++) {
    cdd piece = cdd_clock_interval(2, 1, 4 * k, 4 * k + 1);  // x_2 - x_1 = 2k
    u = cdd_neg(cdd_apply(cdd_neg(u), cdd_neg(piece), CDD_AND));
  }
  for (int64_t d = -2; d < 90; d++) {
    std::vector<int64_t> v{0, 0, d};
    const bool expected = d >= 0 && d % 4 == 0 && d < 80;
    ASSERT_EQ(cdd_oracle::evaluate(u, v), expected) << d;
  }
  EXPECT_EQ(checkStore({u}), "");
  cdd_done();
}

TEST_F(CddStoreTest, SubtableGrowsAtItsKey1025) {
  static std::vector<cdd_rehash_stats> seen;
  seen.clear();
  cdd_set_rehash_handler([](const cdd_rehash_stats* s) { seen.push_back(*s); });
  std::vector<cdd> held;
  for (int k = 0; k < 1024; k++) held.emplace_back(cdd_upper_bound(1, 2 * k + 1));
  EXPECT_TRUE(seen.empty());
  held.emplace_back(cdd_upper_bound(1, 2 * 1024 + 1));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].level, 1);
  EXPECT_EQ(seen[0].buckets, 512);
  EXPECT_EQ(seen[0].capacity, 2048);
  EXPECT_EQ(seen[0].keys, 1025);
  EXPECT_EQ(seen[0].rehash, 1);
  // Every node is still found after the split.
  for (int k = 0; k <= 1024; k++) EXPECT_EQ(cdd_upper_bound(1, 2 * k + 1), held[k].edge());
  std::vector<cdd_edge> roots(held.begin(), held.end());
  EXPECT_EQ(checkStore(roots), "");
}

TEST_F(CddStoreTest, DefaultPrintersWriteStatistics) {
  cdd_done();
  ASSERT_EQ(cdd_init(64, 100, 100), 0);
  cdd_add_clocks(3);
  std::vector<cdd> held;
  ::testing::internal::CaptureStderr();
  for (int k = 0; k < 1025; k++) held.emplace_back(cdd_upper_bound(0, 2 * k + 1));
  const std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(text.rfind("Rehash #1: level 0 / 512 buckets / 1025 keys / 2048 max / ", 0), 0u) << text;
  held.clear();
  ::testing::internal::CaptureStderr();
  collectAll();
  const std::string gc = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(gc.find("Garbage collection #1: "), std::string::npos) << gc;
  EXPECT_NE(gc.find(" nodes / "), std::string::npos);
  EXPECT_EQ(std::string(cdd_version_string()), "VZ CDD package release 0.2");
  EXPECT_EQ(cdd_version(), 2);
}

TEST_F(CddStoreTest, PagesHoldWholeNodesOf64K) {
  cdd a = cdd_upper_bound(0, 5);
  cdd_table_stats s;
  ASSERT_TRUE(cdd_table_statistics(2, &s));
  EXPECT_EQ(s.node_size, 24);
  EXPECT_EQ(s.pages, 1);
  EXPECT_EQ(s.total_nodes, 65528 / 24);
  EXPECT_EQ(s.live_nodes, 1);
  EXPECT_EQ(s.free_nodes, 65528 / 24 - 1);
  ASSERT_TRUE(cdd_table_statistics(0, &s));
  EXPECT_EQ(s.node_size, 16);
}

// Dead nodes stay in their table and come back unchanged, until a collection.
TEST_F(CddStoreTest, DeadNodesAreRevivedUntilCollected) {
  cdd_edge first;
  {
    cdd a = cdd_apply(cdd_constraint(1, 0, 7), cdd_constraint(2, 1, 3), CDD_AND);
    first = a.edge();
    EXPECT_EQ(checkStore({a}), "");
  }
  cdd_table_stats s;
  ASSERT_TRUE(cdd_table_statistics(2, &s));
  EXPECT_GT(s.dead_nodes, 0);
  // The apply cache hands back the dead result, revived with its children.
  cdd again = cdd_apply(cdd_constraint(1, 0, 7), cdd_constraint(2, 1, 3), CDD_AND);
  EXPECT_EQ(again.edge(), first);
  EXPECT_EQ(checkStore({again}), "");
  again = cdd_null;
  collectAll();
  ASSERT_TRUE(cdd_table_statistics(2, &s));
  EXPECT_EQ(s.dead_nodes, 0);
  EXPECT_EQ(s.live_nodes, 0);
  EXPECT_EQ(checkStore({}), "");
  cdd rebuilt = cdd_apply(cdd_constraint(1, 0, 7), cdd_constraint(2, 1, 3), CDD_AND);
  EXPECT_EQ(checkStore({rebuilt}), "");
}

// cdd_gc collects only a table that is nearly full and holds many dead nodes.
TEST_F(CddStoreTest, ExplicitCollectionNeedsAFullTableWithDeadNodes) {
  const int perPage = 65528 / 24;
  std::vector<cdd> held;
  for (int k = 0; k < perPage - 10; k++) held.emplace_back(cdd_upper_bound(k % 6, 2 * (k / 6) + 1));
  held.resize(held.size() / 2);
  cdd_table_stats s;
  ASSERT_TRUE(cdd_table_statistics(2, &s));
  EXPECT_EQ(s.pages, 1);
  EXPECT_GT(s.dead_nodes, s.total_nodes / 5);
  cdd_gc();
  ASSERT_TRUE(cdd_table_statistics(2, &s));
  EXPECT_EQ(s.dead_nodes, 0);
  EXPECT_EQ(s.collections, 1);
  // Now half the table is free: dead nodes alone do not make it collect.
  held.resize(held.size() / 2);
  cdd_gc();
  ASSERT_TRUE(cdd_table_statistics(2, &s));
  EXPECT_GT(s.dead_nodes, 0);
  EXPECT_EQ(s.collections, 1);
  std::vector<cdd_edge> roots(held.begin(), held.end());
  EXPECT_EQ(checkStore(roots), "");
}

TEST_F(CddStoreTest, UnheldResultsAreReclaimed) {
  for (int k = 0; k < 50; k++) (void)cdd_apply(cdd_constraint(1, 0, 2 * k + 1), cdd_constraint(3, 2, 5), CDD_AND);
  cdd kept = cdd_constraint(1, 0, 1001);
  EXPECT_EQ(checkStore({kept}), "");
  collectAll();
  cdd_table_stats s;
  ASSERT_TRUE(cdd_table_statistics(2, &s));
  EXPECT_EQ(s.live_nodes, 1);
  EXPECT_EQ(checkStore({kept}), "");
}

TEST_F(CddStoreTest, HandleTakesTheNewEdgeBeforeReleasingTheOld) {
  cdd a = cdd_apply(cdd_constraint(1, 0, 7), cdd_constraint(3, 1, 3), CDD_AND);
  // The low part of a is reachable only through a.
  const Pair* p = pairs(regular(static_cast<Edge>(a.edge())));
  const cdd_edge child = cdd_edge(p[0].child ^ complement(static_cast<Edge>(a.edge())));
  a = child;
  EXPECT_EQ(a.edge(), child);
  EXPECT_EQ(checkStore({a}), "");
  cdd b = a;
  b = b;  // self-assignment keeps the reference
  cdd c(std::move(b));
  EXPECT_EQ(b.edge(), cdd_null);
  EXPECT_EQ(checkStore({a, c}), "");
}

// Nodes from the public constructors that nobody takes, new or revived from the dead by
// a unique-table hit, are reclaimed like every other unheld result.
TEST_F(CddStoreTest, UntakenNodesOfThePublicConstructorsAreReclaimed) {
  const int v = cdd_add_bddvars(2);
  cdd kept = cdd_constraint(2, 1, 5);
  cdd var = cdd_bdd_var(v + 1);
  const cdd_pair list[3] = {{cdd_false, 1}, {kept, 7}, {cdd_false, CDD_NO_UPPER}};
  const std::function<cdd_edge()> makers[] = {
      [&] { return cdd_make_bdd_node(v, cdd_false, var); },
      [&] { return cdd_make_bdd_node(v, cdd_true, var); },  // complemented low
      [&] { return cdd_make_interval_node(0, list, 3); },
  };
  for (const auto& make : makers) {
    (void)make();  // new and unheld
    EXPECT_EQ(checkStore({kept, var}), "");
    { cdd taken = make(); }  // the same node, taken and dropped: dead
    const cdd_edge again = make();  // revived by the lookup, unheld
    EXPECT_NE(again, cdd_null);
    EXPECT_EQ(checkStore({kept, var}), "");
  }
  collectAll();
  EXPECT_EQ(checkStore({kept, var}), "");
  cdd_table_stats s;
  ASSERT_TRUE(cdd_table_statistics(0, &s));
  EXPECT_EQ(s.live_nodes, 1);  // var
  ASSERT_TRUE(cdd_table_statistics(3, &s));
  EXPECT_EQ(s.live_nodes, 0);
  ASSERT_TRUE(cdd_table_statistics(2, &s));
  EXPECT_EQ(s.live_nodes, 1);  // kept
}

// A result that the quantification cache holds for a node, dead by the time the node is
// reached again complemented, is not revived for nothing (the complement is computed,
// not looked up).
TEST_F(CddStoreTest, QuantificationLeavesNoRevivedResultBehind) {
  const int v = cdd_add_bddvars(4);
  cdd var3 = cdd_bdd_var(v + 3);
  cdd m = cdd_make_bdd_node(v + 2, cdd_false, var3);  // exists v+3: the new node var(v+2)
  cdd h = cdd_make_bdd_node(v + 2, var3, cdd_false);  // exists v+3: its negation
  cdd p = cdd_make_bdd_node(v + 1, m, h);             // exists v+1: true, var(v+2) dies
  cdd r = cdd_make_bdd_node(v, p, cdd_neg(m));        // m again, complemented
  std::vector<int> levels(cdd_level_count(), 0);
  levels[v + 1] = levels[v + 3] = 1;
  cdd e = cdd_exist(r, levels.data(), nullptr);
  EXPECT_EQ(e.edge(), cdd_true);
  EXPECT_EQ(checkStore({var3, m, h, p, r, e}), "");
}

// The widest node the store supports can be made; a package asked for more is refused.
TEST(CddLifecycle, WidestSupportedWidth) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(cdd_init(CDD_MAX_SUPPORTED_WIDTH + 1, 100, 100), CDD_ERR_MEMORY);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "CDD Error: -1\n");
  EXPECT_FALSE(cdd_is_initialised());
  ASSERT_EQ(cdd_init(CDD_MAX_SUPPORTED_WIDTH, 100, 100), 0);
  cdd_add_clocks(2);
  std::vector<cdd_pair> list;
  for (int k = 0; k < CDD_MAX_SUPPORTED_WIDTH; k++)
    list.push_back({k % 2 ? cdd_true : cdd_false, k + 1 == CDD_MAX_SUPPORTED_WIDTH ? CDD_NO_UPPER : 2 * k});
  cdd wide = cdd_make_interval_node(0, list.data(), CDD_MAX_SUPPORTED_WIDTH);
  ASSERT_NE(wide.edge(), cdd_null);
  // Pair k covers 2(k-1) <= 2*x_1 < 2k: x_1 = 1.5 falls in pair 2, x_1 = 2.5 in pair 3.
  EXPECT_FALSE(cdd_oracle::evaluate(wide, {0, 3}));
  EXPECT_TRUE(cdd_oracle::evaluate(wide, {0, 5}));
  EXPECT_EQ(checkStore({wide}), "");
  wide = cdd_null;
  cdd_done();
}

}  // namespace
