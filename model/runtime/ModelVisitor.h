#ifndef OSTREL_MODEL_RUNTIME_MODEL_VISITOR_H
#define OSTREL_MODEL_RUNTIME_MODEL_VISITOR_H

class System;
class Process;
class ControlState;
class Transition;

// Walks over the runtime model; every operation does nothing by default.
class ModelVisitor {
public:
    virtual ~ModelVisitor() = default;
    virtual void visitSystem(System*) {}
    virtual void visitProcess(Process*) {}
    virtual void visitControlState(ControlState*) {}
    virtual void visitTransition(Transition*) {}
};

#endif
