/*
 * Keeps the counted record behind each symbol handle, with accessors that answer empty values for
 * the empty handle. Records are made only through make, which scope_t calls, and each takes the
 * next value of a file-wide serial that operator< sorts by.
 */
#include "kivo/semantics/Symbol.h"

#include "kivo/semantics/Scope.h"

namespace KIVO {

struct symbol_t::Record {
    int32_t count = 1;
    scope_t::Record* scope = nullptr; // not counted: the scope owns its symbols
    type_t type;
    void* data = nullptr; // not owned
    SymbolData dataKind = SymbolData::none;
    std::string name;
    // Made records start at 1, so only the empty handle reads as 0 through getSerial.
    uint64_t serial = 0;
};

template class CountedHandle<symbol_t::Record>;

namespace {

// Creation order of symbols: the order of sets and maps keyed by symbols, so that it is
// the same on every run.
uint64_t nextSerial = 1;

} // namespace

// The owner is stored without a count; with serials starting at 1, the first symbol made gets 1
// and the second 2.
symbol_t symbol_t::make(const scope_t& owner, type_t type, const std::string& name) {
    auto* r = new Record();
    r->scope = owner.record.get();
    r->type = std::move(type);
    r->name = name;
    r->serial = nextSerial++;
    return symbol_t(r);
}

symbol_t::symbol_t(const symbol_t& other) noexcept = default;
symbol_t& symbol_t::operator=(const symbol_t& other) noexcept = default;
symbol_t& symbol_t::operator=(symbol_t&& other) noexcept = default;
symbol_t::~symbol_t() = default;

type_t symbol_t::getType() const { return record ? record->type : type_t(); }

void symbol_t::setType(type_t type) {
    if (record != nullptr) record->type = std::move(type);
}

scope_t symbol_t::getScope() const { return record ? scope_t(record->scope) : scope_t(); }

const std::string& symbol_t::getName() const {
    // Static, so the empty handle can still return a reference.
    static const std::string none;
    return record ? record->name : none;
}

uint64_t symbol_t::getSerial() const { return record ? record->serial : 0; }

SymbolData symbol_t::getDataKind() const { return record ? record->dataKind : SymbolData::none; }

void* symbol_t::getData() const { return record ? record->data : nullptr; }

void* symbol_t::dataAs(SymbolData kind) const {
    return record != nullptr && record->dataKind == kind ? record->data : nullptr;
}

void symbol_t::setDataAs(void* data, SymbolData kind) {
    if (record == nullptr) return;
    record->data = data;
    // A null pointer resets the kind to none, so getData<T> answers null for every T afterwards.
    record->dataKind = data != nullptr ? kind : SymbolData::none;
}

bool symbol_t::operator<(const symbol_t& other) const { return getSerial() < other.getSerial(); }

} // namespace KIVO
