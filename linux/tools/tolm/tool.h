#ifndef TOLM_TOOL_H
#define TOLM_TOOL_H

/*
 * What the board tools of tolm share: their name in messages, the board's device nodes, messages
 * in the style of the board's utilities, the options' numbers, the options of a tool that reads a
 * channel until a count or a time and its wait for the next read.
 */

#include <poll.h>
#include <stdarg.h>

/* The board's nodes of the three minors. */
#define TOOL_DEV_MSG   "/dev/tolm0"
#define TOOL_DEV_EVENT "/dev/tolm1"
#define TOOL_DEV_CTL   "/dev/tolm2"

/* Exit statuses: done, failed (or a wrong command line), stopped by the time limit. */
#define TOOL_EXIT_OK      0
#define TOOL_EXIT_FAILURE 1
#define TOOL_EXIT_TIMEOUT 2

/* The program's name, for messages: set once from argv[0]. */
extern const char *tool_name;
void tool_set_name(const char *argv0);

/* "NAME: TEXT" on stderr. tool_perror adds ": " and errno's text. */
void tool_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void tool_perror(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* The usage text on stdout for --help (exit 0), on stderr after a wrong command line (exit 1). */
void tool_usage(const char *usage, int status) __attribute__((noreturn));

/*
 * A number of the command line (what: the option or argument it is for): decimal, or hex after
 * 0x, from min to max. Anything else is a wrong command line: a message, then the usage.
 */
long tool_number(const char *text, const char *what, long min, long max, const char *usage);

/* Opens PATH with FLAGS; on failure "can't open 'PATH': REASON", with a hint for EPERM. */
int tool_open(const char *path, int flags, const char *busy_hint);

/*
 * Waits until an entry of fds has one of its events (revents set): 1, 0 when timeout_ms (-1: none)
 * passed first, -1 on an error (reported). A signal that interrupts the wait does not end it.
 */
int tool_wait(struct pollfd *fds, int nfds, long timeout_ms);

/*
 * The options of a tool that reads a channel: -c COUNT (count -1 unless given), -t SECONDS
 * (timeout_ms -1 unless given) and -d DEVICE, in getopt's letters TOOL_READING_OPTIONS.
 */
#define TOOL_READING_OPTIONS "c:t:d:"
struct tool_reading {
    const char *device;
    long count;
    long timeout_ms;
};
void tool_reading_init(struct tool_reading *r, const char *device);
/* Takes opt (with its optarg) if it is one of them: 1 if it was, 0 if it is the tool's own. */
int tool_reading_option(struct tool_reading *r, int opt, const char *arg, const char *usage);

/*
 * Waits for the next read of a tool that has read got items so far: 1 when fd is readable, 0 when
 * the tool is done. A time limit that runs out first ends it, with *status TOOL_EXIT_TIMEOUT and
 * "no ITEM for N s: GOT of COUNT DONE" when a count was given; an error with TOOL_EXIT_FAILURE.
 */
int tool_reading_wait(int fd, const struct tool_reading *r, long got, const char *item,
                      const char *done, int *status);

#endif
