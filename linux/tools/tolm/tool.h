#ifndef TOLM_TOOL_H
#define TOLM_TOOL_H

/*
 * What the board tools of tolm share: their name in messages, the board's device nodes, messages
 * in the style of the board's utilities, the options' numbers and the wait for a file to become
 * readable.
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
 * Waits for fd to become readable: 1 readable, 0 when timeout_ms (-1: none) passed first, -1 on
 * an error (reported). A signal that interrupts the wait does not end it.
 */
int tool_wait_readable(int fd, long timeout_ms);

#endif
