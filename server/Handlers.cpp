#include "server/Handlers.h"
