/*
 * send_bench: times sends in the kernel, for the benchmarks on the board's kernel. A write of
 * "KIND COUNT LENGTH" to /proc/send_bench makes COUNT sends of LENGTH bytes, back to back in the
 * writing process, and times them as one span with the monotonic clock:
 *   tolm     tolm_snd_message
 *   minimal  the least a send can be: a spinlock, a memcpy into a ring and a wake-up
 * "reset" forgets every span. The file reads as one line per kind, "KIND SPANS FASTEST CALLS": the
 * spans timed, the nanoseconds of the fastest and the sends it made; then "clock FASTEST", the
 * nanoseconds of the fastest of the clock's readings that began each span, which every span also
 * holds once. The fastest, because a span that an interrupt (or, under QEMU, the host) cut into
 * only ever takes longer.
 *
 * What the sends write lives in memory of its own, as tolm's queue does: under QEMU a store to a
 * page that also holds the module's code throws away the code translated from that page, which
 * would make each send cost microseconds that the board does not spend.
 */

#include <linux/errno.h>
#include <linux/hrtimer.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/ktime.h>
#include <linux/module.h>
#include <linux/proc_fs.h>
#include <linux/sched.h>
#include <linux/slab.h>
#include <linux/spinlock.h>
#include <linux/string.h>
#include <linux/uaccess.h>
#include <linux/wait.h>

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("times tolm_snd_message against a minimal send, through /proc/send_bench");

extern void tolm_snd_message(const void *data, int length);

/* tolm's longest message. */
#define SEND_MAX_BYTES 84
#define SEND_MAX_COUNT 4096
#define RING_BYTES     256

enum { SEND_TOLM, SEND_MINIMAL, SEND_KINDS };

static const char *const kind_names[SEND_KINDS] = {"tolm", "minimal"};

struct send_spans {
    unsigned long spans;
    s64 fastest;
    int calls;
};

struct send_state {
    struct send_spans kinds[SEND_KINDS];
    s64 clock_fastest;
    u8 message[SEND_MAX_BYTES];
    /* The minimal send's: a ring of bytes, its lock and its readers' queue. */
    spinlock_t lock;
    wait_queue_head_t wq;
    unsigned int pos;
    u8 ring[RING_BYTES];
};

static struct send_state *state;

static void minimal_send(const void *data, int length)
{
    spin_lock(&state->lock);
    if (state->pos + length > RING_BYTES)
        state->pos = 0;
    memcpy(state->ring + state->pos, data, length);
    state->pos += length;
    spin_unlock(&state->lock);
    wake_up(&state->wq);
}

static void (*const senders[SEND_KINDS])(const void *data, int length) = {tolm_snd_message,
                                                                          minimal_send};

static void time_sends(int kind, int count, int length)
{
    void (*send)(const void *data, int length) = senders[kind];
    struct send_spans *spans = &state->kinds[kind];
    ktime_t t0, t1, t2;
    s64 clock, span;
    int i;

    t0 = ktime_get();
    t1 = ktime_get();
    for (i = 0; i < count; i++)
        send(state->message, length);
    t2 = ktime_get();
    clock = ktime_to_ns(ktime_sub(t1, t0));
    span = ktime_to_ns(ktime_sub(t2, t1));
    if (state->clock_fastest < 0 || clock < state->clock_fastest)
        state->clock_fastest = clock;
    if (!spans->spans++ || span < spans->fastest) {
        spans->fastest = span;
        spans->calls = count;
    }
}

static void forget_spans(void)
{
    memset(state->kinds, 0, sizeof(state->kinds));
    state->clock_fastest = -1;
}

static int send_write(struct file *file, const char __user *buffer, unsigned long count, void *data)
{
    char text[32], name[16];
    int calls, length, kind;

    (void)file;
    (void)data;
    if (count >= sizeof(text))
        return -EINVAL;
    if (copy_from_user(text, buffer, count))
        return -EFAULT;
    text[count] = '\0';
    if (!strcmp(text, "reset") || !strcmp(text, "reset\n")) {
        forget_spans();
        return count;
    }
    if (sscanf(text, "%15s %d %d", name, &calls, &length) != 3 || calls < 1 ||
        calls > SEND_MAX_COUNT || length < 0 || length > SEND_MAX_BYTES)
        return -EINVAL;
    for (kind = 0; kind < SEND_KINDS; kind++)
        if (!strcmp(name, kind_names[kind]))
            break;
    if (kind == SEND_KINDS)
        return -EINVAL;
    time_sends(kind, calls, length);
    return count;
}

static int send_read(char *page, char **start, off_t off, int count, int *eof, void *data)
{
    int len = 0, kind;

    (void)start;
    (void)off;
    (void)count;
    (void)data;
    for (kind = 0; kind < SEND_KINDS; kind++)
        len += sprintf(page + len, "%s %lu %lld %d\n", kind_names[kind], state->kinds[kind].spans,
                       (long long)state->kinds[kind].fastest, state->kinds[kind].calls);
    len += sprintf(page + len, "clock %lld\n", (long long)state->clock_fastest);
    *eof = 1;
    return len;
}

static int __init send_bench_init(void)
{
    struct proc_dir_entry *entry;
    int i;

    state = kzalloc(sizeof(*state), GFP_KERNEL);
    if (!state)
        return -ENOMEM;
    for (i = 0; i < SEND_MAX_BYTES; i++)
        state->message[i] = (u8)i;
    forget_spans();
    spin_lock_init(&state->lock);
    init_waitqueue_head(&state->wq);
    entry = create_proc_entry("send_bench", S_IFREG | 0600, NULL);
    if (!entry) {
        kfree(state);
        return -ENOMEM;
    }
    entry->read_proc = send_read;
    entry->write_proc = send_write;
    return 0;
}

static void __exit send_bench_exit(void)
{
    remove_proc_entry("send_bench", NULL);
    kfree(state);
}

module_init(send_bench_init);
module_exit(send_bench_exit);
