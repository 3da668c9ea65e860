/*
 * board_calls: makes calls on tolm's message channel whose numbers differ between the host and
 * the board (open flags, errno values, poll bits, ioctl commands) and prints what each gave, in
 * the host's names.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tolm_ioctl.h"

static void report(const char *what, long result)
{
    if (result < 0)
        printf("%s: -1 %s\n", what, strerrorname_np(errno));
    else
        printf("%s: %ld\n", what, result);
}

int main(void)
{
    char buf[84];
    struct pollfd pfd;
    struct netinfo_request req;
    int off = 0;
    int fd = open("/dev/tolm0", O_RDWR | O_NONBLOCK);

    report("open", fd);
    report("read", read(fd, buf, sizeof buf));
    pfd.fd = fd;
    pfd.events = POLLIN | POLLOUT | POLLWRNORM;
    report("poll", poll(&pfd, 1, 0));
    printf("revents:%s%s%s\n", pfd.revents & POLLIN ? " POLLIN" : "",
           pfd.revents & POLLOUT ? " POLLOUT" : "", pfd.revents & POLLWRNORM ? " POLLWRNORM" : "");
    memset(&req, 0, sizeof req);
    strcpy(req.u.if_name.name, "lo");
    report("netinfo", ioctl(fd, TOLM_IOC_NETINFO, &req));
    report("netinfo NULL", ioctl(fd, TOLM_IOC_NETINFO, NULL));
    report("FIONBIO", ioctl(fd, FIONBIO, &off));
    report("close", close(fd));
    report("read closed", read(fd, buf, sizeof buf));
    return 0;
}
