#ifndef TOLM_BENCH_TRACE_CALLS_H
#define TOLM_BENCH_TRACE_CALLS_H

// What the benchmark calls: a function of the driver's code whose one statement is a TRACE call,
// and an empty function with the same signature. debug_level is the driver's (C++ linkage; u32 is
// unsigned int).

extern unsigned int debug_level;
void disabled_trace_call(int value);
void empty_call(int value);

#endif
