#ifndef OSTREL_ENGINE_STAGES_REDUCTIONMODE_H
#define OSTREL_ENGINE_STAGES_REDUCTIONMODE_H

// The process-wide rule by which successors may be left out of the passed list: 0 keeps
// every state, 1 leaves out transient states reached while some process is committed, 2
// leaves out every transient state. Set by the verification driver; 1 at start.
class ReductionMode {
public:
    static int get() { return mode; }
    static void set(int value) { mode = value; }

private:
    static inline int mode = 1;
};

#endif
