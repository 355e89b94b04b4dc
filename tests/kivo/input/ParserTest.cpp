#include "RecordingBuilder.h"
