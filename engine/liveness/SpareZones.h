#ifndef OSTREL_ENGINE_LIVENESS_SPAREZONES_H
#define OSTREL_ENGINE_LIVENESS_SPAREZONES_H

#include <vector>

class UnpackedRegion;

// Zones given back for reuse, so that searches which take and return working zones per
// successor allocate only while the pool grows. Zones of another dimension (a new model)
// are freed when met.
class SpareZones {
public:
    SpareZones() = default;
    SpareZones(const SpareZones&) = delete;
    SpareZones& operator=(const SpareZones&) = delete;
    ~SpareZones();

    UnpackedRegion* take(int dimension);
    void giveBack(UnpackedRegion* zone) { zones.push_back(zone); }

private:
    std::vector<UnpackedRegion*> zones;
};

#endif
