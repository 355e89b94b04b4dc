/*
 * Gives the abstract Zone its default bodies. Every non-pure operation throws Bug with its own
 * signature, and the one iterator implementation can be cloned and compared but throws on any move
 * or read. const_iterator assignment swaps its owned implementation for a clone of the other's.
 */
#include "model/zones/Zone.h"

#include "model/base/Bug.h"

// Clones before deleting the old implementation, so a clone that throws leaves this iterator's
// implementation as it was.
Zone::const_iterator& Zone::const_iterator::operator=(const const_iterator& other) {
    if (this != &other) {
        IteratorInterface* copy = other.impl->clone();
        delete impl;
        impl = copy;
    }
    return *this;
}

// Defined out of line.
Zone::~Zone() = default;

// Each of these throws Bug with "NI" and the signature, so reaching one names the operation a
// subclass did not override.
Zone::const_iterator Zone::begin() const { throw Bug("NI: %s", "virtual Zone::const_iterator Zone::begin() const"); }
Zone::const_iterator Zone::end() const { throw Bug("NI: %s", "virtual Zone::const_iterator Zone::end() const"); }
void Zone::intersect(const Zone&) { throw Bug("NI: %s", "virtual void Zone::intersect(const Zone&)"); }
Zone::Relation Zone::relation(const Zone&) const {
    throw Bug("NI: %s", "virtual Zone::Relation Zone::relation(const Zone&) const");
}
bool Zone::satisfied(Constraint) const { throw Bug("NI: %s", "virtual bool Zone::satisfied(Zone::Constraint) const"); }
void Zone::up() { throw Bug("NI: %s", "virtual void Zone::up()"); }
void Zone::down() { throw Bug("NI: %s", "virtual void Zone::down()"); }
void Zone::reset(unsigned int, unsigned int) { throw Bug("NI: %s", "virtual void Zone::reset(unsigned int, unsigned int)"); }
void Zone::free(unsigned int) { throw Bug("NI: %s", "virtual void Zone::free(unsigned int)"); }
void Zone::copyReset(unsigned int, unsigned int) {
    throw Bug("NI: %s", "virtual void Zone::copyReset(unsigned int, unsigned int)");
}
void Zone::offset(unsigned int, int) { throw Bug("NI: %s", "virtual void Zone::offset(unsigned int, int)"); }
void Zone::constrain(Constraint) { throw Bug("NI: %s", "virtual void Zone::constrain(Zone::Constraint)"); }
void Zone::inactivate(unsigned int) { throw Bug("NI: %s", "virtual void Zone::inactivate(unsigned int)"); }
bool Zone::consistent() const { throw Bug("NI: %s", "virtual bool Zone::consistent() const"); }
void Zone::normalise(const MaxConsts&) { throw Bug("NI: %s", "virtual void Zone::normalise(const MaxConsts&)"); }

// Holds no state, so a clone is simply a new iterator.
Zone::IteratorInterface* SingeltonZoneIterator::clone() const { return new SingeltonZoneIterator; }
// Equal to nothing, itself included, so a loop cannot end by comparison; it stops at the throw
// from advance.
bool SingeltonZoneIterator::equals(const IteratorInterface&) const { return false; }
void SingeltonZoneIterator::advance() { throw Bug("Performing advance on a singleton iterator"); }
void SingeltonZoneIterator::retreat() { throw Bug("Performing retreat on a singleton iterator"); }
// Gives no Constraint: every call throws.
Zone::Constraint SingeltonZoneIterator::dereference() const { throw Bug("Dereferencing singelton iterator"); }
