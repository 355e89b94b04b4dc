/*
 * Untyped settings raise a Bug; typed settings are ignored unless a stage overrides them.
 */
#include "engine/pipeline/Connectable.h"

#include "model/base/Bug.h"

void Connectable::setProperty(const char* name, void*) {
    throw Bug("Untyped value for the pipeline setting %s", name);
}

void Connectable::setProperty(const char*, const PropertyValue&) {}
