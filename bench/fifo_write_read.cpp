// A frame written into the FIFO and read back out, against two plain memcpy calls of the same
// bytes (into a ring and out of it): what the FIFO adds is its bookkeeping. Compare
// fifo-write-read/N with memcpy-pair/N; at 84 bytes, a full message of the channel, the FIFO
// should stay within 3 times the pair.

#include <benchmark/benchmark.h>

#include "mrfifo.h"

namespace
{

// The message channel's geometry: 256 bytes, 16 slots, 84 bytes of data.
constexpr unsigned int block_size = 256;
constexpr int slots = 16;
constexpr int capacity = 84;

void fifo_write_read(benchmark::State &state)
{
    alignas(8) unsigned char block[block_size];
    unsigned char in[capacity] = {1}, out[capacity];
    int length = static_cast<int>(state.range(0));
    mf_fifo *fifo = mf_init(block, block_size, slots);
    for (auto _ : state) {
        benchmark::DoNotOptimize(mf_write_frame_fct(fifo, in, length, nullptr));
        benchmark::DoNotOptimize(mf_read_frame_fct(fifo, out, capacity, nullptr));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * length);
}
BENCHMARK(fifo_write_read)->Name("fifo-write-read")->Arg(1)->Arg(16)->Arg(84);

// The same bytes through a ring of the same size, without any bookkeeping.
void memcpy_pair(benchmark::State &state)
{
    unsigned char ring[capacity], in[capacity] = {1}, out[capacity];
    std::size_t length = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(length);
        __builtin_memcpy(ring, in, length);
        benchmark::ClobberMemory();
        __builtin_memcpy(out, ring, length);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * length);
}
BENCHMARK(memcpy_pair)->Name("memcpy-pair")->Arg(1)->Arg(16)->Arg(84);

} // namespace

BENCHMARK_MAIN();
