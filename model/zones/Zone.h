#ifndef OSTREL_MODEL_ZONES_ZONE_H
#define OSTREL_MODEL_ZONES_ZONE_H

#include <compare>
#include <cstdint>

class MaxConsts;

// An abstract zone interface that the system declares but never instantiates. Its
// operations other than the pure ones are not implemented and throw Bug. Only
// Zone::Constraint, Zone::Relation and its containsOrEquals are used by the rest of the
// system.
class Zone {
public:
    // One difference constraint: x_i - x_j bounded by the raw bound.
    struct Constraint {
        int32_t i;
        int32_t j;
        int32_t bound;

        // Ordered by clock i, then clock j, then the raw bound (signed).
        friend auto operator<=>(const Constraint&, const Constraint&) = default;
    };

    // How a stands to b in a.relation(b):
    //   Different: neither lies within the other (of states also: other discrete parts);
    //   Superset: b lies within a (a packed a says so of an equal b too, without unpacking);
    //   Subset: a lies within b and is not b;
    //   Equal: the same valuations.
    // A state's relation key turns Equal into Superset or Subset, and those into Different
    // (GlobalState::relation). dbm_relation's codes differ: 3 equal, 1 first within
    // second, 2 first contains second.
    enum Relation { Different = 0, Superset = 1, Subset = 2, Equal = 4 };
    // a holds b: a stored a covers a new b.
    static constexpr bool containsOrEquals(Relation r) { return r == Superset || r == Equal; }

    // Iteration over the constraints of a zone.
    class IteratorInterface {
    public:
        virtual ~IteratorInterface() = default;
        virtual IteratorInterface* clone() const = 0;
        virtual bool equals(const IteratorInterface& other) const = 0;
        virtual void advance() = 0;
        virtual void retreat() = 0;
        virtual Constraint dereference() const = 0;
    };

    // Value handle over an IteratorInterface (owns it; copies clone it).
    class const_iterator {
    public:
        explicit const_iterator(IteratorInterface* impl) : impl(impl) {}
        const_iterator(const const_iterator& other) : impl(other.impl->clone()) {}
        const_iterator& operator=(const const_iterator& other);
        ~const_iterator() { delete impl; }

        const_iterator& operator++() { impl->advance(); return *this; }
        const_iterator& operator--() { impl->retreat(); return *this; }
        Constraint operator*() const { return impl->dereference(); }
        bool operator==(const const_iterator& other) const { return impl->equals(*other.impl); }

    private:
        IteratorInterface* impl;
    };

    virtual ~Zone();

    virtual int getDimension() const = 0;
    virtual bool isEmpty() const = 0;
    virtual Zone* clone() const = 0;
    virtual void assign(const Zone& other) = 0;

    virtual const_iterator begin() const;
    virtual const_iterator end() const;
    virtual void intersect(const Zone& other);
    virtual Relation relation(const Zone& other) const;
    virtual bool satisfied(Constraint constraint) const;
    virtual void up();
    virtual void down();
    virtual void reset(unsigned int clock, unsigned int value);
    virtual void free(unsigned int clock);
    virtual void copyReset(unsigned int clock, unsigned int source);
    virtual void offset(unsigned int clock, int delta);
    virtual void constrain(Constraint constraint);
    virtual void inactivate(unsigned int clock);
    virtual bool consistent() const;
    virtual void normalise(const MaxConsts& maxConsts);
};

// The one iterator implementation: a position that cannot move and has nothing to show.
class SingeltonZoneIterator : public Zone::IteratorInterface {
public:
    IteratorInterface* clone() const override;
    bool equals(const IteratorInterface& other) const override;
    void advance() override;
    void retreat() override;
    Zone::Constraint dereference() const override;
};

#endif
