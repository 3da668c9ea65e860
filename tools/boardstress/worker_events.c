/* The event channel's worker: polls and reads the snapshot of minor 1 and starts and stops the
 * statistics polling on its file. Two of them run, and the channel admits one file at a time. */

#include "lib.h"
#include "stress.h"
#include "sysx.h"
#include "tolm_ioctl.h"

#define SNAPSHOT  232
#define SLOT      29
#define DTMF_SLOT 6
#define FILLER    0xee

static bool source_slot(unsigned slot)
{
    return slot == 0 || slot == 1 || slot == 4;
}

static bool all_zero(const uint8_t *b, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (b[i])
            return false;
    return true;
}

/* A read of count bytes gave r: 0 with nothing pending, or the snapshot, every slot either
 * empty or whole (a source's record as the senders write it, or the DTMF record). */
static void check_snapshot(long r, const uint8_t *buf, size_t count)
{
    if (r == 0) {
        if (!all_zero(buf, count))
            fault("read = 0 but the buffer is not all zero");
        return;
    }
    if (r != SNAPSHOT)
        fault("read = %ld, expected %d", r, SNAPSHOT);
    if (!all_zero(buf + SNAPSHOT, count - SNAPSHOT))
        fault("the bytes after the snapshot are not zeroed");
    bool filled = false;
    for (unsigned slot = 0; slot < SNAPSHOT / SLOT; slot++) {
        const uint8_t *s = buf + slot * SLOT;
        if (all_zero(s, SLOT))
            continue;
        filled = true;
        if (slot == DTMF_SLOT) {
            if (s[0] != 1 || !all_zero(s + 2, SLOT - 2))
                fault("slot %u is no DTMF record", slot);
        } else if (source_slot(slot)) {
            if (!(s[0] & 1) || s[SLOT - 1])
                fault("slot %u: flag 0x%x, byte 28 0x%x", slot, s[0], s[SLOT - 1]);
            for (unsigned i = 2; i < 28; i++)
                if (s[i] != (uint8_t)(s[1] + i))
                    fault("slot %u: byte %u is 0x%02x, the record was written with 0x%02x", slot, i,
                          s[i], (uint8_t)(s[1] + i));
        } else {
            fault("slot %u has no source but is not zero", slot);
        }
    }
    if (!filled)
        fault("read = %d with every slot empty", SNAPSHOT);
    mine->snapshots++;
}

static long read_snapshot(long fd, size_t count)
{
    uint8_t buf[SNAPSHOT + 24];
    memset(buf, FILLER, sizeof buf);
    long r = sys_read((int)fd, buf, count);
    mine->reads++;
    expect("read", r, ANY, ERR(EINTR));
    note_interrupted(r);
    if (r >= 0)
        check_snapshot(r, buf, count);
    return r;
}

/* NETSTAT_POLL on the channel's own file: the driver refuses a start while polling runs and a
 * stop while it does not, and an interrupted command changes nothing. */
static void netstat_poll(long fd, bool *polling)
{
    struct netstat_poll_request req;
    memset(&req, 0, sizeof req);
    bool start = rand_below(2) == 0;
    req.period_ms = start ? (tolm_ioc_s32)(5 + rand_below(100)) : 0;
    req.if_count = start ? 1 + (tolm_ioc_s32)rand_below(3) : 0;
    long r = sys_ioctl((int)fd, TOLM_IOC_NETSTAT_POLL, (unsigned long)&req);
    mine->ioctls++;
    long want = start == !*polling ? 0 : -ENOTTY;
    expect(start ? "NETSTAT_POLL start" : "NETSTAT_POLL stop", r, want, ERR(EINTR));
    note_interrupted(r);
    if (r == 0)
        *polling = start;
}

void events_main(void)
{
    static const int modes[] = {O_RDONLY, O_RDWR, O_RDONLY | O_NONBLOCK};
    long fd = sys_open(NODE_EVENTS, modes[rand_below(3)], 0);
    mine->opens++;
    expect("open " NODE_EVENTS, fd, ANY, ERR(EPERM) | ERR(EINTR));
    if (fd < 0) {
        note_interrupted(fd);
        sleep_ms(3);
        sys_exit(0);
    }
    bool polling = false;
    for (uint32_t i = 0, n = 20 + rand_below(80); i < n; i++) {
        uint32_t k = rand_below(100);
        if (k < 35) {
            struct board_pollfd p = {(int32_t)fd, POLLIN, 0};
            long r = sys_poll(&p, 1, (int)rand_below(20));
            mine->polls++;
            expect("poll", r, ANY, ERR(EINTR));
            note_interrupted(r);
            /* Pending, and only a read of this file clears it; but a read that a signal
             * interrupted after it took an event loses that event, and may have been restarted. */
            uint32_t caught = signals_caught;
            if (r > 0 && read_snapshot(fd, SNAPSHOT) == 0 && signals_caught == caught)
                fault("read after poll gave POLLIN = 0");
        } else if (k < 60) {
            read_snapshot(fd, SNAPSHOT + rand_below(25));
        } else if (k < 65) {
            uint8_t buf[SNAPSHOT - 1];
            mine->reads++;
            expect("short read", sys_read((int)fd, buf, sizeof buf), -EIO, 0);
        } else if (k < 90) {
            netstat_poll(fd, &polling);
        } else {
            struct netinfo_request req;
            memset(&req, 0, sizeof req);
            memcpy(req.u.if_name.name, "lo", 3);
            mine->ioctls++;
            long r = sys_ioctl((int)fd, TOLM_IOC_NETINFO, (unsigned long)&req);
            expect("NETINFO lo", r, 0, ERR(EINTR));
            note_interrupted(r);
        }
        mine->iterations++;
    }
    /* The release stops a polling that still runs. */
    sys_exit(0);
}
