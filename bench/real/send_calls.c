/*
 * tolm_snd_message alone, against a minimal send (a spinlock, a memcpy and a wake-up), each timed
 * in the kernel by send_bench.ko in batches as large as tolm's queue holds. The benchmark holds
 * minor 0 open for reading, so that tolm's sends go into its queue, and reads a batch out before
 * it asks for the next one.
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

/* The nanoseconds a call of kind took in its fastest span, less the clock's own reading. */
static double ns_per_call(const char *kind)
{
    char text[256], *line, *next;
    long long fastest = -1, clock = -1, ns;
    unsigned long spans;
    int fd = open_or_fail(SEND_CONTROL, O_RDONLY), calls = 0, n;
    ssize_t got = read(fd, text, sizeof text - 1);

    close(fd);
    if (got <= 0)
        fail("can't read %s", SEND_CONTROL);
    text[got] = '\0';
    for (line = text; *line; line = next) {
        next = strchr(line, '\n');
        next = next ? next + 1 : line + strlen(line);
        n = (int)strlen(kind);
        if (!strncmp(line, kind, (size_t)n) && line[n] == ' ' &&
            sscanf(line + n, "%lu %lld %d", &spans, &ns, &calls) == 3 && spans)
            fastest = ns;
        else if (!strncmp(line, "clock ", 6))
            clock = strtoll(line + 6, NULL, 10);
    }
    if (fastest < 0 || clock < 0 || calls <= 0)
        fail("%s has no spans of %s", SEND_CONTROL, kind);
    return (double)(fastest - clock) / (double)calls;
}

static double time_sends(const char *kind, long ops, int drain)
{
    int batch = msg_window(SEND_BYTES), msg = open_or_fail(MSG_NODE, O_RDONLY | O_NONBLOCK);
    int control = open_or_fail(SEND_CONTROL, O_WRONLY), i;
    unsigned char bytes[TOLM_MSG_MAX_BYTES];
    char line[64];
    long b;
    ssize_t n;

    snprintf(line, sizeof line, "%s %d %d", kind, batch, SEND_BYTES);
    command(control, "reset");
    for (b = 0; b < ops / batch; b++) {
        command(control, line);
        for (i = 0; drain && i < batch; i++) {
            n = read(msg, bytes, sizeof bytes);
            if (n != SEND_BYTES)
                fail("message %d of a batch of tolm_snd_message read as %ld bytes", i, (long)n);
        }
    }
    close(control);
    close(msg);
    return ns_per_call(kind);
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
