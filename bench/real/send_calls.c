/*
 * tolm_snd_message alone, against a minimal send (a spinlock, a memcpy and a wake-up), each timed
 * in the kernel by send_bench.ko in batches as large as tolm's queue holds. The benchmark holds
 * minor 0 open for reading, so that tolm's sends go into its queue, and reads a batch out before
 * it asks for the next one.
 */

#include <fcntl.h>
#include <stdio.h>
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

/* The nanoseconds a call of kind took, from the module's totals. */
static double ns_per_call(const char *kind)
{
    char text[256], name[16];
    unsigned long long calls;
    long long ns;
    int fd = open_or_fail(SEND_CONTROL, O_RDONLY), offset = 0, used;
    ssize_t n = read(fd, text, sizeof text - 1);

    close(fd);
    if (n <= 0)
        fail("can't read %s", SEND_CONTROL);
    text[n] = '\0';
    while (sscanf(text + offset, "%15s %llu %lld%n", name, &calls, &ns, &used) == 3) {
        if (!strcmp(name, kind) && calls)
            return (double)ns / (double)calls;
        offset += used;
    }
    fail("%s has no calls of %s", SEND_CONTROL, kind);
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

double send_tolm(const struct bench *bench, long ops)
{
    (void)bench;
    return time_sends("tolm", ops, 1);
}

double send_minimal(const struct bench *bench, long ops)
{
    (void)bench;
    return time_sends("minimal", ops, 0);
}
