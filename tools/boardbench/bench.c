/*
 * /init of the board's benchmarks on its real kernel: loads the board modules, then measures tolm
 * and its baselines in the same boot and prints, for each figure, "value NAME RATIO", "spread NAME
 * LOW HIGH RUNS" (the ratio of each repetition's pair) and "times NAME BOARD_NS BASELINE_NS" (per
 * operation, fastest repetition), and powers the board off. The figures:
 *   msg-in-flight: a writer of /proc/board/msg sends one 5-byte message when the reader of minor 0
 *     asks over a pipe; against the same message sent through a pipe.
 *   msg-streaming: sixteen 5-byte messages per request (what the FIFO's 84 bytes hold) against a
 *     pipe written without a window; per message.
 *   event-round-trip: an event raised through /proc/board/events, minor 1 polled and read, in one
 *     process; against a line written to a pipe, polled and read.
 *   snd-message: tolm_snd_message into the FIFO against a minimal send, both timed inside the
 *     kernel by send_timer.ko.
 */

#include "sys.h"

#define REPETITIONS 5
#define MESSAGES    2000
#define WINDOW      16
#define BATCHES     200

static unsigned char module_image[1 << 20];
static char buffer[256];

static void fail(const char *what, long err)
{
    put("boardbench: ");
    put(what);
    put(" failed: -");
    put_u((unsigned long)-err);
    put("\n");
    CALL3(SYS_reboot, 0xfee1dead, 672274793, 0x4321fedc);
    for (;;)
        ;
}

static long check(const char *what, long result)
{
    if (result < 0)
        fail(what, result);
    return result;
}

static void load(const char *name)
{
    char path[64] = "/boardrun/modules/";
    size_t at = strlen(path), n = strlen(name);
    long fd, length = 0, got;

    memcpy(path + at, name, n + 1);
    fd = check(path, CALL3(SYS_open, path, O_RDONLY, 0));
    while ((got = CALL3(SYS_read, fd, module_image + length, sizeof(module_image) - length)) > 0)
        length += got;
    CALL1(SYS_close, fd);
    check(name, CALL3(SYS_init_module, module_image, length, ""));
}

static unsigned long parse_u(const char **s)
{
    unsigned long n = 0;

    while (**s == ' ')
        (*s)++;
    while (**s >= '0' && **s <= '9')
        n = n * 10 + (unsigned long)(*(*s)++ - '0');
    return n;
}

/* A short proc file's text into buffer. */
static const char *read_text(const char *path)
{
    long fd = check(path, CALL3(SYS_open, path, O_RDONLY, 0));
    long n = CALL3(SYS_read, fd, buffer, sizeof(buffer) - 1);

    CALL1(SYS_close, fd);
    buffer[n > 0 ? n : 0] = '\0';
    return buffer;
}

static void exit_child(void)
{
    CALL1(SYS_exit, 0);
}

/* The child that sends: per byte read from the requests pipe, per_request messages into out,
 * until the pipe's write end is closed (the child closes its own copy). */
static long start_sender(const int *requests, long out, int per_request)
{
    long pid = check("fork", CALL1(SYS_fork, 0));
    char c;
    int i;

    if (pid)
        return pid;
    CALL1(SYS_close, requests[1]);
    while (CALL3(SYS_read, requests[0], &c, 1) == 1)
        for (i = 0; i < per_request; i++)
            CALL3(SYS_write, out, "hello", 5);
    exit_child();
    return 0;
}

static void stop_sender(int *requests, long pid)
{
    int status;

    CALL1(SYS_close, requests[1]);
    CALL1(SYS_close, requests[0]);
    CALL3(SYS_waitpid, pid, &status, 0);
}

/* Messages asked for per_request at a time and read from in, each of 5 bytes: ns per message. */
static unsigned long asked_messages(long in, long out, int per_request)
{
    int requests[2];
    long pid;
    int i, j;
    u64 begin;
    unsigned long spent;

    check("pipe", sys_pipe(requests));
    pid = start_sender(requests, out, per_request);
    begin = now_ns();
    for (i = 0; i < MESSAGES / per_request; i++) {
        CALL3(SYS_write, requests[1], "x", 1);
        for (j = 0; j < per_request; j++)
            if (CALL3(SYS_read, in, buffer, 84) != 5)
                fail("a message read", -5);
    }
    spent = (unsigned long)(now_ns() - begin);
    stop_sender(requests, pid);
    return spent / (unsigned long)(MESSAGES / per_request * per_request);
}

/* A pipe written without a window by a child, read 5 bytes at a time: ns per message. */
static unsigned long streamed_pipe(void)
{
    int requests[2], messages[2];
    long pid;
    int i;
    u64 begin;
    unsigned long spent;
    char c;

    check("pipe", sys_pipe(requests));
    check("pipe", sys_pipe(messages));
    pid = check("fork", CALL1(SYS_fork, 0));
    if (!pid) {
        CALL3(SYS_read, requests[0], &c, 1);
        for (i = 0; i < MESSAGES; i++)
            CALL3(SYS_write, messages[1], "hello", 5);
        exit_child();
    }
    begin = now_ns();
    CALL3(SYS_write, requests[1], "x", 1);
    for (i = 0; i < MESSAGES; i++)
        if (CALL3(SYS_read, messages[0], buffer, 5) != 5)
            fail("a streamed read", -5);
    spent = (unsigned long)(now_ns() - begin);
    stop_sender(requests, pid);
    CALL1(SYS_close, messages[0]);
    CALL1(SYS_close, messages[1]);
    return spent / MESSAGES;
}

/* A line written to out, in polled and read (read_size bytes asked): ns per round trip. */
static unsigned long raised_polled_read(long out, long in, size_t read_size, long expect)
{
    static const char line[] = "tolm_cub 83\n";
    struct pollfd entry;
    int i;
    u64 begin = now_ns();

    for (i = 0; i < MESSAGES; i++) {
        CALL3(SYS_write, out, line, sizeof(line) - 1);
        entry.fd = (int)in;
        entry.events = POLLIN;
        entry.revents = 0;
        if (CALL3(SYS_poll, &entry, 1, -1) != 1 || CALL3(SYS_read, in, buffer, read_size) != expect)
            fail("an event round trip", -5);
    }
    return (unsigned long)(now_ns() - begin) / MESSAGES;
}

struct figure {
    const char *name;
    unsigned long board[REPETITIONS];
    unsigned long baseline[REPETITIONS];
};

static unsigned long fastest(const unsigned long *t)
{
    unsigned long best = t[0];
    int i;

    for (i = 1; i < REPETITIONS; i++)
        if (t[i] < best)
            best = t[i];
    return best;
}

static unsigned long hundredths(unsigned long a, unsigned long b)
{
    return b ? (a * 100 + b / 2) / b : 0;
}

static void report(const struct figure *f)
{
    unsigned long lo = ~0ul, hi = 0, r;
    int i;

    for (i = 0; i < REPETITIONS; i++) {
        r = hundredths(f->board[i], f->baseline[i]);
        lo = r < lo ? r : lo;
        hi = r > hi ? r : hi;
    }
    put("value ");
    put(f->name);
    put(" ");
    put_hundredths(hundredths(fastest(f->board), fastest(f->baseline)));
    put("\nspread ");
    put(f->name);
    put(" ");
    put_hundredths(lo);
    put(" ");
    put_hundredths(hi);
    put(" ");
    put_u(REPETITIONS);
    put("\ntimes ");
    put(f->name);
    put(" ");
    put_u(fastest(f->board));
    put(" ");
    put_u(fastest(f->baseline));
    put("\n");
}

/* Totals of send_timer.ko since its load: calls, tolm's ns, the minimal send's ns. */
static void send_totals(unsigned long *totals)
{
    const char *s = read_text("/proc/send_timer");
    int i;

    for (i = 0; i < 3; i++)
        totals[i] = parse_u(&s);
}

static void send_alone(struct figure *f, int rep)
{
    unsigned long before[3], after[3];
    long fd = check("open minor 0", CALL3(SYS_open, "/dev/tolm0", O_RDONLY | O_NONBLOCK, 0));
    long control = check("open /proc/send_timer", CALL3(SYS_open, "/proc/send_timer", O_WRONLY, 0));
    int i;

    send_totals(before);
    for (i = 0; i < BATCHES; i++) {
        check("a timed batch", CALL3(SYS_write, control, "16", 2));
        while (CALL3(SYS_read, fd, buffer, 84) > 0)
            ;
    }
    send_totals(after);
    CALL1(SYS_close, control);
    CALL1(SYS_close, fd);
    f->board[rep] = (after[1] - before[1]) / (after[0] - before[0]);
    f->baseline[rep] = (after[2] - before[2]) / (after[0] - before[0]);
}

static void make_node(const char *path, unsigned long major, unsigned minor)
{
    check(path, CALL3(SYS_mknod, path, S_IFCHR | 0600, (minor & 0xff) | (major << 8)));
}

void bench_main(void)
{
    static struct figure figures[] = {
        {"msg-in-flight", {0}, {0}},
        {"msg-streaming", {0}, {0}},
        {"event-round-trip", {0}, {0}},
        {"snd-message", {0}, {0}},
    };
    const char *text;
    unsigned long major;
    long fd0, fd1, msg, events;
    int pipe_fds[2];
    int rep;
    unsigned i;

    CALL2(SYS_mkdir, "/proc", 0555);
    check("mount /proc", CALL5(SYS_mount, "proc", "/proc", "proc", 0, 0));
    load("board_events.ko");
    load("tolm.ko");
    load("board_msg.ko");
    load("send_timer.ko");
    text = read_text("/proc/driver/tolm");
    major = parse_u(&text);
    make_node("/dev/tolm0", major, 0);
    make_node("/dev/tolm1", major, 1);
    msg = check("open /proc/board/msg", CALL3(SYS_open, "/proc/board/msg", O_WRONLY, 0));
    events = check("open /proc/board/events", CALL3(SYS_open, "/proc/board/events", O_WRONLY, 0));
    fd1 = check("open minor 1", CALL3(SYS_open, "/dev/tolm1", O_RDWR, 0));
    check("pipe", sys_pipe(pipe_fds));

    for (rep = 0; rep < REPETITIONS; rep++) {
        fd0 = check("open minor 0", CALL3(SYS_open, "/dev/tolm0", O_RDONLY, 0));
        figures[0].board[rep] = asked_messages(fd0, msg, 1);
        figures[0].baseline[rep] = asked_messages(pipe_fds[0], pipe_fds[1], 1);
        figures[1].board[rep] = asked_messages(fd0, msg, WINDOW);
        figures[1].baseline[rep] = streamed_pipe();
        CALL1(SYS_close, fd0);
        figures[2].board[rep] = raised_polled_read(events, fd1, 232, 232);
        figures[2].baseline[rep] = raised_polled_read(pipe_fds[1], pipe_fds[0], 232, 12);
        send_alone(&figures[3], rep);
    }
    for (i = 0; i < sizeof(figures) / sizeof(figures[0]); i++)
        report(&figures[i]);
    put("boardbench: done\n");
    CALL3(SYS_reboot, 0xfee1dead, 672274793, 0x4321fedc);
    for (;;)
        ;
}
