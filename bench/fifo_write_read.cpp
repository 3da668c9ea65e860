// A frame written into the FIFO and read back out, against two plain memcpy calls of the same
// bytes (into a ring and out of it): what the FIFO adds is its bookkeeping. Compare
// fifo-write-read/N with memcpy-pair/N; at 84 bytes, a full message of the channel, the FIFO
// should stay within 3 times the pair. fifo-write-read-user/N reads each frame into a process's
// user memory with the message channel's copy routine (copy_to_user after access_ok), in a
// system call of a process of the emulated board.

#include <benchmark/benchmark.h>

#include <emu/boot.h>
#include <emu/memory.h>
#include <emu/process.h>
#include "kernel/syscall.h"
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

// The message channel's read-side copy routine: what access_ok refuses is not copied at all.
unsigned long channel_copy_to_user(void *dst, const void *src, unsigned long count)
{
    if (!tolm_k_access_ok(TOLM_K_VERIFY_WRITE, dst, count))
        return count;
    return tolm_k_copy_to_user(dst, src, count);
}

void fifo_write_read_user(benchmark::State &state)
{
    emu::boot();
    const emu::Pid reader = emu::spawn("reader");
    const long page = emu::map(reader, 0, emu::page_size, emu::prot_read | emu::prot_write);
    const int length = static_cast<int>(state.range(0));
    long missed = page > 0 ? 0 : 1;
    if (page > 0)
        missed =
            emu::run(reader, [&] {
                return kernel::syscall([&] {
                    alignas(8) unsigned char block[block_size];
                    unsigned char in[capacity] = {1};
                    void *out = reinterpret_cast<void *>(static_cast<std::uintptr_t>(page));
                    mf_fifo *fifo = mf_init(block, block_size, slots);
                    long short_reads = 0;
                    for (auto _ : state) {
                        benchmark::DoNotOptimize(mf_write_frame_fct(fifo, in, length, nullptr));
                        short_reads +=
                            mf_read_frame_fct(fifo, out, capacity, channel_copy_to_user) != length;
                        benchmark::ClobberMemory();
                    }
                    return short_reads;
                });
            }).value;
    emu::shutdown();
    if (missed != 0)
        state.SkipWithError("a frame did not reach user memory");
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * length);
}
BENCHMARK(fifo_write_read_user)->Name("fifo-write-read-user")->Arg(1)->Arg(16)->Arg(84);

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
