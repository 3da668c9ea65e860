// The event channel's round trip: a process raises an event through the source owner's control
// file (board_events.ko's /proc/board/events, whose write sets the source's flag and wakes the
// channel), polls minor 1 until it is readable and reads the event snapshot. Against
// pipe-poll-read, the same line written to a pipe, polled and read back on one host thread: the
// board's path runs on the process's host thread alone. An iteration is one round trip.

#include <benchmark/benchmark.h>

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <emu/boot.h>
#include <emu/fcntl.h>
#include <emu/fs.h>
#include <emu/memory.h>
#include <emu/modules.h>
#include <emu/process.h>
#include <emu/stat.h>

namespace
{

// One source's record with its flag (bit 0) set: the event, raised anew by every write.
constexpr char raise_line[] = "tolm_cub 83\n";
constexpr std::uint32_t raise_length = sizeof(raise_line) - 1;
constexpr std::uint32_t snapshot_size = 232;
constexpr std::int16_t board_pollin = 0x1;

void event_path(benchmark::State &state)
{
    emu::boot();
    const emu::Pid proc = emu::spawn("reader");
    long failed = 1;
    const long page = emu::map(proc, 0, emu::page_size, emu::prot_read | emu::prot_write);
    const auto line = static_cast<emu::UserAddr>(page);
    const emu::UserAddr fds = line + 64, buf = line + 128;
    auto load = [&](const char *name) {
        const std::string path = emu::module_path(name);
        return emu::run(proc, [&] { return emu::sys_init_module(path.c_str(), ""); }).value == 0;
    };
    if (page > 0 && load("board_events") && load("tolm")) {
        emu::poke(proc, line, raise_line, raise_length);
        failed = emu::run(proc, [&] {
                     const int text =
                         static_cast<int>(emu::sys_open("/proc/driver/tolm", emu::board_O_RDONLY));
                     const long n = emu::sys_read(text, buf, 16);
                     emu::sys_close(text);
                     char major[17] = {};
                     if (n <= 0)
                         return 1L;
                     emu::peek(proc, buf, major, static_cast<std::size_t>(n));
                     emu::sys_mknod("/dev/tolm1", emu::board_S_IFCHR | 0600,
                                    emu::make_dev(std::stoul(major), 1));
                     const int fd =
                         static_cast<int>(emu::sys_open("/dev/tolm1", emu::board_O_RDWR));
                     const int events =
                         static_cast<int>(emu::sys_open("/proc/board/events", emu::board_O_WRONLY));
                     if (fd < 0 || events < 0)
                         return 1L;
                     const emu::PollFd entry{fd, board_pollin, 0};
                     emu::poke(proc, fds, &entry, sizeof(entry));
                     long misses = 0;
                     for (auto _ : state) {
                         emu::sys_write(events, line, raise_length);
                         misses += emu::sys_poll(fds, 1, -1) != 1;
                         misses += emu::sys_read(fd, buf, snapshot_size) != snapshot_size;
                     }
                     return misses;
                 }).value;
    }
    emu::shutdown();
    if (failed != 0)
        state.SkipWithError("an event was not raised, polled and read");
}

void pipe_poll_read(benchmark::State &state)
{
    int fds[2];
    if (pipe(fds) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    char buf[snapshot_size];
    pollfd entry{fds[0], POLLIN, 0};
    for (auto _ : state) {
        static_cast<void>(write(fds[1], raise_line, raise_length));
        if (poll(&entry, 1, -1) != 1 || read(fds[0], buf, sizeof(buf)) != raise_length)
            state.SkipWithError("the line did not come back");
    }
    close(fds[0]);
    close(fds[1]);
}

BENCHMARK(event_path)->Name("event-path")->UseRealTime();
BENCHMARK(pipe_poll_read)->Name("pipe-poll-read")->UseRealTime();

} // namespace

BENCHMARK_MAIN();
