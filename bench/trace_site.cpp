// Compiled as driver code: one TRACE call at a level that the benchmark keeps disabled.

#include "trace.h"

void disabled_trace_call(int value)
{
    TRACE(TRACE_INFO, "value %d\n", value);
}
