/*
 * An event from one process to another: raised through /proc/board/events (board_events sets the
 * record of tolm_cub and wakes its queue), polled for on tolm's minor 1 and read as its snapshot;
 * for the baseline, the same line written to a pipe that the other process polls and reads. The
 * reader acknowledges each event through a pipe of its own.
 */

#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include "real_bench.h"
#include "tolm_ioctl.h"

#define EVENT_RAISER "/proc/board/events"
#define EVENT_NODE   "/dev/tolm1"
/* The source's record with its pending bit set. */
#define EVENT_LINE "tolm_cub 01\n"
/* A poll that waits longer than this has lost its event. */
#define EVENT_WAIT_MS 10000

struct events {
    int in; /* the pipe the reader polls, or -1 for tolm's minor 1 */
    long count;
};

static void reader(void *arg, int ack)
{
    const struct events *e = arg;
    struct tolm_event_snapshot snapshot;
    struct pollfd pfd;
    long i;
    ssize_t n;

    pfd.fd = e->in >= 0 ? e->in : open_or_fail(EVENT_NODE, O_RDONLY);
    pfd.events = POLLIN;
    send_ack(ack);
    for (i = 0; i < e->count; i++) {
        if (poll(&pfd, 1, EVENT_WAIT_MS) != 1 || !(pfd.revents & POLLIN))
            fail("event %ld did not come", i);
        n = read(pfd.fd, &snapshot, sizeof snapshot);
        if (e->in >= 0 ? n != (ssize_t)strlen(EVENT_LINE)
                       : n != TOLM_EVENT_SNAPSHOT_SIZE ||
                             !(snapshot.slot[TOLM_EVENT_SLOT_CUB][0] & TOLM_EVENT_PENDING))
            fail("event %ld read as %ld bytes, without its slot", i, (long)n);
        send_ack(ack);
    }
}

static double raise_events(int out, struct events *e, long span)
{
    struct spans spans;
    struct peer peer;
    long i;

    e->count -= e->count % span;
    if (e->count <= 0)
        fail("fewer events than a span of %ld", span);
    peer_start(&peer, reader, e);
    spans_start(&spans, span);
    for (i = 0; i < e->count; i++) {
        write_or_fail(out, EVENT_LINE, strlen(EVENT_LINE), "an event");
        peer_wait_ack(&peer);
        if ((i + 1) % span == 0)
            spans_end(&spans);
    }
    peer_finish(&peer);
    return spans_fastest(&spans);
}

double event_round_trip(const struct bench *bench, long ops, long span)
{
    struct events e = {-1, ops};
    int out = open_or_fail(EVENT_RAISER, O_WRONLY);
    double ns = raise_events(out, &e, span);

    (void)bench;
    close(out);
    return ns;
}

double pipe_poll_read(const struct bench *bench, long ops, long span)
{
    struct events e = {-1, ops};
    int p[2];
    double ns;

    (void)bench;
    if (pipe(p) != 0)
        fail("can't make a pipe: %m");
    e.in = p[0];
    ns = raise_events(p[1], &e, span);
    close(p[0]);
    close(p[1]);
    return ns;
}
