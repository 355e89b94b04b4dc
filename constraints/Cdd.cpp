/*
 * Implements the `cdd` handle, which counts one reference to a diagram, and queries on a single
 * node. The handle stores the edge together with the package generation it was taken in. `edge()`
 * checks that generation, so after `cdd_done` or a re-init the handle reads as null and releasing
 * it derefs nothing.
 */
#include "constraints/Cdd.h"

#include "constraints/CddStore.h"

using namespace cdd_store;

cdd::cdd(cdd_edge e) { take(e); }

cdd::cdd(const cdd& other) { take(other.edge()); }

// The source's reference is moved over without recounting; nulling the source keeps its destructor
// from dropping it.
cdd::cdd(cdd&& other) noexcept : edge_(other.edge_), generation_(other.generation_) { other.edge_ = cdd_null; }

cdd::~cdd() { release(); }

cdd& cdd::operator=(const cdd& other) { return *this = other.edge(); }

cdd& cdd::operator=(cdd&& other) noexcept {
  if (this != &other) {
    release();
    edge_ = other.edge_;
    generation_ = other.generation_;
    other.edge_ = cdd_null;
  }
  return *this;
}

// The new edge is taken before the old one goes: the new diagram may be reachable
// only through the old one.
cdd& cdd::operator=(cdd_edge e) {
  if (e == edge()) return *this;
  const cdd_edge old = edge();
  take(e);
  if (old != cdd_null) deref(raw(old));
  return *this;
}

cdd_edge cdd::edge() const {
  // A generation mismatch means the package was reset since `take`, so the stored handle names no
  // live node.
  return edge_ != cdd_null && pkg.initialised && generation_ == pkg.generation ? edge_ : cdd_null;
}

void cdd::take(cdd_edge e) {
  if (e != cdd_null && pkg.initialised) {
    ref(raw(e));
    edge_ = e;
    generation_ = pkg.generation;
  } else {
    edge_ = cdd_null;
    generation_ = 0;
  }
}

void cdd::release() {
  const cdd_edge e = edge();
  if (e != cdd_null) deref(raw(e));
  edge_ = cdd_null;
}

int cdd_node_level(cdd_edge e) {
  if (!pkg.initialised || e == cdd_null || cdd_is_terminal(e)) return -1;
  return static_cast<int>(levelOf(raw(e)));
}

int cdd_node_width(cdd_edge e) {
  if (cdd_node_level(e) < 0) return 0;
  return static_cast<int>(widthOf(raw(e)));
}

cdd_pair cdd_node_interval(cdd_edge e, int k) {
  // Expects an interval node and 0 <= k < width; the child takes on e's complement bit.
  const Pair p = pairs(raw(e))[k];
  return cdd_pair{pub(p.child ^ complement(raw(e))), p.upper};
}
