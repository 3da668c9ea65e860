// The one CPU's paths between tasks, each beside the host's nearest equivalent between two threads:
//   kthread-reader/one-in-flight: a kernel thread (feeder.ko, ahead=0) sends each 84-byte message
//     to a process asleep in read, which asked for it; against pipe-ping-pong, one 84-byte
//     message each way between two host threads over two pipes.
//   kthread-reader/streaming: the same thread runs ahead into its 16-slot queue (ahead=16) while
//   the
//     process reads one message at a time; against pipe-stream, a host thread writing 84-byte
//     messages into a pipe that another one reads.
//   process-round-trip: two processes exchange a message through two mailboxes (mailbox.ko), a
//     write to one and a read of the other each; against pipe-ping-pong.
//   pipe-one-thread: the baseline of both kthread-reader figures, which run on the reader's host
//     thread alone (the kernel thread's code is run by the thread that hands it the CPU): an
//     84-byte message written to a pipe and read back on one host thread.
//   uncontended-call: a read of /dev/null by the board's only process; against host-read-dev-null.
//   console-line: what the console does for one line of a script, a read of /dev/null started in
//     an idle process, the board settled and the call's result taken; against pipe-ping-pong,
//     one hand-over to another host thread and one back.
//   poller-wake: sixteen processes block in poll on a vfs_probe.ko device and one write to its
//     proc file wakes them all; an iteration is the sixteen put to sleep, woken and their results
//     taken. Against pipe-poller-wake: sixteen host threads polling one pipe, woken by one write.
// An iteration is one message, one round trip or one call.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <emu/boot.h>
#include <emu/fcntl.h>
#include <emu/fs.h>
#include <emu/memory.h>
#include <emu/modules.h>
#include <emu/process.h>
#include <emu/stat.h>

namespace
{

constexpr std::uint32_t message_length = 84;
constexpr std::uint32_t feeder_major = 240;
constexpr std::uint32_t mailbox_major = 241;
constexpr std::uint32_t probe_major = 242;
constexpr int pollers = 16;

// A booted board with one page of user memory for each process it spawns.
class Board
{
  public:
    Board() { emu::boot(); }
    ~Board() { emu::shutdown(); }
    Board(const Board &) = delete;
    Board &operator=(const Board &) = delete;

    // A process with a mapped page: its address, or 0.
    emu::Pid spawn(const char *name, emu::UserAddr *page)
    {
        const emu::Pid pid = emu::spawn(name);
        const long addr = emu::map(pid, 0, emu::page_size, emu::prot_read | emu::prot_write);
        *page = addr > 0 ? static_cast<emu::UserAddr>(addr) : 0;
        return pid;
    }

    static bool load(emu::Pid pid, const char *name, const char *params)
    {
        const std::string path = emu::module_path(name);
        return emu::run(pid, [&] { return emu::sys_init_module(path.c_str(), params); }).value == 0;
    }

    // From the process: a device node for major and minor, opened; the descriptor or an error.
    static long open_device(emu::Pid pid, const char *path, std::uint32_t major,
                            std::uint32_t minor, int flags)
    {
        return emu::run(pid,
                        [&] {
                            emu::sys_mknod(path, emu::board_S_IFCHR | 0600,
                                           emu::make_dev(major, minor));
                            return emu::sys_open(path, flags);
                        })
            .value;
    }
};

void kthread_reader(benchmark::State &state, const char *params)
{
    Board board;
    emu::UserAddr buf = 0;
    const emu::Pid reader = board.spawn("reader", &buf);
    if (!buf || !Board::load(reader, "feeder", params)) {
        state.SkipWithError("feeder.ko could not be loaded");
        return;
    }
    const long fd = Board::open_device(reader, "/dev/feeder", feeder_major, 0, emu::board_O_RDONLY);
    if (fd < 0) {
        state.SkipWithError("/dev/feeder could not be opened");
        return;
    }
    const long short_reads = emu::run(reader, [&] {
                                 long failed = 0;
                                 for (auto _ : state)
                                     failed += emu::sys_read(static_cast<int>(fd), buf,
                                                             message_length) != message_length;
                                 return failed;
                             }).value;
    // The messages came in order: the last one read is the last one counted.
    std::uint32_t last = 0;
    emu::peek(reader, buf, &last, sizeof(last));
    if (short_reads != 0 || last + 1 != state.iterations())
        state.SkipWithError("a read did not return the next message");
}

void process_round_trip(benchmark::State &state)
{
    Board board;
    emu::UserAddr ping_buf = 0, pong_buf = 0;
    const emu::Pid ping = board.spawn("ping", &ping_buf);
    const emu::Pid pong = board.spawn("pong", &pong_buf);
    if (!ping_buf || !pong_buf || !Board::load(ping, "mailbox", "")) {
        state.SkipWithError("mailbox.ko could not be loaded");
        return;
    }
    const long ping_out =
        Board::open_device(ping, "/dev/box0", mailbox_major, 0, emu::board_O_WRONLY);
    const long ping_in =
        Board::open_device(ping, "/dev/box1", mailbox_major, 1, emu::board_O_RDONLY);
    const long pong_in =
        emu::run(pong, [] { return emu::sys_open("/dev/box0", emu::board_O_RDONLY); }).value;
    const long pong_out =
        emu::run(pong, [] { return emu::sys_open("/dev/box1", emu::board_O_WRONLY); }).value;
    if (ping_out < 0 || ping_in < 0 || pong_in < 0 || pong_out < 0) {
        state.SkipWithError("the mailboxes could not be opened");
        return;
    }
    // pong answers every message with one of the same length, until a one-byte message.
    emu::Job answers = emu::start(pong, [&] {
        for (;;) {
            const long n = emu::sys_read(static_cast<int>(pong_in), pong_buf, message_length);
            if (n != message_length)
                return n == 1 ? 0L : -1L;
            emu::sys_write(static_cast<int>(pong_out), pong_buf, message_length);
        }
    });
    const long failed =
        emu::run(ping, [&] {
            long short_reads = 0;
            for (auto _ : state) {
                emu::sys_write(static_cast<int>(ping_out), ping_buf, message_length);
                short_reads += emu::sys_read(static_cast<int>(ping_in), ping_buf, message_length) !=
                               message_length;
            }
            emu::sys_write(static_cast<int>(ping_out), ping_buf, 1);
            return short_reads;
        }).value;
    if (failed != 0 || answers.wait().value != 0)
        state.SkipWithError("a message did not come back");
}

void uncontended_call(benchmark::State &state)
{
    Board board;
    emu::UserAddr buf = 0;
    const emu::Pid caller = board.spawn("caller", &buf);
    const long fd =
        emu::run(caller, [] { return emu::sys_open("/dev/null", emu::board_O_RDONLY); }).value;
    if (!buf || fd < 0) {
        state.SkipWithError("/dev/null could not be opened");
        return;
    }
    const long failed = emu::run(caller, [&] {
                            long errors = 0;
                            for (auto _ : state)
                                errors +=
                                    emu::sys_read(static_cast<int>(fd), buf, message_length) != 0;
                            return errors;
                        }).value;
    if (failed != 0)
        state.SkipWithError("a read of /dev/null failed");
}

void console_line(benchmark::State &state)
{
    Board board;
    emu::UserAddr buf = 0;
    const emu::Pid caller = board.spawn("caller", &buf);
    const long fd =
        emu::run(caller, [] { return emu::sys_open("/dev/null", emu::board_O_RDONLY); }).value;
    if (!buf || fd < 0) {
        state.SkipWithError("/dev/null could not be opened");
        return;
    }
    long errors = 0;
    for (auto _ : state) {
        emu::Job job = emu::start(
            caller, [&] { return emu::sys_read(static_cast<int>(fd), buf, message_length); });
        emu::settle();
        errors += !job.finished() || job.wait().value != 0;
    }
    if (errors != 0)
        state.SkipWithError("a read of /dev/null failed");
}

void poller_wake(benchmark::State &state)
{
    Board board;
    emu::UserAddr waker_page = 0;
    const emu::Pid waker = board.spawn("waker", &waker_page);
    if (!waker_page || !Board::load(waker, "vfs_probe", "major=242")) {
        state.SkipWithError("vfs_probe.ko could not be loaded");
        return;
    }
    const long control =
        emu::run(waker, [] { return emu::sys_open("/proc/vfs_probe", emu::board_O_WRONLY); }).value;
    const long made = Board::open_device(waker, "/dev/probe", probe_major, 0, emu::board_O_RDONLY);
    struct Poller {
        emu::Pid pid;
        emu::UserAddr fds;
    };
    std::vector<Poller> all;
    for (int i = 0; i < pollers && made >= 0; i++) {
        Poller p{};
        p.pid = board.spawn("poller", &p.fds);
        const long fd =
            emu::run(p.pid, [] { return emu::sys_open("/dev/probe", emu::board_O_RDONLY); }).value;
        const emu::PollFd entry{static_cast<std::int32_t>(fd), 1, 0};
        emu::poke(p.pid, p.fds, &entry, sizeof(entry));
        all.push_back(p);
    }
    if (control < 0 || made < 0 || !waker_page) {
        state.SkipWithError("the probe could not be opened");
        return;
    }
    emu::poke(waker, waker_page, "10", 2);
    // ready: what poll reports from the write on ("1": readable, "0": nothing).
    auto set_ready = [&](bool ready) {
        emu::run(waker, [&] {
            return emu::sys_write(static_cast<int>(control), waker_page + (ready ? 0 : 1), 1);
        });
    };
    long missed = 0;
    for (auto _ : state) {
        std::vector<emu::Job> polls;
        for (const Poller &p : all)
            polls.push_back(emu::start(p.pid, [&p] { return emu::sys_poll(p.fds, 1, -1); }));
        emu::settle();
        set_ready(true);
        emu::settle();
        for (const emu::Job &job : polls)
            missed += !job.finished() || job.wait().value != 1;
        set_ready(false);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * pollers);
    if (missed != 0)
        state.SkipWithError("a poll did not report the device readable");
}

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { static_cast<void>(pipe(fds)); }
    ~Pipe() { close_both(); }
    void close_both()
    {
        for (int &fd : fds) {
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
    }
};

void pipe_ping_pong(benchmark::State &state)
{
    Pipe there, back;
    std::thread pong([&] {
        char buf[message_length];
        while (read(there.fds[0], buf, message_length) == message_length)
            static_cast<void>(write(back.fds[1], buf, message_length));
    });
    char buf[message_length] = {};
    for (auto _ : state) {
        static_cast<void>(write(there.fds[1], buf, message_length));
        if (read(back.fds[0], buf, message_length) != message_length)
            state.SkipWithError("a message did not come back");
    }
    close(there.fds[1]);
    there.fds[1] = -1;
    pong.join();
}

void pipe_stream(benchmark::State &state)
{
    // The writer ends on EPIPE once the reader has closed its end.
    signal(SIGPIPE, SIG_IGN);
    Pipe messages;
    std::thread writer([&] {
        char buf[message_length] = {};
        while (write(messages.fds[1], buf, message_length) == message_length) {
        }
    });
    char buf[message_length];
    for (auto _ : state)
        if (read(messages.fds[0], buf, message_length) != message_length)
            state.SkipWithError("a read did not return a whole message");
    close(messages.fds[0]);
    messages.fds[0] = -1;
    writer.join();
}

void pipe_poller_wake(benchmark::State &state)
{
    Pipe ready;
    std::atomic<int> asleep{0}, woken{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    std::atomic<std::uint64_t> round{0};
    for (int i = 0; i < pollers; i++)
        threads.emplace_back([&] {
            for (std::uint64_t seen = 0;;) {
                while (round.load() == seen)
                    round.wait(seen);
                seen = round.load();
                if (done.load())
                    return;
                pollfd entry{ready.fds[0], POLLIN, 0};
                asleep.fetch_add(1);
                static_cast<void>(poll(&entry, 1, -1));
                woken.fetch_add(1);
                woken.notify_all();
            }
        });
    char byte = 0;
    for (auto _ : state) {
        woken.store(0);
        round.fetch_add(1);
        round.notify_all();
        while (asleep.load() < pollers)
            std::this_thread::yield();
        static_cast<void>(write(ready.fds[1], &byte, 1));
        for (int n = woken.load(); n < pollers; n = woken.load())
            woken.wait(n);
        static_cast<void>(read(ready.fds[0], &byte, 1));
        asleep.store(0);
    }
    done.store(true);
    round.fetch_add(1);
    round.notify_all();
    for (std::thread &t : threads)
        t.join();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * pollers);
}

void pipe_one_thread(benchmark::State &state)
{
    Pipe messages;
    char buf[message_length] = {};
    for (auto _ : state) {
        static_cast<void>(write(messages.fds[1], buf, message_length));
        if (read(messages.fds[0], buf, message_length) != message_length)
            state.SkipWithError("a read did not return a whole message");
    }
}

void host_read_dev_null(benchmark::State &state)
{
    const int fd = open("/dev/null", O_RDONLY);
    char buf[message_length];
    for (auto _ : state)
        benchmark::DoNotOptimize(read(fd, buf, message_length));
    close(fd);
}

BENCHMARK_CAPTURE(kthread_reader, one_in_flight, "ahead=0")
    ->Name("kthread-reader/one-in-flight")
    ->UseRealTime();
BENCHMARK_CAPTURE(kthread_reader, streaming, "ahead=16")
    ->Name("kthread-reader/streaming")
    ->UseRealTime();
BENCHMARK(process_round_trip)->Name("process-round-trip")->UseRealTime();
BENCHMARK(uncontended_call)->Name("uncontended-call")->UseRealTime();
BENCHMARK(console_line)->Name("console-line")->UseRealTime();
BENCHMARK(poller_wake)->Name("poller-wake")->UseRealTime();
BENCHMARK(pipe_poller_wake)->Name("pipe-poller-wake")->UseRealTime();
BENCHMARK(pipe_ping_pong)->Name("pipe-ping-pong")->UseRealTime();
BENCHMARK(pipe_one_thread)->Name("pipe-one-thread")->UseRealTime();
BENCHMARK(pipe_stream)->Name("pipe-stream")->UseRealTime();
BENCHMARK(host_read_dev_null)->Name("host-read-dev-null")->UseRealTime();

} // namespace

BENCHMARK_MAIN();
