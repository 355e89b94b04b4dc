/*
 * Tests the Zone base class through a zone that implements only its required members. BareZone
 * overrides four members and nothing else, so each operation called below reaches the base body,
 * which throws Bug; bugText catches it so the message can be compared. The other tests check that
 * a singleton iterator refuses every move and every dereference and equals nothing, and that
 * Constraint sorts by clock pair before bound.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "model/base/Bug.h"
#include "model/zones/Zone.h"

namespace {

// The smallest concrete zone: only the pure operations.
struct BareZone : Zone {
    int getDimension() const override { return 1; }
    bool isEmpty() const override { return false; }
    Zone* clone() const override { return new BareZone; }
    void assign(const Zone&) override {}
};

// Returns the Bug's what() text, or "no Bug" if f returns normally; any other exception escapes
// and fails the test.
std::string bugText(const std::function<void()>& f) {
    try {
        f();
    } catch (const Bug& b) {
        return b.what();
    }
    return "no Bug";
}

TEST(ZoneTest, DeclaredOperationsThrowBugWithTheirSignature) {
    BareZone z;
    const Zone& c = z;
    // Each message is "NI: " followed by the full signature of the operation that was called, so a
    // wrong overload or the wrong throwing body shows up as a different text.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { c.begin(); }, "NI: virtual Zone::const_iterator Zone::begin() const"},
        {[&] { c.end(); }, "NI: virtual Zone::const_iterator Zone::end() const"},
        {[&] { z.intersect(c); }, "NI: virtual void Zone::intersect(const Zone&)"},
        {[&] { c.relation(c); }, "NI: virtual Zone::Relation Zone::relation(const Zone&) const"},
        {[&] { c.satisfied({1, 0, 1}); }, "NI: virtual bool Zone::satisfied(Zone::Constraint) const"},
        {[&] { z.up(); }, "NI: virtual void Zone::up()"},
        {[&] { z.down(); }, "NI: virtual void Zone::down()"},
        {[&] { z.reset(1, 0); }, "NI: virtual void Zone::reset(unsigned int, unsigned int)"},
        {[&] { z.free(1); }, "NI: virtual void Zone::free(unsigned int)"},
        {[&] { z.copyReset(1, 2); }, "NI: virtual void Zone::copyReset(unsigned int, unsigned int)"},
        {[&] { z.offset(1, 3); }, "NI: virtual void Zone::offset(unsigned int, int)"},
        {[&] { z.constrain({1, 0, 1}); }, "NI: virtual void Zone::constrain(Zone::Constraint)"},
        {[&] { z.inactivate(1); }, "NI: virtual void Zone::inactivate(unsigned int)"},
        {[&] { c.consistent(); }, "NI: virtual bool Zone::consistent() const"},
        {[&] { z.normalise(reinterpret_cast<const MaxConsts&>(z)); },
         "NI: virtual void Zone::normalise(const MaxConsts&)"},
    };
    // Compares each case separately, so one failing operation does not hide the others.
    for (const auto& [call, text] : cases) EXPECT_EQ(bugText(call), text);
}

TEST(ZoneTest, SingletonIteratorCannotMove) {
    Zone::const_iterator it(new SingeltonZoneIterator);
    Zone::const_iterator copy = it;
    EXPECT_FALSE(it == copy);  // a singleton position equals nothing, itself included
    EXPECT_FALSE(it == it);
    EXPECT_EQ(bugText([&] { ++it; }), "Performing advance on a singleton iterator");
    EXPECT_EQ(bugText([&] { --it; }), "Performing retreat on a singleton iterator");
    EXPECT_EQ(bugText([&] { *it; }), "Dereferencing singelton iterator");
    // Even a copy assigned after the failed moves still refuses to dereference.
    copy = it;
    EXPECT_EQ(bugText([&] { *copy; }), "Dereferencing singelton iterator");
}

TEST(ZoneTest, ConstraintsOrderByClocksThenBound) {
    // Traced: {1,0,-3} comes before {1,0,7} because the clocks match and -3 < 7, and {1,2,3} comes
    // before {2,0,5} because its first clock 1 < 2.
    std::vector<Zone::Constraint> v = {{2, 0, 5}, {1, 2, 3}, {1, 0, 7}, {1, 0, -3}};
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<Zone::Constraint>{{1, 0, -3}, {1, 0, 7}, {1, 2, 3}, {2, 0, 5}}));
}

}  // namespace
