#define _POSIX_C_SOURCE 200809L

#include "tool.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

const char *tool_name = "tolm";

void tool_set_name(const char *argv0)
{
    const char *slash = argv0 ? strrchr(argv0, '/') : NULL;

    if (argv0 && *argv0)
        tool_name = slash ? slash + 1 : argv0;
}

static void tool_message(const char *fmt, va_list args, const char *reason)
{
    fprintf(stderr, "%s: ", tool_name);
    vfprintf(stderr, fmt, args);
    if (reason)
        fprintf(stderr, ": %s", reason);
    fputc('\n', stderr);
}

void tool_error(const char *fmt, ...)
{
    va_list args;

    va_start(args, fmt);
    tool_message(fmt, args, NULL);
    va_end(args);
}

void tool_perror(const char *fmt, ...)
{
    const char *reason = strerror(errno);
    va_list args;

    va_start(args, fmt);
    tool_message(fmt, args, reason);
    va_end(args);
}

void tool_usage(const char *usage, int status)
{
    FILE *out = status == TOOL_EXIT_OK ? stdout : stderr;

    fprintf(out, "Usage: %s %s", tool_name, usage);
    exit(status);
}

long tool_number(const char *text, const char *what, long min, long max, const char *usage)
{
    char *end;
    long value;

    errno = 0;
    value = strtol(text, &end, 0);
    if (errno || end == text || *end || value < min || value > max) {
        tool_error("invalid number '%s' for %s (%ld to %ld)", text, what, min, max);
        tool_usage(usage, TOOL_EXIT_FAILURE);
    }
    return value;
}

int tool_open(const char *path, int flags, const char *busy_hint)
{
    int fd = open(path, flags);

    if (fd < 0) {
        if (errno == EPERM && busy_hint)
            tool_error("can't open '%s': %s (%s)", path, strerror(errno), busy_hint);
        else
            tool_perror("can't open '%s'", path);
    }
    return fd;
}

static long tool_now_ms(void)
{
    struct timespec now;

    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

int tool_wait(struct pollfd *fds, int nfds, long timeout_ms)
{
    long deadline = timeout_ms < 0 ? 0 : tool_now_ms() + timeout_ms;

    for (;;) {
        long left = -1;
        int i, n;

        if (timeout_ms >= 0) {
            left = deadline - tool_now_ms();
            if (left < 0)
                left = 0;
            if (left > INT_MAX)
                left = INT_MAX;
        }
        for (i = 0; i < nfds; i++)
            fds[i].revents = 0;
        /* The kernel ends the wait by its own clock: a poll that saw nothing waited the time. */
        n = poll(fds, (nfds_t)nfds, (int)left);
        if (n >= 0)
            return n > 0;
        if (errno != EINTR) {
            tool_perror("poll");
            return -1;
        }
    }
}

/*
 * Waits for fd to become readable: 1 readable, 0 when timeout_ms (-1: none) passed first, -1 on
 * an error (reported). A signal that interrupts the wait does not end it.
 */
static int tool_wait_readable(int fd, long timeout_ms)
{
    struct pollfd p;

    p.fd = fd;
    p.events = POLLIN;
    return tool_wait(&p, 1, timeout_ms);
}

void tool_reading_init(struct tool_reading *r, const char *device)
{
    r->device = device;
    r->count = -1;
    r->timeout_ms = -1;
}

int tool_reading_option(struct tool_reading *r, int opt, const char *arg, const char *usage)
{
    switch (opt) {
    case 'c':
        r->count = tool_number(arg, "-c", 1, LONG_MAX, usage);
        return 1;
    case 't':
        r->timeout_ms = tool_number(arg, "-t", 0, INT_MAX / 1000, usage) * 1000;
        return 1;
    case 'd':
        r->device = arg;
        return 1;
    default:
        return 0;
    }
}

int tool_reading_wait(int fd, const struct tool_reading *r, long got, const char *item,
                      const char *done, int *status)
{
    int ready = tool_wait_readable(fd, r->timeout_ms);

    if (ready < 0) {
        *status = TOOL_EXIT_FAILURE;
        return 0;
    }
    if (ready == 0) {
        if (r->count >= 0) {
            tool_error("no %s for %ld s: %ld of %ld %s", item, r->timeout_ms / 1000, got, r->count,
                       done);
            *status = TOOL_EXIT_TIMEOUT;
        }
        return 0;
    }
    return 1;
}
