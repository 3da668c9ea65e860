// A TRACE call whose level is disabled, against an empty out-of-line call: an out-of-line function
// of driver code holding one disabled TRACE, and an empty one with the same signature.
//
// Calls this short take a nanosecond or two, and the address of the loop's stack frame alone can
// shift either by a nanosecond (aliasing in the CPU's load and store tracking). So both run through
// the same loop at a range of stack offsets, and the figure compares the fastest run of each over
// all offsets and repetitions: noise and unlucky layouts only ever add time.

#include <benchmark/benchmark.h>

#include "trace_calls.h"

namespace
{

using call_fn = void (*)(int value);

// One loop for both calls, so that the timed code is the same instructions at the same address and
// only the callee differs; the pointer is laundered so the compiler cannot specialise the loop.
__attribute__((noinline)) void call_loop(benchmark::State &state, call_fn fn)
{
    benchmark::DoNotOptimize(fn);
    int i = 0;
    for (auto _ : state)
        fn(i++);
}

// Runs the loop with its frame moved down by the benchmark's argument, in bytes.
void at_stack_offset(benchmark::State &state, call_fn fn)
{
    void *pad = __builtin_alloca(state.range(0));
    benchmark::DoNotOptimize(pad);
    call_loop(state, fn);
}

void empty_out_of_line_call(benchmark::State &state)
{
    at_stack_offset(state, empty_call);
}
BENCHMARK(empty_out_of_line_call)->Name("empty-call")->DenseRange(0, 240, 16)->MinTime(0.01);

void disabled_trace(benchmark::State &state)
{
    debug_level = 0;
    at_stack_offset(state, disabled_trace_call);
}
BENCHMARK(disabled_trace)->Name("disabled-trace")->DenseRange(0, 240, 16)->MinTime(0.01);

} // namespace

BENCHMARK_MAIN();
