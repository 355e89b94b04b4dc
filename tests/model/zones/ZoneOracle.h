#ifndef OSTREL_TESTS_MODEL_ZONES_ZONE_ORACLE_H
#define OSTREL_TESTS_MODEL_ZONES_ZONE_ORACLE_H

// Independent reference for zone tests: bounds as plain matrices, closure by a full
// Floyd-Warshall, membership of clock valuations by evaluating every bound, and point
// grids fine enough to tell apart every region of up to three clocks.

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "model/zones/UnpackedRegion.h"

namespace oracle {

constexpr int32_t kInf = 0x7ffffffe;

// Clock values are counted in eighths of a time unit, so every comparison is exact.
constexpr int kUnit = 8;

using Matrix = std::vector<int32_t>;  // row-major raw bounds, d*d
using Point = std::vector<int>;       // clock values in eighths, point[0] == 0

inline int32_t add(int32_t a, int32_t b) {
    if (a == kInf || b == kInf) return kInf;
    int64_t s = int64_t(a & ~1) + int64_t(b & ~1);
    return int32_t(s) | (a & b & 1);
}

inline Matrix matrixOf(const UnpackedRegion& z) {
    int d = z.getDimension();
    return Matrix(z.getBounds(), z.getBounds() + d * d);
}

// Full shortest-path closure; false when some diagonal is negative (empty zone).
inline bool floydWarshall(Matrix& m, int d) {
    for (int k = 0; k < d; ++k)
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < d; ++j) {
                int32_t s = add(m[i * d + k], m[k * d + j]);
                if (s < m[i * d + j]) m[i * d + j] = s;
            }
    for (int i = 0; i < d; ++i)
        if (m[i * d + i] < 1) return false;
    return true;
}

// Whether x_i - x_j = diff (in eighths) meets the raw bound.
inline bool meets(int64_t diff, int32_t raw) {
    if (raw == kInf) return true;
    int64_t c = int64_t(raw >> 1) * kUnit;
    return (raw & 1) ? diff <= c : diff < c;
}

inline bool contains(const int32_t* m, int d, const Point& p) {
    for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j)
            if (!meets(int64_t(p[i]) - p[j], m[i * d + j])) return false;
    return true;
}
inline bool contains(const Matrix& m, int d, const Point& p) { return contains(m.data(), d, p); }
inline bool contains(const UnpackedRegion& z, const Point& p) {
    return contains(z.getBounds(), z.getDimension(), p);
}

// Every point with clock values 0, step, 2*step, ... up to max (all in eighths).
inline std::vector<Point> grid(int d, int step, int max) {
    std::vector<Point> points;
    Point p(d, 0);
    std::function<void(int)> fill = [&](int k) {
        if (k == d) {
            points.push_back(p);
            return;
        }
        for (int v = 0; v <= max; v += step) {
            p[k] = v;
            fill(k + 1);
        }
    };
    p[0] = 0;
    fill(1);
    return points;
}

// The quarter grid on [0, 4.5]: it meets every region of three clocks with constants
// up to 4.
inline const std::vector<Point>& quarterGrid(int d) {
    static std::vector<Point> grids[5];
    if (grids[d].empty()) grids[d] = grid(d, 2, 36);
    return grids[d];
}

// The quarter grid on [0, 8]: every random zone below has points in it.
inline const std::vector<Point>& wideGrid(int d) {
    static std::vector<Point> grids[5];
    if (grids[d].empty()) grids[d] = grid(d, 2, 64);
    return grids[d];
}

// A random non-trivial zone over d clocks with constants up to 3, closed (possibly empty).
inline UnpackedRegion* randomZone(std::mt19937& rng, int d, int tightenings) {
    UnpackedRegion* z = UnpackedRegion::create(d, true);
    std::uniform_int_distribution<int> clock(0, d - 1), constant(0, 3), coin(0, 1);
    for (int n = 0; n < tightenings; ++n) {
        int i = clock(rng), j = clock(rng);
        if (i == j) continue;
        int c = constant(rng);
        if (i == 0) c = -c;
        else if (j != 0) c = constant(rng) - 2;
        z->tighten(i, j, c, coin(rng) == 1);
        z->close();
        if (z->isEmpty()) break;
    }
    z->close();
    return z;
}

// A random non-empty zone.
inline UnpackedRegion* randomNonEmptyZone(std::mt19937& rng, int d, int tightenings) {
    for (;;) {
        UnpackedRegion* z = randomZone(rng, d, tightenings);
        if (!z->isEmpty()) return z;
        Region::free(z);
    }
}

}  // namespace oracle

#endif
