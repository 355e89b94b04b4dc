/*
 * Defines the two shared constants; their Refs keep them alive until exit.
 */
#include "loading/SharedConstants.h"

const Ref<Constant> sharedFalse(new Constant(0));
const Ref<Constant> sharedTrue(new Constant(1));
