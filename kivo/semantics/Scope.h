#ifndef OSTREL_KIVO_SEMANTICS_SCOPE_H
#define OSTREL_KIVO_SEMANTICS_SCOPE_H

#include <cstdint>
#include <string>

#include "kivo/semantics/CountedHandle.h"
#include "kivo/semantics/Symbol.h"
#include "kivo/semantics/Type.h"

namespace KIVO {

// A shared scope record, or the empty handle: the symbols of one block in the order they
// were added, and a name index that finds the latest symbol of each name. A scope owns
// its symbols; its parent is a plain pointer and must outlive it.
class scope_t {
public:
    constexpr scope_t() noexcept = default;
    scope_t(const scope_t& other) noexcept;
    scope_t(scope_t&& other) noexcept = default;
    scope_t& operator=(const scope_t& other) noexcept;
    scope_t& operator=(scope_t&& other) noexcept;
    ~scope_t();

    bool empty() const { return record == nullptr; }

    static scope_t createScope();
    static scope_t createScope(const scope_t& parent);

    int32_t getSize() const;
    symbol_t operator[](int32_t i) const;

    // Makes a new symbol owned by this scope. No duplicate test: callers that must refuse
    // duplicates test with getIndexOf first. A symbol with an empty name is reachable only
    // by index.
    template <class T> symbol_t addSymbol(const std::string& name, type_t type, T* data) {
        symbol_t s = addSymbol(name, std::move(type));
        s.setData(data);
        return s;
    }
    symbol_t addSymbol(const std::string& name, type_t type);
    // Appends every symbol of another scope (shared, still owned by its old scope).
    void add(const scope_t& other);

    // Index of the latest symbol of the name in this scope, -1 when there is none.
    int32_t getIndexOf(const std::string& name) const;
    // Looks the name up here, then in the ancestors; the innermost scope and, within one
    // scope, the latest symbol win. Never finds an empty name.
    bool resolve(const std::string& name, symbol_t& out) const;

    bool hasParent() const;
    // Throws NoParentException when there is none.
    scope_t getParent() const;

    bool operator==(const scope_t& other) const { return record == other.record; }
    bool operator!=(const scope_t& other) const { return record != other.record; }

    struct Record;

private:
    explicit scope_t(Record* r) noexcept; // adds a count
    friend class symbol_t;

    CountedHandle<Record> record;
};

extern template class CountedHandle<scope_t::Record>;

} // namespace KIVO

#endif
