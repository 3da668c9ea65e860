/*
 * Messages from one process to another: through tolm (a write of /proc/board/msg, which board_msg
 * hands to tolm_snd_message, and a read of minor 0) and, for the baseline, through a pipe. The
 * reader acknowledges through a pipe of its own after every window of messages, and the writer
 * waits for that acknowledgement before it sends more: a window of one for a message in flight;
 * when streaming, as many as tolm's queue holds at the messages' size (it drops what does not
 * fit), through tolm and through the pipe alike, so that both make the same switches and calls.
 */

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "real_bench.h"
#include "tolm_ioctl.h"

#define MSG_SENDER "/proc/board/msg"
#define MSG_NODE   "/dev/tolm0"

struct messages {
    int in;   /* the pipe the reader reads, or -1 for tolm's minor 0 */
    int size; /* bytes a message */
    long count;
    long window; /* messages between acknowledgements */
};

int msg_window(int size)
{
    int window = size ? TOLM_MSG_MAX_BYTES / size : TOLM_MSG_SLOTS;

    return window < TOLM_MSG_SLOTS ? window : TOLM_MSG_SLOTS;
}

/* Message seq: its number in its first bytes, so that a message lost or read twice shows. */
static void fill(unsigned char *bytes, int size, long seq)
{
    int i;

    for (i = 0; i < size; i++)
        bytes[i] = (unsigned char)(i < 4 ? seq >> (8 * i) : i);
}

static void check(const unsigned char *bytes, ssize_t n, int size, long seq)
{
    unsigned char want[TOLM_MSG_MAX_BYTES];

    if (n < 0)
        fail("can't read message %ld: %m", seq);
    fill(want, size, seq);
    if (n != size || memcmp(bytes, want, (size_t)size) != 0)
        fail("message %ld came as %ld bytes, not as the %d sent", seq, (long)n, size);
}

/* A pipe gives a message's bytes as they come; tolm one message a read. */
static ssize_t read_message(int fd, int from_pipe, unsigned char *bytes, int size)
{
    ssize_t got = 0, n;

    if (!from_pipe)
        return read(fd, bytes, TOLM_MSG_MAX_BYTES);
    while (got < size) {
        n = read(fd, bytes + got, (size_t)(size - got));
        if (n <= 0)
            return n < 0 ? n : got;
        got += n;
    }
    return got;
}

static void reader(void *arg, int ack)
{
    const struct messages *m = arg;
    unsigned char bytes[TOLM_MSG_MAX_BYTES];
    int fd = m->in >= 0 ? m->in : open_or_fail(MSG_NODE, O_RDONLY);
    long seq;

    send_ack(ack);
    for (seq = 0; seq < m->count; seq++) {
        check(bytes, read_message(fd, m->in >= 0, bytes, m->size), m->size, seq);
        if ((seq + 1) % m->window == 0)
            send_ack(ack);
    }
}

/* The writer's side; a span ends with the acknowledgement of its last message. */
static double send_messages(int out, struct messages *m, long span)
{
    unsigned char bytes[TOLM_MSG_MAX_BYTES];
    struct spans spans;
    struct peer peer;
    long seq;

    if (span % m->window != 0 || m->count < span)
        fail("spans of %ld messages hold no whole number of windows of %ld", span, m->window);
    m->count -= m->count % span;
    peer_start(&peer, reader, m);
    spans_start(&spans, span);
    for (seq = 0; seq < m->count; seq++) {
        fill(bytes, m->size, seq);
        write_or_fail(out, bytes, (size_t)m->size, "a message");
        if ((seq + 1) % m->window == 0)
            peer_wait_ack(&peer);
        if ((seq + 1) % span == 0)
            spans_end(&spans);
    }
    peer_finish(&peer);
    return spans_fastest(&spans);
}

static double through_tolm(const struct bench *bench, long ops, long span, long window)
{
    struct messages m = {-1, bench->size, ops, window};
    int out = open_or_fail(MSG_SENDER, O_WRONLY);
    double ns = send_messages(out, &m, span);

    close(out);
    return ns;
}

static double through_pipe(const struct bench *bench, long ops, long span, long window)
{
    struct messages m = {-1, bench->size, ops, window};
    int p[2];
    double ns;

    if (pipe(p) != 0)
        fail("can't make a pipe: %m");
    m.in = p[0];
    ns = send_messages(p[1], &m, span);
    close(p[0]);
    close(p[1]);
    return ns;
}

/* One process writes a message and reads it back: the two paths without a switch between them. */
static double write_read(int out, int in, int from_pipe, int size, long ops, long span)
{
    unsigned char bytes[TOLM_MSG_MAX_BYTES];
    struct spans spans;
    long seq;

    spans_start(&spans, span);
    for (seq = 0; seq < ops - ops % span; seq++) {
        fill(bytes, size, seq);
        write_or_fail(out, bytes, (size_t)size, "a message");
        check(bytes, read_message(in, from_pipe, bytes, size), size, seq);
        if ((seq + 1) % span == 0)
            spans_end(&spans);
    }
    return spans_fastest(&spans);
}

double msg_write_read(const struct bench *bench, long ops, long span)
{
    int in = open_or_fail(MSG_NODE, O_RDONLY), out = open_or_fail(MSG_SENDER, O_WRONLY);
    double ns = write_read(out, in, 0, bench->size, ops, span);

    close(out);
    close(in);
    return ns;
}

double pipe_write_read(const struct bench *bench, long ops, long span)
{
    double ns;
    int p[2];

    if (pipe(p) != 0)
        fail("can't make a pipe: %m");
    ns = write_read(p[1], p[0], 1, bench->size, ops, span);
    close(p[0]);
    close(p[1]);
    return ns;
}

double msg_in_flight(const struct bench *bench, long ops, long span)
{
    return through_tolm(bench, ops, span, 1);
}

double pipe_in_flight(const struct bench *bench, long ops, long span)
{
    return through_pipe(bench, ops, span, 1);
}

double msg_stream(const struct bench *bench, long ops, long span)
{
    return through_tolm(bench, ops, span, msg_window(bench->size));
}

double pipe_stream(const struct bench *bench, long ops, long span)
{
    return through_pipe(bench, ops, span, msg_window(bench->size));
}
