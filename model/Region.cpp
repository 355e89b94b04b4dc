#include "model/Region.h"

#include <new>

void Region::free(Region* region) {
    if (!region) return;
    region->~Region();
    ::operator delete(region);
}
