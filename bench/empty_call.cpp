#include "trace_calls.h"

// A translation unit of its own, so the call cannot be inlined or dropped.
__attribute__((noinline)) void empty_call(int) {}
