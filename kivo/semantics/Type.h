#ifndef OSTREL_KIVO_SEMANTICS_TYPE_H
#define OSTREL_KIVO_SEMANTICS_TYPE_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

#include "kivo/semantics/CountedHandle.h"

namespace KIVO {

class scope_t;
class expression_t;

// Prefix bits of a type.
enum : int32_t {
    prefixUrgent = 1,     // urgent channel; urgent location
    prefixCommitted = 2,  // committed location
    prefixConst = 4,      // constant
    prefixBroadcast = 8,  // broadcast channel
    prefixReference = 16, // parameter passed by reference
    prefixMeta = 32,      // meta variable
};

// A shared, immutable type record, or the empty handle. Handles compare by identity, never
// by structure: two types made alike are unequal. A type is classified by comparing its
// base with the base kinds below.
class type_t {
public:
    constexpr type_t() noexcept = default;
    type_t(const type_t& other) noexcept;
    type_t(type_t&& other) noexcept = default;
    type_t& operator=(const type_t& other) noexcept;
    type_t& operator=(type_t&& other) noexcept;
    ~type_t();

    bool empty() const { return record == nullptr; }

    // The base kind; a base kind's base is itself. The empty handle yields the empty handle.
    type_t getBase() const;
    // Element type of an array, result type of a function, named type of a type name.
    type_t getSub() const;
    // The same field as getSub, for readers that walk arrays.
    type_t getElementType() const { return getSub(); }
    // Fields of a record, parameters of a function or template, scope of a process: all
    // three read the one scope field.
    scope_t getFields() const;
    scope_t getParameters() const;
    scope_t getScope() const;
    expression_t getArraySize() const;
    // (lower, upper); both empty when the type has no range.
    std::pair<expression_t, expression_t> getRange() const;
    int32_t getPrefix() const;

    // True when any bit of the mask is set.
    bool hasPrefix(int32_t mask) const;
    // A new record with every field copied and the mask's bits set or cleared; this type
    // stays unchanged.
    type_t setPrefix(bool on, int32_t mask) const;

    static type_t createInteger(expression_t lower, expression_t upper);
    static type_t createRecord(scope_t fields);
    static type_t createFunction(scope_t parameters, type_t result);
    // A multi-dimensional array is an array of arrays; the outermost level carries the
    // first dimension.
    static type_t createArray(expression_t size, type_t element);
    static type_t createTypeName(type_t named);
    static type_t createTemplate(scope_t parameters);
    static type_t createProcess(scope_t scope);
    // A record whose base is itself. It is never freed.
    static type_t createBase();

    std::string toString() const;

    bool operator==(const type_t& other) const { return record == other.record; }
    bool operator!=(const type_t& other) const { return record != other.record; }

    // The base kinds. They exist before any dynamic initialisation runs and are never
    // destroyed, so they may be used from static initialisers and destructors.
    static const type_t kindUnknown;
    static const type_t kindVoid;
    static const type_t kindClock;
    static const type_t kindInt;
    static const type_t kindBool;
    static const type_t kindLocation;
    static const type_t kindChannel;
    static const type_t kindTemplate;
    static const type_t kindInstance;
    static const type_t kindFunction;
    static const type_t kindArray;
    static const type_t kindRecord;
    static const type_t kindProcess;
    static const type_t kindTypeName;
    static const type_t kindInvariant;
    static const type_t kindGuard;
    static const type_t kindDiff;
    static const type_t kindConstraint;

    struct Record;

private:
    // Takes over one count of the record.
    constexpr explicit type_t(Record* r) noexcept : record(r) {}

    CountedHandle<Record> record;
};

extern template class CountedHandle<type_t::Record>;

std::ostream& operator<<(std::ostream& out, const type_t& type);

} // namespace KIVO

#endif
