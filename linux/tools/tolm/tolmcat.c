/*
 * tolmcat: prints each message of tolm's message channel (minor 0) as it arrives, one line per
 * message: its bytes as text, with C escapes for what is not printable, or in hex. It holds the
 * channel's read side, which one file at a time may hold, and ends after a count of messages, after
 * a time without one, or at a signal.
 */

#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "tolm_ioctl.h"
#include "tool.h"

static const char usage[] =
    "[-x] [-c COUNT] [-t SECONDS] [-d DEVICE]\n"
    "\n"
    "Print each message of tolm's message channel as it arrives, one line per message.\n"
    "\n"
    "\t-x\t\tIn hex, two digits a byte (text with C escapes otherwise)\n"
    "\t-c COUNT\tExit after COUNT messages\n"
    "\t-t SECONDS\tExit when no message arrives for SECONDS (0: print what is queued)\n"
    "\t-d DEVICE\tThe channel's node (" TOOL_DEV_MSG ")\n"
    "\n"
    "Exit status: 0 when done, 1 on an error, 2 when -t ended it before COUNT messages.\n";

static void print_text(const unsigned char *bytes, ssize_t n)
{
    ssize_t i;

    for (i = 0; i < n; i++) {
        unsigned char c = bytes[i];

        if (c == '\n')
            fputs("\\n", stdout);
        else if (c == '\t')
            fputs("\\t", stdout);
        else if (c == '\\')
            fputs("\\\\", stdout);
        else if (c >= 0x20 && c < 0x7f)
            putchar(c);
        else
            printf("\\x%02x", c);
    }
    putchar('\n');
}

static void print_hex(const unsigned char *bytes, ssize_t n)
{
    ssize_t i;

    for (i = 0; i < n; i++)
        printf(i ? " %02x" : "%02x", bytes[i]);
    putchar('\n');
}

int main(int argc, char **argv)
{
    struct tool_reading r;
    long got = 0;
    int hex = 0, status = TOOL_EXIT_OK, fd, opt;

    tool_set_name(argv[0]);
    if (argc > 1 && !strcmp(argv[1], "--help"))
        tool_usage(usage, TOOL_EXIT_OK);
    tool_reading_init(&r, TOOL_DEV_MSG);
    while ((opt = getopt(argc, argv, "x" TOOL_READING_OPTIONS)) != -1) {
        if (tool_reading_option(&r, opt, optarg, usage))
            continue;
        if (opt != 'x')
            tool_usage(usage, TOOL_EXIT_FAILURE);
        hex = 1;
    }
    if (optind != argc)
        tool_usage(usage, TOOL_EXIT_FAILURE);

    fd = tool_open(r.device, O_RDONLY | O_NONBLOCK, "another file holds its read side");
    if (fd < 0)
        return TOOL_EXIT_FAILURE;
    while (r.count < 0 || got < r.count) {
        /* No message longer than the channel holds is ever queued. */
        unsigned char message[TOLM_MSG_MAX_BYTES];
        ssize_t n;

        if (!tool_reading_wait(fd, &r, got, "message", "read", &status))
            break;
        n = read(fd, message, sizeof message);
        if (n < 0) {
            /* Polled readable, but another task sharing the file took the message first. */
            if (errno == EAGAIN || errno == EINTR)
                continue;
            /* An empty message, which the channel cannot hand over; it is gone all the same. */
            if (errno == EIO) {
                tool_perror("read: a message could not be read");
                status = TOOL_EXIT_FAILURE;
                continue;
            }
            tool_perror("read");
            status = TOOL_EXIT_FAILURE;
            break;
        }
        if (hex)
            print_hex(message, n);
        else
            print_text(message, n);
        fflush(stdout);
        got++;
    }
    close(fd);
    return status;
}
