#ifndef OSTREL_KIVO_SEMANTICS_SYMBOL_H
#define OSTREL_KIVO_SEMANTICS_SYMBOL_H

#include <cstdint>
#include <string>

#include "kivo/semantics/CountedHandle.h"
#include "kivo/semantics/Type.h"

namespace KIVO {

class scope_t;
struct variable_t;
struct function_t;
struct location_t;
struct template_t;
struct instance_t;
struct process_t;

// What the user data of a symbol points at. The data is typed so that no reader can take
// a record of one kind for another (a variable for a function, say).
enum class SymbolData : uint8_t { none, variable, function, location, templ, instance, process };

template <class T> struct SymbolDataOf;
template <> struct SymbolDataOf<variable_t> { static constexpr SymbolData value = SymbolData::variable; };
template <> struct SymbolDataOf<function_t> { static constexpr SymbolData value = SymbolData::function; };
template <> struct SymbolDataOf<location_t> { static constexpr SymbolData value = SymbolData::location; };
template <> struct SymbolDataOf<template_t> { static constexpr SymbolData value = SymbolData::templ; };
template <> struct SymbolDataOf<instance_t> { static constexpr SymbolData value = SymbolData::instance; };
template <> struct SymbolDataOf<process_t> { static constexpr SymbolData value = SymbolData::process; };

// A shared symbol record, or the empty handle. Made only by scope_t::addSymbol. Symbols
// compare by identity and are ordered by a serial number given at creation, so sets and
// maps keyed by symbols are walked in creation order on every run.
class symbol_t {
public:
    constexpr symbol_t() noexcept = default;
    symbol_t(const symbol_t& other) noexcept;
    symbol_t(symbol_t&& other) noexcept = default;
    symbol_t& operator=(const symbol_t& other) noexcept;
    symbol_t& operator=(symbol_t&& other) noexcept;
    ~symbol_t();

    bool empty() const { return record == nullptr; }

    type_t getType() const;
    void setType(type_t type);
    // A handle on the owning scope. The scope must still be alive (symbols do not keep
    // their scope alive).
    scope_t getScope() const;
    const std::string& getName() const;
    uint64_t getSerial() const;

    // The record the symbol stands for. getData<T> answers null when the data is not a T.
    template <class T> T* getData() const { return static_cast<T*>(dataAs(SymbolDataOf<T>::value)); }
    template <class T> void setData(T* data) { setDataAs(data, SymbolDataOf<T>::value); }
    void clearData() { setDataAs(nullptr, SymbolData::none); }
    SymbolData getDataKind() const;
    // The untyped pointer, whatever it is.
    void* getData() const;

    bool operator==(const symbol_t& other) const { return record == other.record; }
    bool operator!=(const symbol_t& other) const { return record != other.record; }
    // By creation serial; the empty symbol comes first.
    bool operator<(const symbol_t& other) const;

    struct Record;

private:
    // Takes over the count of a new record.
    explicit symbol_t(Record* r) noexcept : record(r) {}
    static symbol_t make(const scope_t& owner, type_t type, const std::string& name);
    void* dataAs(SymbolData kind) const;
    void setDataAs(void* data, SymbolData kind);
    friend class scope_t;

    CountedHandle<Record> record;
};

extern template class CountedHandle<symbol_t::Record>;

} // namespace KIVO

#endif
