/*
 * tolmctl: tolm's control commands. netinfo prints an interface's statistics with the monotonic
 * time they were read at, reset sets them to zero, both through the control channel (minor 2);
 * poll runs the driver's statistics polling through the event channel (minor 1), which polls only
 * while its file is open: poll holds it until a signal or the time given, then stops the polling.
 */

#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tolm_ioctl.h"
#include "tool.h"

static const char usage[] =
    "[-d DEVICE] COMMAND [ARGS]\n"
    "\n"
    "Issue a control command of tolm.\n"
    "\n"
    "\tnetinfo IFACE\t\tPrint the interface's statistics and the time they were read\n"
    "\treset IFACE\t\tSet the interface's statistics to zero\n"
    "\tpoll [-t SECONDS] PERIOD_MS [IF_COUNT]\n"
    "\t\t\t\tRun statistics polling every PERIOD_MS until a signal\n"
    "\t\t\t\t(or SECONDS), then stop it; IF_COUNT 1 unless given\n"
    "\n"
    "\t-d DEVICE\tThe node to issue it on (" TOOL_DEV_CTL ", poll: " TOOL_DEV_EVENT ")\n"
    "\n"
    "Exit status: 0 when done, 1 on an error.\n";

/* The name's bytes zero-filled; a name of 16 has no zero byte, as the record allows. */
static void name_record(struct if_name *record, const char *name)
{
    if (strlen(name) > TOLM_IF_NAME_SIZE) {
        tool_error("interface name over %d bytes: '%s'", TOLM_IF_NAME_SIZE, name);
        exit(TOOL_EXIT_FAILURE);
    }
    memset(record, 0, sizeof *record);
    memcpy(record->name, name, strlen(name));
}

/* A command on fd, again after a signal interrupted its wait for the driver's lock. */
static int command(int fd, unsigned long code, void *arg, const char *what, const char *name)
{
    while (ioctl(fd, code, arg) < 0) {
        if (errno == EINTR)
            continue;
        /* The driver answers a name that no network namespace holds with EFAULT. */
        if (errno == EFAULT && name)
            tool_error("%s: no interface '%s'", what, name);
        else
            tool_perror("%s", what);
        return -1;
    }
    return 0;
}

/* A command as its command line gave it, parsed before the node is opened. */
struct order {
    const char *cmd;
    const char *name;
    union {
        struct netinfo_request info;
        struct if_name reset;
        struct netstat_poll_request poll;
    } arg;
    long seconds;
};

static void parse(struct order *o, int argc, char **argv)
{
    int opt;

    memset(o, 0, sizeof *o);
    o->cmd = argv[0];
    o->seconds = -1;
    if (!strcmp(o->cmd, "netinfo") || !strcmp(o->cmd, "reset")) {
        if (argc != 2)
            tool_usage(usage, TOOL_EXIT_FAILURE);
        o->name = argv[1];
        name_record(o->cmd[0] == 'n' ? &o->arg.info.u.if_name : &o->arg.reset, o->name);
        return;
    }
    if (strcmp(o->cmd, "poll")) {
        tool_error("unknown command '%s'", o->cmd);
        tool_usage(usage, TOOL_EXIT_FAILURE);
    }
    optind = 1;
    while ((opt = getopt(argc, argv, "+t:")) != -1) {
        if (opt != 't')
            tool_usage(usage, TOOL_EXIT_FAILURE);
        o->seconds = tool_number(optarg, "-t", 0, INT_MAX / 1000, usage);
    }
    if (argc - optind < 1 || argc - optind > 2)
        tool_usage(usage, TOOL_EXIT_FAILURE);
    o->arg.poll.period_ms = (tolm_ioc_s32)tool_number(argv[optind], "PERIOD_MS", 0, INT_MAX, usage);
    o->arg.poll.if_count = 1;
    if (argc - optind > 1)
        o->arg.poll.if_count =
            (tolm_ioc_s32)tool_number(argv[optind + 1], "IF_COUNT", 1, INT_MAX, usage);
}

static int netinfo(int fd, struct order *o)
{
    struct netinfo_request *r = &o->arg.info;
    unsigned long long us;

    if (command(fd, TOLM_IOC_NETINFO, r, "netinfo", o->name) < 0)
        return TOOL_EXIT_FAILURE;
    us = (unsigned long long)r->timestamp_us_high << 32 | r->timestamp_us_low;
    printf("%s at %llu us:\n", o->name, us);
#define PRINT_COUNTER(field) printf("    %s: %lu\n", #field, (unsigned long)r->u.counters.field);
    TOLM_NETINFO_COUNTER_LIST(PRINT_COUNTER)
#undef PRINT_COUNTER
    return TOOL_EXIT_OK;
}

static int reset(int fd, struct order *o)
{
    if (command(fd, TOLM_IOC_RESET_STATS, &o->arg.reset, "reset", o->name) < 0)
        return TOOL_EXIT_FAILURE;
    return TOOL_EXIT_OK;
}

/* A signal that stops the polling writes a byte here, which ends the wait below. */
static int stop_pipe[2] = {-1, -1};

static void on_stop(int sig)
{
    int saved = errno;
    char byte = (char)sig;
    ssize_t n = write(stop_pipe[1], &byte, 1);

    (void)n;
    errno = saved;
}

static int run_polling(int fd, struct order *o)
{
    struct netstat_poll_request *request = &o->arg.poll;
    struct sigaction action;
    struct pollfd wait[2];
    int status = TOOL_EXIT_OK, woken;

    if (pipe(stop_pipe) < 0) {
        tool_perror("pipe");
        return TOOL_EXIT_FAILURE;
    }
    memset(&action, 0, sizeof action);
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGTERM, &action, NULL);

    if (command(fd, TOLM_IOC_NETSTAT_POLL, request, "can't start polling", NULL) < 0)
        return TOOL_EXIT_FAILURE;
    printf("polling every %ld ms\n", (long)request->period_ms);
    fflush(stdout);
    /*
     * The channel's file waits too, for no event (its errors only), so that the time is that of
     * the clock of the kernel the file is on.
     */
    wait[0].fd = stop_pipe[0];
    wait[0].events = POLLIN;
    wait[1].fd = fd;
    wait[1].events = 0;
    woken = tool_wait(wait, 2, o->seconds < 0 ? -1 : o->seconds * 1000);
    if (woken < 0)
        status = TOOL_EXIT_FAILURE;
    request->if_count = 0;
    if (command(fd, TOLM_IOC_NETSTAT_POLL, request, "can't stop polling", NULL) < 0)
        status = TOOL_EXIT_FAILURE;
    else
        printf("polling stopped\n");
    return status;
}

int main(int argc, char **argv)
{
    const char *device = NULL;
    struct order o;
    int fd, opt, status;

    tool_set_name(argv[0]);
    if (argc > 1 && !strcmp(argv[1], "--help"))
        tool_usage(usage, TOOL_EXIT_OK);
    /* Options stop at the command: its own come after it. */
    while ((opt = getopt(argc, argv, "+d:")) != -1) {
        if (opt != 'd')
            tool_usage(usage, TOOL_EXIT_FAILURE);
        device = optarg;
    }
    if (optind >= argc)
        tool_usage(usage, TOOL_EXIT_FAILURE);
    parse(&o, argc - optind, argv + optind);
    if (!device)
        device = strcmp(o.cmd, "poll") ? TOOL_DEV_CTL : TOOL_DEV_EVENT;

    fd = tool_open(device, O_RDONLY, "another file holds the channel");
    if (fd < 0)
        return TOOL_EXIT_FAILURE;
    if (!strcmp(o.cmd, "netinfo"))
        status = netinfo(fd, &o);
    else if (!strcmp(o.cmd, "reset"))
        status = reset(fd, &o);
    else
        status = run_polling(fd, &o);
    close(fd);
    return status;
}
