#include "link.h"

#include "lib.h"
#include "sys.h"

static int port = -1;
static uint8_t in[4096];
static uint32_t in_start, in_end;

long link_open(const char *path)
{
    long fd = sys_open(path, AGENT_O_RDWR | AGENT_O_NOCTTY, 0);
    if (fd < 0)
        return fd;
    struct board_termios t;
    long r = sys_ioctl((int)fd, TCGETS, (unsigned long)&t);
    if (r < 0)
        return r;
    t.iflag = 0;
    t.oflag = 0;
    t.lflag = 0;
    t.cflag = (t.cflag & ~(uint32_t)(CSIZE | PARENB)) | CS8 | CREAD | CLOCAL;
    t.cc[VMIN] = 1;
    t.cc[VTIME] = 0;
    r = sys_ioctl((int)fd, TCSETS, (unsigned long)&t);
    if (r < 0)
        return r;
    port = (int)fd;
    return 0;
}

static bool fill(void)
{
    if (in_start == in_end)
        in_start = in_end = 0;
    for (;;) {
        long n = sys_read(port, in + in_end, sizeof in - in_end);
        if (n == -AGENT_EINTR)
            continue;
        if (n <= 0)
            return false;
        in_end += (uint32_t)n;
        return true;
    }
}

static bool take(uint8_t *dst, uint32_t n)
{
    while (n > 0) {
        if (in_start == in_end && !fill())
            return false;
        uint32_t part = in_end - in_start < n ? in_end - in_start : n;
        memcpy(dst, in + in_start, part);
        in_start += part;
        dst += part;
        n -= part;
    }
    return true;
}

bool link_receive(struct agent_header *h, uint8_t *payload)
{
    uint8_t wire[sizeof(struct agent_header)];
    uint32_t have = 0;
    for (;;) {
        if (!take(wire + have, (uint32_t)sizeof wire - have))
            return false;
        have = sizeof wire;
        if (agent_open_header(wire, h)) {
            if (!take(payload, h->length))
                return false;
            if (agent_verify(h, payload))
                return true;
            have = 0;
            continue;
        }
        /* Not a header: look for the magic one byte further on. */
        memmove(wire, wire + 1, sizeof wire - 1);
        have = sizeof wire - 1;
    }
}

void reply_word(struct reply *r, uint32_t word)
{
    if (r->length + 4 > r->limit) {
        r->overflow = true;
        return;
    }
    agent_put32(r->data + r->length, word);
    r->length += 4;
}

void reply_bytes(struct reply *r, const void *bytes, uint32_t n)
{
    if (n > reply_room(r)) {
        r->overflow = true;
        n = reply_room(r);
    }
    memcpy(r->data + r->length, bytes, n);
    r->length += n;
}

uint32_t reply_room(const struct reply *r)
{
    return r->length < r->limit ? r->limit - r->length : 0;
}

static void send_all(const uint8_t *p, uint32_t n)
{
    while (n > 0) {
        long w = sys_write(port, p, n);
        if (w == -AGENT_EINTR || w == -AGENT_EAGAIN)
            continue;
        if (w <= 0)
            return;
        p += w;
        n -= (uint32_t)w;
    }
}

void link_send(uint32_t type, uint32_t seq, const struct reply *r)
{
    uint8_t wire[sizeof(struct agent_header)];
    agent_seal(wire, type, seq, r->data, r->length);
    send_all(wire, sizeof wire);
    send_all(r->data, r->length);
}
