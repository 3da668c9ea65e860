#ifndef REAL_BENCH_H
#define REAL_BENCH_H

/*
 * The benchmarks of tolm on the board's kernel, each against a baseline that does the same work
 * through a pipe: as many processes, wake-ups and system calls an operation. A benchmark runs ops
 * operations in spans of span operations, each timed on its own, and returns the nanoseconds one
 * operation took in the fastest span: what an interrupt or, under QEMU, the host took from a span
 * only ever makes it longer. The processes it needs are forked for the run and gone when it
 * returns.
 */

#include <stddef.h>
#include <sys/types.h>

struct bench {
    const char *name;
    double (*run)(const struct bench *bench, long ops, long span);
    int size; /* message bytes, where the benchmark sends messages; 0 otherwise */
};

/* One message in flight: sent, read by another process, acknowledged through a pipe. */
double msg_in_flight(const struct bench *bench, long ops, long span);
double pipe_in_flight(const struct bench *bench, long ops, long span);
/* A message written and read back by one process, with no switch between. */
double msg_write_read(const struct bench *bench, long ops, long span);
double pipe_write_read(const struct bench *bench, long ops, long span);
/* Messages streamed to another process, as many at a time as tolm's queue holds at their size;
 * the pipe's writer waits for the reader after as many. */
double msg_stream(const struct bench *bench, long ops, long span);
double pipe_stream(const struct bench *bench, long ops, long span);
/* An event raised, polled for and read by another process, acknowledged through a pipe. */
double event_round_trip(const struct bench *bench, long ops, long span);
double pipe_poll_read(const struct bench *bench, long ops, long span);
/* One send alone, timed in the kernel by send_bench.ko in spans of its own. */
double send_tolm(const struct bench *bench, long ops, long span);
double send_minimal(const struct bench *bench, long ops, long span);

/* tolm's queue of messages: how many of size bytes it holds at once. */
int msg_window(int size);

/* The fastest of a run's spans: spans_start before the first, spans_end after each. */
struct spans {
    long ops; /* a span's operations */
    double start, fastest;
};
void spans_start(struct spans *spans, long ops);
void spans_end(struct spans *spans);
double spans_fastest(const struct spans *spans);

/* Reports what went wrong, as "real_bench: ...", and ends the process with status 2. */
void fail(const char *fmt, ...) __attribute__((format(printf, 1, 2), noreturn));
double now_ns(void);
int open_or_fail(const char *path, int flags);
void write_or_fail(int fd, const void *data, size_t size, const char *what);

/*
 * Another process for a run: body runs in it with the write end of its acknowledgement pipe,
 * sends one acknowledgement once it is ready, and the process ends when body returns.
 * peer_start returns when that first acknowledgement came.
 */
struct peer {
    pid_t pid;
    int acks;
};
void peer_start(struct peer *peer, void (*body)(void *arg, int ack), void *arg);
void peer_wait_ack(const struct peer *peer);
void peer_finish(struct peer *peer);
void send_ack(int ack);

#endif
