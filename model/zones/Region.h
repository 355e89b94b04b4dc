#ifndef OSTREL_MODEL_ZONES_REGION_H
#define OSTREL_MODEL_ZONES_REGION_H

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "model/zones/RawBound.h"
#include "model/zones/Zone.h"

struct _dbm_;
class cdd;
class UnpackedRegion;
class PackedRegion;

// The zone interface of states, formulas, the pipeline and the passed/waiting store.
// Zones are blocks allocated by their class's create (released with Region::free) or
// constructed in caller memory by createAt (never freed, the memory owner reuses it).
class Region {
public:
    Region() = default;
    Region(const Region&) = default;

    // How this zone stands to other (Zone::Relation).
    virtual Zone::Relation relation(const Region& other) const = 0;
    virtual Region* copy() const = 0;
    virtual UnpackedRegion* unpack() const = 0;
    virtual PackedRegion* pack() const = 0;
    // Writes the zone into target, which has the same dimension.
    virtual void copyTo(UnpackedRegion* target) const = 0;
    virtual void print(std::ostream& out) const = 0;
    virtual void printAsFormula(std::ostream& out) const = 0;
    virtual bool isPacked() const = 0;
    virtual bool isUnbounded() const = 0;
    virtual int getDimension() const = 0;
    virtual bool isEmpty() const = 0;
    // This becomes the smallest zone containing both.
    virtual void convexHull(UnpackedRegion* other) = 0;
    // x_i - x_j < c (strict) or <= c; false when the zone became empty. Does not close.
    virtual bool tighten(int i, int j, int c, bool strict) = 0;
    virtual bool tightenRaw(int i, int j, int raw) = 0;
    virtual void close() = 0;
    // Delay: time passes without bound.
    virtual void sp() = 0;
    // Past: every valuation from which delaying reaches the zone.
    virtual void wp() = 0;
    // Writes every bound into record (dimension set and initialised by the caller).
    virtual _dbm_* asDBM(_dbm_* record) const = 0;
    // The zone as a diagram (the package must be initialised for the clocks).
    virtual cdd asCDD() const = 0;
    virtual Region& operator=(const Region& other) = 0;
    // Whether the (closed) zone meets x_i - x_j bounded by the constraint's raw bound.
    virtual bool hasPoints(Zone::Constraint constraint) const = 0;
    virtual ~Region() = default;

    // tighten by a constraint: the raw bound split into constant and strictness.
    bool constrain(Zone::Constraint constraint) {
        return tighten(constraint.i, constraint.j, rawConstant(constraint.bound),
                       rawIsStrict(constraint.bound));
    }
    // The same as operator=.
    void assign(const Region& other) { *this = other; }

    // Destroys a zone made by a create function and releases its block; null allowed.
    static void free(Region* region);

    // Zones of the ClockInfo dimension that together cover the diagram, as new zones
    // for the caller to free: one per path to true, in depth-first order with the
    // intervals in order, each a fresh zone tightened by the intervals of its path. The
    // zones are not closed, and a path no valuation takes gives an empty zone. The
    // diagram must test clock differences only (a boolean level is a Bug).
    static std::vector<UnpackedRegion*> fromCDD(const cdd& diagram);

};

#endif
