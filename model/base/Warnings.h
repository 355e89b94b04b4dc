#ifndef OSTREL_MODEL_BASE_WARNINGS_H
#define OSTREL_MODEL_BASE_WARNINGS_H

// The process-wide switch for evaluation warnings on standard error (division by zero, values
// out of range, expressions that cannot be evaluated). Off at start; the verification driver
// sets it from its options, and the server never turns it on.
class Warnings {
public:
    static bool enabled() { return flag; }
    static void setEnabled(bool on) { flag = on; }

private:
    static inline bool flag = false;
};

#endif
