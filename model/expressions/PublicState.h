#ifndef OSTREL_MODEL_EXPRESSIONS_PUBLIC_STATE_H
#define OSTREL_MODEL_EXPRESSIONS_PUBLIC_STATE_H

#include <cstdint>

class GlobalState;

// What expressions, formulas and compiled code may read and change in a state. Implemented by
// GlobalState itself and by wrappers that only record what would be done to it.
//
// The destructor is protected: a state is never deleted through this interface (heap states go
// through GlobalState::destroy, compact ones back to their allocator, wrappers live on the
// stack), and this way a stray delete does not compile.
class PublicState {
public:
    // The value array, indexed by IntegerInfo variable index (hidden variables last); read and
    // written in place.
    virtual int32_t* getVariables() = 0;
    // Intersects the clock part with x_i - x_j bounded by the raw bound; false when the clock
    // part became empty. Wrappers that only record answer true.
    virtual bool constrain(int32_t i, int32_t j, int32_t raw) = 0;
    // clock := value.
    virtual void reset(int32_t clock, int32_t value) = 0;
    virtual int32_t getCounterA() = 0;
    virtual void setCounterA(int32_t value) = 0;
    virtual int32_t getCost() = 0;
    virtual void setCounterB(int32_t value) = 0;
    virtual int32_t getCounterB() = 0;
    virtual void addCost(int32_t amount) = 0;
    // The location index of a process.
    virtual int32_t getLocation(int32_t process) = 0;
    // The underlying symbolic state; wrappers throw Bug.
    virtual GlobalState* getGlobalState() = 0;

protected:
    PublicState() = default;
    PublicState(const PublicState&) = default;
    PublicState& operator=(const PublicState&) = default;
    virtual ~PublicState() = default;
};

#endif
