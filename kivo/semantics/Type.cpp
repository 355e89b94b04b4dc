#include "kivo/semantics/Type.h"

#include <ostream>
#include <vector>

#include "kivo/semantics/Expression.h"
#include "kivo/semantics/Scope.h"

namespace KIVO {

// Fields in the order they are released last to first: upper, lower, size, scope, sub,
// base. An empty base means the record is a base kind and its own base.
struct type_t::Record {
    int32_t count;
    int32_t prefix = 0;
    type_t base;
    type_t sub;
    scope_t scope;
    expression_t size;
    expression_t lower;
    expression_t upper;

    constexpr explicit Record(int32_t c) : count(c) {}
};

template class CountedHandle<type_t::Record>;

namespace {

// Storage of the base kinds. The union never runs the record's destructor, and the
// constant initialiser makes the records exist before any dynamic initialisation, so no
// static initialisation or teardown order can reach a dead base kind. Each count starts
// at 2: one for the named handle and one that is never released.
union BaseSlot {
    type_t::Record record;
    constexpr BaseSlot() : record(2) {}
    ~BaseSlot() {}
};

constinit BaseSlot baseSlots[18];

} // namespace

constinit const type_t type_t::kindUnknown{&baseSlots[0].record};
constinit const type_t type_t::kindVoid{&baseSlots[1].record};
constinit const type_t type_t::kindClock{&baseSlots[2].record};
constinit const type_t type_t::kindInt{&baseSlots[3].record};
constinit const type_t type_t::kindBool{&baseSlots[4].record};
constinit const type_t type_t::kindLocation{&baseSlots[5].record};
constinit const type_t type_t::kindChannel{&baseSlots[6].record};
constinit const type_t type_t::kindTemplate{&baseSlots[7].record};
constinit const type_t type_t::kindInstance{&baseSlots[8].record};
constinit const type_t type_t::kindFunction{&baseSlots[9].record};
constinit const type_t type_t::kindArray{&baseSlots[10].record};
constinit const type_t type_t::kindRecord{&baseSlots[11].record};
constinit const type_t type_t::kindProcess{&baseSlots[12].record};
constinit const type_t type_t::kindTypeName{&baseSlots[13].record};
constinit const type_t type_t::kindInvariant{&baseSlots[14].record};
constinit const type_t type_t::kindGuard{&baseSlots[15].record};
constinit const type_t type_t::kindDiff{&baseSlots[16].record};
constinit const type_t type_t::kindConstraint{&baseSlots[17].record};

type_t::type_t(const type_t& other) noexcept = default;
type_t& type_t::operator=(const type_t& other) noexcept = default;
type_t& type_t::operator=(type_t&& other) noexcept = default;
type_t::~type_t() = default;

type_t type_t::getBase() const {
    if (record == nullptr) return type_t();
    return record->base.empty() ? *this : record->base;
}

type_t type_t::getSub() const { return record ? record->sub : type_t(); }
scope_t type_t::getFields() const { return getScope(); }
scope_t type_t::getParameters() const { return getScope(); }
scope_t type_t::getScope() const { return record ? record->scope : scope_t(); }
expression_t type_t::getArraySize() const { return record ? record->size : expression_t(); }

std::pair<expression_t, expression_t> type_t::getRange() const {
    if (record == nullptr) return {};
    return {record->lower, record->upper};
}

int32_t type_t::getPrefix() const { return record ? record->prefix : 0; }

bool type_t::hasPrefix(int32_t mask) const { return record != nullptr && (record->prefix & mask) != 0; }

type_t type_t::setPrefix(bool on, int32_t mask) const {
    if (record == nullptr) return type_t();
    Record* r = new Record(1);
    r->prefix = on ? (record->prefix | mask) : (record->prefix & ~mask);
    // A base kind copied keeps the kind as its base, so it still classifies as that kind.
    r->base = getBase();
    r->sub = record->sub;
    r->scope = record->scope;
    r->size = record->size;
    r->lower = record->lower;
    r->upper = record->upper;
    return type_t(r);
}

namespace {

type_t::Record* make(const type_t& base) {
    auto* r = new type_t::Record(1);
    r->base = base;
    return r;
}

} // namespace

type_t type_t::createInteger(expression_t lower, expression_t upper) {
    Record* r = make(kindInt);
    r->lower = std::move(lower);
    r->upper = std::move(upper);
    return type_t(r);
}

type_t type_t::createRecord(scope_t fields) {
    Record* r = make(kindRecord);
    r->scope = std::move(fields);
    return type_t(r);
}

type_t type_t::createFunction(scope_t parameters, type_t result) {
    Record* r = make(kindFunction);
    r->scope = std::move(parameters);
    r->sub = std::move(result);
    return type_t(r);
}

type_t type_t::createArray(expression_t size, type_t element) {
    Record* r = make(kindArray);
    r->size = std::move(size);
    r->sub = std::move(element);
    return type_t(r);
}

type_t type_t::createTypeName(type_t named) {
    Record* r = make(kindTypeName);
    r->sub = std::move(named);
    return type_t(r);
}

type_t type_t::createTemplate(scope_t parameters) {
    Record* r = make(kindTemplate);
    r->scope = std::move(parameters);
    return type_t(r);
}

type_t type_t::createProcess(scope_t scope) {
    Record* r = make(kindProcess);
    r->scope = std::move(scope);
    return type_t(r);
}

type_t type_t::createBase() {
    // One count for the handle returned, one never released: a base kind is never freed.
    // The list keeps the records reachable, so that they do not read as leaks.
    static auto* made = new std::vector<Record*>();
    made->push_back(new Record(2));
    return type_t(made->back());
}

std::string type_t::toString() const {
    if (record == nullptr) return "null";
    std::string suffix;
    type_t t = *this;
    while (t.getBase() == kindArray) {
        suffix += "[" + t.getArraySize().toString(false) + "]";
        t = t.getSub();
    }
    type_t base = t.getBase();
    std::string name;
    if (base == kindInt)
        name = "int";
    else if (base == kindBool)
        name = "bool";
    else if (base == kindClock)
        name = "clock";
    else if (base == kindChannel)
        name = "channel";
    else if (base == kindInvariant)
        name = "invariant";
    else if (base == kindGuard)
        name = "guard";
    else if (base == kindDiff)
        name = "diff";
    else if (base == kindConstraint)
        name = "constraint";
    else if (base == kindRecord) {
        name = "struct { ";
        scope_t fields = t.getFields();
        int32_t n = fields.empty() ? 0 : fields.getSize();
        for (int32_t i = 0; i < n; ++i) {
            symbol_t field = fields[i];
            name += field.getType().toString() + " " + field.getName() + "; ";
        }
        name += "}";
    } else
        name = "unknown";
    return name + suffix;
}

std::ostream& operator<<(std::ostream& out, const type_t& type) { return out << type.toString(); }

} // namespace KIVO
