/*
 * msg_loop: a board program that needs nobody else: it holds tolm's message channel, sends each of
 * its arguments through the board's message sender (/proc/board/msg, one write a message), reads
 * them back and asks for the loopback interface's statistics.
 *
 *   cc -I linux/drv/tolm -o msg_loop msg_loop.c                  (the host: run it with `run`)
 *   tools/board-cc -I linux/drv/tolm -o msg_loop msg_loop.c      (the board: tools/board-run.sh)
 *
 * Exit status: 0 when every message came back as sent, 1 otherwise.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tolm_ioctl.h"

static int send_message(const char *text)
{
    int fd = open("/proc/board/msg", O_WRONLY);
    ssize_t n;

    if (fd < 0) {
        perror("msg_loop: /proc/board/msg");
        return -1;
    }
    n = write(fd, text, strlen(text));
    close(fd);
    return n == (ssize_t)strlen(text) ? 0 : -1;
}

int main(int argc, char **argv)
{
    struct netinfo_request info;
    struct stat st;
    int msg = open("/dev/tolm0", O_RDONLY | O_NONBLOCK), ctl, i, status = 0;

    if (msg < 0 || fstat(msg, &st) < 0) {
        perror("msg_loop: /dev/tolm0");
        return 1;
    }
    printf("/dev/tolm0: %s\n", S_ISCHR(st.st_mode) ? "a character device" : "not a device");
    for (i = 1; i < argc; i++)
        if (send_message(argv[i]) < 0)
            return 1;
    for (i = 1; i < argc; i++) {
        char text[TOLM_MSG_MAX_BYTES + 1];
        struct pollfd p = {0, POLLIN, 0};
        ssize_t n;

        p.fd = msg;
        if (poll(&p, 1, 1000) != 1 || (n = read(msg, text, TOLM_MSG_MAX_BYTES)) < 0) {
            fprintf(stderr, "msg_loop: message %d did not come back\n", i);
            return 1;
        }
        text[n] = '\0';
        printf("message %d: %s%s\n", i, text, strcmp(text, argv[i]) ? " (not as sent)" : "");
        status |= strcmp(text, argv[i]) != 0;
    }
    if (read(msg, &i, 1) < 0 && errno == EAGAIN)
        printf("no more messages\n");
    close(msg);

    ctl = open("/dev/tolm2", O_RDONLY);
    memset(&info, 0, sizeof info);
    strcpy(info.u.if_name.name, "lo");
    if (ctl < 0 || ioctl(ctl, TOLM_IOC_NETINFO, &info) < 0) {
        perror("msg_loop: netinfo lo");
        return 1;
    }
    printf("lo: %lu packets received, %lu sent\n", (unsigned long)info.u.counters.rx_packets,
           (unsigned long)info.u.counters.tx_packets);
    close(ctl);
    return status;
}
