#ifndef OSTREL_LOADING_COMMON_BUILDER_H
#define OSTREL_LOADING_COMMON_BUILDER_H

#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "kivo/semantics/Expression.h"
#include "kivo/semantics/Interpreter.h"
#include "kivo/semantics/SystemVisitor.h"
#include "kivo/semantics/TimedAutomataSystem.h"
#include "loading/ExpressionBuilder.h"
#include "loading/IndexMap.h"
#include "model/base/Object.h"
#include "model/base/Ref.h"
#include "model/runtime/System.h"

// Flattens a checked parsed model into the runtime model: one Process per process of the
// system line, one ControlState per location, one Transition per edge, and every scalar of
// every clock, variable, channel and constant in the global tables (process-local ones once
// per process, named "P.x"). Kept after loading, so that queries resolve names through the
// index map.
//
// Table order: the globals in declaration order ("t(0)" first, the reference clock), then
// process by process in system-line order its template's variables; arrays element by
// element ("%s[%i]"), records field by field ("%s.%s").
class CommonBuilder : public Object, public KIVO::SystemVisitor {
public:
    // The model is not owned and must outlive the builder.
    explicit CommonBuilder(KIVO::TimedAutomataSystem* document);
    ~CommonBuilder() override;
    CommonBuilder(const CommonBuilder&) = delete;
    CommonBuilder& operator=(const CommonBuilder&) = delete;

    // Builds the System once and fills the global tables, which must be empty. spareClocks
    // clocks are kept free for the caller to add after the model's (the hidden "#tau").
    // A model the runtime cannot hold, or whose declarations or labels cannot be evaluated
    // or compiled, throws ModelLoadError; any failure (Bug and out of memory pass through
    // unchanged) first clears the global tables, the map and the System handle, so nothing
    // of a failed load survives to the next one.
    Ref<System> build(int32_t spareClocks = 0);

    void setIndex(int32_t scope, const KIVO::symbol_t& symbol, int32_t index);
    // The entry of (scope, symbol), else the global one. Bug when there is neither.
    int32_t getIndex(int32_t scope, const KIVO::symbol_t& symbol) const;
    const IndexMap& getIndexMap() const { return indices; }
    KIVO::TimedAutomataSystem* getDocument() const { return document; }
    const Ref<System>& getSystem() const { return system; }

    // Adds to ints and clocks the table indices that evaluating the update writes for
    // certain: only the left operand of && and ||, the common writes of both branches of
    // c ? a : b, and array elements only at an index that has a single possible value.
    // The active-clock analysis relies on the clock set never holding a clock that some
    // run of the update leaves unchanged.
    void collectWrites(const KIVO::process_t& process, const KIVO::expression_t& update,
                       std::set<int32_t>& ints, std::set<int32_t>& clocks) const;

    // Splits a guard into its integer and its clock part (either may come back empty).
    static void splitGuard(const KIVO::expression_t& guard, KIVO::expression_t& integerPart,
                           KIVO::expression_t& clockPart);

    // The expression builder for the process record (index -1 and no symbol: the global
    // scope, used for queries).
    virtual Ref<ExpressionBuilder> makeExpressionBuilder(const KIVO::process_t& process) = 0;
    void visitProcess(KIVO::process_t& process) override;

    // Flattened names are cut to this many characters.
    static constexpr std::size_t kMaxNameLength = 1023;
    // The largest state a model may have, in bytes. Every allocator carves its first chunk
    // for 32 states and a search keeps several allocators besides its passed list, so on a
    // target with about 3 GiB of address space a state of 1 MiB still leaves room for a few
    // thousand states; a larger one could be loaded but hardly explored. A declaration
    // that alone or with the ones before it makes the state larger is refused before any
    // of it is built.
    static constexpr int64_t kMaxStateBytes = int64_t(1) << 20;

private:
    struct Frame;
    // Undoes a failed build.
    void abandon();
    void declareFrame(const KIVO::process_t& process, std::list<KIVO::variable_t>& variables);
    void declareVariable(Frame& frame, const std::string& name, const KIVO::type_t& type);
    void initialValues(const Frame& frame, const KIVO::type_t& type, const KIVO::expression_t& init,
                       std::vector<int32_t>& out) const;
    int32_t arraySize(const Frame& frame, const KIVO::type_t& array) const;
    // The number of scalars of a value of the type, saturated at kManyScalars.
    int64_t scalarCount(const Frame& frame, const KIVO::type_t& type) const;
    static constexpr int64_t kManyScalars = int64_t(1) << 40;
    // ModelLoadError when the integers of a variable (count scalars) make the state too large.
    void checkStateRoom(const std::string& name, int64_t count) const;
    // ModelLoadError when count more channels exceed ChannelInfo::kMaxChannels.
    void checkChannelRoom(const std::string& name, int64_t count) const;
    void scalars(const KIVO::process_t& process, const KIVO::expression_t& target,
                 std::set<int32_t>& ints, std::set<int32_t>& clocks) const;
    void collect(const KIVO::process_t& process, const KIVO::expression_t& e, std::set<int32_t>& ints,
                 std::set<int32_t>& clocks) const;
    int32_t lookup(const KIVO::process_t& process, const KIVO::symbol_t& symbol) const;

    KIVO::TimedAutomataSystem* document;
    Ref<System> system;
    IndexMap indices;
    int32_t spareClocks = 0;
    // What is being loaded, for the messages of ModelLoadError.
    std::string context;
};

#endif
