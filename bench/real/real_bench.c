/*
 * real_bench [-r REPETITIONS] [-s SCALE]: runs tolm's benchmarks and their baselines on the board's
 * kernel, each pair REPETITIONS times (31) after a warm-up run of each, the two of a pair one after
 * the other and in turn first, and prints one line a run:
 *     run NAME REPETITION NANOSECONDS
 * the time one operation took in the run's fastest span. SCALE multiplies the operations of every
 * run (1). tools/bench-real.sh boots the board with it and makes figures of these lines.
 */

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "real_bench.h"

/* A run that takes longer than this has lost a message or an event. */
#define RUN_LIMIT_S 60

struct pair {
    struct bench bench, baseline;
    long ops;  /* a run's operations */
    long span; /* the operations of a span timed on its own */
};

/*
 * Spans of 21 windows of as many messages as tolm's queue holds at their size, and runs of about
 * as long at every size.
 */
#define STREAM_PAIR(size, window, spans)                                                           \
    {                                                                                              \
        {"msg-stream", msg_stream, size}, {"pipe-stream", pipe_stream, size},                      \
            21L * (window) * (spans), 21L * (window)                                               \
    }

static const struct pair pairs[] = {
    {{"msg-in-flight", msg_in_flight, 5}, {"pipe-in-flight", pipe_in_flight, 5}, 2000, 25},
    {{"msg-in-flight", msg_in_flight, 84}, {"pipe-in-flight", pipe_in_flight, 84}, 2000, 25},
    {{"msg-write-read", msg_write_read, 5}, {"pipe-write-read", pipe_write_read, 5}, 2000, 25},
    STREAM_PAIR(5, 16, 80),
    STREAM_PAIR(21, 4, 150),
    STREAM_PAIR(42, 2, 170),
    STREAM_PAIR(84, 1, 180),
    {{"event-round-trip", event_round_trip, 0}, {"pipe-poll-read", pipe_poll_read, 0}, 2000, 25},
    {{"send-tolm", send_tolm, 0}, {"send-minimal", send_minimal, 0}, 16000, 0},
};

static const char *running = "real_bench";

void fail(const char *fmt, ...)
{
    va_list args;

    fprintf(stderr, "real_bench: %s: ", running);
    va_start(args, fmt);
    vfprintf(stderr, fmt, args);
    va_end(args);
    fputc('\n', stderr);
    exit(2);
}

static void on_alarm(int sig)
{
    static const char text[] = "real_bench: a run did not end in time\n";

    (void)sig;
    (void)!write(2, text, sizeof text - 1);
    _exit(2);
}

double now_ns(void)
{
    struct timespec t;

    if (clock_gettime(CLOCK_MONOTONIC, &t) != 0)
        fail("can't read the monotonic clock: %m");
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

void spans_start(struct spans *spans, long ops)
{
    spans->ops = ops;
    spans->fastest = -1;
    spans->start = now_ns();
}

void spans_end(struct spans *spans)
{
    double end = now_ns(), took = end - spans->start;

    if (spans->fastest < 0 || took < spans->fastest)
        spans->fastest = took;
    spans->start = end;
}

double spans_fastest(const struct spans *spans)
{
    if (spans->fastest < 0)
        fail("no span was timed");
    return spans->fastest / (double)spans->ops;
}

int open_or_fail(const char *path, int flags)
{
    int fd = open(path, flags);

    if (fd < 0)
        fail("can't open %s: %m", path);
    return fd;
}

void write_or_fail(int fd, const void *data, size_t size, const char *what)
{
    ssize_t n;

    do
        n = write(fd, data, size);
    while (n < 0 && errno == EINTR);
    if (n != (ssize_t)size)
        fail("can't write %s (%ld of %lu bytes): %m", what, (long)n, (unsigned long)size);
}

/* The calling process's policy, which its children inherit (musl leaves the call out). */
static void set_policy(int policy)
{
    struct sched_param param;

    memset(&param, 0, sizeof param);
    param.sched_priority = policy == SCHED_FIFO ? 1 : 0;
    if (syscall(SYS_sched_setscheduler, 0, policy, &param) != 0)
        fail("can't set the scheduling policy %d: %m", policy);
}

/* One run, printed unless it is a warm-up (repetition -1). */
static void run(const struct bench *bench, long ops, long span, int repetition)
{
    char name[64];
    double ns;

    if (bench->size)
        snprintf(name, sizeof name, "%s/%d", bench->name, bench->size);
    else
        snprintf(name, sizeof name, "%s", bench->name);
    running = name;
    alarm(RUN_LIMIT_S);
    ns = bench->run(bench, ops, span);
    alarm(0);
    if (repetition < 0)
        return;
    printf("run %s %d %.1f\n", name, repetition, ns);
    fflush(stdout);
}

static long number(const char *text, const char *what)
{
    char *end;
    long n;

    errno = 0;
    n = strtol(text, &end, 10);
    if (errno || end == text || *end || n < 1 || n > 1000) {
        fprintf(stderr, "real_bench: invalid %s '%s' (1 to 1000)\n", what, text);
        exit(2);
    }
    return n;
}

int main(int argc, char **argv)
{
    long repetitions = 31, scale = 1;
    struct sigaction action;
    int opt, r;
    size_t i;

    while ((opt = getopt(argc, argv, "r:s:")) != -1) {
        switch (opt) {
        case 'r':
            repetitions = number(optarg, "repetition count");
            break;
        case 's':
            scale = number(optarg, "scale");
            break;
        default:
            fprintf(stderr, "usage: real_bench [-r REPETITIONS] [-s SCALE]\n");
            return 2;
        }
    }
    memset(&action, 0, sizeof action);
    action.sa_handler = on_alarm;
    sigaction(SIGALRM, &action, NULL);
    /*
     * Every process of the runs under SCHED_FIFO, where a woken process waits for the running one
     * to block: a benchmark and its baseline then switch at the same points, where each blocks, and
     * not where the scheduler's wake-up preemption happens to strike.
     */
    set_policy(SCHED_FIFO);

    for (i = 0; i < sizeof pairs / sizeof pairs[0]; i++) {
        const struct pair *p = &pairs[i];

        /* A warm-up of each, so that no repetition pays for the first run's misses. */
        run(&p->bench, p->ops, p->span, -1);
        run(&p->baseline, p->ops, p->span, -1);
        for (r = 0; r < repetitions; r++) {
            /* In turn first, so that what the first run leaves behind weighs on both alike. */
            const struct bench *first = r % 2 ? &p->baseline : &p->bench;

            run(first, p->ops * scale, p->span, r);
            run(first == &p->bench ? &p->baseline : &p->bench, p->ops * scale, p->span, r);
        }
    }
    return 0;
}
