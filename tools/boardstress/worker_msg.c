/* The message channel's workers: the senders, the reader and the intruder that opens minor 0
 * beside the reader. */

#include "format.h"
#include "lib.h"
#include "message.h"
#include "stress.h"
#include "sysx.h"

/* A read of minor 0 gave r bytes of buf: a message, whole, and newer than any read before of its
 * sender; or an error a read may give. */
static void take_message(const char *what, long r, const uint8_t *buf)
{
    mine->reads++;
    if (r < 0) {
        expect(what, r, ANY, ERR(EAGAIN) | ERR(EINTR));
        note_interrupted(r);
        return;
    }
    unsigned sender;
    uint32_t seq;
    const char *wrong = message_parse(buf, r, &sender, &seq);
    if (wrong)
        fault("%s = %ld: %s", what, r, wrong);
    if (seq <= shared->last_read[sender])
        fault("%s: message %u of sender %u after its message %u", what, seq, sender,
              shared->last_read[sender]);
    shared->last_read[sender] = seq;
    mine->messages++;
}

static void send_event(long events, long dtmf, uint32_t i)
{
    static const char *const sources[] = {"tolm_usb_bad_probe", "tolm_usb_probe_II", "tolm_cub"};
    char line[160];
    long r;
    if (i % 2) {
        size_t n = format(line, sizeof line, "0x%x", rand_below(0x100));
        r = sys_write(dtmf, line, n);
        expect("write /proc/board/dtmf", r, (long)n, 0);
    } else {
        /* A whole record: the pending flag, a tag, and bytes that follow from the tag, so that
         * the event worker can tell a record torn by its read. */
        uint32_t tag = rand_below(0x100);
        size_t n = format(line, sizeof line, "%s 01 %02x", sources[rand_below(3)], tag);
        for (uint32_t b = 2; b < 28; b++)
            n += format(line + n, sizeof line - n, " %02x", (tag + b) & 0xff);
        r = sys_write(events, line, n);
        expect("write /proc/board/events", r, (long)n, ERR(EINTR));
        note_interrupted(r);
    }
    mine->sent++;
}

void sender_main(void)
{
    unsigned id = (unsigned)self->index;
    long fd = sys_open("/proc/board/msg", O_WRONLY, 0);
    long dtmf = sys_open("/proc/board/dtmf", O_WRONLY, 0);
    long events = sys_open("/proc/board/events", O_WRONLY, 0);
    expect("open /proc/board/msg", fd, ANY, 0);
    expect("open /proc/board/dtmf", dtmf, ANY, 0);
    expect("open /proc/board/events", events, ANY, 0);
    for (uint32_t i = 0, n = 20 + rand_below(60); i < n; i++) {
        uint8_t msg[MESSAGE_MAX];
        uint32_t seq = ++shared->next_seq[id];
        size_t len = message_build(id, seq, msg);
        long r = sys_write(fd, msg, len);
        expect("write /proc/board/msg", r, (long)len, 0);
        mine->sent++;
        if (i % 4 == 3)
            send_event(events, dtmf, i / 4);
        mine->iterations++;
        sys_sched_yield();
    }
    sys_exit(0);
}

void reader_main(void)
{
    bool both = rand_below(4) == 0;
    int flags = (both ? O_RDWR : O_RDONLY) | (rand_below(3) == 0 ? O_NONBLOCK : 0);
    long fd = sys_open(NODE_MSG, flags, 0);
    mine->opens++;
    /* The intruder may hold the read side for a moment. */
    expect("open " NODE_MSG, fd, ANY, ERR(EPERM) | ERR(EINTR));
    if (fd < 0) {
        note_interrupted(fd);
        sleep_ms(2);
        sys_exit(0);
    }
    for (uint32_t i = 0, n = 30 + rand_below(120); i < n; i++) {
        uint8_t buf[128];
        uint32_t k = rand_below(100);
        long r;
        if (k < 45) {
            r = sys_read((int)fd, buf, MESSAGE_MAX + rand_below(sizeof buf - MESSAGE_MAX + 1));
            take_message("read", r, buf);
        } else if (k < 60) {
            /* Shorter than any message: the oldest one stays for the next read. */
            r = sys_read((int)fd, buf, MESSAGE_MIN - 1);
            mine->reads++;
            expect("short read", r, ANY, ERR(EIO) | ERR(EAGAIN) | ERR(EINTR));
            if (r >= 0)
                fault("short read = %ld, expected EIO", r);
            note_interrupted(r);
        } else if (k < 85) {
            struct board_pollfd p = {(int32_t)fd, POLLIN | (both ? POLLOUT : 0), 0};
            r = sys_poll(&p, 1, (int)rand_below(20));
            mine->polls++;
            expect("poll", r, ANY, ERR(EINTR));
            note_interrupted(r);
            /* This file holds the write side too, and the write side never fills. */
            if (r >= 0 && both && !(p.revents & POLLOUT))
                fault("poll of a file with the write side: revents 0x%x without POLLOUT",
                      (unsigned)p.revents);
            if (r > 0 && (p.revents & POLLIN)) {
                /* Readable, and no one else takes from this FIFO. */
                r = sys_read((int)fd, buf, sizeof buf);
                if (r == -EAGAIN)
                    fault("read after poll gave POLLIN = -EAGAIN");
                take_message("read after POLLIN", r, buf);
            }
        } else if (k < 95 && both) {
            r = sys_write((int)fd, buf, 10);
            expect("write", r, 0, ERR(EINTR));
            note_interrupted(r);
        } else {
            int on = (int)rand_below(2);
            r = sys_ioctl((int)fd, FIONBIO, (unsigned long)&on);
            expect("ioctl FIONBIO", r, 0, 0);
        }
        mine->iterations++;
    }
    sys_exit(0);
}

/* Takes the read side for a moment when the reader is away, and is refused it else. */
static void intrude_reading(void)
{
    long fd = sys_open(NODE_MSG, O_RDONLY | O_NONBLOCK, 0);
    mine->opens++;
    expect("open " NODE_MSG " O_RDONLY", fd, ANY, ERR(EPERM) | ERR(EINTR));
    if (fd < 0)
        return;
    for (int i = 0; i < 3; i++) {
        uint8_t buf[MESSAGE_MAX];
        take_message("read of the intruder", sys_read((int)fd, buf, sizeof buf), buf);
    }
    sys_close((int)fd);
}

static void intrude_writing(void)
{
    long fd = sys_open(NODE_MSG, O_WRONLY | O_NONBLOCK, 0);
    mine->opens++;
    expect("open " NODE_MSG " O_WRONLY", fd, ANY, ERR(EPERM) | ERR(EINTR));
    if (fd < 0)
        return;
    uint8_t buf[85] = {0};
    expect("write", sys_write((int)fd, buf, 84), 0, ERR(EINTR));
    /* More than the FIFO ever has room for. */
    expect("write of 85 bytes", sys_write((int)fd, buf, 85), -EAGAIN, ERR(EINTR));
    struct board_pollfd p = {(int32_t)fd, POLLOUT, 0};
    long r = sys_poll(&p, 1, 0);
    mine->polls++;
    expect("poll", r, 1, ERR(EINTR));
    sys_close((int)fd);
}

void intruder_main(void)
{
    for (uint32_t i = 0, n = 10 + rand_below(30); i < n; i++) {
        uint32_t k = rand_below(10);
        if (k < 4) {
            intrude_reading();
        } else if (k < 7) {
            intrude_writing();
        } else if (k < 9) {
            /* Mode 3 takes no side. */
            long fd = sys_open(NODE_MSG, O_ACCMODE, 0);
            mine->opens++;
            expect("open " NODE_MSG " mode 3", fd, ANY, ERR(EINTR));
            if (fd >= 0)
                sys_close((int)fd);
        } else {
            mine->opens++;
            expect("open " NODE_UNKNOWN, sys_open(NODE_UNKNOWN, O_RDONLY, 0), -ENODEV, 0);
        }
        mine->iterations++;
        sleep_ms(1);
    }
    sys_exit(0);
}
