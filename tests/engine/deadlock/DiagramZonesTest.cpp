#include "engine/deadlock/DiagramZones.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "model/zones/DbmScratch.h"
#include "model/zones/RawBound.h"
#include "model/zones/UnpackedRegion.h"
#include "tests/engine/liveness/LivenessFixture.h"

using namespace liveness;

namespace {

// x_i - x_j < c (strict) or <= c.
using Bound = std::tuple<int, int, int, bool>;

class DiagramZonesTest : public EngineTest {
protected:
    // The zone of the bounds over clocks x (1) and y (2), every clock >= 0.
    static cdd zone(std::initializer_list<Bound> bounds) {
        UnpackedRegion* z = UnpackedRegion::create(3, true);
        for (const auto& [i, j, c, strict] : bounds) z->tightenRaw(i, j, rawBound(c, strict));
        z->close();
        cdd result = z->isEmpty() ? cdd(cdd_false) : z->asCDD();
        Region::free(z);
        return result;
    }
    static cdd unite(std::initializer_list<cdd> parts) {
        cdd result(cdd_false);
        for (const cdd& p : parts) result = diagramOr(result, p);
        return diagramReduce(result);
    }
    static bool holds(const cdd& diagram, double x, double y) { return diagramHolds(diagram, x, y); }
};

// The restricted past of the cycle test: the valuations u of the universe x, y <= 4 from
// which some delay reaches the target while every point on the way lies in the formula.
// Checked against every valuation on a grid of eighths, each delay sampled in sixteenths
// (every boundary of the sets lies on an eighth of the line).
TEST_F(DiagramZonesTest, RestrictedPastAcrossGapsAndTouchingCorners) {
    clocks(2);
    using Set = std::function<bool(double, double)>;
    struct Case {
        const char* name;
        cdd formula, target;
        Set inFormula, inTarget;
    };
    const cdd xAtMost1 = zone({{1, 0, 1, false}}), xBelow1 = zone({{1, 0, 1, true}});
    const cdd yAtLeast3 = zone({{0, 2, -3, false}}), yAbove3 = zone({{0, 2, -3, true}});
    const Case cases[] = {
        {"gap below y - x = 2, exit x > 2", unite({xAtMost1, yAtLeast3}), zone({{0, 1, -2, true}}),
         [](double x, double y) { return x <= 1 || y >= 3; }, [](double x, double) { return x > 2; }},
        {"touching at the corner, exit at x = 2, y = 4", unite({xBelow1, yAtLeast3}),
         zone({{1, 0, 2, false}, {0, 1, -2, false}, {0, 2, -4, false}}),
         [](double x, double y) { return x < 1 || y >= 3; }, [](double x, double y) { return x == 2 && y == 4; }},
        {"gap of one point", unite({xBelow1, yAbove3}), zone({{0, 1, -2, false}}),
         [](double x, double y) { return x < 1 || y > 3; }, [](double x, double) { return x >= 2; }},
        {"closed left, open entered", unite({xAtMost1, yAbove3}), zone({{0, 1, -2, false}}),
         [](double x, double y) { return x <= 1 || y > 3; }, [](double x, double) { return x >= 2; }},
        {"a target of two zones", unite({xBelow1, yAbove3}),
         unite({zone({{0, 1, -3, false}, {2, 0, 3, true}}), zone({{1, 0, 0, false}})}),
         [](double x, double y) { return x < 1 || y > 3; },
         [](double x, double y) { return (x >= 3 && y < 3) || x == 0; }},
    };
    const cdd universe = zone({{1, 0, 4, false}, {2, 0, 4, false}});
    auto inUniverse = [](double x, double y) { return x <= 4 && y <= 4; };
    DiagramZones diagrams;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagramZones::Blocked blocked;
        diagrams.split(diagramMinus(universe, c.formula), 3, blocked);
        const cdd target = diagramAnd(c.target, diagramAnd(universe, c.formula));
        const cdd past = diagramAnd(diagrams.reachingAvoiding(target, blocked, 3), universe);
        for (int i = 0; i <= 40; ++i)
            for (int j = 0; j <= 40; ++j) {
                const double x = i / 8.0, y = j / 8.0;
                bool reaches = false;
                for (int d = 0; !reaches && x + d / 16.0 <= 5; ++d) {
                    const double wx = x + d / 16.0, wy = y + d / 16.0;
                    if (!inUniverse(wx, wy) || !c.inFormula(wx, wy)) break;
                    reaches = c.inTarget(wx, wy);
                }
                EXPECT_EQ(holds(past, x, y), reaches) << "x = " << x << ", y = " << y;
            }
    }
}

}  // namespace
