/*
 * tolm_snd_message alone, against a minimal send (a spinlock, a memcpy and a wake-up), each timed
 * in the kernel by send_bench.ko in batches as large as tolm's queue holds, one span a batch. The
 * benchmark holds minor 0 open for reading, so that tolm's sends go into its queue, and reads a
 * batch out before it asks for the next one.
 */

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "real_bench.h"
#include "tolm_ioctl.h"

#define SEND_CONTROL "/proc/send_bench"
#define MSG_NODE     "/dev/tolm0"
#define SEND_BYTES   5

static void command(int control, const char *text)
{
    write_or_fail(control, text, strlen(text), SEND_CONTROL);
}

/*
 * What send_bench.ko reports: the nanoseconds of kind's last span and its calls, and the fastest
 * reading of the clock that each span also holds.
 */
static void last_span(const char *kind, long long *ns, int *calls, long long *clock)
{
    char text[256], *line, *next;
    int fd = open_or_fail(SEND_CONTROL, O_RDONLY), n = (int)strlen(kind);
    ssize_t got = read(fd, text, sizeof text - 1);

    close(fd);
    if (got <= 0)
        fail("can't read %s", SEND_CONTROL);
    text[got] = '\0';
    *ns = *clock = -1;
    *calls = 0;
    for (line = text; *line; line = next) {
        next = strchr(line, '\n');
        next = next ? next + 1 : line + strlen(line);
        if (!strncmp(line, kind, (size_t)n) && line[n] == ' ')
            sscanf(line + n, "%d %lld", calls, ns);
        else if (!strncmp(line, "clock ", 6))
            *clock = strtoll(line + 6, NULL, 10);
    }
    if (*ns < 0 || *clock < 0 || *calls <= 0)
        fail("%s has no span of %s", SEND_CONTROL, kind);
}

static double time_sends(const char *kind, long ops, int drain)
{
    int batch = msg_window(SEND_BYTES), msg = open_or_fail(MSG_NODE, O_RDONLY | O_NONBLOCK);
    int control = open_or_fail(SEND_CONTROL, O_WRONLY), calls, i;
    unsigned char bytes[TOLM_MSG_MAX_BYTES];
    long long ns, clock = 0;
    struct spans spans;
    char line[64];
    long b;
    ssize_t n;

    snprintf(line, sizeof line, "%s %d %d", kind, batch, SEND_BYTES);
    command(control, "reset");
    spans_start(&spans, batch);
    for (b = 0; b < ops / batch; b++) {
        command(control, line);
        last_span(kind, &ns, &calls, &clock);
        if (calls != batch)
            fail("%s made %d calls of %s, not %d", SEND_CONTROL, calls, kind, batch);
        spans_add(&spans, (double)ns);
        for (i = 0; drain && i < batch; i++) {
            n = read(msg, bytes, sizeof bytes);
            if (n != SEND_BYTES)
                fail("message %d of a batch of tolm_snd_message read as %ld bytes", i, (long)n);
        }
    }
    close(control);
    close(msg);
    /* Less the fastest reading of the clock, the least a span spent on it. */
    spans.fastest -= (double)clock;
    return spans_fastest(&spans);
}

double send_tolm(const struct bench *bench, long ops, long span)
{
    (void)bench;
    (void)span;
    return time_sends("tolm", ops, 1);
}

double send_minimal(const struct bench *bench, long ops, long span)
{
    (void)bench;
    (void)span;
    return time_sends("minimal", ops, 0);
}
