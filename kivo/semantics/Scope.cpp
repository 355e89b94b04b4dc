/*
 * Scopes are shared handles to a record that holds symbols in order of addition plus a name index.
 * Parent links are plain pointers that hold no count, so a parent scope must stay alive while any
 * child is in use. Lookup by name walks from the scope up through its parents, so an inner or
 * later symbol hides an outer or earlier one of the same name. A default scope has no record: size
 * 0, no lookups succeed, no parent.
 */
#include "kivo/semantics/Scope.h"

#include <map>
#include <vector>

#include "kivo/semantics/NoParentException.h"

namespace KIVO {

struct scope_t::Record {
    int32_t count = 1;
    bool hasParent = false;
    // Meaningful only when hasParent is true; resolve and getParent test the flag before using it.
    Record* parent = nullptr; // not counted: the parent must outlive its children
    std::vector<symbol_t> symbols;
    // A repeated name overwrites the entry, so the earlier symbol stays reachable by position
    // only.
    std::map<std::string, int32_t> index; // name -> latest symbol of that name
};

template class CountedHandle<scope_t::Record>;

// Shares where symbol_t and type_t take over: a parent or a symbol's owner holds no count.
scope_t::scope_t(Record* r) noexcept : record(CountedHandle<Record>::share(r)) {}

scope_t::scope_t(const scope_t& other) noexcept = default;
scope_t& scope_t::operator=(const scope_t& other) noexcept = default;
scope_t& scope_t::operator=(scope_t&& other) noexcept = default;
scope_t::~scope_t() = default;

scope_t scope_t::createScope() {
    scope_t s;
    s.record = CountedHandle<Record>(new Record());
    return s;
}

// A parent without a record leaves the new scope as a root, the same as the overload without a
// parent.
scope_t scope_t::createScope(const scope_t& parent) {
    scope_t s = createScope();
    if (parent.record != nullptr) {
        s.record->hasParent = true;
        s.record->parent = parent.record.get();
    }
    return s;
}

int32_t scope_t::getSize() const { return record ? static_cast<int32_t>(record->symbols.size()) : 0; }

symbol_t scope_t::operator[](int32_t i) const {
    // An out-of-range index or a scope without a record answers an empty symbol instead of
    // throwing.
    if (record == nullptr || i < 0 || i >= static_cast<int32_t>(record->symbols.size())) return symbol_t();
    return record->symbols[static_cast<size_t>(i)];
}

symbol_t scope_t::addSymbol(const std::string& name, type_t type) {
    symbol_t s = symbol_t::make(*this, std::move(type), name);
    record->symbols.push_back(s);
    // Unnamed symbols are kept in order but never indexed, so resolve and getIndexOf cannot find
    // them.
    if (!name.empty()) record->index[name] = static_cast<int32_t>(record->symbols.size() - 1);
    return s;
}

void scope_t::add(const scope_t& other) {
    if (other.record == nullptr) return;
    // Copy first: other may be this scope.
    std::vector<symbol_t> symbols = other.record->symbols;
    for (const symbol_t& s : symbols) {
        record->symbols.push_back(s);
        if (!s.getName().empty()) {
            // Appended names are reindexed to their new positions, so they hide same-named symbols
            // already in this scope.
            record->index[s.getName()] = static_cast<int32_t>(record->symbols.size() - 1);
        }
    }
}

int32_t scope_t::getIndexOf(const std::string& name) const {
    if (record == nullptr) return -1;
    auto it = record->index.find(name);
    return it == record->index.end() ? -1 : it->second;
}

bool scope_t::resolve(const std::string& name, symbol_t& out) const {
    if (name.empty()) return false;
    // The innermost match wins: a name is searched in each record before its parent's.
    for (const Record* r = record.get(); r != nullptr; r = r->hasParent ? r->parent : nullptr) {
        auto it = r->index.find(name);
        if (it != r->index.end()) {
            out = r->symbols[static_cast<size_t>(it->second)];
            return true;
        }
    }
    return false;
}

bool scope_t::hasParent() const { return record != nullptr && record->hasParent; }

scope_t scope_t::getParent() const {
    if (!hasParent()) throw NoParentException();
    // The returned scope shares the parent record without counting it, so it is valid only while
    // the parent lives.
    return scope_t(record->parent);
}

} // namespace KIVO
