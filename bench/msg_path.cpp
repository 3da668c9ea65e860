// The message channel's whole path: a kernel thread calling tolm_snd_message (msg_pump.ko) and an
// emulated process blocked in read on minor 0, against a pipe and a POSIX message queue carrying
// the same messages. In every variant the reader asks for messages over a request channel (a
// write to /proc/msg_pump on the board, a pipe on the host) and the sender sends what was asked
// for:
//   in-flight: one 5-byte message per request, so the reader is blocked in read when each one
//     comes; an iteration is one message. The board's sender runs on the reader's host thread,
//     so its baseline is pipe-one-thread/in-flight, the request and the message each written to a
//     pipe and read back on one host thread; pipe/in-flight and mqueue/in-flight cross two.
//   streaming/N: N-byte messages, as many per request as the reader's FIFO holds (its data area
//     is 84 bytes: sixteen up to 5 bytes, one of 84), so the sender runs ahead while the reader
//     takes them one read at a time, each into user memory; an iteration is one window. Against
//     pipe-one-thread/streaming/N, the same messages written to a pipe and read of the same size.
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
constexpr std::uint32_t read_size = 84;
// The FIFO's data area and frame table bound how many messages wait for the reader.
constexpr std::uint32_t fifo_data = 84;
constexpr std::uint32_t fifo_frames = 16;
// The host's messages: the first bytes of a buffer as long as the longest message.
constexpr char message[read_size] = "message from the pump";

// Messages of length bytes that fit in the FIFO at once.
constexpr std::uint32_t window_of(std::uint32_t length)
{
    return fifo_data / length < fifo_frames ? fifo_data / length : fifo_frames;
}

void set_items(benchmark::State &state, std::uint32_t per_request)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * per_request);
}

// The emulated board with tolm.ko and msg_pump.ko loaded and a reader process holding minor 0 and
// the pump's request file; its user memory holds the request count and the read buffer.
class Board
{
  public:
    explicit Board(std::uint32_t length) : length_(length)
    {
        emu::boot();
        reader_ = emu::spawn("reader");
        const std::string pump = "msg_length=" + std::to_string(length);
        ok_ = load("board_events", "") && load("tolm", "") && load("msg_pump", pump.c_str());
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
                                    failed += emu::sys_read(fd_, buf_, read_size) != length_;
                            }
                            return failed;
                        })
            .value;
    }

  private:
    bool load(const char *name, const char *params)
    {
        const std::string path = emu::module_path(name);
        return emu::run(reader_, [&] {
                   return emu::sys_init_module(path.c_str(), params);
               }).value == 0;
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

    std::uint32_t length_;
    emu::Pid reader_ = 0;
    bool ok_ = false;
    int fd_ = -1, pump_ = -1;
    emu::UserAddr count_ = 0, buf_ = 0;
};

void msg_path(benchmark::State &state, std::uint32_t length, std::uint32_t n)
{
    Board board(length);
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

void pipe_path(benchmark::State &state, std::uint32_t length, std::uint32_t n)
{
    Pipe requests, messages;
    std::thread writer([&] {
        host_sender(requests.in(),
                    [&] { static_cast<void>(write(messages.out(), message, length)); });
    });
    char buf[read_size];
    for (auto _ : state) {
        ask(requests.out(), n);
        for (std::uint32_t i = 0; i < n; i++)
            if (read(messages.in(), buf, length) != length)
                state.SkipWithError("a read did not return the message");
    }
    ask(requests.out(), 0);
    writer.join();
    set_items(state, n);
}

// The request and its messages through pipes on one host thread: the host kernel's part of the
// board's path, without a hand-over between threads.
void pipe_one_thread(benchmark::State &state, std::uint32_t length, std::uint32_t n)
{
    Pipe requests, messages;
    char buf[read_size];
    for (auto _ : state) {
        ask(requests.out(), n);
        std::uint32_t asked = 0;
        static_cast<void>(read(requests.in(), &asked, sizeof(asked)));
        for (std::uint32_t i = 0; i < asked; i++)
            static_cast<void>(write(messages.out(), message, length));
        for (std::uint32_t i = 0; i < asked; i++)
            if (read(messages.in(), buf, length) != length)
                state.SkipWithError("a read did not return the message");
    }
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
    for (attr.mq_maxmsg = fifo_frames; attr.mq_maxmsg > 0 && queue == static_cast<mqd_t>(-1);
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

BENCHMARK_CAPTURE(msg_path, in_flight, message_length, 1u)
    ->Name("msg-path/in-flight")
    ->UseRealTime();
BENCHMARK_CAPTURE(pipe_one_thread, in_flight, message_length, 1u)
    ->Name("pipe-one-thread/in-flight")
    ->UseRealTime();
BENCHMARK_CAPTURE(pipe_path, in_flight, message_length, 1u)->Name("pipe/in-flight")->UseRealTime();
BENCHMARK_CAPTURE(mqueue_path, in_flight, 1u)->Name("mqueue/in-flight")->UseRealTime();
BENCHMARK_CAPTURE(mqueue_path, streaming, fifo_frames)->Name("mqueue/streaming")->UseRealTime();

// Streaming at each message size: the 5 bytes that fill every slot, the sizes at which the data
// area holds 8, 4 and 2 messages, and the 84 bytes of a full message.
constexpr std::uint32_t stream_sizes[] = {5, 10, 21, 42, 84};

const bool streaming_registered = [] {
    for (std::uint32_t length : stream_sizes) {
        const std::string size = std::to_string(length);
        benchmark::RegisterBenchmark(
            ("msg-path/streaming/" + size).c_str(),
            [length](benchmark::State &state) { msg_path(state, length, window_of(length)); })
            ->UseRealTime();
        benchmark::RegisterBenchmark(("pipe-one-thread/streaming/" + size).c_str(),
                                     [length](benchmark::State &state) {
                                         pipe_one_thread(state, length, window_of(length));
                                     })
            ->UseRealTime();
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
