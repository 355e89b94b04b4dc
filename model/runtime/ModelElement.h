#ifndef OSTREL_MODEL_RUNTIME_MODEL_ELEMENT_H
#define OSTREL_MODEL_RUNTIME_MODEL_ELEMENT_H

class ModelVisitor;

// Second base of the runtime model classes (system, processes, locations, edges). A walk from
// the system reports every location and edge of a process before the process, and every
// process before the system.
class ModelElement {
public:
    virtual ~ModelElement() = default;
    virtual void accept(ModelVisitor* visitor) = 0;
};

#endif
