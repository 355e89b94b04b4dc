/*
 * The property hooks default to doing nothing; destroy deletes through the virtual destructor.
 */
#include "model/base/Object.h"

void Object::setProperty(const char*, void*) {}

void* Object::getProperty(const char*) { return nullptr; }

void Object::destroy() { delete this; }
