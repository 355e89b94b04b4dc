/*
 * Builds the runtime System from a checked TimedAutomataSystem by laying out declarations in the
 * shared ClockInfo, IntegerInfo, ChannelInfo and ConstantInfo tables and then making each
 * process's locations and edges. build declares the globals first, so their entries come before
 * any process's, and then passes itself to the document as a visitor; visitProcess declares that
 * process's own variables before compiling any of its expressions. Each declaration takes
 * consecutive table entries starting at the table's size, and that first index is stored by scope
 * and symbol. The `context` string names the part in progress and is added to the error messages.
 * Any failure empties the tables and the index map, so a later build starts from nothing.
 */
#include "loading/CommonBuilder.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>

#include "kivo/semantics/InterpreterException.h"
#include "kivo/semantics/RangeChecker.h"
#include "kivo/semantics/UndefinedRangeException.h"
#include "loading/GuardSplit.h"
#include "loading/ModelLoadError.h"
#include "model/base/Bug.h"
#include "model/expressions/Constant.h"
#include "model/formulas/AbstractTCTLExpression.h"
#include "model/formulas/TCTLExpressionAdaptor.h"
#include "model/runtime/ClockAssign.h"
#include "model/runtime/ControlState.h"
#include "model/runtime/Process.h"
#include "model/runtime/Transition.h"
#include "model/states/GlobalState.h"
#include "model/tables/ChannelInfo.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/ConstantInfo.h"
#include "model/tables/IntegerInfo.h"

using namespace KIVO;

namespace {

// Names are formatted into buffers of this size; longer ones are cut.
constexpr std::size_t kNameBuffer = CommonBuilder::kMaxNameLength + 1;

// Formats "a.b", cut to kMaxNameLength characters by snprintf; for example "P" and "x" give "P.x".
std::string joinName(const std::string& a, const std::string& b) {
    char buffer[kNameBuffer];
    std::snprintf(buffer, sizeof buffer, "%s.%s", a.c_str(), b.c_str());
    return buffer;
}

// Formats "a[i]" with the same cut; for example "buf" and 2 give "buf[2]".
std::string elementName(const std::string& a, int32_t i) {
    char buffer[kNameBuffer];
    std::snprintf(buffer, sizeof buffer, "%s[%i]", a.c_str(), static_cast<int>(i));
    return buffer;
}

// Strips every array level, so int[3][4] gives int; a record is not looked into, so an array of
// records gives the record.
type_t elementType(type_t type) {
    while (type.getBase() == type_t::kindArray) type = type.getSub();
    return type;
}

bool isIntOrBool(const type_t& base) { return base == type_t::kindInt || base == type_t::kindBool; }

// Used for ?: updates, where only what both branches write counts as certain.
std::set<int32_t> intersection(const std::set<int32_t>& a, const std::set<int32_t>& b) {
    std::set<int32_t> out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

void addAll(std::set<int32_t>& to, const std::set<int32_t>& from) { to.insert(from.begin(), from.end()); }

// Undoes a failed build: the tables were empty when it began.
void clearTables() {
    ClockInfo::clear();
    IntegerInfo::clear();
    ChannelInfo::clear();
    ConstantInfo::clear();
    ClockAssign::clearNonZeroReset();
}

} // namespace

// The declarations of one process (or of the globals) in progress.
struct CommonBuilder::Frame {
    // The copied valuation gains the process's parameter mapping, so array sizes, ranges and
    // initialisers that use template parameters evaluate with this process's arguments.
    Frame(const process_t& process, const valuation_t& constants) : process(process), constants(constants) {
        this->constants.addValuation(process.mapping);
    }

    const process_t& process;
    Interpreter constants;  // the model's constants with the process's arguments
    bool constant = false;  // the variable being declared is a constant
    // The current declaration's initial values, flattened in the order in which declareVariable
    // meets its int and bool scalars; cursor is the next one to hand out.
    std::vector<int32_t> values;
    std::size_t cursor = 0;

    int32_t next() {
        // initialValues makes exactly one value per int or bool scalar.
        if (cursor >= values.size()) throw Bug("Initial values out of step");
        return values[cursor++];
    }
};

CommonBuilder::CommonBuilder(TimedAutomataSystem* document) : document(document) {}

CommonBuilder::~CommonBuilder() = default;

void CommonBuilder::setIndex(int32_t scope, const symbol_t& symbol, int32_t index) {
    indices.setIndex(scope, symbol, index);
}

int32_t CommonBuilder::getIndex(int32_t scope, const symbol_t& symbol) const {
    return indices.getIndex(scope, symbol);
}

// The leading :: selects the free function from GuardSplit.h rather than this member, which would
// otherwise call itself.
void CommonBuilder::splitGuard(const expression_t& guard, expression_t& integerPart, expression_t& clockPart) {
    ::splitGuard(guard, integerPart, clockPart);
}

// May run only while no system is held; abandon resets that, so a failed build can be tried again.
// spare clocks count against the clock and state limits but are never declared.
Ref<System> CommonBuilder::build(int32_t spare) {
    if (system) throw Bug("The model was built already");
    spareClocks = spare;
    try {
        system = new System(static_cast<int>(document->getProcesses().size()));
        // A default process_t with the global index stands for the global scope; its empty symbol
        // keeps global names unprefixed.
        process_t global;
        global.index = IndexMap::kGlobal;
        declareFrame(global, document->getGlobals().variables);
        document->accept(*this);
        context.clear();
        return system;
    } catch (const ModelLoadError&) {
        abandon();
        throw;
    } catch (const InterpreterException&) {
        abandon();
        throw ModelLoadError(("Cannot evaluate " + context).c_str());
    } catch (const UndefinedRangeException&) {
        abandon();
        throw ModelLoadError(("Cannot compute the range of an expression in " + context).c_str());
    } catch (const RuntimeError& e) {
        // The compiler's refusals of values its code cannot hold.
        abandon();
        throw ModelLoadError((std::string(e.what()) + " in " + context).c_str());
    } catch (...) {
        abandon();
        throw;
    }
}

// Drops the partial system together with every index and table entry made so far.
void CommonBuilder::abandon() {
    system = nullptr;
    indices.clear();
    clearTables();
}

// For each variable it stores the first index, checks for room before any entry is added, computes
// the initial values, and then lets declareVariable add one entry per scalar. Kinds other than
// clocks, channels, ints, bools and records get no index and no entries.
void CommonBuilder::declareFrame(const process_t& process, std::list<variable_t>& variables) {
    Frame frame(process, document->getConstantValuation());
    const int32_t scope = process.index;
    for (variable_t& v : variables) {
        const type_t type = v.symbol.getType();
        const type_t base = elementType(type).getBase();
        const std::string name =
            process.symbol.empty() ? v.symbol.getName() : joinName(process.symbol.getName(), v.symbol.getName());
        context = "the declaration of " + name;
        // Constants go to ConstantInfo and take no space in a state, so only non-constants are
        // checked against the state size.
        frame.constant = type.hasPrefix(prefixConst);
        frame.values.clear();
        frame.cursor = 0;
        if (base == type_t::kindClock) {
            // Clocks are checked one by one in declareVariable and carry no initial values.
            setIndex(scope, v.symbol, ClockInfo::size());
        } else if (base == type_t::kindChannel) {
            setIndex(scope, v.symbol, ChannelInfo::size());
            // The whole channel declaration is checked before any of its channels is added.
            checkChannelRoom(name, scalarCount(frame, type));
        } else if (isIntOrBool(base) || base == type_t::kindRecord) {
            setIndex(scope, v.symbol, frame.constant ? ConstantInfo::size() : IntegerInfo::size());
            if (!frame.constant) checkStateRoom(name, scalarCount(frame, type));
            initialValues(frame, type, v.init, frame.values);
        } else {
            continue;
        }
        declareVariable(frame, name, type);
        // Every value made by initialValues must have been taken by a scalar; a mismatch means the
        // two walks disagree.
        if (frame.cursor != frame.values.size()) throw Bug("Initial values out of step");
    }
}

// Evaluated with the frame's constants; for example int a[N] with N = 0 is refused.
int32_t CommonBuilder::arraySize(const Frame& frame, const type_t& array) const {
    const int32_t n = frame.constants.evaluate(array.getArraySize());
    if (n < 1) {
        // Nothing could ever be stored or indexed in it: refused rather than half-declared.
        throw ModelLoadError(("Array size " + std::to_string(n) + " in " + context + " is not positive").c_str());
    }
    return n;
}

// Counts the scalars of a type, clamped at kManyScalars so the product never overflows: a record
// of 3 ints in an array of 4 gives 12. Records add up their fields, and every other kind counts 1.
int64_t CommonBuilder::scalarCount(const Frame& frame, const type_t& type) const {
    const type_t base = type.getBase();
    if (base == type_t::kindArray) {
        const int64_t n = arraySize(frame, type);
        const int64_t element = scalarCount(frame, type.getSub());
        // Compares before multiplying: element > kManyScalars / n is what n * element >
        // kManyScalars means in whole numbers.
        return element > kManyScalars / n ? kManyScalars : n * element;
    }
    if (base == type_t::kindRecord) {
        scope_t fields = type.getFields();
        int64_t sum = 0;
        for (int32_t f = 0; f < fields.getSize(); ++f) {
            sum = std::min(kManyScalars, sum + scalarCount(frame, fields[f].getType()));
        }
        return sum;
    }
    return 1;
}

// Passes when a state with count more integers still fits in kMaxStateBytes, measured by
// GlobalState::compactBytes with the spare clocks included; used and needed only feed the message.
void CommonBuilder::checkStateRoom(const std::string& name, int64_t count) const {
    // Counted in 64 bits, so the test means the same on every platform.
    const int64_t used = static_cast<int64_t>(
        GlobalState::compactBytes(system->getProcessCount(), IntegerInfo::size(), ClockInfo::size() + spareClocks));
    const int64_t needed = count * static_cast<int64_t>(sizeof(int32_t));
    // The first test keeps the second's count within the int range.
    if (IntegerInfo::size() + count <= kMaxStateBytes &&
        static_cast<int64_t>(GlobalState::compactBytes(system->getProcessCount(),
                                                       IntegerInfo::size() + static_cast<int32_t>(count),
                                                       ClockInfo::size() + spareClocks)) <= kMaxStateBytes) {
        return;
    }
    // %.64s cuts long names in the message, and "more than" marks a count that was clamped at
    // kManyScalars.
    char message[kMessageSize];
    std::snprintf(message, sizeof message,
                  "State too large: %.64s needs %s%lld bytes in every state, and %lld of the %lld bytes a state "
                  "may take are left",
                  name.c_str(), count >= kManyScalars ? "more than " : "", static_cast<long long>(needed),
                  static_cast<long long>(std::max<int64_t>(0, kMaxStateBytes - used)),
                  static_cast<long long>(kMaxStateBytes));
    throw ModelLoadError(message);
}

void CommonBuilder::checkChannelRoom(const std::string& name, int64_t count) const {
    // Counted in 64 bits before any channel of the declaration is added: an array of
    // arrays may hold more than the int range.
    if (ChannelInfo::size() + count <= ChannelInfo::kMaxChannels) return;
    char message[kMessageSize];
    std::snprintf(message, sizeof message,
                  "Too many channels: %.64s needs %s%lld and %d are declared before it; at most %d are supported",
                  name.c_str(), count >= kManyScalars ? "more than " : "", static_cast<long long>(count),
                  ChannelInfo::size(), ChannelInfo::kMaxChannels);
    throw ModelLoadError(message);
}

// Walks the type in the same order as initialValues and adds one table entry per leaf, named by
// path such as "P.r.a[1]", so the first index stored by declareFrame and the consecutive entries
// agree.
void CommonBuilder::declareVariable(Frame& frame, const std::string& name, const type_t& type) {
    const type_t base = type.getBase();
    if (base == type_t::kindArray) {
        const int32_t n = arraySize(frame, type);
        const type_t sub = type.getSub();
        for (int32_t i = 0; i < n; ++i) declareVariable(frame, elementName(name, i), sub);
    } else if (base == type_t::kindRecord) {
        scope_t fields = type.getFields();
        for (int32_t f = 0; f < fields.getSize(); ++f) {
            declareVariable(frame, joinName(name, fields[f].getName()), fields[f].getType());
        }
    } else if (base == type_t::kindClock) {
        // The limit counts the spare clocks, so the message gives the limit with them taken off.
        if (ClockInfo::size() + spareClocks >= ClockInfo::kMaxClocks) {
            char message[kMessageSize];
            std::snprintf(message, sizeof message,
                          "Too many clocks: at most %d are supported, the reference clock included",
                          ClockInfo::kMaxClocks - spareClocks);
            throw ModelLoadError(message);
        }
        ClockInfo::addClock(name.c_str());
    } else if (base == type_t::kindChannel) {
        ChannelInfo::add(type.hasPrefix(prefixUrgent), type.hasPrefix(prefixBroadcast), name.c_str());
    } else if (base == type_t::kindInt) {
        // The value is taken before the constant test, so constants also keep the cursor in step.
        const int32_t value = frame.next();
        if (frame.constant) {
            ConstantInfo::add(value);
            return;
        }
        // With no declared range the variable spans the whole int32 range.
        int32_t lo = std::numeric_limits<int32_t>::min();
        int32_t hi = std::numeric_limits<int32_t>::max();
        const auto range = type.getRange();
        if (!range.first.empty()) {
            const auto bounds = frame.constants.evaluateRange(range);
            lo = bounds.first;
            // An empty range such as [5,2] becomes [5,5], so std::clamp gets lo <= hi; the initial
            // value is forced into the range, so int[0,5] x = 9 starts at 5.
            hi = std::max(bounds.first, bounds.second);
        }
        IntegerInfo::addVariable(name.c_str(), lo, hi, std::clamp(value, lo, hi));
    } else if (base == type_t::kindBool) {
        // Any nonzero initialiser is stored as 1.
        const int32_t value = frame.next() != 0 ? 1 : 0;
        if (frame.constant) {
            ConstantInfo::add(value);
        } else {
            IntegerInfo::addVariable(name.c_str(), 0, 1, value);
        }
    } else {
        throw Bug("Invalid variable type");
    }
}

// Appends the initial values of a type to out in declareVariable's order; clocks and channels add
// nothing.
void CommonBuilder::initialValues(const Frame& frame, const type_t& type, const expression_t& init,
                                  std::vector<int32_t>& out) const {
    const type_t base = type.getBase();
    if (base == type_t::kindArray) {
        const int32_t n = arraySize(frame, type);
        const type_t sub = type.getSub();
        // Without an initialiser one element's defaults are worked out once and repeated n times.
        if (init.empty()) {
            std::vector<int32_t> one;
            initialValues(frame, sub, init, one);
            for (int32_t i = 0; i < n; ++i) out.insert(out.end(), one.begin(), one.end());
        } else if (init.getKind() == nodeList) {
            if (init.getSize() != n) {
                throw ModelLoadError(("Initialiser of " + context + " does not match the array size").c_str());
            }
            for (int32_t i = 0; i < n; ++i) initialValues(frame, sub, init[i], out);
        } else {
            // An initialiser that is not a list, such as a constant array, is evaluated whole and
            // must give exactly one cell per scalar of the type.
            const std::size_t start = out.size();
            frame.constants.evaluate(init, out);
            // The evaluator yields one cell per scalar of the array.
            if (out.size() - start != static_cast<std::size_t>(frame.constants.sizeOfType(type))) {
                throw ModelLoadError(("Initialiser of " + context + " does not match the array size").c_str());
            }
        }
    } else if (base == type_t::kindRecord) {
        // Every field first gets its default, and the initialiser's elements then replace whole
        // fields. A list counts as named when its type is a record with one field per element.
        scope_t fields = type.getFields();
        std::vector<std::vector<int32_t>> values(static_cast<std::size_t>(fields.getSize()));
        for (int32_t f = 0; f < fields.getSize(); ++f) initialValues(frame, fields[f].getType(), {}, values[f]);
        if (!init.empty()) {
            if (init.getKind() != nodeList) {
                throw ModelLoadError(("Initialiser of " + context + " is not a list").c_str());
            }
            // Named elements replace their field; unnamed ones take the field after the
            // previous element's.
            const type_t listType = init.getType();
            const bool named = listType.getBase() == type_t::kindRecord && !listType.getFields().empty() &&
                               listType.getFields().getSize() == init.getSize();
            int32_t position = 0;
            for (int32_t i = 0; i < init.getSize(); ++i) {
                int32_t field = position;
                // An element with an empty name takes the field after the previous one; for
                // example {b: 1, 2} over fields a, b, c sets b to 1 and c to 2, leaving a at its
                // default.
                const std::string label = named ? listType.getFields()[i].getName() : std::string();
                if (!label.empty()) {
                    field = -1;
                    for (int32_t f = 0; f < fields.getSize(); ++f) {
                        // A name that matches no field leaves -1; when a field name repeats, the
                        // last match wins.
                        if (fields[f].getName() == label) field = f;
                    }
                }
                // Also refuses an unnamed element that runs past the last field.
                if (field < 0 || field >= fields.getSize()) {
                    throw ModelLoadError(("Initialiser of " + context + " does not match the record").c_str());
                }
                // A field set twice keeps only its later initialiser.
                values[field].clear();
                initialValues(frame, fields[field].getType(), init[i], values[field]);
                position = field + 1;
            }
        }
        for (const auto& v : values) out.insert(out.end(), v.begin(), v.end());
    } else if (base == type_t::kindInt) {
        // Not clamped here: declareVariable fits the value into the range.
        if (!init.empty()) {
            out.push_back(frame.constants.evaluate(init));
            return;
        }
        const auto range = type.getRange();
        if (range.first.empty()) {
            out.push_back(0);
            return;
        }
        const auto bounds = frame.constants.evaluateRange(range);
        // Without an initialiser a ranged int starts at 0 when 0 lies in the range, otherwise at
        // its lower bound: int[3,7] starts at 3 and int[-2,5] at 0.
        out.push_back(bounds.first <= 0 && 0 <= bounds.second ? 0 : bounds.first);
    } else if (base == type_t::kindBool) {
        out.push_back(init.empty() ? 0 : frame.constants.evaluate(init));
    }
    // Clocks and channels hold no initial value.
}

// Declares the process's variables first, so that the expression builder can resolve them, then
// builds one ControlState per location and one Transition per edge, and installs the Process at
// the process's index.
void CommonBuilder::visitProcess(process_t& p) {
    const std::string processName = p.symbol.getName();
    template_t* templ = p.templ;
    if (templ == nullptr) throw Bug("Process without template");
    declareFrame(p, templ->variables);
    Ref<ExpressionBuilder> builder = makeExpressionBuilder(p);

    // Location numbers are stored as int16_t and must fit.
    if (templ->locations.size() > static_cast<std::size_t>(std::numeric_limits<int16_t>::max())) {
        char message[kMessageSize];
        std::snprintf(message, sizeof message, "Too many locations in process %.64s: at most %d are supported",
                      processName.c_str(), static_cast<int>(std::numeric_limits<int16_t>::max()));
        throw ModelLoadError(message);
    }
    if (templ->init.empty() || templ->init.getData<location_t>() == nullptr) {
        throw ModelLoadError(("Process " + processName + " has no initial location").c_str());
    }
    Ref<Process> process(new Process(static_cast<int16_t>(templ->locations.size()), processName.c_str()));
    process->setInitial(static_cast<int16_t>(templ->init.getData<location_t>()->index));

    for (location_t& location : templ->locations) {
        const std::string name = location.symbol.getName();
        context = "the invariant of " + joinName(processName, name);
        const type_t type = location.symbol.getType();
        Ref<ControlState> state(new ControlState(static_cast<int16_t>(location.index), name.c_str(),
                                                 type.hasPrefix(prefixCommitted), type.hasPrefix(prefixUrgent)));
        Ref<AbstractTCTLExpression> invariant;
        // A missing invariant becomes the constant 1, which is always true.
        if (location.invariant.empty()) {
            invariant = new TCTLExpressionAdaptor(Ref<Expression>(new Constant(1)));
        } else {
            invariant = builder->buildFormula(location.invariant);
        }
        state->setInvariant(invariant, location.invariant.toString(true).c_str());
        process->setControlState(location.index, state);
    }

    // Edges are numbered 0, 1, ... in the template's order, and that number is the transition's
    // index within its process.
    std::vector<Ref<Transition>> edges;
    int32_t number = 0;
    for (transition_t& edge : templ->transitions) {
        context = "edge " + std::to_string(number) + " of process " + processName;
        Ref<Transition> t(new Transition());
        t->setIndex(number++);
        t->setProcessIndex(p.index);
        t->setSource(static_cast<int16_t>(edge.source->index));
        t->setTarget(static_cast<int16_t>(edge.target->index));

        expression_t integerPart, clockPart;
        // The guard is split into its integer part, compiled as an expression, and its clock part,
        // compiled as a formula; a missing part becomes the constant 1 at the guard's position, or
        // at a default position when there is no guard.
        splitGuard(edge.guard, integerPart, clockPart);
        const position_t at = edge.guard.empty() ? position_t() : edge.guard.getPosition();
        if (integerPart.empty()) integerPart = expression_t::createConstant(at, 1);
        if (clockPart.empty()) clockPart = expression_t::createConstant(at, 1);
        Ref<AbstractTCTLExpression> clockGuard = builder->buildFormula(clockPart);
        t->setGuard(builder->buildExpression(integerPart), clockGuard, edge.guard.toString(true).c_str());

        if (!edge.assign.empty()) {
            t->setAssign(builder->buildUpdate(edge.assign), edge.assign.toString(true).c_str());
        }

        // read holds the clocks named by the clock guard; reset holds the clocks that the update
        // writes on every path.
        std::set<int32_t> read, reset, ints;
        clockGuard->collectClocks(read);
        if (!edge.assign.empty()) collectWrites(p, edge.assign, ints, reset);
        t->setClockSets(read, reset);

        if (edge.sync.empty()) {
            // An edge without a synchronisation gets the constant 0 and the label "tau".
            t->setSync(Ref<Expression>(new Constant(0)), "tau");
        } else {
            t->setSync(builder->buildEffect(edge.sync), edge.sync.toString(true).c_str());
        }
        edges.push_back(t);
    }
    process->setTransitions(edges);
    system->setProcess(p.index, process);
}

// ---------------------------------------------------------------------------------------
// Definite writes

int32_t CommonBuilder::lookup(const process_t& process, const symbol_t& symbol) const {
    if (indices.contains(process.index, symbol) || indices.contains(IndexMap::kGlobal, symbol)) {
        return indices.getIndex(process.index, symbol);
    }
    return -1;
}

void CommonBuilder::collectWrites(const process_t& process, const expression_t& update, std::set<int32_t>& ints,
                                  std::set<int32_t>& clocks) const {
    collect(process, update, ints, clocks);
}

// Adds the integer and clock indices that evaluating e certainly writes. Operands are walked
// before the assignment's own target is added, so nested writes such as a[i = 1] = 0 count too.
// Kinds not listed, apart from binary operators other than opRate, add nothing.
void CommonBuilder::collect(const process_t& p, const expression_t& e, std::set<int32_t>& ints,
                            std::set<int32_t>& clocks) const {
    if (e.empty()) return;
    const int32_t kind = e.getKind();
    if (isAssignmentKind(kind)) {
        collect(p, e[0], ints, clocks);
        collect(p, e[1], ints, clocks);
        scalars(p, e[0], ints, clocks);
        return;
    }
    switch (kind) {
        case nodePostIncrement:
        case nodePreIncrement:
        case nodePostDecrement:
        case nodePreDecrement:
            collect(p, e[0], ints, clocks);
            scalars(p, e[0], ints, clocks);
            return;
        case opAnd:
        case opOr:
            // The right operand may not be evaluated.
            collect(p, e[0], ints, clocks);
            return;
        // The condition is always evaluated; of the two branches only the writes that both make
        // are certain.
        case nodeInlineIf: {
            collect(p, e[0], ints, clocks);
            std::set<int32_t> ia, ca, ib, cb;
            collect(p, e[1], ia, ca);
            collect(p, e[2], ib, cb);
            addAll(ints, intersection(ia, ib));
            addAll(clocks, intersection(ca, cb));
            return;
        }
        case opNot:
        case nodeNegate:
        case nodeMember:
            collect(p, e[0], ints, clocks);
            return;
        case nodeIndex:
        case nodeComma:
            collect(p, e[0], ints, clocks);
            collect(p, e[1], ints, clocks);
            return;
        default:
            if (kind != opRate && isBinaryOperatorKind(kind)) {
                collect(p, e[0], ints, clocks);
                collect(p, e[1], ints, clocks);
            }
            return;
    }
}

// Adds the indices that the assignment target t designates when they can be fixed without running
// the code; when it cannot tell, it adds nothing, so the sets never hold an index that might not
// be written.
void CommonBuilder::scalars(const process_t& p, const expression_t& t, std::set<int32_t>& ints,
                            std::set<int32_t>& clocks) const {
    if (t.empty()) return;
    const int32_t kind = t.getKind();
    if (kind == nodeIdentifier) {
        const symbol_t symbol = t.getSymbol();
        // A parameter bound in the process's mapping designates whatever its argument designates.
        auto bound = p.mapping.find(symbol);
        if (bound != p.mapping.end()) {
            scalars(p, bound->second, ints, clocks);
            return;
        }
        const type_t type = symbol.getType();
        // Constants are never written; their indices are not integer indices either.
        if (type.hasPrefix(prefixConst)) return;
        const int32_t first = lookup(p, symbol);
        if (first < 0) return;
        const type_t base = elementType(type).getBase();
        std::set<int32_t>* into = nullptr;
        if (base == type_t::kindClock) {
            into = &clocks;
        } else if (isIntOrBool(base) || base == type_t::kindRecord) {
            into = &ints;
        } else {
            return;
        }
        Interpreter sizes(document->getConstantValuation());
        sizes.addValuation(p.mapping);
        const int32_t n = sizes.sizeOfType(type);
        // A whole variable covers its first index and the ones after it; for example int a[3] at
        // index 10 gives 10, 11 and 12.
        for (int32_t i = 0; i < n; ++i) into->insert(first + i);
        return;
    }
    if (kind == nodeIndex) {
        const type_t array = t[0].getType();
        if (array.getBase() != type_t::kindArray) return;
        int32_t v = 0;
        try {
            RangeChecker checker(*document, p);
            const range_t r = checker.getRange(t[1]);
            // Only an index whose range is a single value designates one element; a[i] with i in
            // [0,2] adds nothing.
            if (r.lower != r.upper) return;
            v = r.lower;
        } catch (const UndefinedRangeException&) {
            return;
        }
        Interpreter sizes(document->getConstantValuation());
        sizes.addValuation(p.mapping);
        const int32_t size = sizes.evaluate(array.getArraySize());
        // An element outside the array is never written: nothing is certain there.
        if (v < 0 || v >= size) return;
        std::set<int32_t> ia, ca;
        scalars(p, t[0], ia, ca);
        const type_t base = elementType(array).getBase();
        const bool clock = base == type_t::kindClock;
        const std::set<int32_t>& whole = clock ? ca : ia;
        if (whole.empty()) return;
        const int32_t n = sizes.sizeOfType(array.getSub());
        // The element's cells start at the array's lowest index plus v times the element size; for
        // example int a[4][2] at 20 with a[1] gives 22 and 23.
        const int64_t first = static_cast<int64_t>(*whole.begin()) + static_cast<int64_t>(v) * n;
        for (int32_t i = 0; i < n; ++i) (clock ? clocks : ints).insert(static_cast<int32_t>(first + i));
        return;
    }
    // A member's cells follow the sizes of the fields before it; for example field b of {int a[2];
    // bool b;} at 5 is index 7. Only integer indices are added here.
    if (kind == nodeMember) {
        const type_t record = t[0].getType();
        if (record.getBase() != type_t::kindRecord) return;
        scope_t fields = record.getFields();
        const int32_t m = t.getValue();
        if (m < 0 || m >= fields.getSize()) return;
        std::set<int32_t> ia, ca;
        scalars(p, t[0], ia, ca);
        if (ia.empty()) return;
        Interpreter sizes(document->getConstantValuation());
        sizes.addValuation(p.mapping);
        int32_t offset = 0;
        for (int32_t f = 0; f < m; ++f) offset += sizes.sizeOfType(fields[f].getType());
        const int32_t n = sizes.sizeOfType(fields[m].getType());
        for (int32_t i = 0; i < n; ++i) ints.insert(*ia.begin() + offset + i);
        return;
    }
    // An assignment or pre-increment used as a target designates its left operand.
    if (isAssignmentKind(kind) || kind == nodePreIncrement || kind == nodePreDecrement) {
        scalars(p, t[0], ints, clocks);
        return;
    }
    if (kind == nodeInlineIf) {
        std::set<int32_t> ia, ca, ib, cb;
        scalars(p, t[1], ia, ca);
        scalars(p, t[2], ib, cb);
        addAll(ints, intersection(ia, ib));
        addAll(clocks, intersection(ca, cb));
        return;
    }
    // A comma expression designates its right operand.
    if (kind == nodeComma) scalars(p, t[1], ints, clocks);
}
