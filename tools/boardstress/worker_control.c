/* The control workers: statistics commands on minor 2 (and now and then on a file of minor 0),
 * with good and bad names, codes and argument addresses, and traffic on the loopback device. */

#include "format.h"
#include "lib.h"
#include "stress.h"
#include "sysx.h"
#include "tolm_ioctl.h"

/* A kernel address: the access test refuses it before any copy. */
#define KERNEL_ADDRESS 0x80001000ul

static uint32_t last_high, last_low;

static void netinfo(long fd, const char *name, size_t len)
{
    struct netinfo_request req;
    memset(&req, 0, sizeof req);
    memcpy(req.u.if_name.name, name, len);
    long r = sys_ioctl((int)fd, TOLM_IOC_NETINFO, (unsigned long)&req);
    mine->ioctls++;
    bool found = str_eq(name, "lo");
    expect(found ? "NETINFO lo" : "NETINFO of no interface", r, found ? 0 : -EFAULT, ERR(EINTR));
    note_interrupted(r);
    if (r != 0)
        return;
    /* Monotonic time, read by each command afresh. */
    uint32_t high = req.timestamp_us_high, low = req.timestamp_us_low;
    if (high < last_high || (high == last_high && low < last_low))
        fault("NETINFO's time went back: 0x%x%08x after 0x%x%08x", high, low, last_high, last_low);
    last_high = high;
    last_low = low;
}

static void command(long fd, const char *what, uint32_t code, unsigned long arg, long want)
{
    long r = sys_ioctl((int)fd, code, arg);
    mine->ioctls++;
    expect(what, r, want, ERR(EINTR));
    note_interrupted(r);
}

static void traffic(long net)
{
    char line[40];
    size_t n = format(line, sizeof line, "tx lo %u %u", 1 + rand_below(3), 60 + rand_below(1000));
    expect("write /proc/board/net", sys_write((int)net, line, n), (long)n, 0);
    mine->sent++;
}

void control_main(void)
{
    /* Mostly minor 2; a file of minor 0 that takes no side serves the commands as well. */
    long fd = rand_below(4) ? sys_open(NODE_CONTROL, O_RDWR, 0) : sys_open(NODE_MSG, O_ACCMODE, 0);
    mine->opens++;
    expect("open", fd, ANY, ERR(EINTR));
    if (fd < 0) {
        note_interrupted(fd);
        sys_exit(0);
    }
    long net = sys_open("/proc/board/net", O_WRONLY, 0);
    expect("open /proc/board/net", net, ANY, 0);
    struct if_name lo = {"lo"};
    struct netstat_poll_request poll;
    memset(&poll, 0, sizeof poll);
    poll.period_ms = 10;
    poll.if_count = 1;
    for (uint32_t i = 0, n = 20 + rand_below(60); i < n; i++) {
        switch (rand_below(10)) {
        case 0:
        case 1:
        case 2:
            netinfo(fd, "lo", 3);
            break;
        case 3:
            netinfo(fd, "nosuch0", 8);
            break;
        case 4:
            /* Sixteen characters and no end: no interface has that name. */
            netinfo(fd, "0123456789abcdef", 16);
            break;
        case 5:
            command(fd, "RESET_STATS lo", TOLM_IOC_RESET_STATS, (unsigned long)&lo, 0);
            break;
        case 6:
            command(fd, "NETINFO of a kernel address", TOLM_IOC_NETINFO, KERNEL_ADDRESS, -EFAULT);
            break;
        case 7:
            if (rand_below(2))
                command(fd, "a code of another type", TOLM_IOC_RESET_STATS ^ 0x0100u,
                        (unsigned long)&lo, -ENOTTY);
            else
                command(fd, "an unassigned code of tolm's type",
                        TOLM_IOC_ENCODE(TOLM_IOC_WRITE, TOLM_IOC_MAGIC, 0x42, sizeof lo),
                        (unsigned long)&lo, -ENOTTY);
            break;
        case 8:
            /* Only the event channel's file polls; on any other it does nothing. */
            command(fd, "NETSTAT_POLL off minor 1", TOLM_IOC_NETSTAT_POLL, (unsigned long)&poll, 0);
            break;
        default:
            traffic(net);
            break;
        }
        mine->iterations++;
    }
    sys_exit(0);
}
