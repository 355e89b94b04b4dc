#ifndef OSTREL_ENGINE_PW_PURESOURCE_H
#define OSTREL_ENGINE_PW_PURESOURCE_H

#include "engine/pw/Connectable.h"
#include "engine/pw/Source.h"

// A stage that only hands items out on request.
template <class T>
class PureSource : public Connectable, public Source<T> {};

#endif
