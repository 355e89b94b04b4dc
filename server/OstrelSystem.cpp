#include "server/OstrelSystem.h"

#include <cstdio>
#include <new>

#include "constraints/Cdd.h"
#include "engine/stages/NewTransitionFilter.h"
#include "engine/pw/GlobalStateReferenceWrapper.h"
#include "engine/pipeline/PropertyValue.h"
#include "engine/trace/TraceSimulation.h"
#include "loading/InternalBuilder.h"
#include "loading/ModelLoadError.h"
#include "model/base/Bug.h"
#include "model/tables/ChannelInfo.h"
#include "model/runtime/ClockAssign.h"
#include "model/tables/ClockInfo.h"
#include "model/tables/ConstantInfo.h"
#include "model/states/GlobalState.h"
#include "model/tables/IntegerInfo.h"
#include "model/base/Message.h"
#include "model/states/NewChunkAllocator.h"
#include "model/runtime/System.h"
#include "model/zones/UnpackedRegion.h"
#include "server/SystemException.h"

OstrelSystem::OstrelSystem(KIVO::TimedAutomataSystem* document, bool tau, bool depth) : document(document) {
    try {
        load(tau, depth);
    } catch (...) {
        // The destructor does not run for a half-built object.
        cleanup();
        throw;
    }
}

OstrelSystem::~OstrelSystem() { cleanup(); }

void OstrelSystem::load(bool tau, bool depth) {
    if (loadedSystem) throw Bug("Internal server error");
    ownsGlobals = true;

    builder = new InternalBuilder(document);
    // One clock is kept free for "#tau", so the model's clocks plus it fit a zone.
    loadedSystem = builder->build(tau ? 1 : 0);

    if (tau) ClockInfo::setTauIndex(ClockInfo::addClock("#tau"));
    if (depth) loadedSystem->addDepthCounter();
    // The builder refused every declaration that made the state too large; the clocks
    // declared after it and the hidden clock and counter are counted here.
    if (loadedSystem->stateSize() > CommonBuilder::kMaxStateBytes) {
        char message[kMessageSize];
        std::snprintf(message, sizeof message,
                      "State too large: the model needs %d bytes in every state; a state may take at most %lld bytes",
                      loadedSystem->stateSize(), static_cast<long long>(CommonBuilder::kMaxStateBytes));
        throw ModelLoadError(message);
    }
    loadedSystem->analyse();

    // Any narrower width would make the deadlock computation of a state with many
    // distinct guard bounds on one clock fail.
    int status = cdd_init(CDD_MAX_SUPPORTED_WIDTH, 10000, 10000);
    if (status == CDD_ERR_MEMORY) throw std::bad_alloc();
    if (status != 0) throw Bug("Internal server error");
    diagramsStarted = true;
    cdd_set_gc_handler(nullptr);
    cdd_set_rehash_handler(nullptr);
    cdd_add_clocks(ClockInfo::size());

    allocator = NewChunkAllocator::create(static_cast<std::size_t>(loadedSystem->stateSize()));
}

void OstrelSystem::cleanup() {
    if (!ownsGlobals) return;
    ownsGlobals = false;
    if (diagramsStarted) cdd_done();
    diagramsStarted = false;
    loadedSystem = nullptr;
    ClockInfo::setTauIndex(-1);
    ChannelInfo::clear();
    ClockInfo::clear();
    IntegerInfo::clear();
    ConstantInfo::clear();
    GlobalState::setRelationKey(nullptr);
    ClockAssign::clearNonZeroReset();
}

GlobalState* OstrelSystem::allocateState() {
    return GlobalState::placeCompact(loadedSystem->getProcessCount(), IntegerInfo::size(), ClockInfo::size(),
                                     allocator->allocate());
}

void OstrelSystem::freeState(GlobalState* state) { allocator->deallocate(state); }

GlobalState* OstrelSystem::getInitialState() {
    GlobalState* initial = loadedSystem->initialState();
    void* block = nullptr;
    try {
        block = allocator->allocate();
        GlobalState* copy = initial->copyInto(block);
        initial->destroy();
        return copy;
    } catch (...) {
        if (block) allocator->deallocate(block);
        initial->destroy();
        throw;
    }
}

Ref<PropertyBuilder> OstrelSystem::makePropertyBuilder() { return Ref<PropertyBuilder>(new PropertyBuilder(builder)); }

void OstrelSystem::getTransitions(GlobalState* state, std::vector<CollectSuccessorSink::Entry>& out) {
    if (state->getZone()->isEmpty()) return;
    // Nothing leaves a state whose invariants cannot be evaluated: like the search, the
    // simulator takes it for no state (getSuccessor from it answers none either).
    if (!loadedSystem->canEvaluateInvariants(state)) return;
    GlobalStateReferenceWrapper reference(state);
    NewTransitionFilter selection;
    selection.setProperty("system", PropertyValue(loadedSystem.get()));
    selection.setProperty("allocator", PropertyValue(allocator.get()));
    EvaluateClockGuardFilter guards(allocator);
    CollectSuccessorSink sink(&out);
    selection.connect(&guards);
    guards.connect(&sink);
    selection.put(&reference);
}

GlobalState* OstrelSystem::getSuccessor(GlobalState* state, Ref<Trace> trace) {
    if (state->getZone()->isEmpty()) return nullptr;
    try {
        TraceSimulation simulation(trace, loadedSystem, allocator, state);
        while (!simulation.atEnd()) simulation.step();
        GlobalState* reached = simulation.getState();
        if (reached == nullptr) return nullptr;
        void* block = allocator->allocate();
        return reached->copyInto(block);
    } catch (const std::bad_alloc&) {
        // Out of memory is the client's to hear about, not a failed step.
        throw;
    } catch (const std::exception& e) {
        throw SystemException(e.what());
    }
}
