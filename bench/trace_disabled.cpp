// A TRACE call whose level is disabled must cost no more than 1.5 times an empty out-of-line call:
// an out-of-line function of driver code holding one disabled TRACE is timed against an empty one.
//
// Calls this short take a nanosecond or two, and the address of the loop's stack frame alone can
// shift either by a nanosecond (aliasing in the CPU's load and store tracking). So both run through
// the same loop at a range of stack offsets, interleaved and repeated, and the fastest run of each
// is compared: noise and unlucky layouts only ever add time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "trace_calls.h"

namespace
{

constexpr double max_ratio = 1.5;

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
BENCHMARK(empty_out_of_line_call)->DenseRange(0, 240, 16);

void disabled_trace(benchmark::State &state)
{
    debug_level = 0;
    at_stack_offset(state, disabled_trace_call);
}
BENCHMARK(disabled_trace)->DenseRange(0, 240, 16);

// Keeps the fastest time per iteration of each benchmark, over all its offsets and repetitions,
// while the console shows every run.
class FastestRun : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            auto [it, fresh] = fastest.try_emplace(run.run_name.function_name,
                                                   std::numeric_limits<double>::infinity());
            it->second = std::min(it->second, run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> fastest;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    FastestRun reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto empty = reporter.fastest.find("empty_out_of_line_call");
    auto trace = reporter.fastest.find("disabled_trace");
    if (empty == reporter.fastest.end() || trace == reporter.fastest.end()) {
        std::fprintf(stderr, "both benchmarks must run for the comparison\n");
        return 2;
    }
    double ratio = trace->second / empty->second;
    std::printf("disabled TRACE call %.3f ns, empty call %.3f ns: ratio %.2f (limit %.2f)\n",
                trace->second, empty->second, ratio, max_ratio);
    return ratio <= max_ratio ? 0 : 1;
}
