#include "constraints/Cdd.h"

#include "constraints/CddStore.h"

using namespace cdd_store;

cdd::cdd(cdd_edge e) { take(e); }

cdd::cdd(const cdd& other) { take(other.edge()); }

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
