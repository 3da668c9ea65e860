/*
 * tolmwatch: watches tolm's event channel (minor 1) and prints one line for each event that a
 * snapshot reports: the slot's number and name, then the bytes of the source's record in hex, or
 * the DTMF digit. The channel admits one file at a time; while tolmwatch holds it, it can also run
 * the driver's statistics polling (-p), which stops when the file is closed.
 */

#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tolm_ioctl.h"
#include "tool.h"

static const char usage[] =
    "[-c COUNT] [-t SECONDS] [-p PERIOD_MS] [-d DEVICE]\n"
    "\n"
    "Watch tolm's event channel and print one line per pending source or DTMF digit:\n"
    "\tSLOT NAME HEX...\t(an event source: the 28 bytes of its record)\n"
    "\t6 dtmf DIGIT\t\t(the last digit reported, in decimal)\n"
    "\n"
    "\t-c COUNT\tExit after COUNT events\n"
    "\t-t SECONDS\tExit when no event arrives for SECONDS (0: print what is pending)\n"
    "\t-p PERIOD_MS\tRun the driver's statistics polling while watching\n"
    "\t-d DEVICE\tThe channel's node (" TOOL_DEV_EVENT ")\n"
    "\n"
    "Exit status: 0 when done, 1 on an error, 2 when -t ended it before COUNT events.\n";

struct slot_name {
    int slot;
    const char *name;
};

#define SLOT_NAME(id, slot, name) {slot, name},
static const struct slot_name slot_names[] = {TOLM_EVENT_SLOT_LIST(SLOT_NAME)};
#undef SLOT_NAME

static void print_event(int slot, const unsigned char *bytes)
{
    size_t i;

    for (i = 0; i < sizeof slot_names / sizeof slot_names[0]; i++)
        if (slot_names[i].slot == slot)
            break;
    printf("%d %s", slot, i < sizeof slot_names / sizeof slot_names[0] ? slot_names[i].name : "?");
    if (slot == TOLM_EVENT_SLOT_DTMF) {
        printf(" %u\n", bytes[TOLM_EVENT_DTMF_DIGIT]);
        return;
    }
    for (i = 0; i < TOLM_EVENT_SOURCE_BYTES; i++)
        printf(" %02x", bytes[i]);
    putchar('\n');
}

/* Prints the snapshot's filled slots; their number. */
static long print_snapshot(const struct tolm_event_snapshot *snapshot, long room)
{
    long printed = 0;
    int slot;

    for (slot = 0; slot < TOLM_EVENT_SLOTS && printed < room; slot++) {
        if (snapshot->slot[slot][0] & TOLM_EVENT_PENDING) {
            print_event(slot, snapshot->slot[slot]);
            printed++;
        }
    }
    fflush(stdout);
    return printed;
}

static int set_polling(int fd, long period_ms, int on)
{
    struct netstat_poll_request request;

    memset(&request, 0, sizeof request);
    request.period_ms = (tolm_ioc_s32)period_ms;
    request.if_count = on;
    while (ioctl(fd, TOLM_IOC_NETSTAT_POLL, &request) < 0) {
        if (errno != EINTR) {
            tool_perror("can't %s statistics polling", on ? "start" : "stop");
            return -1;
        }
    }
    return 0;
}

int main(int argc, char **argv)
{
    struct tool_reading r;
    long period_ms = -1, got = 0;
    int status = TOOL_EXIT_OK, fd, opt;

    tool_set_name(argv[0]);
    if (argc > 1 && !strcmp(argv[1], "--help"))
        tool_usage(usage, TOOL_EXIT_OK);
    tool_reading_init(&r, TOOL_DEV_EVENT);
    while ((opt = getopt(argc, argv, "p:" TOOL_READING_OPTIONS)) != -1) {
        if (tool_reading_option(&r, opt, optarg, usage))
            continue;
        if (opt != 'p')
            tool_usage(usage, TOOL_EXIT_FAILURE);
        period_ms = tool_number(optarg, "-p", 0, INT_MAX, usage);
    }
    if (optind != argc)
        tool_usage(usage, TOOL_EXIT_FAILURE);

    fd = tool_open(r.device, O_RDONLY, "another file holds the channel");
    if (fd < 0)
        return TOOL_EXIT_FAILURE;
    if (period_ms >= 0 && set_polling(fd, period_ms, 1) < 0) {
        close(fd);
        return TOOL_EXIT_FAILURE;
    }
    while (r.count < 0 || got < r.count) {
        struct tolm_event_snapshot snapshot;
        ssize_t n;

        /* A read reports what is pending at once; the wait for an event is poll's. */
        n = read(fd, &snapshot, sizeof snapshot);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            tool_perror("read");
            status = TOOL_EXIT_FAILURE;
            break;
        }
        if (n > 0) {
            got += print_snapshot(&snapshot, r.count < 0 ? LONG_MAX : r.count - got);
            continue;
        }
        if (!tool_reading_wait(fd, &r, got, "event", "seen", &status))
            break;
    }
    if (period_ms >= 0 && set_polling(fd, period_ms, 0) < 0)
        status = TOOL_EXIT_FAILURE;
    close(fd);
    return status;
}
