/*
 * Leaves the calling thread's priority alone and returns a fixed answer.
 */
#include "engine/realtime.h"

RealtimeGrant PromoteThisThread() { return {false, "the sample thread runs at normal priority"}; }
