// The message channel's whole path: a kernel thread calling tolm_snd_message (msg_pump.ko) and an
// emulated process blocked in read on minor 0, against a pipe and a POSIX message queue between two
// host threads carrying the same 5-byte messages. In every variant the reader asks for messages
// over a request channel (a write to /proc/msg_pump on the board, a pipe on the host) and the
// sender sends what was asked for:
//   in-flight: one message per request, so the reader is blocked in read when each one comes; an
//     iteration is one message.
//   streaming: sixteen per request (the reader's FIFO has sixteen slots), so the sender runs ahead
//     while the reader takes them one read at a time; an iteration is one window of sixteen.
// Compare msg-path/X with pipe/X and mqueue/X: the board's figure includes the emulated kernel's
// task hand-overs, and the driver's part of it is one frame write and one frame read per message.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <mqueue.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include <emu/boot.h>
#include <emu/fcntl.h>
#include <emu/fs.h>
#include <emu/memory.h>
#include <emu/modules.h>
#include <emu/process.h>
#include <emu/stat.h>

namespace
{

constexpr std::uint32_t message_length = 5;
constexpr std::uint32_t window = 16;
constexpr std::uint32_t read_size = 84;
// The bytes msg_pump.ko sends: the first message_length of its text.
constexpr char message[] = "message from the pump";

void set_items(benchmark::State &state, std::uint32_t per_request)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * per_request);
}

// The emulated board with tolm.ko and msg_pump.ko loaded and a reader process holding minor 0 and
// the pump's request file; its user memory holds the request count and the read buffer.
class Board
{
  public:
    Board()
    {
        emu::boot();
        reader_ = emu::spawn("reader");
        ok_ = load("board_events") && load("tolm") && load("msg_pump");
        if (!ok_)
            return;
        emu::run(reader_, [this] {
            const std::string major = read_text("/proc/driver/tolm");
            emu::sys_mknod("/dev/tolm0", emu::board_S_IFCHR | 0600,
                           emu::make_dev(std::stoul(major), 0));
            fd_ = static_cast<int>(emu::sys_open("/dev/tolm0", emu::board_O_RDONLY));
            pump_ = static_cast<int>(emu::sys_open("/proc/msg_pump", emu::board_O_WRONLY));
            return 0L;
        });
        const long page = emu::map(reader_, 0, emu::page_size, emu::prot_read | emu::prot_write);
        ok_ = fd_ >= 0 && pump_ >= 0 && page > 0;
        count_ = static_cast<emu::UserAddr>(page);
        buf_ = count_ + 64;
    }
    ~Board() { emu::shutdown(); }

    bool ok() const { return ok_; }

    // Runs the benchmark's loop in the reader: each iteration asks for n messages and reads them.
    // The number of reads that did not return a message.
    long run(benchmark::State &state, std::uint32_t n)
    {
        emu::poke(reader_, count_, &n, sizeof(n));
        return emu::run(reader_,
                        [&] {
                            long failed = 0;
                            for (auto _ : state) {
                                emu::sys_write(pump_, count_, sizeof(n));
                                for (std::uint32_t i = 0; i < n; i++)
                                    failed += emu::sys_read(fd_, buf_, read_size) != message_length;
                            }
                            return failed;
                        })
            .value;
    }

  private:
    bool load(const char *name)
    {
        const std::string path = emu::module_path(name);
        return emu::run(reader_, [&] { return emu::sys_init_module(path.c_str(), ""); }).value == 0;
    }

    // From the reader's user code: a short proc file's text, through a buffer of its own.
    std::string read_text(const char *path)
    {
        const long page = emu::map(reader_, 0, emu::page_size, emu::prot_read | emu::prot_write);
        const int fd = static_cast<int>(emu::sys_open(path, emu::board_O_RDONLY));
        const long n = emu::sys_read(fd, static_cast<emu::UserAddr>(page), 32);
        emu::sys_close(fd);
        char text[33] = {};
        if (n > 0)
            emu::peek(reader_, static_cast<emu::UserAddr>(page), text, static_cast<std::size_t>(n));
        return text;
    }

    emu::Pid reader_ = 0;
    bool ok_ = false;
    int fd_ = -1, pump_ = -1;
    emu::UserAddr count_ = 0, buf_ = 0;
};

void msg_path(benchmark::State &state, std::uint32_t n)
{
    Board board;
    if (!board.ok()) {
        state.SkipWithError("the board could not be set up");
        return;
    }
    if (board.run(state, n) != 0)
        state.SkipWithError("a read did not return the message");
    set_items(state, n);
}

// The host's sender: for each request read from requests, that many messages into send; a request
// of 0 ends it.
template <typename Send>
void host_sender(int requests, Send send)
{
    std::uint32_t n;
    while (read(requests, &n, sizeof(n)) == sizeof(n) && n != 0)
        for (std::uint32_t i = 0; i < n; i++)
            send();
}

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { static_cast<void>(pipe(fds)); }
    ~Pipe()
    {
        close(fds[0]);
        close(fds[1]);
    }
    int in() const { return fds[0]; }
    int out() const { return fds[1]; }
};

void ask(int requests, std::uint32_t n)
{
    static_cast<void>(write(requests, &n, sizeof(n)));
}

void pipe_path(benchmark::State &state, std::uint32_t n)
{
    Pipe requests, messages;
    std::thread writer([&] {
        host_sender(requests.in(),
                    [&] { static_cast<void>(write(messages.out(), message, message_length)); });
    });
    char buf[read_size];
    for (auto _ : state) {
        ask(requests.out(), n);
        for (std::uint32_t i = 0; i < n; i++)
            if (read(messages.in(), buf, message_length) != message_length)
                state.SkipWithError("a read did not return the message");
    }
    ask(requests.out(), 0);
    writer.join();
    set_items(state, n);
}

void mqueue_path(benchmark::State &state, std::uint32_t n)
{
    const std::string name = "/tolm-bench-" + std::to_string(getpid());
    mq_attr attr{};
    attr.mq_msgsize = read_size;
    // Sixteen slots as the reader's FIFO has, unless the host's limit (10 by default, for a
    // process without CAP_SYS_RESOURCE) is lower; the sender then waits for room.
    mqd_t queue = static_cast<mqd_t>(-1);
    for (attr.mq_maxmsg = window; attr.mq_maxmsg > 0 && queue == static_cast<mqd_t>(-1);
         attr.mq_maxmsg--)
        queue = mq_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600, &attr);
    if (queue == static_cast<mqd_t>(-1)) {
        state.SkipWithError("no POSIX message queue");
        return;
    }
    mq_unlink(name.c_str());
    Pipe requests;
    std::thread writer([&] {
        host_sender(requests.in(),
                    [&] { static_cast<void>(mq_send(queue, message, message_length, 0)); });
    });
    char buf[read_size];
    for (auto _ : state) {
        ask(requests.out(), n);
        for (std::uint32_t i = 0; i < n; i++)
            if (mq_receive(queue, buf, sizeof(buf), nullptr) != message_length)
                state.SkipWithError("a receive did not return the message");
    }
    ask(requests.out(), 0);
    writer.join();
    mq_close(queue);
    set_items(state, n);
}

BENCHMARK_CAPTURE(msg_path, in_flight, 1u)->Name("msg-path/in-flight")->UseRealTime();
BENCHMARK_CAPTURE(msg_path, streaming, window)->Name("msg-path/streaming")->UseRealTime();
BENCHMARK_CAPTURE(pipe_path, in_flight, 1u)->Name("pipe/in-flight")->UseRealTime();
BENCHMARK_CAPTURE(pipe_path, streaming, window)->Name("pipe/streaming")->UseRealTime();
BENCHMARK_CAPTURE(mqueue_path, in_flight, 1u)->Name("mqueue/in-flight")->UseRealTime();
BENCHMARK_CAPTURE(mqueue_path, streaming, window)->Name("mqueue/streaming")->UseRealTime();

} // namespace

BENCHMARK_MAIN();
