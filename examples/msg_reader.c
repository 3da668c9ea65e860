/*
 * msg_reader: prints each message of tolm's message channel as it arrives, one line a message.
 *
 *   msg_reader [-n COUNT] [DEVICE]
 *
 * DEVICE is the channel's node (/dev/tolm0). With -n it stops after COUNT messages. Exit status:
 * 0 when it has read them, 1 on an error, 2 on a bad command line.
 */
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char *program = "msg_reader";

static void print_message(long number, const unsigned char *data, ssize_t len)
{
    ssize_t i;
    printf("message %ld: %zd bytes: \"", number, len);
    for (i = 0; i < len; i++) {
        if (isprint(data[i]) && data[i] != '"' && data[i] != '\\')
            putchar(data[i]);
        else
            printf("\\x%02x", data[i]);
    }
    printf("\"\n");
}

int main(int argc, char **argv)
{
    const char *device = "/dev/tolm0";
    long count = -1, number;
    unsigned char buf[256];
    struct pollfd pfd;
    int opt, fd;

    while ((opt = getopt(argc, argv, "n:")) != -1) {
        char *end;
        if (opt != 'n' || (count = strtol(optarg, &end, 10), *end != '\0' || count < 0)) {
            fprintf(stderr, "usage: %s [-n COUNT] [DEVICE]\n", program);
            return 2;
        }
    }
    if (optind < argc)
        device = argv[optind++];
    if (optind < argc) {
        fprintf(stderr, "usage: %s [-n COUNT] [DEVICE]\n", program);
        return 2;
    }

    fd = open(device, O_RDONLY);
    if (fd < 0) {
        fprintf(stderr, "%s: %s: %s\n", program, device, strerror(errno));
        return 1;
    }
    for (number = 1; count < 0 || number <= count; number++) {
        ssize_t len;
        pfd.fd = fd;
        pfd.events = POLLIN;
        if (poll(&pfd, 1, -1) < 0) {
            fprintf(stderr, "%s: poll: %s\n", program, strerror(errno));
            return 1;
        }
        len = read(fd, buf, sizeof buf);
        if (len < 0) {
            fprintf(stderr, "%s: read: %s\n", program, strerror(errno));
            return 1;
        }
        print_message(number, buf, len);
    }
    close(fd);
    return 0;
}
